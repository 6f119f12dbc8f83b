/*
 * Walks a graph of animation playables by recursion: most methods of the base class do nothing
 * themselves but pass the call to the connected inputs, and derived playables override the ones
 * where they have work. An evaluation is framed by two free functions: the begin step marks every
 * value unwritten and clears the motion, the playables then write into the shared node state, and
 * the end step fills the gaps with defaults and finishes the motion. Beside this, a topology flag
 * on each playable and one global count record that connections changed, so that bindings can be
 * rebuilt and graphs pre-processed again.
 */
#include "Runtime/Animation/AnimationPlayable.h"

#include "Runtime/Animation/kinetra/Avatar.h"
#include "Runtime/Animation/kinetra/MotionOutput.h"

// One count serves all graphs, so work noted in one also moves the count the others see. It is
// touched through relaxed atomics, which keep the count itself exact but order no other memory.
uint32_t AnimationPlayable::s_PreProcessEpoch = 0;

AnimationPlayable::AnimationPlayable()
    : Playable(static_cast<MonoObject*>(nullptr))
    , m_TopologyChanged(false)
    , m_Allocator(kMemAnimation)
    , m_Allocated(false)
{
}

AnimationPlayable::AnimationPlayable(MonoObject* scriptObject)
    : Playable(scriptObject)
    , m_TopologyChanged(false)
    , m_Allocator(kMemAnimation)
    , m_Allocated(false)
{
}

AnimationPlayable::~AnimationPlayable()
{
    // A graph that loses a node is walked afresh (and a new node may take this one's address).
    NotePreProcessWork();
}

void AnimationPlayable::DeallocateResources()
{
    m_Allocated = false;
    Playable::DeallocateResources();
}

bool AnimationPlayable::SetInputConnection(Playable* playable, int port)
{
    const bool connected = Playable::SetInputConnection(playable, port);
    // The flag tells the rebuild check which playable changed, while the count makes a graph
    // already walked at the old count get walked again.
    m_TopologyChanged = true;
    NotePreProcessWork();
    return connected;
}

void AnimationPlayable::AnimationPlayableAllocate(AnimationPlayableEvaluationConstant*)
{
    m_Allocated = true;
}

void AnimationPlayable::ProcessAnimation(AnimationPlayableEvaluationConstant* constant,
                                         AnimationPlayableEvaluationInput* input,
                                         AnimationPlayableEvaluationOutput* output)
{
    // All inputs receive the same output record, so with several inputs a later one works on what
    // an earlier one left there. Weights play no part here; blending is up to the overrides.
    for (uint32_t i = 0; i < GetInputCount(); ++i)
    {
        // Ports can be empty, and GetInput gives null for those, so each walk in this class tests
        // the child.
        if (AnimationPlayable* child = GetInput(i))
            child->ProcessAnimation(constant, input, output);
    }
}

void AnimationPlayable::GetAnimationClips(dynamic_array<AnimationClip*>& clips)
{
    for (uint32_t i = 0; i < GetInputCount(); ++i)
    {
        if (AnimationPlayable* child = GetInput(i))
            child->GetAnimationClips(clips);
    }
}

void AnimationPlayable::PreProcessAnimation(const AnimationPlayableEvaluationConstant* constant,
                                            const kinetra::animation::AnimationNodeState* nodeState)
{
    // ComputeNeedsBindingRebuilded reads this flag, so it has to be asked before this pass;
    // afterwards the change is no longer visible.
    m_TopologyChanged = false;
    for (uint32_t i = 0; i < GetInputCount(); ++i)
    {
        if (AnimationPlayable* child = GetInput(i))
            child->PreProcessAnimation(constant, nodeState);
    }
}

void AnimationPlayable::PrepareAnimationEvents(float weight, dynamic_array<AnimationClipEventInfo>& events)
{
    for (uint32_t i = 0; i < GetInputCount(); ++i)
    {
        if (AnimationPlayable* child = GetInput(i))
            child->PrepareAnimationEvents(weight * GetInputWeight(i), events);
    }
}

