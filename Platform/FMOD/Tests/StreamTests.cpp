// Streams from files, compressed samples, non-blocking opens, and the MPEG,
// AIFF and tracker decoders.

#include "Platform/FMOD/Tests/KitFixture.h"
#include "Platform/FMOD/Tests/OggWriter.h"
#include "Platform/FMOD/Tests/SoundWriters.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

using namespace kittest;

namespace
{
/// A file served through the file hooks, recording every read.
struct HookedFile
{
    std::vector<uint8_t> bytes;
    // Stays within 0..bytes.size(): HookSeek clamps to the end and HookRead advances by the bytes
    // it copied, so the subtraction in HookRead cannot wrap.
    size_t position = 0;
    // lowest starts at the largest size_t so that the first read replaces it. highest is the end
    // of the range asked for, not of the bytes delivered, so a request past the limit shows even
    // when it is cut short.
    size_t lowest = ~(size_t)0, highest = 0;
    // The largest size asked for in one read, whether or not that many bytes were left.
    unsigned largest = 0;
    // Any other value makes HookOpen return it before size and handle are written.
    FMOD_RESULT openResult = FMOD_OK;
    // Guards readThreads, which a reading thread inserts into while the test thread clears or
    // inspects it.
    std::mutex threadsLock;
    std::set<std::thread::id> readThreads;
};
// The file behind the hooks, which read this pointer and ignore their handle argument. A test
// points it at a local HookedFile before it opens sounds through the hooks.
HookedFile* Hooked = nullptr;

FMOD_RESULT HookOpen(const char*, int, unsigned int* size, void** handle, void**)
{
    if (Hooked->openResult != FMOD_OK)
        return Hooked->openResult;
    *size = (unsigned)Hooked->bytes.size();
    *handle = Hooked;
    // One position serves every open, so two sounds reading at the same time would move each
    // other's place.
    Hooked->position = 0;
    return FMOD_OK;
}
// Leaves Hooked alone, so a close that comes after TearDown has cleared the pointer still works.
FMOD_RESULT HookClose(void*, void*)
{
    return FMOD_OK;
}
FMOD_RESULT HookRead(void*, void* buffer, unsigned int size, unsigned int* read, void*)
{
    {
        std::lock_guard<std::mutex> guard(Hooked->threadsLock);
        Hooked->readThreads.insert(std::this_thread::get_id());
    }
    Hooked->largest = std::max(Hooked->largest, size);
    // Cuts the request to what is left. With 100 bytes, position 90 and a request of 32, n is 10,
    // highest becomes 122 and the result is FMOD_ERR_FILE_EOF.
    const size_t n = std::min((size_t)size, Hooked->bytes.size() - Hooked->position);
    std::memcpy(buffer, Hooked->bytes.data() + Hooked->position, n);
    Hooked->lowest = std::min(Hooked->lowest, Hooked->position);
    Hooked->highest = std::max(Hooked->highest, Hooked->position + size);
    Hooked->position += n;
    *read = (unsigned)n;
    // A short read still delivers its n bytes along with the end-of-file result; a read that ends
    // exactly at the last byte returns FMOD_OK.
    return n < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}
FMOD_RESULT HookSeek(void*, unsigned int pos, void*)
{
    // A seek past the end succeeds and lands on the end, where the next non-empty read gets 0
    // bytes and FMOD_ERR_FILE_EOF.
    Hooked->position = std::min((size_t)pos, Hooked->bytes.size());
    return FMOD_OK;
}

// Counts sign changes in the first channel of interleaved samples. first and count are in frames,
// stride is the number of channels, and zero counts as positive. A sine changes sign twice a
// cycle, so 440 Hz over 24000 frames at 48 kHz (half a second, 220 cycles) gives about 440. The
// callers allow a few either way for phase and coding error.
int Crossings(const std::vector<float>& samples, size_t first, size_t count, size_t stride)
{
    int crossings = 0;
    for (size_t f = first + 1; f < first + count; ++f)
        if ((samples[(f - 1) * stride] < 0.0f) != (samples[f * stride] < 0.0f))
            ++crossings;
    return crossings;
}

class StreamTest : public KitFixture
{
protected:
    void TearDown() override
    {
        // The HookedFile was a local of the test body and is already destroyed here, so the
        // pointer must not outlive it.
        Hooked = nullptr;
        KitFixture::TearDown();
    }
    // Opens bytes held in memory and checks the result against expect. The failure is an EXPECT
    // because a gtest ASSERT cannot be used in a function that returns a value; callers that need
    // the sound assert on it themselves.
    FMOD::Sound* FromMemory(const std::vector<uint8_t>& bytes, FMOD_MODE mode, FMOD_RESULT expect = FMOD_OK,
                            FMOD_SOUND_TYPE suggested = FMOD_SOUND_TYPE_UNKNOWN)
    {
        FMOD_CREATESOUNDEXINFO exinfo{};
        exinfo.cbsize = sizeof(exinfo);
        // A memory open has no file to ask for its size, so the length has to be given here.
        exinfo.length = (unsigned)bytes.size();
        exinfo.suggestedsoundtype = suggested;
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(expect, system->createSound(reinterpret_cast<const char*>(bytes.data()), mode | FMOD_OPENMEMORY, &exinfo, &sound));
        return sound;
    }
    // Expects the play to succeed; tests that expect a refusal call playSound themselves.
    FMOD::Channel* Play(FMOD::Sound* sound)
    {
        FMOD::Channel* channel = nullptr;
        EXPECT_EQ(FMOD_OK, system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel));
        return channel;
    }
    /// Calls update until the sound leaves the loading state (bounded generously).
    FMOD_OPENSTATE WaitForOpen(FMOD::Sound* sound)
    {
        FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
        // On a timeout the state returned is still LOADING, so the caller's comparison fails
        // instead of the test hanging.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < limit)
        {
            EXPECT_EQ(FMOD_OK, sound->getOpenState(&state, nullptr, nullptr, nullptr));
            if (state != FMOD_OPENSTATE_LOADING)
                break;
            system->update();
            std::this_thread::yield();
        }
        return state;
    }
};

