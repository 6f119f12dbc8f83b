#include "Runtime/Player/PlayerLoop.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/Player/TimestampClock.h"

#include <atomic>
#include <cmath>
#include <cstring>

bool gHasFrameToPresent = false;
bool gIsFirstFrame = false;
int gTargetFrameRate = -1;
FrameStats gFrameStats = {};

namespace
{
bool s_InsidePlayerLoop = false;

// Log modes: an error, a plain log line.
enum { kErrorMode = 1, kLogMode = 4 };

// Delayed-call modes.
enum { kDelayedFixedFrame = 1, kDelayedDynamicFrame = 2, kDelayedAfterInput = 4, kDelayedEndOfFrame = 32 };


// GetTimestamp in line, for the loop's sections (a dozen reads a frame): the
// clock is the process's, taken on the first read (by any thread: each that
// finds none takes the same one); its counter reader is the processor's
// counter, read in line. Always inlined: the link-time optimiser kept it out
// of line, a call and a return around each of the frame's counter reads.
std::atomic<TimestampClock*> s_SectionClock{nullptr};

__attribute__((always_inline)) inline uint64_t SectionTimestamp()
{
    TimestampClock* clock = s_SectionClock.load(std::memory_order_relaxed);
    if (__builtin_expect(clock == nullptr, 0))
    {
        clock = &TimestampClock::Process();
        s_SectionClock.store(clock, std::memory_order_relaxed);
    }
    return clock->NowWithTheProcessorCounter();
}

// Adds the time from construction to destruction to a field of the frame
// statistics. Next ends a section where the following one begins: one clock
// read serves both. Its steps are always inlined, as the clock read is: the
// link-time optimiser kept the constructor and the destructor out of line.
class TimedSection
{
public:
    __attribute__((always_inline)) explicit TimedSection(uint64_t& field) : m_Field(&field), m_Start(SectionTimestamp()) {}
    __attribute__((always_inline)) ~TimedSection()
    {
        if (m_Field != nullptr)
            *m_Field += SectionTimestamp() - m_Start;
    }

    __attribute__((always_inline)) void Next(uint64_t& field)
    {
        const uint64_t now = SectionTimestamp();
        *m_Field += now - m_Start;
        m_Field = &field;
        m_Start = now;
    }

    /// Next across an untimed hook: with the hook absent nothing runs
    /// between the two sections, and one clock read ends one and starts the
    /// other; with it present the hook's time goes to neither.
    __attribute__((always_inline)) void NextAround(void (*hook)(), uint64_t& field)
    {
        if (hook == nullptr)
        {
            Next(field);
            return;
        }
        End();
        hook();
        m_Field = &field;
        m_Start = SectionTimestamp();
    }