bool AnimationPlayable::AnyClipWithEvents() const
{
    for (uint32_t i = 0; i < GetInputCount(); ++i)
    {
        // Stops at the first hit, so the remaining inputs are not asked.
        if (const AnimationPlayable* child = GetInput(i))
            if (child->AnyClipWithEvents())
                return true;
    }
    return false;
}

void AnimationPlayable::CollectAnimatorControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& playables)
{
    for (uint32_t i = 0; i < GetInputCount(); ++i)
    {
        if (AnimationPlayable* child = GetInput(i))
            child->CollectAnimatorControllerPlayables(playables);
    }
}

void AnimationPlayable::SetupStateMachineBehaviours(Object* owner)
{
    for (uint32_t i = 0; i < GetInputCount(); ++i)
    {
        if (AnimationPlayable* child = GetInput(i))
            child->SetupStateMachineBehaviours(owner);
    }
}

void AnimationPlayable::CleanupStateMachineBehaviours()
{
    for (uint32_t i = 0; i < GetInputCount(); ++i)
    {
        if (AnimationPlayable* child = GetInput(i))
            child->CleanupStateMachineBehaviours();
    }
}

void AnimationPlayable::ClearBindings()
{
    for (uint32_t i = 0; i < GetInputCount(); ++i)
    {
        if (AnimationPlayable* child = GetInput(i))
            child->ClearBindings();
    }
}

void AnimationPlayable::AddObjectUser(UserList& users)
{
    for (uint32_t i = 0; i < GetInputCount(); ++i)
    {
        if (AnimationPlayable* child = GetInput(i))
            child->AddObjectUser(users);
    }
}

bool AnimationPlayable::ComputeNeedsBindingRebuilded()
{
    bool needed = m_TopologyChanged;
    for (uint32_t i = 0; i < GetInputCount(); ++i)
    {
        if (AnimationPlayable* child = GetInput(i))
            needed = child->ComputeNeedsBindingRebuilded() || needed;
    }
    return needed;
}

void AnimationPlayable::DestroyRecursive(kinetra::memory::Allocator& allocator)
{
    // The inputs go first because they are reached through this playable's ports, which are gone
    // once it is destroyed.
    for (uint32_t i = 0; i < GetInputCount(); ++i)
    {
        if (AnimationPlayable* child = GetInput(i))
            child->DestroyRecursive(allocator);
    }
    Destroy(allocator);
}

void AnimationPlayable::Destroy(kinetra::memory::Allocator& allocator)
{
    // The block starts at the most derived object, which a second base may put elsewhere.
    void* block = dynamic_cast<void*>(this);
    // The destructor is virtual, so this runs the most derived one. No member may be used
    // afterwards, which is why the block address is taken before it and the allocator comes from
    // the caller instead of m_Allocator.
    this->~AnimationPlayable();
    allocator.Deallocate(block);
}

void AnimationPlayable::AnimationPlayableAllocateRecursive(AnimationPlayableEvaluationConstant* constant)
{
    // The parent is bound before its inputs, the reverse of DeallocateResourcesRecursive, where a
    // playable still holds its resources while its inputs release theirs.
    AnimationPlayableAllocate(constant);
    for (uint32_t i = 0; i < GetInputCount(); ++i)
    {
        if (AnimationPlayable* child = GetInput(i))
            child->AnimationPlayableAllocateRecursive(constant);
    }
}

void AnimationPlayable::DeallocateResourcesRecursive()
{
    for (uint32_t i = 0; i < GetInputCount(); ++i)
    {
        if (AnimationPlayable* child = GetInput(i))
            child->DeallocateResourcesRecursive();
    }
    DeallocateResources();
}

bool AnimationPlayable::ConnectNoTopologyChange(AnimationPlayable* source, AnimationPlayable* destination,
                                                int sourceOutputPort, int destinationInputPort)
{
    // The flags are cleared after the connection, since SetInputConnection sets the flag. A count
    // it has moved stays moved, so the graph is still walked again, but these two playables ask
    // for no binding rebuild.
    const bool connected = Playable::Connect(source, destination, sourceOutputPort, destinationInputPort);
    if (source != nullptr)
        source->m_TopologyChanged = false;
    if (destination != nullptr)
        destination->m_TopologyChanged = false;
    return connected;
}

