#pragma once

// AudioChorusFilter (class 166): the kit's chorus: a dry mix, three wet taps, a delay, a rate and a depth. The effect's feedback (parameter 7) keeps the kit's default.

#include "Runtime/Audio/AudioFilter.h"

class AudioChorusFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioChorusFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioChorusFilter(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioChorusFilter() override;

    void Reset() override;
    void CheckConsistency() override;
    /// Sends the fields to the DSP when it exists (never makes one).
    void Update() override;

    float m_DryMix;
    float m_WetMix1;
    float m_WetMix2;
    float m_WetMix3;
    float m_Delay;
    float m_Rate;
    float m_Depth;

private:
    void SetDefaults();
};