// Opens the same Ogg data as a stream and as a sample from the middle of a larger file, then
// checks both the sound and the offsets that were read.
TEST_F(StreamTest, OggStreamFromAWindowOfAFileReadsOnlyThereInBoundedPieces)
{
    Init();
    const std::vector<uint8_t> ogg = WriteOggSines({440.0f}, 48000, 1.0f);
    HookedFile file;
    Hooked = &file;
    // Filler before and after the Ogg data gives the window real neighbours: a read that strays
    // outside it gets bytes without an error, and is caught by lowest and highest.
    file.bytes.assign(4096, 0xEE);
    file.bytes.insert(file.bytes.end(), ogg.begin(), ogg.end());
    file.bytes.insert(file.bytes.end(), 3000, 0xDD);
    ASSERT_EQ(FMOD_OK, system->setFileSystem(HookOpen, HookClose, HookRead, HookSeek, nullptr, nullptr, -1));
    ASSERT_EQ(FMOD_OK, system->setStreamBufferSize(64000, FMOD_TIMEUNIT_RAWBYTES));
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.fileoffset = 4096;
    exinfo.length = (unsigned)ogg.size();
    for (FMOD_MODE mode : {FMOD_CREATESTREAM, FMOD_CREATESAMPLE})
    {
        SCOPED_TRACE(mode);
        // Reset for each mode, or the second pass would be judged on the reads of the first.
        file.lowest = ~(size_t)0;
        file.highest = file.largest = 0;
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(FMOD_OK, system->createSound("music.bank", mode, &exinfo, &sound));
        unsigned raw = 0;
        ASSERT_EQ(FMOD_OK, sound->getLength(&raw, FMOD_TIMEUNIT_RAWBYTES));
        EXPECT_EQ(ogg.size(), raw);
        void *p1, *p2;
        unsigned l1, l2;
        // A stream has no whole PCM buffer to lock and refuses; the sample locks and so has to be
        // unlocked below.
        EXPECT_EQ(mode == FMOD_CREATESTREAM ? FMOD_ERR_UNSUPPORTED : FMOD_OK, sound->lock(0, 4, &p1, &p2, &l1, &l2));
        if (mode != FMOD_CREATESTREAM)
        {
            sound->unlock(p1, p2, l1, l2);
        }
        Play(sound);
        // A block is 1024 stereo frames, so 40 blocks are 40960 frames, which ends before the
        // one-second sound (48000 frames) does.
        const std::vector<float> out = Render(40);
        // 0.125 is the mean square of a sine of amplitude 0.5 (0.5 x 0.5 / 2). The first 4096
        // frames are skipped, and 0.5 dB allows a ratio from about 0.89 to 1.12.
        const double db = 10.0 * std::log10(Energy(out, 4096, 32768, 2) / 0.125);
        EXPECT_LT(std::fabs(db), 0.5) << db;
        EXPECT_NEAR(440.0, Crossings(out, 4096, 24000, 2), 6.0);
        EXPECT_GE(file.lowest, 4096u);
        EXPECT_LE(file.highest, 4096u + ogg.size());
        if (mode == FMOD_CREATESTREAM)
        {
            EXPECT_LE(file.largest, 64000u);
        }
        // The kit's own counts for this sound must agree with what the hooks recorded.
        FMOD::KitTest::HookCounts counts;
        ASSERT_EQ(FMOD_OK, FMOD::KitTest::GetHookCounts(sound, &counts));
        EXPECT_EQ(1u, counts.opens);
        EXPECT_GE(counts.reads, 1u);
        // At least the whole window is read; bytes read twice may take the count higher.
        EXPECT_GE(counts.bytesRead, (unsigned long long)ogg.size());
        EXPECT_GE(counts.lowestOffset, 4096u);
        EXPECT_LE(counts.endOffset, 4096u + ogg.size());
        if (mode == FMOD_CREATESTREAM)
        {
            EXPECT_LE(counts.largestRead, 64000u);
        }
        else
        {
            EXPECT_EQ(1u, counts.closes);
        }  // a sample is done with its file at open
        EXPECT_EQ(FMOD_OK, sound->release());
    }
}

