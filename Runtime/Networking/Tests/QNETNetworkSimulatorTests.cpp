// The network simulator on the injected clock with scripted random draws:
// loss, the exponential delay and where it puts a packet on its wheel, the
// order of packets of one direction, the wheel's far end, refused packets,
// and the records going back to the pool.

#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/Networking/QNET/NetConnection.h"
#include "Runtime/Networking/QNET/NetworkSimulator.h"
#include "Runtime/Networking/QNET/QNETUtility.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
using testhelpers::ConsoleCapture;

double s_SimSeconds = 10.0;
double SimClock() { return s_SimSeconds; }

// The draws the simulator makes, in order; past the end it draws half the range.
std::vector<uint32_t> s_Draws;
size_t s_DrawAt = 0;
uint32_t ScriptedDraw() { return s_DrawAt < s_Draws.size() ? s_Draws[s_DrawAt++] : 0x80000000u; }

const uint16_t kSimMaxPacket = 1400;
const uint32_t kSimTick = 10;
const uint32_t kSimMaxDelay = 1000;

struct SimFixture
{
    SimFixture() : simulator((QNET::SetTimeSourceForTests(&SimClock), kSimMaxPacket), 64, kSimTick, kSimMaxDelay)
    {
        simulator.SetRandomSource(&ScriptedDraw);
        s_Draws.clear();
        s_DrawAt = 0;
        connection.m_PeerAddressLength = 16;
        connection.m_PeerAddress[2] = 0x1F;
        connection.m_SimulatorParams = &params;
    }
    ~SimFixture() { QNET::SetTimeSourceForTests(nullptr); }
    void Delays(int32_t minimum, int32_t average)
    {
        params.m_OutMinDelay = params.m_InMinDelay = minimum;
        params.m_OutAvgDelay = params.m_InAvgDelay = average;
    }
    bool Send(uint32_t length = 20)
    {
        const std::vector<uint8_t> bytes(length, 7);
        return simulator.AddSendPacket(connection, bytes.data(), length);
    }
    /// The slot of the send wheel holding packets, counted from the current slot; -1 when none does.
    int SendSlotOffset(uint32_t* count = nullptr)
    {
        QNET::SimulationWheel& wheel = simulator.SendWheel();
        for (uint32_t offset = 0; offset < wheel.SlotCount(); ++offset)
        {
            QNET::SimulationPackets& slot = wheel.GetSlot(wheel.CurrentSlot() + offset);
            if (!slot.Empty())
            {
                if (count != nullptr)
                    *count = slot.Count();
                return (int)offset;
            }
        }
        return -1;
    }

    QNET::ConnectionSimulatorParams params{0, 0, 0, 0, 0.0f};
    QNET::NetworkSimulator simulator;
    QNET::NetConnection connection;
};
} // namespace

TEST(QNETNetworkSimulator, LossDropsOutgoingAboveTheDrawAndIncomingFromItOn)
{
    struct Case
    {
        const char* name;
        float loss;
        uint32_t draw;
        bool incoming;
        bool dropped;
    };
    const Case cases[] = {
        {"outgoing, loss 100, top draw", 100.0f, 0xFFFFFFFFu, false, true},
        {"outgoing, loss 0, zero draw", 0.0f, 0, false, false},
        {"incoming, loss 0, zero draw", 0.0f, 0, true, true},
        {"incoming, loss 50, draw at half", 50.0f, 0x80000000u, true, true},
        {"outgoing, loss 50, draw at half", 50.0f, 0x80000000u, false, false},
    };
    for (const Case& c : cases)
    {
        SimFixture fixture;
        fixture.Delays(100, 100);
        fixture.params.m_PacketLossPercentage = c.loss;
        s_Draws = {c.draw, 0x80000000u};
        const std::vector<uint8_t> bytes(20, 1);
        const bool taken = c.incoming ? fixture.simulator.AddReceivePacket(fixture.connection, bytes.data(), 20)
                                      : fixture.simulator.AddSendPacket(fixture.connection, bytes.data(), 20);
        EXPECT_TRUE(taken) << c.name;
        EXPECT_EQ(c.dropped ? 0u : 1u, fixture.simulator.PacketsInUse()) << c.name;
    }
    SimFixture fixture;
    fixture.Delays(100, 100);
    fixture.params.m_PacketLossPercentage = 100.0f;
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(fixture.Send());
    EXPECT_EQ(0u, fixture.simulator.PacketsInUse()) << "loss 100 keeps nothing";
}

