// The built-in filter components: their limits, what each update sends to
// its kit effect, the low-pass level curve and its cutoff from the source.

#include "Runtime/Audio/AudioChorusFilter.h"
#include "Runtime/Audio/AudioDistortionFilter.h"
#include "Runtime/Audio/AudioEchoFilter.h"
#include "Runtime/Audio/AudioHighPassFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Tests/SoundLayerFixture.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/RootTypeTree.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/ScriptValueTransfers.h"
#include "Runtime/Serialize/TypeTree.h"

#include <cmath>
#include <limits>

namespace
{
/// A low-pass filter as version 2 stored it: the curve over world distance.
struct LowPassVersion2
{
    AnimationCurve curve;
    float resonance = 1.0f;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The flag takes a single byte, so the stream is aligned before the float that follows it.
        bool enabled = true;
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Align();
        // The version goes into the type tree generated from this struct. A filter that reads data
        // described by that tree sees version 2 and marks its curve as still to be normalised.
        transfer.SetVersion(2);
        transfer.Transfer(resonance, "m_LowpassResonanceQ");
        transfer.Transfer(curve, "lowpassLevelCustomCurve");
    }
};

// Each test builds its scene from objects made by NewObject, which are destroyed at tear-down, and
// from loose components that belong to no game object. The fixture also puts its own time manager
// in the global context for the length of a test.
class BuiltinFilterTest : public soundtest::SoundLayerTest
{
protected:
    void SetUp() override
    {
        // The source hears of components added beside it through the message tables.
        EnsureGameObjectModel();
        SoundLayerTest::SetUp();
        // The context is shared by the whole process, so the manager found here is kept and put
        // back by TearDown.
        m_PreviousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        time = static_cast<TimeManager*>(Produce(TimeManager::GetClassIDStatic()));
        time->SetDeltaTimeHack(0.5f);
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    }
    void TearDown() override
    {
        // Objects go in the reverse order of their making, while the sound layer beneath them is
        // still up. The index is tested before it is decremented, so an empty list runs no step
        // and the unsigned value is never used after wrapping.
        for (size_t i = m_Objects.size(); i-- > 0;)
            DestroyObjectHighLevel(m_Objects[i], true);
        m_Objects.clear();
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_PreviousTime);
        SoundLayerTest::TearDown();
    }
    Orvel::GameObject& NewObject(const char* name, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        Orvel::GameObject& go = CreateGameObject(name, "Transform", nullptr);
        m_Objects.push_back(&go);
        // The position is set before a test adds components, so a source or listener is already in
        // place when it is created.
        go.GetComponentTransform().SetPosition(position);
        return go;
    }
    /// A game object with an audio behaviour for filters to sit beside.
    Orvel::GameObject& FilterObject(const char* name, bool listener = false)
    {
        Orvel::GameObject& go = NewObject(name);
        // The source or listener goes in before the filter does; the tests that add a filter to
        // such an object rely on its DSP existing right after the add.
        AddComponent(go, listener ? AudioListener::GetClassIDStatic() : AudioSource::GetClassIDStatic(), nullptr, nullptr);
        return go;
    }
    template<class T>
    T* Add(Orvel::GameObject& go)
    {
        return static_cast<T*>(AddComponent(go, T::GetClassIDStatic(), nullptr, nullptr));
    }
    /// A component on no game object (its DSP is never made).
    template<class T>
    T* Loose()
    {
        T* object = static_cast<T*>(Produce(T::GetClassIDStatic()));
        m_Loose.push_back(object);
        return object;
    }
    static float Parameter(FMOD::DSP* dsp, int index)
    {
        // NaN compares unequal to everything, so if the read fails and writes nothing, the
        // caller's comparison fails as well instead of matching a leftover value.
        float value = std::numeric_limits<float>::quiet_NaN();
        EXPECT_EQ(FMOD_OK, dsp->getParameter(index, &value, nullptr, 0));
        return value;
    }
    /// True when dsp feeds group's head, directly or through other units.
    static bool FeedsGroup(FMOD::DSP* dsp, FMOD::ChannelGroup* group)
    {
        FMOD::DSP* head = nullptr;
        if (group->getDSPHead(&head) != FMOD_OK)
            return false;
        FMOD::DSP* at = dsp;
        // The walk follows the first output of each unit and gives up after eight units, so a loop
        // in the graph cannot hang the test. A unit that is itself the head counts as feeding the
        // group, and one without outputs ends the search with false.
        for (int step = 0; step < 8 && at; ++step)
        {
            if (at == head)
                return true;
            FMOD::DSP* next = nullptr;
            int outputs = 0;
            at->getNumOutputs(&outputs);
            if (outputs < 1 || at->getOutput(0, &next, nullptr) != FMOD_OK)
                return false;
            at = next;
        }
        return false;
    }
    AudioClip* ToneClip(unsigned frames)
    {
        std::vector<int16_t> values(frames, 8000);
        const std::string path = WriteFile("tone" + std::to_string(m_Files.size()) + ".wav",
                                           kittest::WriteWav(1, 48000, 16, kittest::Pcm16(values)));
        AudioClip* clip = NewClip("tone");
        // The clip refers to the file only by its path, so the channel count, frequency and length
        // are filled in by hand and have to agree with the WAV written above. 48000 frames make
        // one second.
        clip->m_Resource = Resource(path);
        clip->m_Channels = 1;
        clip->m_Frequency = 48000;
        clip->m_Length = (float)frames / 48000.0f;
        return clip;
    }

    TimeManager* time = nullptr;
    Object* m_PreviousTime = nullptr;
    std::vector<Orvel::GameObject*> m_Objects;
    std::vector<Object*> m_Loose;
};

