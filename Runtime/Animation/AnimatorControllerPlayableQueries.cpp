// The controller playable's parameters, layers, state and transition queries,
// clip information and state jumps, over the controller constant and memory.

#include "Runtime/Animation/AnimatorControllerPlayable.h"

#include <cmath>
#include <limits>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/kinetra/AnimationSet.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Animation/kinetra/StateMachine.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Animation/kinetra/Crc32.h"

using kinetra::ValueArray;
using kinetra::ValueConstant;
using kinetra::animation::ControllerConstant;
using kinetra::animation::LayerConstant;
using kinetra::statemachine::StateConstant;
using kinetra::statemachine::StateMachineConstant;
using kinetra::statemachine::StateMachineMemory;

namespace
{
// Longest part of a layer name, in chars, that GetLayerIndex hashes.
const size_t kLayerNameHashLength = 127;

/// Whether the controller's clips drive the parameter at that value index through a curve.
bool ParameterDrivenByCurve(RuntimeAnimatorController* controller, int32_t valueIndex)
{
    // Reached only through FindParameter's curve check. A null controller, missing bindings or a
    // missing index table all count as "not driven", so the parameter stays writable.
    if (controller == nullptr)
        return false;
    OrvelEngine::Animation::AnimationSetBindings* bindings = controller->GetAnimationSetBindings();
    const kinetra::animation::AnimationSet* set = bindings != nullptr ? bindings->animationSet : nullptr;
    // The table has one entry per parameter, in the same order as the controller's value list, and
    // -1 marks a parameter that no curve drives. The bound check comes before the read because the
    // set keeps its own parameter count.
    return set != nullptr && set->m_ParameterBindingIndex != nullptr && (uint32_t)valueIndex < set->m_ParameterCount &&
           set->m_ParameterBindingIndex[valueIndex] != -1;
}

/// Where a parameter of type T lives in the values; null when the entry is of another type (bools take triggers).
template<class T>
T* ControllerParameterSlot(ValueArray* values, const ValueConstant& entry);

// m_Index counts within the float array alone, not across all parameters: a float entry with
// m_Index 2 needs m_FloatCount to be at least 3. Testing the type first is what keeps an int
// entry's index from addressing a float.
template<>
float* ControllerParameterSlot<float>(ValueArray* values, const ValueConstant& entry)
{
    return values != nullptr && entry.m_Type == kinetra::kValueFloat && entry.m_Index < values->m_FloatCount
        ? &values->m_FloatValues[entry.m_Index] : nullptr;
}

// Same contract as the float version, but against the int array. Callers turn the null result into
// kGetSetTypeMismatch, so an index out of range is reported the same way as a wrong type.
template<>
int32_t* ControllerParameterSlot<int32_t>(ValueArray* values, const ValueConstant& entry)
{
    return values != nullptr && entry.m_Type == kinetra::kValueInt && entry.m_Index < values->m_IntCount
        ? &values->m_IntValues[entry.m_Index] : nullptr;
}

template<>
bool* ControllerParameterSlot<bool>(ValueArray* values, const ValueConstant& entry)
{
    // Triggers are stored in the bool array beside plain bools, so SetBool works on a trigger and
    // SetTrigger on a bool.
    const bool isBool = entry.m_Type == kinetra::kValueBool || entry.m_Type == kinetra::kValueTrigger;
    return values != nullptr && isBool && entry.m_Index < values->m_BoolCount ? &values->m_BoolValues[entry.m_Index]
                                                                             : nullptr;
}

// Shared bounds check for state lookups. The index is unsigned, so a "no state" value of -1
// arrives as 4294967295 and yields null, as does an empty slot in the array.
const StateConstant* QueriedState(const StateMachineConstant* machine, uint32_t index)
{
    return index < machine->m_StateConstantCount ? machine->m_StateConstantArray[index].GetOrNull() : nullptr;
}
}

// Parameters.

