// The distance joint: a rigid rod, a soft spring, and its degenerate and
// tolerance rules.
#include <vector>

#include "Runtime/Physics2D/Tests/SolverJointTestSupport.h"
#include "Runtime/Physics2D/solver/b2DistanceJoint.h"

namespace
{
/// Seconds between the first and the last of the times at which v changes
/// sign from positive to negative, divided by the number of whole periods.
double DistancePeriodFromSignChanges(const std::vector<float>& v, double dt)
{
    std::vector<double> times;
    for (size_t i = 1; i < v.size(); ++i)
    {
        if (v[i - 1] > 0.0f && v[i] <= 0.0f)
            times.push_back(dt * ((double)(i - 1) + v[i - 1] / (double)(v[i - 1] - v[i])));
    }
    if (times.size() < 2)
        return 0.0;
    return (times.back() - times.front()) / (double)(times.size() - 1);
}

/// The solver state of two bodies for calling a joint's operations directly.
struct DistanceSolverState
{
    DistanceSolverState(b2Body* a, b2Body* b, bool warmStarting = true)
    {
        a->islandIndex = 0;
        b->islandIndex = 1;
        positions[0] = {a->sweep.c, a->sweep.a};
        positions[1] = {b->sweep.c, b->sweep.a};
        velocities[0] = {a->linearVelocity, a->angularVelocity};
        velocities[1] = {b->linearVelocity, b->angularVelocity};
        data.step = {1.0f / 60.0f, 60.0f, 1.0f, 8, 3, warmStarting};
        data.positions = positions;
        data.velocities = velocities;
    }
    b2PositionState positions[2];
    b2VelocityState velocities[2];
    b2SolverData data;
};
}

TEST_F(JointKindScenario, J6RigidDistanceJointHoldsItsLengthWhileSwinging)
{
    b2Vec2 pivot(0.0f, 10.0f);
    b2Body* ground = AddStatic(pivot);
    b2Body* bob = AddCircle(pivot + b2Vec2(3.0f, 0.0f), 0.25f);
    b2DistanceJointDef jd;
    jd.Initialize(ground, bob, pivot, bob->GetPosition());
    b2DistanceJoint* joint = Make<b2DistanceJoint>(jd);
    EXPECT_FLOAT_EQ(3.0f, joint->length);
    float lowest = 10.0f;
    for (int i = 0; i < 240; ++i)
    {
        Step(1);
        ASSERT_NEAR(3.0f, b2Distance(joint->GetAnchorA(), joint->GetAnchorB()), 0.01f) << "step " << i;
        lowest = b2Min(lowest, bob->GetPosition().y);
    }
    EXPECT_LT(lowest, 7.1f); // it did swing through the bottom
    EXPECT_EQ(0.0f, joint->GetReactionTorque(60.0f));
}

TEST_F(JointKindScenario, J6SoftDistanceJointOscillatesAtItsFrequency)
{
    b2Vec2 anchor(0.0f, 10.0f);
    b2Body* ground = AddStatic(anchor);
    b2Body* weight = AddCircle(anchor - b2Vec2(0.0f, 2.0f), 0.25f);
    b2DistanceJointDef jd;
    jd.Initialize(ground, weight, anchor, weight->GetPosition());
    jd.frequencyHz = 1.0f;
    jd.dampingRatio = 0.0f;
    world->CreateJoint(&jd);
    std::vector<float> vy;
    for (int i = 0; i < 300; ++i)
    {
        Step(1);
        vy.push_back(weight->GetLinearVelocity().y);
    }
    EXPECT_NEAR(1.0, DistancePeriodFromSignChanges(vy, 1.0 / 60.0), 0.05);
    // It hangs below the rest length, where the spring carries the weight.
    EXPECT_LT(weight->GetPosition().y, 8.0f);
}

TEST_F(JointKindScenario, DistanceAnchorsTooCloseGiveNoDirection)
{
    b2Body* a = AddCircle(b2Vec2(0.0f, 0.0f), 0.5f);
    b2Body* b = AddCircle(b2Vec2(0.004f, 0.0f), 0.5f);
    b->SetLinearVelocity(b2Vec2(3.0f, 1.0f));
    b2DistanceJointDef jd;
    jd.Initialize(a, b, a->GetPosition(), b->GetPosition());
    jd.length = 1.0f;
    b2DistanceJoint* joint = Make<b2DistanceJoint>(jd);
    DistanceSolverState s(a, b);
    joint->InitVelocityConstraints(s.data);
    joint->SolveVelocityConstraints(s.data);
    EXPECT_EQ(0.0f, joint->u.x);
    EXPECT_EQ(0.0f, joint->u.y);
    ExpectVec(b2Vec2(3.0f, 1.0f), s.velocities[1].v, 0.0f);
    ExpectVec(b2Vec2(0.0f, 0.0f), s.velocities[0].v, 0.0f);
}

TEST_F(JointKindScenario, DistancePositionPassRules)
{
    struct Case
    {
        const char* what;
        float frequency;
        float startLength;
        float restLength;
        bool expectOk;
        float expectedMove; // of body B along the rope, per pass
    };
    // Equal masses share the correction: each moves half of the clamped error.
    const Case cases[] = {
        {"soft never corrects", 2.0f, 3.0f, 2.0f, true, 0.0f},
        {"correction clamped", 0.0f, 3.0f, 2.0f, false, -0.1f},
        {"success is strict", 0.0f, 2.005f, 2.0f, false, -0.0025f},
        {"below tolerance", 0.0f, 2.0049f, 2.0f, true, -0.00245f},
    };
    float y = 0.0f;
    for (const Case& c : cases)
    {
        world->SetGravity(b2Vec2(0.0f, 0.0f));
        b2Body* a = AddCircle(b2Vec2(0.0f, y), 0.1f);
        b2Body* b = AddCircle(b2Vec2(c.startLength, y), 0.1f);
        y += 20.0f;
        b2DistanceJointDef jd;
        jd.Initialize(a, b, a->GetPosition(), b->GetPosition());
        jd.length = c.restLength;
        jd.frequencyHz = c.frequency;
        b2DistanceJoint* joint = Make<b2DistanceJoint>(jd);
        DistanceSolverState s(a, b);
        joint->InitVelocityConstraints(s.data);
        bool ok = joint->SolvePositionConstraints(s.data);
        EXPECT_EQ(c.expectOk, ok) << c.what;
        EXPECT_NEAR(c.expectedMove, s.positions[1].c.x - b->sweep.c.x, 1e-6f) << c.what;
    }
}
