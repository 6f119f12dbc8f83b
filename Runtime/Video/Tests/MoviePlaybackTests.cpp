// The Ogg movie decoder over movies of the test writer: stream discovery,
// headers and comments, bit rates, failures, the wall clock and playback
// into a movie texture.

#include <gtest/gtest.h>

#include "Runtime/Video/Tests/VideoTestSupport.h"
#include "Tests/Support/WithoutSystemLibrary.h"

using namespace movietest;

namespace
{
class MoviePlaybackTest : public VideoTest
{
protected:
    static std::vector<uint8_t> Theora(int targetBitrate, std::vector<std::string> comments = {})
    {
        MovieContent content = FlatMovie(64, 48, 4);
        content.targetBitrate = targetBitrate;
        content.theoraComments = std::move(comments);
        return WriteMovie(content);
    }
    static std::vector<uint8_t> VorbisOnly(std::vector<std::string> comments = {}, int channels = 2)
    {
        MovieContent content;
        content.video = false;
        content.audio = true;
        content.channels = channels;
        content.seconds = 0.5f;
        content.vorbisComments = std::move(comments);
        return WriteMovie(content);
    }
    bool Load(MoviePlayback& playback, std::vector<uint8_t>& bytes)
    {
        return playback.LoadMovieData(bytes.data(), (long)bytes.size());
    }
};

TEST_F(MoviePlaybackTest, StreamsSizesRatesAndBitRatesComeFromTheHeaders)
{
    std::vector<uint8_t> vorbis = VorbisOnly();
    MoviePlayback audioOnly;
    ASSERT_TRUE(Load(audioOnly, vorbis));
    EXPECT_TRUE(audioOnly.MovieHasAudio());
    EXPECT_FALSE(audioOnly.MovieHasVideo());
    EXPECT_EQ(0, audioOnly.GetMovieWidth());
    EXPECT_EQ(0, audioOnly.GetMovieHeight());
    EXPECT_EQ(44100, audioOnly.GetMovieAudioRate());
    EXPECT_EQ(2, audioOnly.GetMovieAudioChannelCount());

    struct Case
    {
        int target;
        int expected;
    };
    for (const Case& c : {Case{200000, 200000}, Case{0, 500000}})
    {
        std::vector<uint8_t> bytes = Theora(c.target);
        MoviePlayback video;
        ASSERT_TRUE(Load(video, bytes));
        EXPECT_TRUE(video.MovieHasVideo());
        EXPECT_EQ(64, video.GetMovieWidth());
        EXPECT_EQ(48, video.GetMovieHeight());
        EXPECT_EQ(c.expected, video.GetMovieBitrate()) << c.target;
        EXPECT_EQ(0, video.GetMovieAudioRate());
        EXPECT_EQ(0, video.GetMovieAudioChannelCount());
    }
}

TEST_F(MoviePlaybackTest, DurationCommentsTheVorbisValueWinsAndTagsAreCaseSensitive)
{
    struct Case
    {
        std::vector<std::string> theora, vorbis;
        float expected;
    };
    const Case cases[] = {
        {{"DURATION=12.5"}, {}, 12.5f},
        {{"DURATION=12.5"}, {"DURATION=7.25"}, 7.25f},
        {{}, {"duration=3"}, -1.0f},
        {{}, {}, -1.0f},
    };
    for (const Case& c : cases)
    {
        MovieContent content = FlatMovie(32, 32, 2);
        content.audio = true;
        content.seconds = 0.2f;
        content.theoraComments = c.theora;
        content.vorbisComments = c.vorbis;
        std::vector<uint8_t> bytes = WriteMovie(content);
        MoviePlayback playback;
        ASSERT_TRUE(Load(playback, bytes));
        EXPECT_TRUE(playback.MovieHasAudio() && playback.MovieHasVideo());
        EXPECT_FLOAT_EQ(c.expected, playback.GetDuration());
    }
}

TEST_F(MoviePlaybackTest, OfTwoTheoraStreamsTheFirstIsUsed)
{
    MovieContent content = FlatMovie(64, 48, 2);
    content.secondTheora = true;
    std::vector<uint8_t> bytes = WriteMovie(content);
    MoviePlayback playback;
    ASSERT_TRUE(Load(playback, bytes));
    EXPECT_EQ(64, playback.GetMovieWidth());
    EXPECT_EQ(48, playback.GetMovieHeight());
}

TEST_F(MoviePlaybackTest, BadDataIsRefusedWithTheDecodersMessages)
{
    MoviePlayback playback;
    {
        GfxTestLogCapture log;
        EXPECT_FALSE(playback.LoadMovieData(nullptr, 10));
        ASSERT_EQ(1u, log.messages.size());
        EXPECT_EQ("LoadMoveData got NULL!", log.messages[0].first);
    }
    {
        // The Theora identification page stays; the setup header's bytes are spoiled.
        std::vector<uint8_t> bytes = Theora(0);
        std::vector<uint8_t> corrupt = bytes;
        const size_t bosEnd = 27 + corrupt[26] + corrupt[27];
        for (size_t i = bosEnd + 40; i < bosEnd + 60 && i < corrupt.size(); ++i)
            corrupt[i] ^= 0x5A;
        GfxTestLogCapture log;
        EXPECT_FALSE(Load(playback, corrupt));
        EXPECT_FALSE(playback.MovieHasVideo());
    }
    {
        // Both streams: the Vorbis setup header comes on the last header page, which ends early.
        MovieContent content = FlatMovie(32, 32, 2);
        content.audio = true;
        content.seconds = 0.2f;
        std::vector<uint8_t> bytes = WriteMovie(content);
        size_t end = 0;
        for (int page = 0; page < 4; ++page)
        {
            const size_t segments = bytes[end + 26];
            size_t body = 0;
            for (size_t i = 0; i < segments; ++i)
                body += bytes[end + 27 + i];
            end += 27 + segments + body;
        }
        std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + (long)(end - 100));
        GfxTestLogCapture log;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(Load(playback, truncated));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, err.find("End of file while searching for codec headers.\n"));
        for (const auto& message : log.messages)
            EXPECT_EQ(std::string::npos, message.first.find("End of file"));
        EXPECT_FALSE(playback.MovieHasVideo());
    }
    {
        std::vector<uint8_t> garbage(5000, 0x33);
        EXPECT_FALSE(Load(playback, garbage));
    }
}

