// Character controllers on Bullet: sizing, setters and their messages, the
// stored form, walls, floors, steps, slopes, own children, SimpleMove,
// teleports, root motion and triggers.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/RootMotion/RootMotionData.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Physics/Tests/PhysicsMessageTestSupport.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace physx;

namespace
{
const float kPi = 3.14159265f;

// Lets the read and write helpers work on a controller that already exists: they see a value with
// a type name and a Transfer, and each call is passed on to the component behind the pointer. The
// pointer is not owned.
struct ControllerFields
{
    CharacterController* controller;
    static const char* GetTypeString() { return "CharacterController"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        controller->Transfer(transfer);
    }
};

class CharacterControllerTest : public PhysicsMessageBulletTest
{
protected:
    void SetUp() override
    {
        PhysicsMessageBulletTest::SetUp();
        // Speeds and falls in these tests are worked out from a 0.02 s step. The inverse is set by
        // hand as well, so the two must be changed together: 1 / 0.02 = 50.
        time->m_ActiveTime.m_DeltaTime = 0.02f;
        time->m_ActiveTime.m_InvDeltaTime = 50.0f;
    }

    // The position and scale are set before the component is added, so the controller is made at
    // the right place and size from the start.
    CharacterController& NewController(const char* name, const Vector3f& position, const Vector3f& scale = Vector3f(1, 1, 1))
    {
        Orvel::GameObject& go = NewGameObject(name);
        go.GetComponentTransform().SetPosition(position);
        go.GetComponentTransform().SetLocalScale(scale);
        return Add<CharacterController>(go);
    }

    BoxCollider& NewBox(const char* name, const Vector3f& center, const Vector3f& size,
                        const Quaternionf& rotation = Quaternionf(0, 0, 0, 1))
    {
        Orvel::GameObject& go = NewGameObject(name);
        go.GetComponentTransform().SetPosition(center);
        go.GetComponentTransform().SetRotation(rotation);
        BoxCollider& box = Add<BoxCollider>(go);
        box.SetSize(size);
        return box;
    }

    // One unit thick and centred at -0.5, so its top face lies at height 0 and Foot reads directly
    // as the height above the floor.
    BoxCollider& NewFloor() { return NewBox("Floor", Vector3f(0, -0.5f, 0), Vector3f(40, 1, 40)); }

    /// The foot of the capsule above the world origin.
    static float Foot(CharacterController& c)
    {
        // The y extent is the height of the cylinder part alone and the x extent is the radius. A
        // fresh controller at y = 1.1 has a cylinder of 1 and a radius of 0.5, so its foot is at
        // 1.1 - 0.5 - 0.5 = 0.1.
        return c.GetWorldCenterPosition().y - c.GetGlobalExtents().y * 0.5f - c.GetGlobalExtents().x;
    }

