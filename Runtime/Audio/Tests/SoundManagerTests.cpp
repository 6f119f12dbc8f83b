// The sound manager: opening, sharing, sub-sounds, one instance per channel,
// pending channels, loop points, release and disposal, the exit-play-mode
// clips, the watchdog and the main-thread check.

#include "Platform/FMOD/Tests/OggWriter.h"
#include "Runtime/Audio/AudioErrors.h"
#include "Runtime/Audio/Tests/SoundLayerFixture.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"

#include <cstdio>
#include <thread>

namespace
{
using soundtest::MessageCapture;
typedef SoundHandle::Instance Instance;

// Adds nothing to the fixture; it names the suite and is the base of the watchdog tests below.
class SoundManagerTest : public soundtest::SoundLayerTest
{
};

TEST_F(SoundManagerTest, OpensWavFilesAndReportsUnreadableOnes)
{
    // 11025 frames at 22050 Hz are half a second, hence the 500 ms below.
    const std::string wav = WriteWav16("a.wav", 1, 22050, 11025);
    SoundHandle handle = Open(wav);
    ASSERT_TRUE(handle.IsValid());
    EXPECT_EQ((unsigned)SoundHandle::kLoaded, handle->GetLoadState());
    EXPECT_EQ(11025u, handle->GetLengthPCM());
    EXPECT_FLOAT_EQ(500.0f, handle->GetLengthMS());
    EXPECT_EQ(1, handle->GetNumChannels());
    EXPECT_EQ(16, handle->GetBitsPerSample());
    EXPECT_FLOAT_EQ(22050.0f, handle->GetFrequency());

    // 200 letters match no sound format, so the open fails on the content and not on a missing
    // file.
    const std::string text = WriteFile("notes.txt", std::vector<uint8_t>(200, 'x'));
    MessageCapture log;
    SoundHandle none = Open(text);
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(1, log.Count("Error: Cannot create FMOD::Sound instance for resource " + text + ", (Unsupported file or audio format. )"));
    // The total is checked as well as the text, so the failure must be reported in a single
    // message.
    EXPECT_EQ(1u, log.messages.size());

    // Without a system the function returns an error code instead of using the null pointer.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, LoadFMODSound(nullptr, wav.c_str(), 0, nullptr, 0, 0, nullptr));
}

TEST_F(SoundManagerTest, AResourceThatEndsPastItsFileIsRefusedNamingTheFile)
{
    // Two clips' sounds in one resource file, as a scene's resource file
    // holds them, then the file cut to half: the second clip's bytes are
    // gone, the first's cut short.
    const std::vector<uint8_t> first = kittest::WriteWav(1, 22050, 16, kittest::Pcm16(kittest::RampValues(300, 1)));
    const std::vector<uint8_t> second = kittest::WriteWav(1, 22050, 16, kittest::Pcm16(kittest::RampValues(100, 1)));
    std::vector<uint8_t> both = first;
    both.insert(both.end(), second.begin(), second.end());
    // The sounds hold 600 and 200 bytes of samples, each behind a header of h bytes. Half of the
    // sum is 400 + h, which is 200 bytes short of the first sound's end at 600 + h, where the
    // second one would begin.
    both.resize(both.size() / 2);
    const std::string path = WriteFile("sharedassets7.resource", both);
    const std::string refusal = "Error: Cannot create FMOD::Sound instance for resource " + path +
                                ", (End of file unexpectedly reached while trying to read essential data (truncated data?). )";
    // The same cut resource is tried in each way of opening, because the outcome must not depend
    // on the mode.
    const struct
    {
        const char* what;
        StreamedResource resource;
        FMOD_MODE mode;
    } cases[] = {
        {"cut short, decoded at once", Resource(path, 0, first.size()), FMOD_CREATESAMPLE},
        {"cut short, streamed", Resource(path, 0, first.size()), FMOD_CREATESTREAM},
        {"cut short, opened in the background", Resource(path, 0, first.size()), FMOD_CREATESAMPLE | FMOD_NONBLOCKING},
        {"gone", Resource(path, first.size(), second.size()), FMOD_CREATESAMPLE},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        MessageCapture log;
        // Even the background open is refused right here with an invalid handle; the caller does
        // not get a loading instance that fails later. GetHandle is called directly because Open
        // would take the whole file as the resource.
        EXPECT_FALSE(sounds->GetHandle(c.resource, -1, c.mode, 0, nullptr, false).IsValid());
        EXPECT_EQ(1, log.Count(refusal));
        EXPECT_EQ(1u, log.messages.size());
    }

    // A resource that ends at the file's end is whole.
    const std::string whole = WriteFile("sharedassets8.resource", first);
    MessageCapture log;
    // Offset plus size equals the file's length exactly, the largest range that is still accepted.
    SoundHandle handle = sounds->GetHandle(Resource(whole, 0, first.size()), -1, FMOD_CREATESAMPLE, 0, nullptr, false);
    ASSERT_TRUE(handle.IsValid());
    EXPECT_EQ(300u, handle->GetLengthPCM());
    EXPECT_EQ(0u, log.messages.size());
}

TEST_F(SoundManagerTest, AResourceWhoseFileIsGoneIsRefusedNamingTheFile)
{
    // A scene's resource file as the clips read it, then deleted: each clip
    // is refused with the open's line naming the file, in every way a clip
    // opens.
    const std::vector<uint8_t> first = kittest::WriteWav(1, 22050, 16, kittest::Pcm16(kittest::RampValues(300, 1)));
    const std::string path = WriteFile("sharedassets7.resource", first);
    // The file has to exist once and then go. Later the size is passed explicitly, so Resource
    // does not need to open the missing file to measure it.
    ASSERT_EQ(0, std::remove(path.c_str()));
    const std::string refusal = "Error: Cannot create FMOD::Sound instance for resource " + path + ", (File not found. )";
    const FMOD_MODE modes[] = {FMOD_CREATESAMPLE, FMOD_CREATESTREAM, FMOD_CREATESAMPLE | FMOD_NONBLOCKING};
    for (const FMOD_MODE mode : modes)
    {
        SCOPED_TRACE(mode);
        MessageCapture log;
        // As with the cut file, the refusal comes at once in all three modes, with one message per
        // attempt.
        EXPECT_FALSE(sounds->GetHandle(Resource(path, 0, first.size()), -1, mode, 0, nullptr, false).IsValid());
        EXPECT_EQ(1, log.Count(refusal));
        EXPECT_EQ(1u, log.messages.size());
    }
}

TEST_F(SoundManagerTest, ShareableInstancesServeTheSameResourceOnly)
{
    const std::vector<uint8_t> first = kittest::WriteWav(1, 22050, 16, kittest::Pcm16(kittest::RampValues(100, 1)));
    std::vector<uint8_t> both = first;
    const std::vector<uint8_t> second = kittest::WriteWav(1, 22050, 16, kittest::Pcm16(kittest::RampValues(200, 1)));
    both.insert(both.end(), second.begin(), second.end());
    const std::string path = WriteFile("two.bin", both);
    const StreamedResource a = Resource(path, 0, first.size());
    // The second sound starts where the first one ends, so both resources have the same path and
    // differ in offset and size.
    const StreamedResource b = Resource(path, first.size(), second.size());

    // Without the shareable flag every request opens its own instance.
    SoundHandle plain1 = sounds->GetHandle(a, -1, FMOD_CREATESAMPLE, 0, nullptr, false);
    SoundHandle plain2 = sounds->GetHandle(a, -1, FMOD_CREATESAMPLE, 0, nullptr, false);
    ASSERT_TRUE(plain1.IsValid());
    EXPECT_NE(plain1.GetInstance(), plain2.GetInstance());

    SoundHandle shared1 = sounds->GetHandle(a, -1, FMOD_CREATESAMPLE, SoundHandle::kShareable, nullptr, false);
    SoundHandle shared2 = sounds->GetHandle(a, -1, FMOD_CREATESAMPLE, SoundHandle::kShareable, nullptr, false);
    ASSERT_TRUE(shared1.IsValid());
    // An instance opened without the flag is not handed out to a shareable request, although
    // resource and mode are the same.
    EXPECT_NE(plain1.GetInstance(), shared1.GetInstance());
    EXPECT_EQ(shared1.GetInstance(), shared2.GetInstance());
    SoundHandle otherOffset = sounds->GetHandle(b, -1, FMOD_CREATESAMPLE, SoundHandle::kShareable, nullptr, false);
    ASSERT_TRUE(otherOffset.IsValid());
    EXPECT_NE(shared1.GetInstance(), otherOffset.GetInstance());
    // 200 frames prove that the handle reads the second sound and not the 100-frame one at the
    // start of the file.
    EXPECT_EQ(200u, otherOffset->GetLengthPCM());
    // The open mode is part of the match too: a looping request must not receive the instance
    // opened without looping.
    SoundHandle otherMode = sounds->GetHandle(a, -1, FMOD_CREATESAMPLE | FMOD_LOOP_NORMAL, SoundHandle::kShareable, nullptr, false);
    EXPECT_NE(shared1.GetInstance(), otherMode.GetInstance());
}

TEST_F(SoundManagerTest, ChainedOggSelectsItsSubSound)
{
    // Three chained streams become a container with three sub-sounds, numbered from 0.
    const std::string path = WriteFile("chain.ogg", kittest::WriteOggSines({440.0f, 880.0f, 1320.0f}, 48000, 0.2f));
    SoundHandle handle = Open(path, FMOD_CREATESAMPLE, 0, nullptr, 1);
    ASSERT_TRUE(handle.IsValid());
    Instance* instance = handle.GetInstance();
    // With a sub-sound chosen, m_FSB keeps the container and m_Sound points to the sub-sound that
    // is played.
    ASSERT_NE(nullptr, instance->m_FSB);
    FMOD::Sound* second = nullptr;
    ASSERT_EQ(FMOD_OK, instance->m_FSB->getSubSound(1, &second));
    EXPECT_EQ(second, instance->m_Sound);
    SoundChannel channel = handle.CreateChannel(false);
    ASSERT_NE(nullptr, channel.Get());
    FMOD::Sound* playing = nullptr;
    ASSERT_EQ(FMOD_OK, channel->getCurrentSound(&playing));
    EXPECT_EQ(second, playing);
    channel->Stop();

    // Index 5 does not exist among the three. The open still succeeds, but falls back to the
    // container: m_Sound holds it and m_FSB stays null.
    SoundHandle outside = Open(path, FMOD_CREATESAMPLE, 0, nullptr, 5);
    ASSERT_TRUE(outside.IsValid());
    EXPECT_EQ(nullptr, outside.GetInstance()->m_FSB);
    int subSounds = 0;
    ASSERT_EQ(FMOD_OK, outside.GetInstance()->m_Sound->getNumSubSounds(&subSounds));
    EXPECT_EQ(3, subSounds);  // the container itself

    // In the background: held in state 1, then the sub-sound, then loaded
    // with the sub-sound's user data set.
    FMOD::KitTest::HoldNonBlockingOpens(system, true);
    SoundHandle background = Open(path, FMOD_CREATESAMPLE | FMOD_NONBLOCKING, 0, nullptr, 1);
    ASSERT_TRUE(background.IsValid());
    // An update during the hold must leave the instance loading, neither failed nor finished.
    sounds->Update();
    EXPECT_EQ((unsigned)SoundHandle::kLoading, background->GetLoadState());
    FMOD::KitTest::HoldNonBlockingOpens(system, false);
    ASSERT_TRUE(UpdateUntil([&] { return background->GetLoadState() == SoundHandle::kLoaded; }));
    Instance* loaded = background.GetInstance();
    ASSERT_NE(nullptr, loaded->m_FSB);
    EXPECT_NE(loaded->m_FSB, loaded->m_Sound);
    void* userData = nullptr;
    ASSERT_EQ(FMOD_OK, loaded->m_Sound->getUserData(&userData));
    // The user data is the address of the instance's own m_UserData field, so it has to be set on
    // the sub-sound, the sound that plays, and not just on the container.
    EXPECT_EQ(&loaded->m_UserData, userData);
}

TEST_F(SoundManagerTest, OneInstancePerChannelOpensASiblingForASecondChannel)
{
    const std::string path = WriteWav16("stream.wav", 1, 22050, 22050);
    // An FMOD stream can play on one channel at a time, so each further channel needs an instance
    // with a stream of its own.
    SoundHandle handle = Open(path, FMOD_CREATESTREAM, SoundHandle::kOneInstancePerChannel);
    Instance* first = handle.GetInstance();
    ASSERT_NE(nullptr, first);
    SoundChannel a = handle.CreateChannel(false);
    // The first instance is already taken by a, so this call opens a sibling and moves the handle
    // on to it. That is why GetInstance below returns another pointer than before.
    SoundChannel b = handle.CreateChannel(false);
    ASSERT_NE(nullptr, a.Get());
    ASSERT_NE(nullptr, b.Get());
    Instance* second = handle.GetInstance();
    EXPECT_NE(first, second);
    // Siblings form a ring. With two of them, each one's next is the other.
    EXPECT_EQ(second, first->m_NextSibling);
    EXPECT_EQ(first, second->m_NextSibling);
    EXPECT_EQ(first->m_Resource, second->m_Resource);
    bool playingA = false, playingB = false;
    ASSERT_EQ(FMOD_OK, a->isPlaying(&playingA));
    ASSERT_EQ(FMOD_OK, b->isPlaying(&playingB));
    EXPECT_TRUE(playingA);
    EXPECT_TRUE(playingB);

    // DynamicUnload disposes the whole ring.
    SoundChannel c = handle.CreateChannel(false);
    Instance* third = handle.GetInstance();
    ASSERT_NE(third, second);
    // Any member will do as the argument. Here it is the oldest one, while the handle has moved on
    // to the third.
    sounds->DynamicUnload(first);
    // Disposal sets the flag, ends the channels and cuts the handle at once, but the objects stay
    // readable until the next Update destroys them. The flags must therefore be checked before
    // that call.
    EXPECT_TRUE(first->m_Disposed);
    EXPECT_TRUE(second->m_Disposed);
    EXPECT_TRUE(third->m_Disposed);
    EXPECT_EQ(nullptr, a.Get());
    EXPECT_EQ(nullptr, c.Get());
    EXPECT_FALSE(handle.IsValid());
    sounds->Update();
    EXPECT_TRUE(sounds->m_Disposed.empty());
}

TEST_F(SoundManagerTest, PendingChannelStartsWithItsBuffersWhenTheLoadCompletes)
{
    FMOD::KitTest::HoldNonBlockingOpens(system, true);
    SoundHandle handle = Open(WriteWav16("held.wav", 1, 22050, 22050), FMOD_CREATESAMPLE | FMOD_NONBLOCKING);
    ASSERT_TRUE(handle.IsValid());
    // The sound is still opening, so the channel exists without an FMOD channel and stores its
    // settings until it can start.
    SoundChannel channel = handle.CreateChannel(true);
    ASSERT_NE(nullptr, channel.Get());
    EXPECT_EQ(nullptr, channel->GetFMODChannel());
    channel->setPriority(7);
    channel->SetLoop(true);
    // Recording has to be on before the hold is released, or the calls made at the start would be
    // missed.
    FMOD::KitTest::LogChannelCalls(true);
    FMOD::KitTest::HoldNonBlockingOpens(system, false);
    ASSERT_TRUE(UpdateUntil([&] { return channel.Get() && channel->GetFMODChannel(); }));
    FMOD::Channel* kit = channel->GetFMODChannel();
    const std::vector<std::string> calls = Calls(kit);
    // The priority set while waiting is passed on exactly once.
    EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "setPriority(7)"));
    // 2 is FMOD_LOOP_NORMAL, which comes from SetLoop(true) above.
    EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "setMode(2)"));
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ("setVolume(1)", calls[calls.size() - 2]);
    // The volume and then the pause state must be the last two calls, after the other settings.
    // The 1 comes from the true passed to CreateChannel.
    EXPECT_EQ("setPaused(1)", calls.back());
    // A started channel must have left the pending list, or a later update would meet it there
    // again.
    EXPECT_TRUE(channel->m_PendingNode.GetNext() == nullptr);
    channel->Stop();
}