TEST_F(MoviePlaybackTest, ADownloadLoadsFrom16384Bytes)
{
    std::vector<uint8_t> bytes = WriteMovie(LargeMovie());
    ASSERT_GT(bytes.size(), 16384u);
    for (size_t size : {(size_t)16383, (size_t)16384})
    {
        ManualDownload* download = new ManualDownload();
        download->bytes.assign(bytes.begin(), bytes.begin() + (long)size);
        MoviePlayback playback;
        GfxTestLogCapture log;
        EXPECT_EQ(size == 16384, playback.LoadMovieData(download)) << size;
        EXPECT_TRUE(log.messages.empty());
        EXPECT_EQ(2, download->GetRefCount());
        download->Release();
    }
}

TEST_F(MoviePlaybackTest, TheWallClockStepsAtMostATenthOfASecond)
{
    MoviePlayback playback;
    SetFrameTime(10.0);
    playback.m_StartTime = 10.0;
    playback.m_LastMovieTime = 0.0;
    SetFrameTime(10.05);
    EXPECT_NEAR(0.05, playback.GetMovieTime(false), 1e-9);
    // A stall of two seconds: the clock advances 0.1 s, the start time takes the rest.
    SetFrameTime(12.05);
    EXPECT_NEAR(0.15, playback.GetMovieTime(false), 1e-9);
    EXPECT_NEAR(11.9, playback.m_StartTime, 1e-9);
    // A movie with audio whose channel does not play runs on the wall clock too.
    std::vector<uint8_t> vorbis = VorbisOnly();
    MoviePlayback audio;
    ASSERT_TRUE(Load(audio, vorbis));
    audio.m_StartTime = 12.0;
    audio.m_LastMovieTime = 0.0;
    EXPECT_NEAR(0.05, audio.GetMovieTime(false), 1e-9);
    EXPECT_EQ(0.0, audio.GetMovieTime(true)) << "before the pre-roll the audio clock reads 0";
}

