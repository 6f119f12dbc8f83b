// Sample data of a sound as floats: the wrapping lock regions, clamping,
// conversions per sample width, refusals, and the getters while loading.

#include "Platform/FMOD/Tests/OggWriter.h"
#include "Runtime/Audio/Tests/SoundLayerFixture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace
{
using soundtest::MessageCapture;

// Adds two helpers to the sound layer fixture: one writes a silent WAV of a chosen width, the
// other reads back the bytes the sound really stores, so a test can check SetData without relying
// on GetData.
class SoundDataTest : public soundtest::SoundLayerTest
{
protected:
    /// A WAV of frames silent frames at the given width (8-bit silence is 0x80).
    std::string WriteSilence(const std::string& name, int channels, int bits, unsigned frames, int tag = 1)
    {
        // 50 stereo frames at 16 bits give 50 * 2 * 2 = 200 bytes. 8-bit WAV samples are unsigned,
        // so their midpoint 0x80 is silence; a zero byte would be full negative.
        std::vector<uint8_t> bytes((size_t)frames * channels * (bits / 8), bits == 8 ? 0x80 : 0);
        // The tag is the WAV format tag: 1 is integer PCM, 3 is floating point.
        return WriteFile(name, kittest::WriteWav(channels, 22050, bits, bytes, tag));
    }
    /// The sound's stored bytes from byte offset on.
    std::vector<uint8_t> Stored(SoundHandle& handle, unsigned offset, unsigned length)
    {
        FMOD::Sound* sound = handle.GetInstance()->m_Sound;
        void *p1 = nullptr, *p2 = nullptr;
        unsigned l1 = 0, l2 = 0;
        // Offset and length are bytes, not frames. The checks are EXPECT because ASSERT cannot be
        // used in a function that returns a value.
        EXPECT_EQ(FMOD_OK, sound->lock(offset, length, &p1, &p2, &l1, &l2));
        // Just the first region is copied, so the range asked for must not run over the sound's
        // end. The copy is made before the unlock, after which the pointers may no longer be used.
        std::vector<uint8_t> bytes(static_cast<uint8_t*>(p1), static_cast<uint8_t*>(p1) + l1);
        EXPECT_EQ(FMOD_OK, sound->unlock(p1, p2, l1, l2));
        return bytes;
    }
};

// SetData and GetData take a frame count and a frame offset. 20 frames from frame 40 of a 50-frame
// sound fill frames 40 to 49 and go on at frames 0 to 9, and a read of the same range has to
// follow the same path.
TEST_F(SoundDataTest, WritesAndReadsWrapAroundTheSoundsEnd)
{
    SoundHandle handle = Open(WriteSilence("s.wav", 2, 16, 50));
    std::vector<float> values(40);
    // Multiples of 1/64 up to 40/64 are whole 16-bit values (1/64 is 512 of 32768), so the round
    // trip is exact and the vectors can be compared without a tolerance.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = (float)(i + 1) / 64.0f;
    ASSERT_TRUE(handle->SetData(values.data(), 20, 40));
    std::vector<float> back(40, -1.0f);
    ASSERT_TRUE(handle->GetData(back.data(), 20, 40));
    EXPECT_EQ(values, back);
    // A wrapped read alone would also match if both calls were wrong in the same way. Reading all
    // 50 frames from 0 shows where the samples landed: frame 40 starts at float 40 * 2 = 80.
    std::vector<float> whole(100, -1.0f);
    ASSERT_TRUE(handle->GetData(whole.data(), 50, 0));
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ(values[(size_t)i], whole[(size_t)(80 + i)]) << i;  // frames 40-49
        EXPECT_EQ(values[(size_t)(20 + i)], whole[(size_t)i]) << i;  // frames 0-9
    }
    // Float 40 is the left sample of frame 20, well between the two written parts, and must still
    // be silent.
    EXPECT_EQ(0.0f, whole[40]);
}

