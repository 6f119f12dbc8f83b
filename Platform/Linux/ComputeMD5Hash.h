#pragma once

#include <cstddef>
#include <cstdint>

/// Writes the MD5 digest of the bytes (16 bytes) to out; always true.
bool ComputeMD5Hash(const uint8_t* data, size_t length, uint8_t* out);
