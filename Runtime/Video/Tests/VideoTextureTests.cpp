// The video texture's conversions, buffer, device calls and list, and the
// movie texture's stored form and readiness over a download.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/ObjectsInNamedFiles.h"
#include "Runtime/Video/Tests/VideoTestSupport.h"

using namespace movietest;

namespace
{
// Adds hand-made textures and planar frames to the movie fixture, so that the conversion tests can
// feed exact luma and chroma values without encoding or decoding anything.
class VideoTextureTest : public VideoTest
{
protected:
    MovieTexture* Sized(int width, int height)
    {
        MovieTexture* texture = static_cast<MovieTexture*>(Produce(MovieTexture::GetClassIDStatic()));
        texture->InitVideoMemory(width, height);
        return texture;
    }

    /// A planar frame of w x h with one luma value per row and flat chroma.
    struct Planes
    {
        std::vector<uint8_t> y, u, v;
        // Points into the three vectors above. Moving a Planes keeps those pointers good, but a
        // copy would still refer to the original's vectors, and resizing a vector would leave its
        // pointer dangling.
        YuvFrame frame;
    };
    // Row r takes rowLuma[r % size], so a single value fills the whole frame; the list must not be
    // empty.
    static Planes MakePlanes(int w, int h, std::vector<uint8_t> rowLuma, uint8_t cb, uint8_t cr)
    {
        Planes p;
        // Chroma is halved both ways and rounded up, so a 3 x 3 frame has 2 x 2 chroma samples and
        // the odd last column and row still have one.
        const int cw = (w + 1) / 2, ch = (h + 1) / 2;
        // One luma row more than the height is allocated and left at zero, so that a read of the
        // row after the last stays inside the vector.
        p.y.resize((size_t)w * (h + 1));
        for (int r = 0; r < h; ++r)
            std::fill(p.y.begin() + r * w, p.y.begin() + (r + 1) * w, rowLuma[(size_t)r % rowLuma.size()]);
        p.u.assign((size_t)cw * ch, cb);
        p.v.assign((size_t)cw * ch, cr);
        p.frame = {p.y.data(), p.u.data(), p.v.data(), w, h, w, cw, 0, 0, 1};
        return p;
    }
};

TEST_F(VideoTextureTest, YuvTriplesConvertThroughTheIntegerTables)
{
    struct Case
    {
        uint8_t y, cb, cr;
        int r, g, b;
    };
    // The values pin the exact rounding and the clamping. Luma 235 has to give 254, although 1.164
    // * (235 - 16) = 254.9 would round to 255. For {200, 100, 160} red comes to about 214 + 51 =
    // 265 and is held at 255.
    const Case cases[] = {
        {126, 128, 128, 128, 128, 128}, {128, 128, 128, 130, 130, 130}, {200, 100, 160, 255, 199, 158},
        {16, 128, 128, 0, 0, 0},        {235, 128, 128, 254, 254, 254}, {81, 90, 240, 254, 0, 0},
        {41, 240, 110, 0, 0, 255},
    };
    // One texture serves all the cases, since each conversion overwrites every colour the checks
    // read.
    MovieTexture* texture = Sized(2, 2);
    for (const Case& c : cases)
    {
        Planes planes = MakePlanes(2, 2, {c.y}, c.cb, c.cr);
        texture->YuvToRgb(&planes.frame);
        // Pixel (1, 1) is the second of its pair in the top row, so it also shows that both pixels
        // of a pair share one chroma sample.
        EXPECT_EQ((std::vector<int>{c.r, c.g, c.b}), Pixel(*texture, 1, 1)) << (int)c.y << " " << (int)c.cb << " " << (int)c.cr;
        // Alpha is the first byte of a pixel in memory, which is why Pixel reads bytes 1 to 3. The
        // conversion writes only those, and the 255 comes from InitVideoMemory.
        EXPECT_EQ(255, reinterpret_cast<const uint8_t*>(texture->GetImageBuffer())[0]) << "alpha untouched";
    }
}

TEST_F(VideoTextureTest, RowsLandBottomUpAndOddSizesStayInsideTheBuffer)
{
    // Even: the first source row lands in the last buffer row.
    MovieTexture* even = Sized(4, 4);
    // Only source row 0 is white, so 254 in buffer row 3 and 0 in row 0 prove the flip.
    Planes planes = MakePlanes(4, 4, {235, 16, 16, 16}, 128, 128);
    even->YuvToRgb(&planes.frame);
    EXPECT_EQ(254, Pixel(*even, 0, 3)[0]);
    EXPECT_EQ(0, Pixel(*even, 0, 0)[0]);

    // Odd height: the row after the last lands in the spare row below row 0.
    MovieTexture* odd = Sized(4, 3);
    Planes oddPlanes = MakePlanes(4, 3, {16, 16, 235}, 128, 128);
    odd->YuvToRgb(&oddPlanes.frame);
    EXPECT_EQ(254, Pixel(*odd, 0, 0)[0]);
    // Row -1 lies just before the address GetImageBuffer returns. The value expected there is that
    // of the last source row, luma 235, and not that of the zero row MakePlanes adds to its luma.
    EXPECT_EQ(254, Pixel(*odd, 0, -1)[0]);

    // Odd width: the last pair converts only its first pixel, so the pixel
    // after the row (the next buffer row's first) keeps its own colour.
    MovieTexture* narrow = Sized(3, 2);
    // Buffer pixel (2, 0) is directly followed in memory by (0, 1). The first is to be white and
    // the second black, so a white pixel spilled past the end of the bottom row could show up in
    // the first check.
    Planes narrowPlanes = MakePlanes(3, 2, {16, 235}, 128, 128);
    narrow->YuvToRgb(&narrowPlanes.frame);
    EXPECT_EQ(0, Pixel(*narrow, 0, 1)[0]) << "top row: source row 0 (black)";
    EXPECT_EQ(254, Pixel(*narrow, 2, 0)[0]) << "bottom row: source row 1 (white)";
}

TEST_F(VideoTextureTest, PackedYuyvConvertsPairsBottomUpWithOpaqueAlpha)
{
    // Two rows of 3 pixels: only the whole pair of each row converts.
    MovieTexture* texture = Sized(3, 2);
    // Each four bytes are luma, Cb, luma, Cr for two pixels. The first row's pair has luma 235 and
    // 16 with neutral chroma, hence white and black; the second row's has 126 and 128, hence 128
    // and 130.
    const uint8_t rows[2][6] = {{235, 128, 16, 128, 235, 128}, {126, 128, 128, 128, 0, 0}};
    // One 16-bit word per pixel, so 2 rows of 3 pixels make six words. Copying the bytes keeps
    // their order in memory as written above.
    std::vector<uint16_t> source(6);
    std::memcpy(source.data(), rows, sizeof(rows));
    // A marker in the third pixel of the bottom row, the one without a partner, which would be
    // lost if the conversion touched it.
    texture->GetImageBuffer()[2] = 0x11223344u;
    texture->YUYVToRGBA(source.data(), 3);
    EXPECT_EQ((std::vector<int>{254, 254, 254}), Pixel(*texture, 0, 1)) << "source row 0 is the top row";
    EXPECT_EQ((std::vector<int>{0, 0, 0}), Pixel(*texture, 1, 1));
    EXPECT_EQ((std::vector<int>{128, 128, 128}), Pixel(*texture, 0, 0));
    EXPECT_EQ((std::vector<int>{130, 130, 130}), Pixel(*texture, 1, 0));
    EXPECT_EQ(255, reinterpret_cast<const uint8_t*>(texture->GetImageBuffer())[0]);
    EXPECT_EQ(0x11223344u, texture->GetImageBuffer()[2]) << "the odd pixel stays";
}

TEST_F(VideoTextureTest, VideoMemoryUploadsWithTheVideoSamplerAndRefusesOverflows)
{
    // Neither 320 nor 240 is a power of two, so with this support switched off InitVideoMemory has
    // to warn.
    gGraphicsCaps.npotSupport = 0;
    MovieTexture* texture = static_cast<MovieTexture*>(Produce(MovieTexture::GetClassIDStatic()));
    // No buffer exists yet, and the call must return without counting as an update.
    texture->UploadTextureData();
    EXPECT_FALSE(texture->DidUpdateThisFrame()) << "no buffer";
    {
        GfxTestLogCapture log;
        texture->InitVideoMemory(320, 240);
        int warnings = 0;
        for (const auto& message : log.messages)
            warnings += message.first == "Warning! Video texture requires non-power-of-two-textures support in hardware.";
        EXPECT_EQ(1, warnings);
    }
    ASSERT_NE(nullptr, texture->GetImageBuffer());
    // A fresh pixel is 255 as a 32-bit number, which in little-endian memory is alpha 255 followed
    // by black. The last pixel is read to show that the fill reaches the end.
    EXPECT_EQ(255u, texture->GetImageBuffer()[320 * 240 - 1]);
    ASSERT_FALSE(device.textureUploads.empty());
    const texturetests::TextureUpload& upload = device.textureUploads.back();
    EXPECT_EQ(320, upload.width);
    EXPECT_EQ(240, upload.height);
    EXPECT_EQ(1, upload.mipCount);
    EXPECT_EQ(3u, upload.flags);
    EXPECT_EQ(kTexFormatARGB32, upload.format);
    ASSERT_FALSE(device.params.empty());
    const texturetests::TextureParams& params = device.params.back();
    EXPECT_EQ(1, params.filter);
    EXPECT_EQ(1, params.wrap);
    EXPECT_EQ(1, params.aniso);
    EXPECT_EQ(0.0f, params.bias);
    EXPECT_FALSE(params.hasMips);
    // In linear space the sampler carries the texture's own colour space, so 0 can be expected
    // only otherwise. The colour-space test further down sets the space itself and covers both.
    if (GetActiveColorSpace() != kLinearColorSpace)
    {
        EXPECT_EQ(0, params.colorSpace);
    }
    // InitVideoMemory has uploaded the new buffer by itself; the test made no upload call after
    // it.
    EXPECT_TRUE(texture->DidUpdateThisFrame());

    struct Case
    {
        int width, height;
        const char* message;
    };
    // The buffer has a spare row, so a height of 2147483647 already overflows when 1 is added.
    // 65536 x 65536 passes that step but makes 2^32 pixels, one more than 32 bits can count.
    for (const Case& c : {Case{16, 2147483647, "integer overflow in addition"},
                          Case{65536, 65536, "integer overflow in multiplication"}})
    {
        MovieTexture* big = static_cast<MovieTexture*>(Produce(MovieTexture::GetClassIDStatic()));
        // Earlier textures have left entries in the device's lists, so the refusal is checked by
        // the counts not moving.
        const size_t uploads = device.textureUploads.size(), paramCalls = device.params.size();
        GfxTestLogCapture log;
        big->InitVideoMemory(c.width, c.height);
        bool found = false;
        for (const auto& message : log.messages)
            found = found || message.first == c.message;
        EXPECT_TRUE(found) << c.message;
        EXPECT_EQ(nullptr, big->GetImageBuffer());
        EXPECT_EQ(uploads, device.textureUploads.size());
        EXPECT_EQ(paramCalls, device.params.size());
    }
}

namespace
{
// Kept at namespace scope because the query is installed as a plain function pointer and cannot
// capture a local of the test.
ColorSpace gQueriedColorSpace = kGammaColorSpace;
bool QueryTestColorSpace(ColorSpace& space)
{
    space = gQueriedColorSpace;
    return true;
}
}

// The video sampler and the uploads carry the texture's colour space only
// while the player renders in linear space; in gamma space they carry 0.
TEST_F(VideoTextureTest, TheSamplerCarriesTheColourSpaceOnlyInLinearSpace)
{
    // The query and the cached answer are separate state. Both are saved here and put back at the
    // end, or later tests would go on seeing the space chosen by this one.
    const ActiveColorSpaceQuery saved = GetActiveColorSpaceQuery();
    const ColorSpace savedCache = GetCachedActiveColorSpace();
    SetActiveColorSpaceQuery(&QueryTestColorSpace);
    for (ColorSpace space : {kLinearColorSpace, kGammaColorSpace})
    {
        SCOPED_TRACE(space);
        gQueriedColorSpace = space;
        MovieTexture* texture = static_cast<MovieTexture*>(Produce(MovieTexture::GetClassIDStatic()));
        // Has to be set before InitVideoMemory, which is the call that hands the sampler to the
        // device. A stored sRGB also differs from 0, so the two spaces give different results.
        texture->SetStoredColorSpaceNoDirtyNoApply(kTexColorSpaceSRGB);
        const size_t paramCalls = device.params.size();
        texture->InitVideoMemory(64, 48);
        // Exactly one sampler call per InitVideoMemory, so the last entry is sure to be the one
        // for this texture.
        ASSERT_EQ(paramCalls + 1, device.params.size());
        const texturetests::TextureParams& params = device.params.back();
        EXPECT_EQ(texture->GetTextureID(), params.id);
        EXPECT_EQ(space == kLinearColorSpace ? (int)kTexColorSpaceSRGB : 0, params.colorSpace);
        EXPECT_EQ(1, params.filter);
        EXPECT_EQ(1, params.wrap);
        EXPECT_EQ(1, params.aniso);
        EXPECT_EQ(0.0f, params.bias);
        EXPECT_FALSE(params.hasMips);
    }
    SetActiveColorSpaceQuery(saved);
    SetActiveColorSpaceForTests(savedCache);
}

TEST_F(VideoTextureTest, TheListKeepsItsOrderAndStopStopsUnloadsAndReuploads)
{
    // The list is global and may already hold entries, so sizes and positions are taken relative
    // to this count.
    const size_t before = gVideoList.size();
    MovieTexture* a = static_cast<MovieTexture*>(Produce(MovieTexture::GetClassIDStatic()));
    // Made through Object::Produce because the test destroys it itself; textures from the
    // fixture's Produce are passed to Forget before a test does that.
    MovieTexture* b = static_cast<MovieTexture*>(Object::Produce(MovieTexture::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    MovieTexture* c = static_cast<MovieTexture*>(Produce(MovieTexture::GetClassIDStatic()));
    ASSERT_EQ(before + 3, gVideoList.size());
    DestroySingleObject(b);
    ASSERT_EQ(before + 2, gVideoList.size());
    // With the middle entry gone, the remaining two must close up with a still ahead of c.
    EXPECT_EQ(a, gVideoList[before]);
    EXPECT_EQ(c, gVideoList[before + 1]);

    MovieTexture* movie = NewMovie(WriteMovie(FlatMovie(64, 48, 4)));
    movie->AwakeFromLoad(kDefaultAwakeFromLoad);
    movie->Play();
    // Playing may already have caused device calls, so the counts are taken just before the stop.
    // Both must then grow: the stop deletes the device texture and uploads it again.
    const size_t deletes = device.deleted.size(), uploads = device.textureUploads.size();
    BaseVideoTexture::StopVideoTextures();
    EXPECT_FALSE(movie->IsPlaying());
    EXPECT_GT(device.deleted.size(), deletes);
    EXPECT_GT(device.textureUploads.size(), uploads);
}

TEST_F(VideoTextureTest, ReadyToPlayWeighsTheDurationAgainstTheDownloadsETA)
{
    // The encoded streams last 3 and 8 seconds, so the 10 seconds that decide the cases below can
    // only come from the comment.
    const std::vector<uint8_t> withDuration = WriteMovie(LargeMovie({"DURATION=10"}));
    struct Case
    {
        double eta;
        bool ready;
    };
    // An ETA of 10.5 s still counts as ready although the movie is announced as 10 s long, while
    // 11.5 s does not; the accepted slack lies between half a second and one and a half.
    for (const Case& c : {Case{10.5, true}, Case{11.5, false}})
    {
        ManualDownload* download = new ManualDownload();
        download->bytes = withDuration;
        download->eta = c.eta;
        MovieTexture* movie = static_cast<MovieTexture*>(Produce(MovieTexture::GetClassIDStatic()));
        movie->InitStream(download);
        EXPECT_EQ(c.ready, movie->ReadyToPlay()) << c.eta;
        // Gives up the test's own reference only; the texture holds another for as long as it uses
        // the download.
        download->Release();
    }
    // Without DURATION the estimate is stored: total / (bit rate / 8).
    ManualDownload* download = new ManualDownload();
    download->bytes = WriteMovie(LargeMovie());
    // Half done means the whole file is taken to be twice the bytes at hand. With 40000 bytes that
    // is 80000, and at 64000 bits per second, or 8000 bytes, it would last 10 seconds.
    download->progress = 0.5f;
    download->eta = 0.0;
    MovieTexture* movie = static_cast<MovieTexture*>(Produce(MovieTexture::GetClassIDStatic()));
    movie->InitStream(download);
    EXPECT_TRUE(movie->ReadyToPlay());
    // Goes through float and then a 64-bit integer, so that the expected size is rounded and cut
    // to whole bytes before the division.
    const double total = (double)(int64_t)((float)download->bytes.size() / 0.5f);
    EXPECT_FLOAT_EQ((float)(total / (movie->GetMoviePlayback().GetMovieBitrate() * 0.125)),
                    movie->GetMoviePlayback().GetDuration());
    download->progress = 0.0f;
    download->Release();
}

// A stored movie whose stream does not decode (its file's bytes damaged) is
// named once with the file when it is loaded; asking it to play again, which
// tries the stream again, says nothing more. A sound movie says nothing, and a
// movie of a format the player does not play says only why.
TEST_F(VideoTextureTest, AStoredMovieThatDoesNotDecodeIsNamedOnceWithItsFile)
{
    ObjectsInNamedFiles files;
    const std::vector<uint8_t> good = WriteMovie(FlatMovie(32, 32, 4));
    MovieContent fullChroma = FlatMovie(32, 32, 4);
    fullChroma.pixelFormat = 3;
    // The identification page ends after its header and segment table.
    const size_t bosEnd = 27 + good[26] + good[27];
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t first;  // the first of 64 bytes flipped (xor 0xFF); past the end: none
        // Two separate flags, because the 4:4:4 movie neither plays nor is reported as damaged.
        bool named, plays;
    };
    const Case cases[] = {
        { "the first page's capture pattern", good, 0, true, false },
        { "the setup header", good, bosEnd + 40, true, false },
        { "nothing", good, good.size(), false, true },
        { "a 4:4:4 movie", WriteMovie(fullChroma), SIZE_MAX, false, false },
    };
    const std::string kNamed =
        "The movie 'Intro' could not be loaded: its stored stream does not decode (file \"sharedassets16.assets\").";
    // Every case takes a new local ID, so each movie is a distinct object of the same file.
    int64_t localID = 1;
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = c.bytes;
        // A start at or past the end flips nothing. With SIZE_MAX the sum c.first + 64 wraps
        // round, but the size test before it has already failed. Any flipped byte also breaks its
        // page's checksum.
        for (size_t i = c.first; i < bytes.size() && i < c.first + 64; ++i)
            bytes[i] ^= 0xFF;
        MovieTexture* movie = static_cast<MovieTexture*>(
            Produce(MovieTexture::GetClassIDStatic(), files.InstanceIDIn("sharedassets16.assets", localID++)));
        movie->SetName("Intro");
        movie->SetMovieData(bytes.data(), (long)bytes.size());
        // Capturing starts only after the bytes are set, so the counts cover the awake and both
        // Play calls and nothing else.
        LogCapture log;
        movie->AwakeFromLoad(kDidLoadFromDisk);
        movie->Play();
        movie->Play();
        // The first count catches any line that mentions the file and the second the exact
        // sentence. Together they show that it was said once and that no other message named the
        // file.
        EXPECT_EQ(c.named ? 1 : 0, log.Count("sharedassets16.assets")) << c.what;
        EXPECT_EQ(c.named ? 1 : 0, log.Count(kNamed)) << c.what;
        EXPECT_EQ(c.plays, movie->IsPlaying()) << c.what;
        movie->Stop();
    }
}

TEST_F(VideoTextureTest, TheStoredFormRoundTripsInBothByteOrders)
{
    MovieTexture* movie = static_cast<MovieTexture*>(Produce(MovieTexture::GetClassIDStatic()));
    const uint8_t data[] = {1, 2, 3, 4, 5};
    movie->SetMovieData(data, 5);
    movie->GetMoviePlayback().SetLoop(true);
    // Loop and colour space are set to 1 so that a field lost on the way would read differently
    // from zero.
    movie->SetStoredColorSpaceNoDirtyNoApply((TextureColorSpace)1);
    dynamic_array<uint8_t> bytes;
    WriteObjectToVector(*movie, &bytes);
    // name (empty: 4-byte length), loop + 3 pad, reference (4 + 8), count 5 + bytes + 3 pad, colour space.
    ASSERT_EQ(4u + 4u + 12u + 4u + 8u + 4u, bytes.size());
    // By the sizes above, the loop flag is at 4, the reference at 8, the count at 20, the data at
    // 24 and the colour space at 32. A 5 in byte 20 also shows that the count is stored low byte
    // first.
    EXPECT_EQ(1, bytes[4]);
    EXPECT_EQ(5, bytes[20]);
    EXPECT_EQ(1, bytes[24]);
    EXPECT_EQ(1, bytes[32]);

    MovieTexture* copy = static_cast<MovieTexture*>(Produce(MovieTexture::GetClassIDStatic()));
    ReadObjectFromVector(copy, bytes);
    EXPECT_TRUE(copy->GetMoviePlayback().GetLoop());
    ASSERT_EQ(5u, copy->GetMovieData().size());
    EXPECT_EQ(5, copy->GetMovieData()[4]);
    EXPECT_EQ(1, (int)copy->GetStoredColorSpace());

    dynamic_array<uint8_t> swapped = bytes;
    struct Field
    {
        size_t at, size;
    };
    // Reverses each multi-byte number in place to make the opposite byte order. The reference is
    // two numbers, of 4 and 8 bytes, so they are turned separately; the loop flag and the movie
    // data are single bytes and stay.
    for (const Field& f : {Field{0, 4}, Field{8, 4}, Field{12, 8}, Field{20, 4}, Field{32, 4}})
        std::reverse(swapped.begin() + f.at, swapped.begin() + f.at + f.size);
    MovieTexture* swappedCopy = static_cast<MovieTexture*>(Produce(MovieTexture::GetClassIDStatic()));
    ReadObjectFromVector<true>(swappedCopy, swapped);
    EXPECT_EQ(5u, swappedCopy->GetMovieData().size());
    EXPECT_EQ(1, (int)swappedCopy->GetStoredColorSpace());
}
} // namespace

