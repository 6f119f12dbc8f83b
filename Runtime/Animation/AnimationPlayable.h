#pragma once

// The playables an Animator evaluates: the base with its animation pass over
// the graph (allocate, evaluate, collect clips, events and controller
// playables, behaviours, bindings), the three records of one evaluation and
// the steps the Animator runs around it, the connections that do not mark the
// topology changed, and the clip, mixer, layer mixer and pose playables.

#include <cstdint>

#include "Runtime/Animation/AnimatorInfo.h"
#include "Runtime/Animation/kinetra/AnimationSet.h"
#include "Runtime/Animation/kinetra/Memory.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Director/Playable.h"

class AnimationClip;
class AnimatorControllerPlayable;
class Object;
class UserList;

namespace kinetra
{
namespace animation
{
struct AvatarConstant;
struct AvatarInput;
}
namespace statemachine
{
struct StateMachineMemory;
enum StateMachineMessage : uint32_t;
}
}

typedef kinetra::human::HumanPoseMask HumanPoseMask;

/// What stays the same for a graph between two binding rebuilds.
struct AnimationPlayableEvaluationConstant
{
    /// The layout of the animated values of the bound object.
    const kinetra::ValueArrayConstant* m_ValueArrayConstant = nullptr;
    /// What every value the graph does not write receives.
    const kinetra::ValueArray* m_DefaultValues = nullptr;
    /// May be null.
    const kinetra::animation::AvatarConstant* m_AvatarConstant = nullptr;
    const kinetra::animation::SkeletonTQSMap* m_SkeletonTQSMap = nullptr;
    /// The animation set's clip records.
    const kinetra::animation::AnimationSet::Clip* m_Clips = nullptr;
    uint32_t m_ClipCount = 0;
    /// The value that carries the gravity weight curve, 0xFFFFFFFF when none.
    uint32_t m_GravityWeightIndex = 0xFFFFFFFFu;
    /// The animation set's integer remap stride, as ValuesFromClip takes it.
    uint32_t m_ClipValueIndex = 0;
    /// Clip memories are sized by the clip record's curve count instead of the clip's own.
    bool m_UseSetCurveCounts = false;
    /// The graph evaluates generic root motion.
    bool m_HasRootMotion = false;
    bool m_IsHuman = false;
    /// Node states are made without the second human pose.
    bool m_WithoutSecondPose = false;
};

/// What a parent hands to a child.
struct AnimationPlayableEvaluationInput
{
    /// Its delta time and linear velocity blending setting.
    const kinetra::animation::AvatarInput* m_AvatarInput = nullptr;
    /// The child is evaluated as an additive layer.
    bool m_Additive = false;
    /// The humanoid parts the child's result may affect.
    const HumanPoseMask* m_BodyMask = nullptr;
    /// The values of the enclosing layer mixer's first layer (may be null).
    const kinetra::ValueArray* m_BaseValues = nullptr;
};

/// Where a playable writes its result.
struct AnimationPlayableEvaluationOutput
{
    kinetra::animation::AnimationNodeState* m_NodeState = nullptr;
};

/// One clip playable that may fire events this frame.
struct AnimationClipEventInfo
{
    AnimationClip* m_Clip;
    /// Normalized times.
    float m_Time;
    float m_PreviousTime;
    AnimatorStateInfo m_StateInfo;
    /// The clip's instance ID and the weight it plays at.
    AnimatorClipInfo m_ClipInfo;
    /// The state's speed multiplier times the playable's time scale.
    float m_Speed;
};

/// No motion where the evaluation has root motion or is human, and identity human poses where it is human.
void AnimationNodeStateClearMotion(const AnimationPlayableEvaluationConstant& constant,
                                   kinetra::animation::AnimationNodeState& state);
/// Clears the output before the root evaluates: no value written, identity motion and pose.
void AnimationPlayableEvaluateBegin(AnimationPlayableEvaluationConstant* constant,
                                    AnimationPlayableEvaluationInput* input, AnimationPlayableEvaluationOutput* output);
/// Gives every value no playable wrote its default (the mask ends marking those) and turns the
/// motion output's accumulated displacements back into velocities.
void AnimationPlayableEvaluateEnd(AnimationPlayableEvaluationConstant* constant,
                                  AnimationPlayableEvaluationInput* input, AnimationPlayableEvaluationOutput* output);

