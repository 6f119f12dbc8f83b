#pragma once
// A kit stream over a byte buffer, for tests: reads past the end return the
// whole items that were there, clear IsOk and leave the position unchanged.

#include <vector>

#include "Platform/Enlighten/GeoBase.h"

namespace Geo
{
class MemoryGeoStream : public IGeoStream
{
public:
    MemoryGeoStream() = default;
    MemoryGeoStream(const void* data, size_t size);
    explicit MemoryGeoStream(const std::vector<uint8_t>& bytes) : MemoryGeoStream(bytes.data(), bytes.size()) {}

    uint64_t Write(const void* data, uint64_t itemSize, uint64_t itemCount) override;
    uint64_t Read(void* buffer, uint64_t itemSize, uint64_t itemCount) override;
    uint64_t GetPosition() const override { return m_Position; }
    bool SetPosition(uint64_t position) override
    {
        m_Position = position;
        return true;
    }
    bool IsEof() const override { return false; }
    bool IsOk() const override { return m_Ok; }
    const std::vector<uint8_t>& GetBytes() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
    uint64_t m_Position = 0;
    bool m_Ok = true;
};
} // namespace Geo
