// Audio clips: kit modes and flags from the clip's description, loading and
// unloading on request, channels, the loading-thread path, the stored form
// and the accessors.

#include "Runtime/Audio/Tests/SoundLayerFixture.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Video/MoviePlayback.h"

namespace
{
using soundtest::MessageCapture;

// Takes an audio clip from its description through loading, playing and storing to the legacy and
// movie modes. A clip's fields describe it, m_Sound holds the handle of a loaded sound, and the
// fixture's manager and sounds objects are used where a step goes past the clip itself. ClipFor
// fixes the description by hand, so a test can tell an answer taken from the fields from one taken
// from the sound. Order matters within a test, since load state, legacy data and the movie link
// carry over from one step to the next.
class AudioClipTest : public soundtest::SoundLayerTest
{
protected:
    // The description is set whatever the file holds, so the two may disagree: 2205 frames at
    // 22050 Hz last 0.1 s, while m_Length says 1.0. m_PreloadAudioData stays as NewClip leaves it,
    // and a test that wants loading on request has to clear it.
    AudioClip* ClipFor(const std::string& path)
    {
        AudioClip* clip = NewClip("clip");
        clip->m_Resource = Resource(path);
        clip->m_Channels = 1;
        clip->m_Frequency = 22050;
        clip->m_Length = 1.0f;
        return clip;
    }
};

TEST_F(AudioClipTest, ModeAndFlagsFollowTheClipsDescription)
{
    struct Case
    {
        float length;
        int channels;
        int compression;
        int loadType;
        bool background;
        bool tracker;
        FMOD_MODE mode;
        uint32_t flags;
    };
    // The expected flags are 2 where the compression is 2 and the length is at least 0.5 s, and 0
    // in the other rows. Both background rows have 0x10000 in their mode, and the one tracker row
    // has 0x4000. The 0.49 s row shows that length overrides load type 2: it gets 0x252, where the
    // 0.5 s row gets 0xD2.
    const Case cases[] = {
        {0.49f, 1, 2, 2, false, false, 0x252, 0},
        {10.0f, 4, 2, 1, false, false, 0xD2, 2},
        {1.0f, 3, 0, 1, false, false, 0x252, 0},
        {1.0f, 2, 5, 0, false, false, 0x132, 0},
        {5.0f, 2, 2, 2, true, false, 0x100D2, 2},
        {1.0f, 2, 2, 1, false, true, 0x4252, 2},
        {0.5f, 2, 2, 2, false, false, 0xD2, 2},  // the limit is strictly below 0.5 s
        {1.0f, 6, 0, 1, false, false, 0x252, 0},
        {1.0f, 2, 0, 0, true, false, 0x10152, 0},
    };
    for (const Case& c : cases)
    {
        AudioClip* clip = NewClip("mode");
        clip->m_Length = c.length;
        clip->m_Channels = c.channels;
        clip->m_CompressionFormat = c.compression;
        clip->m_LoadType = c.loadType;
        clip->m_LoadInBackground = c.background;
        clip->m_IsTrackerFormat = c.tracker;
        // The streamed length, channels and load type identify the failing row, because the loop
        // gives every row the same source line.
        EXPECT_EQ(c.mode, clip->CalculateFMODMode()) << c.length << " " << c.channels << " " << c.loadType;
        EXPECT_EQ(c.flags, clip->CalculateFlags()) << c.length << " " << c.channels << " " << c.loadType;
    }

    AudioClip* tracker = NewClip("tracker");
    tracker->m_IsTrackerFormat = true;
    // A tracker clip cannot load in the background, so this request is dropped from the mode and
    // reported instead of being honoured.
    tracker->m_LoadInBackground = true;
    MessageCapture log;
    const FMOD_MODE mode = tracker->CalculateFMODMode();
    EXPECT_EQ(FMOD_ACCURATETIME, mode & FMOD_ACCURATETIME);
    EXPECT_EQ(0u, mode & FMOD_NONBLOCKING);
    EXPECT_EQ(1, log.Count("At present background loading of tracked music files is not supported and will therefore block the system. "
                           "Consider changing the load type of the AudioClip such that it is loaded when the scene is initialized."));
    // The message carries the clip's instance ID, which ties the warning to the object that caused
    // it.
    EXPECT_EQ(tracker->GetInstanceID(), log.Find("At present").instanceID);
}

// For a clip that is not preloaded, loading and unloading return true only when they change
// something. The sequence therefore depends on its order: refused play, load, repeated load, play,
// unload, repeated unload.
TEST_F(AudioClipTest, LoadingAndUnloadingOnRequest)
{
    const std::string path = WriteWav16("a.wav", 1, 22050, 2205);
    AudioClip* clip = ClipFor(path);
    clip->m_PreloadAudioData = false;
    EXPECT_EQ(nullptr, clip->AllocateChannel(true, 0).Get());  // neither preloaded nor loaded
    EXPECT_FALSE(clip->m_Sound.IsValid());
    EXPECT_TRUE(clip->LoadAudioData());
    EXPECT_FALSE(clip->LoadAudioData());
    // The state is already kLoaded with no sounds->Update() in between, so loading on request
    // completes within the call.
    EXPECT_EQ((unsigned)SoundHandle::kLoaded, clip->GetLoadState());
    EXPECT_TRUE(clip->ReadyToPlay());
    SoundChannel channel = clip->AllocateChannel(true, 0);
    ASSERT_NE(nullptr, channel.Get());
    // Both halves start at 1 so that the zeros checked below must have been written by getDelay.
    unsigned hi = 1, lo = 1;
    channel->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo);
    EXPECT_EQ(0u, hi);
    EXPECT_EQ(0u, lo);
    // The 64-bit start time is split into two 32-bit halves for the kit: 0x100000002 is 1 * 2^32 +
    // 2, which gives hi 1 and lo 2.
    SoundChannel later = clip->AllocateChannel(true, 0x100000002ull);
    ASSERT_NE(nullptr, later.Get());
    later->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo);
    EXPECT_EQ(1u, hi);
    EXPECT_EQ(2u, lo);
    EXPECT_TRUE(clip->UnloadAudioData());
    EXPECT_FALSE(clip->m_Sound.IsValid());
    // The SoundChannel outlives the sound it played. After the unload it yields null, so a holder
    // has to check Get() before using it.
    EXPECT_EQ(nullptr, channel.Get());
    EXPECT_FALSE(clip->UnloadAudioData());  // not loaded: silently

    AudioClip* preloaded = ClipFor(path);
    // This clip keeps the preload setting, which takes it out of the on-request path: the load is
    // refused here, and the unload below is refused with a message.
    EXPECT_FALSE(preloaded->LoadAudioData());
    MessageCapture log;
    EXPECT_FALSE(preloaded->UnloadAudioData());
    EXPECT_EQ(1, log.Count("Currently only clips that are not pre-loaded can be unloaded via UnloadAudioData()."));
    EXPECT_EQ(preloaded->GetInstanceID(), log.Find("Currently only").instanceID);
}

