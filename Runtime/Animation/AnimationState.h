#pragma once

// The playback state of one clip inside a legacy Animation component: time and
// wrapped clip time, speed, weight fading, wrap and blend mode, the mixing set
// and the cursor that decides which clip events fire as time passes. Its
// script face is a tracked wrapper whose handle the state keeps (made on first use).

#include <cstdint>
#include <map>
#include <utility>

#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/LinkedList.h"
#include "Runtime/Objects/PPtr.h"

class AnimationClip;
class Transform;
namespace Orvel
{
class Component;
}

enum WrapMode
{
    kWrapDefault = 0,
    kWrapOnce = 1,
    kWrapRepeat = 2,
    kWrapPingPong = 4,
    kWrapHoldAtEnd = 8
};

enum AnimationBlendMode
{
    kBlendNormal = 0,
    kBlendAdditive = 1
};

/// Maps t into (start, stop) by wrap mode, in single precision. An empty or
/// reversed range gives start (nothing to wrap into).
float WrapTime(float t, const std::pair<float, float>& range, int wrapMode);

/// Orders mixing transforms by instance ID.
struct MixingTransformLess
{
    bool operator()(const PPtr<Transform>& a, const PPtr<Transform>& b) const
    {
        return a.GetInstanceID() < b.GetInstanceID();
    }
};

class AnimationState : public TrackedReferenceBase
{
public:
    typedef std::pair<float, float> Range;
    typedef std::map<PPtr<Transform>, bool, MixingTransformLess> MixingTransforms;

    enum Flags
    {
        kStateFading = 1 << 0,
        kStateEnabled = 1 << 1,
        kStateStopWhenFadedOut = 1 << 2,
        kStateAutoCleanup = 1 << 3,
        kStateOwnsCurves = 1 << 4,
        kStateFadingOutAtEnd = 1 << 5,
        kStatePendingDestroy = 1 << 6,
        kStateHasEvents = 1 << 7,
        kStateIsClone = 1 << 8
    };
    enum EventCursor
    {
        kEventsInStep = 0,
        kEventsSeekPending = 1,
        kEventsNoneAhead = 2,
        kEventsPausedAtEvent = 3
    };
    enum DirtyMask
    {
        kDirtyBindings = 1,
        kDirtySortOrder = 2
    };

    AnimationState();
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    // Set-up.
    void Init(const OrvelStr& name, AnimationClip* clip, double globalTime, int wrapMode, bool isClone);
    void AllocateCurves(int count);
    void CleanupCurves();
    void SetClonedCurves(AnimationState& source);

    // Time, speed, wrap mode.
    void SetTime(float time);
    void SetSpeed(float speed);
    void SetWrapMode(int mode);
    void SetupStopTime();
    void SetEnabled(bool enabled);

    // Weight.
    void SetWeightTarget(float target, float length, bool stopWhenFadedOut);
    void SetWeightTargetImmediate(float weight, bool stopWhenFadedOut);
    void SetupFadeout(float length) { m_FadeOutLength = length; }
    void Stop();
    /// True when the state stopped itself.
    bool UpdateFading(float deltaTime);
    bool UpdateBlendingWeight(float deltaTime, bool snapToTarget);

    // Per frame.
    /// Advances an enabled state to globalTime; true when it stopped itself.
    bool UpdateAnimationState(double globalTime, Orvel::Component& owner);
    /// Fires the clip's events from the cursor up to `to`; false when a callback moved the state.
    bool FireEvents(float to, bool forward, Orvel::Component& owner, float anchorClipTime, double anchorTime,
                    bool reverse);

    // Mixing.
    void AddMixingTransform(Transform& transform, bool recursive);
    void RemoveMixingTransform(Transform& transform);
    bool ShouldMixTransform(Transform& transform);
    const MixingTransforms& GetMixingTransforms() const { return m_MixingTransforms; }

    // Owner support.
    void SetupUnstoppedState();
    void CleanupUnstoppedState();
    /// The clip-modification callback: a clip refreshes its states; null detaches them.
    static void DidModifyAnimationClip(AnimationClip* clip, List<ListNode<AnimationState> >& states);
    static void InitializeClass();
    static void CleanupClass();

    // Script-facing values.
    float GetNormalizedTime() const;
    void SetNormalizedTime(float value);
    float GetNormalizedSpeed() const;
    void SetNormalizedSpeed(float value);
    void SetLayer(int layer)
    {
        m_Layer = layer;
        m_DirtyMask |= kDirtySortOrder;
    }

