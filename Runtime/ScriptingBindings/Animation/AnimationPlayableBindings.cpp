// The animation playables that scripts make: each managed playable owns one
// engine playable (made under the Director's label and bound to the managed
// object) in its m_Ptr field. The controller playable answers the Animator's
// state, layer and parameter calls itself, and its parameter failures are
// reported by its own validation (warnings).

#include <cstring>
#include <string>
#include <vector>

#include <mono/metadata/object.h>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorControllerParameter.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/AnimatorInfo.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"

namespace
{
// Pairs a managed object with the native pointer in its m_Ptr field, typed as the base Playable.
// SetPtr and GetRef both work on that base type, so one wrapper serves the four kinds of playable
// made below.
typedef ScriptingObjectWithIntPtrField<Playable> ManagedPlayable;

/// A new engine playable of the managed object, stored in its m_Ptr. A
/// playable already held there is left to the Director.
template<class T>
T& InstantiateScriptPlayable(MonoObject* self)
{
    // The constructor receives the managed object, so the playable is bound to it before m_Ptr is
    // written.
    T* playable = ORVEL_NEW(T, kMemDirector)(self);
    // The base-class address is what gets stored, because ClipPlayable and ControllerPlayable cast
    // down from Playable when they read it back. Both sides have to agree on that type.
    ManagedPlayable(self).SetPtr(static_cast<Playable*>(playable));
    // Returned so that the clip and controller variants can set their asset on the new playable,
    // which m_Ptr already refers to by then.
    return *playable;
}

// The cast down is static, with no check of the real type: self has to be an object whose m_Ptr
// was filled by AnimationClipPlayable_CUSTOM_InstantiateEnginePlayable. A null self or m_Ptr is
// caught by GetRef, as in ControllerPlayable.
AnimationClipPlayable& ClipPlayable(MonoObject* self)
{
    return static_cast<AnimationClipPlayable&>(ManagedPlayable(self).GetRef());
}

/// The engine playable; a null managed object or m_Ptr raises "GetRef".
AnimatorControllerPlayable& ControllerPlayable(MonoObject* self)
{
    // A static cast without a type check, so only objects set up by
    // AnimatorControllerPlayable_CUSTOM_InstantiateEnginePlayable may reach it.
    return static_cast<AnimatorControllerPlayable&>(ManagedPlayable(self).GetRef());
}

void AnimationPlayable_CUSTOM_InstantiateEnginePlayable(MonoObject* self)
{
    InstantiateScriptPlayable<AnimationPlayable>(self);
}

void AnimationMixerPlayable_CUSTOM_InstantiateEnginePlayable(MonoObject* self)
{
    InstantiateScriptPlayable<AnimationMixerPlayable>(self);
}

void AnimationClipPlayable_CUSTOM_InstantiateEnginePlayable(MonoObject* self, MonoObject* clip)
{
    // Creates and stores the playable first, then gives it the clip, so SetClip acts on the same
    // instance that later calls find through m_Ptr.
    InstantiateScriptPlayable<AnimationClipPlayable>(self).SetClip(ReadOnlyScriptingObjectOfType<AnimationClip>(clip).GetPtr());
}

MonoObject* AnimationClipPlayable_Get_Custom_PropClip(MonoObject* self)
{
    return Wrap(ClipPlayable(self).GetClip());
}

float AnimationClipPlayable_Get_Custom_PropSpeed(MonoObject* self)
{
    return ClipPlayable(self).m_Speed;
}

void AnimationClipPlayable_Set_Custom_PropSpeed(MonoObject* self, float value)
{
    // Stored exactly as given: zero and negative speeds are not clamped or rejected here, and the
    // getter reads the same field back.
    ClipPlayable(self).m_Speed = value;
}

void AnimatorControllerPlayable_CUSTOM_InstantiateEnginePlayable(MonoObject* self, MonoObject* controller)
{
    InstantiateScriptPlayable<AnimatorControllerPlayable>(self).SetAnimatorController(
        ReadOnlyScriptingObjectOfType<RuntimeAnimatorController>(controller).GetPtr());
}

MonoObject* AnimatorControllerPlayable_Get_Custom_PropAnimatorController(MonoObject* self)
{
    return Wrap(ControllerPlayable(self).GetAnimatorController());
}

int AnimatorControllerPlayable_Get_Custom_PropLayerCount(MonoObject* self)
{
    return ControllerPlayable(self).GetLayerCount();
}

MonoString* AnimatorControllerPlayable_CUSTOM_GetLayerName(MonoObject* self, int layerIndex)
{
    return MonoStringNew(ControllerPlayable(self).GetLayerName(layerIndex));
}

int AnimatorControllerPlayable_CUSTOM_GetLayerIndex(MonoObject* self, ICallString layerName)
{
    // The playable is fetched before the name is converted, so a null self raises before any UTF-8
    // conversion is done.
    AnimatorControllerPlayable& playable = ControllerPlayable(self);
    return playable.GetLayerIndex(layerName.AsUTF8());
}

float AnimatorControllerPlayable_CUSTOM_GetLayerWeight(MonoObject* self, int layerIndex)
{
    return ControllerPlayable(self).GetLayerWeight(layerIndex);
}

void AnimatorControllerPlayable_CUSTOM_SetLayerWeight(MonoObject* self, int layerIndex, float weight)
{
    ControllerPlayable(self).SetLayerWeight(layerIndex, weight);
}

// Shared body of the current and next state queries, which differ only in the value of which. The
// engine call fills a local struct that goes back to the script by value.
AnimatorStateInfo ControllerStateInfo(MonoObject* self, int layerIndex, StateInfoIndex which)
{
    AnimatorStateInfo info;
    // Cleared first because no result of the query is checked: whatever the engine call leaves
    // unwritten reaches the script as zero instead of leftover stack bytes.
    std::memset(&info, 0, sizeof(info));
    ControllerPlayable(self).GetAnimatorStateInfo(layerIndex, which, info);
    return info;
}

AnimatorStateInfo AnimatorControllerPlayable_CUSTOM_GetCurrentAnimatorStateInfo(MonoObject* self, int layerIndex)
{
    return ControllerStateInfo(self, layerIndex, kCurrentState);
}

AnimatorStateInfo AnimatorControllerPlayable_CUSTOM_GetNextAnimatorStateInfo(MonoObject* self, int layerIndex)
{
    return ControllerStateInfo(self, layerIndex, kNextState);
}

AnimatorTransitionInfo AnimatorControllerPlayable_CUSTOM_GetAnimatorTransitionInfo(MonoObject* self, int layerIndex)
{
    AnimatorTransitionInfo info;
    // Zeroed for the same reason as in ControllerStateInfo: fields the query does not write read
    // as zero in the script.
    std::memset(&info, 0, sizeof(info));
    ControllerPlayable(self).GetAnimatorTransitionInfo(layerIndex, info);
    return info;
}

/// The clips of a layer as an array of the script's clip info (never null).
MonoArray* ControllerClipInfo(MonoObject* self, int layerIndex, bool current)
{
    // Fetched before the temporary list exists, so a null playable raises with nothing yet
    // allocated.
    AnimatorControllerPlayable& playable = ControllerPlayable(self);
    // Scratch list under the temporary-memory label. It lives only for this call; the script
    // receives converted copies of its entries.
    dynamic_array<AnimatorClipInfo> clips(kMemTempAlloc);
    playable.GetAnimatorClipInfo(layerIndex, current, clips);
    // Set by CreateScriptingArray to the first element of the new array, so the loop can write the
    // clip infos in place instead of boxing each one. With no clips the array has length zero, the
    // loop does not run and elements is never dereferenced.
    MonoAnimatorClipInfo* elements = nullptr;
    MonoArray* array =
        CreateScriptingArray(GetAnimationScriptingClasses().animatorClipInfo, (uint32_t)clips.size(), elements);
    for (size_t i = 0; i < clips.size(); ++i)
        AnimatorClipInfoToMono(clips[i], elements[i]);
    return array;
}

MonoArray* AnimatorControllerPlayable_CUSTOM_GetCurrentAnimatorClipInfo(MonoObject* self, int layerIndex)
{
    return ControllerClipInfo(self, layerIndex, true);
}

MonoArray* AnimatorControllerPlayable_CUSTOM_GetNextAnimatorClipInfo(MonoObject* self, int layerIndex)
{
    return ControllerClipInfo(self, layerIndex, false);
}

MonoString* AnimatorControllerPlayable_CUSTOM_ResolveHash(MonoObject* self, int hash)
{
    return MonoStringNew(ControllerPlayable(self).ResolveHash(hash));
}

bool AnimatorControllerPlayable_CUSTOM_IsInTransition(MonoObject* self, int layerIndex)
{
    return ControllerPlayable(self).IsInTransition(layerIndex);
}

int AnimatorControllerPlayable_Get_Custom_PropParameterCount(MonoObject* self)
{
    // The count comes from the same parameter list that the Parameters getter converts, so it
    // matches the length of that array as long as the list has not changed in between.
    return (int)ControllerPlayable(self).GetParameters().size();
}

/// One new managed "AnimatorControllerParameter" per parameter, its script
/// form copied from byte 16 on; the class is looked up on every call.
MonoArray* AnimatorControllerPlayable_Get_Custom_PropParameters(MonoObject* self)
{
    // Held by value, so the array length and the loop work on one fixed list while managed objects
    // are being allocated.
    const std::vector<AnimatorControllerParameter> parameters = ControllerPlayable(self).GetParameters();
    MonoClass* klass = scripting_class_from_fullname("OrvelEngine.dll", "OrvelEngine", "AnimatorControllerParameter");
    MonoArray* array = scripting_array_new(klass, sizeof(MonoObject*), (uint32_t)parameters.size());
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        MonoAnimatorControllerParameter mono;
        AnimatorControllerParameterToMono(parameters[i], mono);
        MonoObject* object = scripting_object_new(klass);
        // A MonoObject starts with two pointers, the vtable and the synchronisation word, which
        // take 16 bytes on a 64-bit build. The address after them is the first instance field.
        char* fields = reinterpret_cast<char*>(object) + 16;
        // Copies all but the leading string pointer, which needs a barrier store. With 8-byte
        // pointers, bytes 8 onward of mono land at byte 24 onward of the object. This relies on
        // m_Name being the first member of MonoAnimatorControllerParameter and on the managed
        // class laying out its fields in the same order; a field added to one has to be added to
        // the other.
        std::memcpy(fields + sizeof(MonoString*), reinterpret_cast<const char*>(&mono) + sizeof(MonoString*),
                    sizeof(mono) - sizeof(MonoString*));
        // The name is a managed reference, so it is stored through the write barrier to tell a
        // generational collector about it. A plain memory copy would hide the reference, and the
        // string could be moved or freed while the object still points at it.
        mono_gc_wbarrier_generic_store(fields, reinterpret_cast<MonoObject*>(mono.m_Name));
        mono_array_setref(array, i, object);
    }
    return array;
}

