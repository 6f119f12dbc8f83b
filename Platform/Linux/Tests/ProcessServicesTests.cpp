#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "Platform/Linux/ComputeMD5Hash.h"
#include "Platform/Linux/ComputeSHA1Hash.h"
#include "Platform/Linux/PlatformSemaphore.h"

namespace
{
std::string Hex(const uint8_t* bytes, size_t count)
{
    std::string text;
    char digits[3];
    for (size_t i = 0; i < count; ++i)
    {
        snprintf(digits, sizeof(digits), "%02x", bytes[i]);
        text += digits;
    }
    return text;
}

/// True when a wait on the semaphore does not return within a short time; a
/// signal from here then releases the waiter so the thread can be joined.
bool WaitBlocks(PlatformSemaphore& semaphore)
{
    std::atomic<bool> returned(false);
    std::thread waiter([&] {
        semaphore.WaitForSignal();
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool blocked = !returned;
    semaphore.Signal();
    waiter.join();
    return blocked && returned;
}
}

TEST(PlatformSemaphore, CountsSignalsAndBlocksWhenEmpty)
{
    PlatformSemaphore semaphore;
    semaphore.Create();
    semaphore.Signal();
    semaphore.Signal();
    semaphore.WaitForSignal();
    semaphore.WaitForSignal();
    EXPECT_TRUE(WaitBlocks(semaphore));
    semaphore.Destroy();
}

TEST(PlatformSemaphore, ResetDropsUnconsumedSignals)
{
    PlatformSemaphore semaphore;
    semaphore.Create();
    semaphore.Signal();
    semaphore.Signal();
    semaphore.Reset();
    EXPECT_TRUE(WaitBlocks(semaphore));
    semaphore.Destroy();
}

TEST(ComputeHash, KnownDigests)
{
    uint8_t md5[16];
    EXPECT_TRUE(ComputeMD5Hash(reinterpret_cast<const uint8_t*>(""), 0, md5));
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", Hex(md5, 16));

    uint8_t sha1[20];
    EXPECT_TRUE(ComputeSHA1Hash(reinterpret_cast<const uint8_t*>("abc"), 3, sha1));
    EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d", Hex(sha1, 20));
}
