// The polygon collider: paths cut into convex pieces, points welded or paths
// rejected, error states, the update message, the loaded forms, and the
// reports of a collider made of several pieces.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Tests/Collider2DTestSupport.h"
#include "Runtime/Physics2D/solver/b2Contact.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Copies the listed points into a path of its own, so the temporary list may end with the call.
// The order given is kept, and it sets which way round the outline runs.
Polygon2D::TPath MakePath(std::initializer_list<Vector2f> points)
{
    Polygon2D::TPath path(kMemDynamicArray);
    path.assign(points.begin(), points.end());
    return path;
}

/// The summed area of the collider's pieces and the largest piece's vertex count.
double PieceArea(const PolygonCollider2D& collider, int& maxVertices)
{
    // Both results start from zero on each call, so a test can pass the same maxVertices again
    // after a rebuild without seeing the earlier maximum.
    double area = 0.0;
    maxVertices = 0;
    for (int i = 0; i < collider.GetShapeCount(); ++i)
    {
        const b2Shape* shape = collider.GetShape(i)->GetShape();
        // EXPECT rather than ASSERT, because gtest's fatal form returns void and this function
        // returns a double.
        EXPECT_EQ(b2Shape::e_polygon, shape->GetType());
        const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(shape);
        maxVertices = std::max(maxVertices, polygon->m_count);
        for (int v = 0; v < polygon->m_count; ++v)
        {
            const b2Vec2& a = polygon->m_vertices[v];
            const b2Vec2& b = polygon->m_vertices[(v + 1) % polygon->m_count];
            // Shoelace sum over the edges, with the modulo closing the last vertex back to the
            // first. For the unit square (0,0), (1,0), (1,1), (0,1) the four terms are 0, 0.5, 0.5
            // and 0, which gives 1. The sum is signed: a clockwise piece would subtract, so the
            // expected areas also require counter-clockwise pieces.
            area += 0.5 * ((double)a.x * b.y - (double)b.x * a.y);
        }
    }
    return area;
}

// Stands in for the collider in the safe reader: it supplies the type name and passes the transfer
// straight on, so the collider's own Transfer is what gets tested. The pointer is borrowed and
// must outlive the read.
struct PolygonFields
{
    PolygonCollider2D* collider;
    static const char* GetTypeString() { return "PolygonCollider2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        collider->Transfer(transfer);
    }
};

// Counter-clockwise "U" of area 24: the 6 by 5 rectangle (30) less a notch 2 wide and 3 high (6).
// The notch lies between x 2 and 4 above y 2, with its two inner corners at (4,2) and (2,2).
const Polygon2D::TPath kU = MakePath({ Vector2f(0, 0), Vector2f(6, 0), Vector2f(6, 5), Vector2f(4, 5), Vector2f(4, 2),
                                      Vector2f(2, 2), Vector2f(2, 5), Vector2f(0, 5) });
}

