#pragma once

// The movie player as audio sees it: the rate and channel count of the
// movie's audio track, the clip its decoded audio is queued into, and the
// channel that plays that clip. The Ogg decoder completes this class in place.

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/sound/SoundChannel.h"

class MoviePlayback
{
public:
    /// The part of the Vorbis stream header audio needs.
    struct VorbisInfo
    {
        int channels = 0;
        long rate = 0;
    };

    MoviePlayback() = default;
    ~MoviePlayback()
    {
        if (m_AudioClip && m_AudioClip->GetMoviePlayback() == this)
            m_AudioClip->SetMoviePlayback(nullptr);
    }
    MoviePlayback(const MoviePlayback&) = delete;
    MoviePlayback& operator=(const MoviePlayback&) = delete;

    bool MovieHasAudio() const { return m_VorbisActive; }
    int GetMovieAudioRate() const { return m_VorbisActive ? (int)m_VorbisInfo.rate : 0; }
    int GetMovieAudioChannelCount() const { return m_VorbisActive ? m_VorbisInfo.channels : 0; }

    /// The channel that plays the movie's clip; it loops as the movie does.
    void SetAudioChannel(SoundChannel channel)
    {
        m_AudioChannel = channel;
        if (SoundChannelInstance* instance = m_AudioChannel.Get())
            instance->SetLoop(m_Loop);
    }
    const SoundChannel& GetAudioChannel() const { return m_AudioChannel; }

    VorbisInfo m_VorbisInfo;
    bool m_VorbisActive = false;
    bool m_Loop = false;
    AudioClip* m_AudioClip = nullptr;
    SoundChannel m_AudioChannel;
};
