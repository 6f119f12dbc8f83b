#pragma once

// The decoder inside each movie texture: one Ogg movie held in memory (or
// growing while a download runs), demultiplexed into one Theora video stream
// and one Vorbis audio stream. Due frames are converted into the owning video
// texture's buffer; decoded audio becomes 16-bit PCM queued, 16 KiB at a time,
// into the movie's audio clip, which the channel of the source playing that
// clip drains. Main thread only.

#include <cmath>
#include <cstdint>

#include <ogg/ogg.h>
#include <theora/theora.h>
#include <vorbis/codec.h>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/sound/SoundChannel.h"

struct TheoraLibrary;

class BaseVideoTexture;
class WWW;

/// One planar 4:2:0 picture as the video texture converts it.
struct YuvFrame
{
    const uint8_t* y;
    const uint8_t* u;
    const uint8_t* v;
    int32_t width;
    int32_t height;
    int32_t yStride;
    int32_t uvStride;
    int32_t offsetX;
    int32_t offsetY;
    int32_t uvStep;
};

namespace OggComments
{
/// The n-th (from 0) user comment that starts with exactly "tag=", compared
/// case-sensitively: the text behind the "=", or null. (libvorbis's own query
/// ignores case; this one keeps its name in a namespace of its own.)
char* vorbis_comment_query(vorbis_comment* comment, const char* tag, int count);
}

class MoviePlayback
{
public:
    static constexpr int kAudioBufferSize = 16384;
    static constexpr int kReadChunkSize = 4096;

    MoviePlayback();
    ~MoviePlayback();

    /// A decoded sample as 16-bit PCM: floor(s x 32767 + 0.5), clamped.
    static int16_t PcmFromSample(float sample)
    {
        const double value = std::floor((double)sample * 32767.0 + 0.5);
        return (int16_t)(value > 32767.0 ? 32767.0 : (value < -32768.0 ? -32768.0 : value));
    }
    MoviePlayback(const MoviePlayback&) = delete;
    MoviePlayback& operator=(const MoviePlayback&) = delete;

    /// (Re)opens the movie in data; false when no stream could be read.
    bool LoadMovieData(unsigned char* data, long size);
    /// (Re)opens the movie from what the download holds so far (at least 16 KiB).
    bool LoadMovieData(WWW* www);
    /// Replaces the bytes (a grown download), keeping the read position.
    void ChangeMovieData(unsigned char* data, long size);
    bool InitStreams(int& theoraHeaders, int& vorbisHeaders);
    int ReadBufferIntoOggStream();
    void QueueOggPageIntoStream();
    void Cleanup();

    bool MovieHasAudio() const { return m_VorbisActive; }
    bool MovieHasVideo() const { return m_TheoraActive; }
    /// Whether the last load from bytes that failed logged why (no bytes, no
    /// decoder, a format the player does not play); a failure without a logged
    /// reason lies in the bytes themselves.
    bool LoadFailureWasLogged() const { return m_LoadFailureLogged; }

    /// The movie clock in seconds; audio may drive it when allowed.
    double GetMovieTime(bool useAudio);
    /// One decoding step: true when a video frame became due.
    bool MovieStreamImage();
    /// The per-frame step: true when a new frame was written into the texture.
    bool Update();

    int GetMovieBitrate() const;
    int GetMovieWidth() const { return m_TheoraActive ? (int)m_TheoraInfo.frame_width : 0; }
    int GetMovieHeight() const { return m_TheoraActive ? (int)m_TheoraInfo.frame_height : 0; }
    int GetMovieAudioRate() const { return m_VorbisActive ? (int)m_VorbisInfo.rate : 0; }
    int GetMovieAudioChannelCount() const { return m_VorbisActive ? m_VorbisInfo.channels : 0; }

    void Play();
    void Pause();
    void PauseAudio();
    void Stop();
    void Rewind();
    bool IsPlaying() const { return m_IsPlaying; }
    void SetLoop(bool loop);
    /// Stores the loop flag only, touching no channel (safe on any thread).
    void SetLoopFlag(bool loop) { m_Loop = loop; }
    bool GetLoop() const { return m_Loop; }
    float GetDuration() const { return m_Duration; }
    void SetDuration(float duration) { m_Duration = duration; }

    /// The channel that plays the movie's clip; it loops as the movie does.
    void SetAudioChannel(SoundChannel channel);
    const SoundChannel& GetAudioChannel() const { return m_AudioChannel; }

    void SetMovieTexture(BaseVideoTexture* texture) { m_Texture = texture; }
    /// The clip that plays the movie's sound; a clip replaced here no longer points at the movie.
    void SetMovieAudioClip(AudioClip* clip);
    AudioClip* GetMovieAudioClip() const { return m_AudioClip; }

    ogg_sync_state m_OggSync;
    ogg_page m_OggPage;
    ogg_stream_state m_TheoraStream;
    const TheoraLibrary* m_Theora = nullptr; // set by a load that opened libtheora
    theora_info m_TheoraInfo;
    theora_comment m_TheoraComment;
    theora_state m_TheoraState;
    ogg_stream_state m_VorbisStream;
    vorbis_info m_VorbisInfo;
    vorbis_comment m_VorbisComment;
    vorbis_dsp_state m_VorbisDSP;
    vorbis_block m_VorbisBlock;
    bool m_PlaybackStarted;
    bool m_VideoBufferReady;
    double m_VideoBufferTime;
    int32_t m_AudioBufferFill;
    bool m_AudioBufferReady;
    int16_t* m_AudioBuffer;
    int64_t m_AudioBufferGranulePos;
    double m_AudioBufferTime;
    bool m_NoMoreData;
    const uint8_t* m_Data;
    int64_t m_DataSize;
    int64_t m_DataPosition;
    double m_StartTime;
    double m_LastMovieTime;
    bool m_IsPlaying;
    bool m_Loop;
    bool m_Initialized;
    bool m_VorbisActive;
    bool m_VorbisFound;
    bool m_TheoraActive;
    bool m_TheoraFound;
    bool m_LoadFailureLogged;
    float m_Duration;
    BaseVideoTexture* m_Texture;
    AudioClip* m_AudioClip;
    WWW* m_WWW;
    SoundChannel m_AudioChannel;

private:
    /// The channel's instance through the main-thread-checked access, or null.
    SoundChannelInstance* ChannelInstance() const;
    /// Whole sample frames that still fit into the PCM buffer.
    int AudioRoomInFrames() const;
};
