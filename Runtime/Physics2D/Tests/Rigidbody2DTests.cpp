// The 2D rigid body: settings, mass, constraints, moves, transforms, root
// motion, forces, collision reports through the step and its serialized form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/RootMotion/RootMotionData.h"
#include "Runtime/Physics2D/Tests/Joint2DTestSupport.h"
#include "Runtime/Physics2D/solver/b2Joint.h"
#include "Runtime/Physics2D/solver/b2World.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"

namespace
{
/// The rigidbody's own transfer under its class's type name, for the safe reader.
struct Rigidbody2DFields
{
    // Borrowed, not owned: the component under test must outlive the read.
    Rigidbody2D* body;
    static const char* GetTypeString() { return "Rigidbody2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        body->Transfer(transfer);
    }
};

// Builds on the joint fixture, whose time, manager and settings the cases below use, and adds
// helpers for bodies without colliders. Many cases write the component's m_ fields directly and
// then rebuild, to reach states the setters would refuse or apply at once.
class Rigidbody2DTest : public Joint2DTest
{
protected:
    // Each case starts in edit mode (the flag's default is play); a case that wants play sets it.
    void SetUp() override
    {
        Joint2DTest::SetUp();
        // Set after the base SetUp, so it holds whatever that one leaves behind.
        SetIsWorldPlaying(false);
    }

    /// A game object at position with a rigidbody and its body, no collider.
    Rigidbody2D& NewBareBody(const char* name, const Vector3f& position, Transform* parent = nullptr)
    {
        // The object is placed before the rigidbody is added, so the solver body is created at
        // that position and no later move is involved.
        Orvel::GameObject& go = NewObject(name, position, parent);
        return AddRigidbody(go);
    }

    /// Rebuilds the body from the current settings.
    static void Rebuild(Rigidbody2D& body)
    {
        // Cleanup() gives up the solver body and Create() makes a new one from the component's
        // fields. Values kept only in the old body are lost, and a b2Body pointer taken before the
        // call must not be used after it.
        body.Cleanup();
        body.Create();
    }

    static int WorldJointCount()
    {
        // Counts the joints of the whole world, not those of one body, so callers compare with a
        // count taken beforehand.
        int count = 0;
        for (b2Joint* joint = GetPhysicsWorld2D()->GetJointList(); joint != nullptr; joint = joint->GetNext())
            ++count;
        return count;
    }

    void NoGravity() { GetPhysicsWorld2D()->SetGravity(b2Vec2(0.0f, 0.0f)); }
};

Quaternionf TurnAboutZ(float degrees)
{
    // A quaternion holds the sine and cosine of half the angle, and 0.017453292 is pi / 180. For
    // 90 degrees the half angle is 0.7854 radians, giving z and w both 0.7071.
    const float half = 0.5f * degrees * 0.017453292f;
    return Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half));
}
}

TEST_F(Rigidbody2DTest, ResetBodyStreamsItsFieldsWithTheTwoAlignments)
{
    Rigidbody2D& body = NewBareBody("Stored", Vector3f(0.0f, 0.0f, 0.0f));
    body.Reset();
    const dynamic_array<uint8_t> bytes = WriteStreamed(body);
    ASSERT_GE(bytes.size(), 28u);
    // Only the last 28 bytes are compared, since what comes before them belongs to the base
    // classes. The 28 are one flag byte with three of padding, four floats (16), four single-byte
    // settings and a four-byte constraints value.
    const uint8_t* tail = bytes.data() + bytes.size() - 28;
    const uint8_t expected[28] = {
        0, 0, 0, 0,                                     // auto mass, three pad bytes
        0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0,             // mass 1, linear drag 0
        0xCD, 0xCC, 0x4C, 0x3D, 0x00, 0x00, 0x80, 0x3F, // angular drag 0.05, gravity scale 1
        0, 0, 1, 0,                                     // kinematic, interpolate, sleeping mode, detection
        0, 0, 0, 0                                      // constraints
    };
    EXPECT_EQ(0, std::memcmp(expected, tail, 28));

    // Both byte orders read back what they wrote.
    body.m_Mass = 2.5f;
    body.m_GravityScale = -3.0f;
    body.m_Constraints = 6;
    body.m_SleepingMode = 2;
    body.m_UseAutoMass = true;
    dynamic_array<uint8_t> plain = WriteStreamed(body);
    dynamic_array<uint8_t> swapped = WriteStreamed<true>(body);
    // Makes sure the second buffer really is in the other byte order. Were the two equal, the
    // swapped read would prove nothing.
    EXPECT_NE(0, std::memcmp(plain.data(), swapped.data(), plain.size()));
    for (int order = 0; order < 2; ++order)
    {
        body.Reset();
        if (order == 0)
            EXPECT_EQ(plain.size(), ReadStreamed(plain, body));
        else
            EXPECT_EQ(swapped.size(), ReadStreamed<true>(swapped, body));
        EXPECT_EQ(2.5f, body.m_Mass) << order;
        EXPECT_EQ(-3.0f, body.m_GravityScale) << order;
        EXPECT_EQ(6, body.m_Constraints) << order;
        EXPECT_EQ(2, body.m_SleepingMode) << order;
        EXPECT_TRUE(body.m_UseAutoMass) << order;
    }

    TypeTree tree;
    GenerateTypeTree(body, &tree);
    EXPECT_EQ(2, tree.Root().GetNode().m_Version);
    std::vector<std::string> names;
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
    {
        const std::string name = field.Name();
        names.push_back(name);
        // The 0x4000 bit is masked out, so the comparisons below look at the remaining flag bits
        // whether or not it is set.
        const uint32_t flags = field.GetNode().m_MetaFlag & ~0x4000u;
        if (name == "m_UseAutoMass" || name == "m_Mass")
        {
            EXPECT_EQ(1u, flags) << name;
        }
        else if (name == "m_Constraints")
        {
            EXPECT_EQ(0x400001u, flags) << name;
        }
        else if (name == "m_Interpolate")
        {
            EXPECT_EQ(std::string("UInt8"), field.Type());
        }
    }
    // Base class fields come first in the tree, so the names are taken from the end. Their order
    // is that of the bytes checked above, and moving a field would change the stored layout.
    const std::vector<std::string> tail10(names.end() - 10, names.end());
    EXPECT_EQ((std::vector<std::string>{"m_UseAutoMass", "m_Mass", "m_LinearDrag", "m_AngularDrag", "m_GravityScale",
                                        "m_IsKinematic", "m_Interpolate", "m_SleepingMode", "m_CollisionDetection",
                                        "m_Constraints"}),
              tail10);
}