TEST_F(SoundDataTest, LongRequestsAreClampedToTheClipWithAWarning)
{
    AudioClip* clip = NewClip("tone");
    SoundHandle handle = Open(WriteSilence("tone.wav", 2, 16, 50), FMOD_CREATESAMPLE, 0, clip);
    // 120 floats are 60 stereo frames, 10 more than the sound holds.
    std::vector<float> data(120, 0.25f);
    {
        // This capture ends with its block, before the next one starts, because two of them cannot
        // live side by side.
        MessageCapture log;
        ASSERT_TRUE(handle->SetData(data.data(), 60, 0));
        // The write warning counts what was dropped, 60 - 50 = 10, while the read warning below
        // counts what was copied, 50. Both calls still return true.
        EXPECT_EQ(1, log.Count("Data too long to fit the audioclip: tone. 10 sample(s) discarded"));
        EXPECT_EQ(0x200, log.Find("Data too long").mode);
        // The message names the clip in its text but carries no instance ID, unlike the refusals
        // tested further down.
        EXPECT_EQ(0, log.Find("Data too long").instanceID);
    }
    std::vector<float> back(120, -1.0f);
    MessageCapture log;
    ASSERT_TRUE(handle->GetData(back.data(), 60, 0));
    EXPECT_EQ(1, log.Count("Data longer than the AudioClip: tone. 50 sample(s) copied"));
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(0.25f, back[(size_t)i]) << i;
    // Float 100 is the first one past the clip's 50 frames. It keeps its -1, so a clamped read
    // leaves the rest of the caller's buffer alone.
    EXPECT_EQ(-1.0f, back[100]);
}

