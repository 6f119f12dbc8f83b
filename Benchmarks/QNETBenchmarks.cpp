// The QNET transport's hot paths against plain alternatives: the lock-free
// queue and bus between two threads against a mutex-guarded deque, packet
// encoding and decoding against a memcpy of the same bytes, and the timing
// wheel against a multimap keyed by due time.

#include "Runtime/Networking/QNET/CommunicationBus.h"
#include "Runtime/Networking/QNET/MessageQueue.h"
#include "Runtime/Networking/QNET/PacketFormat.h"
#include "Runtime/Networking/QNET/Timer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// Items handed over per iteration in the three two-thread benchmarks, so their rates compare
// directly. The type is pointer-sized because the queue benchmark casts the counter itself to
// void*.
const uintptr_t kItems = 100000;

void BM_QNETMessageQueueTwoThreads(benchmark::State& state)
{
    // One queue serves every iteration. The consumer counts to kItems before the join, so each
    // iteration leaves it empty for the next.
    QNET::MessageQueue<void> queue;
    for (auto _ : state)
    {
        // Starting and joining the thread falls inside the timed loop. The bus and deque
        // benchmarks do the same, so all three carry that cost.
        std::thread producer([&] {
            // Counting starts at 1 because 0 would become a null pointer, which the consumer reads
            // as an empty queue. i advances only when Push succeeds, so a refused item is tried
            // again.
            for (uintptr_t i = 1; i <= kItems;)
                if (queue.Push(reinterpret_cast<void*>(i)))
                    ++i;
        });
        uintptr_t received = 0;
        while (received < kItems)
            if (queue.Pop() != nullptr)
                ++received;
        producer.join();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_QNETMessageQueueTwoThreads)->Unit(benchmark::kMillisecond);

void BM_QNETBusTwoThreads(benchmark::State& state)
{
    QNETGlobalProfile profile;
    profile.ReactorMaximumSentMessages = 1024;
    profile.MaxPacketSize = 64;
    QNET::CommunicationBuses buses{QNET::GlobalConfig(profile)};
    QNET::MemoryBufferBus& bus = buses.m_SentMessagesBus;
    for (auto _ : state)
    {
        // The roles are swapped compared with the queue benchmark: here the spawned thread
        // consumes and the benchmark thread produces.
        std::thread consumer([&] {
            uintptr_t received = 0;
            while (received < kItems)
                if (QNET::QnetMemoryBuffer* buffer = bus.Pop())
                {
                    ++received;
                    bus.ConsumerRelease(buffer);
                }
        });
        // A null from Allocate leaves i unchanged, so the producer spins until a buffer is
        // available.
        for (uintptr_t i = 0; i < kItems;)
            if (QNET::QnetMemoryBuffer* buffer = bus.Allocate())
            {
                // Only the length is set and no payload is written, so the figure covers the
                // buffer's trip through the bus rather than any copying.
                buffer->m_Length = 1;
                bus.Push(buffer);
                ++i;
            }
        // The consumer releases each buffer before it checks its count again, so after the join
        // every buffer of this iteration has been released.
        consumer.join();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_QNETBusTwoThreads)->Unit(benchmark::kMillisecond);

void BM_MutexDequeTwoThreads(benchmark::State& state)
{
    std::mutex mutex;
    std::deque<uintptr_t> deque;
    for (auto _ : state)
    {
        std::thread producer([&] {
            for (uintptr_t i = 1; i <= kItems; ++i)
            {
                // The lock is taken once per item, not per batch. The consumer also locks on each
                // poll, even when the deque is empty, so the two threads contend throughout.
                std::lock_guard<std::mutex> lock(mutex);
                deque.push_back(i);
            }
        });
        uintptr_t received = 0;
        while (received < kItems)
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!deque.empty())
            {
                deque.pop_front();
                ++received;
            }
        }
        producer.join();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_MutexDequeTwoThreads)->Unit(benchmark::kMillisecond);

// A 1400-byte user packet: ack window type 2 header and 20 messages over the nine QoS types.
struct PacketFixture
{
    // Channel i is given QoS type i, which lets Encode pass message.channel both as the channel
    // and as the QoS type. The payload only has to be at least as long as the longest message
    // Encode cuts from it.
    PacketFixture()
    {
        for (uint8_t i = 0; i < 9; ++i)
            channels.push_back(i);
        payload.assign(100, 0x5A);
    }
    size_t Encode(uint8_t* out, size_t capacity) const
    {
        QNET::UserPacketHeader header;
        header.connectionId = 1;
        header.packetId = 2;
        header.sessionId = 3;
        header.newestReliableId = 4;
        header.ackMask = ~0ull;
        size_t n = QNET::WriteUserPacketHeader(out, capacity, 2, header);
        for (int m = 0; m < 20; ++m)
        {
            QNET::MessageHeader message;
            message.channel = (uint8_t)(m % 9);
            message.reliableId = (uint16_t)m;
            message.sequence = (uint8_t)m;
            const size_t left = 1400 - n;
            const size_t messagesLeft = 20 - m;
            const size_t headerSize = QNET::convert_qos(message.channel).headerSize;
            // Shares out what is left of the 1400 bytes evenly, header included, so rounding
            // remainders move to later messages. After a 16-byte packet header 1384 bytes remain:
            // the first 16 messages take 69 bytes each, and the last four take 70.
            const size_t length = left / messagesLeft - headerSize;
            n += QNET::WriteMessage(out + n, capacity - n, message.channel, message, payload.data(), length);
        }
        return n;
    }
    std::vector<uint8_t> channels;
    std::vector<uint8_t> payload;
};

void BM_QNETEncodeDecodeUserPacket(benchmark::State& state)
{
    PacketFixture fixture;
    uint8_t packet[2048];
    for (auto _ : state)
    {
        const size_t n = fixture.Encode(packet, sizeof(packet));
        QNET::UserPacketHeader header;
        QNET::ReadUserPacketHeader(packet, n, 2, header);
        // The reader starts at offset 16, just past the packet header, and needs the fixture's
        // channel table to find each message's QoS type.
        QNET::MessageReader reader(packet, n, 16, fixture.channels.data(), fixture.channels.size());
        QNET::MessageHeader message;
        const uint8_t* payload = nullptr;
        size_t payloadLength = 0;
        size_t total = 0;
        while (reader.Next(message, payload, payloadLength) == QNET::MessageReader::kMessage)
            total += payloadLength;
        // Using the summed lengths keeps the compiler from discarding the decoding loop as dead
        // code.
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * 1400);
}
BENCHMARK(BM_QNETEncodeDecodeUserPacket);

void BM_MemcpyUserPacket(benchmark::State& state)
{
    PacketFixture fixture;
    uint8_t source[2048];
    uint8_t target[2048];
    // Encoded once outside the loop, so only the copy is timed.
    const size_t n = fixture.Encode(source, sizeof(source));
    for (auto _ : state)
    {
        std::memcpy(target, source, n);
        benchmark::DoNotOptimize(target);
        // Nothing reads target afterwards; together with DoNotOptimize this forces the copy to be
        // really made in each iteration.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 1400);
}
BENCHMARK(BM_MemcpyUserPacket);

const int kTimers = 100000;

void BM_QNETTimerArmAndWalk(benchmark::State& state)
{
    // Sized up front and never resized, so the pointers handed to the timer stay valid.
    std::vector<QNET::UserMessageEvent> events(kTimers);
    for (auto _ : state)
    {
        QNET::Timer timer(10, 5010, 0);
        for (int i = 0; i < kTimers; ++i)
            timer.AddRTOTimer(&events[i], (uint32_t)(10 + (i * 37) % 5000));
        size_t fired = 0;
        // The loop ends only once every timer has been counted, so it relies on Walk handing over
        // each armed event.
        for (uint32_t now = 10; fired < (size_t)kTimers; now += 10)
            timer.Walk(now, [&](QNET::Slot& slot) {
                // Takes events until the slot returns null, so a slot holding several timers is
                // emptied in one visit.
                while (slot.TakeResend() != nullptr)
                    ++fired;
            });
        benchmark::DoNotOptimize(fired);
    }
    state.SetItemsProcessed(state.iterations() * kTimers);
}
BENCHMARK(BM_QNETTimerArmAndWalk)->Unit(benchmark::kMillisecond);

void BM_MultimapTimerArmAndWalk(benchmark::State& state)
{
    std::vector<QNET::UserMessageEvent> events(kTimers);
    for (auto _ : state)
    {
        std::multimap<uint32_t, QNET::UserMessageEvent*> timers;
        // Same due times as the wheel benchmark, but each insertion has to find its place in a
        // sorted tree.
        for (int i = 0; i < kTimers; ++i)
            timers.emplace((uint32_t)(10 + (i * 37) % 5000), &events[i]);
        size_t fired = 0;
        for (uint32_t now = 10; !timers.empty(); now += 10)
            while (!timers.empty() && timers.begin()->first <= now)
            {
                timers.erase(timers.begin());
                ++fired;
            }
        benchmark::DoNotOptimize(fired);
    }
    state.SetItemsProcessed(state.iterations() * kTimers);
}
BENCHMARK(BM_MultimapTimerArmAndWalk)->Unit(benchmark::kMillisecond);
}
