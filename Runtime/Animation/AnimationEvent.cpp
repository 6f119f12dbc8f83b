/*
 * Fires a clip's events into scripts, converts events to and from their managed form, cuts and
 * copies clip curves, and builds or looks up names. FireAnimationEvents picks the events between
 * two times and passes a copy of each to a replaceable function, by default FireEvent. That one
 * looks for the named method on the script components of the game object, chooses an argument by
 * the parameter's type and makes the call. The walk over the events relies on m_Events being
 * sorted by time, which SetRuntimeEvents and AddRuntimeEvent maintain. Called scripts may change
 * events and components while a walk is running, so the loops read counts and entries again.
 */
#include "Runtime/Animation/AnimationEvent.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/kinetra/Crc32.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Math/AnimationCurveUtility.h"
#include "Runtime/Math/CurveClipping.h"
#include "Runtime/Math/RotationCurves.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"

namespace
{
// Shared by all clips. Null means that FireEvent is used.
FireEventFunction* gFireEventFunction = nullptr;

/// Hands a copy of the clip's event over: a called script may replace the
/// clip's events and with them the one being fired.
bool CallFireEventOnSource(const AnimationEvent& event, Orvel::Component& source, AnimatorStateInfo* stateInfo,
                   AnimatorClipInfo* clipInfo)
{
    FireEventFunction* function = gFireEventFunction != nullptr ? gFireEventFunction : &FireEvent;
    AnimationEvent fired(event);
    // The state is passed as null, so an event fired from here is never marked as coming from a
    // legacy state.
    return function(fired, source, nullptr, stateInfo, clipInfo);
}

// Compares times alone, so events at the same time count as equal for sorting and searching.
bool EventTimeLess(const AnimationEvent& a, const AnimationEvent& b)
{
    return a.time < b.time;
}
} // namespace

// Passing null brings back the default, FireEvent.
void SetFireEventFunction(FireEventFunction* function)
{
    gFireEventFunction = function;
}

namespace
{
/// A managed object's fields start after its header (vtable and sync block).
const size_t kManagedObjectHeaderSize = 2 * sizeof(void*);

/// The event failed to find a parameter it can fill.
void LogBadEventParameters(const char* methodName, const DizoDadurized& behaviour)
{
    ErrorStringObject(Format("Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 "
                             "parameters and the parameter can only be: string, float, int, enum, Object and "
                             "AnimationEvent.",
                             methodName, behaviour.GetScriptClassName().c_str()),
                      behaviour.GetInstanceID());
}

/// A new managed "AnimationEvent" holding the record; null without the class.
MonoObject* NewManagedAnimationEvent(const MonoAnimationEvent& mono)
{
    MonoClass* klass = GetAnimationScriptingClasses().animationEvent;
    if (klass == nullptr)
        return nullptr;
    MonoObject* object = scripting_object_new(klass);
    if (object == nullptr)
        return nullptr;
    // Copies the record over the object's fields as raw bytes, so MonoAnimationEvent must match
    // the managed class in field order, sizes and padding. With 8-byte pointers the fields begin
    // at byte 16.
    std::memcpy(reinterpret_cast<char*>(object) + kManagedObjectHeaderSize, &mono, sizeof(mono));
    return object;
}

/// Fills arguments for the method's parameters; false when they take none of
/// the event's values.
bool ChooseEventArgument(const ScriptingMethodMono& method, const AnimationEvent& event,
                         const MonoAnimationEvent& mono, ScriptingArguments& arguments)
{
    const int count = scripting_method_get_argument_count(method);
    // A method without parameters is called with no arguments, so this counts as success.
    if (count == 0)
        return true;
    if (count > 1)
        return false;
    MonoClass* parameter = scripting_class_from_type(scripting_method_get_nth_argumenttype(method, 0));
    if (parameter == nullptr)
        return false;
    const CommonScriptingClasses& common = GetScriptingManager().GetCommonClasses();
    // Float, int and string must match exactly. An enum has a class of its own, so it passes these
    // tests and is handled at the end.
    if (parameter == common.floatSingle)
    {
        arguments.AddFloat(event.floatParameter);
        return true;
    }
    if (parameter == common.systemInt32)
    {
        arguments.AddInt(event.intParameter);
        return true;
    }
    if (parameter == common.systemString)
    {
        arguments.AddString(event.data.c_str());
        return true;
    }
    MonoClass* animationEvent = GetAnimationScriptingClasses().animationEvent;
    if (animationEvent != nullptr && parameter == animationEvent)
    {
        arguments.AddObject(NewManagedAnimationEvent(mono));
        return true;
    }
    MonoClass* engineObject = GetCoreScriptingClasses().object;
    if (engineObject != nullptr && scripting_class_is_subclass_of(parameter, engineObject))
    {
        Object* target = event.objectReferenceParameter;
        // An unset or vanished object is no mismatch: the method is still called, with null.
        if (target == nullptr)
        {
            arguments.AddObject(nullptr);
            return true;
        }
        MonoObject* wrapper = Scripting::ScriptingWrapperFor(target);
        // Tests the actual class of the object, since the event may refer to an object of some
        // unrelated class. Such a parameter is normally no enum either, so the function ends with
        // false and the caller logs the error.
        if (wrapper != nullptr && scripting_class_is_subclass_of(scripting_object_get_class(wrapper), parameter))
        {
            arguments.AddObject(wrapper);
            return true;
        }
        // An object of another class: the parameter is taken as below.
    }
    if (scripting_class_is_enum(parameter))
    {
        arguments.AddEnum(event.intParameter);
        return true;
    }
    return false;
}

/// Calls the method on the behaviour's instance with object destruction
/// postponed; an enumerator result runs as a coroutine.
void CallEventMethod(DizoDadurized& behaviour, const ScriptingMethodMono& method, ScriptingInvocation& invocation)
{
    invocation.objectInstanceIDContextForException = behaviour.GetInstanceID();
    invocation.logException = true;
    // The former setting is kept and put back instead of plain false. A script may fire another
    // event during the call, and the inner call must not lift the postponement for the outer one.
    const bool disabled = GetDisableImmediateDestruction();
    // FireEvent goes on using the behaviour and the game object after the call, so neither may be
    // destroyed during it.
    SetDisableImmediateDestruction(true);
    MonoObject* exception = nullptr;
    MonoObject* result = invocation.Invoke(&exception);
    SetDisableImmediateDestruction(disabled);
    if (result != nullptr)
        behaviour.HandleCoroutineReturnValue(method, result);
}
} // namespace

