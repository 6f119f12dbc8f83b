#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/// A 128-bit hash value: 16 bytes, also seen as four 32-bit words in native
/// (little-endian) order. A default hash is all zero.
struct Hash128
{
    union
    {
        uint8_t bytes[16];
        uint32_t u32[4];
        uint64_t u64[2];
    } hashData;

    Hash128() { Reset(); }
    /// Copies the first min(length, 16) bytes; the rest is zero.
    Hash128(const char* bytes, size_t length);

    /// Copies min(length, 16) bytes over the start; the rest is unchanged.
    void Set(const char* bytes, size_t length);
    void Reset();
    /// The four 32-bit words combined with XOR.
    uint32_t PackToUInt32() const;
};

/// 32 lower-case hexadecimal digits, two per byte, byte 0 first.
std::string Hash128ToString(const Hash128& hash);
/// The string of the hash made of four 32-bit words in native order (each word's lowest byte first).
std::string Hash128ToString(uint32_t word0, uint32_t word1, uint32_t word2, uint32_t word3);

/// Reads min(length / 2, 16) bytes from pairs of hexadecimal digits, high nibble
/// first. Characters that are not hexadecimal digits count as 0, an odd last
/// character is ignored and bytes not read stay zero.
Hash128 StringToHash128(const char* text, size_t length);
Hash128 StringToHash128(const std::string& text);
