// The obstacle component: older stored forms, the setters' floors, the
// moving and stationary states with their version counter, the movement
// tests, carve data, fitting, and the crowd obstacle the manager keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Graphics/Tests/PlainRendererBounds.h"
#include "Runtime/AI/Crowd/Crowd.h"
#include "Runtime/AI/NavMeshCarveData.h"
#include "Runtime/AI/Tests/NavComponentTestSupport.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"

namespace
{
// As an Euler angle this is a quarter turn, which swaps two axes of a box and so gives expected
// half sizes that can be read off without trigonometry.
const float kHalfPi = 1.57079633f;

/// The stored layout of versions 1 and 2: the current fields are absent but for shape.
struct StoredObstacleV1
{
    PPtr<Object> m_GameObject;
    uint8_t m_Enabled = 1;
    float m_Radius = 0.25f;
    // A full height, not a half: the loaded obstacle ends up with 1.5 in m_Extents.y, and with its
    // centre raised by the same 1.5.
    float m_Height = 3.0f;

    // The same function yields both the type tree and the bytes, so the two agree. The names
    // matter, since the safe read matches stored fields to the obstacle's by name. Align() pads
    // after the one-byte flag and has to stay in step with the stored form.
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(m_Radius, "m_Radius");
        transfer.Transfer(m_Height, "m_Height");
    }
};

// Version 2 stores a shape number and a full size in place of radius and height. The defaults
// describe a box of 4 by 2 by 8, which loads as half extents of 2, 1 and 4.
struct StoredObstacleV2
{
    PPtr<Object> m_GameObject;
    uint8_t m_Enabled = 1;
    int m_Shape = 1;
    Vector3f m_Size = Vector3f(4, 2, 8);

    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(m_Shape, "m_Shape");
        transfer.Transfer(m_Size, "m_Size");
    }
};

class NavMeshObstacleTest : public NavComponentTest
{
protected:
    NavMeshObstacle& NewObstacle(const Vector3f& position = Vector3f(0, 0, 0))
    {
        return Add<NavMeshObstacle>(NewObject("Obstacle", position));
    }
    NavMeshObstacle& Loose()
    {
        return *static_cast<NavMeshObstacle*>(Produce(NavMeshObstacle::GetClassIDStatic()));
    }
};

TEST_F(NavMeshObstacleTest, OlderStoredFormsBecomeTheCurrentShape)
{
    StoredObstacleV1 v1;
    NavMeshObstacle& capsule = Loose();
    // The version number passed with the tree selects the conversion. A radius of 0.25 fills x and
    // z, and the height of 3 is halved to 1.5. The centre rises by 1.5 as well, so the base stays
    // at the object's origin.
    ReadObjectSafe(GenerateStoredTypeTree(v1, "NavMeshObstacle", 1), WriteStruct(v1), capsule);
    EXPECT_EQ(kObstacleShapeCapsule, capsule.m_Shape);
    EXPECT_FLOAT_EQ(0.25f, capsule.m_Extents.x);
    EXPECT_FLOAT_EQ(1.5f, capsule.m_Extents.y);
    EXPECT_FLOAT_EQ(0.25f, capsule.m_Extents.z);
    EXPECT_FLOAT_EQ(1.5f, capsule.m_Center.y);
    EXPECT_FALSE(capsule.m_CarveOnlyStationary);

    struct Case
    {
        int shape;
        Vector3f extents;
        float centerY;
    };
    // One stored size of (4, 2, 8) is read two ways. Shape 1, a box, halves each axis and keeps
    // the centre at 0. Shape 0 keeps x and z as they are, halves only the height to 1, and lifts
    // the centre by that 1.
    for (const Case& c : { Case{ 1, Vector3f(2, 1, 4), 0.0f }, Case{ 0, Vector3f(4, 1, 8), 1.0f } })
    {
        StoredObstacleV2 v2;
        v2.m_Shape = c.shape;
        NavMeshObstacle& loaded = Loose();
        ReadObjectSafe(GenerateStoredTypeTree(v2, "NavMeshObstacle", 2), WriteStruct(v2), loaded);
        EXPECT_EQ(c.extents.x, loaded.m_Extents.x) << c.shape;
        EXPECT_EQ(c.extents.y, loaded.m_Extents.y) << c.shape;
        EXPECT_EQ(c.extents.z, loaded.m_Extents.z) << c.shape;
        EXPECT_EQ(c.centerY, loaded.m_Center.y) << c.shape;
        EXPECT_FALSE(loaded.m_CarveOnlyStationary);
    }

    // Current data round-trips; checks repair shapes, floors and a non-finite centre.
    NavMeshObstacle& source = Loose();
    // Shape 7 is not a known shape. These fields are written directly because the setters would
    // floor or refuse such values before they could reach the stored bytes.
    source.m_Shape = 7;
    source.m_Extents = Vector3f(-1, 0, 2);
    source.m_Center = Vector3f(std::numeric_limits<float>::quiet_NaN(), 0, 0);
    source.m_TimeToStationary = -2;
    NavMeshObstacle& read = Loose();
    ReadObject(WriteObject(source), read);
    // Called explicitly after the read. Extents of -1 and 0 both rise to 1e-5 while 2 is left
    // alone, the NaN centre becomes 0, and the negative waiting time becomes 0. Unlike SetShape,
    // which refuses an unknown shape, this replaces it with the capsule.
    read.CheckConsistency();
    EXPECT_EQ(kObstacleShapeCapsule, read.m_Shape);
    EXPECT_EQ(1e-5f, read.m_Extents.x);
    EXPECT_EQ(1e-5f, read.m_Extents.y);
    EXPECT_EQ(2.0f, read.m_Extents.z);
    EXPECT_EQ(0.0f, read.m_Center.x);
    EXPECT_EQ(0.0f, read.m_TimeToStationary);
}

