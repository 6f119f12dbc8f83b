// The mesh collider, the shared collision data of meshes and the physics module.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"

using namespace physx;

namespace
{
/// The module object that also records the stored bytes it is handed.
class RecordingModule : public PhysicsModule
{
public:
    // Records the arguments and then forwards to the real module, so a test can check what was
    // passed and still get a working mesh. The two vectors grow together: entry i of both belongs
    // to the same call.
    PhysicsModuleMesh* CreateNxMeshFromNxStream(bool convex, const void* data, size_t size) override
    {
        calls.push_back(convex);
        sizes.push_back(size);
        return PhysicsModule::CreateNxMeshFromNxStream(convex, data, size);
    }
    std::vector<bool> calls;
    std::vector<size_t> sizes;
};

// Fixture for tests that need both a physics scene and the module interface. CleanupModule_Physics
// clears the interface, so it comes after the base tear-down, which can then still reach the
// module.
class MeshColliderTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        InitializeModule_Physics();
    }
    void TearDown() override
    {
        PhysicsTest::TearDown();
        CleanupModule_Physics();
    }
    /// A unit cube of 8 corners and 12 outward triangles.
    Mesh& Cube(const char* name = "Cube")
    {
        Mesh* mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
        mesh->SetName(name);
        // Corners 0 to 3 go round the face at z = -0.5 and corners 4 to 7 round the one at z =
        // 0.5. The first triangle, 0 2 1, has the edges (1, 1, 0) and (1, 0, 0), whose cross
        // product is (0, 0, -1): it points out of the cube.
        const Vector3f corners[8] = {Vector3f(-0.5f, -0.5f, -0.5f), Vector3f(0.5f, -0.5f, -0.5f), Vector3f(0.5f, 0.5f, -0.5f),
                                     Vector3f(-0.5f, 0.5f, -0.5f),  Vector3f(-0.5f, -0.5f, 0.5f), Vector3f(0.5f, -0.5f, 0.5f),
                                     Vector3f(0.5f, 0.5f, 0.5f),    Vector3f(-0.5f, 0.5f, 0.5f)};
        mesh->SetVertices(corners, 8);
        const uint32_t tris[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                   3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
        mesh->SetSubMeshCount(1);
        mesh->SetIndices(tris, 36, 0, kPrimitiveTriangles);
        return *mesh;
    }
    // The convex flag is set before the mesh, so the first shape is already built as a convex one.
    // In the other order a collider on a non-kinematic body would first try a concave shape and
    // post a message.
    MeshCollider& AddMeshCollider(Orvel::GameObject& go, Mesh* mesh, bool convex = false)
    {
        MeshCollider& collider = *static_cast<MeshCollider*>(AddComponentUnchecked(go, ClassTraits_MeshCollider::kClassID, nullptr, nullptr));
        if (convex)
            collider.SetConvex(true);
        collider.SetSharedMesh(mesh);
        return collider;
    }
    static PxTriangleMeshGeometry TriangleGeometry(const MeshCollider& c)
    {
        PxTriangleMeshGeometry g;
        // The call fails for a shape that is not a triangle mesh, so a convex collider passed in
        // here fails the test and gets back a default geometry. The collider must have a shape, as
        // m_Shape is dereferenced unchecked.
        EXPECT_TRUE(c.m_Shape->getTriangleMeshGeometry(g));
        return g;
    }
};

