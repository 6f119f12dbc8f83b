/*
 * Runs the player loop against recorded services and hooks, then compares the calls made, the
 * frame statistics and the moments of presenting with what is expected. Services and hooks append
 * their names to one shared list, and a service that a test replaces is still logged before its
 * replacement runs. The tests steer the loop through static variables, which the injected lambdas
 * read without capturing anything. A test that runs several frames has to clear the list between
 * them and grant the fixed steps again, because a frame uses them up.
 */
#include <gtest/gtest.h>

#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/Player/Tests/RecordingPlayerServices.h"
#include "Tests/Support/CaptureStandardOutput.h"

#include <algorithm>
#include <cstring>

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace
{
using Strings = std::vector<std::string>;

// Returns the recorder's own list by reference, so clearing or editing it here changes what is
// recorded.
std::vector<std::string>& Calls()
{
    return RecordingPlayerServices::Calls();
}

// Every hook slot records its name (with the display index where it takes one).
#define PLAYER_LOOP_CALLBACK(slot, name, params) \
    void Hook_##name params { Calls().push_back(#name); }
#include "Runtime/Settings/PlayerLoopCallbacks.inc"
#undef PLAYER_LOOP_CALLBACK

// Fills the hook slots, which SetUp leaves empty. Tests that skip this call see the services
// alone.
void InstallRecordingHooks()
{
// The same list is included again with another macro body, so a slot added to it gets its recorder
// here without further edits.
#define PLAYER_LOOP_CALLBACK(slot, name, params) gPlayerLoopCallbacks.name = &Hook_##name;
#include "Runtime/Settings/PlayerLoopCallbacks.inc"
#undef PLAYER_LOOP_CALLBACK
    // This and the next assignment replace plain recorders set by the include above, so they have
    // to come after it. They log the display too, as in CanvasManagerRenderOverlays(0).
    gPlayerLoopCallbacks.CanvasManagerRenderOverlays = [](int d) {
        Calls().push_back("CanvasManagerRenderOverlays(" + std::to_string(d) + ")");
    };
    gPlayerLoopCallbacks.IMGUIRenderOverlays = [](int d) {
        Calls().push_back("IMGUIRenderOverlays(" + std::to_string(d) + ")");
    };
}

// Appends an argument to the name the recorder just logged.
void Annotate(const std::string& text)
{
    // Needs a list that is not empty, which holds because the recorder logs the name before it
    // calls the injected function. DelayedCallUpdate with mode 4 becomes DelayedCallUpdate(4).
    Calls().back() += "(" + text + ")";
}

// Questions the loop asks; the sequences below list only what it does.
const Strings kQueries = {
    "ClusterSkipsTimeUpdate", "GetWantedVSyncCount", "GetMaxSupportedVSyncCount", "VRDisablesVSync",
    "ScreenManagerCurrentRefreshRate", "IsGfxDeviceValid", "GetPresentMode", "IsWorldPlaying", "GetTimeScale",
    "StepFixedTime", "GetTextFieldInput", "UsesOnMouseEvents", "GetInputMouseX", "GetInputMouseY",
    "ScreenManagerWidth", "ScreenManagerHeight", "IsGfxInsideFrame", "GetDisplayCount", "IsDisplayActive",
    "GfxGetSRGBWrite", "IsStereoscopic", "ShouldBlitToScreen", "SetRequestedResolution",
    "DelayedCallsQueued", "SkinnedMeshesToUpdate",
};

// Returns a filtered copy in the original order and leaves the list itself alone. Whole names are
// compared, so a query must be listed exactly as it is recorded, and an action with its argument
// attached is kept.
Strings Actions()
{
    Strings out;
    for (const std::string& call : Calls())
        if (std::find(kQueries.begin(), kQueries.end(), call) == kQueries.end())
            out.push_back(call);
    return out;
}

int s_PresentMode = 0;
int s_FixedSteps = 1;
bool s_Playing = true;
float s_TimeScale = 1.0f;

// Starts each test from the same loop globals and answers, with the recorder installed and the
// hooks empty.
class PlayerLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RecordingPlayerServices::Install();
        gPlayerLoopCallbacks = PlayerLoopCallbacks();
        // These globals belong to the loop and outlive a test, so a pending frame or a target rate
        // from an earlier test would change what this one records.
        gHasFrameToPresent = false;
        gIsFirstFrame = false;
        gTargetFrameRate = -1;
        std::memset(&gFrameStats, 0, sizeof(gFrameStats));
        s_PresentMode = 0;
        s_FixedSteps = 1;
        s_Playing = true;
        s_TimeScale = 1.0f;
        PlayerServices& s = RecordingPlayerServices::Injected();
        s.GetPresentMode = [] { return s_PresentMode; };
        s.IsWorldPlaying = [] { return s_Playing; };
        s.GetTimeScale = [] { return s_TimeScale; };
        // Counts down and goes below zero. With 1 granted the answers are true, then false,
        // leaving -1, so a later frame gets no step until the variable is set again.
        s.StepFixedTime = [] { return s_FixedSteps-- > 0; };
        // This and the following injections add the argument to the logged name, so that the
        // expected lists can tell one mode, display or eye from another.
        s.DelayedCallUpdate = [](int mode) { Annotate(std::to_string(mode)); };
        s.ScreenManagerSetupDisplay = [](int d) { Annotate(std::to_string(d)); };
        s.GfxSetDisplayTarget = [](int d) { Annotate(std::to_string(d)); };
        s.RenderDisplayCameras = [](int d) { Annotate(std::to_string(d)); };
        s.GfxSetSRGBWrite = [](bool on) { Annotate(on ? "on" : "off"); };
        s.GfxSetStereoTarget = [](int eye) { Annotate(std::to_string(eye)); };
        // The rate is cut to a whole number for the log: 1000.0f is recorded as
        // TimeManagerSync(1000).
        s.TimeManagerSync = [](float rate) { Annotate(std::to_string(static_cast<int>(rate))); };
    }
    void TearDown() override
    {
        RecordingPlayerServices::Uninstall();
        gPlayerLoopCallbacks = PlayerLoopCallbacks();
    }
};