GetSetValueResult AnimatorControllerPlayable::FindParameter(int id, bool checkCurve, const ValueConstant** entry) const
{
    // The order of checks decides which failure is reported: not initialized, then missing, then
    // curve driven. A type mismatch is found later by the callers, so it never hides one of these.
    // The entry pointer is written only on success.
    if (!IsInitialized())
        return kGetSetNotInitialized;
    const kinetra::ValueArrayConstant* parameters = m_Memory.m_ControllerConstant->m_Values.GetOrNull();
    // The public id is a signed int while the stored IDs are unsigned, so the cast keeps the bit
    // pattern: id -1 looks up 0xFFFFFFFF.
    const int32_t index = kinetra::FindValueIndex(parameters, (uint32_t)id);
    if (index < 0)
        return kGetSetParameterMissing;
    // Only writers and ParameterControlledByCurve ask for this check; plain reads pass false and
    // so can read a parameter that a curve drives.
    if (checkCurve && ParameterDrivenByCurve(m_Controller, index))
        return kGetSetControlledByCurve;
    *entry = &parameters->m_ValueArray[(uint32_t)index];
    return kGetSetSuccess;
}

// Resolves the ID to an entry in the constant, then writes the live value in the controller
// memory. The constant and its default values are left untouched. On any failure nothing is
// written and the result code says why; no warning is logged here.
template<class T>
GetSetValueResult AnimatorControllerPlayable::SetParameter(int id, const T& value)
{
    const ValueConstant* entry = nullptr;
    const GetSetValueResult result = FindParameter(id, true, &entry);
    if (result != kGetSetSuccess)
        return result;
    // The constant says where the value lives and the memory holds it, so both are needed to reach
    // the slot.
    T* slot = ControllerParameterSlot<T>(m_Memory.m_ControllerMemory->m_Values.GetOrNull(), *entry);
    if (slot == nullptr)
        return kGetSetTypeMismatch;
    *slot = value;
    return kGetSetSuccess;
}

// The reading twin of SetParameter. It skips the curve check, so a driven parameter returns its
// current value instead of an error.
template<class T>
GetSetValueResult AnimatorControllerPlayable::GetParameter(int id, T& value) const
{
    // Set before any check can return, so the caller gets 0, 0.0 or false on failure, not an
    // uninitialized value.
    value = T();
    const ValueConstant* entry = nullptr;
    const GetSetValueResult result = FindParameter(id, false, &entry);
    if (result != kGetSetSuccess)
        return result;
    const T* slot = ControllerParameterSlot<T>(m_Memory.m_ControllerMemory->m_Values.GetOrNull(), *entry);
    if (slot == nullptr)
        return kGetSetTypeMismatch;
    value = *slot;
    return kGetSetSuccess;
}

GetSetValueResult AnimatorControllerPlayable::SetFloat(int id, const float& value)
{
    return SetParameter(id, value);
}

// The template argument is spelled out to select the int32_t slot; a float parameter is refused
// with kGetSetTypeMismatch, not converted.
GetSetValueResult AnimatorControllerPlayable::SetInteger(int id, const int& value)
{
    return SetParameter<int32_t>(id, value);
}

GetSetValueResult AnimatorControllerPlayable::SetBool(int id, const bool& value)
{
    return SetParameter(id, value);
}

// Raising a trigger is just storing true in its bool slot, so a second call before the trigger is
// cleared has no further effect.
GetSetValueResult AnimatorControllerPlayable::SetTrigger(int id)
{
    return SetParameter(id, true);
}

// Stores false in the same slot that SetTrigger sets, with the same checks: a curve-driven
// parameter is refused here too.
GetSetValueResult AnimatorControllerPlayable::ResetTrigger(int id)
{
    return SetParameter(id, false);
}

GetSetValueResult AnimatorControllerPlayable::GetFloat(int id, float& value)
{
    return GetParameter(id, value);
}

GetSetValueResult AnimatorControllerPlayable::GetInteger(int id, int& value)
{
    return GetParameter<int32_t>(id, value);
}

GetSetValueResult AnimatorControllerPlayable::GetBool(int id, bool& value)
{
    return GetParameter(id, value);
}

// Also false while the playable is not initialized, so false alone does not prove that the
// controller lacks the parameter.
bool AnimatorControllerPlayable::HasParameter(int id) const
{
    const ValueConstant* entry = nullptr;
    return FindParameter(id, false, &entry) == kGetSetSuccess;
}

// Returns a result code, not a yes or no: kGetSetControlledByCurve means driven, kGetSetSuccess
// means the parameter exists and is free to be set, and the other codes report a failed lookup.
GetSetValueResult AnimatorControllerPlayable::ParameterControlledByCurve(int id) const
{
    const ValueConstant* entry = nullptr;
    return FindParameter(id, true, &entry);
}

