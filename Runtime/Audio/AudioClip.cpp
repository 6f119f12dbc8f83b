#include "Runtime/Audio/AudioClip.h"

std::vector<std::string>& SampleClip::CallLog()
{
    static std::vector<std::string> log;
    return log;
}

bool SampleClip::UnloadAudioData()
{
    CallLog().push_back(m_Name + ":UnloadAudioData");
    if (SoundManager* manager = GetSoundManager())
        manager->UnloadDynamicClip(*this);
    m_LoadedOnRequest = false;
    return true;
}

void AudioClip::Reload()
{
    CallLog().push_back(GetName() + ":Reload");
    m_ModifiedClipNode.RemoveFromList();
}
