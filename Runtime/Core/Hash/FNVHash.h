#pragma once

#include <cstdint>

/// 32-bit hash of a C string: FNV-1a over the bytes taken as signed values,
/// followed by five avalanche steps. The empty string hashes the offset basis.
uint32_t FNVHash(const char* text);
