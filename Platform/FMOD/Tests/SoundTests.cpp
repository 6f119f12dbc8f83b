/*
 * Runs the kit's sounds through their public calls and compares the captured mix with values
 * worked out by hand. Most tests build a WAV, Ogg or tracker image in memory, open it, play it and
 * render whole 1024-frame stereo blocks, so exact frame positions can be checked. File hooks, user
 * read callbacks and channel callbacks are plain functions, so they reach their test through
 * file-wide pointers and counters which that test sets up first. The memory tests manage their own
 * set-up: allocation hooks go in before the kit allocates and come out after what they served is
 * released. The last test skips the system and drives the decoder interface directly.
 */
#include "Platform/FMOD/SoundInternal.h"
#include "Platform/FMOD/Tests/KitFixture.h"
#include "Platform/FMOD/Tests/SoundWriters.h"
#include "Tests/Support/TemporaryFolder.h"

#include <cmath>
#include <cstring>
#include <string>

using namespace kittest;

namespace
{
class SoundTest : public KitFixture
{
protected:
    // Checks the result against expect and returns the sound, which callers compare with null
    // where a refusal is expected. Many callers pass a temporary vector that dies right after the
    // call, so a sample opened here must not need the bytes later. The mode gets FMOD_OPENMEMORY
    // added.
    FMOD::Sound* FromMemory(const std::vector<uint8_t>& bytes, FMOD_MODE mode = FMOD_CREATESAMPLE, FMOD_RESULT expect = FMOD_OK,
                            FMOD_SOUND_TYPE suggested = FMOD_SOUND_TYPE_UNKNOWN)
    {
        FMOD_CREATESOUNDEXINFO exinfo{};
        exinfo.cbsize = sizeof(exinfo);
        exinfo.length = (unsigned)bytes.size();
        exinfo.suggestedsoundtype = suggested;
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(expect, system->createSound(reinterpret_cast<const char*>(bytes.data()), mode | FMOD_OPENMEMORY, &exinfo, &sound));
        return sound;
    }
    FMOD::Channel* Play(FMOD::Sound* sound)
    {
        FMOD::Channel* channel = nullptr;
        EXPECT_EQ(FMOD_OK, system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel));
        return channel;
    }
};

TEST_F(SoundTest, StereoWavAtTheOutputRatePlaysBitExact)
{
    Init();
    const std::vector<int16_t> values = RampValues(2048, 2);
    FMOD::Sound* sound = FromMemory(WriteWav(2, 48000, 16, Pcm16(values)));
    ASSERT_NE(nullptr, sound);
    FMOD_SOUND_TYPE type = 0;
    FMOD_SOUND_FORMAT format = 0;
    int channels = 0, bits = 0;
    ASSERT_EQ(FMOD_OK, sound->getFormat(&type, &format, &channels, &bits));
    EXPECT_EQ(FMOD_SOUND_TYPE_WAV, type);
    EXPECT_EQ(FMOD_SOUND_FORMAT_PCM16, format);
    EXPECT_EQ(2, channels);
    EXPECT_EQ(16, bits);
    unsigned length = 0;
    ASSERT_EQ(FMOD_OK, sound->getLength(&length, FMOD_TIMEUNIT_PCM));
    EXPECT_EQ(2048u, length);
    ASSERT_EQ(FMOD_OK, sound->getLength(&length, FMOD_TIMEUNIT_MS));
    // 2048 frames at 48000 Hz last 42.67 ms, and the answer is cut down, not rounded.
    EXPECT_EQ(42u, length);
    Play(sound);
    // Two blocks of 1024 stereo frames hold exactly the sound's 2048 frames, so input and output
    // can be compared value by value.
    const std::vector<float> out = Render(2);
    ASSERT_EQ(values.size(), out.size());
    // Exact equality is fair here because the rates and channel counts match, so the samples need
    // no resampling or remixing, only division by 32768.
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ((float)values[i] / 32768.0f, out[i]) << i;
}

TEST_F(SoundTest, PlaybackLengthFollowsFrequency)
{
    Init();
    struct Case
    {
        int channels;
        int rate;
        float frequency;  // 0: the sound's own
        unsigned frames;
        unsigned expectedOutputFrames;
    };
    // The expected count is frames * 48000 / playback rate: 2048 frames at 96000 Hz take 1024
    // output frames, 1024 at 24000 Hz take 2048, and 1500 at 48000 Hz stay 1500.
    const Case cases[] = {
        {2, 48000, 96000.0f, 2048, 1024},
        {1, 24000, 0.0f, 1024, 2048},
        {1, 48000, 0.0f, 1500, 1500},
    };
    for (const Case& c : cases)
    {
        // A constant 0.5 has no zero samples of its own, so the last non-zero output frame marks
        // where the sound ended.
        std::vector<int16_t> values(c.frames * c.channels, 16384);
        FMOD::Sound* sound = FromMemory(WriteWav(c.channels, c.rate, 16, Pcm16(values)));
        FMOD::Channel* channel = Play(sound);
        if (c.frequency > 0.0f)
        {
            ASSERT_EQ(FMOD_OK, channel->setFrequency(c.frequency));
        }
        // Four blocks are 4096 frames, longer than the longest case, so each sound ends within the
        // render.
        const std::vector<float> out = Render(4);
        unsigned audible = 0;
        for (size_t f = 0; f < out.size() / 2; ++f)
            if (out[f * 2] != 0.0f)
                audible = (unsigned)f + 1;
        EXPECT_EQ(c.expectedOutputFrames, audible) << c.rate << " " << c.frequency;
        bool playing = true;
        // No update has run since the sound ended, so the handle is still accepted and answers
        // that the channel no longer plays.
        EXPECT_EQ(FMOD_OK, channel->isPlaying(&playing));
        EXPECT_FALSE(playing);
        EXPECT_EQ(FMOD_OK, sound->release());
    }
}

// Shared by several tests, so each one zeroes it before installing CountEnd. The callback counts
// each call whatever its type.
int EndCount = 0;
FMOD_RESULT CountEnd(FMOD_CHANNEL*, FMOD_CHANNEL_CALLBACKTYPE, void*, void*)
{
    ++EndCount;
    return FMOD_OK;
}

TEST_F(SoundTest, LoopPointsWrapWithoutGapAndLoopOffEnds)
{
    Init();
    std::vector<int16_t> values(1000);
    // The values 1, 11, 21 up to 9991 are all different and never 0, so one output sample
    // identifies the source frame and cannot be mistaken for silence.
    for (unsigned i = 0; i < 1000; ++i)
        values[i] = (int16_t)(i * 10 + 1);
    const std::vector<uint8_t> wav = WriteWav(1, 48000, 16, Pcm16(values));
    FMOD::Sound* looped = FromMemory(wav, FMOD_CREATESAMPLE | FMOD_LOOP_NORMAL);
    // The end point is inclusive: frames 200 to 799 make a loop of 600 frames. Playback starts at
    // frame 0, so output frame 800 is source frame 200 again, and so is frame 800 + 600 = 1400.
    ASSERT_EQ(FMOD_OK, looped->setLoopPoints(200, FMOD_TIMEUNIT_PCM, 799, FMOD_TIMEUNIT_PCM));
    unsigned start = 0, end = 0;
    ASSERT_EQ(FMOD_OK, looped->getLoopPoints(&start, FMOD_TIMEUNIT_PCM, &end, FMOD_TIMEUNIT_PCM));
    EXPECT_EQ(200u, start);
    EXPECT_EQ(799u, end);
    Play(looped);
    std::vector<float> out = Render(2);
    const float frame200 = (float)values[200] / 32768.0f;
    EXPECT_EQ((float)values[799] / 32768.0f, out[799 * 2]);
    EXPECT_EQ(frame200, out[800 * 2]);
    EXPECT_EQ((float)values[201] / 32768.0f, out[801 * 2]);
    EXPECT_EQ(frame200, out[1400 * 2]);
    ASSERT_EQ(FMOD_OK, looped->release());

    FMOD::Sound* once = FromMemory(wav, FMOD_CREATESAMPLE | FMOD_LOOP_OFF);
    FMOD::Channel* channel = Play(once);
    EndCount = 0;
    ASSERT_EQ(FMOD_OK, channel->setCallback(CountEnd));
    out = Render(1);
    EXPECT_EQ((float)values[999] / 32768.0f, out[999 * 2]);
    // All 1000 frames are heard, then silence fills the rest of the same block.
    EXPECT_EQ(0.0f, out[1000 * 2]);
    // The end has been mixed but not reported, since the callback waits for update. The second
    // update shows that the end is reported only once.
    EXPECT_EQ(0, EndCount);
    ASSERT_EQ(FMOD_OK, system->update());
    ASSERT_EQ(FMOD_OK, system->update());
    EXPECT_EQ(1, EndCount);
    // Once the end has been reported the handle is dead, and calls on it fail without reaching a
    // channel.
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, channel->setVolume(0.5f));
}