// Calls the method on each script component that has it, not just on the first. The result tells
// whether the game object was active: it is true even when no component has the method or the
// parameters did not fit.
bool FireEvent(AnimationEvent& event, Orvel::Component& source, AnimationState* state, AnimatorStateInfo* stateInfo,
               AnimatorClipInfo* clipInfo)
{
    Orvel::GameObject& gameObject = source.GetGameObject();
    if (!gameObject.IsActive())
        return false;
    // The count is read again after each component: a called script may add some.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != ClassTraits_DizoDadurized::kClassID)
            continue;
        DizoDadurized& behaviour = static_cast<DizoDadurized&>(gameObject.GetComponentAtIndex(i));
        // A component without a managed instance has nothing to call the method on.
        if (behaviour.GetInstance() == nullptr)
            continue;
        const ScriptingMethodMono method = behaviour.FindMethod(event.functionName.c_str());
        if (method.IsNull())
            continue;

        // Set before the conversion, which reads all three to fill the managed event and its
        // source.
        event.stateSender = state;
        event.stateInfo = stateInfo;
        event.clipInfo = clipInfo;
        MonoAnimationEvent mono;
        AnimationEventToMono(event, mono);
        ScriptingInvocation invocation(behaviour.GetInstance(), method);
        if (ChooseEventArgument(method, event, mono, invocation.arguments))
            CallEventMethod(behaviour, method, invocation);
        else
            LogBadEventParameters(scripting_method_get_name(method), behaviour);
        // These pointers are lent by the caller for the call, so they do not stay in the event.
        event.stateSender = nullptr;
        event.stateInfo = nullptr;
        event.clipInfo = nullptr;
    }
    return true;
}

// Looks the clip up by its ID and passes 0 when no object is found, so that scripts do not receive
// the ID of a clip that is gone.
void AnimatorClipInfoToMono(const AnimatorClipInfo& info, MonoAnimatorClipInfo& mono)
{
    PPtr<Object> clip;
    clip.SetInstanceID(info.clipInstanceID);
    mono.clipInstanceID = static_cast<Object*>(clip) != nullptr ? info.clipInstanceID : 0;
    mono.weight = info.weight;
}

