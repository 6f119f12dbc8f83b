// The movie and web-camera texture calls as scripts make them: their tables
// in order, the camera calls without a camera and with a synthetic one, and a
// movie whose sound plays through an audio source.

#include "Runtime/ScriptingBindings/Audio/Tests/AudioBindings/AudioBindingTestSupport.h"

#include "Platform/AVFoundation/SyntheticCapture.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Math/Color.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/Tests/Support/RegistrationTestSupport.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Video/MovieTexture.h"
#include "Runtime/Video/Tests/MovieWriter.h"
#include "Runtime/Video/WebCamTexture.h"

#include <chrono>
#include <cstring>
#include <thread>

// These are declared at global scope on purpose. Inside the unnamed namespace below they would
// declare different functions, local to this file, and the link would fail.
void ExportMovieTextureBindings();
void ExportOrvelEngineWebCamTextureBindings();

namespace
{
// Adds managed web camera textures to the audio fixture. Their native halves are created by a
// managed constructor and not by the fixture's own helpers, so this class records and destroys
// them itself.
class VideoTextureCallTest : public AudioBindingTest
{
protected:
    /// A new managed WebCamTexture made by its constructor without arguments.
    MonoObject* NewManagedWebCam()
    {
        MonoClass* klass = TestClass("OrvelEngine", "WebCamTexture");
        MonoObject* object = mono_object_new(mono_domain_get(), klass);
        MonoObject* exception = nullptr;
        MonoMethod* ctor = mono_class_get_method_from_name(klass, ".ctor", 0);
        // Running the constructor is what creates the native texture, so the native pointer can
        // only be read after it.
        mono_runtime_invoke(ctor, object, nullptr, &exception);
        EXPECT_EQ(nullptr, exception) << ExceptionText(exception);
        WebCamTexture* texture = ReadOnlyScriptingObjectOfType<WebCamTexture>(object).GetPtr();
        // A null pointer means that the constructor made no native texture, and then there is
        // nothing to destroy later.
        if (texture)
            m_Textures.push_back(texture);
        return object;
    }
    static std::string Text(MonoObject* string)
    {
        if (!string)
            return "<null>";
        // mono_string_to_utf8 returns a buffer that the caller has to release with mono_free, so
        // the text is copied into the std::string first.
        char* utf8 = mono_string_to_utf8(reinterpret_cast<MonoString*>(string));
        std::string text(utf8);
        mono_free(utf8);
        return text;
    }
    void TearDown() override
    {
        // The textures go before the base class tears down what they may still depend on.
        for (Object* texture : m_Textures)
            DestroySingleObject(texture);
        m_Textures.clear();
        AudioBindingTest::TearDown();
    }
    // Native textures made by NewManagedWebCam, held as raw pointers until TearDown destroys them.
    std::vector<Object*> m_Textures;
};

TEST_F(VideoTextureCallTest, TheMovieAndWebCameraTablesInOrder)
{
    // The comparison is of whole vectors, so a call that is missing, added or moved fails here.
    EXPECT_EQ((std::vector<std::string>{"OrvelEngine.MovieTexture::INTERNAL_CALL_Play",
                                        "OrvelEngine.MovieTexture::INTERNAL_CALL_Stop",
                                        "OrvelEngine.MovieTexture::INTERNAL_CALL_Pause",
                                        "OrvelEngine.MovieTexture::get_audioClip",
                                        "OrvelEngine.MovieTexture::get_loop",
                                        "OrvelEngine.MovieTexture::set_loop",
                                        "OrvelEngine.MovieTexture::get_isPlaying",
                                        "OrvelEngine.MovieTexture::get_isReadyToPlay",
                                        "OrvelEngine.MovieTexture::get_duration"}),
              registrationtests::RecordRegistration(&ExportMovieTextureBindings));
    const std::vector<std::string> webcam = registrationtests::RecordRegistration(&ExportOrvelEngineWebCamTextureBindings);
    // The size is asserted first because the lines below index up to 19. The five positions
    // checked are spread over the table, so an entry inserted or removed shifts at least one of
    // them.
    ASSERT_EQ(20u, webcam.size());
    EXPECT_EQ("OrvelEngine.WebCamTexture::Internal_CreateWebCamTexture", webcam[0]);
    EXPECT_EQ("OrvelEngine.WebCamTexture::get_isPlaying", webcam[4]);
    EXPECT_EQ("OrvelEngine.WebCamTexture::get_devices", webcam[13]);
    EXPECT_EQ("OrvelEngine.WebCamTexture::GetPixels32", webcam[16]);
    EXPECT_EQ("OrvelEngine.WebCamTexture::get_didUpdateThisFrame", webcam[19]);
    // This covers the fifteen entries that are not named above as well as the five that are.
    for (const std::string& name : webcam)
        EXPECT_TRUE(registrationtests::IsDeclaredInternalCall(name)) << name;
}

TEST_F(VideoTextureCallTest, WithoutACameraTheCallsAnswerEmptyAndLog)
{
    MonoArray* devices = reinterpret_cast<MonoArray*>(Engine("WebCamTexture", "get_devices"));
    ASSERT_NE(nullptr, devices);
    EXPECT_EQ(0u, mono_array_length(devices));

    // This capture lasts for the rest of the test, so the counts below run over all the messages
    // logged since here.
    soundtest::MessageCapture log;
    MonoObject* webcam = NewManagedWebCam();
    EXPECT_EQ("no camera available.", Text(Engine("WebCamTexture", "get_deviceName", {}, webcam)));
    int x = 1, y = 2;
    // The colour starts as all ones, so the sum of 0 checked below shows that the call overwrote
    // it although it failed.
    ColorRGBAf colour(1, 1, 1, 1);
    // The INTERNAL_CALL_ functions take the texture as their first argument and not as the object
    // the method is called on.
    Engine("WebCamTexture", "INTERNAL_CALL_GetPixel", {webcam, &x, &y, &colour});
    EXPECT_EQ(1, log.Count("Cannot get pixels when webcam is not running"));
    EXPECT_EQ(0.0f, colour.r + colour.g + colour.b + colour.a);

    // Before any frame has arrived the texture is 16 x 16, so 256 colours are needed and an array
    // of 3 is refused with a null result.
    MonoArray* wrong = mono_array_new(mono_domain_get(), TestClass("OrvelEngine", "Color32"), 3);
    EXPECT_EQ(nullptr, Engine("WebCamTexture", "GetPixels32", {wrong}, webcam));
    EXPECT_EQ(1, log.Count("Input color array length needs to match width * height, but 3 != 16 * 16"));

    // Without a device Play logs a message, yet the texture still counts as playing and reports no
    // new frame. The device name in the message is the placeholder that get_deviceName returned
    // above.
    Engine("WebCamTexture", "INTERNAL_CALL_Play", {webcam});
    EXPECT_TRUE(Unbox<bool>(Engine("WebCamTexture", "get_isPlaying", {}, webcam)));
    EXPECT_FALSE(Unbox<bool>(Engine("WebCamTexture", "get_didUpdateThisFrame", {}, webcam)));
    EXPECT_EQ(1, log.Count("Cannot find webcam device no camera available."));
}

TEST_F(VideoTextureCallTest, ARunningCameraGivesItsPixels)
{
    // The synthetic capture has to stay in scope for the whole test, since the camera runs on its
    // device until the Stop at the end.
    avf::ScopedSyntheticCapture capture;
    avf::SyntheticCaptureDevice& device = capture.backend.AddDevice("Front Cam", avf::AVCaptureDevicePositionFront);
    device.frameWidth = 4;
    device.frameHeight = 2;
    MonoArray* devices = reinterpret_cast<MonoArray*>(Engine("WebCamTexture", "get_devices"));
    ASSERT_EQ(1u, mono_array_length(devices));
    // The devices lie in the array as values of 16 bytes each, so the native layout written there
    // must keep that size.
    EXPECT_EQ(16, mono_array_element_size(mono_object_get_class(reinterpret_cast<MonoObject*>(devices))));

    MonoObject* webcam = NewManagedWebCam();
    EXPECT_EQ("Front Cam", Text(Engine("WebCamTexture", "get_deviceName", {}, webcam)));
    Engine("WebCamTexture", "INTERNAL_CALL_Play", {webcam});
    // The first frame sizes the texture, the second brings pixels.
    for (int i = 0; i < 2; ++i)
    {
        // A delivered frame reaches the texture through UpdateVideoTextures, so the two calls have
        // to alternate.
        device.DeliverFrames(1);
        BaseVideoTexture::UpdateVideoTextures();
    }
    soundtest::MessageCapture log;
    // A block of width 0 and height 1 holds no pixels. The answer is an empty array, not null, and
    // nothing is logged.
    int x = 0, y = 0, zero = 0, one = 1;
    MonoArray* empty = reinterpret_cast<MonoArray*>(Engine("WebCamTexture", "GetPixels", {&x, &y, &zero, &one}, webcam));
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0u, mono_array_length(empty));
    // With null in place of an array the call makes one of the right size: 4 x 2 gives 8 colours.
    MonoArray* all = reinterpret_cast<MonoArray*>(Engine("WebCamTexture", "GetPixels32", {nullptr}, webcam));
    ASSERT_NE(nullptr, all);
    EXPECT_EQ(8u, mono_array_length(all));
    // Buffer row 0 is the frame's last row; the 32-bit colours are red, green, blue, alpha.
    const ColorRGBA32* pixels = static_cast<const ColorRGBA32*>((const void*)mono_array_addr_with_size(all, 4, 0));
    uint8_t bgra[4];
    // pixels[3] is column 3 of buffer row 0, which is row 1 of the two-row frame. The frame stores
    // blue first, so byte 2 is compared with red and byte 0 with blue.
    avf::SyntheticCaptureDevice::FramePixel(1, 3, 1, bgra);
    EXPECT_EQ(bgra[2], pixels[3].r);
    EXPECT_EQ(bgra[1], pixels[3].g);
    EXPECT_EQ(bgra[0], pixels[3].b);
    EXPECT_TRUE(log.messages.empty());
    Engine("WebCamTexture", "INTERNAL_CALL_Stop", {webcam});
}

