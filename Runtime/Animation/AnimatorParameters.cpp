// The script-facing parameter, layer and state calls of the Animator: setters
// reach every controller playable of the bound graph, getters and queries the
// first one; the validation texts the script layer asks for; the speed.

#include <cmath>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Animation/kinetra/ValueArray.h"
#include "Runtime/Core/Strings/Format.h"

// Parameters.

template<class T>
GetSetValueResult Animator::SetValueOnAllControllers(int id, const T& value,
                                                     GetSetValueResult (AnimatorControllerPlayable::*setter)(int, const T&))
{
    // A missing graph has its own code, so callers can tell it from a graph that holds no
    // controller playables, for which the result is 0.
    if (m_BoundPlayable == nullptr)
        return kGetSetNoPlayable;
    // m_ControllerPlayables is a cache of the controller playables in the bound graph, so it has
    // to be prepared before each use.
    PrepareAnimatorControllerPlayableCache();
    // The codes of all playables are combined with OR, so a failure in one is not overwritten by a
    // later one. A combination that equals no single failure code gets no text from
    // ParameterWarningText.
    int result = 0;
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        result |= (playable->*setter)(id, value);
    return (GetSetValueResult)result;
}

// The common entry for getters and queries. Null covers both an Animator without a bound graph and
// a graph without controller playables, so callers need just one test.
AnimatorControllerPlayable* Animator::FirstControllerPlayable()
{
    if (m_BoundPlayable == nullptr)
        return nullptr;
    PrepareAnimatorControllerPlayableCache();
    return m_ControllerPlayables.empty() ? nullptr : m_ControllerPlayables[0];
}

GetSetValueResult Animator::SetFloat(int id, float value)
{
    return SetValueOnAllControllers<float>(id, value, &AnimatorControllerPlayable::SetFloat);
}

GetSetValueResult Animator::SetBool(int id, bool value)
{
    return SetValueOnAllControllers<bool>(id, value, &AnimatorControllerPlayable::SetBool);
}

GetSetValueResult Animator::SetInteger(int id, int value)
{
    return SetValueOnAllControllers<int>(id, value, &AnimatorControllerPlayable::SetInteger);
}

// Moves the parameter from its present value towards the given one instead of setting it outright.
// The damped number is computed once and then written to all controller playables through
// SetFloat.
GetSetValueResult Animator::SetFloatDamp(int id, float value, float dampTime, float deltaTime)
{
    if (m_BoundPlayable == nullptr)
        return kGetSetNoPlayable;
    PrepareAnimatorControllerPlayableCache();
    float target = value;
    // With a damp time of zero or less the target stays the given value, so the call acts like a
    // plain SetFloat.
    if (dampTime > 0.0f)
    {
        kinetra::dynamics::ScalDamp damper;
        damper.m_DampTime = dampTime;
        for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
            playable->GetFloat(id, damper.m_Value);
        // The step is taken without its sign, so a deltaTime of -0.02 damps just as 0.02 does.
        damper.Evaluate(value, std::fabs(deltaTime));
        target = damper.m_Value;
    }
    return SetFloat(id, target);
}

// Reaches the first controller playable alone, where SetFloat, SetBool and SetInteger go to all of
// them. ResetTrigger works the same way.
GetSetValueResult Animator::SetTrigger(int id)
{
    if (AnimatorControllerPlayable* first = FirstControllerPlayable())
        return first->SetTrigger(id);
    return kGetSetNoPlayable;
}

GetSetValueResult Animator::ResetTrigger(int id)
{
    if (AnimatorControllerPlayable* first = FirstControllerPlayable())
        return first->ResetTrigger(id);
    return kGetSetNoPlayable;
}

GetSetValueResult Animator::ParameterControlledByCurve(int id)
{
    if (AnimatorControllerPlayable* first = FirstControllerPlayable())
        return first->ParameterControlledByCurve(id);
    return kGetSetNoPlayable;
}

