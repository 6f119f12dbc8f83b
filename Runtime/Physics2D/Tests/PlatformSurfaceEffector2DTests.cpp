// The platform and surface effectors: one-way platforms judged at each
// contact's begin (arcs, the platform's up direction, grouping, side
// friction and bounce), and conveyor surfaces driving the bodies on them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Runtime/Physics2D/BuoyancyEffector2D.h"
#include "Runtime/Physics2D/PlatformEffector2D.h"
#include "Runtime/Physics2D/SurfaceEffector2D.h"
#include "Runtime/Physics2D/Tests/Effector2DTestSupport.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/Tests/TypeTreeValueWriter.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Builds small scenes of a box with an effector and a ball, runs them for some steps, then reads
// the ball's motion and the solver's contact. Platform tests look at contact flags: the decision
// falls when a contact begins, so settings and positions must be in place before the step that
// starts it. Surface tests look at the effector's own contact records, and some call its contact
// update directly to see the drive without a world step. Scenes that share a world stand 20 units
// apart so that they never touch.
class PlatformSurfaceEffector2DTest : public Effector2DTest
{
protected:
    /// A solid platform of size (4, 0.5) at position, used by a platform effector.
    PlatformEffector2D& Platform(const Vector3f& position, const Vector2f& size = Vector2f(4, 0.5f))
    {
        BoxCollider2D& box = EffectorBox("Platform", position, size, false);
        return AddEffector<PlatformEffector2D>(box);
    }

    // Finds the collider on the component's own game object by class ID. The object must have one,
    // since the result is dereferenced without a check.
    static Collider2D& ColliderOf(Orvel::Component& component)
    {
        return *static_cast<Collider2D*>(component.GetGameObject().QueryComponentImplementation(ClassTraits_Collider2D::kClassID));
    }

    /// The solver contact between a body and a fixture, or null.
    static b2Contact* ContactWith(b2Body* body, const b2Fixture* fixture)
    {
        // The list also holds pairs whose bounds overlap but whose shapes don't touch, so a caller
        // that cares must ask IsTouching. With several colliders on the body, the first match is
        // returned.
        for (b2ContactLink* link = body->GetContactList(); link != nullptr; link = link->next)
        {
            if (link->contact->fixtureA == fixture || link->contact->fixtureB == fixture)
                return link->contact;
        }
        return nullptr;
    }

    // Both flags have to agree: the contact is disabled now and marked to stay so. A null contact
    // gives false, so tests that expect false first assert that the contact exists.
    static bool DisabledForLife(const b2Contact* contact)
    {
        return contact != nullptr && (contact->flags & b2Contact::keepDisabledFlag) != 0 &&
               (contact->flags & b2Contact::enabledFlag) == 0;
    }
};
}

