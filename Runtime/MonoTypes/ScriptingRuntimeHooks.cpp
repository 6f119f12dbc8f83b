/*
 * Keeps one table of runtime callbacks for the whole process and forwards each ScriptingRuntime
 * call to its entry. Every forwarder tests its own entry first, so a partly filled table works:
 * set entries are called, and the others give null or, for the logger, do nothing. The table has
 * no lock, so installing one must not overlap a look-up on another thread.
 */
#include "Runtime/MonoTypes/ScriptingRuntimeHooks.h"

namespace
{
ScriptingRuntimeHooks gHooks;
}

void SetScriptingRuntimeHooks(const ScriptingRuntimeHooks& hooks)
{
    // Copied by value, so the caller's table may go away after the call.
    gHooks = hooks;
}

const ScriptingRuntimeHooks& GetScriptingRuntimeHooks()
{
    // The reference shows later installs too; whoever wants to restore the present table must copy
    // it.
    return gHooks;
}

namespace ScriptingRuntime
{
MonoClass* ClassWithAssemblyName(const char* assemblyName, const char* nameSpace, const char* name)
{
    return gHooks.classWithAssemblyName != nullptr ? gHooks.classWithAssemblyName(assemblyName, nameSpace, name)
                                                   : nullptr;
}

MonoImage* EngineImage()
{
    return gHooks.engineImage != nullptr ? gHooks.engineImage() : nullptr;
}

MonoClass* BuiltinClass(const char* name, const char* nameSpace, bool optional)
{
    return gHooks.builtinClass != nullptr ? gHooks.builtinClass(name, nameSpace, optional) : nullptr;
}

MonoMethod* StaticMethod(const char* className, const char* methodName)
{
    return gHooks.staticMethodByClassName != nullptr ? gHooks.staticMethodByClassName(className, methodName)
                                                     : nullptr;
}

MonoMethod* StaticMethod(const char* nameSpace, const char* className, const char* methodName)
{
    return gHooks.staticMethod != nullptr ? gHooks.staticMethod(nameSpace, className, methodName) : nullptr;
}

MonoImage* AssemblyImageFromMonoPaths(const char* assemblyName)
{
    return gHooks.assemblyImageFromMonoPaths != nullptr ? gHooks.assemblyImageFromMonoPaths(assemblyName) : nullptr;
}

MonoObject* WrapperFor(Object* object)
{
    return gHooks.wrapperForObject != nullptr ? gHooks.wrapperForObject(object) : nullptr;
}

void LogException(MonoException* exception, int instanceID, const std::string& prefix)
{
    if (gHooks.logException != nullptr)
        gHooks.logException(exception, instanceID, prefix);
}
}
