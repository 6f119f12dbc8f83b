// The area and point effectors: directions, targets, falloff, drag on the
// kinds of body, the repair of stored values and the older stored forms.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Physics2D/Tests/Effector2DTestSupport.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// The tests step the world to get a contact, clear the body's force and torque, and then call
// ContactUpdateCallback themselves. What they read is therefore the result of one update with a
// known time step.
class AreaPointEffector2DTest : public Effector2DTest
{
protected:
    /// A static trigger area of size 4 at the origin, its effector and one ball inside, touching after one step.
    template<class T>
    T& EffectorWithBall(Rigidbody2D** outBall, const Vector3f& ballAt = Vector3f(0, 0, 0), float areaSize = 4.0f)
    {
        BoxCollider2D& area = EffectorBox("Area", Vector3f(0, 0, 0), Vector2f(areaSize, areaSize));
        T& effector = AddEffector<T>(area);
        *outBall = &Ball("Ball", ballAt);
        Step();
        return effector;
    }

    // Applied forces add up in the body, so without this a second callback would be measured
    // together with the first.
    static void ClearAccumulators(b2Body* body)
    {
        body->force = b2Vec2(0, 0);
        body->torque = 0.0f;
    }
};
}

TEST_F(AreaPointEffector2DTest, AreaForceFollowsTheEffectorRotationEitherSignOfW)
{
    Rigidbody2D* ball = nullptr;
    AreaEffector2D& effector = EffectorWithBall<AreaEffector2D>(&ball);
    ASSERT_EQ(1u, effector.m_EffectorContacts.size());
    Transform& transform = effector.GetGameObject().GetComponentTransform();
    // This is the sine and cosine of 45 degrees, so (0, 0, h, h) is a quarter turn about z.
    // Negating all components gives the same rotation, hence the force must point along +y for
    // both signs; an angle taken from z alone would fail for one of them.
    const float h = 0.70710677f;
    for (float sign : {1.0f, -1.0f})
    {
        // Turning the static collider makes its contacts again in the next step.
        transform.SetRotation(Quaternionf(0, 0, sign * h, sign * h));
        Step();
        ASSERT_EQ(1u, effector.m_EffectorContacts.size());
        ClearAccumulators(ball->GetBody());
        effector.ContactUpdateCallback(0.02f);
        EXPECT_NEAR(0.0f, ball->GetBody()->force.x, 1e-5f) << sign;
        EXPECT_NEAR(10.0f, ball->GetBody()->force.y, 1e-5f) << sign;
        EXPECT_EQ(0.0f, ball->GetBody()->torque);
    }
    // The global angle ignores the rotation.
    effector.SetUseGlobalAngle(true);
    // The object is still turned by 90 degrees here, so a force along +x shows that the rotation
    // is left out.
    ClearAccumulators(ball->GetBody());
    effector.ContactUpdateCallback(0.02f);
    EXPECT_NEAR(10.0f, ball->GetBody()->force.x, 1e-5f);
}

TEST_F(AreaPointEffector2DTest, TwoTouchingCollidersGetTheForceTwiceAndAColliderTargetAddsTorque)
{
    Rigidbody2D* ball = nullptr;
    AreaEffector2D& effector = EffectorWithBall<AreaEffector2D>(&ball);
    effector.SetUseGlobalAngle(true);
    BoxCollider2D& second = AddCollider<BoxCollider2D>(ball->GetGameObject());
    second.SetOffset(Vector2f(0, 1));
    Step();
    // The effector lists one contact for each collider and applies its force once for each
    // contact, so the single body receives 2 * 10 = 20.
    ASSERT_EQ(2u, effector.m_EffectorContacts.size());
    ClearAccumulators(ball->GetBody());
    effector.ContactUpdateCallback(0.02f);
    EXPECT_NEAR(20.0f, ball->GetBody()->force.x, 1e-4f);
    EXPECT_EQ(0.0f, ball->GetBody()->torque);

    // At each collider's box centre (the circle's and the box's, one unit
    // above it), neither of which is the centre of mass: a torque as well.
    effector.SetForceTarget(kEffectorSelectionCollider2D);
    ClearAccumulators(ball->GetBody());
    effector.ContactUpdateCallback(0.02f);
    const b2Vec2 centre = ball->GetBody()->GetWorldCenter();
    const b2Vec2 origin = ball->GetBody()->GetTransform().p;
    // A force (10, 0) at height r above the centre of mass gives the torque -r * 10, summed here
    // over the two colliders. If the centre of mass lay 0.5 above the origin, the terms would be 5
    // and -5 and cancel out.
    const float expected = -((origin.y - centre.y) * 10.0f) - ((origin.y + 1.0f - centre.y) * 10.0f);
    EXPECT_NEAR(20.0f, ball->GetBody()->force.x, 1e-4f);
    // Guards the test itself: with an expected torque near zero, the next check would also pass if
    // no torque were applied.
    EXPECT_GT(std::fabs(expected), 0.1f);
    EXPECT_NEAR(expected, ball->GetBody()->torque, 1e-4f);
}

