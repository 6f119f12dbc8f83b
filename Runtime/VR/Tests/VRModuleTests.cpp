/*
 * Drives the VR module through start-up, frames and scene loads, and checks which device is loaded
 * and what is still pending. StartWith scripts the start-up settings and fires the graphics
 * callback that picks a device, while other tests put in their own device with SetIVRDevice.
 * Requests are only noted when made; each call of VREarlyUpdate stands for the start of a frame,
 * where they are carried out. The player's pause state is replaced by g_VRPause, which the tests
 * both set and read.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/Rendering/Tests/CameraTestSupport.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/VR/Tests/VRTestSupport.h"
#include "Runtime/VR/VRDevices.h"
#include "Runtime/VR/VRModule.h"

#include <vector>

namespace
{
// The tests count log entries by this text, so a change to the module's message has to be repeated
// here.
const char* const kModuleNotSupported =
    "Virtual Reality is not supported in this project. Enable Virtual Reality Supported in Player Settings.";

// The state is what the module reads back as the current pause, and sets logs each change it makes
// as state and notify flag. Tests write state directly, which leaves no entry in sets.
struct PauseRecord
{
    int state = 0;
    std::vector<std::pair<int, bool> > sets;
};
// This is a global because the pause callbacks are lambdas without captures and can reach nothing
// in the fixture.
PauseRecord g_VRPause;

/// A device that loses focus or refuses eye textures when told to.
class FocusVRDevice : public VRDeviceSplit
{
public:
    bool GetApplicationHasVRFocus() const override { return focus; }
    bool RecreateEyeTextures() override
    {
        // Refused attempts count too, so the tests can tell a retry from a request that was
        // dropped.
        ++eyeTextureAttempts;
        return acceptEyeTextures;
    }
    bool focus = true;
    bool acceptEyeTextures = false;
    int eyeTextureAttempts = 0;
};

class VRModuleTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        g_VRPause = PauseRecord();
        SetVRPlayerPauseFunctions({[]() { return g_VRPause.state; },
                                   [](int state, bool notify) {
                                       g_VRPause.state = state;
                                       g_VRPause.sets.emplace_back(state, notify);
                                   }});
        // The hooks are saved before the module starts, so that TearDown can undo whatever it
        // installs.
        m_SavedHooks = gPlayerLoopCallbacks;
        InitializeVRModule();
    }
    void TearDown() override
    {
        CleanupVRModule();
        // This may still create a device, so the pause functions and the start-up environment stay
        // in place until it is done, and the saved hooks go back after it.
        RecreateRequestsDrop();
        gPlayerLoopCallbacks = m_SavedHooks;
        SetVRPlayerPauseFunctions({nullptr, nullptr});
        SetVRStartupEnvironment(nullptr);
        CameraTest::TearDown();
    }
    // A null option means the command line has none; supported is the project's own VR setting.
    // The environment has to be installed before the callback is invoked, because the device
    // choice reads it there.
    void StartWith(const char* option, bool supported)
    {
        ScriptedVRStartup startup;
        startup.hasOption = option != nullptr;
        startup.option = option != nullptr ? option : "";
        startup.supported = supported;
        ScriptedVRStartup::Install(startup);
        GlobalCallbacks::Get().beforeInitializeEngineGraphics.Invoke();
    }
    static void RecreateRequestsDrop()
    {
        // A recreation with no device leaves nothing pending for the next test.
        g_VRPause.state = 0;
        RecreateVRDevice();
        CleanupVRModule();
    }
    // True only with all four frame hooks set. Together with AnyFrameHook it rules out a partial
    // set: with three of four installed, this returns false and the other true, so one of the two
    // checks fails whatever the case expects.
    static bool HooksInstalled()
    {
        return gPlayerLoopCallbacks.VRFixedUpdate != nullptr && gPlayerLoopCallbacks.VRBeginFrame != nullptr &&
               gPlayerLoopCallbacks.VRUpdate != nullptr && gPlayerLoopCallbacks.VREndFrame != nullptr;
    }
    static bool AnyFrameHook()
    {
        return gPlayerLoopCallbacks.VRFixedUpdate != nullptr || gPlayerLoopCallbacks.VRBeginFrame != nullptr ||
               gPlayerLoopCallbacks.VRUpdate != nullptr || gPlayerLoopCallbacks.VREndFrame != nullptr;
    }

    PlayerLoopCallbacks m_SavedHooks;
};

TEST_F(VRModuleTest, StartUpRegistersTheRequestedDeviceAndItsHooks)
{
    // A device named on the command line loads even without project support, and its name matches
    // in any letter case. A device that fails to start logs one error and leaves the none device;
    // the other names leave it without that error.
    const struct
    {
        const char* option;
        bool supported;
        VRDeviceType registered;
        bool hooks;
        int errors;
    } cases[] = {
        {"split", false, kVRDeviceSplit, true, 0},
        {"STEREO", false, kVRDeviceStereo, true, 0},
        {"oculus", true, kVRDeviceNone, false, 1},
        {"hololens", false, kVRDeviceNone, false, 0},
        {"morpheus", false, kVRDeviceNone, false, 0},
        {"vive", false, kVRDeviceNone, false, 0},
        {nullptr, false, kVRDeviceNone, false, 0},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        StartWith(c.option, c.supported);
        VRDevice* vrDevice = GetVRDevice();
        ASSERT_NE(nullptr, vrDevice) << (c.option ? c.option : "(none)");
        EXPECT_EQ(c.registered, vrDevice->GetDeviceType()) << (c.option ? c.option : "(none)");
        EXPECT_EQ(c.hooks, HooksInstalled()) << (c.option ? c.option : "(none)");
        EXPECT_EQ(c.hooks, AnyFrameHook()) << (c.option ? c.option : "(none)");
        EXPECT_EQ(c.errors, log.Count("[VRDevice] Initialization of device oculus failed.\n"));
        // The early update is expected even when no device was loaded and the four frame hooks are
        // empty.
        EXPECT_EQ(gPlayerLoopCallbacks.VREarlyUpdate, &VREarlyUpdate);
        // The next round calls StartWith without another InitializeVRModule, so a fresh start has
        // to work after a cleanup.
        CleanupVRModule();
        EXPECT_EQ(nullptr, GetIVRDevice());
        EXPECT_FALSE(AnyFrameHook());
    }
}

TEST_F(VRModuleTest, RequestsForTheLoadedTypeNeedForceAndRunAtTheNextFrame)
{
    StartWith("split", true);
    VRDevice* first = GetVRDevice();
    // Without force, asking for the type that is already loaded is no request at all.
    VRDevice::RequestVRDevice(kVRDeviceSplit, false);
    VRDevice::RequestVRDevice(kVRDeviceSplit, false);
    EXPECT_FALSE(IsVRDeviceRecreationRequested());
    // Force overrides the check against the loaded type, but it does not let this type value
    // through.
    VRDevice::RequestVRDevice(static_cast<VRDeviceType>(6), true);
    EXPECT_FALSE(IsVRDeviceRecreationRequested());

    VRDevice::RequestVRDevice(kVRDeviceSplit, true);
    EXPECT_TRUE(IsVRDeviceRecreationRequested());
    // The old device stays in use until the next early update, so pointers to it hold for the rest
    // of the frame.
    EXPECT_EQ(first, GetVRDevice());
    VREarlyUpdate();
    EXPECT_FALSE(IsVRDeviceRecreationRequested());
    ASSERT_NE(nullptr, GetVRDevice());
    EXPECT_EQ(kVRDeviceSplit, GetVRDevice()->GetDeviceType());
    EXPECT_TRUE(GetVRDevice()->GetInPlayMode());

    GetVRDevice()->RequestRecreate();
    EXPECT_TRUE(IsVRDeviceRecreationRequested());
    // The later request wins: the pending recreation of the split device becomes one for stereo.
    VRDevice::RequestVRDevice(kVRDeviceStereo, false);
    VREarlyUpdate();
    EXPECT_EQ(kVRDeviceStereo, GetVRDevice()->GetDeviceType());
}

TEST_F(VRModuleTest, RequestsWithoutSupportAreRefused)
{
    StartWith("split", false);
    // The capture starts after start-up, so the count of one covers this request alone.
    LogCapture log;
    VRDevice::RequestVRDevice(kVRDeviceStereo, true);
    EXPECT_EQ(1, log.Count(kModuleNotSupported));
    EXPECT_FALSE(IsVRDeviceRecreationRequested());
    VREarlyUpdate();
    EXPECT_EQ(kVRDeviceSplit, GetVRDevice()->GetDeviceType());
}

TEST_F(VRModuleTest, RecreationWaitsForTheEndOfAQuitPause)
{
    StartWith("split", true);
    VRDevice::RequestVRDevice(kVRDeviceStereo, false);
    g_VRPause.state = 2;
    // Two paused frames show that the request is kept from frame to frame, not just put off once.
    VREarlyUpdate();
    VREarlyUpdate();
    EXPECT_EQ(kVRDeviceSplit, GetVRDevice()->GetDeviceType());
    EXPECT_TRUE(IsVRDeviceRecreationRequested());
    g_VRPause.state = 0;
    VREarlyUpdate();
    EXPECT_EQ(kVRDeviceStereo, GetVRDevice()->GetDeviceType());
}

TEST_F(VRModuleTest, RefusedEyeTexturesAreRetriedUntilAcceptedOrCleared)
{
    FocusVRDevice* vrDevice = ORVEL_NEW(FocusVRDevice, kMemVR)();
    SetIVRDevice(vrDevice);
    vrDevice->RequestRecreateEyeTextures();
    VREarlyUpdate();
    VREarlyUpdate();
    // One attempt was made in each of the two frames, and the refusal leaves the request standing.
    EXPECT_EQ(2, vrDevice->eyeTextureAttempts);
    EXPECT_TRUE(IsVREyeTextureRecreationRequested());
    g_VRPause.state = 2;
    VREarlyUpdate();
    EXPECT_EQ(2, vrDevice->eyeTextureAttempts);
    g_VRPause.state = 0;
    vrDevice->acceptEyeTextures = true;
    VREarlyUpdate();
    VREarlyUpdate();
    // The paused frame added no attempt and the accepted one ended the request, so the last update
    // adds none: 2 + 1 = 3.
    EXPECT_EQ(3, vrDevice->eyeTextureAttempts);
    EXPECT_FALSE(IsVREyeTextureRecreationRequested());

    // A device recreation drops a pending eye-texture request.
    vrDevice->acceptEyeTextures = false;
    vrDevice->RequestRecreateEyeTextures();
    RequestRecreateVRDevice(kVRDeviceSplit);
    VREarlyUpdate();
    EXPECT_FALSE(IsVREyeTextureRecreationRequested());
}

TEST_F(VRModuleTest, LosingFocusPausesThePlayerAndRegainingItResumes)
{
    FocusVRDevice* vrDevice = ORVEL_NEW(FocusVRDevice, kMemVR)();
    SetIVRDevice(vrDevice);
    VREarlyUpdate();
    EXPECT_TRUE(g_VRPause.sets.empty());
    vrDevice->focus = false;
    VREarlyUpdate();
    VREarlyUpdate();
    // Two frames without focus give a single pause call, since the module acts on the change and
    // not on the state.
    ASSERT_EQ(1u, g_VRPause.sets.size());
    EXPECT_EQ(std::make_pair(1, true), g_VRPause.sets[0]);
    EXPECT_TRUE(vrDevice->GetHasLostFocus());
    vrDevice->focus = true;
    VREarlyUpdate();
    ASSERT_EQ(2u, g_VRPause.sets.size());
    EXPECT_EQ(std::make_pair(0, true), g_VRPause.sets[1]);
    EXPECT_FALSE(vrDevice->GetHasLostFocus());
}

TEST_F(VRModuleTest, SceneLoadsByMode)
{
    ScriptedVRInput* input = ORVEL_NEW(ScriptedVRInput, kMemVR)();
    // The constructor plants the scripted input in the device's inherited m_Input, so the test can
    // keep its own pointer to it.
    class TrackedSplit : public VRDeviceSplit
    {
    public:
        explicit TrackedSplit(VRInput* tracked) { m_Input = tracked; }
    };
    ScriptedVRStartup startup;
    startup.hasOption = true;
    startup.option = "split";
    startup.supported = true;
    ScriptedVRStartup::Install(startup);
    // The device is set directly instead of through start-up, yet its type matches the scripted
    // option, so the first scene load finds the right device and keeps it.
    TrackedSplit* vrDevice = ORVEL_NEW(TrackedSplit, kMemVR)(input);
    SetIVRDevice(vrDevice);
    Camera& camera = NewCamera(Vector3f(0, 0, 0));
    Transform& t = camera.GetGameObject().GetComponentTransform();
    AwakeFromLoadQueue queue(kMemVR);

    // The first scene enters play mode on the device that was asked for.
    VRLoadScene(0, queue, 2);
    EXPECT_TRUE(vrDevice->GetInPlayMode());
    EXPECT_EQ(vrDevice, GetVRDevice());

    // Only the scripted pose is written here; the device's own update has to fetch it and pass it
    // on to the camera.
    input->positions[kVRNodeHead] = Vector3f(0, 0.5f, 0);
    vrDevice->UpdateInputAndCameraTransforms(1);
    EXPECT_FLOAT_EQ(0.5f, t.GetLocalPosition().y);
    // Loads with modes 1 and 5 leave the tracked camera where it is, while mode 0 puts it back at
    // its authored height of 0.
    VRLoadScene(0, queue, 1);
    EXPECT_FLOAT_EQ(0.5f, t.GetLocalPosition().y);
    VRLoadScene(0, queue, 5);
    EXPECT_FLOAT_EQ(0.5f, t.GetLocalPosition().y);
    VRLoadScene(0, queue, 0);
    EXPECT_FLOAT_EQ(0.0f, t.GetLocalPosition().y);

    VRLoadScene(0, queue, 3);
    EXPECT_FALSE(vrDevice->GetInPlayMode());

    // Another device asked for at the first scene is created at once.
    ScriptedVRStartup::Current().option = "stereo";
    VRLoadScene(0, queue, 4);
    ASSERT_NE(nullptr, GetVRDevice());
    EXPECT_EQ(kVRDeviceStereo, GetVRDevice()->GetDeviceType());
    EXPECT_TRUE(GetVRDevice()->GetInPlayMode());
}
} // namespace