TEST_F(Collider2DTest, PolygonConcaveOutlineBecomesConvexPieces)
{
    // The object stands at x 10, so a world point given to OverlapPoint is the local point plus 10
    // in x. The piece areas are unaffected by the shift.
    Orvel::GameObject& go = NewObject("U", Vector3f(10.0f, 0.0f, 0.0f));
    PolygonCollider2D& polygon = AddCollider<PolygonCollider2D>(go);
    polygon.Reset();
    EXPECT_EQ(0, polygon.GetPoly().GetPathCount()) << "a reset polygon is empty";
    polygon.RefreshPoly();
    EXPECT_EQ(Collider2D::kErrorNoShape, polygon.GetErrorState());

    polygon.GetPoly().SetPath(0, kU);
    polygon.RefreshPoly();
    EXPECT_EQ(Collider2D::kErrorNone, polygon.GetErrorState());
    // Three is the least a "U" can be cut into. The local points (1,4), (3,1) and (5,4) lie in the
    // two arms and the base, and the line between any two of them crosses the notch, so no convex
    // piece can hold two of them.
    EXPECT_GE(polygon.GetShapeCount(), 3);
    int maxVertices = 0;
    // A gap between pieces would lower the sum below 24 and an overlap would raise it. Filling in
    // the notch would give 30.
    EXPECT_NEAR(24.0, PieceArea(polygon, maxVertices), 1e-4);
    EXPECT_LE(maxVertices, 8);
    for (int i = 0; i < polygon.GetShapeCount(); ++i)
        EXPECT_EQ(polygon.GetShape(0)->GetBody(), polygon.GetShape(i)->GetBody());
    // World (11,4) is local (1,4), in the left arm. World (13,4) below is local (3,4), between the
    // arms, where a convex hull of the outline would wrongly answer true.
    EXPECT_TRUE(polygon.OverlapPoint(Vector2f(11.0f, 4.0f)));
    EXPECT_FALSE(polygon.OverlapPoint(Vector2f(13.0f, 4.0f))) << "inside the notch";

    // A square hole in a square (both the same way round) stays empty.
    polygon.GetPoly().SetPathCount(2);
    polygon.GetPoly().SetPath(0, MakePath({ Vector2f(0, 0), Vector2f(10, 0), Vector2f(10, 10), Vector2f(0, 10) }));
    polygon.GetPoly().SetPath(1, MakePath({ Vector2f(3, 3), Vector2f(7, 3), Vector2f(7, 7), Vector2f(3, 7) }));
    polygon.RefreshPoly();
    // 10 x 10 less the 4 x 4 hole is 84. Taking the second path as another solid would give 116,
    // and ignoring it would give 100. The two points tested next are local (5,5), the middle of
    // the hole, and local (1,5), in the frame around it.
    EXPECT_NEAR(84.0, PieceArea(polygon, maxVertices), 1e-4);
    EXPECT_FALSE(polygon.OverlapPoint(Vector2f(15.0f, 5.0f)));
    EXPECT_TRUE(polygon.OverlapPoint(Vector2f(11.0f, 5.0f)));

    // A regular 40-gon: more vertices than one piece may have.
    polygon.CreatePrimitive(40, Vector2f(2.0f, 2.0f), Vector2f(0.0f, 0.0f), true);
    // Forty corners at no more than eight a piece would already fill five pieces with none shared
    // along the cuts, hence six as the lower bound. The exact number is left to the cutting.
    EXPECT_GE(polygon.GetShapeCount(), 6);
    // A regular n-gon of radius r has the area n/2 * r * r * sin(2 pi / n). With n = 40 and r = 2
    // that is 80 * sin(9 degrees), about 12.51. The looser tolerance allows for the float rounding
    // of so many corners.
    EXPECT_NEAR(40 * 2.0 * std::sin(2 * 3.14159265358979 / 40), PieceArea(polygon, maxVertices), 1e-3);
    EXPECT_LE(maxVertices, 8);
}