TEST_F(Rigidbody2DTest, VersionOneRecordsTurnTheFixedAngleIntoTheRotationBit)
{
    struct Row
    {
        const char* what;
        // Tells whether the record has the field at all, which is not the same as holding false.
        bool stored;
        bool fixedAngle;
        int constraintsRead;
        int before;
        int expected;
    };
    // The old flag becomes bit 4 of the constraints: 3 | 4 is 7, and 7 without bit 4 is 3. In the
    // last row 5 (4 + 1) must survive. Taking a missing field for false would turn it into 1.
    const Row rows[] = {
        {"fixed angle true sets bit 4, keeps the rest", true, true, 3, 0, 7},
        {"fixed angle false clears bit 4", true, false, 7, 0, 3},
        {"no fixed angle leaves bit 4 as read", false, false, 5, 0, 5},
    };
    Rigidbody2D& body = NewBareBody("Old", Vector3f(0.0f, 0.0f, 0.0f));
    for (const Row& row : rows)
    {
        TypeTree stored;
        // The root is stored as version 1, while the current tree has version 2. This is what
        // marks the record as one to convert.
        SetTypeTreeRoot(stored, "Rigidbody2D", "Base", 1);
        AddTypeTreeNode(stored, stored.Root(), "float", "m_Mass", 4, 0);
        AddTypeTreeNode(stored, stored.Root(), "int", "m_Constraints", 4, 0);
        if (row.stored)
            AddTypeTreeNode(stored, stored.Root(), "bool", "m_FixedAngle", 1, 0);
        FinishTypeTree(stored);
        TypeTreeValueWriter writer(stored);
        writer.Set("m_Mass", 3.0f).Set("m_Constraints", row.constraintsRead);
        if (row.stored)
            writer.Set("m_FixedAngle", row.fixedAngle);
        dynamic_array<uint8_t> bytes = writer.Write();
        // Set back for each row, so the constraints left by the row before cannot pass for the
        // result of this read.
        body.m_Constraints = row.before;
        Rigidbody2DFields fields{&body};
        ReadSafe(stored, bytes, fields);
        EXPECT_EQ(row.expected, body.m_Constraints) << row.what;
        EXPECT_EQ(3.0f, body.m_Mass) << row.what;
    }
}

TEST_F(Rigidbody2DTest, ConsistencyReplacesEnumerationsAndClampsNumbers)
{
    Rigidbody2D& body = NewBareBody("Checked", Vector3f(0.0f, 0.0f, 0.0f));
    // Written straight into the fields, as a loaded file could do, since the setters would already
    // correct such values.
    body.m_Interpolate = 3;
    body.m_SleepingMode = 7;
    body.m_CollisionDetection = 2;
    body.m_Mass = 0.0f;
    body.m_GravityScale = -5000000.0f;
    body.m_LinearDrag = std::numeric_limits<float>::quiet_NaN();
    body.m_AngularDrag = 2e7f;
    // Enumerations out of range are replaced by a default, not moved to the nearest legal value:
    // sleeping mode 7 becomes 1, although mode 2 exists. Numbers are clamped: gravity scale
    // -5000000 goes to -1000000 and angular drag 2e7 to 1000000. Mass never goes down to 0 but
    // stops at 0.0001, and a NaN drag, which has no nearest bound, becomes 0.
    body.CheckConsistency();
    EXPECT_EQ(0, body.m_Interpolate);
    EXPECT_EQ(1, body.m_SleepingMode);
    EXPECT_EQ(0, body.m_CollisionDetection);
    EXPECT_EQ(0.0001f, body.m_Mass);
    EXPECT_EQ(-1000000.0f, body.m_GravityScale);
    EXPECT_EQ(0.0f, body.m_LinearDrag);
    EXPECT_EQ(1000000.0f, body.m_AngularDrag);

    // Setters clamp the same way.
    body.SetDrag(-1.0f);
    body.SetGravityScale(3e6f);
    body.SetInertia(0.0f);
    EXPECT_EQ(0.0f, body.GetDrag());
    EXPECT_EQ(1000000.0f, body.GetGravityScale());
    EXPECT_FLOAT_EQ(0.0001f, body.GetInertia());
}

