#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/CacheWrap/CacheReaderBase.h"

/// Reads a byte array owned by the caller, in blocks of 256 bytes.
class MemoryCacheReader : public CacheReaderBase
{
public:
    static constexpr size_t kCacheSize = 256;

    explicit MemoryCacheReader(dynamic_array<uint8_t>& data) : m_Data(data), m_LockCount(0) {}
    ~MemoryCacheReader() override;

    void DirectRead(void* data, size_t position, size_t size) override;
    void LockCacheBlock(size_t block, uint8_t** start, uint8_t** end) override;
    void UnlockCacheBlock(size_t block) override;
    size_t GetCacheSize() const override { return kCacheSize; }
    /// "MemoryStream".
    std::string GetPathName() const override;
    size_t GetFileLength() const override { return m_Data.size(); }
    /// The array's data.
    uint8_t* GetAddressOfMemory() override { return m_Data.data(); }
    /// The array's data: its blocks are consecutive pieces of it.
    const uint8_t* GetContiguousStream() const override { return m_Data.data(); }

    int GetLockCount() const { return m_LockCount; }

private:
    dynamic_array<uint8_t>& m_Data;
    int m_LockCount;
};
