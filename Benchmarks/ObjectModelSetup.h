#pragma once

// The object model as start-up leaves it, for benchmarks of game objects.

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#if defined(ORVEL_BENCHMARK_ALL_CLASSES)
#include "Runtime/Player/RegisterAllClasses.h"
#endif
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

/// Sets the object model up unless another benchmark did already.
inline void EnsureObjectModelForBenchmarks()
{
    if (Orvel::GetGameObjectManagerPtr() != nullptr)
        return;
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    if (Object::ClassIDToRTTI(ClassTraits_GameObject::kClassID) == nullptr)
    {
        // The program's classes, through the object-model start-up that the
        // test helpers (their shader objects, say) run themselves: they then
        // find it done. A program that links the player registers every class;
        // one that links an area's libraries, the classes its registration
        // installs before main (an area's class registration, or for managed
        // benchmarks the one the build writes from what the program links).
#if defined(ORVEL_BENCHMARK_ALL_CLASSES)
        TestClassRegistration() = &RegisterAllClasses;
#endif
        EnsureObjectModel();
    }
    Orvel::GameObject::InitializeMessageIdentifiers();
    ManagerContextInitializeClasses();
    Object::CallInitializeClass();
    Object::CallPostInitializeClass();
    Orvel::GameObject::InitializeMessageHandlers();
}

/// A first base for benchmark scenes whose members make objects (a shader
/// object, say): it sets the object model up before those members are made, as
/// start-up does before any asset exists. A member made first would find no
/// classes registered but the object model's own, and would leave the full
/// registration skipped.
struct BenchmarkObjectModelStart
{
    BenchmarkObjectModelStart() { EnsureObjectModelForBenchmarks(); }
};

/// A game object named Node with a Transform, not active.
inline Orvel::GameObject* NewBenchmarkGameObject()
{
    Orvel::GameObject* gameObject = static_cast<Orvel::GameObject*>(
        Object::Produce(ClassTraits_GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    gameObject->SetName("Node");
    AddComponentUnchecked(*gameObject, ClassTraits_Transform::kClassID, nullptr, nullptr);
    return gameObject;
}
