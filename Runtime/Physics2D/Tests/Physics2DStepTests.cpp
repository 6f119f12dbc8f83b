// The 2D simulation step: update lists, the pose write-back with its rotation
// rule, interpolation and extrapolation, joint breaks and the per-class
// transform messages.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2Joint.h"
#include "Runtime/Physics2D/solver/b2World.h"
#include "Runtime/Settings/TimeManager.h"

namespace
{
// These tests drive the 2D physics manager by hand: FixedUpdate advances the solver and writes
// poses back to transforms, and DynamicUpdate places bodies between or beyond steps according to
// frame time. The fixture supplies a time manager with a 0.02 second step, and NewBody supplies
// the rigidbodies whose transforms are compared with their solver bodies. Blending needs two fixed
// steps first, and the frame time must be set relative to the latest fixed time before
// DynamicUpdate. The rotation and joint break rules are checked separately as plain tables,
// without a world.
const float kStepPi = 3.14159265f;

// Builds a quaternion from half the angle. The axis must have unit length, or the result is not a
// rotation. A quarter turn about Z gives (0, 0, 0.7071, 0.7071).
Quaternionf StepAboutAxis(const Vector3f& axis, float radians)
{
    const float s = std::sin(radians * 0.5f);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(radians * 0.5f));
}

/// Same rotation (q and -q are one rotation).
void ExpectSameRotation(const Quaternionf& expected, const Quaternionf& actual, float tolerance = 1e-5f)
{
    // For unit quaternions the size of this product is the cosine of half the angle between them.
    // The cosine is flat near 1, so the default tolerance of 1e-5 still accepts a difference of
    // about half a degree.
    const float dot = expected.x * actual.x + expected.y * actual.y + expected.z * actual.z + expected.w * actual.w;
    EXPECT_NEAR(1.0f, std::fabs(dot), tolerance) << "expected (" << expected.x << ", " << expected.y << ", "
                                                 << expected.z << ", " << expected.w << ") got (" << actual.x
                                                 << ", " << actual.y << ", " << actual.z << ", " << actual.w << ")";
}

/// A solver joint whose reactions the test sets.
struct FixedReactionJoint : b2Joint
{
    explicit FixedReactionJoint(const b2JointDef* def) : b2Joint(def) {}
    b2Vec2 GetAnchorA() const override { return b2Vec2(0.0f, 0.0f); }
    b2Vec2 GetAnchorB() const override { return b2Vec2(0.0f, 0.0f); }
    b2Vec2 GetReactionForce(float inv_dt) const override { return b2Vec2(force.x * inv_dt, force.y * inv_dt); }
    float GetReactionTorque(float inv_dt) const override { return torque * inv_dt; }
    // The joint takes no part in solving: it applies no impulses, and it reports its position
    // error as settled so that the solver does not iterate on its account. The bodies therefore
    // move as if it were not there.
    void InitVelocityConstraints(const b2SolverData&) override {}
    void SolveVelocityConstraints(const b2SolverData&) override {}
    bool SolvePositionConstraints(const b2SolverData&) override { return true; }
    /// Impulses: the reaction is these times the inverse time step.
    b2Vec2 force = b2Vec2(0.0f, 0.0f);
    float torque = 0.0f;
};

// Builds the joint in memory that the caller provides, so nothing is allocated here. The block
// must be large enough for a FixedReactionJoint, and the size in the table below states how large
// that is.
b2Joint* ConstructFixedReactionJoint(void* memory, const b2JointDef* def)
{
    return new (memory) FixedReactionJoint(def);
}

// The size and the construct function must name the same type, otherwise the joint could be built
// in a block that is too small.
const b2JointClass kFixedReactionJointClass = { (int32)sizeof(FixedReactionJoint), &ConstructFixedReactionJoint };

// Global because the message handler is a plain function with no access to the fixture. SetUp
// empties it, so breaks from one test do not show in the next.
std::vector<int> gJointBreaks;

// Keeps the instance ID and not the pointer, because the joint is destroyed after its message. A
// message without an object is recorded as 0.
void HearJointBreak(void* receiver, int, MessageData& data)
{
    Object* joint = data.GetData<Object>();
    gJointBreaks.push_back(joint != nullptr ? joint->GetInstanceID() : 0);
    (void)receiver;
}