TEST_F(MeshColliderTest, AxisAlignedScaleSharesTheCookAndARotatedOneCooksItsOwn)
{
    Mesh& cube = Cube();
    Orvel::GameObject& go = NewGameObject("Scaled");
    // A scale along the collider's own axes fits into the scale of the PhysX geometry. The cooked
    // mesh therefore stays shared and unscaled, and the cube's half size of 0.5 becomes an extent
    // of 0.5 * 2 = 1 in x.
    go.GetComponentTransform().SetLocalScale(Vector3f(2, 1, 1));
    MeshCollider& collider = AddMeshCollider(go, &cube);
    ASSERT_NE(nullptr, collider.m_Shape);
    EXPECT_TRUE(collider.UsesSharedPxMesh());
    PxTriangleMeshGeometry g = TriangleGeometry(collider);
    EXPECT_EQ((void*)cube.GetSharedPxMesh(), (void*)g.triangleMesh);
    EXPECT_EQ(PxVec3(2, 1, 1), g.scale.scale);
    EXPECT_NEAR(1.0f, collider.GetBounds().GetExtent().x, 1e-5f);

    Orvel::GameObject& parent = NewGameObject("Parent");
    parent.GetComponentTransform().SetLocalScale(Vector3f(2, 1, 1));
    Orvel::GameObject& child = NewGameObject("Child");
    child.GetComponentTransform().SetParent(&parent.GetComponentTransform(), Transform::kKeepLocalPose);
    // A turn of 45 degrees about y: a quaternion holds the half angle, and 0.125 * pi is 22.5
    // degrees. Under a parent scaled by 2 in x this shears the child, which a scale per axis
    // cannot express.
    child.GetComponentTransform().SetLocalRotation(Quaternionf(0.0f, std::sin(0.125f * 3.14159265f), 0.0f, std::cos(0.125f * 3.14159265f)));
    MeshCollider& sheared = AddMeshCollider(child, &cube);
    EXPECT_TRUE(sheared.IsScaleBakingRequired());
    ASSERT_NE(nullptr, sheared.m_Shape);
    EXPECT_FALSE(sheared.UsesSharedPxMesh());
    g = TriangleGeometry(sheared);
    EXPECT_NE((void*)cube.GetSharedPxMesh(), (void*)g.triangleMesh);
    // The scale is already in the baked vertices, so the geometry must carry a scale of one. Any
    // other value would apply the parent's scale twice.
    EXPECT_EQ(PxVec3(1, 1, 1), g.scale.scale);
    EXPECT_EQ(2u, g.triangleMesh->getReferenceCount());  // the collider's and the shape's
    // The baked vertices: the cube sheared by the parent's scale.
    EXPECT_GT(g.triangleMesh->getLocalBounds().maximum.x, 0.9f);

    // A new scale cooks a new private mesh; the shape holds it alone with the collider.
    parent.GetComponentTransform().SetLocalScale(Vector3f(3, 1, 1));
    // Nothing is called on the collider here: changing the parent's scale is enough to rebuild the
    // child's shape. The old mesh pointer in g serves only as an address to compare with and is
    // not dereferenced after the change.
    const PxTriangleMeshGeometry rescaled = TriangleGeometry(sheared);
    EXPECT_NE(g.triangleMesh, rescaled.triangleMesh);
    EXPECT_EQ(2u, rescaled.triangleMesh->getReferenceCount());
    // The plain cube ends at x = 0.5, so a bound this far out shows that the new parent scale went
    // into the vertices.
    EXPECT_GT(rescaled.triangleMesh->getLocalBounds().maximum.x, 1.3f);
    // Back to a scale the shared cook expresses.
    parent.GetComponentTransform().SetLocalScale(Vector3f(1, 1, 1));
    EXPECT_TRUE(sheared.UsesSharedPxMesh());
    EXPECT_EQ((void*)cube.GetSharedPxMesh(), (void*)TriangleGeometry(sheared).triangleMesh);

    // Cleaning up a collider drops its shape but must not take the shared cook along, because
    // other colliders of the same mesh may use it.
    sheared.Cleanup();
    EXPECT_EQ(nullptr, sheared.m_Shape);
    collider.Cleanup();
    EXPECT_NE(nullptr, cube.GetCollisionMeshData().GetSharedTriangleMesh());  // the shared cook stays with the mesh
}

