#pragma once

// The managed methods and classes the audio module calls into, looked up in
// the engine assembly once per scripting domain: a script clip's reader and
// position callbacks, the configuration-changed notification and the web
// camera's device record.

#include "Runtime/MonoTypes/ScriptingMethod.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"

struct AudioScriptingClasses
{
    ScriptingMethodMono invokePCMReaderCallback_Internal;
    ScriptingMethodMono invokePCMSetPositionCallback_Internal;
    ScriptingMethodMono invokeOnAudioConfigurationChanged;
    MonoClass* webCamDevice;  // null when the assembly has none
};

extern AudioScriptingClasses* s_AudioScriptingClasses;

/// The table, filled (and its fill and clear registered) on first use.
AudioScriptingClasses& GetAudioScriptingClasses();
AudioScriptingClasses* GetAudioScriptingClassesPtr();
void InitializeAudioScriptingClasses();
void CleanupAudioScriptingClasses();