TEST_F(BuiltinFilterTest, StoredValuesAreHeldInsideTheirRanges)
{
    struct DelayCase
    {
        unsigned stored;
        unsigned checked;
    };
    // 3000000000 reads as a negative signed value.
    const DelayCase delays[] = {{3000000000u, 10u}, {0xFFFFFFFFu, 10u}, {9u, 10u}, {6000u, 5000u}, {10u, 10u}, {5000u, 5000u}};
    AudioEchoFilter* echo = Loose<AudioEchoFilter>();
    for (const DelayCase& c : delays)
    {
        // The limits are applied to the signed reading of the value. 0xFFFFFFFF is -1 and so rises
        // to the lower limit 10 instead of falling to 5000, while 6000 is positive and falls to
        // 5000. The limits themselves pass unchanged.
        echo->m_Delay = c.stored;
        echo->CheckConsistency();
        EXPECT_EQ(c.checked, echo->m_Delay) << c.stored;
    }

    AudioChorusFilter* chorus = Loose<AudioChorusFilter>();
    // Each value lies outside its range on one side: the delay and the dry mix below, the rate
    // above. The delay is compared with a tolerance because 0.1 has no exact binary form.
    chorus->m_Delay = 0.0f;
    chorus->m_Rate = 25.0f;
    chorus->m_DryMix = -1.0f;
    chorus->CheckConsistency();
    EXPECT_FLOAT_EQ(0.1f, chorus->m_Delay);
    EXPECT_EQ(20.0f, chorus->m_Rate);
    EXPECT_EQ(0.0f, chorus->m_DryMix);

    AudioHighPassFilter* highpass = Loose<AudioHighPassFilter>();
    // Comparisons with NaN are false, so the limits leave a NaN as it is. The cutoff set beside it
    // is still raised from 5 to 10, which shows that one NaN field does not stop the check of the
    // others.
    highpass->m_HighpassResonanceQ = std::numeric_limits<float>::quiet_NaN();
    highpass->m_CutoffFrequency = 5.0f;
    highpass->CheckConsistency();
    EXPECT_TRUE(std::isnan(highpass->m_HighpassResonanceQ));
    EXPECT_EQ(10.0f, highpass->m_CutoffFrequency);

    AudioLowPassFilter* lowpass = Loose<AudioLowPassFilter>();
    lowpass->m_LowpassResonanceQ = std::numeric_limits<float>::quiet_NaN();
    lowpass->CheckConsistency();
    EXPECT_TRUE(std::isnan(lowpass->m_LowpassResonanceQ));
    ASSERT_EQ(1, lowpass->m_LowpassLevelCustomCurve.GetKeyCount());  // an empty curve gets the default key
    EXPECT_EQ(0.77272725f, lowpass->m_LowpassLevelCustomCurve.GetKey(0).value);

    AudioDistortionFilter* distortion = Loose<AudioDistortionFilter>();
    distortion->m_DistortionLevel = 2.0f;
    distortion->CheckConsistency();
    EXPECT_EQ(1.0f, distortion->m_DistortionLevel);
}

