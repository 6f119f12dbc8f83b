/*
 * Advances one state machine by a frame and keeps its playable graph in step. Each layer mixer,
 * one per motion set, has the current state's mixer on input 0 and the next state's on input 1,
 * and a state mixer has one clip playable per blend tree leaf. EvaluateStateMachine first finishes
 * last frame's transition, then evaluates the current state, looks for a start request or a
 * transition, evaluates the next state and sets the fade weights. The memory is the shared state:
 * the helpers read indices from it and write times back, so the order of the steps matters.
 * Behaviours fired from selectors can disable the machine, after which the memory is left alone.
 */
#include "Runtime/Animation/kinetra/StateMachine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/StateMachineBehaviourPlayer.h"
#include "Runtime/Animation/kinetra/AnimationSet.h"
#include "Runtime/Objects/PPtr.h"

namespace kinetra
{
namespace statemachine
{
namespace
{
// Duration of a state that stands still. Dividing a finite time by it gives 0, so offsets in
// seconds have no effect on such a state.
const float kStateInfinity = std::numeric_limits<float>::infinity();
/// The blend tree weights of a state mixer of up to this many inputs are gathered on the stack.
const uint32_t kGatheredWeights = 64;

// Gives null when there are no layer mixers, so the evaluation can advance the memory without a
// graph. k itself is not checked and must be below the motion set count.
AnimationPlayable* LayerMixer(const StateMachineOutput& output, uint32_t k)
{
    return output.m_LayerMixers != nullptr ? output.m_LayerMixers[k] : nullptr;
}

/// The state mixer on input 0 (current) or 1 (next) of layer mixer k.
AnimationPlayable* StateMixer(AnimationPlayable* const* layerMixers, uint32_t k, bool isCurrent)
{
    AnimationPlayable* layer = layerMixers != nullptr ? layerMixers[k] : nullptr;
    return layer != nullptr ? layer->GetInput(isCurrent ? 0 : 1) : nullptr;
}

// Tells whether a mixer contributes anything. A mixer without inputs, or with weights that are all
// 0, counts as playing nothing, just like a missing one.
bool HasWeightedInput(const AnimationPlayable* mixer)
{
    if (mixer == nullptr)
        return false;
    for (uint32_t i = 0; i < mixer->GetInputCount(); ++i)
    {
        if (mixer->GetInputWeight(i) != 0.0f)
            return true;
    }
    return false;
}

// Turns an index that is out of range into null, so callers can skip the state instead of reading
// past the array.
const StateConstant* GetState(const StateMachineConstant& constant, uint32_t index)
{
    return index < constant.m_StateConstantCount ? constant.m_StateConstantArray[index].GetOrNull() : nullptr;
}

// Reads a float parameter by id. On an unknown id, another type or a missing value the function
// returns false and leaves value as it was. Callers rely on this: they put the default in value
// first and ignore the result.
bool ReadParameter(const ValueArrayConstant* constant, const ValueArray* values, uint32_t id, float& value)
{
    const int32_t index = FindValueIndex(constant, id);
    if (index < 0 || values == nullptr)
        return false;
    const ValueConstant& parameter = constant->m_ValueArray[(uint32_t)index];
    // m_Index counts within the values of the parameter's own type, so the type has to be
    // confirmed before the index is used on the float array.
    if (parameter.m_Type != kValueFloat || parameter.m_Index >= values->m_FloatCount)
        return false;
    value = values->m_FloatValues[parameter.m_Index];
    return true;
}

// The bool version also accepts triggers, since both kinds are kept in m_BoolValues.
bool ReadParameter(const ValueArrayConstant* constant, const ValueArray* values, uint32_t id, bool& value)
{
    const int32_t index = FindValueIndex(constant, id);
    if (index < 0 || values == nullptr)
        return false;
    const ValueConstant& parameter = constant->m_ValueArray[(uint32_t)index];
    if ((parameter.m_Type != kValueBool && parameter.m_Type != kValueTrigger) || parameter.m_Index >= values->m_BoolCount)
        return false;
    value = values->m_BoolValues[parameter.m_Index];
    return true;
}

// Puts a pose playable on an input of destination. It is marked as pending here and filled later,
// so the pose is not available yet when this returns.
void ConnectPose(AnimationPlayable* destination, int port, memory::Allocator& alloc)
{
    AnimationPosePlayable* pose = alloc.Construct<AnimationPosePlayable>();
    pose->m_CapturePending = true;
    // Registers the pending capture as work for the pre-process step.
    AnimationPlayable::NotePreProcessWork();
    AnimationPlayable::ConnectNoTopologyChange(pose, destination, 0, port);
}

// Calls function with each clip playable of the mixer and its input weight. Inputs that are empty
// or of another kind, such as the captured pose from ConnectPose, fail the cast and are skipped.
template<class Function>
void ForEachClipPlayable(AnimationPlayable* mixer, Function function)
{
    if (mixer == nullptr)
        return;
    for (uint32_t i = 0; i < mixer->GetInputCount(); ++i)
    {
        if (AnimationClipPlayable* clip = dynamic_cast<AnimationClipPlayable*>(mixer->GetInput(i)))
            function(*clip, mixer->GetInputWeight(i));
    }
}
}

// Builds the mixer of one state for one motion set, with a paused clip playable for each leaf in
// node order. For the nodes root, leaf A, leaf B, the inputs are 0 for A and 1 for B, which is how
// DoBlendTreeEvaluation finds them by leaf index.
AnimationPlayable* CreateStateMixer(const StateConstant& state, const StateMachineInput&, uint32_t motionSetIndex,
                                    const int32_t* clipOverrides, uint32_t clipOverrideCount,
                                    const animation::AnimationSet* animationSet, memory::Allocator& alloc)
{
    AnimationMixerPlayable* mixer = alloc.Construct<AnimationMixerPlayable>();
    const animation::BlendTreeConstant* tree = GetBlendTreeConstant(state, motionSetIndex);
    // A state without a tree here still gets a mixer without inputs, so the layer slot is filled
    // and EvaluateState can give it a pose.
    if (tree == nullptr)
        return mixer;
    for (uint32_t n = 0; n < tree->m_NodeCount; ++n)
    {
        const animation::BlendTreeNodeConstant* node = tree->GetNode(n);
        if (node == nullptr || !node->IsLeaf())
            continue;
        AnimationClip* clip = nullptr;
        // An id outside the set leaves the clip null; the leaf then gets an empty playable instead
        // of being dropped.
        if (animationSet != nullptr && node->m_ClipID < animationSet->m_ClipCount)
            clip = animationSet->m_ClipConstant[node->m_ClipID].m_Clip;
        if (clip != nullptr && clipOverrides != nullptr)
        {
            // Pairs lie flat in the array: with {10, 20, 30, 0}, clip 10 is replaced by 20, while
            // clip 30 has no replacement and keeps itself.
            for (uint32_t i = 0; i < clipOverrideCount; ++i)
            {
                if (clipOverrides[2 * i] != clip->GetInstanceID())
                    continue;
                if (clipOverrides[2 * i + 1] != 0)
                {
                    PPtr<AnimationClip> replacement;
                    replacement.SetInstanceID(clipOverrides[2 * i + 1]);
                    // A replacement that cannot be resolved leaves the original clip in place.
                    if (AnimationClip* found = replacement)
                        clip = found;
                }
                // The first matching pair decides, whether or not it gave a replacement. The
                // result is not looked up again, so with {10, 20, 20, 30} clip 10 becomes 20 and
                // not 30.
                break;
            }
        }
        // A leaf without a clip still gets its (empty) playable, so that leaf indices stay mixer inputs.
        AnimationClipPlayable* playable = alloc.Construct<AnimationClipPlayable>();
        playable->SetClip(clip);
        // The clips do not run on their own: EvaluateState writes their time in each frame from
        // the state's normalized time.
        playable->SetPlayState(kPlayStatePaused);
        // Port -1 adds the playable as a new input, which keeps the inputs in the order of the
        // leaves.
        AnimationPlayable::ConnectNoTopologyChange(playable, mixer, 0, -1);
    }
    return mixer;
}

// Frees a state mixer with everything below it. The mixer must already be disconnected from its
// layer, as the callers do first; otherwise the layer would keep a pointer to a destroyed
// playable.
void DestroyStateMixer(const StateMachineInput&, AnimationPlayable* mixer, memory::Allocator& alloc)
{
    if (mixer == nullptr)
        return;
    mixer->DeallocateResourcesRecursive();
    mixer->DestroyRecursive(alloc);
}

// Creates the mixers of the current or next state in every motion set that has a layer mixer. It
// fills slots only; weights and times come from the evaluation that follows.
void StartState(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                StateMachineMemory& memory, bool isCurrent)
{
    if (input.m_PlayableAllocator == nullptr)
        return;
    memory::Allocator& alloc = *input.m_PlayableAllocator;
    const StateConstant* state = GetState(constant, isCurrent ? memory.m_CurrentStateIndex : memory.m_NextStateIndex);
    for (uint32_t k = 0; k < constant.m_MotionSetCount; ++k)
    {
        AnimationPlayable* layer = LayerMixer(output, k);
        if (layer == nullptr)
            continue;
        // An index without a state gives a mixer without inputs, so the slot is not null and is
        // not rebuilt on the next frame.
        AnimationPlayable* mixer = state != nullptr
            ? CreateStateMixer(*state, input, k, input.m_ClipOverrides, input.m_ClipOverrideCount, input.m_AnimationSet, alloc)
            : alloc.Construct<AnimationMixerPlayable>();
        // The current slot is expected to be empty: the evaluation asks for it only when the first
        // layer has nothing on input 0.
        if (isCurrent)
        {
            AnimationPlayable::ConnectNoTopologyChange(mixer, layer, 0, 0);
            continue;
        }
        // The next slot may still hold the destination of a transition that has been interrupted.
        // It is disconnected and destroyed before the new mixer takes its place.
        if (AnimationPlayable* old = layer->GetInput(1))
        {
            AnimationPlayable::DisconnectNoTopologyChange(layer, 1);
            DestroyStateMixer(input, old, alloc);
        }
        AnimationPlayable::ConnectNoTopologyChange(mixer, layer, 0, 1);
    }
}

// Carries out the swap left over from a finished transition: the old current mixer is destroyed
// and the next one moves from input 1 to input 0. The memory's current index was changed a frame
// earlier, so afterwards the graph and the memory agree again.
void EndTransition(const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
                   memory::Allocator& alloc)
{
    memory.m_NeedsEndTransition = false;
    for (uint32_t k = 0; k < memory.m_MotionSetCount; ++k)
    {
        AnimationPlayable* layer = LayerMixer(output, k);
        if (layer == nullptr || layer->GetInputCount() < 2)
            continue;
        // Input 0 holds the old state's mixer or, after an interruption, the captured pose; both
        // are released the same way.
        if (AnimationPlayable* current = layer->GetInput(0))
        {
            AnimationPlayable::DisconnectNoTopologyChange(layer, 0);
            DestroyStateMixer(input, current, alloc);
        }
        // Fetched before the disconnect, since the slot no longer leads to the mixer afterwards.
        AnimationPlayable* next = layer->GetInput(1);
        AnimationPlayable::DisconnectNoTopologyChange(layer, 1);
        // Clears the weight left from the fade, so that the emptied next slot does not count. The
        // weight of input 0 is set to 1 by the evaluation right after this call.
        layer->SetInputWeight(1, 0.0f);
        AnimationPlayable::ConnectNoTopologyChange(next, layer, 0, 0);
    }
}

// Sets a message on the clips of one side. Clips without a positive weight get kNoMessage instead,
// so this has to run after the blend weights of the frame are known.
void SetMessageOnChildStates(uint32_t message, const StateMachineMemory& memory, StateMachineOutput& output, bool isCurrent)
{
    for (uint32_t k = 0; k < memory.m_MotionSetCount; ++k)
    {
        AnimationPlayable* mixer = StateMixer(output.m_LayerMixers, k, isCurrent);
        if (mixer == nullptr)
            break;
        ForEachClipPlayable(mixer, [message](AnimationClipPlayable& clip, float weight) {
            clip.SetStateMachineMessage((StateMachineMessage)(weight > 0.0f ? message : (uint32_t)kNoMessage));
        });
    }
}

// Counts the inputs that contribute on one side. After an interruption the current side is a
// single captured pose, not a state mixer, so its count is 1 without a look at the graph.
uint32_t GetActiveChildCount(const StateMachineOutput& output, const StateMachineMemory& memory, uint32_t motionSetIndex,
                             bool isCurrent)
{
    if (isCurrent && memory.m_InInterruptedTransition)
        return 1;
    const AnimationPlayable* mixer = StateMixer(output.m_LayerMixers, motionSetIndex, isCurrent);
    uint32_t count = 0;
    if (mixer != nullptr)
    {
        for (uint32_t i = 0; i < mixer->GetInputCount(); ++i)
            count += mixer->GetInputWeight(i) != 0.0f ? 1u : 0u;
    }
    return count;
}

// Evaluates the state's blend tree in every motion set, copies weights and clip settings to the
// mixers and returns the combined length. The outputs stay in stateWorkspace until the next state
// is evaluated with it.
float DoBlendTreeEvaluation(const StateConstant& state, const StateOutput& stateOutput, StateWorkspace& stateWorkspace,
                           const ValueArrayConstant* valuesConstant, const StateMachineInput& input, bool isCurrent)
{
    // The constant is the default and a readable parameter replaces it. The two are not combined.
    bool mirror = state.m_Mirror;
    if (state.m_MirrorParamID != 0)
        ReadParameter(valuesConstant, input.m_Values, state.m_MirrorParamID, mirror);
    float cycleOffset = state.m_CycleOffset;
    if (state.m_CycleOffsetParamID != 0)
        ReadParameter(valuesConstant, input.m_Values, state.m_CycleOffsetParamID, cycleOffset);
    // A parameter is free to hold any value, so the offset is held within one cycle: 1.3 becomes 1
    // and -0.2 becomes 0.
    cycleOffset = std::min(1.0f, std::max(0.0f, cycleOffset));
    const float mirrorOffset = GetMirrorOffset(mirror);

    const uint32_t motionSets = stateWorkspace.m_MotionSetCount;
    for (uint32_t k = 0; k < motionSets; ++k)
    {
        const animation::BlendTreeConstant* tree = GetBlendTreeConstant(state, k);
        if (tree == nullptr)
            continue;
        AnimationPlayable* mixer = StateMixer(stateOutput.m_LayerMixers, k, isCurrent);
        // Every input not weighted by a slot below gets 0. The weights are gathered first and written once,
        // so that a mixer whose weights stay does not count as reweighted every frame.
        float gathered[kGatheredWeights];
        // Without a mixer the count is 0, so nothing is gathered, but the tree is still evaluated
        // because its duration is needed for the length below.
        const uint32_t inputCount = mixer != nullptr ? mixer->GetInputCount() : 0;
        // A mixer of 64 inputs still uses the stack array; with 65 the weights are written
        // straight to the mixer.
        const bool gather = inputCount <= kGatheredWeights;
        for (uint32_t i = 0; i < inputCount; ++i)
        {
            if (gather)
                gathered[i] = 0.0f;
            else
                mixer->SetInputWeight(i, 0.0f);
        }
        animation::BlendTreeInput& blendInput = *stateWorkspace.m_BlendTreeInputArray[k];
        animation::BlendTreeOutput& blendOutput = *stateWorkspace.m_BlendTreeOutputArray[k];
        blendInput.m_BlendValueArrayConstant = valuesConstant;
        blendInput.m_InputBlendValues = input.m_Values;
        animation::EvaluateBlendTree(*tree, blendInput, blendOutput, *stateWorkspace.m_BlendTreeWorkspaceArray[k],
                                     input.m_AnimationSet);
        if (mixer == nullptr)
            continue;
        // Used slots are packed at the front, so the first empty one ends the loop.
        for (uint32_t s = 0; s < blendOutput.m_MaxBlendCount; ++s)
        {
            const animation::BlendTreeNodeOutput& slot = blendOutput.m_OutputBlendArray[s];
            if (slot.m_ID == animation::kBlendTreeNone)
                break;
            // A slot whose leaf has no mixer input (a mixer built for other data) is ignored.
            if (slot.m_LeafIndex >= inputCount)
                continue;
            // As the weight setter takes it: a negative weight leaves the one before.
            if (!gather)
                mixer->SetInputWeight(slot.m_LeafIndex, slot.m_BlendValue);
            else if (!(slot.m_BlendValue < 0.0f))
                gathered[slot.m_LeafIndex] = slot.m_BlendValue;
            AnimationClipPlayable* clip = dynamic_cast<AnimationClipPlayable*>(mixer->GetInput(slot.m_LeafIndex));
            if (clip == nullptr)
                continue;
            // The signed state speed is applied here: a slot time scale of 1.5 in a state of speed
            // -2 gives -3. EvaluateState leaves out the sign when it advances the state time.
            clip->m_TimeScale = slot.m_TimeScale * state.m_Speed;
            // Two mirrorings cancel out: the clip is mirrored when exactly one of the slot and the
            // state asks for it.
            clip->m_Mirror = slot.m_Mirror != mirror;
            clip->m_CycleOffset = slot.m_CycleOffset + cycleOffset + mirrorOffset;
            clip->m_StateInfo.nameHash = (int)state.m_NameID;
            clip->m_StateInfo.pathHash = (int)state.m_PathID;
            clip->m_StateInfo.fullPathHash = (int)state.m_FullPathID;
            clip->m_StateInfo.tagHash = (int)state.m_TagID;
            clip->m_StateInfo.loop = state.m_Loop ? 1 : 0;
        }
        for (uint32_t i = 0; gather && i < inputCount; ++i)
            mixer->SetInputWeight(i, gathered[i]);
    }

    // Combines the durations as layers, where a later motion set covers the earlier ones by its
    // weight. With durations 2 and 4 and weights 1 and 0.25 the length is 2 * 1 * 0.75 + 4 * 0.25
    // = 2.5. Without weights it is the duration of motion set 0.
    float length = 0.0f;
    for (uint32_t k = 0; k < motionSets; ++k)
    {
        if (GetBlendTreeConstant(state, k) == nullptr)
            continue;
        const float* weights = input.m_MotionSetTimingWeightArray;
        float part = stateWorkspace.m_BlendTreeOutputArray[k]->m_Duration * (weights != nullptr ? weights[k] : (k == 0 ? 1.0f : 0.0f));
        for (uint32_t j = k + 1; j < motionSets; ++j)
        {
            // A later motion set without a tree in this state covers nothing, so it takes no share
            // from the earlier ones.
            if (GetBlendTreeConstant(state, j) != nullptr)
                part *= 1.0f - (weights != nullptr ? weights[j] : 0.0f);
        }
        length += part;
    }
    return length;
}

// Advances one side by a frame: it evaluates the trees, turns their length into a duration, moves
// the normalized time and hands it to the clips. Speed modifier, duration and time go to the
// current or next fields of memory, depending on isCurrent.
float* EvaluateState(const ValueArrayConstant* valuesConstant, const StateConstant& state, const StateMachineInput& input,
                     StateMachineOutput&, StateMachineMemory& memory, const StateOutput& stateOutput,
                     StateWorkspace& stateWorkspace, bool isCurrent, bool gotoStarted)
{
    float length = DoBlendTreeEvaluation(state, stateOutput, stateWorkspace, valuesConstant, input, isCurrent);
    // A state with nothing to play still needs a time that runs; a length of 1 second also avoids
    // the division by zero below.
    if (length == 0.0f)
        length = 1.0f;
    float modifier = 1.0f;
    if (state.m_SpeedParamID != 0)
        ReadParameter(valuesConstant, input.m_Values, state.m_SpeedParamID, modifier);
    (isCurrent ? memory.m_CurrentStateSpeedModifier : memory.m_NextStateSpeedModifier) = modifier;

    // With a length of 2, speeds of 1 and a time step of 0.5, v is 1, the duration 2 seconds and d
    // 0.25, a quarter of the state per frame.
    const float v = std::fabs(state.m_Speed) * modifier * input.m_Speed;
    const float duration = v == 0.0f ? kStateInfinity : length / std::fabs(v);
    (isCurrent ? memory.m_CurrentStateDuration : memory.m_NextStateDuration) = duration;
    const float d = v * input.m_DeltaTime / length;

    float& stored = isCurrent ? memory.m_CurrentStatePreviousTime : memory.m_NextStatePreviousTime;
    float previous = stored;
    float time;
    // The start time has three cases: a transition taken from a list, a go-to request, or simply
    // the next step. In the first two, previous is set one step back so the clips see a normal
    // frame and not a jump from an unrelated time.
    GotoStateInfo* request = input.m_GotoStateInfo;
    if (memory.m_ActiveGotoState && request != nullptr && request->m_StateID == 0)
    {
        // A transition started this frame: the destination starts at its offset plus the exit time overshoot.
        time = request->m_TimeInSeconds / duration + request->m_NormalizedTime;
        // Consumes the request, so that the next frame advances normally. With an offset of 0.2,
        // an overshoot of 0.5 seconds and a duration of 2, time is 0.5 / 2 + 0.2 = 0.45.
        memory.m_ActiveGotoState = false;
        request->m_TimeInSeconds = 0.0f;
        previous = time - d;
    }
    else if (gotoStarted && request != nullptr)
    {
        // EvaluateStateMachine has already put the requested start into m_NextStatePreviousTime,
        // so only the part given in seconds is added; it had to wait until the duration was known.
        time = request->m_TimeInSeconds / duration + memory.m_NextStatePreviousTime;
        request->m_TimeInSeconds = 0.0f;
        previous = time - d;
    }
    else
    {
        time = previous + d;
    }

    // Only clips and states that still have no message receive this one, so enter messages set by
    // a starting transition are kept.
    const uint32_t firstMessage = input.m_FirstEval == 1 ? (uint32_t)kStateEnterMessages : (uint32_t)kStateUpdateMessages;
    for (uint32_t k = 0; k < stateWorkspace.m_MotionSetCount; ++k)
    {
        if (GetBlendTreeConstant(state, k) == nullptr)
            continue;
        AnimationPlayable* mixer = StateMixer(stateOutput.m_LayerMixers, k, isCurrent);
        if (mixer == nullptr)
            continue;
        // Once the pose is connected the mixer has an input, so this branch is not taken again and
        // a single pose is captured for the state.
        if (mixer->GetInputCount() == 0)
        {
            // A state that does not write defaults keeps the current pose where it plays nothing.
            if (!state.m_WriteDefaultValues && input.m_PlayableAllocator != nullptr)
                ConnectPose(mixer, -1, *input.m_PlayableAllocator);
            continue;
        }
        ForEachClipPlayable(mixer, [&](AnimationClipPlayable& clip, float weight) {
            AnimationClip* asset = clip.GetClip();
            if (asset == nullptr)
                return;
            // EvaluateStateMachine cleared the messages at the start of the frame, so kNoMessage
            // means not set yet. A clip without weight stays silent.
            if (clip.GetStateMachineMessage() == kNoMessage && weight > 0.0f)
                clip.SetStateMachineMessage((StateMachineMessage)firstMessage);
            // Clips of different lengths stay in phase because they share the normalized time: at
            // 0.45, a clip of 2 seconds stands at 0.9 and one of 4 seconds at 1.8.
            const float average = asset->GetAverageDuration();
            clip.m_Time = average * time;
            clip.m_PreviousTime = average * previous;
            // The clip keeps the address of the memory, not a copy, so a clip playable must not
            // use it after the memory is gone.
            clip.m_StateMachineMemory = &memory;
            clip.m_WriteDefaultValues = state.m_WriteDefaultValues;
            clip.m_StateInfo.normalizedTime = time;
            clip.m_StateInfo.length = duration;
            clip.m_StateInfo.speed = state.m_Speed;
            clip.m_StateInfo.speedMultiplier = modifier;
        });
    }
    if (stateOutput.m_StateMessage != nullptr && *stateOutput.m_StateMessage == kNoMessage)
        *stateOutput.m_StateMessage = firstMessage;
    // Written last, because previous and the go-to case above still need the old value. The caller
    // gets the address of this field and uses it as the current time when it checks transitions.
    stored = time;
    return &stored;
}

// Follows a destination through selectors until it reaches a real state. It fires the behaviours
// of each selector on the way and adds the selector kinds to m_TransitionType, so the caller must
// reset that field first.
uint32_t EvaluateSelectors(const StateMachineConstant& constant, const ValueArrayConstant* valuesConstant,
                           const ValueArray* values, uint32_t stateIndex, const StateMachineInput& input,
                           StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    // Each selector is passed at most once, so a loop of selectors cannot hold the evaluation.
    for (uint32_t passed = 0; passed <= constant.m_SelectorStateConstantCount; ++passed)
    {
        // With two selectors the loop has three rounds: one for each selector and one more in
        // which the state index reached is returned.
        if (IsDisabled(&input) || stateIndex == kStateNone)
            return 0;
        if (stateIndex < kSelectorStateBase)
            return stateIndex;
        // The address 30001 gives index 1. An index past the list finds no selector and leads to
        // state 0.
        const uint32_t index = stateIndex - kSelectorStateBase;
        const SelectorStateConstant* selector =
            index < constant.m_SelectorStateConstantCount ? constant.m_SelectorStateConstantArray[index].GetOrNull() : nullptr;
        if (selector == nullptr)
            return 0;
        // Bits are added and not assigned, so a path through several selectors keeps a trace of
        // both kinds.
        memory.m_TransitionType |= selector->m_IsEntry ? 2u : 4u;
        StateMachineBehaviourPlayer* player = input.m_BehaviourPlayer;
        if (player != nullptr && player->SenderHasStateMachineBehaviour())
        {
            player->FireStateMachineBehaviour((int)selector->m_FullPathID, (int)input.m_LayerIndex,
                                              selector->m_IsEntry ? kOnStateMachineEnter : kOnStateMachineExit);
            // Checked straight after the call, before the loop goes on with values or memory that
            // the behaviour may have taken away.
            if (IsDisabled(&input))
                return 0;
        }
        bool found = false;
        for (uint32_t i = 0; i < selector->m_TransitionConstantCount && !found; ++i)
        {
            const SelectorTransitionConstant* transition = selector->m_TransitionConstantArray[i].GetOrNull();
            if (transition == nullptr || !EvaluateSelectorTransition(transition, valuesConstant, values))
                continue;
            // Triggers are reset only for the transition that is followed; those tested without
            // success keep theirs for later.
            ResetTriggerConditions(transition->m_ConditionConstantArray.GetOrNull(), transition->m_ConditionConstantCount,
                                   valuesConstant, &workspace);
            stateIndex = transition->m_Destination;
            found = true;
        }
        if (!found)
            return 0;
    }
    return 0;
}

// Takes the first transition of a list that fires and sets up the memory for it. Until one is
// chosen, the memory and the triggers stay unchanged, so the caller can go on to the next list
// after a false result.
bool EvaluateTransitions(const OffsetPtr<TransitionConstant>* transitions, uint32_t count,
                         const TransitionInput& transitionInput, TransitionOutput& transitionOutput,
                         TransitionMemory& transitionMemory, const StateMachineConstant& constant,
                         const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
                         StateMachineWorkspace& workspace, int32_t sourceStateIndex)
{
    const TransitionConstant* taken = nullptr;
    uint32_t takenIndex = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const TransitionConstant* transition = transitions[i].GetOrNull();
        if (transition == nullptr)
            continue;
        // Refreshed from the memory for each candidate, as EvaluateTransition sees only this small
        // struct and not the state machine's memory.
        transitionMemory.m_InTransition = memory.m_InTransition;
        EvaluateTransition(transition, &transitionInput, &transitionOutput, &transitionMemory);
        if (!transitionOutput.m_Result)
            continue;
        // A transition back to the state already playing is skipped unless it is allowed. The
        // search goes on with the next entry, and since triggers are reset further down, the
        // skipped one does not use them up.
        if (transition->m_DestinationState == memory.m_CurrentStateIndex && !transition->m_CanTransitionToSelf &&
            !memory.m_InTransition)
            continue;
        ResetTriggerConditions(transition->m_ConditionConstantArray.GetOrNull(), transition->m_ConditionConstantCount,
                               workspace.m_ValuesConstant, &workspace);
        taken = transition;
        takenIndex = i;
        break;
    }
    if (taken == nullptr)
        return false;

