// The Animator's internal calls: each checks the script receiver, takes the
// Animator behind it, calls one of its operations and marshals the result.
// Parameters named by a string are hashed straight from the managed string;
// the name is converted only when the Animator refused the access.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <mono/metadata/object.h>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorControllerParameter.h"
#include "Runtime/Animation/AnimatorInfo.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ScriptingBindings/Animation/AnimatorBindings.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Objects/Transform.h"

namespace
{
/// The Animator behind a wrapper, re-read on every call: a null wrapper or a
/// destroyed Animator raises System.NullReferenceException.
Animator& Self(MonoObject* self)
{
    // GetReference is used for the receiver, which must exist. Arguments such as a controller or
    // an avatar go through GetPtr further down, where a pointer is passed on instead.
    return ReadOnlyScriptingObjectOfType<Animator>(self).GetReference();
}

/// A bool argument as it crossed: one byte, any non-zero value true.
bool Flag(uint8_t value)
{
    return value != 0;
}

/// Hands a refused parameter access to the Animator's validation, under the
/// UTF-8 name; the Animator is looked up again, it may be gone by now.
void ValidateAnimatorParameterName(MonoObject* self, GetSetValueResult result, MonoString* name)
{
    // The Animator is resolved before the name is converted, so if it has gone, the call raises
    // without building a UTF-8 string for nothing.
    Animator& animator = Self(self);
    animator.ValidateParameterString(result, ICallString(name).AsUTF8());
}

// The counterpart for calls made by hash. There is no name to report, so the Animator gets the
// number the script passed and has to identify the parameter by that.
void ValidateAnimatorParameterHash(MonoObject* self, GetSetValueResult result, int id)
{
    Self(self).ValidateParameterID(result, id);
}

int AnimatorNameHash(MonoString* name)
{
    // The cast keeps the bits and changes the reading: a checksum of 4294967295 becomes -1.
    // Negative hashes are therefore normal and must not be taken for errors. The calls by name and
    // StringToHash both hash here, so they agree on the value.
    return (int)Animator::ScriptingStringToCRC32(name);
}

// Family 6, the static calls (no receiver).

MonoObject* AnimatorClipInfo_CUSTOM_ClipInstanceToScriptingObject(int instanceID)
{
    // Instance ID 0 stands for no object, so a clip record without a clip gives null and no lookup
    // takes place.
    if (instanceID == 0)
        return nullptr;
    // The record carries just an instance ID, so the base type Object is enough here; the ID is
    // what leads Wrap to the clip.
    PPtr<Object> clip;
    clip.SetInstanceID(instanceID);
    return Wrap(clip);
}

// Lets a script hash a name once and then use the calls that take an ID. The result equals what
// the calls by name compute on each use, so both reach the same parameter.
int Animator_CUSTOM_StringToHash(MonoString* name)
{
    return AnimatorNameHash(name);
}

// Family 1, properties and plain operations.

bool Animator_Get_Custom_PropIsOptimizable(MonoObject* self)
{
    return Self(self).IsOptimizable();
}

bool Animator_Get_Custom_PropIsHuman(MonoObject* self)
{
    return Self(self).IsHuman();
}

bool Animator_Get_Custom_PropHasRootMotion(MonoObject* self)
{
    return Self(self).HasRootMotion();
}

bool Animator_Get_Custom_PropIsRootPositionOrRotationControlledByCurves(MonoObject* self)
{
    // The Animator answers for translation or rotation together, so a true result doesn't tell the
    // script which of the two the curves drive.
    return Self(self).IsRootTranslationOrRotationControllerByCurves();
}

float Animator_Get_Custom_PropHumanScale(MonoObject* self)
{
    return Self(self).GetHumanScale();
}

bool Animator_Get_Custom_PropIsInitialized(MonoObject* self)
{
    return Self(self).IsInitialized();
}

bool Animator_Get_Custom_PropApplyRootMotion(MonoObject* self)
{
    return Self(self).GetApplyRootMotion();
}

void Animator_Set_Custom_PropApplyRootMotion(MonoObject* self, uint8_t value)
{
    // The byte goes through Flag before it reaches the Animator, as in the other bool setters
    // here, so a value such as 2 arrives as plain true.
    Self(self).SetApplyRootMotion(Flag(value));
}

bool Animator_Get_Custom_PropLinearVelocityBlending(MonoObject* self)
{
    return Self(self).GetLinearVelocityBlending();
}

void Animator_Set_Custom_PropLinearVelocityBlending(MonoObject* self, uint8_t value)
{
    Self(self).SetLinearVelocityBlending(Flag(value));
}

int Animator_Get_Custom_PropUpdateMode(MonoObject* self)
{
    return (int)Self(self).GetUpdateMode();
}

void Animator_Set_Custom_PropUpdateMode(MonoObject* self, int mode)
{
    // The number is cast to the enumeration without a range check, so a script can pass a value
    // that has no enumerator. SetUpdateMode must cope with that, and code that switches on the
    // mode shouldn't assume a known case.
    Self(self).SetUpdateMode((Animator::UpdateMode)mode);
}

bool Animator_Get_Custom_PropHasTransformHierarchy(MonoObject* self)
{
    return Self(self).GetHasTransformHierarchy();
}

bool Animator_Get_Custom_PropAllowConstantClipSamplingOptimization(MonoObject* self)
{
    return Self(self).GetAllowConstantClipSamplingOptimization();
}

void Animator_Set_Custom_PropAllowConstantClipSamplingOptimization(MonoObject* self, uint8_t value)
{
    Self(self).SetAllowConstantClipSamplingOptimization(Flag(value));
}

float Animator_Get_Custom_PropGravityWeight(MonoObject* self)
{
    return Self(self).GetGravityWeight();
}

bool Animator_Get_Custom_PropStabilizeFeet(MonoObject* self)
{
    return Self(self).GetStabilizeFeet();
}

void Animator_Set_Custom_PropStabilizeFeet(MonoObject* self, uint8_t value)
{
    Self(self).SetStabilizeFeet(Flag(value));
}

int Animator_Get_Custom_PropLayerCount(MonoObject* self)
{
    return Self(self).GetLayerCount();
}

float Animator_Get_Custom_PropFeetPivotActive(MonoObject* self)
{
    return Self(self).GetFeetPivotActive();
}

void Animator_Set_Custom_PropFeetPivotActive(MonoObject* self, float value)
{
    Self(self).SetFeetPivotActive(value);
}

float Animator_Get_Custom_PropPivotWeight(MonoObject* self)
{
    return Self(self).GetPivotWeight();
}

void Animator_CUSTOM_InterruptMatchTarget(MonoObject* self, uint8_t completeMatch)
{
    Self(self).InterruptMatchTarget(Flag(completeMatch));
}

bool Animator_Get_Custom_PropIsMatchingTarget(MonoObject* self)
{
    return Self(self).IsMatchingTarget();
}

float Animator_Get_Custom_PropSpeed(MonoObject* self)
{
    return Self(self).GetSpeed();
}

void Animator_Set_Custom_PropSpeed(MonoObject* self, float speed)
{
    Self(self).SetSpeed(speed);
}

void Animator_CUSTOM_SetTarget(MonoObject* self, int target, float targetNormalizedTime)
{
    Self(self).SetTarget(target, targetNormalizedTime);
}

int Animator_Get_Custom_PropCullingMode(MonoObject* self)
{
    return (int)Self(self).GetCullingMode();
}

void Animator_Set_Custom_PropCullingMode(MonoObject* self, int mode)
{
    // Unchecked like the update mode: the cast accepts any int, so the Animator may see a culling
    // mode outside its named values.
    Self(self).SetCullingMode((Animator::CullingMode)mode);
}

void Animator_CUSTOM_StartPlayback(MonoObject* self)
{
    Self(self).StartPlayback();
}

void Animator_CUSTOM_StopPlayback(MonoObject* self)
{
    Self(self).StopPlayback();
}

float Animator_Get_Custom_PropPlaybackTime(MonoObject* self)
{
    return Self(self).GetPlaybackTime();
}

void Animator_Set_Custom_PropPlaybackTime(MonoObject* self, float time)
{
    Self(self).SetPlaybackTime(time);
}

void Animator_CUSTOM_StartRecording(MonoObject* self, int frameCount)
{
    // The frame count is passed on exactly as the script gave it; what zero or a negative count
    // means is decided by the Animator.
    Self(self).StartRecording(frameCount);
}

void Animator_CUSTOM_StopRecording(MonoObject* self)
{
    Self(self).StopRecording();
}

float Animator_Get_Custom_PropRecorderStartTime(MonoObject* self)
{
    return Self(self).GetRecorderStartTime();
}

/// The recorder's times are read-only: the call returns at once, unchecked.
void Animator_Set_Custom_PropRecorderStartTime(MonoObject*, float)
{
}

float Animator_Get_Custom_PropRecorderStopTime(MonoObject* self)
{
    return Self(self).GetRecorderStopTime();
}

// Like the start time setter, this ignores both arguments. The receiver isn't resolved, so even a
// call on a destroyed Animator returns quietly, while the matching getter would raise.
void Animator_Set_Custom_PropRecorderStopTime(MonoObject*, float)
{
}

int Animator_Get_Custom_PropRecorderMode(MonoObject* self)
{
    // The mode is returned as its enumeration number, so the managed enumeration must use the same
    // values in the same meaning. There is no setter for it in this group.
    return (int)Self(self).GetRecorderMode();
}

bool Animator_Get_Custom_PropLayersAffectMassCenter(MonoObject* self)
{
    return Self(self).GetLayersAffectMassCenter();
}

void Animator_Set_Custom_PropLayersAffectMassCenter(MonoObject* self, uint8_t value)
{
    Self(self).SetLayersAffectMassCenter(Flag(value));
}

float Animator_Get_Custom_PropLeftFeetBottomHeight(MonoObject* self)
{
    return Self(self).GetLeftFeetBottomHeight();
}

float Animator_Get_Custom_PropRightFeetBottomHeight(MonoObject* self)
{
    return Self(self).GetRightFeetBottomHeight();
}

bool Animator_CUSTOM_CheckIfInIKPassInternal(MonoObject* self)
{
    return Self(self).IsInIKPass();
}

void Animator_CUSTOM_Update(MonoObject* self, float deltaTime)
{
    // The script chooses the time step. No sign or size check is made at this level.
    Self(self).UpdateWithDelta(deltaTime);
}

void Animator_CUSTOM_Rebind(MonoObject* self)
{
    Self(self).Rebind();
}

void Animator_CUSTOM_ApplyBuiltinRootMotion(MonoObject* self)
{
    Self(self).ApplyBuiltinRootMotion();
}

MonoString* Animator_CUSTOM_GetStats(MonoObject* self)
{
    return MonoStringNew(Self(self).GetStats());
}

MonoString* Animator_CUSTOM_ResolveHash(MonoObject* self, int hash)
{
    // Goes the other way from StringToHash: the script passes a hash and gets back the text the
    // Animator has for it.
    return MonoStringNew(Self(self).ResolveHash(hash));
}

bool Animator_Get_Custom_PropLogWarnings(MonoObject* self)
{
    return Self(self).GetLogWarnings();
}

void Animator_Set_Custom_PropLogWarnings(MonoObject* self, uint8_t value)
{
    Self(self).SetLogWarnings(Flag(value));
}

bool Animator_Get_Custom_PropFireEvents(MonoObject* self)
{
    return Self(self).GetFireEvents();
}

void Animator_Set_Custom_PropFireEvents(MonoObject* self, uint8_t value)
{
    Self(self).SetFireEvents(Flag(value));
}

// Family 2, positions and rotations through the caller's structures.

void Animator_CUSTOM_INTERNAL_get_deltaPosition(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetDeltaPosition();
}

// The getters of this family write through the caller's pointer once the Animator has delivered a
// value. If the receiver check raises, the assignment never happens and the caller's structure
// keeps its old contents.
void Animator_CUSTOM_INTERNAL_get_deltaRotation(MonoObject* self, Quaternionf* value)
{
    *value = Self(self).GetDeltaRotation();
}

void Animator_CUSTOM_INTERNAL_get_velocity(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetVelocity();
}

void Animator_CUSTOM_INTERNAL_get_angularVelocity(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetAngualrVelocity();
}

void Animator_CUSTOM_INTERNAL_get_rootPosition(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetAvatarPosition();
}

void Animator_CUSTOM_INTERNAL_set_rootPosition(MonoObject* self, const Vector3f* value)
{
    // The vector arrives by address and is read here without a null test, so the scripting side
    // must pass the address of an existing structure.
    Self(self).SetAvatarPosition(*value);
}

void Animator_CUSTOM_INTERNAL_get_rootRotation(MonoObject* self, Quaternionf* value)
{
    *value = Self(self).GetAvatarRotation();
}

void Animator_CUSTOM_INTERNAL_set_rootRotation(MonoObject* self, const Quaternionf* value)
{
    Self(self).SetAvatarRotation(*value);
}

void Animator_CUSTOM_INTERNAL_get_bodyPosition(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetBodyPosition();
}

void Animator_CUSTOM_INTERNAL_set_bodyPosition(MonoObject* self, const Vector3f* value)
{
    Self(self).SetBodyPosition(*value);
}

void Animator_CUSTOM_INTERNAL_get_bodyRotation(MonoObject* self, Quaternionf* value)
{
    *value = Self(self).GetBodyRotation();
}

void Animator_CUSTOM_INTERNAL_set_bodyRotation(MonoObject* self, const Quaternionf* value)
{
    Self(self).SetBodyRotation(*value);
}

void Animator_CUSTOM_INTERNAL_get_pivotPosition(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetPivotPosition();
}

void Animator_CUSTOM_INTERNAL_get_targetPosition(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetTargetPosition();
}

void Animator_CUSTOM_INTERNAL_get_targetRotation(MonoObject* self, Quaternionf* value)
{
    *value = Self(self).GetTargetRotation();
}

// Goal and hint numbers are passed to the Animator unchanged in this and the following calls.
// Their meaning and limits are defined there, not in the binding.
void Animator_CUSTOM_INTERNAL_CALL_GetIKPositionInternal(MonoObject* self, int goal, Vector3f* value)
{
    *value = Self(self).GetGoalPosition(goal);
}

void Animator_CUSTOM_INTERNAL_CALL_SetIKPositionInternal(MonoObject* self, int goal, const Vector3f* value)
{
    Self(self).SetGoalPosition(goal, *value);
}

void Animator_CUSTOM_INTERNAL_CALL_GetIKRotationInternal(MonoObject* self, int goal, Quaternionf* value)
{
    *value = Self(self).GetGoalRotation(goal);
}

void Animator_CUSTOM_INTERNAL_CALL_SetIKRotationInternal(MonoObject* self, int goal, const Quaternionf* value)
{
    Self(self).SetGoalRotation(goal, *value);
}

float Animator_CUSTOM_GetIKPositionWeightInternal(MonoObject* self, int goal)
{
    // Position and rotation weights of a goal are separate values with separate calls, so setting
    // one leaves it to the script to set the other.
    return Self(self).GetGoalWeightPosition(goal);
}

void Animator_CUSTOM_SetIKPositionWeightInternal(MonoObject* self, int goal, float value)
{
    Self(self).SetGoalWeightPosition(goal, value);
}

float Animator_CUSTOM_GetIKRotationWeightInternal(MonoObject* self, int goal)
{
    return Self(self).GetGoalWeightRotation(goal);
}

void Animator_CUSTOM_SetIKRotationWeightInternal(MonoObject* self, int goal, float value)
{
    Self(self).SetGoalWeightRotation(goal, value);
}

void Animator_CUSTOM_INTERNAL_CALL_GetIKHintPositionInternal(MonoObject* self, int hint, Vector3f* value)
{
    *value = Self(self).GetHintPosition(hint);
}

void Animator_CUSTOM_INTERNAL_CALL_SetIKHintPositionInternal(MonoObject* self, int hint, const Vector3f* value)
{
    Self(self).SetHintPosition(hint, *value);
}

float Animator_CUSTOM_GetHintWeightPositionInternal(MonoObject* self, int hint)
{
    return Self(self).GetHintWeightPosition(hint);
}

void Animator_CUSTOM_SetIKHintPositionWeightInternal(MonoObject* self, int hint, float value)
{
    Self(self).SetHintWeightPosition(hint, value);
}

void Animator_CUSTOM_INTERNAL_CALL_SetLookAtPositionInternal(MonoObject* self, const Vector3f* position)
{
    Self(self).SetLookAtPosition(*position);
}

/// The overall weight scales the body, head and eyes weights, not the clamp;
/// each setter may run script code, so the Animator is looked up before each.
void Animator_CUSTOM_SetLookAtWeightInternal(MonoObject* self, float weight, float bodyWeight, float headWeight,
                                             float eyesWeight, float clampWeight)
{
    // With an overall weight of 0.5, body 0.8, head 1.0, eyes 0.4 and clamp 0.6, the Animator gets
    // 0.4, 0.5, 0.2 and 0.6. An overall weight of 0 switches off the three parts but leaves the
    // clamp. The products aren't limited here.
    Self(self).SetLookAtBodyWeight(bodyWeight * weight);
    // If script code run by the previous setter destroyed the Animator, this lookup raises and the
    // remaining weights aren't set. The four calls are separate steps and not one atomic change.
    Self(self).SetLookAtHeadWeight(headWeight * weight);
    Self(self).SetLookAtEyesWeight(eyesWeight * weight);
    Self(self).SetLookAtClampWeight(clampWeight);
}

void Animator_CUSTOM_INTERNAL_CALL_SetBoneLocalRotationInternal(MonoObject* self, int bone, const Quaternionf* rotation)
{
    Self(self).SetBoneLocalRotation(bone, *rotation);
}

void Animator_CUSTOM_INTERNAL_CALL_MatchTarget(MonoObject* self, const Vector3f* position, const Quaternionf* rotation,
                                               int target, const MatchTargetWeightMask* mask, float start, float end)
{
    // Position, rotation and mask are read through their addresses, so all three must point to
    // real structures. The mask's native layout has to match the managed one, as no conversion
    // takes place.
    Self(self).MatchTarget(*position, *rotation, target, *mask, start, end);
}

// Family 3, controller parameters by name (hashed) or by hash.

void Animator_CUSTOM_SetFloatString(MonoObject* self, MonoString* name, float value)
{
    // The result code decides whether anything more happens. On success the name was hashed and
    // nothing else; on refusal the code travels with the original name, so the Animator can say
    // why and for which parameter.
    const GetSetValueResult result = Self(self).SetFloat(AnimatorNameHash(name), value);
    if (result != kGetSetSuccess)
        ValidateAnimatorParameterName(self, result, name);
}

void Animator_CUSTOM_SetFloatID(MonoObject* self, int id, float value)
{
    // The ID form skips the hashing but follows the same rule: the code is compared with success,
    // and each other code goes to the validation with the ID.
    const GetSetValueResult result = Self(self).SetFloat(id, value);
    if (result != kGetSetSuccess)
        ValidateAnimatorParameterHash(self, result, id);
}

float Animator_CUSTOM_GetFloatString(MonoObject* self, MonoString* name)
{
    // Starts at zero because a refused read may leave it untouched. If the validation returns
    // normally, the script then gets 0 and not a random stack value.
    float value = 0.0f;
    const GetSetValueResult result = Self(self).GetFloat(AnimatorNameHash(name), value, false);
    if (result != kGetSetSuccess)
        ValidateAnimatorParameterName(self, result, name);
    return value;
}

float Animator_CUSTOM_GetFloatID(MonoObject* self, int id)
{
    float value = 0.0f;
    const GetSetValueResult result = Self(self).GetFloat(id, value, false);
    if (result != kGetSetSuccess)
        ValidateAnimatorParameterHash(self, result, id);
    return value;
}

void Animator_CUSTOM_SetBoolString(MonoObject* self, MonoString* name, uint8_t value)
{
    // The byte is turned into a bool before the call, so the parameter stores true or false and
    // never the raw number.
    const GetSetValueResult result = Self(self).SetBool(AnimatorNameHash(name), Flag(value));
    if (result != kGetSetSuccess)
        ValidateAnimatorParameterName(self, result, name);
}

void Animator_CUSTOM_SetBoolID(MonoObject* self, int id, uint8_t value)
{
    const GetSetValueResult result = Self(self).SetBool(id, Flag(value));
    if (result != kGetSetSuccess)
        ValidateAnimatorParameterHash(self, result, id);
}

bool Animator_CUSTOM_GetBoolString(MonoObject* self, MonoString* name)
{
    // False is the answer for a refused read that left the variable alone, so a script can't tell
    // a missing parameter from one that is false by the return value.
    bool value = false;
    const GetSetValueResult result = Self(self).GetBool(AnimatorNameHash(name), value);
    if (result != kGetSetSuccess)
        ValidateAnimatorParameterName(self, result, name);
    return value;
}

bool Animator_CUSTOM_GetBoolID(MonoObject* self, int id)
{
    bool value = false;
    const GetSetValueResult result = Self(self).GetBool(id, value);
    if (result != kGetSetSuccess)
        ValidateAnimatorParameterHash(self, result, id);
    return value;
}

void Animator_CUSTOM_SetIntegerString(MonoObject* self, MonoString* name, int value)
{
    const GetSetValueResult result = Self(self).SetInteger(AnimatorNameHash(name), value);
    if (result != kGetSetSuccess)
        ValidateAnimatorParameterName(self, result, name);
}

void Animator_CUSTOM_SetIntegerID(MonoObject* self, int id, int value)
{
    const GetSetValueResult result = Self(self).SetInteger(id, value);
    if (result != kGetSetSuccess)
        ValidateAnimatorParameterHash(self, result, id);
}

int Animator_CUSTOM_GetIntegerString(MonoObject* self, MonoString* name)
{
    // Zero plays the same part here as for the float getters: it is the fallback when the access
    // is refused and the validation doesn't raise.
    int value = 0;
    const GetSetValueResult result = Self(self).GetInteger(AnimatorNameHash(name), value);
    if (result != kGetSetSuccess)
        ValidateAnimatorParameterName(self, result, name);
    return value;
}

int Animator_CUSTOM_GetIntegerID(MonoObject* self, int id)
{
    int value = 0;
    const GetSetValueResult result = Self(self).GetInteger(id, value);
    if (result != kGetSetSuccess)
        ValidateAnimatorParameterHash(self, result, id);
    return value;
}

void Animator_CUSTOM_SetTriggerString(MonoObject* self, MonoString* name)
{
    // A trigger takes no value, so the name is all that is passed. Setting and resetting are two
    // operations, each with its own result code to check.
    const GetSetValueResult result = Self(self).SetTrigger(AnimatorNameHash(name));
    if (result != kGetSetSuccess)
        ValidateAnimatorParameterName(self, result, name);
}

void Animator_CUSTOM_SetTriggerID(MonoObject* self, int id)
{
    const GetSetValueResult result = Self(self).SetTrigger(id);
    if (result != kGetSetSuccess)
        ValidateAnimatorParameterHash(self, result, id);
}

void Animator_CUSTOM_ResetTriggerString(MonoObject* self, MonoString* name)
{
    const GetSetValueResult result = Self(self).ResetTrigger(AnimatorNameHash(name));
    if (result != kGetSetSuccess)
        ValidateAnimatorParameterName(self, result, name);
}

void Animator_CUSTOM_ResetTriggerID(MonoObject* self, int id)
{
    // Resetting follows the same path as setting, including the validation, so an unknown ID is
    // handled here as well and isn't ignored.
    const GetSetValueResult result = Self(self).ResetTrigger(id);
    if (result != kGetSetSuccess)
        ValidateAnimatorParameterHash(self, result, id);
}

/// True for a curve-driven parameter, false for a free one; other results are validated.
bool Animator_CUSTOM_IsParameterControlledByCurveString(MonoObject* self, MonoString* name)
{
    const GetSetValueResult result = Self(self).ParameterControlledByCurve(AnimatorNameHash(name));
    // Tested before the comparison with success because it is a different code from success. In
    // the reverse order a curve-driven parameter, which is a valid answer to this question, would
    // be handed to the validation as a refusal.
    if (result == kGetSetControlledByCurve)
        return true;
    if (result != kGetSetSuccess)
        ValidateAnimatorParameterName(self, result, name);
    return false;
}

bool Animator_CUSTOM_IsParameterControlledByCurveID(MonoObject* self, int id)
{
    // Success means the parameter was found and is free, giving false without validation. A
    // further code, neither success nor curve control, goes to the validation first and then also
    // ends in false.
    const GetSetValueResult result = Self(self).ParameterControlledByCurve(id);
    if (result == kGetSetControlledByCurve)
        return true;
    if (result != kGetSetSuccess)
        ValidateAnimatorParameterHash(self, result, id);
    return false;
}

void Animator_CUSTOM_SetFloatStringDamp(MonoObject* self, MonoString* name, float value, float dampTime, float deltaTime)
{
    // Target value, damping time and time step all go to the Animator, which does the smoothing.
    // The binding keeps no state between calls, so a script has to repeat the call to move on
    // towards the target.
    const GetSetValueResult result = Self(self).SetFloatDamp(AnimatorNameHash(name), value, dampTime, deltaTime);
    if (result != kGetSetSuccess)
        ValidateAnimatorParameterName(self, result, name);
}

void Animator_CUSTOM_SetFloatIDDamp(MonoObject* self, int id, float value, float dampTime, float deltaTime)
{
    const GetSetValueResult result = Self(self).SetFloatDamp(id, value, dampTime, deltaTime);
    if (result != kGetSetSuccess)
        ValidateAnimatorParameterHash(self, result, id);
}

// Family 4, states, layers and transitions.

void Animator_CUSTOM_CrossFadeInFixedTime(MonoObject* self, int stateHash, float transitionDuration, int layer,
                                          float fixedTime)
{
    // The Animator wants the arguments in another order than the script gives them: layer, state,
    // time, then duration. Several share a type, so a swap would compile unnoticed.
    Self(self).GotoStateInFixedTime(layer, stateHash, fixedTime, transitionDuration, 0.0f);
}

void Animator_CUSTOM_CrossFade(MonoObject* self, int stateHash, float transitionDuration, int layer, float normalizedTime)
{
    // A script call with duration 0.25, layer 1 and normalized time 0.5 becomes GotoState(1,
    // stateHash, 0.5, 0.25, 0). The time counts in the state's normalized units here, whereas the
    // fixed-time variant passes it to a separate operation.
    Self(self).GotoState(layer, stateHash, normalizedTime, transitionDuration, 0.0f);
}

void Animator_CUSTOM_PlayInFixedTime(MonoObject* self, int stateHash, int layer, float fixedTime)
{
    // Playing is a cross-fade with a duration of 0, so it runs through the same operation as
    // CrossFadeInFixedTime.
    Self(self).GotoStateInFixedTime(layer, stateHash, fixedTime, 0.0f, 0.0f);
}

void Animator_CUSTOM_Play(MonoObject* self, int stateHash, int layer, float normalizedTime)
{
    // The normalized counterpart, again with a zero duration. A change to how GotoState treats
    // that zero affects every Play call from scripts.
    Self(self).GotoState(layer, stateHash, normalizedTime, 0.0f, 0.0f);
}

MonoString* Animator_CUSTOM_GetLayerName(MonoObject* self, int layer)
{
    return MonoStringNew(Self(self).GetLayerName(layer));
}

/// Layers are found by name, not by hash.
int Animator_CUSTOM_GetLayerIndex(MonoObject* self, MonoString* name)
{
    // Resolved in its own statement so that a bad receiver raises before the name is converted.
    Animator& animator = Self(self);
    return animator.GetLayerIndex(ICallString(name).AsUTF8());
}

float Animator_CUSTOM_GetLayerWeight(MonoObject* self, int layer)
{
    return Self(self).GetLayerWeight(layer);
}

void Animator_CUSTOM_SetLayerWeight(MonoObject* self, int layer, float weight)
{
    Self(self).SetLayerWeight(layer, weight);
}

AnimatorStateInfo Animator_CUSTOM_GetCurrentAnimatorStateInfo(MonoObject* self, int layer)
{
    AnimatorStateInfo info;
    // The structure is returned whole and the fill call below gives no result that is checked.
    // Clearing it first means that fields it doesn't write reach the script as zeros and not as
    // leftover stack bytes.
    std::memset(static_cast<void*>(&info), 0, sizeof(info));
    Self(self).GetAnimatorStateInfo(layer, kCurrentState, info);
    return info;
}

AnimatorStateInfo Animator_CUSTOM_GetNextAnimatorStateInfo(MonoObject* self, int layer)
{
    AnimatorStateInfo info;
    std::memset(static_cast<void*>(&info), 0, sizeof(info));
    // Differs from the current-state query just by this selector. When nothing is filled in for
    // the next state, the script receives the zeroed structure.
    Self(self).GetAnimatorStateInfo(layer, kNextState, info);
    return info;
}

AnimatorTransitionInfo Animator_CUSTOM_GetAnimatorTransitionInfo(MonoObject* self, int layer)
{
    AnimatorTransitionInfo info;
    // Cleared for the same reason as the state records: a layer for which nothing is written
    // yields an all-zero transition.
    std::memset(static_cast<void*>(&info), 0, sizeof(info));
    Self(self).GetAnimatorTransitionInfo(layer, info);
    return info;
}

/// The clips of a layer's current or next state as a managed array of 8-byte
/// records, empty (never null) without clips.
MonoArray* AnimatorClipInfoArray(MonoObject* self, int layer, bool current)
{
    Animator& animator = Self(self);
    // The clips are gathered in temporary memory first, because the managed array needs its final
    // length when it is created.
    dynamic_array<AnimatorClipInfo> clips(kMemTempAlloc);
    animator.GetAnimatorClipInfo(layer, current, clips);
    MonoClass* klass = GetAnimationScriptingClasses().animatorClipInfo;
    // An engine assembly without the struct declares none of the calls returning it.
    if (klass == nullptr)
        return nullptr;
    MonoAnimatorClipInfo* elements = nullptr;
    // The call also sets elements to the array's storage. The records lie there one after another
    // as values, not as references, so 3 clips take 3 times 8, or 24 bytes.
    MonoArray* array = CreateScriptingArray(klass, (uint32_t)clips.size(), elements);
    // Each record is converted straight into its place in the managed array. With no clips the
    // loop doesn't run and the elements pointer is never used.
    for (size_t i = 0; i < clips.size(); ++i)
        AnimatorClipInfoToMono(clips[i], elements[i]);
    return array;
}

MonoArray* Animator_CUSTOM_GetCurrentAnimatorClipInfo(MonoObject* self, int layer)
{
    // The flag picks the state: true asks for the clips of the current one and false, in the call
    // below, for those of the next.
    return AnimatorClipInfoArray(self, layer, true);
}

MonoArray* Animator_CUSTOM_GetNextAnimatorClipInfo(MonoObject* self, int layer)
{
    return AnimatorClipInfoArray(self, layer, false);
}

bool Animator_CUSTOM_IsInTransition(MonoObject* self, int layer)
{
    return Self(self).IsInTransition(layer);
}

bool Animator_CUSTOM_HasState(MonoObject* self, int layer, int stateHash)
{
    return Self(self).HasState(layer, stateHash);
}

/// One new managed parameter per parameter, its 24-byte field block copied
/// from its script form; the class is looked up on every call.
MonoArray* Animator_Get_Custom_PropParameters(MonoObject* self)
{
    // Kept in a local, so the loop works on one fixed list and its length matches the array made
    // from it.
    std::vector<AnimatorControllerParameter> parameters = Self(self).GetParameters();
    MonoClass* klass = scripting_class_from_fullname(kEngineAssemblyName, kEngineNameSpace, "AnimatorControllerParameter");
    if (klass == nullptr)
        return nullptr;
    // Unlike the clip records, parameters are managed objects, so the array holds references and
    // each slot is pointer-sized. Every slot has to be filled with an object of its own.
    MonoArray* array = scripting_array_new(klass, sizeof(MonoObject*), (uint32_t)parameters.size());
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        MonoAnimatorControllerParameter form;
        // Cleared for each parameter so that padding and members the conversion doesn't set are
        // copied into the managed object as zeros.
        std::memset(static_cast<void*>(&form), 0, sizeof(form));
        AnimatorControllerParameterToMono(parameters[i], form);
        MonoObject* parameter = scripting_object_new(klass);
        // The block lands behind the object header and covers the managed fields. The native form
        // must match their order and sizes exactly, or the copy would put values into the wrong
        // fields.
        std::memcpy(reinterpret_cast<char*>(parameter) + kAnimatorManagedFieldOffset, &form, sizeof(form));
        // The reference is stored through Mono's macro and not by plain assignment, because the
        // garbage collector may need to be told of references written into an array.
        mono_array_setref(array, i, parameter);
    }
    return array;
}