TEST_F(Rigidbody2DTest, SleepingModesDecideSleepingAndTheFirstAwakeState)
{
    Rigidbody2D& body = NewBareBody("Sleepy", Vector3f(0.0f, 0.0f, 0.0f));
    body.m_SleepingMode = kRigidbodyNeverSleep2D;
    // The mode was written to the field alone, so it takes effect only when a body is created from
    // it.
    Rebuild(body);
    EXPECT_FALSE(body.GetBody()->IsSleepingAllowed());
    EXPECT_TRUE(body.IsAwake());

    body.m_SleepingMode = kRigidbodyStartAsleep2D;
    Rebuild(body);
    EXPECT_TRUE(body.GetBody()->IsSleepingAllowed());
    EXPECT_TRUE(body.IsSleeping());

    body.SetSleeping(false);
    body.SetSleepMode(kRigidbodyStartAsleep2D);
    EXPECT_FALSE(body.IsSleeping()) << "mode 2 does not put a living body to sleep";
    // In contrast to starting asleep, forbidding sleep does reach a living body at once, without a
    // rebuild.
    body.SetSleepMode(kRigidbodyNeverSleep2D);
    EXPECT_FALSE(body.GetBody()->IsSleepingAllowed());

    body.Cleanup();
    EXPECT_FALSE(body.IsSleeping()) << "without a body: awake";
    EXPECT_TRUE(body.IsAwake());
}