// The expected frame is kept in pieces, because batch and windowed frames share the start, the
// update and the end and differ in the parts between.
const Strings kFrameStart = {
    "TimeManagerSync(1000)", "TimeManagerUpdate", "AsyncUploadTimeSlicedUpdate", "SynchronizeInputs",
    "SynchronizeState", "VREarlyUpdate", "CloudWebServicesUpdate", "NScreenUpdate", "OrvelWebRequestUpdate",
    "ExecuteMainThreadJobs",
};
const Strings kBatchStep9 = {"ResetGfxFrameStats"};
// A windowed frame also reports the cursor's position before the statistics are reset.
const Strings kWindowedStep9 = {"SetCursorInsideWindow", "ResetGfxFrameStats"};
// Some names occur twice on purpose. LegacyAnimationUpdate runs inside the fixed step and again in
// the frame's own update, and the delayed calls of mode 2 get a pass after BehaviourUpdate and
// another after LateBehaviourUpdate.
const Strings kUpdate = {
    "UpdateAllWebStreams", "UpdatePreloading", "NotifyInvisibleRenderers", "GarbageCollectTemporaryRenderTextures",
    "TextRenderingGarbageCollect", "UpdateCanvasRectTransform", "InputProcess", "DelayedCallUpdate(4)",
    "ExecuteMessageLoopJobs", "DirectorAdvanceTime",
    // one fixed step
    "DirectorFixedAdvanceTime", "PhysicsResetInterpolatedTransformPosition", "AudioFixedUpdate",
    "FixedBehaviourUpdate", "DirectorFixedUpdate", "LegacyAnimationUpdate", "VRFixedUpdate", "PhysicsFixedUpdate",
    "Physics2DFixedUpdate", "DirectorFixedUpdatePostPhysics", "DelayedCallUpdate(1)",
    "PhysicsUpdate", "Physics2DUpdate", "IMGUISendQueuedEvents", "AIUpdate", "WindUpdate", "BehaviourUpdate",
    "DirectorUpdate", "DelayedCallUpdate(2)", "AIUpdatePostScript", "DirectorUpdateAnimationBegin",
    "LegacyAnimationUpdate", "DirectorUpdateAnimationEnd", "NetworkUpdate", "QNetUpdate",
    "ParticleSystemBeginUpdateAll", "LateBehaviourUpdate", "VRBeginFrame", "VRUpdate", "DirectorLateUpdate",
    "DelayedCallUpdate(2)", "UpdateCanvasRectTransform", "AlignCanvasRectTransformWithCamera", "WillRenderCanvases",
    "AudioUpdate", "ParticlesLegacyUpdateAllParticleSystems", "PhysicsSkinnedClothUpdate",
    "ParticleSystemEndUpdateAll", "ProceduralMaterialUpdate", "RenderManagerUpdateAllRenderers",
    "UpdateEnlightenRuntimeManager", "UpdateSkinnedMeshes", "UpdateManagerUpdate", "AudioUpdateVideoTextures",
    "DirectorRenderImage", "CanvasManagerEmitWorldGeometry", "ExecuteOneJobInMainThread",
    "CanvasmanagerEmitScreenSpaceCameraGeometry",
};
// Without a window no device frame is begun, ended or presented, but the delayed calls of mode 32
// and the screenshots still get their turn.
const Strings kBatchRender = {"RenderManagerBatchModeUpdate", "DelayedCallUpdate(32)", "VREndFrame",
                              "TakeScreenShots"};
// The GfxSetSRGBWrite after the cursor puts back the state read before the overlays. It is off
// here and becomes on in RenderDrawsActiveDisplaysWithOverlays, where the getter answers true.
const Strings kWindowedRender = {
    "RenderOffscreenCameras", "SetBackBufferActive", "GfxBeginFrame", "ScreenManagerSetupDisplay(0)",
    "GfxSetDisplayTarget(0)", "RenderDisplayCameras(0)", "CanvasManagerRenderOverlays(0)", "GfxSetSRGBWrite(off)",
    "IMGUIRenderOverlays(0)", "DrawSoftwareCursor", "GfxSetSRGBWrite(off)", "GfxEndGeometryJobFrame",
    "SetBackBufferActive", "ScreenManagerSetupDisplay(0)", "DelayedCallUpdate(32)", "VREndFrame", "TakeScreenShots",
    "GfxEndFrame", "PresentDeviceFrame",
};
const Strings kFrameEnd = {
    "ClearIntermediateRenderers", "InputEndFrame", "GUIEventManagerClear", "HandleShadersWithErrors",
    "MemoryFrameMaintenance", "ExecuteGameCenterCallbacks", "SwapDynamicBuffers",
};

Strings Concat(std::initializer_list<Strings> parts)
{
    Strings out;
    for (const Strings& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}
}

// Checks the complete sequence of a batch frame and then of a windowed one. A step added to the
// loop, removed or moved shows up here first and has to be changed in the lists above.
TEST_F(PlayerLoopTest, OneFrameRunsEveryStepInOrder)
{
    InstallRecordingHooks();
    PlayerLoop(true, true);
    EXPECT_EQ(Concat({kFrameStart, kBatchStep9, kUpdate, kBatchRender, kFrameEnd}), Actions());
    EXPECT_EQ(1, gFrameStats.fixedStepCount);
    // The mark that a loop is running must be down again once the loop returns, or the next frame
    // would be taken for a nested one.
    EXPECT_FALSE(IsInsidePlayerLoop());

    Calls().clear();
    // The batch frame has used up its step, and the list for the update expects one again.
    s_FixedSteps = 1;
    PlayerLoop(false, true);
    EXPECT_EQ(Concat({kFrameStart, kWindowedStep9, kUpdate, kWindowedRender, kFrameEnd}), Actions());
}