TEST_F(SoundTest, BadLoopPointsAreRefused)
{
    Init();
    FMOD::Sound* sound = FromMemory(WriteWav(1, 48000, 16, Pcm16(std::vector<int16_t>(1000, 1))));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, sound->setLoopPoints(500, FMOD_TIMEUNIT_PCM, 400, FMOD_TIMEUNIT_PCM));
    // The end point is inclusive, so the last one a 1000-frame sound accepts is 999.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, sound->setLoopPoints(0, FMOD_TIMEUNIT_PCM, 1000, FMOD_TIMEUNIT_PCM));
    EXPECT_EQ(FMOD_OK, sound->setLoopPoints(0, FMOD_TIMEUNIT_MS, 20, FMOD_TIMEUNIT_MS));
    unsigned end = 0;
    EXPECT_EQ(FMOD_OK, sound->getLoopPoints(nullptr, FMOD_TIMEUNIT_PCM, &end, FMOD_TIMEUNIT_PCM));
    // 20 ms at 48000 Hz is frame 960, which shows that points set in one unit can be read in
    // another.
    EXPECT_EQ(960u, end);
}

TEST_F(SoundTest, LockWrapsToTheStartAndWritesReachPlayback)
{
    Init();
    FMOD::Sound* sound = FromMemory(WriteWav(2, 48000, 16, Pcm16(std::vector<int16_t>(200, 0))));
    void *p1 = nullptr, *p2 = nullptr;
    unsigned l1 = 0, l2 = 0;
    // The sound holds 100 stereo 16-bit frames, 400 bytes. A lock of 360 bytes at offset 280 gets
    // the 120 bytes up to the end, and the other 240 come from the start as the second part.
    ASSERT_EQ(FMOD_OK, sound->lock(280, 360, &p1, &p2, &l1, &l2));
    EXPECT_EQ(120u, l1);
    EXPECT_EQ(240u, l2);
    ASSERT_NE(nullptr, p2);
    // Both parts point into the same block: the second at its start, the first 280 bytes further
    // on.
    EXPECT_EQ(static_cast<char*>(p2) + 280, static_cast<char*>(p1));
    // Both parts have to be handed back. The refused call leaves the lock in place, since the full
    // unlock after it succeeds.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, sound->unlock(p1, nullptr, l1, l2));
    ASSERT_EQ(FMOD_OK, sound->unlock(p1, p2, l1, l2));

    ASSERT_EQ(FMOD_OK, sound->lock(0, 400, &p1, &p2, &l1, &l2));
    EXPECT_EQ(400u, l1);
    EXPECT_EQ(0u, l2);
    // A lock that does not wrap has no second part, and its pointer and length say so.
    EXPECT_EQ(nullptr, p2);
    int16_t* samples = static_cast<int16_t*>(p1);
    for (int i = 0; i < 200; ++i)
        samples[i] = (int16_t)(i * 100);
    ASSERT_EQ(FMOD_OK, sound->unlock(p1, p2, l1, l2));
    Play(sound);
    const std::vector<float> out = Render(1);
    // Sound and output are both stereo, so one index runs through the interleaved samples of both.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ((float)(i * 100) / 32768.0f, out[(size_t)i]) << i;

    // Offsets run from 0 to 399, so one equal to the size is refused and does not wrap to 0.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, sound->lock(400, 4, &p1, &p2, &l1, &l2));
}

TEST_F(SoundTest, WavFormatsDecodeToTheSameSignal)
{
    Init();
    struct Case
    {
        int bits;
        int tag;
        std::vector<uint8_t> sample;  // one mono frame
        float expected;
        FMOD_SOUND_FORMAT format;
    };
    const float half = 0.5f;
    std::vector<uint8_t> floatBytes(4);
    std::memcpy(floatBytes.data(), &half, 4);
    // Each row stores the same level in another width, low byte first: 0xC0 is (192 - 128) / 128,
    // 0x4000 is 16384 / 32768, and the 24-bit and 32-bit rows are likewise half of full scale.
    // 8-bit WAV data is unsigned around 0x80, so that byte is silence. Tag 3 marks float samples,
    // tag 1 integers.
    const Case cases[] = {
        {8, 1, {0xC0}, 0.5f, FMOD_SOUND_FORMAT_PCM8},
        {8, 1, {0x80}, 0.0f, FMOD_SOUND_FORMAT_PCM8},
        {16, 1, {0x00, 0x40}, 0.5f, FMOD_SOUND_FORMAT_PCM16},
        {24, 1, {0x00, 0x00, 0x40}, 0.5f, FMOD_SOUND_FORMAT_PCM24},
        {32, 1, {0x00, 0x00, 0x00, 0x40}, 0.5f, FMOD_SOUND_FORMAT_PCM32},
        {32, 3, floatBytes, 0.5f, FMOD_SOUND_FORMAT_PCMFLOAT},
    };
    for (const Case& c : cases)
    {
        FMOD::Sound* sound = FromMemory(WriteWav(1, 48000, c.bits, c.sample, c.tag));
        ASSERT_NE(nullptr, sound) << c.bits;
        FMOD_SOUND_FORMAT format = 0;
        ASSERT_EQ(FMOD_OK, sound->getFormat(nullptr, &format, nullptr, nullptr));
        EXPECT_EQ(c.format, format);
        if (c.bits == 8)
        {
            // 8-bit samples are held signed: locked silence reads 0.
            void *p1, *p2;
            unsigned l1, l2;
            ASSERT_EQ(FMOD_OK, sound->lock(0, 1, &p1, &p2, &l1, &l2));
            // Flipping the top bit turns the file's unsigned byte into a signed one: 0xC0 becomes
            // 0x40, which is 64, and 0x80 becomes 0.
            EXPECT_EQ((int8_t)(c.sample[0] ^ 0x80), *static_cast<int8_t*>(p1));
            ASSERT_EQ(FMOD_OK, sound->unlock(p1, p2, l1, l2));
        }
        Play(sound);
        const std::vector<float> out = Render(1);
        // The sound is a single frame, so only the first output frame is compared.
        EXPECT_EQ(c.expected, out[0]) << c.bits << " " << c.tag;
        EXPECT_EQ(c.expected, out[1]) << "mono feeds both sides";
        ASSERT_EQ(FMOD_OK, sound->release());
    }
}

TEST_F(SoundTest, BadWavDataIsRefused)
{
    Init();
    const std::vector<uint8_t> good = WriteWav(2, 48000, 16, Pcm16(RampValues(64, 2)));
    // Copies the good WAV and overwrites one header field, low byte first as RIFF stores it. Each
    // case then differs from a valid file in that field alone, so a refusal can only come from it.
    auto withField = [&](size_t offset, uint32_t value, int bytes) {
        std::vector<uint8_t> copy = good;
        for (int i = 0; i < bytes; ++i)
            copy[offset + i] = (uint8_t)(value >> (8 * i));
        return copy;
    };
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The offsets follow the canonical WAV header: channels at 22, rate at 24, block alignment at
    // 32, bits at 34. An alignment of 3 contradicts two 16-bit channels, which need 4. The 20-byte
    // file stops before the first of the format fields.
    const Case cases[] = {
        {"no channels", withField(22, 0, 2)},
        {"nine channels", withField(22, 9, 2)},
        {"rate 0", withField(24, 0, 4)},
        {"block alignment", withField(32, 3, 2)},
        {"12 bits", withField(34, 12, 2)},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"not a wav", std::vector<uint8_t>(100, 7)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(nullptr, FromMemory(c.bytes, FMOD_CREATESAMPLE, FMOD_ERR_FORMAT));
    }
    // A data chunk claiming more than is there keeps what is there.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 100);
    FMOD::Sound* sound = FromMemory(truncated);
    ASSERT_NE(nullptr, sound);
    unsigned length = 0;
    ASSERT_EQ(FMOD_OK, sound->getLength(&length, FMOD_TIMEUNIT_PCM));
    // 64 stereo 16-bit frames are 256 bytes. Cutting 100 leaves 156, which is 39 whole frames of 4
    // bytes.
    EXPECT_EQ(39u, length);
}

TEST_F(SoundTest, SuggestedTypeIsADemand)
{
    Init();
    const std::vector<uint8_t> wav = WriteWav(1, 48000, 16, Pcm16(std::vector<int16_t>(10, 5)));
    // The bytes are a valid WAV, so the refusal comes from the suggested type alone. UNKNOWN
    // leaves the choice to the kit, and WAV agrees with the data.
    EXPECT_EQ(nullptr, FromMemory(wav, FMOD_CREATESAMPLE, FMOD_ERR_FORMAT, FMOD_SOUND_TYPE_FSB));
    EXPECT_STREQ("Unsupported file or audio format. ", FMOD_ErrorString(FMOD_ERR_FORMAT));
    EXPECT_NE(nullptr, FromMemory(wav, FMOD_CREATESAMPLE, FMOD_OK, FMOD_SOUND_TYPE_UNKNOWN));
    EXPECT_NE(nullptr, FromMemory(wav, FMOD_CREATESAMPLE, FMOD_OK, FMOD_SOUND_TYPE_WAV));
}