TEST_F(Rigidbody2DTest, MassComesFromTheComponentOrFromTheColliders)
{
    Orvel::GameObject& go = NewObject("Heavy", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D& body = AddRigidbody(go);
    BoxCollider2D& box = AddCollider<BoxCollider2D>(go);
    box.SetSize(Vector2f(2.0f, 2.0f));

    // Own mass: the component's 1, the 2 x 2 box's inertia (mass 4) scaled by 1/4.
    EXPECT_FLOAT_EQ(1.0f, body.GetBody()->GetMass());
    // A box has the inertia m * (w * w + h * h) / 12, here 4 * 8 / 12 = 2.667. Scaling the mass
    // from 4 down to 1 scales the inertia with it, to 0.667.
    EXPECT_NEAR(4.0f * 8.0f / 12.0f / 4.0f, body.GetInertia(), 1e-4f);

    body.SetUseAutoMass(true);
    box.SetDensity(1.0f);
    // With auto mass on, density times area decides: 1 * 2 * 2 = 4. The stored mass of 1 plays no
    // part while the setting is on.
    EXPECT_NEAR(4.0f, body.GetMass(), 1e-4f);
    {
        // The recorder lives only in this block, so the single entry expected is the one from
        // SetMass(). The refused call must also leave the mass at 4, which is checked after the
        // block.
        LogRecorder log;
        body.SetMass(5.0f);
        ASSERT_EQ(1u, log.entries().size());
        EXPECT_EQ("Mass cannot be set on the rigid-body when it is using auto-mass.", log.entries()[0].text);
        EXPECT_EQ(body.GetInstanceID(), log.entries()[0].instanceID);
        EXPECT_EQ(512, log.entries()[0].mode);
    }
    EXPECT_NEAR(4.0f, body.GetMass(), 1e-4f);

    body.SetUseAutoMass(false);
    body.SetMass(3.0f);
    EXPECT_FLOAT_EQ(3.0f, body.GetBody()->GetMass());
    // Centre and inertia are set after the mass and the colliders, and override what was computed
    // from them.
    body.SetCenterOfMass(Vector2f(0.5f, 0.0f));
    body.SetInertia(7.0f);
    EXPECT_EQ(Vector2f(0.5f, 0.0f), body.GetCenterOfMass());
    EXPECT_FLOAT_EQ(7.0f, body.GetInertia());

    // Without a body nothing is stored.
    Rigidbody2D& bare = NewBareBody("Bare", Vector3f(5.0f, 0.0f, 0.0f));
    bare.Cleanup();
    // Both setters need a body and drop the value without one. After Create() the centre is (0,0)
    // and the inertia 1, so neither call was remembered for later.
    bare.SetCenterOfMass(Vector2f(1.0f, 1.0f));
    bare.SetInertia(9.0f);
    EXPECT_EQ(0.0f, bare.GetInertia());
    bare.Create();
    EXPECT_EQ(Vector2f(0.0f, 0.0f), bare.GetCenterOfMass());
    EXPECT_FLOAT_EQ(1.0f, bare.GetInertia()) << "no fixtures: inertia 1, not the refused 9";
}

TEST_F(Rigidbody2DTest, PositionConstraintsAreWheelJointsToTheGround)
{
    Rigidbody2D& body = NewBareBody("Pinned", Vector3f(2.0f, 3.0f, 0.0f));
    // The world may already hold other joints, so the checks use the difference from this count.
    const int before = WorldJointCount();
    // Each frozen axis costs one joint, so the two flags make two. Together they are the value 3
    // passed again below, which must keep the existing joints instead of making new ones.
    body.SetConstraints(Rigidbody2D::kFreezePositionX | Rigidbody2D::kFreezePositionY);
    EXPECT_EQ(before + 2, WorldJointCount());
    for (b2Joint* joint : {body.GetFreezeJointX(), body.GetFreezeJointY()})
    {
        ASSERT_NE(nullptr, joint);
        EXPECT_EQ(wheelJoint, joint->GetType());
        EXPECT_EQ(GetPhysicsGroundBody2D(), joint->GetBodyA());
        EXPECT_EQ(body.GetBody(), joint->GetBodyB());
        // Colliders without a rigidbody sit on the ground body, as the last tests show. If the
        // joint switched off collisions between its two bodies, a pinned body would stop colliding
        // with them.
        EXPECT_TRUE(joint->GetCollideConnected());
    }
    b2Joint* x = body.GetFreezeJointX();
    body.SetConstraints(3);
    EXPECT_EQ(x, body.GetFreezeJointX()) << "the same value makes none";
    EXPECT_EQ(before + 2, WorldJointCount());

    // The joints hold the body in place against gravity.
    Step(10);
    EXPECT_NEAR(3.0f, body.GetPosition().y, 0.01f);
    // Destroys both joints and clears the pointers, so the local x above no longer points to a
    // live joint.
    body.SetConstraints(0);
    EXPECT_EQ(before, WorldJointCount());
    EXPECT_EQ(nullptr, body.GetFreezeJointX());
    EXPECT_EQ(nullptr, body.GetFreezeJointY());

    body.SetAngularVelocity(45.0f);
    // Rotation is frozen by a setting of the solver body and not by a joint. The spin it already
    // had is stopped as well, or it would be left on a body that may not turn.
    body.SetFreezeRotation(true);
    EXPECT_EQ(0.0f, body.GetAngularVelocity());
    EXPECT_TRUE(body.GetBody()->IsFixedRotation());
    EXPECT_EQ(Rigidbody2D::kFreezeRotation, body.GetConstraints());
}

TEST_F(Rigidbody2DTest, MovePositionDrivesOneStepThenTheBodyGoesOn)
{
    NoGravity();
    Rigidbody2D& body = NewBareBody("Mover", Vector3f(0.0f, 0.0f, 0.0f));
    body.SetDrag(0.5f);
    body.SetVelocity(Vector2f(1.0f, 0.0f));
    body.MovePosition(Vector2f(1.0f, 0.0f));
    // One unit within a step of 0.02 s takes a speed of 1 / 0.02 = 50. The damping is put to 0
    // meanwhile, as drag would slow the body and leave it short of the target.
    EXPECT_NEAR(50.0f, body.GetBody()->GetLinearVelocity().x, 1e-3f);
    EXPECT_EQ(0.0f, body.GetBody()->linearDamping);
    EXPECT_EQ(Vector2f(1.0f, 0.0f), body.GetVelocity()) << "the velocity before the move";
    // While a move is pending the component keeps the real velocity aside, and GetVelocity() and
    // SetVelocity() work on that copy. Writing to the solver body here would spoil the move.
    body.SetVelocity(Vector2f(2.0f, 0.0f));
    EXPECT_NEAR(50.0f, body.GetBody()->GetLinearVelocity().x, 1e-3f) << "only the kept velocity changed";
    body.SetDrag(0.25f);
    EXPECT_EQ(0.0f, body.GetBody()->linearDamping) << "drag waits for the move";

    // The step covers 50 * 0.02 = 1 unit and then ends the move: the kept velocity, changed to 2
    // meanwhile, and the new drag of 0.25 go to the solver body.
    Step();
    EXPECT_NEAR(1.0f, body.GetPosition().x, 1e-4f);
    EXPECT_EQ(Vector2f(2.0f, 0.0f), body.GetVelocity());
    EXPECT_EQ(0.25f, body.GetBody()->linearDamping);
}

TEST_F(Rigidbody2DTest, MoveRotationTurnsTheShortWayAndKeepsTheAngularVelocitySet)
{
    NoGravity();
    Rigidbody2D& body = NewBareBody("Turner", Vector3f(0.0f, 0.0f, 0.0f));
    body.SetRotation(10.0f);
    body.MoveRotation(350.0f);
    // From 10 to 350 degrees is +340, which is taken as -20. In radians that is -0.349, and over
    // 0.02 s it makes about -17.45 per second.
    EXPECT_NEAR(-20.0f * 0.017453292f / 0.02f, body.GetBody()->GetAngularVelocity(), 1e-3f);
    body.SetAngularVelocity(90.0f);
    EXPECT_NEAR(90.0f, body.GetAngularVelocity(), 1e-3f);
    Step();
    // The angle is not wrapped into 0 to 360: 10 - 20 reads as -10, not as the 350 that was asked
    // for. After the step the solver body gets the 90 degrees per second set during the move, as
    // 1.5708 radians, and its angular damping back.
    EXPECT_NEAR(-10.0f, body.GetRotation(), 0.01f);
    EXPECT_NEAR(1.5707963f, body.GetBody()->GetAngularVelocity(), 1e-5f);
    EXPECT_EQ(0.05f, body.GetBody()->angularDamping);
}

TEST_F(Rigidbody2DTest, RotationIsTheTwistAboutZWhateverTheSignOfW)
{
    // s is the sine and also the cosine of 45 degrees. The two quaternions are negatives of each
    // other and so describe the same turn of -90 degrees. A plain 2 * atan2(z, w) gives -90 for
    // the first but 270 for the second, which is why the sign of w must be taken into account.
    const float s = std::sin(0.25f * 3.14159265f);
    for (const Quaternionf& q : {Quaternionf(0.0f, 0.0f, -s, s), Quaternionf(0.0f, 0.0f, s, -s)})
    {
        Rigidbody2D& body = NewBareBody("Turned", Vector3f(0.0f, 0.0f, 0.0f));
        TransformOf(body).SetRotation(q);
        EXPECT_NEAR(-90.0f, body.GetRotation(), 1e-3f) << q.w;
        // The angle is read three ways: from the body after the transform moved it, from a body
        // newly created on that transform, and below from the transform alone once there is no
        // body.
        Rebuild(body);
        EXPECT_NEAR(-90.0f, body.GetRotation(), 1e-3f) << q.w;
        body.Cleanup();
        EXPECT_NEAR(-90.0f, body.GetRotation(), 1e-3f) << "from the transform " << q.w;
    }
}

TEST_F(Rigidbody2DTest, InterpolatedPoseWrittenBackIsNoTeleport)
{
    NoGravity();
    Rigidbody2D& body = NewBareBody("Smooth", Vector3f(0.0f, 0.0f, 0.0f));
    body.SetInterpolation(kRigidbodyInterpolate2D);
    body.SetVelocity(Vector2f(5.0f, 0.0f));
    Step(3);
    // 0.01 s past the last fixed step is halfway to the next. DynamicUpdate() then writes a pose
    // between two steps to the transform, while the body stays where it was stepped. At 0.1 units
    // a step the two are about 0.05 apart.
    time->SetTime(time->GetFixedTime() + 0.01);
    manager->DynamicUpdate();
    ASSERT_TRUE(body.m_MovementState.m_InterpolationSet);
    const Vector3f shown = TransformOf(body).GetPosition();
    const float stepped = body.GetPosition().x;
    ASSERT_GT(std::fabs(shown.x - stepped), 0.01f);

    // Writing the shown pose back with a deviation of 0.00005 still counts as the same pose. If it
    // were taken for a move, the body would be pulled back to the interpolated position, losing
    // part of its step.
    TransformOf(body).SetPosition(shown + Vector3f(0.00005f, 0.0f, 0.0f));
    EXPECT_TRUE(body.m_MovementState.m_InterpolationSet);
    EXPECT_EQ(stepped, body.GetPosition().x) << "the body stays where it was stepped";

    // A clearly different position is a real move: interpolation ends and the body is put there at
    // once.
    TransformOf(body).SetPosition(Vector3f(-4.0f, 1.0f, 0.0f));
    EXPECT_FALSE(body.m_MovementState.m_InterpolationSet);
    EXPECT_EQ(Vector2f(-4.0f, 1.0f), body.GetPosition());
}

TEST_F(Rigidbody2DTest, DuringTheWriteBackKinematicChildrenFollowAndAwakeDynamicOnesDoNot)
{
    Rigidbody2D& parent = NewBareBody("Parent", Vector3f(0.0f, 5.0f, 0.0f));
    // The positions are in world space even with a parent, so both children start level with it at
    // y 5.
    Rigidbody2D& kinematic = NewBareBody("Kinematic", Vector3f(1.0f, 5.0f, 0.0f), &TransformOf(parent));
    kinematic.SetIsKinematic(true);
    Rigidbody2D& dynamic = NewBareBody("Dynamic", Vector3f(-1.0f, 5.0f, 0.0f), &TransformOf(parent));
    // Without gravity of its own, this child can only leave y 5 if the parent's transform drags
    // its body along.
    dynamic.SetGravityScale(0.0f);
    Step(5);
    const float parentY = parent.GetPosition().y;
    // The parent must really have fallen. Otherwise the heights of both children would match
    // without showing anything.
    ASSERT_LT(parentY, 4.99f);
    EXPECT_NEAR(parentY, kinematic.GetPosition().y, 1e-5f) << "the kinematic child's body followed its transform";
    EXPECT_NEAR(5.0f, dynamic.GetPosition().y, 1e-5f) << "the dynamic child keeps its own motion";
}

TEST_F(Rigidbody2DTest, ANonFiniteBodyIsPutBackAtTheOriginAtRest)
{
    Rigidbody2D& body = NewBareBody("Lost", Vector3f(3.0f, 3.0f, 0.0f));
    // Put into the solver body directly, past the component's setter. Only x is bad, but the whole
    // state is replaced: y goes from 3 to 0, and the ordinary spin of 30 is stopped too.
    body.GetBody()->SetLinearVelocity(b2Vec2(std::numeric_limits<float>::quiet_NaN(), 0.0f));
    body.SetAngularVelocity(30.0f);
    Step();
    EXPECT_EQ(Vector2f(0.0f, 0.0f), body.GetPosition());
    EXPECT_EQ(Vector2f(0.0f, 0.0f), body.GetVelocity());
    EXPECT_EQ(0.0f, body.GetAngularVelocity());
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), TransformOf(body).GetPosition());
}