TEST_F(PlayerLoopTest, FixedSteps)
{
    InstallRecordingHooks();
    const auto count = [](const std::string& name) { return std::count(Calls().begin(), Calls().end(), name); };

    // StepFixedTime is asked four times here: three times it answers true, and the false after
    // them ends the stepping.
    s_FixedSteps = 3;
    PlayerLoop(true, true);
    EXPECT_EQ(3, gFrameStats.fixedStepCount);
    EXPECT_EQ(1, count("PhysicsResetInterpolatedTransformPosition")); // the first step only
    EXPECT_EQ(3, count("PhysicsFixedUpdate"));

    // Steps granted while not playing are used up but run nothing.
    Calls().clear();
    s_Playing = false;
    s_FixedSteps = 2;
    PlayerLoop(true, true);
    // The steps are counted although the world is not playing, so the time they stand for is
    // consumed and not saved up for later.
    EXPECT_EQ(2, gFrameStats.fixedStepCount);
    // The list reaches beyond the fixed step: InputProcess and PhysicsUpdate belong to the frame's
    // own update and must stay silent too.
    for (const char* hook : {"DirectorFixedAdvanceTime", "PhysicsFixedUpdate", "FixedBehaviourUpdate",
                             "DelayedCallUpdate(1)", "PhysicsUpdate", "InputProcess"})
        EXPECT_EQ(0, count(hook)) << hook;
}

TEST_F(PlayerLoopTest, PausedPhysicsRefreshesAtZeroTimeScaleOnly)
{
    InstallRecordingHooks();
    // Zero is judged with a tolerance and without regard to sign. A scale of 0.000001 on either
    // side still counts as paused, while 0.00001 already counts as running.
    const struct
    {
        float timeScale;
        bool refresh;
    } cases[] = {{0.0f, true}, {0.000001f, true}, {-0.000001f, true}, {0.00001f, false}, {1.0f, false}};
    for (const auto& c : cases)
    {
        Calls().clear();
        s_TimeScale = c.timeScale;
        PlayerLoop(true, true);
        const bool ran = std::count(Calls().begin(), Calls().end(), "PhysicsRefreshWhenPaused") == 1;
        EXPECT_EQ(c.refresh, ran) << c.timeScale;
    }
}

TEST_F(PlayerLoopTest, TextFieldGainingInputResetsTheAxes)
{
    // One answer is taken from the front for each question. The loop must ask exactly twice per
    // frame, because a third question would find the vector empty.
    static std::vector<bool> answers;
    RecordingPlayerServices::Injected().GetTextFieldInput = [] {
        const bool answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    };
    const struct
    {
        // The axes are reset only when the answer goes from false to true within the frame. A
        // field that had the input all along, or loses it, resets nothing.
        bool atStep20, atEnd, reset;
    } cases[] = {{false, true, true}, {true, true, false}, {false, false, false}, {true, false, false}};
    for (const auto& c : cases)
    {
        Calls().clear();
        // Filled in the order in which the loop asks: the question during the update first, then
        // the one at the end.
        answers = {c.atStep20, c.atEnd};
        PlayerLoop(true, true);
        EXPECT_EQ(c.reset, std::count(Calls().begin(), Calls().end(), "ResetInputAxes") == 1);
    }
}

namespace
{
// Answers for the frame rate table, set anew for each row.
int s_VSync = 0;
int s_MaxVSync = 4;
int s_Refresh = 60;
}

// Follows one setting through the reported rate, the overload that takes the count, and the time
// update that acts on it.
TEST_F(PlayerLoopTest, FrameRateTable)
{
    PlayerServices& s = RecordingPlayerServices::Injected();
    s.GetWantedVSyncCount = [] { return s_VSync; };
    s.GetMaxSupportedVSyncCount = [] { return s_MaxVSync; };
    s.ScreenManagerCurrentRefreshRate = [] { return s_Refresh; };
    // A vertical sync count above zero overrules the target: count 2 with an unknown refresh of 0
    // assumes 60 and gives 60 / 2 = 30. With count 0 the target applies, a negative one giving
    // 1000 and anything above 1000 being cut to it. In the last row 60 / 3 = 20, but 3 exceeds the
    // supported 2, so the time manager has to do the waiting.
    const struct
    {
        int vSync, maxVSync, refresh, target;
        float rate;
        // True when the loop must wait by itself through TimeManagerSync, false when the display's
        // sync already paces it.
        bool sync;
    } cases[] = {
        {0, 4, 60, -5, 1000.0f, true},  {0, 4, 60, -1, 1000.0f, true},  {0, 4, 60, 45, 45.0f, true},
        {1, 4, 0, 30, 60.0f, false},    {2, 4, 0, 30, 30.0f, false},    {1, 4, 75, 30, 75.0f, false},
        {0, 4, 60, 1001, 1000.0f, true}, {0, 4, 60, 5000, 1000.0f, true}, {3, 2, 60, 30, 20.0f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.vSync) + " " + std::to_string(c.refresh) + " " + std::to_string(c.target));
        s_VSync = c.vSync;
        s_MaxVSync = c.maxVSync;
        s_Refresh = c.refresh;
        SetTargetFrameRate(c.target);
        // The getter returns the target as it was set, even -5 or 5000; the limits apply to the
        // actual rate alone.
        EXPECT_EQ(c.target, GetTargetFrameRate());
        EXPECT_EQ(c.rate, GetActualTargetFrameRate());
        // Passing the count explicitly must give the same rate as letting the function ask for it.
        EXPECT_EQ(c.rate, GetActualTargetFrameRate(c.vSync));
        Calls().clear();
        PlayerUpdateTime();
        Strings expected;
        // The wait comes before the update, so the time manager measures a frame that includes it.
        if (c.sync)
            expected.push_back("TimeManagerSync(" + std::to_string(static_cast<int>(c.rate)) + ")");
        expected.push_back("TimeManagerUpdate");
        EXPECT_EQ(expected, Actions());
    }
}

