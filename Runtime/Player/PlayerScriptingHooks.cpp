#include "Runtime/Player/PlayerScriptingHooks.h"

#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingBindings/RegisterAllInternalCalls.h"
#include "Runtime/Player/NativePluginPaths.h"

namespace
{
const char* FindAndLoadPlugin(const char* name)
{
    return FindAndLoadOrvelPlugin(name, nullptr);
}
}

void InstallPlayerScriptingHooks()
{
    ScriptingStartupHooks& hooks = GetScriptingStartupHooks();
    hooks.nativeLibsPath = &GetApplicationNativeLibsPath;
    hooks.giveDebuggerChanceToAttach = &GiveDebuggerChanceToAttachIfRequired;
    hooks.findAndLoadPlugin = &FindAndLoadPlugin;
    InitializeScriptingBindings();
}
