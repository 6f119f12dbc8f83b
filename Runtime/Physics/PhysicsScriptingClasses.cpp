/*
 * Fills a table of managed classes on first use and hands it out through one static pointer. The
 * first request also registers the fill and clear functions with the scripting layer, which can
 * then rebuild or free the table. Callers should therefore fetch it again rather than keep the
 * pointer.
 */
#include "Runtime/Physics/PhysicsScriptingClasses.h"

#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ScriptingModuleClasses.h"

namespace
{
PhysicsScriptingClasses* s_PhysicsScriptingClasses = nullptr;
bool gCallbacksRegistered = false;
}

void InitializePhysicsScriptingClasses()
{
    PhysicsScriptingClasses* table = static_cast<PhysicsScriptingClasses*>(
        ORVEL_MALLOC_ALIGNED(kMemScriptManager, sizeof(PhysicsScriptingClasses), 16));
    std::memset(static_cast<void*>(table), 0, sizeof(*table));
    table->clothSphereColliderPair = OptionalType(kEngineAssemblyName, kEngineNameSpace, "ClothSphereColliderPair");
    table->collision = RequireType(kEngineAssemblyName, kEngineNameSpace, "Collision");
    table->contactPoint = OptionalType(kEngineAssemblyName, kEngineNameSpace, "ContactPoint");
    table->controllerColliderHit = RequireType(kEngineAssemblyName, kEngineNameSpace, "ControllerColliderHit");
    table->raycastHit = OptionalType(kEngineAssemblyName, kEngineNameSpace, "RaycastHit");
    // The old table is freed only once the new one is filled. The pointer must be set after this
    // call, because the cleanup resets it to null.
    CleanupPhysicsScriptingClasses();
    s_PhysicsScriptingClasses = table;
}

void CleanupPhysicsScriptingClasses()
{
    if (s_PhysicsScriptingClasses != nullptr)
        ORVEL_FREE(kMemScriptManager, s_PhysicsScriptingClasses);
    s_PhysicsScriptingClasses = nullptr;
}

PhysicsScriptingClasses* GetPhysicsScriptingClassesPtr()
{
    if (s_PhysicsScriptingClasses == nullptr)
    {
        InitializePhysicsScriptingClasses();
        // Registered once: later fills rebuild the table and clears free it.
        if (!gCallbacksRegistered)
        {
            // Set before the registration, so a nested request could not register the functions
            // twice.
            gCallbacksRegistered = true;
            SetupModuleScriptingClasses(&InitializePhysicsScriptingClasses, &CleanupPhysicsScriptingClasses);
        }
    }
    return s_PhysicsScriptingClasses;
}

PhysicsScriptingClasses& GetPhysicsScriptingClasses()
{
    return *GetPhysicsScriptingClassesPtr();
}