TEST_F(SoundTest, RawPcmNeedsItsFormat)
{
    Init();
    const std::vector<uint8_t> bytes = Pcm16({100, 200, 300, 400});
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.length = (unsigned)bytes.size();
    FMOD::Sound* sound = nullptr;
    const char* data = reinterpret_cast<const char*>(bytes.data());
    // Raw bytes have no header to read, so the format, channel count and rate must all come from
    // exinfo. The open is refused while they are unset, and again while only the rate is missing.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, system->createSound(data, FMOD_OPENMEMORY | FMOD_OPENRAW, &exinfo, &sound));
    exinfo.format = FMOD_SOUND_FORMAT_PCM16;
    exinfo.numchannels = 2;
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, system->createSound(data, FMOD_OPENMEMORY | FMOD_OPENRAW, &exinfo, &sound));
    exinfo.defaultfrequency = 22050;
    ASSERT_EQ(FMOD_OK, system->createSound(data, FMOD_OPENMEMORY | FMOD_OPENRAW, &exinfo, &sound));
    unsigned length = 0;
    ASSERT_EQ(FMOD_OK, sound->getLength(&length, FMOD_TIMEUNIT_PCM));
    // Four 16-bit values over two channels make 2 frames.
    EXPECT_EQ(2u, length);
    float frequency = 0;
    ASSERT_EQ(FMOD_OK, sound->getDefaults(&frequency, nullptr, nullptr, nullptr));
    EXPECT_EQ(22050.0f, frequency);
    // A suggested RAW type implies the raw open.
    exinfo.suggestedsoundtype = FMOD_SOUND_TYPE_RAW;
    EXPECT_EQ(FMOD_OK, system->createSound(data, FMOD_OPENMEMORY, &exinfo, &sound));
}

// Stands in for a file behind the hooks and records how it is used. lowest and highest bound the
// bytes actually handed out, and the two results let a test make opening or reading fail.
struct CountingFile
{
    std::vector<uint8_t> bytes;
    size_t position = 0;
    unsigned opens = 0, reads = 0;
    // lowest starts at the largest size_t, so the first read that returns data always lowers it.
    size_t lowest = ~(size_t)0, highest = 0;
    FMOD_RESULT openResult = FMOD_OK;
    FMOD_RESULT readResult = FMOD_OK;
};
// The hooks work through this pointer and ignore the handle they are given, so a test sets it
// before the kit can call them and clears it when done.
CountingFile* File = nullptr;

FMOD_RESULT FileOpen(const char*, int, unsigned int* size, void** handle, void**)
{
    ++File->opens;
    // A forced failure returns before size and handle are written, so the caller gets nothing but
    // the result.
    if (File->openResult != FMOD_OK)
        return File->openResult;
    *size = (unsigned)File->bytes.size();
    *handle = File;
    File->position = 0;
    return FMOD_OK;
}
FMOD_RESULT FileClose(void*, void*)
{
    return FMOD_OK;
}
FMOD_RESULT FileRead(void*, void* buffer, unsigned int size, unsigned int* read, void*)
{
    ++File->reads;
    if (File->readResult != FMOD_OK)
        return File->readResult;
    // The position never passes the end, because FileSeek clamps it and reads advance it only by
    // what they copied. The subtraction therefore cannot wrap.
    size_t n = std::min((size_t)size, File->bytes.size() - File->position);
    std::memcpy(buffer, File->bytes.data() + File->position, n);
    // A read that returns nothing leaves the range alone, so one attempted at the end of the file
    // does not count as touching bytes.
    if (n)
    {
        File->lowest = std::min(File->lowest, File->position);
        File->highest = std::max(File->highest, File->position + n);
    }
    File->position += n;
    *read = (unsigned)n;
    // A short read still delivers its bytes and count along with the end-of-file result, so a
    // caller must take the data before acting on the result.
    return n < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}
FMOD_RESULT FileSeek(void*, unsigned int pos, void*)
{
    File->position = std::min((size_t)pos, File->bytes.size());
    return FMOD_OK;
}

TEST_F(SoundTest, FilesAreReadThroughTheHooksWithinTheirRange)
{
    Init();
    CountingFile file;
    File = &file;
    const std::vector<uint8_t> wav = WriteWav(1, 48000, 16, Pcm16(RampValues(300, 1)));
    // The WAV sits between 4096 bytes of one filler and 1000 of another, so a read that strays on
    // either side widens the recorded range.
    file.bytes.assign(4096, 0xEE);
    file.bytes.insert(file.bytes.end(), wav.begin(), wav.end());
    file.bytes.insert(file.bytes.end(), 1000, 0xDD);
    ASSERT_EQ(FMOD_OK, system->setFileSystem(FileOpen, FileClose, FileRead, FileSeek, nullptr, nullptr, -1));
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.fileoffset = 4096;
    exinfo.length = (unsigned)wav.size();
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(FMOD_OK, system->createSound("game.bank", FMOD_CREATESAMPLE, &exinfo, &sound));
    // The first byte handed out is the WAV's first and the last is its last: neither filler was
    // read, although the file goes on past the WAV.
    EXPECT_EQ(4096u, file.lowest);
    EXPECT_EQ(4096u + wav.size(), file.highest);
    unsigned length = 0;
    ASSERT_EQ(FMOD_OK, sound->getLength(&length, FMOD_TIMEUNIT_PCM));
    EXPECT_EQ(300u, length);

    // Failing hooks pass their result on.
    file.openResult = FMOD_ERR_FILE_NOTFOUND;
    EXPECT_EQ(FMOD_ERR_FILE_NOTFOUND, system->createSound("missing", FMOD_CREATESAMPLE, nullptr, &sound));
    file.openResult = FMOD_OK;
    file.readResult = FMOD_ERR_FILE_BAD;
    EXPECT_EQ(FMOD_ERR_FILE_BAD, system->createSound("bad", FMOD_CREATESAMPLE, nullptr, &sound));
    File = nullptr;
}

TEST_F(SoundTest, PerSoundHooksGetTheOpaqueName)
{
    Init();
    CountingFile file;
    File = &file;
    file.bytes = WriteWav(1, 48000, 16, Pcm16(RampValues(30, 1)));
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.useropen = FileOpen;
    exinfo.userclose = FileClose;
    exinfo.userread = FileRead;
    exinfo.userseek = FileSeek;
    int object = 0;  // not text: the hooks alone know what it is
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(FMOD_OK, system->createSound(reinterpret_cast<const char*>(&object), FMOD_CREATESAMPLE, &exinfo, &sound));
    // The name was only passed along, and the data was fetched with a single open.
    EXPECT_EQ(1u, file.opens);
    File = nullptr;
}

TEST_F(SoundTest, NoChannelIsStolenAndReleaseInvalidatesHandles)
{
    // Two channels in all, so the third play below finds none free.
    Init(2);
    FMOD::Sound* sound = FromMemory(WriteWav(1, 48000, 16, Pcm16(std::vector<int16_t>(48000, 1000))));
    FMOD::Channel* a = Play(sound);
    FMOD::Channel* b = Play(sound);
    FMOD::Channel* c = nullptr;
    EXPECT_EQ(FMOD_ERR_CHANNEL_ALLOC, system->playSound(FMOD_CHANNEL_FREE, sound, false, &c));
    EXPECT_EQ(nullptr, c);
    bool playing = false;
    ASSERT_EQ(FMOD_OK, a->isPlaying(&playing));
    EXPECT_TRUE(playing);
    ASSERT_EQ(FMOD_OK, b->isPlaying(&playing));
    EXPECT_TRUE(playing);
    FMOD::Sound* current = nullptr;
    ASSERT_EQ(FMOD_OK, a->getCurrentSound(&current));
    EXPECT_EQ(sound, current);
    ASSERT_EQ(FMOD_OK, a->setPosition(24000, FMOD_TIMEUNIT_PCM));
    unsigned position = 0;
    ASSERT_EQ(FMOD_OK, a->getPosition(&position, FMOD_TIMEUNIT_MS));
    // 24000 frames at 48000 Hz are 500 ms. Nothing is mixed between setting and reading the
    // position, so the answer is exact.
    EXPECT_EQ(500u, position);

    // Forced answers come back once and leave no channel behind.
    ASSERT_EQ(FMOD_OK, b->stop());
    for (FMOD_RESULT forced : {FMOD_ERR_NOTREADY, FMOD_ERR_CHANNEL_ALLOC})
    {
        ASSERT_EQ(FMOD_OK, FMOD::KitTest::ForceNextPlaySound(system, forced));
        EXPECT_EQ(forced, system->playSound(FMOD_CHANNEL_FREE, sound, false, &c));
        EXPECT_EQ(nullptr, c);
        int playingCount = 0;
        ASSERT_EQ(FMOD_OK, system->getChannelsPlaying(&playingCount));
        // Only the first channel is still playing, so the failed play took no slot.
        EXPECT_EQ(1, playingCount);
    }
    // The same call succeeds now, which shows that a forced result is used up by one play.
    b = Play(sound);

    EndCount = 0;
    ASSERT_EQ(FMOD_OK, a->setCallback(CountEnd));
    ASSERT_EQ(FMOD_OK, sound->release());
    // Releasing the sound ends its channels during the call itself, without waiting for an update.
    // Only the first channel has the callback, so the count is 1 although two channels were
    // playing.
    EXPECT_EQ(1, EndCount);
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, a->isPlaying(&playing));
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, b->isPlaying(&playing));
    unsigned length = 0;
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, sound->getLength(&length, FMOD_TIMEUNIT_PCM));
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, sound->release());
    // A released sound is refused as a bad handle when played, just as its own methods refuse it.
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, system->playSound(FMOD_CHANNEL_FREE, sound, false, &c));
}