// Builds a fresh list in the order of the constant's entries. The values reported are the
// controller's defaults, so earlier SetFloat or SetBool calls do not show up here.
std::vector<AnimatorControllerParameter> AnimatorControllerPlayable::GetParameters() const
{
    std::vector<AnimatorControllerParameter> parameters;
    if (!IsInitialized())
        return parameters;
    const ControllerConstant* constant = m_Memory.m_ControllerConstant;
    const kinetra::ValueArrayConstant* entries = constant->m_Values.GetOrNull();
    const ValueArray* defaults = constant->m_DefaultValues.GetOrNull();
    const uint32_t count = entries != nullptr ? entries->m_Count : 0;
    parameters.resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const ValueConstant& entry = entries->m_ValueArray[i];
        AnimatorControllerParameter& parameter = parameters[i];
        if (m_Controller != nullptr)
            parameter.m_Name = m_Controller->StringFromID(entry.m_ID);
        // A plain cast, so the numbers of AnimatorControllerParameterType have to stay equal to
        // the kinetra value types.
        parameter.m_Type = (AnimatorControllerParameterType)entry.m_Type;
        if (defaults == nullptr)
            continue;
        // Only the default field that matches the type is filled, and the others keep what the
        // constructor gave them. A trigger matches none of the three branches, so no default is
        // copied for it.
        if (entry.m_Type == kinetra::kValueFloat && entry.m_Index < defaults->m_FloatCount)
            parameter.m_DefaultFloat = defaults->m_FloatValues[entry.m_Index];
        else if (entry.m_Type == kinetra::kValueInt && entry.m_Index < defaults->m_IntCount)
            parameter.m_DefaultInt = defaults->m_IntValues[entry.m_Index];
        else if (entry.m_Type == kinetra::kValueBool && entry.m_Index < defaults->m_BoolCount)
            parameter.m_DefaultBool = defaults->m_BoolValues[entry.m_Index];
    }
    return parameters;
}

// Turns a hash back into its text through the controller's string table; without a controller the
// result is an empty string.
std::string AnimatorControllerPlayable::ResolveHash(int id) const
{
    return m_Controller != nullptr ? std::string(m_Controller->StringFromID((unsigned int)id).c_str()) : std::string();
}

// Passes the controller's instance ID along with the message so that the log entry refers to that
// object, or 0 when there is no controller.
void AnimatorControllerPlayable::LogControllerWarning(const std::string& text) const
{
    DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, kLogModeWarning,
                      m_Controller != nullptr ? m_Controller->GetInstanceID() : 0);
}

// Turns a result code from the getters and setters into warnings. The codes are tested as bits, so
// new ones must not share bits with these four. A success code is expected to match no test and
// log nothing.
void AnimatorControllerPlayable::ValidateParameterString(GetSetValueResult result, const std::string& name) const
{
    if (result & kGetSetTypeMismatch)
        LogControllerWarning(Format("Parameter type '%s' does not match.", name.c_str()));
    if (result & kGetSetParameterMissing)
        LogControllerWarning(Format("Parameter '%s' does not exist.", name.c_str()));
    if (result & kGetSetNotInitialized)
        LogControllerWarning("Animator has not been initialized.");
    if (result & kGetSetControlledByCurve)
        LogControllerWarning(Format("Parameter '%s' is controlled by a curve.", name.c_str()));
}

void AnimatorControllerPlayable::ValidateParameterID(GetSetValueResult result, int id) const
{
    // With only a hash at hand, the hash takes the place of the name: id 42 gives "Parameter 'Hash
    // 42' does not exist."
    ValidateParameterString(result, Format("Hash %d", id));
}

// Layers.

bool AnimatorControllerPlayable::ValidateLayerIndex(int index) const
{
    // Fails silently before initialization, while a bad index on a live controller is logged.
    // Callers that must not warn at startup rely on this difference.
    if (!IsInitialized())
        return false;
    // The sign is tested before the cast. With 3 layers, indices 0 to 2 pass, while 3 and -1 are
    // logged and refused.
    if (index >= 0 && (uint32_t)index < m_Memory.m_ControllerConstant->m_LayerCount)
        return true;
    LogControllerWarning(Format("Invalid Layer Index '%d'", index));
    return false;
}

