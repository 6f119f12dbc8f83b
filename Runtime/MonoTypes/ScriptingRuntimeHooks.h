#pragma once

// What the scripting types ask of the scripting runtime above them: look-ups
// that go through the MonoManager and the loaded assemblies, an engine
// object's managed wrapper, and the logging of a managed exception with its
// stack trace. The runtime installs the table
// when it starts and when a MonoManager is made (InstallScriptingRuntimeHooks);
// without it every look-up finds nothing and an exception goes unlogged, as
// with a runtime that has no MonoManager.

#include <string>

#include "Runtime/MonoTypes/ScriptingTypes.h"

class Object;

struct ScriptingRuntimeHooks
{
    /// A class of a loaded assembly by assembly, namespace and class name.
    MonoClass* (*classWithAssemblyName)(const char* assemblyName, const char* nameSpace, const char* name) = nullptr;
    /// The engine assembly's image; null while it is not loaded.
    MonoImage* (*engineImage)() = nullptr;
    /// A class of the engine assembly; optional ones are missing without a message.
    MonoClass* (*builtinClass)(const char* name, const char* nameSpace, bool optional) = nullptr;
    /// A static method of a class of the loaded assemblies ("Namespace.Class" or a bare class name).
    MonoMethod* (*staticMethodByClassName)(const char* className, const char* methodName) = nullptr;
    MonoMethod* (*staticMethod)(const char* nameSpace, const char* className, const char* methodName) = nullptr;
    /// An assembly ("X.dll") of the Mono paths, loaded into the domain when it is not yet.
    MonoImage* (*assemblyImageFromMonoPaths)(const char* assemblyName) = nullptr;
    /// An engine object's managed wrapper, made once (Scripting::ScriptingWrapperFor).
    MonoObject* (*wrapperForObject)(Object* object) = nullptr;
    /// Logs a managed exception against the object with instanceID, prefix in front of its message.
    void (*logException)(MonoException* exception, int instanceID, const std::string& prefix) = nullptr;
};

/// Replaces the whole table; a default-constructed one takes every hook away.
void SetScriptingRuntimeHooks(const ScriptingRuntimeHooks& hooks);
const ScriptingRuntimeHooks& GetScriptingRuntimeHooks();

// The hooks as calls, each with its answer when the hook is missing.
namespace ScriptingRuntime
{
/// Null without the hook.
MonoClass* ClassWithAssemblyName(const char* assemblyName, const char* nameSpace, const char* name);
/// Null without the hook.
MonoImage* EngineImage();
/// Null without the hook.
MonoClass* BuiltinClass(const char* name, const char* nameSpace, bool optional);
/// Null without the hook.
MonoMethod* StaticMethod(const char* className, const char* methodName);
/// Null without the hook.
MonoMethod* StaticMethod(const char* nameSpace, const char* className, const char* methodName);
/// Null without the hook.
MonoImage* AssemblyImageFromMonoPaths(const char* assemblyName);
/// Null without the hook.
MonoObject* WrapperFor(Object* object);
/// Does nothing without the hook.
void LogException(MonoException* exception, int instanceID, const std::string& prefix);
}