TEST_F(SoundManagerTest, InstanceWhosePendingChannelsAllStoppedIsDisposedAndDestroyed)
{
    FMOD::KitTest::HoldNonBlockingOpens(system, true);
    SoundHandle handle = Open(WriteWav16("held.wav", 1, 22050, 2205), FMOD_CREATESAMPLE | FMOD_NONBLOCKING);
    ASSERT_TRUE(handle.IsValid());
    // While a sound is opening it is held in m_FSB. The pointer is kept because the instance is
    // gone by the time it is checked.
    FMOD::Sound* kitSound = handle.GetInstance()->m_FSB;
    SoundChannel channel = handle.CreateChannel(false);
    // Stopping the only waiting channel leaves the instance without a use once the load completes.
    // It is then disposed even though a handle still points to it, and the handle becomes invalid.
    channel->Stop();
    FMOD::KitTest::HoldNonBlockingOpens(system, false);
    ASSERT_TRUE(UpdateUntil([&] { return !handle.IsValid(); }));
    EXPECT_EQ(nullptr, channel.Get());
    FMOD_OPENSTATE state;
    // FMOD answers a call on a released sound with this error, which shows that the sound itself
    // was destroyed and not just unlinked.
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, kitSound->getOpenState(&state, nullptr, nullptr, nullptr));
}