int AnimatorControllerPlayable::GetLayerCount() const
{
    // Reporting 0 layers before initialization makes a loop over the layers simply do nothing.
    return IsInitialized() ? (int)m_Memory.m_ControllerConstant->m_LayerCount : 0;
}

std::string AnimatorControllerPlayable::GetLayerName(int index) const
{
    if (!ValidateLayerIndex(index) || m_Controller == nullptr)
        return std::string();
    // A layer stores its name as a hash in m_Binding, and the controller's string table supplies
    // the text.
    const LayerConstant* layer = m_Memory.m_ControllerConstant->m_LayerArray[(uint32_t)index].GetOrNull();
    return layer != nullptr ? std::string(m_Controller->StringFromID(layer->m_Binding).c_str()) : std::string();
}

// Finds a layer by comparing name hashes, not text. Returns the first match, or -1 when there is
// none or the playable is not initialized; neither case logs a warning.
int AnimatorControllerPlayable::GetLayerIndex(const std::string& name) const
{
    if (!IsInitialized())
        return -1;
    // A name of 200 chars is looked up by its first 127, so the hashes stored in m_Binding have to
    // be made from names cut at the same length.
    const std::string hashed = name.substr(0, kLayerNameHashLength);
    const uint32_t id = kinetra::processCRC32(hashed.c_str());
    const ControllerConstant* constant = m_Memory.m_ControllerConstant;
    for (uint32_t l = 0; l < constant->m_LayerCount; ++l)
    {
        const LayerConstant* layer = constant->m_LayerArray[l].GetOrNull();
        if (layer != nullptr && layer->m_Binding == id)
            return (int)l;
    }
    return -1;
}

float AnimatorControllerPlayable::GetLayerWeight(int index) const
{
    // Without a valid layer, index 0 still reports full weight and every other index reports none,
    // so the base layer reads as active before initialization.
    if (!ValidateLayerIndex(index))
        return index == 0 ? 1.0f : 0.0f;
    return m_Memory.m_ControllerMemory->m_LayerWeights[(uint32_t)index];
}

// The weight is stored exactly as given, with no clamping to 0..1. An invalid index is ignored,
// apart from the warning that ValidateLayerIndex may log.
void AnimatorControllerPlayable::SetLayerWeight(int index, float weight)
{
    if (ValidateLayerIndex(index))
        m_Memory.m_ControllerMemory->m_LayerWeights[(uint32_t)index] = weight;
}

// States and transitions.

const StateMachineConstant* AnimatorControllerPlayable::GetStateMachineConstant(int layer) const
{
    if (!ValidateLayerIndex(layer))
        return nullptr;
    const ControllerConstant* constant = m_Memory.m_ControllerConstant;
    const LayerConstant* layerConstant = constant->m_LayerArray[(uint32_t)layer].GetOrNull();
    // A layer refers to its state machine by index, and two layers with the same
    // m_StateMachineIndex get the same machine. The check also turns away a layer that has no
    // machine, whose index is 0xFFFFFFFF.
    if (layerConstant == nullptr || layerConstant->m_StateMachineIndex >= constant->m_StateMachineCount)
        return nullptr;
    return constant->m_StateMachineArray[layerConstant->m_StateMachineIndex].GetOrNull();
}

// The runtime counterpart of GetStateMachineConstant, using the same layer-to-machine index but
// bounded by the memory's own count. Callers that use both must test both for null. The memory
// comes back writable even though the method is const, and WriteGotoStateRequest depends on that.
StateMachineMemory* AnimatorControllerPlayable::GetStateMachineMemory(int layer) const
{
    if (!ValidateLayerIndex(layer))
        return nullptr;
    const LayerConstant* layerConstant = m_Memory.m_ControllerConstant->m_LayerArray[(uint32_t)layer].GetOrNull();
    kinetra::animation::ControllerMemory* memory = m_Memory.m_ControllerMemory;
    if (layerConstant == nullptr || layerConstant->m_StateMachineIndex >= memory->m_StateMachineCount)
        return nullptr;
    return memory->m_StateMachineMemory[layerConstant->m_StateMachineIndex].GetOrNull();
}

bool AnimatorControllerPlayable::IsInTransition(int layer) const
{
    const StateMachineMemory* memory = GetStateMachineMemory(layer);
    return memory != nullptr && memory->m_InTransition;
}