TEST_F(MoviePlaybackTest, FramesReachTheTextureWhenDueAndTheMovieEndsWithoutLooping)
{
    // 10 frames per second: five red frames, then blue ones.
    std::vector<Yuv> colours(5, Yuv{81, 90, 240});
    colours.resize(20, Yuv{41, 240, 110});
    MovieTexture* movie = NewMovie(WriteMovie(FlatMovie(64, 48, 20, colours)));
    movie->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_TRUE(movie->HasStream());
    EXPECT_EQ(64, movie->GetDataWidth());
    EXPECT_EQ(48, movie->GetDataHeight());
    movie->Play();
    EXPECT_TRUE(movie->IsPlaying());
    Frames(12); // about 0.24 s in
    std::vector<int> red = Pixel(*movie, 32, 24);
    EXPECT_NEAR(254, red[0], 12);
    EXPECT_NEAR(0, red[1], 12);
    EXPECT_NEAR(0, red[2], 12);
    Frames(40); // about 1.04 s
    std::vector<int> blue = Pixel(*movie, 32, 24);
    EXPECT_NEAR(0, blue[0], 12);
    EXPECT_NEAR(0, blue[1], 12);
    EXPECT_NEAR(255, blue[2], 12);
    Frames(100);
    EXPECT_FALSE(movie->IsPlaying()) << "the movie ended";
}

namespace
{
/// A movie texture that counts the image-buffer requests of its playback:
/// one before each conversion of a frame into the buffer, one when the step
/// reports the frame.
class CountingMovieTexture : public MovieTexture
{
public:
    CountingMovieTexture() : MovieTexture(kMemBaseObject, kCreateObjectDefault) {}
    uint32_t* GetImageBuffer() const override
    {
        ++bufferRequests;
        return MovieTexture::GetImageBuffer();
    }
    void UploadTextureData() override
    {
        ++uploads;
        MovieTexture::UploadTextureData();
    }
    mutable int bufferRequests = 0;
    int uploads = 0;
};
}

// After a stall the movie clock moves on a tenth of a second: at 40 frames a
// second the frames in between are late, decoded (later frames depend on
// them) but never converted into the texture; only the due one is.
TEST_F(MoviePlaybackTest, LateFramesAreDecodedButNeverConverted)
{
    MovieContent content = FlatMovie(64, 48, 80);
    content.framesPerSecond = 40;
    const std::vector<uint8_t> bytes = WriteMovie(content);
    CountingMovieTexture* movie = static_cast<CountingMovieTexture*>(
        Object::AllocateAndAssignInstanceID(ORVEL_NEW(CountingMovieTexture, kMemBaseObject)()));
    Track(movie);
    movie->SetMovieData(bytes.data(), (long)bytes.size());
    movie->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_TRUE(movie->HasStream());
    movie->Play();
    Frames(10);
    ASSERT_GT(movie->uploads, 0);

    // The requests of a step that shows one frame on time (a step of 1/50 s shows at most one).
    int perShownFrame = 0;
    for (int i = 0; i < 10 && perShownFrame == 0; ++i)
    {
        const int requests = movie->bufferRequests, uploads = movie->uploads;
        Frames(1);
        if (movie->uploads == uploads + 1)
            perShownFrame = movie->bufferRequests - requests;
    }
    ASSERT_GT(perShownFrame, 0);

    // A stall of two seconds: the clock moves 0.1 s, four frames on; the frames
    // before the clock are late. The next frame shown is the first one due.
    const int requests = movie->bufferRequests, uploads = movie->uploads;
    const double shownBefore = movie->GetMoviePlayback().m_VideoBufferTime;
    SetFrameTime(m_Time->GetCurTime() + 2.0);
    BaseVideoTexture::UpdateVideoTextures();
    for (int i = 0; i < 5 && movie->uploads == uploads; ++i)
        Frames(1);
    EXPECT_EQ(uploads + 1, movie->uploads);
    EXPECT_EQ(perShownFrame, movie->bufferRequests - requests) << "a late frame was converted";
    // At least three frames (0.025 s apart) lay between the two shown: decoded only.
    EXPECT_GE(movie->GetMoviePlayback().m_VideoBufferTime - shownBefore, 0.0999);
}