TEST_F(AreaPointEffector2DTest, DragDampsKinematicBodiesWithoutForceAndSparesFixedRotation)
{
    Rigidbody2D* ball = nullptr;
    AreaEffector2D& effector = EffectorWithBall<AreaEffector2D>(&ball);
    effector.SetDrag(1.0f);
    effector.SetAngularDrag(1.0f);
    b2Body* body = ball->GetBody();
    body->SetType(b2_kinematicBody);
    // The step and the assertion after it establish that the effector has its contact after the
    // change of type; without one the callback would have no body to damp.
    Step();
    ASSERT_EQ(1u, effector.m_EffectorContacts.size());
    // The speeds are chosen to divide evenly: 1.02 / (1 + 0.02 * 1) = 1 and 2.04 / 1.02 = 2.
    // Damping by the factor (1 - 0.02) would give 0.9996, which the tolerance rejects.
    body->linearVelocity = b2Vec2(1.02f, 0);
    body->angularVelocity = 2.04f;
    ClearAccumulators(body);
    effector.ContactUpdateCallback(0.02f);
    EXPECT_NEAR(1.0f, body->linearVelocity.x, 1e-6f);
    EXPECT_NEAR(2.0f, body->angularVelocity, 1e-6f);
    EXPECT_EQ(0.0f, body->force.x);
    EXPECT_EQ(0.0f, body->force.y);

    body->SetType(b2_dynamicBody);
    body->SetFixedRotation(true);
    body->angularVelocity = 3.0f;
    effector.ContactUpdateCallback(0.02f);
    EXPECT_EQ(3.0f, body->angularVelocity);
}

TEST_F(AreaPointEffector2DTest, PointForceByModeAndDistance)
{
    Rigidbody2D* ball = nullptr;
    // An area of size 12 reaches 6 units each way and so holds the ball at (3, 4). Its distance is
    // 5 and its direction (0.6, 0.8), so a pull of 10 towards the origin is (-6, -8), not reduced
    // by distance.
    PointEffector2D& effector = EffectorWithBall<PointEffector2D>(&ball, Vector3f(3, 4, 0), 12.0f);
    ASSERT_EQ(1u, effector.m_EffectorContacts.size());
    b2Body* body = ball->GetBody();
    ClearAccumulators(body);
    effector.ContactUpdateCallback(0.02f);
    EXPECT_NEAR(-6.0f, body->force.x, 1e-5f);
    EXPECT_NEAR(-8.0f, body->force.y, 1e-5f);

    struct FalloffCase
    {
        int mode;
        float distance;
        float expected;
    };
    // At distance 2 the magnitude 10 becomes 10 / 4 = 2.5 when inverse squared, 10 / 2 = 5 when
    // inverse linear, and stays 10 when constant.
    const FalloffCase cases[] = {
        {kEffectorForceModeInverseSquared2D, 0.5f, 10.0f},  // scaled distance raised to 1
        {kEffectorForceModeInverseSquared2D, 2.0f, 2.5f},
        {kEffectorForceModeInverseLinear2D, 2.0f, 5.0f},
        {kEffectorForceModeConstant2D, 2.0f, 10.0f},
        {kEffectorForceModeInverseSquared2D, 0.0f, 0.0f},   // at the source: no direction, no force
    };
    // A positive magnitude pushes away from the source, so the expected forces along x are
    // positive, unlike the pull above.
    effector.SetForceMagnitude(10.0f);
    for (const FalloffCase& c : cases)
    {
        effector.SetForceMode(c.mode);
        // No step runs between the rows; the callback works from the position the body has at that
        // moment.
        body->SetTransform(b2Vec2(c.distance, 0), 0.0f);
        ClearAccumulators(body);
        effector.ContactUpdateCallback(0.02f);
        EXPECT_NEAR(c.expected, body->force.x, 1e-5f) << c.mode << " at " << c.distance;
        EXPECT_EQ(0.0f, body->force.y);
    }
}