TEST_F(SoundTest, SoundAnswersItsPlainQueries)
{
    Init();
    int tag = 0;
    FMOD::Sound* sound = FromMemory(WriteWav(1, 48000, 16, Pcm16(std::vector<int16_t>(48000, 0))), FMOD_CREATESAMPLE | FMOD_3D);
    int subsounds = -1;
    ASSERT_EQ(FMOD_OK, sound->getNumSubSounds(&subsounds));
    EXPECT_EQ(0, subsounds);
    int music = -1;
    EXPECT_EQ(FMOD_ERR_FORMAT, sound->getMusicNumChannels(&music));
    FMOD_OPENSTATE state = FMOD_OPENSTATE_ERROR;
    ASSERT_EQ(FMOD_OK, sound->getOpenState(&state, nullptr, nullptr, nullptr));
    EXPECT_EQ(FMOD_OPENSTATE_READY, state);
    unsigned memory = 0;
    ASSERT_EQ(FMOD_OK, sound->getMemoryInfo(FMOD_MEMORY_ALL, 0, &memory, nullptr));
    // 48000 mono 16-bit frames take 96000 bytes, and the kit's own records may add to that.
    EXPECT_GE(memory, 96000u);
    ASSERT_EQ(FMOD_OK, sound->setUserData(&tag));
    void* data = nullptr;
    ASSERT_EQ(FMOD_OK, sound->getUserData(&data));
    EXPECT_EQ(&tag, data);
    FMOD_MODE mode = 0;
    ASSERT_EQ(FMOD_OK, sound->getMode(&mode));
    EXPECT_TRUE(mode & FMOD_3D);
    // No loop mode was asked for, and the sound reports the loop-off default.
    EXPECT_TRUE(mode & FMOD_LOOP_OFF);
}
}

namespace
{
// What the user sound callbacks answer with and what they were asked. Each UserSoundTest gets a
// fresh one as a member of its fixture.
struct UserFeed
{
    std::vector<unsigned> requests;
    void* userDataSeen = nullptr;
    int notReady = 0;  // answers 54 this many times
    float value = 0.25f;
    unsigned setPosition = 0;
    FMOD_TIMEUNIT setPositionUnit = 0;
    int setPositionCalls = 0;
    unsigned filled = 0;  // frames handed out
};
// The callbacks reach the current test's feed through this pointer, so it must be set before a
// user sound can be asked for data.
UserFeed* Feed = nullptr;

FMOD_RESULT FeedRead(FMOD_SOUND* sound, void* data, unsigned int length)
{
    // Only the first request looks up the user data, which also shows that the sound handle is
    // already usable inside the callback.
    if (Feed->requests.empty())
        reinterpret_cast<FMOD::Sound*>(sound)->getUserData(&Feed->userDataSeen);
    // Recorded before the not-ready answer, so refused requests count as requests too.
    Feed->requests.push_back(length);
    if (Feed->notReady > 0)
    {
        --Feed->notReady;
        return FMOD_ERR_NOTREADY;
    }
    float* samples = static_cast<float*>(data);
    // Writes every other sample only: the rest must play as silence.
    for (unsigned i = 0; i < length / 4; i += 2)
        samples[i] = Feed->value;
    // Adds one for each four-byte sample, so it equals the number of frames when the sound is
    // mono.
    Feed->filled += length / 4;
    return FMOD_OK;
}

FMOD_RESULT FeedSetPosition(FMOD_SOUND*, int, unsigned int position, FMOD_TIMEUNIT unit)
{
    Feed->setPosition = position;
    Feed->setPositionUnit = unit;
    ++Feed->setPositionCalls;
    return FMOD_OK;
}

class UserSoundTest : public SoundTest
{
protected:
    // Describes a float user sound at 48000 Hz. length is in bytes while decodebuffersize is in
    // frames, so a stereo stream asks for 1024 * 2 * 4 = 8192 bytes at a time.
    FMOD_CREATESOUNDEXINFO Info(int channels, unsigned length)
    {
        FMOD_CREATESOUNDEXINFO exinfo{};
        exinfo.cbsize = sizeof(exinfo);
        exinfo.length = length;
        exinfo.numchannels = channels;
        exinfo.defaultfrequency = 48000;
        exinfo.format = FMOD_SOUND_FORMAT_PCMFLOAT;
        exinfo.decodebuffersize = 1024;
        exinfo.pcmreadcallback = FeedRead;
        exinfo.pcmsetposcallback = FeedSetPosition;
        exinfo.userdata = &feed;
        return exinfo;
    }
    void SetUp() override
    {
        SoundTest::SetUp();
        Feed = &feed;
    }
    void TearDown() override
    {
        // The system is released first because its sounds may still call back until then. Clearing
        // Feed earlier could leave a callback with a null pointer.
        SoundTest::TearDown();
        Feed = nullptr;
    }
    UserFeed feed;
};

TEST_F(UserSoundTest, StreamPullsWholeZeroedBuffersAndWaitsOutNotReady)
{
    Init();
    FMOD_CREATESOUNDEXINFO exinfo = Info(2, 0xFFFFFFFFu);
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(FMOD_OK, system->createSound(nullptr, FMOD_OPENUSER | FMOD_CREATESTREAM | FMOD_LOOP_NORMAL, &exinfo, &sound));
    unsigned length = 0;
    ASSERT_EQ(FMOD_OK, sound->getLength(&length, FMOD_TIMEUNIT_PCM));
    // A length of 0xFFFFFFFF stands for a stream without an end and comes back unchanged, not
    // converted from bytes to frames.
    EXPECT_EQ(0xFFFFFFFFu, length);
    void *p1, *p2;
    unsigned l1, l2;
    // A stream holds only a moving window of its data, so it cannot be locked as a sample can.
    EXPECT_EQ(FMOD_ERR_UNSUPPORTED, sound->lock(0, 4, &p1, &p2, &l1, &l2));
    feed.notReady = 2;
    FMOD::Channel* channel = Play(sound);
    FMOD::Channel* second = nullptr;
    // 31 channels are still free, so the refusal means that a stream plays on one channel at a
    // time.
    EXPECT_EQ(FMOD_ERR_CHANNEL_ALLOC, system->playSound(FMOD_CHANNEL_FREE, sound, false, &second));
    const std::vector<float> out = Render(3);
    ASSERT_GE(feed.requests.size(), 3u);
    for (unsigned request : feed.requests)
        EXPECT_EQ(8192u, request);
    EXPECT_EQ(&feed, feed.userDataSeen);
    // Two silent buffers, then the data: left carries the value, right the zeroes left unwritten.
    for (size_t f = 0; f < 2048; ++f)
        ASSERT_EQ(0.0f, out[f * 2]) << f;
    // The two not-ready answers cost 1024 silent frames each, so data starts at frame 2048. The
    // stream goes on by itself afterwards.
    EXPECT_EQ(0.25f, out[2048 * 2]);
    EXPECT_EQ(0.0f, out[2048 * 2 + 1]);
    EXPECT_EQ(0.25f, out[3000 * 2]);

    ASSERT_EQ(FMOD_OK, channel->setPosition(5000, FMOD_TIMEUNIT_PCM));
    // Exactly one call, so neither the start of playback nor the not-ready answers moved the
    // source. The position is passed on in the caller's unit.
    EXPECT_EQ(1, feed.setPositionCalls);
    EXPECT_EQ(5000u, feed.setPosition);
    EXPECT_EQ((FMOD_TIMEUNIT)FMOD_TIMEUNIT_PCM, feed.setPositionUnit);
    unsigned position = 0;
    ASSERT_EQ(FMOD_OK, channel->getPosition(&position, FMOD_TIMEUNIT_PCM));
    EXPECT_EQ(5000u, position);
}

TEST_F(UserSoundTest, SampleIsFilledAtOpen)
{
    Init();
    FMOD_CREATESOUNDEXINFO exinfo = Info(1, 4000);
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(FMOD_OK, system->createSound(nullptr, FMOD_OPENUSER | FMOD_CREATESAMPLE, &exinfo, &sound));
    unsigned length = 0;
    ASSERT_EQ(FMOD_OK, sound->getLength(&length, FMOD_TIMEUNIT_PCM));
    // 4000 bytes of mono float samples are 1000 frames. A sample is filled completely before
    // createSound returns, so the feed has handed out all 1000 already, with no channel playing.
    EXPECT_EQ(1000u, length);
    EXPECT_EQ(1000u, feed.filled);
    // Without a callback: a zeroed sample to write into (as a recording does).
    exinfo.pcmreadcallback = nullptr;
    ASSERT_EQ(FMOD_OK, system->createSound(nullptr, FMOD_OPENUSER | FMOD_LOOP_NORMAL | FMOD_SOFTWARE, &exinfo, &sound));
    void *p1, *p2;
    unsigned l1, l2;
    ASSERT_EQ(FMOD_OK, sound->lock(0, 4000, &p1, &p2, &l1, &l2));
    EXPECT_EQ(std::vector<char>(4000, 0), std::vector<char>(static_cast<char*>(p1), static_cast<char*>(p1) + 4000));
    ASSERT_EQ(FMOD_OK, sound->unlock(p1, p2, l1, l2));

    exinfo.length = 0;
    // Without a length there is nothing to size the sample by, so the open is refused.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, system->createSound(nullptr, FMOD_OPENUSER, &exinfo, &sound));
}
}

