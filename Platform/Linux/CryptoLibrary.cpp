/*
 * Resolves three digest functions from libcrypto.so.3 into one function-local static, which C++
 * initialises once even under concurrent first calls, and hands the table out only when all three
 * were found.
 */
#include "Platform/Linux/CryptoLibrary.h"

#include <string>

#include "Platform/Linux/SystemLibrary.h"

namespace
{
struct LoadedCrypto
{
    CryptoLibrary functions{};
    bool resolved = true;
    std::string error;

    LoadedCrypto()
    {
        SystemLibrary library("libcrypto.so.3");
        // Resolve stands to the left of && so that the later symbols are still looked up after an
        // earlier one has failed.
        resolved = library.Resolve("SHA1", functions.SHA1) && resolved;
        resolved = library.Resolve("EVP_Digest", functions.EVP_Digest) && resolved;
        resolved = library.Resolve("EVP_md5", functions.EVP_md5) && resolved;
        error = library.GetError();
    }
};
}

const CryptoLibrary* GetCryptoLibrary(const char** error)
{
    static const LoadedCrypto sLoaded;
    // The text belongs to the static object, so the caller may keep the pointer without freeing
    // it.
    if (error != nullptr)
        *error = sLoaded.error.c_str();
    return sLoaded.resolved ? &sLoaded.functions : nullptr;
}