// Needs no playable. It computes the same value as HashOf, so a script can hash a name once and
// pass the result to the ID variants. The hash is carried as a signed int, so one with its top bit
// set shows up as a negative number, with the same bits.
int AnimatorControllerPlayable_CUSTOM_StringToHash(ICallString name)
{
    return (int)Animator::ScriptingStringToCRC32(name.GetScriptingString());
}

void AnimatorControllerPlayable_CUSTOM_CrossFadeInFixedTime(MonoObject* self, int stateNameHash, float transitionDuration,
                                                            int layer, float fixedTime)
{
    // The engine call takes its arguments in a different order from the script call: a hash h with
    // duration 0.25, layer 0 and time 1.5 becomes (0, h, 1.5, 0.25, 0). Layer and hash are both
    // int, and time and duration both float, so a swap would compile without complaint.
    ControllerPlayable(self).GotoStateInFixedTime(layer, stateNameHash, fixedTime, transitionDuration, 0.0f);
}

void AnimatorControllerPlayable_CUSTOM_CrossFade(MonoObject* self, int stateNameHash, float transitionDuration, int layer,
                                                 float normalizedTime)
{
    // Reordered in the same way as in CrossFadeInFixedTime, but the start time is normalized
    // instead of fixed.
    ControllerPlayable(self).GotoState(layer, stateNameHash, normalizedTime, transitionDuration, 0.0f);
}

