#pragma once

// The managed classes of 3D physics that native code builds values of, looked
// up in the engine assembly once per scripting domain.

#include "Runtime/MonoTypes/ScriptingTypes.h"

struct PhysicsScriptingClasses
{
    MonoClass* clothSphereColliderPair; // optional
    MonoClass* collision;               // required
    MonoClass* contactPoint;            // optional
    MonoClass* controllerColliderHit;   // required
    MonoClass* raycastHit;              // optional
};

/// The table, filled (and its fill and clear registered with the scripting
/// layer) on first use.
PhysicsScriptingClasses& GetPhysicsScriptingClasses();
PhysicsScriptingClasses* GetPhysicsScriptingClassesPtr();
/// Allocates and fills a new table (a missing required class is reported and left null).
void InitializePhysicsScriptingClasses();
/// Frees the table; the next use fills a new one.
void CleanupPhysicsScriptingClasses();
