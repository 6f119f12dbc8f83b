/*
 * Converts asset identifiers to and from a 32-digit text form, creates new ones from a system
 * UUID, and orders them by that text. Each word is written from its low nibble up, so the digits
 * read reversed against ordinary hexadecimal. Parsing undoes exactly that order, and the
 * comparison formats both sides to follow the text rather than the numeric values.
 */
#include "Runtime/Core/Hash/OrvelGUID.h"

#include "Platform/CoreFoundation/CFUUID.h"

#include <cstdio>
#include <cstring>

namespace
{
const char kGUIDHexDigits[] = "0123456789abcdef";

// Digit values by byte for StringToGUID, filled on first use. Concurrent first
// calls write the same values.
uint8_t s_DigitTable[256];
bool s_DigitTableFilled = false;

const uint8_t* GetDigitTable()
{
    if (!s_DigitTableFilled)
    {
        // 0xFF marks a byte that is no digit; real values stop at 15, so the two cannot clash.
        std::memset(s_DigitTable, 0xFF, sizeof(s_DigitTable));
        for (int i = 0; i < 10; ++i)
            s_DigitTable['0' + i] = static_cast<uint8_t>(i);
        for (int i = 0; i < 6; ++i)
        {
            s_DigitTable['a' + i] = static_cast<uint8_t>(10 + i);
            s_DigitTable['A' + i] = static_cast<uint8_t>(10 + i);
        }
        s_DigitTableFilled = true;
    }
    return s_DigitTable;
}
}

void OrvelGUID::Init()
{
    CFUUIDRef uuid = CFUUIDCreate(kCFAllocatorDefault);
    const CFUUIDBytes bytes = CFUUIDGetUUIDBytes(uuid);
    // The bytes were returned by value, so the UUID object can be released before they are copied.
    CFRelease(uuid);
    static_assert(sizeof(bytes) == sizeof(data), "a UUID fills the GUID");
    std::memcpy(data, &bytes, sizeof(data));
}

void GUIDToString(const OrvelGUID& guid, char* out)
{
    for (int i = 0; i < 4; ++i)
    {
        uint32_t word = guid.data[i];
        for (int k = 0; k < 8; ++k)
        {
            // The word 0x12345678 comes out as "87654321".
            out[i * 8 + k] = kGUIDHexDigits[word & 0xF];
            word >>= 4;
        }
    }
}

std::string GUIDToString(const OrvelGUID& guid)
{
    char text[32];
    GUIDToString(guid, text);
    return std::string(text, 32);
}

std::string GUIDToStringWithHyphens(const OrvelGUID& guid)
{
    const std::string s = GUIDToString(guid);
    return s.substr(0, 8) + "-" + s.substr(8, 4) + "-" + s.substr(12, 4) + "-" + s.substr(16, 4) + "-" +
           s.substr(20, 12);
}

// Upper-case digits are accepted too. A rejected text and a text of 32 zeros give the same result.
// The hyphenated form has 36 characters and is therefore rejected.
OrvelGUID StringToGUID(const char* text, size_t length)
{
    if (length != 32)
        return OrvelGUID();

    const uint8_t* table = GetDigitTable();
    OrvelGUID guid;
    for (int i = 0; i < 4; ++i)
    {
        uint32_t word = 0;
        for (int k = 0; k < 8; ++k)
        {
            // The cast keeps a char with its top bit set from becoming a negative index.
            const uint8_t digit = table[static_cast<uint8_t>(text[i * 8 + k])];
            if (digit == 0xFF)
                return OrvelGUID();
            word |= static_cast<uint32_t>(digit) << (4 * k);
        }
        guid.data[i] = word;
    }
    return guid;
}

OrvelGUID StringToGUID(const std::string& text)
{
    return StringToGUID(text.data(), text.size());
}

bool CompareGUIDStringLess(const OrvelGUID& a, const OrvelGUID& b)
{
    // The order differs from a numeric one: 0x10 becomes "01000000" and sorts before 0x01,
    // "10000000".
    char sa[32], sb[32];
    GUIDToString(a, sa);
    GUIDToString(b, sb);
    for (int i = 0; i < 32; ++i)
    {
        const signed char ca = static_cast<signed char>(sa[i]);
        const signed char cb = static_cast<signed char>(sb[i]);
        if (ca != cb)
            return ca < cb;
    }
    return false;
}
