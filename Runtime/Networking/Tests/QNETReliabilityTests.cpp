/*
 * Checks the arithmetic behind reliable delivery by direct calls, without sockets or hosts:
 * wrapping id comparison, the receive windows that filter repeats, the send window that
 * acknowledgements empty, and the timers and rates that pace sending. Tests set fields by hand to
 * reach a boundary. The order of calls matters, since each one changes the state the next one
 * sees.
 */
#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/Networking/QNET/QNETUtility.h"
#include "Runtime/Networking/QNET/Reliability.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using testhelpers::ConsoleCapture;

TEST(QNETHelpers, RandomGeneratorAndSerialComparisons)
{
    QNET::SetRandSeedSourceForTests([]() -> uint32_t { return 1000; });
    EXPECT_EQ(0x44A1FCBBu, QNET::GetRand());
    EXPECT_EQ(0x3C3DEA5Du, QNET::GetRandNotZero());
    QNET::SetRandSeedSourceForTests(nullptr);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(1u, QNET::GetRandNotZero() & 1u);

    EXPECT_TRUE(QNET::QnetGtrThen8(3, 250));
    EXPECT_FALSE(QNET::QnetGtrThen8(250, 3));
    // Ids exactly half the range apart are a tie, and the smaller number counts as newer, so only
    // one direction is true.
    EXPECT_TRUE(QNET::QnetGtrThen16(0, 32768));
    EXPECT_FALSE(QNET::QnetGtrThen16(32768, 0));
    EXPECT_TRUE(QNET::QnetGtrThen16(1, 65535));
    EXPECT_FALSE(QNET::QnetGtrThen16(65535, 1));
    EXPECT_TRUE(QNET::QnetGtrThen32(0, 0xFFFFFFF0u));
    EXPECT_FALSE(QNET::QnetGtrThen8(7, 7));
    EXPECT_FALSE(QNET::QnetGtrThen16(7, 7));
    EXPECT_FALSE(QNET::QnetGtrThen32(7, 7));

    QNET::SetTimeSourceForTests([]() { return 1.2345; });
    EXPECT_EQ(1234u, QNET::GetCurrentTimeStamp());
    EXPECT_NEAR(1234.5, QNET::GetCurrentTimeStampDouble(), 1e-9);
    QNET::SetTimeSourceForTests(nullptr);

    sockaddr_in address;
    QNET::InitInetAddress(address, 0x0100007F, 0x2823);
    EXPECT_EQ(AF_INET, address.sin_family);
    EXPECT_EQ(0x2823, address.sin_port);
    EXPECT_EQ(0x0100007Fu, address.sin_addr.s_addr);

    int a = 1, b = 2;
    std::atomic<int*> slot{&a};
    EXPECT_EQ(&a, QNET::QnetAtomicExchangePointer(slot, &b));
    EXPECT_EQ(&b, slot.load());
}

TEST(QNETReliability, ReplayWindow)
{
    QNET::ReplayProtector replay;
    uint32_t lost = 99;
    EXPECT_FALSE(replay.IsPacketReplayed(5, lost)); // not initialised yet
    replay.InitPacketId(100);
    struct Step
    {
        uint16_t id;
        bool replayed;
        uint32_t lost;
    };
    // The steps share one window, so their order matters. The jump from 101 to 104 counts 102 and
    // 103 as lost: 104 - 101 - 1 = 2.
    const Step steps[] = {
        {101, false, 0}, {104, false, 2}, {102, false, 0}, {102, false, 0},
        {104, true, 0},  {101, true, 0},  {72, false, 0},  {105, false, 0},
    };
    for (const Step& step : steps)
    {
        EXPECT_EQ(step.replayed, replay.IsPacketReplayed(step.id, lost)) << step.id;
        EXPECT_EQ(step.lost, lost) << step.id;
    }
    EXPECT_EQ(105, replay.m_LastPacketId);

    // A packet far ahead moves the whole window.
    EXPECT_FALSE(replay.IsPacketReplayed(205, lost));
    // 205 - 105 - 1 = 99 packets were skipped. The equal starting value of lost plays no part,
    // since the steps above overwrote it.
    EXPECT_EQ(99u, lost);
    EXPECT_EQ(1u, replay.m_Mask);
    EXPECT_EQ(205, replay.m_LastPacketId);

    replay.InitPacketId(65535);
    EXPECT_FALSE(replay.IsPacketReplayed(0, lost));
    EXPECT_EQ(0u, lost);
    EXPECT_EQ(0, replay.m_LastPacketId);
}

