#pragma once

// The object model with the particle system's classes, started once per
// process for the particle fuzz entries: the seed writer and the fuzz entry
// both ask for it when a replay runs them one after the other.

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"

/// The mesh and mesh renderer that mesh shapes emit from, with the renderer base.
inline ORVEL_DEFINE_CLASS_REGISTRATION(RegisterParticleFuzzMeshClasses, 25, 43, 23)

inline bool StartParticleFuzzObjects()
{
    FuzzEntrySupport::InitializeFuzzEntry();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterObjectModelClasses();
    RegisterParticleFuzzMeshClasses();
    RegisterModuleClasses_ParticleSystem();
    Object::InitializeAllClasses();
    Orvel::GameObject::InitializeMessageIdentifiers();
    ManagerContextInitializeClasses();
    Object::CallInitializeClass();
    Object::CallPostInitializeClass();
    Orvel::GameObject::InitializeMessageHandlers();
    return true;
}

inline bool InitializeParticleFuzzObjects()
{
    static const bool started = StartParticleFuzzObjects();
    return started;
}
