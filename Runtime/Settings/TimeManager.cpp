/*
 * Keeps the game's clocks and the settings that drive them. Update moves the frame clock once a
 * frame from real time; StepFixedTime, called until it returns false, then brings the fixed clock
 * up to it. m_ActiveTime is a copy of whichever clock is current, so code inside a fixed step
 * reads fixed time. m_ZeroTime links real and game time: after each committed frame, the clock
 * reading minus m_ZeroTime equals the frame time. The rest stores and checks the settings, saves
 * the transient state and paces frames.
 */
#include "Runtime/Settings/TimeManager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Platform/Linux/GetTimeSinceStartup.h"
#include "Runtime/Core/Diagnostics/DebugAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/ObjectFileNote.h"
#include "Runtime/Serialize/SceneLoadHooks.h"

namespace
{
// The lower limit also bounds the inverse: 1 / 0.0001 = 10000, so dividing by a clamped delta
// cannot overflow.
const float kMinFixedDeltaTime = 0.0001f;
const float kMaxFixedDeltaTime = 10.0f;
const float kDefaultFixedDeltaTime = 0.02f;
const float kDefaultMaximumTimestep = 1.0f / 3.0f;
/// The advance of the frame after a pause or a scene load, before scaling.
const float kStepAfterPause = 0.02f;
/// The smallest frame advance, before scaling.
const float kMinDeltaTime = 0.00001f;
/// The serialized fields' meta flag.
const TransferMetaFlags kTimeFieldFlags = (TransferMetaFlags)2048;

// Gives a value from 0.0001 to 10 for every input: 0 and negatives become 0.0001, 50 becomes 10,
// and 0.02 stays.
float ClampFixedDeltaTime(float dt)
{
    // Not a number passes both comparisons below: it would reach the physics
    // step as it is, so it takes the default instead.
    if (std::isnan(dt))
        return kDefaultFixedDeltaTime;
    if (dt < kMinFixedDeltaTime)
        return kMinFixedDeltaTime;
    if (dt > kMaxFixedDeltaTime)
        return kMaxFixedDeltaTime;
    return dt;
}
}

float CalcInvDeltaTime(float dt)
{
    // The comparison also fails for 0, negatives and not a number, so they all give 1 and no
    // caller has to guard the division.
    return dt > 0.00001f ? 1.0f / dt : 1.0f;
}

namespace
{
/// The clocks delayed calls are due by: those of the time manager in its slot.
DelayedCallTimes ReadTimeManagerClocks()
{
    // With no manager in the slot, the times go back as default-constructed.
    DelayedCallTimes times;
    if (TimeManager* timeManager = GetTimeManagerPtr())
    {
        times.fixedTime = timeManager->m_FixedTime.m_CurFrameTime;
        times.frameTime = timeManager->m_DynamicTime.m_CurFrameTime;
        times.activeTime = timeManager->m_ActiveTime.m_CurFrameTime;
        times.frameCount = timeManager->m_FrameCount;
    }
    return times;
}
}

TimeManager::TimeManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode),
      m_FirstFrameAfterReset(false),
      m_FirstFrameAfterPause(false),
      m_FirstFixedFrameAfterReset(false),
      m_FrameCount(0),
      m_RenderFrameCount(0),
      m_CaptureFramerate(0),
      m_ZeroTime(0.0),
      m_RealZeroTime(0.0),
      m_LevelLoadOffset(0.0),
      m_Realtime(0.0),
      m_UnscaledDeltaTime(0.0),
      m_TimeLocked(false),
      m_InFixedStep(false),
      m_TimeScale(1.0f),
      m_MaximumTimestep(kDefaultMaximumTimestep),
      m_LastSyncTime(0.0)
{
    // Has to come before ResetTime, which divides by the fixed delta to fill in its inverse.
    m_FixedTime.m_DeltaTime = kDefaultFixedDeltaTime;
    ResetTime(IsWorldPlaying());
    // The time manager has no class initialisation; its first instance hands
    // the delayed calls its clocks.
    SetDelayedCallTimeSource(&ReadTimeManagerClocks);
}

TimeManager::~TimeManager()
{
    // The look-up must not answer with this manager's address once another object may take it.
    TimeManagerDetail::gLookUp.Forget(this);
}