    /// Ends the section before its scope does; nothing more is timed.
    __attribute__((always_inline)) void End()
    {
        *m_Field += SectionTimestamp() - m_Start;
        m_Field = nullptr;
    }

private:
    uint64_t* m_Field;
    uint64_t m_Start;
};

// A pass of the delayed calls, timed. With no call queued (most frames) the
// pass would run nothing: it is neither run nor timed, and saves its two
// clock reads. The question is asked right before the pass, so a call queued
// by any earlier step of the frame is still run by it.
void RunDelayedCalls(int modeMask)
{
    if (!gPlayerServices.DelayedCallsQueued())
        return;
    TimedSection timed(gFrameStats.delayedCallTime);
    gPlayerServices.DelayedCallUpdate(modeMask);
}

// The delayed calls that follow a timed section at once; with none queued the
// section goes on.
void RunDelayedCallsNext(TimedSection& timed, int modeMask)
{
    if (!gPlayerServices.DelayedCallsQueued())
        return;
    timed.Next(gFrameStats.delayedCallTime);
    gPlayerServices.DelayedCallUpdate(modeMask);
}

// The delayed calls that follow a timed section across an untimed hook. With
// the hook absent the section ends where the pass begins (one clock read);
// with it present the hook's time goes to neither. With no call queued the
// section ends, and with the hook absent its end is the scope's.
void RunDelayedCallsAround(TimedSection& timed, void (*hook)(), int modeMask)
{
    if (hook == nullptr)
    {
        RunDelayedCallsNext(timed, modeMask);
        return;
    }
    timed.End();
    hook();
    RunDelayedCalls(modeMask);
}

// The present step; the statistics are cleared only for a full present. A
// device that shows a lower-resolution frame through the screen's blit
// presents with the blit material's channels.
void PresentStep(bool clearStats)
{
    gPlayerServices.PresentDeviceFrame(gPlayerServices.ShouldBlitToScreen());
    gHasFrameToPresent = false;
    if (clearStats)
        std::memset(&gFrameStats, 0, sizeof(gFrameStats));
}

float ClampFrameRate(float rate)
{
    if (rate <= 0.0f || rate > 1000.0f)
        return 1000.0f;
    return rate;
}

void ProcessMouseInWindow()
{
    const float x = gPlayerServices.GetInputMouseX();
    const float y = gPlayerServices.GetInputMouseY();
    const bool inside = x >= 0.0f && y >= 0.0f && x <= gPlayerServices.ScreenManagerWidth() &&
                        y <= gPlayerServices.ScreenManagerHeight();
    gPlayerServices.SetCursorInsideWindow(inside);
}

void RunFixedSteps(bool playing)
{
    int count = 0;
    while (gPlayerServices.StepFixedTime())
    {
        if (playing)
        {
            CALL_PLAYER_LOOP_HOOK(DirectorFixedAdvanceTime);
            if (count == 0)
                CALL_PLAYER_LOOP_HOOK(PhysicsResetInterpolatedTransformPosition);
            gPlayerServices.AudioFixedUpdate();
            TimedSection timed(gFrameStats.fixedBehaviourTime);
            gPlayerServices.FixedBehaviourUpdate();
            CALL_PLAYER_LOOP_HOOK(DirectorFixedUpdate);
            timed.Next(gFrameStats.animationTime);
            CALL_PLAYER_LOOP_HOOK(LegacyAnimationUpdate);
            timed.NextAround(gPlayerLoopCallbacks.VRFixedUpdate, gFrameStats.fixedPhysicsTime);
            CALL_PLAYER_LOOP_HOOK(PhysicsFixedUpdate);
            CALL_PLAYER_LOOP_HOOK(Physics2DFixedUpdate);
            RunDelayedCallsAround(timed, gPlayerLoopCallbacks.DirectorFixedUpdatePostPhysics, kDelayedFixedFrame);
        }
        ++count;
    }
    gFrameStats.fixedStepCount = count;
}

// The overlays of one display (and eye): IMGUI, the cursor on display 0,
// with sRGB writing off around them.
void RenderOverlays(int display)
{
    const bool sRGBWrite = gPlayerServices.GfxGetSRGBWrite();
    gPlayerServices.GfxSetSRGBWrite(false);
    CALL_PLAYER_LOOP_HOOK(IMGUIRenderOverlays, display);
    if (display == 0)
        gPlayerServices.DrawSoftwareCursor();
    gPlayerServices.GfxSetSRGBWrite(sRGBWrite);
}
}

uint64_t GetTimestamp()
{
    return SectionTimestamp();
}

bool IsInsidePlayerLoop()
{
    return s_InsidePlayerLoop;
}

FrameStats* GetFrameStats()
{
    return &gFrameStats;
}

int GetTargetFrameRate()
{
    return gTargetFrameRate;
}

int GetTargetFrameRateFromScripting()
{
    return gTargetFrameRate;
}

void SetTargetFrameRate(int rate)
{
    gTargetFrameRate = rate;
}

int GetWantedVSyncCount()
{
    return gPlayerServices.GetWantedVSyncCount();
}

int GetMaxSupportedVSyncCount()
{
    return gPlayerServices.GetMaxSupportedVSyncCount();
}

float GetActualTargetFrameRate(int vSyncCount)
{
    if (vSyncCount >= 1)
    {
        int refresh = gPlayerServices.ScreenManagerCurrentRefreshRate();
        if (refresh < 1)
            refresh = 60;
        return ClampFrameRate(static_cast<float>(refresh) / static_cast<float>(vSyncCount));
    }
    return ClampFrameRate(static_cast<float>(gTargetFrameRate));
}