TEST_F(Collider2DTest, PolygonPathsAreWeldedOrRejectedWhole)
{
    Orvel::GameObject& go = NewObject("Paths", Vector3f(0.0f, 0.0f, 0.0f));
    PolygonCollider2D& polygon = AddCollider<PolygonCollider2D>(go);
    const Polygon2D::TPath square = MakePath({ Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1) });

    // TransformPoints: the offset, then the matrix; a near point welds; a far
    // or non-finite one rejects the path.
    Matrix4x4f matrix;
    matrix.SetIdentity();
    matrix.Get(0, 3) = 5.0f;
    b2Vec2 out[8];
    const Polygon2D::TPath welded = MakePath({ Vector2f(0, 0), Vector2f(0.002f, 0), Vector2f(1, 0), Vector2f(1, 1) });
    // Four points go in and three come out, since the second is only 0.002 from the first. The
    // first becomes (0 + 5, 0 + 2). The next slot already holds the input point (1,0) as (6,2), so
    // the welded point leaves no gap in the output.
    ASSERT_EQ(3, PolygonCollider2D::TransformPoints(welded, matrix, Vector2f(0.0f, 2.0f), out));
    EXPECT_EQ(b2Vec2(5.0f, 2.0f), out[0]);
    EXPECT_EQ(b2Vec2(6.0f, 2.0f), out[1]);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One bad point between two good ones must bring the count to 0, not to 2. The NaN row matters
    // on its own, because every ordered comparison with NaN is false and a plain "greater than the
    // limit" test would let it through.
    for (const Vector2f& bad : { Vector2f(2e6f, 0.0f), Vector2f(nan, 0.0f), Vector2f(0.0f, INFINITY) })
        EXPECT_EQ(0, PolygonCollider2D::TransformPoints(MakePath({ Vector2f(0, 0), bad, Vector2f(1, 1) }), matrix,
                                                        Vector2f(0.0f, 0.0f), out));
    // Far in z counts too.
    matrix.Get(2, 3) = 1.1e6f;
    EXPECT_EQ(0, PolygonCollider2D::TransformPoints(square, matrix, Vector2f(0.0f, 0.0f), out));

    // A far path beside a good one is left out; alone it builds nothing.
    polygon.GetPoly().SetPathCount(2);
    polygon.GetPoly().SetPath(0, square);
    polygon.GetPoly().SetPath(1, MakePath({ Vector2f(3, 0), Vector2f(2e6f, 0), Vector2f(4, 1) }));
    polygon.RefreshPoly();
    int maxVertices = 0;
    // A path rejected as a whole does not count as a dropped piece: the state stays kErrorNone as
    // long as another path builds. Pieces lost after the cutting are reported differently, as the
    // sliver test shows.
    EXPECT_EQ(Collider2D::kErrorNone, polygon.GetErrorState());
    EXPECT_NEAR(1.0, PieceArea(polygon, maxVertices), 1e-5);
    polygon.GetPoly().SetPathCount(1);
    polygon.GetPoly().SetPath(0, MakePath({ Vector2f(3, 0), Vector2f(2e6f, 0), Vector2f(4, 1) }));
    polygon.RefreshPoly();
    EXPECT_EQ(Collider2D::kErrorNoShape, polygon.GetErrorState());
    EXPECT_EQ(0, polygon.GetShapeCount());

    // A first path of two points: error state 1 even with a good second path.
    polygon.GetPoly().SetPathCount(2);
    polygon.GetPoly().SetPath(0, MakePath({ Vector2f(0, 0), Vector2f(1, 0) }));
    polygon.GetPoly().SetPath(1, square);
    polygon.RefreshPoly();
    // The first path decides for the whole collider. The square at index 1 would build one piece
    // by itself, yet no shape is made.
    EXPECT_EQ(Collider2D::kErrorNoShape, polygon.GetErrorState());
    EXPECT_EQ(0, polygon.GetShapeCount());

    // A zero scale axis flattens every piece.
    polygon.GetPoly().SetPathCount(1);
    polygon.GetPoly().SetPath(0, square);
    polygon.RefreshPoly();
    ASSERT_EQ(1, polygon.GetShapeCount());
    // With y scaled to 0 the four corners fall onto one line, and no area is left to build. There
    // is no RefreshPoly() after either scale change: the transform change alone has to remove the
    // shape and bring it back.
    go.GetComponentTransform().SetLocalScale(Vector3f(1.0f, 0.0f, 1.0f));
    EXPECT_EQ(Collider2D::kErrorNoShape, polygon.GetErrorState());
    EXPECT_EQ(0, polygon.GetShapeCount());
    go.GetComponentTransform().SetLocalScale(Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(1, polygon.GetShapeCount());
}

