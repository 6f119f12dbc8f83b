#pragma once

// A fixture with the 2D world state and a settings object in its manager slot.

#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"

class Physics2DWorldTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // Class initialisation of the game-object model (EnsureGameObjectModel)
        // made the state already: the test's own replaces it.
        if (GetPhysicsWorld2D() != nullptr)
            CleanupPhysicsManager2D();
        // The engine's start order: the module's manager, then class initialisation.
        InitializeModule_Physics2D();
        InitializePhysicsManager2D();
        settings = static_cast<Physics2DSettings*>(Produce(Physics2DSettings::GetClassIDStatic()));
        settings->Reset();
        SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, settings);
    }

    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, nullptr);
        CleanupPhysicsManager2D();
        CleanupModule_Physics2D();
        ObjectModelTest::TearDown();
    }

    Physics2DSettings* settings = nullptr;
};