TEST_F(MoviePlaybackTest, ALoopingDownloadWaitsForMoreBytesAndAFinishedOneRewinds)
{
    std::vector<uint8_t> bytes = WriteMovie(LargeMovie());
    ManualDownload* download = new ManualDownload();
    download->bytes.assign(bytes.begin(), bytes.begin() + (long)bytes.size() * 3 / 4);
    ASSERT_GE(download->bytes.size(), 16384u);
    download->done = false;
    MovieTexture* movie = static_cast<MovieTexture*>(Produce(MovieTexture::GetClassIDStatic()));
    movie->InitStream(download);
    movie->GetMoviePlayback().SetLoop(true);
    movie->Play();
    ASSERT_TRUE(movie->HasStream());
    Frames(200);
    EXPECT_TRUE(movie->IsPlaying());
    EXPECT_TRUE(movie->GetMoviePlayback().m_NoMoreData) << "waits at the end of the bytes received so far";
    EXPECT_GT(movie->GetMoviePlayback().m_DataPosition, 0);
    download->bytes = bytes;
    download->done = true;
    Frames(400);
    EXPECT_TRUE(movie->IsPlaying()) << "looping";
    download->Release();
}

TEST(MoviePlaybackPcm, SamplesRoundHalfUpAndClamp)
{
    struct Case
    {
        float sample;
        int pcm;
    };
    for (const Case& c : {Case{0.25f, 8192}, Case{1.5f, 32767}, Case{-1.5f, -32768}, Case{0.0f, 0}, Case{-1.0f, -32767},
                          Case{1.0f, 32767}})
        EXPECT_EQ(c.pcm, MoviePlayback::PcmFromSample(c.sample)) << c.sample;
}

TEST_F(MoviePlaybackTest, AThreeChannelMovieLoadsAndItsStepsReturn)
{
    // Without a playing channel audio waits: each step returns at once.
    std::vector<uint8_t> bytes = VorbisOnly({}, 3);
    MoviePlayback playback;
    ASSERT_TRUE(Load(playback, bytes));
    EXPECT_EQ(3, playback.GetMovieAudioChannelCount());
    playback.Play();
    for (int i = 0; i < 1000; ++i)
        EXPECT_FALSE(playback.Update());
}
} // namespace

namespace
{
/// The log lines that contain text.
size_t CountMessages(const GfxTestLogCapture& log, const std::string& text)
{
    size_t count = 0;
    for (const auto& message : log.messages)
        if (message.first.find(text) != std::string::npos)
            ++count;
    return count;
}
} // namespace

