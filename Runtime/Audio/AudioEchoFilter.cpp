#include "Runtime/Audio/AudioEchoFilter.h"

#include "Runtime/Audio/AudioFilterValues.h"
#include "Runtime/Objects/ObjectImplement.h"

AudioEchoFilter::AudioEchoFilter(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    m_Type = FMOD_DSP_TYPE_ECHO;
    SetDefaults();
}

AudioEchoFilter::~AudioEchoFilter() {}

void AudioEchoFilter::SetDefaults()
{
    m_Delay = 500;
    m_DecayRatio = 0.5f;
    m_DryMix = 1.0f;
    m_WetMix = 1.0f;
}

void AudioEchoFilter::Reset()
{
    Super::Reset();
    SetDefaults();
}

template<class TransferFunction>
void AudioEchoFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_DecayRatio, "m_DecayRatio");
    transfer.Transfer(m_WetMix, "m_WetMix");
    transfer.Transfer(m_DryMix, "m_DryMix");
}

void AudioEchoFilter::CheckConsistency()
{
    Super::CheckConsistency();
    // Compared as a signed value: stored values of 2^31 and above read as negative and take the minimum.
    m_Delay = (unsigned int)ClampAudioFilterInt((int)m_Delay, 10, 5000);
    m_DecayRatio = ClampAudioFilterValue(m_DecayRatio, 0.0f, 1.0f);
    m_DryMix = ClampAudioFilterValue(m_DryMix, 0.0f, 1.0f);
    m_WetMix = ClampAudioFilterValue(m_WetMix, 0.0f, 1.0f);
}

void AudioEchoFilter::Update()
{
    if (!m_DSP)
        return;
    m_DSP->setParameter(0, (float)m_Delay);
    m_DSP->setParameter(1, m_DecayRatio);
    m_DSP->setParameter(3, m_DryMix);
    m_DSP->setParameter(4, m_WetMix);
}

IMPLEMENT_OBJECT_CLASS(AudioEchoFilter, AudioEchoFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioEchoFilter)
