/*
 * Loads the library once, into a function-local static, and hands out its function table, or null
 * with the loader's error text when even one name did not resolve.
 */
#include "Runtime/Networking/QNET/WebSocketsLibrary.h"

#include <string>

#include "Platform/Linux/SystemLibrary.h"

namespace QNET
{
namespace
{
struct LoadedWebSockets
{
    WebSocketsLibrary functions;
    bool resolved = true;
    std::string error;

    LoadedWebSockets()
    {
        SystemLibrary library("libwebsockets.so.17");
// Resolve stands before the &&, so the remaining names are still looked up after one has failed.
#define ORVEL_LWS_RESOLVE(name) resolved = library.Resolve("lws_" #name, functions.name) && resolved;
        ORVEL_LWS_FUNCTIONS(ORVEL_LWS_RESOLVE)
#undef ORVEL_LWS_RESOLVE
        error = library.GetError();
    }
};
} // namespace

const WebSocketsLibrary* GetWebSocketsLibrary(const char** error)
{
    static const LoadedWebSockets sLoaded;
    if (error != nullptr)
        *error = sLoaded.error.c_str();
    return sLoaded.resolved ? &sLoaded.functions : nullptr;
}
} // namespace QNET