// Restores the three stored settings only. The running clocks and counters are restarted by
// ResetTime.
void TimeManager::Reset()
{
    Super::Reset();
    m_FixedTime.m_DeltaTime = kDefaultFixedDeltaTime;
    m_TimeScale = 1.0f;
    m_MaximumTimestep = kDefaultMaximumTimestep;
}

void TimeManager::CheckConsistency()
{
    Super::CheckConsistency();
    // The fixed delta is settled first because it is the lower bound of the maximum timestep.
    m_FixedTime.m_DeltaTime = ClampFixedDeltaTime(m_FixedTime.m_DeltaTime);
    // Not a number needs its own test, as it compares false with everything. It becomes the
    // default 1/3, or the fixed delta if that is larger; a maximum that is merely too small
    // becomes the fixed delta.
    if (std::isnan(m_MaximumTimestep) || m_MaximumTimestep < m_FixedTime.m_DeltaTime)
        m_MaximumTimestep = std::max(m_FixedTime.m_DeltaTime, std::isnan(m_MaximumTimestep) ? kDefaultMaximumTimestep : 0.0f);
}

void TimeManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The player's loads run no consistency pass: the values a damaged global
    // settings file holds would reach the physics step as they are read (a
    // negative time scale gives a negative step, refused and logged on every
    // fixed step without end). The engine writes them in range, so a sound
    // file keeps its values.
    CheckConsistency();
    // Written as a negated range so that not a number, which fails both comparisons, is caught
    // too.
    if (!(m_TimeScale >= 0.0f && m_TimeScale <= 100.0f))
    {
        // Only damage stores such a scale (the engine refuses to set one): the
        // line names the file it came from.
        const std::string message = "The stored time scale " + std::to_string(m_TimeScale) +
                                    " is out of range. Needs to be between 0 and 100; it is read as 1. The stored "
                                    "settings are damaged" + FileNoteOfObject(GetInstanceID()) + ".";
        ErrorString(message.c_str());
        m_TimeScale = 1.0f;
    }
    // Neither value is stored with the settings, so both are derived here, after the clamp has
    // ruled out a division by zero.
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
    m_FixedTime.m_SmoothDeltaTime = m_FixedTime.m_DeltaTime;
}

// Restarts the clocks and counters at 0. The time scale, the maximum timestep, the fixed delta and
// the lock are kept.
void TimeManager::ResetTime(bool playing)
{
    DebugAssertMainThread();
    m_DynamicTime.m_CurFrameTime = 0.0;
    m_DynamicTime.m_LastFrameTime = 0.0;
    m_DynamicTime.m_DeltaTime = playing ? kStepAfterPause : 0.0f;
    m_DynamicTime.m_InvDeltaTime = playing ? 1.0f / kStepAfterPause : 0.0f;
    m_DynamicTime.m_SmoothDeltaTime = 0.0f;
    m_DynamicTime.m_SmoothingWeight = 0.0f;

    m_FixedTime.m_CurFrameTime = 0.0;
    m_FixedTime.m_LastFrameTime = 0.0;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;

    m_ActiveTime = m_DynamicTime;

    // These flags shape the start: the first Update leaves the time at 0, the second adds 0.02
    // times the scale, and the first StepFixedTime runs at fixed time 0.
    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
    m_FirstFixedFrameAfterReset = true;

    m_FrameCount = 0;
    m_RenderFrameCount = 0;
    m_CaptureFramerate = 0;

    // One clock reading serves both. m_RealZeroTime then stays put as the origin of real time,
    // while m_ZeroTime moves with every committed frame.
    m_ZeroTime = m_RealZeroTime = GetTimeSinceStartup();
    m_LevelLoadOffset = 0.0;
    m_Realtime = 0.0;
    m_UnscaledDeltaTime = 0.0;
}

// Moves the frame clock to the absolute time t. The delta is whatever lies between, so it can be
// negative when SetTime goes back; its inverse is then 1.
void TimeManager::CommitFrameTime(double t)
{
    TimeHolder& clock = m_DynamicTime;
    const double c = clock.m_CurFrameTime;
    clock.m_LastFrameTime = c;
    clock.m_CurFrameTime = t;
    clock.m_DeltaTime = (float)(t - c);
    clock.m_InvDeltaTime = CalcInvDeltaTime(clock.m_DeltaTime);

    // An exponential average with factor 0.2 whose start-up bias is corrected:
    // from a weight of 0 the first filtered value is the delta itself.
    clock.m_SmoothingWeight = clock.m_SmoothingWeight * 0.8f + 0.2f;
    // The weight runs 0.2, 0.36, 0.488 and on towards 1, so the share of the newest delta runs 1,
    // 0.556, 0.41 and on towards 0.2.
    const float a = 0.2f / clock.m_SmoothingWeight;
    clock.m_SmoothDeltaTime = (1.0f - a) * clock.m_SmoothDeltaTime + a * clock.m_DeltaTime;

    m_ActiveTime = clock;
}