    // Must be read before m_InTransition is set in the next line; otherwise a first transition
    // would look like an interruption and its current state would not be evaluated.
    memory.m_InInterruptedTransition = memory.m_InTransition;
    memory.m_InTransition = true;
    memory.m_TransitionType = 1;
    // A behaviour called by a selector may remove the controller, and this memory with it.
    const uint32_t nextState = EvaluateSelectors(constant, workspace.m_ValuesConstant, transitionInput.m_Values,
                                                 taken->m_DestinationState, input, memory, workspace);
    // On this path the memory may no longer exist, so the function leaves without writing the
    // remaining fields.
    if (IsDisabled(&input))
        return false;
    memory.m_NextStateIndex = nextState;
    memory.m_TransitionIndex = (int32_t)takenIndex;
    memory.m_TransitionSourceStateIndex = sourceStateIndex;
    memory.m_TransitionDuration = taken->m_TransitionDuration;
    memory.m_TransitionOffset = taken->m_TransitionOffset;
    memory.m_FixedTransition = taken->m_HasFixedDuration;
    memory.m_TransitionTime = 0.0f;
    // For an exit time the nominal moment is recorded, not the frame time: with an exit time of
    // 0.9 noticed at 0.95, the start is 0.9 and the difference is handled as overshoot.
    memory.m_TransitionStartTime = taken->m_HasExitTime ? taken->m_ExitTime : transitionInput.m_CurrentTime;
    // Together with state id 0 in the request, this tells EvaluateState to start the destination
    // at its offset when it is evaluated later in the same frame.
    memory.m_ActiveGotoState = true;
    if (GotoStateInfo* request = input.m_GotoStateInfo)
    {
        request->m_StateID = 0;
        request->m_NormalizedTime = memory.m_TransitionOffset;
        // The overshoot is in lengths of the current state: 0.1 of a 2 second state is 0.2
        // seconds. An infinite duration is handled apart, because 0 times infinity is not a
        // number.
        request->m_TimeInSeconds =
            std::isinf(memory.m_CurrentStateDuration) ? 0.0f : transitionOutput.m_Overshoot * memory.m_CurrentStateDuration;
    }
    // Set before the next state is evaluated, so EvaluateState finds a message there and does not
    // put the update messages in its place.
    output.m_NextMessage = kStateEnterMessages;
    (void)output;
    return true;
}

namespace
{
/// Where the search around a running transition with ordered interruption stops: step k, and whether r's list
/// is capped at r's own rank there.
bool OrderedInterruptionStep(const TransitionConstant& running, const StateMachineMemory& memory, int32_t& step,
                             bool& capped)
{
    const int32_t source = running.m_InterruptionSource;
    // The running transition came from the any-state list, which is the first one searched, so
    // only entries ahead of it there may interrupt.
    if (memory.m_TransitionSourceStateIndex == -1)
    {
        step = 0;
        capped = true;
        return true;
    }
    // The running transition belongs to the current state, so the search stops in that state's
    // list. If it is entry 2 there and the destination goes first, steps 0 and 1 are searched
    // whole and step 2 only for entries 0 and 1.
    if ((uint32_t)memory.m_TransitionSourceStateIndex == memory.m_CurrentStateIndex)
    {
        capped = true;
        switch (source)
        {
            case kInterruptionSource: step = 1; return true;
            case kInterruptionSourceThenDestination: step = 1; return true;
            case kInterruptionDestinationThenSource: step = 2; return true;
            default: return false;
        }
    }
    // The running transition came from another state's list, as happens after an interruption from
    // the destination's list. Its rank means nothing in the lists searched now, so the last one
    // allowed is searched whole.
    capped = false;
    switch (source)
    {
        case kInterruptionDestination: step = 1; return true;
        case kInterruptionSourceThenDestination: step = 2; return true;
        case kInterruptionDestinationThenSource: step = 1; return true;
        default: return false;
    }
}
}

// Runs one frame. The workspace is overwritten, while memory and the layer mixers must be the ones
// left by the frame before, because a finished transition is completed in them here.
void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                          StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    const uint32_t motionSets = constant.m_MotionSetCount;
    float* autoWeights = memory.m_MotionSetAutoWeightArray.GetOrNull();
    // The recorded weight count may differ from the constant's, so weights are written only where
    // both have an entry.
    const uint32_t autoWeightCount = std::min(memory.m_MotionSetCount, motionSets);

