#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"

#include "Runtime/Core/Logging/DebugUtilities.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace
{
struct OrderedCallback
{
    int order;
    void* argument;
    RegisterRuntimeInitializeAndCleanup::CallbackFunction initialize;
    RegisterRuntimeInitializeAndCleanup::CallbackFunction cleanup;
    bool done;
};

// Plain static data, zeroed before any static constructor runs.
OrderedCallback gCallbacks[RegisterRuntimeInitializeAndCleanup::kMaxCallbacks];
int gNumRegisteredCallbacks;
}

RegisterRuntimeInitializeAndCleanup::RegisterRuntimeInitializeAndCleanup(CallbackFunction initialize, CallbackFunction cleanup,
                                                                         int order, void* argument)
{
    Register(initialize, cleanup, order, argument);
}

void RegisterRuntimeInitializeAndCleanup::Register(CallbackFunction initialize, CallbackFunction cleanup, int order, void* argument)
{
    if (gNumRegisteredCallbacks >= kMaxCallbacks)
    {
        std::fprintf(stderr, "Too many runtime initialize and cleanup registrations (at most %d).\n", (int)kMaxCallbacks);
        if (IsDebuggerPresent())
            std::raise(SIGTRAP);
        std::exit(-1);
    }
    OrderedCallback& callback = gCallbacks[gNumRegisteredCallbacks];
    callback.order = order;
    callback.argument = argument;
    callback.initialize = initialize;
    callback.cleanup = cleanup;
    callback.done = false;
    ++gNumRegisteredCallbacks;
}

void RegisterRuntimeInitializeAndCleanup::ExecuteInitializations()
{
    if (gNumRegisteredCallbacks == 0)
        return;
    std::sort(gCallbacks, gCallbacks + gNumRegisteredCallbacks,
              [](const OrderedCallback& a, const OrderedCallback& b) { return a.order < b.order; });
    // The count is read again at every step: registrations made by an
    // initialise function run later in the same walk.
    for (int i = 0; i < gNumRegisteredCallbacks; ++i)
    {
        OrderedCallback& callback = gCallbacks[i];
        if (callback.initialize == nullptr || callback.done)
            continue;
        callback.done = true;
        callback.initialize(callback.argument);
    }
}

void RegisterRuntimeInitializeAndCleanup::ExecuteCleanup()
{
    for (int i = gNumRegisteredCallbacks - 1; i >= 0; --i)
        if (gCallbacks[i].cleanup != nullptr)
            gCallbacks[i].cleanup(gCallbacks[i].argument);
}