TEST(QNETReliability, ReliableWindowOfType2DeliversOutOfOrderOnce)
{
    QNET::ReliableReceiveState state;
    for (uint16_t id : {2, 1, 4, 3})
        EXPECT_EQ(QNET::kReliableDeliver, state.Receive(id, 2)) << id;
    state.m_AckCounter = 0;
    ConsoleCapture capture;
    // A duplicate is not delivered again but puts the ack counter back to 3, so that
    // acknowledgements go out once more.
    EXPECT_EQ(QNET::kReliableDropSilently, state.Receive(1, 2));
    EXPECT_EQ(3, state.m_AckCounter);
    EXPECT_TRUE(capture.lines.empty());

    QNET::ReliableReceiveState far;
    // 65 is one step more than the window of 64 can advance. The refusal leaves the state alone,
    // so 64 still fits afterwards, although 1 to 63 never arrived.
    EXPECT_EQ(QNET::kReliableDropYoungerThanWindow, far.Receive(65, 2));
    EXPECT_NE(std::string::npos,
              capture.Text().find("Warning: receive reliable message younger than window size last was {0} incoming is {65}\n"));
    EXPECT_EQ(QNET::kReliableDeliver, far.Receive(64, 2));
    EXPECT_EQ(1u, far.m_ReceivedMask64);
}

TEST(QNETReliability, ReliableWindowOfType1)
{
    ConsoleCapture capture;
    QNET::ReliableReceiveState state;
    state.m_NewestReliableId = 40;
    EXPECT_EQ(QNET::kReliableDropSilently, state.Receive(8, 1));
    EXPECT_TRUE(capture.lines.empty());
    EXPECT_EQ(3, state.m_AckCounter);
    EXPECT_EQ(QNET::kReliableDropOlderThanWindow, state.Receive(7, 1));
    EXPECT_NE(std::string::npos, capture.Text().find("Warning: receive reliable message older then window size\n"));

    QNET::ReliableReceiveState fresh;
    EXPECT_EQ(QNET::kReliableDeliver, fresh.Receive(2, 1));
    capture.lines.clear();
    // Id 1 is still missing. Accepting 33 would put it 32 places back and out of the window, so
    // type 1 refuses; 32 leaves it 31 back, where it can still be delivered.
    EXPECT_EQ(QNET::kReliableDropNotAllAcknowledged, fresh.Receive(33, 1));
    EXPECT_NE(std::string::npos, capture.Text().find("Warning: not all old messages was acknowledged\n"));
    EXPECT_EQ(QNET::kReliableDeliver, fresh.Receive(32, 1));
    EXPECT_EQ(QNET::kReliableDeliver, fresh.Receive(1, 1));
    EXPECT_EQ(QNET::kReliableDropSilently, fresh.Receive(1, 1));

    // A reset keeps the masks full, so the first message of a reused connection passes.
    fresh.Reset();
    EXPECT_EQ(QNET::kReliableDeliver, fresh.Receive(1, 1));
}

TEST(QNETReliability, AckCounterPacesAcknowledgementOnlyPackets)
{
    QNET::ReliableReceiveState state;
    state.m_LastAckTime = 100;
    state.ResetSendAckCounter();
    // More than 33 ms must have passed since the last acknowledgement: 133 - 100 is not enough,
    // 134 - 100 is. Each true uses up one of three sends, so 300 fails despite the long gap.
    EXPECT_FALSE(state.ShouldSendAckAndReduceAckCounter(133, 33));
    EXPECT_TRUE(state.ShouldSendAckAndReduceAckCounter(134, 33));
    EXPECT_TRUE(state.ShouldSendAckAndReduceAckCounter(168, 33));
    EXPECT_TRUE(state.ShouldSendAckAndReduceAckCounter(202, 33));
    EXPECT_FALSE(state.ShouldSendAckAndReduceAckCounter(300, 33));
    EXPECT_EQ(0, state.m_AckCounter);
}

