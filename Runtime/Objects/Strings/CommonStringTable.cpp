/*
 * Maps a text to its copy in the common string buffer, so that equal texts can afterwards be
 * recognised by address. The constructor sorts the buffer's strings into buckets by hash, and
 * FindCommonString repeats the same hash to pick the one bucket to search. A single global table
 * is created and destroyed by the registered run-time callbacks.
 */
#include "Runtime/Objects/Strings/CommonStringTable.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/Strings/CommonString.h"

using namespace Orvel::CommonString;

static CommonStringTable* gCommonStringTable = nullptr;

static RegisterRuntimeInitializeAndCleanup s_CommonStringTableCallbacks(&CommonStringTable::StaticInitialize,
                                                                        &CommonStringTable::StaticCleanup, 0);

CommonStringTable::Bucket::Bucket() : entries(kMemString)
{
}

uint32_t CommonStringTable::Hash(const char* text)
{
    uint32_t h = 0;
    for (const signed char* c = reinterpret_cast<const signed char*>(text); *c != 0; ++c)
    {
        // Bytes from 0x80 up are added as negative numbers, wrapping modulo 2^32. For "ab", 97
        // becomes 97 * 16 + 98 = 1650, which falls in bucket 1650 % 19 = 16.
        h = (h << 4) + (uint32_t)(int32_t)*c;
        const uint32_t g = h & 0xF0000000u;
        if (g != 0)
            h ^= g >> 24;
        // Keeps the top four bits clear, so the next shift by 4 loses nothing.
        h &= ~g;
    }
    return h;
}

CommonStringTable::CommonStringTable()
{
    // The step skips the terminator too; the final empty string is entered as well and brings text
    // exactly to BufferEnd.
    for (const char* text = BufferBegin; text < BufferEnd; text += std::strlen(text) + 1)
    {
        const uint32_t hash = Hash(text);
        m_Buckets[hash % kBucketCount].entries.push_back(Entry{hash, text});
    }
    // The arrays grew by doubling; each keeps exactly its entries.
    for (Bucket& bucket : m_Buckets)
    {
        dynamic_array<Entry> shrunk(kMemString);
        shrunk.reserve(bucket.entries.size());
        shrunk.assign(bucket.entries.begin(), bucket.entries.end());
        bucket.entries = std::move(shrunk);
    }
}

const char* CommonStringTable::FindCommonString(const char* text) const
{
    if (text == nullptr)
        return nullptr;
    // A pointer into the middle of a buffer string also comes back unchanged.
    if (IsCommonString(text))
        return text;
    const uint32_t hash = Hash(text);
    const dynamic_array<Entry>& entries = m_Buckets[hash % kBucketCount].entries;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // Different hashes share a bucket, so comparing the full hash first spares most string
        // comparisons.
        if (entries[i].hash == hash && std::strcmp(entries[i].text, text) == 0)
            return entries[i].text;
    }
    return nullptr;
}

void CommonStringTable::StaticInitialize(void*)
{
    if (gCommonStringTable == nullptr)
        gCommonStringTable = ORVEL_NEW_ALIGNED(CommonStringTable, kMemString, 16)();
}

void CommonStringTable::StaticCleanup(void*)
{
    ORVEL_DELETE(gCommonStringTable, kMemString);
    gCommonStringTable = nullptr;
}

CommonStringTable& GetCommonStringTable()
{
    if (gCommonStringTable == nullptr)
    {
        DebugStringToFile("The common string table is used before run-time start-up.", 0, __FILE__, __LINE__, 1);
        std::abort();
    }
    return *gCommonStringTable;
}

// Unlike GetCommonStringTable, this lets callers carry on without a table.
CommonStringTable* GetCommonStringTablePtr()
{
    return gCommonStringTable;
}