TEST_F(StreamTest, WavStreamLoopsSeeksAndPlaysOnOneChannel)
{
    Init();
    const std::vector<int16_t> values = RampValues(1000, 2);
    // The caller's bytes are gone once createSound returns: the stream keeps a copy.
    std::vector<uint8_t> wav = WriteWav(2, 48000, 16, Pcm16(values));
    FMOD::Sound* sound = FromMemory(wav, FMOD_CREATESTREAM | FMOD_LOOP_NORMAL);
    ASSERT_NE(nullptr, sound);
    // Overwriting before freeing makes a stream that still pointed at this storage play wrong
    // samples, even if the freed memory stayed readable.
    std::fill(wav.begin(), wav.end(), 0x7F);
    wav.clear();
    wav.shrink_to_fit();
    FMOD::Channel* channel = Play(sound);
    FMOD::Channel* second = nullptr;
    // The stream has one reading place, so a second channel is refused while the first plays.
    EXPECT_EQ(FMOD_ERR_CHANNEL_ALLOC, system->playSound(FMOD_CHANNEL_FREE, sound, false, &second));
    std::vector<float> out = Render(2);
    // 2048 frames of a 1000-frame loop wrap twice. Frame 999 is the last before the first wrap,
    // 1000 is frame 0 again, and 2047 is frame 47.
    for (size_t f : {0u, 999u, 1000u, 1500u, 2047u})
        EXPECT_EQ(values[(f % 1000) * 2] / 32768.0f, out[f * 2]) << f;

    // A seek the stream is still serving answers 54; the retry lands.
    ASSERT_EQ(FMOD_OK, FMOD::KitTest::ForceNextStreamSeekNotReady(system));
    EXPECT_EQ(FMOD_ERR_NOTREADY, channel->setPosition(250, FMOD_TIMEUNIT_PCM));
    ASSERT_EQ(FMOD_OK, channel->setPosition(250, FMOD_TIMEUNIT_PCM));
    unsigned position = 0;
    ASSERT_EQ(FMOD_OK, channel->getPosition(&position, FMOD_TIMEUNIT_PCM));
    EXPECT_EQ(250u, position);
    out = Render(1);
    // out[0] is the left sample of frame 250 and out[3] the right sample of frame 251, so both
    // channels and the step between frames are checked.
    EXPECT_EQ(values[250 * 2] / 32768.0f, out[0]);
    EXPECT_EQ(values[251 * 2 + 1] / 32768.0f, out[3]);

    // Without the loop it ends after its last frame and can play again.
    ASSERT_EQ(FMOD_OK, channel->setMode(FMOD_LOOP_OFF));
    Render(2);
    system->update();
    bool playing = true;
    // A channel that has ended gives up its handle, so the answer is an invalid handle and not
    // playing == false.
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, channel->isPlaying(&playing));
    channel = Play(sound);
    out = Render(1);
    EXPECT_EQ(values[0] / 32768.0f, out[0]);
}

