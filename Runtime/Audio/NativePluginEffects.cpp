#include "Runtime/Audio/NativePluginEffects.h"

namespace
{
const InProcessAudioPlugin* s_Plugins = nullptr;
int s_PluginCount = 0;
}

int PluginsGetCount()
{
    return s_PluginCount;
}

int GetAudioEffectDefinitions(int pluginIndex, OrvelAudioEffectDefinition*** definitions)
{
    if (pluginIndex < 0 || pluginIndex >= s_PluginCount || !definitions)
        return 0;
    *definitions = s_Plugins[pluginIndex].definitions;
    return s_Plugins[pluginIndex].definitions ? s_Plugins[pluginIndex].count : 0;
}

void SetInProcessAudioPlugins(const InProcessAudioPlugin* plugins, int count)
{
    s_Plugins = count > 0 ? plugins : nullptr;
    s_PluginCount = count > 0 ? count : 0;
}
