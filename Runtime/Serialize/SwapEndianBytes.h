#pragma once

#include <cstdint>
#include <cstring>

// Byte-order reversal of the values the streamed and type-tree readers swap:
// every value of 2, 4 or 8 bytes; 1-byte values stay as they are.

inline uint16_t SwapBytes16(uint16_t value)
{
    return __builtin_bswap16(value);
}

inline uint32_t SwapBytes32(uint32_t value)
{
    return __builtin_bswap32(value);
}

inline uint64_t SwapBytes64(uint64_t value)
{
    return __builtin_bswap64(value);
}

/// Reverses the bytes of a value of 1, 2, 4 or 8 bytes in place (1 byte: unchanged).
template<class T>
inline void SwapEndianBytes(T& value)
{
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8,
                  "only values of 1, 2, 4 or 8 bytes are swapped");
    if constexpr (sizeof(T) == 2)
    {
        uint16_t bits;
        memcpy(&bits, &value, 2);
        bits = SwapBytes16(bits);
        memcpy(&value, &bits, 2);
    }
    else if constexpr (sizeof(T) == 4)
    {
        uint32_t bits;
        memcpy(&bits, &value, 4);
        bits = SwapBytes32(bits);
        memcpy(&value, &bits, 4);
    }
    else if constexpr (sizeof(T) == 8)
    {
        uint64_t bits;
        memcpy(&bits, &value, 8);
        bits = SwapBytes64(bits);
        memcpy(&value, &bits, 8);
    }
}