// Streams are read and decoded on the stream thread; the channel only takes
// frames from the ring: not ready before the first buffer, silence while the
// ring is empty, a second seek refused while the first is served.
TEST_F(StreamTest, StreamThreadFillsTheRingTheChannelTakesFrom)
{
    Init();
    const std::vector<int16_t> values = RampValues(3000, 2);
    HookedFile file;
    Hooked = &file;
    file.bytes = WriteWav(2, 48000, 16, Pcm16(values));
    ASSERT_EQ(FMOD_OK, system->setFileSystem(HookOpen, HookClose, HookRead, HookSeek, nullptr, nullptr, -1));
    // 2048 bytes are 512 frames of 16-bit stereo, the same as the decode buffer below, so the
    // 3000-frame file needs several refills.
    ASSERT_EQ(FMOD_OK, system->setStreamBufferSize(2048, FMOD_TIMEUNIT_RAWBYTES));
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.decodebuffersize = 512;

    // Held before the open, or the thread could fill the ring before the refusals below are
    // checked.
    ASSERT_EQ(FMOD_OK, FMOD::KitTest::HoldStreamThread(system, true));
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(FMOD_OK, system->createSound("ramp.wav", FMOD_CREATESTREAM, &exinfo, &sound));
    {
        std::lock_guard<std::mutex> guard(file.threadsLock);
        file.readThreads.clear();  // the open reads the header on this thread
    }
    FMOD::Channel* channel = nullptr;
    EXPECT_EQ(FMOD_ERR_NOTREADY, system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel));
    EXPECT_EQ(FMOD_ERR_NOTREADY, system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel));
    bool starving = false;
    // starving and percent start at the opposite of the expected answers, so those must come from
    // getOpenState.
    unsigned percent = 100;
    ASSERT_EQ(FMOD_OK, sound->getOpenState(nullptr, &percent, &starving, nullptr));
    EXPECT_TRUE(starving);
    EXPECT_EQ(0u, percent);

    // Released, the first buffer comes in (the capture output waits for it).
    ASSERT_EQ(FMOD_OK, FMOD::KitTest::HoldStreamThread(system, false));
    channel = Play(sound);
    ASSERT_NE(nullptr, channel);
    std::vector<float> out = Render(2);
    // Frames 511 and 512 lie on either side of the first buffer's edge, where a lost or repeated
    // frame would show.
    for (size_t f : {0u, 1u, 511u, 512u, 1500u, 2047u})
        EXPECT_EQ(values[f * 2] / 32768.0f, out[f * 2]) << f;

    // Held again: the seek waits for the thread, a second one is refused,
    // and the channel plays silence meanwhile.
    ASSERT_EQ(FMOD_OK, FMOD::KitTest::HoldStreamThread(system, true));
    ASSERT_EQ(FMOD_OK, channel->setPosition(300, FMOD_TIMEUNIT_PCM));
    EXPECT_EQ(FMOD_ERR_NOTREADY, channel->setPosition(400, FMOD_TIMEUNIT_PCM));
    unsigned position = 0;
    ASSERT_EQ(FMOD_OK, channel->getPosition(&position, FMOD_TIMEUNIT_PCM));
    // The position reports the pending target at once, and the refused seek to 400 has not
    // replaced it.
    EXPECT_EQ(300u, position);
    ASSERT_EQ(FMOD_OK, sound->getOpenState(nullptr, nullptr, &starving, nullptr));
    EXPECT_TRUE(starving);
    out = Render(1);
    // One block is 1024 frames of two channels, 2048 values. The comparison is exact, so leftover
    // frames from before the seek must not be heard.
    EXPECT_EQ(std::vector<float>(2048, 0.0f), out);
    ASSERT_EQ(FMOD_OK, FMOD::KitTest::HoldStreamThread(system, false));
    out = Render(1);
    // The silent block used up none of the sound: the first frame after it is exactly 300 and the
    // last one checked is 1323.
    for (size_t f : {0u, 1u, 700u, 1023u})
        EXPECT_EQ(values[(300 + f) * 2 + 1] / 32768.0f, out[f * 2 + 1]) << f;

    // Every read after the open came from the stream thread, in bounded pieces.
    {
        std::lock_guard<std::mutex> guard(file.threadsLock);
        EXPECT_EQ(1u, file.readThreads.size());
        EXPECT_EQ(0u, file.readThreads.count(std::this_thread::get_id()));
    }
    // largest was not reset after the open, so this bound covers the header reads as well.
    EXPECT_LE(file.largest, 2048u);

    // Played to its end, it starts over on the next play.
    Render(3);
    // The channel stood at frame 1324 with 1676 of 3000 left, so the three blocks just rendered
    // (3072 frames) passed the end.
    system->update();
    channel = Play(sound);
    ASSERT_NE(nullptr, channel);
    out = Render(1);
    EXPECT_EQ(values[0] / 32768.0f, out[0]);
    EXPECT_EQ(FMOD_OK, sound->release());
    // Releasing the sound also ends the channel that was playing it.
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, channel->getPosition(&position, FMOD_TIMEUNIT_PCM));
}

