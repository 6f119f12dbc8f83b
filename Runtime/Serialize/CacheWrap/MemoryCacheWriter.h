#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/CacheWrap/CacheWriterBase.h"

/// Writes into a byte array owned by the caller, in blocks of 256 bytes; the
/// array grows as blocks are locked and is trimmed to the written size when
/// writing completes.
class MemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr size_t kCacheSize = 256;

    explicit MemoryCacheWriter(dynamic_array<uint8_t>& data) : m_Data(data), m_LockCount(0) {}
    ~MemoryCacheWriter() override;

    /// Sets the array's size to exactly size and trims the capacity of owned memory to it.
    bool CompleteWriting(size_t size) override;
    /// Grows the array to cover the block (capacity: the larger of twice the
    /// capacity and the new size).
    void LockCacheBlock(size_t block, uint8_t** start, uint8_t** end) override;
    void UnlockCacheBlock(size_t block) override;
    size_t GetCacheSize() const override { return kCacheSize; }
    /// "MemoryStream".
    std::string GetPathName() const override;
    /// The array's current size.
    size_t GetFileLength() const override { return m_Data.size(); }

    int GetLockCount() const { return m_LockCount; }

private:
    dynamic_array<uint8_t>& m_Data;
    int m_LockCount;
};