TEST_F(PlatformSurfaceEffector2DTest, OneWayPlatformsByArcAndOrientation)
{
    enum Outcome
    {
        kLands,   // stopped by the platform on the side it came from
        kPasses,  // through to the other side
    };
    struct PlatformRow
    {
        const char* name;
        std::function<void(PlatformEffector2D&)> configure;
        float from;  // start height over the platform, moving towards it at 5 units/s
        Outcome outcome;
    };
    // Approach from above gives a normal along the platform's up direction, approach from below
    // one against it. The default arc of 180 degrees accepts only the first, 360 accepts both and
    // 0 refuses even a straight landing. The quaternion (0, 0, 1, 0) is a half turn about z, which
    // points up downwards and swaps the two outcomes; a y scale of -1 does the same.
    const PlatformRow rows[] = {
        {"default from above", [](PlatformEffector2D&) {}, 1.5f, kLands},
        {"default from below", [](PlatformEffector2D&) {}, -1.5f, kPasses},
        {"arc 360 from below", [](PlatformEffector2D& p) { p.SetSurfaceArc(360.0f); }, -1.5f, kLands},
        {"arc 0 from above", [](PlatformEffector2D& p) { p.SetSurfaceArc(0.0f); }, 1.5f, kPasses},
        {"turned 180 from above",
         [](PlatformEffector2D& p) { p.GetGameObject().GetComponentTransform().SetRotation(Quaternionf(0, 0, 1, 0)); }, 1.5f,
         kPasses},
        {"turned 180 from below",
         [](PlatformEffector2D& p) { p.GetGameObject().GetComponentTransform().SetRotation(Quaternionf(0, 0, 1, 0)); }, -1.5f,
         kLands},
        {"y scale -1 from above",
         [](PlatformEffector2D& p) { p.GetGameObject().GetComponentTransform().SetLocalScale(Vector3f(1, -1, 1)); }, 1.5f,
         kPasses},
        {"one-way off, both side flags, from below",
         [](PlatformEffector2D& p) {
             p.SetUseOneWay(false);
             p.SetUseSideFriction(true);
             p.SetUseSideBounce(true);
         },
         -1.5f, kLands},
        {"disabled from below", [](PlatformEffector2D& p) { p.SetEnabled(false); }, -1.5f, kLands},
    };
    float x = 0.0f;
    for (const PlatformRow& row : rows)
    {
        x += 20.0f;
        PlatformEffector2D& platform = Platform(Vector3f(x, 0, 0));
        // Has to come before the steps: the platform judges a contact with the settings it finds
        // when the contact begins.
        row.configure(platform);
        Rigidbody2D& ball = Ball("Ball", Vector3f(x, row.from, 0));
        ball.GetBody()->linearVelocity = b2Vec2(0, row.from > 0 ? -5.0f : 5.0f);
        Step(40);  // 4 units of travel at most
        const float y = ball.GetBody()->GetPosition().y;
        // A landed ball rests 0.5 beyond the platform's face at 0.25, hence 0.75. One that passes
        // travels from 1.5 to about -2.5, which is past 1.5 on the far side.
        if (row.outcome == kLands)
            EXPECT_NEAR(row.from > 0 ? 0.75f : -0.75f, y, 0.05f) << row.name;
        else
            EXPECT_GT(std::fabs(y), 1.5f) << row.name;
        // A change of sign between start and end means that the ball crossed the platform, so this
        // holds for passing rows and fails for landing ones.
        EXPECT_EQ(row.outcome == kPasses, std::signbit(y) != std::signbit(row.from)) << row.name;
        // A platform doesn't use contact updates, so it keeps no contact records and never joins
        // the list of effectors to update.
        EXPECT_TRUE(platform.m_EffectorContacts.empty()) << row.name;
        EXPECT_FALSE(platform.m_EffectorNode.IsInList()) << row.name;
    }
}

