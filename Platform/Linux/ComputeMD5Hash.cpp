/*
 * Runs libcrypto's one-shot EVP_Digest with the MD5 type; a library that did not load and a digest
 * call that does not return 1 end the same way, in a zeroed out and false.
 */
#include "Platform/Linux/ComputeMD5Hash.h"

#include <cstring>

#include "Platform/Linux/CryptoLibrary.h"

bool ComputeMD5Hash(const uint8_t* data, size_t length, uint8_t* out)
{
    const CryptoLibrary* crypto = GetCryptoLibrary();
    unsigned int size = 0;
    if (crypto == nullptr || crypto->EVP_Digest(data, length, out, &size, crypto->EVP_md5(), nullptr) != 1)
    {
        std::memset(out, 0, 16);
        return false;
    }
    return true;
}