// Does none of the checks that IsInTransition does. The caller must already know that the playable
// is initialized, that the layer index is in range and that the layer has a state machine with
// memory; otherwise this dereferences null or reads out of bounds.
bool AnimatorControllerPlayable::IsInTransitionInternal(int layer) const
{
    const LayerConstant* layerConstant = m_Memory.m_ControllerConstant->m_LayerArray[(uint32_t)layer].GetOrNull();
    return m_Memory.m_ControllerMemory->m_StateMachineMemory[layerConstant->m_StateMachineIndex]->m_InTransition;
}

bool AnimatorControllerPlayable::GetAnimatorStateInfo(int layer, StateInfoIndex which, AnimatorStateInfo& info) const
{
    const StateMachineMemory* memory = GetStateMachineMemory(layer);
    if (memory == nullptr)
        return false;
    int index;
    switch (which)
    {
        case kCurrentState: index = (int)memory->m_CurrentStateIndex; break;
        // The next state is only meaningful during a transition. Outside one, -1 makes the lookup
        // fail, so the caller gets false instead of details of a stale state.
        case kNextState: index = memory->m_InTransition ? (int)memory->m_NextStateIndex : -1; break;
        default: index = (int)memory->m_ExitStateIndex; break;
    }
    return GetAnimatorStateInfoFromStateIndex(layer, index, info);
}

bool AnimatorControllerPlayable::GetAnimatorStateInfoFromStateIndex(int layer, int stateIndex,
                                                                   AnimatorStateInfo& info) const
{
    const StateMachineConstant* machine = GetStateMachineConstant(layer);
    const StateMachineMemory* memory = GetStateMachineMemory(layer);
    if (machine == nullptr || memory == nullptr)
        return false;
    // Unsigned, so that the -1 of "no next state" fails.
    const StateConstant* state = QueriedState(machine, (uint32_t)stateIndex);
    if (state == nullptr)
        return false;
    const uint32_t index = (uint32_t)stateIndex;
    info.nameHash = (int)state->m_NameID;
    info.pathHash = (int)state->m_PathID;
    info.fullPathHash = (int)state->m_FullPathID;
    info.speed = state->m_Speed;
    info.tagHash = (int)state->m_TagID;
    info.loop = state->m_Loop ? 1 : 0;
    // Timing is kept per role (current, next, exit) and not per state, so the index is matched
    // against the roles to pick the right set of fields.
    if (index == memory->m_CurrentStateIndex)
    {
        info.normalizedTime = memory->m_CurrentStatePreviousTime;
        info.length = memory->m_CurrentStateDuration;
        info.speedMultiplier = memory->m_CurrentStateSpeedModifier;
    }
    else if (index == memory->m_NextStateIndex)
    {
        info.normalizedTime = memory->m_NextStatePreviousTime;
        info.length = memory->m_NextStateDuration;
        info.speedMultiplier = memory->m_NextStateSpeedModifier;
    }
    else
    {
        // A state that is neither current nor next is treated as the exited one: it is reported as
        // played to its end, with the exit state's length and speed.
        info.normalizedTime = 1.0f;
        info.length = memory->m_ExitStateDuration;
        info.speedMultiplier = memory->m_ExitStateSpeedModifier;
    }
    return true;
}

// Returns false, leaving info untouched, when the layer has no running transition.
bool AnimatorControllerPlayable::GetAnimatorTransitionInfo(int layer, AnimatorTransitionInfo& info) const
{
    const StateMachineConstant* machine = GetStateMachineConstant(layer);
    const StateMachineMemory* memory = GetStateMachineMemory(layer);
    if (machine == nullptr || memory == nullptr || !memory->m_InTransition)
        return false;
    if (const kinetra::statemachine::TransitionConstant* transition =
            kinetra::statemachine::GetTransitionConstant(machine, memory))
    {
        info.fullPathHash = (int)transition->m_FullPathID;
        info.userNameHash = (int)transition->m_UserID;
        info.nameHash = (int)transition->m_ID;
        info.anyState = kinetra::statemachine::IsCurrentTransitionAnyState(memory);
        info.transitionType = (int)memory->m_TransitionType;
    }
    else
    {
        // A transition started by a state jump has no constant.
        info.fullPathHash = 0;
        info.userNameHash = 0;
        info.nameHash = 0;
        info.anyState = true;
        info.transitionType = 0;
    }
    // Progress comes from the memory, so it is valid for both kinds of transition.
    info.normalizedTime = memory->m_TransitionTime;
    return true;
}

