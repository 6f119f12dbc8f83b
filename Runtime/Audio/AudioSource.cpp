#include "Runtime/Audio/AudioSource.h"

#include "Runtime/Audio/AudioManager.h"

void AudioSource::UnbindFromChannelInstance(const WeakPtr<SoundChannelInstance>& channel)
{
    if (m_Channel == channel)
    {
        m_Channel = SoundChannel();
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->UnScheduleSource(this);
        return;
    }
    m_Channels.erase(std::remove(m_Channels.begin(), m_Channels.end(), channel), m_Channels.end());
}

bool AudioSource::IsPlaying() const
{
    SoundChannelInstance* channel = m_Channel.Get();
    bool playing = false;
    return channel && channel->isPlaying(&playing) == FMOD_OK && playing;
}

void AudioSource::Stop(bool stopOneShots)
{
    if (SoundChannelInstance* channel = m_Channel.Get())
        channel->Stop();
    m_Channel = SoundChannel();
    if (stopOneShots)
    {
        std::vector<WeakPtr<SoundChannelInstance>> oneShots;
        oneShots.swap(m_Channels);
        for (const WeakPtr<SoundChannelInstance>& oneShot : oneShots)
            if (SoundChannelInstance* instance = oneShot.Get())
                instance->Stop();
    }
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioSource(this);
}
