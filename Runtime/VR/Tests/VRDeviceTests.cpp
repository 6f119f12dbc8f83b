/*
 * Checks the behaviour the device base class provides, which is enabling, render scale, device
 * view, play mode and head tracking, and then what the null, stereo and split devices do
 * differently. The base is exercised through a minimal subclass whose presence can be switched and
 * which counts scale updates. The fixture installs an environment with VR support on, because
 * enabling is refused without it. Tracking tests also make their device the global one and give it
 * a scripted input, whose head position they set before driving an update.
 */
#include <gtest/gtest.h>

#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Tests/CameraTestSupport.h"
#include "Runtime/VR/Tests/VRTestSupport.h"
#include "Runtime/VR/VRDevices.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
const char* const kDeviceNotSupported =
    "Virtual Reality is not supported in this project. Enable Virtual Reality Supported in Player Settings.";

/// A base device with tracking that counts the updates it reacts to.
class CountingVRDevice : public VRDevice
{
public:
    // Without an input the device has no poses to apply; the tests that move a head pass one in.
    explicit CountingVRDevice(VRInput* input = nullptr) : VRDevice(input) {}
    void SetStereoRenderTarget(int) override {}
    Matrix4x4f GetViewMatrix(int) const override { return Matrix4x4f(); }
    Matrix4x4f GetProjectionMatrix(int) const override { return Matrix4x4f(); }
    void GetCullingParameters(Matrix4x4f&, Matrix4x4f&, float&) const override {}
    // Any real type would do, but the default-answers test relies on this one: the base derives
    // the device name "split" from it.
    VRDeviceType GetDeviceType() const override { return kVRDeviceSplit; }
    bool GetDevicePresent() const override { return present; }
    void OnRenderScaleUpdated() override { ++renderScaleUpdates; }
    // Runs one input and camera update on demand, so that a test controls exactly when tracked
    // poses reach the cameras.
    void Drive() { UpdateInputAndCameraTransforms(1); }

    bool present = true;
    int renderScaleUpdates = 0;
};

class VRDeviceTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        ScriptedVRStartup startup;
        startup.supported = true;
        ScriptedVRStartup::Install(startup);
    }
    void TearDown() override
    {
        SetIVRDevice(nullptr);
        SetVRStartupEnvironment(nullptr);
        CameraTest::TearDown();
    }
    int CountCalls(const char* name) const
    {
        // Searches the log of the inherited device, not of the VR device under test. The log keeps
        // growing during a test, so the result is a running total.
        return static_cast<int>(std::count(device.calls.begin(), device.calls.end(), std::string(name)));
    }
};

TEST_F(VRDeviceTest, BaseAnswersWithoutAHeadset)
{
    CountingVRDevice vrDevice;
    EXPECT_TRUE(vrDevice.GetEnabled());
    EXPECT_TRUE(vrDevice.GetShowDeviceView());
    EXPECT_FLOAT_EQ(1.0f, vrDevice.GetRenderScale());
    EXPECT_FALSE(vrDevice.GetInPlayMode());
    EXPECT_FLOAT_EQ(0.064f, vrDevice.GetStereoSeparation());
    EXPECT_FLOAT_EQ(60.0f, vrDevice.GetFieldOfView());
    EXPECT_FLOAT_EQ(1.0f, vrDevice.GetAspect());
    EXPECT_TRUE(vrDevice.GetForceRunInbackground());
    EXPECT_TRUE(vrDevice.GetApplicationHasVRFocus());
    EXPECT_FALSE(vrDevice.ShouldQuit());
    EXPECT_EQ(nullptr, vrDevice.GetNativePtr());
    EXPECT_EQ("split", vrDevice.GetDeviceName());
    EXPECT_EQ("", vrDevice.GetDeviceModel());
    // Follows from two defaults: the base starts enabled and the subclass starts present.
    EXPECT_TRUE(vrDevice.GetActive());
}