TEST_F(StreamTest, CompressedSampleKeepsItsBytesAndDecodesPerChannel)
{
    Init();
    const std::vector<uint8_t> ogg = WriteOggSines({440.0f}, 48000, 1.0f);
    FMOD::Sound* sound = FromMemory(ogg, FMOD_CREATECOMPRESSEDSAMPLE);
    ASSERT_NE(nullptr, sound);
    FMOD_SOUND_FORMAT format = 0;
    ASSERT_EQ(FMOD_OK, sound->getFormat(nullptr, &format, nullptr, nullptr));
    // Any format outside the PCM8 to PCMFLOAT range will do; the point is that the sound does not
    // report itself as PCM.
    EXPECT_TRUE(format < FMOD_SOUND_FORMAT_PCM8 || format > FMOD_SOUND_FORMAT_PCMFLOAT) << format;
    void *p1, *p2;
    unsigned l1, l2;
    EXPECT_EQ(FMOD_ERR_UNSUPPORTED, sound->lock(0, 4, &p1, &p2, &l1, &l2));
    unsigned length = 0, raw = 0, used = 0;
    ASSERT_EQ(FMOD_OK, sound->getLength(&length, FMOD_TIMEUNIT_PCM));
    EXPECT_NEAR(48000.0, (double)length, 1100.0);
    ASSERT_EQ(FMOD_OK, sound->getLength(&raw, FMOD_TIMEUNIT_RAWBYTES));
    EXPECT_EQ(ogg.size(), raw);
    ASSERT_EQ(FMOD_OK, sound->getMemoryInfo(FMOD_MEMORY_ALL, 0, &used, nullptr));
    EXPECT_GE(used, (unsigned)ogg.size());
    // 96000 bytes is 48000 mono frames at 2 bytes each.
    EXPECT_LT(used, 96000u);  // far less than its PCM
    // Two channels at once, each with its own place in the sound.
    Play(sound);
    Render(4);
    FMOD::Channel* later = Play(sound);
    // Muted, so the output holds the first channel alone. If the two shared a decoder, starting
    // the second would disturb the first and spoil the level and crossings below.
    ASSERT_EQ(FMOD_OK, later->setVolume(0.0f));
    const std::vector<float> out = Render(30);
    const double db = 10.0 * std::log10(Energy(out, 0, 24000, 2) / 0.125);
    EXPECT_LT(std::fabs(db), 0.5) << db;
    // 12000 frames are a quarter of a second: 110 cycles of 440 Hz, so 220 crossings.
    EXPECT_NEAR(220.0, Crossings(out, 0, 12000, 2), 4.0);
    // A PCM file asked for as a compressed sample is a plain sample.
    FMOD::Sound* pcm = FromMemory(WriteWav(1, 48000, 16, Pcm16(RampValues(100, 1))), FMOD_CREATECOMPRESSEDSAMPLE);
    ASSERT_EQ(FMOD_OK, pcm->getFormat(nullptr, &format, nullptr, nullptr));
    EXPECT_EQ(FMOD_SOUND_FORMAT_PCM16, format);
}