TEST_F(SoundManagerTest, AacClipsGetLoopPointsPastThePriming)
{
    // The clip's settings and the loop points they should lead to, in frames.
    struct Case
    {
        int compression;
        int32_t frequency;
        float length;
        unsigned start, end;
    };
    // 80000 frames leave room for the largest expected loop end, 74112.
    const std::string path = WriteWav16("long.wav", 1, 48000, 80000);
    FMOD::Sound* reference = nullptr;
    // Opened directly through FMOD, past the sound manager, to learn which loop points a sound has
    // when nobody changes them.
    ASSERT_EQ(FMOD_OK, system->createSound(path.c_str(), FMOD_CREATESAMPLE, nullptr, &reference));
    unsigned defaultStart = 0, defaultEnd = 0;
    ASSERT_EQ(FMOD_OK, reference->getLoopPoints(&defaultStart, FMOD_TIMEUNIT_PCM, &defaultEnd, FMOD_TIMEUNIT_PCM));
    // For format 7 the loop starts at frame 2112 and lasts length * frequency: 2112 + 1.5 * 48000
    // = 74112, and 2112 + 0.26 * 22050 = 2112 + 5733 = 7845. Format 2 keeps the defaults.
    const Case cases[] = {{7, 48000, 1.5f, 2112, 74112}, {7, 22050, 0.26f, 2112, 7845}, {2, 48000, 1.5f, defaultStart, defaultEnd}};
    for (const Case& c : cases)
    {
        AudioClip* clip = NewClip("aac");
        clip->m_CompressionFormat = c.compression;
        clip->m_Frequency = c.frequency;
        clip->m_Length = c.length;
        // The file is the same 48000 Hz WAV in each case, so the differing results come from the
        // clip's fields and not from the sound data.
        SoundHandle handle = Open(path, FMOD_CREATESAMPLE, 0, clip);
        ASSERT_TRUE(handle.IsValid());
        unsigned start = 0, end = 0;
        ASSERT_EQ(FMOD_OK, handle.GetInstance()->m_Sound->getLoopPoints(&start, FMOD_TIMEUNIT_PCM, &end, FMOD_TIMEUNIT_PCM));
        EXPECT_EQ(c.start, start) << c.frequency;
        EXPECT_EQ(c.end, end) << c.frequency;
    }
}

