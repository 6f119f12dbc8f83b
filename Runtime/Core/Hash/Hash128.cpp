/*
 * Stores, folds and prints 16-byte hash values and parses them back from hexadecimal text. Both
 * directions go byte by byte with the high nibble first, so the text follows memory order, and
 * parsing a string made by Hash128ToString restores the same hash.
 */
#include "Runtime/Core/Hash/Hash128.h"

#include <cstring>

namespace
{
// A hexadecimal digit's value; anything else counts as 0.
inline uint8_t HexDigitOrZero(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<uint8_t>(c - 'A' + 10);
    return 0;
}
}

Hash128::Hash128(const char* bytes, size_t length)
{
    // Set leaves the bytes past length alone, so they must be cleared first.
    Reset();
    Set(bytes, length);
}

void Hash128::Set(const char* bytes, size_t length)
{
    std::memcpy(hashData.bytes, bytes, length < 16 ? length : 16);
}

void Hash128::Reset()
{
    std::memset(hashData.bytes, 0, sizeof(hashData.bytes));
}

uint32_t Hash128::PackToUInt32() const
{
    // Equal words cancel in pairs: four equal words give 0.
    return hashData.u32[0] ^ hashData.u32[1] ^ hashData.u32[2] ^ hashData.u32[3];
}

std::string Hash128ToString(const Hash128& hash)
{
    // Two lower-case digits a byte, as "%02hhx" writes them, from a table:
    // sixteen formatted writes cost more than the hash a cache path is named by.
    static const char kDigits[] = "0123456789abcdef";
    char text[32];
    for (int i = 0; i < 16; ++i)
    {
        text[2 * i] = kDigits[hash.hashData.bytes[i] >> 4];
        text[2 * i + 1] = kDigits[hash.hashData.bytes[i] & 15];
    }
    return std::string(text, 32);
}

std::string Hash128ToString(uint32_t word0, uint32_t word1, uint32_t word2, uint32_t word3)
{
    Hash128 hash;
    // Writing the words through the union fixes their byte order: on little-endian, 0x01020304
    // prints as "04030201".
    hash.hashData.u32[0] = word0;
    hash.hashData.u32[1] = word1;
    hash.hashData.u32[2] = word2;
    hash.hashData.u32[3] = word3;
    return Hash128ToString(hash);
}

Hash128 StringToHash128(const char* text, size_t length)
{
    Hash128 hash;
    // Five characters give two bytes; anything past 32 characters is ignored.
    size_t count = length / 2;
    if (count > 16)
        count = 16;
    // "3f" becomes (3 << 4) | 15 = 0x3F.
    for (size_t i = 0; i < count; ++i)
        hash.hashData.bytes[i] = static_cast<uint8_t>((HexDigitOrZero(text[2 * i]) << 4) | HexDigitOrZero(text[2 * i + 1]));
    return hash;
}

Hash128 StringToHash128(const std::string& text)
{
    return StringToHash128(text.data(), text.size());
}
