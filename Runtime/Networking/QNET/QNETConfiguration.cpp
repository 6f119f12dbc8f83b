/*
 * Turns the settings that scripts edit into the fixed copies a host runs on. AddChannel collects
 * channels, a QNETHostTopology copies whole configurations, and HostTopology converts them into
 * ConnectionConfig objects with their own channel array, checksum and largest timeout. Copying is
 * not neutral on the way: the copy constructors replace a zero MinUpdateTimeout and settle
 * AckWindowType. The derived numbers are computed at construction, so a later change to a field
 * needs InitCRC32, CalculateMaxTimeout or CalculateThresholdValues run again.
 */
#include "Runtime/Networking/QNET/QNETConfiguration.h"

#include "Runtime/Core/Hash/CRC32.h"
#include "Runtime/Networking/QNET/Host.h"
#include "Runtime/Networking/QNET/QNETLog.h"

#include <algorithm>
#include <cstring>

namespace QNET
{
namespace
{
// The position in the table is the QoS type that channels store, so moving a row changes what
// stored channels mean. Type 4, for example, is reliable and fragmented with header size 8.
const QosEntry kQosTable[9] = {
    {0, 3}, {kQosFragmented, 6}, {kQosSequenced, 4},
    {kQosReliable, 5}, {kQosReliable | kQosFragmented, 8}, {kQosReliable | kQosSequenced, 6},
    {kQosStateUpdate, 4}, {kQosReliable | kQosStateUpdate, 6}, {kQosReliable | kQosAllCost, 5},
};
}

const QosEntry& convert_qos(uint8_t qos)
{
    // The bound has to follow the number of rows; 9 itself already falls through to entry 0.
    if (qos < 9)
        return kQosTable[qos];
    printf_console("Error: wrong qos type: {%d} Unreliable will use instead\n", (int)qos);
    return kQosTable[0];
}
}

QNETConnectionProfile::QNETConnectionProfile()
    : PacketSize(1500), FragmentSize(500), ResendTimeout(1200), DisconnectTimeout(2000), ConnectTimeout(2000),
      MinUpdateTimeout(10), PingTimeout(500), ReducedPingTimeout(100), RelayConnectTimeout(5000),
      RelayKeepAliveTimeout(5000), AllCostTimeout(20), AckWindowType(0), IsAcksLong(0),
      UsePlatformSpecificProtocols(0), NetworkDropThreshold(5), OverflowDropThreshold(5), MaxConnectionAttempt(10),
      AckDelay(33), MaxCombinedReliableMessageSize(100), MaxCombinedReliableMessageCount(10),
      MaxSentMessageQueueSize(1024)
{
}

// Assigns memberwise first and checks afterwards. The derived configurations reach this check
// through their own copy constructors, whereas plain assignment skips it.
QNETConnectionProfile::QNETConnectionProfile(const QNETConnectionProfile& other)
{
    *this = other;
    if (MinUpdateTimeout == 0)
    {
        QNET::LogError("MinUpdateTimeout should be >0. Default value 10ms will be used instead.");
        MinUpdateTimeout = 10;
    }
}

bool QNETConnectionProfile::SetPacketSize(uint16_t size)
{
    // A refused size leaves PacketSize as it was; a size equal to the minimum is accepted.
    if (size < QNET::Host::MaxHeaderSize())
    {
        QNET::LogError("Packet size {%d} is too small, min MTU {%d}", (int)size, (int)QNET::Host::MaxHeaderSize());
        return false;
    }
    PacketSize = size;
    return true;
}

QNETConnectionConfig::QNETConnectionConfig(const QNETConnectionConfig& other)
    : QNETConnectionProfile(other), m_Channels(other.m_Channels)
{
    // IsAcksLong is a public field and may have been set directly. With a reliable channel,
    // IsAcksLong 1 and AckWindowType still 1, the copy gets AckWindowType 2 here.
    SetAcks(IsAcksLong != 0);
}

uint8_t QNETConnectionConfig::AddChannel(uint8_t qos)
{
    // Ids therefore end at 254: 255 is the channel id of connection events, and the count still
    // fits the uint8_t of GetChannelSize.
    if (m_Channels.size() >= 255)
    {
        QNET::LogError("exceeded channel limit, maximum allowed channels is 255");
        return 0;
    }
    m_Channels.push_back(qos);
    // One reliable channel is enough to set the window type of the whole connection; an unreliable
    // one leaves it alone.
    if (QNET::convert_qos(qos).flags & QNET::kQosReliable)
        AckWindowType = IsAcksLong ? 2 : 1;
    return (uint8_t)(m_Channels.size() - 1);
}

