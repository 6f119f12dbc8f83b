// The terrain collider on the fake back end (exact calls) and on Bullet (by outcome).
#include "Runtime/TerrainPhysics/Tests/TerrainColliderTestSupport.h"

#include <cmath>
#include <random>
#include <functional>
#include <string>

#include "Runtime/Geometry/Ray.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Physics/RaycastHit.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Terrain/Heightmap.h"

using namespace physx;

namespace
{
// Counts the addActor entries in the fake back end's call log. The log grows until
// fake::ClearCalls, so a test clears it just before the step it wants to measure.
int AddActorCalls()
{
    int n = 0;
    for (const fake::Call& call : fake::Calls())
        n += call.name == "addActor" ? 1 : 0;
    return n;
}

// Casts straight down from y = 1000 over a length of 2000, so the ray ends at y = -1000. The
// default mask of -1 has all bits set and lets through every layer.
bool RayDown(float x, float z, RaycastHit& hit, int layerMask = -1)
{
    return GetPhysicsManager().Raycast(Ray(Vector3f(x, 1000.0f, z), Vector3f(0, -1, 0)), 2000.0f, hit, layerMask,
                                       kQueryTriggersGlobalSetting);
}

// Same ray with a chosen start height; its length of y + 100 makes it end at y = -100. Starting
// close to the surface keeps the hit distance short and so its single-precision rounding small.
bool RayDownFrom(float x, float y, float z, RaycastHit& hit)
{
    return GetPhysicsManager().Raycast(Ray(Vector3f(x, y, z), Vector3f(0, -1, 0)), y + 100.0f, hit, -1,
                                       kQueryTriggersGlobalSetting);
}

// Text, warning bit and instance ID must all match within one entry. Pass 0 as the ID for a
// message that was logged without a context object.
bool HasWarning(const LogRecorder& log, const std::string& text, int instanceID)
{
    for (const LogRecorder::Entry& e : log.entries())
        if (e.text == text && (e.mode & kLogModeWarning) && e.instanceID == instanceID)
            return true;
    return false;
}

TEST(TerrainColliderGrid, SizeAndCellsFollowTheTreeCount)
{
    // The table fits n = floor(sqrt(trees) / 8) + 1, with 0 for no trees, so a new row starts at
    // 64 k * k trees. It holds counts on both sides of the steps: 575 gives 23.98 / 8, thus 3,
    // while 576 gives 24 / 8 + 1 = 4.
    const struct { size_t trees; int n; } cases[] = {
        {0, 0}, {1, 1}, {2, 1}, {63, 1}, {64, 2}, {100, 2}, {255, 2}, {256, 3}, {500, 3}, {575, 3},
        {576, 4}, {1000, 4}, {1024, 5}, {2303, 6}, {2304, 7}, {10000, 13},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.n, TerrainCollider::TreeGridSize(c.trees)) << c.trees;
    // A place of exactly 1 would compute index 3 in a grid of 3, so it is clamped to 2: 2 * 3 + 2
    // = 8. The height takes no part.
    EXPECT_EQ(8, TerrainCollider::TreeGridCell(Vector3f(1, 0.3f, 1), 3));
    EXPECT_EQ(0, TerrainCollider::TreeGridCell(Vector3f(0, 0, 0), 3));
    // z picks the row and x the column: 0.5 * 3 = 1.5 gives row 1, and 0.7 * 3 = 2.1 gives column
    // 2.
    EXPECT_EQ(1 * 3 + 2, TerrainCollider::TreeGridCell(Vector3f(0.7f, 0, 0.5f), 3));
    // Places outside 0 to 1 still need a valid cell, because the result serves as an index.
    // Negative ones and NaN go to cell 0, huge and infinite ones to the last cell; converting such
    // floats straight to int would be undefined.
    EXPECT_EQ(0, TerrainCollider::TreeGridCell(Vector3f(-0.5f, 0, -2.0f), 3));
    EXPECT_EQ(0, TerrainCollider::TreeGridCell(Vector3f(NAN, 0, NAN), 3));
    EXPECT_EQ(8, TerrainCollider::TreeGridCell(Vector3f(1e30f, 0, INFINITY), 3));
}

TEST_F(TerrainColliderTest, ACollidersShapeIsTheHeightmapsHeightFieldAtTheTerrainsPosition)
{
    // 33 samples a side make 32 cells, which gives the scales checked below: 64 / 32 = 2 along x
    // for the rows and 96 / 32 = 3 along z for the columns.
    TerrainData& data = NewAsset(33, Vector3f(64, 10, 96));
    TerrainCollider& collider = NewTerrainCollider(&data, Vector3f(3, 4, 5));
    ASSERT_NE(nullptr, collider.m_Shape);
    PxHeightFieldGeometry g;
    ASSERT_TRUE(collider.m_Shape->getHeightFieldGeometry(g));
    // The shape refers to the heightmap's own height field, not to a copy, which is why a rebuild
    // of the heightmap has to reach the collider.
    EXPECT_EQ(data.GetHeightmap().GetPxHeightField(), g.heightField);
    EXPECT_FLOAT_EQ(10.0f / 32766.0f, g.heightScale);
    EXPECT_FLOAT_EQ(2.0f, g.rowScale);
    EXPECT_FLOAT_EQ(3.0f, g.columnScale);
    EXPECT_EQ(0u, g.heightFieldFlags);
    const PxTransform pose = collider.m_Shape->getActor()->getGlobalPose();
    EXPECT_EQ(PxVec3(3, 4, 5), pose.p);
    EXPECT_EQ(PxQuat(), pose.q);
    // The cached value is the reciprocal of the whole terrain size, not of a cell, so a product
    // with a local position gives a place from 0 to 1.
    EXPECT_FLOAT_EQ(1.0f / 64.0f, collider.GetCachedInvSize().x);
    EXPECT_FLOAT_EQ(1.0f / 10.0f, collider.GetCachedInvSize().y);
    EXPECT_FLOAT_EQ(1.0f / 96.0f, collider.GetCachedInvSize().z);
    EXPECT_FALSE(collider.GetIsTrigger());
    // Linked at the front of the heightmap's list.
    EXPECT_EQ(&collider.GetHeightmapNode(), data.GetHeightmap().GetShapeUsers().next);
}

TEST_F(TerrainColliderTest, NoShapeWithoutDataOnAnInactiveObjectOrWhenDisabled)
{
    TerrainCollider& none = NewTerrainCollider(nullptr);
    EXPECT_EQ(nullptr, none.m_Shape);
    TerrainData& data = NewAsset();
    TerrainCollider& collider = NewTerrainCollider(&data);
    // Disabling has to release the shape and also unlink the node; a node left in the list would
    // keep the disabled collider among the heightmap's shape users.
    collider.SetEnabled(false);
    EXPECT_EQ(nullptr, collider.m_Shape);
    EXPECT_FALSE(collider.GetHeightmapNode().IsLinked());
    collider.SetEnabled(true);
    EXPECT_NE(nullptr, collider.m_Shape);
}

TEST_F(TerrainColliderTest, EveryHeightmapRebuildRecreatesTheShapeOnce)
{
    TerrainData& data = NewAsset();
    TerrainCollider& collider = NewTerrainCollider(&data);
    ASSERT_NE(nullptr, collider.m_Shape);
    Heightmap& heightmap = data.GetHeightmap();
    // Four separate ways to change the heightmap. They run in this order on one collider, so each
    // case starts from the state the previous one left.
    const struct { const char* what; std::function<void()> change; } cases[] = {
        {"SetResolution", [&] { heightmap.SetResolution(65); }},
        {"SetSize", [&] { heightmap.SetSize(Vector3f(50, 20, 50)); }},
        {"SetThickness", [&] { heightmap.SetThickness(3.0f); }},
        {"SetHeights", [&] { const float h[4] = {0.5f, 0.5f, 0.5f, 0.5f}; heightmap.SetHeights(2, 3, 2, 2, h, false); }},
    };
    for (const auto& c : cases)
    {
        // Cleared per case, so that the count covers this change alone.
        fake::ClearCalls();
        c.change();
        // Exactly one addActor: 0 would mean the collider kept a stale shape, 2 that a single
        // change built the shape twice.
        EXPECT_EQ(1, AddActorCalls()) << c.what;
        EXPECT_NE(nullptr, collider.m_Shape) << c.what;
    }
    // The width of 50 comes from the SetSize case; the two cases after it change thickness and
    // heights but not the size.
    EXPECT_FLOAT_EQ(1.0f / 50.0f, collider.GetCachedInvSize().x);
}

TEST_F(TerrainColliderTest, DestroyingTheAssetReleasesTheShapeAndKeepsTheReference)
{
    TerrainData& data = NewAsset();
    TerrainCollider& collider = NewTerrainCollider(&data);
    ASSERT_NE(nullptr, collider.m_Shape);
    // The destruction flag does not release the shape when it arrives together with the heightmap
    // flag; the notification further down carries it alone and does.
    collider.TerrainChanged(TerrainData::kChangedHeightmap | TerrainData::kChangedWillBeDestroyed);
    EXPECT_NE(nullptr, collider.m_Shape);
    data.NotifyUsers(TerrainData::kChangedWillBeDestroyed);
    EXPECT_EQ(nullptr, collider.m_Shape);
    // The reference keeps its instance ID although the shape is gone, so the collider still names
    // the asset it was given.
    EXPECT_EQ(data.GetInstanceID(), collider.GetTerrainDataReference().GetInstanceID());
    EXPECT_FALSE(collider.GetHeightmapNode().IsLinked());
}

TEST_F(TerrainColliderTest, TriggersAreRefusedWithAWarning)
{
    TerrainData& data = NewAsset();
    TerrainCollider& collider = NewTerrainCollider(&data);
    // The recorder has to exist before the call, since the warning is logged while SetIsTrigger
    // runs.
    LogRecorder log;
    collider.SetIsTrigger(true);
    // The ID of 0 means that the warning is logged without the collider as its context.
    EXPECT_TRUE(HasWarning(log, "TerrainColliders can no longer act as triggers since Orvel 5.0", 0));
    EXPECT_FALSE(collider.GetIsTrigger());
    EXPECT_FALSE(collider.SupportsTrigger());
    // The refusal must also leave the live shape alone: still a simulation shape, with no trigger
    // flag.
    EXPECT_EQ(0u, collider.m_Shape->getFlags() & PxShapeFlag::eTRIGGER_SHAPE);
    EXPECT_NE(0u, collider.m_Shape->getFlags() & PxShapeFlag::eSIMULATION_SHAPE);
}

TEST_F(TerrainColliderTest, TreesGetActorsOnlyInPlayModeWithScaledPosedShapesAndTheirLayer)
{
    // The prefab's box sits 1 above its root and on layer 9, which differs from the terrain's
    // layer so that the filter checks below can tell the two apart.
    Orvel::GameObject& prefab = NewTreePrefab(ClassTraits_BoxCollider::kClassID, Vector3f(0, 1, 0), 9);
    TerrainData& data = NewAsset(33, Vector3f(64, 10, 64));
    // Tree positions are fractions of the terrain size, followed by the width scale (x and z) and
    // the height scale (y). The second tree keeps the default scales.
    AddTree(data, &prefab, {Tree(Vector3f(0.5f, 0.25f, 0.5f), 2.0f, 3.0f), Tree(Vector3f(1, 0, 1))});
    // Created before play mode starts: the asset already has trees, yet this collider gets no tree
    // actors.
    TerrainCollider& editing = NewTerrainCollider(&data, Vector3f(10, 0, 20));
    EXPECT_TRUE(editing.GetTreeColliders().empty());

    SetIsWorldPlaying(true);
    TerrainCollider& collider = NewTerrainCollider(&data, Vector3f(10, 0, 20));
    ASSERT_EQ(1u, collider.GetTreeColliders().size());  // 2 trees: one cell
    PxRigidStatic* actor = collider.GetTreeColliders()[0];
    ASSERT_NE(nullptr, actor);
    // The actor stands at the terrain's position and the trees are offsets in their shapes' local
    // poses, so moving the terrain needs one new pose per actor and none per shape.
    EXPECT_EQ(PxVec3(10, 0, 20), actor->getGlobalPose().p);
    ASSERT_EQ(2u, actor->getNbShapes());
    PxShape* shapes[2];
    actor->getShapes(shapes, 2);
    PxBoxGeometry box;
    ASSERT_TRUE(shapes[0]->getBoxGeometry(box));
    EXPECT_EQ(PxVec3(1.0f, 1.5f, 1.0f), box.halfExtents);  // size 1 at scale (2, 3, 2)
    // Half way across, a quarter up the height, and the box 1 x 3 above the base.
    const PxVec3 local = shapes[0]->getLocalPose().p;
    EXPECT_FLOAT_EQ(32.0f, local.x);
    // A quarter of the height of 10 is 2.5, and the prefab's offset of 1 at height scale 3 adds 3,
    // which makes 5.5.
    EXPECT_FLOAT_EQ(0.25f * 10.0f + 3.0f, local.y);
    EXPECT_FLOAT_EQ(32.0f, local.z);
    const PxFilterData terrainQuery = collider.m_Shape->getQueryFilterData();
    const PxFilterData treeQuery = shapes[0]->getQueryFilterData();
    EXPECT_EQ(9u, treeQuery.word0 & 0xFFu);
    // The low byte of word0 holds the layer. The tree has its prefab's layer there, while the
    // remaining bits and the other words checked match the height field.
    EXPECT_EQ(terrainQuery.word0 & ~0xFFu, treeQuery.word0 & ~0xFFu);
    EXPECT_EQ(terrainQuery.word1, treeQuery.word1);
    EXPECT_EQ(terrainQuery.word3, treeQuery.word3);
    EXPECT_EQ(9u, shapes[0]->getSimulationFilterData().word0 & 0xFFu);
    // Shared user data makes a hit on a tree lead to the same collider as a hit on the ground.
    EXPECT_EQ(collider.m_Shape->userData, shapes[0]->userData);
    EXPECT_EQ(collider.m_Shape->getFlags(), shapes[0]->getFlags());

    // Moving the terrain moves the height field and the tree actors, unrotated.
    collider.GetGameObject().QueryComponentTransform()->SetPositionAndRotation(Vector3f(-5, 1, 2),
                                                                               Quaternionf(0.0f, 0.7071068f, 0.0f, 0.7071068f));
    // The transform is given a quarter turn about y as well as a new position. The actors must
    // take the position and keep the identity rotation.
    for (PxRigidActor* moved : {static_cast<PxRigidActor*>(actor), collider.m_Shape->getActor()})
    {
        EXPECT_EQ(PxVec3(-5, 1, 2), moved->getGlobalPose().p);
        EXPECT_EQ(PxQuat(), moved->getGlobalPose().q);
    }
    collider.Cleanup();
    EXPECT_TRUE(collider.GetTreeColliders().empty());
}

TEST_F(TerrainColliderTest, SpheresAndCapsulesTakeTheirScaledSizes)
{
    Orvel::GameObject& spherePrefab = NewTreePrefab(ClassTraits_SphereCollider::kClassID, Vector3f(0, 0, 0), 0);
    Orvel::GameObject& capsulePrefab = NewTreePrefab(ClassTraits_CapsuleCollider::kClassID, Vector3f(0, 0, 0), 0);
    TerrainData& data = NewAsset();
    // Two prototypes with one tree each: two trees in total still make a single cell, so both
    // shapes end up on one actor, the sphere first.
    AddTree(data, &spherePrefab, {Tree(Vector3f(0.2f, 0, 0.2f), 2.0f, 3.0f)});
    AddTree(data, &capsulePrefab, {Tree(Vector3f(0.4f, 0, 0.4f), 2.0f, 3.0f)});
    SetIsWorldPlaying(true);
    TerrainCollider& collider = NewTerrainCollider(&data);
    ASSERT_EQ(1u, collider.GetTreeColliders().size());
    PxShape* shapes[2];
    ASSERT_EQ(2u, collider.GetTreeColliders()[0]->getShapes(shapes, 2));
    PxSphereGeometry sphere;
    ASSERT_TRUE(shapes[0]->getSphereGeometry(sphere));
    // The expected sizes come from the prefab's own collider, found on the first child of its
    // root, at the tree's scale of 2 across and 3 up.
    EXPECT_FLOAT_EQ(static_cast<SphereCollider*>(spherePrefab.QueryComponentTransform()->GetChild(0).GetGameObject().QueryComponentImplementation(
                        ClassTraits_SphereCollider::kClassID))
                        ->GetScaledRadius(Vector3f(2, 3, 2)),
                    sphere.radius);
    PxCapsuleGeometry capsule;
    ASSERT_TRUE(shapes[1]->getCapsuleGeometry(capsule));
    const Vector2f extents = static_cast<CapsuleCollider*>(
                                 capsulePrefab.QueryComponentTransform()->GetChild(0).GetGameObject().QueryComponentImplementation(
                                     ClassTraits_CapsuleCollider::kClassID))
                                 ->GetGlobalExtents(Vector3f(2, 3, 2));
    EXPECT_FLOAT_EQ(extents.x, capsule.radius);
    // PhysX describes a capsule by half the length between its cap centres, whereas extents.y is
    // the full length, hence the factor of 0.5.
    EXPECT_FLOAT_EQ(0.5f * extents.y, capsule.halfHeight);
}

TEST_F(TerrainColliderTest, AMeshColliderOnATreeIsReportedAndSkipped)
{
    Orvel::GameObject& prefab = NewTreePrefab(ClassTraits_MeshCollider::kClassID, Vector3f(0, 0, 0), 0);
    TerrainData& data = NewAsset();
    AddTree(data, &prefab, {Tree(Vector3f(0.5f, 0, 0.5f))});
    SetIsWorldPlaying(true);
    // Recording starts before the collider exists, because the warning is logged while the
    // collider is being created.
    LogRecorder log;
    TerrainCollider& collider = NewTerrainCollider(&data);
    EXPECT_TRUE(HasWarning(log, "TerrainCollider: MeshCollider is not supported on terrain at the moment.", prefab.GetInstanceID()));
    // The skipped mesh was the sole shape in its cell, so no empty actor may remain. The height
    // field must survive.
    EXPECT_TRUE(collider.GetTreeColliders().empty());
    EXPECT_NE(nullptr, collider.m_Shape);
}

TEST_F(TerrainColliderTest, FailedTreeActorsOrShapesReleaseEveryTreeActorAndKeepTheHeightField)
{
    Orvel::GameObject& prefab = NewTreePrefab(ClassTraits_BoxCollider::kClassID, Vector3f(0, 0, 0), 0);
    TerrainData& data = NewAsset();
    std::vector<TreeInstance> trees;
    // A lattice of 20 x 10 places, x from 0 to 0.95 and z from 0 to 0.9, so each of the four grid
    // cells gets trees. Tree 27, for example, lies at x = 7 / 20 = 0.35 and z = 1 / 10 = 0.1.
    for (int i = 0; i < 200; ++i)
        trees.push_back(Tree(Vector3f((i % 20) / 20.0f, 0, (i / 20) / 10.0f)));
    AddTree(data, &prefab, trees);
    TerrainCollider& collider = NewTerrainCollider(&data);
    ASSERT_NE(nullptr, collider.m_Shape);
    SetIsWorldPlaying(true);

    // The two messages differ just in the capital of "Trees". The exact comparison thereby tells
    // which step failed: actor creation logs the collider as context, shape creation logs none.
    const struct { const char* message; bool actors; bool withContext; } cases[] = {
        {"Could not create tree colliders. Maybe there are more trees than PhysX can handle?", true, true},
        {"Could not create tree colliders. Maybe there are more Trees than PhysX can handle?", false, false},
    };
    for (const auto& c : cases)
    {
        // Play mode began after the collider was made, so the first Create here is what builds its
        // tree actors; in the second round it brings back those the failed round released.
        collider.Create(nullptr);
        ASSERT_FALSE(collider.GetTreeColliders().empty());
        const int before = (int)collider.GetTreeColliders().size();
        EXPECT_EQ(4, before);  // 200 trees: a 2 x 2 grid
        // CreateTrees is called on its own below, so the actors from Create must be gone first.
        // The height field shape stays in place.
        collider.CleanupTreeColliders();
        LogRecorder log;
        if (c.actors)
            fake::FailActorCreation(true);
        else
            fake::FailShapeCreation(true);
        collider.CreateTrees();
        // Both switches are turned off before the first check: an ASSERT that fails returns from
        // the test and would leave the fake back end failing for later tests.
        fake::FailActorCreation(false);
        fake::FailShapeCreation(false);
        std::vector<std::string> errors = Errors(log);
        ASSERT_EQ(1u, errors.size()) << c.message;
        EXPECT_EQ(c.message, errors[0]);
        // Reads the first log entry, so the error must also be the first thing logged, ahead of
        // any other message.
        EXPECT_EQ(c.withContext ? collider.GetInstanceID() : 0, log.entries()[0].instanceID);
        EXPECT_TRUE(collider.GetTreeColliders().empty());
        EXPECT_NE(nullptr, collider.m_Shape);
    }
}

TEST_F(TerrainColliderTest, AttachingGivesANewTerrainObjectItsBoundCollider)
{
    TerrainData& data = NewAsset();
    // The object is made by the terrain manager, not by the test's helper, so the collider on it
    // can come only from the hook the terrain physics module installs.
    Orvel::GameObject* go = GetITerrainManager()->CreateTerrainGameObject(&data);
    ASSERT_NE(nullptr, go);
    Track(go);
    TerrainCollider* collider =
        static_cast<TerrainCollider*>(go->QueryComponentImplementation(ClassTraits_TerrainCollider::kClassID));
    ASSERT_NE(nullptr, collider);
    EXPECT_EQ(&data, collider->GetTerrainData());
    EXPECT_NE(nullptr, collider->m_Shape);
    // Without the module no collider is added.
    CleanupTerrainPhysicsModule();
    Orvel::GameObject* bare = GetITerrainManager()->CreateTerrainGameObject(&data);
    Track(bare);
    EXPECT_EQ(nullptr, bare->QueryComponentImplementation(ClassTraits_TerrainCollider::kClassID));
    // Restores the module for whatever runs after this test in the same process.
    SetupTerrainPhysicsModule();
}

TEST_F(TerrainColliderBulletTest, DownwardRaysHitTheInterpolatedHeightEverywhereOnTheGrid)
{
    TerrainData& data = NewAsset(33, Vector3f(2 * 32, 600, 3 * 32));
    Heightmap& heightmap = data.GetHeightmap();
    // The fixed seed gives the same heights and rays on each run, so a failure can be repeated.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> heights(33 * 33);
    for (float& h : heights)
        h = unit(rng);
    // The heights are set before the collider is created, so this test covers the first build of
    // the shape and not a rebuild.
    heightmap.SetHeights(0, 0, 33, 33, heights.data(), false);
    const Vector3f at(10, 5, -20);
    TerrainCollider& collider = NewTerrainCollider(&data, at);
    ASSERT_NE(nullptr, collider.m_Shape);

    // Counts rays by the half of the cell they fall in, split along the diagonal where the
    // fractions of x and z are equal. A wrong diagonal would give wrong heights inside cells while
    // the corners still agreed.
    int upper = 0, lower = 0;
    for (int i = 0; i < 1000; ++i)
    {
        // The factor keeps rays off the far edge: 0.9999 * 32 = 31.9968 still lies in the last
        // cell.
        const float x = unit(rng) * 0.9999f, z = unit(rng) * 0.9999f;
        const float fx = x * 32, fz = z * 32;
        ((fx - std::floor(fx)) > (fz - std::floor(fz)) ? upper : lower) += 1;
        // Rays from just above the highest point. Both sides compute the
        // surface in single precision, Bullet about the middle of the height
        // range: they agree within a few parts in a million of the 600 m range.
        RaycastHit hit;
        // The surface can reach 5 + 600 = 605, so a start at 610 is above it everywhere.
        ASSERT_TRUE(RayDownFrom(at.x + x * 64, 610.0f, at.z + z * 96, hit)) << x << ", " << z;
        EXPECT_NEAR(heightmap.GetInterpolatedHeight(x, z) + at.y, hit.point.y, 2e-3f) << x << ", " << z;
        EXPECT_EQ(&collider, hit.collider);
    }
    // About 500 of the 1000 rays are expected in each half; more than 300 shows that both
    // triangles were really tested.
    EXPECT_GT(upper, 300);
    EXPECT_GT(lower, 300);
    RaycastHit miss;
    // One metre outside the terrain, first before its x edge and then beyond its z edge (97
    // against a depth of 96), where a ray must find nothing.
    EXPECT_FALSE(RayDown(at.x - 1, at.z + 10, miss));
    EXPECT_FALSE(RayDown(at.x + 10, at.z + 97, miss));
}

TEST_F(TerrainColliderBulletTest, ARaysBarycentricCoordinatesLieInsideTheTriangleItHit)
{
    TerrainData& data = NewAsset(33, Vector3f(2 * 32, 600, 3 * 32));
    Heightmap& heightmap = data.GetHeightmap();
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> heights(33 * 33);
    for (float& h : heights)
        h = unit(rng);
    heightmap.SetHeights(0, 0, 33, 33, heights.data(), false);
    const Vector3f at(10, 5, -20);
    NewTerrainCollider(&data, at);
    // Downward and slanted rays, some through cell corners and edges; the
    // hit point is single precision, so the corners are met within 1 %.
    for (int i = 0; i < 2000; ++i)
    {
        // The ray kind follows i % 4: 0 and 3 go down at random places, 1 goes down on a
        // half-metre lattice, 2 is slanted. Ray 205 starts 38 along x and 6 along z, which is
        // exactly a corner of the 2 x 3 cells.
        Vector3f origin(at.x + unit(rng) * 64, 610.0f, at.z + unit(rng) * 96), direction(0, -1, 0);
        if (i % 4 == 1)
            origin = Vector3f(at.x + (float)(i % 129) * 0.5f, 610.0f, at.z + (float)(i % 193) * 0.5f);
        else if (i % 4 == 2)
            direction = Normalize(Vector3f(unit(rng) - 0.5f, -unit(rng) - 0.1f, unit(rng) - 0.5f));
        RaycastHit hit;
        // A slanted ray may leave the terrain before it reaches the surface; a miss is skipped and
        // does not fail the test.
        if (!GetPhysicsManager().Raycast(Ray(origin, direction), 2000.0f, hit, -1, kQueryTriggersGlobalSetting))
            continue;
        // The two values weigh two corners of the triangle and the third corner gets 1 - x - y.
        // All three weights being at least 0 is what places the point inside.
        const Vector2f b = hit.barycentricUV;
        EXPECT_GE(b.x, -1e-2f) << i;
        EXPECT_GE(b.y, -1e-2f) << i;
        EXPECT_LE(b.x + b.y, 1.01f) << i;
    }
}

TEST_F(TerrainColliderBulletTest, RaysFollowHeightEditsAndTheTextureCoordinateIsThePlaceAcross)
{
    TerrainData& data = NewAsset(33, Vector3f(32, 10, 32));
    Heightmap& heightmap = data.GetHeightmap();
    // Half the size of 32 as a negative offset centres the terrain on the origin, so world 0.5 is
    // 16.5 cells in.
    const Vector3f at(-16, 2, -16);
    TerrainCollider& collider = NewTerrainCollider(&data, at);
    RaycastHit hit;
    ASSERT_TRUE(RayDown(0.5f, 0.5f, hit));
    EXPECT_NEAR(2.0f, hit.point.y, 1e-3f);
    std::vector<float> block(5 * 5, 0.75f);
    // Raises samples 14 to 18 on both axes, which is world -2 to 2. The ray at 0.5 falls well
    // inside and must meet 2 + 0.75 * 10 = 9.5, while the one at -10 still meets the flat ground
    // at 2.
    heightmap.SetHeights(14, 14, 5, 5, block.data(), false);
    ASSERT_TRUE(RayDown(0.5f, 0.5f, hit));
    EXPECT_NEAR(2.0f + 7.5f, hit.point.y, 1e-3f);
    ASSERT_TRUE(RayDown(-10.0f, -10.0f, hit));
    EXPECT_NEAR(2.0f, hit.point.y, 1e-3f);

    ASSERT_TRUE(RayDown(0.0f, 0.0f, hit));
    // The coordinate is the place across the whole terrain, not within the triangle: (0 + 16) / 32
    // = 0.5, and near the far corner 31.999 / 32 is almost 1.
    Vector2f uv = CalculateRaycastTexcoord(hit.collider, hit.barycentricUV, hit.point, hit.faceID, 0);
    EXPECT_NEAR(0.5f, uv.x, 1e-4f);
    EXPECT_NEAR(0.5f, uv.y, 1e-4f);
    ASSERT_TRUE(RayDown(15.999f, 15.999f, hit));
    uv = CalculateRaycastTexcoord(hit.collider, hit.barycentricUV, hit.point, hit.faceID, 0);
    EXPECT_NEAR(1.0f, uv.x, 1e-3f);
    EXPECT_NEAR(1.0f, uv.y, 1e-3f);
    EXPECT_EQ(&collider, hit.collider);
}

TEST_F(TerrainColliderBulletTest, ABodyRestsOnATreeBoxAndQueriesSeeTheTreeOnItsLayerOnly)
{
    Orvel::GameObject& prefab = NewTreePrefab(ClassTraits_BoxCollider::kClassID, Vector3f(0, 1, 0), 9);
    TerrainData& data = NewAsset(33, Vector3f(32, 10, 32));
    AddTree(data, &prefab, {Tree(Vector3f(0.5f, 0, 0.5f), 2.0f, 2.0f)});
    SetIsWorldPlaying(true);
    NewTerrainCollider(&data, Vector3f(0, 0, 0));
    // The box: 2 x 2 x 2 from height 1 to 3 around (16, 2, 16).
    RaycastHit hit;
    // Layer 9 alone finds the top of the box at 3. Layer 0 alone passes through the box and finds
    // the ground at 0, although both belong to one collider.
    ASSERT_TRUE(RayDown(16.0f, 16.0f, hit, 1 << 9));
    EXPECT_NEAR(3.0f, hit.point.y, 1e-3f);
    ASSERT_TRUE(RayDown(16.0f, 16.0f, hit, 1 << 0));
    EXPECT_NEAR(0.0f, hit.point.y, 1e-3f);

    Orvel::GameObject& ball = NewGameObject("Ball");
    ball.QueryComponentTransform()->SetPosition(Vector3f(16, 6, 16));
    AddComponentUnchecked(ball, ClassTraits_SphereCollider::kClassID, nullptr, nullptr);
    Rigidbody& body = AddBody(ball);
    (void)body;
    for (int i = 0; i < 150; ++i)
        manager->FixedUpdate();
    // The ball comes to rest with its centre one radius of 0.5 above the box top at 3. Without the
    // tree it would have fallen on to the ground.
    EXPECT_NEAR(3.5f, ball.QueryComponentTransform()->GetPosition().y, 0.05f);
}
} // namespace

