// Collision and trigger reports: one record per collider pair across its
// solver contacts, enter/stay/exit, sleeping pairs, rebuilt and disabled
// colliders, the receivers and the change-stops-callbacks rule, and contacts
// whose collider is missing or goes while the solver steps.
#include <gtest/gtest.h>

#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Tests/Collider2DTestSupport.h"
#include "Runtime/Physics2D/solver/b2Contact.h"
#include "Runtime/Physics2D/solver/b2PolygonShape.h"

namespace
{
// With gravity off, bodies move only through contact response and what a test sets. Most tests
// place unit boxes 0.9 apart, so that they overlap by 0.1 and touch from the first step.
class CollisionReport2DTest : public Collider2DTest
{
protected:
    void SetUp() override
    {
        Collider2DTest::SetUp();
        GetPhysicsWorld2D()->SetGravity(b2Vec2(0.0f, 0.0f));
    }

    /// A unit box on its own dynamic rigidbody.
    BoxCollider2D& DynamicBox(const char* name, const Vector3f& position)
    {
        Orvel::GameObject& go = NewObject(name, position);
        AddRigidbody(go);
        return AddCollider<BoxCollider2D>(go);
    }

    // Has no rigidbody, so the collider hangs on the shared ground body and its object is the only
    // receiver on that side.
    BoxCollider2D& StaticBox(const char* name, const Vector3f& position)
    {
        return AddCollider<BoxCollider2D>(NewObject(name, position));
    }

    // Returns null when the pair has no record. The pointer leads into the listener's live map, so
    // look it up again after a step or a change that may erase the record. Which of the two
    // colliders the record holds as m_Collider does not follow from the argument order.
    const Collision2D* Record(Collider2D& a, Collider2D& b)
    {
        const CollisionListener2D::CollisionMap& map = GetCollisionListener2D()->GetCollisions();
        CollisionListener2D::CollisionMap::const_iterator it = map.find(Collider2D::ColliderPair(&a, &b));
        return it == map.end() ? nullptr : &it->second;
    }
};
}

TEST_F(CollisionReport2DTest, SeveralFixturePairsMakeOneRecord)
{
    // Two boxes side by side on one body, a third box overlapping both.
    Orvel::GameObject& holder = NewObject("Holder", Vector3f(0, 0, 0));
    AddRigidbody(holder);
    Orvel::GameObject& left = NewObject("Left", Vector3f(-0.4f, 0, 0), &holder.GetComponentTransform());
    Orvel::GameObject& right = NewObject("Right", Vector3f(0.4f, 0, 0), &holder.GetComponentTransform());
    BoxCollider2D& leftBox = AddCollider<BoxCollider2D>(left);
    AddCollider<BoxCollider2D>(right);
    BoxCollider2D& other = StaticBox("Other", Vector3f(0, 0.8f, 0));
    // The wide box covers x from -1.5 to 1.5 and y from 0.3 to 1.3, so it overlaps both pieces by
    // 0.2. The pieces also overlap each other, but fixtures of one body do not collide.
    other.SetSize(Vector2f(3.0f, 1.0f));

    // Two collider pairs: the holder hears both, each child its own.
    Step();
    // A message goes to the collider's own object and to its rigidbody's object when that is
    // another one. Other has no rigidbody and so hears once for each pair.
    EXPECT_EQ(2u, CountHeard("OnCollisionEnter2D", "Holder"));
    EXPECT_EQ(1u, CountHeard("OnCollisionEnter2D", "Left"));
    EXPECT_EQ(1u, CountHeard("OnCollisionEnter2D", "Right"));
    EXPECT_EQ(2u, CountHeard("OnCollisionEnter2D", "Other"));
    // The list of heard messages grows across steps and is cleared before each phase, so the
    // counts cover that phase alone.
    HeardMessages2D().clear();
    Step();
    EXPECT_EQ(0u, CountHeard("OnCollisionEnter2D"));
    EXPECT_EQ(2u, CountHeard("OnCollisionStay2D", "Other"));
    EXPECT_EQ(1u, CountHeard("OnCollisionStay2D", "Left"));
    ASSERT_NE(nullptr, Record(leftBox, other));
    EXPECT_EQ(1, Record(leftBox, other)->m_TouchCount);

    // Move the left piece out: the right piece's pair stays, no exit yet.
    HeardMessages2D().clear();
    // Moving the child rebuilds its fixture on the holder's body, five units down. Only the pair
    // of Left and Other ends.
    left.GetComponentTransform().SetPosition(Vector3f(-0.4f, -5.0f, 0));
    Step();
    EXPECT_EQ(1u, CountHeard("OnCollisionExit2D", "Left"));
    EXPECT_EQ(0u, CountHeard("OnCollisionExit2D", "Right"));
}

