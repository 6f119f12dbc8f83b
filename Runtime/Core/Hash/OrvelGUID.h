#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/// The identifier of an asset: four 32-bit words; all zero means no GUID.
struct OrvelGUID
{
    uint32_t data[4];

    OrvelGUID() : data{0, 0, 0, 0} {}
    OrvelGUID(uint32_t a, uint32_t b, uint32_t c, uint32_t d) : data{a, b, c, d} {}

    /// Fills the 16 bytes, in order, with a new random UUID from the system.
    void Init();

    bool operator==(const OrvelGUID& other) const
    {
        return data[0] == other.data[0] && data[1] == other.data[1] && data[2] == other.data[2] &&
               data[3] == other.data[3];
    }
    bool operator!=(const OrvelGUID& other) const { return !(*this == other); }
};

/// Writes 32 lower-case hexadecimal digits to out (not terminated): word i at
/// positions 8i to 8i+7, its least significant nibble first.
void GUIDToString(const OrvelGUID& guid, char* out);
std::string GUIDToString(const OrvelGUID& guid);
/// The 32-digit form cut into groups of 8, 4, 4, 4 and 12 digits joined by "-".
std::string GUIDToStringWithHyphens(const OrvelGUID& guid);

/// Reads a text of exactly 32 hexadecimal digits in the order of GUIDToString;
/// any other length or character gives the zero GUID.
OrvelGUID StringToGUID(const char* text, size_t length);
OrvelGUID StringToGUID(const std::string& text);

/// Whether the string form of a sorts before that of b (characters compared as signed bytes).
bool CompareGUIDStringLess(const OrvelGUID& a, const OrvelGUID& b);
