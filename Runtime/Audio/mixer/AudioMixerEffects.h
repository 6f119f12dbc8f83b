#pragma once

// The mixer's own effects, as callbacks of the native effect interface: the
// fader ("EmbeddedFader" and "VUFader": the group volume as a ramp over each
// block, meters and the suspension detector), "Duck Volume" (a compressor
// keyed by a side-chain), "Send" (adds its input to another effect's
// side-chain slot) and "Receive" (adds its slot to its input). They run on
// the kit's mixer thread, allocate nothing and take no lock.

#include "Runtime/Audio/AudioEffectInterface.h"
#include "Runtime/Audio/mixer/AudioMixerRecords.h"

#include <atomic>

namespace audio
{
namespace mixer
{
/// A ducking effect's own state (label Audio), in place of its effect data.
struct DuckingState
{
    enum Parameter
    {
        kThreshold,
        kRatio,
        kAttackTime,
        kReleaseTime,
        kMakeupGain,
        kKnee,
        kSideChainMix,
        kParameterCount
    };
    /// Detector level (a power).
    float level;
    /// Last gain applied (linear).
    float gain;
    /// The seven parameters in parameter order, written by the kit's parameter call.
    std::atomic<float> parameters[kParameterCount];
    /// Floats in the side-chain slot.
    uint32_t sideChainLength;
};

enum BuiltinMixerEffect
{
    kMixerEffectDuckVolume,
    kMixerEffectReceive,
    kMixerEffectSend,
    kMixerEffectEmbeddedFader,
    kMixerEffectVUFader
};

/// The definition record of one of the mixer's effects. The ducking's get
/// float buffer callback sits in the record's last slot, which the plug-in
/// host never calls; the mixer calls it itself.
OrvelAudioEffectDefinition GetBuiltinMixerEffectDefinition(BuiltinMixerEffect effect);
/// The seven parameter records of "Duck Volume".
const OrvelAudioParameterDefinition* GetDuckingParameterDefinitions();

typedef int (*AudioMixerGetFloatBufferCallback)(OrvelAudioEffectState* state, const char* name, float* buffer, int count);

int AudioMixerFaderProcessCallback(OrvelAudioEffectState* state, float* inbuffer, float* outbuffer, unsigned int length, int inchannels,
                                   int outchannels);
int AudioMixerDuckingCreateCallback(OrvelAudioEffectState* state);
int AudioMixerDuckingDestroyCallback(OrvelAudioEffectState* state);
int AudioMixerDuckingSetParameterCallback(OrvelAudioEffectState* state, int index, float value);
int AudioMixerDuckingGetFloatBufferCallback(OrvelAudioEffectState* state, const char* name, float* buffer, int count);
int AudioMixerDuckingProcessCallback(OrvelAudioEffectState* state, float* inbuffer, float* outbuffer, unsigned int length,
                                     int inchannels, int outchannels);
int AudioMixerSendProcessCallback(OrvelAudioEffectState* state, float* inbuffer, float* outbuffer, unsigned int length, int inchannels,
                                  int outchannels);
int AudioMixerReceiveProcessCallback(OrvelAudioEffectState* state, float* inbuffer, float* outbuffer, unsigned int length,
                                     int inchannels, int outchannels);
}
}
