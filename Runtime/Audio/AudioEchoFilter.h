#pragma once

// AudioEchoFilter (class 168): the kit's echo: a delay in milliseconds, a decay and the dry and wet mixes. The effect's channel limit (parameter 2) is never set; the wet mix is stored before the dry mix.

#include "Runtime/Audio/AudioFilter.h"

class AudioEchoFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioEchoFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioEchoFilter(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioEchoFilter() override;

    void Reset() override;
    void CheckConsistency() override;
    /// Sends the fields to the DSP when it exists (never makes one).
    void Update() override;

    unsigned int m_Delay;
    float m_DecayRatio;
    float m_DryMix;
    float m_WetMix;

private:
    void SetDefaults();
};
