// The QNET hand-overs between the main thread and the network thread while
// both run: records through the lock-free queues and back (the node links and
// the recycling of spent nodes), and hosts taken on and off a running reactor
// through its orders while it is resumed and suspended. Plain fields are
// written on one side and read on the other, so under ThreadSanitizer
// (scripts/tsan.sh) a missing release or acquire shows as a race.

#include "Runtime/Core/Tests/Stress/StressScale.h"
#include "Runtime/Networking/QNET/CommunicationBus.h"
#include "Runtime/Networking/QNET/MessageQueue.h"
#include "Runtime/Networking/QNET/Reactor.h"

#include "Runtime/Networking/QNET/QNETUtility.h"
#include "Runtime/Networking/QNET/Reliability.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace
{
/// Written by the side that sends it, read by the other: plain fields on purpose.
struct Record
{
    uint32_t sequence = 0;
    uint32_t check = 0;
    uint32_t answer = 0;
};

uint32_t CheckOf(uint32_t sequence) { return sequence * 2654435761u; }

// A pool of records goes out on one queue and comes back on another, so that
// each record is written by both threads in turn and both queues recycle their
// nodes all the time.
TEST(QNETQueueStress, RecordsGoOutFilledAndComeBackAnswered)
{
    const uint32_t kItems = ORVEL_STRESS_SCALE(2000000u, 200000u);
    const int kRecords = 64;
    QNET::MessageQueue<Record> out;
    QNET::MessageQueue<Record> back;
    std::vector<Record> records(kRecords);

    uint32_t wrongFields = 0;
    std::thread consumer([&] {
        uint32_t expected = 0;
        while (expected < kItems)
        {
            Record* record = out.Pop();
            if (record == nullptr)
            {
                std::this_thread::yield();
                continue;
            }
            if (record->sequence != expected || record->check != CheckOf(expected))
                ++wrongFields;
            record->answer = record->check + 1;
            ++expected;
            while (!back.Push(record))
                std::this_thread::yield();
        }
    });

    std::vector<Record*> idle;
    for (Record& record : records)
        idle.push_back(&record);
    uint32_t sent = 0;
    uint32_t answered = 0;
    uint32_t wrongAnswers = 0;
    while (answered < kItems)
    {
        while (Record* record = back.Pop())
        {
            if (record->answer != CheckOf(record->sequence) + 1)
                ++wrongAnswers;
            ++answered;
            idle.push_back(record);
        }
        if (sent < kItems && !idle.empty())
        {
            Record* record = idle.back();
            idle.pop_back();
            record->sequence = sent;
            record->check = CheckOf(sent);
            record->answer = 0;
            ASSERT_TRUE(out.Push(record));
            ++sent;
        }
        else
            std::this_thread::yield();
    }
    consumer.join();
    EXPECT_EQ(0u, wrongFields) << "the consumer saw records before the producer's writes";
    EXPECT_EQ(0u, wrongAnswers) << "the producer saw records before the consumer's answers";
    EXPECT_EQ(nullptr, out.Pop());
    EXPECT_EQ(nullptr, back.Pop());
    EXPECT_EQ(0, out.Count());
    EXPECT_EQ(0, back.Count());
    // A queue allocates only when it has found every node before the consumer's
    // head spent, so it never holds more than the dummy head and one node per
    // record in flight.
    EXPECT_LE(out.NodesMade(), (uint32_t)kRecords + 1u) << "spent nodes are taken again";
    EXPECT_LE(back.NodesMade(), (uint32_t)kRecords + 1u);
}

// A buffer bus between its owner and the other thread, as a host's received
// packets go to the main thread: the owner takes buffers and hands them over,
// some with a second reference it drops itself while the other thread drops the
// first (so both threads release the same buffer at once); the other thread
// reads and answers each buffer's bytes before it gives it back. The counts
// each side keeps are read from both threads all along: the figure in use never
// goes past what the bus lets be taken, nor below zero, and each buffer comes
// back once, after both references went.
TEST(QNETBusStress, BuffersSharedByBothThreadsComeBackOnceAndTheCountsHold)
{
    const uint32_t kItems = ORVEL_STRESS_SCALE(1000000u, 100000u);
    const uint32_t kCapacity = 64;
    QNET::MemoryBufferBus bus("StressBus", kCapacity, 256, 64);
    std::atomic<bool> done{false};
    std::atomic<uint32_t> consumerCountsWrong{0};
    std::atomic<uint32_t> consumed{0};
    uint32_t wrongBytes = 0;
    std::thread consumer([&] {
        uint32_t expected = 0;
        while (expected < kItems)
        {
            if (bus.InUse() > kCapacity + 1)
                consumerCountsWrong.fetch_add(1, std::memory_order_relaxed);
            QNET::QnetMemoryBuffer* buffer = bus.Pop();
            if (buffer == nullptr)
            {
                std::this_thread::yield();
                continue;
            }
            uint32_t sequence = 0;
            std::memcpy(&sequence, buffer->Data(), sizeof(sequence));
            if (sequence != expected || buffer->m_Length != sizeof(sequence))
                ++wrongBytes;
            // The answer, written before the buffer goes back.
            buffer->Data()[4] = (uint8_t)(sequence * 7u);
            ++expected;
            bus.ConsumerRelease(buffer);
            consumed.store(expected, std::memory_order_release);
        }
        done.store(true, std::memory_order_release);
    });

    std::vector<QNET::QnetMemoryBuffer*> shared;
    uint32_t sent = 0;
    uint32_t ownerCountsWrong = 0;
    uint32_t taken = 0;
    while (sent < kItems)
    {
        if (bus.InUse() > kCapacity + 1)
            ++ownerCountsWrong;
        // Every other buffer keeps a second reference for a while, dropped here
        // once the other thread may already have dropped its own.
        if (shared.size() > 4 || (!shared.empty() && consumed.load(std::memory_order_acquire) == sent))
        {
            bus.Release(shared.front());
            shared.erase(shared.begin());
            continue;
        }
        QNET::QnetMemoryBuffer* buffer = bus.Allocate();
        if (buffer == nullptr)
        {
            std::this_thread::yield();
            continue;
        }
        ++taken;
        std::memcpy(buffer->Data(), &sent, sizeof(sent));
        buffer->Data()[4] = 0;
        buffer->m_Length = sizeof(sent);
        if (sent % 2 == 0)
        {
            QNET::MemoryBufferAllocatingBehaviour::AddReference(buffer);
            shared.push_back(buffer);
        }
        ASSERT_TRUE(bus.Push(buffer));
        ++sent;
    }
    while (!done.load(std::memory_order_acquire))
        std::this_thread::yield();
    consumer.join();
    for (QNET::QnetMemoryBuffer* buffer : shared)
        bus.Release(buffer);
    EXPECT_EQ(0u, wrongBytes) << "the other thread saw a buffer before the owner's writes";
    EXPECT_EQ(0u, ownerCountsWrong) << "the owner read more in use than the bus lets be taken";
    EXPECT_EQ(0u, consumerCountsWrong.load()) << "the other thread read a count past the bound or below zero";
    EXPECT_EQ(kItems, taken);
    EXPECT_EQ(0u, bus.InUse()) << "every buffer came back";
    EXPECT_EQ(0, bus.Queued());
    // Every buffer given back is taken again: the pool never holds more than the bus lets be in use.
    std::vector<QNET::QnetMemoryBuffer*> again;
    while (QNET::QnetMemoryBuffer* buffer = bus.Allocate())
    {
        EXPECT_EQ(1u, buffer->m_RefCount.load()) << "a buffer is taken with its one reference";
        again.push_back(buffer);
    }
    EXPECT_EQ(kCapacity + 1, again.size());
    for (QNET::QnetMemoryBuffer* buffer : again)
        bus.Release(buffer);
    EXPECT_EQ(0u, bus.InUse());
}

// One way only, and the test orders nothing between the threads itself: the
// queue's own operations must keep the producer's reuse of a node after the
// consumer's reads of it.
TEST(QNETQueueStress, SpentNodesAreTakenAgainWhileTheConsumerReadsBehind)
{
    const uint32_t kItems = ORVEL_STRESS_SCALE(2000000u, 200000u);
    QNET::MessageQueue<Record> queue;
    std::vector<Record> records(kItems);

    // Relaxed on purpose: the producer's pacing must not order anything itself.
    std::atomic<uint32_t> consumed{0};
    uint32_t wrongFields = 0;
    std::thread consumer([&] {
        uint32_t expected = 0;
        while (expected < kItems)
        {
            Record* record = queue.Pop();
            if (record == nullptr)
            {
                std::this_thread::yield();
                continue;
            }
            if (record != &records[expected] || record->check != CheckOf(expected))
                ++wrongFields;
            consumed.store(++expected, std::memory_order_relaxed);
        }
    });
    for (uint32_t i = 0; i < kItems; ++i)
    {
        records[i].sequence = i;
        records[i].check = CheckOf(i);
        ASSERT_TRUE(queue.Push(&records[i]));
        // Now and then let the consumer catch up, so that nodes are recycled.
        if (i % 64 == 63)
            while (i + 1 - consumed.load(std::memory_order_relaxed) > 32)
                std::this_thread::yield();
    }
    consumer.join();
    EXPECT_EQ(0u, wrongFields);
    EXPECT_EQ(nullptr, queue.Pop());
    EXPECT_LT(queue.NodesMade(), kItems / 100) << "steady traffic allocates nothing";
}

QNETHostTopology OneChannel()
{
    QNETConnectionConfig config;
    config.AddChannel(0);
    return QNETHostTopology(&config, 2);
}

/// Counts the reactor's calls in plain fields, read by the main thread only
/// once the host's remove order has come back.
class CountingHost : public QNET::Host
{
public:
    explicit CountingHost(QNET::NetLibraryManager* manager) : QNET::Host(OneChannel(), manager, -1, AF_INET) {}
    void UpdateReceive(uint32_t&) override { ++receives; }
    void UpdateSend() override { ++sends; }
    uint64_t receives = 0;
    uint64_t sends = 0;
};

bool WaitFor(QNET::Reactor& reactor, QNET::VirtualUserHost& order)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;)
    {
        if (QNET::VirtualUserHost* result = reactor.GetOrderResult())
            return result == &order;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
}