TEST_F(MeshColliderTest, ConcaveMeshesNeedAKinematicBodyAndNoTrigger)
{
    Mesh& cube = Cube();
    Orvel::GameObject& go = NewGameObject("Body");
    Rigidbody& body = AddBody(go);
    // The body is made kinematic before the collider is added, so the concave mesh is accepted at
    // the first attempt and no message is left pending.
    body.SetIsKinematic(true);
    MeshCollider& collider = AddMeshCollider(go, &cube);
    ASSERT_NE(nullptr, collider.m_Shape);
    EXPECT_EQ(PxGeometryType::eTRIANGLEMESH, collider.m_Shape->getGeometryType());
    EXPECT_FALSE(collider.HasPendingMessage());

    body.SetIsKinematic(false);
    // The shape is rebuilt explicitly after the body has changed. The refused rebuild also removes
    // the old shape, so the collider does not keep a concave shape on a moving body.
    collider.Create(nullptr);
    EXPECT_EQ(nullptr, collider.m_Shape);
    // The refusal is only posted on the collider at this point. The fixed step logs it later, as
    // the next test shows, and a successful rebuild before that withdraws it.
    ASSERT_TRUE(collider.HasPendingMessage());
    EXPECT_STREQ(MeshCollider::kNonKinematicMessage, collider.GetPendingMessage());

    // Turning convex rebuilds the shape at once from the mesh already assigned. The hull is
    // allowed on a non-kinematic body, so the pending message goes away too.
    collider.SetConvex(true);
    ASSERT_NE(nullptr, collider.m_Shape);
    EXPECT_EQ(PxGeometryType::eCONVEXMESH, collider.m_Shape->getGeometryType());
    EXPECT_FALSE(collider.HasPendingMessage());

    // A convex trigger cannot turn concave.
    collider.SetIsTrigger(true);
    {
        // The recorder lives in its own scope, so its entries stay apart from those of the second
        // recorder further down.
        LogRecorder log;
        collider.SetConvex(false);
        EXPECT_EQ(std::vector<std::string>{"Triggers on concave MeshColliders are not supported"}, Errors(log));
    }
    // The refused change must leave the collider as it was: flag and shape both stay convex. A
    // flag changed without the shape would surface only at the next rebuild.
    EXPECT_TRUE(collider.GetConvex());
    EXPECT_EQ(PxGeometryType::eCONVEXMESH, collider.m_Shape->getGeometryType());

    // Nor may a concave collider become a trigger.
    Orvel::GameObject& still = NewGameObject("Still");
    MeshCollider& concave = AddMeshCollider(still, &cube);
    LogRecorder log;
    concave.SetIsTrigger(true);
    EXPECT_EQ(std::vector<std::string>{"Triggers on concave MeshColliders are not supported"}, Errors(log));
    EXPECT_FALSE(concave.GetIsTrigger());
}

TEST_F(MeshColliderTest, TheFixedStepLogsThePostedMessageOnceWithTheMeshLocation)
{
    Mesh& cube = Cube("Ground Mesh");
    Orvel::GameObject& go = NewGameObject("Falling");
    // The body is left non-kinematic, so the concave mesh gets no shape and the collider posts its
    // message while the mesh is being assigned.
    AddBody(go);
    MeshCollider& collider = AddMeshCollider(go, &cube);
    EXPECT_EQ(nullptr, collider.m_Shape);
    LogRecorder log;
    manager->FixedUpdate();
    // The second step must add nothing. Logging has to clear the posted message, or the same line
    // would come back at every fixed step.
    manager->FixedUpdate();
    // The message is followed by a space and the location: the path of the collider's object, then
    // the mesh. The asset path is empty because the mesh was created in memory.
    EXPECT_EQ(std::vector<std::string>{std::string(MeshCollider::kNonKinematicMessage) +
                                       " Scene hierarchy path \"Falling\", Mesh asset path \"\" Mesh name \"Ground Mesh\""},
              Errors(log));
    ASSERT_EQ(1u, log.entries().size());
    // The log entry carries the collider's instance ID and not the mesh's, so it leads to the
    // component that has to be changed.
    EXPECT_EQ(collider.GetInstanceID(), log.entries()[0].instanceID);
}