void AnimationEventToMono(const AnimationEvent& event, MonoAnimationEvent& mono)
{
    // Clears padding and the fields that are set conditionally below. Without a state or clip
    // info, the source and the state sender stay zero.
    std::memset(static_cast<void*>(&mono), 0, sizeof(mono));
    mono.time = event.time;
    mono.functionName = MonoStringNew(event.functionName.c_str());
    mono.stringParameter = MonoStringNew(event.data.c_str());
    mono.objectReferenceParameter = Scripting::ScriptingWrapperFor(event.objectReferenceParameter);
    mono.floatParameter = event.floatParameter;
    mono.intParameter = event.intParameter;
    mono.messageOptions = event.messageOptions;
    // A state takes precedence: when both are present, the source is legacy, though the clip info
    // is still copied below.
    if (event.stateSender != nullptr)
        mono.source = kAnimationEventSourceLegacy;
    else if (event.clipInfo != nullptr)
        mono.source = kAnimationEventSourceAnimator;
    if (event.stateSender != nullptr)
        mono.stateSender = Scripting::TrackedReferenceBaseToScriptingObjectImpl(
            static_cast<TrackedReferenceBase*>(event.stateSender), GetAnimationScriptingClasses().animationState);
    if (event.stateInfo != nullptr)
        mono.animatorStateInfo = *event.stateInfo;
    if (event.clipInfo != nullptr)
        AnimatorClipInfoToMono(*event.clipInfo, mono.animatorClipInfo);
}

// Takes over the values a script can set. The state and clip pointers of the native event are left
// as they were.
void AnimationEventFromMono(const MonoAnimationEvent& mono, AnimationEvent& event)
{
    event.time = mono.time;
    event.functionName = MonoStringToCpp(mono.functionName).c_str();
    event.data = MonoStringToCpp(mono.stringParameter).c_str();
    // The native object behind the wrapper, when there is one.
    const int instanceID = Scripting::GetInstanceIDFromScriptingWrapper(mono.objectReferenceParameter);
    PPtr<Object> target;
    target.SetInstanceID(instanceID);
    // The ID is kept only if it still leads to a native object. Otherwise the reference becomes 0.
    event.objectReferenceParameter.SetInstanceID(static_cast<Object*>(target) != nullptr ? instanceID : 0);
    event.floatParameter = mono.floatParameter;
    event.intParameter = mono.intParameter;
    event.messageOptions = mono.messageOptions;
}

// Replaces the whole list, and a count of 0 empties it. The input may be unsorted, but the order
// of events with equal times is not guaranteed, because std::sort is not stable.
void AnimationClip::SetRuntimeEvents(const AnimationEvent* events, size_t count)
{
    m_Events.assign(events, events + count);
    std::sort(m_Events.begin(), m_Events.end(), EventTimeLess);
    NoteEventEdit();
    NotifyModified();
}

// Inserts at the first place that keeps the list sorted, so a new event goes before existing ones
// with the same time. Adding 1.0 to 0.5, 1.0, 2.0 puts it at index 1.
void AnimationClip::AddRuntimeEvent(const AnimationEvent& event)
{
    AnimationEvent* position = std::lower_bound(m_Events.begin(), m_Events.end(), event, EventTimeLess);
    m_Events.insert(position, event);
    NoteEventEdit();
    NotifyModified();
}