void TimeManager::Update()
{
    DebugAssertMainThread();
    ++m_FrameCount;
    ++m_RenderFrameCount;
    // The counters have already moved, but the clock is not read. The first unlocked frame
    // therefore measures the whole locked span as its real time.
    if (m_TimeLocked)
        return;

    const double now = GetTimeSinceStartup();
    const double real = now - m_RealZeroTime;
    // Taken before any clamp or scale, so the unscaled values follow the real clock even when game
    // time stands still.
    m_UnscaledDeltaTime = real - m_Realtime;
    m_Realtime = real;

    const double c = m_DynamicTime.m_CurFrameTime;
    double t;
    // Tested first, so a capture advances by a fixed step even on the frames right after a reset
    // or pause.
    if (m_CaptureFramerate > 0)
    {
        const float step = 1.0f / (float)m_CaptureFramerate * m_TimeScale;
        t = c + (double)step;
    }
    else if (m_FirstFrameAfterReset)
    {
        // Returns without committing a time. Both ResetTime and DidFinishLoadingScene also set the
        // pause flag, so the next frame takes the short 0.02 step and not the time that passed
        // meanwhile.
        m_FirstFrameAfterReset = false;
        return;
    }
    else if (m_FirstFrameAfterPause)
    {
        t = c + (double)(m_TimeScale * kStepAfterPause);
    }
    else
    {
        // Real time since the last committed frame, because m_ZeroTime was set so that the
        // difference was exactly c then.
        const double elapsed = (now - m_ZeroTime) - c;
        // The limits apply to real time before scaling: 2 s at scale 2 gives 2 × 1/3. Near scale 1
        // the time is taken from the clock in double precision, so float rounding does not add up
        // over many frames.
        if (elapsed > (double)m_MaximumTimestep)
            t = c + (double)(m_MaximumTimestep * m_TimeScale);
        else if (elapsed < (double)kMinDeltaTime)
            t = c + (double)(m_TimeScale * kMinDeltaTime);
        else if (std::fabs(m_TimeScale - 1.0f) <= 1e-6f)
            t = now - m_ZeroTime;
        else
            t = c + (double)(m_TimeScale * (float)elapsed);
    }

    CommitFrameTime(t);
    // Absorbs what clamping and scaling changed. With now at 10 and t at 4 the zero point is 6, so
    // a frame at 10.1 measures (10.1 - 6) - 4 = 0.1.
    m_ZeroTime = now - t;

    if (m_FirstFrameAfterPause)
    {
        m_FirstFrameAfterPause = false;
        // Cleared after the commit: the next delta then starts the average alone. Cleared before
        // it, the artificial 0.02 step would be blended into the following frames.
        m_DynamicTime.m_SmoothingWeight = 0.0f;
    }
}

// Runs at most one fixed step and tells whether it did. Callers loop until false, since that call
// is what makes the frame clock active again. With fixed time 1.0, delta 0.25 and frame time 1.6,
// steps run at 1.25 and 1.5, and 1.75 is refused.
bool TimeManager::StepFixedTime()
{
    DebugAssertMainThread();
    const double next = m_FixedTime.m_CurFrameTime + (double)m_FixedTime.m_DeltaTime;
    // A step that lands exactly on the frame time still runs. The first step after a reset runs in
    // any case.
    if (next > m_DynamicTime.m_CurFrameTime && !m_FirstFixedFrameAfterReset)
    {
        m_ActiveTime = m_DynamicTime;
        m_InFixedStep = false;
        return false;
    }
    m_FixedTime.m_LastFrameTime = m_FixedTime.m_CurFrameTime;
    // The first step keeps the fixed time at 0; later ones advance it.
    if (!m_FirstFixedFrameAfterReset)
        m_FixedTime.m_CurFrameTime = next;
    m_ActiveTime = m_FixedTime;
    m_InFixedStep = true;
    m_FirstFixedFrameAfterReset = false;
    return true;
}

