#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

/// Finds the common-string buffer's copy of a text: a hash table of 19 buckets
/// built once from the buffer and read-only afterwards.
class CommonStringTable
{
public:
    static constexpr int kBucketCount = 19;

    /// Walks the buffer string by string into the buckets, then shrinks every
    /// bucket's storage to its size.
    CommonStringTable();

    /// Null for null; text itself when it points into the buffer; else the
    /// buffer's copy of an equal text, or null.
    const char* FindCommonString(const char* text) const;

    /// The ELF hash of text, its bytes taken as signed chars.
    static uint32_t Hash(const char* text);

    /// Creates the process-wide table (label String, 16-byte aligned).
    static void StaticInitialize(void* unused = nullptr);
    /// Destroys the process-wide table and clears the global.
    static void StaticCleanup(void* unused = nullptr);

    size_t GetBucketSize(int bucket) const { return m_Buckets[bucket].entries.size(); }
    size_t GetBucketCapacity(int bucket) const { return m_Buckets[bucket].entries.capacity(); }

private:
    struct Entry
    {
        uint32_t hash;
        const char* text;
    };
    struct Bucket
    {
        Bucket();
        dynamic_array<Entry> entries;
    };

    Bucket m_Buckets[kBucketCount];
};

/// The process-wide table; it must exist (it is created at run-time start-up).
CommonStringTable& GetCommonStringTable();
/// The process-wide table, or null outside run-time start-up and clean-up.
CommonStringTable* GetCommonStringTablePtr();