TEST_F(CollisionReport2DTest, EnterStayExitAndSleepingPairs)
{
    BoxCollider2D& ground = StaticBox("Ground", Vector3f(0, 0, 0));
    BoxCollider2D& box = DynamicBox("Box", Vector3f(0, 0.9f, 0));
    Rigidbody2D* body = box.GetAttachedRigidbody(false);
    Step();
    EXPECT_EQ(1u, CountHeard("OnCollisionEnter2D", "Box"));
    EXPECT_EQ(1u, CountHeard("OnCollisionEnter2D", "Ground"));
    HeardMessages2D().clear();
    Step(3);
    EXPECT_EQ(3u, CountHeard("OnCollisionStay2D", "Box"));
    EXPECT_TRUE(ground.IsTouching(&box));
    // The argument is a mask with one bit for each layer, so the layer number has to be shifted.
    // Bit 7 stands for a layer that nothing touching the box is on.
    EXPECT_TRUE(box.IsTouchingLayers(1 << ground.GetGameObject().GetLayer()));
    EXPECT_FALSE(box.IsTouchingLayers(1 << 7));
    EXPECT_FALSE(box.IsTouching(&box));
    EXPECT_FALSE(box.IsTouching(nullptr));

    // Asleep on a static ground: no stay.
    HeardMessages2D().clear();
    // The ground is static and never counts as awake, so the sleeping box puts the whole pair to
    // rest.
    body->SetSleeping(true);
    Step(2);
    EXPECT_EQ(0u, CountHeard("OnCollisionStay2D"));
    body->SetSleeping(false);
    Step();
    // Once awake, the pair reports its stay again in the first step.
    EXPECT_EQ(1u, CountHeard("OnCollisionStay2D", "Box"));

    // The exit is reported once when the box leaves.
    HeardMessages2D().clear();
    // Both the Transform and the solver body are moved to y 5, so the two agree when the step
    // starts.
    TransformOf(box).SetPosition(Vector3f(0, 5.0f, 0));
    body->GetBody()->SetTransform(b2Vec2(0.0f, 5.0f), 0.0f);
    Step();
    EXPECT_EQ(1u, CountHeard("OnCollisionExit2D", "Box"));
    EXPECT_EQ(1u, CountHeard("OnCollisionExit2D", "Ground"));
    // The record is erased once its exit has been reported, so a later touch would start a new
    // one.
    EXPECT_EQ(nullptr, Record(box, ground));
}

TEST_F(CollisionReport2DTest, RebuiltCollidersKeepTheirPair)
{
    BoxCollider2D& ground = StaticBox("Ground", Vector3f(0, 0, 0));
    BoxCollider2D& box = DynamicBox("Box", Vector3f(0, 0.9f, 0));
    Step();
    HeardMessages2D().clear();
    // The rebuild destroys the old fixture along with its solver contact, and the next step begins
    // a new contact. The listener has to join the two into one continuous touch, reported as a
    // plain stay.
    box.SetOffset(Vector2f(0.1f, 0.0f));
    Step();
    EXPECT_EQ(0u, CountHeard("OnCollisionEnter2D"));
    EXPECT_EQ(0u, CountHeard("OnCollisionExit2D"));
    EXPECT_EQ(1u, CountHeard("OnCollisionStay2D", "Box"));

    HeardMessages2D().clear();
    // The box's shape now sits at y 3.9, clear of the ground. No new contact takes over from the
    // destroyed one, so the pair that was held over ends with an exit.
    box.SetOffset(Vector2f(0.0f, 3.0f));
    Step();
    EXPECT_EQ(1u, CountHeard("OnCollisionExit2D", "Box"));
    EXPECT_EQ(0u, CountHeard("OnCollisionEnter2D"));
    EXPECT_EQ(nullptr, Record(box, ground));
}

