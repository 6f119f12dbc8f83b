#include <gtest/gtest.h>

#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/Core/Tests/Stress/StressScale.h"

#include <cstdint>
#include <thread>
#include <vector>

namespace
{
inline uint64_t Mix(uint64_t checksum, uint64_t value)
{
    return (checksum ^ value) * 0x100000001B3ull;
}

struct Command
{
    uint32_t id;
    uint32_t argument;
};
}

// Commands pass from a writer thread to a reader thread through a ring (of the
// size the threaded graphics device uses) ten times smaller than the stream, with
// streamed blocks between them; both sides keep a checksum of what they saw.
TEST(ThreadedStreamBufferStress, TenMillionCommandsArriveWithIdenticalChecksums)
{
    const uint32_t kCommands = stress::Items(ORVEL_STRESS_SCALE(10000000u, 1000000u), 2);
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 8388608);
    uint64_t written = 0xCBF29CE484222325ull;

    std::thread writer([&] {
        uint8_t block[3000];
        for (uint32_t i = 0; i < kCommands; ++i)
        {
            Command command = { i, i * 2654435761u };
            stream.WriteValueType(command);
            written = Mix(written, command.argument);
            if (i % 100000 == 99999)
            {
                for (uint32_t k = 0; k < sizeof(block); ++k)
                    block[k] = (uint8_t)(i + k);
                stream.WriteStreamingData(block, sizeof(block), 16, 1024);
                written = Mix(written, block[sizeof(block) - 1]);
            }
            if (i % 64 == 63)
                stream.WriteSubmitData();
        }
        stream.WriteSubmitData();
    });

    uint64_t read = 0xCBF29CE484222325ull;
    uint32_t outOfStep = 0;
    uint8_t block[3000];
    for (uint32_t i = 0; i < kCommands; ++i)
    {
        Command command = stream.ReadValueType<Command>();
        outOfStep += command.id != i;
        read = Mix(read, command.argument);
        if (i % 100000 == 99999)
        {
            stream.ReadStreamingData(block, sizeof(block), 16, 1024);
            read = Mix(read, block[sizeof(block) - 1]);
        }
        if (i % 64 == 63)
            stream.ReadReleaseData();
    }
    stream.ReadReleaseData();
    writer.join();
    EXPECT_EQ(0u, outOfStep);
    EXPECT_EQ(written, read);
    EXPECT_FALSE(stream.HasDataToRead());
}
