/*
 * Declares a component that plays clips by name or through an AnimationState. Clips are held as
 * PPtr references in m_Animations, with a separate default in m_Animation, while the state list,
 * the active-state array and the queue hold raw AnimationState pointers. The bound curves,
 * affected roots and change mask have the types that AnimationBinder::BindCurves fills in. The
 * inline setters only store their argument, so a clip change made through them touches no state,
 * bound curve or queue entry.
 */
#pragma once

// The legacy Animation component (class 111): plays legacy clips through one
// AnimationState per clip (plus clones for queued plays) onto the transforms
// and properties of its game object's hierarchy.

#include <climits>
#include <vector>

#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/LinkedList.h"
#include "Runtime/Objects/PPtr.h"

class AnimationClip;
class Renderer;
class Transform;

class Animation : public Behaviour
{
    DECLARE_OBJECT_CLASS(Animation, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    // The values are explicit and leave a gap between 1 and 4. The play methods take a plain int,
    // so the compiler does not keep other numbers out.
    enum PlayMode
    {
        kPlayModeLayer = 0,
        kPlayModeQueue = 1,
        kPlayModeAll = 4
    };
    enum QueueMode
    {
        kQueueAfterOthers = 0,
        kQueueImmediately = 2
    };
    enum CullingType
    {
        kCullingNone = 0,
        kCullingRenderers = 1
    };
    enum
    {
        // Fixed size of m_ActiveStates, so m_ActiveStateCount has to stay within 0 to 32 and an
        // index within 0 to 31.
        kMaxActiveStates = 32
    };

    // Copying an entry copies the state pointer, not the state. Code that deletes a state has to
    // drop the entries that point to it, or the queue is left with a dangling pointer.
    struct QueuedAnimation
    {
        int mode;
        int queue;
        float fadeTime;
        AnimationState* state;
    };

    // Raw pointers: erasing an element or clearing the vector frees no state, so deletion has to
    // be done separately.
    typedef std::vector<AnimationState*> States;
    typedef std::vector<PPtr<AnimationClip> > Clips;

    Animation(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Animation() override;

    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void Deactivate(Orvel::DeactivateOperation operation) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Playing.
    bool Play(int playMode);
    bool Play(const OrvelStr& name, int playMode);
    void Play(AnimationState& state, int playMode);
    void CrossFade(const OrvelStr& name, float fadeLength, int playMode);
    // Only this overload takes clearQueue; a caller that goes by name cannot choose it.
    void CrossFade(AnimationState& state, float fadeLength, int playMode, bool clearQueue);
    AnimationState* QueueCrossFade(const OrvelStr& name, float fadeLength, int queueMode, int playMode);
    AnimationState* QueueCrossFade(AnimationState& state, float fadeLength, int queueMode, int playMode);
    void Blend(const OrvelStr& name, float targetWeight, float fadeLength);
    void Blend(AnimationState& state, float targetWeight, float fadeLength);
    void Stop();
    void Stop(const OrvelStr& name);
    void Stop(AnimationState& state);
    void Rewind();
    void Rewind(const OrvelStr& name);
    void Rewind(AnimationState& state);
    void Sample();
    void SyncLayer(int layer);
    AnimationState* CloneAnimation(AnimationState* state);

    // Queries.
    bool IsPlaying();
    bool IsPlaying(const OrvelStr& name);
    bool IsPlayingLayer(int layer);
    AnimationState* GetState(const OrvelStr& name);
    AnimationState* GetState(AnimationClip* clip);
    AnimationState* GetState(AnimationState* state);
    int GetStateCount();
    AnimationState& GetStateAtIndex(int index);

    // Clips.
    void SetClip(PPtr<AnimationClip> clip) { m_Animation = clip; }
    PPtr<AnimationClip> GetClip() const { return m_Animation; }
    // Replaces the whole list by copy. States built from the earlier list stay in m_States until
    // something else updates them.
    void SetClips(const Clips& clips) { m_Animations = clips; }
    const Clips& GetClips() const { return m_Animations; }
    int GetClipCount() const { return (int)m_Animations.size(); }
    AnimationClip* GetClipWithNameSerialized(const OrvelStr& name);
    // The default frames are the ends of the int range, so a call without them names no narrower
    // span.
    void AddClip(AnimationClip& clip, const OrvelStr& name, int firstFrame = INT_MIN, int lastFrame = INT_MAX,
                 bool addLoopFrame = false);
    void AddClip(AnimationClip& clip);
    void RemoveClip(AnimationClip& clip);
    void RemoveClip(const OrvelStr& name);
    void SetWrapMode(int mode);
    /// Poses the hierarchy with the default clip at time (the clip's wrap mode, else the component's).
    void SampleDefaultClip(double time);
    int GetWrapMode() const { return m_WrapMode; }
    /// Null for a non-legacy clip, which is reported.
    AnimationClip* GetClipLegacyWarning(AnimationClip* clip);

    // Settings.
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    // Sets the flag and nothing more; playback neither starts nor stops here.
    void SetPlayAutomatically(bool value) { m_PlayAutomatically = value; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool value);
    int GetCullingType() const { return m_CullingType; }
    void SetCullingType(int type);
    // Returns the stored flag; no renderer is asked at this point.
    bool IsVisible() const { return m_Visible; }

    // Culling.
    void CheckRendererVisibleState();
    void RecomputeContainedRenderers();
    void RemoveContainedRenderer(Renderer* renderer);
    void ClearContainedRenderers();
    void SetVisibleRenderers(bool visible);
    // Refers to the live member, so take a copy before looping over it with calls that add or
    // remove renderers.
    const std::vector<Renderer*>& GetContainedRenderers() const { return m_ContainedRenderers; }

    // The pass.
    void UpdateAnimation(double time);
    void SyncLayerTime(int layer);
    bool UpdateQueuedAnimations(bool needsSampling);

    // Sampling and blending.
    void SampleInternal();
    void ValidateBoundCurves();
    void RebuildStateForEverything();
    void SortAnimationStates();
    bool RebuildBoundStateMask();
    void BlendOptimized();
    void BlendGeneric();
    void BlendAdditive();
    void SendTransformChangedToCachedTransform();

    void BuildAnimationStates();
    ListNode<Animation>& GetManagerNode() { return m_ManagerNode; }
    const dynamic_array<BoundCurveDeprecated>& GetBoundCurves() const { return m_BoundCurves; }
    const std::vector<QueuedAnimation>& GetQueue() const { return m_Queue; }
    const std::vector<int>& GetSyncedLayers() const { return m_SyncedLayers; }
    int GetActiveStateCount() const { return m_ActiveStateCount; }
    /// How the last sampling blended: 1 optimized, 2 generic, 0 nothing.
    int GetLastBlendPath() const { return m_LastBlendPath; }

private:
    void ReportStateNotFound(const OrvelStr& name);
    void ReportStateNotAttached(const OrvelStr& name);
    void InitState(AnimationState& state, const OrvelStr& name, AnimationClip* clip, bool isClone);
    void DeleteStateAt(size_t index);
    void CleanupBoundCurves();
    void ThreadedCleanup();
    void RecomputeContainedRenderersRecurse(Transform& transform);
    bool IsOwnState(const AnimationState* state) const;
    double CurrentTime() const;

    int m_WrapMode;
    bool m_PlayAutomatically;
    bool m_AnimatePhysics;
    bool m_Visible;
    int m_CullingType;
    // Same type as the roots from the binder, which lists only the topmost animated transform of
    // each branch.
    std::vector<Transform*> m_AffectedRootTransforms;
    // In the binder's mask, 1 stands for position, 2 for rotation and 8 for scale, so position
    // with scale gives 9.
    int m_TransformChangedMask;
    std::vector<Renderer*> m_ContainedRenderers;
    // The binder places each record at its curve's lookup number, so sorting or compacting this
    // array alone would break that match. Records hold raw target pointers, which go stale once a
    // target is destroyed.
    dynamic_array<BoundCurveDeprecated> m_BoundCurves;
    States m_States;
    AnimationState* m_ActiveStates[kMaxActiveStates];
    int m_ActiveStateCount;
    uint32_t m_DirtyMask;
    ListNode<Animation> m_ManagerNode;
    std::vector<int> m_SyncedLayers;
    PPtr<AnimationClip> m_Animation;
    Clips m_Animations;
    std::vector<QueuedAnimation> m_Queue;
    int m_LastBlendPath;
};

/// The renderer-visibility event of a contained renderer: 0 became visible,
/// 1 became invisible, 2 is being destroyed.
void AnimationVisibilityCallback(void* userData, void* sender, int eventCode);
