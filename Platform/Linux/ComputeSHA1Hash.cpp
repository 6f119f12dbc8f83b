/*
 * Passes the bytes to libcrypto's one-shot SHA1 function once the shared function table is
 * available.
 */
#include "Platform/Linux/ComputeSHA1Hash.h"

#include <cstring>

#include "Platform/Linux/CryptoLibrary.h"

bool ComputeSHA1Hash(const uint8_t* data, size_t length, uint8_t* out)
{
    static const uint8_t kEmpty = 0;
    const CryptoLibrary* crypto = GetCryptoLibrary();
    if (crypto == nullptr)
    {
        std::memset(out, 0, 20);
        return false;
    }
    // Null data is hashed as an empty message whatever length says; kEmpty gives the call a valid
    // address to go with the zero length.
    crypto->SHA1(data != nullptr ? data : &kEmpty, data != nullptr ? length : 0, out);
    return true;
}
