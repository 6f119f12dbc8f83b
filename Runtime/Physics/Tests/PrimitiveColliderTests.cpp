// Box and sphere colliders: geometry under odd world scales, the stored
// form with the old half-extents field, smart reset from renderer bounds,
// and which transform changes reach the body's mass.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Graphics/Tests/PlainRendererBounds.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Objects/GarbageCollector.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysXHost.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Support/CaptureStandardOutput.h"

using namespace physx;

namespace
{
// Builds real collider components on game objects, changes them through setters, raw fields or
// transforms, and reads the outcome back from the physics shape or its actor. Tests that write a
// field directly rely on a later call, such as Create or a transform change, to carry it to the
// shape. The Bullet fixture instead runs whole simulation steps and looks at where bodies end up.
// The collection fixture runs the unused-asset collection and asks by instance ID whether an asset
// survived.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
/// A renderer kind whose local bounds the test sets.
const int kPlainRenderer = 120;

class PrimitiveColliderTest : public PhysicsTest
{
protected:
    // The class ID comes from T itself, so the component created is a T and the static cast holds.
    template<class T>
    T& Add(Orvel::GameObject& go)
    {
        return *static_cast<T*>(AddComponentUnchecked(go, T::GetClassIDStatic(), nullptr, nullptr));
    }
};

// Lets the safe reader fill an existing collider: it supplies the type name that the stored tree's
// root carries and passes the transfer on to the collider.
struct BoxFields
{
    BoxCollider* collider;
    static const char* GetTypeString() { return "BoxCollider"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        collider->Transfer(transfer);
    }
};

TEST_F(PrimitiveColliderTest, BoxHalfExtentsTakeAbsoluteScaleWithAnEpsilonFloor)
{
    Orvel::GameObject& go = NewGameObject("Box");
    go.GetComponentTransform().SetLocalScale(Vector3f(-2.0f, kNaN, 0.5f));
    BoxCollider& box = Add<BoxCollider>(go);
    box.SetSize(Vector3f(1.0f, 1.0f, 3.0f));
    ASSERT_NE(nullptr, box.m_Shape);
    PxBoxGeometry geometry;
    ASSERT_TRUE(box.m_Shape->getBoxGeometry(geometry));
    // Each half extent is half the size times the absolute scale: 0.5 * 1 * 2 = 1 for x and 0.5 *
    // 3 * 0.5 = 0.75 for z. The NaN scale on y ends at the floor, which is the single-precision
    // epsilon, so no NaN reaches the geometry.
    EXPECT_EQ(PxVec3(1.0f, 1.1920929e-7f, 0.75f), geometry.halfExtents);
    // The argument multiplies the half extents: 1 * 2 = 2 for x and 0.75 * 2 = 1.5 for z.
    EXPECT_EQ(Vector3f(2.0f, 1.1920929e-7f, 1.5f), box.GetGlobalExtents(Vector3f(2.0f, 1.0f, 2.0f)));
}

TEST_F(PrimitiveColliderTest, SphereRadiusTakesTheLargestAbsoluteScale)
{
    // The radius is its absolute value times the largest absolute scale. The third row gives 0.5 *
    // 4 = 2 and the second 1 * 3 = 3 in spite of the negative radius. A zero scale stops at 1e-5,
    // so the sphere keeps some size.
    const struct
    {
        Vector3f scale;
        float radius;
        float expected;
    } cases[] = {
        {Vector3f(0.5f, -1.0f, 0.25f), 2.0f, 2.0f},
        {Vector3f(3.0f, 1.0f, 1.0f), -1.0f, 3.0f},
        {Vector3f(1.0f, 3.0f, -4.0f), 0.5f, 2.0f},
        {Vector3f(0.0f, 0.0f, 0.0f), 0.5f, 1e-5f},
    };
    for (const auto& c : cases)
    {
        Orvel::GameObject& go = NewGameObject("Sphere");
        go.GetComponentTransform().SetLocalScale(c.scale);
        SphereCollider& sphere = Add<SphereCollider>(go);
        sphere.SetRadius(c.radius);
        PxSphereGeometry geometry;
        ASSERT_TRUE(sphere.m_Shape->getSphereGeometry(geometry));
        EXPECT_EQ(c.expected, geometry.radius) << c.radius;
        const AABB bounds = sphere.GetBounds();
        // A sphere stays round under uneven scale, so its bounds are a cube with the scaled radius
        // as half side.
        EXPECT_EQ(Vector3f(c.expected, c.expected, c.expected), bounds.m_Extent);
    }
}

TEST_F(PrimitiveColliderTest, StoredFormsAndTheOldHalfExtents)
{
    Orvel::GameObject& go = NewGameObject("Go");
    BoxCollider& box = Add<BoxCollider>(go);
    // Uses different numbers on each axis, so that swapped or shifted fields would show up in the
    // copy.
    box.m_Size = Vector3f(1, 2, 3);
    box.m_Center = Vector3f(4, 5, 6);
    BoxCollider* boxCopy = NewObject<BoxCollider>(ClassTraits_BoxCollider::kClassID);
    dynamic_array<uint8_t> bytes = WriteStreamed(box);
    ReadStreamed(bytes, *boxCopy);
    EXPECT_EQ(Vector3f(1, 2, 3), boxCopy->m_Size);
    EXPECT_EQ(Vector3f(4, 5, 6), boxCopy->m_Center);

    SphereCollider& sphere = Add<SphereCollider>(go);
    sphere.m_Radius = 7.0f;
    sphere.m_Center = Vector3f(1, 0, 0);
    SphereCollider* sphereCopy = NewObject<SphereCollider>(ClassTraits_SphereCollider::kClassID);
    bytes = WriteStreamed(sphere);
    ReadStreamed(bytes, *sphereCopy);
    EXPECT_EQ(7.0f, sphereCopy->m_Radius);
    EXPECT_EQ(Vector3f(1, 0, 0), sphereCopy->m_Center);

    // Describes data that has m_Extents and no m_Size, as older stored colliders do. The reader
    // must then derive the size from the half extents.
    TypeTree stored;
    SetTypeTreeRoot(stored, "BoxCollider", "Base", 1);
    TypeTreeIterator extents = AddTypeTreeNode(stored, stored.Root(), "Vector3f", "m_Extents", -1, 0);
    AddTypeTreeNode(stored, extents, "float", "x", 4);
    AddTypeTreeNode(stored, extents, "float", "y", 4);
    AddTypeTreeNode(stored, extents, "float", "z", 4);
    FinishTypeTree(stored);
    dynamic_array<uint8_t> old =
        TypeTreeValueWriter(stored).Set("m_Extents.x", 0.25f).Set("m_Extents.y", 3.0f).Set("m_Extents.z", 0.5f).Write();
    BoxFields fields{boxCopy};
    ReadSafe(stored, old, fields);
    // Sizes are twice the stored half extents: 0.25, 3 and 0.5 become 0.5, 6 and 1. The copy held
    // 1, 2 and 3 before, so these values can only come from this read.
    EXPECT_EQ(Vector3f(0.5f, 6.0f, 1.0f), boxCopy->m_Size);
}

TEST_F(PrimitiveColliderTest, SmartResetFitsTheRendererBounds)
{
    Orvel::GameObject& go = NewGameObject("Drawn");
    Renderer* renderer = NewObject<Renderer>(kPlainRenderer);
    go.AddComponentInternal(renderer);
    // The second vector is the half size, so the box must come out as 1, 2, 3 and the sphere must
    // take the largest half size, 1.5.
    SetPlainRendererLocalBounds(*renderer, AABB(Vector3f(2, 0, 0), Vector3f(0.5f, 1.0f, 1.5f)));
    BoxCollider& box = Add<BoxCollider>(go);
    box.SmartReset();
    EXPECT_EQ(Vector3f(2, 0, 0), box.GetCenter());
    EXPECT_EQ(Vector3f(1, 2, 3), box.GetSize());
    SphereCollider& sphere = Add<SphereCollider>(go);
    sphere.SmartReset();
    EXPECT_EQ(1.5f, sphere.GetRadius());
    EXPECT_EQ(Vector3f(2, 0, 0), sphere.GetCenter());

    Orvel::GameObject& bare = NewGameObject("Bare");
    BoxCollider& plain = Add<BoxCollider>(bare);
    // Starts away from the defaults, so that the reset to a unit box at the origin can be seen
    // where there is no renderer to fit.
    plain.m_Size = Vector3f(5, 5, 5);
    plain.SmartReset();
    EXPECT_EQ(Vector3f(1, 1, 1), plain.GetSize());
    EXPECT_EQ(Vector3f(0, 0, 0), plain.GetCenter());
}

TEST_F(PrimitiveColliderTest, OnlyScaleOrAnotherGameObjectUpdatesTheBodysMass)
{
    Orvel::GameObject& parent = NewGameObject("Parent");
    Orvel::GameObject& go = NewGameObject("Body");
    // Puts the body under a parent so that its scale can later change through the parent alone.
    go.GetComponentTransform().SetParent(&parent.GetComponentTransform(), Transform::kKeepWorldPose);
    Rigidbody& body = AddBody(go);
    BoxCollider& box = Add<BoxCollider>(go);
    ASSERT_EQ(&body, box.GetRigidbody());
    box.SetCenter(Vector3f(0, 1, 0));
    EXPECT_EQ(PxVec3(0, 1, 0), box.m_Shape->getLocalPose().p);

    // Moving the body's own game object: no new mass reaches the actor.
    const float before = body.GetActor()->getMass();
    // Written past the setter, so the actor does not learn of it. The new value serves as a probe:
    // it shows up on the actor only when some collider change updates the mass.
    body.m_Mass = 7.0f;
    go.GetComponentTransform().SetPosition(Vector3f(3, 0, 0));
    EXPECT_EQ(PxVec3(0, 1, 0), box.m_Shape->getLocalPose().p);
    EXPECT_EQ(before, body.GetActor()->getMass());

    // Scaling the parent rebuilds the geometry and updates the mass.
    parent.GetComponentTransform().SetLocalScale(Vector3f(2, 2, 2));
    PxBoxGeometry geometry;
    box.m_Shape->getBoxGeometry(geometry);
    // The unit box under a parent scale of 2 has half extents of 0.5 * 2 = 1.
    EXPECT_EQ(PxVec3(1, 1, 1), geometry.halfExtents);
    EXPECT_EQ(7.0f, body.GetActor()->getMass());

    // A collider on a child of the body: moving it updates the mass too.
    Orvel::GameObject& child = NewGameObject("Child");
    // Keeps the local pose, so the child takes on the scale of 2 from above and is not adjusted to
    // cancel it.
    child.GetComponentTransform().SetParent(&go.GetComponentTransform(), Transform::kKeepLocalPose);
    SphereCollider& sphere = Add<SphereCollider>(child);
    ASSERT_EQ(&body, sphere.GetRigidbody());
    body.m_Mass = 9.0f;
    child.GetComponentTransform().SetLocalPosition(Vector3f(0, 0, 1));
    EXPECT_EQ(9.0f, body.GetActor()->getMass());
    // The local offset of 1 is scaled by the inherited 2, so the shape sits 2 away from the body.
    EXPECT_NEAR(2.0f, sphere.m_Shape->getLocalPose().p.z, 1e-5f);
}

TEST_F(PrimitiveColliderTest, StaticColliderMovesItsActor)
{
    Orvel::GameObject& go = NewGameObject("Static");
    SphereCollider& sphere = Add<SphereCollider>(go);
    ASSERT_NE(nullptr, sphere.m_Shape);
    sphere.SetCenter(Vector3f(0, 0, 1));
    go.GetComponentTransform().SetPosition(Vector3f(4, 0, 0));
    // Without a body the collider's centre goes into the pose of the static actor itself: position
    // (4, 0, 0) plus centre (0, 0, 1).
    EXPECT_EQ(PxVec3(4, 0, 1), sphere.m_Shape->getActor()->getGlobalPose().p);
    EXPECT_EQ(Vector3f(4, 0, 1), sphere.GetGlobalCenter());
}

TEST_F(PrimitiveColliderTest, CapsuleGeometryRotationAndBounds)
{
    // The radius takes the larger absolute scale of the two axes across the capsule, and the half
    // height is half the scaled height less the radius. In the second row, 0.25 * 4 = 1 and 3 * 1
    // / 2 - 1 = 0.5. The negative radius is floored at 1e-5 for the shape but enters the half
    // height with its sign: 1.5 + 0.5 = 2.
    const struct
    {
        float radius, height;
        int direction;
        Vector3f scale;
        float pxRadius, halfHeight;
    } cases[] = {
        {1.0f, 3.0f, 1, Vector3f(1, 2, 0.5f), 1.0f, 2.0f},
        {0.25f, 3.0f, 2, Vector3f(2, 4, 1), 1.0f, 0.5f},
        {-0.5f, 3.0f, 0, Vector3f(1, 1, 1), 1e-5f, 2.0f},
        // Outside 0..2: along X, as for the rotation.
        {0.5f, 4.0f, 7, Vector3f(3, 1, 1), 0.5f, 5.5f},
    };
    for (const auto& c : cases)
    {
        Orvel::GameObject& go = NewGameObject("Capsule");
        go.GetComponentTransform().SetLocalScale(c.scale);
        CapsuleCollider& capsule = Add<CapsuleCollider>(go);
        capsule.m_Radius = c.radius;
        capsule.m_Height = c.height;
        capsule.m_Direction = c.direction;
        // The fields were written directly, so the shape has to be built again to take them up.
        capsule.Create(nullptr);
        PxCapsuleGeometry geometry;
        ASSERT_TRUE(capsule.m_Shape->getCapsuleGeometry(geometry));
        EXPECT_FLOAT_EQ(c.pxRadius, geometry.radius) << c.direction;
        EXPECT_FLOAT_EQ(c.halfHeight, geometry.halfHeight) << c.direction;
    }

    Orvel::GameObject& go = NewGameObject("Upright");
    go.GetComponentTransform().SetLocalScale(Vector3f(1, 2, 0.5f));
    CapsuleCollider& capsule = Add<CapsuleCollider>(go);
    capsule.m_Radius = 1.0f;
    capsule.m_Height = 3.0f;
    capsule.Create(nullptr);
    const Quaternionf local = capsule.GetLocalRotation();
    // A PhysX capsule lies along X, so an upright one needs a quarter turn about Z. Either sign
    // would do for the shape, but the test fixes the negative one.
    EXPECT_EQ(Quaternionf(0, 0, -0.70710677f, 0.70710677f), local);
    const AABB bounds = capsule.GetBounds();
    EXPECT_FLOAT_EQ(1.0f, bounds.m_Extent.x);
    // The straight part reaches 3 * 2 / 2 - 1 = 2, and the round cap adds the radius of 1.
    EXPECT_FLOAT_EQ(3.0f, bounds.m_Extent.y);
    EXPECT_FLOAT_EQ(1.0f, bounds.m_Extent.z);
    // The static actor carries the local rotation.
    const PxQuat q = capsule.m_Shape->getActor()->getGlobalPose().q;
    EXPECT_NEAR(-0.70710677f, q.z, 1e-6f);
    capsule.m_Direction = 2;
    EXPECT_EQ(Quaternionf(0, 0.70710677f, 0, 0.70710677f), capsule.GetLocalRotation());
    capsule.m_Direction = 5;
    // A direction outside 0 to 2 gives no rotation, which leaves the capsule along X and agrees
    // with the geometry case for direction 7.
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), capsule.GetLocalRotation());
}

