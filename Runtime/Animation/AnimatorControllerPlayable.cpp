/*
 * Runs an animator controller as a node of a playable graph. SetAnimatorController builds input,
 * memory and workspace from the controller's constant, and GenerateGraph then hangs a layer mixer
 * at port 0 with a mixer per layer below it. In a frame, PrepareFrame first brings the memory in
 * line with the constant, UpdateGraph evaluates the state machines and sets the layer weights, and
 * ProcessAnimation copies animated values back into the parameters. The mixer table, indexed by
 * state machine and motion set, links evaluation to the sub-graph. For playback the memory is
 * swapped for a one-block image, which changes how it must be freed.
 */
#include "Runtime/Animation/AnimatorControllerPlayable.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/kinetra/AnimationSet.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Animation/kinetra/StateMachine.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/UserList.h"
#include "Runtime/Serialize/TransferFunctions/BlobWrite.h"

using kinetra::ValueArray;
using kinetra::ValueConstant;
using kinetra::animation::ControllerConstant;
using kinetra::animation::ControllerMemory;
using kinetra::animation::ControllerWorkspace;
using kinetra::animation::LayerConstant;
using kinetra::statemachine::StateMachineConstant;
using kinetra::statemachine::StateMachineMemory;

// UpdateGraph hands the override vector to the state machine as a plain int32_t array, so a pair
// may hold no padding or extra field: 3 overrides must read as 6 consecutive integers.
static_assert(sizeof(AnimationClipOverride) == 2 * sizeof(int32_t), "an override pair is two instance IDs");

namespace
{
/// Hide and do not save: the behaviour clones of one playable.
const int kControllerBehaviourCloneHideFlags = 61;

// Null covers both a missing controller and missing bindings. UpdateGraph passes the null on to
// the evaluation, while WriteParameterValues gives up on it.
const kinetra::animation::AnimationSet* ControllerAnimationSet(RuntimeAnimatorController* controller)
{
    if (controller == nullptr)
        return nullptr;
    OrvelEngine::Animation::AnimationSetBindings* bindings = controller->GetAnimationSetBindings();
    return bindings != nullptr ? bindings->animationSet : nullptr;
}

// The index is not checked here, so the caller keeps it below m_LayerCount. An empty entry comes
// back as null.
const LayerConstant* ControllerLayer(const ControllerConstant* constant, uint32_t index)
{
    return constant->m_LayerArray[index].GetOrNull();
}

// Unlike ControllerLayer this checks the range, because the index often comes from a layer's own
// data. Out of range and empty entry both give null.
const StateMachineConstant* ControllerStateMachine(const ControllerConstant* constant, uint32_t index)
{
    return index < constant->m_StateMachineCount ? constant->m_StateMachineArray[index].GetOrNull() : nullptr;
}

/// Writes the memory as one blob image (root "Base").
void WriteControllerMemoryImage(ControllerMemory& memory, dynamic_array<uint8_t, 16>& image)
{
    BlobWrite writer(image, kNoTransferInstructionFlags, -2);
    writer.Transfer(memory, "Base");
}

/// Disconnects a port of a playable without topology change and frees what it held.
void DestroyControllerInputAt(AnimationPlayable* playable, int port, kinetra::memory::Allocator& allocator)
{
    // The pointer is taken before the disconnect, since the port no longer leads to the playable
    // afterwards. Resources are released while the subtree still exists, and only then is it
    // destroyed.
    AnimationPlayable* input = playable->GetInput((uint32_t)port);
    if (input == nullptr)
        return;
    AnimationPlayable::DisconnectNoTopologyChange(playable, port);
    input->DeallocateResourcesRecursive();
    input->DestroyRecursive(allocator);
}

/// The behaviour object of an instance ID, when it has a script class.
DizoDadurized* ControllerBehaviourObject(int instanceID)
{
    // SetupStateMachineBehaviours stores 0 for entries without a usable behaviour, so the lists
    // walked by the callers can contain it.
    if (instanceID == 0)
        return nullptr;
    PPtr<DizoDadurized> reference;
    reference.SetInstanceID(instanceID);
    DizoDadurized* behaviour = reference;
    // An object without a script class is treated as absent, which lets GetBehaviour and
    // GetBehaviours pass GetClass() on without a test of their own.
    return behaviour != nullptr && behaviour->GetClass() != nullptr ? behaviour : nullptr;
}
}

// Goes up on creation and on destruction alike. Replacing one working controller by another adds
// 2: one in Memory::Reset, one in SetAnimatorController.
uint32_t AnimatorControllerPlayable::s_ControllerInputGeneration = 0;

