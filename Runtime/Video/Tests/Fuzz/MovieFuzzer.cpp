// Fuzz entry of the Ogg movie reader: the bytes are loaded as a movie, which
// then plays, one update step at a time, into a video texture of its size
// until it ends or a step bound is reached. A movie with sound plays it
// through a clip on a channel of the audio kit's non-real-time output, so
// that its Vorbis stream is decoded and synthesised into the clip's queue
// (the kit renders a block each step and drains it). Properties: nothing
// crashes, hangs or writes outside the texture's buffer (the buffer is sized
// from the movie's headers, the decoder's frames from the stream) or the
// movie's sound buffer.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/FMOD/KitTest.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Video/BaseVideoTexture.h"
#include "Runtime/Video/MoviePlayback.h"
#include "Runtime/Video/Tests/MovieWriter.h"

namespace
{
/// A video texture with nothing to do of its own: the movie writes into it.
class FuzzVideoTexture : public BaseVideoTexture
{
public:
    FuzzVideoTexture() : BaseVideoTexture(kMemBaseObject, kCreateObjectDefault) {}
    void Update() override {}
};

const int kMaxFuzzSteps = 400;
const int64_t kMaxFuzzPixels = 1 << 22;

/// The object model and an audio manager over the kit's non-real-time output.
AudioManager* InitializeMovieFuzz()
{
    FuzzEntrySupport::InitializeFuzzEntry();
    EnsureObjectModel();
    FMOD::KitTest::OutputSetup setup;
    setup.output = "nrt";
    setup.controlPanelRate = 48000;
    FMOD::KitTest::Configure(setup);
    AudioManager* manager =
        static_cast<AudioManager*>(Object::Produce(AudioManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
    if (!manager->InitFMOD())
        abort();
    return manager;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static AudioManager* audio = InitializeMovieFuzz();
    if (size > (1u << 22))
        return 0;
    static FuzzVideoTexture* texture = new FuzzVideoTexture();
    // The bytes in a block of exactly their size, so over-reads are caught.
    std::vector<uint8_t> bytes(data, data + size);
    MoviePlayback playback;
    playback.SetMovieTexture(texture);
    if (!playback.LoadMovieData(bytes.empty() ? nullptr : bytes.data(), (long)bytes.size()))
        return 0;
    texture->ReleaseVideoMemory();
    const int64_t pixels = (int64_t)playback.GetMovieWidth() * playback.GetMovieHeight();
    if (playback.MovieHasVideo() && pixels > 0 && pixels <= kMaxFuzzPixels)
        texture->InitVideoMemory(playback.GetMovieWidth(), playback.GetMovieHeight());
    AudioClip* clip = nullptr;
    if (playback.MovieHasAudio())
    {
        clip = static_cast<AudioClip*>(Object::Produce(AudioClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        clip->SetMoviePlayback(&playback);
        playback.m_AudioClip = clip;
        // A movie's sound plays through a channel of the clip's own stream, as a source gives it.
        SoundHandle sound = clip->CreateSound();
        if (sound.GetInstance())
            playback.SetAudioChannel(sound.CreateChannel(false));
    }
    playback.Play();
    for (int step = 0; step < kMaxFuzzSteps && playback.IsPlaying(); ++step)
    {
        playback.Update();
        if (clip != nullptr)
        {
            audio->Update();
            if (SoundManager* sounds = GetSoundManager())
                sounds->Update();
        }
    }
    playback.Stop();
    if (clip != nullptr)
    {
        clip->SetMoviePlayback(nullptr);
        playback.m_AudioClip = nullptr;
        DestroySingleObject(clip);
    }
    texture->ReleaseVideoMemory();
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    using movietest::MovieContent;
    struct Seed
    {
        const char* name;
        MovieContent content;
    };
    std::vector<Seed> seeds;
    MovieContent video;
    video.width = 32;
    video.height = 24;
    video.frameCount = 6;
    video.frames = {{81, 90, 240}, {41, 240, 110}};
    seeds.push_back({"video", video});
    MovieContent audio;
    audio.video = false;
    audio.audio = true;
    audio.seconds = 0.3f;
    audio.vorbisComments = {"DURATION=0.3"};
    seeds.push_back({"audio", audio});
    MovieContent both = video;
    both.audio = true;
    both.channels = 1;
    both.rate = 22050;
    both.seconds = 0.5f;
    seeds.push_back({"both", both});
    MovieContent two = video;
    two.secondTheora = true;
    two.secondWidth = 16;
    two.secondHeight = 16;
    seeds.push_back({"two-streams", two});
    MovieContent comments = both;
    comments.theoraComments = {"DURATION=12.5", "TITLE=seed"};
    comments.vorbisComments = {"DURATION=7.25", "duration=3"};
    seeds.push_back({"comments", comments});
    MovieContent odd = video;
    odd.width = 33;
    odd.height = 17;
    seeds.push_back({"odd-size", odd});
    MovieContent threeChannels = audio;
    threeChannels.channels = 3;
    seeds.push_back({"three-channels", threeChannels});
    MovieContent fullChroma = video;
    fullChroma.pixelFormat = 3;
    seeds.push_back({"full-chroma", fullChroma});
    MovieContent surround = audio;
    surround.channels = 6;
    seeds.push_back({"surround", surround});
    for (const Seed& seed : seeds)
    {
        const std::vector<uint8_t> bytes = movietest::WriteMovie(seed.content);
        FuzzEntrySupport::WriteSeed(folder, seed.name, bytes.data(), bytes.size());
    }
    // A header announcing frames far larger than the movie's bytes could hold.
    const std::vector<uint8_t> huge = movietest::AnnounceTheoraFrame(movietest::WriteMovie(video), 16384, 16384);
    FuzzEntrySupport::WriteSeed(folder, "announced-16384", huge.data(), huge.size());
}
