/*
 * Moves a clip's playback forward by global time, wraps that time into the clip's range, fires the
 * events passed on the way and then steps the weight fade. UpdateAnimationState is the per-frame
 * path: it hands each stretch of clip time to FireEvents and ends in UpdateFading, whose true
 * result means the state stopped itself. The event cursor links the setters to the event walk,
 * since SetTime and a change of speed sign mark it as seek pending, which FireEvents also reads as
 * a sign that a callback interfered. Init must run before playback, because wrapping and stop
 * times depend on the range it takes from the clip.
 */
#include "Runtime/Animation/AnimationState.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/MonoTypes/ScriptingGCHandle.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/TimeManager.h"

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();

// Shared by all states; null selects FireEvent.
FireEventFunction* gStateFireEventFunction = nullptr;

bool CallFireEvent(AnimationEvent& event, Orvel::Component& owner, AnimationState* state)
{
    FireEventFunction* function = gStateFireEventFunction != nullptr ? gStateFireEventFunction : &FireEvent;
    return function(event, owner, state, nullptr, nullptr);
}

/// -1, 0 or +1; a NaN counts as -1.
int Sign(float value)
{
    if (value > 0.0f)
        return 1;
    if (value == 0.0f)
        return 0;
    return -1;
}

float Repeat(float t, float start, float length)
{
    float x = t - start;
    return x - std::floor(x / length) * length + start;
}

// Double precision keeps the wrapped position accurate when the unwrapped time has grown large.
double RepeatDouble(double t, double start, double length)
{
    double x = t - start;
    return x - std::floor(x / length) * length + start;
}

// A triangle wave with a period of two lengths. With start 0 and length 2, t = 3 gives x = 3 - 0 -
// 2 = 1 and so 2 - 1 = 1, on the way back down.
float PingPong(float t, float start, float length)
{
    float x = t - start;
    float twice = length * 2.0f;
    x = x - std::floor(x / twice) * twice - length;
    return length - std::fabs(x) + start;
}

/// The ping-pong cycle of a time: the quotient rounded to f32, truncated toward
/// zero after nudging negative values down by just under one.
int PingPongCycle(double time, float start, float stop)
{
    float c = static_cast<float>((time - start) / static_cast<double>(stop - start));
    // Plain truncation would put -0.25 in cycle 0 together with 0.25 and hide the turn at start.
    // Nudged to about -1.25, it truncates to cycle -1.
    if (c < 0.0f)
        c += -0.99999994f;
    return static_cast<int>(c);
}

float UnstoppedWeight()
{
    // Just above the owner's 0.0001 activity threshold.
    const uint32_t bits = 0x38D1ECC8u;
    float weight;
    // Copying the bytes gives exactly this bit pattern without breaking the aliasing rules.
    std::memcpy(&weight, &bits, sizeof(weight));
    return weight;
}
} // namespace

// Times already in the range come back unchanged. For a range of 0 to 2, t = 5 gives 2 when played
// once or held, and 1 for both repeat and ping-pong.
float WrapTime(float t, const std::pair<float, float>& range, int wrapMode)
{
    const float start = range.first;
    const float stop = range.second;
    const float length = stop - start;
    // Written as a negation so that a NaN length is caught too; it also keeps Repeat and PingPong
    // from dividing by zero.
    if (!(length > 0.0f))
        return start;
    // The stop itself counts as outside, so a repeating clip shows its start at t = stop, while
    // ping-pong still yields stop there.
    if (t >= stop || t < start)
    {
        switch (wrapMode)
        {
        case kWrapOnce:
        case kWrapHoldAtEnd:
            return t >= stop ? stop : start;
        case kWrapRepeat:
            return Repeat(t, start, length);
        case kWrapPingPong:
            return PingPong(t, start, length);
        default:
            return t;
        }
    }
    return t;
}

void AnimationState::SetFireEventFunction(FireEventFunction* function)
{
    gStateFireEventFunction = function;
}

