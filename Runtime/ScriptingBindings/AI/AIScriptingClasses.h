#pragma once

// The managed classes of navigation that native code builds objects of,
// looked up in the engine assembly once per scripting domain.

#include "Runtime/MonoTypes/ScriptingTypes.h"

struct AIScriptingClasses
{
    MonoClass* navMeshTriangulation; // optional
};

/// The table, filled (and its fill and clear registered) on first use.
AIScriptingClasses& GetAIScriptingClasses();
AIScriptingClasses* GetAIScriptingClassesPtr();
void InitializeAIScriptingClasses();
void CleanupAIScriptingClasses();
