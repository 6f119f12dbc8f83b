/*
 * Lets scripts ask a snapshot for its mixer and start a transition to it, by unwrapping the
 * managed object and forwarding to the engine; the table included at the end registers these
 * calls.
 */
#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Audio/AudioMixerSnapshot.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
AudioMixerSnapshot& Self(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<AudioMixerSnapshot>(self).GetReference();
}

// OrvelEngine.Audio.AudioMixerSnapshot
MonoObject* AudioMixerSnapshot_Get_Custom_PropAudioMixer(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor(Self(self).GetAudioMixer());
}

/// Moves the snapshot's mixer to it; nothing without a mixer that resolves.
void AudioMixerSnapshot_CUSTOM_TransitionTo(MonoObject* self, float timeToReach)
{
    AudioMixerSnapshot& snapshot = Self(self);
    // The conversion to a plain pointer resolves the reference, which gives null when the mixer is
    // gone.
    AudioMixer* mixer = snapshot.GetAudioMixer();
    if (!mixer)
        return;
    // The mixer does the transition, so the snapshot passes itself along as the target.
    mixer->TransitionToSnapshot(PPtr<AudioMixerSnapshot>(&snapshot), timeToReach);
}
}

void ExportAudioMixerSnapshotBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Audio/AudioMixerSnapshotBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
