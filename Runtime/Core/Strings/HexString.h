#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Hexadecimal forms of bytes and digests, and the keyed XOR transform.

/// Writes two lower-case digits per byte, high nibble first, no terminator.
void BytesToHexString(const void* data, size_t count, char* out);
std::string BytesToHexString(const void* data, size_t count);
/// Reads count bytes from 2 x count hexadecimal digits (either case); a
/// character that is no hexadecimal digit reads as 0.
void HexStringToBytes(const char* text, size_t count, void* out);

std::string SHA1ToString(const unsigned char digest[20]);
std::string MD5ToString(const unsigned char digest[16]);

/// out[i] = ((key[i mod keyLength] + i) mod 256) XOR data[i]; applying it twice
/// gives the data back; out may be data. An empty key copies the data.
void XORCrypt(const uint8_t* key, size_t keyLength, const uint8_t* data, size_t dataLength, uint8_t* out);
/// The transform of data, as lower-case hexadecimal text.
void XOREncryptToHexString(const std::string& key, const std::string& data, std::string& out);
/// Decodes length/2 bytes of hexadecimal text (an odd last digit is ignored),
/// then applies the transform.
void XORDecryptFromHexString(const std::string& key, const std::string& hex, std::string& out);
