#pragma once

// The rules script classes declare for the game objects they are added to
// (the type of their script, single inclusion, the components they require),
// and the answers about script components, their scripts and managed code
// that the object model asks through gGameObjectScriptHooks
// (Runtime/Objects/GameObjectScriptHooks.h).

#include "Runtime/MonoTypes/ScriptingTypes.h"

namespace Orvel
{
class Component;
class GameObject;
}

/// Fills gGameObjectScriptHooks; the script component class does it in its class initialisation.
void InstallGameObjectScriptHooks();
/// Takes every hook away again (the script component class's clean-up).
void RemoveGameObjectScriptHooks();

/// Whether the script class's single-inclusion rule admits it on go.
bool CanAddScript(Orvel::GameObject& go, MonoClass* scriptClass, MonoClass** disallowingClass,
                  MonoClass** existingClass);
/// The class among scriptClass and its bases that forbids a second instance; null when none.
MonoClass* GetParentTypeDisallowingMultipleInclusion(MonoClass* scriptClass);
/// Whether the component's managed class equals or derives from klass.
bool IsComponentSubclassOfMonoClass(Orvel::Component& component, MonoClass* klass);
