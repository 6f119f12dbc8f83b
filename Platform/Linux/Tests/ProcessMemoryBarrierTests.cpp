#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Platform/Linux/ProcessMemoryBarrier.h"

// The pairing the barrier is for: each side stores its flag and then reads the
// other's. The light side keeps only the compiler from reordering the two; the
// heavy side calls the barrier in between. Both sides never both read 0.
TEST(ProcessMemoryBarrier, OrdersTheLightSideOfADekkerPair)
{
    if (!ProcessMemoryBarrierAvailable())
    {
        EXPECT_FALSE(ProcessMemoryBarrier());
        GTEST_SKIP() << "the system offers no process-wide barrier";
    }
    const int kRounds = 2000;
    std::atomic<int> light(0), heavy(0), round(0), lightDone(0);
    std::atomic<int> bothSawZero(0);
    std::thread lightSide([&] {
        for (int r = 1; r <= kRounds; ++r)
        {
            while (round.load() < r)
            {
            }
            light.store(r, std::memory_order_relaxed);
            std::atomic_signal_fence(std::memory_order_seq_cst);
            const bool sawHeavy = heavy.load(std::memory_order_relaxed) == r;
            lightDone.store(sawHeavy ? 2 * r + 1 : 2 * r);
        }
    });
    for (int r = 1; r <= kRounds; ++r)
    {
        round.store(r);
        heavy.store(r, std::memory_order_relaxed);
        EXPECT_TRUE(ProcessMemoryBarrier());
        const bool sawLight = light.load(std::memory_order_relaxed) == r;
        int done;
        while ((done = lightDone.load()) < 2 * r)
        {
        }
        if (!sawLight && done == 2 * r)
            bothSawZero.fetch_add(1);
    }
    lightSide.join();
    EXPECT_EQ(0, bothSawZero.load());
}
