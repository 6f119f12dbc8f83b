#pragma once

// The object model with the classes of the 3D and 2D physics modules, for the
// physics benchmarks.
//
// The benchmark program installs no module table (the player does), so the
// object model it builds (EnsureObjectModelForBenchmarks) holds the core
// classes only. The physics modules' classes are added to it here; added to a
// model already built, they come without their message handlers, which none of
// the physics benchmarks times (the fixed steps turn the transform messages
// off while they write poses back).

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Settings/TimeManager.h"

/// Adds a module's classes to the benchmarks' object model unless the class
/// probeClassID is there already; true when they were added now.
inline bool EnsureModuleClassesForBenchmarks(void (*registerModuleClasses)(), int probeClassID)
{
    EnsureObjectModelForBenchmarks();
    if (Object::ClassIDToRTTI(probeClassID) != nullptr)
        return false;
    registerModuleClasses();
    Object::InitializeAllClasses();
    return true;
}

/// The object model with the 3D physics classes, and the physics engine started.
inline void EnsurePhysicsObjectModelForBenchmarks()
{
    if (EnsureModuleClassesForBenchmarks(&RegisterModuleClasses_Physics, ClassTraits_PhysicsManager::kClassID))
        PhysicsManager::InitializeClass();
}

/// The object model with the 2D physics classes (the benchmarks make their own 2D world state).
inline void EnsurePhysics2DObjectModelForBenchmarks()
{
    EnsureModuleClassesForBenchmarks(&RegisterModuleClasses_Physics2D, ClassTraits_Rigidbody2D::kClassID);
}

/// A physics manager of its own in the manager slot while it lives, made,
/// reset and awoken as the player's is; the manager before it goes back into
/// the slot afterwards. Declare it before what lives in its scene, so that
/// the scene goes first.
struct BenchmarkPhysicsManager
{
    PhysicsManager* manager = nullptr;
    Object* previous = nullptr;

    BenchmarkPhysicsManager()
    {
        EnsurePhysicsObjectModelForBenchmarks();
        previous = GetManagerPtrFromContext(ManagerContext::kPhysicsManager);
        manager = static_cast<PhysicsManager*>(
            Object::Produce(ClassTraits_PhysicsManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        manager->Reset();
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, manager);
        manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
    ~BenchmarkPhysicsManager()
    {
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, previous);
        manager->MainThreadCleanup();
        DestroySingleObject(manager);
    }
    BenchmarkPhysicsManager(const BenchmarkPhysicsManager&) = delete;
    BenchmarkPhysicsManager& operator=(const BenchmarkPhysicsManager&) = delete;
};

/// A time manager with the fixed step in its slot while it lives; the one
/// before it goes back afterwards.
struct BenchmarkTimeManager
{
    TimeManager* time = nullptr;
    Object* previous = nullptr;

    explicit BenchmarkTimeManager(float fixedDeltaTime)
    {
        previous = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        time = static_cast<TimeManager*>(
            Object::Produce(ClassTraits_TimeManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        time->SetFixedDeltaTime(fixedDeltaTime);
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    }
    ~BenchmarkTimeManager()
    {
        SetManagerPtrInContext(ManagerContext::kTimeManager, previous);
        DestroySingleObject(time);
    }
    BenchmarkTimeManager(const BenchmarkTimeManager&) = delete;
    BenchmarkTimeManager& operator=(const BenchmarkTimeManager&) = delete;
};
