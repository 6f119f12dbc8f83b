#pragma once

// The least form of the mixer group (class 273) that an audio source refers
// to: the mixer itself is not built yet, so a reference to a group is stored
// and transferred but never resolved.

#include "Runtime/Objects/ClassTraits.h"

class AudioMixerGroup
{
public:
    static constexpr ClassIDType GetClassIDStatic() { return ClassTraits_AudioMixerGroup::kClassID; }
};
