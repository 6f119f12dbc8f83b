#pragma once

// The kit's built-in effects: low- and high-pass, echo, distortion, chorus
// and the SFX reverb. Each is a unit of the graph whose description (name,
// parameter table, callbacks) is filled here; its state lives in the unit's
// plugindata.

#include "Platform/FMOD/KitInternal.h"

namespace kit
{
enum : FMOD_DSP_TYPE
{
    kEffectLowpass = FMOD_DSP_TYPE_LOWPASS,
    kEffectHighpass = FMOD_DSP_TYPE_HIGHPASS,
    kEffectEcho = FMOD_DSP_TYPE_ECHO,
    kEffectDistortion = FMOD_DSP_TYPE_DISTORTION,
    kEffectChorus = FMOD_DSP_TYPE_CHORUS,
    kEffectSfxReverb = FMOD_DSP_TYPE_SFXREVERB,
};

/// Indices of the SFX reverb's parameters.
enum ReverbParameter
{
    kReverbDryLevel,
    kReverbRoom,
    kReverbRoomHF,
    kReverbDecayTime,
    kReverbDecayHFRatio,
    kReverbReflections,
    kReverbReflectDelay,
    kReverbReverb,
    kReverbReverbDelay,
    kReverbDiffusion,
    kReverbDensity,
    kReverbHFReference,
    kReverbRoomLF,
    kReverbLFReference,
    kReverbParameterCount
};

/// A gain from millibels: -10000 (or below) is exactly 0, else 10^(mB / 2000).
float MillibelGain(float millibels);

/// Makes unit (a fresh custom unit) the built-in effect type; false for types
/// the kit does not have.
bool MakeEffect(SystemImpl* system, Unit* unit, FMOD_DSP_TYPE type);
/// The global reverb: the unit keeps its kind and name, gets the SFX
/// reverb's parameters and state, and outputs the wet signal only.
bool MakeGlobalReverb(SystemImpl* system, Unit* unit);
/// Runs a built-in effect over one block (in and out interleaved).
void ProcessEffect(Unit* unit, const float* in, float* out, unsigned frames, int channels);
/// Sets a built-in effect's parameter (clamped; the unit's stored value too).
/// FMOD_ERR_INVALID_PARAM for a bad index or a non-finite value.
FMOD_RESULT SetEffectParameter(Unit* unit, int index, float value);
}