TEST_F(PlatformSurfaceEffector2DTest, PassingThroughLastsForTheWholeContact)
{
    PlatformEffector2D& platform = Platform(Vector3f(0, 0, 0));
    Rigidbody2D& ball = Ball("Ball", Vector3f(0, -1.5f, 0));
    b2Body* body = ball.GetBody();
    body->linearVelocity = b2Vec2(0, 5);
    // From below into the platform: the contact is judged once, at its begin.
    b2Contact* contact = nullptr;
    // Steps until the first touching contact. At 0.1 units a step the ball covers the 0.75 from
    // -1.5 to the touching height of -0.75 in about eight steps, well within the limit.
    for (int i = 0; i < 40 && contact == nullptr; ++i)
    {
        Step();
        contact = ContactWith(body, ColliderOf(platform).GetShape(0));
        // A contact can exist before the shapes meet, and the platform hasn't judged it yet at
        // that point.
        if (contact != nullptr && !contact->IsTouching())
            contact = nullptr;
    }
    ASSERT_NE(nullptr, contact);
    EXPECT_TRUE(DisabledForLife(contact));
    // Coming to rest on top while still touching: the contact stays disabled, nothing pushes the ball out.
    body->SetTransform(b2Vec2(0, 0.6f), 0.0f);
    // At 0.6 the ball overlaps the platform by 0.15. With no velocity left, any movement in the
    // next ten steps would be the solver pushing it out.
    body->linearVelocity.SetZero();
    Step(10);
    // The overlap never ceased, so this must be the same contact and not a new one with its own
    // judgement.
    EXPECT_EQ(contact, ContactWith(body, ColliderOf(platform).GetShape(0)));
    EXPECT_TRUE(DisabledForLife(contact));
    EXPECT_NEAR(0.6f, body->GetPosition().y, 1e-4f);
    // Once the contact has ended, landing from above collides.
    body->SetTransform(b2Vec2(0, 2.0f), 0.0f);
    // At 2.0 the shapes are well apart, so the old contact ends and the descent begins a new one.
    // The 1.25 down to 0.75 takes about 13 of the 30 steps.
    body->linearVelocity = b2Vec2(0, -5);
    Step(30);
    EXPECT_NEAR(0.75f, body->GetPosition().y, 0.05f);
    contact = ContactWith(body, ColliderOf(platform).GetShape(0));
    ASSERT_NE(nullptr, contact);
    EXPECT_FALSE(DisabledForLife(contact));
}

TEST_F(PlatformSurfaceEffector2DTest, ADisabledPlatformJudgesNothingAndItsContactsStayOrdinary)
{
    PlatformEffector2D& platform = Platform(Vector3f(0, 0, 0));
    platform.SetEnabled(false);
    Rigidbody2D& ball = Ball("Ball", Vector3f(0, -0.7f, 0));  // touching from below
    Step();
    b2Contact* contact = ContactWith(ball.GetBody(), ColliderOf(platform).GetShape(0));
    ASSERT_NE(nullptr, contact);
    EXPECT_FALSE(DisabledForLife(contact));
    // The contact began while the platform was off. Enabling it now brings no new judgement,
    // although the ball is below and would otherwise be let through.
    platform.SetEnabled(true);
    // The ordinary contact may have pushed the ball outwards in the first step. Putting it back
    // keeps the pair touching, so that the same contact lasts.
    ball.GetBody()->SetTransform(b2Vec2(0, -0.7f), 0.0f);
    Step();
    EXPECT_EQ(contact, ContactWith(ball.GetBody(), ColliderOf(platform).GetShape(0)));
    EXPECT_FALSE(DisabledForLife(contact));
}

TEST_F(PlatformSurfaceEffector2DTest, GroupingDisablesASecondColliderOfABodyPassingThrough)
{
    for (bool grouping : {false, true})
    {
        const float x = grouping ? 20.0f : 0.0f;
        PlatformEffector2D& platform = Platform(Vector3f(x, 0, 0));
        platform.SetUseOneWayGrouping(grouping);
        Rigidbody2D& ball = Ball("Ball", Vector3f(x, -0.6f, 0));  // its circle begins from below
        Step();
        b2Fixture* platformFixture = ColliderOf(platform).GetShape(0);
        // The grouping rule needs a first contact that is already disabled, so the rest of the
        // test means nothing without this.
        ASSERT_TRUE(DisabledForLife(ContactWith(ball.GetBody(), platformFixture)));
        // A second collider that touches from above while the first contact lasts.
        CircleCollider2D& second = AddCollider<CircleCollider2D>(ball.GetGameObject());
        // With the body at -0.6 the second circle's centre lies at 0.6, above the platform. Judged
        // alone it would be an ordinary landing.
        second.SetOffset(Vector2f(0, 1.2f));
        ball.GetBody()->SetTransform(b2Vec2(x, -0.6f), 0.0f);
        ball.GetBody()->linearVelocity.SetZero();
        Step();
        b2Contact* secondContact = nullptr;
        // ContactWith could return the first circle's contact, as both belong to this body and
        // touch the same platform. The search therefore goes by the second collider's fixture.
        for (b2ContactLink* link = ball.GetBody()->GetContactList(); link != nullptr; link = link->next)
        {
            b2Contact* c = link->contact;
            if ((c->fixtureA == second.GetShape(0) || c->fixtureB == second.GetShape(0)) && c->IsTouching())
                secondContact = c;
        }
        ASSERT_NE(nullptr, secondContact) << grouping;
        // Without grouping the second contact is judged by its own normal and stays enabled. With
        // grouping it follows the first one and is disabled too.
        EXPECT_EQ(grouping, DisabledForLife(secondContact)) << grouping;
    }
}