TEST_F(MeshColliderTest, MeshDeletionAndModification)
{
    Mesh& cube = Cube();
    Orvel::GameObject& go = NewGameObject("Go");
    MeshCollider& collider = AddMeshCollider(go, &cube);
    ASSERT_NE(nullptr, collider.m_Shape);
    // Assigning the same unchanged mesh does nothing.
    PxShape* first = collider.m_Shape;
    // The shape pointer must stay the same, which shows that no rebuild took place.
    collider.SetSharedMesh(&cube);
    EXPECT_EQ(first, collider.m_Shape);
    // Modified: the next assignment of the same mesh rebuilds.
    const Vector3f moved[8] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(2, 2, 0), Vector3f(0, 2, 0),
                               Vector3f(0, 0, 2), Vector3f(2, 0, 2), Vector3f(2, 2, 2), Vector3f(0, 2, 2)};
    cube.SetVertices(moved, 8);
    // Changing the vertices only marks the collider as out of date. The shape is rebuilt when the
    // mesh is assigned again, and that clears the mark.
    EXPECT_TRUE(collider.IsMeshDirty());
    collider.SetSharedMesh(&cube);
    ASSERT_NE(nullptr, collider.m_Shape);
    EXPECT_FALSE(collider.IsMeshDirty());
    // The mesh's shared cook predates the change: the collider cooked its own.
    EXPECT_TRUE(cube.GetCollisionMeshData().GetVertexDataChanged());
    EXPECT_FALSE(collider.UsesSharedPxMesh());
    // The moved cube runs from 0 to 2, so its centre is at x = 1 and twice that is 2. The old cube
    // was centred on 0, so a stale shape would fail here.
    EXPECT_NEAR(2.0f, collider.GetBounds().GetCenter().x * 2.0f, 1e-4f);

    // Destroying the mesh must reach the collider that uses it. The collider itself lives on,
    // without a shape.
    DestroySingleObject(&cube);
    EXPECT_EQ(nullptr, collider.m_Shape);
}

TEST_F(MeshColliderTest, ResetTakesTheMeshFiltersMesh)
{
    Mesh& cube = Cube();
    Orvel::GameObject& go = NewGameObject("Filtered");
    MeshFilter& filter = *static_cast<MeshFilter*>(AddComponentUnchecked(go, ClassTraits_MeshFilter::kClassID, nullptr, nullptr));
    // The filter has its mesh before the collider is added, because the collider looks for it
    // while it is being added. AddMeshCollider would hide this, as it assigns a mesh itself.
    filter.SetSharedMesh(&cube);
    MeshCollider& collider = *static_cast<MeshCollider*>(AddComponentUnchecked(go, ClassTraits_MeshCollider::kClassID, nullptr, nullptr));
    EXPECT_EQ(cube.GetInstanceID(), collider.GetSharedMesh().GetInstanceID());
    EXPECT_NE(nullptr, collider.m_Shape);
    EXPECT_FALSE(collider.GetConvex());
    EXPECT_EQ(cube.GetInstanceID(), GetIPhysics()->GetColliderSharedMeshInstanceID(collider));
}

TEST_F(MeshColliderTest, StoredFormRoundTrips)
{
    Mesh& cube = Cube();
    Orvel::GameObject& go = NewGameObject("Go");
    MeshCollider& collider = AddMeshCollider(go, &cube, true);
    // The copy belongs to no game object, so only its stored values are compared. Its mesh
    // reference must lead back to the same mesh instance.
    MeshCollider* copy = NewObject<MeshCollider>(ClassTraits_MeshCollider::kClassID);
    dynamic_array<uint8_t> bytes = WriteStreamed(collider);
    ReadStreamed(bytes, *copy);
    EXPECT_TRUE(copy->GetConvex());
    EXPECT_EQ(cube.GetInstanceID(), copy->GetSharedMesh().GetInstanceID());
}