TEST_F(BuiltinFilterTest, DefaultsAndStoredOrder)
{
    AudioEchoFilter* echo = Loose<AudioEchoFilter>();
    EXPECT_EQ(500u, echo->m_Delay);
    EXPECT_EQ(FMOD_DSP_TYPE_ECHO, echo->m_Type);
    TypeTree tree;
    // The children of the root are listed in the order in which the component transfers its
    // fields, those of its base classes first. A streamed read goes by that order alone, so moving
    // a field would misread data already stored.
    GenerateTypeTree(*echo, &tree);
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    const std::vector<std::string> expected = {"m_GameObject", "m_Enabled", "m_Delay", "m_DecayRatio", "m_WetMix", "m_DryMix"};
    EXPECT_EQ(expected, names);

    // The two mixes get different values, so a read that swapped them would show. All values
    // written here are exact in binary and can be compared for equality.
    echo->m_Delay = 250;
    echo->m_WetMix = 0.25f;
    echo->m_DryMix = 0.75f;
    dynamic_array<uint8_t> bytes = WriteStreamed(*echo);
    AudioEchoFilter* copy = Loose<AudioEchoFilter>();
    // The read has to consume exactly as many bytes as the write produced; a field missing on
    // either side would show here.
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, *copy));
    EXPECT_EQ(250u, copy->m_Delay);
    EXPECT_EQ(0.25f, copy->m_WetMix);
    EXPECT_EQ(0.75f, copy->m_DryMix);

    AudioLowPassFilter* lowpass = Loose<AudioLowPassFilter>();
    EXPECT_EQ(0, lowpass->m_LowpassLevelCustomCurve.GetKeyCount());  // no key until a reset
    lowpass->Reset();
    EXPECT_EQ(1, lowpass->m_LowpassLevelCustomCurve.GetKeyCount());
    // The default level 0.77272725 gives 22000 - 21990 * 0.77272725, about 5007.7.
    EXPECT_NEAR(5007.7f, lowpass->GetCutoffFrequency(), 0.1f);
}

