/*
 * Runs the queue and the ring buffer under several threads and checks that nothing is lost,
 * delivered twice or, where order is checked, reordered within one producer. Each element carries
 * its origin, so a receiver can verify it without asking the sender. Queue nodes sit in a vector
 * sized before the threads start, since the queue links to them by address. The queue's own heap
 * dummy comes out through a dequeue and is freed there, and a fresh one goes in before the queue
 * is destroyed.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Threads/AtomicCircularBuffer.h"
#include "Runtime/Core/Threads/AtomicQueue.h"
#include "Runtime/Core/Tests/Stress/StressScale.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <sys/prctl.h>
#include <thread>
#include <vector>

namespace
{
// Hands the queue a heap dummy of its own before destruction (the current one
// is an element of the test's array).
void DestroyQueueWithFreshDummy(AtomicQueue* queue)
{
    AtomicNode* dummy = (AtomicNode*)malloc_internal(sizeof(AtomicNode), 16, kMemThread, 0, __FILE__, __LINE__);
    // This works on a drained queue only: the dequeue then returns the old dummy, which the vector
    // owns, and leaves the fresh heap node in its place. With elements still queued, the fresh
    // node would not become the dummy.
    queue->Enqueue(dummy);
    queue->Dequeue();
    DestroyAtomicQueue(queue);
}

// A dequeued node hands back the previous head: the first one is the queue's
// own heap dummy, which is freed here; the test's array elements are not.
void ReleaseQueueDummy(AtomicNode* node, const std::vector<AtomicNode>& nodes)
{
    if (node < nodes.data() || node >= nodes.data() + nodes.size())
        free_alloc_internal(node, kMemThread);
}

uintptr_t Encode(unsigned producer, unsigned sequence)
{
    // Producer 2 with sequence 5 becomes 0x200000005. The shift needs a 64-bit uintptr_t.
    return ((uintptr_t)producer << 32) | sequence;
}
}

TEST(AtomicQueueStress, ManyProducersOneConsumerKeepEachProducersOrder)
{
    // Producers and this thread, the consumer.
    const unsigned kProducers = stress::Threads(4);
    const unsigned kPerProducer = stress::Items(ORVEL_STRESS_SCALE(100000, 20000), kProducers + 1);
    AtomicQueue* queue = CreateAtomicQueue();
    std::vector<AtomicNode> nodes(kProducers * kPerProducer);
    std::vector<std::thread> producers;
    for (unsigned p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            for (unsigned i = 0; i < kPerProducer; ++i)
            {
                AtomicNode* node = &nodes[p * kPerProducer + i];
                // The data has to be set before Enqueue: once linked, the node may be taken by a
                // consumer at any moment.
                SetAtomicNodeData(node, 0, (void*)Encode(p, i));
                queue->Enqueue(node);
            }
        });

    std::vector<unsigned> next(kProducers, 0);
    unsigned received = 0, outOfOrder = 0;
    while (received < kProducers * kPerProducer)
    {
        AtomicNode* node = queue->Dequeue();
        // Null means that nothing is ready yet, not that the producers are done; only the count
        // ends the loop.
        if (node == nullptr)
        {
            std::this_thread::yield();
            continue;
        }
        uintptr_t value = (uintptr_t)GetAtomicNodeData(node, 0);
        unsigned producer = (unsigned)(value >> 32);
        // The sequence numbers of one producer must arrive as 0, 1, 2 and so on, while different
        // producers may interleave freely. Plain counters are enough because this thread alone
        // consumes.
        outOfOrder += (unsigned)(value & 0xFFFFFFFFu) != next[producer];
        next[producer]++;
        received++;
        ReleaseQueueDummy(node, nodes);
    }
    for (std::thread& producer : producers)
        producer.join();
    EXPECT_EQ(0u, outOfOrder);
    EXPECT_TRUE(queue->IsEmpty());
    DestroyQueueWithFreshDummy(queue);
}

TEST(AtomicQueueStress, ManyProducersManyConsumersDeliverEachElementOnce)
{
    // As many producers as consumers; consumers yield when the queue is empty.
    const unsigned kThreads = std::max(2u, stress::Threads(8) / 2);
    const unsigned kPerProducer = stress::Items(ORVEL_STRESS_SCALE(100000, 20000), 2 * kThreads);
    const unsigned kTotal = kThreads * kPerProducer;
    AtomicQueue* queue = CreateAtomicQueue();
    std::vector<AtomicNode> nodes(kTotal);
    std::vector<std::atomic<int>> seen(kTotal);
    std::atomic<unsigned> received(0);
    std::vector<std::thread> threads;
    for (unsigned p = 0; p < kThreads; ++p)
        threads.emplace_back([&, p] {
            for (unsigned i = 0; i < kPerProducer; ++i)
            {
                AtomicNode* node = &nodes[p * kPerProducer + i];
                SetAtomicNodeData(node, 0, (void*)(uintptr_t)(p * kPerProducer + i));
                queue->Enqueue(node);
            }
        });
    for (unsigned c = 0; c < kThreads; ++c)
        threads.emplace_back([&] {
            while (received.load() < kTotal)
            {
                AtomicNode* node = queue->Dequeue();
                if (node == nullptr)
                {
                    std::this_thread::yield();
                    continue;
                }
                // Marked before received goes up, so once the total is reached each delivery has
                // been recorded. The slots are atomic because an element delivered twice could be
                // marked by two threads at once.
                seen[(uintptr_t)GetAtomicNodeData(node, 0)]++;
                received++;
                ReleaseQueueDummy(node, nodes);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    unsigned wrong = 0;
    // A lost element shows as 0 and a repeated one as 2 or more, so both are caught.
    for (auto& s : seen)
        wrong += s.load() != 1;
    EXPECT_EQ(0u, wrong);
    DestroyQueueWithFreshDummy(queue);
}

TEST(AtomicCircularBufferStress, WritersPayloadsArriveCompleteAndInOrder)
{
    // Writers and this thread, the reader.
    const unsigned kWriters = stress::Threads(4);
    const unsigned kPerWriter = stress::Items(ORVEL_STRESS_SCALE(100000, 20000), kWriters + 1);
    // Small against the total traffic, so the positions wrap many times and writers can find the
    // ring full.
    MultiWriterSingleReaderAtomicCircularBuffer ring(4096);
    std::vector<std::thread> writers;
    for (unsigned w = 0; w < kWriters; ++w)
        writers.emplace_back([&ring, w, kPerWriter] {
            // Writers wait for their turn to publish in 1 microsecond sleeps;
            // Linux's default timer slack would stretch each to ~50.
            prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
            uint32_t payload[16];
            for (unsigned i = 0; i < kPerWriter; ++i)
            {
                // Header (writer, sequence) and a filler whose length varies.
                uint32_t words = 3 + i % 13;
                payload[0] = w;
                payload[1] = i;
                for (uint32_t k = 2; k < words; ++k)
                    payload[k] = w * 7919u + i * 31u + k;
                // Dropping up to two bytes gives sizes that are not multiples of four: i = 14
                // makes 4 words and 16 - 2 = 14 bytes. The range is 10 to 60 bytes, so the 8-byte
                // header is always whole and the payload array is large enough.
                uint32_t bytes = words * 4 - (i % 3);
                AtomicCircularBufferHandle handle;
                while ((handle = ring.ReserveSpaceForData(bytes)) == nullptr)
                    std::this_thread::yield();
                // The payload goes in as two pieces, and only the second call publishes it. The
                // reader must never see the header without the filler.
                ring.CopyDataToBuffer(handle, payload, 0, 8);
                ring.CopyDataAndMakeAvailableForRead(handle, (const char*)payload + 8, 8, bytes - 8);
            }
        });

    std::vector<unsigned> next(kWriters, 0);
    unsigned received = 0, bad = 0;
    uint32_t payload[16];
    while (received < kWriters * kPerWriter)
    {
        uint32_t size = ring.GetNextPayloadSize();
        // No writer sends an empty payload, so 0 can only mean that none is ready.
        if (size == 0)
        {
            std::this_thread::yield();
            continue;
        }
        bool copied = ring.ReadNextPayload(payload, size);
        uint32_t w = payload[0], i = payload[1];
        uint32_t words = 3 + i % 13;
        received++;
        // The range check on w comes before next[w] is read, as a damaged header could index past
        // the vector.
        if (!copied || w >= kWriters || i != next[w] || size != words * 4 - (i % 3))
        {
            bad++;
            // Picks up again after the number that arrived, so one gap is not counted again for
            // each payload that follows.
            if (w < kWriters)
                next[w] = i + 1;
            continue;
        }
        // Leaves out the last word, whose final bytes may not have been sent.
        for (uint32_t k = 2; k + 1 < words; ++k)
            bad += payload[k] != w * 7919u + i * 31u + k;
        next[w]++;
    }
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(0u, bad);
    for (unsigned w = 0; w < kWriters; ++w)
        EXPECT_EQ(kPerWriter, next[w]);
}
