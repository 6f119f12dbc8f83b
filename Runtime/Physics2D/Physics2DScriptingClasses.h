#pragma once

// The managed classes of 2D physics that native code builds values of, looked
// up in the engine assembly once per scripting domain.

#include "Runtime/MonoTypes/ScriptingTypes.h"

struct Physics2DScriptingClasses
{
    MonoClass* collision2D;    // required
    MonoClass* contactPoint2D; // optional
    MonoClass* raycastHit2D;   // optional
};

/// The table, filled (and its fill and clear registered) on first use.
Physics2DScriptingClasses& GetPhysics2DScriptingClasses();
Physics2DScriptingClasses* GetPhysics2DScriptingClassesPtr();
void InitializePhysics2DScriptingClasses();
void CleanupPhysics2DScriptingClasses();