TEST_F(CollisionReport2DTest, DisabledColliderLosesItsPairSilently)
{
    BoxCollider2D& ground = StaticBox("Ground", Vector3f(0, 0, 0));
    BoxCollider2D& box = DynamicBox("Box", Vector3f(0, 0.9f, 0));
    Step();
    HeardMessages2D().clear();
    box.SetEnabled(false);
    // Two steps, so that an exit reported late would be heard as well. Unlike an offset that moves
    // the shape away, disabling drops the record without a message.
    Step(2);
    EXPECT_TRUE(HeardMessages2D().empty());
    EXPECT_EQ(nullptr, Record(box, ground));
}

TEST_F(CollisionReport2DTest, TriggerItemsNameTheOtherCollider)
{
    BoxCollider2D& zone = StaticBox("Zone", Vector3f(0, 0, 0));
    zone.SetIsTrigger(true);
    BoxCollider2D& box = DynamicBox("Box", Vector3f(0.5f, 0, 0));
    Step();
    ASSERT_EQ(2u, CountHeard("OnTriggerEnter2D"));
    // Both receivers get a message, each with the other side's collider as its parameter. The
    // casts give the two branches the parameter's type.
    for (const HeardMessage2D& heard : HeardMessages2D())
        EXPECT_EQ(heard.receiver == "Zone" ? (Object*)&box : (Object*)&zone, heard.parameter) << heard.receiver;
    HeardMessages2D().clear();
    Step();
    EXPECT_EQ(2u, CountHeard("OnTriggerStay2D"));
    HeardMessages2D().clear();
    box.GetAttachedBody()->SetTransform(b2Vec2(9.0f, 0.0f), 0.0f);
    Step();
    EXPECT_EQ(2u, CountHeard("OnTriggerExit2D"));
}

TEST_F(CollisionReport2DTest, FlippedForSideAAndPreSolvedData)
{
    BoxCollider2D& a = DynamicBox("A", Vector3f(0, 0, 0));
    BoxCollider2D& b = DynamicBox("B", Vector3f(0.9f, 0, 0));
    a.GetAttachedBody()->SetLinearVelocity(b2Vec2(1.0f, 0.0f));
    Step();
    ASSERT_EQ(2u, HeardMessages2D().size());
    for (const HeardMessage2D& heard : HeardMessages2D())
    {
        // The solver decides which collider becomes side A, so the test reads it from the record.
        // The receiver on that side gets the flipped view, in which the other collider is B's.
        const bool isSideA = heard.copy.m_Collider->GetGameObject().GetName() == heard.receiver;
        EXPECT_EQ(isSideA, heard.flipped) << heard.receiver;
        // Two aligned boxes touch along a side, which gives two contact points.
        EXPECT_EQ(2, heard.copy.m_ContactCount);
        EXPECT_TRUE(heard.copy.m_Enabled);
    }
    // Pre-solved again with known velocities: B's point velocity minus A's,
    // the normal pointing from A towards B.
    a.GetAttachedBody()->SetLinearVelocity(b2Vec2(1.0f, 0.0f));
    b.GetAttachedBody()->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    b.GetAttachedBody()->SetAngularVelocity(2.0f);
    // A touches only B, so the first entry in its contact list is their contact. Calling PreSolve
    // by hand makes the record use the velocities just set, before any solving can change them.
    b2Contact* contact = a.GetAttachedBody()->GetContactList()->contact;
    GetCollisionListener2D()->PreSolve(contact, contact->GetManifold());
    const Collision2D& record = *Record(a, b);
    // Turns the record's direction, which depends on the solver's choice of sides, into the
    // direction from a to b.
    const float sign = record.m_Collider == &a ? 1.0f : -1.0f;
    EXPECT_GT(sign * record.m_WorldManifold.normal.x, 0.5f);
    const b2Vec2 point = record.m_WorldManifold.points[0];
    // The velocity at a point is the linear part plus spin across the arm r. With spin 2 and r =
    // (-0.5, 0.5), B's point moves at (-1, -1); minus A's (1, 0) that gives (-2, -1).
    const b2Vec2 r = point - b.GetAttachedBody()->GetWorldCenter();
    const b2Vec2 expected = sign * (b2Vec2(-2.0f * r.y, 2.0f * r.x) - b2Vec2(1.0f, 0.0f));
    EXPECT_NEAR(expected.x, record.m_RelativeVelocity.x, 1e-5f);
    EXPECT_NEAR(expected.y, record.m_RelativeVelocity.y, 1e-5f);
}

