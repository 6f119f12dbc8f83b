/*
 * Checks how VRInput combines tracked node poses with the poses Transforms had before tracking
 * drove them. A test scripts a node with SetNode, may record a Transform with
 * InsertReferenceTransformIfNecessary, and then compares the local pose, view matrix or eye
 * separation it reads back. Recording has to come before the Transform is moved, since the record
 * keeps the pose found at that moment.
 */
#include <gtest/gtest.h>

#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/VR/Tests/VRTestSupport.h"

#include <cmath>

namespace
{
void ExpectNearVector(const Vector3f& expected, const Vector3f& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-5f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-5f) << what;
}

void ExpectNearRotation(const Quaternionf& expected, const Quaternionf& actual, const char* what)
{
    // q and -q are the same rotation.
    const float dot = expected.x * actual.x + expected.y * actual.y + expected.z * actual.z + expected.w * actual.w;
    // For unit quaternions the dot product is the cosine of half the angle between them, so a
    // tolerance of 1e-5 accepts rotations up to about half a degree apart.
    EXPECT_NEAR(1.0f, std::fabs(dot), 1e-5f) << what;
}

Quaternionf YawQuaternion(float degrees)
{
    // Half the angle in radians: 90 degrees gives 0.7854, so y and w both come out as 0.7071.
    const float half = degrees * 3.14159265f / 360.0f;
    return Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half));
}

class VRInputTest : public GameObjectTest
{
protected:
    Transform& NewAuthoredTransform(const Vector3f& position, const Quaternionf& rotation)
    {
        Transform& t = NewGameObject("Head").GetComponentTransform();
        t.SetLocalPosition(position);
        t.SetLocalRotation(rotation);
        return t;
    }
};

TEST_F(VRInputTest, NodesOutsideTheTableHaveNoPose)
{
    ScriptedVRInput input;
    input.SetNode(kVRNodeHead, Vector3f(1, 2, 3), YawQuaternion(30));
    // These values lie past the node table and have to yield zero and identity. The head is set
    // beforehand so that a pose leaking from its entry would show.
    for (int node : {4, 7, 1000})
    {
        ExpectNearVector(Vector3f(0, 0, 0), input.GetLocalPosition(static_cast<VRNode>(node), PPtr<Transform>()), "position");
        ExpectNearRotation(Quaternionf::identity(), input.GetLocalRotation(static_cast<VRNode>(node), PPtr<Transform>()),
                           "rotation");
    }
    // Without a Transform the raw pose comes back.
    ExpectNearVector(Vector3f(1, 2, 3), input.GetLocalPosition(kVRNodeHead, PPtr<Transform>()), "raw position");
}

TEST_F(VRInputTest, HeadMotionIsAppliedOnTopOfTheAuthoredPose)
{
    const Vector3f authoredPosition(2, 0, 5);
    const Quaternionf authoredRotation = YawQuaternion(90);
    Transform& t = NewAuthoredTransform(authoredPosition, authoredRotation);
    ScriptedVRInput input;
    input.InsertReferenceTransformIfNecessary(&t);

    // A head at the origin adds nothing, so the authored pose comes back as it was recorded.
    input.SetNode(kVRNodeHead, Vector3f(0, 0, 0));
    ExpectNearVector(authoredPosition, input.GetLocalPosition(kVRNodeHead, &t), "still head");
    ExpectNearRotation(authoredRotation, input.GetLocalRotation(kVRNodeHead, &t), "still head");

    // Turned by the authored yaw of 90 degrees, +x becomes -z and +z becomes +x.
    input.SetNode(kVRNodeHead, Vector3f(0.1f, 1.6f, -0.2f));
    // The head offset (0.1, 1.6, -0.2) turns into (-0.2, 1.6, -0.1), and adding (2, 0, 5) gives
    // (1.8, 1.6, 4.9).
    ExpectNearVector(Vector3f(2 - 0.2f, 1.6f, 5 - 0.1f), input.GetLocalPosition(kVRNodeHead, &t), "moved head");

    // A second insertion keeps the first reference.
    t.SetLocalPosition(Vector3f(9, 9, 9));
    // Replacing the record here would take (9, 9, 9), a pose set after the first insertion, and
    // the authored one would be lost.
    input.InsertReferenceTransformIfNecessary(&t);
    EXPECT_EQ(1u, input.GetReferenceTransformCount());
    ExpectNearVector(authoredPosition, input.GetReferenceTransform(&t).m_Position, "kept reference");
}