TEST_F(NavMeshObstacleTest, SettersFloorDegenerateSizesAndRefuseUnknownShapes)
{
    NavMeshObstacle& obstacle = NewObstacle();
    obstacle.SetHeight(4);
    EXPECT_EQ(2.0f, obstacle.m_Extents.y);
    // SetHeight halves what it is given, so a height of 1e-5 leaves 5e-6. That is below the 1e-5
    // that CheckConsistency gives to extents: a half height may be smaller than the smallest
    // radius.
    obstacle.SetHeight(0.00001f);
    EXPECT_EQ(5e-6f, obstacle.m_Extents.y);
    obstacle.SetRadius(0);
    EXPECT_EQ(1e-5f, obstacle.m_Extents.x);
    EXPECT_EQ(1e-5f, obstacle.m_Extents.z);
    LogCapture log;
    // An unknown shape is logged and dropped, so the obstacle keeps the box it started with.
    obstacle.SetShape(3);
    EXPECT_EQ(kObstacleShapeBox, obstacle.m_Shape);
    // Writing the field directly gets past the setter, so that FitExtents meets an unknown shape
    // itself. It logs too, which makes two messages, and leaves the extents at the 1e-5 set above.
    obstacle.m_Shape = 5;
    obstacle.FitExtents();
    EXPECT_EQ(2, log.Count("Unknown NavMeshObstacle shape"));
    EXPECT_EQ(1e-5f, obstacle.m_Extents.x);
    // Without bounds the fitted shapes are the defaults.
    obstacle.m_Shape = kObstacleShapeBox;
    // Changing the shape also refits the extents, which is why the tiny sizes from the earlier
    // calls are gone. The default half height is 1 for a capsule and 0.5 for a box.
    obstacle.SetShape(kObstacleShapeCapsule);
    EXPECT_EQ(0.5f, obstacle.m_Extents.x);
    EXPECT_EQ(1.0f, obstacle.m_Extents.y);
    obstacle.SetShape(kObstacleShapeBox);
    EXPECT_EQ(0.5f, obstacle.m_Extents.y);
    EXPECT_EQ(Orvel::kSupportsNavMeshObstacle, obstacle.CalculateSupportedMessages());
}