TEST_F(PrimitiveColliderTest, CapsuleSettersReplaceOnlyTheirOwnValue)
{
    Orvel::GameObject& go = NewGameObject("Capsule");
    Rigidbody& body = AddBody(go);
    CapsuleCollider& capsule = Add<CapsuleCollider>(go);
    ASSERT_EQ(&body, capsule.GetRigidbody());
    PxCapsuleGeometry geometry;
    capsule.m_Shape->getCapsuleGeometry(geometry);
    EXPECT_FLOAT_EQ(0.5f, geometry.radius);
    // The default capsule has no straight part, as its height is just twice its radius. The length
    // is floored at 1e-5 instead of zero, and half of that arrives here.
    EXPECT_FLOAT_EQ(1e-5f * 0.5f, geometry.halfHeight);

    capsule.SetHeight(3.0f);
    capsule.m_Shape->getCapsuleGeometry(geometry);
    EXPECT_FLOAT_EQ(1.0f, geometry.halfHeight);
    // Changes the radius and leaves the half height at 1, although the full formula would now give
    // 1.5 - 1 = 0.5. The length follows at the next SetHeight, even when the height passed is the
    // same as before.
    capsule.SetRadius(1.0f);
    capsule.m_Shape->getCapsuleGeometry(geometry);
    EXPECT_FLOAT_EQ(1.0f, geometry.radius);
    EXPECT_FLOAT_EQ(1.0f, geometry.halfHeight);
    capsule.SetHeight(3.0f);
    capsule.m_Shape->getCapsuleGeometry(geometry);
    EXPECT_FLOAT_EQ(0.5f, geometry.halfHeight);

    // A new direction turns the shape and updates the mass, not the geometry.
    body.m_Mass = 6.0f;
    capsule.SetDirection(0);
    // Along X the shape needs no turn, so the pose is the identity.
    EXPECT_EQ(PxQuat(0, 0, 0, 1), capsule.m_Shape->getLocalPose().q);
    // The mass was written straight into the field, so finding it on the actor proves that the
    // turn updated the mass.
    EXPECT_EQ(6.0f, body.GetActor()->getMass());
    capsule.m_Shape->getCapsuleGeometry(geometry);
    EXPECT_FLOAT_EQ(0.5f, geometry.halfHeight);
}

