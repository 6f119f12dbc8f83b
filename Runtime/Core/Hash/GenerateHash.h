#pragma once

#include <cstddef>
#include <string>

/// The SHA-1 digest of the bytes as 40 lowercase hexadecimal digits (the bundle
/// cache names its entries with it); empty when libcrypto cannot be loaded.
std::string GenerateHash(const void* data, size_t length);