TEST_F(SoundManagerTest, ReleasingTheLastHandleDisposesLoadedInstancesOnly)
{
    SoundHandle handle = Open(WriteWav16("a.wav", 1, 22050, 2205));
    Instance* instance = handle.GetInstance();
    // Saved beforehand, since the handle no longer leads to the sound after its release.
    FMOD::Sound* kitSound = instance->m_Sound;
    handle.Release();
    // The last release marks the instance at once, but the FMOD sound lives until the next Update.
    EXPECT_TRUE(instance->m_Disposed);
    sounds->Update();
    unsigned length = 0;
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, kitSound->getLength(&length, FMOD_TIMEUNIT_PCM));

    FMOD::KitTest::HoldNonBlockingOpens(system, true);
    SoundHandle opening = Open(WriteWav16("b.wav", 1, 22050, 2205), FMOD_CREATESAMPLE | FMOD_NONBLOCKING);
    Instance* held = opening.GetInstance();
    opening.Release();
    // An instance that is still opening is not disposed by the release. TearDown lifts the hold
    // that this test leaves set.
    EXPECT_FALSE(held->m_Disposed);
}

TEST_F(SoundManagerTest, DisposedAndFailedInstancesGiveNoChannels)
{
    SoundHandle handle = Open(WriteWav16("a.wav", 1, 22050, 2205));
    // No Update follows, so the instance is disposed but not yet destroyed when a channel is asked
    // for.
    sounds->DisposeSound(handle.GetInstance());
    {
        MessageCapture log;
        EXPECT_EQ(nullptr, handle.CreateChannel(false).Get());
        EXPECT_EQ(1, log.Count("Error: Trying to play disposed sound!\n"));
    }

    // Must be set before the open it is meant for. The handle is still valid at first, as a
    // background open reports its failure later.
    ASSERT_EQ(FMOD_OK, FMOD::KitTest::FailNextNonBlockingOpen(system, FMOD_ERR_FILE_BAD));
    SoundHandle failing = Open(WriteWav16("b.wav", 1, 22050, 2205), FMOD_CREATESAMPLE | FMOD_NONBLOCKING);
    ASSERT_TRUE(failing.IsValid());
    Instance* instance = failing.GetInstance();
    for (int i = 0; i < 20000 && instance->m_LoadState != SoundHandle::kFailed; ++i)
    {
        // Polls the instance itself instead of calling the manager's Update, so the manager gets
        // no chance to act on the failed instance before the test has looked at it.
        instance->UpdateLoadState();
        Thread::Sleep(0.0005);
    }
    ASSERT_EQ((unsigned)SoundHandle::kFailed, instance->m_LoadState);
    MessageCapture log;
    EXPECT_EQ(nullptr, failing.CreateChannel(false).Get());
    // Unlike the disposed sound above, a failed one gives no channel without logging anything.
    EXPECT_TRUE(log.messages.empty());
}

