#pragma once

// The object model as start-up leaves it, for benchmarks of game objects.

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"

/// Sets the object model up unless another benchmark did already.
inline void EnsureObjectModelForBenchmarks()
{
    if (Orvel::GetGameObjectManagerPtr() != nullptr)
        return;
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    if (Object::ClassIDToRTTI(ClassTraits_GameObject::kClassID) == nullptr)
    {
        RegisterAllClasses();
        Object::InitializeAllClasses();
    }
    Orvel::GameObject::InitializeMessageIdentifiers();
    ManagerContextInitializeClasses();
    Object::CallInitializeClass();
    Object::CallPostInitializeClass();
    Orvel::GameObject::InitializeMessageHandlers();
}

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