GetSetValueResult Animator::GetFloat(int id, float& value, bool fromSample)
{
    // The output is set before anything can fail, so a caller that ignores the result reads 0 and
    // not an undefined number. GetBool and GetInteger do the same with false and 0.
    value = 0.0f;
    if (fromSample)
        return GetSampledFloat(id, value);
    if (AnimatorControllerPlayable* first = FirstControllerPlayable())
        return first->GetFloat(id, value);
    return kGetSetNoPlayable;
}

// Reads the parameter from the Animator's own sample data instead of asking a playable. It finds
// the parameter's entry by ID, checks its type, and then takes the number from the float array.
GetSetValueResult Animator::GetSampledFloat(int id, float& value)
{
    // The sample data may not exist yet, so it is created on demand; the null tests below still
    // catch the case where that did not succeed.
    if (!IsInitialized())
        CreateObject();
    WriteSpeedToControllerInput();
    const kinetra::animation::ControllerConstant* constant = m_SampleDataSet.m_ControllerConstant;
    const kinetra::animation::ControllerMemory* memory = m_SampleDataSet.m_ControllerMemory;
    if (m_SampleDataSet.m_BindingsDataSet.m_GenericBindingConstant == nullptr || constant == nullptr ||
        memory == nullptr)
        return kGetSetNotInitialized;
    const kinetra::ValueArrayConstant* entries = constant->m_Values.GetOrNull();
    // Scripts pass the ID as a signed int while the table is searched with an unsigned one; the
    // cast keeps the bits, so a negative ID still finds its entry. Without a table the index is
    // -1, which is reported as a missing parameter.
    const int32_t index = entries != nullptr ? kinetra::FindValueIndex(entries, (uint32_t)id) : -1;
    const kinetra::ValueArray* values = memory->m_Values.GetOrNull();
    if (index < 0 || values == nullptr)
        return kGetSetParameterMissing;
    const kinetra::ValueConstant& entry = entries->m_ValueArray[(uint32_t)index];
    // m_Index counts within the float array, not within the list of entries: the entry at position
    // 3 with m_Index 1 reads m_FloatValues[1]. The type has to be tested first, because for
    // another type the index would not refer to this array. An index past the end gives the same
    // code as a wrong type.
    if (entry.m_Type != kinetra::kValueFloat || entry.m_Index >= values->m_FloatCount)
        return kGetSetTypeMismatch;
    value = values->m_FloatValues[entry.m_Index];
    return kGetSetSuccess;
}

GetSetValueResult Animator::GetBool(int id, bool& value)
{
    value = false;
    if (AnimatorControllerPlayable* first = FirstControllerPlayable())
        return first->GetBool(id, value);
    return kGetSetNoPlayable;
}

GetSetValueResult Animator::GetInteger(int id, int& value)
{
    value = 0;
    if (AnimatorControllerPlayable* first = FirstControllerPlayable())
        return first->GetInteger(id, value);
    return kGetSetNoPlayable;
}

bool Animator::HasParameter(int id)
{
    AnimatorControllerPlayable* first = FirstControllerPlayable();
    return first != nullptr && first->HasParameter(id);
}

std::vector<AnimatorControllerParameter> Animator::GetParameters()
{
    if (AnimatorControllerPlayable* first = FirstControllerPlayable())
        return first->GetParameters();
    return std::vector<AnimatorControllerParameter>();
}

// Turns a failure code into the text shown to the user. Success, a missing graph and an
// uninitialized Animator give an empty string, which the two callers take to mean that there is
// nothing to warn about.
std::string Animator::ParameterWarningText(GetSetValueResult result, const std::string& name)
{
    // The switch is on int because SetValueOnAllControllers can combine codes into a value that is
    // not one of the named ones.
    switch ((int)result)
    {
        case kGetSetTypeMismatch: return Format("Parameter type '%s' does not match.", name.c_str());
        case kGetSetParameterMissing: return Format("Parameter '%s' does not exist.", name.c_str());
        case kGetSetControlledByCurve: return Format("Parameter '%s' is controlled by a curve.", name.c_str());
        default: return std::string();
    }
}