void AnimatorControllerPlayable_CUSTOM_PlayInFixedTime(MonoObject* self, int stateNameHash, int layer, float fixedTime)
{
    // Same engine call as CrossFadeInFixedTime with a transition duration of 0.
    ControllerPlayable(self).GotoStateInFixedTime(layer, stateNameHash, fixedTime, 0.0f, 0.0f);
}

void AnimatorControllerPlayable_CUSTOM_Play(MonoObject* self, int stateNameHash, int layer, float normalizedTime)
{
    // The normalized-time counterpart of PlayInFixedTime: CrossFade's engine call with a duration
    // of 0.
    ControllerPlayable(self).GotoState(layer, stateNameHash, normalizedTime, 0.0f, 0.0f);
}

bool AnimatorControllerPlayable_CUSTOM_HasState(MonoObject* self, int layerIndex, int stateID)
{
    return ControllerPlayable(self).HasState(layerIndex, stateID);
}

// The parameter families: a String variant hashes the name and converts it
// only for the failure report; an ID variant reports "Hash %d". The playable
// is read again for the report (the call may have changed what m_Ptr holds).
void ReportStringFailure(MonoObject* self, GetSetValueResult result, ICallString name)
{
    // On success the name is never converted to UTF-8, which keeps the usual path down to hashing.
    // Every other code is reported, kGetSetControlledByCurve included.
    if (result != kGetSetSuccess)
        ControllerPlayable(self).ValidateParameterString(result, name.AsUTF8());
}