TEST_F(VRDeviceTest, DisabledDeviceIsInactiveWhateverPresenceSays)
{
    CountingVRDevice vrDevice;
    // Active means enabled and present together; the rows are the full truth table.
    const struct
    {
        bool enabled;
        bool present;
        bool active;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const auto& c : cases)
    {
        vrDevice.SetEnabled(c.enabled);
        vrDevice.present = c.present;
        EXPECT_EQ(c.active, vrDevice.GetActive()) << c.enabled << c.present;
    }
}

TEST_F(VRDeviceTest, RenderScaleChangesWithinTheToleranceCallNothing)
{
    CountingVRDevice vrDevice;
    // The updates column is a running total. 1.0000005 differs from 1 by about 5e-7 and is
    // ignored. NaN must be ignored too: comparisons with it are false, so the scale may change
    // only when the difference is found to be greater than the tolerance. The second 1.5 leaves
    // the total at 1, and 0.5 raises it to 2.
    const struct
    {
        float value;
        int updates;
        float after;
    } steps[] = {{1.0000005f, 0, 1.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 0, 1.0f},
                 {1.5f, 1, 1.5f},
                 {1.5f, 1, 1.5f},
                 {0.5f, 2, 0.5f}};
    for (const auto& step : steps)
    {
        vrDevice.SetRenderScale(step.value);
        EXPECT_EQ(step.updates, vrDevice.renderScaleUpdates) << step.value;
        EXPECT_FLOAT_EQ(step.after, vrDevice.GetRenderScale()) << step.value;
    }
}

TEST_F(VRDeviceTest, HidingTheDeviceViewClearsOnceAtTheNextFrame)
{
    CountingVRDevice vrDevice;
    vrDevice.BeginFrame();
    EXPECT_EQ(0, CountCalls("Clear"));
    vrDevice.SetShowDeviceView(false);
    // Hiding the view only requests a clear; nothing is drawn outside a frame.
    EXPECT_EQ(0, CountCalls("Clear"));
    vrDevice.BeginFrame();
    // A second frame on purpose: the first one uses up the pending clear, and this one must find
    // none left.
    vrDevice.BeginFrame();
    EXPECT_EQ(1, CountCalls("Clear"));
    // Showing it again clears nothing.
    vrDevice.SetShowDeviceView(true);
    vrDevice.BeginFrame();
    EXPECT_EQ(1, CountCalls("Clear"));
}

TEST_F(VRDeviceTest, EnablingIsRefusedWithoutSupportButDisablingIsAccepted)
{
    // Replaces the environment from SetUp with a default one, in which VR is not supported.
    ScriptedVRStartup::Install(ScriptedVRStartup());
    CountingVRDevice vrDevice;
    LogCapture log;
    // The device starts enabled, so it has to be switched off first; otherwise a refused request
    // to enable it could not be told from an accepted one.
    vrDevice.SetEnabled(false);
    EXPECT_FALSE(vrDevice.GetEnabled());
    EXPECT_EQ(0, log.Count(kDeviceNotSupported));
    vrDevice.SetEnabled(true);
    EXPECT_FALSE(vrDevice.GetEnabled());
    EXPECT_EQ(1, log.Count(kDeviceNotSupported));
}

TEST_F(VRDeviceTest, PlayModeShowsTheViewResetsTheScaleAndThePoses)
{
    ScriptedVRInput* input = ORVEL_NEW(ScriptedVRInput, kMemVR)();
    CountingVRDevice vrDevice(input);
    SetIVRDevice(&vrDevice);
    Camera& camera = NewCamera(Vector3f(0, 1, 0));
    Transform& t = camera.GetGameObject().GetComponentTransform();
    // Differs from the camera's start of (0, 1, 0) in z, so z tells whether the camera is at its
    // tracked pose (1) or its own (0).
    input->positions[kVRNodeHead] = Vector3f(0, 0, 1);
    vrDevice.Drive();
    EXPECT_FLOAT_EQ(1.0f, t.GetLocalPosition().z);

    vrDevice.SetShowDeviceView(false);
    vrDevice.SetRenderScale(2.0f);
    // Entering play mode has to undo both changes above and also put the camera back where it was
    // before tracking moved it.
    vrDevice.EnterPlayMode();
    EXPECT_TRUE(vrDevice.GetInPlayMode());
    EXPECT_TRUE(vrDevice.GetShowDeviceView());
    EXPECT_FLOAT_EQ(1.0f, vrDevice.GetRenderScale());
    EXPECT_FLOAT_EQ(0.0f, t.GetLocalPosition().z);

    // Moves the camera to the head pose again, so that leaving play mode has something to reset.
    vrDevice.Drive();
    vrDevice.ExitPlayMode();
    EXPECT_FALSE(vrDevice.GetInPlayMode());
    EXPECT_FLOAT_EQ(0.0f, t.GetLocalPosition().z);
}