// Logs the text and also returns it, so the caller can tell from an empty string that no warning
// was due.
std::string Animator::ValidateParameterString(GetSetValueResult result, const std::string& name) const
{
    std::string text = ParameterWarningText(result, name);
    if (!text.empty())
        WarningStringIfLoggingActive(text.c_str());
    return text;
}

std::string Animator::ValidateParameterID(GetSetValueResult result, int id) const
{
    // The name is not known here, so the number stands in for it: ID 42 gives "Parameter 'Hash 42'
    // does not exist."
    std::string text = ParameterWarningText(result, Format("Hash %d", id));
    if (!text.empty())
        WarningStringIfLoggingActive(text.c_str());
    return text;
}

// Layers.

int Animator::GetLayerCount()
{
    AnimatorControllerPlayable* first = FirstControllerPlayable();
    return first != nullptr ? first->GetLayerCount() : 0;
}

std::string Animator::GetLayerName(int layer)
{
    AnimatorControllerPlayable* first = FirstControllerPlayable();
    return first != nullptr ? first->GetLayerName(layer) : std::string();
}

// Without a controller playable the answer is -1, which cannot be confused with the first layer,
// index 0.
int Animator::GetLayerIndex(const std::string& name)
{
    AnimatorControllerPlayable* first = FirstControllerPlayable();
    return first != nullptr ? first->GetLayerIndex(name) : -1;
}

float Animator::GetLayerWeight(int layer)
{
    AnimatorControllerPlayable* first = FirstControllerPlayable();
    // -1 marks the absence of a controller playable and stays distinct from a layer whose weight
    // is 0.
    return first != nullptr ? first->GetLayerWeight(layer) : -1.0f;
}

// Has no result code, so a call without a bound graph passes silently. Otherwise the weight goes
// to every controller playable, while GetLayerWeight reads it back from the first.
void Animator::SetLayerWeight(int layer, float weight)
{
    if (m_BoundPlayable == nullptr)
        return;
    PrepareAnimatorControllerPlayableCache();
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        playable->SetLayerWeight(layer, weight);
}

// States.

bool Animator::IsInTransition(int layer)
{
    AnimatorControllerPlayable* first = FirstControllerPlayable();
    return first != nullptr && first->IsInTransition(layer);
}

bool Animator::HasState(int layer, int stateID)
{
    AnimatorControllerPlayable* first = FirstControllerPlayable();
    return first != nullptr && first->HasState(layer, stateID);
}

// When there is no controller playable, info is left as it was, so the caller must check the
// result before reading it. The transition and clip queries below follow the same rule.
bool Animator::GetAnimatorStateInfo(int layer, StateInfoIndex which, AnimatorStateInfo& info)
{
    AnimatorControllerPlayable* first = FirstControllerPlayable();
    return first != nullptr && first->GetAnimatorStateInfo(layer, which, info);
}

bool Animator::GetAnimatorTransitionInfo(int layer, AnimatorTransitionInfo& info)
{
    AnimatorControllerPlayable* first = FirstControllerPlayable();
    return first != nullptr && first->GetAnimatorTransitionInfo(layer, info);
}

bool Animator::GetAnimatorClipInfo(int layer, bool current, dynamic_array<AnimatorClipInfo>& clips)
{
    AnimatorControllerPlayable* first = FirstControllerPlayable();
    return first != nullptr && first->GetAnimatorClipInfo(layer, current, clips);
}

std::string Animator::GetAnimatorStateName(int layer, bool current)
{
    AnimatorControllerPlayable* first = FirstControllerPlayable();
    return first != nullptr ? first->GetAnimatorStateName(layer, current) : std::string();
}

// Asks the Animator's own controller playable, not the first one in the graph, so the test is
// HasAnimatorController.
std::string Animator::ResolveHash(int id)
{
    return HasAnimatorController() ? m_ControllerPlayable->ResolveHash(id) : std::string();
}

