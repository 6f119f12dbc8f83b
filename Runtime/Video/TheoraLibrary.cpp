/*
 * Opens libtheora once, on the first request, and hands out one shared function table, or null
 * unless every name resolved.
 */
#include "Runtime/Video/TheoraLibrary.h"

#include <string>

#include "Platform/Linux/SystemLibrary.h"

namespace
{
struct LoadedTheora
{
    TheoraLibrary functions;
    bool resolved = true;
    std::string error;

    LoadedTheora()
    {
        SystemLibrary library("libtheora.so.0");
// Resolve stands left of && so that the remaining names are still looked up after one has failed.
#define ORVEL_THEORA_RESOLVE(name) resolved = library.Resolve("theora_" #name, functions.name) && resolved;
        ORVEL_THEORA_FUNCTIONS(ORVEL_THEORA_RESOLVE)
#undef ORVEL_THEORA_RESOLVE
        error = library.GetError();
    }
};
}

const TheoraLibrary* GetTheoraLibrary(const char** error)
{
    static const LoadedTheora sLoaded;
    if (error != nullptr)
        *error = sLoaded.error.c_str();
    return sLoaded.resolved ? &sLoaded.functions : nullptr;
}
