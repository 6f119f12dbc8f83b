#pragma once

// A mixer's runtime from frame to frame: the transition between snapshots
// (or towards a weighted mix), script overrides of exposed values, the kit
// calls for the values that changed (and only those), the bypass rule and
// the suspension of a mixer through which nothing plays.

#include "Runtime/Audio/mixer/AudioMixerRuntime.h"

namespace audio
{
namespace mixer
{
/// Moves the transition on by deltaTime seconds and pushes the changed values
/// to the kit; suspends the mixer below suspendThreshold (a power ratio).
void UpdateAudioMixerMemory(const AudioMixerConstant& constant, AudioMixerMemory& memory, float deltaTime, FMOD::System* system,
                            float suspendThreshold);
/// Starts a transition from the current values to snapshot index over time
/// seconds; for the snapshot already targeted only the time changes.
void TransitionToSnapshot(const AudioMixerConstant& constant, AudioMixerMemory& memory, uint32_t index, float time);
/// Starts a transition to the weighted average of the snapshots' values
/// (negative weights count as 0; all zero weights give zeros).
void SetWeightedMix(const AudioMixerConstant& constant, AudioMixerMemory& memory, const uint32_t* indices, const float* weights,
                    uint32_t count, float time);
/// Overrides exposed parameter index with value in every update.
void SetExposedProperty(AudioMixerMemory& memory, uint32_t index, float value);
/// Lets the transition's value of exposed parameter index through again.
void ClearExposedProperty(AudioMixerMemory& memory, uint32_t index);
/// The live value of exposed parameter index (overridden or not).
float GetExposedPropertyValue(const AudioMixerConstant& constant, const AudioMixerMemory& memory, uint32_t index);
/// Entry index of the live values.
float GetLiveValue(const AudioMixerMemory& memory, uint32_t index);
/// Applies the bypass rule to every effect that has a DSP.
void UpdateBypass(const AudioMixerConstant& constant, AudioMixerMemory& memory);
/// Activates (re-arming the countdown to one second of samples) or deactivates the master's head.
void SetSuspended(AudioMixerMemory& memory, bool suspended);
bool IsSuspended(const AudioMixerMemory& memory);
/// True when a channel of group or of a group below it plays.
bool IsAnyChannelPlaying(FMOD::ChannelGroup* group);
/// The record that carries the suspension measurement: the master's
/// embedded fader when it has one (it then has no metering fader), else its
/// metering fader.
ChannelGroupData& GetSuspensionRecord(AudioMixerMemory& memory);
}
}
