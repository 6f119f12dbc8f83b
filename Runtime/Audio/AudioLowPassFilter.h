#pragma once

// AudioLowPassFilter (class 169): the kit's low-pass with a resonance of its
// own and a level curve over the normalised distance to the listener (0 at
// the source, 1 at the source's maximum distance), from which the game
// object's audio source sets the cutoff: 22000 - 21990 * level Hz, the level
// held inside 0..1. Without a source the DSP keeps the kit's own cutoff.

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Math/AnimationCurve.h"

class AudioLowPassFilter : public AudioFilter, public IAudioLowPassLevel
{
    DECLARE_OBJECT_CLASS(AudioLowPassFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioLowPassFilter(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioLowPassFilter() override;

    void Reset() override;
    void CheckConsistency() override;
    /// Sends the resonance only; the cutoff comes from the source.
    void Update() override;
    /// Normalises the curve of older data by the source's maximum distance.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    /// Sets the DSP's cutoff when the DSP exists.
    void SetCutoffFrequencyInternal(float cutoff) override;
    /// The cutoff of the curve's first key.
    float GetCutoffFrequency() const;
    /// Replaces the curve by one key at time 0 for cutoff.
    void SetCutoffFrequency(float cutoff);

    AnimationCurve& GetCustomLowpassLevelCurve() override { return m_LowpassLevelCustomCurve; }
    /// A new curve (label Audio, owned by the caller) with a copy of the keys and default wrap settings.
    AnimationCurve* GetCustomLowpassLevelCurveCopy() const;
    /// Copies curve unless equal to the current one, then scales its time so that its last key lands at 1.
    void SetCustomLowpassLevelCurve(const AnimationCurve& curve);

    AnimationCurve m_LowpassLevelCustomCurve;
    float m_LowpassResonanceQ;
    /// Set by a type-checked read of data older than version 3 (curve over world distance).
    bool m_NeedToNormalizeCurve;
};

/// The low-pass component of gameObject as its source's level interface, or
/// null; what the audio source looks up unless a test installs its own.
IAudioLowPassLevel* FindAudioLowPassLevel(Orvel::GameObject& gameObject);