TEST_F(VRDeviceTest, HeadTrackingDrivesOnlyCamerasThatTargetAnEyeWithImplicitViews)
{
    ScriptedVRInput* input = ORVEL_NEW(ScriptedVRInput, kMemVR)();
    CountingVRDevice vrDevice(input);
    SetIVRDevice(&vrDevice);
    Camera& driven = NewCamera(Vector3f(0, 0, 0));
    Camera& noEye = NewCamera(Vector3f(5, 0, 0));
    // A target eye mask of 0 takes the camera out of stereo rendering, and with that out of head
    // tracking.
    noEye.SetTargetEye(0);
    Camera& scripted = NewCamera(Vector3f(9, 0, 0));
    // Having view matrices set by script is what excludes this camera; their values play no part.
    scripted.SetStereoViewMatrices(Matrix4x4f(), Matrix4x4f());
    input->positions[kVRNodeHead] = Vector3f(0.1f, 1.6f, -0.2f);
    vrDevice.Drive();
    EXPECT_NEAR(1.6f, driven.GetGameObject().GetComponentTransform().GetLocalPosition().y, 1e-5f);
    // The undriven cameras start at x = 5 and x = 9, far from the head's (0.1, 1.6, -0.2), so an
    // unwanted update would show in both x and y.
    EXPECT_FLOAT_EQ(5.0f, noEye.GetGameObject().GetComponentTransform().GetLocalPosition().x);
    EXPECT_FLOAT_EQ(0.0f, noEye.GetGameObject().GetComponentTransform().GetLocalPosition().y);
    EXPECT_FLOAT_EQ(9.0f, scripted.GetGameObject().GetComponentTransform().GetLocalPosition().x);
    EXPECT_FLOAT_EQ(0.0f, scripted.GetGameObject().GetComponentTransform().GetLocalPosition().y);

    // Disabling resets every driven camera to the pose it had before.
    vrDevice.SetEnabled(false);
    EXPECT_FLOAT_EQ(0.0f, driven.GetGameObject().GetComponentTransform().GetLocalPosition().y);
    // An inactive device drives nothing.
    vrDevice.Drive();
    // The scripted head is still at a height of 1.6, so a zero here means that the update was
    // skipped, not that it applied a zero pose.
    EXPECT_FLOAT_EQ(0.0f, driven.GetGameObject().GetComponentTransform().GetLocalPosition().y);
}

TEST_F(VRDeviceTest, NullDeviceIsNeverActive)
{
    VRDeviceNull nullDevice;
    // The null device turns round several answers of the base, which by default is enabled and
    // asks to keep running in the background.
    EXPECT_FALSE(nullDevice.GetEnabled());
    EXPECT_FALSE(nullDevice.GetActive());
    EXPECT_FALSE(nullDevice.GetDevicePresent());
    EXPECT_FALSE(nullDevice.GetForceRunInbackground());
    EXPECT_FALSE(nullDevice.GetShowVRSplashScreen());
    EXPECT_EQ(kVRDeviceNone, nullDevice.GetDeviceType());
    EXPECT_EQ("none", nullDevice.GetDeviceName());
}

