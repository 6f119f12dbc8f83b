/*
 * Holds the settings of a chorus effect and passes them to an FMOD DSP. Construction and Reset
 * share one set of defaults, CheckConsistency bounds the fields, and Update sends them as they
 * stand, so a value set directly reaches the DSP unbounded unless CheckConsistency runs first.
 */
#include "Runtime/Audio/AudioChorusFilter.h"

#include "Runtime/Audio/AudioFilterValues.h"
#include "Runtime/Objects/ObjectImplement.h"

AudioChorusFilter::AudioChorusFilter(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    m_Type = FMOD_DSP_TYPE_CHORUS;
    SetDefaults();
}

AudioChorusFilter::~AudioChorusFilter() {}

void AudioChorusFilter::SetDefaults()
{
    m_DryMix = 0.5f;
    m_WetMix1 = 0.5f;
    m_WetMix2 = 0.5f;
    m_WetMix3 = 0.5f;
    m_Delay = 40.0f;
    m_Rate = 0.8f;
    m_Depth = 0.03f;
}

void AudioChorusFilter::Reset()
{
    Super::Reset();
    SetDefaults();
}

template<class TransferFunction>
void AudioChorusFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DryMix, "m_DryMix");
    transfer.Transfer(m_WetMix1, "m_WetMix1");
    transfer.Transfer(m_WetMix2, "m_WetMix2");
    transfer.Transfer(m_WetMix3, "m_WetMix3");
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_Rate, "m_Rate");
    transfer.Transfer(m_Depth, "m_Depth");
}

// The delay is the one field whose lower bound is not zero: a stored delay of 0 becomes 0.1, and
// one of 250 becomes 100.
void AudioChorusFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_DryMix = ClampAudioFilterValue(m_DryMix, 0.0f, 1.0f);
    m_WetMix1 = ClampAudioFilterValue(m_WetMix1, 0.0f, 1.0f);
    m_WetMix2 = ClampAudioFilterValue(m_WetMix2, 0.0f, 1.0f);
    m_WetMix3 = ClampAudioFilterValue(m_WetMix3, 0.0f, 1.0f);
    m_Delay = ClampAudioFilterValue(m_Delay, 0.1f, 100.0f);
    m_Rate = ClampAudioFilterValue(m_Rate, 0.0f, 20.0f);
    m_Depth = ClampAudioFilterValue(m_Depth, 0.0f, 1.0f);
}

void AudioChorusFilter::Update()
{
    if (!m_DSP)
        return;
    // The indices are FMOD's own numbering of the chorus parameters, so each field must keep its
    // number even if the members are reordered.
    m_DSP->setParameter(0, m_DryMix);
    m_DSP->setParameter(1, m_WetMix1);
    m_DSP->setParameter(2, m_WetMix2);
    m_DSP->setParameter(3, m_WetMix3);
    m_DSP->setParameter(4, m_Delay);
    m_DSP->setParameter(5, m_Rate);
    m_DSP->setParameter(6, m_Depth);
}

IMPLEMENT_OBJECT_CLASS(AudioChorusFilter, AudioChorusFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioChorusFilter)