// The list node is given this state so that a walk over the clip's list can get from node to
// state.
AnimationState::AnimationState()
    : m_Curves(nullptr), m_Weight(0), m_WrappedTime(0), m_Time(0), m_LastGlobalTime(0),
      m_Layer(0), m_Speed(0), m_SyncedSpeed(0), m_StopTime(0), m_FadeOutLength(0), m_TargetWeight(0), m_Flags(0),
      m_EventIndex(0), m_DirtyMask(0), m_WrapMode(0), m_BlendMode(0), m_FadeSpeed(0), m_StoppedWrappedTime(0),
      m_SavedWeight(0), m_Range(0.0f, 0.0f), m_Clip(nullptr), m_ClipListNode(this)
{
}

AnimationState::~AnimationState()
{
    m_MixingTransforms.clear();
    m_Name.clear();
    m_ParentName.clear();
    CleanupCurves();
    // Otherwise the clip's list would keep a node inside freed memory and DidModifyAnimationClip
    // would follow it.
    m_ClipListNode.RemoveFromList();
    if (m_MonoObjectReference != 0)
    {
        // The script face outlives the state: it must no longer reach it.
        if (MonoObject* face = scripting_gchandle_get_target(m_MonoObjectReference))
            *reinterpret_cast<void**>(reinterpret_cast<char*>(face) + 16) = nullptr;
        scripting_gchandle_free(m_MonoObjectReference);
        m_MonoObjectReference = 0;
    }
}

// Order matters here: the range and speed must be set before SetWrapMode and SetTime, which derive
// the stop time and wrapped time from them. With a null clip the name and range keep their earlier
// values.
void AnimationState::Init(const OrvelStr& name, AnimationClip* clip, double globalTime, int wrapMode, bool isClone)
{
    m_Clip = clip;
    SetFlag(kStateHasEvents, false);
    SetFlag(kStateIsClone, isClone);
    if (clip != nullptr)
    {
        m_Range = clip->GetRange();
        // Joining the clip's list is what lets DidModifyAnimationClip refresh or detach this state
        // later.
        clip->GetAnimationStates().push_back(m_ClipListNode);
        m_Name = name;
        SetFlag(kStateHasEvents, !clip->GetEvents().empty());
    }
    m_BlendMode = kBlendNormal;
    m_Weight = 0;
    m_FadeOutLength = 0;
    m_WrappedTime = 0;
    m_EventIndex = -1;
    m_Time = 0;
    m_LastGlobalTime = globalTime;
    m_Layer = 0;
    m_Speed = m_SyncedSpeed = 1.0f;
    SetFlag(kStateFading | kStateEnabled | kStateStopWhenFadedOut | kStateAutoCleanup | kStateFadingOutAtEnd |
                kStatePendingDestroy,
            false);
    SetEventCursor(kEventsSeekPending);
    SetWrapMode(wrapMode);
    SetTime(0);
    m_DirtyMask = kDirtyBindings | kDirtySortOrder;
}

void AnimationState::AllocateCurves(int count)
{
    CleanupCurves();
    // The trailing parentheses set every slot to null, and a count of zero or less still gets one
    // slot, so the pointer is never null afterwards.
    m_Curves = new void*[count > 0 ? count : 1]();
    SetFlag(kStateOwnsCurves, true);
}

// Frees the array only when this state allocated it; a borrowed array is just forgotten. The
// objects the slots point to are not deleted.
void AnimationState::CleanupCurves()
{
    if (HasFlag(kStateOwnsCurves))
        delete[] m_Curves;
    m_Curves = nullptr;
    SetFlag(kStateOwnsCurves, false);
}

// Borrows the source's array without the ownership flag, so the source must keep the array for as
// long as this state uses it.
void AnimationState::SetClonedCurves(AnimationState& source)
{
    CleanupCurves();
    m_Curves = source.m_Curves;
}

void AnimationState::SetTime(float time)
{
    m_Time = time;
    m_WrappedTime = WrapTime(time, m_Range, m_WrapMode);
    // After a jump the event index no longer matches the position. A seek pending here also tells
    // a FireEvents call in progress that its callback moved the time.
    SetEventCursor(kEventsSeekPending);
}