TEST_F(VRDeviceTest, StereoEyesAreOffsetByHalfTheSeparation)
{
    VRDeviceStereo stereo;
    Camera& camera = NewCamera(Vector3f(1, 2, 3));
    camera.SetStereoSeparation(0.05f);
    stereo.SetActiveCameraPreRender(&camera);
    const Matrix4x4f& view = camera.GetWorldToCameraMatrix();
    // Moving an eye to the left moves the world to the right in its view, so eye 0 gets plus half
    // the separation and eye 1 minus half. The unrotated camera at x = 1 has a view translation of
    // -1 in x, which gives -0.975 and -1.025.
    EXPECT_NEAR(view.Get(0, 3) + 0.025f, stereo.GetViewMatrix(0).Get(0, 3), 1e-6f);
    EXPECT_NEAR(view.Get(0, 3) - 0.025f, stereo.GetViewMatrix(1).Get(0, 3), 1e-6f);
    EXPECT_FLOAT_EQ(view.Get(1, 3), stereo.GetViewMatrix(1).Get(1, 3));
    // The eyes differ only in the sideways shift; both use the camera's own projection.
    EXPECT_FLOAT_EQ(camera.GetProjectionMatrix().Get(0, 0), stereo.GetProjectionMatrix(1).Get(0, 0));
    // This platform's window is not stereoscopic: the device is inactive.
    EXPECT_FALSE(stereo.GetEnabled());
    EXPECT_FALSE(stereo.GetActive());
}

TEST_F(VRDeviceTest, StereoCullingMovesTheViewBackToSeeBothEyes)
{
    VRDeviceStereo stereo;
    Camera& camera = NewCamera();
    camera.SetStereoSeparation(0.064f);
    stereo.SetActiveCameraPreRender(&camera);
    Matrix4x4f view, projection;
    float separation = 0.0f;
    stereo.GetCullingParameters(view, projection, separation);
    // The distance to step back so that one view volume holds both eyes: at d in front of the
    // moved point, the half height d * tan(fov / 2) equals half the separation, 0.032. The factor
    // pi / 360 halves the angle and turns degrees into radians. For a field of view of 60 degrees,
    // d is about 0.055.
    const float d = 0.032f / std::tan(camera.GetFov() * 3.14159265f / 360.0f);
    ASSERT_GT(d, 0.0f) << "backs off";
    EXPECT_FLOAT_EQ(-0.064f, separation);
    // View space looks along negative z, so stepping back lowers the z translation by d.
    EXPECT_NEAR(camera.GetWorldToCameraMatrix().Get(2, 3) - d, view.Get(2, 3), 1e-6f);
    Matrix4x4f expected;
    // Near and far both grow by d because the viewpoint moved back by d; this keeps the two planes
    // at the same place in the world.
    expected.SetPerspective(camera.GetFov(), camera.GetAspect(), camera.GetNear() + d, camera.GetFar() + d);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected.Get(i % 4, i / 4), projection.Get(i % 4, i / 4), 1e-5f) << i;
}

TEST_F(VRDeviceTest, StereoDeviceWarnsAboutMirrorModeOnEveryRender)
{
    VRDeviceStereo stereo;
    Camera& camera = NewCamera();
    LogCapture log;
    // PostRender takes no camera, so the one handed over here is the one whose mirror mode it
    // looks at.
    stereo.SetActiveCameraPreRender(&camera);
    stereo.PostRender();
    EXPECT_EQ(0, log.Count("StereoMirrorMode"));
    camera.SetStereoMirrorMode(true);
    stereo.PostRender();
    // A second call gives a second message: the warning is not limited to the first time.
    stereo.PostRender();
    EXPECT_EQ(2, log.Count("StereoMirrorMode not yet supported with Stereo renderer."));
}

TEST_F(VRDeviceTest, SplitDeviceTakesNoEyeTexturesForAnEmptyWindow)
{
    VRDeviceSplit split;
    EXPECT_TRUE(split.GetEnabled());
    EXPECT_EQ(kVRDeviceSplit, split.GetDeviceType());
    Camera& camera = NewCamera();
    // One zero dimension is enough to make the window empty, even with a height of 480.
    GetHeadlessScreenManagerPtr()->SetSize(0, 480);
    split.SetActiveCameraPreRender(&camera);
    EXPECT_EQ(nullptr, split.GetEyeTexture(0));
    EXPECT_EQ(nullptr, split.GetEyeTexture(1));
    // Ending the frame has to cope with having no eye textures to compose or give back.
    split.EndFrame();
    split.SetEnabled(false);
    EXPECT_FALSE(split.GetActive());
}
} // namespace