TEST_F(PlatformSurfaceEffector2DTest, SideContactsLoseFrictionAndBounceWithinTheSideArc)
{
    struct SideRow
    {
        float degrees;  // of the normal above the platform's right direction
        bool side;
        bool disabled;
    };
    // The default side arc of 1 degree is centred on the right direction and reaches half a degree
    // to each side, so 0.3 counts as a side contact and 1.0 doesn't.
    const SideRow rows[] = {
        {0.0f, true, false},
        {0.3f, true, false},
        {1.0f, false, false},
        {-0.3f, false, true},  // below the horizontal: outside the one-way arc of 180
    };
    float x = 0.0f;
    for (const SideRow& row : rows)
    {
        x += 20.0f;
        PlatformEffector2D& platform = Platform(Vector3f(x, 0, 0), Vector2f(4, 1));
        b2Fixture* platformFixture = ColliderOf(platform).GetShape(0);
        // Set before the step, because the contact mixes the two fixtures' values when it is
        // created.
        platformFixture->friction = 0.5f;
        platformFixture->restitution = 0.3f;
        // Against the face (0) or the top right corner (the others), 0.45 from it.
        const float a = row.degrees * 0.0174532924f;
        // Against the flat face the normal is horizontal. At a corner it runs from the corner to
        // the circle's centre, so the ball's place sets the angle: for 0.3 degrees the centre is
        // at a height of 0.5 + 0.45 * sin(0.3°), about 0.5024.
        const b2Vec2 corner = row.degrees == 0.0f ? b2Vec2(x + 2.0f, 0.0f) : b2Vec2(x + 2.0f, row.degrees > 0 ? 0.5f : -0.5f);
        Rigidbody2D& ball = Ball("Ball", Vector3f(corner.x + 0.45f * std::cos(a), corner.y + 0.45f * std::sin(a), 0));
        b2Fixture* ballFixture = ColliderOf(ball).GetShape(0);
        ballFixture->friction = 0.8f;
        ballFixture->restitution = 0.6f;
        Step();
        b2Contact* contact = ContactWith(ball.GetBody(), platformFixture);
        ASSERT_NE(nullptr, contact) << row.degrees;
        EXPECT_EQ(row.disabled, DisabledForLife(contact)) << row.degrees;
        if (row.disabled)
            continue;
        // Outside the side arc the solver's usual mixing stands: friction is sqrt(0.5 * 0.8) =
        // sqrt(0.4) and restitution is the larger of 0.3 and 0.6.
        EXPECT_FLOAT_EQ(row.side ? 0.0f : std::sqrt(0.4f), contact->friction) << row.degrees;
        EXPECT_FLOAT_EQ(row.side ? 0.0f : 0.6f, contact->restitution) << row.degrees;
    }
}