void ReportIDFailure(MonoObject* self, GetSetValueResult result, int id)
{
    if (result != kGetSetSuccess)
        ControllerPlayable(self).ValidateParameterID(result, id);
}

// Turns a parameter name into the id the engine looks parameters up by, so each String variant
// makes the same engine call as its ID variant.
int HashOf(ICallString name)
{
    return (int)Animator::ScriptingStringToCRC32(name.GetScriptingString());
}

void AnimatorControllerPlayable_CUSTOM_SetFloatString(MonoObject* self, ICallString name, float value)
{
    // Fetched on its own line so that a null self raises before the name is hashed. The other
    // String variants keep this order.
    AnimatorControllerPlayable& playable = ControllerPlayable(self);
    ReportStringFailure(self, playable.SetFloat(HashOf(name), value), name);
}

void AnimatorControllerPlayable_CUSTOM_SetFloatID(MonoObject* self, int id, float value)
{
    ReportIDFailure(self, ControllerPlayable(self).SetFloat(id, value), id);
}

float AnimatorControllerPlayable_CUSTOM_GetFloatString(MonoObject* self, ICallString name)
{
    AnimatorControllerPlayable& playable = ControllerPlayable(self);
    // The result if GetFloat fails without writing: the script then gets 0 along with the report.
    float value = 0.0f;
    ReportStringFailure(self, playable.GetFloat(HashOf(name), value), name);
    return value;
}

float AnimatorControllerPlayable_CUSTOM_GetFloatID(MonoObject* self, int id)
{
    float value = 0.0f;
    ReportIDFailure(self, ControllerPlayable(self).GetFloat(id, value), id);
    return value;
}

void AnimatorControllerPlayable_CUSTOM_SetBoolString(MonoObject* self, ICallString name, unsigned char value)
{
    AnimatorControllerPlayable& playable = ControllerPlayable(self);
    // A managed bool arrives as a byte, and any nonzero value counts as true: 2 gives true just as
    // 1 does.
    const bool flag = value != 0;
    ReportStringFailure(self, playable.SetBool(HashOf(name), flag), name);
}

void AnimatorControllerPlayable_CUSTOM_SetBoolID(MonoObject* self, int id, unsigned char value)
{
    const bool flag = value != 0;
    ReportIDFailure(self, ControllerPlayable(self).SetBool(id, flag), id);
}

bool AnimatorControllerPlayable_CUSTOM_GetBoolString(MonoObject* self, ICallString name)
{
    AnimatorControllerPlayable& playable = ControllerPlayable(self);
    // False is the answer when the lookup fails without writing a value.
    bool value = false;
    ReportStringFailure(self, playable.GetBool(HashOf(name), value), name);
    return value;
}

bool AnimatorControllerPlayable_CUSTOM_GetBoolID(MonoObject* self, int id)
{
    bool value = false;
    ReportIDFailure(self, ControllerPlayable(self).GetBool(id, value), id);
    return value;
}

void AnimatorControllerPlayable_CUSTOM_SetIntegerString(MonoObject* self, ICallString name, int value)
{
    AnimatorControllerPlayable& playable = ControllerPlayable(self);
    ReportStringFailure(self, playable.SetInteger(HashOf(name), value), name);
}

void AnimatorControllerPlayable_CUSTOM_SetIntegerID(MonoObject* self, int id, int value)
{
    ReportIDFailure(self, ControllerPlayable(self).SetInteger(id, value), id);
}

int AnimatorControllerPlayable_CUSTOM_GetIntegerString(MonoObject* self, ICallString name)
{
    AnimatorControllerPlayable& playable = ControllerPlayable(self);
    // As with floats, a failed lookup that writes nothing gives the script 0.
    int value = 0;
    ReportStringFailure(self, playable.GetInteger(HashOf(name), value), name);
    return value;
}

int AnimatorControllerPlayable_CUSTOM_GetIntegerID(MonoObject* self, int id)
{
    int value = 0;
    ReportIDFailure(self, ControllerPlayable(self).GetInteger(id, value), id);
    return value;
}

void AnimatorControllerPlayable_CUSTOM_SetTriggerString(MonoObject* self, ICallString name)
{
    AnimatorControllerPlayable& playable = ControllerPlayable(self);
    // Triggers carry no value, so only the hash is passed; failures go through the same report as
    // the other parameter kinds.
    ReportStringFailure(self, playable.SetTrigger(HashOf(name)), name);
}