// Waits until one frame interval has passed since m_LastSyncTime. Whenever no wait is needed or
// possible, it sets that time to now and returns.
void TimeManager::Sync(float targetFrameRate)
{
    double now = GetTimeSinceStartup();
    if (!(targetFrameRate > 0.0f))
    {
        m_LastSyncTime = GetTimeSinceStartup();
        return;
    }

    const float elapsedSingle = std::fabs((float)now - (float)m_LastSyncTime);
    if (elapsedSingle <= 1e-6f && IsHumanControllingUs())
    {
        m_LastSyncTime = now;
        return;
    }

    // Aims 0.1 ms short of the interval: 60 frames per second gives 0.016667 - 0.0001 = 0.016567
    // s. Above 10,000 the target is negative, and the next test returns without waiting.
    const double target = 1.0 / (double)targetFrameRate - 0.0001;
    // A late frame restarts the cadence from now, so the lost time is not made up by a run of
    // short frames.
    if (now - m_LastSyncTime >= target)
    {
        m_LastSyncTime = now;
        return;
    }

    // Sleep for the bulk of the wait, then spin for the rest.
    Thread::Sleep(target - (now - m_LastSyncTime));
    // The reading against which the loop tests, after each 1,000 reads, whether the clock has
    // moved at all.
    double stallCheck = GetTimeSinceStartup();
    now = stallCheck;
    int reads = 0;
    while (now - m_LastSyncTime < target)
    {
        now = GetTimeSinceStartup();
        if (++reads == 1000)
        {
            // A clock that has not moved in 1,000 reads would spin for ever.
            if (now == stallCheck)
            {
                m_LastSyncTime = now;
                return;
            }
            stallCheck = now;
            reads = 0;
        }
    }
    // Advancing by the interval keeps the cadence steady after a late wake-up.
    m_LastSyncTime += target;
}

void TimeManager::DidFinishLoadingScene()
{
    // The negated frame time serves as the offset that makes the time since the load start at 0.
    m_LevelLoadOffset = -m_DynamicTime.m_CurFrameTime;
    // With both flags set, the next frame leaves the time alone and the one after adds 0.02, which
    // keeps the loading time out of game time.
    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
}

// Pausing and resuming act alike: the next frame advances by the fixed 0.02 step, so the paused
// span does not count.
void TimeManager::SetPause(bool /*paused*/)
{
    m_FirstFrameAfterPause = true;
}

void TimeManager::SetTime(double time)
{
    DebugAssertMainThread();
    CommitFrameTime(time);
    // Without the new zero point, the next Update would measure its elapsed time against the old
    // one and undo or exaggerate the jump.
    m_ZeroTime = GetTimeSinceStartup() - time;
}

// Changes only the active copy; the next committed frame or StepFixedTime call overwrites it from
// its own clock.
void TimeManager::SetDeltaTimeHack(float dt)
{
    m_ActiveTime.m_DeltaTime = dt > kMinDeltaTime ? dt : kMinDeltaTime;
    m_ActiveTime.m_InvDeltaTime = CalcInvDeltaTime(m_ActiveTime.m_DeltaTime);
}

void TimeManager::SetFixedDeltaTime(float fixedDeltaTime)
{
    const float dt = ClampFixedDeltaTime(fixedDeltaTime);
    m_FixedTime.m_DeltaTime = dt;
    m_FixedTime.m_InvDeltaTime = 1.0f / dt;
    m_FixedTime.m_SmoothDeltaTime = dt;
    // Keeps the maximum at or above the fixed delta. A later, smaller delta does not lower it
    // again.
    if (dt > m_MaximumTimestep)
        m_MaximumTimestep = dt;
}

void TimeManager::SetMaximumDeltaTime(float maximumDeltaTime)
{
    // The maximum limits how many fixed steps one frame can call for: 1/3 s at 0.02 s makes 16 or
    // 17 at scale 1.
    m_MaximumTimestep = m_FixedTime.m_DeltaTime > maximumDeltaTime ? m_FixedTime.m_DeltaTime : maximumDeltaTime;
}

void TimeManager::SetTimeScale(float scale)
{
    DebugAssertMainThread();
    // A value out of range leaves the current scale in force. Not a number fails both comparisons
    // and is refused too.
    if (scale >= 0.0f && scale <= 100.0f)
        m_TimeScale = scale;
    else
        ErrorString("Time.timeScale is out of range. Needs to be between 0 and 100.");
}

