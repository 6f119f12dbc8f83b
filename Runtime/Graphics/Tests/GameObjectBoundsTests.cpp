/*
 * Checks the world box, local box and corner queries on a game object against renderers whose
 * bounds the tests choose. AddRenderer attaches a renderer and stores its local box; a test then
 * moves the transform or overwrites the renderer's cached transform info and compares what the
 * queries return. The boolean result and the output are checked separately, because a query can
 * return false and still write its output. Tests that overwrite cached values first call
 * GetTransformInfo, so that the cache is current before it is changed.
 */
#include "Runtime/Graphics/Tests/PlainRendererBounds.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Renderers/GameObjectBounds.h"
#include "Runtime/Renderers/Renderer.h"

namespace
{
using Orvel::GameObject;

// A renderer whose local bounds are only what the test sets (the mesh renderer
// takes its bounds from its mesh).
const int kPlainRenderer = 120;
// Passed to NewObject and also compared in AddRenderer, where it decides how the bounds are
// stored.
const int kSkinnedMeshRenderer = 137;

// Allows 1e-4 per component for the rounding of rotated or inverse-transformed values; results
// expected to be exact use EXPECT_EQ instead.
void ExpectNearBounds(const Vector3f& expected, const Vector3f& actual)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-4f);
    EXPECT_NEAR(expected.y, actual.y, 1e-4f);
    EXPECT_NEAR(expected.z, actual.z, 1e-4f);
}

class GameObjectBoundsTest : public GameObjectTest
{
protected:
    // The class ID must match the object's real type, since the skinned branch casts on the
    // strength of it alone. The returned pointer lets a test alter the renderer's cached state.
    Renderer* AddRenderer(GameObject& go, int classID, const AABB& local)
    {
        Renderer* renderer = NewObject<Renderer>(classID);
        go.AddComponentInternal(renderer);
        // A skinned renderer keeps its own bounds in its root bone's space.
        if (classID == kSkinnedMeshRenderer)
            static_cast<SkinnedMeshRenderer*>(renderer)->SetLocalAABB(local);
        else
            SetPlainRendererLocalBounds(*renderer, local);
        return renderer;
    }
};