TEST_F(CollisionReport2DTest, ChangeStopsCallbacks)
{
    for (bool stops : { true, false })
    {
        SCOPED_TRACE(stops ? "stops" : "goes on");
        settings->SetChangeStopsCallbacks(stops);
        HeardMessages2D().clear();
        // The flag counts as 1 or 0, so the first pass runs at y 10 and the second at y 0. The
        // boxes of the first pass are still there and must not touch the new ones.
        BoxCollider2D& a = DynamicBox("A", Vector3f(0, 10.0f * stops, 0));
        BoxCollider2D& b = DynamicBox("B", Vector3f(0.9f, 10.0f * stops, 0));
        // The first receiver (A's rigidbody) disables B's collider.
        CollisionHook2D() = [](Orvel::GameObject&, Collision2D& collision) {
            // A flipped collision is the one given to side A, whose other collider is B's. The
            // enabled check keeps the hook from disabling it again.
            if (collision.m_Flipped && collision.m_OtherCollider->GetEnabled())
                collision.m_OtherCollider->SetEnabled(false);
        };
        Step();
        // The hook outlives the pass and would act on later collisions if it were left in place.
        CollisionHook2D() = nullptr;
        // With the setting on, the change made by the first receiver keeps the second from being
        // called; with it off, both hear the enter.
        EXPECT_EQ(stops ? 1u : 2u, CountHeard("OnCollisionEnter2D"));
        // Either box may be side B, so the check takes the one that is still enabled and expects
        // the other to be disabled.
        EXPECT_FALSE((a.GetEnabled() ? &b : &a)->GetEnabled());
    }
}

TEST_F(CollisionReport2DTest, DisabledContactsAreNotTouching)
{
    BoxCollider2D& ground = StaticBox("Ground", Vector3f(0, 0, 0));
    BoxCollider2D& box = DynamicBox("Box", Vector3f(0, 0.9f, 0));
    Step();
    ASSERT_TRUE(box.IsTouching(&ground));
    b2Contact* contact = box.GetAttachedBody()->GetContactList()->contact;
    // The flag is set on the solver contact, while both colliders stay enabled and keep
    // overlapping. The touch queries therefore have to look at the contact and not at the shapes.
    contact->flags |= b2Contact::keepDisabledFlag;
    Step();
    EXPECT_FALSE(box.IsTouching(&ground));
    EXPECT_FALSE(box.IsTouchingLayers(-1));
}

TEST_F(CollisionReport2DTest, ListenerBookkeepingByColliderAndRigidbody)
{
    BoxCollider2D& ground = StaticBox("Ground", Vector3f(0, 0, 0));
    BoxCollider2D& box = DynamicBox("Box", Vector3f(0, 0.9f, 0));
    Step();
    CollisionListener2D* listener = GetCollisionListener2D();
    // Changes the mode of the records this collider takes part in, whichever side it is on.
    listener->SetColliderCollisions(&ground, Collision2D::kContactRecreate);
    EXPECT_EQ(Collision2D::kContactRecreate, Record(box, ground)->m_ContactMode);
    listener->SetColliderCollisions(&ground, Collision2D::kContactStay);
    // Erases the records by rigidbody while the component itself lives on. The queued reports have
    // to go too, or one could refer to a record that is gone.
    listener->DestroyRigidbodyCollisions(box.GetAttachedRigidbody(false));
    EXPECT_EQ(nullptr, Record(box, ground));
    EXPECT_TRUE(listener->GetReports().empty());
}

