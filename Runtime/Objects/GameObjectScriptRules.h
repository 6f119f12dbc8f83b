#pragma once

// What adding and removing components ask of the scripting side: the runtime
// scripts, the rules script classes declare through their managed attributes,
// and setting up a new script component.

#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Mono/Types/ScriptingTypes.h"
#include "Runtime/Objects/GameObjectUtility.h"

class DizoDadurized;
class MonoScript;
namespace Orvel
{
class Component;
class GameObject;
}

/// The script checks of a collection for a script component of scriptClass:
/// the script's type, single inclusion, then the classes it requires.
bool CollectScriptRequirements(Orvel::GameObject& go, MonoClass* scriptClass, dynamic_array<AddComponentData>& addList,
                               dynamic_array<AddComponentData>& collected, std::string* error);
/// The runtime script registered for a script class; null when none.
MonoScript* FindRuntimeScriptOfClass(MonoClass* scriptClass);
/// The class of the runtime script registered under a class name; null when none.
MonoClass* FindRuntimeScriptClassByName(const char* className);
/// The script's class; null for a null script or one without a class.
MonoClass* GetClassOfScript(MonoScript* script);
/// Gives a new behaviour its script (when given) or else its class; may run script code.
void SetBehaviourScript(DizoDadurized& behaviour, MonoClass* scriptClass, MonoScript* script);

/// The managed class of a component: its script class for a behaviour, else
/// the managed class of its engine class; null when there is none.
MonoClass* GetComponentManagedClass(Orvel::Component& component);
/// Whether klass equals or derives from base; false when either is null.
bool IsManagedSubclassOf(MonoClass* klass, MonoClass* base);
/// The class name of a script component's class (for messages); "" without one.
std::string GetScriptClassNameOf(MonoClass* scriptClass);

/// The managed classes a script class requires on its game object, in the
/// order its attributes list them; null entries stand for types without a class.
void GetRequiredClassesOfScript(MonoClass* scriptClass, dynamic_array<MonoClass*>& result);
/// The managed class of an engine class; null when there is none.
MonoClass* GetManagedClassOfClassID(int classID);