// Fires the events passed when playback moves from one time to the other. The direction comes from
// reverse, not from comparing the times: playing forward with to below from means that the clip
// has wrapped. From 0.9 to 0.1, events at 0.95 and then 0.05 fire forward, while in reverse those
// between 0.1 and 0.9 fire from late to early.
void AnimationClip::FireAnimationEvents(float from, float to, Orvel::Component& source, AnimatorStateInfo* stateInfo,
                                        AnimatorClipInfo* clipInfo, bool reverse)
{
    // No time has passed, so a paused clip does not fire the same event again.
    if (from == to)
        return;
    // A called script may change the events: each is read afresh, and the
    // walk ends when the index leaves the current list.
    const int n = (int)m_Events.size();
    if (!reverse)
    {
        if (to > from)
        {
            for (int i = 0; i < n && i < (int)m_Events.size(); ++i)
            {
                const float t = m_Events[i].time;
                // The start is excluded and the end included. Steps from 0 to 0.5 and from 0.5 to
                // 1 fire an event at 0.5 once, in the first step.
                if (t > from && t <= to)
                    CallFireEventOnSource(m_Events[i], source, stateInfo, clipInfo);
                // The index is tested again because the call above may have shortened the list.
                // Stopping here is right because the list is sorted and later entries lie beyond
                // the range too.
                if (i < (int)m_Events.size() && m_Events[i].time > to)
                    break;
            }
        }
        else
        {
            // Wrapped forward play takes two passes, so the events at the end of the clip fire
            // before those at its beginning.
            for (int i = 0; i < n && i < (int)m_Events.size(); ++i)
            {
                if (m_Events[i].time > from)
                    CallFireEventOnSource(m_Events[i], source, stateInfo, clipInfo);
            }
            for (int i = 0; i < n && i < (int)m_Events.size(); ++i)
            {
                if (m_Events[i].time < to)
                    CallFireEventOnSource(m_Events[i], source, stateInfo, clipInfo);
            }
        }
        return;
    }

    if (from > to)
    {
        for (int i = n - 1; i >= 0 && i < (int)m_Events.size(); --i)
        {
            const float t = m_Events[i].time;
            // Mirrors the forward range: the start is still excluded and the end included, so
            // adjoining reverse steps do not share an event.
            if (t >= to && t < from)
                CallFireEventOnSource(m_Events[i], source, stateInfo, clipInfo);
            if (i < (int)m_Events.size() && m_Events[i].time <= to)
                break;
        }
    }
    else
    {
        // Wrapped reverse play: first from the old time down to the beginning, then from the end
        // of the clip down to the new time.
        for (int i = n - 1; i >= 0 && i < (int)m_Events.size(); --i)
        {
            if (m_Events[i].time < from)
                CallFireEventOnSource(m_Events[i], source, stateInfo, clipInfo);
        }
        for (int i = n - 1; i >= 0 && i < (int)m_Events.size(); --i)
        {
            if (m_Events[i].time > to)
                CallFireEventOnSource(m_Events[i], source, stateInfo, clipInfo);
        }
    }
}

namespace
{
// Serves the records that carry just a path beside their curve. For a FloatCurve the plain
// overload below is preferred to this template.
template<class Record>
void CopyRecordExtras(const Record& source, Record& dest)
{
    dest.path = source.path;
}

void CopyRecordExtras(const AnimationClip::FloatCurve& source, AnimationClip::FloatCurve& dest)
{
    dest.path = source.path;
    dest.attribute = source.attribute;
    dest.classID = source.classID;
    dest.script = source.script;
}

// Does nothing for vectors and floats. Quaternions have the overload below, because q and -q are
// the same rotation and a sign change between keys would disturb the blend.
template<class T>
void FinishLoopFrame(AnimationCurveTpl<T>&)
{
}

void FinishLoopFrame(AnimationCurveTpl<Quaternionf>& curve)
{
    EnsureQuaternionContinuityLoopFrame(curve);
}
} // namespace

template<>
void EnsureLoopFrameContinuity<Quaternionf>(AnimationCurveTpl<Quaternionf>& curve)
{
    EnsureQuaternionContinuityLoopFrame(curve);
}

// Cuts each curve to the range and appends the result to dst, leaving what is already there. A
// curve for which ClipAnimationCurve returns false is left out, so dst may gain fewer records than
// src holds.
template<class T>
void ClipAnimations(const T& src, float start, float end, float sampleRate, bool addLoopFrame, T& dst)
{
    for (const auto& source : src)
    {
        typename T::value_type record;
        if (!ClipAnimationCurve(source.curve, record.curve, start, end))
            continue;
        // The record is new, so what identifies the curve, its rotation order and its hash must be
        // carried over by hand.
        CopyRecordExtras(source, record);
        record.curve.m_RotationOrder = source.curve.m_RotationOrder;
        record.hash = source.hash;
        record.curve.SetPreInfinity(1);
        record.curve.SetPostInfinity(1);
        if (addLoopFrame)
        {
            // The extra key lies one sample after the length of the range, not after its end time.
            // A cut from 1 to 3 at 30 samples a second puts it at 2 + 1/30, about 2.033.
            AddLoopingFrame(record.curve, (end - start) + 1.0f / sampleRate);
            // Has to follow AddLoopingFrame, as the added key is the one to be brought into line.
            FinishLoopFrame(record.curve);
        }
        dst.push_back(record);
    }
}