float GetActualTargetFrameRate()
{
    return GetActualTargetFrameRate(GetWantedVSyncCount());
}

void PlayerUpdateTime()
{
    const int vSync = GetWantedVSyncCount();
    const int maxVSync = GetMaxSupportedVSyncCount();
    // The rate serves the sync alone: with the device's sync holding the
    // frame (every frame at a supported sync count) it is not worked out,
    // which saves the screen's refresh-rate look-up.
    if (!gPlayerServices.VRDisablesVSync() && (vSync == 0 || vSync > maxVSync))
        gPlayerServices.TimeManagerSync(GetActualTargetFrameRate(vSync));
    gPlayerServices.TimeManagerUpdate();
}

void PresentFrame()
{
    PresentStep(false);
}

void PresentAndSync()
{
    PresentStep(true);
}

void PresentBeforeUpdate(int presentMode)
{
    if (presentMode == kPresentBeforeUpdate && gHasFrameToPresent)
        PresentStep(true);
}

void PresentAfterDraw(int presentMode)
{
    if (presentMode == kPresentAfterDraw)
        PresentStep(true);
    else if (presentMode == kPresentBeforeUpdate && !gIsFirstFrame)
        PresentStep(true);
    gIsFirstFrame = true;
}

void PlayerSendFrameComplete()
{
    RunDelayedCalls(kDelayedEndOfFrame);
    CALL_PLAYER_LOOP_HOOK(VREndFrame);
}

void PlayerTakeScreenShots()
{
    gPlayerServices.TakeScreenShots();
}

void PlayerRender(bool presentNow)
{
    while (!gPlayerServices.IsGfxDeviceValid())
    {
        if (!gPlayerServices.HandleInvalidGfxDevice())
        {
            DebugStringToFile("Skipped rendering frame because GfxDevice is in invalid state (device lost)", 0, __FILE__,
                              __LINE__, kLogMode);
            return;
        }
    }
    gPlayerServices.RenderOffscreenCameras();
    gPlayerServices.SetBackBufferActive();
    if (!gPlayerServices.IsGfxInsideFrame())
        gPlayerServices.GfxBeginFrame();

    for (int display = 0; display < gPlayerServices.GetDisplayCount(); ++display)
    {
        if (!gPlayerServices.IsDisplayActive(display))
            continue;
        gPlayerServices.ScreenManagerSetupDisplay(display);
        gPlayerServices.GfxSetDisplayTarget(display);
        gPlayerServices.RenderDisplayCameras(display);
        CALL_PLAYER_LOOP_HOOK(CanvasManagerRenderOverlays, display);
        RenderOverlays(display);
        if (gPlayerServices.IsStereoscopic())
        {
            gPlayerServices.GfxSetStereoTarget(1);
            RenderOverlays(display);
            gPlayerServices.GfxSetStereoTarget(0);
        }
    }

    gPlayerServices.GfxEndGeometryJobFrame();
    gPlayerServices.SetBackBufferActive();
    gHasFrameToPresent = true;
    if (presentNow)
    {
        gPlayerServices.GfxEndFrame();
        PresentStep(false);
    }
    gPlayerServices.ScreenManagerSetupDisplay(0);
}