// The main thread drives the reactor as the library manager does: an order
// is sent (its lifecycle word set first) and the reactor resumed, its result
// taken back, and the reactor suspended once nothing is left.
TEST(QNETReactorStress, HostsJoinAndLeaveARunningReactor)
{
    QNETGlobalProfile profile;
    profile.ReactorModel = QNET::kFixedRateReactor;
    profile.ThreadAwakeTimeout = 1;
    profile.ReactorMaximumReceivedMessages = 8;
    profile.ReactorMaximumSentMessages = 8;
    profile.MaxPacketSize = 256;
    QNET::NetLibraryManager manager(profile);
    QNET::Reactor reactor(&manager);
    reactor.StartThread();
    ASSERT_TRUE(reactor.IsThreadRunning());

    const int kRounds = (int)stress::Rounds(ORVEL_STRESS_SCALE(400, 100));
    for (int round = 0; round < kRounds; ++round)
    {
        CountingHost host(&manager);
        QNET::VirtualUserHost order(&host);
        order.SetIntState(QNET::kHostOrderAdd);
        ASSERT_TRUE(reactor.AddOrder(&order));
        reactor.Resume();
        ASSERT_TRUE(WaitFor(reactor, order)) << "round " << round << ": the add order came back";
        // Let it run a few cycles with the host on.
        const uint64_t cycles = reactor.GetCycleCount();
        while (reactor.GetCycleCount() < cycles + 2)
            std::this_thread::yield();

        order.SetIntState(QNET::kHostOrderRemove);
        ASSERT_TRUE(reactor.AddOrder(&order));
        ASSERT_TRUE(WaitFor(reactor, order)) << "round " << round << ": the remove order came back";
        EXPECT_GE(host.receives, 1u) << "round " << round;
        EXPECT_GE(host.sends, 1u) << "round " << round;
        if (round % 2 == 0)
            reactor.Suspend();
    }
    reactor.Stop();
    EXPECT_FALSE(reactor.IsThreadRunning());
    EXPECT_EQ(0u, reactor.GetActiveHostCount());
}