TEST_F(SoundDataTest, SamplesConvertPerWidthAndSaturate)
{
    // One value written to a sound of the given width, the bytes expected in the sound, lowest
    // byte first, and the float expected back.
    struct Case
    {
        int bits;
        float value;
        std::vector<uint8_t> stored;
        float readBack;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Values are scaled by 128, 32768 or 8388608 and the fraction is dropped: -0.3 * 128 = -38.4
    // is stored as -38 and reads back as -38 / 128 = -0.296875; 0.1 * 8388608 = 838860.8 is stored
    // as 838860, or 0x0CCCCC. 1.0 would be one step too high and is held at the largest value, and
    // -1.5 is held at the lowest. NaN is stored as 0.
    const Case cases[] = {
        {8, -0.3f, {(uint8_t)-38}, -0.296875f},
        {8, 0.5f, {64}, 0.5f},
        {8, 1.0f, {127}, 127.0f / 128.0f},
        {8, -1.5f, {0x80}, -1.0f},
        {8, nan, {0}, 0.0f},
        {16, -0.3f, {0x9A, 0xD9}, -9830.0f / 32768.0f},
        {16, 1.0f, {0xFF, 0x7F}, 32767.0f / 32768.0f},
        {16, -1.5f, {0x00, 0x80}, -1.0f},
        {24, 0.1f, {0xCC, 0xCC, 0x0C}, 0.09999990463f},
        {24, -0.5f, {0x00, 0x00, 0xC0}, -0.5f},
        {24, 1.0f, {0xFF, 0xFF, 0x7F}, 8388607.0f / 8388608.0f},
        {24, -1.5f, {0x00, 0x00, 0x80}, -1.0f},
        {24, nan, {0, 0, 0}, 0.0f},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SoundHandle handle = Open(WriteSilence("w" + std::to_string(n++) + ".wav", 1, c.bits, 8));
        ASSERT_TRUE(handle.IsValid());
        float silence = -1.0f;
        ASSERT_TRUE(handle->GetData(&silence, 1, 3));
        EXPECT_EQ(0.0f, silence) << c.bits;  // 8-bit silence reads 0, not -1
        ASSERT_TRUE(handle->SetData(&c.value, 1, 3));
        // Frame 3 of a mono sound starts at byte 3 * width, for instance byte 9 with a length of 3
        // at 24 bits. 8-bit samples are kept signed in the sound although the file holds them
        // unsigned.
        EXPECT_EQ(c.stored, Stored(handle, 3u * (unsigned)(c.bits / 8), (unsigned)(c.bits / 8))) << c.bits << " " << c.value;
        // -2 is outside the range a converted sample can have, so a read that wrote nothing would
        // show.
        float back = -2.0f;
        ASSERT_TRUE(handle->GetData(&back, 1, 3));
        EXPECT_FLOAT_EQ(c.readBack, back) << c.bits << " " << c.value;
    }

    // Floats are copied bit for bit; 24-bit reads come back within one step.
    SoundHandle floats = Open(WriteSilence("f.wav", 1, 32, 8, 3));
    // Values that a conversion would change: more digits than a float holds, one far outside -1 to
    // 1, which must not be clamped, and the smallest denormal, which must not become 0.
    const float odd[3] = {0.123456789f, -7.5f, std::numeric_limits<float>::denorm_min()};
    ASSERT_TRUE(floats->SetData(odd, 3, 0));
    float oddBack[3] = {};
    ASSERT_TRUE(floats->GetData(oddBack, 3, 0));
    EXPECT_EQ(0, std::memcmp(odd, oddBack, sizeof(odd)));

    SoundHandle wide = Open(WriteSilence("24.wav", 1, 24, 1000));
    std::mt19937 random(7);
    // The upper bound stays below the largest 24-bit value, so no sample saturates and the
    // one-step limit holds for the whole range. The fixed seed gives the same random sequence on
    // each run.
    std::uniform_real_distribution<float> range(-1.0f, 0.9999f);
    std::vector<float> written(1000);
    for (float& value : written)
        value = range(random);
    ASSERT_TRUE(wide->SetData(written.data(), 1000, 0));
    std::vector<float> read(1000);
    ASSERT_TRUE(wide->GetData(read.data(), 1000, 0));
    for (size_t i = 0; i < written.size(); ++i)
        EXPECT_LE(std::fabs(written[i] - read[i]), 1.0f / 8388608.0f) << i;
}

TEST_F(SoundDataTest, StreamsCompressedAndSharedSoundsAreRefused)
{
    AudioClip* clip = NewClip("refused");
    const int id = clip->GetInstanceID();
    // With an ID other than 0, the checks below can tell a message tied to the clip from one
    // logged without an object.
    ASSERT_NE(0, id);
    float data[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    const char* compressedSet = "Cannot set data on compressed samples. Changing the load type to DecompressOnLoad on the AudioClip will fix this.";
    const char* compressedGet = "Cannot get data on compressed samples. Changing the load type to DecompressOnLoad on the AudioClip will fix this.";

    // Tag 1 makes this integer PCM. At 32 bits it is refused with the same text as the compressed
    // Vorbis sound, whereas the 32-bit float sound in the test above is accepted.
    SoundHandle pcm32 = Open(WriteSilence("32.wav", 1, 32, 8), FMOD_CREATESAMPLE, 0, clip);
    ASSERT_TRUE(pcm32.IsValid());
    SoundHandle vorbis = Open(WriteFile("c.ogg", kittest::WriteOggSines({440.0f}, 22050, 0.1f)), FMOD_CREATECOMPRESSEDSAMPLE, 0, clip);
    ASSERT_TRUE(vorbis.IsValid());
    for (SoundHandle* handle : {&pcm32, &vorbis})
    {
        MessageCapture log;
        EXPECT_FALSE((*handle)->SetData(data, 2, 0));
        EXPECT_FALSE((*handle)->GetData(data, 2, 0));
        EXPECT_EQ(1, log.Count(compressedSet));
        EXPECT_EQ(1, log.Count(compressedGet));
        EXPECT_EQ(id, log.Find(compressedSet).instanceID);
        EXPECT_EQ(1, log.Find(compressedSet).mode);
    }

    // A stream is refused with texts of its own, different for writing and reading, and again once
    // per call.
    SoundHandle stream = Open(WriteWav16("s.wav", 1, 22050, 100), FMOD_CREATESTREAM, 0, clip);
    ASSERT_TRUE(stream.IsValid());
    {
        MessageCapture log;
        EXPECT_FALSE(stream->SetData(data, 2, 0));
        EXPECT_FALSE(stream->GetData(data, 2, 0));
        EXPECT_EQ(1, log.Count("Cannot set data on streamed samples. If the AudioClip was created via AudioClip.Create and no PCM read callback "
                               "was provided, the 'stream' argument must be false. For a disk-based AudioClip changing the load type to "
                               "DecompressOnLoad on the AudioClip will allow modification of the data."));
        EXPECT_EQ(1, log.Count("Cannot get data from streamed samples."));
        EXPECT_EQ(id, log.Find("Cannot get data from streamed samples.").instanceID);
    }

    const std::string sharedPath = WriteSilence("shared.wav", 1, 16, 8);
    // A shareable instance can serve several handles, so a write through one would change what the
    // others play. Writing is refused; reading stays allowed.
    SoundHandle shared = Open(sharedPath, FMOD_CREATESAMPLE, SoundHandle::kShareable, clip);
    MessageCapture log;
    EXPECT_FALSE(shared->SetData(data, 2, 0));
    EXPECT_EQ(1, log.Count("Cannot set data on shared sample"));
    EXPECT_EQ(id, log.Find("Cannot set data on shared sample").instanceID);
    float back[2] = {1, 1};
    EXPECT_TRUE(shared->GetData(back, 2, 0));
    // The buffer started at 1, so a 0 shows that the read took place and that the refused write
    // changed nothing.
    EXPECT_EQ(0.0f, back[0]);
}

TEST_F(SoundDataTest, OffsetsPastTheEndOrPast32BitsFailTheLock)
{
    SoundHandle handle = Open(WriteSilence("s.wav", 2, 16, 50));
    float data[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    const char* lockText = "Error executing result = instance->m_Sound->lock(offsetBytes, lengthBytes, &ptr1, &ptr2, &len1, &len2) (An "
                           "invalid parameter was passed to this function. )";
    // A frame is 4 bytes here. Offset 50 is byte 200, just past the end. 0x40000000 * 4 is 2^32,
    // which cut to 32 bits would be byte 0 and land at the sound's start, and 0xFFFFFFFF * 4
    // overflows as well. All three must fail instead of wrapping.
    for (unsigned offset : {50u, 0x40000000u, 0xFFFFFFFFu})
    {
        MessageCapture log;
        EXPECT_FALSE(handle->SetData(data, 2, offset)) << offset;
        EXPECT_FALSE(handle->GetData(data, 2, offset)) << offset;
        // One message from the write and one from the read.
        EXPECT_EQ(2, log.Count(lockText)) << offset;
    }
    // Filled with 1 so that the zeros found below must come from the sound, which proves that no
    // failed write reached it.
    std::vector<float> whole(100, 1.0f);
    ASSERT_TRUE(handle->GetData(whole.data(), 50, 0));
    for (float value : whole)
        EXPECT_EQ(0.0f, value);
}

TEST_F(SoundDataTest, GettersWhileLoadingAndMusicChannels)
{
    // The hold has to be set before the open; otherwise the loader thread could finish first and
    // the getters would see a loaded sound.
    FMOD::KitTest::HoldNonBlockingOpens(system, true);
    SoundHandle loading = Open(WriteWav16("held.wav", 2, 22050, 100), FMOD_CREATESAMPLE | FMOD_NONBLOCKING);
    ASSERT_TRUE(loading.IsValid());
    EXPECT_EQ((unsigned)SoundHandle::kLoading, loading->GetLoadState());
    EXPECT_EQ(0u, loading->GetLengthPCM());
    EXPECT_EQ(0.0f, loading->GetLengthMS());
    EXPECT_EQ(0, loading->GetNumChannels());
    EXPECT_EQ(0, loading->GetBitsPerSample());
    EXPECT_EQ(0.0f, loading->GetFrequency());
    // While the sound is loading, the instance object alone is counted; once it is loaded, the
    // sound's own memory is added, as the WAV below shows.
    EXPECT_EQ((unsigned)sizeof(SoundHandle::Instance), loading->GetMemoryInfo(false));
    FMOD::KitTest::HoldNonBlockingOpens(system, false);

    MessageCapture log;
    SoundHandle mod = Open(WriteFile("four.mod", kittest::WriteMod()));
    ASSERT_TRUE(mod.IsValid());
    EXPECT_EQ(4, mod->GetMusicChannelCount());
    SoundHandle wav = Open(WriteWav16("a.wav", 1, 22050, 11025));
    EXPECT_EQ(0, wav->GetMusicChannelCount());
    // Asking a plain WAV for music channels gives 0 without logging an error.
    EXPECT_TRUE(log.messages.empty());
    EXPECT_GT(wav->GetMemoryInfo(false), (unsigned)sizeof(SoundHandle::Instance));
    EXPECT_EQ(wav->GetMemoryInfo(false), wav->GetMemoryInfo(true));
}
}
