// Channel instances: buffered parameters and their apply order, clamps,
// positions, volume and pitch, and the end callback.

#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Tests/SoundLayerFixture.h"

#include <cmath>
#include <limits>

namespace
{
using soundtest::MessageCapture;

// Checks channel instances by the exact FMOD calls they make, read back from the kit's call log.
// An instance is tested in two states: playing, made through a sound handle with a kit channel
// behind it, and waiting, where parameters are buffered until SetFMODChannel attaches one.
// KitChannel supplies the raw channel for the second case, PlayingChannel the first. Logging is
// switched on only when the calls of interest begin, and Calls takes what has been logged for a
// channel. The last tests follow the end of a channel back to the source and one-shot bound to it.
class SoundChannelTest : public soundtest::SoundLayerTest
{
protected:
    /// A kit channel of a 22050 Hz sound, started paused and not yet attached.
    FMOD::Channel* KitChannel()
    {
        // The sound is made on first use and shared by later channels of the same test.
        if (!m_KitSound)
        {
            const std::string path = WriteWav16("kit.wav", 1, 22050, 22050);
            // EXPECT instead of ASSERT, because a fatal assertion cannot be used in a function
            // that returns a value.
            EXPECT_EQ(FMOD_OK, system->createSound(path.c_str(), FMOD_CREATESAMPLE, nullptr, &m_KitSound));
        }
        FMOD::Channel* channel = nullptr;
        EXPECT_EQ(FMOD_OK, system->playSound(FMOD_CHANNEL_FREE, m_KitSound, true, &channel));
        return channel;
    }
    /// A playing channel of a 22050 Hz sound through the sound layer.
    SoundChannel PlayingChannel(SoundHandle& handle)
    {
        // An empty handle is opened and handed back to the caller, so later calls with it play the
        // same sound.
        if (!handle.IsValid())
            handle = Open(WriteWav16("play.wav", 1, 22050, 22050));
        SoundChannel channel = handle.CreateChannel(false);
        EXPECT_NE(nullptr, channel.Get());
        EXPECT_NE(nullptr, channel.Get() ? channel.Get()->GetFMODChannel() : nullptr);
        return channel;
    }
    FMOD::Sound* m_KitSound = nullptr;
};

TEST_F(SoundChannelTest, BufferedParametersReachTheKitInTheirOrderWhenAttached)
{
    // No sound behind it, so there is no kit channel and each setter below can only be buffered.
    // The paused flag of true comes out as the final setPaused(1).
    SoundChannel channel = SoundChannel::Create(SoundHandle(), true);
    ASSERT_NE(nullptr, channel.Get());
    // Set in a different order from the one expected below: the attach has its own fixed order,
    // whatever the order of the setters.
    channel->set3DSpread(90);
    channel->setPriority(64);
    channel->SetLoop(false);
    channel->setMute(true);
    channel->SetPositionPCM(1000);
    // Replaces the 1000 samples set just before, so one setPosition is expected, not two.
    channel->SetPositionMS(500);
    // A maximum below the minimum is raised to it, so (5, 3) arrives as (5, 5).
    channel->set3DMinMaxDistance(5, 3);
    FMOD::Channel* kit = KitChannel();
    // Switched on after the kit channel was started, so the log begins with the attach.
    FMOD::KitTest::LogChannelCalls(true);
    channel->SetFMODChannel(kit);
    // User data and callback come first, so that an end of the channel can find its instance. The
    // pause state comes last, after the other parameters are in place. setMode(1) is FMOD's
    // loop-off flag, and 22050 is the sound's own rate at pitch 1.
    const std::vector<std::string> expected = {"setUserData",
                                               "setCallback",
                                               "getFrequency",
                                               "setMute(1)",
                                               "setMode(1)",
                                               "setPosition(500, MS)",
                                               "setPriority(64)",
                                               "set3DMinMaxDistance(5, 5)",
                                               "set3DSpread(90)",
                                               "setVolume(1)",
                                               "setFrequency(22050)",
                                               "setPaused(1)"};
    EXPECT_EQ(expected, Calls(kit));

    // The later of two positions wins, whatever its unit.
    SoundChannel second = SoundChannel::Create(SoundHandle(), false);
    // The reverse of the case above: milliseconds first, samples second, and now the samples win.
    second->SetPositionMS(200);
    second->SetPositionPCM(300);
    FMOD::Channel* kit2 = KitChannel();
    second->SetFMODChannel(kit2);
    const std::vector<std::string> calls = Calls(kit2);
    EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "setPosition(300, PCM)"));
    EXPECT_EQ(0, std::count(calls.begin(), calls.end(), "setPosition(200, MS)"));

    // Nothing buffered, a velocity alone and a delay of type 0: only the
    // attach calls and volume, frequency and pause.
    SoundChannel bare = SoundChannel::Create(SoundHandle(), false);
    const FMOD_VECTOR velocity = {1, 2, 3};
    bare->set3DAttributes(nullptr, &velocity);
    bare->setDelay(FMOD_DELAYTYPE_END_MS, 7, 9);
    FMOD::Channel* kit3 = KitChannel();
    bare->SetFMODChannel(kit3);
    const std::vector<std::string> bareExpected = {"setUserData", "setCallback", "getFrequency", "setVolume(1)", "setFrequency(22050)",
                                                   "setPaused(0)"};
    EXPECT_EQ(bareExpected, Calls(kit3));
    // The delay caused no kit call, yet the instance still answers with the 7 and 9 it was given.
    unsigned hi = 0, lo = 0;
    EXPECT_EQ(FMOD_OK, bare->getDelay(FMOD_DELAYTYPE_END_MS, &hi, &lo));
    EXPECT_EQ(7u, hi);
    EXPECT_EQ(9u, lo);
    Destroy(channel);
    Destroy(second);
    Destroy(bare);
}