void PlayerLoop(bool batchmode, bool performRendering)
{
    // Time, time-sliced uploads, cluster synchronisation.
    if (!gPlayerServices.ClusterSkipsTimeUpdate())
        PlayerUpdateTime();
    gPlayerServices.AsyncUploadTimeSlicedUpdate();
    CALL_PLAYER_LOOP_HOOK(SynchronizeInputs);
    CALL_PLAYER_LOOP_HOOK(SynchronizeState);

    // Recursion guard.
    if (s_InsidePlayerLoop)
    {
        DebugStringToFile("An abnormal situation has occurred: the PlayerLoop internal function has been called "
                          "recursively. Please contact Customer Support with a sample project so that we can "
                          "reproduce the problem and troubleshoot it.",
                          0, __FILE__, __LINE__, kErrorMode);
        return;
    }
    s_InsidePlayerLoop = true;

    // VR, device state (a lost device skips the frame), present mode.
    CALL_PLAYER_LOOP_HOOK(VREarlyUpdate);
    if (!gPlayerServices.IsGfxDeviceValid() && !gPlayerServices.HandleInvalidGfxDevice())
    {
        DebugStringToFile("Skipped frame because GfxDevice is in invalid state (device lost)", 0, __FILE__, __LINE__,
                          kLogMode);
        s_InsidePlayerLoop = false;
        return;
    }
    const int presentMode = gPlayerServices.GetPresentMode();

    // Web services, finished background jobs.
    CALL_PLAYER_LOOP_HOOK(CloudWebServicesUpdate);
    CALL_PLAYER_LOOP_HOOK(NScreenUpdate);
    CALL_PLAYER_LOOP_HOOK(OrvelWebRequestUpdate);
    gPlayerServices.ExecuteMainThreadJobs();

    // Playing flag, and the present of the previous frame when presenting before the update.
    bool playing;
    if (batchmode)
    {
        playing = gPlayerServices.IsWorldPlaying();
        if (presentMode == kPresentBeforeUpdate)
            gPlayerServices.ResetGfxFrameStats();
    }
    else
    {
        ProcessMouseInWindow();
        playing = gPlayerServices.IsWorldPlaying();
        if (presentMode == kPresentBeforeUpdate)
        {
            if (gHasFrameToPresent)
                PresentStep(true);
            gPlayerServices.ResetGfxFrameStats();
        }
    }

    // Web streams and preloading, invisible renderers, temporary texture and font clean-up, canvas
    // layout, input and its delayed calls, paused physics, message-loop jobs, the director's clock.
    gPlayerServices.UpdateAllWebStreams();
    gPlayerServices.UpdatePreloading();
    if (performRendering)
        gPlayerServices.NotifyInvisibleRenderers();
    gPlayerServices.GarbageCollectTemporaryRenderTextures(15);
    CALL_PLAYER_LOOP_HOOK(TextRenderingGarbageCollect);
    CALL_PLAYER_LOOP_HOOK(UpdateCanvasRectTransform);
    if (playing)
        gPlayerServices.InputProcess();
    RunDelayedCalls(kDelayedAfterInput);
    if (std::fabs(gPlayerServices.GetTimeScale()) <= 0.000001f)
        CALL_PLAYER_LOOP_HOOK(PhysicsRefreshWhenPaused);
    gPlayerServices.ExecuteMessageLoopJobs();
    CALL_PLAYER_LOOP_HOOK(DirectorAdvanceTime);

    // Fixed steps, then the per-frame physics.
    RunFixedSteps(playing);
    if (playing)
    {
        CALL_PLAYER_LOOP_HOOK(PhysicsUpdate);
        CALL_PLAYER_LOOP_HOOK(Physics2DUpdate);
    }

    // GUI events, mouse events, AI, wind, scripts, animation, networking.
    const bool textFieldInputBefore = gPlayerServices.GetTextFieldInput();
    CALL_PLAYER_LOOP_HOOK(IMGUISendQueuedEvents);
    if (playing && gPlayerServices.UsesOnMouseEvents())
        gPlayerServices.SendMouseEvents();
    CALL_PLAYER_LOOP_HOOK(AIUpdate);
    CALL_PLAYER_LOOP_HOOK(WindUpdate);
    {
        TimedSection timed(gFrameStats.behaviourTime);
        gPlayerServices.BehaviourUpdate();
        CALL_PLAYER_LOOP_HOOK(DirectorUpdate);
        RunDelayedCallsNext(timed, kDelayedDynamicFrame);
        if (playing)
        {
            timed.NextAround(gPlayerLoopCallbacks.AIUpdatePostScript, gFrameStats.animationTime);
            CALL_PLAYER_LOOP_HOOK(DirectorUpdateAnimationBegin);
            CALL_PLAYER_LOOP_HOOK(LegacyAnimationUpdate);
            CALL_PLAYER_LOOP_HOOK(DirectorUpdateAnimationEnd);
        }
    }
    if (!playing)
        CALL_PLAYER_LOOP_HOOK(AIUpdatePostScript);
    if (playing)
    {
        gPlayerServices.NetworkUpdate();
        CALL_PLAYER_LOOP_HOOK(QNetUpdate);
    }

    // Particles begin, late scripts, VR frame.
    CALL_PLAYER_LOOP_HOOK(ParticleSystemBeginUpdateAll);
    {
        TimedSection timed(gFrameStats.behaviourTime);
        gPlayerServices.LateBehaviourUpdate();
        CALL_PLAYER_LOOP_HOOK(VRBeginFrame);
        CALL_PLAYER_LOOP_HOOK(VRUpdate);
        CALL_PLAYER_LOOP_HOOK(DirectorLateUpdate);
        RunDelayedCallsNext(timed, kDelayedDynamicFrame);
    }

    // Canvases, audio, particles, cloth, renderers, skinning, update managers, video, canvas geometry.
    CALL_PLAYER_LOOP_HOOK(UpdateCanvasRectTransform);
    CALL_PLAYER_LOOP_HOOK(AlignCanvasRectTransformWithCamera);
    CALL_PLAYER_LOOP_HOOK(WillRenderCanvases);
    gPlayerServices.AudioUpdate();
    CALL_PLAYER_LOOP_HOOK(ParticlesLegacyUpdateAllParticleSystems);
    const bool renderingAndValid = performRendering && gPlayerServices.IsGfxDeviceValid();
    if (renderingAndValid)
        CALL_PLAYER_LOOP_HOOK(PhysicsSkinnedClothUpdate);
    CALL_PLAYER_LOOP_HOOK(ParticleSystemEndUpdateAll);
    gPlayerServices.ProceduralMaterialUpdate();
    gPlayerServices.RenderManagerUpdateAllRenderers();
    CALL_PLAYER_LOOP_HOOK(UpdateEnlightenRuntimeManager);
    // Without a skinned mesh to prepare (every batch-mode frame without a
    // device) the pass would return at once: it is neither run nor timed.
    if (performRendering && gPlayerServices.IsGfxDeviceValid() && gPlayerServices.SkinnedMeshesToUpdate())
    {
        TimedSection timed(gFrameStats.skinningTime);
        gPlayerServices.UpdateSkinnedMeshes();
    }
    gPlayerServices.UpdateManagerUpdate();
    if (performRendering && gPlayerServices.IsGfxDeviceValid())
    {
        gPlayerServices.AudioUpdateVideoTextures();
        CALL_PLAYER_LOOP_HOOK(DirectorRenderImage);
    }
    CALL_PLAYER_LOOP_HOOK(CanvasManagerEmitWorldGeometry);
    gPlayerServices.ExecuteOneJobInMainThread();
    CALL_PLAYER_LOOP_HOOK(CanvasmanagerEmitScreenSpaceCameraGeometry);

    // Rendering, frame-complete messages, screenshots and the present.
    if (performRendering)
    {
        TimedSection timed(gFrameStats.renderTime);
        if (batchmode)
            gPlayerServices.RenderManagerBatchModeUpdate();
        else
            PlayerRender(false);
        PlayerSendFrameComplete();
        PlayerTakeScreenShots();
        if (!batchmode)
        {
            gPlayerServices.GfxEndFrame();
            PresentAfterDraw(presentMode);
        }
    }

    // Intermediate renderers, resolution, end of input frame, shader errors.
    gPlayerServices.ClearIntermediateRenderers();
    if (gPlayerServices.SetRequestedResolution())
    {
        gHasFrameToPresent = false;
        gIsFirstFrame = false;
    }
    gPlayerServices.InputEndFrame();
    gPlayerServices.GUIEventManagerClear();
    gPlayerServices.HandleShadersWithErrors();
    if (!textFieldInputBefore && gPlayerServices.GetTextFieldInput())
        gPlayerServices.ResetInputAxes();

    // Memory, GameCenter, dynamic buffers, statistics.
    gPlayerServices.MemoryFrameMaintenance();
    gPlayerServices.ExecuteGameCenterCallbacks();
    gPlayerServices.SwapDynamicBuffers();
    if (presentMode == kPresentAfterDraw)
        gPlayerServices.ResetGfxFrameStats();
    s_InsidePlayerLoop = false;
}
