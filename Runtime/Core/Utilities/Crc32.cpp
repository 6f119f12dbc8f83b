#include "Runtime/Core/Utilities/Crc32.h"

namespace kinetra
{
namespace
{
constexpr uint8_t Reverse8(uint32_t v)
{
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        r = (uint8_t)(r | (((v >> i) & 1u) << (7 - i)));
    return r;
}

constexpr uint32_t Reverse32(uint32_t v)
{
    uint32_t r = 0;
    for (int i = 0; i < 32; ++i)
        r |= ((v >> i) & 1u) << (31 - i);
    return r;
}

/// Entry index of the reflected table: the most-significant-first CRC of the
/// byte whose bit reversal is index, itself bit-reversed.
constexpr uint32_t TableEntry(uint32_t polynomial, uint32_t index)
{
    uint32_t crc = (uint32_t)Reverse8(index) << 24;
    for (int bit = 0; bit < 8; ++bit)
        crc = (crc & 0x80000000u) ? (crc << 1) ^ polynomial : (crc << 1);
    return Reverse32(crc);
}
}

// The table is constant data, complete before any code runs: a name hashed
// during static initialisation, or by a caller that never built the table,
// gets the same identifier as every other.
#define ORVEL_CRC_ENTRY_1(i) TableEntry(Polynomial, (i))
#define ORVEL_CRC_ENTRY_4(i) ORVEL_CRC_ENTRY_1(i), ORVEL_CRC_ENTRY_1((i) + 1), ORVEL_CRC_ENTRY_1((i) + 2), ORVEL_CRC_ENTRY_1((i) + 3)
#define ORVEL_CRC_ENTRY_16(i) ORVEL_CRC_ENTRY_4(i), ORVEL_CRC_ENTRY_4((i) + 4), ORVEL_CRC_ENTRY_4((i) + 8), ORVEL_CRC_ENTRY_4((i) + 12)
#define ORVEL_CRC_ENTRY_64(i) ORVEL_CRC_ENTRY_16(i), ORVEL_CRC_ENTRY_16((i) + 16), ORVEL_CRC_ENTRY_16((i) + 32), ORVEL_CRC_ENTRY_16((i) + 48)
template<uint32_t Polynomial>
uint32_t crc32_table_t<Polynomial>::table[256] = {ORVEL_CRC_ENTRY_64(0u), ORVEL_CRC_ENTRY_64(64u), ORVEL_CRC_ENTRY_64(128u),
                                                  ORVEL_CRC_ENTRY_64(192u)};
#undef ORVEL_CRC_ENTRY_64
#undef ORVEL_CRC_ENTRY_16
#undef ORVEL_CRC_ENTRY_4
#undef ORVEL_CRC_ENTRY_1
template<uint32_t Polynomial>
bool crc32_table_t<Polynomial>::initialized = true;

template<uint32_t Polynomial>
void crc32_table_t<Polynomial>::init_table()
{
    // Nothing to build or to mark: the entries and the flag are constants
    // (above), so that callers on several threads never write what others read.
}

template struct crc32_table_t<79764919u>;

uint32_t processCRC32(const char* text)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char* p = (const unsigned char*)text; *p != 0; ++p)
        crc = (crc >> 8) ^ crc32_table::table[(crc ^ *p) & 0xFFu];
    return crc ^ 0xFFFFFFFFu;
}

void crc32::process_byte(uint8_t byte)
{
    m_State = (m_State >> 8) ^ crc32_table::table[(m_State ^ byte) & 0xFFu];
}

void crc32::process_block(const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        process_byte(bytes[i]);
}
}
