#pragma once

// The object model as start-up leaves it, for benchmarks of game objects.

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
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