    // Without states there is nothing to play: every motion set's automatic weight is 0.
    output.m_Interrupted = false;
    if (constant.m_StateConstantCount == 0)
    {
        for (uint32_t k = 0; k < memory.m_MotionSetCount; ++k)
            autoWeights[k] = 0.0f;
        return;
    }

    // Clear last frame's state messages, on the outputs and on the clips of both state mixers.
    output.m_CurrentMessage = kNoMessage;
    output.m_NextMessage = kNoMessage;
    for (uint32_t k = 0; k < motionSets; ++k)
    {
        for (bool isCurrent : {true, false})
            ForEachClipPlayable(StateMixer(output.m_LayerMixers, k, isCurrent),
                                [](AnimationClipPlayable& clip, float) { clip.SetStateMachineMessage(kNoMessage); });
    }

    // The scaled time step; a transition that ended last frame now swaps its next state into the
    // current slot.
    const float dt = input.m_DeltaTime * input.m_Speed;
    // Has to come before the current state is evaluated: the memory already names the new state as
    // current, while its mixer still hangs on input 1.
    if (memory.m_NeedsEndTransition && input.m_PlayableAllocator != nullptr)
        EndTransition(input, output, memory, *input.m_PlayableAllocator);

    // A layer without a current mixer (the first frame) starts the current state; the current slot
    // of every layer weighs 1.
    if (motionSets != 0 && LayerMixer(output, 0) != nullptr && LayerMixer(output, 0)->GetInput(0) == nullptr)
        StartState(constant, input, output, memory, true);
    // This is the value outside a transition. During one, the cross-fade near the end sets the
    // weight again.
    for (uint32_t k = 0; k < motionSets; ++k)
    {
        if (AnimationPlayable* layer = LayerMixer(output, k))
            layer->SetInputWeight(0, 1.0f);
    }

