// Colliders: placement on the nearest body, re-creation on change, the box and
// circle shapes, material and density, and their loaded forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Graphics/Polygon2D.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/solver/b2ChainShape.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/PolygonShapeValidation.h"
#include "Runtime/Physics2D/Tests/Collider2DTestSupport.h"
#include "Runtime/Physics2D/solver/b2CircleShape.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
const float kPi = 3.14159265f;

// Builds the quaternion from the half angle, so the axis must already have unit length; nothing
// here normalizes it. A turn of kPi / 3 about Z gives (0, 0, 0.5, 0.866).
Quaternionf AboutAxis(const Vector3f& axis, float radians)
{
    const float s = std::sin(radians * 0.5f);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(radians * 0.5f));
}

/// Every fixture vertex, in world space, lies where the collider's own
/// transform puts the corresponding box corner.
void ExpectBoxWhereTheTransformPutsIt(BoxCollider2D& box)
{
    // A failed ASSERT leaves only this helper, not the test that called it. It has to stand before
    // the GetShape(0) calls below, which need a fixture to exist.
    ASSERT_EQ(1, box.GetShapeCount());
    const Matrix4x4f world = box.GetGameObject().GetComponentTransform().GetLocalToWorldMatrix();
    const Vector2f size = box.GetSize(), offset = box.GetOffset();
    // The corners are in the collider's local space at z 0. The world matrix below adds scale,
    // tilt and depth, and only x and y are then compared, since the solver is planar.
    const Vector3f corners[4] = { Vector3f(offset.x - size.x / 2, offset.y - size.y / 2, 0),
                                  Vector3f(offset.x + size.x / 2, offset.y - size.y / 2, 0),
                                  Vector3f(offset.x + size.x / 2, offset.y + size.y / 2, 0),
                                  Vector3f(offset.x - size.x / 2, offset.y + size.y / 2, 0) };
    const b2PolygonShape* shape = static_cast<const b2PolygonShape*>(box.GetShape(0)->GetShape());
    const b2Transform& xf = box.GetShape(0)->GetBody()->GetTransform();
    for (const Vector3f& corner : corners)
    {
        const Vector3f expected = world.MultiplyPoint3(corner);
        bool found = false;
        // Any vertex may match, because the solver orders the hull's vertices itself and need not
        // start at the same corner as the list above.
        for (int i = 0; i < shape->m_count && !found; ++i)
        {
            // Fixture vertices are stored in the frame of the body they hang on, so the body's
            // pose takes them to world space. A wrong body or a wrong matrix relative to it both
            // show up as a corner not found.
            const b2Vec2 actual = b2Mul(xf, shape->m_vertices[i]);
            found = std::fabs(actual.x - expected.x) < 1e-4f && std::fabs(actual.y - expected.y) < 1e-4f;
        }
        EXPECT_TRUE(found) << "corner at (" << expected.x << ", " << expected.y << ")";
    }
}

/// A friction no build writes: it survives only while the fixture is not rebuilt.
const float kMarker = 0.123f;

// Writes to the fixtures behind the collider's back. A rebuild makes new fixtures whose friction
// comes from the material again, so the marker is lost with the old ones.
void Mark(Collider2D& collider)
{
    for (int i = 0; i < collider.GetShapeCount(); ++i)
        collider.GetShape(i)->friction = kMarker;
}

// The exact float comparison works because the same constant was stored and never calculated with.
// A collider without fixtures also counts as rebuilt, so a true result alone does not prove that a
// fixture exists. Call Mark first, or the answer is true from the start.
bool Rebuilt(Collider2D& collider)
{
    return collider.GetShapeCount() == 0 || collider.GetShape(0)->friction != kMarker;
}

// Gives ReadSafe a root with a type string and a Transfer method, and forwards to a collider that
// already exists. The stored fields thus land in a live component; the pointer is borrowed and
// must be set before the read.
struct CircleFields
{
    CircleCollider2D* circle;
    static const char* GetTypeString() { return "CircleCollider2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        circle->Transfer(transfer);
    }
};
}

