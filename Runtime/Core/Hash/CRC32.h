#pragma once

#include <cstddef>
#include <cstdint>

// The reflected CRC-32 of IEEE 802.3 and zlib (polynomial 0xEDB88320), computed
// by zlib:
//     CRCDone(CRCFeed(CRCBegin(), data, length))

/// Starting value of a running checksum.
inline uint32_t CRCBegin() { return 0xFFFFFFFFu; }

/// Running value after the bytes; a length of 0 returns crc unchanged.
uint32_t CRCFeed(uint32_t crc, const void* data, size_t length);

/// The checksum of a running value: its bitwise complement.
inline uint32_t CRCDone(uint32_t crc) { return ~crc; }