TEST_F(AreaPointEffector2DTest, CheckConsistencyRepairsStoredBytesTheSettersStoreThem)
{
    Rigidbody2D* ball = nullptr;
    PointEffector2D& point = EffectorWithBall<PointEffector2D>(&ball);
    // These setters keep values outside the range, and the repair waits for CheckConsistency. The
    // fallbacks differ: mode 5 ends as 2, while source 3 and target 2 end as 0.
    point.SetForceMode(5);
    point.SetForceSource(3);
    point.SetForceTarget(2);
    EXPECT_EQ(5, point.GetForceMode());
    EXPECT_EQ(3, point.GetForceSource());
    // Written straight to the members, so that no setter can adjust the values before
    // CheckConsistency sees them.
    point.m_DistanceScale = 0.0f;
    point.m_Drag = -1.0f;
    point.CheckConsistency();
    EXPECT_EQ(2, point.GetForceMode());
    EXPECT_EQ(0, point.GetForceSource());
    EXPECT_EQ(0, point.GetForceTarget());
    EXPECT_FLOAT_EQ(0.0001f, point.GetDistanceScale());
    EXPECT_EQ(0.0f, point.GetDrag());

    AreaEffector2D& area = AddEffector<AreaEffector2D>(EffectorBox("Other", Vector3f(40, 0, 0), Vector2f(1, 1)));
    area.SetForceTarget(7);
    EXPECT_EQ(7, area.GetForceTarget());
    // The angle is clamped and not wrapped: 720 gives 359.9999, where wrapping would give 0.
    // Unlike the target, the angle and the magnitude are limited in the setter itself.
    area.SetForceAngle(720.0f);
    EXPECT_FLOAT_EQ(359.9999f, area.GetForceAngle());
    area.SetForceMagnitude(-5e6f);
    EXPECT_EQ(-1e6f, area.GetForceMagnitude());
    area.CheckConsistency();
    EXPECT_EQ(0, area.GetForceTarget());
}

namespace
{
/// The area effector's own transfer under its class's type name, for the safe reader.
struct StoredAreaEffectorFields2D
{
    AreaEffector2D* effector;
    static const char* GetTypeString() { return "AreaEffector2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Calls the effector's own Transfer, so the test covers the conversions made there and not
        // a copy of its field list.
        effector->Transfer(transfer);
    }
};
}

TEST_F(AreaPointEffector2DTest, OldStoredFormsMaskVersionOneAndTheAreaAngleName)
{
    AreaEffector2D::InitializeClass();
    AreaEffector2D& area = AddEffector<AreaEffector2D>(EffectorBox("Stored", Vector3f(0, 0, 0), Vector2f(1, 1)));
    struct MaskRow
    {
        uint32_t stored;
        uint32_t expected;
    };
    // The two rows cover both outcomes for an old mask: 0x20 comes back with its upper sixteen
    // bits set, 0x10 comes back unchanged.
    const MaskRow rows[] = {{0x20u, 0xFFFF0020u}, {0x10u, 0x10u}};
    for (const MaskRow& row : rows)
    {
        TypeTree stored;
        SetTypeTreeRoot(stored, "AreaEffector2D", "Base", 1);
        TypeTreeIterator mask = AddTypeTreeNode(stored, stored.Root(), "BitField", "m_ColliderMask", -1, 0, false, 1);
        AddTypeTreeNode(stored, mask, "unsigned int", "m_Bits", 4, 0);
        // The angle is stored under its old name, and the tree has no field for the global angle
        // flag.
        AddTypeTreeNode(stored, stored.Root(), "float", "m_ForceDirection", 4, 0);
        FinishTypeTree(stored);
        TypeTreeValueWriter writer(stored);
        writer.Set("m_ColliderMask.m_Bits", (int64_t)row.stored).Set("m_ForceDirection", 45.0f);
        dynamic_array<uint8_t> bytes = writer.Write();
        // Both members are set back to values the read must change, so the second row cannot pass
        // on what the first one left behind.
        area.m_UseGlobalAngle = false;
        area.m_ForceAngle = 0.0f;
        StoredAreaEffectorFields2D fields{&area};
        ReadSafe(stored, bytes, fields);
        EXPECT_EQ(row.expected, area.m_ColliderMask.m_Bits) << row.stored;
        EXPECT_EQ(45.0f, area.GetForceAngle());
        // No such flag was stored: reading the angle under its old name is what turns the global
        // angle on.
        EXPECT_TRUE(area.GetUseGlobalAngle());
    }
}