TEST_F(GameObjectBoundsTest, WithoutARendererThereAreNoBounds)
{
    GameObject& go = NewGameObject("Empty");
    // Starts out nonzero so that the zero box below proves the query wrote it. It is filled again
    // before the local query for the same reason.
    AABB box(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    EXPECT_FALSE(CalculateWorldAABB(go, box));
    EXPECT_EQ(AABB::zero, box);
    EXPECT_EQ(AABB::zero, CalculateWorldAABB(go));
    box = AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    EXPECT_FALSE(CalculateLocalAABB(go, box));
    EXPECT_EQ(AABB::zero, box);

    Vector3f corners[8];
    for (Vector3f& corner : corners)
        corner = Vector3f(7, 7, 7);
    // Unlike the boxes, which are zeroed on failure, the corners keep their old values when there
    // is no renderer.
    EXPECT_FALSE(CalculateAABBCornerVertices(go, corners));
    for (const Vector3f& corner : corners)
        EXPECT_EQ(Vector3f(7, 7, 7), corner);
}

TEST_F(GameObjectBoundsTest, BoundsWithoutSizeAreTheZeroBox)
{
    GameObject& go = NewGameObject("Point");
    // The centre is away from the origin, so a query that returned the renderer's own box would
    // differ from the zero box.
    AddRenderer(go, kPlainRenderer, AABB(Vector3f(5, 5, 5), Vector3f(0, 0, 0)));

    AABB box;
    EXPECT_FALSE(CalculateWorldAABB(go, box));
    EXPECT_EQ(AABB::zero, box);
    EXPECT_EQ(AABB::zero, CalculateWorldAABB(go));
    EXPECT_FALSE(CalculateLocalAABB(go, box));
    EXPECT_EQ(AABB::zero, box);

    // The corners are written all the same.
    Vector3f corners[8];
    EXPECT_FALSE(CalculateAABBCornerVertices(go, corners));
    for (const Vector3f& corner : corners)
        EXPECT_EQ(Vector3f(5, 5, 5), corner);
}

TEST_F(GameObjectBoundsTest, WorldBoundsFollowTheTransformWhenItIsFlaggedDirty)
{
    GameObject& go = NewGameObject("Moved");
    go.GetComponentTransform().SetLocalPosition(Vector3f(10, 0, 0));
    Renderer* renderer = AddRenderer(go, kPlainRenderer, AABB(Vector3f(1, 0, 0), Vector3f(1, 2, 3)));

    AABB box;
    EXPECT_TRUE(CalculateWorldAABB(go, box));
    // The translation adds to the centre, 10 + 1 = 11, and leaves the extent unchanged.
    EXPECT_EQ(AABB(Vector3f(11, 0, 0), Vector3f(1, 2, 3)), box);

    // The transform-changed message flags the renderer dirty; the bounds follow at the next query.
    go.GetComponentTransform().SetLocalPosition(Vector3f(20, 0, 0));
    // Must be read before the next query, which recomputes the box (20 + 1 = 21) and clears the
    // flag.
    EXPECT_TRUE(renderer->m_TransformDirty);
    EXPECT_EQ(Vector3f(21, 0, 0), CalculateWorldAABB(go).m_Center);
    EXPECT_FALSE(renderer->m_TransformDirty);
    EXPECT_FALSE(renderer->m_BoundsDirty);

    // An extent component that is not a number counts as a size.
    SetPlainRendererLocalBounds(*renderer, AABB(Vector3f(0, 0, 0), Vector3f(0, std::nanf(""), 0)));
    // The other two extents are 0, so the NaN alone makes the result true; a test for "greater
    // than 0" would give false here.
    EXPECT_TRUE(CalculateWorldAABB(go, box));
}

TEST_F(GameObjectBoundsTest, LocalBoundsAreInTheSpaceOfTheGameObjectsTransform)
{
    GameObject& go = NewGameObject("Scaled");
    Transform& transform = go.GetComponentTransform();
    transform.SetLocalPosition(Vector3f(3, 4, 5));
    transform.SetLocalScale(Vector3f(2, 2, 2));
    Renderer* renderer = AddRenderer(go, kPlainRenderer, AABB(Vector3f(1, 1, 1), Vector3f(1, 2, 3)));

    // A renderer placed by the game object's own transform: the local bounds themselves.
    AABB box;
    EXPECT_TRUE(CalculateLocalAABB(go, box));
    ExpectNearBounds(Vector3f(1, 1, 1), box.m_Center);
    ExpectNearBounds(Vector3f(1, 2, 3), box.m_Extent);

    // A renderer drawn elsewhere: M = (world to local of the transform) x (the renderer's matrix).
    renderer->GetTransformInfo();
    renderer->m_TransformInfo.worldMatrix.SetTranslate(Vector3f(7, 4, 5));
    EXPECT_TRUE(CalculateLocalAABB(go, box));
    // The local centre (1, 1, 1) moves to (8, 5, 6) in the world. Subtracting the position (3, 4,
    // 5) gives (5, 1, 1), and the scale of 2 halves that to (2.5, 0.5, 0.5). The extent is halved
    // likewise.
    ExpectNearBounds(Vector3f(2.5f, 0.5f, 0.5f), box.m_Center);
    ExpectNearBounds(Vector3f(0.5f, 1, 1.5f), box.m_Extent);
}

TEST_F(GameObjectBoundsTest, CornersOfARendererArePlacedByItsTransform)
{
    GameObject& go = NewGameObject("Turned");
    Transform& transform = go.GetComponentTransform();
    transform.SetLocalPosition(Vector3f(0, 0, 10));
    // A quarter turn about y takes (x, y, z) to (z, y, -x). The local minimum (0, -2, -3) becomes
    // (-3, -2, 0), and the position then adds 10 to z.
    transform.SetLocalRotation(Quaternionf(0, 0.70710678f, 0, 0.70710678f));
    const AABB local(Vector3f(1, 0, 0), Vector3f(1, 2, 3));
    AddRenderer(go, kPlainRenderer, local);

    Vector3f corners[8];
    EXPECT_TRUE(CalculateAABBCornerVertices(go, corners));
    Vector3f localCorners[8];
    local.CalculateVertices(localCorners);
    const Matrix4x4f localToWorld = transform.GetLocalToWorldMatrix();
    // Compares index by index, so the order of the corners is tested along with their places.
    for (int i = 0; i < 8; ++i)
        ExpectNearBounds(localToWorld.MultiplyPoint3(localCorners[i]), corners[i]);
    // Counting order: corner 0 is the local minimum, turned 90 degrees about y.
    ExpectNearBounds(Vector3f(-3, -2, 10), corners[0]);
}

TEST_F(GameObjectBoundsTest, ASkinnedRenderersCornersAreItsWorldBoundsAsTheyAre)
{
    GameObject& go = NewGameObject("Skinned");
    // An offset of 100 would show up in the corners if the object's transform were applied to
    // them.
    go.GetComponentTransform().SetLocalPosition(Vector3f(100, 0, 0));
    Renderer* skinned = AddRenderer(go, kSkinnedMeshRenderer, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    skinned->GetTransformInfo();
    const AABB world(Vector3f(1, 2, 3), Vector3f(0.5f, 0.5f, 0.5f));
    // Differs from the local box set above, so the corners can match only if they come from this
    // cached world box.
    skinned->m_TransformInfo.worldAABB = world;

    Vector3f corners[8];
    EXPECT_TRUE(CalculateAABBCornerVertices(go, corners));
    Vector3f expected[8];
    world.CalculateVertices(expected);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(expected[i], corners[i]);
}

TEST_F(GameObjectBoundsTest, TheFirstRendererCounts)
{
    GameObject& go = NewGameObject("Two");
    AddRenderer(go, kSkinnedMeshRenderer, AABB(Vector3f(1, 1, 1), Vector3f(1, 1, 1)));
    AddRenderer(go, kPlainRenderer, AABB(Vector3f(9, 9, 9), Vector3f(1, 1, 1)));
    // A union of the two boxes would span 0 to 10 and have its centre at 5, so a centre of 1 shows
    // that the second renderer is left out.
    EXPECT_EQ(Vector3f(1, 1, 1), CalculateWorldAABB(go).m_Center);
}
}
