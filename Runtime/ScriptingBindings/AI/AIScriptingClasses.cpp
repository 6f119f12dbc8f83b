/*
 * Keeps one heap-allocated table of script types, filled on first access and rebuilt or freed by
 * the callbacks that first access registers. A rebuild replaces the table, so references to it
 * should not be held across one.
 */
#include "Runtime/ScriptingBindings/AI/AIScriptingClasses.h"

#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ScriptingModuleClasses.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"

namespace
{
AIScriptingClasses* gAIScriptingClasses = nullptr;
// Stays true after a cleanup, so a later refill does not register the callbacks again.
bool gAIScriptingCallbacksRegistered = false;
}

void InitializeAIScriptingClasses()
{
    AIScriptingClasses* table =
        static_cast<AIScriptingClasses*>(ORVEL_MALLOC_ALIGNED(kMemScriptManager, sizeof(AIScriptingClasses), 16));
    std::memset(static_cast<void*>(table), 0, sizeof(*table));
    table->navMeshTriangulation = OptionalType(kEngineAssemblyName, kEngineNameSpace, "NavMeshTriangulation");
    // The old table is freed only once the new one is filled; on the first fill there is nothing
    // to free.
    CleanupAIScriptingClasses();
    gAIScriptingClasses = table;
}

void CleanupAIScriptingClasses()
{
    if (gAIScriptingClasses != nullptr)
        ORVEL_FREE(kMemScriptManager, gAIScriptingClasses);
    gAIScriptingClasses = nullptr;
}

AIScriptingClasses* GetAIScriptingClassesPtr()
{
    if (gAIScriptingClasses == nullptr)
    {
        InitializeAIScriptingClasses();
        // Registered once: later fills rebuild the table and clears free it.
        if (!gAIScriptingCallbacksRegistered)
        {
            gAIScriptingCallbacksRegistered = true;
            SetupModuleScriptingClasses(&InitializeAIScriptingClasses, &CleanupAIScriptingClasses);
        }
    }
    return gAIScriptingClasses;
}

AIScriptingClasses& GetAIScriptingClasses()
{
    return *GetAIScriptingClassesPtr();
}
