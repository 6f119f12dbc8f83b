#pragma once

// A mixer's runtime memory: the live kit graph built from its constant (one
// channel group per group under a muted "MuteGroup" until the asset routes
// the master, one DSP per effect, a metering fader per group without a fader
// of its own, the side-chain slots) and the arrays of mix values. All of it
// comes from the allocator the caller passes, in one pass at creation.

#include "Platform/FMOD/FMOD.h"
#include "Runtime/Animation/kinetra/Memory.h"
#include "Runtime/Audio/AudioMixerConstant.h"
#include "Runtime/Audio/mixer/AudioMixerRecords.h"

#include <cstdint>

class AudioEffectInternalDefinition;

namespace audio
{
namespace mixer
{
struct AudioMixerMemory
{
    FMOD::ChannelGroup** channelGroups;
    FMOD::DSP** vuFaderDSPs;
    ChannelGroupData* faderData;
    ChannelGroupData* vuData;
    EffectMemory* effects;
    uint64_t parameterCount;
    float* sourceValues;
    float* currentValues;
    float* appliedValues;
    uint8_t* changedFlags;
    float* exposedValues;
    float transitionProgress;
    float transitionTime;
    float* weightedTargetValues;
    bool weightedMix;
    int currentSnapshot;
    uint8_t* groupMuted;
    FMOD::ChannelGroup* muteGroup;
    float* sideChainBuffers;
    const AudioMixerConstant* constant;
};

/// False (with nothing built) for a constant whose indices do not hold
/// together: no group or no snapshot, a parent outside the groups or a parent
/// cycle, a value index not below the parameter count, a group, send-target
/// or previous-effect index out of range, a snapshot with too few values,
/// effect type 0, or more side-chain users than side-chain buffers.
bool IsAudioMixerConstantUsable(const AudioMixerConstant& constant);

/// Builds the graph and the value arrays of constant (which must be usable)
/// on system; the start snapshot is held inside the snapshots. Ends with a
/// first update that pushes every value of the start snapshot.
AudioMixerMemory* CreateAudioMixerMemory(const AudioMixerConstant& constant, FMOD::System* system, kinetra::memory::Allocator& allocator,
                                         int startSnapshot, bool enableSuspend);
/// Releases the graph (effects, then each group's VU fader and channel group,
/// then "MuteGroup"), lets the kit update once and frees the memory; null is ignored.
void DestroyAudioMixerMemory(AudioMixerMemory* memory, const AudioMixerConstant& constant, FMOD::System* system,
                             kinetra::memory::Allocator& allocator);
/// The registered definition of a plug-in effect type (1000 and above), or null.
AudioEffectInternalDefinition* FindAudioEffectDefinition(const AudioMixerConstant& constant, uint32_t effectType);
/// Sets the fader coefficients of data for sample rate rate.
void SetupChannelGroupDataCoefficients(ChannelGroupData& data, float rate);
}
}
