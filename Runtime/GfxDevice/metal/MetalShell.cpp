/*
 * Keeps one table of shell callbacks, all null until registered, so callers test each member.
 */
#include "Runtime/GfxDevice/metal/MetalShell.h"

namespace
{
MetalShellCallbacks s_MetalShellCallbacks = {};
}

void SetMetalShellCallbacks(const MetalShellCallbacks& callbacks)
{
    s_MetalShellCallbacks = callbacks;
}

const MetalShellCallbacks& GetMetalShellCallbacks()
{
    return s_MetalShellCallbacks;
}