    // Adds a small downward push to each step so that the controller stays on the ground and
    // follows ramps and steps. The result holds the flags of the last move alone; a wall touched
    // earlier and then left does not show.
    int Walk(CharacterController& c, int count, const Vector3f& step)
    {
        int flags = 0;
        for (int i = 0; i < count; ++i)
            flags = c.Move(step + Vector3f(0, -0.05f, 0));
        return flags;
    }
};

TEST_F(CharacterControllerTest, TheCapsuleIsScaledAndTheSettersClampWithTheirMessages)
{
    // The x scale of 2 doubles the radius to 1, and two caps of radius 1 already use up the full
    // height of 2. Nothing is left for the cylinder, which falls back to its minimum of 0.00001.
    CharacterController& c = NewController("Player", Vector3f(0, 5, 0), Vector3f(2, 1, 1));
    c.SetHeight(2.0f);
    c.SetRadius(0.5f);
    ASSERT_NE(nullptr, c.GetController());
    EXPECT_FLOAT_EQ(1.0f, c.GetGlobalExtents().x);
    EXPECT_FLOAT_EQ(0.00001f, c.GetGlobalExtents().y);
    EXPECT_FLOAT_EQ(1.0f, c.GetController()->getRadius());
    EXPECT_FLOAT_EQ(0.00001f, c.GetController()->getHeight());
    // Upright whatever the rotation, with the cylinder clamped away.
    c.GetGameObject().GetComponentTransform().SetRotation(Quaternionf(0, 0, std::sin(0.6f), std::cos(0.6f)));
    const AABB bounds = c.GetBounds();
    EXPECT_NEAR(1.0f, bounds.m_Extent.x, 1e-5f);
    // Half the cylinder plus the radius: 0.000005 + 1. The capsule does not tilt with the
    // transform, so the turn about z leaves the extents as they were.
    EXPECT_NEAR(1.000005f, bounds.m_Extent.y, 1e-5f);
    EXPECT_NEAR(5.0f, bounds.m_Center.y, 1e-5f);

    struct Case
    {
        float value;
        float stored;
        const char* error;
    };
    // The value 5 is cut to 2, the height set above. Each case checks the field and the live
    // controller, since the setter has to keep the two in step.
    const Case steps[] = {
        {-1.0f, 0.0f, "Step offset can't be negative"},
        {5.0f, 2.0f, "Step offset can't be greater than the height of the character controller"},
        {0.4f, 0.4f, nullptr},
    };
    for (const Case& k : steps)
    {
        LogRecorder log;
        c.SetStepOffset(k.value);
        EXPECT_EQ(k.stored, c.GetStepOffset());
        EXPECT_EQ(k.stored, c.GetController()->getStepOffset());
        if (k.error)
            EXPECT_EQ(std::vector<std::string>{k.error}, Errors(log));
        else
            EXPECT_TRUE(Errors(log).empty());
    }
    {
        LogRecorder log;
        c.SetSkinWidth(-1.0f);
        // The live controller refuses the 0 in turn.
        ASSERT_FALSE(Errors(log).empty());
        EXPECT_EQ("Skin width can't be negative", Errors(log)[0]);
        EXPECT_EQ(0.0f, c.GetSkinWidth());
    }
    {
        LogRecorder log;
        c.SetIsTrigger(true);
        EXPECT_EQ(std::vector<std::string>{"A Character Controller cannot be a trigger."}, Errors(log));
        EXPECT_FALSE(c.GetIsTrigger());
    }
}

TEST_F(CharacterControllerTest, InvalidPropertiesMakeNoControllerAndSayWhy)
{
    struct Case
    {
        float slope, skin, step;
        std::vector<std::string> errors;
    };
    // A fresh controller has a cylinder of 1 and a radius of 0.5, so the largest step is 1 + 0.5 *
    // 2 = 2 and a step of 3 is refused. A slope of 95 passes alone but is reported once another
    // property has made the description invalid.
    const Case cases[] = {
        {45.0f, 0.0f, 0.3f, {"Skin Width must be positive."}},
        {95.0f, 0.08f, 0.3f, {}},  // a slope limit above 90 is still a valid cosine (0)
        {45.0f, 0.08f, 3.0f, {"Step Offset must be less or equal to 1.000000 + 0.500000 * 2"}},
        // Once the description is invalid, every bad property is named.
        {95.0f, 0.0f, 0.0f, {"Slope Limit must be smaller than 90 degrees.", "Skin Width must be positive.", "Step Offset must be positive."}},
        {-5.0f, -1.0f, 0.3f, {"Skin Width must be positive."}},  // and a warning for the slope
    };
    for (const Case& k : cases)
    {
        CharacterController& c = NewController("Player", Vector3f(0, 5, 0));
        ASSERT_NE(nullptr, c.GetController());
        // The fields are written directly because the setters would clamp the values and log their
        // own messages. Create then has to judge them as they are.
        c.m_SlopeLimit = k.slope;
        c.m_SkinWidth = k.skin;
        c.m_StepOffset = k.step;
        LogRecorder log;
        c.Create(nullptr);
        EXPECT_EQ(k.errors.empty(), c.GetController() != nullptr) << k.errors.size();
        EXPECT_EQ(k.errors, Errors(log));
        // Each entry, warning or error, must name this controller as its object. The negative
        // slope is the one case that may log something other than an error, and the only text
        // accepted for it is the clamping warning.
        for (const LogRecorder::Entry& entry : log.entries())
        {
            EXPECT_EQ(c.GetInstanceID(), entry.instanceID);
            if (!(entry.mode & kLogModeError))
            {
                EXPECT_EQ("Slope Limit should be positive or zero, clamping to zero.", entry.text);
            }
        }
    }

    // An invalid description with nothing to blame on the properties.
    CharacterController& c = NewController("Far", Vector3f(0, 5, 0));
    // The slope, skin and step stay valid here; only the position is infinite. None of the named
    // checks matches, so the general message is expected.
    c.m_Center = Vector3f(std::numeric_limits<float>::infinity(), 0, 0);
    LogRecorder log;
    c.Create(nullptr);
    EXPECT_EQ(nullptr, c.GetController());
    EXPECT_EQ(std::vector<std::string>{"Uncaught error"}, Errors(log));
}

TEST_F(CharacterControllerTest, DisplacementsThatAreNotFiniteAreRefusedByTheLayer)
{
    NewFloor();
    CharacterController& c = NewController("Player", Vector3f(0, 1.1f, 0));
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Each axis gets one bad value. The move must return 0, log one error and leave the transform
    // exactly where it was, since a NaN written to the position would spoil later moves too.
    for (const Vector3f& d : {Vector3f(nan, 0, 0), Vector3f(0, inf, 0), Vector3f(0, 0, -inf)})
    {
        LogRecorder log;
        EXPECT_EQ(0, c.Move(d));
        ASSERT_EQ(1u, Errors(log).size());
        EXPECT_NE(std::string::npos, Errors(log)[0].find("PxController::move"));
        EXPECT_EQ(Vector3f(0, 1.1f, 0), c.GetGameObject().GetComponentTransform().GetPosition());
    }
}

TEST_F(CharacterControllerTest, VersionOneDataClampsTheSlopeLimit)
{
    CharacterController& c = NewController("Player", Vector3f(0, 5, 0));
    TypeTree stored;
    // The tree is marked as version 1 and has the slope limit as its single field. Reading it
    // takes the path for old data, where 60 comes back as 45.
    SetTypeTreeRoot(stored, "CharacterController", "Base", 1);
    AddTypeTreeNode(stored, stored.Root(), "float", "m_SlopeLimit", 4, 0);
    FinishTypeTree(stored);
    dynamic_array<uint8_t> old = TypeTreeValueWriter(stored).Set("m_SlopeLimit", 60.0f).Write();
    ControllerFields fields{&c};
    ReadSafe(stored, old, fields);
    EXPECT_EQ(45.0f, c.GetSlopeLimit());

    // The current version keeps the value, and the stored form round-trips.
    c.m_SlopeLimit = 60.0f;
    c.m_Center = Vector3f(1, 2, 3);
    // The same 60 now goes through the current format. It has to survive, which shows that the
    // clamp depends on the stored version and not on the value.
    dynamic_array<uint8_t> bytes = WriteStreamed(fields);
    CharacterController& copy = NewController("Copy", Vector3f(0, 0, 0));
    ControllerFields copyFields{&copy};
    ReadStreamed(bytes, copyFields);
    EXPECT_EQ(60.0f, copy.GetSlopeLimit());
    EXPECT_EQ(3.0f, copy.GetCenter().z);
}

TEST_F(CharacterControllerTest, WallsStopWithinTheSkinAndFloorsGround)
{
    NewFloor();
    NewBox("Wall", Vector3f(3, 1, 0), Vector3f(1, 2, 4));
    CharacterController& c = NewController("Player", Vector3f(0, 3, 0));
    // The foot starts at 2, so a drop of 0.1 touches nothing and no flag is set.
    EXPECT_EQ(0, c.Move(Vector3f(0, -0.1f, 0)));
    EXPECT_NEAR(-5.0f, c.GetVelocity().y, 0.01f);  // 0.1 over 0.02 s
    int flags = 0;
    // From about 1.9 above the floor, landing takes around 19 moves of 0.1. The limit of 40 ends
    // the loop if the floor never reports a hit.
    for (int i = 0; i < 40 && !(flags & 4); ++i)
        flags = c.Move(Vector3f(0, -0.1f, 0));
    // PhysX sets bit 4 for a contact below and bit 1 for one at the side. Equality is used here
    // because the wall is still far off.
    EXPECT_EQ(4, flags);
    EXPECT_TRUE(c.IsGrounded());
    EXPECT_NEAR(0.0f, Foot(c), 0.09f);

    flags = Walk(c, 40, Vector3f(0.1f, 0, 0));
    EXPECT_TRUE(flags & 1);
    // The wall is 1 wide and centred at x = 3, so its near face is at 2.5. Forty steps of 0.1
    // would carry the controller to x = 4 if it were not stopped. The gap may be anything from
    // touching up to the skin width.
    const float gap = 2.5f - (c.GetWorldCenterPosition().x + c.GetGlobalExtents().x);
    EXPECT_GE(gap, -1e-3f);
    EXPECT_LE(gap, c.GetSkinWidth() + 1e-3f);
    // The transform follows the controller.
    EXPECT_NEAR(c.GetController()->getPosition().x, c.GetGameObject().GetComponentTransform().GetPosition().x, 1e-5f);
}

TEST_F(CharacterControllerTest, StepsAndSlopesUpToTheLimitsAreClimbed)
{
    struct Case
    {
        const char* what;
        float stepHeight;  // 0: a ramp
        float degrees;
        bool climbed;
    };
    const Case cases[] = {
        {"0.2 step", 0.2f, 0, true},
        {"0.5 step", 0.5f, 0, false},
        {"30 degree ramp", 0, 30, true},
        {"60 degree ramp", 0, 60, false},
    };
    for (const Case& k : cases)
    {
        std::vector<Orvel::GameObject*> made;
        made.push_back(&NewFloor().GetGameObject());
        if (k.stepHeight > 0)
            made.push_back(&NewBox("Step", Vector3f(3, k.stepHeight * 0.5f, 0), Vector3f(2, k.stepHeight, 4)).GetGameObject());
        else
        {
            // A plank whose top face rises from x = 2 at the angle.
            const float a = k.degrees * kPi / 180.0f;
            const Quaternionf q(0, 0, std::sin(a * 0.5f), std::cos(a * 0.5f));
            // Half the plank's length along the slope. The vector below is half its thickness
            // along the face normal. Adding the first to (2, 0, 0) and taking off the second puts
            // the lower edge of the top face at x = 2 on the floor. At 30 degrees the centre is
            // about (6.58, 2.07).
            const Vector3f along(5 * std::cos(a), 5 * std::sin(a), 0);
            const Vector3f up(-0.5f * std::sin(a), 0.5f * std::cos(a), 0);
            made.push_back(&NewBox("Ramp", Vector3f(2, 0, 0) + along - up, Vector3f(10, 1, 4), q).GetGameObject());
        }
        CharacterController& c = NewController("Player", Vector3f(0, 1.1f, 0));
        made.push_back(&c.GetGameObject());
        Walk(c, 40, Vector3f(0.1f, 0, 0));
        if (k.stepHeight > 0)
            EXPECT_NEAR(k.climbed ? k.stepHeight : 0.0f, Foot(c), 0.1f) << k.what;
        else if (k.climbed)
            EXPECT_GT(Foot(c), 0.8f) << k.what;
        else
            EXPECT_LT(Foot(c), 0.45f) << k.what;
        // The cases share one scene, so the floor, obstacle and player of a case must go before
        // the next case builds its own at the same place.
        for (Orvel::GameObject* go : made)
            DestroyObjectHighLevel(go, true);
    }
}

TEST_F(CharacterControllerTest, AChildColliderOfTheControllerNeverBlocksIt)
{
    NewFloor();
    CharacterController& c = NewController("Player", Vector3f(0, 1.1f, 0));
    // The box spans x from 0.7 to 0.9, just ahead of the capsule's side at 0.5. Keeping the world
    // pose when it is parented leaves it there, in the direction of the walk.
    BoxCollider& shield = NewBox("Shield", Vector3f(0.8f, 1.1f, 0), Vector3f(0.2f, 1, 1));
    shield.GetGameObject().GetComponentTransform().SetParent(&c.GetGameObject().GetComponentTransform(), Transform::kKeepWorldPose);
    const int flags = Walk(c, 10, Vector3f(0.1f, 0, 0));
    EXPECT_FALSE(flags & 1);
    // Ten steps of 0.1 must add up to the full 1.0, so even a partial stop would show.
    EXPECT_NEAR(1.0f, c.GetWorldCenterPosition().x, 1e-3f);
}

TEST_F(CharacterControllerTest, SimpleMoveFallsKeepsTheGroundSpeedAndTeleportsReset)
{
    NewFloor();
    CharacterController& c = NewController("Player", Vector3f(0, 1.2f, 0));
    float falling = 0.0f;
    while (!c.SimpleMove(Vector3f(1, 0, 0)))
    {
        // Ends the test if the controller drops through the floor, where the loop would otherwise
        // never finish. Standing on the floor puts the centre near 1, well above this bound.
        ASSERT_GT(c.GetWorldCenterPosition().y, 0.5f);
        falling = c.GetVerticalSpeed();
    }
    // The landing move reset the falling speed.
    EXPECT_LT(falling, 0.0f);
    EXPECT_EQ(0.0f, c.GetVerticalSpeed());
    EXPECT_TRUE(c.IsGrounded());

    // A script moves it high up: the controller follows, the falling speed is reset.
    c.SimpleMove(Vector3f(1, 0, 0));
    c.GetGameObject().GetComponentTransform().SetPosition(Vector3f(0, 10, 30));
    EXPECT_EQ(0.0f, c.GetVerticalSpeed());
    EXPECT_NEAR(30.0f, c.GetController()->getPosition().z, 1e-3f);
    // The last move was grounded, so this speed is taken; in the air a new one is ignored.
    EXPECT_FALSE(c.SimpleMove(Vector3f(2, 0, 0)));
    const float x0 = c.GetWorldCenterPosition().x;
    float v = c.GetVerticalSpeed();
    // One step of gravity from rest: 9.81 * 0.02 = 0.196 downwards. Any speed left from before the
    // jump in position would make it larger.
    EXPECT_NEAR(-9.81f * 0.02f, v, 1e-4f);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_FALSE(c.SimpleMove(Vector3f(-7, 0, 0)));
        EXPECT_NEAR(v - 9.81f * 0.02f, c.GetVerticalSpeed(), 1e-4f);
        v = c.GetVerticalSpeed();
    }
    // Five steps at the speed of 2 taken before leaving the ground: 5 * 2 * 0.02 = 0.2 forward.
    // Had the requested -7 been used, the controller would have gone back by 0.7.
    EXPECT_NEAR(x0 + 5 * 2.0f * 0.02f, c.GetWorldCenterPosition().x, 1e-3f);
}