TEST_F(SoundChannelTest, ClampsApplyToPlayingAndWaitingChannelsAlike)
{
    struct Case
    {
        // A plain function pointer, which a lambda without captures converts to, so the same call
        // can be run on a playing and on a waiting instance.
        void (*call)(SoundChannelInstance&);
        const char* kit;
    };
    // The minimum is clamped first and the maximum then raised to it: (-1, -5) becomes (0, 0). Pan
    // level is held to 0 to 1 and spread to 0 to 360.
    const Case cases[] = {
        {[](SoundChannelInstance& c) { c.set3DMinMaxDistance(-1, -5); }, "set3DMinMaxDistance(0, 0)"},
        {[](SoundChannelInstance& c) { c.set3DMinMaxDistance(5, 3); }, "set3DMinMaxDistance(5, 5)"},
        {[](SoundChannelInstance& c) { c.set3DPanLevel(1.5f); }, "set3DPanLevel(1)"},
        {[](SoundChannelInstance& c) { c.set3DPanLevel(-0.5f); }, "set3DPanLevel(0)"},
        {[](SoundChannelInstance& c) { c.set3DSpread(400); }, "set3DSpread(360)"},
        {[](SoundChannelInstance& c) { c.set3DSpread(-10); }, "set3DSpread(0)"},
    };
    SoundHandle handle;
    FMOD::KitTest::LogChannelCalls(true);
    for (const Case& c : cases)
    {
        SoundChannel playing = PlayingChannel(handle);
        ASSERT_NE(nullptr, playing.Get());
        FMOD::Channel* kit = playing->GetFMODChannel();
        // Drops the calls made while the channel was created, so that the comparison sees just the
        // one under test.
        Calls(kit);
        c.call(*playing.Get());
        EXPECT_EQ(std::vector<std::string>{c.kit}, Calls(kit)) << c.kit;

        SoundChannel waiting = SoundChannel::Create(SoundHandle(), false);
        c.call(*waiting.Get());
        FMOD::Channel* later = KitChannel();
        waiting->SetFMODChannel(later);
        const std::vector<std::string> calls = Calls(later);
        // Counted, not compared as a whole, because the attach adds calls of its own.
        EXPECT_EQ(1, std::count(calls.begin(), calls.end(), c.kit)) << c.kit;
        Destroy(playing);
        Destroy(waiting);
    }

    SoundChannel playing = PlayingChannel(handle);
    MessageCapture log;
    // NaN is passed through to FMOD, which refuses it; the error is both returned and logged once.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, playing->set3DDopplerLevel(std::numeric_limits<float>::quiet_NaN()));
    ASSERT_EQ(1u, log.messages.size());
    // The message is searched in two pieces so that the source line number between them can change
    // freely.
    EXPECT_NE(std::string::npos, log.messages[0].text.find(
                                     "SoundChannel.cpp("));
    EXPECT_NE(std::string::npos, log.messages[0].text.find(
                                     ") : Error executing m_FMODChannel->set3DDopplerLevel(dopplerlevel) (An invalid parameter was "
                                     "passed to this function. )"));
    EXPECT_EQ(1, log.messages[0].mode);
    Destroy(playing);
}

