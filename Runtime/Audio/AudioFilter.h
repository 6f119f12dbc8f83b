#pragma once

// AudioFilter (class 181, abstract): the base of the built-in filter
// components. Each owns one kit DSP of a built-in type, made on first need,
// bypassed while the component is disabled and released on clean-up; the
// subclass's Update writes its values into the DSP.

#include "Platform/FMOD/FMOD.h"
#include "Runtime/Objects/Behaviour.h"

#include <vector>

class AudioFilter : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioFilter, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    /// No DSP for this type.
    static const FMOD_DSP_TYPE kNoDSP = (FMOD_DSP_TYPE)65536;

    AudioFilter(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioFilter() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    /// The DSP, made (bypassed while disabled) when audio runs and none exists.
    FMOD::DSP* GetDSP();
    void Init();
    /// Releases the DSP; the next need makes a new one.
    void Cleanup();

    FMOD_DSP_TYPE m_Type;
    FMOD::DSP* m_DSP;
};

/// The filter DSPs of a game object in component order: each built-in
/// filter's DSP (made on demand) and each script filter's DSP (made only with
/// create); components without one are skipped.
void CollectFilterDSPs(Orvel::GameObject& gameObject, std::vector<FMOD::DSP*>& filters, bool create);