    // Accessors.
    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    float GetWrappedTime() const { return m_WrappedTime; }
    double GetTime() const { return m_Time; }
    double GetLastGlobalTime() const { return m_LastGlobalTime; }
    int GetLayer() const { return m_Layer; }
    float GetSpeed() const { return m_Speed; }
    float GetSyncedSpeed() const { return m_SyncedSpeed; }
    void SetSyncedSpeed(float speed) { m_SyncedSpeed = speed; }
    float GetStopTime() const { return m_StopTime; }
    float GetFadeOutLength() const { return m_FadeOutLength; }
    float GetTargetWeight() const { return m_TargetWeight; }
    float GetFadeSpeed() const { return m_FadeSpeed; }
    float GetStoppedWrappedTime() const { return m_StoppedWrappedTime; }
    int GetWrapMode() const { return m_WrapMode; }
    int GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(int mode) { m_BlendMode = mode; }
    const Range& GetRange() const { return m_Range; }
    float GetLength() const { return m_Range.second; }
    AnimationClip* GetClip() const { return m_Clip; }
    /// Leaves the clip's list of states (on the main thread, which walks it).
    void LeaveClipList() { m_ClipListNode.RemoveFromList(); }
    const OrvelStr& GetName() const { return m_Name; }
    void SetName(const OrvelStr& name) { m_Name = name; }
    const OrvelStr& GetParentName() const { return m_ParentName; }
    void SetParentName(const OrvelStr& name) { m_ParentName = name; }
    int GetEventIndex() const { return m_EventIndex; }
    int GetEventCursor() const { return (m_Flags >> 9) & 3; }
    uint32_t GetDirtyMask() const { return m_DirtyMask; }
    void ClearDirtyMask() { m_DirtyMask = 0; }
    void** GetCurves() const { return m_Curves; }
    ScriptingGCHandle GetScriptingHandle() const { return m_MonoObjectReference; }

    bool HasFlag(int flag) const { return (m_Flags & flag) != 0; }
    void SetFlag(int flag, bool value)
    {
        m_Flags = value ? static_cast<uint16_t>(m_Flags | flag) : static_cast<uint16_t>(m_Flags & ~flag);
    }
    bool IsEnabled() const { return HasFlag(kStateEnabled); }
    bool IsFading() const { return HasFlag(kStateFading); }
    bool IsClone() const { return HasFlag(kStateIsClone); }
    bool ShouldAutoCleanup() const { return HasFlag(kStateAutoCleanup); }
    void SetAutoCleanup() { SetFlag(kStateAutoCleanup, true); }
    bool IsPendingDestroy() const { return HasFlag(kStatePendingDestroy); }
    void SetEventCursor(int cursor)
    {
        m_Flags = static_cast<uint16_t>((m_Flags & ~(3 << 9)) | ((cursor & 3) << 9));
    }

    /// Test seam: the entry the event walk calls for each event (null restores FireEvent).
    static void SetFireEventFunction(FireEventFunction* function);

private:
    /// Saves the wrapped time, then stops (the self-stop of a finished fade).
    void StopSelf();
    /// The fade speed of SetWeightTarget: a running fade toward the same target keeps its faster
    /// rate; a speed of almost zero becomes instant.
    void ChooseFadeSpeed(float target, float rate);
    /// Brings the weight toward the target; true when a stop-when-faded-out fade ended the state.
    bool StepFade(float deltaTime, bool snapToTarget);

    void** m_Curves;
    float m_Weight;
    float m_WrappedTime;
    double m_Time;
    double m_LastGlobalTime;
    int m_Layer;
    float m_Speed;
    float m_SyncedSpeed;
    float m_StopTime;
    float m_FadeOutLength;
    float m_TargetWeight;
    uint16_t m_Flags;
    int m_EventIndex;
    uint32_t m_DirtyMask;
    int m_WrapMode;
    int m_BlendMode;
    float m_FadeSpeed;
    float m_StoppedWrappedTime;
    float m_SavedWeight;
    Range m_Range;
    AnimationClip* m_Clip;
    ListNode<AnimationState> m_ClipListNode;
    OrvelStr m_Name;
    OrvelStr m_ParentName;
    MixingTransforms m_MixingTransforms;
};
