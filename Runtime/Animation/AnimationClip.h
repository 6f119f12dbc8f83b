#pragma once

#include <utility>

#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/GenericBinding.h"
#include "Runtime/Animation/Motion.h"
#include "Runtime/Animation/kinetra/Memory.h"
#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/LinkedList.h"

class AnimationState;
class MonoScript;
struct CompressedAnimationCurve;

namespace kinetra
{
namespace animation
{
struct ClipMuscleConstant;
}
}

/// Counters of a compiled clip, summed over its clips by the Animator.
struct AnimationClipStats
{
    uint32_t size;
    uint32_t positionCurves;
    uint32_t quaternionCurves;
    uint32_t eulerCurves;
    uint32_t scaleCurves;
    uint32_t muscleCurves;
    uint32_t genericCurves;
    uint32_t pptrCurves;
    uint32_t totalCurves;
    uint32_t constantCurves;
    uint32_t denseCurves;
    uint32_t streamCurves;
};

/// One key of an object-reference curve.
struct PPtrKeyframe
{
    float time;
    PPtr<Object> value;

    PPtrKeyframe() : time(0) {}
    PPtrKeyframe(float t, PPtr<Object> v) : time(t), value(v) {}

    static const char* GetTypeString() { return "PPtrKeyframe"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

/// One animation (class 74). A legacy clip is played from its curve lists by
/// the legacy Animation component; a compiled clip by the Animator from its
/// muscle clip and binding constant.
class AnimationClip : public Motion
{
    DECLARE_OBJECT_CLASS(AnimationClip, Motion)
    DECLARE_OBJECT_SERIALIZE()
public:
    struct QuaternionCurve
    {
        OrvelStr path;
        AnimationCurveTpl<Quaternionf> curve;
        uint32_t hash;

        QuaternionCurve() : hash(0) {}
        static const char* GetTypeString() { return "QuaternionCurve"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    struct Vector3Curve
    {
        OrvelStr path;
        AnimationCurveTpl<Vector3f> curve;
        uint32_t hash;

        Vector3Curve() : hash(0) {}
        static const char* GetTypeString() { return "Vector3Curve"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    struct FloatCurve
    {
        OrvelStr path;
        OrvelStr attribute;
        int classID;
        PPtr<MonoScript> script;
        AnimationCurveTpl<float> curve;
        uint32_t hash;

        FloatCurve() : classID(0), hash(0) {}
        static const char* GetTypeString() { return "FloatCurve"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    struct PPtrCurve
    {
        OrvelStr path;
        OrvelStr attribute;
        int classID;
        PPtr<MonoScript> script;
        dynamic_array<PPtrKeyframe> curve;

        PPtrCurve() : classID(0) {}
        static const char* GetTypeString() { return "PPtrCurve"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    typedef dynamic_array<QuaternionCurve, 16> QuaternionCurves;
    typedef dynamic_array<Vector3Curve, 16> Vector3Curves;
    typedef dynamic_array<FloatCurve, 16> FloatCurves;
    typedef dynamic_array<PPtrCurve, 16> PPtrCurves;
    typedef dynamic_array<AnimationEvent, 16> Events;
    typedef List<ListNode<AnimationState> > AnimationStateList;
    typedef std::pair<float, float> Range;
    typedef void DidModifyClipCallback(AnimationClip* clip, AnimationStateList& states);

    AnimationClip(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AnimationClip() override;

    static void InitializeClass();
    static void CleanupClass();

    // Lifecycle.

    /// Tells the users, resets the cached range and refreshes the legacy states.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    /// Detaches the legacy states, sends kDidDeleteMotion, then unlinks the users.
    void MainThreadCleanup() override;
    /// Frees the compiled data (the second phase of destruction).
    void ThreadedCleanup() { CleanupKinetraData(); }
    void CheckConsistency() override {}
    /// Sends kDidModifyMotion when the name changes.
    void SetName(const char* name) override;

    // Change notification and compiled data.

    /// Frees the compiled data first when cleanupKinetra is set; then tells
    /// the users, resets the range and refreshes the legacy states.
    void ClipWasModified(bool cleanupKinetra = false);
    void ClipWasModifiedAndUpdateMuscleRange() { ClipWasModified(true); }
    void ClipWasModifiedAndUpdateClipSettings();
    void UpdateMuscleClipRange() {}
    void ClearCachedRange();
    /// Frees every block of the clip's allocator and both binding lists.
    void CleanupKinetraData();
    static void SetDidModifyClipCallback(DidModifyClipCallback* callback);
    /// The muscle clip when it is set and its size is not 0; else null.
    kinetra::animation::ClipMuscleConstant* GetRuntimeAsset();

    // Settings.

    /// Rates below 0.00001 are refused with a log message.
    void SetSampleRate(float rate);
    float GetSampleRate() const { return m_SampleRate; }
    void SetLegacy(bool legacy) { m_Legacy = legacy; }
    bool IsLegacy() override { return m_Legacy; }
    bool GetCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    bool GetUseHighQualityCurve() const { return m_UseHighQualityCurve; }
    void SetUseHighQualityCurve(bool value) { m_UseHighQualityCurve = value; }
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode) { m_WrapMode = mode; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }

    // Queries.

    /// The time range of the curves and events; (0, 1) for none. Cached.
    Range GetRange();
    float GetLength();
    void GetStats(AnimationClipStats& stats);
    bool IsHumanMotion() override;
    bool IsLooping() override;
    float GetAverageDuration() override;
    float GetAverageAngularSpeed() override;
    Vector3f GetAverageSpeed() override;
    float GetApparentSpeed() override;
    virtual dynamic_array<PPtr<AnimationClip> > GetAnimationClips();

    // Events (AnimationEvent.cpp).

    /// Replaces the events with a copy ordered by time; keeps the compiled data.
    void SetRuntimeEvents(const AnimationEvent* events, size_t count);
    /// Inserts before the first event whose time is not less than event's.
    void AddRuntimeEvent(const AnimationEvent& event);
    const Events& GetEvents() const { return m_Events; }
    /// Fires the events that playback passed going from `from` to `to`.
    void FireAnimationEvents(float from, float to, Orvel::Component& source, AnimatorStateInfo* stateInfo,
                             AnimatorClipInfo* clipInfo, bool reverse);

    // Curve editing (AnimationClipCurves.cpp).

    /// Sets (curve given) or removes (null) one curve of a legacy clip.
    void SetCurve(const OrvelStr& path, int classID, PPtr<MonoScript> script, const OrvelStr& attribute,
                  const AnimationCurveTpl<float>* curve, bool notify);
    bool GetCurve(const OrvelStr& path, int classID, PPtr<MonoScript> script, const OrvelStr& attribute,
                  AnimationCurveTpl<float>* out);
    void ClearCurves();
    void AddQuaternionCurve(const AnimationCurveTpl<Quaternionf>& curve, const OrvelStr& path);
    void AddEulerCurve(const AnimationCurveTpl<Vector3f>& curve, const OrvelStr& path);
    void AddPositionCurve(const AnimationCurveTpl<Vector3f>& curve, const OrvelStr& path);
    void AddScaleCurve(const AnimationCurveTpl<Vector3f>& curve, const OrvelStr& path);
    void AddFloatCurve(const AnimationCurveTpl<float>& curve, const OrvelStr& path, int classID,
                       const OrvelStr& attribute);
    void EnsureQuaternionContinuity();
    /// Fills out (resized to the rotation curves) with the packed rotation curves.
    void CompressCurves(dynamic_array<CompressedAnimationCurve, 8>& out);
    /// Rebuilds the rotation curves from compressed ones; no notification.
    void DecompressCurves(dynamic_array<CompressedAnimationCurve, 8>& compressed);

    QuaternionCurves& GetRotationCurves() { return m_RotationCurves; }
    Vector3Curves& GetEulerCurves() { return m_EulerCurves; }
    Vector3Curves& GetPositionCurves() { return m_PositionCurves; }
    Vector3Curves& GetScaleCurves() { return m_ScaleCurves; }
    FloatCurves& GetFloatCurves() { return m_FloatCurves; }
    PPtrCurves& GetPPtrCurves() { return m_PPtrCurves; }
    AnimationStateList& GetAnimationStates() { return m_AnimationStates; }
    kinetra::memory::ChainedAllocator& GetClipAllocator() { return m_ClipAllocator; }
    /// A handle to write the compiled clip through: taking it counts as a change of the clip.
    kinetra::animation::ClipMuscleConstant*& GetMuscleClip()
    {
        ++m_ChangeCount;
        return m_MuscleClip;
    }
    uint32_t GetMuscleClipSize() const { return m_MuscleClipSize; }
    void SetMuscleClipSize(uint32_t size) { m_MuscleClipSize = size; }
    /// A handle to write the clip's bindings through: taking it counts as a change of the clip.
    OrvelEngine::Animation::AnimationClipBindingConstant& GetBindingConstant()
    {
        ++m_ChangeCount;
        return m_ClipBindingConstant;
    }
    const OrvelEngine::Animation::AnimationClipBindingConstant& GetBindingConstant() const
    {
        return m_ClipBindingConstant;
    }
    /// Grows with every change of the clip: a load, a curve or event edit, a rename, a write handle taken
    /// (GetMuscleClip, GetBindingConstant). Whatever is built from the clip is still valid while it stays.
    uint32_t GetChangeCount() const { return m_ChangeCount; }
    /// Grows with every event edit or load of any clip, and when a clip playable is handed another clip:
    /// whatever a graph found of its clips' events still holds while it stays.
    static uint32_t GetEventEditCount() { return __atomic_load_n(&s_EventEditCount, __ATOMIC_RELAXED); }
    static void NoteEventEdit() { __atomic_add_fetch(&s_EventEditCount, 1u, __ATOMIC_RELAXED); }
    /// The cached range as held ((+inf, -inf): not computed).
    Range GetCachedRange() const { return m_CachedRange; }

private:
    /// kDidModifyMotion to the users, range not computed, callback with the clip.
    void NotifyModified();
    /// "m_MuscleClipSize" and "m_MuscleClip", read into and written from the
    /// clip's own allocator.
    template<class TransferFunction>
    void TransferMuscleClip(TransferFunction& transfer);
    /// After a type-tree read: one binding per value-array run of the muscle clip.
    void AppendBindingsFromMuscleClip();

    kinetra::memory::ChainedAllocator m_ClipAllocator;
    AnimationStateList m_AnimationStates;
    float m_SampleRate;
    bool m_Compressed;
    bool m_UseHighQualityCurve;
    int m_WrapMode;
    QuaternionCurves m_RotationCurves;
    Vector3Curves m_EulerCurves;
    Vector3Curves m_PositionCurves;
    Vector3Curves m_ScaleCurves;
    FloatCurves m_FloatCurves;
    PPtrCurves m_PPtrCurves;
    Events m_Events;
    bool m_Legacy;
    kinetra::animation::ClipMuscleConstant* m_MuscleClip;
    uint32_t m_MuscleClipSize;
    OrvelEngine::Animation::AnimationClipBindingConstant m_ClipBindingConstant;
    Range m_CachedRange;
    AABB m_Bounds;
    static uint32_t s_EventEditCount;
    uint32_t m_ChangeCount = 0;
};

/// The process-wide did-modify-clip callback (the legacy states' refresh); null: none.
extern AnimationClip::DidModifyClipCallback* gDidModifyClipCallback;