int Animator_Get_Custom_PropParameterCount(MonoObject* self)
{
    // Counts the same list that the parameters property turns into objects, so a script can rely
    // on the count as the length of that array.
    return (int)Self(self).GetParameters().size();
}

// Family 5, objects.

MonoObject* Animator_Get_Custom_PropAvatarRoot(MonoObject* self)
{
    return Wrap(Self(self).GetAvatarRoot());
}

MonoObject* Animator_CUSTOM_GetBoneTransform(MonoObject* self, int bone)
{
    return Wrap(Self(self).GetBoneTransform(bone));
}

MonoObject* Animator_Get_Custom_PropRuntimeAnimatorController(MonoObject* self)
{
    return Wrap(Self(self).GetRuntimeAnimatorController());
}

void Animator_Set_Custom_PropRuntimeAnimatorController(MonoObject* self, MonoObject* controller)
{
    // The controller is passed as a pointer without a null test here, so it is up to the Animator
    // what a missing controller means. Just the receiver is required to exist.
    Self(self).SetRuntimeAnimatorController(ReadOnlyScriptingObjectOfType<RuntimeAnimatorController>(controller).GetPtr());
}

MonoObject* Animator_Get_Custom_PropAvatar(MonoObject* self)
{
    return Wrap(Self(self).GetAvatar());
}