TEST_F(MoviePlaybackTest, OnlyFourTwoZeroTheoraPlaysOthersAreRefusedByTheirFormat)
{
    // The conversion reads chroma at half the luma's size in both directions:
    // a 4:2:2 or 4:4:4 movie would show wrong colours, so it is not played.
    struct Case
    {
        int pixelFormat;
        const char* name;
    };
    for (const Case& c : {Case{2, "4:2:2"}, Case{3, "4:4:4"}})
    {
        MovieContent content = FlatMovie(64, 48, 4, {Yuv{81, 90, 240}});
        content.pixelFormat = c.pixelFormat;
        content.audio = true;
        content.seconds = 0.2f;
        std::vector<uint8_t> bytes = WriteMovie(content);
        const std::string message =
            std::string("Theora movie in pixel format ") + c.name + " cannot be played: only 4:2:0 movies are supported";
        MoviePlayback playback;
        {
            GfxTestLogCapture log;
            EXPECT_FALSE(Load(playback, bytes)) << c.name;
            EXPECT_EQ(1u, CountMessages(log, message)) << c.name;
        }
        EXPECT_FALSE(playback.MovieHasVideo());
        EXPECT_FALSE(playback.MovieHasAudio());
        // Its texture stays as an unplayable movie's: no stream, no buffer, not playing.
        MovieTexture* movie = NewMovie(bytes);
        GfxTestLogCapture log;
        movie->AwakeFromLoad(kDefaultAwakeFromLoad);
        movie->Play();
        Frames(5);
        EXPECT_FALSE(movie->HasStream());
        EXPECT_FALSE(movie->IsPlaying());
        EXPECT_EQ(nullptr, movie->GetImageBuffer());
        EXPECT_EQ(2u, CountMessages(log, message)) << "once at awake, once at play";
    }
    // 4:2:0 still plays.
    std::vector<uint8_t> plain = WriteMovie(FlatMovie(64, 48, 4));
    MoviePlayback playback;
    EXPECT_TRUE(Load(playback, plain));
    EXPECT_TRUE(playback.MovieHasVideo());
}

TEST_F(MoviePlaybackTest, AHeaderAnnouncingHugeFramesIsRefusedBeforeTheDecoderIsMade)
{
    // A few kilobytes whose header announces 16384 x 16384 frames would have
    // the decoder and the texture allocate gigabytes at load.
    struct Case
    {
        uint32_t width, height;
        bool plays;
    };
    for (const Case& c : {Case{16384, 16384, false}, Case{64, 65520, false}, Case{4112, 64, false}, Case{4096, 16, true}})
    {
        std::vector<uint8_t> bytes = AnnounceTheoraFrame(WriteMovie(FlatMovie(64, 48, 2)), c.width, c.height);
        MoviePlayback playback;
        GfxTestLogCapture log;
        const bool loaded = Load(playback, bytes);
        EXPECT_EQ(c.plays, loaded) << c.width << " x " << c.height;
        const std::string message = "Theora movie frame of " + std::to_string(c.width) + " x " + std::to_string(c.height) +
                                    " is too large: at most 4096 on a side can be played";
        EXPECT_EQ(c.plays ? 0u : 1u, CountMessages(log, message)) << c.width << " x " << c.height;
        EXPECT_EQ(c.plays, playback.MovieHasVideo());
    }
}

TEST_F(MoviePlaybackTest, WithoutTheDecoderLibraryAMovieDoesNotOpen)
{
    // libtheora is opened by the first movie; the test's writer encodes with libtheoraenc.
    std::vector<uint8_t> bytes = Theora(0);
    ExpectWithoutSystemLibrary("libtheora.so.0", [&] {
        MoviePlayback playback;
        GfxTestLogCapture log;
        EXPECT_FALSE(Load(playback, bytes));
        EXPECT_FALSE(Load(playback, bytes)); // again: the same error, never a crash
        ASSERT_EQ(2u, log.messages.size());
        EXPECT_EQ(0u, log.messages[0].first.find("libtheora.so.0 could not be loaded (")) << log.messages[0].first;
        EXPECT_NE(std::string::npos, log.messages[0].first.find(": the movie does not open"));
        EXPECT_EQ(log.messages[0].first, log.messages[1].first);
    });
}
