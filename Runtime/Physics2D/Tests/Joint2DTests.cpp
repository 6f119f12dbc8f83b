// The bases of the 2D joint components: the break list, the bodies a joint
// connects, the anchors' auto-configuration in and out of play, the warnings,
// and the stored forms of the six concrete joints.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Tests/Joint2DTestSupport.h"
#include "Runtime/Physics2D/solver/b2DistanceJoint.h"
#include "Runtime/Physics2D/solver/b2RevoluteJoint.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/Tests/TypeTreeValueWriter.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Covers what the joint bases do around the solver joint, then how joints are stored. The first
// tests add joints to bodies in the world and watch the solver joint, the break list and the log
// while bodies are connected, deactivated or destroyed. The storage tests use joints from
// ProduceJoint2D, which are not awake and are destroyed by hand. They read bytes through
// ReadStreamed or ReadJoint2DThroughTree and compare rewritten bytes or getters; CheckConsistency
// is a separate call after a read. An infinite break limit is the value that keeps a joint off the
// break list.
const float kInfinity = std::numeric_limits<float>::infinity();

// A joint belongs on the break list exactly while at least one of its two limits is finite.
TEST_F(Joint2DTest, BreakLimitsDecideTheBreakListAndNegativeValuesAreZero)
{
    Rigidbody2D& body = NewBody("Breakable", Vector3f(0.0f, 0.0f, 0.0f));
    HingeJoint2D& hinge = AddJoint<HingeJoint2D>(body);
    ASSERT_NE(nullptr, hinge.GetSolverJoint());
    EXPECT_FALSE(hinge.m_JointBreakNode.IsInList()) << "both limits infinite";

    // The rows run in order on one hinge, so each starts from the state the last one left. The
    // infinite rows therefore test removal from the list, and the finite rows test that force or
    // torque alone is enough to enter it.
    struct Case
    {
        float force;
        float torque;
        bool listed;
    } cases[] = {
        {5.0f, kInfinity, true},
        {kInfinity, kInfinity, false},
        {kInfinity, 2.0f, true},
        {kInfinity, kInfinity, false},
    };
    for (const Case& c : cases)
    {
        hinge.SetBreakForce(c.force);
        hinge.SetBreakTorque(c.torque);
        EXPECT_EQ(c.listed, hinge.m_JointBreakNode.IsInList()) << c.force << " " << c.torque;
    }

    // Negative limits become 0, which is finite, so the joint is listed.
    hinge.SetBreakForce(-1.0f);
    hinge.SetBreakTorque(-3.0f);
    EXPECT_EQ(0.0f, hinge.GetBreakForce());
    EXPECT_EQ(0.0f, hinge.GetBreakTorque());
    EXPECT_TRUE(hinge.m_JointBreakNode.IsInList());
    // A joint re-created with a finite limit goes on the list again.
    hinge.SetBreakTorque(kInfinity);
    // The break force is still 0 from above, so one finite limit remains after the torque went
    // back to infinity. Both calls reach the same game object, which the body and the hinge share.
    body.GetGameObject().Deactivate(Orvel::kNormalDeactivate);
    hinge.GetGameObject().Activate();
    EXPECT_NE(nullptr, hinge.GetSolverJoint());
    EXPECT_TRUE(hinge.m_JointBreakNode.IsInList());
}

