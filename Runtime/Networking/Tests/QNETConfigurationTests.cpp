/*
 * Checks the settings a host is built from: channels and their qos types, connection limits,
 * topologies, and the QNET objects constructed from them. The tests fill the plain configuration
 * objects through their setters, then read back either those or the QNET copy, whose checksum,
 * totals and maxima are worked out from the source. A refused setter shows in its return value and
 * in a console line, so the ConsoleCapture has to exist before the refused call. No socket or host
 * is opened here.
 */
#include "Runtime/Core/Hash/CRC32.h"
#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/Networking/QNET/QNETConfiguration.h"

#include <gtest/gtest.h>

namespace
{
using testhelpers::ConsoleCapture;

TEST(QNETConfiguration, QosTableHasNineEntriesAndUnknownTypesFallBackToUnreliable)
{
    // Each pair is {flags, headerSize} at the index of its qos number, so qos 3 must give flags 1
    // and a header of 5 bytes.
    const uint64_t expected[9][2] = {{0, 3}, {2, 6}, {8, 4}, {1, 5}, {3, 8}, {9, 6}, {4, 4}, {5, 6}, {17, 5}};
    for (int qos = 0; qos < 9; ++qos)
    {
        EXPECT_EQ(expected[qos][0], QNET::convert_qos((uint8_t)qos).flags) << qos;
        EXPECT_EQ(expected[qos][1], QNET::convert_qos((uint8_t)qos).headerSize) << qos;
    }
    ConsoleCapture capture;
    // Held by reference because the next check compares addresses: the fallback has to be the
    // entry of qos 0 itself, not an equal copy.
    const QNET::QosEntry& entry = QNET::convert_qos(12);
    EXPECT_EQ(&QNET::convert_qos(0), &entry);
    EXPECT_NE(std::string::npos, capture.Text().find("Error: wrong qos type: {12} Unreliable will use instead"));
}

TEST(QNETConfiguration, AckWindowTypeFollowsReliableChannelsAndSetAcks)
{
    QNETConnectionConfig config;
    EXPECT_EQ(0u, config.AckWindowType);
    EXPECT_EQ(0, config.AddChannel(5));
    EXPECT_EQ(1u, config.AckWindowType);
    config.SetAcks(true);
    EXPECT_EQ(2u, config.AckWindowType);
    // Turning the acks off again does not bring the window type back to 1.
    config.SetAcks(false);
    EXPECT_EQ(2u, config.AckWindowType);

    QNETConnectionConfig unreliable;
    unreliable.AddChannel(0);
    unreliable.AddChannel(2);
    EXPECT_EQ(2, unreliable.AddChannel(6));
    unreliable.SetAcks(true);
    EXPECT_EQ(0u, unreliable.AckWindowType);

    QNETConnectionConfig longAcks;
    // Here the wish for long acks comes before the first reliable channel, so the config has to
    // remember it: AddChannel(3) then ends at 2, the same result as the other order gives.
    longAcks.SetAcks(true);
    longAcks.AddChannel(3);
    EXPECT_EQ(2u, longAcks.AckWindowType);
}

TEST(QNETConfiguration, ChannelLimitsAndLookups)
{
    QNETConnectionConfig config;
    for (int i = 0; i < 255; ++i)
        EXPECT_EQ(i, config.AddChannel(0));
    ConsoleCapture capture;
    // Call 256 is refused with 0. That is also the index of the first channel, so the unchanged
    // size of 255 and the log line are what prove the refusal.
    EXPECT_EQ(0, config.AddChannel(3));
    EXPECT_EQ(255, config.GetChannelSize());
    EXPECT_NE(std::string::npos, capture.Text().find("exceeded channel limit, maximum allowed channels is 255"));

    QNETConnectionConfig small;
    small.AddChannel(7);
    EXPECT_EQ(7, small.GetChannel(0));
    EXPECT_EQ(0, small.GetChannel(1));
    EXPECT_NE(std::string::npos, capture.Text().find("Channel num out of range max channel {0} requested channel {1}"));
}

TEST(QNETConfiguration, PacketSizeAndMinUpdateTimeoutRepair)
{
    QNETConnectionConfig config;
    ConsoleCapture capture;
    EXPECT_FALSE(config.SetPacketSize(27));
    EXPECT_EQ(1500, config.PacketSize);
    EXPECT_NE(std::string::npos, capture.Text().find("Packet size {27} is too small, min MTU {28}"));
    EXPECT_TRUE(config.SetPacketSize(28));
    EXPECT_EQ(28, config.PacketSize);

    config.MinUpdateTimeout = 0;
    capture.lines.clear();
    // The copy constructor does the repair: the copy gets 10 while the source keeps its 0, and the
    // warning appears exactly once.
    QNETConnectionConfig copy(config);
    EXPECT_EQ(10u, copy.MinUpdateTimeout);
    EXPECT_EQ(0u, config.MinUpdateTimeout);
    size_t count = 0;
    for (const auto& line : capture.lines)
        if (line.second.find("MinUpdateTimeout should be >0. Default value 10ms will be used instead.") !=
            std::string::npos)
            ++count;
    EXPECT_EQ(1u, count);
}

TEST(QNETConfiguration, ChecksumCoversTheWireRelevantFieldsOnly)
{
    QNETConnectionConfig config;
    config.AddChannel(3);
    config.AddChannel(0);
    const QNET::ConnectionConfig base(config);
    EXPECT_EQ(0x7DDB4A94u, base.m_CRC32);
    EXPECT_EQ(0x944ADB7Du, __builtin_bswap32(base.m_CRC32));

    struct Case
    {
        void (*change)(QNETConnectionConfig&);
        uint32_t expected;
    };
    // The first three changes keep the base value because those fields stay out of the checksum;
    // the other two must alter it.
    const Case cases[] = {
        {[](QNETConnectionConfig& c) { c.MaxConnectionAttempt = 3; }, 0x7DDB4A94u},
        {[](QNETConnectionConfig& c) { c.MaxCombinedReliableMessageCount = 20; }, 0x7DDB4A94u},
        {[](QNETConnectionConfig& c) { c.AckDelay = 50; }, 0x7DDB4A94u},
        {[](QNETConnectionConfig& c) { c.AllCostTimeout = 21; }, 0x18BCF62Cu},
        {[](QNETConnectionConfig& c) { c.SetAcks(true); }, 0x6554178Fu},
    };
    for (const Case& c : cases)
    {
        QNETConnectionConfig changed(config);
        c.change(changed);
        EXPECT_EQ(c.expected, QNET::ConnectionConfig(changed).m_CRC32);
    }
    QNETConnectionConfig keepAlive(config);
    keepAlive.RelayKeepAliveTimeout = 5001;
    EXPECT_NE(base.m_CRC32, QNET::ConnectionConfig(keepAlive).m_CRC32);

    EXPECT_EQ(0x4AF34A94u, QNET::ConnectionConfig(QNETConnectionConfig()).m_CRC32);
    EXPECT_EQ(5010u, base.m_MaxTimeout);
}

TEST(QNETConfiguration, TopologyTotalsOverDefaultAndSpecialConfigurations)
{
    QNETConnectionConfig defaults;
    defaults.AddChannel(0);
    defaults.AddChannel(3);
    QNETHostTopology topology(&defaults, 4);
    QNETConnectionConfig one, four, six;
    one.AddChannel(0);
    for (int i = 0; i < 4; ++i)
        four.AddChannel(1);
    four.MinUpdateTimeout = 4;
    for (int i = 0; i < 6; ++i)
        six.AddChannel(2);
    six.SetPacketSize(1800);
    six.RelayConnectTimeout = 8000;
    EXPECT_EQ(1, topology.AddSpecialConnectionConfig(one));
    EXPECT_EQ(2, topology.AddSpecialConnectionConfig(four));
    EXPECT_EQ(3, topology.AddSpecialConnectionConfig(six));

    const QNETHostTopology copy(topology);
    const QNET::HostTopology internal(copy);
    // 8 is made of 4 default connections, 3 special ones and slot 0. The channels fit the same
    // count: 5 default slots with 2 channels each make 10, and the special ones add 1 + 4 + 6,
    // which gives 21.
    EXPECT_EQ(8, internal.m_TotalConnections);
    EXPECT_EQ(21u, internal.m_TotalChannels);
    EXPECT_EQ(8010u, internal.m_MaxTimeout);
    EXPECT_EQ(1800, internal.m_MaxPacketSize);
    EXPECT_EQ(4, internal.m_MinUpdateTimeout);
    EXPECT_EQ(3, internal.m_SpecialConfigCount);
    EXPECT_EQ(4, internal.m_SpecialConfigs[1].m_ChannelCount);
}

TEST(QNETConfiguration, SpecialConfigurationLimit)
{
    QNETConnectionConfig defaults;
    QNETHostTopology topology(&defaults, 1);
    topology.SpecialConfigs.resize(65535);
    ConsoleCapture capture;
    // Special ids start at 1, so 0 is free to mean a refusal.
    EXPECT_EQ(0, topology.AddSpecialConnectionConfig(defaults));
    EXPECT_EQ(65535u, topology.SpecialConfigs.size());
    EXPECT_NE(std::string::npos,
              capture.Text().find("exceeded special config limit, maximum allowed channels is 65535"));
}

TEST(QNETConfiguration, GlobalAndSimulatorProfilesKeepTheirValues)
{
    QNETGlobalProfile profile;
    profile.ReactorModel = 2;
    const QNET::GlobalConfig global(profile);
    EXPECT_EQ(10u, global.m_ThreadAwakeTimeout);
    EXPECT_EQ(2, global.m_ReactorModel);
    EXPECT_EQ(2000, global.m_MaxPacketSize);
    const QNET::ConnectionSimulatorParams params(1, 2, 3, 4, 0.5f);
    EXPECT_EQ(4, params.m_InAvgDelay);
    EXPECT_EQ(0u, params.m_LastSend);
}
}