namespace
{
// Counts every audio clip alive, including those of other owners, so callers compare it with an
// earlier count.
size_t LiveClips()
{
    dynamic_array<Object*> clips;
    Object::FindObjectsOfType(AudioClip::GetClassIDStatic(), clips, false);
    return clips.size();
}
} // namespace

TEST_F(VideoTextureTest, TheClipMadeForADownloadsSoundGoesWithItsTexture)
{
    const size_t before = LiveClips();
    ManualDownload* download = new ManualDownload();
    download->bytes = WriteMovie(LargeMovie());
    MovieTexture* movie = static_cast<MovieTexture*>(Produce(MovieTexture::GetClassIDStatic()));
    movie->InitStream(download);
    ASSERT_NE(nullptr, movie->GetMovieAudioClip());
    EXPECT_EQ(before + 1, LiveClips());
    // A second stream replaces the first one's clip.
    movie->InitStream(download);
    EXPECT_EQ(before + 1, LiveClips());
    EXPECT_EQ(2, download->GetRefCount()) << "the test's and the texture's";
    // The texture came from the fixture's Produce, so it is taken off the fixture's hands before
    // the test destroys it.
    Forget(movie);
    DestroySingleObject(movie);
    EXPECT_EQ(before, LiveClips());
    // Destroying the texture drops its reference, and the one left is the test's, released next.
    EXPECT_EQ(1, download->GetRefCount());
    download->Release();
}

