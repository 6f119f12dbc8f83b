#include "Runtime/Core/Hash/CRC32.h"

namespace
{
struct CRCTable
{
    uint32_t entries[256];

    constexpr CRCTable() : entries()
    {
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t c = i;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
            entries[i] = c;
        }
    }
};

constexpr CRCTable kCRCTable;
}

uint32_t CRCFeed(uint32_t crc, const void* data, size_t length)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < length; ++i)
        crc = kCRCTable.entries[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}