TEST_F(StreamTest, NonBlockingOpenIsHeldThenReadyOrFails)
{
    Init();
    const std::vector<uint8_t> wav = WriteWav(1, 48000, 16, Pcm16(RampValues(4000, 1)));
    // The hold comes before the open, so the loading state lasts as long as the test needs and
    // does not depend on timing.
    ASSERT_EQ(FMOD_OK, FMOD::KitTest::HoldNonBlockingOpens(system, true));
    FMOD::Sound* sound = FromMemory(wav, FMOD_CREATESAMPLE | FMOD_NONBLOCKING);
    ASSERT_NE(nullptr, sound);
    FMOD::Channel* channel = nullptr;
    // Several updates show that update alone does not complete a held open.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(FMOD_OK, system->update());
        // Starts as READY so that LOADING has to be written by the call.
        FMOD_OPENSTATE state = FMOD_OPENSTATE_READY;
        ASSERT_EQ(FMOD_OK, sound->getOpenState(&state, nullptr, nullptr, nullptr));
        EXPECT_EQ(FMOD_OPENSTATE_LOADING, state);
        EXPECT_EQ(FMOD_ERR_NOTREADY, system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel));
        unsigned length = 0;
        EXPECT_EQ(FMOD_ERR_NOTREADY, sound->getLength(&length, FMOD_TIMEUNIT_PCM));
    }
    ASSERT_EQ(FMOD_OK, FMOD::KitTest::HoldNonBlockingOpens(system, false));
    EXPECT_EQ(FMOD_OPENSTATE_READY, WaitForOpen(sound));
    EXPECT_EQ(FMOD_OK, system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel));
    unsigned length = 0;
    ASSERT_EQ(FMOD_OK, sound->getLength(&length, FMOD_TIMEUNIT_PCM));
    EXPECT_EQ(4000u, length);

    // A failing open hook: the error state, or its result when blocking.
    HookedFile file;
    Hooked = &file;
    file.openResult = FMOD_ERR_FILE_NOTFOUND;
    ASSERT_EQ(FMOD_OK, system->setFileSystem(HookOpen, HookClose, HookRead, HookSeek, nullptr, nullptr, -1));
    FMOD::Sound* missing = nullptr;
    // A non-blocking create returns FMOD_OK even though the hook will fail; the failure appears in
    // the open state, and the hook's own result comes back from playSound.
    ASSERT_EQ(FMOD_OK, system->createSound("missing.wav", FMOD_NONBLOCKING, nullptr, &missing));
    EXPECT_EQ(FMOD_OPENSTATE_ERROR, WaitForOpen(missing));
    EXPECT_EQ(FMOD_ERR_FILE_NOTFOUND, system->playSound(FMOD_CHANNEL_FREE, missing, false, &channel));
    EXPECT_EQ(FMOD_OK, missing->release());
    EXPECT_EQ(FMOD_ERR_FILE_NOTFOUND, system->createSound("missing.wav", 0, nullptr, &missing));

    // The test interface fails one open; a held open released early is dropped.
    ASSERT_EQ(FMOD_OK, FMOD::KitTest::FailNextNonBlockingOpen(system, FMOD_ERR_FORMAT));
    // The same bytes opened without trouble above, so the error can come only from the forced
    // failure.
    FMOD::Sound* failed = FromMemory(wav, FMOD_NONBLOCKING);
    EXPECT_EQ(FMOD_OPENSTATE_ERROR, WaitForOpen(failed));
    ASSERT_EQ(FMOD_OK, FMOD::KitTest::HoldNonBlockingOpens(system, true));
    FMOD::Sound* dropped = FromMemory(wav, FMOD_NONBLOCKING);
    EXPECT_EQ(FMOD_OK, dropped->release());
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, dropped->getOpenState(nullptr, nullptr, nullptr, nullptr));
    // The system closes with an open still held.
    FromMemory(wav, FMOD_NONBLOCKING);
}

// Fills a float sample with the one value its user data points to. length is in bytes, hence the
// division by 4.
FMOD_RESULT FillHalf(FMOD_SOUND* sound, void* data, unsigned int length)
{
    void* userData = nullptr;
    // The callback gets the C handle, which is cast to the C++ class to reach the user data.
    reinterpret_cast<FMOD::Sound*>(sound)->getUserData(&userData);
    float* samples = static_cast<float*>(data);
    for (unsigned i = 0; i < length / 4; ++i)
        samples[i] = *static_cast<float*>(userData);
    return FMOD_OK;
}

TEST_F(StreamTest, NonBlockingUserSampleIsFilledOnTheLoader)
{
    Init();
    float value = 0.5f;
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    // 4000 bytes are 1000 mono float frames, so index 999 below is the last one and proves the
    // fill reached the end.
    exinfo.length = 4000;
    exinfo.numchannels = 1;
    exinfo.defaultfrequency = 48000;
    exinfo.format = FMOD_SOUND_FORMAT_PCMFLOAT;
    exinfo.pcmreadcallback = FillHalf;
    // Points at a local that the callback reads during the open, so the test must wait for the
    // open before value goes out of scope.
    exinfo.userdata = &value;
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(FMOD_OK, system->createSound(nullptr, FMOD_OPENUSER | FMOD_NONBLOCKING, &exinfo, &sound));
    ASSERT_EQ(FMOD_OPENSTATE_READY, WaitForOpen(sound));
    void *p1, *p2;
    unsigned l1, l2;
    ASSERT_EQ(FMOD_OK, sound->lock(0, 4000, &p1, &p2, &l1, &l2));
    EXPECT_EQ(4000u, l1);
    EXPECT_EQ(0.5f, static_cast<float*>(p1)[999]);
    EXPECT_EQ(FMOD_OK, sound->unlock(p1, p2, l1, l2));
}