void AnimationState::SetSpeed(float speed)
{
    // Resuming from an event that has already fired must step past it. A seek would include the
    // event at the current time and fire it again.
    if (GetEventCursor() == kEventsPausedAtEvent && !(speed == 0.0f))
    {
        int direction = speed > 0.0f ? 1 : -1;
        if (m_WrapMode == kWrapPingPong && m_Range.second - m_Range.first > 0.0f)
        {
            // In odd cycles the clip runs against the time. Paused on event 2 in cycle 1, a
            // positive speed therefore continues with event 1.
            if (PingPongCycle(m_Time, m_Range.first, m_Range.second) % 2 != 0)
                direction = -direction;
        }
        m_EventIndex += direction > 0 ? 1 : -1;
        SetEventCursor(kEventsInStep);
    }
    else if (Sign(m_Speed) != Sign(speed))
    {
        // A new sign means the walk goes the other way, so the stored index lies on the wrong side
        // of the position.
        SetEventCursor(kEventsSeekPending);
    }
    m_Speed = m_SyncedSpeed = speed;
    SetupStopTime();
}

void AnimationState::SetWrapMode(int mode)
{
    m_WrapMode = mode;
    m_WrappedTime = WrapTime(static_cast<float>(m_Time), m_Range, mode);
    SetupStopTime();
}

// Only default and once have a finite stop time, the range end that playback is heading for. The
// unsigned cast keeps negative modes out of this group, and UpdateFading uses the same test.
void AnimationState::SetupStopTime()
{
    if (static_cast<unsigned>(m_WrapMode) <= 1)
        m_StopTime = m_Speed >= 0.0f ? m_Range.second : m_Range.first;
    else
        m_StopTime = m_Speed >= 0.0f ? kInfinity : -kInfinity;
}

void AnimationState::SetEnabled(bool enabled)
{
    if (enabled && !IsEnabled())
    {
        // Restarting the clock on the change from off to on keeps the disabled period from
        // arriving as one large step in the next update.
        if (TimeManager* time = GetTimeManagerPtr())
            m_LastGlobalTime = time->GetCurTime();
    }
    SetFlag(kStateEnabled, enabled);
}

// Compares with the target of the running fade, so it must be called before m_TargetWeight is
// overwritten.
void AnimationState::ChooseFadeSpeed(float target, float rate)
{
    if (HasFlag(kStateFading) && std::fabs(m_TargetWeight - target) <= 0.0001f && std::fabs(m_FadeSpeed) > std::fabs(rate))
    {
        // A fade toward the same target keeps the faster rate.
    }
    else
    {
        m_FadeSpeed = rate;
    }
    // A zero rate, as when the weight already equals the target, would never count as reaching it.
    // The large positive speed overshoots on the next step with time in it, and StepFade then
    // lands on the target.
    if (std::fabs(m_FadeSpeed) <= 0.0001f)
        m_FadeSpeed = 100000.0f;
}

void AnimationState::SetWeightTarget(float target, float length, bool stopWhenFadedOut)
{
    // The rate is weight per second: from 0.2 to 1 in 0.4 seconds gives 2. Very short lengths use
    // a huge factor instead of dividing by almost zero.
    float rate = length > 0.001f ? (target - m_Weight) / length : (target - m_Weight) * 100000.0f;
    ChooseFadeSpeed(target, rate);
    m_TargetWeight = target;
    SetFlag(kStateFading, true);
    SetFlag(kStateStopWhenFadedOut, stopWhenFadedOut);
    SetFlag(kStateFadingOutAtEnd, false);
}

// Drops any running fade. The stop flag is only stored here and takes effect when a later StepFade
// reaches its target.
void AnimationState::SetWeightTargetImmediate(float weight, bool stopWhenFadedOut)
{
    m_Weight = weight;
    SetFlag(kStateFading | kStateFadingOutAtEnd, false);
    SetFlag(kStateStopWhenFadedOut, stopWhenFadedOut);
}

void AnimationState::Stop()
{
    // Must be tested before the enabled flag is cleared. This only marks the state for destruction
    // and deletes nothing itself.
    if (IsEnabled() && HasFlag(kStateAutoCleanup))
        SetFlag(kStatePendingDestroy, true);
    SetFlag(kStateEnabled, false);
    SetTime(0);
    SetFlag(kStateFading | kStateStopWhenFadedOut, false);
}