void AnimatorControllerPlayable::Memory::Reset(kinetra::memory::Allocator& allocator)
{
    if (m_ControllerInput != nullptr)
    {
        kinetra::animation::DestroyControllerInput(m_ControllerInput, allocator);
        __atomic_add_fetch(&s_ControllerInputGeneration, 1u, __ATOMIC_RELAXED);
    }
    if (m_ControllerMemory != nullptr)
    {
        // In block form all parts of the memory lie inside a single allocation, so one Deallocate
        // frees them. The structured record has to be taken apart by DestroyControllerMemory;
        // mixing up the two would free addresses that were never allocated on their own.
        if (m_ControllerMemorySize != 0)
            allocator.Deallocate(m_ControllerMemory);
        else
            kinetra::animation::DestroyControllerMemory(m_ControllerMemory, allocator);
    }
    if (m_ControllerWorkspace != nullptr)
        kinetra::animation::DestroyControllerWorkspace(m_ControllerWorkspace, allocator);
    // With the fields cleared, a second Reset finds nothing to free. That matters because the
    // destructor calls it even after the controller was already dropped.
    m_ControllerConstant = nullptr;
    m_ControllerInput = nullptr;
    m_ControllerMemory = nullptr;
    m_ControllerWorkspace = nullptr;
    m_ControllerMemorySize = 0;
}

// Searches the layers in ascending order and stops at the first state machine that knows the ID.
// On false, *layer and *stateIndex keep what they held.
bool GetLayerAndStateIndex(const ControllerConstant* controller, unsigned int stateID, int* layer, int* stateIndex)
{
    if (controller == nullptr)
        return false;
    for (uint32_t l = 0; l < controller->m_LayerCount; ++l)
    {
        const LayerConstant* layerConstant = ControllerLayer(controller, l);
        // A layer with a non-zero motion set plays a state machine through an extra set. If layers
        // 0 and 1 both use machine 0 with sets 0 and 1, its states are reported for layer 0 only.
        if (layerConstant == nullptr || layerConstant->m_StateMachineMotionSetIndex != 0)
            continue;
        const StateMachineConstant* machine = ControllerStateMachine(controller, layerConstant->m_StateMachineIndex);
        if (machine == nullptr)
            continue;
        const uint32_t index = kinetra::statemachine::GetStateIndex(machine, stateID);
        if (index != kinetra::statemachine::kStateNone)
        {
            *layer = (int)l;
            *stateIndex = (int)index;
            return true;
        }
    }
    return false;
}

AnimatorControllerPlayable::AnimatorControllerPlayable()
    : m_Controller(nullptr), m_StateMachineBehaviours(kMemDynamicArray), m_BehaviourPlayer(this),
      m_StateMachineMixers(nullptr), m_StateMachineMixerCount(0)
{
}

AnimatorControllerPlayable::AnimatorControllerPlayable(MonoObject* scriptObject)
    : AnimationPlayable(scriptObject), m_Controller(nullptr), m_StateMachineBehaviours(kMemDynamicArray),
      m_BehaviourPlayer(this), m_StateMachineMixers(nullptr), m_StateMachineMixerCount(0)
{
}

void AnimatorControllerPlayable::ClearTopologyFlag(AnimationPlayable* playable)
{
    // C++ lets a derived class reach a protected base member only through its own type. A member
    // pointer formed through this class can still be applied to any AnimationPlayable, which a
    // direct playable->m_TopologyChanged could not do.
    bool AnimationPlayable::*flag = &AnimatorControllerPlayable::m_TopologyChanged;
    playable->*flag = false;
}

// Counts playables, not behaviours. It rises once when a playable's list becomes non-empty, and
// each decrement is guarded by the same non-empty test, so the two stay paired.
uint32_t AnimatorControllerPlayable::s_PlayablesWithBehaviours = 0;

AnimatorControllerPlayable::~AnimatorControllerPlayable()
{
    // After CleanupStateMachineBehaviours the list is empty and the count already lowered, so this
    // applies only to a playable destroyed while it still holds behaviours.
    if (!m_StateMachineBehaviours.empty())
        __atomic_sub_fetch(&s_PlayablesWithBehaviours, 1u, __ATOMIC_RELAXED);
    m_Memory.Reset(m_Allocator);
    FreeMixerTable();
}

// The behaviour sender.

bool AnimatorControllerPlayable::HasStateMachineBehaviour() const
{
    return !m_StateMachineBehaviours.empty();
}

const StateMachineBehaviourVectorDescription* AnimatorControllerPlayable::GetStateMachineBehaviourVectorDescription() const
{
    return m_Controller != nullptr ? &m_Controller->GetStateMachineBehaviourVectorDescription() : nullptr;
}

bool AnimatorControllerPlayable::IsInitialized() const
{
    // The memory pointer alone stands for the whole set-up, because SetAnimatorController makes
    // constant, input, memory and workspace together and Memory::Reset clears them together.
    return m_Memory.m_ControllerMemory != nullptr;
}

// Set-up.

