#pragma once

// AudioDistortionFilter (class 170): the kit's distortion at one level.

#include "Runtime/Audio/AudioFilter.h"

class AudioDistortionFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioDistortionFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioDistortionFilter(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioDistortionFilter() override;

    void Reset() override;
    void CheckConsistency() override;
    /// Sends the fields to the DSP when it exists (never makes one).
    void Update() override;

    float m_DistortionLevel;

private:
    void SetDefaults();
};