namespace kinetra
{
namespace animation
{
/// Moves the root motion out of the animated root-motion bone into the root, keeping the bone's world placement.
void AdjustPoseForMotion(const AvatarConstant& avatar, const SkeletonTQSMap& map, const math::trsX& motionX,
                         ValueArray& values, skeleton::SkeletonPose& pose, skeleton::SkeletonPose& globalPose);
/// AdjustPoseForMotion with the motion transform on values, and with loop poses the start and stop
/// transforms on their values first.
void ComputeRootMotion(const AvatarConstant& avatar, const SkeletonTQSMap& map, const MotionOutput& motion,
                       ValueArray& values, ValueArray& startValues, ValueArray& stopValues,
                       skeleton::SkeletonPose& pose, skeleton::SkeletonPose& globalPose, bool withLoopPoses);
}
}

class AnimationPlayable : public Playable
{
public:
    AnimationPlayable();
    /// A playable made by a script: bound to its managed object, which the base keeps alive.
    explicit AnimationPlayable(MonoObject* scriptObject);
    ~AnimationPlayable() override;

    bool IsMultithreadable() const override { return false; }
    /// Clears the allocated flag, then frees the script handle.
    void DeallocateResources() override;
    /// Marks the topology changed whether or not the connection was made.
    bool SetInputConnection(Playable* playable, int port) override;

    /// Binds the evaluation data to the constant; the base only marks the playable allocated.
    virtual void AnimationPlayableAllocate(AnimationPlayableEvaluationConstant* constant);
    /// Evaluates into the output; the base forwards to every connected input.
    virtual void ProcessAnimation(AnimationPlayableEvaluationConstant* constant, AnimationPlayableEvaluationInput* input,
                                  AnimationPlayableEvaluationOutput* output);
    virtual void GetAnimationClips(dynamic_array<AnimationClip*>& clips);
    /// Clears the topology flag and forwards.
    virtual void PreProcessAnimation(const AnimationPlayableEvaluationConstant* constant,
                                     const kinetra::animation::AnimationNodeState* nodeState);
    /// Forwards with the weight times each input's weight.
    virtual void PrepareAnimationEvents(float weight, dynamic_array<AnimationClipEventInfo>& events);
    /// Whether a clip playable at or below this one plays a clip with events (the base asks every input).
    virtual bool AnyClipWithEvents() const;
    virtual void CollectAnimatorControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& playables);
    virtual void SetupStateMachineBehaviours(Object* owner);
    virtual void CleanupStateMachineBehaviours();
    virtual void ClearBindings();
    virtual void AddObjectUser(UserList& users);
    /// Whether this playable or any below it connected an input since its last pre-process.
    virtual bool ComputeNeedsBindingRebuilded();
    /// The asset the playable plays (a clip playable's clip), or null.
    virtual Object* GetAsset() const { return nullptr; }
    virtual void SetStateMachineMessage(kinetra::statemachine::StateMachineMessage) {}
    /// Destroys every connected input's sub-graph, then this playable, giving the memory back to the allocator.
    virtual void DestroyRecursive(kinetra::memory::Allocator& allocator);
    /// Runs the destructor in place and gives the memory back to the allocator.
    virtual void Destroy(kinetra::memory::Allocator& allocator);

    /// This playable first, then every connected input.
    void AnimationPlayableAllocateRecursive(AnimationPlayableEvaluationConstant* constant);
    /// Every connected input first, then this playable.
    void DeallocateResourcesRecursive();

    /// Playable::Connect, then clears the topology flag of both; port -1 appends at weight 1.
    static bool ConnectNoTopologyChange(AnimationPlayable* source, AnimationPlayable* destination,
                                        int sourceOutputPort, int destinationInputPort);
    /// Empties the input (the port stays) and clears the playable's topology flag.
    static void DisconnectNoTopologyChange(AnimationPlayable* playable, int inputPort);

    /// The input count as the evaluation loops count.
    uint32_t GetInputCount() const { return (uint32_t)Playable::GetInputCount(); }
    /// The animation playable at an input (null for an empty port or one past the inputs).
    AnimationPlayable* GetInput(uint32_t index) const
    {
        return index < GetInputCount() ? static_cast<AnimationPlayable*>(GetInputPlayable((int)index)) : nullptr;
    }
    float GetInputWeight(uint32_t index) const { return Playable::GetInputWeight((int)index); }

    bool IsAllocated() const { return m_Allocated; }
    bool HasTopologyChanged() const { return m_TopologyChanged; }

    /// Counts, over all graphs, what gives a pre-processing walk work: an input connected (which sets a
    /// topology flag), a pose snapshot requested or still waiting, a playable destroyed, a controller
    /// playable's memory made or freed (its layers' body masks). A graph walked at one count has nothing left
    /// to do while the count stays; the event collection keys on it too (an input connected).
    static uint32_t GetPreProcessEpoch() { return __atomic_load_n(&s_PreProcessEpoch, __ATOMIC_RELAXED); }
    static void NotePreProcessWork() { __atomic_add_fetch(&s_PreProcessEpoch, 1u, __ATOMIC_RELAXED); }