namespace
{
// Where each frame's presents happened: before ('b') or after ('a') drawing.
std::string PresentsOfFrame()
{
    // RenderOffscreenCameras marks the start of drawing. A present seen before it shows a frame
    // drawn by an earlier loop, and a loop that did both would give "ba".
    std::string out;
    bool drawn = false;
    for (const std::string& call : Calls())
    {
        if (call == "RenderOffscreenCameras")
            drawn = true;
        if (call == "PresentDeviceFrame")
            out += drawn ? 'a' : 'b';
    }
    return out;
}
}

// Runs windowed frames only, since a batch frame has nothing to present.
TEST_F(PlayerLoopTest, PresentModes)
{
    static bool resolutionChange = false;
    RecordingPlayerServices::Injected().SetRequestedResolution = [] { return resolutionChange; };

    // Mode 0: the first frame and the first after a resolution change are
    // presented at once, the others at the start of the next loop.
    s_PresentMode = 0;
    // The first loop draws and presents, the second draws and holds its frame back, and the third
    // presents that frame before it draws. The change in the fourth loop starts the same run again
    // from the fifth: a, nothing, b.
    const struct
    {
        bool changeResolution;
        const char* presents;
    } mode0[] = {{false, "a"}, {false, ""}, {false, "b"}, {true, "b"}, {false, "a"}, {false, ""}, {false, "b"}};
    for (const auto& frame : mode0)
    {
        Calls().clear();
        resolutionChange = frame.changeResolution;
        PlayerLoop(false, true);
        // Each row depends on what the rows before it left pending, so they cannot be reordered or
        // run alone.
        EXPECT_EQ(frame.presents, PresentsOfFrame());
    }

    s_PresentMode = 1;
    resolutionChange = false;
    for (int frame = 0; frame < 3; ++frame)
    {
        Calls().clear();
        PlayerLoop(false, true);
        EXPECT_EQ("a", PresentsOfFrame());
        // With this mode the statistics are reset as the very last action, after the present.
        EXPECT_EQ("ResetGfxFrameStats", Actions().back());
    }

    // Other modes leave presenting to the device.
    s_PresentMode = 2;
    Calls().clear();
    PlayerLoop(false, true);
    EXPECT_EQ("", PresentsOfFrame());
}

// Separates two duties: PresentFrame lowers the pending flag but keeps the statistics, and
// PresentAndSync is the one that zeroes them.
TEST_F(PlayerLoopTest, PresentClearsTheFrameStatistics)
{
    gFrameStats.renderTime = 5;
    gFrameStats.fixedStepCount = 2;
    gHasFrameToPresent = true;
    PresentFrame();
    EXPECT_FALSE(gHasFrameToPresent);
    EXPECT_EQ(5u, gFrameStats.renderTime);

    PresentAndSync();
    EXPECT_EQ(0u, gFrameStats.renderTime);
    EXPECT_EQ(0, gFrameStats.fixedStepCount);
    // The address of the live global is handed out, so a caller who keeps the pointer sees it
    // change and be zeroed.
    EXPECT_EQ(&gFrameStats, GetFrameStats());
}

// Three displays with the middle one inactive, a stereoscopic device and sRGB writing switched on:
// the case in which the overlay code has the most to switch and to restore.
TEST_F(PlayerLoopTest, RenderDrawsActiveDisplaysWithOverlays)
{
    InstallRecordingHooks();
    PlayerServices& s = RecordingPlayerServices::Injected();
    s.GetDisplayCount = [] { return 3; };
    s.IsDisplayActive = [](int d) { return d != 1; };
    s.IsStereoscopic = [] { return true; };
    s.GfxGetSRGBWrite = [] { return true; };

    PlayerRender(true);

    const Strings overlays = {"GfxSetSRGBWrite(off)", "IMGUIRenderOverlays(D)"};
    // Builds the expected calls for one display. Cameras and canvas overlays appear once, while
    // the IMGUI part is repeated for both eyes.
    const auto display = [](int d, bool cursor) {
        const std::string n = std::to_string(d);
        Strings out = {"ScreenManagerSetupDisplay(" + n + ")", "GfxSetDisplayTarget(" + n + ")",
                       "RenderDisplayCameras(" + n + ")", "CanvasManagerRenderOverlays(" + n + ")"};
        // The first eye is drawn without a switch, the second sets target 1, and target 0 is put
        // back after the loop so that the next display starts from the first eye again.
        for (int eye = 0; eye < 2; ++eye)
        {
            if (eye == 1)
                out.push_back("GfxSetStereoTarget(1)");
            out.push_back("GfxSetSRGBWrite(off)");
            out.push_back("IMGUIRenderOverlays(" + n + ")");
            // The software cursor is drawn for both eyes, but on display 0 only.
            if (cursor)
                out.push_back("DrawSoftwareCursor");
            // Restored after each eye, because the overlays need it off and the getter said it was
            // on.
            out.push_back("GfxSetSRGBWrite(on)");
        }
        out.push_back("GfxSetStereoTarget(0)");
        return out;
    };
    // Display 1 leaves no trace at all, not even its setup call.
    const Strings expected = Concat({{"RenderOffscreenCameras", "SetBackBufferActive", "GfxBeginFrame"},
                                     display(0, true), display(2, false),
                                     {"GfxEndGeometryJobFrame", "SetBackBufferActive", "GfxEndFrame",
                                      "PresentDeviceFrame", "ScreenManagerSetupDisplay(0)"}});
    EXPECT_EQ(expected, Actions());
    // The frame was presented within the call, so nothing may be left pending for the next loop.
    EXPECT_FALSE(gHasFrameToPresent);
}