void AnimationState::StopSelf()
{
    // Saved first because Stop rewinds the wrapped time; SetupUnstoppedState swaps this value back
    // in.
    m_StoppedWrappedTime = m_WrappedTime;
    SetFlag(kStateFadingOutAtEnd, false);
    Stop();
}

bool AnimationState::StepFade(float deltaTime, bool snapToTarget)
{
    m_Weight += deltaTime * m_FadeSpeed;
    // The side to test depends on the direction of the fade. Landing exactly on the target does
    // not count yet; the next step passes it and is clamped.
    bool reached = (m_FadeSpeed > 0.0f && m_Weight > m_TargetWeight) || (m_FadeSpeed <= 0.0f && m_Weight < m_TargetWeight);
    if (!snapToTarget && !reached)
        return false;
    m_Weight = m_TargetWeight;
    SetFlag(kStateFading | kStateFadingOutAtEnd, false);
    if (HasFlag(kStateStopWhenFadedOut))
    {
        StopSelf();
        return true;
    }
    return false;
}

// Starts the fade-out at the end of default and once clips by itself, then steps whatever fade is
// running. The end flag stops it from being started again on each frame.
bool AnimationState::UpdateFading(float deltaTime)
{
    if (!HasFlag(kStateFadingOutAtEnd) && static_cast<unsigned>(m_WrapMode) <= 1)
    {
        // How far time has gone past the point where the fade-out begins. With stop 5, fade-out 1
        // and time 4.25 it is 0.25, which at a rate of -1 takes weight 1 to 0.75 below.
        float over = m_Speed >= 0.0f ? static_cast<float>(m_Time - (m_StopTime - m_FadeOutLength))
                                     : static_cast<float>((m_StopTime + m_FadeOutLength) - m_Time);
        if (over > 0.0f)
        {
            float rate = m_FadeOutLength > 0.001f ? (0.0f - m_Weight) / m_FadeOutLength : (0.0f - m_Weight) * 100000.0f;
            ChooseFadeSpeed(0.0f, rate);
            m_TargetWeight = 0.0f;
            SetFlag(kStateFading | kStateStopWhenFadedOut | kStateFadingOutAtEnd, true);
            m_Weight += over * m_FadeSpeed;
            // A weight that was already zero gets the large positive speed from ChooseFadeSpeed,
            // so the upward overshoot must end the fade as well.
            if (m_FadeOutLength == 0.0f || (m_FadeSpeed > 0.0f && m_Weight > 0.0f) ||
                (m_FadeSpeed <= 0.0f && m_Weight < 0.0f))
            {
                m_Weight = 0.0f;
                StopSelf();
                return true;
            }
        }
    }
    if (HasFlag(kStateFading))
        return StepFade(deltaTime, false);
    return false;
}

// Steps the fade without advancing time and without checking the fading flag, so the caller must
// know that a fade is wanted.
bool AnimationState::UpdateBlendingWeight(float deltaTime, bool snapToTarget)
{
    return StepFade(deltaTime, snapToTarget);
}

