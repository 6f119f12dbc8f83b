#include "Runtime/Audio/AudioLowPassFilter.h"

#include "Runtime/Audio/AudioFilterValues.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/ScriptValueTransfers.h"

#include <type_traits>

namespace
{
/// 17/22: a cutoff of about 5007.7 Hz.
const float kDefaultLowpassLevel = 0.77272725f;

void SetLowpassSingleKey(AnimationCurve& curve, float level)
{
    Keyframe key(0.0f, level);
    curve.Assign(&key, &key + 1);
}

bool SameLowpassCurve(const AnimationCurve& a, const AnimationCurve& b)
{
    if (a.GetKeyCount() != b.GetKeyCount() || a.m_PreInfinity != b.m_PreInfinity || a.m_PostInfinity != b.m_PostInfinity ||
        a.m_RotationOrder != b.m_RotationOrder)
        return false;
    for (int i = 0; i < a.GetKeyCount(); ++i)
    {
        const Keyframe& x = a.GetKey(i);
        const Keyframe& y = b.GetKey(i);
        if (x.time != y.time || x.value != y.value || x.inSlope != y.inSlope || x.outSlope != y.outSlope)
            return false;
    }
    return true;
}
}

IAudioLowPassLevel* FindAudioLowPassLevel(Orvel::GameObject& gameObject)
{
    return gameObject.QueryComponent<AudioLowPassFilter>();
}

AudioLowPassFilter::AudioLowPassFilter(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_LowpassResonanceQ(1.0f), m_NeedToNormalizeCurve(false)
{
    m_Type = FMOD_DSP_TYPE_LOWPASS;
}

AudioLowPassFilter::~AudioLowPassFilter() {}

void AudioLowPassFilter::Reset()
{
    Super::Reset();
    m_LowpassResonanceQ = 1.0f;
    m_NeedToNormalizeCurve = false;
    m_LowpassLevelCustomCurve.Assign(nullptr, nullptr);
    CheckConsistency();
}

template<class TransferFunction>
void AudioLowPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
    {
        if (transfer.IsVersionSmallerOrEqual(2))
            m_NeedToNormalizeCurve = true;
    }
    transfer.Transfer(m_LowpassResonanceQ, "m_LowpassResonanceQ");
    transfer.Transfer(m_LowpassLevelCustomCurve, "lowpassLevelCustomCurve");
}

void AudioLowPassFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_LowpassResonanceQ = ClampAudioFilterValue(m_LowpassResonanceQ, 1.0f, 10.0f);
    if (m_LowpassLevelCustomCurve.GetKeyCount() == 0)
        SetLowpassSingleKey(m_LowpassLevelCustomCurve, kDefaultLowpassLevel);
}

void AudioLowPassFilter::Update()
{
    if (!m_DSP)
        return;
    m_DSP->setParameter(1, m_LowpassResonanceQ);
}

void AudioLowPassFilter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (!m_NeedToNormalizeCurve || !GetGameObjectPtr())
        return;
    AudioSource* source = GetGameObject().QueryComponent<AudioSource>();
    if (!source)
        return;
    if (source->GetMaxDistance() <= 0.0f)
        return;
    ScaleCurveTime(m_LowpassLevelCustomCurve, 1.0f / source->GetMaxDistance());
    // Normalised once: a later awake of the same data must not scale again.
    m_NeedToNormalizeCurve = false;
}

void AudioLowPassFilter::SetCutoffFrequencyInternal(float cutoff)
{
    if (m_DSP)
        m_DSP->setParameter(0, cutoff);
}

float AudioLowPassFilter::GetCutoffFrequency() const
{
    const float level = m_LowpassLevelCustomCurve.GetKeyCount() > 0 ? m_LowpassLevelCustomCurve.GetKey(0).value : 0.0f;
    return 22000.0f - 21990.0f * ClampAudioFilterValue(level, 0.0f, 1.0f);
}

void AudioLowPassFilter::SetCutoffFrequency(float cutoff)
{
    SetLowpassSingleKey(m_LowpassLevelCustomCurve, ClampAudioFilterValue((22000.0f - cutoff) / 21990.0f, 0.0f, 1.0f));
}

AnimationCurve* AudioLowPassFilter::GetCustomLowpassLevelCurveCopy() const
{
    AnimationCurve* copy = ORVEL_NEW(AnimationCurve, kMemAudio)();
    const AnimationCurve::KeyframeContainer& keys = m_LowpassLevelCustomCurve.GetArray();
    copy->Assign(keys.begin(), keys.end());
    return copy;
}

void AudioLowPassFilter::SetCustomLowpassLevelCurve(const AnimationCurve& curve)
{
    if (SameLowpassCurve(curve, m_LowpassLevelCustomCurve))
        return;
    m_LowpassLevelCustomCurve = curve;
    const int count = m_LowpassLevelCustomCurve.GetKeyCount();
    // A curve whose last key is not after time 0 cannot be normalised: it is kept as given.
    if (count > 0)
    {
        const float last = m_LowpassLevelCustomCurve.GetKey(count - 1).time;
        if (last > 0.0f)
            ScaleCurveTime(m_LowpassLevelCustomCurve, 1.0f / last);
    }
}

IMPLEMENT_OBJECT_CLASS(AudioLowPassFilter, AudioLowPassFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioLowPassFilter)