TEST_F(CharacterControllerTest, RootMotionMovesByTheBlendedDisplacementAndTurns)
{
    NewFloor();
    CharacterController& c = NewController("Player", Vector3f(0, 5, 0));
    RootMotionData motion;
    motion.deltaPosition = Vector3f(0.1f, 0.5f, 0);
    // A turn of 1 radian about y, written with the half angle.
    motion.targetRotation = Quaternionf(0, std::sin(0.5f), 0, std::cos(0.5f));
    motion.gravityWeight = 1.0f;
    MessageData data;
    data.SetData(&motion, kAnimatorMoveBuiltin.parameterClassID);
    c.GetGameObject().SendMessageAny(kAnimatorMoveBuiltin, data);
    EXPECT_TRUE(motion.didApply);
    EXPECT_NEAR(0.1f, c.GetWorldCenterPosition().x, 1e-3f);
    // With a gravity weight of 1 the upward 0.5 of the motion is dropped and one step of falling
    // takes its place: 9.81 * 0.02 * 0.02 = 0.0039, so y ends near 4.996.
    EXPECT_NEAR(5.0f - 9.81f * 0.02f * 0.02f, c.GetWorldCenterPosition().y, 1e-4f);
    EXPECT_NEAR(motion.targetRotation.y, c.GetGameObject().GetComponentTransform().GetRotation().y, 1e-5f);

    RootMotionData disabled = motion;
    // The copy carries the true left by the first call. It is cleared so that a disabled
    // controller can be seen to leave it alone.
    disabled.didApply = false;
    c.m_Enabled = false;
    c.ApplyRootMotionBuiltin(&disabled);
    EXPECT_FALSE(disabled.didApply);
}