TEST_F(Rigidbody2DTest, ExtrapolationTurnsTheTransformByTheAngularVelocity)
{
    NoGravity();
    Rigidbody2D& body = NewBareBody("Spinner", Vector3f(0.0f, 0.0f, 0.0f));
    body.SetInterpolation(kRigidbodyExtrapolate2D);
    body.SetAngularVelocity(90.0f);
    // Both drags are removed so that the spin is still exactly 90 degrees per second after the two
    // steps.
    body.SetDrag(0.0f);
    body.SetAngularDrag(0.0f);
    Step(2);
    const Quaternionf stepRotation = body.m_MovementState.m_StepRotation;
    time->SetTime(time->GetFixedTime() + 0.03);
    manager->DynamicUpdate();
    const Quaternionf shown = TransformOf(body).GetRotation();
    // 90 degrees per second for 0.03 s is 2.7 degrees, added to the rotation of the last step. The
    // time is longer than a fixed step of 0.02 s, so the turn is not cut off at one step.
    const Quaternionf expected = TurnAboutZ(2.7f) * stepRotation;
    // The absolute value accepts a quaternion and its negative as the same rotation. The dot
    // product changes very little for small angles, so the next check measures the angle itself,
    // with its sign.
    EXPECT_NEAR(1.0f, std::fabs(Dot(expected, shown)), 1e-6f);
    EXPECT_NEAR(2.7f * 0.017453292f, 2.0f * std::atan2(shown.z, shown.w) - 2.0f * std::atan2(stepRotation.z, stepRotation.w),
                1e-4f);
}