void AnimationPlayable::DisconnectNoTopologyChange(AnimationPlayable* playable, int inputPort)
{
    if (playable == nullptr)
        return;
    playable->Disconnect(inputPort);
    playable->m_TopologyChanged = false;
}

void AnimationNodeStateClearMotion(const AnimationPlayableEvaluationConstant& constant,
                                   kinetra::animation::AnimationNodeState& state)
{
    // Generic root motion without a human avatar clears only the motion output; a human avatar
    // clears the motion and both poses. Buffers the node state was made without are null and
    // skipped.
    if ((constant.m_HasRootMotion || constant.m_IsHuman) && state.m_MotionOutput != nullptr)
        kinetra::animation::MotionOutputClear(*state.m_MotionOutput);
    if (constant.m_IsHuman)
    {
        if (state.m_HumanPose != nullptr)
            kinetra::human::HumanPoseClear(*state.m_HumanPose);
        if (state.m_HumanPoseBase != nullptr)
            kinetra::human::HumanPoseClear(*state.m_HumanPoseBase);
    }
}

void AnimationPlayableEvaluateBegin(AnimationPlayableEvaluationConstant* constant, AnimationPlayableEvaluationInput*,
                                    AnimationPlayableEvaluationOutput* output)
{
    kinetra::animation::AnimationNodeState& state = *output->m_NodeState;
    // Only the mask is reset. The values keep their earlier contents until a playable writes them
    // or the end step puts the default in.
    kinetra::SetValueMask(state.m_ValuesMask, false);
    AnimationNodeStateClearMotion(*constant, state);
}

void AnimationPlayableEvaluateEnd(AnimationPlayableEvaluationConstant* constant, AnimationPlayableEvaluationInput* input,
                                  AnimationPlayableEvaluationOutput* output)
{
    kinetra::animation::AnimationNodeState& state = *output->m_NodeState;
    // During evaluation the mask marks written values; here it flips to mark the unwritten ones,
    // which take their defaults if there are any. Run this once per evaluation, since a second
    // call would flip the mask back.
    if (constant->m_DefaultValues != nullptr)
        kinetra::InvertValueMaskAndCopy(constant->m_DefaultValues, state.m_Values, state.m_ValuesMask);
    else
        kinetra::InvertValueMask(state.m_ValuesMask);
    if (!(constant->m_HasRootMotion || constant->m_IsHuman) || state.m_MotionOutput == nullptr)
        return;
    kinetra::animation::MotionOutput& motion = *state.m_MotionOutput;
    // Without an input record or avatar input the time step counts as 0, which leads to zero
    // velocities below.
    const kinetra::animation::AvatarInput* avatarInput = input != nullptr ? input->m_AvatarInput : nullptr;
    motion.m_DeltaTime = avatarInput != nullptr ? avatarInput->m_DeltaTime : 0.0f;
    // With linear velocity blending the motion keeps its values undivided; only the time step has
    // been stored.
    if (avatarInput != nullptr && avatarInput->m_LinearVelocityBlending)
        return;
    // A zero step would divide by zero, so the velocities are set to zero instead.
    if (motion.m_DeltaTime == 0.0f)
    {
        motion.m_Velocity = math::_float4(0.0f, 0.0f, 0.0f, 0.0f);
        motion.m_AngularVelocity = math::_float4(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    // The step is repeated in all four components because the division works per component: a
    // displacement of 0.5 over a step of 0.25 becomes a velocity of 2.
    const math::_float4 time(motion.m_DeltaTime, motion.m_DeltaTime, motion.m_DeltaTime, motion.m_DeltaTime);
    motion.m_Velocity = motion.m_Velocity / time;
    motion.m_AngularVelocity = motion.m_AngularVelocity / time;
}