bool AnimatorControllerPlayable::HasState(int layer, int stateID) const
{
    const StateMachineConstant* machine = GetStateMachineConstant(layer);
    // Searches only the given layer's machine. An invalid layer also returns false, after a
    // warning if the playable is initialized.
    return machine != nullptr && kinetra::statemachine::GetStateIndex(machine, (uint32_t)stateID) !=
                                     kinetra::statemachine::kStateNone;
}

std::string AnimatorControllerPlayable::GetAnimatorStateName(int layer, bool current) const
{
    const StateMachineConstant* machine = GetStateMachineConstant(layer);
    const StateMachineMemory* memory = GetStateMachineMemory(layer);
    if (machine == nullptr || memory == nullptr || m_Controller == nullptr)
        return std::string();
    const StateConstant* state = nullptr;
    // Asking for the next state outside a transition leaves the state null, which gives an empty
    // name.
    if (current)
        state = QueriedState(machine, memory->m_CurrentStateIndex);
    else if (memory->m_InTransition)
        state = QueriedState(machine, memory->m_NextStateIndex);
    // The text comes from the path ID, so this is the state's path and not its short name.
    return state != nullptr ? std::string(m_Controller->StringFromID(state->m_PathID).c_str()) : std::string();
}

// Appends to clips without clearing it, so a caller can gather several layers in one array.
// Returning true with nothing added is possible, for example when all the inputs have weight 0.
bool AnimatorControllerPlayable::GetAnimatorClipInfo(int layer, bool current, dynamic_array<AnimatorClipInfo>& clips) const
{
    if (!ValidateLayerIndex(layer))
        return false;
    const LayerConstant* layerConstant = m_Memory.m_ControllerConstant->m_LayerArray[(uint32_t)layer].GetOrNull();
    // The mixer table is indexed by state machine, then by the layer's motion set. Both indices
    // are checked here, before GetStateMachineMixer is asked for the layer's mixer.
    if (layerConstant == nullptr || layerConstant->m_StateMachineIndex >= m_StateMachineMixerCount ||
        layerConstant->m_StateMachineMotionSetIndex >= m_StateMachineMixers[layerConstant->m_StateMachineIndex].count)
        return false;
    const AnimationPlayable* mixer = GetStateMachineMixer(layer);
    if (mixer == nullptr)
        return false;
    const float w = mixer->GetInputWeight(0);
    const kinetra::statemachine::StateMachineOutput* output =
        m_Memory.m_ControllerWorkspace->m_StateMachineOutput[layerConstant->m_StateMachineIndex];
    const bool exiting = (output->m_CurrentMessage & kinetra::statemachine::kOnStateExit) != 0;
    // Input 0 of the layer mixer holds the current state and input 1 the next one. Once the
    // machine has sent its exit message, the current state is read from input 1 as well.
    const int port = current && !exiting ? 0 : 1;
    // The two ports share a weight of 1, so only input 0 is read. With w = 0.75, the next state's
    // port gets 0.25, and a clip weighing 0.5 inside it is reported as 0.125.
    const float portWeight = port == 0 ? w : 1.0f - w;
    const AnimationPlayable* stateMixer = mixer->GetInput((uint32_t)port);
    if (stateMixer == nullptr)
        return false;
    clips.reserve(clips.size() + stateMixer->GetInputCount());
    for (uint32_t i = 0; i < stateMixer->GetInputCount(); ++i)
    {
        const AnimationPlayable* input = stateMixer->GetInput(i);
        // Inputs whose asset is not an AnimationClip give null from the cast and are skipped
        // below, together with clips that have no weight.
        AnimationClip* clip = input != nullptr ? dynamic_cast<AnimationClip*>(input->GetAsset()) : nullptr;
        const float weight = stateMixer->GetInputWeight((int)i);
        if (clip == nullptr || weight == 0.0f)
            continue;
        AnimatorClipInfo info;
        info.clipInstanceID = clip->GetInstanceID();
        info.weight = weight * portWeight;
        clips.push_back(info);
    }
    return true;
}

// State jumps.