bool AnimationState::UpdateAnimationState(double globalTime, Orvel::Component& owner)
{
    const float dt = static_cast<float>(globalTime - m_LastGlobalTime);
    m_LastGlobalTime = globalTime;
    const float advance = m_SyncedSpeed * dt;
    // At zero speed neither time nor events move, but the fade below still runs.
    if (advance != 0.0f)
    {
        const double T0 = m_Time;
        const float W0 = m_WrappedTime;
        const double T = T0 + advance;
        // Stored before any event fires, so callbacks see the new time, while m_WrappedTime still
        // holds the old position from which FireEvents seeks.
        m_Time = T;
        const float sum = W0 + advance;
        const float start = m_Range.first;
        const float stop = m_Range.second;
        const float length = stop - start;
        const bool fwd = m_SyncedSpeed >= 0.0f;
        const bool events = HasFlag(kStateHasEvents) && m_Clip != nullptr;
        const float Tf = static_cast<float>(T);
        float w = sum;

        switch (m_WrapMode)
        {
        case kWrapDefault:
            w = sum;
            if (events)
                FireEvents(w, fwd, owner, start, start, false);
            break;
        case kWrapOnce:
        case kWrapHoldAtEnd:
            w = start > Tf ? start : (Tf > stop ? stop : Tf);
            // The unclamped time is passed so that an event exactly at stop is reached. Clip time
            // and state time coincide in this mode, hence start for both anchors.
            if (events)
                FireEvents(Tf, fwd, owner, start, start, false);
            break;
        case kWrapRepeat:
            if (!(length > 0.0f))
            {
                w = start;
            }
            else if (sum >= start && sum < stop)
            {
                w = sum;
                if (events)
                    FireEvents(w, fwd, owner, start, T - (w - start), false);
            }
            else if (sum >= stop)
            {
                w = static_cast<float>(RepeatDouble(T, start, length));
                // Start of the lap being left. For a range of 0 to 2 moving from 5.5 to 6.5, w is
                // 0.5 and base is 6.5 - 0.5 - 2 = 4; the new lap starts at 6.
                const double base = T - (w - start) - length;
                if (events && FireEvents(stop, fwd, owner, start, base, false))
                {
                    // Set directly, because a seek would search from the old wrapped time near the
                    // end. If a callback moved the state, the second part is skipped.
                    m_EventIndex = 0;
                    SetEventCursor(kEventsInStep);
                    FireEvents(w, fwd, owner, start, base + length, false);
                }
            }
            else
            {
                w = static_cast<float>(RepeatDouble(T, start, length));
                // Going backward, this is also the start of the lap being left: for a range of 0
                // to 2 moving from 4.5 to 3.5, w is 1.5 and base is 3.5 + 0.5 = 4.
                const double base = T + (stop - w);
                if (events && FireEvents(start, fwd, owner, start, base, false))
                {
                    m_EventIndex = static_cast<int>(m_Clip->GetEvents().size()) - 1;
                    SetEventCursor(kEventsInStep);
                    FireEvents(w, fwd, owner, start, base - length, false);
                }
            }
            break;
        case kWrapPingPong:
        {
            if (!(length > 0.0f))
            {
                w = start;
                break;
            }
            w = PingPong(Tf, start, length);
            const int cycle0 = PingPongCycle(T0, start, stop);
            const int cycle = PingPongCycle(T, start, stop);
            const bool even = cycle % 2 == 0;
            // Even cycles follow the direction of time and odd ones oppose it, so reversed time in
            // an odd cycle moves the clip forward.
            const bool clipForward = even == fwd;
            if (!events)
                break;
            if (cycle0 == cycle)
            {
                const float s = even ? 1.0f : -1.0f;
                // Anchors on the state time at which the clip is at start. For a range of 0 to 2
                // and T = 3 in cycle 1, w is 1 and the anchor is 4; an event at 1.5 then maps to 4
                // - 1.5 = 2.5.
                FireEvents(w, clipForward, owner, start, T - s * (w - start), !even);
            }
            else if (clipForward)
            {
                // The clip turned at start: first the rest of the way down, then up to w. From 3.5
                // to 4.5 in a range of 0 to 2, w is 0.5 and the turn is at 4.
                const double turn = fwd ? T - (w - start) : T + (w - start);
                if (FireEvents(start, false, owner, start, turn, fwd))
                {
                    const AnimationClip::Events& list = m_Clip->GetEvents();
                    // An event exactly at start has just fired on the way down and must not fire
                    // again on the way up.
                    m_EventIndex = !list.empty() && list[0].time == start ? 1 : 0;
                    SetEventCursor(kEventsInStep);
                    FireEvents(w, true, owner, start, turn, !fwd);
                }
            }
            else
            {
                // The clip turned at stop, so stop is the anchor. From 1.5 to 2.5 in a range of 0
                // to 2, w is 1.5 and the turn is at 2.5 - 0.5 = 2.
                const double turn = fwd ? T - (stop - w) : T + (stop - w);
                if (FireEvents(stop, true, owner, stop, turn, !fwd))
                {
                    const AnimationClip::Events& list = m_Clip->GetEvents();
                    const int count = static_cast<int>(list.size());
                    // Skips an event exactly at stop, which the upward leg has fired. If it was
                    // the only one, the index becomes -1 and nothing more fires.
                    m_EventIndex = count > 0 && list[count - 1].time == stop ? count - 2 : count - 1;
                    SetEventCursor(kEventsInStep);
                    FireEvents(w, false, owner, stop, turn, fwd);
                }
            }
            break;
        }
        default:
            w = sum;
            DebugStringToFile("Unknown wrapMode", 0, __FILE__, __LINE__, kLogModeError, owner.GetInstanceID());
            break;
        }
        // A different value means a callback set the position, which must not be overwritten with
        // the planned one.
        if (m_WrappedTime == W0)
            m_WrappedTime = w;
    }
    return UpdateFading(dt);
}