// The handler answers true, true and then false while the device stays invalid. Rendering tries
// again after each true and gives up at the first false, which makes three calls.
TEST_F(PlayerLoopTest, RenderSkipsTheFrameOfALostDevice)
{
    static int handled = 0;
    handled = 0;
    PlayerServices& s = RecordingPlayerServices::Injected();
    s.IsGfxDeviceValid = [] { return false; };
    s.HandleInvalidGfxDevice = [] { return ++handled < 3; }; // recovers twice, then fails
    const std::string output = CaptureStandardOutput([] { PlayerRender(false); });
    EXPECT_NE(std::string::npos,
              output.find("Skipped rendering frame because GfxDevice is in invalid state (device lost)"));
    EXPECT_EQ(3, handled);
    EXPECT_EQ(Strings(3, "HandleInvalidGfxDevice"), Actions()); // nothing is drawn
}

// Here the handler fails at once, and the loop itself gives up the frame.
TEST_F(PlayerLoopTest, LostDeviceSkipsTheFrame)
{
    PlayerServices& s = RecordingPlayerServices::Injected();
    s.IsGfxDeviceValid = [] { return false; };
    s.HandleInvalidGfxDevice = [] { return false; };
    const std::string output = CaptureStandardOutput([] { PlayerLoop(false, true); });
    EXPECT_NE(std::string::npos, output.find("Skipped frame because GfxDevice is in invalid state (device lost)"));
    // Looks at the raw list, queries included: after the failed recovery the loop neither asks nor
    // does anything more.
    EXPECT_EQ("HandleInvalidGfxDevice", Calls().back());
    // The early way out must lower the mark too, or the next call would be reported as recursive.
    EXPECT_FALSE(IsInsidePlayerLoop());
}

TEST_F(PlayerLoopTest, BatchModeDoesNotRender)
{
    InstallRecordingHooks();
    PlayerLoop(true, true);
    const Strings rendering = RecordingPlayerServices::CallsAmong(
        {"RenderManagerBatchModeUpdate", "RenderOffscreenCameras", "GfxBeginFrame", "GfxEndFrame"});
    // The batch update stands in place of drawing, and the frame calls of the device are not made.
    EXPECT_EQ(Strings{"RenderManagerBatchModeUpdate"}, rendering);
}

namespace
{
// Positions are kept instead of iterators, because the list grows while the nested loop runs and
// would invalidate them.
size_t s_NestedStart = 0;
size_t s_NestedEnd = 0;
std::string s_NestedOutput;
}

TEST_F(PlayerLoopTest, NestedLoopLogsAndStopsAfterTheTimeStep)
{
    // The hook starts a second loop from within the first. That loop stops before it reaches
    // AIUpdate, so the hook is not entered again and the recursion ends by itself.
    gPlayerLoopCallbacks.AIUpdate = [] {
        EXPECT_TRUE(IsInsidePlayerLoop());
        s_NestedStart = Calls().size();
        s_NestedOutput = CaptureStandardOutput([] { PlayerLoop(true, true); });
        s_NestedEnd = Calls().size();
        // The mark still belongs to the outer loop, so the inner one must not lower it on its way
        // out.
        EXPECT_TRUE(IsInsidePlayerLoop());
    };
    // Only these two hooks are installed, to show that the inner loop still gets as far as the
    // synchronizing steps.
    gPlayerLoopCallbacks.SynchronizeInputs = &Hook_SynchronizeInputs;
    gPlayerLoopCallbacks.SynchronizeState = &Hook_SynchronizeState;
    PlayerLoop(true, true);
    EXPECT_FALSE(IsInsidePlayerLoop());

    // Cuts the inner loop's calls out of the list, queries included, which pins down exactly where
    // it stops.
    const Strings nested(Calls().begin() + s_NestedStart, Calls().begin() + s_NestedEnd);
    EXPECT_EQ((Strings{"ClusterSkipsTimeUpdate", "GetWantedVSyncCount", "GetMaxSupportedVSyncCount",
                       "VRDisablesVSync", "TimeManagerSync(1000)", "TimeManagerUpdate", "AsyncUploadTimeSlicedUpdate",
                       "SynchronizeInputs", "SynchronizeState"}),
              nested);
    EXPECT_NE(std::string::npos,
              s_NestedOutput.find("An abnormal situation has occurred: the PlayerLoop internal function has been "
                                  "called recursively. Please contact Customer Support with a sample project so "
                                  "that we can reproduce the problem and troubleshoot it."));
}

TEST_F(PlayerLoopTest, ClusterNodeSkipsItsOwnTimeStep)
{
    RecordingPlayerServices::Injected().ClusterSkipsTimeUpdate = [] { return true; };
    PlayerLoop(true, true);
    // Neither the wait nor the update of the time manager may happen, since the step is taken
    // elsewhere.
    EXPECT_TRUE(RecordingPlayerServices::CallsAmong({"TimeManagerUpdate", "TimeManagerSync(1000)"}).empty());
}

TEST_F(PlayerLoopTest, WindowedLoopTellsWhetherTheCursorIsInside)
{
    static float x = 0, y = 0;
    static std::vector<bool> inside;
    PlayerServices& s = RecordingPlayerServices::Injected();
    s.GetInputMouseX = [] { return x; };
    s.GetInputMouseY = [] { return y; };
    s.ScreenManagerWidth = [] { return 640; };
    s.ScreenManagerHeight = [] { return 480; };
    s.SetCursorInsideWindow = [](bool in) { inside.push_back(in); };
    // The borders belong to the window: 0 and the full 640 x 480 count as inside, 641 and 481 do
    // not. The value -0.5 must be outside, so the position may not be cut to a whole number before
    // the comparison.
    const struct
    {
        float x, y;
        bool inside;
    } cases[] = {{0, 0, true}, {640, 480, true}, {-1, 10, false}, {10, -0.5f, false}, {641, 10, false},
                 {10, 481, false}};
    for (const auto& c : cases)
    {
        inside.clear();
        x = c.x;
        y = c.y;
        PlayerLoop(false, true);
        // Comparing the whole vector also proves that the cursor service is told exactly once per
        // loop.
        EXPECT_EQ(std::vector<bool>{c.inside}, inside) << c.x << "," << c.y;
    }
}

