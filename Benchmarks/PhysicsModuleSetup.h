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
#include "Runtime/Physics2D/Rigidbody2D.h"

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