TEST_F(BuiltinFilterTest, UpdateSendsOnlyTheListedParameters)
{
    // Without a DSP an update makes none.
    AudioEchoFilter* loose = Loose<AudioEchoFilter>();
    loose->Update();
    EXPECT_EQ(nullptr, loose->m_DSP);

    AudioEchoFilter* echo = Add<AudioEchoFilter>(FilterObject("Filtered"));
    ASSERT_NE(nullptr, echo);
    ASSERT_NE(nullptr, echo->m_DSP);
    const float channelsBefore = Parameter(echo->m_DSP, 2);
    // The 3 is written straight to the unit as a marker. If Update sent parameter 2 as well, the
    // marker would be overwritten.
    echo->m_DSP->setParameter(2, 3.0f);
    echo->m_Delay = 40;
    echo->m_DecayRatio = 0.25f;
    echo->m_DryMix = 0.5f;
    echo->m_WetMix = 0.125f;
    echo->Update();
    // The kit's order differs from the stored one: the dry mix is parameter 3 and the wet mix
    // parameter 4, although m_WetMix is stored first. The different values 0.5 and 0.125 would
    // reveal a swap.
    EXPECT_EQ(40.0f, Parameter(echo->m_DSP, 0));
    EXPECT_EQ(0.25f, Parameter(echo->m_DSP, 1));
    EXPECT_EQ(3.0f, Parameter(echo->m_DSP, 2)) << channelsBefore;  // the channel limit is never sent
    EXPECT_EQ(0.5f, Parameter(echo->m_DSP, 3));
    EXPECT_EQ(0.125f, Parameter(echo->m_DSP, 4));

    AudioLowPassFilter* lowpass = Add<AudioLowPassFilter>(FilterObject("Listener side", true));
    ASSERT_NE(nullptr, lowpass->m_DSP);
    // Another marker: the cutoff is parameter 0, and it must still read 1234 after the update, not
    // the 100 set on the component. The resonance, parameter 1, is what the filter's own Update
    // sends.
    lowpass->m_DSP->setParameter(0, 1234.0f);
    lowpass->m_LowpassResonanceQ = 4.0f;
    lowpass->SetCutoffFrequency(100.0f);  // only the curve changes without a source
    lowpass->Update();
    EXPECT_EQ(1234.0f, Parameter(lowpass->m_DSP, 0));
    EXPECT_EQ(4.0f, Parameter(lowpass->m_DSP, 1));

    AudioChorusFilter* chorus = Add<AudioChorusFilter>(FilterObject("Chorus"));
    chorus->m_Depth = 0.5f;
    chorus->m_Rate = 2.0f;
    chorus->Update();
    // Depth is parameter 6 and rate parameter 5, so here too the values differ to catch an
    // exchange.
    EXPECT_EQ(0.5f, Parameter(chorus->m_DSP, 6));
    EXPECT_EQ(2.0f, Parameter(chorus->m_DSP, 5));
}

