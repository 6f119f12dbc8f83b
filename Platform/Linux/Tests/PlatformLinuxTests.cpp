/*
 * Exercises the Linux semaphore, the system information queries and the MD5 and SHA-1 digests. The
 * semaphore tests call Create first, let a second thread wait, and look at an atomic flag before
 * and after the signal that frees it. The path tests change one environment variable at a time,
 * each in a scope of its own. The digest tests turn raw bytes into hex text with one helper, so
 * that results compare as strings.
 */
#include <gtest/gtest.h>

#include "Platform/Linux/ComputeMD5Hash.h"
#include "Platform/Linux/ComputeSHA1Hash.h"
#include "Platform/Linux/CryptoLibrary.h"
#include "Platform/Linux/PlatformSemaphore.h"
#include "Platform/Linux/SystemInfo.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>
#include "Tests/Support/ScopedEnv.h"

namespace
{

// Gives two lower-case digits per byte, 2 * n characters in all, and keeps leading zeros: 0x0a
// becomes "0a". The expected digests are compared as text, so the case of the letters matters.
std::string Hex(const uint8_t* bytes, size_t n)
{
    std::string s;
    // Two digits and the terminating null that snprintf writes.
    char b[3];
    for (size_t i = 0; i < n; ++i)
    {
        std::snprintf(b, sizeof(b), "%02x", bytes[i]);
        s += b;
    }
    return s;
}
}

TEST(PlatformSemaphore, CountsSignalsAndWakesWaiters)
{
    PlatformSemaphore semaphore;
    semaphore.Create();
    semaphore.Signal();
    semaphore.Signal();
    semaphore.WaitForSignal(); // two signals banked: neither wait blocks
    semaphore.WaitForSignal();

    std::atomic<int> woken(0);
    std::thread waiter([&] {
        semaphore.WaitForSignal();
        woken = 1;
    });
    // Gives the waiter time to slip through if the count were wrong. A thread that starts late
    // cannot fail the check, as the flag stays 0 until the signal below.
    usleep(20000);
    EXPECT_EQ(0, woken.load());
    semaphore.Signal();
    // The join makes the waiter's store visible here, so the next check needs no sleep.
    waiter.join();
    EXPECT_EQ(1, woken.load());
    semaphore.Destroy();
    semaphore.Destroy(); // a cleared handle: nothing to release
}

TEST(PlatformSemaphore, ResetDropsBankedSignals)
{
    PlatformSemaphore semaphore;
    semaphore.Create();
    semaphore.Signal();
    semaphore.Reset();

    std::atomic<bool> passed(false);
    std::thread waiter([&] {
        semaphore.WaitForSignal();
        passed = true;
    });
    usleep(20000);
    EXPECT_FALSE(passed.load()); // the earlier signal is gone
    // Without this signal the waiter would never return and join would hang.
    semaphore.Signal();
    waiter.join();
    EXPECT_TRUE(passed.load());
    semaphore.Destroy();
}

TEST(SystemInfo, ProcessorCountsAndMemory)
{
    EXPECT_GE(systeminfo::GetProcessorCount(), 1);
    EXPECT_GE(systeminfo::GetPhysicalProcessorCount(), 1);
    // One core may run several hardware threads, so the physical count can equal the total but not
    // exceed it.
    EXPECT_LE(systeminfo::GetPhysicalProcessorCount(), systeminfo::GetProcessorCount());
    EXPECT_GT(systeminfo::GetPhysicalMemoryMB(), 0);
    EXPECT_GE(systeminfo::GetProcessorFrequencyMHz(), 0);
    EXPECT_FALSE(systeminfo::GetOperatingSystem().empty());
}

TEST(SystemInfo, DataPathsFollowTheEnvironment)
{
    {
        ScopedEnv home("HOME", "/home/someone");
        EXPECT_EQ("/home/someone/Library/Application Support", systeminfo::GetPersistentDataPath());
    }
    {
        // A trailing slash in HOME must not double the separator: the path is the same as above.
        ScopedEnv home("HOME", "/home/someone/");
        EXPECT_EQ("/home/someone/Library/Application Support", systeminfo::GetPersistentDataPath());
    }
    {
        // An empty HOME, like an unset one, gives an empty path and not one that starts at the
        // root.
        ScopedEnv home("HOME", "");
        EXPECT_EQ("", systeminfo::GetPersistentDataPath());
    }
    {
        ScopedEnv home("HOME", nullptr);
        EXPECT_EQ("", systeminfo::GetPersistentDataPath());
    }
    {
        ScopedEnv tmp("TMPDIR", "/var/tmp/x");
        EXPECT_EQ("/var/tmp/x", systeminfo::GetTemporaryCachePath());
    }
    {
        ScopedEnv tmp("TMPDIR", nullptr);
        EXPECT_EQ("", systeminfo::GetTemporaryCachePath());
    }
}

TEST(ComputeMD5Hash, GivesTheStandardDigests)
{
    uint8_t digest[16];
    // Length 0 is valid input and has a digest of its own.
    EXPECT_TRUE(ComputeMD5Hash(reinterpret_cast<const uint8_t*>(""), 0, digest));
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", Hex(digest, 16));
    EXPECT_TRUE(ComputeMD5Hash(reinterpret_cast<const uint8_t*>("abc"), 3, digest));
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", Hex(digest, 16));
}

// libcrypto is opened by the first digest, which may come from several threads at once: each gets the
// library's functions and the standard digests.
TEST(ComputeHash, DigestsFromManyThreadsAtOnceAreTheStandardOnes)
{
    struct Case
    {
        const char* text;
        const char* md5;
        const char* sha1;
    };
    static const Case kCases[] = {
        { "", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709" },
        { "abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d" },
        { "The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6",
          "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12" },
    };
    // The workers only count; one check after the joins speaks for all of them.
    std::atomic<int> mismatches{ 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&mismatches] {
            for (const Case& c : kCases)
            {
                const size_t length = std::strlen(c.text);
                uint8_t md5[16], sha1[20];
                // The digest is turned to text only if the call succeeded, so an unfilled buffer
                // is not read.
                if (!ComputeMD5Hash(reinterpret_cast<const uint8_t*>(c.text), length, md5) ||
                    Hex(md5, 16) != c.md5)
                    ++mismatches;
                if (!ComputeSHA1Hash(reinterpret_cast<const uint8_t*>(c.text), length, sha1) ||
                    Hex(sha1, 20) != c.sha1)
                    ++mismatches;
            }
        });
    // Each thread has to be joined before the vector is destroyed, as destroying a joinable
    // std::thread ends the program.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, mismatches.load());
    // Starts as null, so the empty string checked below must have been set by the call.
    const char* error = nullptr;
    EXPECT_NE(nullptr, GetCryptoLibrary(&error));
    EXPECT_STREQ("", error);
}