TEST_F(SoundManagerTest, DisposeStopsChannelsAndCutsHandles)
{
    SoundHandle handle = Open(WriteWav16("a.wav", 1, 22050, 22050));
    // The copy refers to the same instance, so the disposal has to invalidate both handles, not
    // just the one it was reached through.
    SoundHandle other = handle;
    SoundChannel channel = handle.CreateChannel(false);
    ASSERT_NE(nullptr, channel.Get());
    Instance* instance = handle.GetInstance();
    instance->Dispose();
    EXPECT_EQ(nullptr, channel.Get());
    EXPECT_FALSE(handle.IsValid());
    EXPECT_FALSE(other.IsValid());
    // A disposed instance must be out of any sibling ring. Its next pointer leads back to itself,
    // which is a ring of one.
    EXPECT_EQ(instance, instance->m_NextSibling);
    EXPECT_TRUE(instance->m_Disposed);
}

TEST_F(SoundManagerTest, InstanceDisposedWhileOpeningIsDestroyedOnceFinal)
{
    FMOD::KitTest::HoldNonBlockingOpens(system, true);
    SoundHandle handle = Open(WriteWav16("a.wav", 1, 22050, 2205), FMOD_CREATESAMPLE | FMOD_NONBLOCKING);
    Instance* instance = handle.GetInstance();
    FMOD::Sound* kitSound = instance->m_FSB;
    sounds->DisposeSound(instance);
    sounds->Update();
    FMOD_OPENSTATE state;
    // The update must leave the sound alone while its open is still running. The instance stays on
    // the disposed list and is tried again by later updates.
    EXPECT_EQ(FMOD_OK, kitSound->getOpenState(&state, nullptr, nullptr, nullptr));
    EXPECT_FALSE(sounds->m_Disposed.empty());
    FMOD::KitTest::HoldNonBlockingOpens(system, false);
    ASSERT_TRUE(UpdateUntil([&] { return sounds->m_Disposed.empty(); }));
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, kitSound->getOpenState(&state, nullptr, nullptr, nullptr));
}