TEST_F(PlatformSurfaceEffector2DTest, PlatformSettersClampAndCheckConsistencyZeroesNonFiniteArcs)
{
    PlatformEffector2D& platform = Platform(Vector3f(0, 0, 0));
    platform.SetSurfaceArc(400.0f);
    EXPECT_EQ(360.0f, platform.GetSurfaceArc());
    platform.SetSideArc(-5.0f);
    EXPECT_EQ(0.0f, platform.GetSideArc());
    platform.SetSideArc(200.0f);
    EXPECT_EQ(180.0f, platform.GetSideArc());
    // Written straight to the fields, past the setters. NaN compares false with any bound, so a
    // plain clamp can let it through; non-finite values become 0, and infinity isn't turned into
    // the maximum of 180.
    platform.m_SurfaceArc = NAN;
    platform.m_SideArc = INFINITY;
    platform.CheckConsistency();
    EXPECT_EQ(0.0f, platform.GetSurfaceArc());
    EXPECT_EQ(0.0f, platform.GetSideArc());
    // A finite value out of range is clamped to the nearest limit instead of being zeroed.
    platform.m_SurfaceArc = 500.0f;
    platform.CheckConsistency();
    EXPECT_EQ(360.0f, platform.GetSurfaceArc());
    platform.Reset();
    EXPECT_EQ(180.0f, platform.GetSurfaceArc());
    EXPECT_EQ(1.0f, platform.GetSideArc());
    EXPECT_TRUE(platform.GetUseOneWay());
    EXPECT_FALSE(platform.UseContactUpdate());
    EXPECT_FALSE(platform.DesignedForTrigger());
    EXPECT_TRUE(platform.DesignedForNonTrigger());
}

namespace
{
/// The platform's own transfer under its class's type name, for the safe reader.
struct StoredPlatformEffectorFields2D
{
    PlatformEffector2D* effector;
    static const char* GetTypeString() { return "PlatformEffector2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        effector->Transfer(transfer);
    }
};
}

TEST_F(PlatformSurfaceEffector2DTest, FormerFieldNamesOfThePlatformReadUnchanged)
{
    // Comes before the read, which relies on the name conversions of the initialised class.
    PlatformEffector2D::InitializeClass();
    PlatformEffector2D& platform = Platform(Vector3f(0, 0, 0));
    TypeTree stored;
    SetTypeTreeRoot(stored, "PlatformEffector2D");
    AddTypeTreeNode(stored, stored.Root(), "bool", "m_OneWay", 1, 0);
    AddTypeTreeNode(stored, stored.Root(), "bool", "m_SideFriction", 1, 0);
    // Three one-byte fields come first; the align flag here pads them to four bytes, so the floats
    // start on a four-byte boundary.
    AddTypeTreeNode(stored, stored.Root(), "bool", "m_SideBounce", 1, kAlignBytesFlag);
    AddTypeTreeNode(stored, stored.Root(), "float", "m_SideAngleVariance", 4, 0);
    // This field already has its present name and is read directly, next to the four that need a
    // conversion.
    AddTypeTreeNode(stored, stored.Root(), "float", "m_SurfaceArc", 4, 0);
    FinishTypeTree(stored);
    TypeTreeValueWriter writer(stored);
    writer.Set("m_OneWay", (int64_t)0).Set("m_SideFriction", (int64_t)1).Set("m_SideBounce", (int64_t)1);
    writer.Set("m_SideAngleVariance", 500.0f).Set("m_SurfaceArc", 90.0f);
    dynamic_array<uint8_t> bytes = writer.Write();
    StoredPlatformEffectorFields2D fields{&platform};
    ReadSafe(stored, bytes, fields);
    EXPECT_FALSE(platform.GetUseOneWay());
    EXPECT_TRUE(platform.GetUseSideFriction());
    EXPECT_TRUE(platform.GetUseSideBounce());
    EXPECT_EQ(500.0f, platform.GetSideArc());  // read unchanged; CheckConsistency clamps later
    EXPECT_EQ(90.0f, platform.GetSurfaceArc());
    platform.CheckConsistency();
    EXPECT_EQ(180.0f, platform.GetSideArc());
}