// With audio disabled, load and unload report success without doing anything, while queries and
// playback answer with zero, false or null. Callers can thus run their usual sequence without
// treating the disabled state as a failure.
TEST_F(AudioClipTest, DisabledAudioMakesEveryOperationNeutral)
{
    const std::string path = WriteWav16("a.wav", 1, 22050, 2205);
    AudioClip* clip = ClipFor(path);
    clip->m_PreloadAudioData = false;
    manager->m_DisableAudio = true;
    EXPECT_TRUE(clip->LoadAudioData());
    EXPECT_TRUE(clip->UnloadAudioData());
    EXPECT_EQ(0u, clip->GetLoadState());
    EXPECT_FALSE(clip->ReadyToPlay());
    EXPECT_EQ(nullptr, clip->AllocateChannel(false, 0).Get());
    float sample = 0.0f;
    EXPECT_FALSE(clip->GetData(&sample, 1, 0));
    EXPECT_FALSE(clip->LoadSound());
    // The flag belongs to the manager, not the clip, so it is put back before the fixture's
    // teardown. The checks above are EXPECTs, which do not leave the function, so this line is
    // reached even when one fails.
    manager->m_DisableAudio = false;
}

TEST_F(AudioClipTest, ClipReadOnTheLoadingThreadEntersTheManagerLoading)
{
    AudioClip* clip = ClipFor(WriteWav16("a.wav", 1, 22050, 2205));
    // The first half leaves its result in m_PendingSound. AwakeFromLoad then moves it into m_Sound
    // and clears the pending pointer, so the two calls must come in this order.
    clip->AwakeFromLoadThreaded();
    ASSERT_NE(nullptr, clip->m_PendingSound);
    clip->AwakeFromLoad((AwakeFromLoadMode)3);
    EXPECT_EQ(nullptr, clip->m_PendingSound);
    ASSERT_TRUE(clip->m_Sound.IsValid());
    EXPECT_EQ((unsigned)SoundHandle::kLoading, clip->GetLoadState());
    EXPECT_FALSE(clip->ReadyToPlay());
    // Handing the sound over is not enough to play it: the state stays kLoading until this update
    // finds the sound finished.
    sounds->Update();
    EXPECT_EQ((unsigned)SoundHandle::kLoaded, clip->GetLoadState());
    EXPECT_TRUE(clip->ReadyToPlay());
    // The length comes from the opened file. The description would give 1.0 s * 22050 = 22050
    // frames, not 2205.
    EXPECT_EQ(2205, (int)clip->m_Sound->GetLengthPCM());

    // Created on the main thread: the sound is made at once.
    AudioClip* direct = ClipFor(clip->m_Resource.m_Source.c_str());
    direct->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ((unsigned)SoundHandle::kLoaded, direct->GetLoadState());
}

