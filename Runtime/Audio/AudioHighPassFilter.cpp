#include "Runtime/Audio/AudioHighPassFilter.h"

#include "Runtime/Audio/AudioFilterValues.h"
#include "Runtime/Objects/ObjectImplement.h"

AudioHighPassFilter::AudioHighPassFilter(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    m_Type = FMOD_DSP_TYPE_HIGHPASS;
    SetDefaults();
}

AudioHighPassFilter::~AudioHighPassFilter() {}

void AudioHighPassFilter::SetDefaults()
{
    m_CutoffFrequency = 5000.0f;
    m_HighpassResonanceQ = 1.0f;
}

void AudioHighPassFilter::Reset()
{
    Super::Reset();
    SetDefaults();
}

template<class TransferFunction>
void AudioHighPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_HighpassResonanceQ, "m_HighpassResonanceQ");
}

void AudioHighPassFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_CutoffFrequency = ClampAudioFilterValue(m_CutoffFrequency, 10.0f, 22000.0f);
    m_HighpassResonanceQ = ClampAudioFilterValue(m_HighpassResonanceQ, 1.0f, 10.0f);
}

void AudioHighPassFilter::Update()
{
    if (!m_DSP)
        return;
    m_DSP->setParameter(0, m_CutoffFrequency);
    m_DSP->setParameter(1, m_HighpassResonanceQ);
}

IMPLEMENT_OBJECT_CLASS(AudioHighPassFilter, AudioHighPassFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioHighPassFilter)