    // Evaluate the current state (not while an interrupted transition holds its pose) and set the
    // automatic weight of each motion set that plays something.
    const bool wasInTransition = memory.m_InTransition;
    // Saved because EvaluateState overwrites the field, and the transition check needs both ends
    // of the step.
    const float previousCurrentTime = memory.m_CurrentStatePreviousTime;
    // Points at the stored time from the start, so it is valid also when the current state is not
    // evaluated.
    float* currentTime = &memory.m_CurrentStatePreviousTime;
    StateOutput currentOutput = {&output.m_CurrentMessage, output.m_LayerMixers};
    if (!memory.m_InInterruptedTransition)
    {
        if (const StateConstant* current = GetState(constant, memory.m_CurrentStateIndex))
        {
            currentTime = EvaluateState(workspace.m_ValuesConstant, *current, input, output, memory, currentOutput,
                                        *workspace.m_StateWorkspace, true, false);
            output.m_IKOnFeet = current->m_IKOnFeet ? 1u : 0u;
        }
        for (uint32_t k = 0; k < autoWeightCount; ++k)
            autoWeights[k] = memory.m_InInterruptedTransition || HasWeightedInput(StateMixer(output.m_LayerMixers, k, true))
                ? 1.0f : 0.0f;
    }

    // A pending go-to-state request to a known state starts a dynamic transition at once, interrupting
    // any transition under way.
    bool gotoStarted = false;
    GotoStateInfo* request = input.m_GotoStateInfo;
    if (memory.m_ActiveGotoState && request != nullptr)
    {
        // An unknown id leaves the request pending and the rest of the frame runs as if there were
        // none.
        const uint32_t target = GetStateIndex(&constant, request->m_StateID);
        if (target != kStateNone)
        {
            memory.m_ActiveGotoState = false;
            memory.m_InTransition = true;
            memory.m_InDynamicTransition = true;
            memory.m_NextStateIndex = target;
            // No entry of a list stands behind this transition, so its timing is copied from the
            // request into the memory.
            memory.m_TransitionIndex = -1;
            memory.m_TransitionSourceStateIndex = -1;
            memory.m_TransitionDuration = request->m_TransitionDuration;
            memory.m_TransitionOffset = request->m_NormalizedTime;
            memory.m_TransitionTime = request->m_TransitionTime;
            memory.m_FixedTransition = request->m_FixedDuration;
            memory.m_TransitionStartTime = *currentTime;
            // The destination has already run for as long as the transition is said to have
            // progressed: a transition time of 0.1 and a start of 0.5 give 0.6.
            memory.m_NextStatePreviousTime = request->m_TransitionTime + request->m_NormalizedTime;
            // Uses the value saved before the request was handled, since m_InTransition has just
            // been set.
            memory.m_InInterruptedTransition = wasInTransition;
            output.m_Interrupted = wasInTransition;
            output.m_NextMessage = kStateEnterMessages;
            gotoStarted = true;
        }
    }

