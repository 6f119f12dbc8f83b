#include "Platform/Linux/ComputeMD5Hash.h"

#include <openssl/evp.h>

bool ComputeMD5Hash(const uint8_t* data, size_t length, uint8_t* out)
{
    unsigned int size = 0;
    EVP_Digest(data, length, out, &size, EVP_md5(), nullptr);
    return true;
}