TEST_F(NavMeshObstacleTest, CarveOnlyStationaryMovesAndRestsWithTheVersion)
{
    // An eighth of a second is exact in binary, so the waiting time adds up without rounding: four
    // updates make exactly the 0.5 seconds set below.
    time->SetDeltaTimeHack(0.125f);
    NavMeshObstacle& obstacle = NewObstacle();
    obstacle.m_CarveOnlyStationary = true;
    obstacle.m_MoveThreshold = 0.2f;
    obstacle.m_TimeToStationary = 0.5f;
    Transform& transform = TransformOf(obstacle);
    // The first update takes the version to 1 and leaves the obstacle at rest; it records the
    // position that later moves are measured from.
    obstacle.UpdateState();
    EXPECT_EQ(1, obstacle.GetVersion());
    EXPECT_FALSE(obstacle.IsMoving());
    // A move of 0.3 exceeds the threshold of 0.2, so the obstacle starts moving and the version
    // rises once.
    transform.SetPosition(Vector3f(0.3f, 0, 0));
    obstacle.UpdateState();
    EXPECT_EQ(2, obstacle.GetVersion());
    EXPECT_TRUE(obstacle.IsMoving());
    for (int i = 1; i <= 3; ++i)
    {
        // Steps of 0.05 are below the threshold, yet they keep a moving obstacle moving and
        // restart its wait. Had the wait run on from the first move, the 0.5 seconds would be over
        // before the rest loop below ended.
        transform.SetPosition(Vector3f(0.3f + 0.05f * (float)i, 0, 0));
        obstacle.UpdateState();
        EXPECT_TRUE(obstacle.IsMoving());
        EXPECT_EQ(2, obstacle.GetVersion());
    }
    // Four updates without motion reach 0.5 seconds, and the obstacle still counts as moving. Only
    // the fifth, after the loop, brings it to rest and raises the version, so that the new place
    // can be told from the old one.
    for (int rest = 1; rest <= 4; ++rest)
    {
        obstacle.UpdateState();
        EXPECT_TRUE(obstacle.IsMoving()) << rest;
        EXPECT_EQ(2, obstacle.GetVersion());
    }
    obstacle.UpdateState();
    EXPECT_FALSE(obstacle.IsMoving());
    EXPECT_EQ(3, obstacle.GetVersion());

    NavMeshObstacle& plain = Add<NavMeshObstacle>(NewObject("Plain"));
    // Without the stationary rule there is no moving state. Each step of 0.25 beats the threshold
    // of 0.2 and raises the version at once, from 2 to 4 over the loop.
    plain.m_CarveOnlyStationary = false;
    plain.m_MoveThreshold = 0.2f;
    plain.UpdateState();
    EXPECT_EQ(1, plain.GetVersion());
    for (int i = 1; i <= 3; ++i)
    {
        TransformOf(plain).SetPosition(Vector3f(0.25f * (float)i, 0, 0));
        plain.UpdateState();
        EXPECT_EQ(1 + i, plain.GetVersion());
        EXPECT_FALSE(plain.IsMoving());
    }
    // From 0.75 to 0.8 is only 0.05, measured from the last counted position, so the version stays
    // at 4.
    TransformOf(plain).SetPosition(Vector3f(0.8f, 0, 0));
    plain.UpdateState();
    EXPECT_EQ(4, plain.GetVersion());
}

TEST_F(NavMeshObstacleTest, TransformAndVelocityMessagesReachTheObstacle)
{
    NavMeshObstacle& obstacle = NewObstacle();
    // Taking a snapshot clears the change bits, which gives the checks below a known start.
    obstacle.SnapshotTransform();
    ASSERT_EQ(0, obstacle.GetChangeBits());
    Transform& transform = TransformOf(obstacle);
    transform.SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_TRUE(obstacle.GetChangeBits() & NavMeshObstacle::kChangedScale);
    EXPECT_FALSE(obstacle.GetChangeBits() & NavMeshObstacle::kChangedConfiguration);
    obstacle.SnapshotTransform();
    // Calls the handler directly with the transform's own flag, to check that it arrives as the
    // obstacle's flag and that no other bit comes with it.
    obstacle.OnTransformChanged(Transform::kChangedScale);
    EXPECT_EQ(NavMeshObstacle::kChangedScale, obstacle.GetChangeBits());
    transform.SetPosition(Vector3f(1, 0, 0));
    transform.SetRotation(EulerToQuaternion(Vector3f(0, 1, 0), math::kOrderZXY));
    // The bits pile up until the next snapshot: the scale bit from the direct call is still set
    // beside those of the move and the turn.
    EXPECT_EQ(NavMeshObstacle::kChangedScale | NavMeshObstacle::kChangedPosition | NavMeshObstacle::kChangedRotation,
              obstacle.GetChangeBits());
    Vector3f velocity(0.5f, 0, -2);
    MessageData data;
    // The message carries a pointer to the local vector, so that vector has to outlive the send.
    data.SetData(&velocity, kDidVelocityChange.parameterClassID);
    obstacle.GetGameObject().SendMessageAny(kDidVelocityChange, data);
    EXPECT_EQ(0.5f, obstacle.GetVelocity().x);
    EXPECT_EQ(-2.0f, obstacle.GetVelocity().z);
}

