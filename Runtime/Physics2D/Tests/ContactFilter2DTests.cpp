// The contact filter: body types and triggers, enabled colliders, the layer
// matrix or an effector's mask, and the manager's ignored pairs.
#include <gtest/gtest.h>

#include "Runtime/Physics2D/ContactFilter2D.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Tests/Collider2DTestSupport.h"
#include "Runtime/Physics2D/solver/b2Contact.h"

namespace
{
// The tests look at the same rule from two sides: Filter asks the contact filter about two shapes
// at once, while Touching asks the manager what the last world step left. The boxes are half a
// unit apart and so overlap, which leaves the filter as the reason when a pair has no contact.
// After a rule changes, a step has to run before Touching can show it, whereas Filter answers
// immediately.
class ContactFilter2DTest : public Collider2DTest
{
protected:
    /// A unit box at position, on a dynamic rigidbody unless bodyType says otherwise (-1: no rigidbody).
    BoxCollider2D& Box(const char* name, const Vector3f& position, int bodyType = b2_dynamicBody)
    {
        // Without gravity the dynamic boxes do not fall away from the ones that stand still, so
        // overlaps last over several steps.
        GetPhysicsWorld2D()->SetGravity(b2Vec2(0.0f, 0.0f));
        Orvel::GameObject& go = NewObject(name, position);
        if (bodyType >= 0)
        {
            Rigidbody2D& body = AddRigidbody(go);
            // The type is set before the collider is added, so the collider is created on a body
            // that already has its final type.
            body.GetBody()->SetType((b2BodyType)bodyType);
        }
        return AddCollider<BoxCollider2D>(go);
    }

    bool Filter(Collider2D& a, Collider2D& b) { return filter.ShouldCollide(a.GetShape(0), b.GetShape(0)); }
    bool Touching(Collider2D& a, Collider2D& b) { return manager->IsTouching(&a, &b); }

    ContactFilter2D filter;
};
}

TEST_F(ContactFilter2DTest, StaticAndKinematicMeetOnlyThroughTriggers)
{
    BoxCollider2D& ground = Box("Ground", Vector3f(0, 0, 0), -1);
    BoxCollider2D& kinematic = Box("Kinematic", Vector3f(0.5f, 0, 0), b2_kinematicBody);
    // Neither side is dynamic, so two solid colliders are refused even though they overlap.
    EXPECT_FALSE(Filter(ground, kinematic));
    Step();
    EXPECT_FALSE(Touching(ground, kinematic));

    ground.SetIsTrigger(true);
    // A trigger on one side is enough to let the pair through; the kinematic box stays solid.
    EXPECT_TRUE(Filter(ground, kinematic));
    Step();
    EXPECT_TRUE(Touching(ground, kinematic));
    EXPECT_EQ(1u, CountHeard("OnTriggerEnter2D", "Ground"));
    EXPECT_EQ(1u, CountHeard("OnTriggerEnter2D", "Kinematic"));
}

TEST_F(ContactFilter2DTest, DisabledCollidersGetNoContact)
{
    BoxCollider2D& a = Box("A", Vector3f(0, 0, 0));
    BoxCollider2D& b = Box("B", Vector3f(0.5f, 0, 0));
    b.SetEnabled(false);
    Step(2);
    EXPECT_FALSE(Touching(a, b));
    // The message list is checked as well, so a contact that began and ended within the two steps
    // would also show up.
    EXPECT_TRUE(HeardMessages2D().empty());
    b.SetEnabled(true);
    Step();
    EXPECT_TRUE(Touching(a, b));
}

