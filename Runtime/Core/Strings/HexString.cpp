#include "Runtime/Core/Strings/HexString.h"

#include <cstring>

namespace
{
const char kHexDigits[] = "0123456789abcdef";

uint8_t HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return (uint8_t)(c - '0');
    if (c >= 'a' && c <= 'f')
        return (uint8_t)(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return (uint8_t)(c - 'A' + 10);
    return 0;
}
}

void BytesToHexString(const void* data, size_t count, char* out)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < count; ++i)
    {
        out[2 * i] = kHexDigits[bytes[i] >> 4];
        out[2 * i + 1] = kHexDigits[bytes[i] & 0xF];
    }
}

std::string BytesToHexString(const void* data, size_t count)
{
    std::string result(2 * count, '\0');
    if (count != 0)
        BytesToHexString(data, count, &result[0]);
    return result;
}

void HexStringToBytes(const char* text, size_t count, void* out)
{
    uint8_t* bytes = static_cast<uint8_t*>(out);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = (uint8_t)((HexDigitValue(text[2 * i]) << 4) | HexDigitValue(text[2 * i + 1]));
}

std::string SHA1ToString(const unsigned char digest[20])
{
    return BytesToHexString(digest, 20);
}

std::string MD5ToString(const unsigned char digest[16])
{
    return BytesToHexString(digest, 16);
}

void XORCrypt(const uint8_t* key, size_t keyLength, const uint8_t* data, size_t dataLength, uint8_t* out)
{
    if (keyLength == 0)
    {
        if (out != data && dataLength != 0)
            std::memmove(out, data, dataLength);
        return;
    }
    for (size_t i = 0; i < dataLength; ++i)
        out[i] = (uint8_t)((uint8_t)(key[i % keyLength] + i) ^ data[i]);
}

void XOREncryptToHexString(const std::string& key, const std::string& data, std::string& out)
{
    std::string transformed(data.size(), '\0');
    if (!data.empty())
        XORCrypt(reinterpret_cast<const uint8_t*>(key.data()), key.size(),
                 reinterpret_cast<const uint8_t*>(data.data()), data.size(),
                 reinterpret_cast<uint8_t*>(&transformed[0]));
    out = BytesToHexString(transformed.data(), transformed.size());
}

void XORDecryptFromHexString(const std::string& key, const std::string& hex, std::string& out)
{
    std::string bytes(hex.size() / 2, '\0');
    if (!bytes.empty())
    {
        HexStringToBytes(hex.data(), bytes.size(), &bytes[0]);
        uint8_t* p = reinterpret_cast<uint8_t*>(&bytes[0]);
        XORCrypt(reinterpret_cast<const uint8_t*>(key.data()), key.size(), p, bytes.size(), p);
    }
    out.swap(bytes);
}