namespace
{
// Filled by RolloffQuarter, so a test can check how often the kit asked, for which channels and in
// what order.
int RolloffCalls = 0;
std::vector<FMOD_CHANNEL*> RolloffChannels;
// Answers a quarter whatever the distance, so the expected gain depends only on the channel's pan
// level.
float RolloffQuarter(FMOD_CHANNEL* channel, float)
{
    ++RolloffCalls;
    RolloffChannels.push_back(channel);
    return 0.25f;
}

class Sound3DTest : public SoundTest
{
protected:
    // A tenth of a second at one level, looped by default so that it never runs out. The value
    // must stay below 1, because 1.0 * 32768 does not fit in 16 bits.
    FMOD::Sound* Constant(float value, FMOD_MODE mode = FMOD_3D | FMOD_LOOP_NORMAL)
    {
        return FromMemory(WriteWav(1, 48000, 16, Pcm16(std::vector<int16_t>(4800, (int16_t)(value * 32768.0f)))), FMOD_CREATESAMPLE | mode);
    }
};

TEST_F(Sound3DTest, RolloffCallbackScalesByPanLevel)
{
    Init();
    ASSERT_EQ(FMOD_OK, system->set3DRolloffCallback(RolloffQuarter));
    FMOD::Sound* sound = Constant(0.5f);
    const struct
    {
        float level;
        float expected;
    } cases[] = {{1.0f, 0.125f}, {0.5f, 0.3125f}, {0.0f, 0.5f}};
    // The gain runs from 1 at level 0 to the callback's 0.25 at level 1. At level 0.5 it is 0.5 +
    // 0.5 * 0.25 = 0.625, and 0.5 * 0.625 = 0.3125.
    for (const auto& c : cases)
    {
        FMOD::Channel* channel = Play(sound);
        ASSERT_EQ(FMOD_OK, channel->set3DPanLevel(c.level));
        RolloffCalls = 0;
        RolloffChannels.clear();
        ASSERT_EQ(FMOD_OK, system->update());
        // The callback is asked once per update even at level 0, where its answer has no effect on
        // the gain.
        EXPECT_EQ(1, RolloffCalls);
        ASSERT_EQ(1u, RolloffChannels.size());
        EXPECT_EQ(reinterpret_cast<FMOD_CHANNEL*>(channel), RolloffChannels[0]);
        const std::vector<float> out = Render(1);
        EXPECT_FLOAT_EQ(c.expected, out[0]) << c.level;
        EXPECT_FLOAT_EQ(c.expected, out[1]) << c.level;
        FMOD_VECTOR forward = {0.0f, 0.0f, 1.0f};
        ASSERT_EQ(FMOD_OK, channel->set3DConeOrientation(&forward));
        // One more call has come without another update, so a new cone orientation does not wait
        // for the next one.
        EXPECT_EQ(2, RolloffCalls);
        // Stopped so that the next case neither hears this channel nor counts its rolloff calls.
        ASSERT_EQ(FMOD_OK, channel->stop());
    }
    // 2D channels are not asked.
    FMOD::Sound* flat = Constant(0.5f, FMOD_2D | FMOD_LOOP_NORMAL);
    Play(flat);
    RolloffCalls = 0;
    ASSERT_EQ(FMOD_OK, system->update());
    EXPECT_EQ(0, RolloffCalls);
}

TEST_F(Sound3DTest, RolloffCallbackAsksEveryPlayingChannelInSlotOrder)
{
    Init(8);
    ASSERT_EQ(FMOD_OK, system->set3DRolloffCallback(RolloffQuarter));
    FMOD::Sound* sound = Constant(0.5f);
    FMOD::Channel* first = Play(sound);
    FMOD::Channel* second = Play(sound);
    FMOD::Channel* third = Play(sound);
    ASSERT_EQ(FMOD_OK, first->stop());
    ASSERT_EQ(FMOD_OK, second->stop());
    const std::vector<FMOD_CHANNEL*> thirdOnly = {reinterpret_cast<FMOD_CHANNEL*>(third)};
    // Cleared before each update, so the list holds only what that update asked.
    RolloffChannels.clear();
    ASSERT_EQ(FMOD_OK, system->update());
    // Stopping the first two must neither end the walk early nor keep them in it: the third is
    // still asked, and it alone.
    EXPECT_EQ(thirdOnly, RolloffChannels);

    // The freed first slot is taken again and is asked first.
    FMOD::Channel* reused = Play(sound);
    RolloffChannels.clear();
    ASSERT_EQ(FMOD_OK, system->update());
    const std::vector<FMOD_CHANNEL*> both = {reinterpret_cast<FMOD_CHANNEL*>(reused),
                                             reinterpret_cast<FMOD_CHANNEL*>(third)};
    // The reused channel started last but sits in the lower slot, so the order follows slots and
    // not the time of starting.
    EXPECT_EQ(both, RolloffChannels);
    ASSERT_EQ(FMOD_OK, reused->stop());
    ASSERT_EQ(FMOD_OK, third->stop());
    RolloffChannels.clear();
    ASSERT_EQ(FMOD_OK, system->update());
    EXPECT_TRUE(RolloffChannels.empty());
}

FMOD::Sound* DeviceListSound = nullptr;
FMOD::Channel* DeviceListChannel = nullptr;
// Starts a sound from inside the system's own update. The channel goes to a global because the
// callback has no other way to hand it to the test.
FMOD_RESULT PlayOnDeviceListChange(FMOD_SYSTEM* system, FMOD_SYSTEM_CALLBACKTYPE type, void*, void*)
{
    if (type == FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
        reinterpret_cast<FMOD::System*>(system)->playSound(FMOD_CHANNEL_FREE, DeviceListSound, false, &DeviceListChannel);
    return FMOD_OK;
}

TEST_F(Sound3DTest, AChannelStartedInsideTheUpdateIsAskedItsRolloffInThatUpdate)
{
    // Nothing plays before the device-list callback, which update runs
    // before it asks the channels for their rolloff.
    Init();
    ASSERT_EQ(FMOD_OK, system->set3DRolloffCallback(RolloffQuarter));
    DeviceListSound = Constant(0.5f);
    DeviceListChannel = nullptr;
    ASSERT_EQ(FMOD_OK, system->setCallback(PlayOnDeviceListChange));
    RolloffChannels.clear();
    ASSERT_EQ(FMOD_OK, system->update());
    // With no device change raised the callback plays nothing, so there is no channel to ask.
    EXPECT_TRUE(RolloffChannels.empty());
    ASSERT_EQ(FMOD_OK, FMOD::KitTest::RaiseDeviceListChange(system));
    ASSERT_EQ(FMOD_OK, system->update());
    ASSERT_NE(nullptr, DeviceListChannel);
    // The new channel is asked in the same update that started it, so its first mixed block
    // already has the right gain.
    EXPECT_EQ(std::vector<FMOD_CHANNEL*>{reinterpret_cast<FMOD_CHANNEL*>(DeviceListChannel)}, RolloffChannels);
    ASSERT_EQ(FMOD_OK, DeviceListChannel->stop());
    ASSERT_EQ(FMOD_OK, system->setCallback(nullptr));
}

TEST_F(Sound3DTest, SourceOnTheRightIsLouderOnTheRight)
{
    Init();
    const FMOD_VECTOR origin = {0, 0, 0}, forward = {0, 0, 1}, up = {0, 1, 0};
    // The listener stands at the origin looking along +Z with +Y up, which puts +X on the right.
    // Output samples alternate left, right, so out[1] is the right side.
    ASSERT_EQ(FMOD_OK, system->set3DListenerAttributes(0, &origin, &origin, &forward, &up));
    FMOD::Channel* channel = Play(Constant(0.5f));
    const FMOD_VECTOR right = {1, 0, 0};
    ASSERT_EQ(FMOD_OK, channel->set3DAttributes(&right, nullptr));
    const std::vector<float> out = Render(1);
    EXPECT_GT(out[1], out[0]);
    EXPECT_GT(out[1], 0.0f);

    // Bad values are refused and the channel keeps its last ones.
    const float nan = std::nanf("");
    const FMOD_VECTOR bad = {nan, 0, 0};
    // Each setter is tried with a NaN or an infinity. One such value taken into the channel's
    // state would spread through the gains into the mix, which is why the samples are checked for
    // being finite afterwards.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, channel->set3DAttributes(&bad, nullptr));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, channel->set3DMinMaxDistance(nan, 10.0f));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, channel->set3DPanLevel(INFINITY));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, channel->set3DDopplerLevel(nan));
    FMOD_VECTOR position = {};
    ASSERT_EQ(FMOD_OK, channel->get3DAttributes(&position, nullptr));
    EXPECT_EQ(1.0f, position.x);
    const std::vector<float> again = Render(1);
    for (float sample : again)
        ASSERT_TRUE(std::isfinite(sample));
}

TEST_F(Sound3DTest, DopplerRaisesThePitchOfAnApproachingSource)
{
    Init();
    const FMOD_VECTOR origin = {0, 0, 0}, forward = {0, 0, 1}, up = {0, 1, 0};
    ASSERT_EQ(FMOD_OK, system->set3DListenerAttributes(0, &origin, &origin, &forward, &up));
    // A ramp shows the read speed: the output frame after n frames reads sound frame n × pitch.
    std::vector<int16_t> values(48000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = (int16_t)(i % 30000);
    const std::vector<uint8_t> wav = WriteWav(1, 48000, 16, Pcm16(values));
    // Plays a fresh copy for one block and returns how many source frames it used up. The source
    // is 10 units ahead and moves towards the listener at 34 units per second.
    auto advance = [&](float dopplerLevel) {
        FMOD::Sound* sound = FromMemory(wav, FMOD_CREATESAMPLE | FMOD_3D);
        FMOD::Channel* channel = Play(sound);
        const FMOD_VECTOR position = {0, 0, 10}, velocity = {0, 0, -34};
        EXPECT_EQ(FMOD_OK, channel->set3DAttributes(&position, &velocity));
        EXPECT_EQ(FMOD_OK, channel->set3DDopplerLevel(dopplerLevel));
        Render(1);
        unsigned played = 0;
        EXPECT_EQ(FMOD_OK, channel->getPosition(&played, FMOD_TIMEUNIT_PCM));
        EXPECT_EQ(FMOD_OK, sound->release());
        return played;
    };
    EXPECT_EQ(1024u, advance(0.0f));
    // With sound at about 340 units per second the pitch is 340 / (340 - 34), about 1.11, so 1024
    // output frames use about 1138 source frames. 1100 leaves some margin, and level 0 must use
    // exactly 1024.
    EXPECT_GT(advance(1.0f), 1100u);
}
}

#include "Platform/FMOD/Tests/OggWriter.h"

namespace
{
TEST_F(SoundTest, OggVorbisSineDecodesAndPlays)
{
    Init();
    const std::vector<uint8_t> ogg = WriteOggSines({440.0f}, 48000, 1.0f);
    ASSERT_GT(ogg.size(), 100u);
    FMOD::Sound* sound = FromMemory(ogg);
    ASSERT_NE(nullptr, sound);
    FMOD_SOUND_TYPE type = 0;
    FMOD_SOUND_FORMAT format = 0;
    ASSERT_EQ(FMOD_OK, sound->getFormat(&type, &format, nullptr, nullptr));
    EXPECT_EQ(FMOD_SOUND_TYPE_OGGVORBIS, type);
    EXPECT_EQ(FMOD_SOUND_FORMAT_PCM16, format);
    unsigned length = 0;
    ASSERT_EQ(FMOD_OK, sound->getLength(&length, FMOD_TIMEUNIT_PCM));
    // The length may differ from 48000 by little more than one 1024-frame encoder block.
    EXPECT_NEAR(48000.0, (double)length, 1100.0);
    Play(sound);
    // 40 blocks are 40960 frames, fewer than the sound has, so it plays throughout and the
    // measured stretch holds no silence.
    const std::vector<float> out = Render(40);
    // A sine of amplitude 0.5 has energy 0.125; within 0.5 dB.
    const double db = 10.0 * std::log10(Energy(out, 4096, 32768, 2) / 0.125);
    EXPECT_LT(std::fabs(db), 0.5) << db;
    // Zero crossings give its frequency.
    int crossings = 0;
    for (size_t f = 4097; f < 4096 + 24000; ++f)
        if ((out[(f - 1) * 2] < 0.0f) != (out[f * 2] < 0.0f))
            ++crossings;
    // 24000 frames are half a second, and a sine crosses zero twice per period: 440 * 2 * 0.5 =
    // 440 crossings.
    EXPECT_NEAR(440.0, crossings, 6.0);

    // The same bytes demanded as WAV are refused; corrupt ones too.
    EXPECT_EQ(nullptr, FromMemory(ogg, FMOD_CREATESAMPLE, FMOD_ERR_FORMAT, FMOD_SOUND_TYPE_WAV));
    std::vector<uint8_t> corrupt(ogg.begin(), ogg.begin() + 60);
    EXPECT_EQ(nullptr, FromMemory(corrupt, FMOD_CREATESAMPLE, FMOD_ERR_FORMAT));
    std::vector<uint8_t> garbled = ogg;
    // Damages one byte in seven from byte 200 on. How far a decoder gets with that is left open:
    // either the open succeeds or it is refused as a bad format, and no other result is accepted.
    for (size_t i = 200; i < garbled.size(); i += 7)
        garbled[i] ^= 0x5A;
    FMOD::Sound* damaged = nullptr;
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.length = (unsigned)garbled.size();
    const FMOD_RESULT result = system->createSound(reinterpret_cast<const char*>(garbled.data()), FMOD_OPENMEMORY, &exinfo, &damaged);
    EXPECT_TRUE(result == FMOD_OK || result == FMOD_ERR_FORMAT) << result;
}
}

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>

namespace
{
std::mutex HookLock;
// Maps each live block to the size asked for and its type, which is what LiveBytes adds up.
std::map<void*, std::pair<unsigned, FMOD_MEMORY_TYPE>> HookBlocks;
void* TypedAlloc(unsigned int size, FMOD_MEMORY_TYPE type)
{
    // A request for 0 bytes still gets a block, so a null pointer always means failure. The
    // recorded size stays 0.
    void* p = std::malloc(size ? size : 1);
    std::lock_guard<std::mutex> lock(HookLock);
    HookBlocks[p] = {size, type};
    return p;
}
void* TypedRealloc(void* ptr, unsigned int size, FMOD_MEMORY_TYPE type)
{
    void* p = std::realloc(ptr, size ? size : 1);
    std::lock_guard<std::mutex> lock(HookLock);
    // The old entry goes first: when the block was resized in place both pointers are equal, and
    // erasing afterwards would drop the new entry.
    HookBlocks.erase(ptr);
    HookBlocks[p] = {size, type};
    return p;
}
void TypedFree(void* ptr, FMOD_MEMORY_TYPE)
{
    {
        std::lock_guard<std::mutex> lock(HookLock);
        // Forgotten before it is freed. The other way round, another thread could be given the
        // same address and record it, only to have that entry erased here.
        HookBlocks.erase(ptr);
    }
    std::free(ptr);
}
size_t LiveBytes(FMOD_MEMORY_TYPE type)
{
    std::lock_guard<std::mutex> lock(HookLock);
    size_t total = 0;
    for (const auto& block : HookBlocks)
        if (block.second.second == type)
            total += block.second.first;
    return total;
}

TEST(KitSoundMemory, SampleAndStreamBuffersAreTypedAndFreedOnRelease)
{
    ASSERT_TRUE(FMOD::KitTest::Configure(FMOD::KitTest::OutputSetup()));
    // The hooks are installed before the system is created and taken out only after it is
    // released, so a block is freed by the same set of functions that allocated it.
    ASSERT_EQ(FMOD_OK, FMOD_Memory_Initialize(nullptr, 0, TypedAlloc, TypedRealloc, TypedFree, FMOD_MEMORY_ALL));
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_OK, FMOD::System_Create(&system));
    ASSERT_EQ(FMOD_OK, system->init(4, FMOD_INIT_NORMAL, nullptr));
    const std::vector<uint8_t> wav = WriteWav(1, 48000, 16, Pcm16(std::vector<int16_t>(48000, 3)));
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.length = (unsigned)wav.size();
    FMOD::Sound* sample = nullptr;
    ASSERT_EQ(FMOD_OK, system->createSound(reinterpret_cast<const char*>(wav.data()), FMOD_OPENMEMORY, &exinfo, &sample));
    // 48000 frames of 16 bits are 96000 bytes, and the block must carry the sample data type to be
    // counted here.
    EXPECT_GE(LiveBytes(FMOD_MEMORY_SAMPLEDATA), 96000u);
    unsigned used = 0;
    ASSERT_EQ(FMOD_OK, sample->getMemoryInfo(FMOD_MEMORY_ALL, 0, &used, nullptr));
    EXPECT_GE(used, 96000u);
    ASSERT_EQ(FMOD_OK, sample->release());
    EXPECT_EQ(0u, LiveBytes(FMOD_MEMORY_SAMPLEDATA));

    UserFeed feed;
    Feed = &feed;
    FMOD_CREATESOUNDEXINFO user{};
    user.cbsize = sizeof(user);
    user.length = 0xFFFFFFFFu;
    user.numchannels = 2;
    user.defaultfrequency = 48000;
    user.format = FMOD_SOUND_FORMAT_PCMFLOAT;
    user.decodebuffersize = 1024;
    user.pcmreadcallback = FeedRead;
    FMOD::Sound* stream = nullptr;
    ASSERT_EQ(FMOD_OK, system->createSound(nullptr, FMOD_OPENUSER | FMOD_CREATESTREAM, &user, &stream));
    // One decode buffer of 1024 stereo float frames is 8192 bytes. The stream's length of
    // 0xFFFFFFFF does not enter into it.
    EXPECT_GE(LiveBytes(FMOD_MEMORY_STREAM_DECODE), 8192u);
    ASSERT_EQ(FMOD_OK, stream->release());
    EXPECT_EQ(0u, LiveBytes(FMOD_MEMORY_STREAM_DECODE));

    // A stream of a file: its file buffer (of the stream buffer size) and its decode buffer.
    ASSERT_EQ(FMOD_OK, system->setStreamBufferSize(64000, FMOD_TIMEUNIT_RAWBYTES));
    std::string path;
    const int fd = testsupport::MakeTemporaryFile("orvel-stream", path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ((ssize_t)wav.size(), write(fd, wav.data(), wav.size()));
    close(fd);
    FMOD::Sound* fileStream = nullptr;
    ASSERT_EQ(FMOD_OK, system->createSound(path.c_str(), FMOD_CREATESTREAM, nullptr, &fileStream));
    EXPECT_GE(LiveBytes(FMOD_MEMORY_STREAM_FILE), 64000u);
    // The upper bound shows that the file buffer has the size that was set, with under 1000 bytes
    // on top.
    EXPECT_LT(LiveBytes(FMOD_MEMORY_STREAM_FILE), 65000u);
    EXPECT_GE(LiveBytes(FMOD_MEMORY_STREAM_DECODE), 4096u * 2);
    // A streamed file keeps no complete sample in memory, although the same WAV took 96000 bytes
    // when opened as one.
    EXPECT_EQ(0u, LiveBytes(FMOD_MEMORY_SAMPLEDATA));
    ASSERT_EQ(FMOD_OK, fileStream->release());
    // The stream reads from the path while it is open, so the file is removed only after the
    // release.
    std::remove(path.c_str());
    EXPECT_EQ(0u, LiveBytes(FMOD_MEMORY_STREAM_FILE));
    EXPECT_EQ(0u, LiveBytes(FMOD_MEMORY_STREAM_DECODE));
    Feed = nullptr;

    ASSERT_EQ(FMOD_OK, system->release());
    EXPECT_EQ(FMOD_OK, FMOD_Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, FMOD_MEMORY_ALL));
    FMOD::KitTest::ResetConfiguration();
}
}

namespace
{
TEST_F(SoundTest, ChainedOggOpensAsAContainerOfItsBitstreams)
{
    Init();
    const std::vector<uint8_t> ogg = WriteOggSines({220.0f, 440.0f, 880.0f}, 48000, 0.5f);
    FMOD::Sound* container = FromMemory(ogg);
    ASSERT_NE(nullptr, container);
    int count = 0;
    ASSERT_EQ(FMOD_OK, container->getNumSubSounds(&count));
    EXPECT_EQ(3, count);
    FMOD::Sound* sub = nullptr;
    // Indices run from 0 to 2, so the count itself is already out of range.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, container->getSubSound(3, &sub));
    ASSERT_EQ(FMOD_OK, container->getSubSound(2, &sub));
    ASSERT_NE(nullptr, sub);
    int subCount = -1;
    ASSERT_EQ(FMOD_OK, sub->getNumSubSounds(&subCount));
    EXPECT_EQ(0, subCount);
    FMOD::Channel* channel = Play(sub);
    // 20 blocks are 20480 frames, which fits within the sub-sound's half second of 24000.
    const std::vector<float> out = Render(20);
    int crossings = 0;
    for (size_t f = 2049; f < 2048 + 12000; ++f)
        if ((out[(f - 1) * 2] < 0.0f) != (out[f * 2] < 0.0f))
            ++crossings;
    EXPECT_NEAR(440.0, crossings, 6.0);  // 880 Hz over a quarter second
    // Releasing the container stops its sub-sounds' channels and their handles.
    ASSERT_EQ(FMOD_OK, container->release());
    bool playing = false;
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, channel->isPlaying(&playing));
    unsigned length = 0;
    // Sub-sounds belong to their container: its release ends them, so their handles must not be
    // used or released afterwards.
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, sub->getLength(&length, FMOD_TIMEUNIT_PCM));
}