TEST_F(VideoTextureCallTest, AMoviesSoundPlaysThroughASourceAndLoopsWithIt)
{
    movietest::MovieContent content;
    content.width = 32;
    content.height = 32;
    content.frameCount = 20;
    content.audio = true;
    content.channels = 1;
    content.rate = 48000;
    content.seconds = 2.0f;
    const std::vector<uint8_t> bytes = movietest::WriteMovie(content);
    MovieTexture* movie = static_cast<MovieTexture*>(Produce(MovieTexture::GetClassIDStatic()));
    movie->SetMovieData(bytes.data(), (long)bytes.size());
    AudioClip* clip = NewClip("movie sound");
    // The data and the clip are both attached before AwakeFromLoad, after which the stream must be
    // open.
    movie->SetMovieAudioClip(clip);
    movie->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_TRUE(movie->HasStream());
    // The duration is reported as -1 for this movie although two seconds of sound were written
    // into it.
    EXPECT_EQ(-1.0f, Unbox<float>(Engine("MovieTexture", "get_duration", {}, Wrap(movie))));

    AddTo<AudioListener>(NewObject("Listener"));
    AudioSource& source = NewSource();
    source.SetAudioClip(clip);
    // Playing the source on the movie's clip gives the movie its audio channel, even before the
    // movie itself is started.
    source.Play();
    ASSERT_NE(nullptr, movie->GetMoviePlayback().GetAudioChannel().Get());
    Engine("MovieTexture", "INTERNAL_CALL_Play", {Wrap(movie)});
    EXPECT_TRUE(Unbox<bool>(Engine("MovieTexture", "get_isPlaying", {}, Wrap(movie))));
    bool loop = true;
    Engine("MovieTexture", "set_loop", {&loop}, Wrap(movie));
    // Setting the loop flag on the movie must also reach the sound channel, or the picture would
    // repeat without its sound.
    EXPECT_TRUE(movie->GetMoviePlayback().GetAudioChannel().Get()->GetParameterBuffer().loop);

    // Decoded sound reaches the clip's queue in whole 16384-byte buffers.
    for (int i = 0; i < 5; ++i)
    {
        BaseVideoTexture::UpdateVideoTextures();
        Frame();
    }
    const size_t queued = clip->GetLegacyData()->m_AudioQueue.size();
    EXPECT_GT(queued, 0u);
    EXPECT_GT(movie->GetMoviePlayback().m_AudioBufferGranulePos, 0);
    // An explicit Stop releases the audio channel. This differs from a movie that reaches its end
    // by itself, which keeps the channel paused.
    Engine("MovieTexture", "INTERNAL_CALL_Stop", {Wrap(movie)});
    EXPECT_FALSE(Unbox<bool>(Engine("MovieTexture", "get_isPlaying", {}, Wrap(movie))));
    EXPECT_EQ(nullptr, movie->GetMoviePlayback().GetAudioChannel().Get());
}
// A movie that does not loop, playing its sound through a source, stops at
// the end of its bytes: its channel stays, paused in the kit as well, and
// the clip's queue is emptied.
TEST_F(VideoTextureCallTest, ANonLoopingMovieAtItsEndPausesItsChannelAndEmptiesTheClipsQueue)
{
    movietest::MovieContent content;
    content.width = 32;
    content.height = 32;
    content.frameCount = 5;
    content.audio = true;
    content.channels = 1;
    content.rate = 48000;
    content.seconds = 0.5f;
    const std::vector<uint8_t> bytes = movietest::WriteMovie(content);
    MovieTexture* movie = static_cast<MovieTexture*>(Produce(MovieTexture::GetClassIDStatic()));
    movie->SetMovieData(bytes.data(), (long)bytes.size());
    AudioClip* clip = NewClip("movie sound");
    movie->SetMovieAudioClip(clip);
    movie->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_TRUE(movie->HasStream());
    AddTo<AudioListener>(NewObject("Listener"));
    AudioSource& source = NewSource();
    source.SetAudioClip(clip);
    // The source starts before the movie, so the movie already has its channel when it begins to
    // play.
    source.Play();
    movie->Play();
    ASSERT_NE(nullptr, movie->GetMoviePlayback().GetAudioChannel().Get());
    EXPECT_FALSE(movie->GetMoviePlayback().GetLoop());

    // Its frames fall due on the audio clock, which runs on in real time past the decoded sound.
    bool queued = false;
    // The movie runs in real time, so a limit of 20 seconds keeps the loop from hanging if it does
    // not stop. Half a second of sound needs far less.
    const std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (movie->IsPlaying() && std::chrono::steady_clock::now() < deadline)
    {
        BaseVideoTexture::UpdateVideoTextures();
        Frame();
        // The result is gathered during the loop because the queue is empty again at the end, when
        // it could no longer show that sound had arrived.
        queued = queued || !clip->GetLegacyData()->m_AudioQueue.empty();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(queued) << "the movie's sound reached the clip";
    EXPECT_FALSE(movie->IsPlaying());
    // The pause is checked at both levels, in the engine's own flag and in the FMOD channel, since
    // either could be set without the other.
    SoundChannelInstance* instance = movie->GetMoviePlayback().GetAudioChannel().operator->();
    ASSERT_NE(nullptr, instance) << "the channel is paused, not dropped";
    EXPECT_TRUE(instance->m_Paused);
    ASSERT_NE(nullptr, instance->GetFMODChannel());
    bool paused = false;
    EXPECT_EQ(FMOD_OK, instance->GetFMODChannel()->getPaused(&paused));
    EXPECT_TRUE(paused);
    EXPECT_TRUE(clip->GetLegacyData()->m_AudioQueue.empty());
    movie->Stop();
}

TEST_F(VideoTextureCallTest, AMoviesSurroundSoundReachesTheClipInTheKitsChannelOrder)
{
    // A 5.1 movie whose centre alone sounds: Vorbis holds it second, the
    // clip's frames (read by the kit as caller-made PCM) third.
    movietest::MovieContent content;
    // Without video there are no picture frames to wait for, and a single Update is enough to fill
    // the queue.
    content.video = false;
    content.audio = true;
    content.channels = 6;
    content.rate = 48000;
    content.seconds = 1.0f;
    content.channelAmplitudes = {0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f};
    const std::vector<uint8_t> bytes = movietest::WriteMovie(content);
    MovieTexture* movie = static_cast<MovieTexture*>(Produce(MovieTexture::GetClassIDStatic()));
    movie->SetMovieData(bytes.data(), (long)bytes.size());
    AudioClip* clip = NewClip("surround movie sound");
    movie->SetMovieAudioClip(clip);
    movie->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_TRUE(movie->HasStream());
    AddTo<AudioListener>(NewObject("Listener"));
    AudioSource& source = NewSource();
    source.SetAudioClip(clip);
    source.Play();
    movie->Play();
    movie->Update();
    const std::vector<uint8_t>& queue = clip->GetLegacyData()->m_AudioQueue;
    // One frame is 6 channels of 2 bytes, or 12 bytes. At least 4096 frames, 49152 bytes, are
    // needed for a useful measurement.
    ASSERT_GE(queue.size(), 12u * 4096u);
    double energy[6] = {};
    const size_t frames = queue.size() / 12;
    for (size_t f = 0; f < frames; ++f)
    {
        for (int c = 0; c < 6; ++c)
        {
            int16_t value;
            // Samples are interleaved, so channel c of frame f starts at byte (f * 6 + c) * 2;
            // channel 2 of frame 1 is at byte 16. memcpy reads the two bytes without assuming
            // alignment of the byte buffer.
            std::memcpy(&value, queue.data() + (f * 6 + (size_t)c) * 2, 2);
            energy[c] += (double)value * value;
        }
    }
    for (int c = 0; c < 6; ++c)
    {
        // The centre's mean square must exceed 1e6, an effective level above 1000 on the 16-bit
        // scale. The others are compared with the centre and not with zero, because Vorbis is
        // lossy and may leave a faint residue in silent channels.
        if (c == 2)
            EXPECT_GT(energy[c], 1e6 * (double)frames) << "the centre";
        else
            EXPECT_LT(energy[c], 1e-3 * energy[2]) << "channel " << c;
    }
    movie->Stop();
}

TEST_F(VideoTextureCallTest, AFullClipQueueRefusesTheBufferWhichIsOfferedAgain)
{
    movietest::MovieContent content;
    content.video = false;
    content.audio = true;
    content.channels = 2;
    content.rate = 48000;
    content.seconds = 3.0f;
    const std::vector<uint8_t> bytes = movietest::WriteMovie(content);
    MovieTexture* movie = static_cast<MovieTexture*>(Produce(MovieTexture::GetClassIDStatic()));
    movie->SetMovieData(bytes.data(), (long)bytes.size());
    AudioClip* clip = NewClip("queued sound");
    movie->SetMovieAudioClip(clip);
    movie->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_TRUE(movie->HasStream());
    AddTo<AudioListener>(NewObject("Listener"));
    AudioSource& source = NewSource();
    source.SetAudioClip(clip);
    source.Play();
    MoviePlayback& playback = movie->GetMoviePlayback();
    ASSERT_NE(nullptr, playback.GetAudioChannel().Get());
    movie->Play();

    // 49153 bytes queued already: a 16384-byte buffer does not fit under 64 KiB.
    std::vector<uint8_t> filler(49153, 0);
    // 49153 + 16384 is 65537, one byte more than 64 KiB, so the filler is accepted and the movie's
    // next buffer is not.
    ASSERT_TRUE(clip->QueueAudioData(filler.data(), (unsigned)filler.size()));
    movie->Update();
    // The decoded buffer stays full and marked as ready after the refusal, so its sound is kept
    // for the next attempt.
    EXPECT_TRUE(playback.m_AudioBufferReady);
    EXPECT_EQ(16384, playback.m_AudioBufferFill);
    const int64_t granule = playback.m_AudioBufferGranulePos;
    // One buffer holds 4096 stereo frames of 16-bit samples.
    EXPECT_NEAR(4096, granule, 8);
    // A second Update must offer the same buffer again. If decoding went on, the position would
    // advance and the refused sound would be overwritten. The unchanged queue size shows that no
    // part of the buffer was taken.
    movie->Update();
    EXPECT_EQ(granule, playback.m_AudioBufferGranulePos) << "decoding waits for the refused buffer";
    EXPECT_EQ(filler.size(), clip->GetLegacyData()->m_AudioQueue.size());

    // Emptying the queue makes room, so the next Update can hand over the waiting buffer and go on
    // decoding.
    clip->ClearQueue();
    movie->Update();
    const size_t queued = clip->GetLegacyData()->m_AudioQueue.size();
    EXPECT_GT(queued, 0u);
    EXPECT_EQ(0u, queued % 16384) << "whole 16384-byte buffers";
    // The audio clock: granule / rate minus the queue's 64 KiB, plus the time since that audio was taken.
    const double expected = (double)playback.m_AudioBufferGranulePos / 48000.0 - 65536.0 / (2.0 * 2 * 48000.0);
    // 64 KiB of 16-bit stereo at 48000 lasts 65536 / 192000, about 0.341 seconds. With a granule
    // position of 16384, also 0.341 seconds, the expected clock would be 0. The upper bound leaves
    // half a second for the real time that passes during the test.
    const double clock = playback.GetMovieTime(true);
    EXPECT_GE(clock, expected - 1e-6);
    EXPECT_LT(clock, expected + 0.5);
    movie->Stop();
}
} // namespace
