/*
 * Puts two structures that the director shares between threads under load from eight threads at
 * once: the stack of playables waiting to be added, and the pool of connection lists. The first
 * test pushes numbered payloads while the main thread pops and counts them; the second allocates,
 * switches and frees lists, then checks that none is left in flight.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Core/Threads/AtomicStack.h"
#include "Runtime/Director/DirectorManager.h"

namespace
{
const int kDirectorStressThreads = 8;

TEST(DirectorStress, PushesOnADeferralStackFromEightThreadsLoseAndDuplicateNothing)
{
    // Called for its effect alone, before a thread pushes to the director's stack.
    GetDirectorManager();
    const int perThread = 10000;
    const int total = kDirectorStressThreads * perThread;
    // Each push carries a distinct fake payload: thread × perThread + i + 1 (never dereferenced).
    std::vector<int> seen((size_t)total + 1, 0);
    std::atomic<int> finished(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kDirectorStressThreads; ++t)
    {
        // Thread 1 pushes 10001 to 20000, for example, so the ranges never overlap and each number
        // identifies one push.
        threads.emplace_back([t, &finished] {
            for (int i = 0; i < perThread; ++i)
                DirectorManager::ScheduleForInsertion(reinterpret_cast<Playable*>((uintptr_t)(t * perThread + i + 1)));
            finished.fetch_add(1);
        });
    }
    int popped = 0;
    auto drain = [&] {
        while (AtomicNode* node = DirectorManager::m_PlayablesBeingAdded->Pop())
        {
            const uintptr_t value = (uintptr_t)node->data[0];
            // A popped node belongs to the caller, so its payload is read before the node is
            // freed.
            ORVEL_FREE(kMemDirector, node);
            ASSERT_GE(value, 1u);
            ASSERT_LE(value, (uintptr_t)total);
            ++seen[value];
            ++popped;
        }
    };
    // Pops while the threads still push, so that both ends of the stack are contended.
    while (finished.load() < kDirectorStressThreads)
        drain();
    for (std::thread& thread : threads)
        thread.join();
    // Collects what was pushed after the last pop of the loop above; the threads are joined, so
    // nothing can follow.
    drain();
    EXPECT_EQ(total, popped);
    for (int value = 1; value <= total; ++value)
        ASSERT_EQ(1, seen[(size_t)value]) << value;
}

TEST(DirectorStress, PoolAllocationsFromEightThreadsKeepTheInFlightCountExact)
{
    DirectorManager::ConnectionPool pool;
    pool.InitializePool(0, 1.0f);
    const int rounds = 4000;
    std::vector<std::thread> threads;
    std::atomic<int> wrongBuckets(0);
    for (int t = 0; t < kDirectorStressThreads; ++t)
    {
        threads.emplace_back([&pool, t, &wrongBuckets] {
            std::vector<ConnectionList*> held;
            for (int i = 0; i < 4000; ++i)
            {
                // Starts each thread at another bucket and moves on by one per round, which
                // spreads the threads over the pool.
                const int bucket = (t + i) % DirectorManager::kBucketCount;
                ConnectionList* list = pool.Allocate(bucket);
                if (list->m_Bucket != bucket || !list->m_Inputs.empty())
                    wrongBuckets.fetch_add(1);
                list->m_Inputs.push_back(PlayableConnection{1.0f, nullptr});
                // The last bucket is left out, as there is no larger one to switch to. The list
                // returned replaces the old pointer.
                if (i % 3 == 0 && list->m_Bucket < DirectorManager::kBucketCount - 1)
                    list = pool.SwitchBucket(list);
                held.push_back(list);
                // Keeps up to 16 lists alive per thread, so frees mix with the allocations of
                // others.
                if (held.size() > 16)
                {
                    pool.Free(held.front());
                    held.erase(held.begin());
                }
            }
            for (ConnectionList* list : held)
                pool.Free(list);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    (void)rounds;
    EXPECT_EQ(0, wrongBuckets.load());
    EXPECT_EQ(0, pool.NumInFlightConnections());
    pool.DestroyPool();
}
}
