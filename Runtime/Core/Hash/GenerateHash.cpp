#include "Runtime/Core/Hash/GenerateHash.h"

#include <openssl/sha.h>

std::string GenerateHash(const void* data, size_t length)
{
    unsigned char digest[SHA_DIGEST_LENGTH];
    static const unsigned char kEmpty = 0;
    SHA1(data != nullptr ? (const unsigned char*)data : &kEmpty, data != nullptr ? length : 0, digest);
    static const char kHex[] = "0123456789abcdef";
    std::string text(2 * SHA_DIGEST_LENGTH, '0');
    for (int i = 0; i < SHA_DIGEST_LENGTH; ++i)
    {
        text[2 * i] = kHex[digest[i] >> 4];
        text[2 * i + 1] = kHex[digest[i] & 15];
    }
    return text;
}
