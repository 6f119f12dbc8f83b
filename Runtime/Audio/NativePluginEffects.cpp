/*
 * Offers audio effect definitions held in memory to the plug-in registry as if they came from
 * loaded libraries. SetInProcessAudioPlugins keeps a pointer to the caller's array and registers
 * one entry per element. The registry's callback carries no index, so each entry gets its own
 * instantiation of InProcessDefinitions, which looks up its element when called. The addresses of
 * s_Handles mark these entries, so that a later call can find and drop them without touching
 * others.
 */
#include "Runtime/Audio/NativePluginEffects.h"

#include <algorithm>

namespace
{
const int kMaxInProcessPlugins = 4;
const InProcessAudioPlugin* s_Plugins = nullptr;
int s_PluginCount = 0;
// Distinct addresses that stand for the in-process plug-ins' library handles.
char s_Handles[kMaxInProcessPlugins];

template<int N>
int InProcessDefinitions(OrvelAudioEffectDefinition*** definitions)
{
    if (N >= s_PluginCount || definitions == nullptr)
        return 0;
    *definitions = s_Plugins[N].definitions;
    return s_Plugins[N].definitions ? s_Plugins[N].count : 0;
}

const PluginGetAudioEffectDefinitionsFunc kInProcessDefinitions[kMaxInProcessPlugins] = {
    InProcessDefinitions<0>, InProcessDefinitions<1>, InProcessDefinitions<2>, InProcessDefinitions<3>};

bool IsInProcessHandle(void* handle)
{
    return handle >= static_cast<void*>(s_Handles) && handle < static_cast<void*>(s_Handles + kMaxInProcessPlugins);
}
}

void SetInProcessAudioPlugins(const InProcessAudioPlugin* plugins, int count)
{
    OrvelPluginRegistry::PluginList& registered = OrvelPluginRegistry::Get().plugins;
    // The old entries must go first: the same handles are registered again below, and a repeated
    // call would otherwise leave duplicates.
    registered.erase(std::remove_if(registered.begin(), registered.end(),
                                    [](const OrvelPluginRegistry::Plugin& p) { return IsInProcessHandle(p.handle); }),
                     registered.end());
    s_Plugins = count > 0 ? plugins : nullptr;
    // A count of 6 registers 4 plug-ins; 0 or a negative count leaves none.
    s_PluginCount = count > 0 ? std::min(count, kMaxInProcessPlugins) : 0;
    for (int i = 0; i < s_PluginCount; ++i)
    {
        OrvelPluginFunctions functions;
        functions.GetAudioEffectDefinitions = kInProcessDefinitions[i];
        RegisterPlugin(&s_Handles[i], functions);
    }
}