void Animator_Set_Custom_PropAvatar(MonoObject* self, MonoObject* avatar)
{
    Self(self).SetAvatar(ReadOnlyScriptingObjectOfType<Avatar>(avatar).GetPtr());
}

bool Animator_CUSTOM_IsBoneTransform(MonoObject* self, MonoObject* transform)
{
    // The transform may come through as a null pointer, in which case IsBoneTransform has to give
    // the answer; this call raises for a bad receiver.
    return Self(self).IsBoneTransform(ReadOnlyScriptingObjectOfType<Transform>(transform).GetPtr());
}

/// Answers false without looking at anything, the receiver included.
bool Animator_CUSTOM_IsControlled(MonoObject*, MonoObject*)
{
    return false;
}

/// The type is checked before the receiver.
MonoObject* Animator_CUSTOM_GetBehaviour(MonoObject* self, MonoObject* type)
{
    Scripting::RaiseIfNull(type);
    MonoClass* klass = scripting_class_from_systemtypeinstance(type);
    // The managed class chosen by the script selects the behaviour, and Wrap turns the result into
    // the object the script sees.
    return Wrap(Self(self).GetBehaviour(klass));
}

MonoArray* Animator_CUSTOM_GetBehaviours(MonoObject* self, MonoObject* type)
{
    Scripting::RaiseIfNull(type);
    MonoClass* klass = scripting_class_from_systemtypeinstance(type);
    // The Animator returns instance IDs and not pointers. The helper below turns them into
    // wrappers, in the same order, in an array whose element type is the requested class.
    dynamic_array<int> ids = Self(self).GetBehaviours(klass);
    return AnimatorBehaviourArray(ids.data(), (int)ids.size(), klass);
}
} // namespace

