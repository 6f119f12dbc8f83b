/*
 * Builds and keeps one table of managed class pointers for 2D physics, on demand. The first
 * request fills it and then registers the fill and clear functions, which share one global pointer
 * with the getters. Ask for the table again instead of keeping its address, as a refill or a clear
 * frees the old block.
 */
#include "Runtime/Physics2D/Physics2DScriptingClasses.h"

#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ScriptingModuleClasses.h"

namespace
{
Physics2DScriptingClasses* gPhysics2DScriptingClasses = nullptr;
bool gCallbacksRegistered = false;
}

void InitializePhysics2DScriptingClasses()
{
    Physics2DScriptingClasses* table = static_cast<Physics2DScriptingClasses*>(
        ORVEL_MALLOC_ALIGNED(kMemScriptManager, sizeof(Physics2DScriptingClasses), 16));
    std::memset(static_cast<void*>(table), 0, sizeof(*table));
    table->collision2D = RequireType(kEngineAssemblyName, kEngineNameSpace, "Collision2D");
    table->contactPoint2D = OptionalType(kEngineAssemblyName, kEngineNameSpace, "ContactPoint2D");
    table->raycastHit2D = OptionalType(kEngineAssemblyName, kEngineNameSpace, "RaycastHit2D");
    // Runs after the look-ups and before the pointer is replaced; without it a refill would leak
    // the previous table.
    CleanupPhysics2DScriptingClasses();
    gPhysics2DScriptingClasses = table;
}

void CleanupPhysics2DScriptingClasses()
{
    if (gPhysics2DScriptingClasses != nullptr)
        ORVEL_FREE(kMemScriptManager, gPhysics2DScriptingClasses);
    gPhysics2DScriptingClasses = nullptr;
}

Physics2DScriptingClasses* GetPhysics2DScriptingClassesPtr()
{
    if (gPhysics2DScriptingClasses == nullptr)
    {
        InitializePhysics2DScriptingClasses();
        // Registered once: later fills rebuild the table and clears free it.
        if (!gCallbacksRegistered)
        {
            // Set before the call, so a nested request during registration cannot register a
            // second time.
            gCallbacksRegistered = true;
            SetupModuleScriptingClasses(&InitializePhysics2DScriptingClasses, &CleanupPhysics2DScriptingClasses);
        }
    }
    return gPhysics2DScriptingClasses;
}

Physics2DScriptingClasses& GetPhysics2DScriptingClasses()
{
    return *GetPhysics2DScriptingClassesPtr();
}
