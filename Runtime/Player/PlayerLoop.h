#pragma once

// One frame of the player and the frame-rate questions. The hook table the
// frame calls is Runtime/Settings/PlayerLoopCallbacks.h, where the
// modules below the player reach it.

#include <cstdint>

/// Timings of the current frame; durations are sums of GetTimestamp differences.
/// All zero again after every present.
struct FrameStats
{
    uint64_t fixedBehaviourTime;
    uint64_t fixedPhysicsTime;
    uint64_t behaviourTime;
    uint64_t delayedCallTime;
    uint64_t skinningTime;
    uint64_t animationTime;
    uint64_t renderTime;
    int fixedStepCount;
};

extern bool gHasFrameToPresent;
extern bool gIsFirstFrame;
extern int gTargetFrameRate;
extern FrameStats gFrameStats;

/// One frame: time, fixed steps, scripts, module hooks, rendering, present.
void PlayerLoop(bool batchmode, bool performRendering);
/// The time step at the start of a frame (frame-rate hold, then the new time).
void PlayerUpdateTime();
/// Renders every active display; with presentNow also ends the frame and presents.
void PlayerRender(bool presentNow);
/// Presents after drawing as the present mode says; the next frame is no longer the first.
void PresentAfterDraw(int presentMode);
/// Mode 0 with a frame waiting: presents it.
void PresentBeforeUpdate(int presentMode);
/// Presents without clearing the frame statistics.
void PresentFrame();
/// The full present step, unconditionally.
void PresentAndSync();

/// The frame rate aimed for: refresh rate / vSync count with vertical sync,
/// else the scripted target; never above 1000, 1000 when not positive.
float GetActualTargetFrameRate();
float GetActualTargetFrameRate(int vSyncCount);
int GetTargetFrameRate();
int GetTargetFrameRateFromScripting();
/// Stores the scripted target unchanged.
void SetTargetFrameRate(int rate);
int GetWantedVSyncCount();
int GetMaxSupportedVSyncCount();

bool IsInsidePlayerLoop();
FrameStats* GetFrameStats();
/// The monotonic clock in nanoseconds.
uint64_t GetTimestamp();
/// The end-of-frame delayed calls, then the VR frame end.
void PlayerSendFrameComplete();
void PlayerTakeScreenShots();