TEST_F(PrimitiveColliderTest, CapsuleSmartResetAndStoredForm)
{
    Orvel::GameObject& go = NewGameObject("Drawn");
    Renderer* renderer = NewObject<Renderer>(kPlainRenderer);
    go.AddComponentInternal(renderer);
    SetPlainRendererLocalBounds(*renderer, AABB(Vector3f(2, 0, 0), Vector3f(0.5f, 1.0f, 1.5f)));
    CapsuleCollider& capsule = Add<CapsuleCollider>(go);
    // Set to X beforehand, to show that the reset also puts the direction back to upright.
    capsule.m_Direction = 0;
    capsule.SmartReset();
    // The radius covers the wider of the two sides across the capsule, 1.5 along z, and the height
    // is twice the y half size of 1.
    EXPECT_EQ(1.5f, capsule.GetRadius());
    EXPECT_EQ(2.0f, capsule.GetHeight());
    EXPECT_EQ(1, capsule.GetDirection());
    EXPECT_EQ(Vector3f(2, 0, 0), capsule.GetCenter());

    CapsuleCollider* copy = NewObject<CapsuleCollider>(ClassTraits_CapsuleCollider::kClassID);
    dynamic_array<uint8_t> bytes = WriteStreamed(capsule);
    ReadStreamed(bytes, *copy);
    EXPECT_EQ(1.5f, copy->m_Radius);
    EXPECT_EQ(2.0f, copy->m_Height);
    EXPECT_EQ(1, copy->m_Direction);
    EXPECT_EQ(Vector3f(2, 0, 0), copy->m_Center);
}

