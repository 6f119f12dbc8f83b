// Particle gravity through the real 3D physics module: the main module asks
// the registered physics module for the physics manager's gravity and turns
// it into a local-space system's axes, and simulated particles fall along it.

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Settings/TimeManager.h"

namespace
{
class ParticleGravityPhysicsTest : public PhysicsBulletTest
{
protected:
    void SetUp() override
    {
        PhysicsBulletTest::SetUp();
        m_Previous = GetIPhysics();
        SetIPhysics(&m_Module);
        // Simulation steps at the fixed delta of the time manager.
        m_PreviousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        TimeManager* time = NewObject<TimeManager>(TimeManager::GetClassIDStatic());
        time->SetFixedDeltaTime(0.02f);
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_PreviousTime);
        SetIPhysics(m_Previous);
        PhysicsBulletTest::TearDown();
    }

    /// A particle system on a game object turned 90 degrees about z.
    ParticleSystem& NewTurnedSystem()
    {
        Orvel::GameObject& go = NewGameObject("Falling");
        const float half = std::sqrt(0.5f);
        go.GetComponentTransform().SetRotation(Quaternionf(0.0f, 0.0f, half, half));
        return *static_cast<ParticleSystem*>(
            AddComponentUnchecked(go, ClassTraits_ParticleSystem::kClassID, nullptr, nullptr));
    }

private:
    PhysicsModule m_Module;
    IPhysics* m_Previous = nullptr;
    Object* m_PreviousTime = nullptr;
};
}

TEST_F(ParticleGravityPhysicsTest, LocalSystemsTakeThePhysicsManagersGravityInTheirOwnAxes)
{
    manager->SetGravity(Vector3f(0.0f, -6.0f, 0.0f));
    ASSERT_EQ(GetIPhysics()->GetGravity(), Vector3f(0.0f, -6.0f, 0.0f));

    ParticleSystem& system = NewTurnedSystem();
    system.SetSimulationSpace(kSimLocal);
    system.SetGravityModifier(1.0f);
    system.SetStartSpeed(0.0f);
    system.SetStartLifeTime(5.0f);
    system.SetEmissionRate(20.0f);
    system.GetShapeModule().enabled = false;
    system.Simulate(1.0f, true);

    // The system's x axis points along world +y, so world down is its -x.
    const Vector3f local = system.GetInitialModule().GetGravity(system.GetReadOnlyState(), system.GetState());
    EXPECT_NEAR(local.x, -6.0f, 1e-5f);
    EXPECT_NEAR(local.y, 0.0f, 1e-5f);
    EXPECT_NEAR(local.z, 0.0f, 1e-5f);

    // Particles started at rest have fallen along it for their age.
    const ParticleSystemParticles& ps = system.GetParticles();
    ASSERT_GT(ps.array_size(), 5u);
    for (size_t i = 0; i < ps.array_size(); ++i)
    {
        const float age = ps.agePercent[i] / 100.0f / ps.invStartLifetime[i];
        EXPECT_NEAR(ps.velocity[i].x, -6.0f * age, 1e-3f + 1e-3f * age) << i;
        EXPECT_NEAR(ps.velocity[i].y, 0.0f, 1e-4f) << i;
        EXPECT_NEAR(ps.velocity[i].z, 0.0f, 1e-4f) << i;
    }

    // A changed world gravity reaches the next question; world-space systems take it as it is.
    manager->SetGravity(Vector3f(1.0f, -2.0f, 3.0f));
    system.SetSimulationSpace(kSimWorld);
    system.SetGravityModifier(0.5f);
    const Vector3f world = system.GetInitialModule().GetGravity(system.GetReadOnlyState(), system.GetState());
    EXPECT_EQ(world, Vector3f(0.5f, -1.0f, 1.5f));
}