TEST_F(PlayerLoopTest, TimestampIsMonotonic)
{
    const uint64_t a = GetTimestamp();
    const uint64_t b = GetTimestamp();
    // Two readings in a row may be equal, so the clock is only required not to go backwards.
    EXPECT_LE(a, b);
    EXPECT_GT(a, 0u);
}

#include "Runtime/Serialize/SceneLoading.h"

// The clock counts nanoseconds, so 10000000 is 10 ms. Only the lower bound is checked, because a
// wait may always take longer on a busy machine.
TEST(SceneLoadingLoop, WaitsTenMilliseconds)
{
    const uint64_t start = GetTimestamp();
    SceneLoadingLoop();
    EXPECT_GE(GetTimestamp() - start, 10000000u);
}

// The second argument says whether the frame renders. The same loop with true follows, to show
// that the hook is reached at all.
TEST_F(PlayerLoopTest, AFrameThatDoesNotRenderSkipsTheClothHook)
{
    InstallRecordingHooks();
    PlayerLoop(true, false);
    EXPECT_TRUE(RecordingPlayerServices::CallsAmong({"PhysicsSkinnedClothUpdate"}).empty())
        << "nothing stepped, read back or uploaded";
    PlayerLoop(true, true);
    EXPECT_EQ(Strings{"PhysicsSkinnedClothUpdate"}, RecordingPlayerServices::CallsAmong({"PhysicsSkinnedClothUpdate"}));
}

namespace
{
// The step that spins for kSpin, by the name the recorder gives it.
std::string s_SpinningStep;
const uint64_t kSpin = 30000000u;  // 30 ms

// Waits by reading the clock, so at least kSpin passes for the chosen step. Other steps return at
// once, which keeps their share of the statistics far below the limit.
void SpinIf(const std::string& step)
{
    if (step != s_SpinningStep)
        return;
    const uint64_t start = GetTimestamp();
    while (GetTimestamp() - start < kSpin)
    {
    }
}
}