TEST_F(SoundManagerTest, DeferredOrFailedStartsAreRetriedByTheUpdate)
{
    SoundHandle handle = Open(WriteWav16("a.wav", 1, 22050, 22050));
    // Applies to the next start only, so the retry below can succeed.
    ASSERT_EQ(FMOD_OK, FMOD::KitTest::ForceNextPlaySound(system, FMOD_ERR_NOTREADY));
    SoundChannel channel;
    {
        MessageCapture log;
        channel = handle.CreateChannel(false);
        EXPECT_EQ(1, log.Count("Streaming system overload -- deferring playback. FMOD Error: "));
    }
    // A start that is not ready still returns a channel. It has no FMOD channel yet, and the next
    // Update starts it.
    ASSERT_NE(nullptr, channel.Get());
    EXPECT_EQ(nullptr, channel->GetFMODChannel());
    sounds->Update();
    ASSERT_NE(nullptr, channel.Get());
    EXPECT_NE(nullptr, channel->GetFMODChannel());

    // Out of channels: reported once, no channel.
    ASSERT_EQ(FMOD_OK, FMOD::KitTest::ForceNextPlaySound(system, FMOD_ERR_CHANNEL_ALLOC));
    MessageCapture log;
    EXPECT_EQ(nullptr, handle.CreateChannel(false).Get());
    EXPECT_EQ(1, log.Count("Ran out of virtual channels. Sound will not be played."));
    channel->Stop();
}

