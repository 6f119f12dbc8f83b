#pragma once

// An animation event: a script method to call when playback of a clip passes
// a time; and the clip utilities that copy or cut curves, name tables and names.

#include <cstdint>
#include <map>

#include "Runtime/Animation/AnimatorInfo.h"
#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"
#include "Runtime/Objects/PPtr.h"

class AnimationState;
class AnimationClip;
namespace Orvel
{
class Component;
}

struct AnimationEvent
{
    float time;
    OrvelStr functionName;
    OrvelStr data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter;
    int intParameter;
    int messageOptions;
    /// Set only while FireEvent calls scripts.
    AnimationState* stateSender;
    AnimatorStateInfo* stateInfo;
    AnimatorClipInfo* clipInfo;

    AnimationEvent()
        : time(0), floatParameter(0), intParameter(0), messageOptions(0), stateSender(nullptr), stateInfo(nullptr),
          clipInfo(nullptr)
    {
    }
    /// A copy starts without the run-time pointers.
    AnimationEvent(const AnimationEvent& other)
        : time(other.time), functionName(other.functionName), data(other.data),
          objectReferenceParameter(other.objectReferenceParameter), floatParameter(other.floatParameter),
          intParameter(other.intParameter), messageOptions(other.messageOptions), stateSender(nullptr),
          stateInfo(nullptr), clipInfo(nullptr)
    {
    }
    AnimationEvent& operator=(const AnimationEvent& other)
    {
        time = other.time;
        functionName = other.functionName;
        data = other.data;
        objectReferenceParameter = other.objectReferenceParameter;
        floatParameter = other.floatParameter;
        intParameter = other.intParameter;
        messageOptions = other.messageOptions;
        stateSender = nullptr;
        stateInfo = nullptr;
        clipInfo = nullptr;
        return *this;
    }

    static const char* GetTypeString() { return "AnimationEvent"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

/// The field block of the script class "AnimationEvent" (right after the
/// managed object header), 100 bytes.
#pragma pack(push, 4)
struct MonoAnimationEvent
{
    float time;
    /// Not part of the record: references sit at multiples of 8.
    int gap;
    MonoString* functionName;
    /// The event's data.
    MonoString* stringParameter;
    MonoObject* objectReferenceParameter;
    float floatParameter;
    int intParameter;
    int messageOptions;
    /// Where the event comes from: 1 a legacy state, 2 the Animator, else 0.
    int source;
    MonoObject* stateSender;
    AnimatorStateInfo animatorStateInfo;
    MonoAnimatorClipInfo animatorClipInfo;
};
#pragma pack(pop)
static_assert(sizeof(MonoAnimationEvent) == 100, "the script record is 100 bytes");

enum
{
    kAnimationEventSourceNone = 0,
    kAnimationEventSourceLegacy = 1,
    kAnimationEventSourceAnimator = 2
};

/// The event as scripts see it; the parts the event does not carry are zero.
void AnimationEventToMono(const AnimationEvent& event, MonoAnimationEvent& mono);
/// Fields 1 to 7 from the script record; the run-time pointers stay.
void AnimationEventFromMono(const MonoAnimationEvent& mono, AnimationEvent& event);

/// Calls the script methods named by the event on source's game object;
/// false when that game object is inactive.
bool FireEvent(AnimationEvent& event, Orvel::Component& source, AnimationState* state, AnimatorStateInfo* stateInfo,
               AnimatorClipInfo* clipInfo);

/// The entry FireAnimationEvents calls for each event; tests put a recorder
/// in its place (null restores FireEvent).
typedef bool FireEventFunction(AnimationEvent& event, Orvel::Component& source, AnimationState* state,
                               AnimatorStateInfo* stateInfo, AnimatorClipInfo* clipInfo);
void SetFireEventFunction(FireEventFunction* function);

/// Cuts [min(time1, time2), max(time1, time2)] of src's transform and float
/// curves into dst; no notification.
void ClipAnimation(AnimationClip& src, AnimationClip& dst, float time1, float time2, bool addLoopFrame);
/// Cuts each record's curve to [start, end] and appends the cut records.
template<class T>
void ClipAnimations(const T& src, float start, float end, float sampleRate, bool addLoopFrame, T& dst);
/// Forwards to the quaternion loop-frame continuity.
template<class T>
void EnsureLoopFrameContinuity(AnimationCurveTpl<T>& curve);
/// dst's transform and float curve lists become copies of src's.
void CopyAnimation(AnimationClip& src, AnimationClip& dst);

typedef std::map<unsigned int, OrvelStr> TOSVector;
/// Adds (CRC-32 of name, name) unless the key is there; returns the key.
unsigned int ProccessString(TOSVector& table, const OrvelStr& name);
/// The name of key, or "".
OrvelStr FindString(const TOSVector& table, unsigned int key);
/// "source -> destination", "Entry" and "Exit" standing in for empty names.
OrvelStr BuildTransitionName(const OrvelStr& source, const OrvelStr& destination);
/// The last component of path (backslashes read as slashes).
OrvelStr FileName(const OrvelStr& path);
OrvelStr FileNameNoExt(const OrvelStr& path);