protected:
    bool m_TopologyChanged;
    kinetra::memory::KinetraAllocator m_Allocator;
    bool m_Allocated;

private:
    static uint32_t s_PreProcessEpoch;
};

class AnimationMixerPlayable : public AnimationPlayable
{
public:
    using AnimationPlayable::AnimationPlayable;
    bool SetInputConnection(Playable* playable, int port) override;
    /// Blends the inputs by their weights; the remainder of a written value's weight below 1 is its default.
    void ProcessAnimation(AnimationPlayableEvaluationConstant* constant, AnimationPlayableEvaluationInput* input,
                          AnimationPlayableEvaluationOutput* output) override;
};

class AnimationClipPlayable : public AnimationPlayable
{
public:
    /// The evaluation data of a bound clip.
    class Memory
    {
    public:
        virtual ~Memory() {}

        /// The clip's runtime asset.
        const kinetra::animation::ClipMuscleConstant* m_ClipConstant = nullptr;
        /// Inside the evaluation constant's clip record.
        const kinetra::animation::ClipBindings* m_ClipBindings = nullptr;
        /// From the playable's allocator.
        kinetra::animation::ClipMemory* m_ClipMemory = nullptr;
    };

    using AnimationPlayable::AnimationPlayable;
    /// Frees the clip memory when the playable is destroyed still allocated.
    ~AnimationClipPlayable() override;

    void PrepareFrame(const FrameData& frameData, Playable* parent) override;
    /// The current time becomes the previous one.
    void SetTime(double time) override;
    double GetTime() const override { return m_Time; }
    void DeallocateResources() override;
    void AnimationPlayableAllocate(AnimationPlayableEvaluationConstant* constant) override;
    void ProcessAnimation(AnimationPlayableEvaluationConstant* constant, AnimationPlayableEvaluationInput* input,
                          AnimationPlayableEvaluationOutput* output) override;
    void GetAnimationClips(dynamic_array<AnimationClip*>& clips) override;
    void PrepareAnimationEvents(float weight, dynamic_array<AnimationClipEventInfo>& events) override;
    bool AnyClipWithEvents() const override;
    /// Drops the clip memory so that the next allocation binds again; does not forward.
    void ClearBindings() override;
    Object* GetAsset() const override;
    void SetStateMachineMessage(kinetra::statemachine::StateMachineMessage message) override;

    void SetClip(AnimationClip* clip);
    AnimationClip* GetClip() const { return m_Clip; }
    uint32_t GetStateMachineMessage() const { return m_StateMachineMessage; }

private:
    void DestroyClipMemory();

public:
    Memory m_Memory;
    /// Seconds.
    float m_Time = 0.0f;
    float m_PreviousTime = 0.0f;
    /// Only its sign counts: negative plays the clip backwards.
    float m_TimeScale = 1.0f;
    bool m_Mirror = false;
    /// Added to the clip's own cycle offset.
    float m_CycleOffset = 0.0f;
    /// Values the clip lacks take the defaults, else they keep the base values passed down.
    bool m_WriteDefaultValues = true;
    /// The state machine messages of the current frame.
    uint32_t m_StateMachineMessage = 0x80;
    kinetra::statemachine::StateMachineMemory* m_StateMachineMemory = nullptr;
    /// The owning state, copied into event records.
    AnimatorStateInfo m_StateInfo = {};
    AnimationClip* m_Clip = nullptr;
    /// Multiplies the frame time step.
    float m_Speed = 1.0f;
    uint32_t m_LastFrameID = 0;
};

/// What a layer mixer knows of one layer.
struct LayerParameters
{
    /// The layer contributes to root motion.
    bool m_RootMotion;
    bool m_Additive;
    /// The values the layer may write (null: all).
    const kinetra::ValueArrayMask* m_ValueMask;
    /// The humanoid parts the layer may affect (null: those of the incoming record).
    const HumanPoseMask* m_BodyMask;
};

class AnimationLayerMixerPlayable : public AnimationPlayable
{
public:
    /// One node state per input port: that layer's result of the last evaluation.
    struct Memory
    {
        dynamic_array<kinetra::animation::AnimationNodeState*> m_NodeStates;
    };

    /// Frees the node states when the playable is destroyed still allocated.
    ~AnimationLayerMixerPlayable() override;