TEST_F(Collider2DTest, PolygonDroppedPiecesSetErrorStateTwo)
{
    // A sliver beside a square: its third point is far from the second but
    // within the weld distance of the first, so its piece is dropped; the
    // square stays.
    Orvel::GameObject& go = NewObject("Sliver", Vector3f(0.0f, 0.0f, 0.0f));
    PolygonCollider2D& polygon = AddCollider<PolygonCollider2D>(go);
    polygon.GetPoly().SetPathCount(2);
    polygon.GetPoly().SetPath(0, MakePath({ Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1) }));
    // The first two points are 0.01 apart. The third is about 0.0007 from the first and 0.0095
    // from the second, so no two neighbours in the listed order are close enough to weld, apart
    // from the closing pair. Once that pair is merged, a triangle has two corners left, too few
    // for a polygon.
    polygon.GetPoly().SetPath(1, MakePath({ Vector2f(3, 0), Vector2f(3.01f, 0.0f), Vector2f(3.0005f, 0.0005f) }));
    polygon.RefreshPoly();
    EXPECT_EQ(Collider2D::kErrorDroppedPieces, polygon.GetErrorState());
    int maxVertices = 0;
    EXPECT_NEAR(1.0, PieceArea(polygon, maxVertices), 1e-5);

    // Only the sliver: nothing is built, and that is error state 1.
    polygon.GetPoly().SetPath(0, MakePath({ Vector2f(5, 0), Vector2f(5.01f, 0.0f), Vector2f(5.0005f, 0.0005f) }));
    polygon.RefreshPoly();
    EXPECT_EQ(Collider2D::kErrorNoShape, polygon.GetErrorState());
}

TEST_F(Collider2DTest, PolygonPrimitiveUpdateMessageAndSmartReset)
{
    Orvel::GameObject& go = NewObject("Primitive", Vector3f(0.0f, 0.0f, 0.0f));
    PolygonCollider2D& polygon = AddCollider<PolygonCollider2D>(go);
    // Added without a renderer: the five-sided unit polygon (area 5/2 sin 72 degrees).
    ASSERT_EQ(1, polygon.GetPoly().GetPathCount());
    EXPECT_EQ(5u, polygon.GetPoly().GetPath(0).size());
    int maxVertices = 0;
    // 1.2566 is 2 pi / 5, the angle between neighbouring corners in radians, so the area is about
    // 2.378. No RefreshPoly() was called: adding the collider sets the path and builds the shape.
    EXPECT_NEAR(2.5 * std::sin(1.2566370614359), PieceArea(polygon, maxVertices), 1e-5);
    // With false as the last argument the path changes but the shapes do not, so path and shapes
    // disagree until a rebuild: four points in the path, the pentagon's area in the pieces. The
    // call with true ends that, giving 4/2 * sin(90 degrees) = 2.
    polygon.CreatePrimitive(4, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), false);
    EXPECT_EQ(4u, polygon.GetPoly().GetPath(0).size());
    EXPECT_NEAR(2.5 * std::sin(1.2566370614359), PieceArea(polygon, maxVertices), 1e-5) << "not rebuilt yet";
    polygon.CreatePrimitive(4, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), true);
    EXPECT_NEAR(2.0, PieceArea(polygon, maxVertices), 1e-5);

    // The update message takes the first path; an empty polygon changes nothing.
    Polygon2D update;
    update.SetPathCount(0);
    MessageData data;
    // The message carries a pointer to update, not its points. Editing update below therefore
    // changes what the second send delivers, and update has to live until that send returns.
    data.SetData(&update, kUpdateCollider2D.parameterClassID);
    go.SendMessageAny(kUpdateCollider2D, data);
    EXPECT_EQ(4u, polygon.GetPoly().GetPath(0).size());
    // Setting path 0 on a polygon without paths also creates it. The handler rebuilds by itself:
    // the area is 3 * 3 / 2 = 4.5 with no RefreshPoly() in between.
    update.SetPath(0, MakePath({ Vector2f(0, 0), Vector2f(3, 0), Vector2f(0, 3) }));
    go.SendMessageAny(kUpdateCollider2D, data);
    EXPECT_EQ(3u, polygon.GetPoly().GetPath(0).size());
    EXPECT_NEAR(4.5, PieceArea(polygon, maxVertices), 1e-5);

    // Without a renderer: the five-sided unit polygon.
    polygon.SmartReset();
    ASSERT_EQ(1, polygon.GetPoly().GetPathCount());
    ASSERT_EQ(5u, polygon.GetPoly().GetPath(0).size());
    // The first corner is at the top, (0,1), so the order of the points is fixed as well as their
    // number.
    EXPECT_NEAR(0.0f, polygon.GetPoly().GetPath(0)[0].x, 1e-6f);
    EXPECT_NEAR(1.0f, polygon.GetPoly().GetPath(0)[0].y, 1e-6f);
}