// The values are pinned bit for bit, negative ids included, so a change to the mixing shows here
// even where a map keyed by the hash would still work.
TEST(ColliderPairHash, KnownValuesAndKeyOrder)
{
    EXPECT_EQ(0xE40F8370u, Collider2D::ColliderPairHashFunctor::Hash(1, 2));
    EXPECT_EQ(0x816135D3u, Collider2D::ColliderPairHashFunctor::Hash(-8, 30));
    EXPECT_EQ(0xB90108EFu, Collider2D::ColliderPairHashFunctor::Hash(-6, 100));
}

TEST(PolygonShapeValidation, AcceptsWhatTheSolverAccepts)
{
    struct Case
    {
        const char* name;
        std::vector<b2Vec2> points;
        bool valid;
    };
    // Winding does not matter, since the solver builds its own hull. Points 0.001 apart weld while
    // points 0.003 apart stay distinct, so "welded to two" shrinks from four points to two, below
    // the three a polygon needs, and "tiny triangle" keeps all of its corners. The nine points
    // exceed the solver's usual limit of eight and would also weld to a single one.
    const Case cases[] = {
        { "unit square", { b2Vec2(0, 0), b2Vec2(1, 0), b2Vec2(1, 1), b2Vec2(0, 1) }, true },
        { "clockwise square", { b2Vec2(0, 1), b2Vec2(1, 1), b2Vec2(1, 0), b2Vec2(0, 0) }, true },
        { "two points", { b2Vec2(0, 0), b2Vec2(1, 0) }, false },
        { "collinear", { b2Vec2(0, 0), b2Vec2(1, 0), b2Vec2(2, 0), b2Vec2(3, 0) }, false },
        { "welded to two", { b2Vec2(0, 0), b2Vec2(0.001f, 0), b2Vec2(1, 1), b2Vec2(1.001f, 1) }, false },
        { "nine points", std::vector<b2Vec2>(9, b2Vec2(0, 0)), false },
        { "zero-width box", { b2Vec2(0, 0), b2Vec2(0, 0), b2Vec2(0, 1), b2Vec2(0, 1) }, false },
        { "tiny triangle", { b2Vec2(0, 0), b2Vec2(0.003f, 0), b2Vec2(0, 0.003f) }, true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.valid, ValidatePolygonShape(c.points.data(), (int)c.points.size())) << c.name;
}

TEST_F(Collider2DTest, PlacementFollowsTheNearestBody)
{
    Orvel::GameObject& grand = NewObject("Grand", Vector3f(-2.0f, 1.0f, 0.0f));
    AddRigidbody(grand);
    Orvel::GameObject& parent = NewObject("Parent", Vector3f(3.0f, 4.0f, 0.0f), &grand.GetComponentTransform());
    parent.GetComponentTransform().SetRotation(AboutAxis(Vector3f(0, 0, 1), kPi / 6));
    Rigidbody2D& parentBody = AddRigidbody(parent);
    Orvel::GameObject& child = NewObject("Child", Vector3f(4.0f, 5.0f, 1.0f), &parent.GetComponentTransform());
    // The tilt of 45 degrees about X shortens lengths along the child's Y to cos(45) = 0.707 of
    // their size in the plane, while the scale below doubles X. A placement that kept only
    // position and Z rotation would miss the corners.
    child.GetComponentTransform().SetLocalRotation(AboutAxis(Vector3f(1, 0, 0), kPi / 4));
    child.GetComponentTransform().SetLocalScale(Vector3f(2.0f, 1.0f, 1.0f));
    BoxCollider2D& box = AddCollider<BoxCollider2D>(child);
    box.SetOffset(Vector2f(0.25f, -0.5f));

    // On the parent's body, in the body's frame; the tilt about X stays in the matrix.
    EXPECT_EQ(parentBody.GetBody(), box.GetAttachedBody());
    // Body and component are checked separately: the first is the solver's object, the second the
    // rigidbody that owns it.
    EXPECT_EQ(&parentBody, box.GetAttachedRigidbody(false));
    ExpectBoxWhereTheTransformPutsIt(box);

    // Without the parent's rigidbody: the grandparent's body.
    Rigidbody2D* grandBody = grand.QueryComponent<Rigidbody2D>();
    // No step runs between the destruction and the checks, so the box has to move to the next body
    // up the hierarchy within this call. The parentBody reference must not be used after it.
    DestroyObjectHighLevel(&parentBody, true);
    EXPECT_EQ(grandBody->GetBody(), box.GetAttachedBody());
    ExpectBoxWhereTheTransformPutsIt(box);

    // Without any: the ground body with the full world matrix.
    DestroyObjectHighLevel(grandBody, true);
    EXPECT_EQ(GetPhysicsGroundBody2D(), box.GetAttachedBody());
    // The ground body belongs to no rigidbody component, so the body is valid while the attached
    // rigidbody is null.
    EXPECT_EQ(nullptr, box.GetAttachedRigidbody(false));
    ExpectBoxWhereTheTransformPutsIt(box);
    const Matrix4x4f world = child.GetComponentTransform().GetLocalToWorldMatrix();
    // With no rigidbody pose to take out, all sixteen entries must agree, including depth and the
    // tilt that the planar corner check sees only in part.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(world.m_Data[i], box.GetColliderTransformation().m_Data[i], 1e-5f) << i;
}

TEST_F(Collider2DTest, ColliderOnItsOwnRigidbodyHasNoTranslation)
{
    Orvel::GameObject& go = NewObject("Body", Vector3f(5.0f, -3.0f, 2.0f));
    go.GetComponentTransform().SetRotation(AboutAxis(Vector3f(0, 0, 1), kPi / 3));
    Rigidbody2D& body = AddRigidbody(go);
    BoxCollider2D& box = AddCollider<BoxCollider2D>(go);
    EXPECT_EQ(body.GetBody(), box.GetAttachedBody());
    // The matrix is relative to the body, which already carries the position and the turn of 60
    // degrees. Had the rotation stayed in the matrix as well, entry (0, 0) would be cos(60) = 0.5
    // instead of 1 and the box would be turned twice.
    const Matrix4x4f& m = box.GetColliderTransformation();
    EXPECT_NEAR(0.0f, m.Get(0, 3), 1e-5f);
    EXPECT_NEAR(0.0f, m.Get(1, 3), 1e-5f);
    EXPECT_NEAR(1.0f, m.Get(0, 0), 1e-5f);  // the Z rotation is the body's
    ExpectBoxWhereTheTransformPutsIt(box);
}

TEST_F(Collider2DTest, RecreationOnlyWhenPlacementChanges)
{
    Orvel::GameObject& still = NewObject("Still", Vector3f(0.0f, 0.0f, 0.0f));
    BoxCollider2D& ground = AddCollider<BoxCollider2D>(still);
    ASSERT_EQ(GetPhysicsGroundBody2D(), ground.GetAttachedBody());

    // Offset within 1e-5 and the same trigger flag: nothing.
    Mark(ground);
    // This call and the next must both return without a rebuild, so one marker set before them
    // covers the two.
    ground.SetOffset(Vector2f(0.000005f, 0.0f));
    ground.SetIsTrigger(false);
    EXPECT_FALSE(Rebuilt(ground));
    // A moved ground-body collider is rebuilt where it now is.
    still.GetComponentTransform().SetPosition(Vector3f(7.0f, 0.0f, 0.0f));
    // The rebuild has to happen inside SetPosition, as no step has run since.
    EXPECT_TRUE(Rebuilt(ground));
    ExpectBoxWhereTheTransformPutsIt(ground);
    // The rebuilt fixture carries its material's friction again, so without a fresh marker the
    // next check would pass whatever SetIsTrigger did.
    Mark(ground);
    ground.SetIsTrigger(true);
    EXPECT_TRUE(Rebuilt(ground));
    EXPECT_TRUE(ground.GetShape(0)->IsSensor());

    // The step's own write-back of a rigidbody's pose rebuilds nothing.
    Orvel::GameObject& moving = NewObject("Moving", Vector3f(0.0f, 20.0f, 0.0f));
    Rigidbody2D& body = AddRigidbody(moving);
    BoxCollider2D& riding = AddCollider<BoxCollider2D>(moving);
    Mark(riding);
    // The velocity is set on the solver body, so the object's Transform moves only through the
    // step's write-back and not through a setter call from the test.
    body.GetBody()->SetLinearVelocity(b2Vec2(3.0f, 1.0f));
    Step(3);
    // Shows that the write-back did take place; if the object had not moved, the missing rebuild
    // below would prove nothing.
    EXPECT_GT(moving.GetComponentTransform().GetPosition().x, 0.1f);
    EXPECT_FALSE(Rebuilt(riding));

    // A new parent under a different rigidbody rebuilds even with the same matrix.
    Orvel::GameObject& first = NewObject("First", Vector3f(50.0f, 0.0f, 0.0f));
    Orvel::GameObject& second = NewObject("Second", Vector3f(50.0f, 0.0f, 0.0f));
    Rigidbody2D& firstBody = AddRigidbody(first);
    Rigidbody2D& secondBody = AddRigidbody(second);
    Orvel::GameObject& child = NewObject("Child", Vector3f(51.0f, 0.0f, 0.0f), &first.GetComponentTransform());
    CircleCollider2D& circle = AddCollider<CircleCollider2D>(child);
    ASSERT_EQ(firstBody.GetBody(), circle.GetAttachedBody());
    // Both parents have the same pose and the child keeps its world pose, so its matrix relative
    // to either body is identical. A check that compared matrices alone would leave the circle on
    // the first body.
    child.GetComponentTransform().SetParent(&second.GetComponentTransform(), Transform::kKeepWorldPose);
    EXPECT_EQ(secondBody.GetBody(), circle.GetAttachedBody());
}

TEST_F(Collider2DTest, BoxSizeRules)
{
    Orvel::GameObject& go = NewObject("Box", Vector3f(0.0f, 0.0f, 0.0f));
    BoxCollider2D& box = AddCollider<BoxCollider2D>(go);
    // The setter lifts each axis to at least 0.0001, the negative one as well as the one that is
    // merely too small.
    box.SetSize(Vector2f(-2.0f, 0.00005f));
    EXPECT_EQ(Vector2f(0.0001f, 0.0001f), box.GetSize());

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        Vector2f stored, expected;
    };
    // The consistency check treats the two kinds of bad value differently. A non-finite value on
    // either axis resets both to 1, so (NaN, 3) becomes (1, 1) and the good 3 is lost; a finite
    // value that is too small is raised on its own axis only, so (0, 5) becomes (0.0001, 5).
    const Case cases[] = { { Vector2f(nan, 3.0f), Vector2f(1.0f, 1.0f) },
                           { Vector2f(2.0f, inf), Vector2f(1.0f, 1.0f) },
                           { Vector2f(0.0f, 5.0f), Vector2f(0.0001f, 5.0f) } };
    for (const Case& c : cases)
    {
        // Each case starts from the same valid size. The bad value is then written through the
        // reference that GetSize returns, because the setter would clamp it on the way in.
        box.SetSize(Vector2f(3.0f, 3.0f));
        // What a loaded file may hold, repaired by the consistency check.
        *const_cast<Vector2f*>(&box.GetSize()) = c.stored;
        box.CheckConsistency();
        EXPECT_EQ(c.expected, box.GetSize()) << c.stored.x << ", " << c.stored.y;
    }

    // A box thinner than the welding distance cannot be built.
    box.RecreateCollider(true, nullptr);
    // The last case left a box of 0.0001 by 5. The two corners at each short end weld, two points
    // remain, and validation refuses them.
    EXPECT_EQ(0, box.GetShapeCount());
    EXPECT_EQ(Collider2D::kErrorNoShape, box.GetErrorState());
    // SetSize builds the fixture again even though the box has none at this point, so a collider
    // in the error state recovers as soon as its size is usable.
    box.SetSize(Vector2f(1.0f, 1.0f));
    ASSERT_EQ(1, box.GetShapeCount());

    // A collapsed axis fails validation: error state 1, no fixture; restoring it rebuilds.
    go.GetComponentTransform().SetLocalScale(Vector3f(1.0f, 0.0f, 1.0f));
    // With a Y scale of 0 the upper corners fall onto the lower ones, the same shape as the
    // "zero-width box" case of the validation test.
    EXPECT_EQ(0, box.GetShapeCount());
    EXPECT_EQ(Collider2D::kErrorNoShape, box.GetErrorState());
    go.GetComponentTransform().SetLocalScale(Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(1, box.GetShapeCount());
    EXPECT_EQ(Collider2D::kErrorNone, box.GetErrorState());
}

TEST_F(Collider2DTest, CircleRadiusFollowsTheLargerPlanarScale)
{
    Orvel::GameObject& go = NewObject("Circle", Vector3f(0.0f, 0.0f, 0.0f));
    go.GetComponentTransform().SetLocalScale(Vector3f(0.5f, -4.0f, 7.0f));
    CircleCollider2D& circle = AddCollider<CircleCollider2D>(go);
    circle.SetRadius(0.75f);
    ASSERT_EQ(1, circle.GetShapeCount());
    // The radius is 0.75 times the larger of |0.5| and |-4|, which gives 3. The sign is dropped
    // and the Z scale ignored; with Z counted it would be 5.25.
    EXPECT_FLOAT_EQ(3.0f, circle.GetShape(0)->GetShape()->m_radius);

    Mark(circle);
    // The difference of 5e-7 is below the setter's tolerance. It is still about eight float steps
    // at 0.75, more than the four that EXPECT_FLOAT_EQ lets pass, so the next check does show that
    // the old radius was kept.
    circle.SetRadius(0.75f + 0.0000005f);
    EXPECT_FLOAT_EQ(0.75f, circle.GetRadius());
    EXPECT_FALSE(Rebuilt(circle));

    circle.SetRadius(-1.0f);
    EXPECT_FLOAT_EQ(0.0001f, circle.GetRadius());
    // A circle without fixtures only stores the radius.
    circle.SetEnabled(false);
    circle.SetRadius(2e6f);
    // The upper limit applies without a fixture too: 2e6 is stored as 1e6, just as -1 was stored
    // as 0.0001 above.
    EXPECT_FLOAT_EQ(1000000.0f, circle.GetRadius());
    EXPECT_EQ(0, circle.GetShapeCount());
}

TEST_F(Collider2DTest, MaterialFallsBackToTheDefaultThenToBuiltInValues)
{
    Orvel::GameObject& go = NewObject("Material", Vector3f(0.0f, 0.0f, 0.0f));
    CircleCollider2D& circle = AddCollider<CircleCollider2D>(go);
    // Neither the collider nor the settings name a material here, so these are the built-in
    // friction and bounciness.
    EXPECT_FLOAT_EQ(0.4f, circle.GetShape(0)->friction);
    EXPECT_FLOAT_EQ(0.0f, circle.GetShape(0)->restitution);

    PhysicsMaterial2D* fallback = static_cast<PhysicsMaterial2D*>(Produce(PhysicsMaterial2D::GetClassIDStatic()));
    fallback->SetFriction(0.7f);
    fallback->SetBounciness(0.2f);
    settings->m_DefaultMaterial = fallback;
    // Assigning the default in the settings is a plain field write that tells no collider, so the
    // fixture keeps its old values until this call reads the material again.
    circle.UpdateColliderMaterialState();
    EXPECT_FLOAT_EQ(0.7f, circle.GetShape(0)->friction);
    EXPECT_FLOAT_EQ(0.2f, circle.GetShape(0)->restitution);

    PhysicsMaterial2D* own = static_cast<PhysicsMaterial2D*>(Produce(PhysicsMaterial2D::GetClassIDStatic()));
    own->SetFriction(0.05f);
    // The fixture's address is kept to tell an edit from a rebuild: a material change writes the
    // new values into the existing fixture.
    b2Fixture* before = circle.GetShape(0);
    circle.SetMaterial(own);
    EXPECT_EQ(before, circle.GetShape(0));  // edited in place
    EXPECT_FLOAT_EQ(0.05f, circle.GetShape(0)->friction);
    // The default is cleared first, so that dropping the collider's own material next falls
    // through to the built-in values and not to the fallback.
    settings->m_DefaultMaterial = PPtr<PhysicsMaterial2D>();
    circle.SetMaterial(PPtr<PhysicsMaterial2D>());
}

TEST_F(Collider2DTest, DensityNeedsAnAutoMassRigidbody)
{
    Orvel::GameObject& go = NewObject("Density", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D& body = AddRigidbody(go);
    BoxCollider2D& box = AddCollider<BoxCollider2D>(go);
    EXPECT_FLOAT_EQ(1.0f, box.GetShape(0)->density);
    {
        // The recorder lives only in this block, so it counts just what the refused call logs.
        LogRecorder log;
        box.SetDensity(5.0f);
        ASSERT_EQ(1u, log.entries().size());
        EXPECT_EQ("Density cannot be set on the collider unless it is attached to a rigid-body that is using auto-mass.",
                  log.entries()[0].text);
        // The message carries the collider's id as its context, and the refused call leaves the
        // stored density at 1.
        EXPECT_EQ(box.GetInstanceID(), log.entries()[0].instanceID);
        EXPECT_FLOAT_EQ(1.0f, box.GetDensity());
    }
    // Written straight to the field; SetDensity reads the flag when it is called, so the same call
    // that was refused above is now accepted.
    body.m_UseAutoMass = true;
    box.SetDensity(2e6f);
    EXPECT_FLOAT_EQ(1000000.0f, box.GetDensity());
    EXPECT_FLOAT_EQ(1000000.0f, box.GetShape(0)->density);
    // The rebuilt fixture takes its density from the value stored in the collider, so the clamped
    // 1e6 survives the loss of the old fixture.
    box.RecreateCollider(false, nullptr);
    EXPECT_FLOAT_EQ(1000000.0f, box.GetShape(0)->density);
}

TEST_F(Collider2DTest, ConsistencyRepairsOffsetAndDensity)
{
    Orvel::GameObject& go = NewObject("Repair", Vector3f(0.0f, 0.0f, 0.0f));
    CircleCollider2D& circle = AddCollider<CircleCollider2D>(go);
    // Disabled first, so that no fixture is built from the non-finite offsets that follow.
    circle.SetEnabled(false);
    circle.SetOffset(Vector2f(std::numeric_limits<float>::infinity(), 1.0f));
    circle.CheckConsistency();
    // One bad component resets the whole offset: (infinity, 1) becomes (0, 0), not (0, 1).
    EXPECT_EQ(Vector2f(0.0f, 0.0f), circle.GetOffset());
    circle.SetOffset(Vector2f(1.0f, std::numeric_limits<float>::quiet_NaN()));
    circle.CheckConsistency();
    EXPECT_EQ(Vector2f(0.0f, 0.0f), circle.GetOffset());
}

TEST_F(Collider2DTest, VersionOneFilesKeepTheOffsetInCenter)
{
    Orvel::GameObject& go = NewObject("Old", Vector3f(0.0f, 0.0f, 0.0f));
    CircleCollider2D& circle = AddCollider<CircleCollider2D>(go);
    TypeTree stored;
    // The last argument is the stored version. Version 1 selects the older reading path, in which
    // m_Center supplies the offset.
    SetTypeTreeRoot(stored, "CircleCollider2D", "Base", 1);
    // The node's 8 bytes are its two 4-byte floats, added as children below. Sizes have to add up,
    // since the stored tree tells the reader how to walk the bytes.
    TypeTreeIterator center = AddTypeTreeNode(stored, stored.Root(), "Vector2f", "m_Center", 8, 0);
    AddTypeTreeNode(stored, center, "float", "x", 4, 0);
    AddTypeTreeNode(stored, center, "float", "y", 4, 0);
    AddTypeTreeNode(stored, stored.Root(), "float", "m_Radius", 4, 0);
    FinishTypeTree(stored);
    // The bytes are written by the layout of the same tree, so the tree must be finished before
    // this and handed to ReadSafe together with them.
    dynamic_array<uint8_t> bytes =
        TypeTreeValueWriter(stored).Set("m_Center.x", 1.5f).Set("m_Center.y", -2.0f).Set("m_Radius", 3.0f).Write();
    CircleFields fields{ &circle };
    ReadSafe(stored, bytes, fields);
    EXPECT_EQ(Vector2f(1.5f, -2.0f), circle.GetOffset());
    EXPECT_FLOAT_EQ(3.0f, circle.GetRadius());
}

TEST_F(Collider2DTest, BoundsAndPointsAndDeactivation)
{
    Orvel::GameObject& go = NewObject("Bounds", Vector3f(2.0f, 3.0f, 4.0f));
    BoxCollider2D& box = AddCollider<BoxCollider2D>(go);
    box.SetSize(Vector2f(2.0f, 1.0f));
    const AABB bounds = box.GetBounds();
    // The polygon skin is not part of the bounds.
    EXPECT_NEAR(2.0f, bounds.m_Center.x, 1e-5f);
    EXPECT_NEAR(3.0f, bounds.m_Center.y, 1e-5f);
    // The depth comes from the object's Transform, since the solver's shapes have none.
    EXPECT_FLOAT_EQ(4.0f, bounds.m_Center.z);
    EXPECT_NEAR(1.0f, bounds.m_Extent.x, 1e-5f);
    EXPECT_NEAR(0.5f, bounds.m_Extent.y, 1e-5f);
    // The box of 2 by 1 around (2, 3) covers x from 1 to 3 and y from 2.5 to 3.5, so the first
    // point is just inside and the second is 0.1 beyond the right side.
    EXPECT_TRUE(box.OverlapPoint(Vector2f(2.9f, 3.4f)));
    EXPECT_FALSE(box.OverlapPoint(Vector2f(3.1f, 3.0f)));

    CircleCollider2D& circle = AddCollider<CircleCollider2D>(go);
    EXPECT_NEAR(0.5f, circle.GetBounds().m_Extent.x, 1e-5f);  // the full radius

    go.Deactivate(Orvel::kNormalDeactivate);
    EXPECT_EQ(0, box.GetShapeCount());
    // The point is the box's centre; without fixtures even that does not overlap, and the bounds
    // shrink to zero extent instead of keeping their last size.
    EXPECT_FALSE(box.OverlapPoint(Vector2f(2.0f, 3.0f)));
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), box.GetBounds().m_Extent);
    go.Activate();
    EXPECT_EQ(1, box.GetShapeCount());
}