TEST_F(AudioClipTest, StoredFormKeepsEveryFieldInStreamOrder)
{
    AudioClip* clip = NewClip("stored");
    clip->m_LoadType = 2;
    clip->m_Channels = 2;
    clip->m_Frequency = 44100;
    clip->m_BitsPerSample = 16;
    clip->m_Length = 2.5f;
    clip->m_IsTrackerFormat = true;
    clip->m_SubsoundIndex = 3;
    clip->m_PreloadAudioData = false;
    clip->m_LoadInBackground = true;
    clip->m_Legacy3D = true;
    clip->m_Resource.m_Source = "archive:/res/sounds.resource";
    // 2^33 does not fit in 32 bits, so an offset narrowed anywhere on the way would come back as
    // 0.
    clip->m_Resource.m_Offset = 1ull << 33;
    clip->m_Resource.m_Size = 12345;
    clip->m_CompressionFormat = 7;
    dynamic_array<uint8_t> bytes = WriteStreamed(*clip);
    // The stored form ends on a 4-byte boundary, although it contains single-byte bools and a
    // string of arbitrary length.
    EXPECT_EQ(0u, bytes.size() % 4);
    AudioClip* copy = static_cast<AudioClip*>(Produce(AudioClip::GetClassIDStatic()));
    // The reader must consume exactly what was written. A field missing on one side shows up here
    // even if the values happen to match.
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, *copy));
    EXPECT_STREQ("stored", copy->GetName());
    EXPECT_EQ(2, copy->m_LoadType);
    EXPECT_EQ(2, copy->m_Channels);
    EXPECT_EQ(44100, copy->m_Frequency);
    EXPECT_EQ(16, copy->m_BitsPerSample);
    EXPECT_EQ(2.5f, copy->m_Length);
    EXPECT_TRUE(copy->m_IsTrackerFormat);
    EXPECT_EQ(3, copy->m_SubsoundIndex);
    EXPECT_FALSE(copy->m_PreloadAudioData);
    EXPECT_TRUE(copy->m_LoadInBackground);
    EXPECT_TRUE(copy->m_Legacy3D);
    EXPECT_EQ(clip->m_Resource, copy->m_Resource);
    EXPECT_EQ(7, copy->m_CompressionFormat);

    // The round trip would also pass if writer and reader shared a wrong order, so the field names
    // are checked separately. The walk covers the root's direct children, and m_Resource therefore
    // counts as one entry.
    TypeTree tree;
    GenerateTypeTree(*clip, &tree);
    std::vector<std::string> names;
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
        names.push_back(field.Name());
    EXPECT_EQ((std::vector<std::string>{"m_Name", "m_LoadType", "m_Channels", "m_Frequency", "m_BitsPerSample", "m_Length", "m_IsTrackerFormat",
                                        "m_SubsoundIndex", "m_PreloadAudioData", "m_LoadInBackground", "m_Legacy3D", "m_Resource",
                                        "m_CompressionFormat"}),
              names);
}