TEST_F(StreamTest, NonBlockingContainerOpensItsSubSoundsOnTheLoader)
{
    Init();
    // Each sub-sound is 0.2 s, 9600 frames, which covers the 8 blocks (8192 frames) rendered
    // below.
    const std::vector<uint8_t> ogg = WriteOggSines({220.0f, 440.0f, 880.0f}, 48000, 0.2f);
    FMOD::Sound* container = FromMemory(ogg, FMOD_CREATESTREAM | FMOD_NONBLOCKING);
    ASSERT_EQ(FMOD_OPENSTATE_READY, WaitForOpen(container));
    int count = 0;
    ASSERT_EQ(FMOD_OK, container->getNumSubSounds(&count));
    ASSERT_EQ(3, count);
    FMOD::Sound* sub = nullptr;
    ASSERT_EQ(FMOD_OK, container->getSubSound(2, &sub));
    // The sub-sound has an open state of its own, so it is waited for separately even though the
    // container is ready.
    EXPECT_EQ(FMOD_OPENSTATE_READY, WaitForOpen(sub));
    Play(sub);
    const std::vector<float> out = Render(8);
    EXPECT_NEAR(220.0, Crossings(out, 0, 6000, 2), 4.0);  // 880 Hz over 1/8 s
    // The container is released while its sub-sound is still playing, and that must succeed.
    EXPECT_EQ(FMOD_OK, container->release());
}

TEST_F(StreamTest, AiffPlaysLikeTheSameWav)
{
    Init();
    const std::vector<int16_t> values = RampValues(500, 2);
    for (int bits : {16, 24})
    {
        SCOPED_TRACE(bits);
        std::vector<uint8_t> samples;
        for (int16_t v : values)
        {
            // A zero low byte makes the 24-bit sample the 16-bit value times 256, which scales to
            // the same float. The first value, -15000 (0xC568), becomes 00 68 C5 here and C5 68 00
            // in the file.
            if (bits == 24)
                samples.push_back(0);
            samples.push_back((uint8_t)(v & 0xff));
            samples.push_back((uint8_t)((uint16_t)v >> 8));
        }
        FMOD::Sound* sound = FromMemory(WriteAiff(2, 48000, bits, samples), FMOD_CREATESAMPLE);
        ASSERT_NE(nullptr, sound);
        FMOD_SOUND_TYPE type = 0;
        ASSERT_EQ(FMOD_OK, sound->getFormat(&type, nullptr, nullptr, nullptr));
        EXPECT_EQ(FMOD_SOUND_TYPE_AIFF, type);
        float frequency = 0;
        ASSERT_EQ(FMOD_OK, sound->getDefaults(&frequency, nullptr, nullptr, nullptr));
        // Exact, because the file's 80-bit rate holds 48000 without rounding: exponent 15, stored
        // as 16398.
        EXPECT_EQ(48000.0f, frequency);
        Play(sound);
        const std::vector<float> out = Render(1);
        // 500 stereo frames are 1000 interleaved values and fit in the single block rendered.
        for (size_t i = 0; i < 1000; ++i)
            ASSERT_EQ(values[i] / 32768.0f, out[i]) << i;
        EXPECT_EQ(FMOD_OK, sound->release());
    }
    // Demanded as AIFF, WAV bytes are refused; truncated AIFF too.
    const std::vector<uint8_t> wav = WriteWav(1, 48000, 16, Pcm16(RampValues(10, 1)));
    EXPECT_EQ(nullptr, FromMemory(wav, FMOD_CREATESAMPLE, FMOD_ERR_FORMAT, FMOD_SOUND_TYPE_AIFF));
    std::vector<uint8_t> aiff = WriteAiff(1, 48000, 16, Pcm16(RampValues(10, 1)));
    // 30 bytes end inside the COMM chunk, 10 bytes into its 18: the exponent of the rate is there
    // but its mantissa is missing.
    aiff.resize(30);
    EXPECT_EQ(nullptr, FromMemory(aiff, FMOD_CREATESAMPLE, FMOD_ERR_FORMAT));
}