TEST(QNETStress, RandomGeneratorDrawnFromTwoThreadsLosesNoDraw)
{
    const int kDraws = 20000;
    QNET::SetRandSeedSourceForTests([]() -> uint32_t { return 77; });
    std::vector<uint32_t> alone(kDraws);
    for (uint32_t& value : alone)
        value = QNET::GetRand();
    QNET::SetRandSeedSourceForTests([]() -> uint32_t { return 77; });
    std::vector<uint32_t> first(kDraws / 2), second(kDraws / 2);
    std::thread other([&] {
        for (uint32_t& value : second)
            value = QNET::GetRand();
    });
    for (uint32_t& value : first)
        value = QNET::GetRand();
    other.join();
    QNET::SetRandSeedSourceForTests(nullptr);
    std::vector<uint32_t> both(first);
    both.insert(both.end(), second.begin(), second.end());
    std::sort(alone.begin(), alone.end());
    std::sort(both.begin(), both.end());
    // The same draws, each once: no state update was lost or repeated.
    EXPECT_EQ(alone, both);
}
// The network thread keeps a connection's statistics (pings, packets sent and
// received, losses, resets) while a script asks the main thread for its round
// trip, rates, losses and clock offset.
TEST(QNETStress, ConnectionStatisticsReadWhileTheNetworkThreadKeepsThem)
{
    const unsigned kRounds = stress::Rounds(ORVEL_STRESS_SCALE(200000, 20000));
    QNET::ConnectionStats stats;
    stats.Reset(10);
    std::atomic<bool> done(false);
    std::thread network([&] {
        for (unsigned round = 1; round <= kRounds; ++round)
        {
            stats.OnPing(1000 + round, 990 + round, 0, 500 + round, 0, 0);
            ++stats.m_PacketsSent;
            ++stats.m_PacketsReceived;
            stats.m_TotalPacketsLost += 1;
            if (round % 1000 == 0)
                stats.Reset(10);
        }
        done = true;
    });
    uint64_t seen = 0;
    uint32_t largestRtt = 0;
    do
    {
        const uint32_t rtt = stats.m_SRTT;
        const uint32_t offset = stats.m_ClockOffset;
        largestRtt = std::max(largestRtt, rtt);
        seen += (uint64_t)rtt + offset + stats.m_PacketsSent + stats.m_PacketsReceived + stats.m_TotalPacketsLost;
    } while (!done.load());
    network.join();
    // Every sample is 10 ms: the smoothed round trip never passes it.
    EXPECT_LE(largestRtt, 10u);
    EXPECT_GT(seen, 0u);
}
}
