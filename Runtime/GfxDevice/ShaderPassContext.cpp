#include "Runtime/GfxDevice/ShaderPassContext.h"

RuntimeStatic<ShaderPassContext> g_SharedPassContext(kMemShader, true, "g_SharedPassContext", -1);

void ShaderPassContextStaticInitialize()
{
    if (g_SharedPassContext.GetIfCreated() == nullptr)
        g_SharedPassContext.Initialize();
}

void ShaderPassContextStaticDestroy()
{
    g_SharedPassContext.Destroy();
}