// Requires the Animator's own controller, but then sends the request to every controller playable
// of the bound graph, so they change state together.
void Animator::GotoState(int layer, int stateID, float normalizedTime, float transitionDuration, float transitionTime)
{
    if (!HasAnimatorController())
        return;
    PrepareAnimatorControllerPlayableCache();
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        playable->GotoState(layer, stateID, normalizedTime, transitionDuration, transitionTime);
}

// Follows the same path as GotoState, with a fixed time in place of the normalized one.
void Animator::GotoStateInFixedTime(int layer, int stateID, float fixedTime, float transitionDuration,
                                    float transitionTime)
{
    if (!HasAnimatorController())
        return;
    PrepareAnimatorControllerPlayableCache();
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        playable->GotoStateInFixedTime(layer, stateID, fixedTime, transitionDuration, transitionTime);
}

// Speed and controller queries.

void Animator::SetSpeed(float speed)
{
    // In offline mode the speed cannot go below zero: -1 becomes 0. Writing the test as a negation
    // also turns a NaN into 0, which a plain comparison with zero would let through.
    if (m_RecorderMode == kRecorderOffline && !(speed > 0.0f))
        speed = 0.0f;
    // Stored before the early returns below, so the speed is kept even when there is no controller
    // or no memory to pass it to yet.
    m_Speed = speed;
    NoteCullingChanged();
    if (m_Controller.GetInstanceID() == 0 || m_ControllerPlayable == nullptr)
        return;
    kinetra::animation::ControllerMemory* memory = m_ControllerPlayable->GetMemory().m_ControllerMemory;
    if (memory == nullptr)
        return;
    // Playback is on only for a negative speed in record mode. At -1 while recording it becomes
    // true, and a later call with 1 sets it to false again.
    memory->m_InPlayback = m_RecorderMode == kRecorderRecord && speed < 0.0f;
    WriteSpeedToControllerInput();
}

// The pointer refers to the array held by the controller playable, so it must not be kept beyond
// that playable's life. Null means no controller, as opposed to an empty array.
const dynamic_array<int>* Animator::GetStateMachineBehaviours() const
{
    return HasAnimatorController() ? &m_ControllerPlayable->GetStateMachineBehaviours() : nullptr;
}

// The class is checked before the static cast, which would not check it itself. An override
// controller gives null here; GetAnimatorOverrideController is the call for that case.
AnimatorController* Animator::GetAnimatorController() const
{
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    if (controller == nullptr || !controller->IsDerivedFrom(ClassTraits_AnimatorController::kClassID))
        return nullptr;
    return static_cast<AnimatorController*>(controller);
}

AnimatorOverrideController* Animator::GetAnimatorOverrideController() const
{
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    if (controller == nullptr || !controller->IsDerivedFrom(ClassTraits_AnimatorOverrideController::kClassID))
        return nullptr;
    return static_cast<AnimatorOverrideController*>(controller);
}

// For an override controller this can be more than a read, since the bindings are built when first
// asked for.
OrvelEngine::Animation::AnimationSetBindings* Animator::GetAnimationSetBindings() const
{
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    return controller != nullptr ? controller->GetAnimationSetBindings() : nullptr;
}

const dynamic_array<AnimationClip*>& Animator::GetAnimationClips()
{
    // An empty list counts as not yet filled, so an Animator without clips runs the setup on every
    // call. The returned reference is to the member and shows later changes to it.
    if (m_AnimationClips.empty())
        SetupAnimationClipsCache();
    return m_AnimationClips;
}

// A bound graph is what the parameter setters require. It may exist without a controller, so this
// test is weaker than ValidateHasAnimatorController.
bool Animator::ValidateHasPlayable() const
{
    return m_BoundPlayable != nullptr;
}

// Matches the condition that GotoState, GotoStateInFixedTime and ResolveHash test before they act.
bool Animator::ValidateHasAnimatorController() const
{
    return HasAnimatorController();
}