TEST_F(ContactFilter2DTest, LayerMatrixUnlessAnEffectorMaskDecides)
{
    BoxCollider2D& a = Box("A", Vector3f(0, 0, 0));
    BoxCollider2D& b = Box("B", Vector3f(0.5f, 0, 0));
    a.GetGameObject().SetLayer(4);
    b.GetGameObject().SetLayer(5);
    manager->IgnoreLayerCollision(4, 5, true);
    // The matrix is symmetric: the pair is set as (4, 5) and read back as (5, 4).
    EXPECT_TRUE(manager->GetIgnoreLayerCollision(5, 4));
    EXPECT_FALSE(Filter(a, b));
    Step();
    EXPECT_FALSE(Touching(a, b));

    // A's effector uses its collider mask, which holds layer 5.
    Effector2D* effector = static_cast<Effector2D*>(AddComponent(a.GetGameObject(), "AreaEffector2D", nullptr));
    ASSERT_NE(nullptr, effector);
    ASSERT_EQ(effector, a.GetEffector());
    a.SetUsedByEffector(true);
    effector->m_ColliderMask = BitField(1u << 5);
    // The mask replaces the matrix rather than adding to it. Layers 4 and 5 are still ignored
    // there, yet the pair passes because bit 5 of A's mask covers B's layer.
    EXPECT_TRUE(Filter(a, b));
    effector->m_ColliderMask = BitField(1u << 6);
    EXPECT_FALSE(Filter(a, b));
    // Without the mask the matrix decides again.
    effector->m_UseColliderMask = false;
    // The mask would accept layer 5 here, so the refusal that follows can only come from the
    // matrix.
    effector->m_ColliderMask = BitField(1u << 5);
    EXPECT_FALSE(Filter(a, b));
    manager->IgnoreLayerCollision(4, 5, false);
    EXPECT_TRUE(Filter(a, b));
}

TEST_F(ContactFilter2DTest, IgnoredPairs)
{
    BoxCollider2D& c1 = Box("C1", Vector3f(0, 0, 0));
    BoxCollider2D& c2 = Box("C2", Vector3f(0.5f, 0, 0));
    BoxCollider2D& c3 = Box("C3", Vector3f(-0.5f, 0, 0));
    Step();
    ASSERT_TRUE(Touching(c1, c2));

    manager->IgnoreCollision(&c1, &c2, true);
    // A pair has no order: it is stored as (c1, c2) and found as (c2, c1), both here and in the
    // filter.
    EXPECT_TRUE(manager->GetIgnoreCollision(&c2, &c1));
    EXPECT_FALSE(manager->GetIgnoreCollision(&c1, &c3));
    EXPECT_FALSE(Filter(c2, c1));
    EXPECT_TRUE(Filter(c1, c3));
    Step(2);
    // Ignoring a pair also ends a contact that already exists, while c1 keeps its contact with c3.
    EXPECT_FALSE(Touching(c1, c2));
    EXPECT_TRUE(Touching(c1, c3));

    // Self, null and never-ignored pairs change nothing.
    manager->IgnoreCollision(&c1, &c1, true);
    manager->IgnoreCollision(&c1, nullptr, true);
    EXPECT_FALSE(manager->GetIgnoreCollision(&c1, &c1));
    EXPECT_FALSE(manager->GetIgnoreCollision(nullptr, &c1));
    // Of the three calls to ignore, only the one for c1 and c2 left an entry.
    EXPECT_EQ(1u, manager->GetIgnoredPairCount());
    // Unignoring a pair never ignored recalculates nothing: a flagged contact would be refiltered.
    b2Contact* contact = c1.GetAttachedBody()->GetContactList()->contact;
    // The flag is cleared by hand to give a known start, so a flag found in the loop below must
    // come from the IgnoreCollision call in between.
    contact->flags &= ~b2Contact::filterFlag;
    manager->IgnoreCollision(&c3, &c2, false);
    for (b2ContactLink* link = c1.GetAttachedBody()->GetContactList(); link != nullptr; link = link->next)
        EXPECT_EQ(0u, link->contact->flags & b2Contact::filterFlag);

    // Deactivation forgets the pairs.
    c2.GetGameObject().Deactivate(Orvel::kNormalDeactivate);
    EXPECT_EQ(0u, manager->GetIgnoredPairCount());
    c2.GetGameObject().Activate();
    EXPECT_FALSE(manager->GetIgnoreCollision(&c1, &c2));
    Step();
    // The contact returns although the pair was never unignored by a call, because deactivating c2
    // dropped the entry.
    EXPECT_TRUE(Touching(c1, c2));
}