    // Without a behaviour player no transition is evaluated.
    if (input.m_BehaviourPlayer == nullptr)
        return;

    // Look for a transition to take: outside a transition the any-state list, then the current state's;
    // in one, the lists its interruption source names (an ordered interruption stops at the running
    // transition). The first that fires is taken; a behaviour that disabled the machine ends the frame.
    bool taken = false;
    // Starts with no overshoot because the transition time below adds this value even when no list
    // is searched.
    TransitionOutput transitionOutput = {false, 0.0f};
    // A dynamic transition cannot be interrupted from the lists, only by another go-to request.
    if (!gotoStarted && !memory.m_InDynamicTransition)
    {
        const TransitionConstant* running = memory.m_InTransition ? GetTransitionConstant(&constant, &memory) : nullptr;
        int32_t interruptionSource = running != nullptr ? running->m_InterruptionSource : kInterruptionNone;
        int32_t steps = memory.m_InTransition ? GetTransitionInterruptionSourceCount(interruptionSource) : 2;
        // -1 means that the search has no limit.
        int32_t limitStep = -1;
        bool capped = false;
        if (wasInTransition && running != nullptr && running->m_OrderedInterruption &&
            !OrderedInterruptionStep(*running, memory, limitStep, capped))
            limitStep = -1;
        TransitionMemory transitionMemory = {workspace.m_ValuesConstant, memory.m_InTransition};
        for (int32_t step = 0; step < steps; ++step)
        {
            const int32_t list = memory.m_InTransition ? GetTransitionSource(interruptionSource, step)
                                                       : (step == 0 ? kTransitionSourceAnyState : kTransitionSourceCurrent);
            uint32_t count = GetTransitionCount(list, &constant, &memory);
            const OffsetPtr<TransitionConstant>* transitions = GetTransitionArray(list, &constant, &memory);
            if (limitStep >= 0)
            {
                // Lists after the limit are emptied, and the capped one is cut at the running
                // transition: with five entries and index 2, only entries 0 and 1 remain, so a
                // transition cannot interrupt itself.
                if (step > limitStep)
                    count = 0;
                else if (step == limitStep && capped)
                    count = std::min(count, (uint32_t)std::max(memory.m_TransitionIndex, 0));
            }
            TransitionInput transitionInput;
            transitionInput.m_Values = input.m_Values;
            int32_t source;
            if (list == kTransitionSourceNext)
            {
                // The next state has not been evaluated yet this frame, so its stored time is last
                // frame's result. The time before that is not kept and is worked out by taking one
                // step off.
                transitionInput.m_CurrentTime = memory.m_NextStatePreviousTime;
                transitionInput.m_PreviousTime = memory.m_NextStatePreviousTime - dt / memory.m_NextStateDuration;
                source = (int32_t)memory.m_NextStateIndex;
            }
            else
            {
                transitionInput.m_CurrentTime = *currentTime;
                transitionInput.m_PreviousTime = previousCurrentTime;
                source = list == kTransitionSourceAnyState ? -1 : (int32_t)memory.m_CurrentStateIndex;
            }
            taken = count != 0 && transitions != nullptr &&
                    EvaluateTransitions(transitions, count, transitionInput, transitionOutput, transitionMemory, constant,
                                        input, output, memory, workspace, source);
            // Comes before the next write to output, because the behaviour may have ended this
            // machine during the call.
            if (IsDisabled(&input))
                return;
            output.m_Interrupted = wasInTransition && taken;
            if (taken)
                break;
        }
    }

