#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Settings/KeptManagerLookUp.h"
#include "Runtime/Objects/ManagerContext.h"

/// 1/dt when dt is above 1e-5, else 1 (never a division by zero).
float CalcInvDeltaTime(float dt);

/// The global manager of time (class 5, manager-context slot 7). It keeps the
/// frame clock (advanced once a frame by Update, scaled and clamped), the
/// fixed-step clock (advanced by StepFixedTime until it catches up with the
/// frame clock) and the active clock that everyone reads: the fixed clock
/// during a fixed step, else the frame clock. Main thread only.
class TimeManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    /// One clock; all zero at construction.
    struct TimeHolder
    {
        /// The current time in seconds.
        double m_CurFrameTime = 0.0;
        /// The time before the last advance.
        double m_LastFrameTime = 0.0;
        /// The last advance, in single precision.
        float m_DeltaTime = 0.0f;
        /// The filtered advance.
        float m_SmoothDeltaTime = 0.0f;
        /// The filter's weight: 0 after a restart, rising towards 1.
        float m_SmoothingWeight = 0.0f;
        /// CalcInvDeltaTime of m_DeltaTime.
        float m_InvDeltaTime = 0.0f;
    };

    TimeManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~TimeManager() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;

    /// One frame's advance of the frame clock from the real clock.
    virtual void Update();

    /// True when a fixed step is to run now (the active clock is then the
    /// fixed clock); false once the fixed clock has caught up with the frame.
    bool StepFixedTime();
    /// Waits until one interval of targetFrameRate has passed since the last sync.
    void Sync(float targetFrameRate);
    /// Restarts every clock and counter.
    void ResetTime(bool playing);
    /// The frame after a load keeps its time; the one after it advances by a fixed step.
    void DidFinishLoadingScene();
    /// Pausing and resuming both make the next advance a fixed 0.02 × scale.
    void SetPause(bool paused);
    /// Sets the frame clock's time directly.
    void SetTime(double time);
    /// Overrides the active clock's delta (at least 1e-5).
    void SetDeltaTimeHack(float dt);

    /// Clamped to 0.0001..10; raises the maximum timestep when needed.
    void SetFixedDeltaTime(float fixedDeltaTime);
    /// Never below the fixed timestep.
    void SetMaximumDeltaTime(float maximumDeltaTime);
    /// Accepted in 0..100 (both included); otherwise an error and no change.
    void SetTimeScale(float scale);
    void SetCaptureFramerate(int rate) { m_CaptureFramerate = rate; }

    /// Live real time since the last ResetTime.
    double GetRealtime() const;

    // What scripts and engine systems read.
    double GetCurTime() const { return m_ActiveTime.m_CurFrameTime; }
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.m_CurFrameTime + m_LevelLoadOffset; }
    float GetDeltaTime() const { return m_ActiveTime.m_DeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.m_SmoothDeltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.m_InvDeltaTime; }
    double GetFixedTime() const { return m_FixedTime.m_CurFrameTime; }
    float GetFixedDeltaTime() const { return m_FixedTime.m_DeltaTime; }
    float GetMaximumDeltaTime() const { return m_MaximumTimestep; }
    float GetTimeScale() const { return m_TimeScale; }
    double GetUnscaledTime() const { return m_Realtime; }
    double GetUnscaledDeltaTime() const { return m_UnscaledDeltaTime; }
    int GetFrameCount() const { return m_FrameCount; }
    int GetRenderFrameCount() const { return m_RenderFrameCount; }
    int GetCaptureFramerate() const { return m_CaptureFramerate; }
    bool IsUsingFixedTimeStep() const { return m_InFixedStep; }
    void SetTimeLocked(bool locked) { m_TimeLocked = locked; }

    /// The transient state, for rendering-cluster nodes that run on another
    /// node's clock: 173 bytes of native-order values without padding.
    void VirtualTransferState(StreamedBinaryWrite<false>& transfer);
    void VirtualTransferState(StreamedBinaryRead<false>& transfer);

    /// The fixed-step clock; its delta is the fixed timestep.
    TimeHolder m_FixedTime;
    /// The frame clock.
    TimeHolder m_DynamicTime;
    /// A copy of the fixed clock during a fixed step, else of the frame clock.
    TimeHolder m_ActiveTime;
    bool m_FirstFrameAfterReset;
    bool m_FirstFrameAfterPause;
    bool m_FirstFixedFrameAfterReset;
    /// Update calls since the last ResetTime.
    int m_FrameCount;
    int m_RenderFrameCount;
    /// Above 0: every frame advances by exactly 1/rate × scale.
    int m_CaptureFramerate;
    /// The time since startup at which the measured frame clock reads 0.
    double m_ZeroTime;
    /// The time since startup at the last ResetTime.
    double m_RealZeroTime;
    /// Minus the frame time at the end of the last scene load.
    double m_LevelLoadOffset;
    /// Real seconds since m_RealZeroTime at the start of this frame.
    double m_Realtime;
    /// Real seconds between the last two Update calls.
    double m_UnscaledDeltaTime;
    /// While set, Update only counts frames.
    bool m_TimeLocked;
    /// The active clock is the fixed clock.
    bool m_InFixedStep;
    float m_TimeScale;
    /// The largest frame advance before scaling.
    float m_MaximumTimestep;
    /// The time since startup of the last frame-limiter sync.
    double m_LastSyncTime;

private:
    /// Moves the frame clock from its time to t and copies it to the active clock.
    void CommitFrameTime(double t);
    template<class TransferFunction>
    void TransferState(TransferFunction& transfer);
};

namespace TimeManagerDetail
{
/// The time manager's look-up, a dozen times a frame and in every script's
/// time call; the class-table test alone decides what the slot holds.
extern KeptManagerLookUp<TimeManager, ManagerContext::kTimeManager, &CastByClassIDOnly<TimeManager>> gLookUp;
}

/// The same, or null while the slot is empty.
inline TimeManager* GetTimeManagerPtr()
{
    return TimeManagerDetail::gLookUp.Get();
}
/// The time manager in manager-context slot 7.
inline TimeManager& GetTimeManager()
{
    return *GetTimeManagerPtr();
}
