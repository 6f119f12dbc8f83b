/*
 * Holds one copy of the hooks for the whole program, null until set.
 */
#include "Runtime/RenderRecords/RenderStateHooks.h"

namespace
{
RenderStateHooks s_RenderStateHooks = {};
}

void SetRenderStateHooks(const RenderStateHooks& hooks)
{
    s_RenderStateHooks = hooks;
}

const RenderStateHooks& GetRenderStateHooks()
{
    return s_RenderStateHooks;
}