TEST_F(SoundChannelTest, NotReadyStreamPositionIsRetriedByTheUpdate)
{
    const std::string path = WriteWav16("stream.wav", 1, 44100, 44100);
    SoundHandle handle = Open(path, FMOD_CREATESTREAM);
    SoundChannel channel = handle.CreateChannel(false);
    ASSERT_NE(nullptr, channel.Get());
    FMOD::Channel* kit = channel->GetFMODChannel();
    ASSERT_NE(nullptr, kit);
    // Makes the next seek on a stream answer that it is not ready, which the instance has to
    // remember and not report.
    ASSERT_EQ(FMOD_OK, FMOD::KitTest::ForceNextStreamSeekNotReady(system));
    {
        // The capture lives only for this seek: the caller gets FMOD_OK and no message, although
        // the kit has not moved yet.
        MessageCapture log;
        EXPECT_EQ(FMOD_OK, channel->SetPositionPCM(4410));
        EXPECT_TRUE(log.messages.empty());
    }
    // Logging starts after the failed attempt, so the single setPosition found below is the retry.
    FMOD::KitTest::LogChannelCalls(true);
    sounds->Update();
    std::vector<std::string> calls = Calls(kit);
    EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "setPosition(4410, PCM)"));
    // Once the retry has succeeded the pending position must be forgotten, or each update would
    // seek back to 4410. rfind with position 0 tests for a prefix.
    sounds->Update();
    calls = Calls(kit);
    EXPECT_EQ(0, std::count_if(calls.begin(), calls.end(), [](const std::string& call) { return call.rfind("setPosition", 0) == 0; }));
    unsigned position = 0;
    EXPECT_EQ(FMOD_OK, channel->GetPositionPCM(&position));
    EXPECT_EQ(4410u, position);
    Destroy(channel);
}

TEST_F(SoundChannelTest, VolumeComposesTheOneShotScaleAndPitchScalesTheBaseFrequency)
{
    SoundHandle handle;
    SoundChannel channel = PlayingChannel(handle);
    FMOD::Channel* kit = channel->GetFMODChannel();
    FMOD::KitTest::LogChannelCalls(true);
    // With flag 1 set the one-shot scale takes part: 0.5 * 0.8 = 0.4. With the flags at 0 it is
    // left out and 0.8 remains. The fields are written directly, so nothing reaches the kit until
    // the Update calls.
    channel->m_Flags = 1;
    channel->m_OneShotVolume = 0.5f;
    channel->m_SourceVolume = 0.8f;
    channel->UpdateVolume();
    channel->m_Flags = 0;
    channel->UpdateVolume();
    // Pitch multiplies the base frequency read from the kit: 22050 * 1.5 = 33075.
    channel->m_Pitch = 1.5f;
    channel->UpdatePitch();
    const std::vector<std::string> expected = {"setVolume(0.4)", "setVolume(0.8)", "setFrequency(33075)"};
    EXPECT_EQ(expected, Calls(kit));
    Destroy(channel);
}