TEST_F(Rigidbody2DTest, RootMotionMovesKinematicBodiesAndSteersDynamicOnes)
{
    time->SetDeltaTimeHack(0.02f);
    const float inv = time->GetInvDeltaTime();
    ASSERT_GT(inv, 0.0f);
    const Vector2f gravity = settings->m_Gravity;
    struct Row
    {
        const char* what;
        bool kinematic;
        float gravityWeight;
    };
    for (const Row& row : {Row{"weight 1", false, 1.0f}, Row{"weight 0", false, 0.0f}, Row{"kinematic", true, 0.5f}})
    {
        Rigidbody2D& body = NewBareBody(row.what, Vector3f(1.0f, 2.0f, 0.0f));
        body.SetIsKinematic(row.kinematic);
        body.SetMass(2.0f);
        body.SetGravityScale(1.5f);
        body.SetVelocity(Vector2f(0.0f, -3.0f));
        RootMotionData motion;
        motion.deltaPosition = Vector3f(0.1f, 0.2f, 0.0f);
        motion.targetRotation = TurnAboutZ(30.0f);
        motion.gravityWeight = row.gravityWeight;
        motion.didApply = false;
        MessageData data;
        // The message carries the address of motion, and the handler reports back by setting
        // didApply in it. The record must therefore live until the sends are done.
        data.data = reinterpret_cast<intptr_t>(&motion);
        data.type = 0;
        body.GetGameObject().SendMessageAny(kAnimatorMoveBuiltin, data);
        EXPECT_TRUE(motion.didApply) << row.what;
        b2Body* solver = body.GetBody();
        if (row.kinematic)
        {
            // A kinematic body takes the motion at once, without a step: (1 + 0.1, 2 + 0.2),
            // turned to the target of 30 degrees. The checks after the continue concern velocities
            // and forces, which apply to the dynamic rows.
            EXPECT_NEAR(1.1f, body.GetPosition().x, 1e-5f);
            EXPECT_NEAR(2.2f, body.GetPosition().y, 1e-5f);
            EXPECT_NEAR(30.0f, body.GetRotation(), 1e-3f);
            continue;
        }
        EXPECT_NEAR(0.1f * inv, solver->GetLinearVelocity().x, 1e-3f) << row.what;
        // With weight 1 gravity stays in charge of the vertical speed, so the -3 from before
        // remains. With weight 0 the animation decides, and the speed is 0.2 divided by the frame
        // time.
        const float expectedY = row.gravityWeight == 1.0f ? -3.0f : 0.2f * inv;
        EXPECT_NEAR(expectedY, solver->GetLinearVelocity().y, 1e-3f) << row.what;
        // The force cancels the part of gravity that the weight leaves out. With weight 0, mass 2
        // and scale 1.5 it is -3 * gravity.y, the opposite of the pull on this body. With weight 1
        // it is 0.
        const float counter = -(1.0f - row.gravityWeight) * 2.0f * 1.5f;
        EXPECT_NEAR(counter * gravity.y, solver->force.y, 1e-4f) << row.what;
        EXPECT_NEAR(30.0f * 0.017453292f / 0.02f, solver->GetAngularVelocity(), 1e-3f) << "turning to the target";

        // Already applied: nothing more.
        const b2Vec2 before = solver->GetLinearVelocity();
        // didApply is still true from the first send, and that alone must stop the handler from
        // applying the motion a second time.
        body.GetGameObject().SendMessageAny(kAnimatorMoveBuiltin, data);
        EXPECT_EQ(before.y, solver->GetLinearVelocity().y);
    }
}

