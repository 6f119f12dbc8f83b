/*
 * Checks what a camera's stereo render asks of the current VR device, by installing a device that
 * writes down the calls it receives and comparing that log. The fixture makes the recorder the
 * global device for the length of a test, so RenderStereo reaches it without being handed one.
 * Queries are logged and then answered by the stereo base class, while target switches and
 * end-of-eye calls are only logged. The log is not cleared between renders, so each test renders
 * at most once and its counts belong to that one render.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/Rendering/Tests/CameraTestSupport.h"
#include "Runtime/VR/VRDevices.h"

#include <string>
#include <vector>

namespace
{
/// A split-like device that records what a stereo render asks of it.
class StereoRecordingVRDevice : public VRDeviceStereo
{
public:
    // The base class reports itself disabled when the window is not stereoscopic. Answering from
    // the plain flag lets the recorder take part in such a window too.
    bool GetEnabled() const override { return m_Enabled; }
    void SetActiveCameraPreRender(Camera* camera) override
    {
        calls.push_back("SetActiveCameraPreRender");
        VRDeviceStereo::SetActiveCameraPreRender(camera);
    }
    void GetCullingParameters(Matrix4x4f& view, Matrix4x4f& projection, float& separation) const override
    {
        calls.push_back("GetCullingParameters");
        VRDeviceStereo::GetCullingParameters(view, projection, separation);
    }
    Matrix4x4f GetViewMatrix(int eye) const override
    {
        calls.push_back("GetViewMatrix " + std::to_string(eye));
        return VRDeviceStereo::GetViewMatrix(eye);
    }
    // This call and the two below are not passed on to the base: only their order matters here,
    // and no eye buffer is selected.
    void SetStereoRenderTarget(int eye) override { calls.push_back("SetStereoRenderTarget " + std::to_string(eye)); }
    void EndEye(int eye) override { calls.push_back("EndEye " + std::to_string(eye)); }
    void PostRender() override { calls.push_back("PostRender"); }

    // Compares whole strings, so the eye number is part of the name: "EndEye 0" does not count
    // "EndEye 1", and "GetViewMatrix" alone would count nothing.
    int Count(const std::string& call) const
    {
        int count = 0;
        for (const std::string& c : calls)
            count += c == call ? 1 : 0;
        return count;
    }
    /// The calls without the matrix queries, which Render may repeat.
    std::vector<std::string> Sequence() const
    {
        std::vector<std::string> sequence;
        for (const std::string& c : calls)
        {
            // 13 is the length of "GetViewMatrix", so the entries of both eyes are dropped
            // whatever number follows.
            if (c.compare(0, 13, "GetViewMatrix") != 0)
                sequence.push_back(c);
        }
        return sequence;
    }

    // Mutable because the const queries add to the log as well.
    mutable std::vector<std::string> calls;
};

class StereoRenderTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        SetIVRDevice(&stereo);
    }
    void TearDown() override
    {
        // The recorder is a member of the fixture, so the global pointer has to be cleared before
        // the fixture goes away.
        SetIVRDevice(nullptr);
        CameraTest::TearDown();
    }
    ScopedJobQueue queue{0};
    StereoRecordingVRDevice stereo;
};

TEST_F(StereoRenderTest, EyeRangeFollowsTheTargetEyeAndMirrorMode)
{
    Camera& camera = NewCamera();
    // The target eye works as a bit mask, 1 for eye 0 and 2 for eye 1, and the range is half open.
    // Mask 2 gives [1, 2), mask 0 gives the empty [1, 1), and mirror mode gives [0, 1) even when
    // only eye 1 is targeted.
    const struct
    {
        int targetEye;
        bool mirror;
        int begin;
        int end;
    } cases[] = {{3, false, 0, 2}, {1, false, 0, 1}, {2, false, 1, 2}, {0, false, 1, 1}, {3, true, 0, 1}, {2, true, 0, 1}};
    for (const auto& c : cases)
    {
        camera.SetTargetEye(c.targetEye);
        camera.SetStereoMirrorMode(c.mirror);
        EXPECT_EQ(c.begin, camera.GetStereoEyeBegin()) << c.targetEye << c.mirror;
        EXPECT_EQ(c.end, camera.GetStereoEyeEnd()) << c.targetEye << c.mirror;
    }
}

TEST_F(StereoRenderTest, BothEyesShareOneCullAndTheDeviceHearsTheCallsInOrder)
{
    Camera& camera = NewCamera();
    camera.SetTargetEye(3);
    camera.RenderStereo(2);
    // The shared culling query comes once, ahead of both eyes. After eye 1 the target goes back to
    // eye 0, and only then does PostRender run.
    const std::vector<std::string> expected = {"SetActiveCameraPreRender", "GetCullingParameters",
                                               "SetStereoRenderTarget 0", "EndEye 0",
                                               "SetStereoRenderTarget 1", "EndEye 1",
                                               "SetStereoRenderTarget 0", "PostRender"};
    EXPECT_EQ(expected, stereo.Sequence());
}

TEST_F(StereoRenderTest, RightEyeOnlyCullsPerEye)
{
    Camera& camera = NewCamera();
    camera.SetTargetEye(2);
    camera.RenderStereo(2);
    // With a single eye there is no shared volume to ask for; the view matrix of eye 1 is used
    // instead. It may be queried more than once, hence the lower bound below.
    EXPECT_EQ(0, stereo.Count("GetCullingParameters"));
    EXPECT_EQ(0, stereo.Count("EndEye 0"));
    EXPECT_EQ(1, stereo.Count("EndEye 1"));
    EXPECT_GE(stereo.Count("GetViewMatrix 1"), 1);
    EXPECT_EQ(0, stereo.Count("GetViewMatrix 0"));
}

TEST_F(StereoRenderTest, MirrorModeRendersTheLeftEyeOnceWithTheSharedCull)
{
    Camera& camera = NewCamera();
    camera.SetTargetEye(3);
    camera.SetStereoMirrorMode(true);
    camera.RenderStereo(2);
    // Both eyes are targeted, so the cull is still the shared one, but the eye range shrinks to
    // [0, 1) and eye 1 is never finished.
    EXPECT_EQ(1, stereo.Count("GetCullingParameters"));
    EXPECT_EQ(1, stereo.Count("EndEye 0"));
    EXPECT_EQ(0, stereo.Count("EndEye 1"));
}

TEST_F(StereoRenderTest, ScriptedViewMatricesForcePerEyeCullingAndAreNotReplaced)
{
    Camera& camera = NewCamera();
    camera.SetTargetEye(3);
    Matrix4x4f left, right;
    // Opposite shifts keep the two eyes' matrices apart, so a mix-up would show in the sign.
    left.SetTranslate(Vector3f(1, 0, 0));
    right.SetTranslate(Vector3f(-1, 0, 0));
    camera.SetStereoViewMatrices(left, right);
    camera.RenderStereo(2);
    EXPECT_EQ(0, stereo.Count("GetCullingParameters"));
    EXPECT_EQ(0, stereo.Count("GetViewMatrix 0") + stereo.Count("GetViewMatrix 1"));
    EXPECT_EQ(1, stereo.Count("EndEye 0"));
    EXPECT_EQ(1, stereo.Count("EndEye 1"));
    // Element (0, 3) is the x translation: still the 1 set for the left eye, so the render did not
    // overwrite it.
    EXPECT_FLOAT_EQ(1.0f, camera.GetStereoViewMatrix(static_cast<StereoscopicEye>(0)).Get(0, 3));
}

TEST_F(StereoRenderTest, CameraMatricesAreItsOwnAgainAfterTheRender)
{
    Camera& camera = NewCamera(Vector3f(0, 1, 2));
    camera.SetTargetEye(3);
    camera.SetStereoSeparation(0.5f);
    // Copies rather than references, so the comparison below is with the values from before the
    // render.
    const Matrix4x4f view = camera.GetWorldToCameraMatrix();
    const Matrix4x4f projection = camera.GetProjectionMatrix();
    camera.RenderStereo(2);
    for (int i = 0; i < 16; ++i)
    {
        // Walks all 16 elements with i % 4 as the row and i / 4 as the column: i = 13 reads row 1,
        // column 3.
        EXPECT_FLOAT_EQ(view.Get(i % 4, i / 4), camera.GetWorldToCameraMatrix().Get(i % 4, i / 4)) << i;
        EXPECT_FLOAT_EQ(projection.Get(i % 4, i / 4), camera.GetProjectionMatrix().Get(i % 4, i / 4)) << i;
    }
    // Implicit again: a new field of view changes the projection.
    camera.SetFov(30.0f);
    // Element (1, 1) depends on the field of view. A projection left explicitly set by the render
    // would ignore SetFov and stay equal.
    EXPECT_NE(projection.Get(1, 1), camera.GetProjectionMatrix().Get(1, 1));
}

TEST_F(StereoRenderTest, WithoutADeviceNothingIsRendered)
{
    // The recorder still exists but is no longer installed, so its empty log shows that the render
    // stopped before reaching any device.
    SetIVRDevice(nullptr);
    Camera& camera = NewCamera();
    camera.RenderStereo(2);
    EXPECT_TRUE(stereo.calls.empty());
    EXPECT_FALSE(camera.GetStereoEnabled());
}
} // namespace