double TimeManager::GetRealtime() const
{
    // Reads the clock at each call, so it moves within a frame, whereas m_Realtime holds the value
    // of the last Update.
    return GetTimeSinceStartup() - m_RealZeroTime;
}

template<class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The names belong to the stored format: a safe read finds fields by them, and a streamed read
    // relies on the order of these calls.
    transfer.Transfer(m_FixedTime.m_DeltaTime, "Fixed Timestep", kTimeFieldFlags);
    transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep", kTimeFieldFlags);
    transfer.Transfer(m_TimeScale, "m_TimeScale", kTimeFieldFlags);
}

namespace
{
template<class TransferFunction>
void TransferFlag(TransferFunction& transfer, bool& flag)
{
    // A flag takes one byte whatever the size of bool; on reading, any value other than 0 counts
    // as true.
    uint8_t value = flag ? 1 : 0;
    transfer.TransferBasicData(value);
    if constexpr (TransferFunction::IsReading())
        flag = value != 0;
}

template<class TransferFunction>
void TransferHolder(TransferFunction& transfer, TimeManager::TimeHolder& clock)
{
    // Two doubles and four floats, 32 bytes for each clock.
    transfer.TransferBasicData(clock.m_CurFrameTime);
    transfer.TransferBasicData(clock.m_LastFrameTime);
    transfer.TransferBasicData(clock.m_DeltaTime);
    transfer.TransferBasicData(clock.m_SmoothDeltaTime);
    transfer.TransferBasicData(clock.m_SmoothingWeight);
    transfer.TransferBasicData(clock.m_InvDeltaTime);
}
}

// The fields carry no names, so the record is defined by the order and size of these calls alone,
// 173 bytes in all. Moving, adding or resizing one changes how every later field is read.
template<class TransferFunction>
void TimeManager::TransferState(TransferFunction& transfer)
{
    TransferFlag(transfer, m_FirstFrameAfterReset);
    TransferFlag(transfer, m_FirstFrameAfterPause);
    TransferFlag(transfer, m_FirstFixedFrameAfterReset);
    transfer.TransferBasicData(m_FrameCount);
    transfer.TransferBasicData(m_RenderFrameCount);
    // Holds four bytes in the record: written as 0, and dropped when read.
    int32_t reserved = 0;
    transfer.TransferBasicData(reserved);
    transfer.TransferBasicData(m_CaptureFramerate);
    transfer.TransferBasicData(m_ZeroTime);
    transfer.TransferBasicData(m_RealZeroTime);
    transfer.TransferBasicData(m_LevelLoadOffset);
    transfer.TransferBasicData(m_Realtime);
    transfer.TransferBasicData(m_UnscaledDeltaTime);
    TransferFlag(transfer, m_TimeLocked);
    TransferFlag(transfer, m_InFixedStep);
    transfer.TransferBasicData(m_TimeScale);
    transfer.TransferBasicData(m_MaximumTimestep);
    transfer.TransferBasicData(m_LastSyncTime);
    TransferHolder(transfer, m_DynamicTime);
    TransferHolder(transfer, m_FixedTime);
    TransferHolder(transfer, m_ActiveTime);
}

void TimeManager::VirtualTransferState(StreamedBinaryWrite<false>& transfer)
{
    TransferState(transfer);
}

void TimeManager::VirtualTransferState(StreamedBinaryRead<false>& transfer)
{
    TransferState(transfer);
}

KeptManagerLookUp<TimeManager, ManagerContext::kTimeManager, &CastByClassIDOnly<TimeManager>> TimeManagerDetail::gLookUp;

IMPLEMENT_OBJECT_CLASS(TimeManager, TimeManager)
IMPLEMENT_OBJECT_SERIALIZE(TimeManager)

namespace
{
/// A single scene load's end: the running time manager's level-load bookkeeping.
void TimeManagerDidFinishLoadingScene()
{
    // A scene may finish loading while the slot holds no time manager; there is then nothing to
    // update.
    if (TimeManager* time = GetTimeManagerPtr())
        time->DidFinishLoadingScene();
}

// The comma expression installs the hook while the program's globals are initialised; the constant
// exists only to carry that assignment.
[[maybe_unused]] const bool gSceneLoadTimeHookInstalled =
    (gSceneLoadHooks.didFinishLoadingScene = &TimeManagerDidFinishLoadingScene, true);
}