class PrimitiveColliderBulletTest : public PhysicsBulletTest
{
protected:
    template<class T>
    T& Add(Orvel::GameObject& go)
    {
        return *static_cast<T*>(AddComponentUnchecked(go, T::GetClassIDStatic(), nullptr, nullptr));
    }

    // Each simulate must be matched by a fetchResults before the next one starts. The completion
    // task is reset before every step, and waiting on it drops the test's own reference and blocks
    // until the step has finished.
    void Steps(int count)
    {
        PxScene* scene = GetDynamicsScene();
        for (int step = 0; step < count; ++step)
        {
            s_SceneCompletionTask.Reset(scene);
            scene->simulate(0.02f, &s_SceneCompletionTask);
            s_SceneCompletionTask.RemoveReferenceAndWait();
            scene->fetchResults(true);
        }
    }

    /// A static floor box whose top is at height 0.
    void AddFloor()
    {
        Orvel::GameObject& floor = NewGameObject("Floor");
        floor.GetComponentTransform().SetPosition(Vector3f(0, -0.5f, 0));
        // The default position of a box is its centre, so a height of 1 placed at -0.5 brings the
        // top to 0.
        Add<BoxCollider>(floor).SetSize(Vector3f(40, 1, 40));
    }
};

TEST_F(PrimitiveColliderBulletTest, BoxComesToRestOnABox)
{
    AddFloor();
    Orvel::GameObject& go = NewGameObject("Crate");
    go.GetComponentTransform().SetPosition(Vector3f(0, 1.5f, 0));
    Rigidbody& body = AddBody(go);
    Add<BoxCollider>(go);
    body.AwakeFromLoad(kDefaultAwakeFromLoad);
    // Runs 3 seconds of simulated time. The crate's underside starts 1 above the floor, so it has
    // time to fall and settle with its centre half a side up.
    Steps(150);
    const PxTransform pose = body.GetActor()->getGlobalPose();
    EXPECT_NEAR(0.5f, pose.p.y, 0.05f);
    EXPECT_NEAR(0.0f, pose.p.x, 1e-3f);
    EXPECT_LT(std::fabs(body.GetActor()->getLinearVelocity().y), 0.05f);
}

