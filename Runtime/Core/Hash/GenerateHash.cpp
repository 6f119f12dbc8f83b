/*
 * Hashes a buffer through ComputeSHA1Hash and spells the 20-byte digest as hex, high nibble first.
 */
#include "Runtime/Core/Hash/GenerateHash.h"

#include <cstdint>

#include "Platform/Linux/ComputeSHA1Hash.h"

std::string GenerateHash(const void* data, size_t length)
{
    uint8_t digest[20];
    // With null data the length is ignored and zero bytes are hashed.
    if (!ComputeSHA1Hash(static_cast<const uint8_t*>(data), data != nullptr ? length : 0, digest))
        return std::string();
    static const char kHex[] = "0123456789abcdef";
    std::string text(2 * sizeof(digest), '0');
    for (size_t i = 0; i < sizeof(digest); ++i)
    {
        text[2 * i] = kHex[digest[i] >> 4];
        text[2 * i + 1] = kHex[digest[i] & 15];
    }
    return text;
}
