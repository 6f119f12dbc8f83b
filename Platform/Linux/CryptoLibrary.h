#pragma once

#include <cstddef>

struct evp_md_st;
struct engine_st;

/// The digest functions of the system's libcrypto, opened by the first hash instead of being mapped at the
/// player's start (nothing hashes before the first frame, and the library costs a couple of milliseconds to
/// load and bind).
struct CryptoLibrary
{
    unsigned char* (*SHA1)(const unsigned char* data, size_t length, unsigned char* digest);
    int (*EVP_Digest)(const void* data, size_t length, unsigned char* digest, unsigned int* size, const evp_md_st* type,
                      engine_st* engine);
    const evp_md_st* (*EVP_md5)();
};

/// The library's functions, or null (with *error, when given, naming the library or the missing function) when
/// it cannot be loaded. Opened once, on the first call from any thread.
const CryptoLibrary* GetCryptoLibrary(const char** error = nullptr);
