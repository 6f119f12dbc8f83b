#include "Runtime/Mono/MonoStackFrames.h"

// The scripting runtime is not started by this player yet, so no address
// belongs to managed code.

extern "C" char* mono_pmip(void* /*address*/)
{
    return nullptr;
}

bool TryGetManagedStackFrameDetails(void* /*address*/, ManagedStackFrame& /*frame*/)
{
    return false;
}