bool AnimationState::FireEvents(float to, bool forward, Orvel::Component& owner, float anchorClipTime,
                                double anchorTime, bool reverse)
{
    if (m_Clip == nullptr)
        return true;
    // The search starts at the old wrapped time and includes it, so an event right at the starting
    // position still fires.
    if (GetEventCursor() == kEventsSeekPending)
    {
        const AnimationClip::Events& list = m_Clip->GetEvents();
        const int count = static_cast<int>(list.size());
        int found = -1;
        if (forward)
        {
            for (int i = 0; i < count && found < 0; ++i)
            {
                if (list[i].time >= m_WrappedTime)
                    found = i;
            }
        }
        else
        {
            for (int i = count - 1; i >= 0 && found < 0; --i)
            {
                if (list[i].time <= m_WrappedTime)
                    found = i;
            }
        }
        if (found >= 0)
        {
            m_EventIndex = found;
            SetEventCursor(kEventsInStep);
        }
        else
        {
            SetEventCursor(kEventsNoneAhead);
        }
    }
    if (m_EventIndex < 0)
        return true;

    // The clip and its list are read anew on each pass, because a callback may detach the clip or
    // change its events.
    while (m_Clip != nullptr && m_EventIndex >= 0)
    {
        const AnimationClip::Events& list = m_Clip->GetEvents();
        const int index = m_EventIndex;
        if (index >= static_cast<int>(list.size()))
            break;
        const float eventTime = list[index].time;
        // Events exactly at the end of the stretch fire now; the index then moves on, so the next
        // stretch does not repeat them.
        if (forward ? !(eventTime <= to) : !(eventTime >= to))
            break;

        // Kept from before the callback to tell a mere change of direction from a jump in time.
        const int speedSign = Sign(m_SyncedSpeed);
        const float wrappedBefore = m_WrappedTime;
        // A copy: the callback may change the clip's event list.
        AnimationEvent event = list[index];
        CallFireEvent(event, owner, this);

        if (GetEventCursor() == kEventsSeekPending)
        {
            // With the sign unchanged or the position moved, the callback chose a new time, and
            // that choice stands.
            if (Sign(m_SyncedSpeed) == speedSign || m_WrappedTime != wrappedBefore)
                return false;
            // The callback only reversed or stopped playback: rest on the event.
            double offset = eventTime - anchorClipTime;
            if (reverse)
                offset = -offset;
            // Converts the event's clip time to state time. With anchor time 4, anchor clip time 0
            // and an event at 1.5, the result is 5.5, or 2.5 when reverse is set.
            m_Time = anchorTime + offset;
            m_WrappedTime = eventTime;
            if (m_SyncedSpeed == 0.0f)
            {
                // The index stays on the fired event; SetSpeed steps past it when playback
                // resumes.
                m_EventIndex = index;
                SetEventCursor(kEventsPausedAtEvent);
            }
            else
            {
                // Playback now runs the other way, so the next event is the one on the opposite
                // side of this one.
                m_EventIndex = forward ? index - 1 : index + 1;
                SetEventCursor(kEventsInStep);
            }
            return false;
        }
        m_EventIndex += forward ? 1 : -1;
        if (!forward && index == 0)
            break;
    }
    return true;
}

namespace
{
bool SameInstance(const PPtr<Transform>& a, const Transform& b)
{
    return a.GetInstanceID() == b.GetInstanceID();
}
} // namespace

void AnimationState::AddMixingTransform(Transform& transform, bool recursive)
{
    PPtr<Transform> key(&transform);
    // A transform already in the set keeps its earlier recursive setting.
    if (m_MixingTransforms.find(key) == m_MixingTransforms.end())
        m_MixingTransforms.insert(std::make_pair(key, recursive));
    m_DirtyMask |= kDirtyBindings;
}