uint8_t QNETConnectionConfig::GetChannel(uint8_t channel) const
{
    // Gives the QoS type of the channel, not its flags. Without channels even index 0 is out of
    // range.
    if (channel >= m_Channels.size())
    {
        QNET::LogError("Channel num out of range max channel {%d} requested channel {%d}", (int)m_Channels.size() - 1,
                       (int)channel);
        return 0;
    }
    return m_Channels[channel];
}

void QNETConnectionConfig::SetAcks(bool acksLong)
{
    // Stored even when no channel is reliable yet, because AddChannel reads it when a reliable one
    // is added later.
    IsAcksLong = acksLong ? 1 : 0;
    bool anyReliable = false;
    for (uint8_t qos : m_Channels)
        if (QNET::convert_qos(qos).flags & QNET::kQosReliable)
            anyReliable = true;
    if (acksLong && anyReliable)
        AckWindowType = 2;
}

// A null default configuration is replaced by a default-constructed one, which has no channels.
QNETHostTopology::QNETHostTopology(const QNETConnectionConfig* defaultConfig, uint16_t maxDefaultConnections)
    : QNETHostProfile(maxDefaultConnections), DefaultConfig(defaultConfig != nullptr ? *defaultConfig : QNETConnectionConfig())
{
}

uint16_t QNETHostTopology::AddSpecialConnectionConfig(const QNETConnectionConfig& config)
{
    if (SpecialConfigs.size() >= 65535)
    {
        QNET::LogError("exceeded special config limit, maximum allowed channels is 65535");
        return 0;
    }
    SpecialConfigs.push_back(config);
    // The size after the insertion is a number counted from 1: the first special configuration
    // returns 1, and 0 is left to mean failure.
    return (uint16_t)SpecialConfigs.size();
}