TEST_F(VRInputTest, ResetPutsDrivenTransformsBackAndForgetsThem)
{
    Transform& t = NewAuthoredTransform(Vector3f(1, 2, 3), YawQuaternion(45));
    ScriptedVRInput input;
    input.InsertReferenceTransformIfNecessary(&t);
    t.SetLocalPosition(Vector3f(7, 7, 7));
    t.SetLocalRotation(YawQuaternion(10));
    // A head pose other than zero is needed to show that the reset clears the nodes as well as the
    // records.
    input.SetNode(kVRNodeHead, Vector3f(1, 0, 0));

    input.ResetAllReferenceTransforms();
    ExpectNearVector(Vector3f(1, 2, 3), t.GetLocalPosition(), "restored position");
    ExpectNearRotation(YawQuaternion(45), t.GetLocalRotation(), "restored rotation");
    EXPECT_EQ(0u, input.GetReferenceTransformCount());
    ExpectNearVector(Vector3f(0, 0, 0), input.GetLocalPosition(kVRNodeHead, PPtr<Transform>()), "cleared node");

    // The next drive records the pose the Transform has now.
    t.SetLocalPosition(Vector3f(4, 5, 6));
    input.InsertReferenceTransformIfNecessary(&t);
    ExpectNearVector(Vector3f(4, 5, 6), input.GetReferenceTransform(&t).m_Position, "new reference");
}

TEST_F(VRInputTest, DestroyedTransformIsSkippedByEveryOperation)
{
    ScriptedVRInput input;
    PPtr<Transform> missing;
    // The test creates no object for this ID, so the pointer is set but resolves to nothing, as it
    // would after a destroy.
    missing.SetInstanceID(987654);
    input.SetNode(kVRNodeHead, Vector3f(1, 1, 1));
    input.InsertReferenceTransformIfNecessary(missing);
    EXPECT_EQ(0u, input.GetReferenceTransformCount());
    ExpectNearVector(Vector3f(1, 1, 1), input.GetLocalPosition(kVRNodeHead, missing), "raw pose");
    // Nothing was recorded, so the reset has no Transform to restore and must simply return.
    input.ResetAllReferenceTransforms();
}

TEST_F(VRInputTest, ViewMatrixOfAnUnparentedTransformWithoutRecordIsTheFlip)
{
    Transform& t = NewAuthoredTransform(Vector3f(0, 0, 0), Quaternionf::identity());
    ScriptedVRInput input;
    const Matrix4x4f m = input.GetWorldToCameraMatrix(kVRNodeCenterEye, &t);
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            // The expected diagonal is 1, 1, -1, 1: the view looks down negative z, so the z row
            // alone changes sign.
            const float expected = row != column ? 0.0f : (row == 2 ? -1.0f : 1.0f);
            EXPECT_FLOAT_EQ(expected, m.Get(row, column)) << row << "," << column;
        }
    }
    // A node away from the origin moves the world the other way.
    input.SetNode(kVRNodeCenterEye, Vector3f(1, 2, 3));
    const Matrix4x4f moved = input.GetWorldToCameraMatrix(kVRNodeCenterEye, &t);
    EXPECT_FLOAT_EQ(-1.0f, moved.Get(0, 3));
    EXPECT_FLOAT_EQ(-2.0f, moved.Get(1, 3));
    // Undoing the node's offset gives (-1, -2, -3), and the z flip turns the last part into 3.
    EXPECT_FLOAT_EQ(3.0f, moved.Get(2, 3));
}

TEST_F(VRInputTest, EyeSeparationIsTheDistanceAlongEachEyesOwnX)
{
    // The last row has the eyes swapped and still expects 0.064, so the separation is a magnitude
    // without a sign.
    const struct
    {
        float left;
        float right;
        float yaw;
        float expected;
    } cases[] = {{-0.031f, 0.031f, 0.0f, 0.062f}, {-0.032f, 0.032f, 0.0f, 0.064f}, {0.032f, -0.032f, 0.0f, 0.064f}};
    for (const auto& c : cases)
    {
        ScriptedVRInput input;
        input.SetNode(kVRNodeLeftEye, Vector3f(c.left, 0, 0), YawQuaternion(c.yaw));
        input.SetNode(kVRNodeRightEye, Vector3f(c.right, 0, 0), YawQuaternion(c.yaw));
        EXPECT_NEAR(c.expected, input.GetEyeSeparation(), 1e-6f);
    }
    // Eyes turned 90 degrees about y: their offset lies along the turned x axis.
    ScriptedVRInput turned;
    // With this turn the eyes' x axis points along -z: the left eye lies at -0.03 on it and the
    // right eye at 0.03, which makes 0.06.
    turned.SetNode(kVRNodeLeftEye, Vector3f(0, 0, 0.03f), YawQuaternion(90));
    turned.SetNode(kVRNodeRightEye, Vector3f(0, 0, -0.03f), YawQuaternion(90));
    EXPECT_NEAR(0.06f, turned.GetEyeSeparation(), 1e-5f);
}
} // namespace