void AnimationState::RemoveMixingTransform(Transform& transform)
{
    MixingTransforms::iterator found = m_MixingTransforms.find(PPtr<Transform>(&transform));
    if (found != m_MixingTransforms.end())
    {
        m_MixingTransforms.erase(found);
    }
    else
    {
        std::string message = Format("RemoveMixingTransform couldn't find transform '%s' in a list of mixing transforms. "
                                  "You can only remove transforms that have been added through AddMixingTransform",
                                  transform.GetName());
        DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
    }
    m_DirtyMask |= kDirtyBindings;
}

// An empty set mixes every transform. Otherwise one match is enough: a recursive entry covers its
// transform and everything below it, other entries only the transform itself.
bool AnimationState::ShouldMixTransform(Transform& transform)
{
    if (m_MixingTransforms.empty())
        return true;
    for (MixingTransforms::const_iterator it = m_MixingTransforms.begin(); it != m_MixingTransforms.end(); ++it)
    {
        if (it->second)
        {
            Transform* ancestor = it->first;
            // A reference that no longer resolves matches nothing.
            if (ancestor != nullptr && IsChildOrSameTransform(transform, *ancestor))
                return true;
        }
        else if (SameInstance(it->first, transform))
        {
            return true;
        }
    }
    return false;
}

// Briefly shows a self-stopped state at the position where it ended. Each call must be paired with
// CleanupUnstoppedState, since a second call in between would swap the times back and lose the
// saved weight.
void AnimationState::SetupUnstoppedState()
{
    std::swap(m_WrappedTime, m_StoppedWrappedTime);
    m_SavedWeight = m_Weight;
    m_Weight = UnstoppedWeight();
    SetFlag(kStateEnabled, true);
}

// The second swap restores both times. The state is left disabled, so the pair suits only states
// that were disabled before.
void AnimationState::CleanupUnstoppedState()
{
    std::swap(m_WrappedTime, m_StoppedWrappedTime);
    m_Weight = m_SavedWeight;
    SetFlag(kStateEnabled, false);
}

void AnimationState::DidModifyAnimationClip(AnimationClip* clip, List<ListNode<AnimationState> >& states)
{
    for (List<ListNode<AnimationState> >::iterator it = states.begin(); it != states.end(); ++it)
    {
        AnimationState& state = *it->GetData();
        if (clip != nullptr)
        {
            state.m_Range = clip->GetRange();
            state.SetFlag(kStateHasEvents, !clip->GetEvents().empty());
        }
        else
        {
            state.m_Clip = nullptr;
            state.SetFlag(kStateHasEvents, false);
        }
        state.m_DirtyMask |= kDirtyBindings;
    }
    if (clip == nullptr)
    {
        // Done after the loop, because unlinking nodes during the walk would break the iteration.
        states.UnlinkAll();
    }
}

// Until this has run, changes to a clip do not reach its states through this callback.
void AnimationState::InitializeClass()
{
    AnimationClip::SetDidModifyClipCallback(&AnimationState::DidModifyAnimationClip);
}

void AnimationState::CleanupClass()
{
    AnimationClip::SetDidModifyClipCallback(nullptr);
}

// Divides by the range end, not the length, and uses unwrapped time: time 5 with an end of 2 gives
// 2.5.
float AnimationState::GetNormalizedTime() const
{
    // A state whose range stops at 0 has no normalised time.
    return m_Range.second != 0.0f ? static_cast<float>(m_Time) / m_Range.second : 0.0f;
}

void AnimationState::SetNormalizedTime(float value)
{
    SetTime(value * m_Range.second);
}

float AnimationState::GetNormalizedSpeed() const
{
    return m_Range.second != 0.0f ? m_Speed / m_Range.second : 0.0f;
}

// Scales by the range end: 0.5 with an end of 2 gives speed 1, and an end of 0 gives speed 0.
void AnimationState::SetNormalizedSpeed(float value)
{
    m_Speed = m_SyncedSpeed = value * m_Range.second;
}