    // An interruption freezes the blend so far: each layer's current slot becomes a captured pose.
    if (output.m_Interrupted && input.m_PlayableAllocator != nullptr)
    {
        for (uint32_t k = 0; k < motionSets; ++k)
        {
            AnimationPlayable* layer = LayerMixer(output, k);
            if (layer == nullptr)
                continue;
            // Only input 0 is replaced here. Input 1 still holds the interrupted destination,
            // which StartState exchanges for the new one further down.
            if (AnimationPlayable* current = layer->GetInput(0))
            {
                AnimationPlayable::DisconnectNoTopologyChange(layer, 0);
                DestroyStateMixer(input, current, *input.m_PlayableAllocator);
            }
            ConnectPose(layer, 0, *input.m_PlayableAllocator);
        }
    }

    // Outside a transition the frame is done.
    if (!memory.m_InTransition)
        return;

    // A transition that just started (or lost its next mixer) builds the next state's mixers.
    const bool startedThisFrame = taken || gotoStarted;
    AnimationPlayable* firstLayer = LayerMixer(output, 0);
    // An empty next slot inside a transition can occur when the memory was restored, since
    // recorded data holds indices but no playables.
    if (startedThisFrame || (firstLayer != nullptr && firstLayer->GetInput(1) == nullptr))
        StartState(constant, input, output, memory, false);

