#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

/// The layout of a block taken straight from the system allocator: padding that
/// aligns the user pointer (filled with 0xAA, its last 4 bytes holding its
/// length), a 64-bit header (size << 1) | padded, then the user bytes.
namespace AllocationHeader
{
const size_t kHeaderSize = 8;

/// The raw size a request of size bytes at align needs.
inline size_t GetRawSize(size_t size, int align) { return size + (size_t)align - 1 + kHeaderSize; }

/// The padding in front of the header for a raw block.
inline size_t GetPaddingForRaw(const void* raw, int align)
{
    return (size_t)(-(intptr_t)kHeaderSize - (intptr_t)raw) & (size_t)(align - 1);
}

/// Writes padding and header into raw and returns the user pointer. raw comes from
/// the system allocator (8-aligned), so a padding is 0 or at least 8 bytes.
inline void* Write(void* raw, size_t size, int align)
{
    const size_t padding = GetPaddingForRaw(raw, align);
    char* p = (char*)raw;
    if (padding > 0)
    {
        memset(p, 0xAA, padding);
        const uint32_t length = (uint32_t)padding;
        memcpy(p + padding - sizeof(uint32_t), &length, sizeof(length));
    }
    const uint64_t header = ((uint64_t)size << 1) | (padding > 0 ? 1u : 0u);
    memcpy(p + padding, &header, sizeof(header));
    return p + padding + kHeaderSize;
}

inline uint64_t ReadHeader(const void* user)
{
    uint64_t header;
    memcpy(&header, (const char*)user - kHeaderSize, sizeof(header));
    return header;
}

/// The size the block was made with.
inline size_t GetSize(const void* user) { return (size_t)(ReadHeader(user) >> 1); }

inline size_t GetPadding(const void* user)
{
    if ((ReadHeader(user) & 1) == 0)
        return 0;
    uint32_t length;
    memcpy(&length, (const char*)user - kHeaderSize - sizeof(uint32_t), sizeof(length));
    return length;
}

/// The address the system allocator returned for the block.
inline void* GetRaw(const void* user) { return (char*)user - kHeaderSize - GetPadding(user); }
}