TEST_F(Collider2DTest, PolygonFilesWithTheOldFieldNameLoad)
{
    Orvel::GameObject& go = NewObject("Loaded", Vector3f(0.0f, 0.0f, 0.0f));
    PolygonCollider2D& polygon = AddCollider<PolygonCollider2D>(go);
    // Each pass stores the same layout under a different field name, and both must end up in the
    // same polygon.
    for (const char* name : { "m_Points", "m_Poly" })
    {
        TypeTree stored;
        SetTypeTreeRoot(stored, "PolygonCollider2D", "Base", 1);
        TypeTreeIterator points = AddTypeTreeNode(stored, stored.Root(), "Polygon2D", name, -1, 16);
        TypeTreeIterator path = AddArrayNode(stored, points, "m_Paths", "vector", "vector", -1);
        TypeTreeIterator inner = AddTypeTreeNode(stored, path, "Array", "Array", -1, 0, true);
        AddTypeTreeNode(stored, inner, "int", "size", 4);
        TypeTreeIterator point = AddTypeTreeNode(stored, inner, "Vector2f", "data", 8);
        AddTypeTreeNode(stored, point, "float", "x", 4, 0);
        AddTypeTreeNode(stored, point, "float", "y", 4, 0);
        FinishTypeTree(stored);
        // The writer addresses values by path, for example "m_Points.m_Paths.Array[0].Array[1].x"
        // for the x of the second point. The outer index picks the path, the inner one the point.
        const std::string prefix = std::string(name) + ".m_Paths.Array";
        TypeTreeValueWriter writer(stored);
        writer.SetArraySize(prefix, 1).SetArraySize(prefix + "[0].Array", 3);
        const float xs[3] = { 0.0f, 2.0f, 0.0f }, ys[3] = { 0.0f, 0.0f, 1.0f };
        for (int i = 0; i < 3; ++i)
        {
            writer.Set(prefix + "[0].Array[" + std::to_string(i) + "].x", xs[i]);
            writer.Set(prefix + "[0].Array[" + std::to_string(i) + "].y", ys[i]);
        }
        dynamic_array<uint8_t> bytes = writer.Write();
        // Emptied before each read. Otherwise the points loaded in the first pass would satisfy
        // the second pass even if its field name were not recognised.
        polygon.GetPoly().SetPathCount(0);
        PolygonFields fields{ &polygon };
        ReadSafe(stored, bytes, fields);
        ASSERT_EQ(1, polygon.GetPoly().GetPathCount()) << name;
        ASSERT_EQ(3u, polygon.GetPoly().GetPath(0).size()) << name;
        EXPECT_EQ(Vector2f(2.0f, 0.0f), polygon.GetPoly().GetPath(0)[1]) << name;
    }
}