    // Advance the transition time: by the time step (in seconds for a fixed duration, else in lengths
    // of the current state), or, for a transition just taken, by its overshoot; a zero duration ends
    // it at once.
    const TransitionConstant* running = GetTransitionConstant(&constant, &memory);
    // The memory's flag covers dynamic transitions, for which running is null.
    const bool fixed = memory.m_FixedTransition || (running != nullptr && running->m_HasFixedDuration);
    // With a current state of 2 seconds and a relative duration of 0.5, a step of 0.1 seconds adds
    // 0.05 / 0.5 = 0.1, so the fade takes 1 second. A fixed duration of 0.5 takes 0.5 seconds.
    const float unit = fixed ? 1.0f : (memory.m_CurrentStateDuration == 0.0f ? 1.0f : memory.m_CurrentStateDuration);
    // A transition just taken has used only the part of the frame after its start, and the
    // overshoot stands for that part; adding the full step would count it twice.
    const float step = taken ? 0.0f : dt / unit;
    // Brings the overshoot to the unit of the duration. For a fixed duration of 0.25 seconds, 0.1
    // of a 2 second state is 0.2 seconds, or 0.8 of the fade. An infinite state duration is left
    // out so that the sum stays finite.
    const float scale = fixed && std::isfinite(memory.m_CurrentStateDuration) ? memory.m_CurrentStateDuration : 1.0f;
    if (memory.m_TransitionDuration == 0.0f)
        memory.m_TransitionTime += 1.0f;
    else
        memory.m_TransitionTime += (step + transitionOutput.m_Overshoot * scale) / memory.m_TransitionDuration;