TEST_F(MeshColliderTest, CollisionDataCooksByUsageFlagsAndTracksChanges)
{
    Mesh& both = Cube();
    both.SetMeshUsageFlags(6);
    // Cooking happens while the mesh is loaded, and the usage flags choose which forms are made.
    // With these flags both forms exist afterwards; the mesh below leaves its flags alone and gets
    // neither.
    both.GetCollisionMeshData().AwakeFromLoadThreaded(both);
    EXPECT_NE(nullptr, both.GetCollisionMeshData().GetSharedTriangleMesh());
    EXPECT_NE(nullptr, both.GetCollisionMeshData().GetSharedConvexMesh());

    Mesh& none = Cube();
    none.GetCollisionMeshData().AwakeFromLoadThreaded(none);
    EXPECT_EQ(nullptr, none.GetCollisionMeshData().GetSharedTriangleMesh());
    EXPECT_EQ(nullptr, none.GetCollisionMeshData().GetSharedConvexMesh());
    // Changed before any cook: the flag stays clear and colliders share the first cook.
    none.RebuildCollisionTriangles();
    EXPECT_FALSE(none.GetCollisionMeshData().GetVertexDataChanged());
    Orvel::GameObject& go = NewGameObject("Go");
    // The first collider to need the mesh triggers its shared cook. That cook already contains the
    // change made before it, so the collider can use it.
    MeshCollider& collider = AddMeshCollider(go, &none);
    EXPECT_TRUE(collider.UsesSharedPxMesh());
    // After a cook the flag stays set for good, through clean-up too.
    none.RebuildCollisionTriangles();
    EXPECT_TRUE(none.GetCollisionMeshData().GetVertexDataChanged());
    // Cleaning up frees the cooked mesh but not the memory that the data changed. A cleared flag
    // would let the next collider share a cook again.
    none.GetCollisionMeshData().Cleanup();
    EXPECT_TRUE(none.GetCollisionMeshData().GetVertexDataChanged());
    EXPECT_EQ(nullptr, none.GetCollisionMeshData().GetSharedTriangleMesh());
    // With the flag still set, the rebuilt collider cooks a private mesh even though the shared
    // slot is now empty.
    collider.Create(nullptr);
    EXPECT_FALSE(collider.UsesSharedPxMesh());
}

TEST_F(MeshColliderTest, StoredBakedBytesBuildTheSharedMeshOrAreRefused)
{
    Mesh& cube = Cube();
    dynamic_array<uint8_t> baked(kMemTempAlloc);
    GetIPhysics()->BakeNxMeshStreamFromOrvelMesh(&cube, false, false, baked);
    ASSERT_FALSE(baked.empty());
    // The writer stores both arrays empty, last in the mesh's stream.
    dynamic_array<uint8_t> bytes = WriteStreamed(cube);
    ASSERT_GE(bytes.size(), 8u);
    const uint8_t zeros[8] = {};
    // The last eight bytes are the counts of the two empty arrays. The helper below replaces the
    // final four, so this check has to hold before any stream is put together.
    ASSERT_EQ(0, std::memcmp(bytes.data() + bytes.size() - 8, zeros, 8));
    // Builds a mesh stream whose last array, the triangle data, holds the payload: it drops the
    // old zero count, then writes the new count, the bytes and zeros up to a multiple of four. A
    // payload of 10 bytes after an aligned count gets 2 zeros. The convex array in front keeps its
    // count of 0.
    auto withTriangles = [&](const dynamic_array<uint8_t>& payload) {
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        stored.assign(bytes.begin(), bytes.end() - 4);
        const uint32_t count = (uint32_t)payload.size();
        stored.insert(stored.end(), (const uint8_t*)&count, (const uint8_t*)&count + 4);
        stored.insert(stored.end(), payload.begin(), payload.end());
        while (stored.size() % 4 != 0)
            stored.push_back(0);
        return stored;
    };

    IPhysics* module = GetIPhysics();
    RecordingModule recording;
    // Loading a mesh hands its stored bytes to the current interface, so the recorder has to be
    // installed before the stream is read.
    SetIPhysics(&recording);
    dynamic_array<uint8_t> stored = withTriangles(baked);
    Mesh* read = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
    ReadStreamed(stored, *read);
    // One call, not convex: the empty convex array must not reach the module at all.
    EXPECT_EQ(std::vector<bool>{false}, recording.calls);
    // The size is the stored count without the padding, so the module sees exactly the bytes that
    // were baked.
    EXPECT_EQ(std::vector<size_t>{baked.size()}, recording.sizes);
    PxTriangleMesh* shared = reinterpret_cast<PxTriangleMesh*>(read->GetCollisionMeshData().GetSharedTriangleMesh());
    ASSERT_NE(nullptr, shared);
    EXPECT_EQ(12u, shared->getNbTriangles());
    EXPECT_EQ(nullptr, read->GetCollisionMeshData().GetSharedConvexMesh());

    // Bytes of another format (or cut short) build nothing: the mesh cooks at run time.
    for (size_t cut : {baked.size() / 2, (size_t)3})
    {
        dynamic_array<uint8_t> other(kMemTempAlloc);
        other.assign(baked.begin(), baked.begin() + cut);
        other[0] = 'P';
        dynamic_array<uint8_t> damaged = withTriangles(other);
        Mesh* refused = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
        LogRecorder log;
        ReadStreamed(damaged, *refused);
        // The order of these two checks matters. GetSharedTriangleMesh returns what exists
        // already, while GetSharedPxMesh cooks the mesh when there is nothing yet, so the null has
        // to be seen first.
        EXPECT_EQ(nullptr, refused->GetCollisionMeshData().GetSharedTriangleMesh());
        EXPECT_NE(nullptr, refused->GetSharedPxMesh());
    }
    SetIPhysics(module);
}