TEST_F(Collider2DTest, PolygonOfSeveralPiecesReportsOncePerStep)
{
    GetPhysicsWorld2D()->SetGravity(b2Vec2(0.0f, 0.0f));
    AddCollider<BoxCollider2D>(NewObject("Ground", Vector3f(0.0f, 0.0f, 0.0f))).SetSize(Vector2f(20.0f, 1.0f));
    // A "U" standing on the ground: its pieces touch the box at several places.
    Orvel::GameObject& go = NewObject("U", Vector3f(-3.0f, 0.49f, 0.0f));
    AddRigidbody(go);
    PolygonCollider2D& polygon = AddCollider<PolygonCollider2D>(go);
    polygon.GetPoly().SetPath(0, kU);
    polygon.RefreshPoly();
    ASSERT_GE(polygon.GetShapeCount(), 3);

    Step();
    // Several pieces may have a contact with the box, but the report is per pair of colliders: one
    // enter for either side, however many contacts lie behind it.
    EXPECT_EQ(1u, CountHeard("OnCollisionEnter2D", "U"));
    EXPECT_EQ(1u, CountHeard("OnCollisionEnter2D", "Ground"));
    for (int i = 0; i < 3; ++i)
    {
        // Cleared before the step, so the counts below cover just this step and an old enter
        // cannot be taken for a new one.
        HeardMessages2D().clear();
        Step();
        EXPECT_EQ(0u, CountHeard("OnCollisionEnter2D"));
        EXPECT_EQ(1u, CountHeard("OnCollisionStay2D", "U"));
        EXPECT_EQ(1u, CountHeard("OnCollisionStay2D", "Ground"));
    }
    HeardMessages2D().clear();
    // Moves the solver body directly, far above the ground. The contacts end in the following
    // step, and the exit must come once per side although several contacts end together.
    polygon.GetShape(0)->GetBody()->SetTransform(b2Vec2(-3.0f, 20.0f), 0.0f);
    Step();
    EXPECT_EQ(1u, CountHeard("OnCollisionExit2D", "U"));
    EXPECT_EQ(1u, CountHeard("OnCollisionExit2D", "Ground"));
}