TEST_F(AudioClipTest, AccessorsReadTheDescriptionOrTheSound)
{
    // 11025 frames at 22050 Hz last 0.5 s, so file and description agree here, and GetLength gives
    // the same time as 500 ms.
    AudioClip* clip = ClipFor(WriteWav16("a.wav", 2, 22050, 11025));
    clip->m_Channels = 2;
    clip->m_BitsPerSample = 16;
    clip->m_Length = 0.5f;
    EXPECT_EQ(0.5f, clip->GetLengthSec());
    EXPECT_EQ(500, clip->GetLength());
    EXPECT_EQ(11025, clip->GetSampleCount());
    EXPECT_EQ(2, clip->GetChannelCount());
    EXPECT_EQ(22050, clip->GetFrequency());
    // From the description the bit rate leaves out the channel count: 16 * 22050 = 352800 for this
    // stereo clip. In legacy mode below it is included, giving 705600.
    EXPECT_EQ(16 * 22050, clip->GetBitRate());
    EXPECT_EQ(0, clip->GetSoundSize());
    // The sound has to be loaded before legacy mode is enabled, because the legacy answers below
    // are read from it.
    clip->LoadSound();
    EXPECT_GT(clip->GetSoundSize(), (int)sizeof(SoundHandle::Instance));
    EXPECT_EQ(0, clip->GetMusicChannelCount());

    // Legacy clips ask the sound.
    clip->EnableLegacyMode();
    // With both fields zeroed, the 2 channels and 22050 Hz below can only come from the sound.
    clip->m_Channels = 0;
    clip->m_Frequency = 0;
    EXPECT_EQ(2, clip->GetChannelCount());
    EXPECT_EQ(22050, clip->GetFrequency());
    EXPECT_EQ(11025, clip->GetSampleCount());
    EXPECT_EQ(500, clip->GetLength());
    EXPECT_EQ(2 * 16 * 22050, clip->GetBitRate());
    EXPECT_EQ(nullptr, clip->GetMovie());
    EXPECT_EQ(FMOD_OPENSTATE_CONNECTING, clip->GetLegacyData()->m_OpenState);
    EXPECT_TRUE(clip->ReadyToPlay());  // neither a download nor a movie

    // A successful SetData registers the clip as modified. One frame of this
    // stereo clip is two samples.
    const float frame[2] = {0.25f, -0.5f};
    EXPECT_TRUE(clip->SetData(frame, 1, 0));
    // The list links nodes that live inside the clips, so the first entry is compared by address
    // with this clip's own node.
    EXPECT_EQ(&clip->m_ModifiedClipNode, &*sounds->m_ModifiedClips.begin());
    float back[2] = {0.0f, 0.0f};
    EXPECT_TRUE(clip->GetData(back, 1, 0));
    // Both sample values are exact in binary, which lets the round trip be compared for equality.
    EXPECT_EQ(0.25f, back[0]);
    EXPECT_EQ(-0.5f, back[1]);
}

