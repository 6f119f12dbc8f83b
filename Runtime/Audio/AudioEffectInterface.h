#pragma once

// The binary interface of native audio effects: the records a plug-in hands
// the player (effect and parameter definitions), the state block each effect
// instance receives, the spatializer data and the host block every instance
// copies its clock from. The layouts are fixed (64-bit pointers,
// little-endian) and checked below.

#include <cstddef>
#include <cstdint>

struct OrvelAudioEffectState;
struct OrvelAudioSpatializerData;

typedef int (*OrvelAudioEffectCallback)(OrvelAudioEffectState* state);
typedef int (*OrvelAudioEffectProcessCallback)(OrvelAudioEffectState* state, float* inbuffer, float* outbuffer, unsigned int length,
                                              int inchannels, int outchannels);
typedef int (*OrvelAudioEffectSetPositionCallback)(OrvelAudioEffectState* state, unsigned int position);
typedef int (*OrvelAudioEffectSetFloatParameterCallback)(OrvelAudioEffectState* state, int index, float value);
typedef int (*OrvelAudioEffectGetFloatParameterCallback)(OrvelAudioEffectState* state, int index, float* value, char* valuestr);
typedef int (*OrvelAudioEffectDistanceAttenuationCallback)(OrvelAudioEffectState* state, float distanceIn, float attenuationIn,
                                                          float* attenuationOut);

enum OrvelAudioEffectDefinitionFlags : uint64_t
{
    kOrvelAudioEffectSideChainTarget = 1,
    kOrvelAudioEffectSpatializer = 2,
};

enum OrvelAudioEffectStateFlags : uint32_t
{
    kOrvelAudioEffectStateRunning = 1,
    kOrvelAudioEffectStatePaused = 2,
    kOrvelAudioEffectStateMuted = 4,
    kOrvelAudioEffectStateSideChainTarget = 8,
};

const uint32_t kOrvelAudioEffectHostVersion = 0x010300;

struct OrvelAudioParameterDefinition
{
    char name[16];
    char unit[16];
    const char* description;
    float min;
    float max;
    float defaultValue;
    float displayScale;
    float displayExponent;
    uint32_t reserved;
};

struct OrvelAudioEffectDefinition
{
    uint32_t size;
    uint32_t parameterSize;
    uint32_t reserved0;
    uint32_t reserved1;
    uint32_t reserved2;
    uint32_t parameterCount;
    uint64_t flags;
    char name[32];
    OrvelAudioEffectCallback create;
    OrvelAudioEffectCallback release;
    OrvelAudioEffectCallback reset;
    OrvelAudioEffectProcessCallback process;
    OrvelAudioEffectSetPositionCallback setPosition;
    OrvelAudioParameterDefinition* parameters;
    OrvelAudioEffectSetFloatParameterCallback setFloatParameter;
    OrvelAudioEffectGetFloatParameterCallback getFloatParameter;
    void* reserved3;  // copied, never called
};

struct AudioMasterDSPInternal;

struct OrvelAudioEffectState
{
    uint32_t size;
    uint32_t sampleRate;
    uint64_t currentTick;
    uint64_t previousTick;
    float* sideChainBuffer;
    void* effectData;
    uint32_t flags;
    uint32_t padding;
    AudioMasterDSPInternal* internal;
    OrvelAudioSpatializerData* spatializerData;
    uint32_t dspBufferSize;
    uint32_t hostVersion;
    uint64_t reserved;
};

struct OrvelAudioSpatializerData
{
    float listenerMatrix[16];
    float sourceMatrix[16];
    float sourceValues[4];
    OrvelAudioEffectDistanceAttenuationCallback distanceAttenuationCallback;
};

/// The host block: written by the audio manager (flags, rate, buffer size)
/// and by the master DSP (the tick), read by every effect instance.
struct AudioMasterDSPInternal
{
    uint64_t dspTick;
    uint32_t flags;
    uint32_t sampleRate;
    uint32_t dspBufferSize;
    uint32_t padding;
};

extern AudioMasterDSPInternal g_AudioMasterDSPInternal;

static_assert(sizeof(void*) == 8, "the effect records assume 64-bit pointers");
static_assert(sizeof(OrvelAudioParameterDefinition) == 64, "parameter record");
static_assert(offsetof(OrvelAudioParameterDefinition, unit) == 16 && offsetof(OrvelAudioParameterDefinition, description) == 32 &&
                  offsetof(OrvelAudioParameterDefinition, min) == 40 && offsetof(OrvelAudioParameterDefinition, max) == 44 &&
                  offsetof(OrvelAudioParameterDefinition, defaultValue) == 48 &&
                  offsetof(OrvelAudioParameterDefinition, displayScale) == 52 &&
                  offsetof(OrvelAudioParameterDefinition, displayExponent) == 56,
              "parameter record layout");
static_assert(sizeof(OrvelAudioEffectDefinition) == 136, "effect definition record");
static_assert(offsetof(OrvelAudioEffectDefinition, parameterSize) == 4 && offsetof(OrvelAudioEffectDefinition, parameterCount) == 20 &&
                  offsetof(OrvelAudioEffectDefinition, flags) == 24 && offsetof(OrvelAudioEffectDefinition, name) == 32 &&
                  offsetof(OrvelAudioEffectDefinition, create) == 64 && offsetof(OrvelAudioEffectDefinition, release) == 72 &&
                  offsetof(OrvelAudioEffectDefinition, reset) == 80 && offsetof(OrvelAudioEffectDefinition, process) == 88 &&
                  offsetof(OrvelAudioEffectDefinition, setPosition) == 96 && offsetof(OrvelAudioEffectDefinition, parameters) == 104 &&
                  offsetof(OrvelAudioEffectDefinition, setFloatParameter) == 112 &&
                  offsetof(OrvelAudioEffectDefinition, getFloatParameter) == 120 && offsetof(OrvelAudioEffectDefinition, reserved3) == 128,
              "effect definition layout");
static_assert(sizeof(OrvelAudioEffectState) == 80, "public part of the effect state");
static_assert(offsetof(OrvelAudioEffectState, sampleRate) == 4 && offsetof(OrvelAudioEffectState, currentTick) == 8 &&
                  offsetof(OrvelAudioEffectState, previousTick) == 16 && offsetof(OrvelAudioEffectState, sideChainBuffer) == 24 &&
                  offsetof(OrvelAudioEffectState, effectData) == 32 && offsetof(OrvelAudioEffectState, flags) == 40 &&
                  offsetof(OrvelAudioEffectState, internal) == 48 && offsetof(OrvelAudioEffectState, spatializerData) == 56 &&
                  offsetof(OrvelAudioEffectState, dspBufferSize) == 64 && offsetof(OrvelAudioEffectState, hostVersion) == 68,
              "effect state layout");
static_assert(sizeof(OrvelAudioSpatializerData) == 152, "spatializer data");
static_assert(offsetof(OrvelAudioSpatializerData, sourceMatrix) == 64 && offsetof(OrvelAudioSpatializerData, sourceValues) == 128 &&
                  offsetof(OrvelAudioSpatializerData, distanceAttenuationCallback) == 144,
              "spatializer data layout");
static_assert(offsetof(AudioMasterDSPInternal, flags) == 8 && offsetof(AudioMasterDSPInternal, sampleRate) == 12 &&
                  offsetof(AudioMasterDSPInternal, dspBufferSize) == 16,
              "host block layout");