TEST_F(BuiltinFilterTest, LowPassCutoffAndLevelCurve)
{
    AudioLowPassFilter* lowpass = Loose<AudioLowPassFilter>();
    struct Case
    {
        float cutoff;
        float level;
    };
    // The level is (22000 - cutoff) / 21990, held between 0 and 1. A cutoff of 16000 gives 6000 /
    // 21990, about 0.273; 30000 would come out negative and gives 0; 0 would come out just above 1
    // and gives 1.
    const Case cases[] = {{16000.0f, (22000.0f - 16000.0f) / 21990.0f}, {30000.0f, 0.0f}, {22000.0f, 0.0f}, {10.0f, 1.0f}, {0.0f, 1.0f}};
    for (const Case& c : cases)
    {
        lowpass->SetCutoffFrequency(c.cutoff);
        // Setting a cutoff replaces the whole curve by a single key at time 0, so repeated calls
        // must not pile up keys.
        ASSERT_EQ(1, lowpass->m_LowpassLevelCustomCurve.GetKeyCount());
        EXPECT_FLOAT_EQ(c.level, lowpass->m_LowpassLevelCustomCurve.GetKey(0).value) << c.cutoff;
        EXPECT_EQ(0.0f, lowpass->m_LowpassLevelCustomCurve.GetKey(0).time);
    }
    Keyframe half(0.0f, 0.5f);
    lowpass->m_LowpassLevelCustomCurve.Assign(&half, &half + 1);
    // The way back uses the same line: 22000 - 21990 * 0.5 = 11005.
    EXPECT_FLOAT_EQ(11005.0f, lowpass->GetCutoffFrequency());

    // A curve over 0..50 is stored over 0..1 with steeper slopes.
    AnimationCurve curve;
    Keyframe first(0.0f, 0.0f), last(50.0f, 1.0f);
    // The straight line from (0, 0) to (50, 1) rises 0.02 per unit. Dividing the times by the last
    // one, 50, makes each slope 50 times steeper, so 0.02 becomes 1 and the shape is kept. Only
    // the two slopes that face the segment are set.
    first.outSlope = 0.02f;
    last.inSlope = 0.02f;
    curve.AddKey(first);
    curve.AddKey(last);
    lowpass->SetCustomLowpassLevelCurve(curve);
    // This is a reference to the filter's own curve, so the checks after the later calls read the
    // new contents through it.
    AnimationCurve& stored = lowpass->GetCustomLowpassLevelCurve();
    ASSERT_EQ(2, stored.GetKeyCount());
    EXPECT_FLOAT_EQ(1.0f, stored.GetKey(1).time);
    EXPECT_FLOAT_EQ(1.0f, stored.GetKey(0).outSlope);
    EXPECT_FLOAT_EQ(1.0f, stored.GetKey(1).inSlope);
    // The stored curve given back unchanged is the same curve: nothing moves.
    AnimationCurve same = stored;
    lowpass->SetCustomLowpassLevelCurve(same);
    EXPECT_FLOAT_EQ(1.0f, stored.GetKey(1).time);
    EXPECT_FLOAT_EQ(1.0f, stored.GetKey(1).inSlope);

    // A last key at time 0 cannot be normalised and is kept as given.
    Keyframe zero(0.0f, 0.25f);
    AnimationCurve flat;
    flat.AddKey(zero);
    lowpass->SetCustomLowpassLevelCurve(flat);
    EXPECT_EQ(0.0f, stored.GetKey(0).time);
    EXPECT_EQ(0.25f, stored.GetKey(0).value);

    AnimationCurve* copy = lowpass->GetCustomLowpassLevelCurveCopy();
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(1, copy->GetKeyCount());
    EXPECT_EQ(0.25f, copy->GetKey(0).value);
    // The copy belongs to the caller and is freed under the audio label it was allocated with.
    ORVEL_DELETE(copy, kMemAudio);
}

TEST_F(BuiltinFilterTest, OlderCurvesAreNormalisedByTheSourcesMaximumDistance)
{
    LowPassVersion2 old;
    old.curve.AddKey(Keyframe(0.0f, 0.0f));
    old.curve.AddKey(Keyframe(250.0f, 1.0f));
    const TypeTree tree = GenerateRootTypeTree(old, "AudioLowPassFilter");
    // The bytes are read against the type tree of the old layout. SafeBinaryRead matches fields by
    // name and sees the stored version, which a plain streamed read, bound to the current layout,
    // could not do.
    auto read = [&](AudioLowPassFilter& into) {
        dynamic_array<uint8_t> bytes = WriteStreamed(old);
        MemoryCacheReader source(bytes);
        SafeBinaryRead transfer;
        CachedReader& reader = transfer.Init(tree.Root(), 0, (int)bytes.size(), kNoTransferInstructionFlags, kMemDefault);
        reader.InitRead(source, 0, bytes.size());
        TransferObjectRoot(into, transfer);
        reader.End();
    };

    Orvel::GameObject& withSource = NewObject("With source");
    AudioSource* source = Add<AudioSource>(withSource);
    // The old curve ends at a distance of 250, so with a maximum of 500 its last key has to land
    // on 250 / 500 = 0.5.
    source->m_MaxDistance = 500.0f;
    AudioLowPassFilter* lowpass = Add<AudioLowPassFilter>(withSource);
    read(*lowpass);
    // Reading only raises the flag. The division waits for AwakeFromLoad because the maximum
    // distance belongs to the source, another component of the same game object.
    EXPECT_TRUE(lowpass->m_NeedToNormalizeCurve);
    lowpass->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_FLOAT_EQ(0.5f, lowpass->m_LowpassLevelCustomCurve.GetKey(1).time);
    EXPECT_FALSE(lowpass->m_NeedToNormalizeCurve);
    lowpass->AwakeFromLoad(kDefaultAwakeFromLoad);  // once only
    // A second division would have moved the key from 0.5 to 0.001, so the flag has to be cleared
    // by the first.
    EXPECT_FLOAT_EQ(0.5f, lowpass->m_LowpassLevelCustomCurve.GetKey(1).time);

    AudioLowPassFilter* alone = Add<AudioLowPassFilter>(FilterObject("Without source", true));
    read(*alone);
    alone->AwakeFromLoad(kDefaultAwakeFromLoad);
    // With only a listener beside it there is no maximum distance to divide by, and the key stays
    // at its world distance.
    EXPECT_EQ(250.0f, alone->m_LowpassLevelCustomCurve.GetKey(1).time);

    // The current version, streamed, never asks for it.
    dynamic_array<uint8_t> bytes = WriteStreamed(*alone);
    AudioLowPassFilter* streamed = Loose<AudioLowPassFilter>();
    ReadStreamed(bytes, *streamed);
    EXPECT_FALSE(streamed->m_NeedToNormalizeCurve);
}