TEST_F(PrimitiveColliderBulletTest, SphereRollsAlongTheFloor)
{
    AddFloor();
    Orvel::GameObject& go = NewGameObject("Ball");
    // Starts with the default radius of 0.5 just touching the floor, so no fall disturbs the roll.
    go.GetComponentTransform().SetPosition(Vector3f(0, 0.5f, 0));
    Rigidbody& body = AddBody(go);
    Add<SphereCollider>(go);
    body.AwakeFromLoad(kDefaultAwakeFromLoad);
    body.GetActor()->setLinearVelocity(PxVec3(2, 0, 0));
    Steps(50);
    const PxTransform pose = body.GetActor()->getGlobalPose();
    EXPECT_GT(pose.p.x, 0.5f);
    EXPECT_NEAR(0.5f, pose.p.y, 0.05f);
    // Friction turns the slide into rolling: spin about -Z.
    EXPECT_LT(body.GetActor()->getAngularVelocity().z, -0.5f);
}
}

namespace
{
// Kept at namespace scope because the callback is a plain function and cannot carry state of its
// own.
std::vector<int> gKeptByTheCollection;

// Runs during the collection and roots the objects that existed before the test body, so the
// outcome depends on the objects the test makes.
void KeepEarlierObjects(GarbageCollectorThreadState& state)
{
    for (int id : gKeptByTheCollection)
        MarkInstanceIDAsRoot(id, state);
}

/// The unused-asset collection with the engine's own box collider.
class ColliderCollectionTest : public PrimitiveColliderTest
{
protected:
    // Hides the base class's static function of the same name, so that one has to be called
    // explicitly.
    static void SetUpTestSuite()
    {
        PrimitiveColliderTest::SetUpTestSuite();
        InitializeBatchDelete();
    }
    static void TearDownTestSuite() { CleanupBatchDelete(); }
    void SetUp() override
    {
        PrimitiveColliderTest::SetUp();
        // Taken after the base set-up, so the fixture's own objects are in the snapshot. It stores
        // IDs, not pointers, and is cleared first because the global outlives each test.
        gKeptByTheCollection.clear();
        for (InstanceIdToObjectPtrHashMap::const_iterator it = Object::ms_IDToPointer->begin();
             it != Object::ms_IDToPointer->end(); ++it)
            gKeptByTheCollection.push_back(it->first);
        GlobalCallbacks::Get().garbageCollectSharedAssets.Register(&KeepEarlierObjects);
    }
    void TearDown() override
    {
        // The callback must not stay registered for tests that use other fixtures, whose objects
        // the old IDs know nothing of.
        GlobalCallbacks::Get().garbageCollectSharedAssets.Unregister(&KeepEarlierObjects);
        PrimitiveColliderTest::TearDown();
    }
    static void Collect()
    {
        // Whatever the collection prints is captured and dropped, which keeps it out of the test
        // output.
        CaptureStandardOutput([]() { GarbageCollectSharedAssets(false); });
    }
};

TEST_F(ColliderCollectionTest, ABoxColliderKeepsItsMaterial)
{
    PhysicMaterial* material = NewObject<PhysicMaterial>(ClassTraits_PhysicMaterial::kClassID);
    material->Reset();
    material->AwakeFromLoad(kDefaultAwakeFromLoad);
    // The ID is read while the material exists. After the second collection the pointer is dead,
    // and a lookup by ID is the way left to ask about it.
    const int id = material->GetInstanceID();
    BoxCollider& box = Add<BoxCollider>(NewGameObject("Box"));
    box.SetMaterial(material);
    Collect();
    EXPECT_NE(nullptr, Object::IDToPointer(id));
    // Drops the last reference, so the same collection that spared the material must now delete
    // it. This shows that the collider was what kept it.
    box.SetMaterial(nullptr);
    Collect();
    EXPECT_EQ(nullptr, Object::IDToPointer(id)) << "nothing refers to it any more";
}

TEST_F(ColliderCollectionTest, AMeshColliderKeepsItsMeshAndMaterialThatNothingElseRefersTo)
{
    // A collision-only mesh: no filter or renderer draws it.
    Mesh* mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
    const Vector3f corners[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1)};
    mesh->SetVertices(corners, 3);
    // This order makes the triangle's normal, taken as the cross product of its edges, point up
    // along Y.
    const uint32_t triangle[3] = {0, 2, 1};
    mesh->SetSubMeshCount(1);
    mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles);
    mesh->AwakeFromLoad(kDefaultAwakeFromLoad);
    PhysicMaterial* material = NewObject<PhysicMaterial>(ClassTraits_PhysicMaterial::kClassID);
    material->Reset();
    material->AwakeFromLoad(kDefaultAwakeFromLoad);
    // Both IDs are read before anything can be collected, since the pointers may not be used once
    // the objects are gone.
    const int meshID = mesh->GetInstanceID(), materialID = material->GetInstanceID();
    MeshCollider& collider = Add<MeshCollider>(NewGameObject("Floor"));
    collider.SetSharedMesh(mesh);
    collider.SetMaterial(material);
    Collect();
    EXPECT_NE(nullptr, Object::IDToPointer(meshID)) << "the collider's mesh is still in use";
    EXPECT_NE(nullptr, Object::IDToPointer(materialID));
    // The collider must still refer to the same mesh, not merely leave some mesh alive.
    EXPECT_EQ(meshID, collider.GetSharedMesh().GetInstanceID());
    // Clears both references together, so a single collection should remove the mesh and the
    // material.
    collider.SetSharedMesh(PPtr<Mesh>());
    collider.SetMaterial(nullptr);
    Collect();
    EXPECT_EQ(nullptr, Object::IDToPointer(meshID)) << "nothing refers to it any more";
    EXPECT_EQ(nullptr, Object::IDToPointer(materialID));
}
}