void AnimatorControllerPlayable_CUSTOM_SetTriggerID(MonoObject* self, int id)
{
    ReportIDFailure(self, ControllerPlayable(self).SetTrigger(id), id);
}

void AnimatorControllerPlayable_CUSTOM_ResetTriggerString(MonoObject* self, ICallString name)
{
    AnimatorControllerPlayable& playable = ControllerPlayable(self);
    ReportStringFailure(self, playable.ResetTrigger(HashOf(name)), name);
}

void AnimatorControllerPlayable_CUSTOM_ResetTriggerID(MonoObject* self, int id)
{
    ReportIDFailure(self, ControllerPlayable(self).ResetTrigger(id), id);
}

/// True for a curve-driven parameter, false for a plain one; any other result is reported and false.
bool CurveControlResult(MonoObject* self, GetSetValueResult result, const ICallString* name, int id)
{
    // Tested first because this code also differs from kGetSetSuccess; further down it would be
    // reported as a failure, although here it is the answer "yes".
    if (result == kGetSetControlledByCurve)
        return true;
    if (result != kGetSetSuccess)
    {
        // The name pointer picks the form of the report: with a name the id is ignored, with null
        // the id is used.
        if (name != nullptr)
            ReportStringFailure(self, result, *name);
        else
            ReportIDFailure(self, result, id);
    }
    // Reached both for plain parameters and for failed lookups, so the return value alone does not
    // tell them apart; only the report does.
    return false;
}

bool AnimatorControllerPlayable_CUSTOM_IsParameterControlledByCurveString(MonoObject* self, ICallString name)
{
    AnimatorControllerPlayable& playable = ControllerPlayable(self);
    // The address of the by-value parameter stays valid for the whole call, which is all
    // CurveControlResult needs. The 0 is a filler id that is not read when a name is given.
    return CurveControlResult(self, playable.ParameterControlledByCurve(HashOf(name)), &name, 0);
}

bool AnimatorControllerPlayable_CUSTOM_IsParameterControlledByCurveID(MonoObject* self, int id)
{
    // The null name makes CurveControlResult report a failure by id.
    return CurveControlResult(self, ControllerPlayable(self).ParameterControlledByCurve(id), nullptr, id);
}
}

// Each pair of defines feeds one inclusion of InternalCallArrays.h. The group name becomes part of
// the array and count names used by the export functions, such as s_AnimationPlayable_IcallNames.
// The header is included once per group, so it must not have an include guard. These blocks come
// after the bindings so that the functions are already declared.
#define ORVEL_ICALL_GROUP AnimationPlayable
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Animation/AnimationPlayableBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

#define ORVEL_ICALL_GROUP AnimationMixerPlayable
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Animation/AnimationMixerPlayableBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

#define ORVEL_ICALL_GROUP AnimationClipPlayable
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Animation/AnimationClipPlayableBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

#define ORVEL_ICALL_GROUP AnimatorControllerPlayable
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Animation/AnimatorControllerPlayableBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"
// Stops the build when the table and the expected total drift apart: 22 general calls plus 18
// parameter calls, nine operations with a String and an ID variant each. Adding or removing a call
// means changing this number too.
static_assert(kAnimatorControllerPlayable_IcallCount == 40, "the controller playable registers 40 calls");

// The four export functions are outside the unnamed namespace, so other source files can call
// them, while the bindings themselves are reached only through the registered tables. Names and
// functions are parallel arrays: entry i of one belongs to entry i of the other, and the count
// covers both.
void ExportAnimationPlayableBindings()
{
    RegisterInternalCallTable(s_AnimationPlayable_IcallNames, s_AnimationPlayable_IcallFuncs, kAnimationPlayable_IcallCount);
}

void ExportAnimationMixerPlayableBindings()
{
    RegisterInternalCallTable(s_AnimationMixerPlayable_IcallNames, s_AnimationMixerPlayable_IcallFuncs,
                              kAnimationMixerPlayable_IcallCount);
}

void ExportAnimationClipPlayableBindings()
{
    RegisterInternalCallTable(s_AnimationClipPlayable_IcallNames, s_AnimationClipPlayable_IcallFuncs,
                              kAnimationClipPlayable_IcallCount);
}

// Registers the 40 controller calls. Like the other three it passes its own group's arrays and
// count, which have to stay together because the count bounds both arrays.
void ExportAnimatorControllerPlayableBindings()
{
    RegisterInternalCallTable(s_AnimatorControllerPlayable_IcallNames, s_AnimatorControllerPlayable_IcallFuncs,
                              kAnimatorControllerPlayable_IcallCount);
}
