#pragma once

// What the audio effects need of the native plug-in registry: the number of
// loaded plug-ins and each one's audio effect definitions. Until the plug-in
// loader provides them, these are fed in-process (tests, built-in effects).

#include "Runtime/Audio/AudioEffectInterface.h"

/// Number of loaded native plug-ins.
int PluginsGetCount();
/// The audio effect definitions of plug-in index (an array of record
/// pointers written to definitions); 0 for an index out of range or a
/// plug-in without effects.
int GetAudioEffectDefinitions(int pluginIndex, OrvelAudioEffectDefinition*** definitions);

/// One in-process plug-in: its definition records.
struct InProcessAudioPlugin
{
    OrvelAudioEffectDefinition** definitions;
    int count;
};
/// Replaces the in-process plug-ins (count 0: none); the arrays must outlive their use.
void SetInProcessAudioPlugins(const InProcessAudioPlugin* plugins, int count);