// A budget the tests set for the kit's allocations (0: none), and the most
// the kit held at once under it.
std::atomic<size_t> Budget{0};
std::atomic<size_t> BudgetLive{0};
std::atomic<size_t> BudgetPeak{0};
// Guards the block map and makes the budget check and the update of the totals one step. The
// totals are atomics so that tests can read and set them without it.
std::mutex BudgetLock;
std::map<void*, size_t> BudgetBlocks;
void* BudgetAlloc(unsigned int size, FMOD_MEMORY_TYPE)
{
    std::lock_guard<std::mutex> lock(BudgetLock);
    // Counts the bytes asked for, not what malloc adds to them. The check and the addition below
    // share one lock, so two threads cannot both fit into the last of the budget.
    if (Budget.load() != 0 && BudgetLive.load() + size > Budget.load())
        return nullptr;
    void* p = std::malloc(size ? size : 1);
    if (!p)
        return nullptr;
    BudgetBlocks[p] = size;
    BudgetLive += size;
    BudgetPeak = std::max(BudgetPeak.load(), BudgetLive.load());
    return p;
}
void* BudgetRealloc(void*, unsigned int, FMOD_MEMORY_TYPE)
{
    return nullptr;  // the kit never grows a block in place
}
void BudgetFree(void* ptr, FMOD_MEMORY_TYPE)
{
    {
        std::lock_guard<std::mutex> lock(BudgetLock);
        // The size comes from the map, because the kit passes only the pointer. A block the map
        // does not know is freed without changing the total.
        auto found = BudgetBlocks.find(ptr);
        if (found != BudgetBlocks.end())
        {
            BudgetLive -= found->second;
            BudgetBlocks.erase(found);
        }
    }
    std::free(ptr);
}

