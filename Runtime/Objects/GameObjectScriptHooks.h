#pragma once

// What the object model asks of script components (class 114), of their
// scripts (class 115) and of managed code, which the scripting runtime defines
// above it: the script rules of adding and removing components, a script
// component's class, name and state, handing a clone its source's script,
// telling a script object that it is unloaded, and the managed callback of rect
// transforms. The script component class installs the table in its class
// initialisation and takes it away in its clean-up. Without it no script is
// registered, no component has a script class, scripts declare no rules, and
// managed code hears nothing.

#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"
#include "Runtime/Objects/GameObjectUtility.h"

class MonoScript;
class Object;
namespace Orvel
{
class Component;
class GameObject;
}

struct GameObjectScriptHooks
{
    /// The script checks of a collection for a script component of scriptClass
    /// (CollectComponentsWithoutAdding); false with the refusal in error.
    bool (*collectScriptRequirements)(Orvel::GameObject& go, MonoClass* scriptClass,
                                      dynamic_array<AddComponentData>& addList,
                                      dynamic_array<AddComponentData>& collected, std::string* error) = nullptr;
    /// The runtime script registered for a non-null script class; null when none.
    MonoScript* (*runtimeScriptOfClass)(MonoClass* scriptClass) = nullptr;
    /// The class of the runtime script registered under a class name; null when none.
    MonoClass* (*runtimeScriptClassByName)(const char* className) = nullptr;
    /// A non-null script's class; null when it has none.
    MonoClass* (*classOfScript)(MonoScript& script) = nullptr;
    /// Gives a new script component its script (when given) or else its class; may run script code.
    void (*setBehaviourScript)(Object& behaviour, MonoClass* scriptClass, MonoScript* script) = nullptr;
    /// Appends the managed classes a script class requires, in the order its
    /// attributes list them; null entries stand for types without a class.
    void (*requiredClassesOfScript)(MonoClass* scriptClass, dynamic_array<MonoClass*>& result) = nullptr;
    /// A script component's class; null when it has none.
    MonoClass* (*scriptClassOf)(Object& behaviour) = nullptr;
    /// Whether a script component is being destroyed.
    bool (*isDestroying)(Object& behaviour) = nullptr;
    /// A script component's full class name ("Namespace.Class"); "" without a class.
    std::string (*scriptFullClassNameOf)(Object& behaviour) = nullptr;
    /// Gives the clone of a script component its source's script (or else
    /// class) before the clone's fields are read, which the script decides.
    void (*copyScriptFrom)(Object& clone, Object& source) = nullptr;
    /// Tells a script object that the collector unloads it.
    void (*willUnload)(Object& behaviour) = nullptr;
    /// Asks managed code to reapply the properties that drive a rect transform.
    void (*sendReapplyDrivenProperties)(Object& rectTransform) = nullptr;
    /// Whether the script class of some script component alive now may
    /// answer the message (its method for the message ID is there).
    bool (*scriptsMayAnswerMessage)(int messageID) = nullptr;
};
extern GameObjectScriptHooks gGameObjectScriptHooks;

// The hooks as calls, each with its answer when the hook is missing.

/// True without the hook.
bool CollectScriptRequirements(Orvel::GameObject& go, MonoClass* scriptClass, dynamic_array<AddComponentData>& addList,
                               dynamic_array<AddComponentData>& collected, std::string* error);
/// The runtime script registered for a script class; null for a null class or without the hook.
MonoScript* FindRuntimeScriptOfClass(MonoClass* scriptClass);
/// The class of the runtime script registered under a class name; null when none.
MonoClass* FindRuntimeScriptClassByName(const char* className);
/// The script's class; null for a null script or one without a class.
MonoClass* GetClassOfScript(MonoScript* script);
/// Gives a new behaviour its script (when given) or else its class; may run script code.
void SetBehaviourScript(Object& behaviour, MonoClass* scriptClass, MonoScript* script);
/// The managed classes a script class requires on its game object, in the
/// order its attributes list them; null entries stand for types without a class.
void GetRequiredClassesOfScript(MonoClass* scriptClass, dynamic_array<MonoClass*>& result);
/// False without the hook.
bool IsScriptComponentDestroying(Object& behaviour);
/// A script component's full class name; "" without the hook.
std::string GetScriptComponentFullClassName(Object& behaviour);
/// Does nothing without the hook.
void CopyScriptOfScriptComponent(Object& clone, Object& source);
/// Does nothing without the hook.
void WillUnloadScriptObject(Object& behaviour);
/// Does nothing without the hook.
void SendReapplyDrivenPropertiesToScripts(Object& rectTransform);
/// True without the hook.
bool ScriptsMayAnswerMessage(int messageID);

// Answers from the managed classes alone.

/// The managed class of a component: its script class for a behaviour, else
/// the managed class of its engine class; null when there is none.
MonoClass* GetComponentManagedClass(Orvel::Component& component);
/// Whether klass equals or derives from base; false when either is null.
bool IsManagedSubclassOf(MonoClass* klass, MonoClass* base);
/// The class name of a script component's class (for messages); "" without one.
std::string GetScriptClassNameOf(MonoClass* scriptClass);
/// The managed class of an engine class (its name in the engine namespace); null when there is none.
MonoClass* GetManagedClassOfClassID(int classID);
