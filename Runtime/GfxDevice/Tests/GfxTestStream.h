#pragma once

// Reading back what a threaded client wrote into its ring, for layout checks.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

namespace
{
// A threaded client with nobody reading its ring: what it writes stays in
// place, from offset 0, for the checks.
struct StreamClient
{
    GfxDeviceClient client{ true, kGfxCreateNoWorker };
    ThreadedStreamBuffer& Queue() { return *client.GetCommandQueue(); }
    uint32_t U32At(size_t offset) { return ReadAt<uint32_t>(offset); }
    template<class T> T ReadAt(size_t offset)
    {
        T value;
        std::memcpy(&value, Queue().GetBuffer() + offset, sizeof(T));
        return value;
    }
    /// Writes a marker command and says whether it landed at offset, i.e.
    /// whether exactly offset bytes were written before it.
    bool EndsAt(size_t offset)
    {
        client.SetWireframe(false);
        return U32At(offset) == kGfxCmd_SetWireframe && U32At(offset + 4) == 0;
    }
};

inline uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

struct ExpectedWord
{
    size_t offset;
    uint64_t value;
    bool wide;
};

struct RecordCase
{
    const char* name;
    std::function<void(GfxDeviceClient&)> call;
    std::vector<ExpectedWord> words;
    size_t end;
    bool submitted;
};

/// Runs the case on a fresh stream client and checks its words, its length
/// and whether it was published.
inline void CheckRecordCase(const RecordCase& test)
{
    SCOPED_TRACE(test.name);
    StreamClient stream;
    test.call(stream.client);
    EXPECT_EQ(test.submitted, stream.Queue().HasDataToRead());
    for (const ExpectedWord& word : test.words)
    {
        if (word.wide)
            EXPECT_EQ(word.value, stream.ReadAt<uint64_t>(word.offset)) << "at " << word.offset;
        else
            EXPECT_EQ(word.value, stream.U32At(word.offset)) << "at " << word.offset;
    }
    EXPECT_TRUE(stream.EndsAt(test.end));
}
}
