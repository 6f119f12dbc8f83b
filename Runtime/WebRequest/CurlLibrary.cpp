/*
 * Loads libcurl at run time and hands out one shared table of its functions. The first
 * GetCurlLibrary call does the work, and its outcome, failure included, is kept for later calls.
 */
#include "Runtime/WebRequest/CurlLibrary.h"

#include <atomic>
#include <string>

#include "Platform/Linux/SystemLibrary.h"
#include "Runtime/Core/Logging/LogAssert.h"

const char* const kCurlLibraryMissingError = "libcurl.so.4 could not be loaded: web requests are unavailable";

namespace
{
std::atomic<const CurlLibrary*> sLoaded{nullptr};
}

const CurlLibrary* GetCurlLibraryIfLoaded()
{
    return sLoaded.load(std::memory_order_acquire);
}

const CurlLibrary* GetCurlLibrary()
{
    static const CurlLibrary* const sLibrary = []() -> const CurlLibrary* {
        static CurlLibrary functions;
        SystemLibrary library("libcurl.so.4");
        bool resolved = true;
// Resolve stands left of && so that one missing function does not end the lookup of the others.
#define ORVEL_CURL_RESOLVE(name) resolved = library.Resolve("curl_" #name, functions.name) && resolved;
        ORVEL_CURL_FUNCTIONS(ORVEL_CURL_RESOLVE)
#undef ORVEL_CURL_RESOLVE
        if (resolved)
        {
            // Pairs with the acquire load above: a thread that sees the pointer also sees the
            // filled members.
            sLoaded.store(&functions, std::memory_order_release);
            return &functions;
        }
        const std::string message = library.GetError() + ": web requests are unavailable";
        DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 1);
        return nullptr;
    }();
    return sLibrary;
}