TEST_F(SoundManagerTest, ExitPlayModeUnloadsOnDemandClipsAndReloadsTheOthers)
{
    const std::string path = WriteWav16("a.wav", 1, 22050, 2205);
    AudioClip* a = NewClip("A");
    a->m_Resource = Resource(path);
    // With preloading off, the load below counts as one made on request, which decides that
    // leaving play mode unloads this clip.
    a->m_PreloadAudioData = false;
    ASSERT_TRUE(a->LoadAudioData());
    ASSERT_TRUE(a->m_Sound.IsValid());
    AudioClip* b = NewClip("B");
    // The sound is set directly and the clip gets no resource, so Reload has nothing on disk to
    // load from and the sound remains valid below.
    b->m_Sound = Open(path);
    const float sample = 0.5f;
    ASSERT_TRUE(b->SetData(&sample, 1, 0));
    // Clips are listed in the order in which they were loaded or changed: A by its load, then B by
    // its SetData.
    EXPECT_EQ(&a->m_ModifiedClipNode, &*sounds->m_ModifiedClips.begin());
    EXPECT_EQ(&b->m_ModifiedClipNode, a->m_ModifiedClipNode.GetNext());

    // A loaded on request gets UnloadAudioData, B Reload (which reloads only
    // clips stored on disk); both leave the list.
    MessageCapture log;
    GlobalCallbacks::Get().exitPlayMode.Invoke();
    EXPECT_FALSE(a->m_LoadedOnRequest);
    EXPECT_FALSE(a->m_Sound.IsValid());
    EXPECT_TRUE(b->m_Sound.IsValid());
    EXPECT_TRUE(sounds->m_ModifiedClips.empty());
    EXPECT_TRUE(GlobalCallbacks::Get().exitPlayMode.Contains(&SoundManager::OnExitPlayModeStatic));
    // Cleaned up early to see the callback go away. Until then it stays registered, even after it
    // has run.
    manager->MainThreadCleanup();
    EXPECT_FALSE(GlobalCallbacks::Get().exitPlayMode.Contains(&SoundManager::OnExitPlayModeStatic));
    // The cleanup ended the system, and a null pointer keeps TearDown from using it. The manager
    // is still set, so its cleanup runs a second time there.
    system = nullptr;
}

double g_FakeClock = 0.0;
double FakeClock()
{
    return g_FakeClock;
}
int g_ExitCode = 0;
// Stands in for the process exit and returns, so the test can go on after the watchdog has fired.
void RecordExit(int code)
{
    g_ExitCode = code;
}
// Moves one second ahead at each reading, so a stuck loop that keeps asking for the time passes
// the 15-second limit after about sixteen readings, without a real wait.
double SteppingClock()
{
    g_FakeClock += 1.0;
    return g_FakeClock;
}

// Clock and exit function are static and would carry over into later tests, so they are reset
// before the base TearDown runs the manager's cleanup. Googletest runs suites whose names end in
// DeathTest before the others.
class SoundWatchDogDeathTest : public SoundManagerTest
{
protected:
    void TearDown() override
    {
        SoundManagerWatchDog::SetClock(nullptr);
        SoundManagerWatchDog::SetExit(nullptr);
        SoundManagerTest::TearDown();
    }
};

