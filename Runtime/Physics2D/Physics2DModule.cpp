// The module functions of 2D physics: the manager exists from module
// initialisation until module clean-up.

#include <new>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Physics2D/Physics2DManager.h"

void InitializeModule_Physics2D()
{
    void* memory = ORVEL_MALLOC_ALIGNED(kMemPhysics2D, sizeof(Physics2DManager), 16);
    SetIPhysics2D(new (memory) Physics2DManager());
}

void CleanupModule_Physics2D()
{
    IPhysics2D* manager = GetIPhysics2D();
    if (manager != nullptr)
    {
        manager->~IPhysics2D();
        ORVEL_FREE(kMemPhysics2D, manager);
    }
    SetIPhysics2D(nullptr);
}