TEST_F(StreamTest, TrackerModuleReportsItsChannelsAndPlays)
{
    Init();
    const std::vector<uint8_t> mod = WriteMod();
    FMOD::Sound* sound = FromMemory(mod, FMOD_CREATESAMPLE);
    ASSERT_NE(nullptr, sound);
    FMOD_SOUND_TYPE type = 0;
    FMOD_SOUND_FORMAT format = 0;
    int channels = 0;
    ASSERT_EQ(FMOD_OK, sound->getFormat(&type, &format, &channels, nullptr));
    EXPECT_EQ(FMOD_SOUND_TYPE_MOD, type);
    EXPECT_EQ(FMOD_SOUND_FORMAT_PCM16, format);
    // The module is mixed to stereo, so this differs from the 4 music channels asked for below.
    EXPECT_EQ(2, channels);
    int music = 0;
    ASSERT_EQ(FMOD_OK, sound->getMusicNumChannels(&music));
    EXPECT_EQ(4, music);
    Play(sound);
    const std::vector<float> out = Render(4);
    // A low threshold that only tells sound from silence; the mix itself is not compared.
    EXPECT_GT(Energy(out, 0, 4096, 2), 1e-4);
    // As a stream too; other sounds have no music channels.
    FMOD::Sound* stream = FromMemory(mod, FMOD_CREATESTREAM, FMOD_OK, FMOD_SOUND_TYPE_MOD);
    ASSERT_EQ(FMOD_OK, stream->getMusicNumChannels(&music));
    EXPECT_EQ(4, music);
    EXPECT_EQ(nullptr, FromMemory(mod, FMOD_CREATESAMPLE, FMOD_ERR_FORMAT, FMOD_SOUND_TYPE_XM));
    FMOD::Sound* wav = FromMemory(WriteWav(1, 48000, 16, Pcm16(RampValues(10, 1))), FMOD_CREATESAMPLE);
    EXPECT_EQ(FMOD_ERR_FORMAT, wav->getMusicNumChannels(&music));
    // music held 4 from the stream, so the refused call must have set it to 0.
    EXPECT_EQ(0, music);
}

TEST_F(StreamTest, MpegAudioDecodesThroughTheHooks)
{
    Init();
    // Needs the lame program on the machine; without it the result is empty and the test is
    // skipped.
    const std::vector<uint8_t> mp3 = EncodeMp3Sine(48000, 1.0f);
    if (mp3.empty())
        GTEST_SKIP() << "lame is not installed";
    HookedFile file;
    Hooked = &file;
    file.bytes = mp3;
    ASSERT_EQ(FMOD_OK, system->setFileSystem(HookOpen, HookClose, HookRead, HookSeek, nullptr, nullptr, -1));
    for (FMOD_MODE mode : {FMOD_CREATESAMPLE, FMOD_CREATESTREAM, FMOD_CREATECOMPRESSEDSAMPLE})
    {
        SCOPED_TRACE(mode);
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(FMOD_OK, system->createSound("tune.mp3", mode | FMOD_ACCURATETIME, nullptr, &sound));
        FMOD_SOUND_TYPE type = 0;
        ASSERT_EQ(FMOD_OK, sound->getFormat(&type, nullptr, nullptr, nullptr));
        EXPECT_EQ(FMOD_SOUND_TYPE_MPEG, type);
        unsigned length = 0;
        ASSERT_EQ(FMOD_OK, sound->getLength(&length, FMOD_TIMEUNIT_PCM));
        // The encoder adds delay and fills up its last frame of 1152 samples, so the length may be
        // off by a few thousand frames.
        EXPECT_NEAR(48000.0, (double)length, 3000.0);
        Play(sound);
        const std::vector<float> out = Render(30);
        EXPECT_NEAR(440.0, Crossings(out, 4096, 24000, 2), 6.0);
        // The encoded sine has amplitude 16384 / 32768 = 0.5, hence 0.125 again.
        const double db = 10.0 * std::log10(Energy(out, 4096, 16384, 2) / 0.125);
        EXPECT_LT(std::fabs(db), 1.0) << db;
        EXPECT_EQ(FMOD_OK, sound->release());
    }
    // MPEG demanded of WAV bytes is refused; cut short it keeps what decodes.
    EXPECT_EQ(nullptr, FromMemory(WriteWav(1, 48000, 16, Pcm16(RampValues(10, 1))), FMOD_CREATESAMPLE, FMOD_ERR_FORMAT,
                                  FMOD_SOUND_TYPE_MPEG));
    std::vector<uint8_t> cut(mp3.begin(), mp3.begin() + (std::ptrdiff_t)(mp3.size() / 3));
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.length = (unsigned)cut.size();
    FMOD::Sound* partial = nullptr;
    // Calls createSound directly because FromMemory expects one definite result, and here either
    // success or a format error is accepted.
    const FMOD_RESULT result = system->createSound(reinterpret_cast<const char*>(cut.data()), FMOD_OPENMEMORY, &exinfo, &partial);
    EXPECT_TRUE(result == FMOD_OK || result == FMOD_ERR_FORMAT) << result;
}
}
