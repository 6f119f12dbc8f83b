#pragma once

// The tables of managed classes and methods that a module resolves once per
// scripting domain: the module registers how its table is filled and cleared,
// and the scripting manager runs every fill when the assemblies are loaded and
// every clear when they are unloaded. Here, below the scripting runtime, so
// that a module that only looks up its own managed methods needs nothing of
// the runtime's manager.

#include "Runtime/MonoTypes/ScriptingMethod.h"

/// The method of that name in the class (assembly file name, namespace,
/// class); null when the class or the method is missing.
ScriptingMethodMono OptionalMethod(const char* assemblyName, const char* nameSpace, const char* className,
                                   const char* methodName);

typedef void (*ScriptingClassesCallback)();
/// Adds a module's fill and clear functions; refused (with an error) beyond 64.
void SetupModuleScriptingClasses(ScriptingClassesCallback fill, ScriptingClassesCallback clear);
/// Takes out every pair whose fill function is fill (tests give back what
/// they added; modules keep theirs for the process's life).
void RemoveModuleScriptingClasses(ScriptingClassesCallback fill);
/// Runs every registered fill, in registration order.
void FillModuleScriptingClasses();
/// Runs every registered clear, in registration order.
void ClearModuleScriptingClasses();