TEST_F(AudioClipTest, MovieClipsQueueTheMoviesAudioForTheKit)
{
    MoviePlayback movie;
    movie.m_VorbisActive = true;
    movie.m_VorbisInfo.rate = 44100;
    movie.m_VorbisInfo.channels = 2;
    AudioClip* clip = NewClip("movie");

    // The queue of a clip that is not a legacy clip is refused with its signature.
    {
        MessageCapture log;
        uint8_t byte = 0;
        EXPECT_FALSE(clip->QueueAudioData(&byte, 1));
        void* to = &byte;
        EXPECT_FALSE(clip->GetQueuedAudioData(&to, 1));
        clip->ClearQueue();
        EXPECT_EQ(1, log.Count("Trying to call bool AudioClip::QueueAudioData(void *, unsigned int) on non-legacy AudioClip!"));
        EXPECT_EQ(1, log.Count("Trying to call bool AudioClip::GetQueuedAudioData(void **, unsigned int) on non-legacy AudioClip!"));
        EXPECT_EQ(1, log.Count("Trying to call void AudioClip::ClearQueue() on non-legacy AudioClip!"));
    }

    // The movie gives the clip its format; the clip waits for its sound.
    clip->SetMoviePlayback(&movie);
    // The link has two sides, and the test sets the movie's pointer back to the clip itself.
    movie.m_AudioClip = clip;
    EXPECT_EQ(&movie, clip->GetMoviePlayback());
    EXPECT_EQ(2, clip->m_Channels);
    EXPECT_EQ(44100, clip->m_Frequency);
    EXPECT_EQ(16, clip->m_BitsPerSample);
    EXPECT_EQ(FMOD_SOUND_FORMAT_PCM16, clip->GetLegacyData()->m_Format);
    EXPECT_EQ(FMOD_SOUND_TYPE_RAW, clip->GetLegacyData()->m_Type);
    EXPECT_TRUE(clip->GetLegacyData()->m_ExternalStream);

    // The queue holds less than 64 KiB: three 16 KiB blocks fit, the fourth
    // waits; reads take exactly what is asked from the front or nothing.
    std::vector<uint8_t> block(16384);
    for (int i = 0; i < 3; ++i)
    {
        // Each block has its own fill value, 1 to 3, so the bytes read later reveal which block
        // they came from.
        std::fill(block.begin(), block.end(), (uint8_t)(i + 1));
        EXPECT_TRUE(clip->QueueAudioData(block.data(), (unsigned)block.size()));
    }
    // Three blocks make 49152 bytes. A fourth would reach 65536, which is no longer below the
    // limit, so it is refused whole and the size stays put.
    EXPECT_FALSE(clip->QueueAudioData(block.data(), (unsigned)block.size()));
    EXPECT_EQ(3u * 16384u, clip->GetLegacyData()->m_AudioQueue.size());
    std::vector<uint8_t> out(16384 + 1);
    void* to = out.data();
    // Reading one byte more than a block crosses a boundary: out[0] comes from the first block and
    // out[16384] from the second, leaving 49152 - 16385 = 32767 bytes.
    ASSERT_TRUE(clip->GetQueuedAudioData(&to, 16384 + 1));
    EXPECT_EQ(1, out[0]);
    EXPECT_EQ(2, out[16384]);
    EXPECT_EQ(2u * 16384u - 1u, clip->GetLegacyData()->m_AudioQueue.size());
    std::vector<uint8_t> tooMuch(2 * 16384, 0xEE);
    // The read takes the address of the pointer, so it is aimed at the new buffer again. The
    // request for 32768 bytes is one more than the queue holds.
    to = tooMuch.data();
    EXPECT_FALSE(clip->GetQueuedAudioData(&to, 2 * 16384));
    EXPECT_EQ(0xEE, tooMuch[0]);  // nothing copied

    // The kit pulls the queue through the sound the manager makes for the movie.
    SoundHandle::Instance* instance = manager->CreateFMODSoundFromMovie(clip);
    ASSERT_NE(nullptr, instance);
    FMOD_MODE mode = 0;
    instance->m_FSB->getMode(&mode);
    EXPECT_EQ(FMOD_CREATESTREAM | FMOD_OPENUSER, mode & (FMOD_CREATESTREAM | FMOD_OPENUSER));
    // The callback has the kit's C signature, so the C++ sound pointer is passed as the matching C
    // handle.
    FMOD_SOUND* kitSound = reinterpret_cast<FMOD_SOUND*>(instance->m_FSB);
    uint8_t pulled[4] = {};
    EXPECT_EQ(FMOD_OK, AudioClip::moviepcmread(kitSound, pulled, 4));
    EXPECT_EQ(2, pulled[0]);
    clip->ClearQueue();
    // An empty queue makes the callback report that no data is ready yet, rather than an end or a
    // missing file.
    EXPECT_EQ(FMOD_ERR_NOTREADY, AudioClip::moviepcmread(kitSound, pulled, 4));
    // The bare instance is given up through a handle. This comes after the last use of kitSound,
    // which points into that instance.
    SoundHandle handle = sounds->GetHandleFromFMODSound(instance, 0, clip);
    handle.Release();
    EXPECT_EQ(FMOD_ERR_FILE_NOTFOUND, AudioClip::moviepcmread(nullptr, pulled, 4));

    // A clip without a movie gets no movie sound; the movie going away and the
    // clip's clean-up each drop their side of the link.
    AudioClip* plain = NewClip("plain");
    EXPECT_EQ(nullptr, manager->CreateFMODSoundFromMovie(plain));
    {
        // The inner scope ends this movie's life while the clip still refers to it, and its
        // destruction has to clear the clip's pointer.
        MoviePlayback shortLived;
        clip->SetMoviePlayback(&shortLived);
        shortLived.m_AudioClip = clip;
    }
    EXPECT_EQ(nullptr, clip->GetMoviePlayback());
    clip->SetMoviePlayback(&movie);
    clip->MainThreadCleanup();
    EXPECT_EQ(nullptr, movie.m_AudioClip);
}
}