TEST(QNETReliability, SendWindowAcknowledgements)
{
    int events[6] = {0, 1, 2, 3, 4, 5};
    QNET::AckWindowArray<int, 64> window;
    window.Reset(32);
    for (int id = 1; id <= 5; ++id)
        window.Push(&events[id]);
    std::vector<int> released, returned;
    auto onReleased = [&](int* e) { released.push_back(*e); };
    auto onReturned = [&](int* e) { returned.push_back(*e); };

    // Bit n of the mask acknowledges id 5 - n, so 0b1011 releases 5, 4 and 2. None is returned yet
    // because 1, the oldest, is still outstanding.
    EXPECT_TRUE(QNET::ApplyAcknowledgement(window, 5, 5, 0b1011, 1, onReleased, onReturned));
    EXPECT_EQ((std::vector<int>{5, 4, 2}), released);
    EXPECT_TRUE(returned.empty());
    EXPECT_TRUE(QNET::ApplyAcknowledgement(window, 5, 5, 0b10000, 1, onReleased, onReturned));
    // Messages leave the window only from the front: acknowledging 1 also returns 2, acknowledged
    // earlier, and stops at 3. Once 3 is acknowledged, 3, 4 and 5 go together.
    EXPECT_EQ((std::vector<int>{1, 2}), returned);
    returned.clear();
    EXPECT_TRUE(QNET::ApplyAcknowledgement(window, 5, 5, 0b100, 1, onReleased, onReturned));
    EXPECT_EQ((std::vector<int>{3, 4, 5}), returned);
    EXPECT_EQ(0, window.Count());

    ConsoleCapture capture;
    window.Push(&events[1]);
    released.clear();
    // An acknowledged id 513 behind the outgoing one is refused and the window keeps its message;
    // at 512 it is accepted, though it matches nothing held.
    EXPECT_FALSE(QNET::ApplyAcknowledgement(window, 600, (uint16_t)(600 - 513), 1, 7, onReleased, onReturned));
    EXPECT_NE(std::string::npos,
              capture.Text().find("Warning: Incoming message has out of window acknowledged id; connection {7} ack Id {87} "
                                  "out Id {600}\n"));
    EXPECT_EQ(1, window.Count());
    capture.lines.clear();
    EXPECT_TRUE(QNET::ApplyAcknowledgement(window, 600, (uint16_t)(600 - 512), 1, 7, onReleased, onReturned));
    EXPECT_TRUE(capture.lines.empty());
    EXPECT_TRUE(released.empty());
}

TEST(QNETReliability, ResendTimeout)
{
    EXPECT_EQ(183u, QNET::CalculateRTO(3, 10, 33, 100, 1200, 20));
    EXPECT_EQ(1200u, QNET::CalculateRTO(3, 10, 33, 1000, 1200, 20));
    EXPECT_EQ(20u, QNET::CalculateRTO(8, 10, 33, 100, 1200, 20));
}

