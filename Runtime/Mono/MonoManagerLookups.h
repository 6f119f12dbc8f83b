#pragma once

// Lookups of loaded assemblies and the engine's managed helpers, as the
// scripting layer needs them before the MonoManager keeps its own tables:
// the engine image is the loaded "OrvelEngine.dll", the helper methods are
// found by name.

#include <string>

#include "Runtime/Mono/ScriptingTypes.h"

/// The class in the loaded assembly of that name ("X.dll" or "X"); null when
/// the assembly or the class is absent.
MonoClass* GetMonoClassWithAssemblyName(const char* assemblyName, const char* nameSpace, const char* name);
/// The image of the loaded engine assembly; null before it is loaded.
MonoImage* GetEngineImage();
/// Whether the scripting manager is up (the engine assembly is loaded).
bool ScriptingManagerExists();
/// A static method of OrvelEngine.StackTraceUtility by name; null when unknown.
MonoMethod* GetStackTraceUtilityMethod(const char* name);
/// Loads an assembly ("X.dll") from the Mono paths into the domain.
MonoImage* LoadAssemblyImageFromMonoPaths(const char* assemblyName);
/// A static method of a class by name; null when absent.
MonoMethod* FindStaticMonoMethod(MonoImage* image, const char* nameSpace, const char* className,
                                 const char* methodName);

namespace Scripting
{
/// Logs a managed exception as an error with its stack trace, against the
/// object's instance ID; prefix goes before the message.
void LogException(MonoException* exception, int instanceID, const std::string& prefix);
}