TEST_F(MeshColliderTest, ModuleForwards)
{
    IPhysics* physics = GetIPhysics();
    ASSERT_NE(nullptr, physics);
    Orvel::GameObject& go = NewGameObject("Body");
    go.GetComponentTransform().SetPosition(Vector3f(1, 2, 3));
    Rigidbody& body = AddBody(go);
    IPhysics::RigidBodyState state;
    physics->GetRigidBodyState(body, &state);
    EXPECT_EQ(Vector3f(1, 2, 3), state.position);
    physics->SetRigidBodyState(body, state);
    IPhysics::RigidBodyState again;
    physics->GetRigidBodyState(body, &again);
    // No step runs in between, so writing a state back and reading it again must give the same
    // bytes. A byte compare is stricter than comparing the fields with a tolerance.
    EXPECT_EQ(0, std::memcmp(&state, &again, sizeof(state)));
    EXPECT_EQ(52u, sizeof(IPhysics::RigidBodyState));

    manager->SetGravity(Vector3f(0, -3, 1));
    EXPECT_EQ(Vector3f(0, -3, 1), physics->GetGravity());
    // Deleting a null stream must be accepted, so callers need no check of their own.
    physics->DeleteMemoryStream(nullptr);

    PhysicMaterial* material = NewObject<PhysicMaterial>(ClassTraits_PhysicMaterial::kClassID);
    TestBoxCollider& box = AddBox(go);
    box.SetMaterial(material);
    EXPECT_EQ(material->GetInstanceID(), physics->GetColliderMaterialInstanceID(box));
}

TEST(PhysicsModuleTest, InterfaceLivesFromInitializationToCleanupAndClassesRegisterInOrder)
{
    IPhysics* before = GetIPhysics();
    // The interface is cleared first, so the pointer found after the initialization can come only
    // from InitializeModule_Physics. The old one is put back at the end for the tests that follow.
    SetIPhysics(nullptr);
    InitializeModule_Physics();
    EXPECT_NE(nullptr, GetIPhysics());
    CleanupModule_Physics();
    EXPECT_EQ(nullptr, GetIPhysics());
    SetIPhysics(before);

    // The module's classes in the order the module registers them.
    const int expected[] = {54, 55, 56, 57, 59, 64, 65, 75, 134, 135, 136, 138, 143, 144, 145, 146, 153, 183};
    std::vector<int> listed;
#define ORVEL_CORE_CLASSES_BEGIN
#define ORVEL_CORE_CLASSES_END
// The class list is included inside this function, so its macros turn into statements. The
// module's name is compared as text, and the flag stays true until the end of that module's block.
#define ORVEL_MODULE_BEGIN(module) inPhysics = std::string(#module) == "Physics";
#define ORVEL_MODULE_END(module) inPhysics = false;
// Each class entry becomes an if statement that keeps the ID when it stands inside the Physics
// block. Entries outside it are expanded too but add nothing.
#define ORVEL_CLASS(id, name, baseID, flags) \
    if (inPhysics)                           \
        listed.push_back(id);
    // The flag is declared after the macros that name it, which works because they are expanded
    // only at the include below.
    bool inPhysics = false;
#include "Runtime/Objects/ClassList.inc"
#undef ORVEL_CLASS
#undef ORVEL_MODULE_END
#undef ORVEL_MODULE_BEGIN
#undef ORVEL_CORE_CLASSES_END
#undef ORVEL_CORE_CLASSES_BEGIN
    // Comparing whole vectors catches a missing class, an extra one and a changed order alike.
    EXPECT_EQ(std::vector<int>(std::begin(expected), std::end(expected)), listed);
}
} // namespace