void AnimatorControllerPlayable::SetAnimatorController(RuntimeAnimatorController* controller)
{
    // Setting the same pointer again keeps parameters and states. A controller whose constant has
    // changed therefore goes through RebuildMemory, which gets past this test.
    if (controller == m_Controller)
        return;
    m_Controller = controller;
    ClearMemory();
    if (m_Controller != nullptr)
    {
        // A controller without a constant is still stored, but the playable stays uninitialized:
        // no memory is made and GenerateGraph builds nothing.
        if (const ControllerConstant* constant = m_Controller->GetAsset())
        {
            m_Memory.m_ControllerConstant = constant;
            m_Memory.m_ControllerInput = kinetra::animation::CreateControllerInput(constant, m_Allocator);
            __atomic_add_fetch(&s_ControllerInputGeneration, 1u, __ATOMIC_RELAXED);
            m_Memory.m_ControllerMemory = kinetra::animation::CreateControllerMemory(constant, m_Allocator);
            m_Memory.m_ControllerWorkspace = kinetra::animation::CreateControllerWorkspace(constant, m_Allocator);
            m_Memory.m_ControllerMemorySize = 0;
            NotePreProcessWork();
        }
    }
    // Also runs for a null controller, because its first step is what tears down the mixers of the
    // previous one.
    GenerateGraph();
}

// Parameter values and current states survive, since m_Memory is not touched; only the sub-graph
// is built anew. If the new controller brings another constant, the next SyncControllerConstant
// call rebuilds the memory after all.
void AnimatorControllerPlayable::SetOverrideController(RuntimeAnimatorController* controller)
{
    m_Controller = controller;
    NotePreProcessWork();
    GenerateGraph();
}

// Clears m_Controller first, as SetAnimatorController would otherwise return at once for an
// unchanged pointer. Parameters and states start again from fresh memory.
void AnimatorControllerPlayable::RebuildMemory()
{
    RuntimeAnimatorController* controller = m_Controller;
    m_Controller = nullptr;
    SetAnimatorController(controller);
}

// Compares addresses, not contents. It also covers a constant that has become null: the rebuild
// then leaves the playable uninitialized, so callers must test IsInitialized again.
void AnimatorControllerPlayable::SyncControllerConstant()
{
    if (m_Controller != nullptr && m_Controller->GetAsset() != m_Memory.m_ControllerConstant)
        RebuildMemory();
}

// Frees only the pointer arrays; the mixers named in them belong to the sub-graph and are
// destroyed with its connections. Clearing the pointer lets ClearMemory, Destroy and the
// destructor each call this in turn.
void AnimatorControllerPlayable::FreeMixerTable()
{
    if (m_StateMachineMixers == nullptr)
        return;
    for (uint32_t s = 0; s < m_StateMachineMixerCount; ++s)
    {
        if (m_StateMachineMixers[s].mixers != nullptr)
            m_Allocator.Deallocate(m_StateMachineMixers[s].mixers);
    }
    m_Allocator.Deallocate(m_StateMachineMixers);
    m_StateMachineMixers = nullptr;
    m_StateMachineMixerCount = 0;
}

void AnimatorControllerPlayable::ClearMemory()
{
    m_Memory.Reset(m_Allocator);
    FreeMixerTable();
    // The layers' body masks the walk hands down come from the memory's constant.
    NotePreProcessWork();
}