// Follows body B through the four states of the reference: none, an active body, an inactive body
// and one that cannot be found.
TEST_F(Joint2DTest, TheConnectedBodyDecidesBodyBAndItsActivity)
{
    Rigidbody2D& own = NewBody("Own", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D& other = NewBody("Other", Vector3f(3.0f, 0.0f, 0.0f));
    HingeJoint2D& hinge = AddJoint<HingeJoint2D>(own);
    ASSERT_NE(nullptr, hinge.GetSolverJoint());
    EXPECT_EQ(own.GetBody(), hinge.GetSolverJoint()->GetBodyA());
    EXPECT_EQ(Ground(), hinge.GetSolverJoint()->GetBodyB()) << "no connected body: the ground body";
    // The user data leads from a solver joint back to its component.
    EXPECT_EQ((void*)&hinge, hinge.GetSolverJoint()->GetUserData());

    hinge.SetConnectedBody(PPtr<Rigidbody2D>(&other));
    ASSERT_NE(nullptr, hinge.GetSolverJoint());
    EXPECT_EQ(other.GetBody(), hinge.GetSolverJoint()->GetBodyB());
    // One joint in the world shows that the hinge to the ground was removed when the new one was
    // made.
    EXPECT_EQ(1, JointCount());

    // On an inactive game object the connected body gives no joint until it
    // is active again and the joint re-created.
    other.GetGameObject().Deactivate(Orvel::kNormalDeactivate);
    // The reference already names this body; setting it again forces a re-creation, which finds
    // the body's object inactive and leaves the hinge without a joint.
    hinge.SetConnectedBody(PPtr<Rigidbody2D>(&other));
    EXPECT_EQ(nullptr, hinge.GetSolverJoint());
    EXPECT_EQ(0, JointCount());
    other.GetGameObject().Activate();
    // Activating the other object does not reach the hinge, so an explicit ReCreate has to follow.
    EXPECT_EQ(nullptr, hinge.GetSolverJoint());
    hinge.ReCreate(false);
    ASSERT_NE(nullptr, hinge.GetSolverJoint());
    EXPECT_EQ(other.GetBody(), hinge.GetSolverJoint()->GetBodyB());

    // A reference that resolves to nothing connects to the ground body.
    PPtr<Rigidbody2D> missing;
    // An ID with no object behind it. Unlike an inactive body, which blocks the joint, an
    // unresolved reference is handled as if no body had been set.
    missing.SetInstanceID(0x7FFFFF00);
    hinge.SetConnectedBody(missing);
    ASSERT_NE(nullptr, hinge.GetSolverJoint());
    EXPECT_EQ(Ground(), hinge.GetSolverJoint()->GetBodyB());
    EXPECT_EQ(1, JointCount());
}

TEST_F(Joint2DTest, AJointOnItsOwnBodyWarnsAndAJointWithoutARigidbodyStaysQuiet)
{
    Rigidbody2D& own = NewBody("Selfish", Vector3f(0.0f, 0.0f, 0.0f));
    HingeJoint2D& hinge = AddJoint<HingeJoint2D>(own);
    // Recording begins after the hinge was added, so the single entry expected below comes from
    // SetConnectedBody.
    LogRecorder log;
    hinge.SetConnectedBody(PPtr<Rigidbody2D>(&own));
    EXPECT_EQ(nullptr, hinge.GetSolverJoint());
    // Asserted, because the lines below index the first entry.
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Cannot create 2D joint on 'Selfish' as it connects to itself.\n", log.entries()[0].text);
    EXPECT_EQ(kLogModeWarning, log.entries()[0].mode);
    // The warning carries the joint's own instance ID, which ties it to the component and not to
    // the body.
    EXPECT_EQ(hinge.GetInstanceID(), log.entries()[0].instanceID);
    EXPECT_EQ(0, JointCount());

    // No rigidbody on the game object: no joint and no message; setters store, read-outs are 0.
    log.clear();
    Orvel::GameObject& bare = NewObject("Bare", Vector3f(1.0f, 0.0f, 0.0f));
    // Added past the requirements, which would bring a rigidbody along.
    HingeJoint2D& lonely =
        *static_cast<HingeJoint2D*>(AddComponentUnchecked(bare, ClassTraits_HingeJoint2D::kClassID, nullptr, nullptr));
    // A second class without a rigidbody, so that a setter of the distance joint is also tried
    // with no solver joint behind it.
    DistanceJoint2D& rod =
        *static_cast<DistanceJoint2D*>(AddComponentUnchecked(bare, ClassTraits_DistanceJoint2D::kClassID, nullptr, nullptr));
    EXPECT_EQ(nullptr, lonely.GetSolverJoint());
    EXPECT_EQ(nullptr, rod.GetSolverJoint());
    // With no solver joint there is nothing to write through to, so the setters must stop at
    // storing the value.
    lonely.SetMotor(JointMotor2D(90.0f, 5.0f));
    lonely.SetAnchor(Vector2f(1.0f, 2.0f));
    rod.SetDistance(2.5f);
    EXPECT_EQ(90.0f, lonely.GetMotor().m_MotorSpeed);
    EXPECT_EQ(Vector2f(1.0f, 2.0f), lonely.GetAnchor());
    EXPECT_EQ(2.5f, rod.GetDistance());
    // The time step of 0.02 used below is a usable one, so these zeros come from the missing joint
    // and not from the step.
    EXPECT_EQ(0.0f, lonely.GetJointAngle());
    EXPECT_EQ(0.0f, lonely.GetMotorTorque(0.02f));
    EXPECT_EQ(Vector2f(0.0f, 0.0f), lonely.GetReactionForce(0.02f));
    EXPECT_TRUE(log.entries().empty());
}

// A target joint is tied to the ground, so both the connected body and the collision flag are
// fixed for it. Each refused call logs one warning and leaves the solver joint alone.
TEST_F(Joint2DTest, ClassesWithoutAConnectedBodyWarnAndKeepTheirValues)
{
    Rigidbody2D& own = NewBody("Pulled", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D& other = NewBody("Other", Vector3f(2.0f, 0.0f, 0.0f));
    TargetJoint2D& target = AddJoint<TargetJoint2D>(own);
    ASSERT_NE(nullptr, target.GetSolverJoint());
    // Kept for the comparison at the end: the same pointer means that neither call re-created the
    // joint.
    b2Joint* before = target.GetSolverJoint();
    LogRecorder log;
    target.SetConnectedBody(PPtr<Rigidbody2D>(&other));
    target.SetEnableCollision(false);
    // The order matters too: one message per call, in the order of the calls.
    EXPECT_EQ(
        (std::vector<std::string>{"The connected body for the 'TargetJoint2D' type cannot be set.",
                                  "The enable collision flag for the 'TargetJoint2D' type cannot be changed."}),
        log.texts());
    for (const LogRecorder::Entry& entry : log.entries())
    {
        EXPECT_EQ(kLogModeWarning, entry.mode);
        EXPECT_EQ(target.GetInstanceID(), entry.instanceID);
    }
    EXPECT_EQ(0, target.GetConnectedBody().GetInstanceID());
    EXPECT_EQ(before, target.GetSolverJoint()) << "nothing re-created";
}

// Traces one anchor through three setups: connected to the ground, connected to a scaled body, and
// with the connected anchor given by hand.
TEST_F(Joint2DTest, AutoConfiguredConnectedAnchorFollowsTheOwnAnchor)
{
    Rigidbody2D& own = NewBody("Swing", Vector3f(4.0f, 2.0f, 0.0f));
    // Scaled by 2 in x: the stored anchor (1, 0.5) lies at (2, 0.5) on the body.
    own.GetGameObject().GetComponentTransform().SetLocalScale(Vector3f(2.0f, 1.0f, 1.0f));
    HingeJoint2D& hinge = AddJoint<HingeJoint2D>(own);
    // The body is at (4, 2) and the scaled anchor at (2, 0.5), so the world point is (6, 2.5).
    hinge.SetAnchor(Vector2f(1.0f, 0.5f));
    ASSERT_NE(nullptr, hinge.GetSolverJoint());
    EXPECT_EQ(Vector2f(6.0f, 2.5f), hinge.GetConnectedAnchor()) << "the world point of the own anchor";
    const b2RevoluteJoint* joint = static_cast<const b2RevoluteJoint*>(hinge.GetSolverJoint());
    // The solver gets body-local points that already include the scale, 2 for the own body. For
    // the ground body the local point equals the world point, 6.
    EXPECT_FLOAT_EQ(2.0f, joint->localAnchorA.x);
    EXPECT_FLOAT_EQ(6.0f, joint->localAnchorB.x);

    // On a connected body the stored anchor is local to it and unscaled.
    Rigidbody2D& other = NewBody("Post", Vector3f(5.0f, 0.0f, 0.0f));
    other.GetGameObject().GetComponentTransform().SetLocalScale(Vector3f(1.0f, 4.0f, 1.0f));
    hinge.SetConnectedBody(PPtr<Rigidbody2D>(&other));
    // The world point (6, 2.5) lies at (1, 2.5) from the post at (5, 0). Dividing by the post's
    // scale (1, 4) gives the stored anchor (1, 0.625).
    EXPECT_FLOAT_EQ(1.0f, hinge.GetConnectedAnchor().x);
    EXPECT_FLOAT_EQ(2.5f / 4.0f, hinge.GetConnectedAnchor().y);

    // Without auto-configuration the stored anchor is used, scaled by the connected transform.
    hinge.SetAutoConfigureConnectedAnchor(false);
    // The reverse direction: the stored (0, 1) times the scale (1, 4) reaches the solver as (0,
    // 4).
    hinge.SetConnectedAnchor(Vector2f(0.0f, 1.0f));
    // Fetched again, since the calls above may have replaced the joint that the earlier pointer
    // named.
    joint = static_cast<const b2RevoluteJoint*>(hinge.GetSolverJoint());
    ASSERT_NE(nullptr, joint);
    EXPECT_FLOAT_EQ(0.0f, joint->localAnchorB.x);
    EXPECT_FLOAT_EQ(4.0f, joint->localAnchorB.y);
}

// In play the connected anchor is worked out once and then held, so that later changes do not
// shift the point a moving body hangs from. Disabling the joint or deactivating its object ends
// that hold.
TEST_F(Joint2DTest, InPlayTheConfiguredAnchorIsKeptUntilTheJointLeavesAndComesBack)
{
    // Set before the joint is added, so that its very first creation counts as in play. The
    // fixture's TearDown switches it off again.
    SetIsWorldPlaying(true);
    Rigidbody2D& own = NewBody("Player", Vector3f(0.0f, 0.0f, 0.0f));
    HingeJoint2D& hinge = AddJoint<HingeJoint2D>(own);
    hinge.SetAnchor(Vector2f(1.0f, 0.0f));
    EXPECT_TRUE(hinge.GetConfiguredInPlay());
    // The anchor was still at the origin when the joint was added, and the connected anchor stays
    // there although SetAnchor moved the own anchor to (1, 0).
    EXPECT_EQ(Vector2f(0.0f, 0.0f), hinge.GetConnectedAnchor()) << "configured at the first creation in play";

    // Moves only the solver body. Configuring again at the next SetAnchor would give (5.5, 1), so
    // the (0, 0) expected there shows that nothing was recomputed.
    own.GetBody()->SetTransform(b2Vec2(5.0f, 1.0f), 0.0f);
    hinge.SetAnchor(Vector2f(0.5f, 0.0f));
    EXPECT_EQ(Vector2f(0.0f, 0.0f), hinge.GetConnectedAnchor()) << "a re-creation in play keeps it";

    hinge.SetEnabled(false);
    EXPECT_EQ(nullptr, hinge.GetSolverJoint());
    hinge.SetEnabled(true);
    // The body at (5, 1) plus the anchor (0.5, 0).
    EXPECT_EQ(Vector2f(5.5f, 1.0f), hinge.GetConnectedAnchor()) << "re-enabled: configured again";

    // Moved through the transform: re-activation builds a new body at the transform's pose.
    own.GetGameObject().GetComponentTransform().SetPosition(Vector3f(-2.0f, 0.0f, 0.0f));
    own.GetGameObject().Deactivate(Orvel::kNormalDeactivate);
    // Deactivation clears the mark, which lets the next activation configure again: -2 + 0.5 =
    // -1.5.
    EXPECT_FALSE(hinge.GetConfiguredInPlay());
    own.GetGameObject().Activate();
    ASSERT_NE(nullptr, hinge.GetSolverJoint());
    EXPECT_EQ(Vector2f(-1.5f, 0.0f), hinge.GetConnectedAnchor()) << "re-activated: configured again";
}

TEST_F(Joint2DTest, ReactionsNeedAJointAndAUsableTimeStep)
{
    Rigidbody2D& body = NewBody("Hanging", Vector3f(0.0f, 0.0f, 0.0f));
    HingeJoint2D& hinge = AddJoint<HingeJoint2D>(body);
    // The solver needs a few steps before the joint carries a load; before the first step there is
    // no impulse to report.
    Step(3);
    const Vector2f held = hinge.GetReactionForce(0.02f);
    // Only the length of the force is compared, so the check does not depend on which of the two
    // bodies the force is reported for.
    EXPECT_NEAR(9.81f * body.GetBody()->GetMass(), std::sqrt(held.x * held.x + held.y * held.y), 0.05f)
        << "the pivot holds the body's weight";
    // A step of 0.00009 is too short to divide by and gives zero, just like a step of 0.
    EXPECT_EQ(Vector2f(0.0f, 0.0f), hinge.GetReactionForce(0.00009f));
    EXPECT_EQ(0.0f, hinge.GetReactionTorque(0.0f));
    // The same time step that gave the weight above now gives zero, because the joint is gone.
    hinge.SetEnabled(false);
    EXPECT_EQ(Vector2f(0.0f, 0.0f), hinge.GetReactionForce(0.02f));
}

TEST_F(Joint2DTest, DestroyingTheBodyFirstLeavesNothingDangling)
{
    Rigidbody2D& own = NewBody("Own", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D& other = NewBody("Other", Vector3f(1.0f, 0.0f, 0.0f));
    HingeJoint2D& hinge = AddJoint<HingeJoint2D>(own);
    hinge.SetConnectedBody(PPtr<Rigidbody2D>(&other));
    ASSERT_EQ(1, JointCount());
    // Destroying a solver body destroys the joints attached to it, so the hinge loses its joint
    // without taking part. It must not keep the old pointer, or the ReCreate below would work on
    // freed memory.
    DestroyObjectHighLevel(&other, true);
    EXPECT_EQ(0, JointCount()) << "the body took its joint along";
    hinge.ReCreate(false);
    ASSERT_NE(nullptr, hinge.GetSolverJoint());
    // The reference to the destroyed body no longer resolves, so the hinge falls back to the
    // ground.
    EXPECT_EQ(Ground(), hinge.GetSolverJoint()->GetBodyB());
    EXPECT_EQ(1, JointCount());
}

// A joint's object is deleted off the main thread (the batch delete): its
// solver joint leaves the world and the break list in the main-thread half of
// the destruction, while the world and the manager are still the main thread's.
TEST_F(Joint2DTest, TheMainThreadHalfOfTheDestructionTakesTheJointOutOfTheWorld)
{
    Rigidbody2D& body = NewBody("Own", Vector3f(0.0f, 0.0f, 0.0f));
    HingeJoint2D& hinge = AddJoint<HingeJoint2D>(body);
    // A finite limit puts the hinge on the break list, so that its removal from there can be seen
    // as well.
    hinge.SetBreakForce(5.0f);
    ASSERT_EQ(1, JointCount());
    ASSERT_TRUE(hinge.m_JointBreakNode.IsInList());
    // Runs just this half of the destruction. The hinge object itself is still alive afterwards,
    // so its getters can be asked what is left.
    hinge.MainThreadCleanup();
    EXPECT_EQ(0, JointCount());
    EXPECT_FALSE(hinge.m_JointBreakNode.IsInList());
    EXPECT_EQ(nullptr, hinge.GetSolverJoint());
}

// Stored forms.

/// Gives every stored field of the joint a value of its own.
void FillDistinctJoint2D(Joint2D& joint)
{
    joint.SetBreakForce(12.5f);
    joint.SetBreakTorque(7.25f);
    // Classes without a connected body refuse this setter with a warning, so it is skipped for
    // them.
    if (joint.UseConnectedBody())
        joint.SetEnableCollision(true);
    if (joint.IsDerivedFrom(ClassTraits_AnchoredJoint2D::kClassID))
    {
        AnchoredJoint2D& anchored = static_cast<AnchoredJoint2D&>(joint);
        anchored.SetAnchor(Vector2f(1.5f, -2.0f));
        anchored.SetConnectedAnchor(Vector2f(-3.0f, 4.5f));
        // Inverted instead of set to a constant, because the reset value is not the same for every
        // class: the distance joint starts with it off.
        anchored.SetAutoConfigureConnectedAnchor(!anchored.GetAutoConfigureConnectedAnchor());
    }
    switch (joint.GetClassID())
    {
        case ClassTraits_HingeJoint2D::kClassID:
        {
            HingeJoint2D& hinge = static_cast<HingeJoint2D&>(joint);
            hinge.SetMotor(JointMotor2D(45.0f, 300.0f));
            hinge.SetLimits(JointAngleLimits2D(-20.0f, 75.0f));
            // Comes after SetLimits, which turns the limits on; in the other order the flag would
            // be stored as true.
            hinge.SetUseLimits(false);
            break;
        }
        case ClassTraits_DistanceJoint2D::kClassID:
        {
            DistanceJoint2D& distance = static_cast<DistanceJoint2D&>(joint);
            distance.SetDistance(3.25f);
            distance.SetMaxDistanceOnly(true);
            // The fixed distance is stored together with the flag that keeps it from being
            // measured.
            distance.SetAutoConfigureDistance(false);
            break;
        }
        case ClassTraits_FrictionJoint2D::kClassID:
            static_cast<FrictionJoint2D&>(joint).SetMaxForce(6.0f);
            static_cast<FrictionJoint2D&>(joint).SetMaxTorque(0.5f);
            break;
        case ClassTraits_FixedJoint2D::kClassID:
            static_cast<FixedJoint2D&>(joint).SetDampingRatio(0.7f);
            static_cast<FixedJoint2D&>(joint).SetFrequency(2.0f);
            break;
        case ClassTraits_RelativeJoint2D::kClassID:
        {
            RelativeJoint2D& relative = static_cast<RelativeJoint2D&>(joint);
            relative.SetMaxForce(80.0f);
            relative.SetMaxTorque(9.0f);
            relative.SetCorrectionScale(0.6f);
            relative.SetAutoConfigureOffset(false);
            relative.SetLinearOffset(Vector2f(2.0f, -1.0f));
            relative.SetAngularOffset(30.0f);
            break;
        }
        // The target joint is not an anchored joint: it stores an anchor but no connected one, so
        // the anchor is set here.
        case ClassTraits_TargetJoint2D::kClassID:
        {
            TargetJoint2D& target = static_cast<TargetJoint2D&>(joint);
            target.SetAnchor(Vector2f(0.25f, 0.75f));
            target.SetTarget(Vector2f(-8.0f, 3.0f));
            target.SetAutoConfigureTarget(false);
            target.SetMaxForce(55.0f);
            target.SetDampingRatio(0.4f);
            target.SetFrequency(3.0f);
            break;
        }
        // A joint class without its own case fails the test here, so a new class cannot pass with
        // only its base fields filled.
        default:
            ADD_FAILURE() << "no values for class " << joint.GetClassID();
    }
}

// Compares whole joints by their written bytes, which covers each stored field without naming it.
// One filled joint is the source, and a fresh copy is read from each of three forms: native,
// byte-swapped, and matched through a type tree.
template<class T>
void ExpectStoredFormsRoundTrip(const char* name)
{
    SCOPED_TRACE(name);
    T* original = ProduceJoint2D<T>();
    original->Reset();
    FillDistinctJoint2D(*original);
    const dynamic_array<uint8_t> written = WriteStreamed(*original);
    T* fresh = ProduceJoint2D<T>();
    fresh->Reset();
    // Guards the checks below. If the filled joint wrote the same bytes as a reset one, a read
    // that did nothing would still pass.
    EXPECT_FALSE(SameJoint2DBytes(written, WriteStreamed(*fresh))) << "the values differ from the reset ones";
    DestroySingleObject(fresh);

    TypeTree tree;
    // The tree describes the layout of the bytes in written, which the safe read needs to find the
    // fields.
    GenerateTypeTree(*original, &tree);
    for (const char* form : {"native", "swapped", "safe"})
    {
        SCOPED_TRACE(form);
        T* copy = ProduceJoint2D<T>();
        // The copy starts from reset values, so a field that the read misses stays different and
        // shows up in the bytes.
        copy->Reset();
        if (form == std::string("native"))
        {
            dynamic_array<uint8_t> bytes = written;
            // Reading must use up exactly what was written; a field skipped or read twice would
            // change the count.
            EXPECT_EQ(bytes.size(), ReadStreamed(bytes, *copy));
        }
        else if (form == std::string("swapped"))
        {
            // Written and read with the byte order swapped on both sides.
            dynamic_array<uint8_t> bytes = WriteStreamed<true>(*original);
            EXPECT_EQ(bytes.size(), ReadStreamed<true>(bytes, *copy));
        }
        else
        {
            dynamic_array<uint8_t> bytes = written;
            ReadJoint2DThroughTree(tree, bytes, *copy);
        }
        // The copy is always written in native form, whichever form it was read from, so one
        // reference serves all three.
        EXPECT_TRUE(SameJoint2DBytes(written, WriteStreamed(*copy)));
        DestroySingleObject(copy);
    }
    DestroySingleObject(original);
}

TEST_F(Joint2DTest, EachJointRoundTripsThroughEveryStoredForm)
{
    // Each class goes through the template on its own, since the type decides what is produced and
    // which case fills it.
    ExpectStoredFormsRoundTrip<HingeJoint2D>("HingeJoint2D");
    ExpectStoredFormsRoundTrip<DistanceJoint2D>("DistanceJoint2D");
    ExpectStoredFormsRoundTrip<FrictionJoint2D>("FrictionJoint2D");
    ExpectStoredFormsRoundTrip<FixedJoint2D>("FixedJoint2D");
    ExpectStoredFormsRoundTrip<RelativeJoint2D>("RelativeJoint2D");
    ExpectStoredFormsRoundTrip<TargetJoint2D>("TargetJoint2D");
}

/// The root's field names after the component link, in order, and the meta
/// flags of the base's four fields.
struct Joint2DStoredFields
{
    std::vector<std::string> names;
    std::vector<uint32_t> baseFlags;
};

// Walks the direct children of the generated tree's root. Nested fields, such as the coordinates
// of an anchor, are not visited, so a compound field counts as one name.
Joint2DStoredFields Joint2DFields(Object& object)
{
    TypeTree tree;
    GenerateTypeTree(object, &tree);
    EXPECT_EQ(4, tree.Root().GetNode().m_Version);
    Joint2DStoredFields fields;
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
    {
        const std::string name = field.Name();
        // The link to the game object belongs to the component base, not to the joint.
        if (name == "m_GameObject")
            continue;
        fields.names.push_back(name);
        // The flags are collected in stored order, so position i in baseFlags belongs to the i-th
        // of these four names. Alignment bits are masked out, so that the comparison sees only the
        // others.
        if (name == "m_EnableCollision" || name == "m_ConnectedRigidBody" || name == "m_BreakForce" ||
            name == "m_BreakTorque")
            fields.baseFlags.push_back(field.GetNode().m_MetaFlag & ~(uint32_t)(kAlignBytesFlag | kChildAlignsFlag));
    }
    return fields;
}

// The field order is part of the format: the streamed form carries no names, so moving a field
// would misread existing data. The names and flags are therefore spelled out in full.
TEST_F(Joint2DTest, StoredFieldsInOrderWithTheConnectedBodyFlags)
{
    HingeJoint2D* hinge = ProduceJoint2D<HingeJoint2D>();
    TargetJoint2D* target = ProduceJoint2D<TargetJoint2D>();
    const Joint2DStoredFields hingeFields = Joint2DFields(*hinge);
    EXPECT_EQ((std::vector<std::string>{"m_Enabled", "m_EnableCollision", "m_ConnectedRigidBody", "m_BreakForce",
                                        "m_BreakTorque", "m_AutoConfigureConnectedAnchor", "m_Anchor",
                                        "m_ConnectedAnchor", "m_UseMotor", "m_Motor", "m_UseLimits",
                                        "m_AngleLimits"}),
              hingeFields.names);
    // The first two entries belong to m_EnableCollision and m_ConnectedRigidBody. They are the
    // ones that differ from the target joint below.
    EXPECT_EQ((std::vector<uint32_t>{0x800, 0x800, 1, 1}), hingeFields.baseFlags);
    const Joint2DStoredFields targetFields = Joint2DFields(*target);
    EXPECT_EQ((std::vector<std::string>{"m_Enabled", "m_EnableCollision", "m_ConnectedRigidBody", "m_BreakForce",
                                        "m_BreakTorque", "m_Anchor", "m_Target", "m_AutoConfigureTarget",
                                        "m_MaxForce", "m_DampingRatio", "m_Frequency"}),
              targetFields.names);
    EXPECT_EQ((std::vector<uint32_t>{1, 1, 1, 1}), targetFields.baseFlags) << "no connected body to show";
    DestroySingleObject(hinge);
    DestroySingleObject(target);
}

/// A stored tree of root typeName at version with the given bool fields (each aligned).
TypeTree StoredJoint2DTree(const char* typeName, int version, const std::vector<const char*>& bools)
{
    // Only the named bools are in the tree. A joint read through it keeps its earlier values for
    // all other fields, which is why the callers reset the joint first.
    TypeTree stored;
    SetTypeTreeRoot(stored, typeName, "Base", version);
    for (const char* name : bools)
        AddTypeTreeNode(stored, stored.Root(), "bool", name, 1, kAlignBytesFlag);
    FinishTypeTree(stored);
    return stored;
}

// Reads small hand-made trees of older layouts. The version in the tree's root, not the data,
// decides whether a conversion applies.
TEST_F(Joint2DTest, OlderStoredFormsConvert)
{
    // Version 3: the connected anchor (and the distance) were never auto-configured.
    {
        TypeTree stored = StoredJoint2DTree("HingeJoint2D", 3, {"m_AutoConfigureConnectedAnchor"});
        // Stored as 1 on purpose: a false result can then only come from the conversion for
        // version 3, which overrides the value in the data.
        dynamic_array<uint8_t> bytes = TypeTreeValueWriter(stored).Set("m_AutoConfigureConnectedAnchor", 1).Write();
        HingeJoint2D* hinge = ProduceJoint2D<HingeJoint2D>();
        hinge->Reset();
        ReadJoint2DThroughTree(stored, bytes, *hinge);
        EXPECT_FALSE(hinge->GetAutoConfigureConnectedAnchor());
        DestroySingleObject(hinge);
    }
    {
        TypeTree stored = StoredJoint2DTree("DistanceJoint2D", 3, {"m_AutoConfigureDistance"});
        // The same rule for the distance flag, again with 1 in the data and false expected.
        dynamic_array<uint8_t> bytes = TypeTreeValueWriter(stored).Set("m_AutoConfigureDistance", 1).Write();
        DistanceJoint2D* distance = ProduceJoint2D<DistanceJoint2D>();
        distance->Reset();
        ReadJoint2DThroughTree(stored, bytes, *distance);
        EXPECT_FALSE(distance->GetAutoConfigureDistance());
        DestroySingleObject(distance);
    }
    // Version 4 keeps both.
    {
        // The counterpart: the same values at the current version must survive. The distance
        // joint's reset turns the connected anchor flag off, so a true here was really read.
        TypeTree stored = StoredJoint2DTree("DistanceJoint2D", 4, {"m_AutoConfigureConnectedAnchor", "m_AutoConfigureDistance"});
        dynamic_array<uint8_t> bytes = TypeTreeValueWriter(stored)
                                           .Set("m_AutoConfigureConnectedAnchor", 1)
                                           .Set("m_AutoConfigureDistance", 1)
                                           .Write();
        DistanceJoint2D* distance = ProduceJoint2D<DistanceJoint2D>();
        distance->Reset();
        ReadJoint2DThroughTree(stored, bytes, *distance);
        EXPECT_TRUE(distance->GetAutoConfigureConnectedAnchor());
        EXPECT_TRUE(distance->GetAutoConfigureDistance());
        DestroySingleObject(distance);
    }
    // The collision flag's old name, for every joint class.
    for (int classID : {ClassTraits_HingeJoint2D::kClassID, ClassTraits_FixedJoint2D::kClassID,
                        ClassTraits_RelativeJoint2D::kClassID})
    {
        // The class is known only by its ID inside this loop, so the joint is produced through the
        // base and handled as a Joint2D.
        Joint2D* joint = static_cast<Joint2D*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        joint->Reset();
        TypeTree stored = StoredJoint2DTree(joint->GetClassName(), 4, {"m_CollideConnected"});
        dynamic_array<uint8_t> bytes = TypeTreeValueWriter(stored).Set("m_CollideConnected", 1).Write();
        // The value is stored as m_CollideConnected but must arrive in the field now named
        // m_EnableCollision.
        ReadJoint2DThroughTree(stored, bytes, *joint);
        EXPECT_TRUE(joint->GetEnableCollision()) << joint->GetClassName();
        DestroySingleObject(joint);
    }
}

// Checks the limits on two routes: values that enter by reading and are corrected by
// CheckConsistency, and values that enter through setters, which clamp at once.
TEST_F(Joint2DTest, ConsistencyClampsTheStoredValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    HingeJoint2D* hinge = ProduceJoint2D<HingeJoint2D>();
    hinge->Reset();
    // Out-of-range values as a file may hold them.
    TypeTree tree;
    // Generated from the joint itself, so the tree has the current layout and nested fields can be
    // set by path, as in m_Anchor.x.
    GenerateTypeTree(*hinge, &tree);
    dynamic_array<uint8_t> bytes = TypeTreeValueWriter(tree)
                                       .Set("m_Enabled", 1)
                                       .Set("m_BreakForce", -4.0f)
                                       .Set("m_BreakTorque", kInfinity)
                                       .Set("m_Anchor.x", nan)
                                       .Set("m_Anchor.y", 1.0f)
                                       .Set("m_ConnectedAnchor.x", 2.0f)
                                       .Set("m_ConnectedAnchor.y", -kInfinity)
                                       .Set("m_Motor.m_MotorSpeed", -3e6f)
                                       .Set("m_Motor.m_MaximumMotorForce", -1.0f)
                                       .Set("m_AngleLimits.m_LowerAngle", 2e6f)
                                       .Set("m_AngleLimits.m_UpperAngle", 10.0f)
                                       .Write();
    ReadJoint2DThroughTree(tree, bytes, *hinge);
    // Corrects the values that the read took over from the data.
    hinge->CheckConsistency();
    EXPECT_EQ(0.0f, hinge->GetBreakForce());
    // Infinity is a valid break limit and must not be clamped like the other large values.
    EXPECT_EQ(kInfinity, hinge->GetBreakTorque());
    // One bad component discards the whole vector: (nan, 1) becomes (0, 0) and not (0, 1). The
    // same goes for the infinite y of the connected anchor.
    EXPECT_EQ(Vector2f(0.0f, 0.0f), hinge->GetAnchor());
    EXPECT_EQ(Vector2f(0.0f, 0.0f), hinge->GetConnectedAnchor());
    EXPECT_EQ(-1000000.0f, hinge->GetMotor().m_MotorSpeed);
    EXPECT_EQ(0.0f, hinge->GetMotor().m_MaximumMotorForce);
    // Each bound is clamped by itself, 2e6 to 1e6, and 10 stays. The pair is left with the lower
    // above the upper, because ordering happens only on the way to the solver.
    EXPECT_EQ(1000000.0f, hinge->GetLimits().m_LowerAngle);
    EXPECT_EQ(10.0f, hinge->GetLimits().m_UpperAngle);
    DestroySingleObject(hinge);

    struct Case
    {
        const char* what;
        float stored;
        float clamped;
    };
    // Each class's own clamps, with the field read back through its getter.
    DistanceJoint2D* distance = ProduceJoint2D<DistanceJoint2D>();
    // Not a number falls to the lower bound, 0.005, so the distance is always a usable length.
    for (const Case& c : {Case{"tiny", 0.001f, 0.005f}, Case{"huge", 5e6f, 1000000.0f}, Case{"nan", nan, 0.005f}})
    {
        distance->SetDistance(c.stored);
        EXPECT_EQ(c.clamped, distance->GetDistance()) << c.what;
    }
    DestroySingleObject(distance);
    FixedJoint2D* fixed = ProduceJoint2D<FixedJoint2D>();
    // Too much damping is cut to 1 and a negative frequency is raised to 0. These joints have no
    // solver joint, so the clamp is seen in the stored value alone.
    fixed->SetDampingRatio(3.0f);
    fixed->SetFrequency(-2.0f);
    EXPECT_EQ(1.0f, fixed->GetDampingRatio());
    EXPECT_EQ(0.0f, fixed->GetFrequency());
    DestroySingleObject(fixed);
    RelativeJoint2D* relative = ProduceJoint2D<RelativeJoint2D>();
    // The correction scale is held at 0 from below and the torque at one million from above.
    relative->SetCorrectionScale(-1.0f);
    relative->SetMaxTorque(2e6f);
    EXPECT_EQ(0.0f, relative->GetCorrectionScale());
    EXPECT_EQ(1000000.0f, relative->GetMaxTorque());
    DestroySingleObject(relative);
}
}