bool AnimatorControllerPlayable::ValidateGoToState(int& layer, int& stateID) const
{
    if (!IsInitialized())
        return false;
    const ControllerConstant* constant = m_Memory.m_ControllerConstant;
    if (layer == -1)
    {
        // No state and no layer were named, so the request goes to the base layer.
        if (stateID == 0)
        {
            layer = 0;
        }
        else
        {
            int stateIndex = -1;
            // Looks through the controller for the layer that owns the state. A failed search does
            // not return here; the layer check below decides on whatever index is left.
            if (!GetLayerAndStateIndex(constant, (unsigned int)stateID, &layer, &stateIndex))
                LogControllerWarning("Animator.GotoState: State could not be found");
        }
    }
    if (!ValidateLayerIndex(layer))
        return false;
    const LayerConstant* layerConstant = constant->m_LayerArray[(uint32_t)layer].GetOrNull();
    // A layer with no state machine is refused without a warning, unlike an index that is merely
    // out of range, which is logged below.
    if (layerConstant == nullptr || layerConstant->m_StateMachineIndex == 0xFFFFFFFFu)
        return false;
    if (layerConstant->m_StateMachineIndex >= constant->m_StateMachineCount)
    {
        LogControllerWarning("Animator.GotoState: Cannot find statemachine");
        return false;
    }
    // A nonzero motion set marks a layer that follows another layer's state machine, so a jump has
    // to be requested on the layer with motion set 0.
    if (layerConstant->m_StateMachineMotionSetIndex != 0)
    {
        LogControllerWarning("Calling Animator.GotoState on Synchronize layer");
        return false;
    }
    return true;
}

// Only records the request; no state changes here. The slot is per layer, so a second request
// before the first is consumed overwrites it. A null result means that nothing was written.
kinetra::statemachine::GotoStateInfo* AnimatorControllerPlayable::WriteGotoStateRequest(
    int layer, int stateID, float normalizedTime, float transitionDuration, float transitionTime)
{
    StateMachineMemory* memory = GetStateMachineMemory(layer);
    if (memory == nullptr || (uint32_t)layer >= m_Memory.m_ControllerInput->m_LayerCount)
        return nullptr;
    // The flag lives in the state machine memory while the details go to the controller input, so
    // both have to be written for one request.
    memory->m_ActiveGotoState = true;
    kinetra::statemachine::GotoStateInfo& request = m_Memory.m_ControllerInput->m_GotoStateInfos[layer];
    request.m_StateID = (uint32_t)stateID;
    request.m_NormalizedTime = normalizedTime;
    request.m_TransitionDuration = transitionDuration;
    request.m_TransitionTime = transitionTime;
    return &request;
}

void AnimatorControllerPlayable::GotoState(int layer, int stateID, float normalizedTime, float transitionDuration,
                                           float transitionTime)
{
    if (!ValidateGoToState(layer, stateID))
        return;
    // Negative infinity means that the caller gave no start time. A jump to the state already
    // playing is then dropped so it keeps running, while an explicit 0 restarts it.
    if (normalizedTime == -std::numeric_limits<float>::infinity())
    {
        AnimatorStateInfo info = {};
        // The caller may have hashed the full path, the path or the short name, so all three are
        // compared.
        if (GetAnimatorStateInfo(layer, kCurrentState, info) &&
            (stateID == info.fullPathHash || stateID == info.pathHash || stateID == info.nameHash))
            return;
        // The marker must not reach the request, where it would be taken as a real time.
        normalizedTime = 0.0f;
    }
    WriteGotoStateRequest(layer, stateID, normalizedTime, transitionDuration, transitionTime);
}

// Like GotoState, but with times in seconds. It has no shortcut for the state already playing, so
// leaving out the time restarts that state from 0.
void AnimatorControllerPlayable::GotoStateInFixedTime(int layer, int stateID, float fixedTime, float transitionDuration,
                                                      float transitionTime)
{
    if (!ValidateGoToState(layer, stateID))
        return;
    if (kinetra::statemachine::GotoStateInfo* request =
            WriteGotoStateRequest(layer, stateID, 0.0f, transitionDuration, transitionTime))
    {
        // The normalized time was written as 0 above; the real start is given here in seconds, and
        // m_FixedDuration marks the transition duration as being in seconds too.
        request->m_TimeInSeconds = fixedTime == -std::numeric_limits<float>::infinity() ? 0.0f : fixedTime;
        request->m_FixedDuration = true;
    }
}