// Each step's time lands in its own field of the frame statistics and in no
// other, with the hooks around the timed sections present or absent.
TEST_F(PlayerLoopTest, EachStepsTimeLandsInItsOwnStatistic)
{
    PlayerServices& s = RecordingPlayerServices::Injected();
    s.FixedBehaviourUpdate = [] { SpinIf("FixedBehaviourUpdate"); };
    s.BehaviourUpdate = [] { SpinIf("BehaviourUpdate"); };
    s.LateBehaviourUpdate = [] { SpinIf("LateBehaviourUpdate"); };
    // Replaces the fixture's version that adds the mode, so in this test the list holds plain
    // DelayedCallUpdate entries. The mode goes into the name given to SpinIf instead.
    s.DelayedCallUpdate = [](int mode) { SpinIf("DelayedCallUpdate(" + std::to_string(mode) + ")"); };
    s.RenderManagerBatchModeUpdate = [] { SpinIf("RenderManagerBatchModeUpdate"); };
    s.NetworkUpdate = [] { SpinIf("NetworkUpdate"); };
    struct Field
    {
        const char* name;
        // A pointer to member, so that one loop can check the fields by table.
        uint64_t FrameStats::*field;
    };
    const Field fields[] = {
        {"fixedBehaviourTime", &FrameStats::fixedBehaviourTime}, {"fixedPhysicsTime", &FrameStats::fixedPhysicsTime},
        {"behaviourTime", &FrameStats::behaviourTime},           {"delayedCallTime", &FrameStats::delayedCallTime},
        {"animationTime", &FrameStats::animationTime},           {"renderTime", &FrameStats::renderTime},
    };
    // An empty list means that the step's time must not show in any of the checked fields. The
    // pass of mode 32 appears in two, because it runs inside the timed rendering part and is timed
    // itself as well.
    const struct
    {
        const char* step;
        bool hook;                   // the step is a hook (installed only for its case)
        std::vector<const char*> in; // the fields that hold its time
    } cases[] = {
        {"FixedBehaviourUpdate", false, {"fixedBehaviourTime"}},
        {"LegacyAnimationUpdate", true, {"animationTime"}},
        {"VRFixedUpdate", true, {}},
        {"PhysicsFixedUpdate", true, {"fixedPhysicsTime"}},
        {"DirectorFixedUpdatePostPhysics", true, {}},
        {"DelayedCallUpdate(1)", false, {"delayedCallTime"}},
        {"DelayedCallUpdate(4)", false, {"delayedCallTime"}},
        {"BehaviourUpdate", false, {"behaviourTime"}},
        {"DelayedCallUpdate(2)", false, {"delayedCallTime"}},
        {"AIUpdatePostScript", true, {}},
        {"DirectorUpdateAnimationBegin", true, {"animationTime"}},
        {"NetworkUpdate", false, {}},
        {"LateBehaviourUpdate", false, {"behaviourTime"}},
        {"RenderManagerBatchModeUpdate", false, {"renderTime"}},
        {"DelayedCallUpdate(32)", false, {"delayedCallTime", "renderTime"}},
    };
    static bool queued;
    s.DelayedCallsQueued = [] { return queued; };
    // Two answers about the queue, two states of the hooks and 15 steps make 60 frames, each with
    // a single step chosen to spin.
    for (bool callsQueued : {true, false})
    for (bool allHooks : {false, true})
        for (const auto& c : cases)
        {
            queued = callsQueued;
            gPlayerLoopCallbacks = PlayerLoopCallbacks();
            if (allHooks)
                InstallRecordingHooks();
            // The spinning hook goes in after the recording ones and replaces the recorder of its
            // slot, so this step leaves no entry in the list.
            if (c.hook && std::string(c.step) == "LegacyAnimationUpdate")
                gPlayerLoopCallbacks.LegacyAnimationUpdate = [] { SpinIf("LegacyAnimationUpdate"); };
            else if (c.hook && std::string(c.step) == "VRFixedUpdate")
                gPlayerLoopCallbacks.VRFixedUpdate = [] { SpinIf("VRFixedUpdate"); };
            else if (c.hook && std::string(c.step) == "PhysicsFixedUpdate")
                gPlayerLoopCallbacks.PhysicsFixedUpdate = [] { SpinIf("PhysicsFixedUpdate"); };
            else if (c.hook && std::string(c.step) == "DirectorFixedUpdatePostPhysics")
                gPlayerLoopCallbacks.DirectorFixedUpdatePostPhysics = [] { SpinIf("DirectorFixedUpdatePostPhysics"); };
            else if (c.hook && std::string(c.step) == "AIUpdatePostScript")
                gPlayerLoopCallbacks.AIUpdatePostScript = [] { SpinIf("AIUpdatePostScript"); };
            else if (c.hook && std::string(c.step) == "DirectorUpdateAnimationBegin")
                gPlayerLoopCallbacks.DirectorUpdateAnimationBegin = [] { SpinIf("DirectorUpdateAnimationBegin"); };
            // Cleared for each frame, or time spun in an earlier case would still be sitting in
            // its field.
            std::memset(&gFrameStats, 0, sizeof(gFrameStats));
            Calls().clear();
            s_FixedSteps = 1;
            s_SpinningStep = c.step;
            PlayerLoop(true, true);
            // Emptied so that no later call can spin by accident.
            s_SpinningStep.clear();
            // With nothing queued a delayed-call pass does not run at all.
            const bool runs = callsQueued || std::string(c.step).compare(0, 17, "DelayedCallUpdate") != 0;
            // DelayedCallUpdate(32) is cut to DelayedCallUpdate, as it is recorded here. A name
            // without a parenthesis is kept whole, since find then returns npos.
            const std::string recorded = std::string(c.step).substr(0, std::string(c.step).find('('));
            // Hook steps are left out because their spinning version does not record. For them the
            // time in the statistics is the evidence.
            if (!c.hook)
            {
                EXPECT_EQ(runs, std::find(Calls().begin(), Calls().end(), recorded) != Calls().end()) << c.step;
            }
            for (const Field& f : fields)
            {
                // A field is expected to hold the time only if the step runs at all and the case
                // names that field.
                const bool expected = runs && std::find_if(c.in.begin(), c.in.end(), [&](const char* name) {
                                                  return std::string(name) == f.name;
                                              }) != c.in.end();
                // Tested in both directions: 30 ms must arrive in the named fields and must stay
                // out of the others.
                EXPECT_EQ(expected, gFrameStats.*(f.field) >= kSpin)
                    << c.step << " in " << f.name << (allHooks ? " (all hooks)" : " (no other hook)")
                    << (callsQueued ? "" : " (nothing queued)");
            }
        }
}

namespace
{
// A stand-in for the delayed-call manager: the modes of the calls queued, run
// by the first pass whose mask shares a bit with them.
std::vector<int> s_QueuedCalls;
// The step that queues a call and the mode it queues, set for each case and read by QueueIf.
std::string s_QueuingStep;
int s_QueuedMode = 0;

// Adds one call each time the chosen step runs, so a step that ran twice in a frame would queue
// two.
void QueueIf(const std::string& step)
{
    if (step == s_QueuingStep)
        s_QueuedCalls.push_back(s_QueuedMode);
}

void RunQueuedCalls(int mask)
{
    // Has to come first: it edits the last entry of the list, which is the pass itself only until
    // a Ran entry follows.
    Annotate(std::to_string(mask));
    for (auto it = s_QueuedCalls.begin(); it != s_QueuedCalls.end();)
    {
        // A call runs if it shares one bit with the pass. Mode 3 runs in pass 2, since 3 & 2 = 2,
        // while mode 4 stays queued in pass 1, since 4 & 1 = 0.
        if ((*it & mask) == 0)
        {
            ++it;
            continue;
        }
        Calls().push_back("Ran(" + std::to_string(*it) + ")");
        // The erase returns the next element, which is why the loop advances by hand and only past
        // calls that stay.
        it = s_QueuedCalls.erase(it);
    }
}
}

