#include "Runtime/Audio/AudioFilter.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"

AudioFilter::AudioFilter(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode), m_Type(kNoDSP), m_DSP(nullptr) {}

AudioFilter::~AudioFilter() {}

template<class TransferFunction>
void AudioFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

void AudioFilter::Init()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager || manager->IsAudioDisabled() || !manager->GetFMODSystem() || m_DSP || m_Type == kNoDSP)
        return;
    if (manager->GetFMODSystem()->createDSPByType(m_Type, &m_DSP) != FMOD_OK)
    {
        m_DSP = nullptr;
        return;
    }
    m_DSP->setBypass(!GetEnabled());
}

FMOD::DSP* AudioFilter::GetDSP()
{
    Init();
    return m_DSP;
}

void AudioFilter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Update();
}

void AudioFilter::AddToManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager || manager->IsAudioDisabled())
        return;
    Init();
    Update();
    if (m_DSP)
        m_DSP->setBypass(false);
}

void AudioFilter::RemoveFromManager()
{
    if (m_DSP)
        m_DSP->setBypass(true);
}

void AudioFilter::Cleanup()
{
    if (m_DSP)
        m_DSP->release();
    m_DSP = nullptr;
}

void AudioFilter::MainThreadCleanup()
{
    Cleanup();
    Super::MainThreadCleanup();
}

void CollectFilterDSPs(Orvel::GameObject& gameObject, std::vector<FMOD::DSP*>& filters, bool create)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Orvel::Component& component = gameObject.GetComponentAtIndex(i);
        FMOD::DSP* dsp = nullptr;
        if (component.IsDerivedFrom(ClassTraits_AudioFilter::kClassID))
            dsp = static_cast<AudioFilter&>(component).GetDSP();
        else if (component.IsDerivedFrom(ClassTraits_DizoDadurized::kClassID))
        {
            DizoDadurized& script = static_cast<DizoDadurized&>(component);
            dsp = static_cast<FMOD::DSP*>(create ? script.GetOrCreateDSP() : script.GetDSP());
        }
        if (dsp)
            filters.push_back(dsp);
    }
}

IMPLEMENT_OBJECT_CLASS(AudioFilter, AudioFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioFilter)