TEST_F(VideoTextureTest, AClipOutlivingItsMovieNoLongerPointsAtIt)
{
    // Without a running audio system (as here) the clip still holds the
    // movie it was given: the movie's going away must reach it, or the clip's
    // clean-up reads the freed movie.
    AudioClip* clip = static_cast<AudioClip*>(Produce(AudioClip::GetClassIDStatic()));
    AudioClip* replaced = static_cast<AudioClip*>(Produce(AudioClip::GetClassIDStatic()));
    MovieTexture* movie = NewMovie(WriteMovie(FlatMovie(32, 32, 2)));
    MoviePlayback* playback = &movie->GetMoviePlayback();
    // No download is passed: the clip is tied to the playback alone, and that is the pointer the
    // checks below follow.
    ASSERT_TRUE(replaced->InitStream(nullptr, playback, false, false, (FMOD_SOUND_TYPE)0));
    movie->SetMovieAudioClip(replaced);
    ASSERT_TRUE(clip->InitStream(nullptr, playback, false, false, (FMOD_SOUND_TYPE)0));
    // Setting the second clip must also clear the pointer in the first. Otherwise the first would
    // be forgotten by the movie and left pointing at it after its end.
    movie->SetMovieAudioClip(clip);
    EXPECT_EQ(nullptr, replaced->GetLegacyData()->m_MoviePlayback) << "a clip the movie no longer plays through";
    EXPECT_EQ(playback, clip->GetLegacyData()->m_MoviePlayback);
    Forget(movie);
    // The playback belongs to the movie and dies with it, so from here on its address must not be
    // used; the last check compares with null.
    DestroySingleObject(movie);
    EXPECT_EQ(nullptr, clip->GetLegacyData()->m_MoviePlayback);
}

TEST_F(VideoTextureTest, ReadingOnTheLoadingThreadLeavesTheChannelToTheAwake)
{
    MovieTexture* stored = NewMovie(WriteMovie(FlatMovie(32, 32, 2)));
    stored->GetMoviePlayback().SetLoop(true);
    dynamic_array<uint8_t> bytes;
    WriteObjectToVector(*stored, &bytes);
    // The object is created on the main thread, and only the reading of its data is moved to the
    // other one.
    MovieTexture* movie = static_cast<MovieTexture*>(Produce(MovieTexture::GetClassIDStatic()));
    GfxTestLogCapture log;
    std::thread loading([&] { ReadObjectFromVector(movie, bytes); });
    // Joining first means that the log and the movie are looked at only after the loading thread
    // has finished with them.
    loading.join();
    for (const auto& message : log.messages)
        EXPECT_EQ(std::string::npos, message.first.find("may only be called from main thread")) << message.first;
    EXPECT_TRUE(movie->GetMoviePlayback().GetLoop());
    // The awake runs on the main thread. It has to keep the loop flag that was read earlier and
    // leave the movie with an open stream.
    movie->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_TRUE(movie->GetMoviePlayback().GetLoop());
    EXPECT_TRUE(movie->HasStream());
}