namespace
{
/// A unit box fixture straight on the solver, with no collider behind it.
b2Body* BareBox(b2World& world, b2BodyType type, const b2Vec2& position)
{
    b2BodyDef definition;
    definition.type = type;
    definition.position = position;
    b2Body* body = world.CreateBody(&definition);
    b2PolygonShape box;
    // Takes half extents, so 0.5 and 0.5 make a unit box.
    box.SetAsBox(0.5f, 0.5f);
    // The fixture copies the shape, so the local may go out of scope. Its user data stays null,
    // which is how the listener can tell that no collider stands behind it.
    body->CreateFixture(&box, 1.0f);
    return body;
}

/// Passes the solver's contact callbacks on to the engine's listener and,
/// inside the first callback that names the trigger collider, destroys the
/// victim (the collider itself unless another object is given).
class DestroyingListener : public b2ContactListener
{
public:
    // Borrows all of its arguments. The trigger is only compared by address, so it may be gone
    // after the first match.
    DestroyingListener(CollisionListener2D& listener, Collider2D* trigger, Object* victim = nullptr)
        : m_Listener(listener), m_Trigger(trigger), m_Victim(victim != nullptr ? victim : trigger)
    {
    }
    void BeginContact(b2Contact* contact) override
    {
        // The engine's listener goes first, so the pair is already known to it when the victim is
        // destroyed. That is the harder case to clean up.
        m_Listener.BeginContact(contact);
        Collider2D* a = static_cast<Collider2D*>(contact->GetFixtureA()->GetUserData());
        Collider2D* b = static_cast<Collider2D*>(contact->GetFixtureB()->GetUserData());
        if (m_Victim != nullptr && (a == m_Trigger || b == m_Trigger))
        {
            Object* victim = m_Victim;
            // Cleared before the destruction, because removing a fixture can end contacts and call
            // back into this listener. A nested or later callback then finds nothing left to
            // destroy.
            m_Victim = nullptr;
            DestroyObjectHighLevel(victim, true);
        }
    }
    void EndContact(b2Contact* contact) override { m_Listener.EndContact(contact); }
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override { m_Listener.PreSolve(contact, oldManifold); }
    bool Destroyed() const { return m_Victim == nullptr; }

private:
    CollisionListener2D& m_Listener;
    Collider2D* m_Trigger;
    Object* m_Victim;
};
}

TEST_F(CollisionReport2DTest, ContactsWithoutAColliderAreSkipped)
{
    BoxCollider2D& ground = StaticBox("Ground", Vector3f(0, 0, 0));
    BoxCollider2D& box = DynamicBox("Box", Vector3f(0, 0.9f, 0));
    // Solver bodies without colliders: one touching the ground collider, two touching each other.
    b2World& world = *GetPhysicsWorld2D();
    BareBox(world, b2_dynamicBody, b2Vec2(3.0f, 0.9f));
    BareBox(world, b2_dynamicBody, b2Vec2(6.0f, 0.0f));
    BareBox(world, b2_dynamicBody, b2Vec2(6.9f, 0.0f));
    // At 20 wide the ground spans x from -10 to 10, so all three bare boxes overlap it. This gives
    // contacts with a collider on one side only, next to one with none at all.
    ground.SetSize(Vector2f(20.0f, 1.0f));
    Step();
    // Only the collider pair is recorded and reported.
    EXPECT_EQ(1u, GetCollisionListener2D()->GetCollisions().size());
    EXPECT_NE(nullptr, Record(box, ground));
    EXPECT_EQ(1u, CountHeard("OnCollisionEnter2D", "Box"));
    EXPECT_EQ(1u, CountHeard("OnCollisionEnter2D", "Ground"));
    // The total matters as much as the single counts: two messages are those of Box and Ground, so
    // no bare contact reached a receiver.
    EXPECT_EQ(2u, HeardMessages2D().size());
    HeardMessages2D().clear();
    Step(3);
    EXPECT_EQ(3u, CountHeard("OnCollisionStay2D", "Box"));
    // Three steps with two receivers each.
    EXPECT_EQ(6u, HeardMessages2D().size());
}

