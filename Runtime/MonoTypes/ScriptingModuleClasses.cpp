#include "Runtime/MonoTypes/ScriptingModuleClasses.h"

#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingLog.h"
#include "Runtime/Core/Threads/Mutex.h"

namespace
{
const int kMaxScriptCallback = 64;

struct CallbackList
{
    ScriptingClassesCallback functions[kMaxScriptCallback];
    int count;
};

// Zero before any constructor runs.
CallbackList s_ModuleFillCallbacks;
CallbackList s_ModuleClearCallbacks;
// Guards both lists: a module registers its table the first time it is asked
// for it, on whichever thread that is (the loading thread's script transfers,
// the main thread's canvases), and the lists are walked on the main thread.
// Taken around the lists only: the callbacks run on a copy.
Mutex& ModuleCallbacksMutex()
{
    static Mutex* mutex = new Mutex();
    return *mutex;
}

void RunCallbacks(const CallbackList& list)
{
    CallbackList copy;
    {
        Mutex::AutoLock lock(ModuleCallbacksMutex());
        copy = list;
    }
    for (int i = 0; i < copy.count; ++i)
        copy.functions[i]();
}
}

ScriptingMethodMono OptionalMethod(const char* assemblyName, const char* nameSpace, const char* className,
                                   const char* methodName)
{
    MonoClass* klass = scripting_class_from_fullname(assemblyName, nameSpace, className);
    if (klass == nullptr)
        return ScriptingMethodMono::Null;
    return scripting_class_get_method_from_name(klass, methodName, -1);
}

void SetupModuleScriptingClasses(ScriptingClassesCallback fill, ScriptingClassesCallback clear)
{
    Mutex::AutoLock lock(ModuleCallbacksMutex());
    if (s_ModuleFillCallbacks.count >= kMaxScriptCallback || s_ModuleClearCallbacks.count >= kMaxScriptCallback)
    {
        ScriptingErrorObject("Callback registration failed. Increase kMaxCallback.", 0);
        return;
    }
    s_ModuleFillCallbacks.functions[s_ModuleFillCallbacks.count++] = fill;
    s_ModuleClearCallbacks.functions[s_ModuleClearCallbacks.count++] = clear;
}

void RemoveModuleScriptingClasses(ScriptingClassesCallback fill)
{
    // The two lists are filled in step: entry i of one belongs with entry i of the other.
    Mutex::AutoLock lock(ModuleCallbacksMutex());
    int kept = 0;
    for (int i = 0; i < s_ModuleFillCallbacks.count; ++i)
    {
        if (s_ModuleFillCallbacks.functions[i] == fill)
            continue;
        s_ModuleFillCallbacks.functions[kept] = s_ModuleFillCallbacks.functions[i];
        s_ModuleClearCallbacks.functions[kept] = s_ModuleClearCallbacks.functions[i];
        ++kept;
    }
    s_ModuleFillCallbacks.count = kept;
    s_ModuleClearCallbacks.count = kept;
}

void FillModuleScriptingClasses()
{
    RunCallbacks(s_ModuleFillCallbacks);
}

void ClearModuleScriptingClasses()
{
    RunCallbacks(s_ModuleClearCallbacks);
}
