#pragma once

// AudioHighPassFilter (class 165): the kit's high-pass with its cutoff and resonance.

#include "Runtime/Audio/AudioFilter.h"

class AudioHighPassFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioHighPassFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioHighPassFilter(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioHighPassFilter() override;

    void Reset() override;
    void CheckConsistency() override;
    /// Sends the fields to the DSP when it exists (never makes one).
    void Update() override;

    float m_CutoffFrequency;
    float m_HighpassResonanceQ;

private:
    void SetDefaults();
};
