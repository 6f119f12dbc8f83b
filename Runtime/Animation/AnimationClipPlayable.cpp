/*
 * Plays one animation clip as a node of a playable graph. PrepareFrame moves the node's time,
 * AnimationPlayableAllocate binds the clip to its record in the evaluation constant and creates
 * its sampling memory, and ProcessAnimation uses both to write values, mask, root motion and
 * humanoid pose into the node state. PrepareAnimationEvents turns the same pair of previous and
 * current time into a window for firing events, so it too depends on PrepareFrame or SetTime
 * having run. m_Allocated records that binding was attempted, not that it succeeded; a node
 * without bound memory takes a fallback path. ClearBindings must come before the node can be bound
 * again.
 */
#include "Runtime/Animation/AnimationPlayable.h"

#include <algorithm>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/Avatar.h"
#include "Runtime/Animation/kinetra/Human.h"
#include "Runtime/Animation/kinetra/StateMachine.h"

namespace kinetra
{
namespace animation
{
namespace
{
/// What a graph evaluated without an avatar input reads.
const AvatarInput kDefaultAvatarInput;

/// The clip's length in seconds, as the playable's times are divided by it.
float ClipPlayableLength(AnimationClip* clip)
{
    // Zero stands for no clip, and callers must not divide by it: ProcessAnimation then uses time
    // 0, PrepareAnimationEvents a length of 1.
    return clip != nullptr ? clip->GetAverageDuration() : 0.0f;
}

// Index -1 marks an avatar without a root motion bone; a constant without an avatar counts as the
// same.
bool HasRootMotionBone(const AnimationPlayableEvaluationConstant& constant)
{
    return constant.m_AvatarConstant != nullptr && constant.m_AvatarConstant->m_RootMotionBoneIndex != -1;
}

/// An additive humanoid clip: the evaluated pose (its root carried by the motion) less the clip's reference pose.
void MakeClipPoseAdditive(const ClipMuscleConstant& clip, MotionOutput& motion, human::HumanPose& pose)
{
    // The reference is the clip's own reference pose if it has one, else the pose made from its
    // delta values, else a default-constructed pose.
    human::HumanPose reference;
    if (clip.m_ValueArrayReferencePoseCount != 0)
        GetHumanPose(clip, clip.m_ValueArrayReferencePose.Get(), reference);
    else if (clip.m_ValueArrayDeltaCount != 0)
        GetHumanPose(clip, clip.m_ValueArrayDelta.Get(), reference);
    // The evaluated pose is mirrored for such a clip, so the reference must be as well before they
    // are subtracted. The copy keeps the source intact while the mirrored result is written over
    // reference.
    if (clip.m_Mirror)
    {
        const human::HumanPose unmirrored = reference;
        human::HumanPoseMirror(reference, unmirrored);
    }
    // Composes motion and root into one transform, motion outermost. With a motion of translation
    // (1,0,0), no rotation and scale 1, a root at (0,1,0) moves to (1,1,0). This has to precede
    // the subtraction, which works on the complete root.
    const math::trsX& m = motion.m_MotionX;
    const math::trsX root = pose.m_RootX;
    pose.m_RootX.t = m.t + math::quatMulVec(m.q, m.s * root.t);
    pose.m_RootX.q = math::quatMul(m.q, root.q);
    pose.m_RootX.s = m.s * root.s;
    human::HumanPoseSub(pose, pose, reference);
    // The goals are given default transforms, replacing whatever the subtraction left in them.
    for (human::HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = math::trsX();
    // The motion now lives in the pose's root, and leaving it here would count it twice. It must
    // be cleared last, since m refers into it.
    MotionOutputClear(motion);
}

/// The gravity weight the clip gives its motion output.
float ClipGravityWeight(const AnimationPlayableEvaluationConstant& constant, const ClipMuscleConstant& clip,
                        const AnimationNodeState& state)
{
    // A weight animated by the clip wins, but only if the index is set, lies within the float
    // values and its mask bit says that a value was written.
    const uint32_t index = constant.m_GravityWeightIndex;
    if (index != 0xFFFFFFFFu && index < state.m_Values->m_FloatCount && state.m_ValuesMask->m_FloatValues[index])
        return state.m_Values->m_FloatValues[index];
    // For a humanoid or a rig with a root motion bone the clip's vertical loop-blend setting
    // decides between 1 and 0; any other rig gets full gravity.
    if (constant.m_IsHuman || HasRootMotionBone(constant))
        return clip.m_LoopBlendPositionY ? 1.0f : 0.0f;
    return 1.0f;
}
} // namespace
} // namespace animation
} // namespace kinetra

namespace
{
/// Clips of up to this many curves are evaluated into a stack buffer.
const uint32_t kClipPlayableStackValues = 64;
}

AnimationClipPlayable::~AnimationClipPlayable()
{
    if (m_Allocated)
        DestroyClipMemory();
}

void AnimationClipPlayable::PrepareFrame(const FrameData& frameData, Playable*)
{
    // The frame counter makes the step happen once per frame, even if the node is reached several
    // times in one traversal. A paused node keeps both its times.
    if (GetPlayState() == kPlayStatePaused || (uint32_t)frameData.m_FrameCounter == m_LastFrameID)
        return;
    m_PreviousTime = m_Time;
    // The difference is taken before narrowing to float, so large running times lose less
    // precision. A step of 0.02 s at speed 2 adds 0.04 s, and a negative speed runs the time
    // backwards.
    m_Time += (float)(frameData.m_CurrentTime - frameData.m_PreviousTime) * m_Speed;
    m_LastFrameID = (uint32_t)frameData.m_FrameCounter;
}

// The old time becomes the previous one, so evaluating right after a jump from 0.2 to 0.8 covers
// that whole span for root motion and events. If PrepareFrame runs first, it sets the previous
// time to 0.8 and the span is skipped.
void AnimationClipPlayable::SetTime(double time)
{
    m_PreviousTime = m_Time;
    m_Time = (float)time;
}

// Only the clip memory is owned by the node; the constant and the bindings belong to the clip and
// the evaluation constant, so their pointers are just dropped. Cleared pointers send
// ProcessAnimation to its fallback. m_Allocated is left to the caller.
void AnimationClipPlayable::DestroyClipMemory()
{
    kinetra::animation::DestroyClipMemory(m_Memory.m_ClipMemory, m_Allocator);
    m_Memory.m_ClipMemory = nullptr;
    m_Memory.m_ClipConstant = nullptr;
    m_Memory.m_ClipBindings = nullptr;
}

void AnimationClipPlayable::DeallocateResources()
{
    if (m_Allocated)
        DestroyClipMemory();
    AnimationPlayable::DeallocateResources();
}

void AnimationClipPlayable::AnimationPlayableAllocate(AnimationPlayableEvaluationConstant* constant)
{
    using namespace kinetra;
    using namespace kinetra::animation;
    // Returning here without setting m_Allocated lets a later call try again with a complete
    // constant.
    if (m_Allocated || constant == nullptr || constant->m_Clips == nullptr || constant->m_ClipCount == 0)
        return;
    const AnimationSet::Clip* record = nullptr;
    ClipMuscleConstant* asset = nullptr;
    for (uint32_t i = 0; i < constant->m_ClipCount && m_Clip != nullptr; ++i)
    {
        if (constant->m_Clips[i].m_Clip != m_Clip)
            continue;
        asset = m_Clip->GetRuntimeAsset();
        if (asset != nullptr)
        {
            record = &constant->m_Clips[i];
            break;
        }
    }
    if (record != nullptr && !asset->m_Clip.IsNull())
    {
        // Points into the constant's clip records, so these must stay alive and in place until the
        // memory is destroyed.
        m_Memory.m_ClipBindings = &record->m_Bindings;
        // A set may have a reduced curve count, and the memory is then sized for that instead of
        // the clip's full count. ProcessAnimation allows for the difference when it prepares the
        // output buffer.
        const uint32_t curveCount =
            constant->m_UseSetCurveCounts ? record->m_OptimizedCurveCount : GetClipCurveCount(*asset);
        m_Memory.m_ClipConstant = asset;
        m_Memory.m_ClipMemory = CreateClipMemory(asset->m_Clip.Get(), (int32_t)curveCount, m_Allocator);
    }
    // Set even when no record was found, so that the search is not repeated on each call.
    // ClearBindings resets it.
    m_Allocated = true;
}

void AnimationClipPlayable::ProcessAnimation(AnimationPlayableEvaluationConstant* constant,
                                             AnimationPlayableEvaluationInput* input,
                                             AnimationPlayableEvaluationOutput* output)
{
    using namespace kinetra;
    using namespace kinetra::animation;
    AnimationNodeState& state = *output->m_NodeState;
    // Base values from the caller take precedence; the constant's defaults stand in when there are
    // none.
    const ValueArray* baseValues = input->m_BaseValues != nullptr ? input->m_BaseValues : constant->m_DefaultValues;
    const ClipMuscleConstant* clip = m_Memory.m_ClipConstant;
    // Nothing to sample. With default writing on, the mask is cleared so that no value counts as
    // written; otherwise the base values are passed on with the mask fully set. The motion is
    // cleared in both cases.
    if (clip == nullptr || m_Memory.m_ClipMemory == nullptr || m_Memory.m_ClipBindings == nullptr)
    {
        if (m_WriteDefaultValues)
            SetValueMask(state.m_ValuesMask, false);
        else
        {
            SetValueMask(state.m_ValuesMask, true);
            if (baseValues != nullptr)
                ValueArrayCopy(baseValues, state.m_Values);
        }
        AnimationNodeStateClearMotion(*constant, state);
        return;
    }

    const bool human = constant->m_IsHuman;
    // Motion needs both a rig that has it and an output to write to. Everything below that reads
    // avatarInput or muscleInput is guarded by this flag.
    const bool motion = (constant->m_HasRootMotion || human) && state.m_MotionOutput != nullptr;
    ClipMemory& clipMemory = *m_Memory.m_ClipMemory;

    // 1. The clip's times.
    const float length = ClipPlayableLength(m_Clip);
    // Converts seconds to clip lengths: 1.5 s of a 2 s clip is 0.75. An empty length gives 0
    // instead of a division by zero.
    const float time = length != 0.0f ? m_Time / length : 0.0f;

    // 2. The sampling time.
    float normalizedTime = 0.0f;
    float cycle = 0.0f;
    // The node's and the clip's cycle offsets add up. The returned time is what the curves are
    // sampled at, while normalizedTime is kept for the loop blend in step 9; cycle is not used
    // further.
    const float clipTime = ComputeClipTime(time, clip->m_StartTime, clip->m_StopTime,
                                           m_CycleOffset + clip->m_CycleOffset, clip->m_LoopTime, m_TimeScale,
                                           normalizedTime, cycle, time < 0.0f);

    // 3. The root motion at the previous time. The muscle input and the avatar input are read by the
    // motion only, so a rig without motion makes neither.
    const AvatarInput* avatarInput = nullptr;
    ClipMuscleInput muscleInput;
    if (motion)
    {
        avatarInput = input->m_AvatarInput != nullptr ? input->m_AvatarInput : &kDefaultAvatarInput;
        muscleInput.m_Time = time;
        muscleInput.m_PreviousTime = length != 0.0f ? m_PreviousTime / length : 0.0f;
        // Clamped to 0..5, so 7 becomes 5 and -1 becomes 0.
        muscleInput.m_TargetIndex = std::min(5, std::max(0, avatarInput->m_TargetIndex));
        muscleInput.m_TargetTime = avatarInput->m_TargetTime;
        muscleInput.m_Speed = m_TimeScale;
        muscleInput.m_Mirror = m_Mirror;
        muscleInput.m_CycleOffset = m_CycleOffset;
        if (human)
            EvaluateClipMusclePrevTime(*clip, muscleInput, *state.m_MotionOutput, clipMemory);
        else if (constant->m_HasRootMotion)
            EvaluateClipRootMotionDeltaX(*clip, muscleInput, *state.m_MotionOutput, clipMemory);
    }

    // 4. The curves.
    memory::KinetraAllocator temporary(kMemTempAlloc);
    const Clip* curves = clip->m_Clip.Get();
    // The curves' values of a small clip live on the stack, zeroed as a fresh output's are: the sampling
    // writes the streamed, dense and sampled constant values in that order from the first, so only the
    // constants past the ones the clip's memory samples (a set's shorter curve count) are zeroed here.
    const uint32_t curveCount = GetClipCurveCount(curves);
    float stackValues[kClipPlayableStackValues];
    ClipOutput stackOutput;
    ClipOutput* clipOutput = &stackOutput;
    // A clip of exactly 64 curves still fits the stack buffer; one of 65 gets its output from the
    // temporary allocator.
    if (curveCount <= kClipPlayableStackValues)
    {
        const uint32_t sampled = curves->m_StreamedClip.curveCount + curves->m_DenseClip.m_CurveCount +
                                 clipMemory.m_ConstantClipValueCount;
        // With 10 streamed, 5 dense and 3 of 8 constant curves sampled, the count is 23 and
        // sampled is 18, so entries 18 to 22 are zeroed. Without this they would hold whatever was
        // on the stack.
        if (sampled < curveCount)
            std::fill(stackValues + sampled, stackValues + curveCount, 0.0f);
        stackOutput.m_Values = curveCount != 0 ? stackValues : nullptr;
    }
    else
    {
        clipOutput = CreateClipOutput(curveCount, temporary);
    }
    const ClipInput clipInput = {clipTime};
    EvaluateClip(curves, &clipInput, &clipMemory, clipOutput);

    // 5. The values.
    const ValueArray* defaults = m_WriteDefaultValues ? constant->m_DefaultValues : baseValues;
    // Writes the sampled curves into the node's values and marks them in the mask, which steps 6
    // to 9 then read. The defaults are passed by reference, so a bound clip needs default values,
    // or base values when defaults are not written.
    ValuesFromClip(*defaults, *clip, *clipOutput, *m_Memory.m_ClipBindings, (int32_t)constant->m_ClipValueIndex,
                   *state.m_Values, *state.m_ValuesMask, !m_WriteDefaultValues);

    // 6. The start, stop and reference values.
    const bool loopPose = clip->m_LoopTime && clip->m_LoopBlend;
    ValueArray* starts = nullptr;
    ValueArray* stops = nullptr;
    ValueArray* references = nullptr;
    // The loop blend needs the start and stop values and the additive case needs the reference;
    // one call fills the three arrays, so they are made together or not at all.
    if (loopPose || input->m_Additive)
    {
        starts = CreateValueArray(constant->m_ValueArrayConstant, temporary);
        stops = CreateValueArray(constant->m_ValueArrayConstant, temporary);
        references = CreateValueArray(constant->m_ValueArrayConstant, temporary);
        DeltasFromClip(*clip, *m_Memory.m_ClipBindings, *state.m_ValuesMask, *starts, *stops, *references);
    }

    // 7. Root motion and the humanoid pose.
    if (motion)
    {
        MotionOutput& motionOutput = *state.m_MotionOutput;
        if (human)
        {
            // Works from the raw curve output, not from the node's values, and reuses the muscle
            // input filled in step 3.
            EvaluateClipMuscle(*clip, muscleInput, clipOutput->m_Values, motionOutput, *state.m_HumanPose, clipMemory);
            if (input->m_Additive)
                MakeClipPoseAdditive(*clip, motionOutput, *state.m_HumanPose);
            // Copied after the additive conversion, so the base pose matches the final one.
            if (state.m_HumanPoseBase != nullptr)
                human::HumanPoseCopy(*state.m_HumanPoseBase, *state.m_HumanPose);
        }
        else if (HasRootMotionBone(*constant))
        {
            // An additive clip on such a rig contributes no root motion of its own.
            if (input->m_Additive)
                MotionOutputClear(motionOutput);
            else if (constant->m_SkeletonTQSMap != nullptr)
            {
                const AvatarConstant& avatar = *constant->m_AvatarConstant;
                const skeleton::Skeleton* chain = avatar.m_RootMotionSkeleton.Get();
                skeleton::SkeletonPose* pose = skeleton::CreateSkeletonPose<math::trsX>(chain, temporary);
                skeleton::SkeletonPose* globalPose = skeleton::CreateSkeletonPose<math::trsX>(chain, temporary);
                // Runs before steps 8 and 9 because it needs the values as sampled. Without a loop
                // pose there are no start and stop arrays, so the current values are passed in
                // their place.
                ComputeRootMotion(avatar, *constant->m_SkeletonTQSMap, motionOutput, *state.m_Values,
                                  loopPose ? *starts : *state.m_Values, loopPose ? *stops : *state.m_Values, *pose,
                                  *globalPose, loopPose);
                skeleton::DestroySkeletonPose(globalPose, temporary);
                skeleton::DestroySkeletonPose(pose, temporary);
            }
        }
        // Has to be read before step 8, which would turn an animated weight into a difference from
        // the reference.
        motionOutput.m_GravityWeight = ClipGravityWeight(*constant, *clip, state);
        // Without velocity blending the velocities become displacements over the step: 3 units per
        // second over 0.02 s gives 0.06.
        if (!avatarInput->m_LinearVelocityBlending)
        {
            motionOutput.m_Velocity = motionOutput.m_Velocity * motionOutput.m_DeltaTime;
            motionOutput.m_AngularVelocity = motionOutput.m_AngularVelocity * motionOutput.m_DeltaTime;
        }
    }

    // 8. Additive values are deltas from the reference.
    if (input->m_Additive)
        ValueArraySub(references, state.m_Values, state.m_ValuesMask);
    // 9. The end of a loop-blended clip matches its start.
    if (loopPose)
        ValueArrayLoop(starts, stops, state.m_Values, normalizedTime, state.m_ValuesMask);

    // 10. (The three are made together.)
    if (starts != nullptr)
    {
        DestroyValueArray(references, temporary);
        DestroyValueArray(stops, temporary);
        DestroyValueArray(starts, temporary);
    }
    // The stack output was not taken from the allocator and must not be returned to it.
    if (clipOutput != &stackOutput)
        DestroyClipOutput(clipOutput, temporary);
}

void AnimationClipPlayable::GetAnimationClips(dynamic_array<AnimationClip*>& clips)
{
    if (m_Clip != nullptr)
        clips.push_back(m_Clip);
    AnimationPlayable::GetAnimationClips(clips);
}

void AnimationClipPlayable::PrepareAnimationEvents(float weight, dynamic_array<AnimationClipEventInfo>& events)
{
    using namespace kinetra;
    using namespace kinetra::animation;
    const uint32_t enterOrExit = statemachine::kOnStateEnter | statemachine::kOnStateExit;
    // Weight 0 normally silences a clip, but a node that has just been entered or left still
    // reports, so events at the edge of a state are not lost.
    if (m_Clip != nullptr && !m_Clip->GetEvents().empty() &&
        (weight > 0.0f || (m_StateMachineMessage & enterOrExit) != 0))
    {
        const ClipMuscleConstant* clip = m_Clip->GetRuntimeAsset();
        float length = ClipPlayableLength(m_Clip);
        // Keeps the divisions below defined; times are then taken as they are, in seconds.
        if (length == 0.0f)
            length = 1.0f;
        // A clip without compiled data is treated as a non-looping range from 0 to 1 with no
        // offset of its own.
        const float startTime = clip != nullptr ? clip->m_StartTime : 0.0f;
        const float stopTime = clip != nullptr ? clip->m_StopTime : 1.0f;
        const float cycleOffset = m_CycleOffset + (clip != nullptr ? clip->m_CycleOffset : 0.0f);
        const bool loop = clip != nullptr && clip->m_LoopTime;
        float normalized = 0.0f;
        float cycle = 0.0f;
        const float current = m_Time / length;
        const float previous = m_PreviousTime / length;

        AnimationClipEventInfo info;
        info.m_Clip = m_Clip;
        info.m_StateInfo = m_StateInfo;
        info.m_ClipInfo.clipInstanceID = m_Clip->GetInstanceID();
        info.m_ClipInfo.weight = weight;
        info.m_Speed = m_StateInfo.speedMultiplier * m_TimeScale;
        // Both ends of the window go through the same mapping as the sampling time, so they are
        // comparable with each other. normalized and cycle are only there to satisfy the call.
        info.m_Time = ComputeClipTime(current, startTime, stopTime, cycleOffset, loop, m_TimeScale, normalized, cycle,
                                      current < 0.0f);
        info.m_PreviousTime = ComputeClipTime(previous, startTime, stopTime, cycleOffset, loop, m_TimeScale, normalized,
                                              cycle, previous < 0.0f);

        // Widens the window a little past the clip's edge so that an event lying exactly on it is
        // inside. The bit pattern is 1.0 plus eight float steps of 2^-23, about 1.00000095.
        if ((m_StateMachineMessage & statemachine::kOnStateEnter) != 0)
        {
            // An event exactly at the start (or, backwards, at the end) fires on entering the state.
            if (info.m_Time == 0.0f || info.m_PreviousTime == 0.0f)
                info.m_PreviousTime = -0.000001f;
            else if (info.m_Time == 1.0f || info.m_PreviousTime == 1.0f)
                info.m_PreviousTime = math::BitsToFloat(0x3F800008u);
        }
        // On leaving a looping state the window ends where the transition does, not at the current
        // time, which may already belong to the next loop.
        if ((m_StateMachineMessage & statemachine::kOnStateExit) != 0 && loop && m_StateMachineMemory != nullptr)
        {
            const float start = m_StateMachineMemory->m_TransitionStartTime;
            const float exitTime = ComputeClipTime(start, startTime, stopTime, cycleOffset, true, m_TimeScale,
                                                   normalized, cycle, start < 0.0f) +
                                   m_StateMachineMemory->m_TransitionDuration;
            // If the transition starts at clip time 0.5 and lasts 0.2, the window ends at 0.7, and
            // a previous time of 0.75 is pulled back to 0.7 so the window is empty instead of
            // reversed. With a stop time of 1, a sum of 1.15 lies past the end and the window is
            // left unchanged.
            if (exitTime <= stopTime)
            {
                info.m_Time = exitTime;
                if (info.m_PreviousTime > exitTime)
                    info.m_PreviousTime = exitTime;
            }
        }
        events.push_back(info);
    }
    // Runs even when this node added nothing, and hands the same weight and list on.
    AnimationPlayable::PrepareAnimationEvents(weight, events);
}

// Uses the same clip test as PrepareAnimationEvents; the two must agree, or a graph could skip a
// node that has events.
bool AnimationClipPlayable::AnyClipWithEvents() const
{
    return (m_Clip != nullptr && !m_Clip->GetEvents().empty()) || AnimationPlayable::AnyClipWithEvents();
}

void AnimationClipPlayable::SetClip(AnimationClip* clip)
{
    m_Clip = clip;
    // The clip's events are not edited, but what a graph found out about its clips' events no
    // longer holds. The sampling memory still belongs to the former clip: a new one is bound only
    // after ClearBindings and the next AnimationPlayableAllocate.
    AnimationClip::NoteEventEdit();
}

void AnimationClipPlayable::ClearBindings()
{
    if (m_Allocated)
        DestroyClipMemory();
    // Lets the next AnimationPlayableAllocate search the constant again, for instance after the
    // clip or the constant has changed.
    m_Allocated = false;
}

Object* AnimationClipPlayable::GetAsset() const
{
    return m_Clip;
}

void AnimationClipPlayable::SetStateMachineMessage(kinetra::statemachine::StateMachineMessage message)
{
    // Replaces the earlier message. PrepareAnimationEvents tests its enter and exit bits but does
    // not clear them, so they apply until the next call here.
    m_StateMachineMessage = message;
}
