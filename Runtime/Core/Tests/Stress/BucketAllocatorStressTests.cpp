#include <gtest/gtest.h>

#include "Runtime/Core/Allocator/BucketAllocator.h"
#include "Runtime/Core/Tests/Stress/StressScale.h"

#include <atomic>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

// Threads allocate from one bucket allocator with thread caches, hand some blocks
// to each other and free them there: no slot is ever served twice, and once the
// threads have ended the allocator's count of blocks in use is back to zero.
TEST(BucketAllocatorStress, ThreadCachesHandBlocksBetweenThreadsWithoutLossOrSharing)
{
    BucketAllocator bucket("StressCached", 16, 8, 4 * 1024 * 1024, 1);
    bucket.EnableThreadCaches();
    const unsigned threads = stress::Threads(8);
    const unsigned rounds = stress::Items(ORVEL_STRESS_SCALE(4000, 400), 8);

    struct Block
    {
        uint32_t owner;
        uint32_t stamp;
    };
    std::mutex exchangeLock;
    std::vector<Block*> exchange;
    std::atomic<int> corrupted(0);
    std::atomic<int> cachedSomewhere(0);

    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
    {
        workers.emplace_back([&, t] {
            std::mt19937 random(77u + t);
            std::vector<Block*> mine;
            for (unsigned round = 0; round < rounds; ++round)
            {
                for (int i = 0; i < 24; ++i)
                {
                    Block* p = (Block*)bucket.Allocate(16 + (random() % 8) * 16, 16);
                    if (p == nullptr)
                        continue;
                    p->owner = t;
                    p->stamp = round;
                    mine.push_back(p);
                }
                // Hand a third over, take what others left, free the rest.
                std::vector<Block*> taken;
                {
                    std::lock_guard<std::mutex> guard(exchangeLock);
                    for (size_t i = 0; i < mine.size() / 3; ++i)
                        exchange.push_back(mine[i]);
                    taken.swap(exchange);
                }
                for (Block* p : taken)
                {
                    if (p->owner >= threads)
                        corrupted.fetch_add(1);
                    bucket.Deallocate(p);
                }
                for (size_t i = mine.size() / 3; i < mine.size(); ++i)
                {
                    if (mine[i]->owner != t || mine[i]->stamp != round)
                        corrupted.fetch_add(1);
                    bucket.Deallocate(mine[i]);
                }
                mine.clear();
            }
            for (int i = 0; i < 8; ++i)
                if (bucket.GetThreadCachedCount(i) > 0)
                    cachedSomewhere.fetch_add(1);
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    for (Block* p : exchange)
        bucket.Deallocate(p);

    EXPECT_EQ(0, corrupted.load());
    EXPECT_GT(cachedSomewhere.load(), 0) << "the threads went through their caches";
    EXPECT_EQ(0u, bucket.GetAllocatedMemorySize());
}