// A call queued by a step of the frame runs in the first pass of its kind that
// follows the step in the same frame, queue empty at the frame's start or not.
TEST_F(PlayerLoopTest, ADelayedCallQueuedDuringTheFrameRunsInTheNextPassOfItsKind)
{
    PlayerServices& s = RecordingPlayerServices::Injected();
    s.InputProcess = [] { QueueIf("InputProcess"); };
    s.FixedBehaviourUpdate = [] { QueueIf("FixedBehaviourUpdate"); };
    s.BehaviourUpdate = [] { QueueIf("BehaviourUpdate"); };
    s.LateBehaviourUpdate = [] { QueueIf("LateBehaviourUpdate"); };
    s.RenderManagerBatchModeUpdate = [] { QueueIf("RenderManagerBatchModeUpdate"); };
    s.DelayedCallUpdate = [](int mask) { RunQueuedCalls(mask); };
    // Answers from the queue as it is at that moment, so a call queued in the middle of a frame is
    // noticed by the next pass.
    s.DelayedCallsQueued = [] { return !s_QueuedCalls.empty(); };
    // The last LateBehaviourUpdate row queues mode 3, which fits passes 1 and 2. The pass of mode
    // 1 is already over by then, so pass 2 has to take it.
    const struct
    {
        const char* step;
        int mode;
        const char* pass;  // the pass that runs it, after the step
    } cases[] = {
        {"InputProcess", 4, "DelayedCallUpdate(4)"},
        {"InputProcess", 1, "DelayedCallUpdate(1)"},
        {"InputProcess", 2, "DelayedCallUpdate(2)"},
        {"FixedBehaviourUpdate", 1, "DelayedCallUpdate(1)"},
        {"FixedBehaviourUpdate", 2, "DelayedCallUpdate(2)"},
        {"BehaviourUpdate", 2, "DelayedCallUpdate(2)"},
        {"BehaviourUpdate", 32, "DelayedCallUpdate(32)"},
        {"LateBehaviourUpdate", 2, "DelayedCallUpdate(2)"},
        {"LateBehaviourUpdate", 3, "DelayedCallUpdate(2)"},
        {"RenderManagerBatchModeUpdate", 32, "DelayedCallUpdate(32)"},
    };
    for (bool allHooks : {false, true})
        for (const auto& c : cases)
        {
            gPlayerLoopCallbacks = PlayerLoopCallbacks();
            if (allHooks)
                InstallRecordingHooks();
            Calls().clear();
            s_QueuedCalls.clear();
            s_QueuingStep = c.step;
            s_QueuedMode = c.mode;
            // One fixed step is granted, because the rows with FixedBehaviourUpdate and pass 1
            // need it.
            s_FixedSteps = 1;
            PlayerLoop(true, true);
            s_QueuingStep.clear();
            const std::string label = std::string(c.step) + " queuing mode " + std::to_string(c.mode);
            // Nothing may be left over for the next frame.
            EXPECT_TRUE(s_QueuedCalls.empty()) << label;
            const Strings& calls = Calls();
            const auto step = std::find(calls.begin(), calls.end(), c.step);
            ASSERT_NE(calls.end(), step) << label;
            // The search starts at the step, so a pass of the same mode earlier in the frame
            // cannot be mistaken for the one that follows.
            const auto pass = std::find(step, calls.end(), c.pass);
            ASSERT_NE(calls.end(), pass) << label;
            // Makes sure that there is an entry after the pass before it is read.
            ASSERT_NE(calls.end(), pass + 1) << label;
            // The entry right behind the pass shows that this pass ran the call and not a later
            // one.
            EXPECT_EQ("Ran(" + std::to_string(c.mode) + ")", *(pass + 1)) << label;
        }
}

// A frame with no delayed call queued runs every other step in the same order
// and no pass of the delayed calls; their statistic stays zero.
TEST_F(PlayerLoopTest, AFrameWithNoDelayedCallQueuedRunsNoPass)
{
    RecordingPlayerServices::Injected().DelayedCallsQueued = [] { return false; };
    // Takes the list by value, removes the passes and returns the rest. The 17 is the length of
    // DelayedCallUpdate, so entries match whatever mode is attached.
    const auto withoutPasses = [](Strings steps) {
        steps.erase(std::remove_if(steps.begin(), steps.end(),
                                   [](const std::string& step) { return step.compare(0, 17, "DelayedCallUpdate") == 0; }),
                    steps.end());
        return steps;
    };
    // Tried with and without hooks, because the question about the queue must be respected in
    // both.
    for (bool allHooks : {true, false})
    {
        gPlayerLoopCallbacks = PlayerLoopCallbacks();
        if (allHooks)
            InstallRecordingHooks();
        Calls().clear();
        s_FixedSteps = 1;
        PlayerLoop(true, true);
        const Strings actions = Actions();
        // The lists describe a frame with the hooks installed, so the full order can be compared
        // in that round only.
        if (allHooks)
        {
            EXPECT_EQ(withoutPasses(Concat({kFrameStart, kBatchStep9, kUpdate, kBatchRender, kFrameEnd})), actions);
        }
        EXPECT_EQ(0, std::count_if(actions.begin(), actions.end(), [](const std::string& step) {
                      return step.compare(0, 17, "DelayedCallUpdate") == 0;
                  }));
        // Exactly zero, not merely small: a pass that does not run must not add even the cost of
        // reading the clock.
        EXPECT_EQ(0u, gFrameStats.delayedCallTime);
    }
}

// The skinning pass runs, timed into its own statistic, only when a skinned
// mesh waits for it; without one neither it nor its clock reads happen.
TEST_F(PlayerLoopTest, TheSkinningPassRunsOnlyWithASkinnedMeshToPrepare)
{
    PlayerServices& s = RecordingPlayerServices::Injected();
    static bool toUpdate;
    s.SkinnedMeshesToUpdate = [] { return toUpdate; };
    s.UpdateSkinnedMeshes = [] { SpinIf("UpdateSkinnedMeshes"); };
    // The round with a mesh comes first and shows that the time really lands in the field, which
    // gives meaning to its absence in the second round.
    for (bool meshes : {true, false})
    {
        toUpdate = meshes;
        Calls().clear();
        std::memset(&gFrameStats, 0, sizeof(gFrameStats));
        // No fixed step is needed, since the skinning pass belongs to the frame's own update.
        s_FixedSteps = 0;
        s_SpinningStep = "UpdateSkinnedMeshes";
        PlayerLoop(true, true);
        s_SpinningStep.clear();
        const Strings actions = Actions();
        EXPECT_EQ(meshes ? 1 : 0, std::count(actions.begin(), actions.end(), "UpdateSkinnedMeshes"));
        EXPECT_EQ(meshes, gFrameStats.skinningTime >= kSpin);
        // The spun time must not be counted as rendering as well.
        EXPECT_LT(gFrameStats.renderTime, kSpin);
    }
}
