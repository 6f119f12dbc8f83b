#include "Runtime/Core/Utilities/Crc32.h"

#include <cassert>

namespace kinetra
{
template<uint32_t Polynomial>
uint32_t crc32_table_t<Polynomial>::table[256];
template<uint32_t Polynomial>
bool crc32_table_t<Polynomial>::initialized = false;

namespace
{
uint8_t Reverse8(uint32_t v)
{
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        r = (uint8_t)(r | (((v >> i) & 1u) << (7 - i)));
    return r;
}

uint32_t Reverse32(uint32_t v)
{
    uint32_t r = 0;
    for (int i = 0; i < 32; ++i)
        r |= ((v >> i) & 1u) << (31 - i);
    return r;
}
}

template<uint32_t Polynomial>
void crc32_table_t<Polynomial>::init_table()
{
    for (uint32_t i = 0; i < 256; ++i)
    {
        // The most-significant-first CRC of byte i, stored bit-reversed at the reversed index.
        uint32_t crc = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ Polynomial : (crc << 1);
        table[Reverse8(i)] = Reverse32(crc);
    }
    initialized = true;
}

template struct crc32_table_t<79764919u>;

uint32_t processCRC32(const char* text)
{
    assert(crc32_table::initialized && "the CRC-32 table is built at start-up, before any identifier");
    uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char* p = (const unsigned char*)text; *p != 0; ++p)
        crc = (crc >> 8) ^ crc32_table::table[(crc ^ *p) & 0xFFu];
    return crc ^ 0xFFFFFFFFu;
}

void crc32::process_byte(uint8_t byte)
{
    assert(crc32_table::initialized && "the CRC-32 table is built at start-up, before any identifier");
    m_State = (m_State >> 8) ^ crc32_table::table[(m_State ^ byte) & 0xFFu];
}

void crc32::process_block(const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        process_byte(bytes[i]);
}
}