TEST(QNETReliability, StatisticsAndSendInterval)
{
    QNET::ConnectionStats stats;
    stats.Reset(10);
    EXPECT_EQ(10u, stats.m_SendInterval);
    stats.m_ReceivedBytes = 1000;
    stats.m_DroppedBytes = 57;
    stats.m_PacketsExpected = 101;
    stats.m_PacketsLost = 7;
    stats.CalculateDropRate();
    EXPECT_EQ(5, stats.m_OverflowDropRate);
    EXPECT_EQ(6, stats.m_NetworkDropRate);
    EXPECT_EQ(0u, stats.m_ReceivedBytes);
    EXPECT_EQ(0u, stats.m_PacketsExpected);
    stats.m_PacketsExpected = 100;
    stats.m_PacketsLost = 50;
    // The network rate needs more than 100 expected packets, so exactly 100 keeps the old 6. The
    // overflow rate becomes 0 when no bytes were received.
    stats.CalculateDropRate();
    EXPECT_EQ(0, stats.m_OverflowDropRate);
    EXPECT_EQ(6, stats.m_NetworkDropRate);

    // The sample is 1000 - 920 = 80 ms and enters the average with a weight of 1/8: 80/8 = 10,
    // then 10 x 7/8 + 80/8 = 18.75, cut to 18.
    stats.OnPing(1000, 920, 0, 500, 0, 0);
    EXPECT_EQ(10u, stats.m_SRTT);
    stats.OnPing(2000, 1920, 0, 1500, 0, 0);
    EXPECT_EQ(18u, stats.m_SRTT);
    EXPECT_EQ(80u, stats.m_MinRTT);
    EXPECT_EQ(2000u - 40u - 1500u, stats.m_ClockOffset);
    stats.OnPing(3000, 0, 0, 2500, 0, 0); // no echo: no sample
    EXPECT_EQ(18u, stats.m_SRTT);

    struct Case
    {
        uint32_t interval;
        uint8_t peerOverflow;
        uint32_t minUpdate;
        uint32_t expected;
        bool ok;
    };
    // A peer drop rate above 5 adds an eighth to the interval, so 10 becomes 11. An eighth of 4 is
    // 0 in integers, so that case goes to 8 instead. 1800 grows to 2025, above the 2000 maximum:
    // the call returns false, yet the new interval is stored.
    const Case cases[] = {
        {10, 6, 10, 11, true}, {4, 6, 4, 8, true}, {11, 0, 10, 10, true}, {1800, 6, 10, 2025, false},
    };
    for (const Case& c : cases)
    {
        stats.m_SendInterval = c.interval;
        stats.m_PeerOverflowDropRate = c.peerOverflow;
        stats.m_PeerNetworkDropRate = 0;
        EXPECT_EQ(c.ok, stats.UpdateSendInterval(5, 5, c.minUpdate, 2000)) << c.interval;
        EXPECT_EQ(c.expected, stats.m_SendInterval) << c.interval;
    }

    EXPECT_TRUE(stats.IsPingTimeoutReduced());
    stats.m_ReducedPingCounter = 0;
    EXPECT_FALSE(stats.IsPingTimeoutReduced());
}

TEST(QNETReliability, BandwidthRegulator)
{
    QNET::BandwidthRegulator regulator;
    regulator.Set(0, 2000, 1.5f);
    EXPECT_EQ(3000u, regulator.m_Capacity);
    EXPECT_TRUE(regulator.CanSend(0, 2900));
    EXPECT_EQ(100u, regulator.m_Tokens);
    // Tokens refill at 2 per millisecond: 100 + 250 x 2 = 600 is short of 700. The refused call
    // still keeps the refill and its time, so 300 adds only 100 more.
    EXPECT_FALSE(regulator.CanSend(250, 700));
    EXPECT_EQ(600u, regulator.m_Tokens);
    EXPECT_TRUE(regulator.CanSend(300, 700));
    EXPECT_EQ(0u, regulator.m_Tokens);

    regulator.Set(0, 1000, 0.25f);
    EXPECT_EQ(1000u, regulator.m_Capacity);
    regulator.m_Tokens = 200;
    EXPECT_TRUE(regulator.CanSend(500, 0));
    EXPECT_EQ(700u, regulator.m_Tokens);

    // Five idle seconds at 1 MB/s refill the bucket rather than wrapping in 32 bits.
    regulator.Set(0, 1000000, 1.0f);
    regulator.m_Tokens = 0;
    // 5000 x 1000000 is 5 billion, past the 32-bit limit of 4294967295; wrapped, the refill would
    // be about 705032 tokens and the send refused.
    EXPECT_TRUE(regulator.CanSend(5000, 1000000));

    regulator.m_Tokens = 10;
    // Taking 28 from 10 stops at 0, because an unsigned count that wrapped would become a huge
    // allowance.
    regulator.AddPacketOverhead(28);
    EXPECT_EQ(0u, regulator.m_Tokens);

    QNET::BandwidthRegulator unlimited;
    unlimited.Set(0, 0, 1.0f);
    EXPECT_TRUE(unlimited.CanSend(0, 100000));
}
}
