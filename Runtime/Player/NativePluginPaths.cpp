#include "Runtime/Player/NativePluginPaths.h"

#include "Runtime/Files/FileHelpers.h"
#include "Runtime/Files/PathNameUtility.h"

// The minimal forms: the plug-in folder inside the bundle, no debugger wait
// and an empty plug-in table.

std::string GetApplicationNativeLibsPath()
{
    return AppendPathName(GetApplicationPath(), "Contents/Frameworks/MonoEmbedRuntime/osx");
}

void GiveDebuggerChanceToAttachIfRequired()
{
}

std::string FindAndLoadOrvelPlugin(const char* /*name*/, void** handle)
{
    if (handle != nullptr)
        *handle = nullptr;
    return std::string();
}