TEST_F(CharacterControllerTest, WalkingIntoAStaticTriggerEntersItOnce)
{
    NewFloor();
    // The zone covers x from 1.5 to 2.5. Thirty steps of 0.1 take the centre to about 3, so the
    // controller overlaps the zone over many steps, yet each side must hear a single enter.
    BoxCollider& zone = NewBox("Zone", Vector3f(2, 1, 0), Vector3f(1, 2, 2));
    zone.SetIsTrigger(true);
    CharacterController& c = NewController("Player", Vector3f(0, 1.1f, 0));
    for (int i = 0; i < 30; ++i)
    {
        c.Move(Vector3f(0.1f, -0.05f, 0));
        // The physics step runs after each move, so the overlap is seen again and again while the
        // controller crosses the zone. That is what makes the count of one meaningful.
        manager->FixedUpdate();
    }
    EXPECT_GT(c.GetWorldCenterPosition().x, 2.5f);  // the trigger does not block
    EXPECT_EQ(1u, CountHeard("OnTriggerEnter", "Player"));
    EXPECT_EQ(1u, CountHeard("OnTriggerEnter", "Zone"));
}

TEST_F(CharacterControllerTest, HitsAreRecordedOnlyForGameObjectsThatHandleThem)
{
    CharacterController& c = NewController("Player", Vector3f(0, 5, 0));
    BoxCollider& wall = NewBox("Wall", Vector3f(3, 1, 0), Vector3f(1, 2, 4));
    // The hit is filled in by hand and given straight to the report, so no move runs and the
    // recorded values can be compared exactly.
    PxControllerShapeHit hit;
    hit.controller = c.GetController();
    hit.shape = wall.m_Shape;
    hit.worldPos = PxExtendedVec3(1.5, 2.5, 3.5);
    hit.worldNormal = PxVec3(-1, 0, 0);
    hit.dir = PxVec3(1, 0, 0);
    hit.length = 0.75f;
    ControllerHitReport& report = CharacterController::GetHitReport();
    // The report is reached through a static accessor and is shared by controllers. It is emptied
    // here and again at the end so that hits do not pass from one test to another.
    report.m_RecordedHits.clear();

    // A game object whose components do not handle the message records nothing.
    MessageHandler& messages = Orvel::GameObject::GetMessageHandler();
    // Support is switched per class, and the transform is a component the player has. The switch
    // is turned back on below, since the rest of the test needs the hits to be recorded.
    messages.SetMessageSupported(Transform::GetClassIDStatic(), kControllerColliderHit.messageID, false);
    report.onShapeHit(hit);
    EXPECT_TRUE(report.m_RecordedHits.empty());
    messages.SetMessageSupported(Transform::GetClassIDStatic(), kControllerColliderHit.messageID, true);

    report.onShapeHit(hit);
    PxControllersHit other;
    other.controller = c.GetController();
    CharacterController& second = NewController("Other", Vector3f(5, 5, 0));
    other.other = second.GetController();
    report.onControllerHit(other);
    report.onObstacleHit(PxControllerObstacleHit());
    // One shape hit and one controller hit. The obstacle hit adds no entry.
    ASSERT_EQ(2u, report.m_RecordedHits.size());
    const ControllerHitReport::RecordedControllerColliderHit& first = report.m_RecordedHits[0];
    EXPECT_EQ(&wall, first.collider);
    EXPECT_EQ(Vector3f(1.5f, 2.5f, 3.5f), first.point);
    EXPECT_EQ(Vector3f(-1, 0, 0), first.normal);
    EXPECT_EQ(Vector3f(1, 0, 0), first.moveDirection);
    EXPECT_EQ(0.75f, first.moveLength);
    EXPECT_EQ(&second, report.m_RecordedHits[1].collider);
    report.m_RecordedHits.clear();
}