// Works from the controller's current asset, not from the constant in m_Memory, because
// SetOverrideController calls it before the memory has followed. Ends with an empty sub-graph when
// there is no controller or no constant.
void AnimatorControllerPlayable::GenerateGraph()
{
    for (int port = (int)GetInputCount() - 1; port >= 0; --port)
        DestroyControllerInputAt(this, port, m_Allocator);

    if (m_Controller == nullptr)
        return;
    const ControllerConstant* constant = m_Controller->GetAsset();
    if (constant == nullptr)
        return;

    AnimationLayerMixerPlayable* layerMixer = m_Allocator.Construct<AnimationLayerMixerPlayable>();
    // Disconnecting can leave an empty port behind, so a rebuild uses port 0 again, while a first
    // build has no port yet and passes -1. UpdateGraph and PreProcessAnimation both expect the
    // layer mixer at port 0.
    ConnectNoTopologyChange(layerMixer, this, 0, GetInputCount() > 0 ? 0 : -1);

    // An override controller may bring a constant of another shape: the table follows it.
    if (m_StateMachineMixers != nullptr && m_StateMachineMixerCount != constant->m_StateMachineCount)
        FreeMixerTable();
    if (m_StateMachineMixers == nullptr)
    {
        m_StateMachineMixers =
            m_Allocator.AllocateArray<StateMachineMixerSet>(constant->m_StateMachineCount, alignof(StateMachineMixerSet));
    }
    // If the table could not be allocated the count becomes 0, which makes the loops over it do
    // nothing instead of indexing null.
    m_StateMachineMixerCount = m_StateMachineMixers != nullptr ? constant->m_StateMachineCount : 0;
    for (uint32_t s = 0; s < m_StateMachineMixerCount; ++s)
    {
        StateMachineMixerSet& set = m_StateMachineMixers[s];
        // In a table kept from an earlier graph this array still names mixers that were destroyed
        // at the top of this method, so it is replaced even when the count is the same.
        if (set.mixers != nullptr)
            m_Allocator.Deallocate(set.mixers);
        const StateMachineConstant* machine = ControllerStateMachine(constant, s);
        set.count = machine != nullptr ? machine->m_MotionSetCount : 0;
        set.mixers = m_Allocator.AllocateArray<AnimationPlayable*>(set.count);
    }

    for (uint32_t l = 0; l < constant->m_LayerCount; ++l)
    {
        const LayerConstant* layer = ControllerLayer(constant, l);
        // A mixer is made even for a layer that is null or has no valid state machine. Input l of
        // the layer mixer thus stays layer l, which the weight loop of UpdateGraph relies on.
        AnimationMixerPlayable* mixer = m_Allocator.Construct<AnimationMixerPlayable>();
        ConnectNoTopologyChange(mixer, layerMixer, 0, -1);
        // The two empty connections give the mixer ports 0 and 1 from the start. SetRecorderData
        // later empties the same two ports.
        mixer->SetInputConnection(nullptr, -1);
        mixer->SetInputConnection(nullptr, -1);
        ClearTopologyFlag(mixer);
        if (layer == nullptr || layer->m_StateMachineIndex >= m_StateMachineMixerCount)
            continue;
        StateMachineMixerSet& set = m_StateMachineMixers[layer->m_StateMachineIndex];
        // A synced layer lands in the table of the machine it shares: layer 2 with machine 0 and
        // motion set 1 is stored in m_StateMachineMixers[0].mixers[1].
        if (layer->m_StateMachineMotionSetIndex < set.count)
            set.mixers[layer->m_StateMachineMotionSetIndex] = mixer;
    }
}

// Nothing is checked: the memory must be initialized, the layer valid and the table built. The
// layer is read from the memory's constant but the table was shaped by the controller's asset, so
// the two must agree when this is called.
AnimationPlayable* AnimatorControllerPlayable::GetStateMachineMixer(int layerIndex) const
{
    const LayerConstant* layer = ControllerLayer(m_Memory.m_ControllerConstant, (uint32_t)layerIndex);
    return m_StateMachineMixers[layer->m_StateMachineIndex].mixers[layer->m_StateMachineMotionSetIndex];
}

// The frame.

void AnimatorControllerPlayable::PrepareFrame(const FrameData& frameData, Playable* output)
{
    PrepareFrame(frameData, output, false);
}

void AnimatorControllerPlayable::PrepareFrame(const FrameData& frameData, Playable*, bool force)
{
    if (m_Controller == nullptr || GetInputCount() == 0 || GetInput(0) == nullptr || !IsInitialized())
        return;
    SyncControllerConstant();
    // The sync may have rebuilt the memory from a controller that no longer has a constant, so the
    // test above does not hold any more.
    if (!IsInitialized())
        return;
    // During playback the memory holds a recorded frame. Evaluating it would move it on from what
    // was recorded, so only a forced call goes through.
    if (m_Memory.m_ControllerMemory->m_InPlayback && !force)
        return;
    const float deltaTime = (float)(frameData.m_CurrentTime - frameData.m_PreviousTime);
    // The flag leaves 0 on the first frame with a non-zero time step. Evaluations with a zero step
    // before that keep it at 0; ClearFirstEvaluationFlag later moves it from 1 to 2.
    if (m_Memory.m_ControllerMemory->m_FirstEval == 0 && deltaTime != 0.0f)
        m_Memory.m_ControllerMemory->m_FirstEval = 1;
    UpdateGraph(deltaTime);
}

