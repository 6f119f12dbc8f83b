/*
 * Checks the message queue, the buffer bus and the slot timer below the host, without a socket or
 * a reactor. The queue and bus tests run one producer and one consumer thread over a million
 * numbered items, so a lost, doubled or reordered item shows as a wrong number. Buffers go round
 * in a loop: the allocating thread takes and pushes them, the other thread pops them and gives
 * them back with ConsumerRelease, and a later Allocate finds them again. The timer tests pass the
 * time to Walk by hand, so they don't depend on a clock.
 */
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/Networking/QNET/CommunicationBus.h"
#include "Runtime/Networking/QNET/MessageQueue.h"
#include "Runtime/Networking/QNET/Timer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace
{
using testhelpers::ConsoleCapture;

// Pop reports an empty queue as null, so index 0 has to travel as 1 to be told apart from "nothing
// there".
uintptr_t Item(uintptr_t i) { return i + 1; } // never null

TEST(QNETMessageQueue, TwoThreadsPassAMillionItemsInOrder)
{
    QNET::MessageQueue<void> queue;
    const uintptr_t kItems = 1000000;
    std::thread producer([&] {
        // The index moves on only after a successful Push, so a refused item is offered again and
        // the order has no gap.
        for (uintptr_t i = 0; i < kItems;)
            if (queue.Push(reinterpret_cast<void*>(Item(i))))
                ++i;
    });
    uintptr_t expected = 0;
    while (expected < kItems)
    {
        void* item = queue.Pop();
        if (item == nullptr)
        {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(Item(expected), reinterpret_cast<uintptr_t>(item));
        ++expected;
    }
    producer.join();
    // The producer has been joined, so nothing can still arrive: an item left here would be one
    // too many.
    EXPECT_EQ(nullptr, queue.Pop());
    EXPECT_EQ(0, queue.Count());
}

TEST(QNETMessageQueue, NodesAreRecycled)
{
    QNET::MessageQueue<void> queue;
    queue.Reserve(16);
    uint32_t madeAfterFirst = 0;
    uint64_t requestsAfterFirst = 0;
    for (int round = 0; round < 100; ++round)
    {
        for (uintptr_t i = 0; i < 1000; ++i)
            ASSERT_TRUE(queue.Push(reinterpret_cast<void*>(Item(i))));
        EXPECT_EQ(1000, queue.Count());
        for (uintptr_t i = 0; i < 1000; ++i)
            ASSERT_EQ(Item(i), reinterpret_cast<uintptr_t>(queue.Pop()));
        // The first round may grow the queue from its 16 reserved nodes to what 1000 waiting items
        // need. The baseline is taken after that, and the other 99 rounds must get by without a
        // new node or any memory request.
        if (round == 0)
        {
            madeAfterFirst = queue.NodesMade();
            requestsAfterFirst = MemoryManager::GetThreadAllocationRequestCount();
        }
    }
    // Counted on this thread: other threads of the process may allocate meanwhile.
    EXPECT_EQ(madeAfterFirst, queue.NodesMade());
    EXPECT_EQ(requestsAfterFirst, MemoryManager::GetThreadAllocationRequestCount());
}

QNET::GlobalConfig SmallBuses(uint16_t capacity)
{
    QNETGlobalProfile profile;
    profile.ReactorMaximumReceivedMessages = capacity;
    profile.ReactorMaximumSentMessages = capacity;
    profile.MaxPacketSize = 256;
    return QNET::GlobalConfig(profile);
}

TEST(QNETBus, CapacityAndReuseThroughTheReturnQueue)
{
    QNET::CommunicationBuses buses(SmallBuses(4));
    QNET::MemoryBufferBus& bus = buses.m_ReceivedMessagesBus;
    std::vector<QNET::QnetMemoryBuffer*> taken;
    for (int i = 0; i < 5; ++i)
    {
        QNET::QnetMemoryBuffer* buffer = bus.Allocate();
        ASSERT_NE(nullptr, buffer) << i;
        EXPECT_EQ(256u, buffer->m_Capacity);
        EXPECT_EQ(1u, buffer->m_RefCount.load());
        buffer->m_Length = 7;
        taken.push_back(buffer);
    }
    // A capacity of 4 gives five buffers, one more than asked for; the sixth request gets null.
    EXPECT_EQ(nullptr, bus.Allocate());

    // The extra reference makes the count 2, so the first ConsumerRelease leaves 1 and just the
    // second one hands the buffer back.
    QNET::MemoryBufferAllocatingBehaviour::AddReference(taken[2]);
    std::thread consumer([&] {
        bus.ConsumerRelease(taken[2]);
        bus.ConsumerRelease(taken[2]);
    });
    consumer.join();
    // All five buffers were taken, so the one released on the other thread is all that Allocate
    // can find. It must come back as new: length 0 instead of the 7 set above, and one reference.
    QNET::QnetMemoryBuffer* reused = bus.Allocate();
    EXPECT_EQ(taken[2], reused);
    EXPECT_EQ(0, reused->m_Length);
    EXPECT_EQ(1u, reused->m_RefCount.load());
    taken[2] = reused;
    for (QNET::QnetMemoryBuffer* buffer : taken)
        bus.Release(buffer);
    EXPECT_EQ(0u, bus.InUse());
}

TEST(QNETBus, TwoThreadsPassAMillionBuffersInOrder)
{
    // The small capacity makes the million items share a few buffers. The producer often finds
    // none free and must wait for the consumer, which puts the return path under load as well.
    QNET::CommunicationBuses buses(SmallBuses(64));
    QNET::MemoryBufferBus& bus = buses.m_SentMessagesBus;
    const uint32_t kItems = 1000000;
    std::thread consumer([&] {
        uint32_t expected = 0;
        while (expected < kItems)
        {
            QNET::QnetMemoryBuffer* buffer = bus.Pop();
            if (buffer == nullptr)
            {
                std::this_thread::yield();
                continue;
            }
            uint32_t value = 0;
            // The item's number travels in the buffer's bytes, so this also shows that the
            // producer's write is visible once the buffer is popped.
            std::memcpy(&value, buffer->Data(), sizeof(value));
            if (value != expected)
            {
                ADD_FAILURE() << "expected " << expected << " got " << value;
                return;
            }
            ++expected;
            bus.ConsumerRelease(buffer);
        }
    });
    for (uint32_t i = 0; i < kItems;)
    {
        QNET::QnetMemoryBuffer* buffer = bus.Allocate();
        if (buffer == nullptr)
        {
            std::this_thread::yield();
            continue;
        }
        std::memcpy(buffer->Data(), &i, sizeof(i));
        buffer->m_Length = sizeof(i);
        ASSERT_TRUE(bus.Push(buffer));
        ++i;
    }
    consumer.join();
    EXPECT_EQ(0u, bus.InUse());
}

TEST(QNETTimer, RTOTimersFireAfterWholeSlots)
{
    QNET::Timer timer(10, 5010, 0);
    // 5010 / 10 gives 501 slots, plus one, so the furthest slot lies 501 ahead of the current one.
    EXPECT_EQ(502u, timer.SlotCount());
    std::vector<QNET::UserMessageEvent*> fired;
    auto collect = [&](QNET::Slot& slot) {
        while (QNET::UserMessageEvent* event = slot.TakeResend())
            fired.push_back(event);
    };
    timer.Walk(1, collect);
    QNET::UserMessageEvent events[4] = {};
    // Added at time 1 with timeout 5, the event would be due at 6. It still stays in at 11 and
    // comes out at 21, because a timer may fire late by part of a slot but not early.
    EXPECT_TRUE(timer.AddRTOTimer(&events[0], 5));
    timer.Walk(11, collect);
    EXPECT_TRUE(fired.empty());
    timer.Walk(21, collect);
    ASSERT_EQ(1u, fired.size());
    EXPECT_EQ(&events[0], fired[0]);
    EXPECT_FALSE(events[0].m_TimerLink.IsLinked());

    ConsoleCapture capture;
    // 5019 / 10 is 501, the last slot that can be reached. 5020 / 10 is 502 and too far: the call
    // logs and returns false, yet the event is put in that last slot, which then holds two. False
    // therefore doesn't mean that the event is unlinked, as the next add shows by finding it in a
    // list.
    EXPECT_TRUE(timer.AddRTOTimer(&events[1], 5019));
    EXPECT_TRUE(timer.GetSlot(timer.CurrentSlot() + 501).m_Resend.Size() == 1);
    EXPECT_FALSE(timer.AddRTOTimer(&events[2], 5020));
    EXPECT_NE(std::string::npos, capture.Text().find("Requested timeout for RTO timer is too big: {5020}"));
    EXPECT_EQ(2u, timer.GetSlot(timer.CurrentSlot() + 501).m_Resend.Size());
    EXPECT_FALSE(timer.AddRTOTimer(&events[2], 10));
    EXPECT_NE(std::string::npos, capture.Text().find("Event has already in the list"));
    // Both events are still linked in the timer and are destroyed before it, so they leave their
    // slot first.
    events[1].m_TimerLink.Unlink();
    events[2].m_TimerLink.Unlink();
}

TEST(QNETTimer, PingAndConnectingTimers)
{
    QNET::Timer timer(10, 100, 0);
    QNET::NetConnection connection;
    connection.m_ConnectionId = 3;
    ConsoleCapture capture;
    EXPECT_TRUE(timer.AddPingTimer(&connection, 30));
    EXPECT_FALSE(timer.AddPingTimer(&connection, 30));
    EXPECT_NE(std::string::npos, capture.Text().find("AddPing: Connection {3} has already in the list"));
    // The refused timeout of 500 still links the connection in the furthest slot, so the second
    // add fails as a duplicate. The ping link is separate: one connection can wait for both at
    // once.
    EXPECT_FALSE(timer.AddConnectingTimer(&connection, 500));
    EXPECT_NE(std::string::npos, capture.Text().find("Requested timeout for connecting request is to big: {500}"));
    EXPECT_FALSE(timer.AddConnectingTimer(&connection, 10));
    EXPECT_NE(std::string::npos, capture.Text().find("AddConnection: Connection {3} has already in the list"));

    QNET::NetConnection other;
    other.m_ConnectionId = 4;
    EXPECT_FALSE(timer.AddPingTimer(&other, 200));
    EXPECT_NE(std::string::npos, capture.Text().find("Requested timeout for ping is to big: {200}"));

    std::vector<QNET::NetConnection*> pinged, connecting;
    auto collect = [&](QNET::Slot& slot) {
        while (QNET::NetConnection* c = slot.TakeConnecting())
            connecting.push_back(c);
        while (QNET::NetConnection* c = slot.TakePing())
            pinged.push_back(c);
    };
    timer.Walk(35, collect);
    EXPECT_EQ((std::vector<QNET::NetConnection*>{&connection}), pinged);
    EXPECT_TRUE(connecting.empty());
    // Walking past the whole range brings out the two entries whose timeouts were cut down: the
    // connecting one, and the ping of the other connection as the second in the list.
    timer.Walk(200, collect);
    EXPECT_EQ((std::vector<QNET::NetConnection*>{&connection}), connecting);
    EXPECT_EQ(2u, pinged.size());
}
}
