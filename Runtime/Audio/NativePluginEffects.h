#pragma once

// What the audio effects need of the native plug-in registry: the number of
// loaded plug-ins and each one's audio effect definitions (PluginsGetCount
// and GetAudioEffectDefinitions of the plug-in registry). Effects can also be
// fed in-process (tests, built-in effects) as plug-ins without a library.

#include "Runtime/Audio/AudioEffectInterface.h"
#include "Runtime/GfxDevice/NativePluginRegistry.h"

/// One in-process plug-in: its definition records.
struct InProcessAudioPlugin
{
    OrvelAudioEffectDefinition** definitions;
    int count;
};
/// Replaces the in-process plug-ins (count 0: none; at most 4) in the plug-in
/// registry, after its loaded plug-ins; the arrays must outlive their use.
void SetInProcessAudioPlugins(const InProcessAudioPlugin* plugins, int count);
