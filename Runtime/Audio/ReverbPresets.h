#pragma once

// The 27 reverb presets shared by the reverb filter and the reverb zone.
// Preset numbers 0 to 26 select a row; every other number (27, the user's
// own settings, or anything outside the table) selects none.

#include "Platform/FMOD/FMOD.h"

enum
{
    kReverbPresetCount = 27,
    /// The component's own fields instead of a row.
    kReverbPresetUser = 27
};

extern const FMOD_REVERB_PROPERTIES ReverbPresets[kReverbPresetCount];

/// The row of preset, or null for the user settings (any number outside 0..26).
inline const FMOD_REVERB_PROPERTIES* GetReverbPresetRow(int preset)
{
    return preset >= 0 && preset < kReverbPresetCount ? &ReverbPresets[preset] : nullptr;
}
