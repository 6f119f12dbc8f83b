#pragma once

// The Animator (class 95): the component that plays an animator controller, or
// a playable graph a script binds to it, onto the transforms, component
// properties and script fields under its game object, optionally through an
// avatar. It is a DirectorPlayer: the Director hands every playing Animator of
// a stage to its two stage callbacks at once, and the Animator evaluates the
// batch on the job system (Animator.cpp: the component, its stored form and
// messages; AnimatorSetup.cpp: the data sets and bindings; AnimatorEvaluation.cpp:
// the passes; AnimatorEvaluationStep.cpp: one Animator's evaluation and its
// plans; AnimatorPoseSteps.cpp: the retargeting, IK and write steps and the
// skinning pose; AnimatorCulling.cpp: visibility and the recorder hooks).

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/AnimatorControllerParameter.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/AnimatorInfo.h"
#include "Runtime/Animation/AvatarPlayback.h"
#include "Runtime/Animation/kinetra/Memory.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Director/DirectorPlayer.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/UserList.h"

class Avatar;
class AnimationClip;
struct AnimationClipStats;
class AnimatorController;
class AnimatorControllerPlayable;
class AnimatorOverrideController;
class RuntimeAnimatorController;
class Transform;
typedef struct _MonoString MonoString;

namespace kinetra
{
namespace human
{
struct HumanPose;
}
namespace animation
{
struct AvatarConstant;
struct AvatarInput;
struct AvatarOutput;
struct AvatarMemory;
struct AvatarWorkspace;
struct AnimationSetMemory;
struct ControllerConstant;
struct ControllerInput;
struct ControllerMemory;
struct ControllerWorkspace;
struct BlendTreeNodeConstant;
struct BlendTreeWorkspace;
}
}

namespace OrvelEngine
{
namespace Animation
{
struct AnimationSetBindings;
struct AnimatorGenericBindingConstant;
struct AvatarBindingConstant;
}
}

/// What the pipeline asks the recorder for.
enum AnimatorRecorderMode : int32_t
{
    kRecorderOffline = 0,
    kRecorderPlayback = 1,
    kRecorderRecord = 2
};

/// The weights of a target match: per axis of the position, and of the rotation.
struct MatchTargetWeightMask
{
    Vector3f m_PositionXYZWeight;
    float m_RotationWeight;
};

/// The Animator's own allocator ("Animation"), which also counts its live blocks.
class AnimatorAllocator : public kinetra::memory::KinetraAllocator
{
public:
    AnimatorAllocator() : KinetraAllocator(kMemAnimation), m_LiveBlocks(0) {}
    void* Allocate(uint64_t size, uint64_t align) override
    {
        void* block = KinetraAllocator::Allocate(size, align);
        if (block != nullptr)
            ++m_LiveBlocks;
        return block;
    }
    void Deallocate(void* ptr) override
    {
        if (ptr != nullptr)
            --m_LiveBlocks;
        KinetraAllocator::Deallocate(ptr);
    }
    int64_t GetLiveBlockCount() const { return m_LiveBlocks; }

private:
    int64_t m_LiveBlocks;
};

class Animator : public DirectorPlayer
{
    DECLARE_OBJECT_CLASS(Animator, DirectorPlayer)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum CullingMode : int32_t
    {
        kCullingNone = 0,
        kCullingSkipWrites = 1,
        kCullingSkipAll = 2
    };

    enum UpdateMode : int32_t
    {
        kUpdateModeNormal = 0,
        kUpdateModeAnimatePhysics = 1,
        kUpdateModeUnscaledTime = 2
    };

    /// The avatar's per-instance Kinetra data.
    struct AvatarDataSet
    {
        AvatarDataSet();
        /// Destroys everything the data set holds (its avatar constant only when it owns it).
        void Reset();

        // (The two fields every pass reads come first.)
        kinetra::animation::AvatarMemory* m_AvatarMemory;
        bool m_IsInitialized;
        bool m_OwnsAvatarConstant;
        /// The Animator cleared the memory's first-evaluation flag itself and nothing set it since (a new or
        /// restored memory, a catch-up): the culling test need not load the memory to know it is clear.
        bool m_FirstEvalDone;
        kinetra::animation::AvatarConstant* m_AvatarConstant;
        kinetra::animation::AvatarInput* m_AvatarInput;
        kinetra::animation::AvatarOutput* m_AvatarOutput;
        kinetra::animation::AvatarWorkspace* m_AvatarWorkspace;
        OrvelEngine::Animation::AvatarBindingConstant* m_AvatarBindingConstant;
        /// 0 while the memory is the structured one; else the byte size of the single block it was copied into.
        uint64_t m_AvatarMemorySize;
        kinetra::memory::KinetraAllocator m_Allocator;
    };

    /// The bindings of the animated values to the hierarchy.
    struct BindingsDataSet
    {
        BindingsDataSet();
        /// Destroys the set memory and the generic bindings; the set bindings are not touched.
        void Reset();

        OrvelEngine::Animation::AnimatorGenericBindingConstant* m_GenericBindingConstant;
        /// Not owned: the controller's, or those CreateBindings made from the clip list (then owned by the Animator).
        OrvelEngine::Animation::AnimationSetBindings* m_AnimationSetBindings;
        kinetra::animation::AnimationSetMemory* m_AnimationSetMemory;
        kinetra::memory::KinetraAllocator m_Allocator;
    };

