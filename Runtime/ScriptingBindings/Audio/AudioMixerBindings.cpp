// The internal calls of the mixer asset and its groups: unwrap, check and
// forward to one mixer operation. Tables: Runtime/Audio/AudioMixerBindings.inc
// and Runtime/Audio/AudioMixerGroupBindings.inc.

#include <string>

#include <mono/metadata/object.h>

#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Audio/AudioMixerGroup.h"
#include "Runtime/Audio/AudioMixerSnapshot.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"

/// Fills list with the instance ID behind each wrapper of array (0 for a null
/// element or one without an engine object); a null array leaves it empty.
template<class T>
void ScriptingArrayToPPtrDynamicArray(MonoArray* array, dynamic_array<PPtr<T>>& list)
{
    // The old contents go first, so the early return for an empty array still leaves the caller
    // with an empty list and not with stale entries.
    list.clear_dealloc();
    const uint32_t count = mono_array_length_safe(array);
    if (count == 0)
        return;
    // Entries start as empty pointers, and list[i] stands for elements[i]: null elements keep
    // their place instead of being dropped, so positions still match a parallel array such as the
    // weights of a transition.
    list.resize_initialized(count, PPtr<T>());
    MonoObject* const* elements = static_cast<MonoObject* const*>(scripting_array_element_ptr(array, 0, sizeof(MonoObject*)));
    for (uint32_t i = 0; i < count; ++i)
        list[i].SetInstanceID(ReadOnlyScriptingObjectOfType<T>(elements[i]).GetInstanceIDFromNativeObject());
}

// The template's body is in this .cpp, so callers in other translation units link against this
// instantiation; another element type needs a line of its own here.
template void ScriptingArrayToPPtrDynamicArray<AudioMixerSnapshot>(MonoArray*, dynamic_array<PPtr<AudioMixerSnapshot>>&);