namespace QNET
{
// The base copy comes first, so the checksum and the largest timeout are computed from a
// MinUpdateTimeout that is already above 0. Both calls come after the channel copy because
// InitCRC32 reads the array.
ConnectionConfig::ConnectionConfig(const QNETConnectionConfig& config)
    : QNETConnectionProfile(config)
{
    m_ChannelCount = config.GetChannelSize();
    if (m_ChannelCount != 0)
    {
        m_Channels = new uint8_t[m_ChannelCount];
        std::memcpy(m_Channels, config.Channels().data(), m_ChannelCount);
    }
    InitCRC32();
    CalculateMaxTimeout();
}

// Gives the copy its own array, since each object deletes its channels. The derived values are
// taken over, not computed again.
ConnectionConfig::ConnectionConfig(const ConnectionConfig& other) : QNETConnectionProfile(other)
{
    m_ChannelCount = other.m_ChannelCount;
    if (m_ChannelCount != 0)
    {
        m_Channels = new uint8_t[m_ChannelCount];
        std::memcpy(m_Channels, other.m_Channels, m_ChannelCount);
    }
    m_CRC32 = other.m_CRC32;
    m_MaxTimeout = other.m_MaxTimeout;
}

ConnectionConfig& ConnectionConfig::operator=(const ConnectionConfig& other)
{
    if (this != &other)
    {
        // The allocation happens in the copy, so if it throws, this object is unchanged. After the
        // swap the copy holds the old array and its destructor frees it.
        ConnectionConfig copy(other);
        QNETConnectionProfile::operator=(copy);
        std::swap(m_Channels, copy.m_Channels);
        m_ChannelCount = copy.m_ChannelCount;
        m_CRC32 = copy.m_CRC32;
        m_MaxTimeout = copy.m_MaxTimeout;
    }
    return *this;
}

ConnectionConfig::~ConnectionConfig() { delete[] m_Channels; }

namespace
{
void FeedBE(uint32_t& crc, uint32_t value, int bytes)
{
    // Fed most significant byte first, so the checksum does not depend on the machine's byte
    // order: 1500 in 2 bytes goes in as 05 DC. At most 4 bytes fit.
    uint8_t data[4];
    for (int i = 0; i < bytes; ++i)
        data[i] = (uint8_t)(value >> (8 * (bytes - 1 - i)));
    crc = CRCFeed(crc, data, (size_t)bytes);
}
}

void ConnectionConfig::InitCRC32()
{
    // The order and width of the fields are part of the checksum; changing either gives another
    // value for the same settings. The drop thresholds, MaxConnectionAttempt, AckDelay, the
    // combined-message limits and the send queue size stay out, so configurations differing only
    // there get equal checksums.
    uint32_t crc = CRCBegin();
    for (uint8_t i = 0; i < m_ChannelCount; ++i)
    {
        // Called for its log line on an unknown type; the raw type byte is what enters the
        // checksum.
        convert_qos(m_Channels[i]);
        crc = CRCFeed(crc, &m_Channels[i], 1);
    }
    FeedBE(crc, PacketSize, 2);
    FeedBE(crc, FragmentSize, 2);
    const uint32_t timeouts[] = {ResendTimeout, DisconnectTimeout, ConnectTimeout, MinUpdateTimeout, PingTimeout,
                                 ReducedPingTimeout, RelayConnectTimeout, RelayKeepAliveTimeout, AllCostTimeout};
    for (uint32_t timeout : timeouts)
        FeedBE(crc, timeout, 4);
    const uint8_t tail[3] = {(uint8_t)AckWindowType, IsAcksLong, UsePlatformSpecificProtocols};
    crc = CRCFeed(crc, tail, 3);
    // Reverses the bytes of the result: 0x11223344 is kept as 0x44332211.
    m_CRC32 = __builtin_bswap32(CRCDone(crc));
}

void ConnectionConfig::CalculateMaxTimeout()
{
    // MinUpdateTimeout is added on top of the largest of the others instead of competing with
    // them. The defaults give 5000 + 10 = 5010.
    m_MaxTimeout = std::max({ResendTimeout, DisconnectTimeout, ConnectTimeout, PingTimeout, ReducedPingTimeout,
                             RelayConnectTimeout, RelayKeepAliveTimeout, AllCostTimeout}) +
                   MinUpdateTimeout;
}

HostTopology::HostTopology(const QNETHostTopology& topology)
    : m_MaxDefaultConnections(topology.MaxDefaultConnections), m_ReceivedPoolSize(topology.ReceivedPoolSize),
      m_SentMessagePoolSize(topology.SentMessagePoolSize),
      m_MessagePoolSizeGrowthFactor(topology.MessagePoolSizeGrowthFactor), m_DefaultConfig(topology.DefaultConfig)
{
    // Reserving first avoids regrowth, which would copy the channel array of each configuration
    // already stored.
    m_SpecialConfigs.reserve(topology.SpecialConfigs.size());
    for (const QNETConnectionConfig& special : topology.SpecialConfigs)
        m_SpecialConfigs.emplace_back(special);
    // Has to be set before CalculateThresholdValues, which adds it to the connection total.
    m_SpecialConfigCount = (uint16_t)m_SpecialConfigs.size();
    CalculateThresholdValues();
}

void HostTopology::CalculateThresholdValues()
{
    // One connection is added to the configured ones, and it counts with the default channels
    // below. With 10 default connections of 2 channels and one special one of 3, the totals are 12
    // connections and 2 * 11 + 3 = 25 channels.
    m_TotalConnections = (uint16_t)(m_MaxDefaultConnections + m_SpecialConfigCount + 1);
    m_TotalChannels = (uint32_t)m_DefaultConfig.m_ChannelCount * (uint32_t)(m_MaxDefaultConnections + 1);
    m_MaxTimeout = m_DefaultConfig.m_MaxTimeout;
    m_MaxPacketSize = m_DefaultConfig.PacketSize;
    m_MinUpdateTimeout = (uint16_t)m_DefaultConfig.MinUpdateTimeout;
    // Widens the default's limits until they cover the special configurations: the largest timeout
    // and packet size, but the smallest update interval.
    for (const ConnectionConfig& special : m_SpecialConfigs)
    {
        m_TotalChannels += special.m_ChannelCount;
        m_MaxTimeout = std::max(m_MaxTimeout, special.m_MaxTimeout);
        m_MaxPacketSize = std::max(m_MaxPacketSize, special.PacketSize);
        m_MinUpdateTimeout = std::min(m_MinUpdateTimeout, (uint16_t)special.MinUpdateTimeout);
    }
}
}