TEST_F(Rigidbody2DTest, ForcesActOnDynamicBodiesOnly)
{
    NoGravity();
    Rigidbody2D& kinematic = NewBareBody("Kinematic", Vector3f(0.0f, 0.0f, 0.0f));
    kinematic.SetIsKinematic(true);
    kinematic.AddForce(Vector2f(5.0f, 0.0f), kForceMode2DForce);
    kinematic.AddForce(Vector2f(5.0f, 0.0f), kForceMode2DImpulse);
    EXPECT_EQ(0.0f, kinematic.GetBody()->force.x);
    EXPECT_EQ(Vector2f(0.0f, 0.0f), kinematic.GetVelocity());

    Rigidbody2D& body = NewBareBody("Pushed", Vector3f(3.0f, 0.0f, 0.0f));
    body.SetMass(2.0f);
    // An impulse changes the velocity by impulse / mass, 4 / 2 = 2, without waiting for a step. It
    // leaves nothing in the force sum, as the x force of 1 further down confirms.
    body.AddForce(Vector2f(4.0f, 0.0f), kForceMode2DImpulse);
    EXPECT_NEAR(2.0f, body.GetVelocity().x, 1e-5f) << "an impulse acts at once";
    const Vector2f center = body.GetWorldCenterOfMass();
    // The force acts one unit to the right of the centre, so the torque is 1 * 3 - 0 * 0 = 3. No
    // step is made in this test, so forces and torques add up: the later torque of 2 brings the
    // sum to 5.
    body.AddForceAtPosition(Vector2f(0.0f, 3.0f), center + Vector2f(1.0f, 0.0f), kForceMode2DForce);
    EXPECT_NEAR(3.0f, body.GetBody()->torque, 1e-5f) << "(p - c) x F";
    EXPECT_NEAR(3.0f, body.GetBody()->force.y, 1e-5f);
    // The body is not turned, so its own x axis is also the world's.
    body.AddRelativeForce(Vector2f(1.0f, 0.0f), kForceMode2DForce);
    EXPECT_NEAR(1.0f, body.GetBody()->force.x, 1e-5f);
    body.AddTorque(2.0f, kForceMode2DForce);
    EXPECT_NEAR(5.0f, body.GetBody()->torque, 1e-5f);

    // Point velocity: v + w x (p - c).
    body.SetAngularVelocity(57.29578f);
    const Vector2f v = body.GetPointVelocity(center + Vector2f(0.0f, 1.0f));
    EXPECT_NEAR(2.0f - 1.0f, v.x, 1e-4f);
}

TEST_F(Rigidbody2DTest, CollisionEnterCarriesTheVelocityOfItsStep)
{
    Orvel::GameObject& floor = NewObject("Floor", Vector3f(0.0f, 0.0f, 0.0f));
    AddCollider<BoxCollider2D>(floor).SetSize(Vector2f(10.0f, 1.0f));
    Orvel::GameObject& go = NewObject("Falling", Vector3f(0.0f, 3.0f, 0.0f));
    Rigidbody2D& body = AddRigidbody(go);
    AddCollider<BoxCollider2D>(go);
    Vector2f velocity(0.0f, 0.0f);
    const HeardMessage2D* enter = nullptr;
    // The limit makes a missing report fail at the assertion below instead of looping for ever. No
    // step follows once the message is found, so the pointer into the list of heard messages is
    // still good when it is used.
    for (int step = 0; step < 200 && enter == nullptr; ++step)
    {
        Step();
        // Read right after each step, so when the loop ends this is the velocity from the very
        // step that sent the message.
        velocity = body.GetVelocity();
        for (const HeardMessage2D& heard : HeardMessages2D())
            if (heard.message == "OnCollisionEnter2D" && heard.receiver == "Falling")
                enter = &heard;
    }
    ASSERT_NE(nullptr, enter);
    ASSERT_LT(velocity.y, -1.0f) << "the velocity of the step it began touching";
    // As the receiver sees it: the record's value, negated for a flipped side.
    const float sign = enter->flipped ? -1.0f : 1.0f;
    const Vector2f relative = enter->copy.m_RelativeVelocity * sign;
    EXPECT_NEAR(velocity.y, relative.y, 1e-4f) << "the falling box's own velocity against the static floor";
    EXPECT_NEAR(0.0f, relative.x, 1e-4f);
}