    /// A private data set of its own, for sampling outside the pipeline. Sample keeps it between calls
    /// with what each part was built from, and builds a part again only when one of its sources changed.
    struct AutoKinetraDataSet
    {
        AutoKinetraDataSet();
        ~AutoKinetraDataSet();
        /// Destroys everything, and forgets what it was built from.
        void Reset();
        /// Destroys the avatar and bindings data sets only; the single-clip controller stays.
        void ResetBindings();

        AvatarDataSet m_AvatarDataSet;
        BindingsDataSet m_BindingsDataSet;
        kinetra::animation::ControllerConstant* m_ControllerConstant;
        kinetra::animation::ControllerMemory* m_ControllerMemory;
        OrvelEngine::Animation::AnimationSetBindings* m_AnimationSetBindings;

        /// What the single-clip controller, its memory and its set bindings were built from (valid while
        /// m_AnimationSetBindings is set).
        struct ControllerSource
        {
            const AnimationClip* clip;
            int32_t clipInstanceID;
            uint32_t clipChanges;
            const RuntimeAnimatorController* controller;
            int32_t controllerInstanceID;
            uint32_t controllerChanges;
            const kinetra::animation::ControllerConstant* controllerAsset;
        };
        /// What the avatar and bindings data sets were built from, when nothing else can change them (no
        /// human avatar, every value bound to a transform, a game object or a built-in component's field).
        struct BindingsSource
        {
            int32_t avatarInstanceID;
            uint32_t avatarChanges;
            const kinetra::animation::AvatarConstant* avatarAsset;
            /// m_HasTransformHierarchy, m_AllowConstantClipSamplingOptimization and m_ApplyRootMotion.
            uint32_t animatorFlags;
        };
        ControllerSource m_ControllerSource;
        BindingsSource m_BindingsSource;
        bool m_BindingsKept;
        /// The hierarchy under the Animator as it was bound (see SignSampledHierarchy), and the scratch
        /// array of the call that compares with it.
        dynamic_array<uint32_t> m_HierarchySign;
        dynamic_array<uint32_t> m_HierarchySignScratch;
    };