void AnimatorControllerPlayable::UpdateGraph(float deltaTime)
{
    if (m_Controller == nullptr || m_Controller->GetAsset() == nullptr || !IsInitialized())
        return;
    const ControllerConstant* constant = m_Memory.m_ControllerConstant;
    ControllerMemory* memory = m_Memory.m_ControllerMemory;
    ControllerWorkspace* workspace = m_Memory.m_ControllerWorkspace;
    ValueArray* values = memory->m_Values.GetOrNull();
    const uint32_t boolCount = values != nullptr ? values->m_BoolCount : 0;
    // Flag i belongs to bool i, so only indices present in both arrays are used: 5 bools and 3
    // flags give 3. Without a value array the count is 0, which is why the reset loop further down
    // needs no null test for values.
    const uint32_t triggerFlagCount = std::min(boolCount, workspace->m_TriggerResetFlagCount);

    // The flags live in the workspace across frames. Left uncleared, a trigger used once would be
    // reset again in later frames, even just after a script had set it.
    for (uint32_t i = 0; i < triggerFlagCount; ++i)
        workspace->m_TriggerResetFlags[i] = false;
    workspace->m_IKOnFeet = false;

    const AnimationClipOverrideVector* overrides = m_Controller->GetAnimationClipOverrideVector();
    const kinetra::animation::AnimationSet* animationSet = ControllerAnimationSet(m_Controller);

    for (uint32_t s = 0; s < constant->m_StateMachineCount; ++s)
    {
        const StateMachineConstant* machine = ControllerStateMachine(constant, s);
        if (machine == nullptr)
            continue;

        // The motion set weights of the layers that play this state machine.
        const uint32_t weightCount = std::min(machine->m_MotionSetCount, workspace->m_MotionSetCount);
        for (uint32_t k = 0; k < weightCount; ++k)
            workspace->m_MotionSetWeights[k] = 0.0f;
        // Stays 0 when no layer plays this machine through motion set 0.
        uint32_t ownLayer = 0;
        for (uint32_t l = 0; l < constant->m_LayerCount; ++l)
        {
            const LayerConstant* layer = ControllerLayer(constant, l);
            if (layer == nullptr || layer->m_StateMachineIndex != s)
                continue;
            const uint32_t k = layer->m_StateMachineMotionSetIndex;
            if (k == 0)
            {
                // The layer with motion set 0 stands for the machine as a whole: its index selects
                // the jump request below and is passed on as the layer index.
                ownLayer = l;
                if (weightCount > 0)
                    workspace->m_MotionSetWeights[0] = 1.0f;
            }
            else if (k < weightCount)
            {
                // Only a synced layer that affects timing has a say in it. With layer 1 as motion
                // set 1 at weight 0.5 the weights are {1, 0.5}, or {1, 0} when the option is off.
                workspace->m_MotionSetWeights[k] = layer->m_SyncedLayerAffectsTiming ? memory->m_LayerWeights[l] : 0.0f;
            }
        }

        // Kept on the stack, so it can still be queried after the evaluation even if a behaviour
        // called from there has freed the memory and the workspace.
        kinetra::statemachine::StateMachineInput input = {};
        input.m_DeltaTime = deltaTime;
        // An empty override list is passed as null with count 0. The count is in pairs, not in
        // integers.
        input.m_ClipOverrides = overrides != nullptr && !overrides->empty()
            ? reinterpret_cast<const int32_t*>(overrides->data()) : nullptr;
        input.m_ClipOverrideCount = input.m_ClipOverrides != nullptr ? (uint32_t)overrides->size() : 0;
        input.m_AnimationSet = animationSet;
        input.m_Speed = m_Memory.m_ControllerInput->m_Speed;
        input.m_Values = values;
        input.m_MotionSetTimingWeightArray = workspace->m_MotionSetWeights;
        input.m_GotoStateInfo =
            ownLayer < m_Memory.m_ControllerInput->m_LayerCount ? &m_Memory.m_ControllerInput->m_GotoStateInfos[ownLayer] : nullptr;
        input.m_FirstEval = memory->m_FirstEval;
        input.m_BehaviourPlayer = &m_BehaviourPlayer;
        input.m_LayerIndex = ownLayer;
        input.m_PlayableAllocator = &m_Allocator;

        kinetra::statemachine::StateMachineWorkspace* machineWorkspace = workspace->m_StateMachineWorkspace[s];
        kinetra::statemachine::StateMachineOutput* machineOutput = workspace->m_StateMachineOutput[s];
        machineWorkspace->m_ValuesConstant = constant->m_Values.GetOrNull();
        // All state machines share one flag array, and the bools are cleared only after the last
        // of them. A trigger used in one layer is thus not reset by this method before the other
        // layers have seen it.
        machineWorkspace->m_TriggerResetFlags = workspace->m_TriggerResetFlags;
        machineOutput->m_LayerMixers = s < m_StateMachineMixerCount ? m_StateMachineMixers[s].mixers : nullptr;

        kinetra::statemachine::EvaluateStateMachine(*machine, input, *machineOutput, *memory->m_StateMachineMemory[s],
                                                    *machineWorkspace);
        // A behaviour called from the evaluation changed or removed the controller: everything above is gone.
        if (kinetra::statemachine::IsDisabled(&input))
            return;
        workspace->m_IKOnFeet |= machineOutput->m_IKOnFeet != 0;
    }

    for (uint32_t i = 0; i < triggerFlagCount; ++i)
    {
        if (workspace->m_TriggerResetFlags[i])
            values->m_BoolValues[i] = false;
    }

    AnimationLayerMixerPlayable* layerMixer = static_cast<AnimationLayerMixerPlayable*>(GetInput(0));
    if (layerMixer == nullptr)
        return;
    // Bounded by both counts, because the sub-graph follows the controller's asset and the memory
    // its own constant, and these can differ after SetOverrideController.
    for (uint32_t l = 0; l < constant->m_LayerCount && l < layerMixer->GetInputCount(); ++l)
    {
        const LayerConstant* layer = ControllerLayer(constant, l);
        if (layer == nullptr)
            continue;
        // Layer 0 is the base and always counts in full; its entry in m_LayerWeights is ignored
        // here.
        float weight = 1.0f;
        if (l != 0)
        {
            const StateMachineMemory* machineMemory = layer->m_StateMachineIndex < memory->m_StateMachineCount
                ? memory->m_StateMachineMemory[layer->m_StateMachineIndex].GetOrNull() : nullptr;
            const float autoWeight = machineMemory != nullptr && layer->m_StateMachineMotionSetIndex < machineMemory->m_MotionSetCount
                ? machineMemory->m_MotionSetAutoWeightArray[layer->m_StateMachineMotionSetIndex] : 0.0f;
            // The state machine's own weight for the motion set scales the layer weight: 0.5 times
            // a layer weight of 0.4 gives 0.2. A missing machine or motion set gives 0 and mutes
            // the layer.
            weight = autoWeight * memory->m_LayerWeights[l];
        }
        layerMixer->SetInputWeight((int)l, weight);
        layerMixer->GetParameters(l).m_Additive = layer->m_LayerBlendingMode == 1;
    }
}