TEST_F(SoundChannelTest, EndCallbackDestroysOnlyChannelInstances)
{
    SoundHandle handle;
    SoundChannel channel = PlayingChannel(handle);
    FMOD::Channel* kit = channel->GetFMODChannel();
    AudioSource source(kMemBaseObject, kCreateObjectDefault);
    // The one-shot hangs in the source's list by its node and holds the channel, while the channel
    // points back to the source. Ending the channel has to undo both sides.
    AudioSource::OneShot* oneShot = ORVEL_NEW(AudioSource::OneShot, kMemAudio)();
    oneShot->channel = channel;
    source.m_OneShots.push_back(oneShot->node);
    channel->m_BoundSource = &source;

    // Another kind of tag changes nothing.
    ASSERT_EQ(FMOD_OK, kit->setUserData(&handle.GetInstance()->m_UserData));
    EXPECT_EQ(FMOD_OK, SoundChannelInstance::FMODChannelCallback(reinterpret_cast<FMOD_CHANNEL*>(kit), FMOD_CHANNEL_CALLBACKTYPE_END,
                                                                 nullptr, nullptr));
    EXPECT_NE(nullptr, channel.Get());
    // The channel's own tag goes back before Stop, since the end callback would otherwise not find
    // the instance.
    ASSERT_EQ(FMOD_OK, kit->setUserData(&channel.Get()->m_UserData));

    // Stop runs the end callback inside the kit's stop.
    SoundChannel copy = channel;
    channel->Stop();
    EXPECT_EQ(nullptr, channel.Get());
    EXPECT_EQ(nullptr, copy.Get());
    EXPECT_TRUE(source.m_OneShots.empty());

    // The same through the callback directly: user data cleared.
    SoundChannel other = PlayingChannel(handle);
    FMOD::Channel* otherKit = other->GetFMODChannel();
    // The kit channel itself is still running here. Clearing its user data keeps the real end,
    // brought on by the stop at the bottom, from reaching an instance that is gone.
    EXPECT_EQ(FMOD_OK, SoundChannelInstance::FMODChannelCallback(reinterpret_cast<FMOD_CHANNEL*>(otherKit), FMOD_CHANNEL_CALLBACKTYPE_END,
                                                                 nullptr, nullptr));
    EXPECT_EQ(nullptr, other.Get());
    // Starts as its own address, so a null afterwards can only have been written by getUserData.
    void* userData = &userData;
    ASSERT_EQ(FMOD_OK, otherKit->getUserData(&userData));
    EXPECT_EQ(nullptr, userData);
    otherKit->stop();
}

TEST_F(SoundChannelTest, WaitingChannelStoppedIsUnboundAndFlagged)
{
    // With the open held back the sound does not become ready, so the channel stays waiting
    // without a kit channel.
    FMOD::KitTest::HoldNonBlockingOpens(system, true);
    SoundHandle handle = Open(WriteWav16("held.wav", 1, 22050, 2205), FMOD_NONBLOCKING);
    ASSERT_TRUE(handle.IsValid());
    SoundChannel channel = handle.CreateChannel(false);
    ASSERT_NE(nullptr, channel.Get());
    AudioSource source(kMemBaseObject, kCreateObjectDefault);
    AudioSource::OneShot* oneShot = ORVEL_NEW(AudioSource::OneShot, kMemAudio)();
    oneShot->channel = channel;
    source.m_OneShots.push_back(oneShot->node);
    channel->m_BoundSource = &source;
    // No kit channel means no end callback, so Stop has to unbind the source itself. The instance
    // survives with m_Stopped set, which is why it can still be queried below.
    channel->Stop();
    EXPECT_TRUE(channel->m_Stopped);
    EXPECT_EQ(nullptr, channel->m_BoundSource);
    EXPECT_TRUE(source.m_OneShots.empty());
    // Starts as true, so the check fails if isPlaying returns without writing its answer.
    bool playing = true;
    EXPECT_EQ(FMOD_OK, channel->isPlaying(&playing));
    EXPECT_FALSE(playing);
    FMOD::Sound* current = m_KitSound;
    EXPECT_EQ(FMOD_OK, channel->getCurrentSound(&current));
    EXPECT_EQ(nullptr, current);
}
}
