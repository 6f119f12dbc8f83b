/*
 * Stresses AsyncReadManagerThreaded with several requester threads reading files whose bytes can
 * be computed from file number and position. One test keeps reads in flight while files are being
 * closed; the other creates and destroys a manager per cycle. ByteAt both fills the files and
 * checks the results, so no copy of the contents is kept. In both tests a command goes through
 * Request, then WaitDone, and only then are its final status and buffer looked at.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Tests/Stress/StressScale.h"
#include "Runtime/FileIO/AsyncReadManager.h"
#include "Runtime/FileIO/Tests/FilesTestSupport.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace
{
const int kFileCount = 8;
const size_t kFileSize = 64 * 1024;

// Neighbouring positions differ by 32 or 33 modulo 256, and the file number shifts the pattern, so
// data from a wrong offset or file shows up. File 1 at position 0 gives 7919 >> 2 = 1979, which is
// 187 as a byte.
inline uint8_t ByteAt(int file, size_t position)
{
    return (uint8_t)((position * 131u + (size_t)file * 7919u) >> 2);
}

/// kFileCount files of known bytes in a scratch folder.
class StressFiles
{
public:
    StressFiles()
    {
        std::string bytes(kFileSize, '\0');
        for (int file = 0; file < kFileCount; ++file)
        {
            for (size_t i = 0; i < kFileSize; ++i)
                bytes[i] = (char)ByteAt(file, i);
            // Added in file order, so that m_Paths[file] holds the bytes ByteAt(file, ...)
            // computes.
            m_Paths.push_back(m_Folder / ("file" + std::to_string(file)));
            filestest::WriteFile(m_Paths.back(), bytes);
        }
    }
    const std::string& Path(int file) const { return m_Paths[file]; }

private:
    filestest::TempFolder m_Folder;
    std::vector<std::string> m_Paths;
};

int RequesterThreadCount()
{
    return (int)stress::Threads(8);
}
}

// Several requesters share one manager: each keeps a few reads in flight over
// more files than the manager holds open, waits for some, polls others, and
// now and then closes a file or all of them. Every completed read must hold
// exactly the file's bytes, and every command must finish.
TEST(AsyncReadManagerStress, ConcurrentRequestersGetTheirBytes)
{
    StressFiles files;
    // Declared after files and so destroyed before it: the manager is gone before the folder
    // object is.
    AsyncReadManagerThreaded manager;
    const int threads = RequesterThreadCount();
    const int kRoundsPerThread = ORVEL_STRESS_SCALE(3000, 600);
    const int kInFlight = 3;
    std::atomic<int> wrongBytes(0);
    std::atomic<int> failedReads(0);
    std::atomic<int> completedReads(0);

    std::vector<std::thread> requesters;
    for (int t = 0; t < threads; ++t)
    {
        requesters.emplace_back([&, t] {
            // Seeds the xorshift generator below, which would stay at zero for ever if it started
            // there. The constant is odd and t + 1 is not zero, so the product is not zero either,
            // and each thread gets its own sequence.
            uint32_t random = 0x9E3779B9u * (uint32_t)(t + 1);
            auto next = [&random] {
                random ^= random << 13;
                random ^= random >> 17;
                random ^= random << 5;
                return random;
            };
            // Commands and buffers are reused from round to round. That works because every round
            // waits for all its commands before the next one refills them.
            AsyncReadCommand commands[kInFlight];
            std::vector<uint8_t> buffers[kInFlight];
            int fileOf[kInFlight];
            for (int round = 0; round < kRoundsPerThread; ++round)
            {
                for (int i = 0; i < kInFlight; ++i)
                {
                    AsyncReadCommand& command = commands[i];
                    fileOf[i] = (int)(next() % kFileCount);
                    const size_t size = 1 + next() % 4096;
                    buffers[i].assign(size, 0);
                    command.fileName = files.Path(fileOf[i]);
                    command.buffer = buffers[i].data();
                    command.size = size;
                    // The read always lies inside the file: for a size of 4096 the largest offset
                    // is 61440, and 61440 + 4096 is exactly kFileSize.
                    command.offset = next() % (kFileSize - size + 1);
                    manager.Request(&command);
                }
                // Both closes come between the requests and the waits, so they can hit files with
                // reads pending, those of other threads included. These reads must still complete.
                if (round % 97 == 13)
                    manager.ForceCloseFile(files.Path((int)(next() % kFileCount)));
                if (round % 251 == 7)
                    manager.ForceCloseAllFiles();
                for (int i = 0; i < kInFlight; ++i)
                {
                    AsyncReadCommand& command = commands[i];
                    if (i == 0)
                    {
                        // Poll the first, as a caller doing other work would.
                        while (command.status.load() == AsyncReadCommand::kAsyncReadInProgress)
                            std::this_thread::yield();
                    }
                    // Also called for the command that was polled to its end, so waiting on a
                    // finished command has to return.
                    manager.WaitDone(&command);
                    if (command.status.load() != AsyncReadCommand::kAsyncReadComplete)
                    {
                        // The buffer of a failed read is not compared, so one failure is not
                        // counted as wrong bytes too.
                        ++failedReads;
                        continue;
                    }
                    ++completedReads;
                    for (size_t k = 0; k < command.size; ++k)
                    {
                        if (buffers[i][k] != ByteAt(fileOf[i], command.offset + k))
                        {
                            ++wrongBytes;
                            // One count per read, however many of its bytes differ.
                            break;
                        }
                    }
                }
            }
        });
    }
    for (std::thread& requester : requesters)
        requester.join();

    EXPECT_EQ(0, failedReads.load());
    EXPECT_EQ(0, wrongBytes.load());
    // Each command counts once, as completed or as failed. With 8 threads and 600 rounds that
    // makes 8 * 600 * 3 = 14400 completed reads.
    EXPECT_EQ(threads * kRoundsPerThread * kInFlight, completedReads.load());
}

// Managers are made and destroyed while their last commands just finished:
// the thread stops cleanly every time.
TEST(AsyncReadManagerStress, StopsRightAfterTheLastWait)
{
    StressFiles files;
    const int kCycles = ORVEL_STRESS_SCALE(300, 60);
    for (int cycle = 0; cycle < kCycles; ++cycle)
    {
        // Made inside the loop, so it is destroyed at the end of each cycle, soon after the last
        // WaitDone returned.
        AsyncReadManagerThreaded manager;
        const int threads = RequesterThreadCount();
        std::vector<std::thread> requesters;
        std::atomic<int> failures(0);
        for (int t = 0; t < threads; ++t)
        {
            requesters.emplace_back([&, t] {
                // Buffer and command live on the requester's stack, so the manager must be done
                // with both when WaitDone returns.
                uint8_t buffer[64];
                AsyncReadCommand command;
                // Files rotate with the cycle: in cycle 1, thread 7 reads file 0. The offsets are
                // 64 bytes apart, so threads do not ask for the same range.
                command.fileName = files.Path((cycle + t) % kFileCount);
                command.buffer = buffer;
                command.size = sizeof(buffer);
                command.offset = (uint64_t)t * 64;
                manager.Request(&command);
                manager.WaitDone(&command);
                failures += command.status.load() != AsyncReadCommand::kAsyncReadComplete;
            });
        }
        for (std::thread& requester : requesters)
            requester.join();
        EXPECT_EQ(0, failures.load());
    }
}