    Animator(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Animator() override;

    static void InitializeClass();
    static void CleanupClass();
    /// The validation of the seven state machine callbacks in the engine's script message table.
    static void RegisterStateMachineValidators();

    // Life cycle.
    void MainThreadCleanup() override;
    void ThreadedCleanup() {}
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override {}
    void Reset() override;
    void Deactivate(Orvel::DeactivateOperation operation) override;
    void FixedUpdate() override {}
    void AddToManager() override;
    void RemoveFromManager() override;

    // Director player.
    void GetStages(dynamic_array<StageDesc>& stages) override;
    DirectorUpdateMode GetTimeUpdateMode() const override;
    void Play(Playable* playable, MonoObject* userObject) override;
    void SetPrepareStage() override;
    /// The kTransformChanged handler: the avatar's root follows the game object's transform.
    virtual void TransformChanged(int changeMask);

    /// Clears the bound playable, builds the data sets and sets up visibility culling.
    void Rebind();
    /// Releases everything set-up built (the data sets are told gone with event 3 first).
    void ClearObject();

    // Set-up (AnimatorSetup.cpp).
    void CreateObject();
    void SetupAvatarDataSet(kinetra::animation::AvatarConstant* constant, AvatarDataSet& dataSet, bool sampling);
    /// The avatar memory's root takes the game object's world position, rotation and lossy scale.
    void SetAvatarRootFromTransform(AvatarDataSet& dataSet);
    Transform* GetAvatarRoot();
    void CreateBindings();
    void SetupBindingsDataSet(const kinetra::animation::ControllerConstant* controller,
                              OrvelEngine::Animation::AnimationSetBindings* setBindings, BindingsDataSet& bindings,
                              AvatarDataSet& avatar);
    void CreatePlayableMemory();
    void SetupPlayableConstant();
    void SetLayerParametersMask();
    void ClearBindings();
    void ClearPlayableMemory();
    void SetupAnimationClipsCache();
    /// Makes playable the bound graph; a foreign graph drops the Animator's own controller for good.
    void SetPlayable(AnimationPlayable* playable);
    /// Builds the data sets when needed and hands the speed to the controller; whether initialized.
    bool Prepare();
    void PrepareAnimationEvents();
    void CreateStateMachineBehaviours();
    void ClearStateMachineBehaviours();
    Object* GetBehaviour(MonoClass* klass);
    dynamic_array<int> GetBehaviours(MonoClass* klass);
    AnimatorController* GetEffectiveAnimatorController();
    void PrepareAnimatorControllerPlayableCache();
    AnimatorControllerPlayable* FindAnimatorControllerPlayable(RuntimeAnimatorController* controller);

    // The pipeline (AnimatorEvaluation.cpp; the evaluation step and its plans in AnimatorEvaluationStep.cpp, the
    // retargeting, IK and write steps and the skinning pose in AnimatorPoseSteps.cpp).
    static void BatchedFKPass(const dynamic_array<DirectorJob>& jobs);
    static void BatchedIKPass(const dynamic_array<DirectorJob>& jobs);
    static void UpdateAvatars(const DirectorJob* jobs, size_t jobCount, bool doFK, bool doIK, bool force);
    /// The script's manual update.
    void UpdateWithDelta(float deltaTime);
    static void ProcessAnimationsJob(void* animator);
    static void RetargeterJob(void* animator);
    static void IKJob(void* animator);
    static void WriteJob(void* animator);
    void ProcessAnimationsStep();
    /// Looks at the graph from root for a chain the evaluation plan can replay, and keeps it (or that there is
    /// none) with the counts that say when it no longer holds.
    void BuildEvaluationPlan(AnimationPlayable* root);
    /// The plan's single layer when its finish may leave its copy in the output (null when not).
    AnimationLayerMixerPlayable* LayerKeptInOutput(const kinetra::animation::AnimationNodeState& output);
    /// Has the layer mixer whose first layer's node state this Animator's output holds make its copy now,
    /// before the output changes or goes.
    void TakeLayerBackFromOutput()
    {
        if (m_LayerInOutput != nullptr)
            m_LayerInOutput->TakeFirstLayerFromOutput();
    }
    /// Whether an input of a playable the kept plan read was edited since.
    bool EvaluationPlanInputsEdited();
    void RetargetStep();
    void IKStep();
    void WriteStep();
    /// The avatar input's step of the FK pass (inlined in the pass's loops, its only caller).
    __attribute__((always_inline)) inline void InitStep(float deltaTime);
    void EvaluateController(float deltaTime);
    void FireAnimationEvents();
    bool FireBehaviours(uint32_t messageMask);
    void ApplyOnAnimatorIK(int layer);
    void Record(float deltaTime);
    void SetPlaybackTimeInternal(float time);
    bool IsPlayingBack() const;
    bool IsAutoPlayingBack() const;
    /// Poses the hierarchy as clip gives it at time, through a private single-clip controller
    /// (AnimatorSample.cpp); false for a legacy clip, without a controller or without compiled data.
    bool Sample(AnimationClip& clip, float time);
    /// Null without a global pose; else the output's pose once ready, or a temporary pose (also in outPose).
    kinetra::skeleton::SkeletonPoseAffine* GetGlobalSpaceSkeletonPose(kinetra::skeleton::SkeletonPoseAffine*& outPose);
    static void FreeGlobalSpaceSkeletonPose(kinetra::skeleton::SkeletonPoseAffine* pose);
    /// Guards the global-space pose: skin jobs store their fence here, pose writers complete it first.
    JobFence& GetGlobalPoseFence() { return m_GlobalPoseFence; }
    static void SetExposedSkeletonTransforms(const OrvelEngine::Animation::AnimatorGenericBindingConstant* generic,
                                             const kinetra::skeleton::SkeletonPoseAffine& pose,
                                             const OrvelEngine::Animation::AvatarBindingConstant* avatar);
    /// The root motion step of the FK pass: "OnAnimatorMove", "OnStateMove", else the built-in motion.
    void ApplyOnAnimatorMove();

    // Root motion (AnimatorRootMotion.cpp).
    /// Moves the game object by the frame's root motion; only inside ApplyOnAnimatorMove and not in playback.
    void ApplyBuiltinRootMotion();
    Vector3f GetAvatarPosition() const;
    Quaternionf GetAvatarRotation() const;
    void SetAvatarPosition(const Vector3f& position);
    void SetAvatarRotation(const Quaternionf& rotation);
    void SetAvatarScale(const Vector3f& scale);
    float GetGravityWeight() const;
    bool SupportsOnAnimatorMove();
    const Quaternionf& GetDeltaRotation() const { return m_DeltaRotation; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    const Vector3f& GetAngularVelocity() const { return m_AngularVelocity; }
    const Vector3f& GetPivotPosition() const { return m_PivotPosition; }
    const Vector3f& GetTargetPosition() const { return m_TargetPosition; }
    void SetApplyRootMotion(bool apply) { m_ApplyRootMotion = apply; }

    // Culling (AnimatorCulling.cpp).
    void InitializeVisibilityCulling();
    void OnAddComponent(Orvel::Component* component);
    void ClearContainedRenderers();
    void ClearRelatedPropertyBlocks();
    void RecomputeContainedRenderersRecurse(Transform& transform);
    static void AnimatorVisibilityCallback(void* animator, void* renderer, int event);
    bool IsAnyRendererVisible() const;
    void RemoveContainedRenderer(void* renderer);
    void SetVisibleRenderers(bool visible);
    void CollectAnimatedRenderers(const BindingsDataSet& bindings);

    // Parameters, layers and states (AnimatorParameters.cpp): setters reach every controller playable of the
    // bound graph (results OR-ed), getters and queries the first one.
    GetSetValueResult SetFloat(int id, float value);
    GetSetValueResult SetBool(int id, bool value);
    GetSetValueResult SetInteger(int id, int value);
    GetSetValueResult SetFloatDamp(int id, float value, float dampTime, float deltaTime);
    GetSetValueResult SetTrigger(int id);
    GetSetValueResult ResetTrigger(int id);
    GetSetValueResult ParameterControlledByCurve(int id);
    /// fromSample reads the sampling data set instead of the graph.
    GetSetValueResult GetFloat(int id, float& value, bool fromSample = false);
    GetSetValueResult GetBool(int id, bool& value);
    GetSetValueResult GetInteger(int id, int& value);
    bool HasParameter(int id);
    std::vector<AnimatorControllerParameter> GetParameters();
    /// The warning text of a parameter result (built for 2, 4 and 16 only), handed to
    /// WarningStringIfLoggingActive; returned for the callers that show it.
    std::string ValidateParameterString(GetSetValueResult result, const std::string& name) const;
    std::string ValidateParameterID(GetSetValueResult result, int id) const;
    int GetLayerCount();
    std::string GetLayerName(int layer);
    int GetLayerIndex(const std::string& name);
    float GetLayerWeight(int layer);
    void SetLayerWeight(int layer, float weight);
    bool IsInTransition(int layer);
    bool GetAnimatorStateInfo(int layer, StateInfoIndex which, AnimatorStateInfo& info);
    bool GetAnimatorTransitionInfo(int layer, AnimatorTransitionInfo& info);
    bool GetAnimatorClipInfo(int layer, bool current, dynamic_array<AnimatorClipInfo>& clips);
    bool HasState(int layer, int stateID);
    std::string GetAnimatorStateName(int layer, bool current);
    std::string ResolveHash(int id);
    void GotoState(int layer, int stateID, float normalizedTime, float transitionDuration, float transitionTime);
    void GotoStateInFixedTime(int layer, int stateID, float fixedTime, float transitionDuration, float transitionTime);
    void SetSpeed(float speed);
    /// The own controller playable's behaviours; null without the Animator's own controller.
    virtual const dynamic_array<int>* GetStateMachineBehaviours() const;
    AnimatorController* GetAnimatorController() const;
    AnimatorOverrideController* GetAnimatorOverrideController() const;
    OrvelEngine::Animation::AnimationSetBindings* GetAnimationSetBindings() const;
    const dynamic_array<AnimationClip*>& GetAnimationClips();
    bool ValidateHasPlayable() const;
    bool ValidateHasAnimatorController() const;
    AnimatorRecorderMode GetRecorderMode() const { return m_RecorderMode; }
    void SetRecorderModeInternal(AnimatorRecorderMode mode) { m_RecorderMode = mode; }

    // IK goals, hints and look-at (AnimatorIK.cpp): only inside the IK pass of an initialized human avatar,
    // for goal indices 0-3; otherwise setters do nothing and getters answer zero, weight 0 or the identity.
    static bool ValidateGoalIndex(int index) { return (uint32_t)index < 4u; }
    Vector3f GetGoalPosition(int index) const;
    void SetGoalPosition(int index, const Vector3f& position);
    Quaternionf GetGoalRotation(int index) const;
    void SetGoalRotation(int index, const Quaternionf& rotation);
    float GetGoalWeightPosition(int index) const;
    void SetGoalWeightPosition(int index, float weight);
    float GetGoalWeightRotation(int index) const;
    void SetGoalWeightRotation(int index, float weight);
    Vector3f GetHintPosition(int index) const;
    void SetHintPosition(int index, const Vector3f& position);
    float GetHintWeightPosition(int index) const;
    void SetHintWeightPosition(int index, float weight);
    void SetLookAtPosition(Vector3f position);
    void SetLookAtClampWeight(float weight);
    void SetLookAtBodyWeight(float weight);
    void SetLookAtHeadWeight(float weight);
    void SetLookAtEyesWeight(float weight);

    // Body, bones and read-outs (AnimatorIK.cpp).
    Vector3f GetBodyPosition() const;
    void SetBodyPosition(const Vector3f& position);
    Quaternionf GetBodyRotation() const;
    void SetBodyRotation(const Quaternionf& rotation);
    /// humanBone is a human bone number (HumanTrait); unmapped bones are ignored.
    void SetBoneLocalRotation(int humanBone, Quaternionf rotation);
    Transform* GetBoneTransform(int humanBone);
    bool IsBoneTransform(Transform* transform);
    /// The muscle's value of the last Sample; whether the muscle exists for a human avatar.
    bool GetMuscleValue(int muscleId, float* value);
    Vector3f GetAvatarScale() const;
    /// The avatar's human scale, 1 without an avatar.
    float GetHumanScale() const;
    Vector3f GetAngualrVelocity() const { return m_AngularVelocity; }
    float GetPivotWeight() const;
    float GetFeetPivotActive() const;
    void SetFeetPivotActive(float value);
    bool GetStabilizeFeet() const;
    void SetStabilizeFeet(bool value);
    bool GetLayersAffectMassCenter() const;
    void SetLayersAffectMassCenter(bool value);
    float GetLeftFeetBottomHeight() const;
    float GetRightFeetBottomHeight() const;

    // Target matching requests (AnimatorTargetMatching.cpp); targets 0 root, 1 body, 2-5 the goals.
    static bool ValidateTargetIndex(int index) { return (uint32_t)index < 6u; }
    void MatchTarget(const Vector3f& position, const Quaternionf& rotation, int target,
                     const MatchTargetWeightMask& mask, float startNormalizedTime, float targetNormalizedTime);
    void SetTarget(int target, float targetNormalizedTime);
    Quaternionf GetTargetRotation() const;
    bool IsMatchingTarget() const;
    void InterruptMatchTarget(bool completeMatch);
    bool IsInMatchTargetState();
    bool ShouldInterruptMatchTarget();

    // Culling mode, avatar and controller, graph changes (AnimatorSwitching.cpp).
    void SetCullingMode(CullingMode mode);
    Avatar* GetAvatar() const;
    void SetAvatar(Avatar* avatar);
    const kinetra::animation::AvatarConstant* GetAvatarConstant();
    void SetRuntimeAnimatorController(RuntimeAnimatorController* controller);
    void PostProcessTopologyChangeMultithreaded(const FrameData& frameData, Playable* playable, int outputIndex) override;
    void WriteDefaultValuesNoDirty();
    /// The blend tree of the last state of the layer whose name, path or full-path hash is stateID; the outputs
    /// are left as they are when none matches.
    void GetRootBlendTreeConstantAndWorkspace(int layer, int stateID,
                                              const kinetra::animation::BlendTreeNodeConstant*& constant,
                                              kinetra::animation::BlendTreeWorkspace*& workspace);

    // Recorder (AnimatorRecorder.cpp).
    void PrepareForPlayback();
    /// frameCount above 10000 is limited (with a warning), below 1 records without a limit.
    void StartRecording(int frameCount);
    void StopRecording();
    float GetRecorderStartTime() const;
    float GetRecorderStopTime() const;
    void StartPlayback();
    void StopPlayback();
    float GetPlaybackTime() const;
    void SetPlaybackTime(float time);
    const AvatarPlayback& GetAvatarPlayback() const { return m_AvatarPlayback; }

    // Modes, flags and statistics (AnimatorModes.cpp).
    void SetUpdateMode(UpdateMode mode);
    void SetLinearVelocityBlending(bool value);
    void SetHasTransformHierarchy(bool value);
    void SetAllowConstantClipSamplingOptimization(bool value);
    bool GetLogWarnings() const { return m_LogWarnings; }
    void SetLogWarnings(bool value) { m_LogWarnings = value; }
    bool GetFireEvents() const { return m_FireEvents; }
    bool IsOptimizable() const;
    bool HasRootMotion() const;
    bool IsRootTranslationOrRotationControllerByCurves() const;
    AnimationClipStats GetClipStats();
    /// Three lines of clip and curve counts, or "Not initialized".
    std::string GetStats();
    /// "Instance memory: " and the Animator's run-time memory, or "Not initialized".
    std::string GetPerformanceHints();

    // Small queries.
    RuntimeAnimatorController* GetRuntimeAnimatorController() const;
    bool HasAnimatorController() const;
    bool IsInitialized() const
    {
        return m_AvatarDataSet.m_IsInitialized && m_BindingsDataSet.m_GenericBindingConstant != nullptr;
    }
    bool IsHuman() const;
    float GetSpeed() const { return m_Speed; }
    const kinetra::animation::ControllerConstant* GetControllerConstant() const;
    kinetra::animation::ControllerInput* GetControllerInput() const;
    kinetra::animation::ControllerMemory* GetControllerMemory() const;
    kinetra::animation::ControllerWorkspace* GetControllerWorkspace() const;
    void WarningStringIfLoggingActive(const char*) const {}
    static uint32_t ScriptingStringToCRC32(MonoString* name);
    /// The CRC-32 of a name given as UTF-16 units (the low bytes when all are ASCII, else UTF-8).
    static uint32_t Utf16ToCRC32(const uint16_t* units, int count);

    // Accessors (stored fields and data the pipeline and tests read).
    CullingMode GetCullingMode() const { return m_CullingMode; }
    UpdateMode GetUpdateMode() const { return m_UpdateMode; }
    PPtr<Avatar> GetAvatarPPtr() const { return m_Avatar; }
    PPtr<RuntimeAnimatorController> GetControllerPPtr() const { return m_Controller; }
    /// Stores the fields as given, for loaders, tools and tests (no rebind).
    void SetAvatarInternal(PPtr<Avatar> avatar) { m_Avatar = avatar; }
    void SetControllerInternal(PPtr<RuntimeAnimatorController> controller) { m_Controller = controller; }
    void SetCullingModeInternal(CullingMode mode)
    {
        m_CullingMode = mode;
        NoteCullingChanged();
    }
    void SetUpdateModeInternal(UpdateMode mode) { m_UpdateMode = mode; }
    void SetHasTransformHierarchyInternal(bool value) { m_HasTransformHierarchy = value; }
    void SetSpeedInternal(float speed)
    {
        m_Speed = speed;
        NoteCullingChanged();
    }
    void SetFireEvents(bool fire) { m_FireEvents = fire; }
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    bool GetLinearVelocityBlending() const { return m_LinearVelocityBlending; }
    bool GetHasTransformHierarchy() const { return m_HasTransformHierarchy; }
    bool GetAllowConstantClipSamplingOptimization() const { return m_AllowConstantClipSamplingOptimization; }
    bool IsVisible() const { return m_Visible; }
    bool IsInIKPass() const { return (m_PassFlags & kPassInIK) != 0; }
    const AvatarDataSet& GetAvatarDataSet() const { return m_AvatarDataSet; }
    const BindingsDataSet& GetBindingsDataSet() const { return m_BindingsDataSet; }
    const AnimationPlayableEvaluationConstant& GetEvaluationConstant() const { return m_EvaluationConstant; }
    AnimatorControllerPlayable* GetControllerPlayable() const { return m_ControllerPlayable; }
    AnimationPlayable* GetBoundPlayable() const { return m_BoundPlayable; }
    const dynamic_array<AnimationClip*>& GetAnimationClipsCache() const { return m_AnimationClips; }
    const dynamic_array<int>& GetContainedRenderers() const { return m_ContainedRenderers; }
    const dynamic_array<int>& GetRelatedPropertyBlocks() const { return m_RelatedPropertyBlocks; }
    bool OwnsAnimationSetBindings() const { return m_OwnsAnimationSetBindings; }
    const Vector3f& GetDeltaPosition() const { return m_DeltaPosition; }
    float GetMatchStartTime() const { return m_MatchStartTime; }
    const AnimatorAllocator& GetAllocator() const { return m_Allocator; }

    /// What the passes scheduled (tests and benchmarks read it).
    struct PassStatistics
    {
        /// Steps run since the last reset: one per job group scheduled, and one per step short enough to
        /// run on the calling thread.
        int jobGroups;
        /// Passes whose job array came from "TempAlloc".
        int heapJobArrays;
        /// Passes whose job array lived on the stack.
        int stackJobArrays;
    };
    static PassStatistics& GetPassStatistics();
    /// Test and benchmark support: every step schedules one group per Animator instead of one per step.
    static void SetScheduleOneGroupPerAnimator(bool perAnimator);
    /// Test and benchmark support: false walks every graph's nodes in every evaluation, as if no Animator
    /// kept an evaluation plan.
    static void SetKeepEvaluationPlans(bool keep);
    /// What the pass steps count this Animator's work as, in units of a small generic rig: one, one more per
    /// eight animated values, more for a humanoid's retargeting and IK. Kept while no data set is built or
    /// torn down (the set-up epoch): it decides only where a step runs, never what it computes.
    int GetStepWork()
    {
        return m_StepWorkEpoch == GetSetUpEpoch() ? m_StepWork : EstimateStepWork();
    }
    /// Whether the last evaluation replayed the plan kept for the graph instead of walking its nodes.
    bool EvaluatedFromPlan() const { return m_EvaluationPlanSteps != 0 && m_EvaluationPlanRoot != nullptr; }
    /// Test support: how many times this Animator looked for a plan of its graph (a kept plan adds none).
    uint32_t GetEvaluationPlanBuilds() const { return m_EvaluationPlanBuilds; }

private:
    enum PassFlags : uint8_t
    {
        kPassInMove = 2,
        kPassInIK = 4
    };

    template<class TransferFunction>
    void TransferAnimatePhysicsConversion(TransferFunction& transfer);
    void DestroyOwnedAnimationSetBindings();
    /// Writes m_Speed into the controller input. Both passes do it for every Animator they are handed, also
    /// for culled ones that do nothing else: the input (two objects away) is loaded only when it may hold
    /// another value. The speed is compared bit for bit: -0.0 plays backwards.
    __attribute__((always_inline)) void WriteSpeedToControllerInput()
    {
        // Either test alone returns without writing; the one on the pass's cache line comes first.
        if (m_SpeedWrittenPlayable == m_ControllerPlayable &&
            m_SpeedWrittenGeneration == AnimatorControllerPlayable::GetControllerInputGeneration() &&
            std::memcmp(&m_SpeedWritten, &m_Speed, sizeof(m_Speed)) == 0)
            return;
        if (m_Controller.GetInstanceID() == 0 || m_ControllerPlayable == nullptr)
            return;
        WriteSpeedToControllerInputAgain();
    }
    void WriteSpeedToControllerInputAgain();
    template<class T>
    GetSetValueResult SetValueOnAllControllers(int id, const T& value,
                                               GetSetValueResult (AnimatorControllerPlayable::*setter)(int, const T&));
    /// Fills the cache; its first entry, or null without a graph or controller playables.
    AnimatorControllerPlayable* FirstControllerPlayable();
    GetSetValueResult GetSampledFloat(int id, float& value);
    static std::string ParameterWarningText(GetSetValueResult result, const std::string& name);
    /// The human scale of the avatar constant in use, 1 for a generic one.
    float GetConstantHumanScale() const;
    /// The output human pose while the IK guard holds (the IK pass of an initialized human avatar), else null.
    kinetra::human::HumanPose* GetIKHumanPose() const;
    /// As GetIKHumanPose, and only for goal indices 0-3.
    kinetra::human::HumanPose* GetGoalHumanPose(int goalIndex) const;
    /// The output human pose of an initialized human avatar, else null.
    kinetra::human::HumanPose* GetBodyHumanPose() const;
    /// The avatar memory becomes a single-block copy of source (the block is reused when it is large enough).
    void ReplaceAvatarMemory(const kinetra::animation::AvatarMemory& source);
    /// The own controller memory's playback flag (nothing without the Animator's own controller).
    void SetControllerInPlayback(bool inPlayback);
    /// The rebuild after a topology change of the bound graph (main thread).
    void RebuildAfterTopologyChange();
    /// The correction of a running target match applied to the evaluation's motion output (humanoids).
    void TargetMatch();
    /// The world-space root motion values of the evaluation's motion output (before the avatar root moves).
    void ComputeRootMotionValues();
    /// A humanoid's target and pivot positions after the avatar root moved.
    void ComputeHumanTargets();
    void ApplyRootTransformCurves(Transform& transform);
    bool IsRootMotionEvaluated() const;
    /// Composes the output's global pose from the values for a flattened hierarchy, then sets the exposed transforms.
    void WriteFlattenedSkeleton();
    void ClearTopologyRebuildPending();

    bool m_Visible;
    CullingMode m_CullingMode;
    UpdateMode m_UpdateMode;
    uint8_t m_PassFlags;
    // What both passes read of every Animator they are handed, culled or not, from here to the binding
    // data set, kept on as few cache lines as possible.
    /// A topology change seen on a worker thread: the rebuild runs on the main thread before the next FK pass.
    bool m_TopologyRebuildPending = false;
    /// The pass that last put the Animator in its FK or IK list (each pass lists an Animator once).
    uint32_t m_ForwardStamp;
    uint32_t m_InverseStamp;
    float m_Speed;
    /// The speed last written into the controller input of m_SpeedWrittenPlayable, while no controller
    /// input was made or freed since (m_SpeedWrittenGeneration) and nobody was handed the input to write:
    /// the input still holds it, and the passes need not write it again.
    float m_SpeedWritten;
    uint32_t m_SpeedWrittenGeneration;
    /// The set-up epoch at which a pass found this Animator set up and past its avatar memory's first
    /// evaluation: while the epoch stays, the passes need not read the data sets for either.
    uint32_t m_CulledSetUpEpoch = 0;
    mutable const AnimatorControllerPlayable* m_SpeedWrittenPlayable;
    AnimatorControllerPlayable* m_ControllerPlayable;
    AnimationPlayable* m_BoundPlayable;
    // (The set-up test reads the first fields of the two data sets.)
    BindingsDataSet m_BindingsDataSet;
    AvatarDataSet m_AvatarDataSet;
    PPtr<Avatar> m_Avatar;
    PPtr<RuntimeAnimatorController> m_Controller;
    AnimationPlayableEvaluationConstant m_EvaluationConstant;
    /// The graph root last pre-processed and the pre-processing epoch then: while both stay, the walk would
    /// find nothing to do and is skipped.
    const AnimationPlayable* m_PreProcessedPlayable = nullptr;
    uint32_t m_PreProcessedEpoch = 0;
    /// The evaluation plan: when the graph from m_EvaluationPlanRoot is a chain of playables that each pass
    /// the evaluation on to one input alone (a controller playable, a one-layer mixer, a mixer with one input
    /// at weight 1) down to a clip playable, those playables in the walk's order, so that the evaluation
    /// calls the clip and the layer and controller steps after it without visiting the other nodes. It was
    /// found at the pre-processing epoch and the own input edit counts of the playables it read, which it
    /// keeps: while the root, the epoch and those counts stay, no input was connected, no input of those
    /// playables emptied or reweighted and no playable destroyed, and the chain still holds (edits in other
    /// graphs leave it standing). No steps: the graph is walked.
    static const int kEvaluationPlanMaxSteps = 6;
    AnimationPlayable* m_EvaluationPlan[kEvaluationPlanMaxSteps] = {};
    uint8_t m_EvaluationPlanKinds[kEvaluationPlanMaxSteps] = {};
    uint8_t m_EvaluationPlanSteps = 0;
    /// How many playables the plan read (the steps, or the chain up to the node that ended it).
    uint8_t m_EvaluationPlanRead = 0;
    uint32_t m_EvaluationPlanEpoch = 0;
    uint32_t m_EvaluationPlanInputEdits[kEvaluationPlanMaxSteps] = {};
    /// The input edit count over all playables when the plan's own counts were last found standing: while
    /// it stays, they need not be read.
    uint32_t m_EvaluationPlanAnyEdits = 0;
    const AnimationPlayable* m_EvaluationPlanRoot = nullptr;
    uint32_t m_EvaluationPlanBuilds = 0;
    /// The plan's step that is a one-layer mixer when it is the plan's only one, only a controller playable
    /// is above it and below it only mixers that pass the evaluation on to the clip (kNoPlanLayerStep: none).
    static const uint8_t kNoPlanLayerStep = 0xFF;
    uint8_t m_EvaluationPlanLayerStep = kNoPlanLayerStep;
    /// The layer mixer whose first layer's node state is this Animator's output (the values, the mask
    /// inverted) since the single layer's finish left it there without its copy; the mixer empties it when
    /// it makes the copy or drops it.
    AnimationLayerMixerPlayable* m_LayerInOutput = nullptr;
    /// Whether the plan's single layer's node state has the output's counts and no motion output to copy,
    /// as found at that set-up epoch for the plan of that build count.
    uint32_t m_KeptLayerCheckedEpoch = 0;
    uint32_t m_KeptLayerCheckedBuild = 0;
    bool m_KeptLayerFits = false;
    /// GetStepWork's estimate and the set-up epoch it was made at (0: none yet; the epoch is never 0).
    int m_StepWork = 0;
    uint32_t m_StepWorkEpoch = 0;
    /// Whether a clip of the graph from m_EventsCheckedPlayable has events, as found at that pre-processing
    /// epoch and event edit count: while the three stay, the event collection need not ask the graph again.
    uint32_t m_EventsCheckedEpoch = 0;
    uint32_t m_EventsCheckedEdits = 0;
    const AnimationPlayable* m_EventsCheckedPlayable = nullptr;
    bool m_GraphHasEvents = false;
    AnimatorAllocator m_Allocator;
    AutoKinetraDataSet m_SampleDataSet;
    Vector3f m_DeltaPosition;
    Quaternionf m_DeltaRotation;
    Vector3f m_Velocity;
    Vector3f m_AngularVelocity;
    Vector3f m_PivotPosition;
    Vector3f m_TargetPosition;
    Quaternionf m_TargetRotation;
    float m_MatchStartTime;
    int32_t m_MatchStateID;
    Vector3f m_MatchPosition;
    Quaternionf m_MatchRotation;
    MatchTargetWeightMask m_MatchWeightMask;
    bool m_CompleteMatch;
    bool m_ApplyRootMotion;
    bool m_LinearVelocityBlending;
    bool m_LogWarnings;
    bool m_FireEvents;
    dynamic_array<int> m_ContainedRenderers;
    dynamic_array<int> m_RelatedPropertyBlocks;
    UserListNode m_AvatarUserNode;
    UserList m_UserList;
    AnimatorRecorderMode m_RecorderMode;
    float m_PlaybackDeltaTime;
    float m_PlaybackTime;
    bool m_AllowConstantClipSamplingOptimization;
    bool m_HasTransformHierarchy;
    dynamic_array<AnimationClipEventInfo> m_AnimationEvents;
    dynamic_array<AnimatorControllerPlayable*> m_ControllerPlayables;
    AvatarPlayback m_AvatarPlayback{kMemAnimation};
    dynamic_array<AnimationClip*> m_AnimationClips;
    /// The set bindings of m_BindingsDataSet were built here from the clip list (freed with m_Allocator).
    bool m_OwnsAnimationSetBindings;
    /// Guards the global-space skeleton pose: completed before it is freed or rewritten.
    JobFence m_GlobalPoseFence;
    /// One call of UpdateAvatars: its jobs, what its two passes share and their steps (AnimatorEvaluation.cpp).
    class AvatarUpdate;
    static uint32_t s_PassStamp;
    /// Animators whose m_TopologyRebuildPending is set: while none is, the FK pass need not look for them.
    static int s_TopologyRebuildsPending;
    /// Moves whenever a data set of any Animator is torn down or built, or an avatar memory starts its first
    /// evaluation again (never 0, which no mark holds at first).
    static uint32_t s_SetUpEpoch;
    static uint32_t GetSetUpEpoch() { return __atomic_load_n(&s_SetUpEpoch, __ATOMIC_RELAXED); }
    static void NoteSetUpChanged()
    {
        if (__atomic_add_fetch(&s_SetUpEpoch, 1u, __ATOMIC_RELAXED) == 0)
            __atomic_add_fetch(&s_SetUpEpoch, 1u, __ATOMIC_RELAXED);
    }
    /// Moves whenever what the passes test of a set-up Animator may change for any Animator: its culling
    /// mode, visibility, speed, controller playable or bound playable, or its controller input handed out.
    static uint32_t s_CullingEpoch;
    static void NoteCullingChanged() { __atomic_add_fetch(&s_CullingEpoch, 1u, __ATOMIC_RELAXED); }
    /// The epochs a culled Animator's record holds (read per job: a call for an earlier job may move them).
    struct CullingKey
    {
        uint32_t setUp;
        uint32_t culling;
        uint32_t input;
    };
    static CullingKey GetCullingKey()
    {
        return CullingKey{GetSetUpEpoch(), __atomic_load_n(&s_CullingEpoch, __ATOMIC_RELAXED),
                          AnimatorControllerPlayable::GetControllerInputGeneration()};
    }
    /// What both passes know of a job's culled Animator without loading it: the job's Animator and playable,
    /// and the epochs when a pass found it culled from both. While all match, both passes skip the job.
    struct CulledJobRecord
    {
        const DirectorPlayer* player;
        const Playable* playable;
        /// The record holds while player and playable are the job's and the three epochs are the key's now
        /// (compared in SkipCulledJobs).
        CullingKey key;
    };
    /// The records of a job list, indexed like its jobs (count of them), and in anyRecorded the list's flag of
    /// whether a pass wrote any of them since the list took its entry; null (both) for a list of one job.
    static CulledJobRecord* CulledJobRecordsFor(const DirectorJob* jobs, size_t count, bool*& anyRecorded);
    /// The first job from begin whose record does not hold, or count.
    static size_t SkipCulledJobs(const DirectorJob* jobs, const CulledJobRecord* records, size_t begin, size_t count);
    /// SkipCulledJobs from begin (below count), without the call while begin's record is not of its job's
    /// Animator (one never found culled): the loop would stop at begin.
    static size_t SkipCulledJobsFrom(const DirectorJob* jobs, const CulledJobRecord* records, size_t begin,
                                     size_t count)
    {
        return records[begin].player != jobs[begin].player ? begin : SkipCulledJobs(jobs, records, begin, count);
    }
    /// GetStepWork's estimate made and kept at the set-up epoch now.
    int EstimateStepWork();
    /// Whether a set-up Animator that a pass found enabled, with its speed in the input and its playable
    /// bound, is skipped by both passes: invisible, skipping all and past its avatar memory's first
    /// evaluation (known from the mark of this set-up epoch, or the flag).
    bool IsCulledFromBothPasses(bool marked) const;
};