namespace
{
AudioMixer& Mixer(MonoObject* self)
{
    // The mixer calls below unwrap self through here before they look at their other arguments, so
    // a bad self is met first.
    return ReadOnlyScriptingObjectOfType<AudioMixer>(self).GetReference();
}

// OrvelEngine.Audio.AudioMixer

MonoObject* AudioMixer_Get_Custom_PropOutputAudioMixerGroup(MonoObject* self)
{
    // The getter reads the field directly, while the setter below goes through the mixer's method.
    return Scripting::ScriptingWrapperFor(Mixer(self).m_OutputGroup);
}

void AudioMixer_Set_Custom_PropOutputAudioMixerGroup(MonoObject* self, MonoObject* value)
{
    AudioMixer& mixer = Mixer(self);
    // The group travels as an instance ID, so a null value from the script becomes an empty
    // pointer (ID 0) for the mixer to handle and is not refused here.
    mixer.SetOutputAudioMixerGroup(
        PPtrForInstanceID<AudioMixerGroup>(ReadOnlyScriptingObjectOfType<AudioMixerGroup>(value).GetInstanceIDFromNativeObject()));
}

/// Never null: an empty array when nothing matches.
MonoArray* AudioMixer_CUSTOM_FindMatchingGroups(MonoObject* self, ICallString subPath)
{
    AudioMixer& mixer = Mixer(self);
    dynamic_array<PPtr<AudioMixerGroup>> groups(kMemDynamicArray);
    // A null path is searched as empty text. The local string owns the UTF-8 bytes that c_str()
    // lends to the search.
    const std::string text = subPath.IsNull() ? std::string() : subPath.AsUTF8();
    mixer.FindGroupsWithPartialPath(text.c_str(), groups);
    MonoClass* groupClass = Scripting::ClassIDToScriptingType(AudioMixerGroup::GetClassIDStatic());
    // A managed array cannot grow, so it is made after the search, when the number of groups is
    // known.
    MonoArray* array = scripting_array_new(groupClass, sizeof(MonoObject*), (uint32_t)groups.size());
    for (size_t i = 0; i < groups.size(); ++i)
    {
        MonoObject* wrapper = Scripting::ScriptingWrapperFor(groups[i]);
        // Storing a reference through mono_array_setref tells the garbage collector about it; a
        // plain write into the element memory would bypass the write barrier.
        mono_array_setref(array, i, wrapper);
    }
    return array;
}

MonoObject* AudioMixer_CUSTOM_FindSnapshot(MonoObject* self, ICallString name)
{
    AudioMixer& mixer = Mixer(self);
    const std::string text = name.IsNull() ? std::string() : name.AsUTF8();
    const PPtr<AudioMixerSnapshot> snapshot = mixer.FindSnapshotFromName(text.c_str());
    // ID 0 is the mixer's answer for no match, and the script gets null for it rather than a
    // wrapper.
    return snapshot.GetInstanceID() != 0 ? Scripting::ScriptingWrapperFor(snapshot) : nullptr;
}

/// Every snapshot is checked (resolvable, of this mixer) before the counts,
/// and nothing changes on the mixer when an argument is refused.
void AudioMixer_CUSTOM_TransitionToSnapshots(MonoObject* self, MonoArray* snapshots, MonoArray* weights, float timeToReach)
{
    AudioMixer& mixer = Mixer(self);
    dynamic_array<PPtr<AudioMixerSnapshot>> list(kMemDynamicArray);
    ScriptingArrayToPPtrDynamicArray<AudioMixerSnapshot>(snapshots, list);
    for (const PPtr<AudioMixerSnapshot>& entry : list)
    {
        // Two cases end as null here: ID 0 from a null element, and an ID whose object no longer
        // resolves. Both raise the same exception below.
        AudioMixerSnapshot* snapshot = entry.GetInstanceID() != 0 ? static_cast<AudioMixerSnapshot*>(entry) : nullptr;
        if (!snapshot)
        {
            // Raising does not come back to this function, as the dereference after this block
            // relies on; the list's memory is therefore released by hand before each raise.
            list.clear_dealloc();
            Scripting::RaiseArgumentException("null Snapshot passed to AudioMixer.TransitionToSnapshots of AudioMixer '%s'",
                                              mixer.GetName());
        }
        // Ownership is compared by instance ID, so the snapshot's mixer need not be resolved to an
        // object for the check.
        if (snapshot->GetAudioMixer().GetInstanceID() != mixer.GetInstanceID())
        {
            const std::string snapshotName = snapshot->GetName();
            list.clear_dealloc();
            Scripting::RaiseArgumentException(
                "Snapshot '%s' passed to AudioMixer.TransitionToSnapshots is not a snapshot from AudioMixer '%s'",
                snapshotName.c_str(), mixer.GetName());
        }
    }
    ScriptingArrayView<float> weightView(weights);
    // Three snapshots with two weights are refused here, while two empty arrays match and go on to
    // the mixer.
    if (list.size() != weightView.length)
    {
        list.clear_dealloc();
        Scripting::RaiseArgumentException("Number of items in name and weight lists don't match!");
    }
    // The weights go over as a bare pointer without a length, and weight i belongs to snapshot i;
    // the count check above is what keeps the mixer's reads inside the managed array.
    mixer.SetWeightedMix(list, weightView.data, timeToReach);
}

bool AudioMixer_CUSTOM_SetFloat(MonoObject* self, ICallString name, float value)
{
    AudioMixer& mixer = Mixer(self);
    const std::string text = name.IsNull() ? std::string() : name.AsUTF8();
    // The mixer's verdict is handed to the script as the return value; this call raises nothing of
    // its own when the mixer answers false.
    return mixer.SetFloat(text.c_str(), value);
}

bool AudioMixer_CUSTOM_ClearFloat(MonoObject* self, ICallString name)
{
    AudioMixer& mixer = Mixer(self);
    const std::string text = name.IsNull() ? std::string() : name.AsUTF8();
    return mixer.ClearFloat(text.c_str());
}

bool AudioMixer_CUSTOM_GetFloat(MonoObject* self, ICallString name, float* value)
{
    AudioMixer& mixer = Mixer(self);
    const std::string text = name.IsNull() ? std::string() : name.AsUTF8();
    // The script's variable is passed straight through, so what it holds after a false result is
    // up to the mixer.
    return mixer.GetFloat(text.c_str(), value);
}

// OrvelEngine.Audio.AudioMixerGroup

MonoObject* AudioMixerGroup_Get_Custom_PropAudioMixer(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor(ReadOnlyScriptingObjectOfType<AudioMixerGroup>(self).GetReference().GetAudioMixer());
}
}

// The included header reads both macros and expands the table into the s_AudioMixer_ arrays and
// their count. This happens at file scope because the export function and the assertion at the end
// both need those names.
#define ORVEL_ICALL_GROUP AudioMixer
#define ORVEL_ICALL_TABLE "Runtime/Audio/AudioMixerBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

void ExportAudioMixerBindings()
{
    RegisterInternalCallTable(s_AudioMixer_IcallNames, s_AudioMixer_IcallFuncs, kAudioMixer_IcallCount);
}

void ExportAudioMixerGroupBindings()
{
// The group's table is expanded inside the function body, which registers its calls on the spot
// and leaves no named arrays behind.
#define ORVEL_ICALL_TABLE "Runtime/Audio/AudioMixerGroupBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}

// The eight are the getter and setter of the output group, the two searches, the transition and
// the three float calls. A row added to or dropped from the table stops the build until this
// number follows.
static_assert(kAudioMixer_IcallCount == 8, "the mixer's internal calls");