/// The world with a time manager and the game-object model; the test's game
/// objects are destroyed before the world goes.
class Physics2DStepTest : public Physics2DWorldTest
{
protected:
    // The message tables are shared by all tests of the suite, so they are built once here and
    // rebuilt without these registrations in TearDownTestSuite.
    static void SetUpTestSuite()
    {
        EnsureGameObjectModel();
        // The rigidbody's own handlers, and transforms reporting joint breaks to the test.
        RebuildMessageTables([]() {
            Rigidbody2D::InitializeClass();
            Orvel::GameObject::RegisterMessageHandler(Transform::GetClassIDStatic(), kJointBreak2D, &HearJointBreak,
                                                      ClassTraits_Joint2D::kClassID);
        });
    }
    static void TearDownTestSuite() { RebuildMessageTables(nullptr); }

    void SetUp() override
    {
        // The base fixture comes first, as the manager fetched at the end belongs to the world it
        // prepares.
        Physics2DWorldTest::SetUp();
        gJointBreaks.clear();
        // The slot's former occupant is remembered before it is replaced, so that TearDown can put
        // it back. The same is done for the joint class.
        m_PreviousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        time = static_cast<TimeManager*>(Produce(TimeManager::GetClassIDStatic()));
        time->SetFixedDeltaTime(0.02f);
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        // Borrows the rope joint type: while this is in place, creating a joint of that type in
        // the world builds a FixedReactionJoint.
        m_PreviousJointClass = b2Joint::SetJointClass(ropeJoint, &kFixedReactionJointClass);
        manager = GetPhysicsManager2D();
        ASSERT_NE(nullptr, manager);
    }

    void TearDown() override
    {
        // By instance ID: a test may parent one of its objects below another,
        // which then goes with its new root.
        for (int instanceID : m_GameObjects)
            if (Object* go = Object::IDToPointer(instanceID))
                DestroyObjectHighLevel(go, true);
        m_GameObjects.clear();
        // The shared slots are restored only after the game objects are gone, so their destruction
        // still runs with the same time manager and joint class as the test.
        b2Joint::SetJointClass(ropeJoint, m_PreviousJointClass);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_PreviousTime);
        Physics2DWorldTest::TearDown();
    }

    // Creates a game object with a rigidbody at a world position and makes its solver body at
    // once, so the test can set velocities before the first step. The returned reference is valid
    // only while the game object lives.
    Rigidbody2D& NewBody(const char* name, const Vector3f& position, Transform* parent = nullptr)
    {
        Orvel::GameObject& go = CreateGameObject(name, "Transform", "Rigidbody2D", nullptr);
        // Only roots are recorded for TearDown, since a child is destroyed with its parent.
        if (parent == nullptr)
            m_GameObjects.push_back(go.GetInstanceID());
        Transform& transform = go.GetComponentTransform();
        // The parent is set before the position. SetPosition then gives the final world position,
        // and the pose is settled by the time Create is called.
        if (parent != nullptr)
            transform.SetParent(parent, Transform::kKeepWorldPose);
        transform.SetPosition(position);
        Rigidbody2D* body = go.QueryComponent<Rigidbody2D>();
        body->Create();
        return *body;
    }

    static Transform& TransformOf(Rigidbody2D& body) { return body.GetGameObject().GetComponentTransform(); }

    TimeManager* time = nullptr;
    Physics2DManager* manager = nullptr;

private:
    Object* m_PreviousTime = nullptr;
    const b2JointClass* m_PreviousJointClass = nullptr;
    std::vector<int> m_GameObjects;
};
}