TEST_F(CharacterControllerTest, AHandlerThatTurnsTheControllerOffEndsTheDispatch)
{
    NewFloor();
    NewBox("Wall", Vector3f(1, 1, 0), Vector3f(1, 2, 4));
    CharacterController& c = NewController("Player", Vector3f(0, 1.05f, 0));
    const Vector3f before = c.GetGameObject().GetComponentTransform().GetPosition();
    // The hook captures locals by reference, so it has to be cleared before they go out of scope.
    // It runs inside Move, while the hits are being sent out.
    PhysicsMessageHook() = [&](Orvel::GameObject& go, const std::string& message) {
        if (&go == &c.GetGameObject() && message == "OnControllerColliderHit")
        {
            EXPECT_TRUE(GetDisableImmediateDestruction());
            c.SetEnabled(false);
        }
    };
    LogRecorder log;
    // The wall's near face is at 0.5, level with the capsule's side, and the foot is 0.05 above
    // the floor. This one move therefore hits both.
    const int flags = c.Move(Vector3f(1, -0.2f, 0));
    PhysicsMessageHook() = nullptr;
    EXPECT_TRUE(flags & 1);
    EXPECT_TRUE(flags & 4);
    EXPECT_EQ(1u, CountHeard("OnControllerColliderHit", "Player")) << "the floor's and the wall's hits, stopped after the first";
    EXPECT_EQ(nullptr, c.GetController());
    // The handler removed the controller before Move could write back the new position, so the
    // transform stays put and the stored flags are 0. The returned flags still tell what the move
    // touched.
    EXPECT_EQ(before, c.GetGameObject().GetComponentTransform().GetPosition());
    EXPECT_EQ(0u, c.GetCollisionFlags());
    EXPECT_FALSE(GetDisableImmediateDestruction());
    EXPECT_EQ(0, c.Move(Vector3f(1, 0, 0)));

    // Switched on again, every hit of a move is dispatched in order.
    HeardPhysicsMessages().clear();
    c.SetEnabled(true);
    ASSERT_NE(nullptr, c.GetController());
    c.Move(Vector3f(1, -0.2f, 0));
    EXPECT_GE(CountHeard("OnControllerColliderHit", "Player"), 2u);
}

TEST_F(CharacterControllerTest, ControllersOutlivedByTheirComponentsAreForgotten)
{
    CharacterController& c = NewController("Player", Vector3f(0, 5, 0));
    ASSERT_NE(nullptr, c.GetController());
    EXPECT_EQ(1u, CharacterController::GetControllerManager()->getNbControllers());
    // Releases the controllers while their components live on. Those components must drop both the
    // controller and the shape pointer, or later calls would use freed objects.
    CharacterController::UpdateControllerManager();
    EXPECT_EQ(nullptr, c.GetController());
    EXPECT_EQ(nullptr, c.m_Shape);
    // A component with no controller answers a move with 0. Create then gives it a new one from
    // the manager checked below.
    EXPECT_EQ(0, c.Move(Vector3f(1, 0, 0)));
    ASSERT_NE(nullptr, CharacterController::GetControllerManager());
    c.Create(nullptr);
    EXPECT_NE(nullptr, c.GetController());
}
} // namespace