namespace
{
// Adds the resting ball scene to the platform fixture and takes over its contact and collider
// helpers.
class SurfaceEffector2DTest : public PlatformSurfaceEffector2DTest
{
protected:
    /// A static surface of size (4, 0.5) at the origin and a ball resting on it, touching after one step.
    SurfaceEffector2D& SurfaceWithBall(Rigidbody2D** outBall)
    {
        BoxCollider2D& box = EffectorBox("Surface", Vector3f(0, 0, 0), Vector2f(4, 0.5f), false);
        SurfaceEffector2D& surface = AddEffector<SurfaceEffector2D>(box);
        *outBall = &Ball("Ball", Vector3f(0, 0.74f, 0));
        // The ball would rest at 0.75, so 0.74 overlaps by 0.01 and a single step is enough to
        // begin the contact.
        Step();
        return surface;
    }
};
}

TEST_F(SurfaceEffector2DTest, DrivesTheBodyTowardsTheSurfaceSpeed)
{
    Rigidbody2D* ball = nullptr;
    SurfaceEffector2D& surface = SurfaceWithBall(&ball);
    ASSERT_EQ(1u, surface.m_EffectorContacts.size());
    b2Body* body = ball->GetBody();
    struct DriveRow
    {
        float forceScale;
        float expected[2];  // v.x after one and two updates from rest
    };
    // Each update closes the force scale's share of the gap to the surface speed. At 0.1 the first
    // gives 0.1 * 2 = 0.2 and the second 0.2 + 0.1 * 1.8 = 0.38; at 1 the speed is reached at once
    // and then held.
    const DriveRow rows[] = {{1.0f, {2.0f, 2.0f}}, {0.1f, {0.2f, 0.38f}}};
    surface.SetSpeed(2.0f);
    for (const DriveRow& row : rows)
    {
        surface.SetForceScale(row.forceScale);
        body->linearVelocity.SetZero();
        body->angularVelocity = 0.0f;
        for (float expected : row.expected)
        {
            // Called without a world step, so neither friction nor collision response mixes into
            // the result. The normal is vertical here, which is why y must stay at zero.
            surface.ContactUpdateCallback(0.02f);
            EXPECT_NEAR(expected, body->linearVelocity.x, 1e-5f) << row.forceScale;
            EXPECT_NEAR(0.0f, body->linearVelocity.y, 1e-6f) << row.forceScale;
        }
    }
    // Through the fixed step, before the world step: one drive per step.
    surface.SetForceScale(1.0f);
    body->linearVelocity.SetZero();
    Step();
    // The tolerance is wider than above because the world step still solves the contact after the
    // drive.
    EXPECT_NEAR(2.0f, body->linearVelocity.x, 0.05f);
}

TEST_F(SurfaceEffector2DTest, FrictionAndBounceOfItsContacts)
{
    BoxCollider2D& box = EffectorBox("Surface", Vector3f(0, 0, 0), Vector2f(4, 0.5f), false);
    SurfaceEffector2D& surface = AddEffector<SurfaceEffector2D>(box);
    box.GetShape(0)->friction = 0.5f;
    box.GetShape(0)->restitution = 0.25f;
    // Switched off before the contact exists, so the zeros checked after the step were applied as
    // it began.
    surface.SetUseFriction(false);
    surface.SetUseBounce(false);
    Rigidbody2D& ball = Ball("Ball", Vector3f(0, 0.74f, 0));
    ColliderOf(ball).GetShape(0)->friction = 0.8f;
    ColliderOf(ball).GetShape(0)->restitution = 0.5f;
    Step();
    ASSERT_EQ(1u, surface.m_EffectorContacts.size());
    b2Contact* contact = surface.m_EffectorContacts[0].contact;
    EXPECT_EQ(0.0f, contact->friction);
    EXPECT_EQ(0.0f, contact->restitution);
    // No step follows, so the setter itself must update the existing contact. Friction returns to
    // sqrt(0.5 * 0.8) while bounce stays off, as the two switches are independent.
    surface.SetUseFriction(true);
    EXPECT_FLOAT_EQ(std::sqrt(0.4f), contact->friction);
    EXPECT_EQ(0.0f, contact->restitution);
    surface.SetUseBounce(true);
    // Restitution mixes to the larger of the two fixtures' values, 0.25 and 0.5.
    EXPECT_FLOAT_EQ(0.5f, contact->restitution);
    surface.SetUseFriction(false);
    EXPECT_EQ(0.0f, contact->friction);
}

