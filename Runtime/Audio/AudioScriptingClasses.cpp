/*
 * Builds the table of managed methods and classes on first use and lets the scripting module
 * rebuild or clear it later. Both accessors go through GetAudioScriptingClassesPtr, and what they
 * return is valid until the next fill or clear.
 */
#include "Runtime/Audio/AudioScriptingClasses.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ScriptingModuleClasses.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"

#include <new>

AudioScriptingClasses* s_AudioScriptingClasses = nullptr;

namespace
{
bool gAudioScriptingCallbacksRegistered = false;

void FillAudioScriptingClasses(AudioScriptingClasses& table)
{
    table.invokePCMReaderCallback_Internal =
        RequireMethod(kEngineAssemblyName, kEngineNameSpace, "AudioClip", "InvokePCMReaderCallback_Internal");
    table.invokePCMSetPositionCallback_Internal =
        RequireMethod(kEngineAssemblyName, kEngineNameSpace, "AudioClip", "InvokePCMSetPositionCallback_Internal");
    table.invokeOnAudioConfigurationChanged =
        RequireMethod(kEngineAssemblyName, kEngineNameSpace, "AudioSettings", "InvokeOnAudioConfigurationChanged");
    // A missing class gives null here, so code that uses this entry has to test it.
    table.webCamDevice = OptionalType(kEngineAssemblyName, kEngineNameSpace, "WebCamDevice");
}
}

void InitializeAudioScriptingClasses()
{
    void* memory = ORVEL_MALLOC_ALIGNED(kMemScriptManager, sizeof(AudioScriptingClasses), 16);
    AudioScriptingClasses* table = new (memory) AudioScriptingClasses();
    FillAudioScriptingClasses(*table);
    // The old table is freed after the new one has been filled, then replaced at once.
    CleanupAudioScriptingClasses();
    s_AudioScriptingClasses = table;
}

void CleanupAudioScriptingClasses()
{
    // The table was constructed in raw memory and goes back as raw memory with no destructor call,
    // so a field that owned a resource would not release it here.
    if (s_AudioScriptingClasses != nullptr)
        ORVEL_FREE(kMemScriptManager, s_AudioScriptingClasses);
    s_AudioScriptingClasses = nullptr;
}

AudioScriptingClasses* GetAudioScriptingClassesPtr()
{
    if (s_AudioScriptingClasses == nullptr)
    {
        InitializeAudioScriptingClasses();
        // Registered once: later fills rebuild the table and clears free it.
        if (!gAudioScriptingCallbacksRegistered)
        {
            gAudioScriptingCallbacksRegistered = true;
            SetupModuleScriptingClasses(&InitializeAudioScriptingClasses, &CleanupAudioScriptingClasses);
        }
    }
    return s_AudioScriptingClasses;
}

AudioScriptingClasses& GetAudioScriptingClasses()
{
    return *GetAudioScriptingClassesPtr();
}