// Builds a managed array from instance IDs in two passes: all wrappers are collected in a buffer
// first, then the array is made from them. One unusable ID therefore raises before any array
// exists, and the caller never sees a partly filled one.
MonoArray* AnimatorBehaviourArray(const int* instanceIDs, int count, MonoClass* klass)
{
    // No behaviours gives an empty array of the requested type and not null, so a script can loop
    // over the result without a test.
    if (count == 0)
        return scripting_array_new(klass, sizeof(MonoObject*), 0);
    // The 15 extra bytes allow for alignment to 16. With 8-byte pointers, 3 behaviours come to 39
    // bytes. The sum is used just to choose the buffer; the heap request further down leaves the
    // extra out.
    const size_t bytes = (size_t)count * sizeof(MonoObject*) + 15;
    alignas(16) char stackBuffer[kAnimatorBehaviourStackBytes];
    // Small lists stay on the stack and avoid an allocation. This flag also decides about freeing
    // later, so it must not change after the buffer has been chosen.
    const bool onHeap = bytes > kAnimatorBehaviourStackBytes;
    // Heap memory comes from the temporary label and has to be released under the same label, on
    // the error path as well as on the normal one.
    MonoObject** wrappers = reinterpret_cast<MonoObject**>(
        onHeap ? ORVEL_MALLOC_ALIGNED(kMemTempAlloc, (size_t)count * sizeof(MonoObject*), 16) : stackBuffer);
    for (int i = 0; i < count; ++i)
    {
        PPtr<Object> behaviour;
        behaviour.SetInstanceID(instanceIDs[i]);
        MonoObject* wrapper = Wrap(behaviour);
        // An ID that leads to no object is an error for the whole call; it is neither skipped nor
        // stored as a null element.
        if (wrapper == nullptr)
        {
            // Released before the raise, since the raise doesn't come back to this function and
            // the free at the end would never be reached.
            if (onHeap)
                ORVEL_FREE(kMemTempAlloc, wrappers);
            Scripting::RaiseNullException("(null)");
        }
        wrappers[i] = wrapper;
    }
    // Reached just when each ID has its wrapper, so the first count entries of the buffer are all
    // set.
    MonoArray* array = Scripting::CreateScriptingArrayFromScriptingObjects(wrappers, count, klass);
    // The stack buffer disappears with the function, so freeing is limited to the heap case;
    // passing the stack address to the allocator would corrupt it.
    if (onHeap)
        ORVEL_FREE(kMemTempAlloc, wrappers);
    return array;
}