TEST_F(SurfaceEffector2DTest, KinematicAndStaticBodiesAreNotDrivenButStillDraw)
{
    // A moving surface, so that kinematic and static colliders touch it.
    BoxCollider2D& box = EffectorBox("Surface", Vector3f(0, 0, 0), Vector2f(8, 0.5f), false);
    // The solver makes no contacts between two bodies that are both not dynamic, so the surface
    // itself needs a dynamic body here.
    AddRigidbody(box.GetGameObject());
    SurfaceEffector2D& surface = AddEffector<SurfaceEffector2D>(box);
    surface.SetUseColliderMask(false);  // the mask rule refuses colliders on static bodies
    surface.SetSpeed(2.0f);
    surface.SetForceScale(1.0f);
    Rigidbody2D& kinematic = Ball("Kinematic", Vector3f(-2, 0.74f, 0));
    kinematic.SetIsKinematic(true);
    Orvel::GameObject& groundObject = NewObject("Ground", Vector3f(2, 0.74f, 0));
    AddCollider<CircleCollider2D>(groundObject);
    Step();
    ASSERT_EQ(2u, surface.m_EffectorContacts.size());
    kinematic.GetBody()->linearVelocity.SetZero();
    // A copy of the generator moved on by two draws, one for each contact record. The update must
    // leave the effector's generator in the same state even though it drives neither body; a
    // skipped draw would shift every later random number.
    Effector2D::Rand expected = surface.m_Random;
    expected.Get();
    expected.Get();
    surface.ContactUpdateCallback(0.02f);
    EXPECT_EQ(0.0f, kinematic.GetBody()->linearVelocity.x);
    EXPECT_EQ(expected.w, surface.m_Random.w);
    EXPECT_EQ(expected.x, surface.m_Random.x);
}

TEST_F(SurfaceEffector2DTest, SettersClamp)
{
    Rigidbody2D* ball = nullptr;
    SurfaceEffector2D& surface = SurfaceWithBall(&ball);
    surface.SetSpeed(3e6f);
    EXPECT_EQ(1e6f, surface.GetSpeed());
    // The speed limit works in both directions: a negative value keeps its sign and stops at -1e6.
    surface.SetSpeedVariation(-3e6f);
    EXPECT_EQ(-1e6f, surface.GetSpeedVariation());
    surface.SetForceScale(2.0f);
    EXPECT_EQ(1.0f, surface.GetForceScale());
    surface.SetForceScale(-1.0f);
    EXPECT_EQ(0.0f, surface.GetForceScale());
    // Direct writes that only CheckConsistency can bring back into range.
    surface.m_ForceScale = 7.0f;
    surface.m_Speed = -7e6f;
    surface.CheckConsistency();
    EXPECT_EQ(1.0f, surface.GetForceScale());
    EXPECT_EQ(-1e6f, surface.GetSpeed());
    surface.Reset();
    EXPECT_EQ(1.0f, surface.GetSpeed());
    EXPECT_FLOAT_EQ(0.1f, surface.GetForceScale());
    EXPECT_TRUE(surface.GetUseFriction());
    EXPECT_TRUE(surface.UseContactUpdate());
    EXPECT_FALSE(surface.DesignedForTrigger());
    EXPECT_TRUE(surface.DesignedForNonTrigger());
}