TEST_F(NavMeshObstacleTest, FittingRoundsTheRendererBoundsToMillimetres)
{
    NavMeshObstacle& obstacle = NewObstacle();
    // A renderer whose local bounds are only what the test sets (class 120).
    Renderer* renderer =
        static_cast<Renderer*>(Object::Produce(120, 0, kMemBaseObject, kCreateObjectDefault));
    renderer->Reset();
    obstacle.GetGameObject().AddComponentInternal(renderer);
    // The box is given as centre and half size. Rounded to thousandths, the centre (0.0004,
    // 2.0006, -0.0006) becomes (0, 2.001, -0.001).
    SetPlainRendererLocalBounds(*renderer, AABB(Vector3f(0.0004f, 2.0006f, -0.0006f), Vector3f(0.3f, 1.2f, 0.4f)));
    obstacle.m_Shape = kObstacleShapeCapsule;
    obstacle.FitExtents();
    EXPECT_NEAR(0.0f, obstacle.m_Center.x, 1e-6f);
    EXPECT_NEAR(2.001f, obstacle.m_Center.y, 1e-6f);
    EXPECT_NEAR(-0.001f, obstacle.m_Center.z, 1e-6f);
    // A capsule has one radius, so both x and z take the larger of 0.3 and 0.4. The box fitted
    // further down keeps the two apart.
    EXPECT_NEAR(0.4f, obstacle.m_Extents.x, 1e-6f);
    EXPECT_NEAR(1.2f, obstacle.m_Extents.y, 1e-6f);
    EXPECT_NEAR(0.4f, obstacle.m_Extents.z, 1e-6f);
    obstacle.SetShape(kObstacleShapeBox);
    EXPECT_NEAR(0.3f, obstacle.m_Extents.x, 1e-6f);
    EXPECT_NEAR(0.4f, obstacle.m_Extents.z, 1e-6f);
}

TEST_F(NavMeshObstacleTest, RotationCountsByAngleScaleAndSize)
{
    for (const float angle : { 0.09f, 0.11f })
    {
        NavMeshObstacle& obstacle = NewObstacle();
        obstacle.m_Extents = Vector3f(1, 1, 1);
        obstacle.m_MoveThreshold = 0.3f;
        // The snapshot fixes the unturned pose as the reference. The position does not change
        // afterwards, so HasMoved can only react to the turn.
        obstacle.SnapshotTransform();
        TransformOf(obstacle).SetRotation(EulerToQuaternion(Vector3f(0, angle, 0), math::kOrderZXY));
        // With half sizes of 1 and a distance threshold of 0.3, a turn of 0.09 radians is ignored
        // and one of 0.11 counts. The limit lies between the two.
        EXPECT_EQ(angle > 0.1f, obstacle.HasMoved(0.3f)) << angle;
    }
}

TEST_F(NavMeshObstacleTest, CarveDataHoldsTheRotatedHalfSizes)
{
    // The half sizes are those along the world axes after turning. A capsule with radius 0.5 and
    // half height 2, turned a quarter about z, lies along x and gives (2, 0.5, 0.5). The half
    // height already includes the rounded ends: upright it gives 2, not 2.5.
    struct Case
    {
        int shape;
        Vector3f extents, euler, half;
    };
    const Case cases[] = {
        { kObstacleShapeCapsule, Vector3f(0.5f, 2, 0.5f), Vector3f(0, 0, 0), Vector3f(0.5f, 2, 0.5f) },
        { kObstacleShapeCapsule, Vector3f(0.5f, 2, 0.5f), Vector3f(0, 0, kHalfPi), Vector3f(2, 0.5f, 0.5f) },
        { kObstacleShapeBox, Vector3f(1, 2, 3), Vector3f(0, kHalfPi, 0), Vector3f(3, 2, 1) },
    };
    for (const Case& c : cases)
    {
        NavMeshObstacle& obstacle = NewObstacle(Vector3f(1, 2, 3));
        obstacle.m_Shape = c.shape;
        obstacle.m_Extents = c.extents;
        TransformOf(obstacle).SetRotation(EulerToQuaternion(c.euler, math::kOrderZXY));
        NavMeshCarveData data;
        obstacle.GetCarveData(data);
        EXPECT_EQ(c.shape, data.m_Shape);
        EXPECT_NEAR(1.0f, data.m_Position.x, 1e-5f);
        for (int i = 0; i < 3; ++i)
        {
            // Both sides are measured from the position, so the bounds must be centred on it as
            // well as have the right size.
            EXPECT_NEAR(c.half[i], data.m_Position[i] - data.m_Bounds.m_Min[i], 1e-4f) << c.shape << " axis " << i;
            EXPECT_NEAR(c.half[i], data.m_Bounds.m_Max[i] - data.m_Position[i], 1e-4f) << c.shape << " axis " << i;
        }
    }
}

