#include <gtest/gtest.h>

#include "Platform/Linux/GetTimeSinceStartup.h"

#include <thread>
#include <vector>

TEST(GetTimeSinceStartup, CountsSecondsAndNeverGoesBackOnAnyThread)
{
    const double first = GetTimeSinceStartup();
    EXPECT_GE(first, 0.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double later = GetTimeSinceStartup();
    EXPECT_GE(later - first, 0.015);
    EXPECT_LT(later - first, 60.0);

    std::vector<std::thread> threads;
    std::vector<int> backwards(4, 0);
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&backwards, t] {
            double previous = GetTimeSinceStartup();
            for (int i = 0; i < 10000; ++i)
            {
                const double now = GetTimeSinceStartup();
                if (now < previous)
                    ++backwards[t];
                previous = now;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int count : backwards)
        EXPECT_EQ(0, count);
}
