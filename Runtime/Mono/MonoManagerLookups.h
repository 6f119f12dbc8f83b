#pragma once

// Lookups of assemblies and the engine's managed helpers for the scripting
// layer below the MonoManager: they go through the MonoManager and its core
// table and find nothing while there is no MonoManager.

#include <string>

#include "Runtime/MonoTypes/ScriptingTypes.h"
// Scripting::LogException, which callers of these lookups log with.
#include "Runtime/Mono/ScriptingUtility.h"

/// MonoManager::GetMonoClassWithAssemblyName; null without a MonoManager.
MonoClass* GetMonoClassWithAssemblyName(const char* assemblyName, const char* nameSpace, const char* name);
/// The MonoManager's engine image (assembly index 0); null when not loaded.
MonoImage* GetEngineImage();
/// Whether the MonoManager exists and has loaded the engine assembly.
bool ScriptingManagerExists();
/// The core table's helper methods of OrvelEngine.StackTraceUtility; null
/// without the engine assembly or when the method is missing.
MonoMethod* GetExtractStringFromExceptionMethod();
MonoMethod* GetPostprocessStacktraceMethod();
/// Loads an assembly ("X.dll") from the Mono paths into the domain.
MonoImage* LoadAssemblyImageFromMonoPaths(const char* assemblyName);

/// Hands the look-ups above and the logging of exceptions to the scripting
/// types below the runtime (ScriptingRuntimeHooks.h). Called when the runtime
/// starts and when a MonoManager is made.
void InstallScriptingRuntimeHooks();