// The expected result is always the twist about Z multiplied on the left of the tilt, so the body
// leans first and then turns about the world's Z axis. The given angle replaces any earlier twist
// and is not added to it.
TEST(Physics2DRotationRule, KeepsTheTiltAndSetsTheTwistAboutZ)
{
    struct Case
    {
        const char* name;
        Quaternionf rotation;
        float angle;
        Quaternionf expected;
    };
    const Vector3f x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    // The quaternion holds half angles, so these values stand for a turn of 20 degrees. In the
    // second case below, that turn of about 0.349 radians must vanish and leave exactly 0.5.
    const float s10 = std::sin(10.0f * kStepPi / 180.0f), c10 = std::cos(10.0f * kStepPi / 180.0f);
    const Case cases[] = {
        { "45 degrees about Y, angle pi/2", StepAboutAxis(y, kStepPi / 4), kStepPi / 2, StepAboutAxis(z, kStepPi / 2) * StepAboutAxis(y, kStepPi / 4) },
        { "stored with w < 0", Quaternionf(0.0f, 0.0f, -s10, -c10), 0.5f, StepAboutAxis(z, 0.5f) },
        { "tilted 30 about X keeps the tilt", StepAboutAxis(x, kStepPi / 6), 1.0f, StepAboutAxis(z, 1.0f) * StepAboutAxis(x, kStepPi / 6) },
        { "identity, angle 0", Quaternionf(0, 0, 0, 1), 0.0f, Quaternionf(0, 0, 0, 1) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectSameRotation(c.expected, RotationWithTwistAboutZ(c.rotation, c.angle), 1e-6f);
    }
}

// A joint breaks when either limit is exceeded, and reaching a limit is not enough. A reaction of
// (5, 12) has length 13 and holds at 13, while (5, 12.01) has length of about 13.009 and breaks.
TEST(Physics2DJointBreak, LimitsAreStrictAndInfiniteLimitsNeverBreak)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float force, torque;
        Vector2f reaction;
        float reactionTorque;
        bool breaks;
    };
    // The case with 1e30 covers overflow: its square is infinite in a float, but infinity is not
    // greater than an infinite limit, so the joint still holds.
    const Case cases[] = {
        { 13.0f, inf, Vector2f(5.0f, 12.0f), 0.0f, false },  // exactly at the limit
        { 13.0f, inf, Vector2f(5.0f, 12.01f), 0.0f, true },
        { inf, 2.0f, Vector2f(0.0f, 0.0f), -2.5f, true },     // torque by magnitude
        { inf, 2.0f, Vector2f(0.0f, 0.0f), -2.0f, false },
        { inf, inf, Vector2f(1e30f, 1e30f), 1e30f, false },
        { 1.0f, 100.0f, Vector2f(0.5f, 0.0f), 200.0f, true },  // force within, torque over
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.breaks, ShouldBreakJoint2D(c.force, c.torque, c.reaction, c.reactionTorque))
            << c.force << " " << c.torque << " (" << c.reaction.x << ", " << c.reaction.y << ") " << c.reactionTorque;
}

// The two bodies get different velocities, so the child's right place cannot result from merely
// following the parent.
TEST_F(Physics2DStepTest, WriteBackMovesParentsBeforeChildrenAndKeepsZ)
{
    Rigidbody2D& parent = NewBody("Parent", Vector3f(0.0f, 10.0f, 4.0f));
    Rigidbody2D& child = NewBody("Child", Vector3f(1.0f, 12.0f, -3.0f), &TransformOf(parent));
    // The parent moves about 0.06 in one step. If the child were written first, it would end up
    // off by that amount, far outside the tolerance of 1e-4.
    parent.GetBody()->SetLinearVelocity(b2Vec2(3.0f, 0.0f));
    child.GetBody()->SetLinearVelocity(b2Vec2(-2.0f, 1.0f));

    manager->FixedUpdate();

    for (Rigidbody2D* body : { &parent, &child })
    {
        const Vector3f position = TransformOf(*body).GetPosition();
        const b2Vec2& solved = body->GetBody()->GetPosition();
        // A child written before its parent would be carried off by the parent's move.
        EXPECT_NEAR(solved.x, position.x, 1e-4f);
        EXPECT_NEAR(solved.y, position.y, 1e-4f);
    }
    EXPECT_NEAR(4.0f, TransformOf(parent).GetPosition().z, 1e-5f) << "2D physics never changes z";
    // The child must keep its own world z of -3 even though its parent, at z 4, was moved in the
    // same step.
    EXPECT_NEAR(-3.0f, TransformOf(child).GetPosition().z, 1e-5f);
    EXPECT_TRUE(manager->GetTransformMessageEnabled());
}

