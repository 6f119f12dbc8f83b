// Particle world collisions against the real 3D physics layer's batched
// queries: particles dropped onto a static box rebound at the bounce
// fraction of their incoming speed.

#include <gtest/gtest.h>

#include "Runtime/Objects/Transform.h"
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Settings/ModuleInterfaces.h"

namespace
{
class ParticleWorldCollisionTest : public PhysicsBulletTest
{
};
}

TEST_F(ParticleWorldCollisionTest, DroppedParticlesReboundAtTheBounceFractionOffAStaticBox)
{
    Orvel::GameObject& go = NewGameObject("Box");
    go.GetComponentTransform().SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
    AddBox(go); // top face at y = 0.5
    ASSERT_NE(nullptr, GetRaycastInterface());

    ParticleSystemReadOnlyState ro;
    ro.moveWithTransform = false;
    ParticleSystemState state;
    CollisionModule collision;
    collision.enabled = true;
    collision.type = 1;
    collision.m_Bounce.scalar = 0.5f;
    collision.m_Bounce.BuildCurves();
    ParticleSystemParticles ps;
    const int count = 9;
    ps.array_resize(count);
    for (int i = 0; i < count; ++i)
    {
        // Falling at 2 to 10 units a second; each step of 0.1 s ends inside the box.
        const float speed = 2.0f + (float)i;
        ps.position[i] = Vector3f(-0.4f + 0.1f * (float)i, 0.45f, 0.1f);
        ps.velocity[i] = Vector3f(0.0f, -speed, 0.0f);
        ps.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
        ps.size[i] = 0.1f;
        ps.agePercent[i] = 10.0f;
        ps.invStartLifetime[i] = 1.0f;
    }
    state.rayBudget = count;
    collision.Update(ro, state, ps, 0, 0.1f);
    ASSERT_EQ((size_t)count, ps.array_size());
    for (int i = 0; i < count; ++i)
    {
        const float incoming = 2.0f + (float)i;
        EXPECT_NEAR(0.5f * incoming, ps.velocity[i].y, 0.02f * 0.5f * incoming) << i;
        EXPECT_NEAR(0.0f, ps.velocity[i].x, 0.02f * incoming) << i;
        EXPECT_GT(ps.position[i].y, 0.5f) << i; // back above the top face
    }
}