namespace
{
// Same order as in MeshColliderTest: the module interface is cleared after the base has torn down
// its scene.
class MeshColliderBulletTest : public PhysicsBulletTest
{
protected:
    void SetUp() override
    {
        PhysicsBulletTest::SetUp();
        InitializeModule_Physics();
    }
    void TearDown() override
    {
        PhysicsBulletTest::TearDown();
        CleanupModule_Physics();
    }
};

TEST_F(MeshColliderBulletTest, AConvexMeshBodyComesToRestOnAMeshGround)
{
    // The ground: a 20 x 20 square of two triangles facing up.
    Mesh* square = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
    const Vector3f corners[4] = {Vector3f(-10, 0, -10), Vector3f(10, 0, -10), Vector3f(10, 0, 10), Vector3f(-10, 0, 10)};
    square->SetVertices(corners, 4);
    // Triangle 0 2 1 has the edges (20, 0, 20) and (20, 0, 0), whose cross product is (0, 400, 0),
    // so the ground faces the falling body.
    const uint32_t tris[6] = {0, 2, 1, 0, 3, 2};
    square->SetSubMeshCount(1);
    square->SetIndices(tris, 6, 0, kPrimitiveTriangles);
    Orvel::GameObject& ground = NewGameObject("Ground");
    MeshCollider& groundCollider = *static_cast<MeshCollider*>(AddComponentUnchecked(ground, ClassTraits_MeshCollider::kClassID, nullptr, nullptr));
    groundCollider.SetSharedMesh(square);
    ASSERT_NE(nullptr, groundCollider.m_Shape);

    // A convex cube scaled (1, 2, 1) dropped from 3.
    Mesh* cube = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
    const Vector3f cubeCorners[8] = {Vector3f(-0.5f, -0.5f, -0.5f), Vector3f(0.5f, -0.5f, -0.5f), Vector3f(0.5f, 0.5f, -0.5f),
                                     Vector3f(-0.5f, 0.5f, -0.5f),  Vector3f(-0.5f, -0.5f, 0.5f), Vector3f(0.5f, -0.5f, 0.5f),
                                     Vector3f(0.5f, 0.5f, 0.5f),    Vector3f(-0.5f, 0.5f, 0.5f)};
    cube->SetVertices(cubeCorners, 8);
    // The cube has its corners but no sub-mesh yet, which sets up the refusal checked below. The
    // same mesh gets its triangles afterwards.
    cube->SetSubMeshCount(0);
    Orvel::GameObject& falling = NewGameObject("Falling");
    falling.GetComponentTransform().SetPosition(Vector3f(2, 3, 1));
    falling.GetComponentTransform().SetLocalScale(Vector3f(1, 2, 1));
    AddBody(falling);
    MeshCollider& hull = *static_cast<MeshCollider*>(AddComponentUnchecked(falling, ClassTraits_MeshCollider::kClassID, nullptr, nullptr));
    hull.SetConvex(true);
    hull.SetSharedMesh(cube);
    // A mesh without primitives gives no shape, even convex.
    EXPECT_EQ(nullptr, hull.m_Shape);
    const uint32_t faces[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
    cube->SetSubMeshCount(1);
    cube->SetIndices(faces, 36, 0, kPrimitiveTriangles);
    // Assigning the same mesh again is enough, because its indices have changed since the last
    // assignment. For an unchanged mesh this call would do nothing.
    hull.SetSharedMesh(cube);
    ASSERT_NE(nullptr, hull.m_Shape);
    EXPECT_EQ(PxGeometryType::eCONVEXMESH, hull.m_Shape->getGeometryType());

    // A scale that is not a number gives no shape and nothing worse.
    Orvel::GameObject& broken = NewGameObject("Broken");
    broken.GetComponentTransform().SetLocalScale(Vector3f(NAN, 1, 1));
    // The recorder is alive while the broken collider is built. The test checks only that there is
    // no shape and that the simulation below still runs with this object in the scene.
    LogRecorder log;
    MeshCollider& nothing = *static_cast<MeshCollider*>(AddComponentUnchecked(broken, ClassTraits_MeshCollider::kClassID, nullptr, nullptr));
    nothing.SetSharedMesh(cube);
    EXPECT_EQ(nullptr, nothing.m_Shape);

    for (int i = 0; i < 150; ++i)
        manager->FixedUpdate();
    const Vector3f at = falling.GetComponentTransform().GetPosition();
    // The cube's half height of 0.5 doubled by the scale is 1, so the centre comes to rest at y =
    // 1 on the ground at 0. It falls straight down, so x and z keep their starting values of 2 and
    // 1.
    EXPECT_NEAR(1.0f, at.y, 0.02f);
    EXPECT_NEAR(2.0f, at.x, 0.02f);
    EXPECT_NEAR(1.0f, at.z, 0.02f);
}
} // namespace

namespace
{
class MeshColliderQueryTest : public PhysicsBulletTest
{
protected:
    void SetUp() override
    {
        PhysicsBulletTest::SetUp();
        InitializeModule_Physics();
    }
    void TearDown() override
    {
        PhysicsBulletTest::TearDown();
        CleanupModule_Physics();
    }
};

TEST_F(MeshColliderQueryTest, RaycastHitsNameTheSourceTriangleAndItsTexcoords)
{
    Mesh* mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
    const Vector3f positions[4] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    mesh->SetVertices(positions, 4);
    const Vector2f uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    mesh->SetUv(0, uv, 4);
    // Source triangle 0 is degenerate: the cooked mesh drops it.
    const uint32_t tris[9] = {0, 0, 1, 0, 1, 2, 0, 2, 3};
    mesh->SetSubMeshCount(1);
    mesh->SetIndices(tris, 9, 0, kPrimitiveTriangles);
    Orvel::GameObject& go = NewGameObject("Ground");
    MeshCollider& collider = *static_cast<MeshCollider*>(AddComponentUnchecked(go, ClassTraits_MeshCollider::kClassID, nullptr, nullptr));
    collider.SetSharedMesh(mesh);
    ASSERT_NE(nullptr, collider.m_Shape);
    RaycastHit hit;
    ASSERT_TRUE(manager->Raycast(Ray(Vector3f(0.25f, 5, 0.75f), Vector3f(0, -1, 0)), 10, hit, -1, kQueryTriggersGlobalSetting));
    EXPECT_EQ(1u, hit.faceID);
    // In triangle 0 1 2 the point x = 0.25, z = 0.75 is 0.25 of corner 0, 0.5 of corner 1 and 0.25
    // of corner 2. The hit stores the weights of corners 1 and 2.
    EXPECT_NEAR(0.5f, hit.barycentricUV.x, 1e-4f);
    EXPECT_NEAR(0.25f, hit.barycentricUV.y, 1e-4f);
    // The weights applied to the texcoords give 0.5 * (0, 1) + 0.25 * (1, 1) = (0.25, 0.75). Using
    // the cooked triangle's number here would pick the corners of another triangle.
    const Vector2f t = CalculateRaycastTexcoord(&collider, hit.barycentricUV, hit.point, hit.faceID, 0);
    EXPECT_NEAR(0.25f, t.x, 1e-4f);
    EXPECT_NEAR(0.75f, t.y, 1e-4f);
    ASSERT_TRUE(manager->Raycast(Ray(Vector3f(0.75f, 5, 0.25f), Vector3f(0, -1, 0)), 10, hit, -1, kQueryTriggersGlobalSetting));
    // The point x = 0.75, z = 0.25 lies on the other side of the diagonal, in the last source
    // triangle.
    EXPECT_EQ(2u, hit.faceID);
    // A box collider's hits name no triangle.
}
}