// A step without bodies has nothing to write, yet it must leave the messages on just as a full
// step does.
TEST_F(Physics2DStepTest, StepsWithoutBodiesLeaveTheMessagesOnAndABodyAddedLaterIsWrittenAndInterpolated)
{
    manager->FixedUpdate();
    EXPECT_TRUE(manager->GetTransformMessageEnabled());
    // Switched off from outside: the step's end switches the messages on, as with bodies.
    manager->SetTransformMessageEnabled(false);
    manager->FixedUpdate();
    EXPECT_TRUE(manager->GetTransformMessageEnabled());

    // This body arrives after steps have already run with empty lists, so it is found only if the
    // lists take in later additions.
    Rigidbody2D& body = NewBody("Late", Vector3f(0.0f, 0.0f, 0.0f));
    body.SetInterpolation(kRigidbodyInterpolate2D);
    body.GetBody()->SetLinearVelocity(b2Vec2(3.0f, 0.0f));
    manager->FixedUpdate();
    const float first = TransformOf(body).GetPosition().x;
    // With interpolation on, the transform still holds the solver's pose straight after a fixed
    // step. Blending starts only in DynamicUpdate.
    EXPECT_NEAR(body.GetBody()->GetPosition().x, first, 1e-5f);
    EXPECT_GT(first, 0.0f);
    manager->FixedUpdate();
    const float second = TransformOf(body).GetPosition().x;
    EXPECT_NEAR(body.GetBody()->GetPosition().x, second, 1e-5f);
    // 0.01 is half of the 0.02 step, so the expected place is the mean of the last two step
    // positions.
    time->SetTime(time->GetFixedTime() + 0.01);
    manager->DynamicUpdate();
    EXPECT_NEAR(0.5f * (first + second), TransformOf(body).GetPosition().x, 1e-4f);
    EXPECT_TRUE(manager->GetTransformMessageEnabled());
}

TEST_F(Physics2DStepTest, WriteBackCorrectsNonFiniteBodiesAndSkipsSleepingOnes)
{
    Rigidbody2D& broken = NewBody("Broken", Vector3f(5.0f, 5.0f, 1.0f));
    // Puts a NaN straight into the solver body, since a pose that is not finite must never reach
    // the transform. The test asks only for finite x and y and an unchanged z, not for a
    // particular place.
    broken.GetBody()->SetTransform(b2Vec2(std::numeric_limits<float>::quiet_NaN(), 1.0f), 0.0f);
    Rigidbody2D& sleeper = NewBody("Sleeper", Vector3f(7.0f, 8.0f, 0.0f));
    // A plain step does not wake the body, even with gravity acting, so it must still be asleep
    // afterwards.
    sleeper.GetBody()->SetAwake(false);

    manager->FixedUpdate();

    const Vector3f position = TransformOf(broken).GetPosition();
    EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y));
    EXPECT_NEAR(1.0f, position.z, 1e-5f);
    EXPECT_TRUE(sleeper.IsSleeping());
    EXPECT_EQ(Vector3f(7.0f, 8.0f, 0.0f), TransformOf(sleeper).GetPosition()) << "a sleeping body is not written";
}

// Bodies nested too deeply for a list of their own must still be written after the ancestors that
// carry them.
TEST_F(Physics2DStepTest, DeepRigidbodiesShareTheLastDepthList)
{
    Rigidbody2D& root = NewBody("Root", Vector3f(0.0f, 0.0f, 0.0f));
    Transform* parent = &TransformOf(root);
    Rigidbody2D* deepest = nullptr;
    // Seventy plain transforms without rigidbodies put the last body 71 levels below the root.
    // They need no entry for TearDown, because they go with the root.
    for (int depth = 1; depth <= 70; ++depth)
    {
        Orvel::GameObject& go = CreateGameObject("Link", "Transform", nullptr);
        go.GetComponentTransform().SetParent(parent, Transform::kKeepWorldPose);
        parent = &go.GetComponentTransform();
    }
    deepest = &NewBody("Deep", Vector3f(2.0f, 3.0f, 0.0f), parent);
    // The two velocities point in different directions. If the deep body were written before the
    // root, the root's move of 0.02 along x would show up as an error in x.
    deepest->GetBody()->SetLinearVelocity(b2Vec2(0.0f, 5.0f));
    root.GetBody()->SetLinearVelocity(b2Vec2(1.0f, 0.0f));
    manager->FixedUpdate();
    const b2Vec2& solved = deepest->GetBody()->GetPosition();
    EXPECT_NEAR(solved.x, TransformOf(*deepest).GetPosition().x, 1e-4f);
    EXPECT_NEAR(solved.y, TransformOf(*deepest).GetPosition().y, 1e-4f);
}

