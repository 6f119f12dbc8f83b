#include "Platform/Linux/ComputeSHA1Hash.h"

#include <openssl/sha.h>

bool ComputeSHA1Hash(const uint8_t* data, size_t length, uint8_t* out)
{
    SHA1(data, length, out);
    return true;
}