TEST_F(BuiltinFilterTest, SourceSetsTheCutoffFromItsDistance)
{
    AudioListener* listener = Add<AudioListener>(NewObject("Ears"));
    ASSERT_NE(nullptr, listener);
    Orvel::GameObject& go = NewObject("Source", Vector3f(0.0f, 0.0f, 100.0f));
    AudioSource* source = Add<AudioSource>(go);
    // The source is 100 from the listener, half of its maximum distance, so the curve is read at
    // time 0.5. The curve is symmetric about its middle and gives 0.5 there, which makes the
    // cutoff 22000 - 21990 * 0.5 = 11005.
    source->m_MaxDistance = 200.0f;
    AudioLowPassFilter* lowpass = Add<AudioLowPassFilter>(go);
    ASSERT_NE(nullptr, lowpass->m_DSP);
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, 0.0f));
    curve.AddKey(Keyframe(1.0f, 1.0f));
    lowpass->SetCustomLowpassLevelCurve(curve);
    source->UpdateLowpassFilter(100.0f);
    EXPECT_NEAR(22000.0f - 21990.0f * 0.5f, Parameter(lowpass->m_DSP, 0), 0.5f);
}

TEST_F(BuiltinFilterTest, LowPassAddedToAPlayingSourceJoinsItsWetGroup)
{
    Add<AudioListener>(NewObject("Ears"));
    Orvel::GameObject& go = NewObject("Source");
    AudioSource* source = Add<AudioSource>(go);
    // Playback starts only through the Play call below, after the clip has been assigned.
    source->SetPlayOnAwake(false);
    source->SetAudioClip(ToneClip(48000));
    source->Play();
    manager->Update();
    sounds->Update();
    // The wet group has to exist before the filter is added; otherwise the test would not cover a
    // filter that joins a group already in use.
    ASSERT_NE(nullptr, source->GetWetGroup());

    AudioLowPassFilter* lowpass = Add<AudioLowPassFilter>(go);
    ASSERT_NE(nullptr, lowpass->m_DSP);
    EXPECT_TRUE(FeedsGroup(lowpass->m_DSP, source->GetWetGroup()));
    bool active = false;
    lowpass->m_DSP->getActive(&active);
    EXPECT_TRUE(active);

    source->SetBypassEffects(true);
    // There is no update between the setter and this check: the bypass has to reach a connected
    // filter at once. The variable still holds true from the read before, so a failed read cannot
    // pass as inactive.
    lowpass->m_DSP->getActive(&active);
    EXPECT_FALSE(active);
    source->SetBypassEffects(false);
    lowpass->m_DSP->getActive(&active);
    EXPECT_TRUE(active);
}
}