TEST_F(Physics2DStepTest, InterpolationBlendsFromThePreviousToTheStepPose)
{
    Rigidbody2D& body = NewBody("Smooth", Vector3f(0.0f, 0.0f, 2.0f));
    body.SetInterpolation(kRigidbodyInterpolate2D);
    // Without gravity the motion is along x alone, about 0.2 in each step, so the blend can be
    // checked on one coordinate.
    settings->m_Gravity = Vector2f(0.0f, 0.0f);
    GetPhysicsWorld2D()->SetGravity(b2Vec2(0.0f, 0.0f));
    body.GetBody()->SetLinearVelocity(b2Vec2(10.0f, 0.0f));

    manager->FixedUpdate(); // builds the interpolation list
    manager->FixedUpdate(); // previous pose valid from here
    const RigidbodyMovementState2D& state = body.m_MovementState;
    ASSERT_TRUE(state.m_InterpolationSet);
    // The two poses are copied before DynamicUpdate runs, so the expected values do not depend on
    // anything the update might change in the state.
    const Vector3f previous = state.m_PreviousPosition;
    const Vector3f step = state.m_StepPosition;
    ASSERT_GT(step.x, previous.x);

    // A frame time 0.005 after the latest fixed step: a quarter of the way.
    time->SetTime(time->GetFixedTime() + 0.005);
    // Both times are turned into floats before they are subtracted, so the expected fraction
    // carries that rounding too. It comes to about 0.25.
    const float elapsed = (float)time->GetCurTime() - (float)time->GetFixedTime();
    const float f = elapsed / 0.02f;
    manager->DynamicUpdate();
    const Vector3f position = TransformOf(body).GetPosition();
    EXPECT_NEAR(previous.x * (1.0f - f) + step.x * f, position.x, 1e-4f);
    EXPECT_NEAR(2.0f, position.z, 1e-6f);

    // A frame time before the step: the previous pose.
    time->SetTime(time->GetFixedTime() - 0.01);
    manager->DynamicUpdate();
    EXPECT_NEAR(previous.x, TransformOf(body).GetPosition().x, 1e-4f);
    EXPECT_TRUE(manager->GetTransformMessageEnabled());
}

// Starts from the latest step pose and carries it on with the body's current velocities. Both the
// position and the rotation are checked.
TEST_F(Physics2DStepTest, ExtrapolationMovesThePositionOnlyAndSleepersStay)
{
    Rigidbody2D& body = NewBody("Ahead", Vector3f(0.0f, 0.0f, 0.0f));
    body.SetInterpolation(kRigidbodyExtrapolate2D);
    GetPhysicsWorld2D()->SetGravity(b2Vec2(0.0f, 0.0f));
    body.GetBody()->SetLinearVelocity(b2Vec2(2.0f, 0.0f));
    body.GetBody()->SetAngularVelocity(3.0f);
    manager->FixedUpdate();
    manager->FixedUpdate();
    const Vector3f step = body.m_MovementState.m_StepPosition;
    const Quaternionf stepRotation = body.m_MovementState.m_StepRotation;

    // 0.03 is longer than one fixed step, so this also shows that extrapolation is not cut off at
    // 0.02. The body is expected about 0.06 ahead of its step position.
    time->SetTime(time->GetFixedTime() + 0.03);
    const float elapsed = (float)time->GetCurTime() - (float)time->GetFixedTime();
    manager->DynamicUpdate();
    EXPECT_NEAR(step.x + 2.0f * elapsed, TransformOf(body).GetPosition().x, 1e-4f);
    // The body turns at 3 radians per second, so it is about 0.09 radians ahead and the quaternion
    // takes half of that. Leaving the rotation out would fail, as the cosine of 0.045 is about
    // 0.001 below 1.
    const float half = 0.5f * 3.0f * elapsed;
    ExpectSameRotation(Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)) * stepRotation, TransformOf(body).GetRotation());

    // The frame time then moves on to 0.05, which would carry an awake body further. A sleeping
    // one keeps the pose it was last given.
    body.GetBody()->SetAwake(false);
    const Vector3f before = TransformOf(body).GetPosition();
    time->SetTime(time->GetFixedTime() + 0.05);
    manager->DynamicUpdate();
    EXPECT_EQ(before, TransformOf(body).GetPosition()) << "a sleeping body is not moved";
}