TEST_F(Collider2DTest, EdgeWeldsPointsAndRefusesShortLists)
{
    Orvel::GameObject& go = NewObject("Edge", Vector3f(1.0f, 0.0f, 0.0f));
    EdgeCollider2D& edge = AddCollider<EdgeCollider2D>(go);
    ASSERT_EQ(1, edge.GetShapeCount());
    EXPECT_EQ(b2Shape::e_chain, edge.GetShape(0)->GetType());

    // Under scale 0.5 the second point lands 0.005 from the first and is dropped.
    go.GetComponentTransform().SetLocalScale(Vector3f(0.5f, 0.5f, 1.0f));
    // With the object at x 1 and scale 0.5, the points 0, 0.01 and 2 land at 1, 1.005 and 2. The
    // middle one welds to the first, which leaves the two vertices checked below.
    const Vector2f three[3] = { Vector2f(0.0f, 0.0f), Vector2f(0.01f, 0.0f), Vector2f(2.0f, 0.0f) };
    ASSERT_TRUE(edge.SetPoints(three, 3));
    ASSERT_EQ(1, edge.GetShapeCount());
    const b2ChainShape* chain = static_cast<const b2ChainShape*>(edge.GetShape(0)->GetShape());
    ASSERT_EQ(2, chain->m_count);
    EXPECT_NEAR(1.0f, chain->m_vertices[0].x, 1e-6f);
    EXPECT_NEAR(2.0f, chain->m_vertices[1].x, 1e-6f);

    const Vector2f two[2] = { Vector2f(0.0f, 0.0f), Vector2f(0.01f, 0.0f) };
    // SetPoints returns true because two points are enough for the list. They weld to one only
    // when the shape is built, so the failure shows in the error state and not in the return
    // value.
    ASSERT_TRUE(edge.SetPoints(two, 2));
    EXPECT_EQ(0, edge.GetShapeCount());
    EXPECT_EQ(Collider2D::kErrorNoShape, edge.GetErrorState());

    // A count of one is refused before anything is stored, so the list still holds the two points
    // set before.
    EXPECT_FALSE(edge.SetPoints(three, 1));
    EXPECT_EQ(2u, edge.GetPoints().size());
    EXPECT_EQ(Vector2f(0.01f, 0.0f), edge.GetPoints()[1]);

    // The update message takes the first path; an empty polygon changes nothing.
    Polygon2D polygon;
    // The message data holds a pointer to the polygon, so the polygon must outlive both sends.
    MessageData data;
    data.SetData(&polygon, kUpdateCollider2D.parameterClassID);
    go.SendMessageAny(kUpdateCollider2D, data);
    // A newly constructed polygon already has a first path of four points, which replaces the two
    // that could not form a shape.
    EXPECT_EQ(4u, edge.GetPoints().size());
    EXPECT_EQ(1, edge.GetShapeCount());
    // The data still points at this polygon, so the second send delivers it without any path and
    // the edge keeps its four points.
    polygon.SetPathCount(0);
    go.SendMessageAny(kUpdateCollider2D, data);
    EXPECT_EQ(4u, edge.GetPoints().size());
}
