#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"

#include "Runtime/Core/Logging/DebugUtilities.h"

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
    // A stable sort (insertion, at most a few hundred entries, no allocation):
    // entries of equal order keep their registration order on every run.
    for (int i = 1; i < gNumRegisteredCallbacks; ++i)
    {
        const OrderedCallback moving = gCallbacks[i];
        int j = i;
        for (; j > 0 && gCallbacks[j - 1].order > moving.order; --j)
            gCallbacks[j] = gCallbacks[j - 1];
        gCallbacks[j] = moving;
    }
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