/// A system on the capture output whose kit allocations go through the
/// budget's hooks; at the end the budget is lifted, the system released and
/// the kit's default allocator put back.
struct BudgetedSystem
{
    FMOD::System* system = nullptr;
    // The steps depend on their order: output choice, then allocator, then the system that uses
    // both. The chain stops at the first failure, and the destructor copes with a start that got
    // only part of the way.
    bool Start()
    {
        FMOD::KitTest::OutputSetup setup;
        setup.output = "nrt";
        return FMOD::KitTest::Configure(setup) &&
               FMOD_Memory_Initialize(nullptr, 0, BudgetAlloc, BudgetRealloc, BudgetFree, FMOD_MEMORY_ALL) == FMOD_OK &&
               FMOD::System_Create(&system) == FMOD_OK && system->init(4, FMOD_INIT_NORMAL, nullptr) == FMOD_OK;
    }
    ~BudgetedSystem()
    {
        // The budget is lifted first so that releasing the system cannot fail for want of memory.
        // The default allocator returns only after the release, because the blocks freed there
        // came from the budget's hooks.
        Budget = 0;
        if (system)
        {
            EXPECT_EQ(FMOD_OK, system->release());
        }
        EXPECT_EQ(FMOD_OK, FMOD_Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, FMOD_MEMORY_ALL));
        FMOD::KitTest::ResetConfiguration();
    }
};

// A tracker song's length is known from its orders, rows, speed and tempo
// before any of it is rendered: a sample of a song longer than the kit holds
// is refused at once, and a sample whose memory cannot be had is the kit's
// memory error (no exception leaves the kit), at the cost of what was asked.
TEST(KitSoundMemory, TrackerSamplesAreBoundedByTheirSongsLengthAndARefusedBlockIsTheMemoryError)
{
    BudgetedSystem kit;
    ASSERT_TRUE(kit.Start());
    FMOD::System* system = kit.system;
    // Sets the caller's pointer to null before the open, so a refused open can be checked for
    // leaving no sound behind.
    auto open = [&](const std::vector<uint8_t>& bytes, FMOD::Sound** sound) {
        FMOD_CREATESOUNDEXINFO exinfo{};
        exinfo.cbsize = sizeof(exinfo);
        exinfo.length = (unsigned)bytes.size();
        *sound = nullptr;
        return system->createSound(reinterpret_cast<const char*>(bytes.data()), FMOD_OPENMEMORY | FMOD_CREATESAMPLE, &exinfo, sound);
    };
    const struct
    {
        const char* what;
        // A pattern has 64 rows, a row lasts speed ticks and a tick 2.5 / tempo seconds. 128
        // orders at speed 31 and tempo 32 are 8192 * 31 * 2.5 / 32 = 19840 s, about 5.5 hours. At
        // speed 3 and tempo 64 they are 960 s, and 960 * 48000 * 4 bytes is about 184 MB.
        int orders, speed, tempo;
        size_t budget;
    } refused[] = {
        {"5.5 hours (3.8 GB decoded), no budget", 128, 31, 32, 0},
        {"16 minutes (184 MB decoded) within 100 MB", 128, 3, 64, 100u << 20},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> song = WriteMod(c.orders, c.speed, c.tempo);
        // The file stays tiny while its length runs to hours, so its size says nothing about the
        // memory it decodes to.
        EXPECT_LT(song.size(), 2300u);
        Budget = c.budget;
        // The peak starts again from what is held now, so the difference checked below belongs to
        // this open alone.
        BudgetPeak = BudgetLive.load();
        const size_t before = BudgetLive.load();
        const auto start = std::chrono::steady_clock::now();
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(FMOD_ERR_MEMORY, open(song, &sound));
        EXPECT_EQ(nullptr, sound);
        // Rendering hours of music would take longer than this, so the refusal must come from the
        // computed length.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        // 8 MB leaves room for loading the song itself, but is far below either decoded size.
        EXPECT_LT(BudgetPeak.load() - before, (size_t)(8u << 20)) << "nothing was decoded";
        EXPECT_EQ(before, BudgetLive.load());
    }
    // A song that fits decodes whole, within the same budget.
    Budget = 100u << 20;
    FMOD::Sound* shortSong = nullptr;
    // 2 orders at speed 3 and tempo 125 are 128 * 3 * 0.02 = 7.68 s, about 1.5 MB decoded.
    ASSERT_EQ(FMOD_OK, open(WriteMod(2, 3, 125), &shortSong));
    unsigned frames = 0;
    ASSERT_EQ(FMOD_OK, shortSong->getLength(&frames, FMOD_TIMEUNIT_PCM));
    EXPECT_GT(frames, 0u);
    ASSERT_EQ(FMOD_OK, shortSong->release());
}