TEST_F(CollisionReport2DTest, ColliderDestroyedInItsOwnContactCallback)
{
    BoxCollider2D& ground = StaticBox("Ground", Vector3f(0, 0, 0));
    BoxCollider2D& box = DynamicBox("Box", Vector3f(0, 0.9f, 0));
    // Fetched before the step, since the collider is destroyed during it and must not be asked
    // afterwards. The rigidbody and its solver body live on.
    Rigidbody2D* rigidbody = box.GetAttachedRigidbody(false);
    b2Body* body = rigidbody->GetBody();
    b2World& world = *GetPhysicsWorld2D();
    DestroyingListener destroying(*GetCollisionListener2D(), &box);
    // The world keeps only the pointer to this local object, so the engine's listener has to be
    // put back before the test returns.
    world.SetContactListener(&destroying);
    Step();
    ASSERT_TRUE(destroying.Destroyed());
    // The collider's shape left the world with it: no record, no message, no fixture.
    EXPECT_TRUE(GetCollisionListener2D()->GetCollisions().empty());
    EXPECT_TRUE(HeardMessages2D().empty());
    EXPECT_EQ(nullptr, body->GetFixtureList());
    EXPECT_EQ(nullptr, rigidbody->GetGameObject().QueryComponent<BoxCollider2D>());

    // Later steps, the body leaving the ground and coming back, touch nothing.
    for (float y : { 5.0f, 0.9f, 0.9f })
    {
        // The body leaves, returns and then rests in place for a step, which would bring an exit,
        // an enter and a stay if anything of the old pair were left.
        body->SetTransform(b2Vec2(0.0f, y), 0.0f);
        Step();
    }
    EXPECT_TRUE(HeardMessages2D().empty());
    EXPECT_TRUE(GetCollisionListener2D()->GetCollisions().empty());
    EXPECT_FALSE(ground.IsTouchingLayers(-1));
    world.SetContactListener(GetCollisionListener2D());
}

TEST_F(CollisionReport2DTest, RigidbodyDestroyedInAContactCallbackLeavesTheWorldAfterTheStep)
{
    StaticBox("Ground", Vector3f(0, 0, 0));
    BoxCollider2D& box = DynamicBox("Box", Vector3f(0, 0.9f, 0));
    Rigidbody2D* rigidbody = box.GetAttachedRigidbody(false);
    ASSERT_NE(nullptr, rigidbody);
    // Kept for its address alone. The step frees the body, so below it is compared and never
    // dereferenced.
    const b2Body* body = rigidbody->GetBody();
    b2World& world = *GetPhysicsWorld2D();
    const int bodies = world.GetBodyCount();
    // Here the box is only the trigger and the rigidbody the victim, so the collider outlives the
    // body it was attached to.
    DestroyingListener destroying(*GetCollisionListener2D(), &box, rigidbody);
    world.SetContactListener(&destroying);
    Step();
    ASSERT_TRUE(destroying.Destroyed());
    // The component is gone at once, but the solver's world is locked while it steps and cannot
    // give up a body inside a callback. The body's removal has to wait until the step ends.
    EXPECT_EQ(nullptr, box.GetGameObject().QueryComponent<Rigidbody2D>());
    // The solver body went with the step's end: no body is left that names a
    // destroyed component.
    EXPECT_EQ(bodies - 1, world.GetBodyCount());
    for (b2Body* b = world.GetBodyList(); b != nullptr; b = b->GetNext())
        EXPECT_NE(body, b);
    // The steps after it run and report nothing about the gone body.
    HeardMessages2D().clear();
    Step(3);
    // Without a rigidbody the box falls back to the ground body, where the ground's fixture
    // already is. Fixtures of one body make no contact, so there is no stay to report.
    EXPECT_EQ(0u, CountHeard("OnCollisionStay2D", "Box"));
    world.SetContactListener(GetCollisionListener2D());
}
