// The effector base: records of contacts as they begin and end, the manager's
// per-step walk, the collider-mask rule, recalculation and the generator.
#include <gtest/gtest.h>

#include "Runtime/Physics2D/ContactFilter2D.h"
#include "Runtime/Physics2D/Tests/Effector2DTestSupport.h"

namespace
{
// The tests step a world without gravity and read the effector's contact records, its random state
// and the velocities of the balls. A contact that begins in a world step adds a record, and the
// effector's update runs before the next world step, so an effect appears one step after the
// contact. Since an update draws from the generator, comparing random states tells how often an
// effector ran, even when its force is zero.
class EffectorBase2DTest : public Effector2DTest
{
};

// Each draw advances the state, so two generators with the same seed have equal states when they
// have drawn equally often. The tests use this to count updates.
bool SameEffectorRandState(const Effector2D::Rand& a, const Effector2D::Rand& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
}

TEST(EffectorRand2D, SeedStateDrawAndUnitFloat)
{
    Effector2D::Rand rand;
    EXPECT_EQ(0u, rand.x);
    EXPECT_EQ(1u, rand.y);
    EXPECT_EQ(0x6C078966u, rand.z);
    EXPECT_EQ(0x714ACB3Fu, rand.w);
    // t = 0; w = w ^ (w >> 19) for the first draw.
    const uint32_t first = 0x714ACB3Fu ^ (0x714ACB3Fu >> 19);
    EXPECT_EQ(first, rand.Get());
    // A draw moves the state words down by one place: x takes the old y, and y takes the old z.
    EXPECT_EQ(1u, rand.x);
    EXPECT_EQ(0x6C078966u, rand.y);
    // The unit float takes the low 23 bits of the next draw.
    Effector2D::Rand copy = rand;
    const uint32_t next = copy.Get();
    EXPECT_EQ((float)(next & 0x7FFFFFu) * (1.0f / 8388607.0f), rand.GetFloat());
    // The largest value of the low 23 bits is 8388607, which gives exactly 1, so the range of
    // GetFloat includes both 0 and 1.
    EXPECT_EQ(1.0f, (float)0x7FFFFFu * (1.0f / 8388607.0f));
}

TEST_F(EffectorBase2DTest, OneUpdatePerFixedStepBeforeTheWorldStep)
{
    BoxCollider2D& area = EffectorBox("Area", Vector3f(0, 0, 0), Vector2f(4, 4));
    AreaEffector2D& effector = AddEffector<AreaEffector2D>(area);
    // With the global angle in use, the push goes along world x, which is the axis checked below.
    effector.SetUseGlobalAngle(true);
    Rigidbody2D& ball = Ball("Ball", Vector3f(0, 0, 0));
    Step();  // the contact begins in this step's world step
    ASSERT_EQ(1u, effector.m_EffectorContacts.size());
    // The effector's turn in this step came before the contact existed, so the ball is still at
    // rest.
    EXPECT_FLOAT_EQ(0.0f, ball.GetBody()->linearVelocity.x);
    Step();  // 10 N on 1 kg for 0.02 s
    EXPECT_NEAR(0.2f, ball.GetBody()->linearVelocity.x, 1e-6f);
    Step();
    // The second push adds the same 10 * 0.02 = 0.2 again. Two updates per step would have given
    // 0.8 here.
    EXPECT_NEAR(0.4f, ball.GetBody()->linearVelocity.x, 1e-6f);
}

TEST_F(EffectorBase2DTest, AnEffectorWithoutContactsIsSkippedAndDrawsNothing)
{
    BoxCollider2D& busyBox = EffectorBox("Busy", Vector3f(0, 0, 0), Vector2f(4, 4));
    BoxCollider2D& idleBox = EffectorBox("Idle", Vector3f(50, 0, 0), Vector2f(4, 4));
    AreaEffector2D& busy = AddEffector<AreaEffector2D>(busyBox);
    AreaEffector2D& idle = AddEffector<AreaEffector2D>(idleBox);
    // Zero force keeps the ball inside the busy area for all the steps, while its updates still
    // draw from the generator.
    busy.SetForceMagnitude(0.0f);
    idle.SetForceMagnitude(0.0f);
    Ball("Ball", Vector3f(0, 0, 0));
    Step(10);
    EXPECT_TRUE(idle.m_EffectorContacts.empty());
    EXPECT_TRUE(SameEffectorRandState(Effector2D::Rand(), idle.m_Random));
    EXPECT_FALSE(SameEffectorRandState(Effector2D::Rand(), busy.m_Random));
    // From now on the two give different variation sequences.
    Ball("Visitor", Vector3f(50, 0, 0));
    // Two steps are needed: the contact with the visitor begins in the first, and idle gets its
    // first update in the second. By then busy has drawn 9 + 2 = 11 times and idle once.
    Step(2);
    EXPECT_FALSE(SameEffectorRandState(busy.m_Random, idle.m_Random));
}

TEST_F(EffectorBase2DTest, ADisabledEffectorRecordsContactsAndActsWhenEnabled)
{
    BoxCollider2D& area = EffectorBox("Area", Vector3f(0, 0, 0), Vector2f(4, 4));
    AreaEffector2D& effector = AddEffector<AreaEffector2D>(area);
    effector.SetUseGlobalAngle(true);
    // Disabling stops the updates but not the record keeping, so the contact that begins below is
    // still listed.
    effector.SetEnabled(false);
    Rigidbody2D& ball = Ball("Ball", Vector3f(0, 0, 0));
    Step(3);
    ASSERT_EQ(1u, effector.m_EffectorContacts.size());
    EXPECT_EQ(0.0f, ball.GetBody()->linearVelocity.x);
    effector.SetEnabled(true);
    Step();
    // The first step after enabling already pushes by 0.2. The effector works from the record made
    // while it was disabled and needs no new begin callback.
    EXPECT_NEAR(0.2f, ball.GetBody()->linearVelocity.x, 1e-6f);
    EXPECT_EQ(1u, effector.m_EffectorContacts.size());
}

TEST_F(EffectorBase2DTest, AContactOfTwoEffectorCollidersIsRecordedByBothAndEndsInBoth)
{
    BoxCollider2D& first = EffectorBox("First", Vector3f(0, 0, 0), Vector2f(1, 1));
    // Both boxes need a rigidbody, because the mask rule refuses a collider on a static body.
    AddRigidbody(first.GetGameObject());
    BoxCollider2D& second = EffectorBox("Second", Vector3f(0.5f, 0, 0), Vector2f(1, 1));
    Rigidbody2D& secondBody = AddRigidbody(second.GetGameObject());
    AreaEffector2D& a = AddEffector<AreaEffector2D>(first);
    AreaEffector2D& b = AddEffector<AreaEffector2D>(second);
    // Without force the boxes do not push each other apart, so the overlap lasts until the second
    // body is moved.
    a.SetForceMagnitude(0.0f);
    b.SetForceMagnitude(0.0f);
    Step();
    ASSERT_EQ(1u, a.m_EffectorContacts.size());
    ASSERT_EQ(1u, b.m_EffectorContacts.size());
    EXPECT_EQ(a.m_EffectorContacts[0].contact, b.m_EffectorContacts[0].contact);
    // Each names itself as the effector side, and the sides agree with the contact's fixtures.
    const Effector2D::EffectorContact& ra = a.m_EffectorContacts[0];
    const Effector2D::EffectorContact& rb = b.m_EffectorContacts[0];
    EXPECT_EQ(&first, ra.effectorCollider);
    EXPECT_EQ(&second, ra.otherCollider);
    EXPECT_EQ(&second, rb.effectorCollider);
    // Both records point at one contact, whose fixtures are A and B, so exactly one of the two
    // effectors can be on side A.
    EXPECT_NE(ra.effectorIsFixtureA, rb.effectorIsFixtureA);
    EXPECT_EQ(ra.effectorFixture, ra.effectorIsFixtureA ? ra.contact->GetFixtureA() : ra.contact->GetFixtureB());
    EXPECT_EQ(rb.otherFixture, ra.effectorFixture);

    // Moving the body alone removes no record. The next step finds the overlap gone and takes the
    // contact out of both lists.
    secondBody.GetBody()->SetTransform(b2Vec2(10, 0), 0.0f);
    Step();
    EXPECT_TRUE(a.m_EffectorContacts.empty());
    EXPECT_TRUE(b.m_EffectorContacts.empty());
    a.RemoveContact(nullptr);  // removing an absent record does nothing
    EXPECT_TRUE(a.m_EffectorContacts.empty());
}

TEST_F(EffectorBase2DTest, ColliderMaskRule)
{
    ContactFilter2D filter;
    BoxCollider2D& area = EffectorBox("Area", Vector3f(0, 0, 0), Vector2f(4, 4));
    // The area gets a dynamic body so that the refusal of the ground below comes from the mask
    // rule and not from two static sides.
    Rigidbody2D& areaBody = AddRigidbody(area.GetGameObject());
    AreaEffector2D& effector = AddEffector<AreaEffector2D>(area);
    Rigidbody2D& ball = Ball("Ball", Vector3f(0, 0, 0));
    Collider2D& ballCollider = *static_cast<Collider2D*>(ball.GetGameObject().QueryComponentImplementation(ClassTraits_Collider2D::kClassID));
    Orvel::GameObject& groundObject = NewObject("Ground", Vector3f(0, 0, 0));
    BoxCollider2D& ground = AddCollider<BoxCollider2D>(groundObject);

    // The default mask takes every layer; only a collider on a static body is refused.
    EXPECT_TRUE(filter.ShouldCollide(area.GetShape(0), ballCollider.GetShape(0)));
    EXPECT_FALSE(filter.ShouldCollide(area.GetShape(0), ground.GetShape(0)));
    EXPECT_FALSE(Effector2D::CheckEffectorColliderMask(&area, &ground));
    effector.m_UseColliderMask = false;
    // With the mask off the ordinary rules apply, and a dynamic body may meet a static one.
    EXPECT_TRUE(filter.ShouldCollide(area.GetShape(0), ground.GetShape(0)));
    effector.m_UseColliderMask = true;

    // Layers of 32 and more take bit (layer modulo 32).
    effector.m_ColliderMask = BitField(1u << 1);
    ball.GetGameObject().SetLayer(1);
    EXPECT_TRUE(Effector2D::CheckEffectorColliderMask(&area, &ballCollider));
    ball.GetGameObject().SetLayer(2);
    EXPECT_FALSE(Effector2D::CheckEffectorColliderMask(&area, &ballCollider));
    EXPECT_FALSE(Effector2D::ProcessCheckEffectorColliderMask(&area, &ballCollider));
    // The argument order matters: the first collider's effector judges the second collider's
    // layer. The area's mask holds only layer 1 and refuses the ball on layer 2, but the ball has
    // no effector of its own and so refuses nothing.
    EXPECT_TRUE(Effector2D::ProcessCheckEffectorColliderMask(&ballCollider, &area));
    ball.GetGameObject().SetLayer(33);
    // The check runs only if the object kept layer 33. It then uses bit 33 % 32 = 1, the one bit
    // set in the mask.
    if (ball.GetGameObject().GetLayer() == 33)
    {
        EXPECT_TRUE(Effector2D::CheckEffectorColliderMask(&area, &ballCollider));
    }

    // A zero mask makes no new contacts.
    effector.SetColliderMask(0);
    EXPECT_EQ(0, effector.GetColliderMask());
    Step(2);
    EXPECT_TRUE(effector.m_EffectorContacts.empty());
    EXPECT_FALSE(manager->IsTouching(&area, &ballCollider));
    // As a 32-bit mask, -1 has every bit set, so the ball's layer passes whichever of the layers
    // above it ended up with.
    effector.SetColliderMask(-1);
    Step(2);
    EXPECT_EQ(1u, effector.m_EffectorContacts.size());
    (void)areaBody;
}

TEST_F(EffectorBase2DTest, UsedByEffectorWithoutAnEffectorCollidesAsAnOrdinaryCollider)
{
    BoxCollider2D& floor = EffectorBox("Floor", Vector3f(0, 0, 0), Vector2f(4, 1), false);
    Rigidbody2D& ball = Ball("Ball", Vector3f(0, 0.7f, 0));
    Collider2D& ballCollider = *static_cast<Collider2D*>(ball.GetGameObject().QueryComponentImplementation(ClassTraits_Collider2D::kClassID));
    EXPECT_EQ(nullptr, floor.GetEffector());
    // The result is false when there is no effector, yet the contact below is made. A false answer
    // here therefore must not be read on its own as a refusal of the pair.
    EXPECT_FALSE(Effector2D::CheckEffectorColliderMask(&floor, &ballCollider));
    Step();
    EXPECT_TRUE(manager->IsTouching(&floor, &ballCollider));
}

TEST_F(EffectorBase2DTest, AwakeFromLoadRecalculatesForModesZeroFourAndSixteen)
{
    BoxCollider2D& area = EffectorBox("Area", Vector3f(0, 0, 0), Vector2f(4, 4));
    AreaEffector2D& effector = AddEffector<AreaEffector2D>(area);
    Ball("Ball", Vector3f(0, 0, 0));
    Step();
    ASSERT_EQ(1u, effector.m_EffectorContacts.size());
    // The pointer is kept across the cases, which is possible because no step runs until the loop
    // is done.
    b2Contact* contact = effector.m_EffectorContacts[0].contact;
    struct ModeCase
    {
        int mode;
        bool recalculates;
    };
    const ModeCase cases[] = {{1, false}, {0, true}, {4, true}, {16, true}, {8, false}};
    for (const ModeCase& c : cases)
    {
        // The flag is cleared before each case, so a set flag can only come from the AwakeFromLoad
        // call that follows.
        contact->flags &= ~b2Contact::filterFlag;
        effector.AwakeFromLoad((AwakeFromLoadMode)c.mode);
        EXPECT_EQ(c.recalculates, (contact->flags & b2Contact::filterFlag) != 0) << "mode " << c.mode;
    }
    // The recalculation keeps the contact that still passes the filter.
    Step();
    ASSERT_EQ(1u, effector.m_EffectorContacts.size());
    // The same pointer shows that the contact was filtered again in place, not destroyed and made
    // anew.
    EXPECT_EQ(contact, effector.m_EffectorContacts[0].contact);
}

TEST_F(EffectorBase2DTest, OneCallbackPerFixedStepWithTheFixedDeltaInTheOrderOfEnabling)
{
    // A drag area and a conveyor under the same ball: the area divides the
    // velocity by (1 + drag dt), the conveyor sets it to 2, so the ball's
    // velocity tells which ran last and with which time step.
    BoxCollider2D& areaBox = EffectorBox("Area", Vector3f(0, 0.9f, 0), Vector2f(4, 4));
    AreaEffector2D& area = AddEffector<AreaEffector2D>(areaBox);
    area.SetForceMagnitude(0.0f);
    area.SetDrag(1.0f);
    BoxCollider2D& floorBox = EffectorBox("Floor", Vector3f(0, 0, 0), Vector2f(4, 1), false);
    SurfaceEffector2D& floor = AddEffector<SurfaceEffector2D>(floorBox);
    floor.SetSpeed(2.0f);
    // At full scale the conveyor brings the ball to its speed of 2 within one step, whatever the
    // velocity was before.
    floor.SetForceScale(1.0f);
    // Without friction the solver's own contact adds nothing along x, so the final velocity comes
    // from the two effectors alone.
    floorBox.GetShape(0)->friction = 0.0f;
    Rigidbody2D& ball = Ball("Ball", Vector3f(0, 0.95f, 0));
    b2Body* body = ball.GetBody();
    Step();
    ASSERT_EQ(1u, area.m_EffectorContacts.size());
    ASSERT_EQ(1u, floor.m_EffectorContacts.size());
    const Effector2D::Rand seeded;
    EXPECT_TRUE(SameEffectorRandState(seeded, area.m_Random));  // no update while its list was empty

    struct OrderRow
    {
        const char* name;
        float fixedDelta;
        bool reenableArea;  // moves the area behind the conveyor
        float expected;
    };
    // If the area runs first it divides a velocity of 0, and the conveyor then sets 2. If it runs
    // last it divides the 2: 2 / 1.02 = 1.9608, or 2 / 1.05 = 1.9048 with the longer step. The
    // third row does not enable the area again because the order from the second row still holds.
    const OrderRow rows[] = {
        {"area, then conveyor", 0.02f, false, 2.0f},
        {"conveyor, then area", 0.02f, true, 2.0f / 1.02f},
        {"conveyor, then area at 0.05", 0.05f, false, 2.0f / 1.05f},
    };
    Effector2D::Rand expectedDraws = seeded;
    for (const OrderRow& row : rows)
    {
        time->SetFixedDeltaTime(row.fixedDelta);
        if (row.reenableArea)
        {
            area.SetEnabled(false);
            area.SetEnabled(true);
        }
        // Each row starts from rest, otherwise the velocity left by the previous row would enter
        // the result.
        body->linearVelocity.SetZero();
        body->angularVelocity = 0.0f;
        Step();
        // The expected generator draws once per row and is never reset, so a missing or extra
        // update in an earlier row would show in the later ones too.
        expectedDraws.Get();
        EXPECT_NEAR(row.expected, body->linearVelocity.x, 1e-4f) << row.name;
        EXPECT_TRUE(SameEffectorRandState(expectedDraws, area.m_Random)) << row.name;  // exactly one call per step
    }
}

TEST_F(EffectorBase2DTest, APlatformGetsBeginCallbacksButKeepsNoRecordsAndNoUpdates)
{
    BoxCollider2D& box = EffectorBox("Platform", Vector3f(0, 0, 0), Vector2f(4, 0.5f), false);
    PlatformEffector2D& platform = AddEffector<PlatformEffector2D>(box);
    EXPECT_FALSE(platform.m_EffectorNode.IsInList());
    // The ball's top is at -0.7 + 0.5 = -0.2 and the platform's underside at -0.25, so they
    // overlap by 0.05 from the start.
    Rigidbody2D& ball = Ball("Ball", Vector3f(0, -0.7f, 0));  // touching from below
    Step(3);
    b2ContactLink* link = ball.GetBody()->GetContactList();
    ASSERT_NE(nullptr, link);
    // The begin callback judged the contact: from below, disabled for its life.
    EXPECT_NE(0u, link->contact->flags & b2Contact::keepDisabledFlag);
    EXPECT_TRUE(platform.m_EffectorContacts.empty());
    EXPECT_FALSE(platform.m_EffectorNode.IsInList());
    platform.SetEnabled(false);
    // Enabling is what puts other effectors in the manager's list, so the platform is switched off
    // and on to show that it stays out.
    platform.SetEnabled(true);
    EXPECT_FALSE(platform.m_EffectorNode.IsInList());
}