    // Evaluate the next state; a transition started this frame sends its enter messages.
    StateOutput nextOutput = {&output.m_NextMessage, output.m_LayerMixers};
    if (const StateConstant* next = GetState(constant, memory.m_NextStateIndex))
    {
        // The state workspace of the current state is used again here; its results have already
        // been copied to the mixers and the memory.
        EvaluateState(workspace.m_ValuesConstant, *next, input, output, memory, nextOutput, *workspace.m_StateWorkspace,
                      false, memory.m_InDynamicTransition && startedThisFrame);
        output.m_IKOnFeet |= next->m_IKOnFeet ? 1u : 0u;
    }
    // Done after the evaluation, because the weights decide which clips get the message and new
    // mixers have none before it. It replaces the message that EvaluateState gave them.
    if (startedThisFrame)
        SetMessageOnChildStates(kStateEnterMessages, memory, output, false);

    // Cross-fade every layer by the transition time; a layer where only one side plays gives that side
    // full weight and the automatic weight follows the fade.
    const float w = std::min(1.0f, std::max(0.0f, memory.m_TransitionTime));
    for (uint32_t k = 0; k < motionSets; ++k)
    {
        AnimationPlayable* layer = LayerMixer(output, k);
        if (layer == nullptr)
            continue;
        // A captured pose is not a state mixer with weighted clips, so an interrupted current side
        // is counted as active by the flag.
        const bool currentActive = memory.m_InInterruptedTransition || HasWeightedInput(layer->GetInput(0));
        const bool nextActive = HasWeightedInput(layer->GetInput(1));
        float nextWeight = w;
        // With w = 0.25, two active sides get 0.75 and 0.25. If only the next plays, it gets full
        // weight and the motion set's automatic weight becomes 0.25; if only the current plays,
        // that weight is 0.75. So the whole motion set fades instead of being mixed with an empty
        // input. When neither plays, the automatic weight is left as it is.
        if (nextActive && !currentActive)
        {
            nextWeight = 1.0f;
            if (k < autoWeightCount)
                autoWeights[k] = w;
        }
        else if (currentActive && !nextActive)
        {
            nextWeight = 0.0f;
            if (k < autoWeightCount)
                autoWeights[k] = 1.0f - w;
        }
        layer->SetInputWeight(0, 1.0f - nextWeight);
        layer->SetInputWeight(1, nextWeight);
    }

    // A finished transition sends the exit messages and makes the next state current; its mixers are
    // swapped at the start of next frame.
    if (memory.m_TransitionTime >= 1.0f)
    {
        // The outgoing state is saved first, since its index and duration are overwritten a few
        // lines below.
        memory.m_ExitStateIndex = memory.m_CurrentStateIndex;
        memory.m_ExitStateDuration = memory.m_CurrentStateDuration;
        output.m_CurrentMessage = kStateExitMessages;
        // The old state's mixer is still on input 0, so this reaches the clips that are about to
        // leave.
        SetMessageOnChildStates(kStateExitMessages, memory, output, true);
        memory.m_InTransition = false;
        memory.m_InInterruptedTransition = false;
        memory.m_InDynamicTransition = false;
        memory.m_TransitionTime = 0.0f;
        memory.m_TransitionOffset = 0.0f;
        memory.m_TransitionIndex = -1;
        memory.m_TransitionSourceStateIndex = -1;
        // From here on the memory describes the new state, while the graph keeps both mixers with
        // the weights just set so that this frame still plays. The flag at the end makes the next
        // evaluation call EndTransition to bring the graph in line.
        memory.m_CurrentStateIndex = memory.m_NextStateIndex;
        memory.m_CurrentStatePreviousTime = memory.m_NextStatePreviousTime;
        memory.m_CurrentStateDuration = memory.m_NextStateDuration;
        memory.m_CurrentStateSpeedModifier = memory.m_NextStateSpeedModifier;
        memory.m_NeedsEndTransition = true;
    }
}
}
}
