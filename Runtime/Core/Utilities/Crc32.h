#pragma once

// The CRC-32 that names are identified by (animation bindings, blend-shape
// channels, bone paths): a plain hash of bytes, in the animation library's
// namespace where it began.

#include <cstddef>
#include <cstdint>

namespace kinetra
{
/// The reflected CRC-32 table of a polynomial: constant data, complete (and
/// initialized true) before any code runs; init_table has nothing left to do.
template<uint32_t Polynomial>
struct crc32_table_t
{
    static uint32_t table[256];
    static bool initialized;

    static void init_table();
};

// The one table, instantiated in Crc32.cpp.
extern template struct crc32_table_t<79764919u>;
typedef crc32_table_t<79764919u> crc32_table;

/// The identifier of a name: the CRC-32 (reflected 0x04C11DB7, start
/// 0xFFFFFFFF, final XOR) of its bytes up to the terminating zero; "" gives 0.
uint32_t processCRC32(const char* text);

/// A running CRC-32: feed bytes, read the checksum at any point.
class crc32
{
public:
    crc32() : m_State(0xFFFFFFFFu) {}
    void process_byte(uint8_t byte);
    void process_block(const void* data, size_t size);
    uint32_t checksum() const { return ~m_State; }

private:
    uint32_t m_State;
};
}
