#pragma once

// The movie asset (class 152): an Ogg Theora movie with its Vorbis sound,
// stored whole in the asset or streamed from a download, played through the
// embedded decoder into the video texture's buffer; its sound goes through an
// audio clip that an audio source plays.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Video/BaseVideoTexture.h"
#include "Runtime/Video/MoviePlayback.h"

class AudioClip;
class WWW;

class MovieTexture : public BaseVideoTexture
{
    DECLARE_OBJECT_CLASS(MovieTexture, BaseVideoTexture)
    DECLARE_OBJECT_SERIALIZE()
public:
    MovieTexture(MemLabelIdentifier label, ObjectCreationMode mode);
    ~MovieTexture() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    /// Also destroys the clip that InitStream made for a download's sound.
    void MainThreadCleanup() override;
    bool ShouldIgnoreInGarbageDependencyTracking() override { return false; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;
    void Update() override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    /// Has a stream and the decoder plays (what scripts read).
    bool IsPlaying() const override;

    /// Streams the movie from www (null: from the stored bytes), with a new clip for its sound.
    void InitStream(WWW* www);
    void SetMovieData(const unsigned char* data, long size);
    bool ReadyToPlay();
    void TryLoadMovie();
    void Rewind();
    void SetMovieAudioClip(AudioClip* clip);
    AudioClip* GetMovieAudioClip() const;
    PPtr<AudioClip> GetAudioClipPPtr() const { return m_AudioClip; }

    bool HasStream() const { return m_MoviePlayback.MovieHasAudio() || m_MoviePlayback.MovieHasVideo(); }
    MoviePlayback& GetMoviePlayback() { return m_MoviePlayback; }
    const dynamic_array<uint8_t>& GetMovieData() const { return m_MovieData; }

private:
    dynamic_array<uint8_t> m_MovieData;
    MoviePlayback m_MoviePlayback;
    PPtr<AudioClip> m_AudioClip;
    /// The clip InitStream made for a download's sound: the texture's own,
    /// destroyed with it (not stored).
    PPtr<AudioClip> m_StreamAudioClip;
    WWW* m_WWW;
};
