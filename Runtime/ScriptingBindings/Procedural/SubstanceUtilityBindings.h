#pragma once

// Conversions the procedural-material internal calls share with other groups.

#include <vector>

#include "Runtime/MonoTypes/ScriptingTypes.h"

class Object;
struct SubstanceInput;

/// Fills a managed ProceduralPropertyDescription from one input: the name,
/// label and group as new strings, the type, the range, and the enum option
/// texts and component labels as new string arrays.
void ProceduralPropertyDescriptionToMono(const SubstanceInput& input, MonoObject* record);

/// A new managed array of the scripting class of classID holding each
/// object's wrapper in order (null for a null object).
MonoArray* CreateScriptingArrayFromOrvelObjects(const std::vector<Object*>& objects, int classID);

/// Makes a script's resource load wait for the procedural materials' textures
/// (SetResourceLoadWaitHook): run before the runtime starts
/// (InitializeScriptingBindings, a test program's registration).
void InstallProceduralBindingHooks();