// Both joints get the same reactions and differ only in their force limit, so the limit alone
// decides which of them breaks.
TEST_F(Physics2DStepTest, JointsBreakAfterTheirMessageAndUnbreakableOnesAreNotListed)
{
    Rigidbody2D& holder = NewBody("Holder", Vector3f(0.0f, 0.0f, 0.0f));
    Orvel::GameObject& go = holder.GetGameObject();
    const int hingeClass = 233;
    Joint2D* weak = static_cast<Joint2D*>(AddComponent(go, hingeClass, nullptr, nullptr));
    Joint2D* strong = static_cast<Joint2D*>(AddComponent(go, hingeClass, nullptr, nullptr));
    ASSERT_NE(nullptr, weak);
    ASSERT_NE(nullptr, strong);

    for (Joint2D* joint : { weak, strong })
    {
        // The hinge's own solver joint makes way for one with known reactions.
        joint->Cleanup(true);
        // The rope type selects the reaction joint that SetUp put in place, which is why the cast
        // after CreateJoint is valid.
        b2JointDef def;
        def.type = ropeJoint;
        def.bodyA = GetPhysicsGroundBody2D();
        def.bodyB = holder.GetBody();
        FixedReactionJoint* solver = static_cast<FixedReactionJoint*>(GetPhysicsWorld2D()->CreateJoint(&def));
        ASSERT_NE(nullptr, solver);
        // Impulses over one 0.02 s step: a reaction force of (5, 12.01) and a torque of 50.
        solver->force = b2Vec2(5.0f * 0.02f, 12.01f * 0.02f);
        solver->torque = 50.0f * 0.02f;
        joint->SetSolverJoint(solver);
    }
    // The reaction of (5, 12.01) has a length of about 13.009, just over this limit.
    weak->SetBreakForce(13.0f);
    // Infinite limits: never listed, never tested.
    strong->SetBreakForce(std::numeric_limits<float>::infinity());
    EXPECT_FALSE(strong->m_JointBreakNode.IsInList());
    EXPECT_TRUE(weak->m_JointBreakNode.IsInList());
    // The IDs are read before the step, because the weak joint is destroyed during it and its
    // pointer must not be used afterwards.
    const int weakID = weak->GetInstanceID();
    const int strongID = strong->GetInstanceID();

    manager->FixedUpdate();
    EXPECT_EQ(std::vector<int>({ weakID }), gJointBreaks) << "the message carries the breaking joint";
    EXPECT_EQ(nullptr, Object::IDToPointer(weakID)) << "the joint is gone after the step";
    EXPECT_NE(nullptr, Object::IDToPointer(strongID));
    // Two solver joints were created and one is left, so the broken component took its solver
    // joint with it.
    EXPECT_EQ(1, GetPhysicsWorld2D()->GetJointCount());
    // Immediate destruction must be allowed again once the step is over.
    EXPECT_FALSE(GetDisableImmediateDestruction());
}

