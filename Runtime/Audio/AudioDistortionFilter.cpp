#include "Runtime/Audio/AudioDistortionFilter.h"

#include "Runtime/Audio/AudioFilterValues.h"
#include "Runtime/Objects/ObjectImplement.h"

AudioDistortionFilter::AudioDistortionFilter(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    m_Type = FMOD_DSP_TYPE_DISTORTION;
    SetDefaults();
}

AudioDistortionFilter::~AudioDistortionFilter() {}

void AudioDistortionFilter::SetDefaults()
{
    m_DistortionLevel = 0.5f;
}

void AudioDistortionFilter::Reset()
{
    Super::Reset();
    SetDefaults();
}

template<class TransferFunction>
void AudioDistortionFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DistortionLevel, "m_DistortionLevel");
}

void AudioDistortionFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_DistortionLevel = ClampAudioFilterValue(m_DistortionLevel, 0.0f, 1.0f);
}

void AudioDistortionFilter::Update()
{
    if (!m_DSP)
        return;
    m_DSP->setParameter(0, m_DistortionLevel);
}

IMPLEMENT_OBJECT_CLASS(AudioDistortionFilter, AudioDistortionFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioDistortionFilter)