void AnimatorControllerPlayable::PreProcessAnimation(const AnimationPlayableEvaluationConstant* constant,
                                                     const kinetra::animation::AnimationNodeState*)
{
    if (m_Controller == nullptr || GetInputCount() == 0)
        return;
    m_TopologyChanged = false;
    AnimationLayerMixerPlayable* layerMixer = static_cast<AnimationLayerMixerPlayable*>(GetInput(0));
    if (layerMixer == nullptr)
        return;
    ClearTopologyFlag(layerMixer);
    const ControllerConstant* controller = m_Memory.m_ControllerConstant;
    for (uint32_t i = 0; i < layerMixer->GetInputCount(); ++i)
    {
        AnimationPlayable* input = layerMixer->GetInput(i);
        if (input == nullptr)
            continue;
        input->PreProcessAnimation(constant, layerMixer->GetNodeState(i));
        if (controller != nullptr && i < controller->m_LayerCount)
        {
            // The mask pointer leads into the controller's constant, so it is valid only as long
            // as that constant. This is why ClearMemory asks for this pass again.
            if (const LayerConstant* layer = ControllerLayer(controller, i))
                layerMixer->GetParameters(i).m_BodyMask = &layer->m_BodyMask;
        }
    }
}

void AnimatorControllerPlayable::ProcessAnimation(AnimationPlayableEvaluationConstant* constant,
                                                  AnimationPlayableEvaluationInput* input,
                                                  AnimationPlayableEvaluationOutput* output)
{
    // The base call must come first, since the parameter copy reads the values it writes to the
    // output.
    AnimationPlayable::ProcessAnimation(constant, input, output);
    WriteParameterValues(constant, output);
}

void AnimatorControllerPlayable::WriteParameterValues(const AnimationPlayableEvaluationConstant* constant,
                                                      AnimationPlayableEvaluationOutput* output) const
{
    if (m_Controller == nullptr || !IsInitialized() || constant == nullptr || output == nullptr ||
        output->m_NodeState == nullptr)
        return;
    const kinetra::animation::AnimationSet* animationSet = ControllerAnimationSet(m_Controller);
    // Without the index table there is no mapping from animated values to parameters, so the
    // parameters keep what they have.
    if (animationSet == nullptr || animationSet->m_ParameterBindingIndex == nullptr)
        return;
    // Copies from the animation output into the controller's values, pairing entries through the
    // binding index. The state machines see the result at the next UpdateGraph.
    kinetra::ValueArrayCopy(constant->m_ValueArrayConstant, output->m_NodeState->m_Values,
                            m_Memory.m_ControllerConstant->m_Values.GetOrNull(),
                            m_Memory.m_ControllerMemory->m_Values.GetOrNull(), animationSet->m_ParameterBindingIndex);
}

// Graph visitors.

void AnimatorControllerPlayable::DeallocateResources()
{
    // Dropping the controller frees the memory, the mixer table and the inputs through one path,
    // before the base class releases its own resources.
    if (IsAllocated())
        SetAnimatorController(nullptr);
    AnimationPlayable::DeallocateResources();
}

