#pragma once

// The object model as start-up leaves it, for benchmarks of game objects.

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Player/RegisterAllClasses.h"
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
        // Every class, through the object-model start-up that the test helpers
        // (their shader objects, say) run themselves: they then find it done.
        TestClassRegistration() = &RegisterAllClasses;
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