TEST_F(PlatformSurfaceEffector2DTest, StoredFieldsAfterTheBaseInOrder)
{
    struct FormRow
    {
        int classID;
        const char* fields;  // after the effector base's, "name:type" by spaces
    };
    // The expected text fixes name, type and order together, so a change to any of them in the
    // stored form shows up here.
    const FormRow rows[] = {
        {PlatformEffector2D::GetClassIDStatic(),
         "m_UseOneWay:bool m_UseOneWayGrouping:bool m_SurfaceArc:float m_UseSideFriction:bool m_UseSideBounce:bool "
         "m_SideArc:float"},
        {SurfaceEffector2D::GetClassIDStatic(),
         "m_Speed:float m_SpeedVariation:float m_ForceScale:float m_UseContactForce:bool m_UseFriction:bool "
         "m_UseBounce:bool"},
        {BuoyancyEffector2D::GetClassIDStatic(),
         "m_SurfaceLevel:float m_Density:float m_LinearDrag:float m_AngularDrag:float m_FlowAngle:float "
         "m_FlowMagnitude:float m_FlowVariation:float"},
    };
    for (const FormRow& row : rows)
    {
        BoxCollider2D& box = EffectorBox("Stored", Vector3f(0, 0, 0), Vector2f(1, 1));
        Object* effector = AddComponent(box.GetGameObject(), row.classID, nullptr, nullptr);
        ASSERT_NE(nullptr, effector) << row.classID;
        TypeTree tree;
        GenerateTypeTree(*effector, &tree);
        std::string fields;
        bool afterMask = false;
        for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
        {
            // The flag is updated after this test, so m_ColliderMask itself is left out and the
            // list starts with the field that follows it.
            if (afterMask)
                fields += std::string(fields.empty() ? "" : " ") + it.Name() + ":" + it.Type();
            afterMask = afterMask || std::string(it.Name()) == "m_ColliderMask";
        }
        EXPECT_EQ(row.fields, fields) << row.classID;
        EXPECT_EQ(1, tree.Root().GetNode().m_Version) << row.classID;
    }
}

TEST_F(PlatformSurfaceEffector2DTest, TriggerPairsHaveNoNormalToJudgeOrDriveAlong)
{
    // Contacts with a trigger carry no manifold point: the platform leaves
    // them ordinary, the surface skips their records but still draws for them.
    BoxCollider2D& ledgeBox = EffectorBox("Ledge", Vector3f(0, 0, 0), Vector2f(4, 0.5f), true);
    PlatformEffector2D& ledge = AddEffector<PlatformEffector2D>(ledgeBox);
    // From this side a solid platform with default settings would disable the contact.
    Rigidbody2D& below = Ball("Below", Vector3f(0, -0.6f, 0));
    BoxCollider2D& beltBox = EffectorBox("Belt", Vector3f(20, 0, 0), Vector2f(4, 0.5f), true);
    SurfaceEffector2D& belt = AddEffector<SurfaceEffector2D>(beltBox);
    belt.SetForceScale(1.0f);
    Rigidbody2D& rider = Ball("Rider", Vector3f(20, 0.6f, 0));
    Step();

    b2Contact* contact = ContactWith(below.GetBody(), ColliderOf(ledge).GetShape(0));
    ASSERT_NE(nullptr, contact);
    EXPECT_TRUE(contact->IsTouching());
    // The solver tests a trigger pair only for overlap, so the contact touches and yet has no
    // point or normal.
    EXPECT_EQ(0, contact->GetManifold()->pointCount);
    EXPECT_FALSE(DisabledForLife(contact));

    ASSERT_EQ(1u, belt.m_EffectorContacts.size());
    Effector2D::Rand expected = belt.m_Random;
    // One record means one draw, even when the record is then skipped.
    expected.Get();
    rider.GetBody()->linearVelocity.SetZero();
    belt.ContactUpdateCallback(0.02f);
    // With the full force scale, a driven body would have reached the surface speed in this one
    // update.
    EXPECT_EQ(0.0f, rider.GetBody()->linearVelocity.x);
    EXPECT_EQ(expected.w, belt.m_Random.w);
}