TEST_F(Collider2DTest, RigidbodyRecalculatesItsCollidersContacts)
{
    Orvel::GameObject& go = NewObject("Body", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D& rigidbody = AddRigidbody(go);
    BoxCollider2D& box = AddCollider<BoxCollider2D>(go);
    Orvel::GameObject& child = NewObject("Child", Vector3f(2.0f, 0.0f, 0.0f), &go.GetComponentTransform());
    PolygonCollider2D& polygon = AddCollider<PolygonCollider2D>(child);
    polygon.GetPoly().SetPath(0, kU);
    polygon.RefreshPoly();
    ASSERT_GE(polygon.GetShapeCount(), 3);
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    // The child has no rigidbody, so its polygon is attached to the parent's body. Three or more
    // fixtures belong to it, yet the list names it once, beside the box.
    EXPECT_EQ(2, rigidbody.GetAttachedColliders(colliders)) << "the polygon listed once";

    // A contact touching the body, then the body asleep: recalculating flags
    // the contact for refiltering and wakes the body.
    AddCollider<BoxCollider2D>(NewObject("Other", Vector3f(0.0f, 0.5f, 0.0f)));
    GetPhysicsWorld2D()->SetGravity(b2Vec2(0.0f, 0.0f));
    Step();
    b2Body* body = rigidbody.GetBody();
    ASSERT_NE(nullptr, body->GetContactList());
    rigidbody.SetSleeping(true);
    // The flag is cleared on every contact of the body first, so one found set afterwards must
    // come from RecalculateContacts().
    for (b2ContactLink* link = body->GetContactList(); link != nullptr; link = link->next)
        link->contact->flags &= ~b2Contact::filterFlag;
    rigidbody.RecalculateContacts();
    EXPECT_FALSE(rigidbody.IsSleeping());
    bool flagged = false;
    for (b2ContactLink* link = body->GetContactList(); link != nullptr; link = link->next)
        flagged |= (link->contact->flags & b2Contact::filterFlag) != 0;
    EXPECT_TRUE(flagged);

    // A collider used by an effector is left alone.
    box.SetUsedByEffector(true);
    rigidbody.SetSleeping(true);
    for (b2ContactLink* link = body->GetContactList(); link != nullptr; link = link->next)
        link->contact->flags &= ~b2Contact::filterFlag;
    rigidbody.RecalculateContacts();
    EXPECT_FALSE(rigidbody.IsSleeping());
    for (b2ContactLink* link = body->GetContactList(); link != nullptr; link = link->next)
    {
        // The box may be either fixture of a contact, so both sides are compared. Contacts without
        // the box are not judged, as the polygon is still recalculated. The body wakes in this
        // case too.
        const bool onBox =
            link->contact->GetFixtureA()->GetUserData() == &box || link->contact->GetFixtureB()->GetUserData() == &box;
        EXPECT_TRUE(!onBox || (link->contact->flags & b2Contact::filterFlag) == 0);
    }
}

TEST_F(Collider2DTest, PolygonSmartResetTracesTheSprite)
{
    RecordingGfxDevice device;
    SetRealGfxDevice(&device);
    SetGfxDevice(&device);
    // Made and destroyed here, while the device lives.
    Texture2D* texture = static_cast<Texture2D*>(
        Object::Produce(ClassTraits_Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_TRUE(texture->InitTexture(20, 20, kTexFormatRGBA32, 0, 1, -1, 0));
    memset(texture->GetRawImageData(), 0, texture->GetRawImageDataSize());
    ImageReference pixels;
    ASSERT_TRUE(texture->GetWriteImageReference(&pixels, 0, 0));
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 15; ++x)
            reinterpret_cast<ColorRGBA32*>(pixels.GetRowPtr(y))[x] = ColorRGBA32(255, 255, 255, 255);
    Sprite* sprite = static_cast<Sprite*>(
        Object::Produce(ClassTraits_Sprite::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // The opaque block covers pixels 5 to 14 of 20 both ways. With the pivot in the middle it
    // spans -5 to 5 around the object, so the limit of 7 below leaves two units for the outline to
    // grow.
    sprite->Initialize(texture, Rectf(0.0f, 0.0f, 20.0f, 20.0f), Vector2f(0.5f, 0.5f), 1.0f, 0,
                       kSpriteMeshTypeFullRect, Vector4f(0.0f, 0.0f, 0.0f, 0.0f), false);

    Orvel::GameObject& go = CreateGameObject("Sprite", "Transform", nullptr);
    SpriteRenderer* renderer = static_cast<SpriteRenderer*>(AddComponent(go, "SpriteRenderer", nullptr));
    ASSERT_NE(nullptr, renderer);
    renderer->SetSprite(sprite);
    // The sprite has to be on the renderer before this: adding the collider is what traces it, and
    // there is no later SmartReset() call.
    PolygonCollider2D& polygon = AddCollider<PolygonCollider2D>(go);
    ASSERT_GE(polygon.GetPoly().GetPathCount(), 1);
    EXPECT_GE(polygon.GetPoly().GetPath(0).size(), 4u);
    for (const Vector2f& point : polygon.GetPoly().GetPath(0))
    {
        EXPECT_LE(std::fabs(point.x), 7.0f);
        EXPECT_LE(std::fabs(point.y), 7.0f);
    }
    // The traced square (10 by 10 pixels, a little more once outlined) is what is built.
    double outline = 0.0;
    const Polygon2D::TPath& path = polygon.GetPoly().GetPath(0);
    for (size_t i = 0; i < path.size(); ++i)
        outline += 0.5 * ((double)path[i].x * path[(i + 1) % path.size()].y - (double)path[(i + 1) % path.size()].x * path[i].y);
    // 100 is the exact 10 by 10 block and 196 is 14 by 14, the largest area the limit of 7 allows.
    // The absolute value is taken because the traced path may run either way round, while the
    // pieces' sum is positive.
    EXPECT_GE(std::fabs(outline), 100.0);
    EXPECT_LE(std::fabs(outline), 196.0);
    int maxVertices = 0;
    EXPECT_NEAR(std::fabs(outline), PieceArea(polygon, maxVertices), 1e-3);

    // Users go before what they use: the object with the renderer, then the sprite, then its
    // texture. The device is a local variable, so the global pointers to it are cleared last,
    // before it ends with the test.
    DestroyObjectHighLevel(&go, true);
    DestroySingleObject(sprite);
    DestroySingleObject(texture);
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
}