void AnimatorControllerPlayable::GetAnimationClips(dynamic_array<AnimationClip*>& clips)
{
    if (m_Controller == nullptr || !IsInitialized())
        return;
    // An unassigned clip is added as null, so positions match the controller's clip list. Callers
    // have to expect null entries.
    for (const PPtr<AnimationClip>& clip : m_Controller->GetAnimationClips())
        clips.push_back(clip.GetInstanceID() != 0 ? static_cast<AnimationClip*>(clip) : nullptr);
}

void AnimatorControllerPlayable::CollectAnimatorControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& playables)
{
    playables.push_back(this);
    AnimationPlayable::CollectAnimatorControllerPlayables(playables);
}

void AnimatorControllerPlayable::ClearBindings()
{
    // Runs first so that whatever is bound afterwards meets memory made from the current constant.
    SyncControllerConstant();
    AnimationPlayable::ClearBindings();
}

void AnimatorControllerPlayable::AddObjectUser(UserList& users)
{
    if (m_Controller != nullptr)
        m_Controller->GetUserList().AddUser(users);
    AnimationPlayable::AddObjectUser(users);
}

// Returns the controller object itself, whereas GetAsset of RuntimeAnimatorController gives the
// compiled constant.
Object* AnimatorControllerPlayable::GetAsset() const
{
    return m_Controller;
}

void AnimatorControllerPlayable::Destroy(kinetra::memory::Allocator& allocator)
{
    // Must come before the base call, which ends this playable's life together with the allocator
    // member that the table is freed with.
    FreeMixerTable();
    AnimationPlayable::Destroy(allocator);
}

// The recorder.

void AnimatorControllerPlayable::PrepareForPlayback(kinetra::memory::Allocator& allocator)
{
    // A non-zero size means the memory is already one block, so repeated calls change nothing.
    if (!IsInitialized() || m_Memory.m_ControllerMemorySize != 0)
        return;
    dynamic_array<uint8_t, 16> image(kMemDynamicArray);
    WriteControllerMemoryImage(*m_Memory.m_ControllerMemory, image);
    void* block = allocator.Allocate(image.size(), 16);
    if (block == nullptr)
        return;
    // The image is built in a temporary array and then moved by a plain byte copy, so it must not
    // contain addresses of its own. The old memory is destroyed only after this, so a failed
    // allocation leaves the playable as it was.
    std::memcpy(block, image.data(), image.size());
    kinetra::animation::DestroyControllerMemory(m_Memory.m_ControllerMemory, m_Allocator);
    m_Memory.m_ControllerMemory = static_cast<ControllerMemory*>(block);
    m_Memory.m_ControllerMemorySize = image.size();
}

// Replaces the current memory by a copy of a recorded frame and puts the playable into playback.
// The recorded memory is only read and stays with the caller.
void AnimatorControllerPlayable::SetRecorderData(ControllerMemory* recorded, kinetra::memory::Allocator& allocator)
{
    // A frame recorded from another controller would be read past its arrays: it is not used.
    if (recorded == nullptr || !IsInitialized() ||
        !kinetra::animation::IsControllerMemoryValid(m_Memory.m_ControllerConstant, recorded))
        return;

    // The image is complete before the current memory is overwritten or freed, so the pointer
    // returned by GetRecorderData can itself be passed in.
    dynamic_array<uint8_t, 16> image(kMemDynamicArray);
    WriteControllerMemoryImage(*recorded, image);
    // The existing block is reused when the new image fits. An 800-byte image goes into a
    // 1000-byte block and the size becomes 800, so a following 900-byte image takes the other
    // branch.
    if (m_Memory.m_ControllerMemorySize != 0 && image.size() <= m_Memory.m_ControllerMemorySize)
    {
        std::memcpy(static_cast<void*>(m_Memory.m_ControllerMemory), image.data(), image.size());
    }
    else
    {
        void* block = allocator.Allocate(image.size(), 16);
        if (block == nullptr)
            return;
        std::memcpy(block, image.data(), image.size());
        if (m_Memory.m_ControllerMemorySize != 0)
            allocator.Deallocate(m_Memory.m_ControllerMemory);
        else
            kinetra::animation::DestroyControllerMemory(m_Memory.m_ControllerMemory, m_Allocator);
        m_Memory.m_ControllerMemory = static_cast<ControllerMemory*>(block);
    }
    m_Memory.m_ControllerMemorySize = image.size();
    // Has to follow the copy, because the image brings the flag value of the moment it was
    // recorded.
    m_Memory.m_ControllerMemory->m_InPlayback = true;

    // The state mixers of the recorded frame are built again by the next evaluation.
    for (uint32_t s = 0; s < m_StateMachineMixerCount; ++s)
    {
        const StateMachineMixerSet& set = m_StateMachineMixers[s];
        for (uint32_t k = 0; k < set.count; ++k)
        {
            // The layer's own mixer stays connected and in the table; only what hangs on its ports
            // is destroyed.
            AnimationPlayable* mixer = set.mixers[k];
            if (mixer == nullptr)
                continue;
            if (mixer->GetInputCount() == 2 && mixer->GetInput(1) != nullptr)
                DestroyControllerInputAt(mixer, 1, m_Allocator);
            if (mixer->GetInputCount() > 0 && mixer->GetInput(0) != nullptr)
                DestroyControllerInputAt(mixer, 0, m_Allocator);
        }
    }
}