// Sets up the Animator's own table under a separate group name, so its arrays and count don't
// collide with those of other groups.
#define ORVEL_ICALL_GROUP Animator
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Animation/AnimatorBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

// Guards the table's size while compiling. Adding or removing a call means changing this number in
// the same step.
static_assert(kAnimator_IcallCount == 134, "the Animator registers 134 internal calls");

// The two parallel tables, registered in order by a loop over their count.
void ExportAnimatorBindings()
{
    RegisterInternalCallTable(s_Animator_IcallNames, s_Animator_IcallFuncs, kAnimator_IcallCount);
}

// Replaces the contents of events with the converted elements of a managed array. What was there
// before is gone even if the call later raises, so pass a list whose old contents aren't needed.
void ScriptingClassArrayToVector(MonoArray* array, AnimationClip::Events& events)
{
    // Done before the null test, so a null array means no events and leaves the list empty, not
    // unchanged.
    events.clear_dealloc();
    if (array == nullptr)
        return;
    const uint32_t count = mono_array_length_safe(array);
    // Every entry is a properly built default event before the loop writes to it, since the
    // conversion fills an existing event and doesn't construct one.
    events.resize_initialized(count, AnimationEvent());
    // Points to the first slot; the rest follow directly, so the loop can index them. For an empty
    // array the address is never read.
    MonoObject* const* elements =
        static_cast<MonoObject* const*>(scripting_array_element_ptr(array, 0, sizeof(MonoObject*)));
    for (uint32_t i = 0; i < count; ++i)
    {
        // The index in the message counts from 0: if the second element is missing, it reads
        // "Element 1 is null". Entries before it are already converted and later ones are still
        // defaults, so the list is incomplete after a raise.
        if (elements[i] == nullptr)
            Scripting::RaiseNullException("Element %d is null", (int)i);
        MonoAnimationEvent form;
        // Copies the managed field block into a local form, starting behind the object header. The
        // null test above must stay ahead of this, as the copy reads directly from the object.
        std::memcpy(static_cast<void*>(&form), reinterpret_cast<const char*>(elements[i]) + kAnimatorManagedFieldOffset,
                    sizeof(form));
        AnimationEventFromMono(form, events[i]);
    }
}