    void DeallocateResources() override;
    /// Grows the layer parameters with the ports, zero-filling new ones.
    bool SetInputConnection(Playable* playable, int port) override;
    void AnimationPlayableAllocate(AnimationPlayableEvaluationConstant* constant) override;
    /// Stacks the inputs as override or additive layers.
    void ProcessAnimation(AnimationPlayableEvaluationConstant* constant, AnimationPlayableEvaluationInput* input,
                          AnimationPlayableEvaluationOutput* output) override;

    /// What the only layer of a one-input mixer is evaluated with: its parameters over the incoming record.
    /// The first layer's node state is copied out of the output that holds it first (its base values).
    AnimationPlayableEvaluationInput SingleLayerInput(const AnimationPlayableEvaluationInput& incoming)
    {
        TakeFirstLayerFromOutput();
        return SingleLayerInputUnread(incoming);
    }
    /// The same record, for a layer that reads no base values: an output holding the first layer's node
    /// state keeps it.
    AnimationPlayableEvaluationInput SingleLayerInputUnread(const AnimationPlayableEvaluationInput& incoming) const;
    /// What a one-input mixer does to the output once its layer wrote it (evaluated with layerInput): the
    /// layer's value mask, and the result kept as the layer's node state.
    void FinishSingleLayer(const AnimationPlayableEvaluationConstant* constant,
                           const AnimationPlayableEvaluationInput& layerInput, AnimationPlayableEvaluationOutput* output);

    /// The parameters of an input; no range check.
    virtual LayerParameters& GetParameters(unsigned int index);
    virtual const LayerParameters& GetParameters(unsigned int index) const;

    /// A layer's result of the last evaluation (null outside the ports or while not allocated).
    const kinetra::animation::AnimationNodeState* GetNodeState(uint32_t index) const
    {
        if (index == 0)
            TakeFirstLayerFromOutput();
        return index < m_Memory.m_NodeStates.size() ? m_Memory.m_NodeStates[index] : nullptr;
    }

    /// The single layer's finish without its copy: the output's values and mask, once the evaluation has
    /// ended (the mask inverted), are what the copy would have made of them, and the first layer's node
    /// state is left where it is until it is read or the output changes. The holder is the Animator's slot
    /// naming this mixer meanwhile; the mixer empties it when the copy is made or dropped.
    void FinishSingleLayerInOutput(const kinetra::ValueArray* values, const kinetra::ValueArrayMask* mask,
                                   AnimationLayerMixerPlayable** holder)
    {
        if (m_FirstLayerHolder != holder || m_FirstLayerValues != values || m_FirstLayerMask != mask)
            LeaveFirstLayerIn(values, mask, holder);
    }
    /// Makes the copy the last finish left in its output, if any: the output's values as they are, its mask
    /// inverted, into the first layer's node state.
    void TakeFirstLayerFromOutput() const
    {
        if (m_FirstLayerHolder != nullptr)
            CopyFirstLayerFromOutput();
    }
    /// Leaves the first layer's node state as it is (about to be written or freed): the output no longer
    /// stands for it.
    void ForgetFirstLayerInOutput() const;
    /// Whether the first layer's node state is left in an output.
    bool FirstLayerInOutput() const { return m_FirstLayerHolder != nullptr; }

    Memory m_Memory;
    dynamic_array<LayerParameters> m_Parameters;

private:
    void CopyFirstLayerFromOutput() const;
    void LeaveFirstLayerIn(const kinetra::ValueArray* values, const kinetra::ValueArrayMask* mask,
                           AnimationLayerMixerPlayable** holder);

    /// While m_FirstLayerHolder is set: the output whose values and inverted mask are the first layer's
    /// node state.
    mutable const kinetra::ValueArray* m_FirstLayerValues = nullptr;
    mutable const kinetra::ValueArrayMask* m_FirstLayerMask = nullptr;
    mutable AnimationLayerMixerPlayable** m_FirstLayerHolder = nullptr;
};

class AnimationPosePlayable : public AnimationPlayable
{
public:
    /// Frees the snapshot when the playable is destroyed still allocated.
    ~AnimationPosePlayable() override;

    void DeallocateResources() override;
    void AnimationPlayableAllocate(AnimationPlayableEvaluationConstant* constant) override;
    /// Gives the snapshot.
    void ProcessAnimation(AnimationPlayableEvaluationConstant* constant, AnimationPlayableEvaluationInput* input,
                          AnimationPlayableEvaluationOutput* output) override;
    /// Takes the snapshot of the given node state when one is pending.
    void PreProcessAnimation(const AnimationPlayableEvaluationConstant* constant,
                             const kinetra::animation::AnimationNodeState* nodeState) override;

    /// Take a snapshot at the next pre-process.
    bool m_CapturePending = false;
    kinetra::animation::AnimationNodeState* m_Pose = nullptr;
};