TEST_F(Physics2DStepTest, TransformMessagesForRigidbodiesComeBackAfterTheUpdates)
{
    Rigidbody2D& body = NewBody("Listener", Vector3f(0.0f, 0.0f, 0.0f));
    // Interpolation makes DynamicUpdate write the transform too, so both updates have a reason to
    // switch the messages off and on.
    body.SetInterpolation(kRigidbodyInterpolate2D);
    MessageHandler& handler = Orvel::GameObject::GetMessageHandler();
    const int rigidbodyClass = ClassTraits_Rigidbody2D::kClassID;
    // A precondition: without a registered handler the later checks could not tell a restored
    // message from one that never existed. The suite registers it through
    // Rigidbody2D::InitializeClass.
    ASSERT_TRUE(handler.HasMessageCallback(rigidbodyClass, kTransformChanged.messageID));
    manager->FixedUpdate();
    manager->FixedUpdate();
    time->SetTime(time->GetFixedTime() + 0.01);
    manager->DynamicUpdate();
    EXPECT_TRUE(handler.HasMessageCallback(rigidbodyClass, kTransformChanged.messageID));

    // The switch itself: off clears the bit, on restores it only for a class with a handler.
    handler.SetMessageSupported(rigidbodyClass, kTransformChanged.messageID, false);
    EXPECT_FALSE(handler.HasMessageCallback(rigidbodyClass, kTransformChanged.messageID));
    handler.SetMessageSupported(rigidbodyClass, kTransformChanged.messageID, true);
    EXPECT_TRUE(handler.HasMessageCallback(rigidbodyClass, kTransformChanged.messageID));
    // This suite registers no handler for the circle collider's class, so switching the message on
    // must have no effect.
    const int circleCollider = 58;
    handler.SetMessageSupported(circleCollider, kTransformChanged.messageID, true);
    EXPECT_FALSE(handler.HasMessageCallback(circleCollider, kTransformChanged.messageID));
    manager->SetTransformMessageEnabled(false);
    EXPECT_FALSE(manager->GetTransformMessageEnabled());
    // Switched on again before the test ends, because the message handler is shared with the tests
    // that follow.
    manager->SetTransformMessageEnabled(true);
    EXPECT_EQ(4u, manager->GetColliderClassIDs().size()) << "circle, polygon, box and edge";
}

// Body B starts as a root and becomes a child of A between two steps, so its place in the update
// order has to change without B being created again.
TEST_F(Physics2DStepTest, ParentingChangesMoveARigidbodyToItsNewDepthList)
{
    Rigidbody2D& a = NewBody("A", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D& b = NewBody("B", Vector3f(0.0f, 5.0f, 0.0f));
    // The first step builds the lists and clears the dirty mark, so the mark seen after SetParent
    // can come only from the new parent.
    manager->FixedUpdate();
    EXPECT_FALSE(manager->IsInterpolationListDirty());
    TransformOf(b).SetParent(&TransformOf(a), Transform::kKeepWorldPose);
    EXPECT_TRUE(manager->IsInterpolationListDirty()) << "the new parent re-listed the rigidbody";
    // A moves about 0.08 in the step. If B kept its old place in the order and were written before
    // A, it could be carried off by that distance.
    a.GetBody()->SetLinearVelocity(b2Vec2(4.0f, 0.0f));
    manager->FixedUpdate();
    EXPECT_NEAR(b.GetBody()->GetPosition().x, TransformOf(b).GetPosition().x, 1e-4f);
}

// Guards the cost of a running simulation: once the lists have their size, neither update may ask
// for memory.
TEST_F(Physics2DStepTest, StepsAllocateNothing)
{
    GetPhysicsWorld2D()->SetGravity(b2Vec2(0.0f, 0.0f));
    for (int i = 0; i < 1000; ++i)
    {
        // Places the bodies in 25 rows of 40, spaced 3 apart. They all get the same velocity, so
        // they keep their distances, and half of them interpolate while the other half
        // extrapolate.
        Rigidbody2D& body = NewBody("Many", Vector3f((float)(i % 40) * 3.0f, (float)(i / 40) * 3.0f, 0.0f));
        body.SetInterpolation(i % 2 == 0 ? kRigidbodyInterpolate2D : kRigidbodyExtrapolate2D);
        body.GetBody()->SetLinearVelocity(b2Vec2(1.0f, 0.5f));
    }
    // Two steps run before counting, so that building the lists and the first valid previous poses
    // are not counted.
    manager->FixedUpdate();
    manager->FixedUpdate();
    time->SetTime(time->GetFixedTime() + 0.01);
    // This counts requests made by this thread and not memory in use, so a block that is allocated
    // and freed again within an update would still be noticed.
    const uint64_t before = MemoryManager::GetThreadAllocationRequestCount();
    manager->FixedUpdate();
    manager->DynamicUpdate();
    EXPECT_EQ(before, MemoryManager::GetThreadAllocationRequestCount());
}