TEST_F(SoundWatchDogDeathTest, LoopsEndTheProcessAfterFifteenSeconds)
{
    g_FakeClock = 100.0;
    // Set before the watchdog is created, so that its time starts at 100 and 115 is exactly 15
    // seconds later.
    SoundManagerWatchDog::SetClock(FakeClock);
    SoundManagerWatchDog dog;
    g_FakeClock = 115.0;
    dog.Update("loop.cpp", 7);  // exactly 15 s: goes on
    // The limit has to be exceeded, not just reached: 15.01 seconds are too many.
    g_FakeClock = 115.01;
    {
        // Through the exit seam: the console line, the error and the code.
        MessageCapture log;
        ::testing::internal::CaptureStdout();
        SoundManagerWatchDog::SetExit(RecordExit);
        dog.Update("loop.cpp", 42);
        // Puts the real exit back, since the death tests below need the process to end.
        SoundManagerWatchDog::SetExit(nullptr);
        EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStdout().find("Stuck in loop at loop.cpp line 42"));
        EXPECT_EQ(1, g_ExitCode);
        EXPECT_EQ(1, log.Count("Stuck in loop at loop.cpp line 42"));
        EXPECT_EQ(1, log.Find("Stuck in loop").mode);
    }
    // The statement runs in a child process, which exits with code 1 while the test itself goes
    // on. The clock still reads 115.01, so the same watchdog fires again.
    EXPECT_EXIT(dog.Update("loop.cpp", 42), ::testing::ExitedWithCode(1), "");

    FMOD::KitTest::HoldNonBlockingOpens(system, true);
    SoundHandle handle = Open(WriteWav16("held.wav", 1, 22050, 2205), FMOD_CREATESAMPLE | FMOD_NONBLOCKING);
    Instance* instance = handle.GetInstance();
    // The fake clock stands still here, so the watchdog cannot fire. The call returns true while
    // the sound is still loading.
    EXPECT_TRUE(sounds->AwaitLoading(instance));
    EXPECT_EQ((unsigned)SoundHandle::kLoading, instance->m_LoadState);
    SoundManagerWatchDog::SetClock(SteppingClock);
    // Unloading waits for an open that is held and cannot finish, so the stepping clock drives the
    // watchdog over its limit. This happens in the child; here the instance is still loading, and
    // TearDown releases the hold.
    EXPECT_EXIT(sounds->UnloadSound(instance), ::testing::ExitedWithCode(1), "");
}

TEST_F(SoundManagerTest, MainThreadCheckReportsOtherThreadsAndGoesOn)
{
    MessageCapture log;
    SoundManager* seen = nullptr;
    std::thread worker([&] { seen = GetSoundManager(); });
    // The capture may be read only after the worker has finished, as its hook adds to the list
    // from that thread.
    worker.join();
    // The check reports the wrong thread but does not block the call: the worker gets the same
    // manager.
    EXPECT_EQ(sounds, seen);
    EXPECT_EQ(1, log.Count("Function SoundManager *GetSoundManager() may only be called from main thread!"));
    EXPECT_EQ(1, log.Find("may only be called").mode);
}

TEST_F(SoundManagerTest, UpdatesAndListMovesAllocateNothing)
{
    SoundHandle handle = Open(WriteWav16("a.wav", 1, 22050, 22050));
    // The vectors grow while the test is being prepared, before the counter is read, so their own
    // allocations do not disturb the result.
    std::vector<SoundChannel> channels;
    for (int i = 0; i < 1000; ++i)
        channels.push_back(SoundChannel::Create(handle, false));
    std::vector<Instance*> instances;
    for (int i = 0; i < 100; ++i)
    {
        // Bare instances without a sound are enough, since just their list nodes matter here.
        Instance* instance = ORVEL_NEW(Instance, kMemAudio)();
        sounds->m_Loading.push_back(instance->m_Node);
        instances.push_back(instance);
    }
    // Counts requests made by this thread. Both readings must be equal, so nothing but the update
    // and the list moves may stand between them.
    const uint64_t before = MemoryManager::GetThreadAllocationRequestCount();
    sounds->Update();
    // The node is part of the instance, so moving it to another list relinks pointers and needs no
    // memory.
    for (Instance* instance : instances)
        sounds->m_Loaded.push_back(instance->m_Node);
    EXPECT_EQ(before, MemoryManager::GetThreadAllocationRequestCount());
    // Channels go before the instances and before the handle they play from leaves its scope.
    for (SoundChannel& channel : channels)
        Destroy(channel);
    for (Instance* instance : instances)
        DestroySoundHandleInstance(instance);
    // Null is accepted and does nothing.
    DestroySoundHandleInstance(nullptr);
}
}