// Moves the flag from 1 to 2 only. At 0 no frame with a time step has run yet, so that first
// evaluation is still to come and the flag must stay.
void AnimatorControllerPlayable::ClearFirstEvaluationFlag()
{
    if (IsInitialized() && m_Memory.m_ControllerMemory->m_FirstEval == 1)
        m_Memory.m_ControllerMemory->m_FirstEval = 2;
}

// Behaviours.

void AnimatorControllerPlayable::SetupStateMachineBehaviours(Object* sender)
{
    // A filled list ends the call, so calling this twice creates no second set of clones.
    if (m_Controller == nullptr || !m_StateMachineBehaviours.empty() || m_Controller->GetAsset() == nullptr)
        return;
    const StateMachineBehaviourVector& behaviours = m_Controller->GetBehaviours();
    m_StateMachineBehaviours.reserve(behaviours.size());
    m_BehaviourPlayer.SetOwner(sender, this);
    for (const PPtr<DizoDadurized>& entry : behaviours)
    {
        DizoDadurized* behaviour = ControllerBehaviourObject(entry.GetInstanceID());
        if (behaviour == nullptr)
        {
            // The 0 keeps each ID at the index of its controller entry. For a shared behaviour
            // with ID 10, a missing one and a private one, the list becomes 10, 0 and the clone's
            // ID.
            m_StateMachineBehaviours.push_back(0);
            continue;
        }
        // A shared behaviour is used as it is, by the ID of the original. The others are cloned,
        // so playables of the same controller do not write to each other's fields.
        if (behaviour->IsSharedBetweenAnimators())
        {
            m_StateMachineBehaviours.push_back(behaviour->GetInstanceID());
            continue;
        }
        Object* clone = CloneObject(*behaviour);
        DizoDadurized* cloned = dynamic_cast<DizoDadurized*>(clone);
        // A clone of an unexpected type is recorded as 0 too, so the list never names an object
        // that the lookups could not use.
        m_StateMachineBehaviours.push_back(cloned != nullptr ? cloned->GetInstanceID() : 0);
        if (clone != nullptr)
            clone->SetHideFlags(kControllerBehaviourCloneHideFlags);
    }
    if (!m_StateMachineBehaviours.empty())
        __atomic_add_fetch(&s_PlayablesWithBehaviours, 1u, __ATOMIC_RELAXED);
    AnimationPlayable::SetupStateMachineBehaviours(sender);
}

void AnimatorControllerPlayable::CleanupStateMachineBehaviours()
{
    for (int instanceID : m_StateMachineBehaviours)
    {
        DizoDadurized* behaviour = ControllerBehaviourObject(instanceID);
        // Only the clones made by this playable are destroyed. Shared behaviours are the
        // controller's originals and may be in use by other playables.
        if (behaviour == nullptr || behaviour->IsSharedBetweenAnimators())
            continue;
        DestroyObjectHighLevel(behaviour);
    }
    // Tested before the list is cleared, since the count was raised only for a non-empty list.
    if (!m_StateMachineBehaviours.empty())
        __atomic_sub_fetch(&s_PlayablesWithBehaviours, 1u, __ATOMIC_RELAXED);
    m_StateMachineBehaviours.clear_dealloc();
}

// Resolves the IDs afresh on each call, so a behaviour destroyed in the meantime is skipped. The
// first match in the controller's order wins; null means none matched.
Object* AnimatorControllerPlayable::GetBehaviour(MonoClass* klass) const
{
    for (int instanceID : m_StateMachineBehaviours)
    {
        DizoDadurized* behaviour = ControllerBehaviourObject(instanceID);
        if (behaviour != nullptr && scripting_class_is_subclass_of(behaviour->GetClass(), klass))
            return behaviour;
    }
    return nullptr;
}

// Applies the same test as GetBehaviour but keeps all matches, in the controller's order. The
// result is empty when nothing matches or no behaviours were set up.
std::vector<Object*> AnimatorControllerPlayable::GetBehaviours(MonoClass* klass) const
{
    std::vector<Object*> found;
    for (int instanceID : m_StateMachineBehaviours)
    {
        DizoDadurized* behaviour = ControllerBehaviourObject(instanceID);
        if (behaviour != nullptr && scripting_class_is_subclass_of(behaviour->GetClass(), klass))
            found.push_back(behaviour);
    }
    return found;
}