TEST_F(NavMeshObstacleTest, CrowdObstaclesFollowTheTransformUnlessCarvingAtRest)
{
    LoadMap(kNavOpenRoom);
    NavMeshObstacle& box = NewObstacle(Vector3f(2, 0, 2));
    NavMeshObstacle& cylinder = NewObstacle(Vector3f(5, 0, 5));
    cylinder.m_Shape = kObstacleShapeCapsule;
    NavMeshObstacle& carving = NewObstacle(Vector3f(6, 0, 2));
    // Carving without the stationary rule means this obstacle is never in the moving state, so it
    // is left to the mesh and gets no crowd obstacle.
    carving.m_Carve = true;
    carving.m_CarveOnlyStationary = false;
    box.SetVelocity(Vector3f(1, 0, 0));
    TransformOf(box).SetLocalScale(Vector3f(2, 1, 1));
    manager->UpdateNavMeshObstacles();
    const auto& entries = manager->GetObstacles();
    // The entries follow the order of creation, and the indexes below rely on that: 0 is the box,
    // 1 the cylinder and 2 the carving obstacle.
    ASSERT_EQ(3u, entries.size());
    dtCrowd* crowd = manager->GetCrowdSystem();
    ASSERT_NE(-1, entries[0].crowdHandle);
    ASSERT_NE(-1, entries[1].crowdHandle);
    EXPECT_EQ(-1, entries[2].crowdHandle);
    const dtCrowdObstacle* boxObstacle = crowd->GetObstacle(entries[0].crowdHandle);
    EXPECT_EQ((unsigned)DT_CROWD_OBSTACLE_BOX, boxObstacle->shape);
    EXPECT_EQ(2.0f, boxObstacle->position[0]);
    EXPECT_EQ(1.0f, boxObstacle->velocity[0]);
    // The default half size of 0.5 times the scale of 2 on x.
    EXPECT_EQ(1.0f, boxObstacle->extents[0]);
    EXPECT_EQ((unsigned)DT_CROWD_OBSTACLE_CYLINDER, crowd->GetObstacle(entries[1].crowdHandle)->shape);
    TransformOf(box).SetPosition(Vector3f(3, 0, 2));
    manager->UpdateNavMeshObstacles();
    EXPECT_EQ(3.0f, crowd->GetObstacle(entries[0].crowdHandle)->position[0]);
    // A non-finite velocity leaves the crowd.
    const int boxHandle = entries[0].crowdHandle;
    box.SetVelocity(Vector3f(std::numeric_limits<float>::quiet_NaN(), 0, 0));
    manager->UpdateNavMeshObstacles();
    EXPECT_EQ(-1, manager->GetObstacles()[0].crowdHandle);
    EXPECT_FALSE(crowd->IsValidObstacle(boxHandle));
    // Dropping the box must not disturb its neighbour, whose handle stays valid.
    EXPECT_TRUE(crowd->IsValidObstacle(manager->GetObstacles()[1].crowdHandle));
}
} // namespace

TEST_F(NavMeshObstacleTest, GameObjectWhoseStoredListWasLostGivesADetachedObstacle)
{
    // The game object read through a stored tree whose component list has
    // another name: it lists nothing, while its obstacle, read from its own
    // data, still names it.
    NavMeshObstacle& stored = NewObstacle(Vector3f(1, 2, 3));
    Orvel::GameObject& storedObject = stored.GetGameObject();
    // The bytes keep the component list; only its name in the tree changes below. The safe read
    // finds no field of that name, and so leaves the list empty.
    const std::vector<uint8_t> bytes = WriteObject(storedObject);
    TypeTree tree = GenerateTypeTree(storedObject);
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        if (strcmp(child.Name(), "m_Component") == 0)
            tree.AssignNameString(child, "m_Cnmponent");
    Orvel::GameObject& read = *static_cast<Orvel::GameObject*>(Produce(Orvel::GameObject::GetClassIDStatic()));
    ReadObjectSafe(tree, bytes, read);
    ASSERT_EQ(0, read.GetComponentCount());
    NavMeshObstacle& obstacle = Loose();
    // The link goes one way: the obstacle names the game object, which does not list the obstacle
    // or a transform.
    obstacle.SetGameObjectInternal(&read);

    // It stands where an obstacle without a game object does.
    obstacle.UpdateState();
    // The origin, although the stored obstacle stood at (1, 2, 3): without a transform there is no
    // position to read.
    EXPECT_EQ(Vector3f(0, 0, 0), obstacle.GetWorldCenter());
    NavMeshCarveData carve;
    obstacle.GetCarveData(carve);
    EXPECT_EQ(Vector3f(0, 0, 0), carve.m_Position);
    // At a threshold of 0 the slightest motion would count, so the missing transform must read as
    // standing still.
    EXPECT_FALSE(obstacle.HasMoved(0.0f));
    // Undoes the one-sided link, so the obstacle no longer names an object that does not list it.
    obstacle.SetGameObjectInternal(nullptr);
}