TEST_F(Rigidbody2DTest, DestroyingTheBodyHandsItsCollidersOnAndClonesRebuildTheirs)
{
    Orvel::GameObject& root = NewObject("Root", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D& rootBody = AddRigidbody(root);
    Orvel::GameObject& child = NewObject("Child", Vector3f(1.0f, 0.0f, 0.0f), &root.GetComponentTransform());
    Rigidbody2D& childBody = AddRigidbody(child);
    CircleCollider2D& circle = AddCollider<CircleCollider2D>(child);
    ASSERT_EQ(childBody.GetBody(), circle.GetAttachedBody());
    // Only the component is destroyed; its object and collider stay. The circle then goes to the
    // nearest body further up, the root's, and once that is gone too, to the ground body.
    DestroyObjectHighLevel(&childBody, true);
    EXPECT_EQ(rootBody.GetBody(), circle.GetAttachedBody()) << "onto the parent's body";
    DestroyObjectHighLevel(&rootBody, true);
    EXPECT_EQ(GetPhysicsGroundBody2D(), circle.GetAttachedBody()) << "onto the ground body";

    Orvel::GameObject& clone = NewObject("Clone", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D& body = AddRigidbody(clone);
    CircleCollider2D& enabled = AddCollider<CircleCollider2D>(clone);
    BoxCollider2D& disabled = AddCollider<BoxCollider2D>(clone);
    disabled.SetEnabled(false);
    // A mark on the fixture that only a re-creation removes.
    enabled.GetShape(0)->friction = 123.0f;
    // Awakening in this mode makes the body's colliders build their shapes anew. The disabled box
    // must not gain a shape from it.
    body.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    ASSERT_EQ(1, enabled.GetShapeCount());
    EXPECT_NE(123.0f, enabled.GetShape(0)->friction) << "re-created";
    EXPECT_EQ(0, disabled.GetShapeCount());
}

TEST_F(Rigidbody2DTest, KinematicSwitchAndSimulatedFlag)
{
    NoGravity();
    Rigidbody2D& body = NewBareBody("Switch", Vector3f(0.0f, 0.0f, 0.0f));
    body.SetVelocity(Vector2f(1.0f, 2.0f));
    body.SetAngularVelocity(30.0f);
    body.SetIsKinematic(true);
    EXPECT_EQ(b2_kinematicBody, body.GetBody()->GetType());
    EXPECT_EQ(Vector2f(0.0f, 0.0f), body.GetVelocity());
    EXPECT_EQ(0.0f, body.GetAngularVelocity());

    // While a move is pending the kept velocities are the ones zeroed.
    body.SetIsKinematic(false);
    body.SetVelocity(Vector2f(3.0f, 0.0f));
    body.MovePosition(Vector2f(1.0f, 0.0f));
    body.SetIsKinematic(true);
    // The velocity reported is the kept one, now zero, while the solver body still runs at 50 to
    // finish the move. After the step the kept zero takes over, so the body does not drift on.
    EXPECT_EQ(Vector2f(0.0f, 0.0f), body.GetVelocity());
    EXPECT_NEAR(50.0f, body.GetBody()->GetLinearVelocity().x, 1e-3f) << "the move still drives the body";
    Step();
    EXPECT_EQ(Vector2f(0.0f, 0.0f), body.GetVelocity());

    EXPECT_TRUE(body.GetSimulated());
    // The flag lives in the solver body and not in the component, so a rebuild loses it.
    body.SetSimulated(false);
    EXPECT_FALSE(body.GetSimulated());
    Rebuild(body);
    EXPECT_TRUE(body.GetSimulated()) << "a new body starts simulated";
}

TEST_F(Rigidbody2DTest, ABodyAddedAfterItsCollidersTakesThemOver)
{
    Orvel::GameObject& go = NewObject("Late", Vector3f(0.0f, 0.0f, 0.0f));
    CircleCollider2D& circle = AddCollider<CircleCollider2D>(go);
    // Without a rigidbody the circle belongs to the ground body. Adding one later must move it
    // over without touching the collider itself.
    ASSERT_EQ(GetPhysicsGroundBody2D(), circle.GetAttachedBody());
    Rigidbody2D& body = AddRigidbody(go);
    EXPECT_EQ(body.GetBody(), circle.GetAttachedBody());
    dynamic_array<Collider2D*> attached(kMemTempAlloc);
    EXPECT_EQ(1, body.GetAttachedColliders(attached));
    // Null is a legal argument here and touches nothing.
    EXPECT_TRUE(body.IsTouching(nullptr) == false);
}

TEST_F(Rigidbody2DTest, ALayerChangeWakesTheBody)
{
    Rigidbody2D& body = NewBareBody("Layered", Vector3f(0.0f, 0.0f, 0.0f));
    body.SetSleeping(true);
    // The body has to be asleep first, or finding it awake after the layer change would prove
    // nothing.
    ASSERT_TRUE(body.IsSleeping());
    body.GetGameObject().SetLayer(5);
    EXPECT_FALSE(body.IsSleeping());
}
