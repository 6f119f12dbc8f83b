#include <gtest/gtest.h>

#include "Runtime/Core/Allocator/ThreadsafeLinearAllocator.h"
#include "Runtime/Core/Tests/Stress/StressScale.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

// Threads allocate from one allocator with thread regions, hand some blocks to
// each other to release, now and then idle with their region held or end and
// are replaced: blocks are small and few, so blocks switch, idle regions are
// taken back and the allocator overflows and recovers all the time. No byte is
// ever handed out twice, and once everything is released every block is drained.
TEST(ThreadsafeLinearAllocatorStress, RegionsHandBlocksAroundAndDrainEveryBlock)
{
    ThreadsafeLinearAllocator linear(32768, 8, "StressLinear");
    linear.EnableThreadRegions();
    const unsigned threads = stress::Threads(8);
    const unsigned rounds = stress::Items(ORVEL_STRESS_SCALE(3000, 300), 8);

    struct Stamp
    {
        uint32_t owner;
        uint32_t round;
    };
    std::mutex exchangeLock;
    std::vector<Stamp*> exchange;
    std::atomic<int> corrupted(0);

    auto work = [&](unsigned t, unsigned firstRound, unsigned lastRound) {
        std::mt19937 random(991u + t * 7919u + firstRound);
        std::vector<Stamp*> mine;
        for (unsigned round = firstRound; round < lastRound; ++round)
        {
            const int count = 1 + (int)(random() % 12);
            for (int i = 0; i < count; ++i)
            {
                const size_t size = sizeof(Stamp) + random() % (random() % 8 == 0 ? 4000 : 300);
                Stamp* p = (Stamp*)linear.Allocate(size, 16 << (random() % 3));
                if (p == nullptr)
                {
                    corrupted.fetch_add(1);
                    continue;
                }
                p->owner = t;
                p->round = round;
                memset(p + 1, (int)(t + 1), size - sizeof(Stamp));
                mine.push_back(p);
            }
            std::vector<Stamp*> taken;
            {
                std::lock_guard<std::mutex> guard(exchangeLock);
                for (size_t i = 0; i < mine.size() / 3; ++i)
                    exchange.push_back(mine[i]);
                mine.erase(mine.begin(), mine.begin() + mine.size() / 3);
                taken.swap(exchange);
            }
            for (Stamp* p : taken)
            {
                const size_t size = linear.GetPtrSize(p);
                const unsigned char expected = (unsigned char)(p->owner + 1);
                const unsigned char* bytes = (const unsigned char*)(p + 1);
                for (size_t k = 0; k < size - sizeof(Stamp); k += 13)
                    if (bytes[k] != expected)
                    {
                        corrupted.fetch_add(1);
                        break;
                    }
                linear.Deallocate(p);
            }
            // Keep a few across rounds, release the rest in any order.
            std::shuffle(mine.begin(), mine.end(), random);
            while (mine.size() > 4)
            {
                Stamp* p = mine.back();
                mine.pop_back();
                if (p->owner != t)
                    corrupted.fetch_add(1);
                linear.Deallocate(p);
            }
            if (random() % 32 == 0)
            {
                // Idle with the region held and nothing live in it: its block may drain meanwhile.
                for (Stamp* p : mine)
                    linear.Deallocate(p);
                mine.clear();
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        }
        for (Stamp* p : mine)
            linear.Deallocate(p);
    };

    // Half the threads live through every round, the others end every few
    // rounds and are replaced by new ones.
    std::vector<std::thread> longLived;
    for (unsigned t = 0; t < threads / 2; ++t)
        longLived.emplace_back(work, t, 0u, rounds);
    std::thread replacing([&] {
        const unsigned slice = rounds / 20 + 1;
        for (unsigned first = 0; first < rounds; first += slice)
        {
            std::vector<std::thread> shortLived;
            for (unsigned t = threads / 2; t < threads; ++t)
                shortLived.emplace_back(work, t, first, std::min(rounds, first + slice));
            for (std::thread& thread : shortLived)
                thread.join();
        }
    });
    for (std::thread& thread : longLived)
        thread.join();
    replacing.join();
    for (Stamp* p : exchange)
        linear.Deallocate(p);

    EXPECT_EQ(0, corrupted.load());
    EXPECT_EQ(0, linear.GetOverflowAllocationCount());
    EXPECT_EQ(0u, linear.GetAllocatedMemorySize());
    for (int i = 0; i < linear.GetBlockCount(); ++i)
        EXPECT_EQ(0, linear.GetBlockLiveAllocations(i)) << "block " << i;
}
