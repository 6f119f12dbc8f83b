#pragma once

// The look-up behind Resources.Load and Resources.LoadAll: the game's named
// resources (lower-case paths to objects, kept sorted by path) asked for by a
// script path and a managed type.

#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"

/// The path with every backslash turned into a forward slash.
std::string NormalizedResourcePath(std::string path);

/// The wrapper of the first object stored under exactly that path (every
/// backslash read as a forward slash, letters A-Z matched in either case)
/// that answers the type: the object when its managed class is the type or
/// derives from it, else the first component of the type on a game object.
/// Null when none answers or there is no resource table.
MonoObject* LoadResourceForScripting(std::string path, MonoObject* systemTypeInstance);

/// Installs what a load waits for before a script sees what it loaded: the
/// procedural materials' texture generation, above the core calls, which the
/// procedural calls install before the runtime starts
/// (InstallProceduralBindingHooks). Null: nothing to wait for.
void SetResourceLoadWaitHook(void (*wait)());

/// Appends, in path order, the instance ID of every object at or below the
/// folder path (the empty path: every resource) that answers the type; an
/// object stored under two such paths is appended twice.
void LoadAllResourcesForScripting(const std::string& path, MonoObject* systemTypeInstance, dynamic_array<int>& found);
