#pragma once

#include <cstddef>
#include <cstdint>

/// Writes the SHA-1 digest of the bytes (20 bytes) to out; false, with out zeroed, when libcrypto cannot be
/// loaded.
bool ComputeSHA1Hash(const uint8_t* data, size_t length, uint8_t* out);