// The template is defined in this .cpp, so the list types it is used with are instantiated here.
template void ClipAnimations(const AnimationClip::QuaternionCurves&, float, float, float, bool,
                             AnimationClip::QuaternionCurves&);
template void ClipAnimations(const AnimationClip::Vector3Curves&, float, float, float, bool,
                             AnimationClip::Vector3Curves&);
template void ClipAnimations(const AnimationClip::FloatCurves&, float, float, float, bool, AnimationClip::FloatCurves&);

// The two times may come in either order: 3 and 1 cut the same range as 1 and 3. Results are added
// to the lists of dst, so a clip that already has curves keeps them. Object reference curves and
// events are not cut or copied.
void ClipAnimation(AnimationClip& src, AnimationClip& dst, float time1, float time2, bool addLoopFrame)
{
    const float start = std::min(time1, time2);
    const float end = std::max(time1, time2);
    const float rate = src.GetSampleRate();
    ClipAnimations(src.GetRotationCurves(), start, end, rate, addLoopFrame, dst.GetRotationCurves());
    ClipAnimations(src.GetEulerCurves(), start, end, rate, addLoopFrame, dst.GetEulerCurves());
    ClipAnimations(src.GetPositionCurves(), start, end, rate, addLoopFrame, dst.GetPositionCurves());
    ClipAnimations(src.GetScaleCurves(), start, end, rate, addLoopFrame, dst.GetScaleCurves());
    ClipAnimations(src.GetFloatCurves(), start, end, rate, addLoopFrame, dst.GetFloatCurves());
}

// Replaces these five lists in dst, where ClipAnimation appends to them. Events, object reference
// curves and the sample rate of dst stay as they are.
void CopyAnimation(AnimationClip& src, AnimationClip& dst)
{
    dst.GetRotationCurves() = src.GetRotationCurves();
    dst.GetEulerCurves() = src.GetEulerCurves();
    dst.GetPositionCurves() = src.GetPositionCurves();
    dst.GetScaleCurves() = src.GetScaleCurves();
    dst.GetFloatCurves() = src.GetFloatCurves();
}

// Records the name under its CRC32 and returns that key, so callers can store the number and get
// the name back through FindString.
unsigned int ProccessString(TOSVector& table, const OrvelStr& name)
{
    const unsigned int key = kinetra::processCRC32(name.c_str());
    table.emplace(key, name);
    return key;
}

// An unknown key gives an empty string, which looks the same as a name stored empty.
OrvelStr FindString(const TOSVector& table, unsigned int key)
{
    TOSVector::const_iterator it = table.find(key);
    return it != table.end() ? it->second : OrvelStr();
}

// An empty source or destination stands for the entry or exit: an empty source and "Walk" give
// "Entry -> Walk", and "Walk" with an empty destination gives "Walk -> Exit".
OrvelStr BuildTransitionName(const OrvelStr& source, const OrvelStr& destination)
{
    OrvelStr name = source.empty() ? OrvelStr("Entry") : source;
    name += " -> ";
    name += destination.empty() ? OrvelStr("Exit") : destination;
    return name;
}

// Backslashes become slashes before the path helpers run, so both styles of path give the same
// result: "Anims\Run.anim" and "Anims/Run.anim" both give "Run.anim".
OrvelStr FileName(const OrvelStr& path)
{
    std::string slashed(path.c_str(), path.size());
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    const std::string last = GetLastPathNameComponent(StandardizePathName(slashed));
    return OrvelStr(last.c_str(), last.size());
}

// Takes the folders off first, so the extension is looked for in the last component and a dot in a
// folder name does no harm.
OrvelStr FileNameNoExt(const OrvelStr& path)
{
    const OrvelStr name = FileName(path);
    const std::string stripped = DeletePathNameExtension(std::string(name.c_str(), name.size()));
    return OrvelStr(stripped.c_str(), stripped.size());
}
