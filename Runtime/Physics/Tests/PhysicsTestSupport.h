#pragma once

// A fixture with physics started on the fake or the Bullet back end, a
// physics manager in its slot, and helpers that build game objects with a
// test box collider and rigid bodies.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/PhysX/Fake/PhysXFake.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"

/// A collider with a box shape (the concrete colliders build theirs the same way).
class TestBoxCollider : public Collider
{
public:
    TestBoxCollider() : Collider(kMemBaseObject, kCreateObjectDefault) {}
    void Create(const Rigidbody* ignoreRigidbody) override
    {
        ++creates;
        Cleanup();
        FinalizeCreate(physx::PxBoxGeometry(halfExtents), ignoreRigidbody);
    }
    void ScaleChanged() override {}
    bool SupportsMaterial() const override { return supportsMaterial; }
    bool SupportsTrigger() const override { return supportsTrigger; }

    physx::PxVec3 halfExtents = physx::PxVec3(0.5f, 0.5f, 0.5f);
    int creates = 0;
    bool supportsMaterial = true;
    bool supportsTrigger = true;
};

/// Starts physics anew for each test, on the fake back end unless the test
/// class asks for Bullet.
class PhysicsTestBase : public GameObjectTest
{
protected:
    explicit PhysicsTestBase(bool fake) : m_Fake(fake) {}

    void SetUp() override
    {
        GameObjectTest::SetUp();
        PhysicsManager::CleanupClass();
        physx::fake::UseFakeBackend(m_Fake);
        PhysicsManager::InitializeClass();
        manager = StartManager();
        physx::fake::ClearCalls();
    }

    void TearDown() override
    {
        GameObjectTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, nullptr);
        PhysicsManager::CleanupClass();
        physx::fake::UseFakeBackend(false);
        physx::fake::FailFoundationCreation(false);
        physx::fake::FailPhysicsCreation(false);
        physx::fake::FailActorCreation(false);
        PhysicsManager::InitializeClass();
    }

    PhysicsManager* StartManager()
    {
        PhysicsManager* made = NewObject<PhysicsManager>(ClassTraits_PhysicsManager::kClassID);
        made->Reset();
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, made);
        made->AwakeFromLoad(kDefaultAwakeFromLoad);
        return made;
    }

    /// A box collider added to the game object (awoken as the engine adds components).
    TestBoxCollider& AddBox(Orvel::GameObject& go)
    {
        TestBoxCollider* collider = static_cast<TestBoxCollider*>(
            Object::AllocateAndAssignInstanceID(ORVEL_NEW(TestBoxCollider, kMemBaseObject)()));
        go.AddComponentInternal(collider);
        return *collider;
    }

    Rigidbody& AddBody(Orvel::GameObject& go)
    {
        return *static_cast<Rigidbody*>(AddComponentUnchecked(go, ClassTraits_Rigidbody::kClassID, nullptr, nullptr));
    }

    /// A script-like component whose supported-message bits the test sets.
    JournalComponent& AddScript(Orvel::GameObject& go, int messages)
    {
        JournalComponent* script = NewJournalComponent("script");
        script->supportedMessages = messages;
        go.AddComponentInternal(script);
        return *script;
    }

    static int CountCalls(const char* name, physx::PxActor* actor)
    {
        int count = 0;
        for (const physx::fake::Call& call : physx::fake::Calls())
            if (call.name == name && call.actor == actor)
                ++count;
        return count;
    }

    static std::vector<std::string> Errors(const LogRecorder& log)
    {
        std::vector<std::string> errors;
        for (const LogRecorder::Entry& entry : log.entries())
            if (entry.mode & kLogModeError)
                errors.push_back(entry.text);
        return errors;
    }

    PhysicsManager* manager = nullptr;

private:
    bool m_Fake;
};

class PhysicsTest : public PhysicsTestBase
{
protected:
    PhysicsTest() : PhysicsTestBase(true) {}
};

class PhysicsBulletTest : public PhysicsTestBase
{
protected:
    PhysicsBulletTest() : PhysicsTestBase(false) {}
};
