#pragma once

#include <cstddef>
#include <cstdint>

/// Writes the MD5 digest of the bytes (16 bytes) to out; false, with out zeroed, when libcrypto cannot be
/// loaded.
bool ComputeMD5Hash(const uint8_t* data, size_t length, uint8_t* out);
