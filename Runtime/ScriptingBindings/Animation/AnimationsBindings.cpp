// The script calls of animation clips, the legacy Animation component, its
// animation states (tracked wrappers owning no engine object, "GetRef" when
// the state is gone) and animator override controllers. Checks come before
// any change, so a call that raises leaves everything as it was.

#include <cstring>
#include <string>

#include <mono/metadata/object.h>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/SampleAnimation.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptManager.h"
#include "Runtime/ScriptingBindings/Animation/AnimationClipArrays.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

namespace
{
/// The managed fields of an object start after its two-pointer header.
const size_t kManagedFieldsOffset = 16;

// Goes through c_str, so the text ends at its first NUL character: a script string of a, b, NUL, c
// arrives as "ab". The clip, component and state calls below pass their names through here.
OrvelStr Utf8(ICallString text)
{
    return OrvelStr(text.AsUTF8().c_str());
}

// Every state call resolves its wrapper afresh through this helper and uses the reference within
// that one call. Don't hold the reference for longer, because the wrapper doesn't keep the state
// alive.
AnimationState& StateOf(MonoObject* self)
{
    return ScriptingObjectWithIntPtrField<AnimationState>(self).GetRef();
}

/// The state's tracked wrapper (the live one, else a new one); null for no state.
MonoObject* WrapState(AnimationState* state)
{
    return state != nullptr ? Scripting::TrackedReferenceBaseToScriptingObjectImpl(
                                  state, GetAnimationScriptingClasses().animationState)
                            : nullptr;
}

/// An engine object made by a script's constructor: reset, wrapped by the new
/// managed object, then awoken as made from code.
template<class T>
void CreateForWrapper(MonoObject* wrapper)
{
    // The instance ID is assigned before anything else touches the object, so Reset, the wrapper
    // link and the awake step all work on an object that already has its identity.
    T* object = static_cast<T*>(
        Object::AllocateAndAssignInstanceID(ORVEL_NEW(T, kMemBaseObject)(kMemBaseObject, kCreateObjectDefault)));
    // Reset runs ahead of the awake step, so AwakeFromLoad sees default values and not half-built
    // ones.
    object->Reset();
    // The link is made before AwakeFromLoad, so whatever the awake step does, it does with the
    // script's own wrapper already attached to the object.
    Scripting::ConnectScriptingWrapperToObject(wrapper, object);
    object->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

// Reads a managed event in two steps: its raw field block is copied into the mirror structure,
// then AnimationEventFromMono turns that into the engine's event. The element isn't tested for
// null here, so a caller must rule that out first, as AddEventInternal does.
void EventFromManagedObject(MonoObject* element, AnimationEvent& event)
{
    MonoAnimationEvent mono;
    // MonoAnimationEvent has to match the managed class field for field, in order and size. Its
    // first member comes from byte 16 of the object, and a member at offset 8 comes from byte 24.
    // A field added on one side alone would shift everything behind it.
    std::memcpy(&mono, reinterpret_cast<char*>(element) + kManagedFieldsOffset, sizeof(mono));
    AnimationEventFromMono(mono, event);
}

// AnimationClip.

void AnimationClip_CUSTOM_SampleAnimation(MonoObject* self, MonoObject* go, float time)
{
    // The game object is resolved before the clip, so when both arguments are bad the error
    // concerns the game object. Naming both references first also keeps these checks ahead of the
    // sampling.
    Orvel::GameObject& gameObject = Self<Orvel::GameObject>(go);
    AnimationClip& clip = Self<AnimationClip>(self);
    // The clip's own wrap mode is passed along, so a time outside the clip is treated by the
    // clip's setting and not by that of an Animation component.
    SampleAnimation(gameObject, clip, time, clip.GetWrapMode());
}

void AnimationClip_CUSTOM_Internal_CreateAnimationClip(MonoObject* self)
{
    // The managed constructor passes the object under construction as self. It has no engine
    // object yet, so it must not be resolved through Self before this call has finished.
    CreateForWrapper<AnimationClip>(self);
}

float AnimationClip_Get_Custom_PropLength(MonoObject* self) { return Self<AnimationClip>(self).GetLength(); }
// The range is a pair: first is the start time and second, used by the stop time getter, is the
// end. The length getter asks the clip itself and doesn't subtract the two here.
float AnimationClip_Get_Custom_PropStartTime(MonoObject* self) { return Self<AnimationClip>(self).GetRange().first; }
float AnimationClip_Get_Custom_PropStopTime(MonoObject* self) { return Self<AnimationClip>(self).GetRange().second; }
float AnimationClip_Get_Custom_PropFrameRate(MonoObject* self) { return Self<AnimationClip>(self).GetSampleRate(); }
// The rate is handed on as it came, with no range check at this level; zero or negative values are
// the clip's business.
void AnimationClip_Set_Custom_PropFrameRate(MonoObject* self, float value) { Self<AnimationClip>(self).SetSampleRate(value); }

// Binds a curve to a property, addressed by the relative path, the component type and the property
// name. The type is turned into a class ID, plus a script reference when the class is a script,
// since the ID by itself doesn't say which script is meant.
void AnimationClip_CUSTOM_SetCurve(MonoObject* self, ICallString relativePath, MonoObject* type, ICallString propertyName,
                                   MonoObject* curve)
{
    Scripting::RaiseIfNull(type);
    MonoClass* klass = scripting_class_from_systemtypeinstance(type);
    const int classID = Scripting::GetClassIDFromScriptingClass(klass);
    // Stays null for built-in component types, and the PPtr built from it below is then empty.
    // SetCurve therefore gets a script reference just for script classes.
    MonoScript* script = nullptr;
    if (classID == ClassTraits_DizoDadurized::kClassID)
    {
        // The class ID is shared by script classes, so the particular script has to be found from
        // the managed class.
        script = GetMonoScriptManager().FindRuntimeScript(klass);
        if (script == nullptr)
        {
            // A missing script is logged, not raised, and the call returns before the clip is even
            // resolved. The clip's curves stay as they were, and the calling script carries on.
            ErrorString("The script class couldn't be found");
            return;
        }
    }
    AnimationClip& clip = Self<AnimationClip>(self);
    // The curve is taken as a pointer and not as a reference, so this function doesn't insist on
    // there being one. A null pointer would be passed on for SetCurve to deal with.
    const AnimationCurve* native = ScriptingObjectWithIntPtrField<AnimationCurve>(curve).GetPtr();
    clip.SetCurve(Utf8(relativePath), classID, PPtr<MonoScript>(script), Utf8(propertyName), native, true);
}

void AnimationClip_CUSTOM_INTERNAL_CALL_EnsureQuaternionContinuity(MonoObject* self)
{
    Self<AnimationClip>(self).EnsureQuaternionContinuity();
}

void AnimationClip_CUSTOM_INTERNAL_CALL_ClearCurves(MonoObject* self) { Self<AnimationClip>(self).ClearCurves(); }
int AnimationClip_Get_Custom_PropWrapMode(MonoObject* self) { return Self<AnimationClip>(self).GetWrapMode(); }
void AnimationClip_Set_Custom_PropWrapMode(MonoObject* self, int value) { Self<AnimationClip>(self).SetWrapMode(value); }
// Bounds cross as an address: the getter fills the caller's structure and the setter below reads
// from it. The clip is resolved before the structure is written, so a raise leaves the caller's
// box unchanged.
void AnimationClip_CUSTOM_INTERNAL_get_localBounds(MonoObject* self, AABB* value) { *value = Self<AnimationClip>(self).GetBounds(); }
void AnimationClip_CUSTOM_INTERNAL_set_localBounds(MonoObject* self, const AABB* value) { Self<AnimationClip>(self).SetBounds(*value); }
bool AnimationClip_Get_Custom_PropLegacy(MonoObject* self) { return Self<AnimationClip>(self).IsLegacy(); }
// The flag arrives as a byte and is compared with zero, so 1 and 2 both mean true. Declaring it as
// bool would be wrong, since a C++ bool holding anything but 0 or 1 is undefined.
void AnimationClip_Set_Custom_PropLegacy(MonoObject* self, unsigned char value) { Self<AnimationClip>(self).SetLegacy(value != 0); }
bool AnimationClip_Get_Custom_PropHumanMotion(MonoObject* self) { return Self<AnimationClip>(self).IsHumanMotion(); }

void AnimationClip_CUSTOM_AddEventInternal(MonoObject* self, MonoObject* event)
{
    // This check has to come before the conversion, which reads straight from the object's memory
    // and would otherwise read from an address near zero.
    Scripting::RaiseIfNull(event);
    AnimationEvent native;
    EventFromManagedObject(event, native);
    Self<AnimationClip>(self).AddRuntimeEvent(native);
}

void AnimationClip_CUSTOM_SetEventsInternal(MonoObject* self, MonoArray* events)
{
    // The whole array is converted into this temporary list before the clip is resolved. If an
    // element makes the conversion raise, the clip still has its former events.
    dynamic_array<AnimationEvent> natives(kMemAnimation);
    ScriptingClassArrayToDynamicArray(events, natives, &EventFromManagedObject);
    // The clip gets the complete list in one call, not event by event. An array without elements
    // still gets this far and passes a size of 0.
    Self<AnimationClip>(self).SetRuntimeEvents(natives.data(), natives.size());
}

MonoArray* AnimationClip_CUSTOM_GetEventsInternal(MonoObject* self)
{
    // Held by reference, so the list must not change while the managed array is built from it.
    // AnimationEventToMono is the counterpart of the conversion used by the two calls that add or
    // set events.
    const AnimationClip::Events& events = Self<AnimationClip>(self).GetEvents();
    return ScriptingClassArrayFromRecords<MonoAnimationEvent>(GetAnimationScriptingClasses().animationEvent, events.data(),
                                                              events.size(), &AnimationEventToMono);
}

// Animation.

MonoObject* Animation_Get_Custom_PropClip(MonoObject* self)
{
    AnimationClip* clip = Self<Animation>(self).GetClip();
    return Wrap(clip);
}

void Animation_Set_Custom_PropClip(MonoObject* self, MonoObject* value)
{
    // The value goes on as a PPtr and isn't resolved to a clip reference first, unlike the
    // receiver. A script can thus pass a value that AddClip, which demands a real clip, would
    // reject.
    Self<Animation>(self).SetClip(PPtrFromScriptingWrapper<AnimationClip>(value));
}

bool Animation_Get_Custom_PropPlayAutomatically(MonoObject* self) { return Self<Animation>(self).GetPlayAutomatically(); }
void Animation_Set_Custom_PropPlayAutomatically(MonoObject* self, unsigned char value) { Self<Animation>(self).SetPlayAutomatically(value != 0); }
int Animation_Get_Custom_PropWrapMode(MonoObject* self) { return Self<Animation>(self).GetWrapMode(); }
void Animation_Set_Custom_PropWrapMode(MonoObject* self, int value) { Self<Animation>(self).SetWrapMode(value); }
void Animation_CUSTOM_INTERNAL_CALL_Stop(MonoObject* self) { Self<Animation>(self).Stop(); }
// Stop and Rewind each come in two forms. The form with a name concerns that animation, and the
// form without arguments addresses the component as a whole, so the scripting side has to pick the
// right call.
void Animation_CUSTOM_Internal_StopByName(MonoObject* self, ICallString name) { Self<Animation>(self).Stop(Utf8(name)); }
void Animation_CUSTOM_Internal_RewindByName(MonoObject* self, ICallString name) { Self<Animation>(self).Rewind(Utf8(name)); }
void Animation_CUSTOM_INTERNAL_CALL_Rewind(MonoObject* self) { Self<Animation>(self).Rewind(); }
void Animation_CUSTOM_INTERNAL_CALL_Sample(MonoObject* self) { Self<Animation>(self).Sample(); }
bool Animation_Get_Custom_PropIsPlaying(MonoObject* self) { return Self<Animation>(self).IsPlaying(); }
bool Animation_CUSTOM_IsPlaying(MonoObject* self, ICallString name) { return Self<Animation>(self).IsPlaying(Utf8(name)); }

bool Animation_CUSTOM_Play(MonoObject* self, ICallString animation, int mode)
{
    return Self<Animation>(self).Play(Utf8(animation), mode);
}

void Animation_CUSTOM_CrossFade(MonoObject* self, ICallString animation, float fadeLength, int mode)
{
    Self<Animation>(self).CrossFade(Utf8(animation), fadeLength, mode);
}

void Animation_CUSTOM_Blend(MonoObject* self, ICallString animation, float targetWeight, float fadeLength)
{
    Self<Animation>(self).Blend(Utf8(animation), targetWeight, fadeLength);
}

MonoObject* Animation_CUSTOM_CrossFadeQueued(MonoObject* self, ICallString animation, float fadeLength, int queue, int mode)
{
    // The queued state is returned so that the script can adjust it. WrapState turns a null result
    // into a null object, so a script should test what it gets before using it.
    return WrapState(Self<Animation>(self).QueueCrossFade(Utf8(animation), fadeLength, queue, mode));
}

MonoObject* Animation_CUSTOM_PlayQueued(MonoObject* self, ICallString animation, int queue, int mode)
{
    // Queued play is a queued cross-fade with a fade length of 0, so both calls share one path in
    // the component and a change to QueueCrossFade affects both.
    return WrapState(Self<Animation>(self).QueueCrossFade(Utf8(animation), 0.0f, queue, mode));
}

void Animation_CUSTOM_AddClip(MonoObject* self, MonoObject* clip, ICallString newName, int firstFrame, int lastFrame,
                              unsigned char addLoopFrame)
{
    // Component and clip are resolved in separate statements, so the receiver is checked first and
    // both are known to exist before AddClip changes anything.
    Animation& animation = Self<Animation>(self);
    AnimationClip& source = Self<AnimationClip>(clip);
    animation.AddClip(source, Utf8(newName), firstFrame, lastFrame, addLoopFrame != 0);
}

void Animation_CUSTOM_RemoveClip(MonoObject* self, MonoObject* clip)
{
    Animation& animation = Self<Animation>(self);
    animation.RemoveClip(Self<AnimationClip>(clip));
}

int Animation_CUSTOM_GetClipCount(MonoObject* self) { return Self<Animation>(self).GetClipCount(); }
void Animation_CUSTOM_RemoveClip2(MonoObject* self, ICallString clipName) { Self<Animation>(self).RemoveClip(Utf8(clipName)); }
// Without a name this picks the overload of Play that takes just the mode, leaving the choice of
// clip to the component.
bool Animation_CUSTOM_PlayDefaultAnimation(MonoObject* self, int mode) { return Self<Animation>(self).Play(mode); }
void Animation_CUSTOM_INTERNAL_CALL_SyncLayer(MonoObject* self, int layer) { Self<Animation>(self).SyncLayer(layer); }
MonoObject* Animation_CUSTOM_GetState(MonoObject* self, ICallString name) { return WrapState(Self<Animation>(self).GetState(Utf8(name))); }

MonoObject* Animation_CUSTOM_GetStateAtIndex(MonoObject* self, int index)
{
    // One reference serves both the count and the access, so the index is tested against the same
    // component it is then used on.
    Animation& animation = Self<Animation>(self);
    // With 3 states the indices 0 to 2 pass, while -1 and 3 raise; with no states every index
    // raises. The raise doesn't return, so the access below needs no else branch.
    if (index < 0 || index >= animation.GetStateCount())
        Scripting::RaiseMonoException("Animation State out of bounds!");
    return WrapState(&animation.GetStateAtIndex(index));
}

// This is the limit that GetStateAtIndex tests against. A loop over states has to use it and not
// the clip count, which comes from a separate query.
int Animation_CUSTOM_GetStateCount(MonoObject* self) { return Self<Animation>(self).GetStateCount(); }
bool Animation_Get_Custom_PropAnimatePhysics(MonoObject* self) { return Self<Animation>(self).GetAnimatePhysics(); }
void Animation_Set_Custom_PropAnimatePhysics(MonoObject* self, unsigned char value) { Self<Animation>(self).SetAnimatePhysics(value != 0); }
// A boolean view of the culling type: 1 reads as true and any other value as false. The setter
// stores 1 or 0, so writing false while the type is 2 replaces the 2 with 0.
bool Animation_Get_Custom_PropAnimateOnlyIfVisible(MonoObject* self) { return Self<Animation>(self).GetCullingType() == 1; }
void Animation_Set_Custom_PropAnimateOnlyIfVisible(MonoObject* self, unsigned char value) { Self<Animation>(self).SetCullingType(value != 0 ? 1 : 0); }
int Animation_Get_Custom_PropCullingType(MonoObject* self) { return Self<Animation>(self).GetCullingType(); }
void Animation_Set_Custom_PropCullingType(MonoObject* self, int value) { Self<Animation>(self).SetCullingType(value); }

/// The component keeps no bounds: the zero box comes out, and what goes in is dropped.
void Animation_CUSTOM_INTERNAL_get_localBounds(MonoObject* self, AABB* value)
{
    // Resolved for its check alone and the reference is dropped. A script using a dead component
    // thus gets the same error here as from the other properties.
    Self<Animation>(self);
    *value = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
}

void Animation_CUSTOM_INTERNAL_set_localBounds(MonoObject* self, const AABB*) { Self<Animation>(self); }

// AnimationState.

bool AnimationState_Get_Custom_PropEnabled(MonoObject* self) { return StateOf(self).IsEnabled(); }
// Like the other state setters, this writes directly to the live state; nothing is cached on the
// managed side, so the next getter asks the state again.
void AnimationState_Set_Custom_PropEnabled(MonoObject* self, unsigned char value) { StateOf(self).SetEnabled(value != 0); }
float AnimationState_Get_Custom_PropWeight(MonoObject* self) { return StateOf(self).GetWeight(); }
void AnimationState_Set_Custom_PropWeight(MonoObject* self, float value) { StateOf(self).SetWeight(value); }
int AnimationState_Get_Custom_PropWrapMode(MonoObject* self) { return StateOf(self).GetWrapMode(); }
void AnimationState_Set_Custom_PropWrapMode(MonoObject* self, int value) { StateOf(self).SetWrapMode(value); }
// The cast makes the narrowing to the script's float explicit. A time kept in a wider type loses
// its last digits here, so reading a time and setting it again need not restore the exact value.
float AnimationState_Get_Custom_PropTime(MonoObject* self) { return (float)StateOf(self).GetTime(); }
void AnimationState_Set_Custom_PropTime(MonoObject* self, float value) { StateOf(self).SetTime(value); }
float AnimationState_Get_Custom_PropNormalizedTime(MonoObject* self) { return StateOf(self).GetNormalizedTime(); }
void AnimationState_Set_Custom_PropNormalizedTime(MonoObject* self, float value) { StateOf(self).SetNormalizedTime(value); }
float AnimationState_Get_Custom_PropSpeed(MonoObject* self) { return StateOf(self).GetSpeed(); }
void AnimationState_Set_Custom_PropSpeed(MonoObject* self, float value) { StateOf(self).SetSpeed(value); }
float AnimationState_Get_Custom_PropNormalizedSpeed(MonoObject* self) { return StateOf(self).GetNormalizedSpeed(); }
void AnimationState_Set_Custom_PropNormalizedSpeed(MonoObject* self, float value) { StateOf(self).SetNormalizedSpeed(value); }
// Length and clip have getters but no setters in this group, so a script can't change them through
// the state.
float AnimationState_Get_Custom_PropLength(MonoObject* self) { return StateOf(self).GetLength(); }
int AnimationState_Get_Custom_PropLayer(MonoObject* self) { return StateOf(self).GetLayer(); }
void AnimationState_Set_Custom_PropLayer(MonoObject* self, int value) { StateOf(self).SetLayer(value); }
// The clip is an engine object and goes through Wrap, whereas states themselves need WrapState and
// its tracked wrapper. The two must not be swapped.
MonoObject* AnimationState_Get_Custom_PropClip(MonoObject* self) { return Wrap(StateOf(self).GetClip()); }

void AnimationState_CUSTOM_AddMixingTransform(MonoObject* self, MonoObject* mix, unsigned char recursive)
{
    // The state is resolved before the transform, so a stale state is reported first, and a bad
    // transform raises before the mixing list is touched.
    AnimationState& state = StateOf(self);
    state.AddMixingTransform(Self<Transform>(mix), recursive != 0);
}

void AnimationState_CUSTOM_RemoveMixingTransform(MonoObject* self, MonoObject* mix)
{
    AnimationState& state = StateOf(self);
    state.RemoveMixingTransform(Self<Transform>(mix));
}

MonoString* AnimationState_Get_Custom_PropName(MonoObject* self) { return MonoStringNew(StateOf(self).GetName().c_str()); }
void AnimationState_Set_Custom_PropName(MonoObject* self, ICallString value) { StateOf(self).SetName(Utf8(value)); }
int AnimationState_Get_Custom_PropBlendMode(MonoObject* self) { return StateOf(self).GetBlendMode(); }
void AnimationState_Set_Custom_PropBlendMode(MonoObject* self, int value) { StateOf(self).SetBlendMode(value); }

// AnimatorOverrideController.

void AnimatorOverrideController_CUSTOM_Internal_CreateAnimationSet(MonoObject* self)
{
    // Shares the creation path of animation clips, so the same order holds: ID, reset, wrapper,
    // awake.
    CreateForWrapper<AnimatorOverrideController>(self);
}

MonoObject* AnimatorOverrideController_Get_Custom_PropRuntimeAnimatorController(MonoObject* self)
{
    RuntimeAnimatorController* controller = Self<AnimatorOverrideController>(self).GetAnimatorController();
    return Wrap(controller);
}

void AnimatorOverrideController_Set_Custom_PropRuntimeAnimatorController(MonoObject* self, MonoObject* value)
{
    Self<AnimatorOverrideController>(self).SetAnimatorController(PPtrFromScriptingWrapper<RuntimeAnimatorController>(value));
}

MonoObject* AnimatorOverrideController_CUSTOM_Internal_GetClipByName(MonoObject* self, ICallString name,
                                                                     unsigned char returnEffectiveClip)
{
    AnimatorOverrideController& controller = Self<AnimatorOverrideController>(self);
    // The UTF-8 text isn't kept beyond this function, so the pointer is good for the lookup and no
    // longer. The flag byte is again true for any non-zero value.
    return Wrap(controller.GetClip(name.AsUTF8().c_str(), returnEffectiveClip != 0));
}

void AnimatorOverrideController_CUSTOM_Internal_SetClipByName(MonoObject* self, ICallString name, MonoObject* clip)
{
    AnimatorOverrideController& controller = Self<AnimatorOverrideController>(self);
    controller.SetClip(name.AsUTF8().c_str(), PPtrFromScriptingWrapper<AnimationClip>(clip));
}

MonoObject* AnimatorOverrideController_CUSTOM_Internal_GetClip(MonoObject* self, MonoObject* originalClip,
                                                               unsigned char returnEffectiveClip)
{
    AnimatorOverrideController& controller = Self<AnimatorOverrideController>(self);
    // Same query as by name, but keyed by the original clip. The overload is chosen by the
    // argument type, so the PPtr conversion also selects the right GetClip.
    return Wrap(controller.GetClip(PPtrFromScriptingWrapper<AnimationClip>(originalClip), returnEffectiveClip != 0));
}

void AnimatorOverrideController_CUSTOM_Internal_SetClip(MonoObject* self, MonoObject* originalClip, MonoObject* overrideClip)
{
    AnimatorOverrideController& controller = Self<AnimatorOverrideController>(self);
    // Original first, override second: the first clip is the key and the second its replacement.
    // Both have the same type, so the compiler wouldn't notice if they were swapped.
    controller.SetClip(PPtrFromScriptingWrapper<AnimationClip>(originalClip), PPtrFromScriptingWrapper<AnimationClip>(overrideClip));
}

MonoArray* AnimatorOverrideController_CUSTOM_GetOriginalClips(MonoObject* self)
{
    return AnimationClipReferencesToScripting(Self<AnimatorOverrideController>(self).GetOriginalClips());
}

MonoArray* AnimatorOverrideController_CUSTOM_GetOverrideClips(MonoObject* self)
{
    // The returned list is kept in a local for as long as the managed array is being built from
    // it.
    const AnimationClipVector clips = Self<AnimatorOverrideController>(self).GetOverrideClips();
    return AnimationClipReferencesToScripting(clips);
}
}

// Both macros must be set before the include, which expands the table into names, functions and a
// count. The group name becomes part of those identifiers, as in s_Animations_IcallNames.
#define ORVEL_ICALL_GROUP Animations
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Animation/AnimationsBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"
// Ties the table to the expected size, so an entry added to or lost from the list stops the build.
// Change the number together with the table. The override controller's calls come from a separate
// table and don't count here.
static_assert(kAnimations_IcallCount == 79, "clips, components and states register 79 calls");

void ExportAnimationsBindings()
{
    // Names and functions are matched by index: entry i of one array belongs to entry i of the
    // other, so both must come from the same table.
    RegisterInternalCallTable(s_Animations_IcallNames, s_Animations_IcallFuncs, kAnimations_IcallCount);
}

// Here the include stands inside the function body, so the table expands to code that runs when
// this is called. The override controller calls are thus registered apart from the 79 above.
void ExportAnimatorOverrideControllerBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Animation/AnimatorOverrideControllerBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
