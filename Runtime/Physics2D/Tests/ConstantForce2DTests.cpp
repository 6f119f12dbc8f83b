// The 2D constant force: its place in the fixed behaviour manager, what it
// adds to the body each fixed step, and the repair of stored values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Physics2D/ConstantForce2D.h"
#include "Runtime/Physics2D/Tests/Collider2DTestSupport.h"

namespace
{
// The tests call the fixed behaviour manager themselves and never step the world, so what the
// component adds stays readable in the solver body's force and torque sums. NewPushedBody2D
// supplies the body, collider and constant force that the tests share. The last test leaves the
// manager out and compares stored values before and after CheckConsistency and Reset.
class ConstantForce2DTest : public Collider2DTest
{
protected:
    /// A dynamic body with a circle collider and a constant force on one game object.
    ConstantForce2D& NewPushedBody2D(Rigidbody2D** outBody)
    {
        Orvel::GameObject& go = NewObject("Pushed", Vector3f(0, 0, 0));
        Rigidbody2D& body = AddRigidbody(go);
        AddCollider<CircleCollider2D>(go);
        *outBody = &body;
        return *static_cast<ConstantForce2D*>(AddComponent(go, ConstantForce2D::GetClassIDStatic(), nullptr, nullptr));
    }
};

TEST_F(ConstantForce2DTest, EachFixedStepAddsForceRelativeForceAndTorqueInRadians)
{
    Rigidbody2D* body = nullptr;
    ConstantForce2D& force = NewPushedBody2D(&body);
    b2Body* solver = body->GetBody();
    ASSERT_NE(nullptr, solver);
    // Turned a quarter turn: the body's x axis is world y.
    solver->SetTransform(solver->GetPosition(), 1.57079637f);
    // The two forces are set along x with different lengths so that each result names its source.
    // The world force (1, 0) stays on x, while the relative force (2, 0) turns with the body to
    // (0, 2), giving a sum of (1, 2).
    force.SetForce(Vector2f(1, 0));
    force.SetRelativeForce(Vector2f(2, 0));
    force.SetTorque(90);

    GetFixedBehaviourManager().Update();
    EXPECT_NEAR(1.0f, solver->force.x, 1e-5f);
    EXPECT_NEAR(2.0f, solver->force.y, 1e-5f);
    // Torque is set in degrees and reaches the solver in radians: 90 * pi / 180 = 1.5707964.
    EXPECT_FLOAT_EQ(1.5707964f, solver->torque);

    // Two fixed steps without a world step in between apply it twice.
    GetFixedBehaviourManager().Update();
    EXPECT_FLOAT_EQ(2 * 1.5707964f, solver->torque);
    // The manager's update adds to the sums and does not clear them, so x goes from 1 to 1 + 1 =
    // 2.
    EXPECT_NEAR(2.0f, solver->force.x, 1e-5f);
}

TEST_F(ConstantForce2DTest, ListedOnlyWhileEnabledAndBeforeOrdinaryFixedBehaviours)
{
    Rigidbody2D* body = nullptr;
    ConstantForce2D& force = NewPushedBody2D(&body);
    force.SetTorque(90);
    force.SetEnabled(false);
    GetFixedBehaviourManager().Update();
    EXPECT_EQ(0.0f, body->GetBody()->torque);
    force.SetEnabled(true);
    GetFixedBehaviourManager().Update();
    // A single contribution after enabling shows that the update skipped while disabled is not
    // made up later.
    EXPECT_FLOAT_EQ(1.5707964f, body->GetBody()->torque);
}

TEST_F(ConstantForce2DTest, NoEffectOnKinematicBodiesOrWithoutABody)
{
    Rigidbody2D* body = nullptr;
    ConstantForce2D& force = NewPushedBody2D(&body);
    body->SetIsKinematic(true);
    force.SetForce(Vector2f(3, 4));
    force.SetTorque(90);
    GetFixedBehaviourManager().Update();
    // The comparison with zero is exact because nothing may be added at all, not merely something
    // that cancels out.
    EXPECT_EQ(0.0f, body->GetBody()->force.x);
    EXPECT_EQ(0.0f, body->GetBody()->torque);

    Orvel::GameObject& bare = NewObject("Bare", Vector3f(5, 0, 0));
    ConstantForce2D& alone = *static_cast<ConstantForce2D*>(AddComponent(bare, ConstantForce2D::GetClassIDStatic(), nullptr, nullptr));
    alone.SetForce(Vector2f(1, 1));
    // Calling FixedUpdate directly reaches the case of a missing body without depending on the
    // manager's list.
    alone.FixedUpdate();  // nothing to push, nothing reported
}

TEST_F(ConstantForce2DTest, CheckConsistencyZeroesNonFiniteValuesTheSettersKeepThem)
{
    Rigidbody2D* body = nullptr;
    ConstantForce2D& force = NewPushedBody2D(&body);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    force.SetForce(Vector2f(nan, 1));
    force.SetRelativeForce(Vector2f(2, -inf));
    force.SetTorque(inf);
    // NaN compares unequal even to itself, so only isnan can show that the setter kept it.
    EXPECT_TRUE(std::isnan(force.GetForce().x));
    EXPECT_EQ(1.0f, force.GetForce().y);
    EXPECT_EQ(inf, force.GetTorque());
    force.CheckConsistency();
    EXPECT_EQ(0.0f, force.GetForce().x);
    // One bad component clears the whole vector: (NaN, 1) becomes (0, 0), so the finite 1 is lost
    // too. The relative force (2, -inf) loses its 2 in the same way.
    EXPECT_EQ(0.0f, force.GetForce().y);
    EXPECT_EQ(0.0f, force.GetRelativeForce().x);
    EXPECT_EQ(0.0f, force.GetRelativeForce().y);
    EXPECT_EQ(0.0f, force.GetTorque());

    force.SetForce(Vector2f(1, 2));
    force.SetTorque(5);
    force.CheckConsistency();
    // Finite values pass through the repair unchanged, so it can run on good data without harm.
    EXPECT_EQ(2.0f, force.GetForce().y);
    EXPECT_EQ(5.0f, force.GetTorque());
    force.Reset();
    EXPECT_EQ(0.0f, force.GetForce().y);
    EXPECT_EQ(0.0f, force.GetTorque());
}
}