// A valid song whose sample fits the memory there is, though not twice over:
// its length bounds the decode, so it is rendered once into a block of
// exactly its size and plays (a block grown as a guessed length's is would
// ask for twice the song while holding it, and be refused).
TEST(KitSoundMemory, ASongThatFitsItsMemoryIsDecodedOnceIntoABlockOfItsSize)
{
    BudgetedSystem kit;
    ASSERT_TRUE(kit.Start());
    FMOD::System* system = kit.system;
    // 128 orders at speed 3 and tempo 64: 16 minutes, about 184 MB decoded.
    const std::vector<uint8_t> song = WriteMod(128, 3, 64);
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.length = (unsigned)song.size();
    const char* bytes = reinterpret_cast<const char*>(song.data());
    // The song's length, from its scan alone (a stream renders a piece at a time).
    FMOD::Sound* probe = nullptr;
    // Opened as a stream because that gives the length in bytes without a block for the whole
    // song. The same value then sets the budget for the real open.
    ASSERT_EQ(FMOD_OK, system->createSound(bytes, FMOD_OPENMEMORY | FMOD_CREATESTREAM, &exinfo, &probe));
    unsigned songBytes = 0;
    ASSERT_EQ(FMOD_OK, probe->getLength(&songBytes, FMOD_TIMEUNIT_PCMBYTES));
    ASSERT_EQ(FMOD_OK, probe->release());
    // Makes sure that the song is large next to the 8 MB allowance below, or the check on the peak
    // would prove little.
    ASSERT_GT(songBytes, 150u << 20);

    const size_t before = BudgetLive.load();
    // Room for one and a quarter times the song on top of what is held already: enough for a
    // single block of its size, too little for a second one beside it.
    Budget = before + songBytes + songBytes / 4;
    BudgetPeak = before;
    FMOD::Sound* sound = nullptr;
    const FMOD_RESULT opened = system->createSound(bytes, FMOD_OPENMEMORY | FMOD_CREATESAMPLE, &exinfo, &sound);
    EXPECT_EQ(FMOD_OK, opened);
    // The block and the decoder's small records, never a second block.
    EXPECT_LT(BudgetPeak.load() - before, (size_t)songBytes + (8u << 20));
    // A failed open has already been reported above. The branch keeps the rest from using a null
    // sound, and the memory check at the end still runs.
    if (opened == FMOD_OK)
    {
        unsigned sampleBytes = 0;
        EXPECT_EQ(FMOD_OK, sound->getLength(&sampleBytes, FMOD_TIMEUNIT_PCMBYTES));
        EXPECT_EQ(songBytes, sampleBytes);
        FMOD::Channel* channel = nullptr;
        EXPECT_EQ(FMOD_OK, system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel));
        FMOD::KitTest::Render(system, 4);
        std::vector<float> out;
        FMOD::KitTest::TakeCapture(system, &out);
        float loudest = 0.0f;
        for (float v : out)
            loudest = std::max(loudest, std::fabs(v));
        EXPECT_GT(loudest, 0.0f) << "the song plays";
        EXPECT_EQ(FMOD_OK, sound->release());
    }
    // The sample's block went with it (what playing it took stays with the system).
    EXPECT_LT(BudgetLive.load() - before, (size_t)(1u << 20));
}

/// A decoder whose length bounds what it gives (as a tracker module's does),
/// giving `give` stereo 16-bit frames of a ramp whatever it claims.
class BoundedRamp : public kit::Decoder
{
public:
    // bound is what the decoder claims through frames, and give is what Read really delivers.
    // Keeping them apart lets a test make the claim too small or too large.
    BoundedRamp(uint64_t bound, uint64_t give) : m_Give(give)
    {
        type = FMOD_SOUND_TYPE_MOD;
        format = FMOD_SOUND_FORMAT_PCM16;
        channels = 2;
        frequency = 48000;
        frames = bound;
        lengthIsBound = true;
    }
    // Counts in frames of 4 bytes. At the end it returns FMOD_OK with a count of 0, so a caller
    // notices the end by the count and not by the result.
    FMOD_RESULT Read(uint8_t* dst, unsigned count, unsigned* got) override
    {
        const uint64_t left = m_Give - m_Done;
        *got = (unsigned)std::min<uint64_t>(count, left);
        for (unsigned i = 0; i < *got; ++i)
        {
            // The left value is the frame number cut to 16 bits and the right its complement, so a
            // sample's content tells which frame it came from, modulo 65536.
            const int16_t value[2] = {(int16_t)(m_Done + i), (int16_t)~(m_Done + i)};
            std::memcpy(dst + (size_t)i * 4, value, 4);
        }
        m_Done += *got;
        return FMOD_OK;
    }
    FMOD_RESULT Seek(uint64_t frame) override
    {
        // Clamped so that the subtraction in Read cannot wrap.
        m_Done = std::min(frame, m_Give);
        return FMOD_OK;
    }

private:
    uint64_t m_Give;
    uint64_t m_Done = 0;
};

// A bounded decoder's sample is its one block: filled to its bound it is kept
// as it is; one that gives more than its bound is refused with the memory
// error a decode past the kit's cap gets, holding nothing; one that gives
// less keeps what it gave. Each within a budget below twice its bound.
TEST(KitSoundMemory, ABoundedDecodersBlockIsNeverGrown)
{
    // No system is created here. The decoder is handed to kit::DecodeSample directly, so only the
    // allocation hooks have to be set.
    ASSERT_EQ(FMOD_OK, FMOD_Memory_Initialize(nullptr, 0, BudgetAlloc, BudgetRealloc, BudgetFree, FMOD_MEMORY_ALL));
    const uint64_t bound = 1u << 20;  // frames: a block of 4 MB
    const size_t blockBytes = (size_t)bound * 4;
    // The decoders past their bound are refused with memory to spare.
    const struct
    {
        const char* what;
        uint64_t give;
        // The decoders that give too much run without a budget. Their memory error must then come
        // from passing the bound, because no allocation is refused.
        bool budgeted;
        FMOD_RESULT result;
        uint64_t frames;
    } cases[] = {
        {"exactly its bound", bound, true, FMOD_OK, bound},
        {"one frame past its bound", bound + 1, false, FMOD_ERR_MEMORY, 0},
        {"twice its bound", bound * 2, false, FMOD_ERR_MEMORY, 0},
        {"half its bound", bound / 2, true, FMOD_OK, bound / 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const size_t before = BudgetLive.load();
        // A budget of 5 MB on top of what is held fits the 4 MB block but not a second one, so a
        // decode that grew its block by copying would fail.
        Budget = c.budgeted ? before + blockBytes + blockBytes / 4 : 0;
        BudgetPeak = before;
        BoundedRamp decoder(bound, c.give);
        kit::SoundImpl impl;
        EXPECT_EQ(c.result, kit::DecodeSample(&impl, &decoder));
        // The one block plus 64 bytes of slack, checked in the cases without a budget too: passing
        // the bound must not lead to a larger block.
        EXPECT_LE(BudgetPeak.load() - before, blockBytes + 64);
        EXPECT_EQ(c.frames, impl.frames);
        EXPECT_EQ(c.frames * 4, impl.bytes);
        if (c.result == FMOD_OK && impl.data && impl.frames == c.frames)
        {
            int16_t last[2];
            std::memcpy(last, impl.data + (c.frames - 1) * 4, 4);
            // The last frame number is 1048575 or 524287, and both cut to 16 bits give -1. It
            // would not match if the end of the sample were missing or shifted.
            EXPECT_EQ((int16_t)(c.frames - 1), last[0]);
        }
        else
        {
            EXPECT_EQ(nullptr, impl.data);
            EXPECT_EQ(before, BudgetLive.load()) << "a refused decode holds nothing";
        }
        // Also called after a refused decode, where there is no data to free. Either way the live
        // total must return to where the case began.
        kit::FreeContents(&impl);
        EXPECT_EQ(before, BudgetLive.load());
    }
    // Lifts the budget before the hooks are replaced, so no limit is left behind for a later test
    // that installs them again.
    Budget = 0;
    EXPECT_EQ(FMOD_OK, FMOD_Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, FMOD_MEMORY_ALL));
}
}