TEST(QNETNetworkSimulator, AFixedDelayOfTenTicksLeavesWithTheTenthSlotAfterTheCurrentOne)
{
    SimFixture fixture;
    fixture.Delays(100, 100);
    ASSERT_TRUE(fixture.Send(33));
    EXPECT_EQ(10, fixture.SendSlotOffset());
    // One slot is collected each tick once its time has come.
    int collected = 0;
    for (int tick = 0; tick < 20; ++tick)
    {
        s_SimSeconds += 0.010;
        QNET::SimulationPackets* packets = fixture.simulator.GetSendPackets(QNET::GetCurrentTimeStamp());
        ASSERT_NE(nullptr, packets);
        if (!packets->Empty())
        {
            EXPECT_EQ(10, tick) << "the packet left early or late";
            EXPECT_EQ(33u, packets->First()->m_Length);
            EXPECT_EQ(16u, packets->First()->m_PeerAddressLength);
            EXPECT_EQ(0x1F, packets->First()->m_PeerAddress[2]);
            ++collected;
        }
        fixture.simulator.ReleasePackets(packets);
    }
    EXPECT_EQ(1, collected);
    EXPECT_EQ(0u, fixture.simulator.PacketsInUse());
    EXPECT_EQ(nullptr, fixture.simulator.GetSendPackets(QNET::GetCurrentTimeStamp())) << "no tick has come";
}

TEST(QNETNetworkSimulator, ALaterPacketNeverOvertakesAnEarlierOne)
{
    SimFixture fixture;
    fixture.Delays(300, 300);
    ASSERT_TRUE(fixture.Send(1));
    fixture.Delays(50, 50);
    ASSERT_TRUE(fixture.Send(2));
    uint32_t count = 0;
    EXPECT_EQ(30, fixture.SendSlotOffset(&count));
    ASSERT_EQ(2u, count);
    QNET::SimulationPackets& slot = fixture.simulator.SendWheel().GetSlot(fixture.simulator.SendWheel().CurrentSlot() + 30);
    EXPECT_EQ(1u, slot.First()->m_Length);
    EXPECT_EQ(2u, slot.Next(slot.First())->m_Length);
    EXPECT_EQ(QNET::GetCurrentTimeStamp() + 300, fixture.params.m_LastSend);
}

TEST(QNETNetworkSimulator, DelaysAreCappedAtTheWheelAndNegativeOnesAreNone)
{
    struct Case
    {
        const char* name;
        int32_t minimum;
        int32_t average;
        uint32_t draw;
        int offset; // -1: not taken, sent at once
    };
    const Case cases[] = {
        {"beyond the wheel", 5000, 5000, 0x80000000u, 100},
        {"an infinite draw", 10, 100, 0xFFFFFFFFu, 100},
        {"an average below the minimum", 100, 50, 0xFFFFFFF0u, -1},
        {"under one tick", 9, 9, 0x80000000u, -1},
        {"exponential: mean 100 above 10 at the median draw", 10, 100, 0x80000000u, 7},
    };
    for (const Case& c : cases)
    {
        SimFixture fixture;
        fixture.Delays(c.minimum, c.average);
        s_Draws = {0xFFFFFFFFu, c.draw};
        EXPECT_EQ(c.offset >= 0, fixture.Send()) << c.name;
        EXPECT_EQ(c.offset, fixture.SendSlotOffset()) << c.name;
        EXPECT_EQ(c.offset >= 0 ? 1u : 0u, fixture.simulator.PacketsInUse()) << c.name;
    }
}

TEST(QNETNetworkSimulator, RefusedPacketsAndThePool)
{
    SimFixture fixture;
    fixture.Delays(100, 100);
    {
        ConsoleCapture capture;
        EXPECT_FALSE(fixture.Send(kSimMaxPacket + 1));
        EXPECT_NE(std::string::npos, capture.Text().find("packet length to big; packet length {1401}, max length {1400}"));
    }
    QNET::NetConnection plain;
    const uint8_t byte = 0;
    EXPECT_FALSE(fixture.simulator.AddSendPacket(plain, &byte, 1)) << "a connection without parameters";
    EXPECT_FALSE(fixture.simulator.AddPingPacket(plain, &byte, 1));
    EXPECT_EQ(16384u, QNET::NetworkSimulator::PoolBlockSize(1400, 10));
    EXPECT_EQ(1560u, QNET::NetworkSimulator::PoolElementSize(1400));
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_TRUE(fixture.Send(kSimMaxPacket));
        const std::vector<uint8_t> bytes(10, 3);
        ASSERT_TRUE(fixture.simulator.AddPingPacket(fixture.connection, bytes.data(), 10));
        ASSERT_TRUE(fixture.simulator.AddReceivePacket(fixture.connection, bytes.data(), 10));
    }
    EXPECT_EQ(15u, fixture.simulator.PacketsInUse());
    for (int tick = 0; tick < 200; ++tick)
    {
        s_SimSeconds += 0.010;
        const uint32_t now = QNET::GetCurrentTimeStamp();
        fixture.simulator.ReleasePackets(fixture.simulator.GetSendPackets(now));
        fixture.simulator.ReleasePackets(fixture.simulator.GetReceivePackets(now));
        fixture.simulator.ReleasePackets(fixture.simulator.GetPingPackets(now));
    }
    EXPECT_EQ(0u, fixture.simulator.PacketsInUse());
}
