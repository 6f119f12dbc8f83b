// Audio sources: settings and their clamps, the consistency rules, the curve
// setters, routing through the source's groups, play, pause, one-shots and
// scheduling, the 3D values (rolloff, spread, reverb send, the spatializer)
// and an end-to-end level check on the capture output.

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/NativePluginEffects.h"
#include "Runtime/Audio/AudioEffectInternal.h"
#include "Runtime/Audio/Tests/SoundLayerFixture.h"
#include "Runtime/Video/MoviePlayback.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/Tests/RootTypeTree.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/ScriptValueTransfers.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"
#include "Runtime/Objects/ObjectTransfer.h"

#include <cmath>
#include <limits>

namespace
{
using soundtest::MessageCapture;

/// A source as older data stores it: version 1 (three rolloff numbers) or
/// version 2 (curve times in distance units); base fields from a real source.
struct OldSource
{
    // Must be set before the first transfer, because Transfer dereferences it without a check.
    AudioSource* base = nullptr;
    int version = 2;
    // The reader divides the key times of version 2 by this distance: a spread key at 50 becomes
    // 50 / 200 = 0.25.
    float maxDistance = 200.0f;
    AnimationCurve spread, reverb;
    // These three are written for version 1 alone, which has no rolloff curve and describes the
    // falloff by numbers.
    float minVolume = 0.0f, maxVolume = 1.0f, rolloffFactor = 2.0f;

    // Runs twice in ReadOld, once to build the type tree and once to write the bytes. Both passes
    // take the same branch as long as version does not change between them, and so the tree
    // describes the bytes exactly.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static_cast<Behaviour&>(*base).Transfer(transfer);
        transfer.SetVersion(version);
        PPtr<AudioClip> clip;
        // One variable stands in for all the switches with a false value. Each transfer still
        // stores its own byte under its own name.
        bool playOnAwake = false, flag = false;
        float volume = 1.0f, pitch = 1.0f;
        if (version == 1)
        {
            transfer.Transfer(clip, "m_audioClip");
            transfer.Transfer(playOnAwake, "m_PlayOnAwake");
            // A bool takes one byte, so the stream is padded to a multiple of four before the
            // floats.
            transfer.Align();
            transfer.Transfer(volume, "m_Volume");
            transfer.Transfer(pitch, "m_Pitch");
            transfer.Transfer(minVolume, "m_MinVolume");
            transfer.Transfer(maxVolume, "m_MaxVolume");
            transfer.Transfer(rolloffFactor, "m_RolloffFactor");
            transfer.Transfer(flag, "Loop");
            return;
        }
        PPtr<AudioMixerGroup> group;
        int priority = 128, mode = 2;
        float doppler = 1.0f, minDistance = 1.0f, pan = 0.0f;
        AnimationCurve rolloff, blend;
        // The end at 100 is half of the default maxDistance of 200, which is why the test later
        // finds this key at 0.5.
        rolloff.AddKey(Keyframe(0.0f, 1.0f));
        rolloff.AddKey(Keyframe(100.0f, 0.0f));
        blend.AddKey(Keyframe(0.0f, 1.0f));
        transfer.Transfer(group, "OutputAudioMixerGroup");
        transfer.Transfer(clip, "m_audioClip");
        transfer.Transfer(playOnAwake, "m_PlayOnAwake");
        transfer.Align();
        transfer.Transfer(volume, "m_Volume");
        transfer.Transfer(pitch, "m_Pitch");
        transfer.Transfer(flag, "Loop");
        transfer.Transfer(flag, "Mute");
        transfer.Transfer(flag, "Spatialize");
        // Three switches of one byte each are stored in a row and padded together. The three
        // bypass switches further down are treated the same way.
        transfer.Align();
        transfer.Transfer(priority, "Priority");
        transfer.Transfer(doppler, "DopplerLevel");
        transfer.Transfer(minDistance, "MinDistance");
        transfer.Transfer(maxDistance, "MaxDistance");
        transfer.Transfer(pan, "Pan2D");
        transfer.Transfer(mode, "rolloffMode");
        transfer.Transfer(flag, "BypassEffects");
        transfer.Transfer(flag, "BypassListenerEffects");
        transfer.Transfer(flag, "BypassReverbZones");
        transfer.Align();
        transfer.Transfer(rolloff, "rolloffCustomCurve");
        transfer.Transfer(blend, "panLevelCustomCurve");
        transfer.Transfer(spread, "spreadCustomCurve");
        transfer.Transfer(reverb, "reverbZoneMixCustomCurve");
    }
};

// Writes old as a stored source would look and reads it into a real one. SafeBinaryRead goes by
// the type tree made from old, matching fields by name, so an older layout can be read by the
// present class.
void ReadOld(OldSource& old, AudioSource& into)
{
    // The root is given the name of the real class, since the bytes are to be read as an
    // AudioSource and not as this helper struct.
    const TypeTree tree = GenerateRootTypeTree(old, "AudioSource");
    dynamic_array<uint8_t> bytes = WriteStreamed(old);
    MemoryCacheReader source(bytes);
    SafeBinaryRead transfer;
    // The tree, the size and the reader all refer to the locals above, so they have to live until
    // End has been called.
    CachedReader& reader = transfer.Init(tree.Root(), 0, (int)bytes.size(), kNoTransferInstructionFlags, kMemDefault);
    reader.InitRead(source, 0, bytes.size());
    TransferObjectRoot(into, transfer);
    reader.End();
}

// Adds a time manager with a fixed step to the sound layer's fixture. Sound is made in two steps:
// Frame runs the per-frame work that starts and updates channels, and Capture renders blocks and
// returns their samples.
class AudioSourceTest : public soundtest::SoundLayerTest
{
protected:
    void SetUp() override
    {
        SoundLayerTest::SetUp();
        // The context is shared by the tests, so the earlier time manager is kept and put back in
        // TearDown.
        m_PreviousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        time = static_cast<TimeManager*>(Produce(TimeManager::GetClassIDStatic()));
        // A step of 0.5 s gives an inverse of 2, so a move of 1 m in one step is a velocity of 2
        // m/s in the velocity test.
        time->SetDeltaTimeHack(0.5f);
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    }
    void TearDown() override
    {
        // The objects go last made first, while the audio manager of the base class still runs.
        for (size_t i = m_Objects.size(); i-- > 0;)
            DestroyObjectHighLevel(m_Objects[i], true);
        m_Objects.clear();
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_PreviousTime);
        SoundLayerTest::TearDown();
    }
    // The mix runs at 48 kHz like the clips made here, so a block of 1024 frames moves a clip by
    // 1024 frames and the tests can compare positions exactly.
    FMOD::KitTest::OutputSetup Output() override
    {
        FMOD::KitTest::OutputSetup setup;
        setup.output = "nrt";
        setup.controlPanelRate = 48000;
        return setup;
    }
    Orvel::GameObject& NewObject(const char* name, const Vector3f& position)
    {
        Orvel::GameObject& go = CreateGameObject(name, "Transform", nullptr);
        m_Objects.push_back(&go);
        go.GetComponentTransform().SetPosition(position);
        return go;
    }
    AudioSource* NewSource(const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        Orvel::GameObject& go = NewObject("Source", position);
        return static_cast<AudioSource*>(AddComponent(go, AudioSource::GetClassIDStatic(), nullptr, nullptr));
    }
    AudioListener* NewListener(const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        Orvel::GameObject& go = NewObject("Ears", position);
        return static_cast<AudioListener*>(AddComponent(go, AudioListener::GetClassIDStatic(), nullptr, nullptr));
    }
    /// A mono clip at 48 kHz of frames samples, all of value (16-bit).
    AudioClip* ConstantClip(int16_t value, unsigned frames, int channels = 1)
    {
        // The number of files written so far is part of the name, so the clips of one test do not
        // overwrite each other's data.
        const std::string path = WriteFile("const" + std::to_string(m_Files.size()) + ".wav",
                                           kittest::WriteWav(channels, 48000, 16, kittest::Pcm16(std::vector<int16_t>(frames * channels, value))));
        AudioClip* clip = NewClip("constant");
        // The clip's description is filled in by hand and must agree with the WAV file. The length
        // counts frames, not samples: 4800 frames are 0.1 s with one channel or two.
        clip->m_Resource = Resource(path);
        clip->m_Channels = channels;
        clip->m_Frequency = 48000;
        clip->m_Length = (float)frames / 48000.0f;
        return clip;
    }
    /// The manager's and the sound layer's per-frame work.
    void Frame()
    {
        manager->Update();
        sounds->Update();
    }
    // Renders the blocks, 1024 frames each, and takes what has been captured. Called without using
    // the result, it moves time on and discards the sound.
    std::vector<float> Capture(unsigned blocks)
    {
        std::vector<float> samples;
        FMOD::KitTest::Render(system, blocks);
        FMOD::KitTest::TakeCapture(system, &samples);
        return samples;
    }
    static float Peak(const std::vector<float>& samples, size_t from = 0)
    {
        // An empty or silent capture gives 0. The from argument counts single samples, not frames.
        float peak = 0.0f;
        for (size_t i = from; i < samples.size(); ++i)
            peak = std::max(peak, std::fabs(samples[i]));
        return peak;
    }
    static Keyframe Key(float time, float value) { return Keyframe(time, value); }

    TimeManager* time = nullptr;
    Object* m_PreviousTime = nullptr;
    std::vector<Orvel::GameObject*> m_Objects;
};

TEST_F(AudioSourceTest, SettersClampAndPitchRules)
{
    AudioSource* source = NewSource();
    ASSERT_NE(nullptr, source);
    // 4 lies above the stored maximum of 3, so the setter and the loading check can be told apart.
    source->SetPitch(4.0f);
    EXPECT_EQ(4.0f, source->GetPitch());  // setters do not clamp pitch
    source->CheckConsistency();
    EXPECT_EQ(3.0f, source->GetPitch());  // loading does

    AudioClip* compressed = NewClip("compressed");
    // Together with load type 1 this makes a clip that stays compressed in memory, which cannot be
    // played backwards.
    compressed->m_CompressionFormat = 2;
    compressed->m_LoadType = 1;
    source->SetAudioClip(compressed);
    // Gives the valid value that the four refused calls must leave in place.
    source->SetPitch(1.0f);
    {
        MessageCapture log;
        source->SetPitch(-1.0f);
        source->SetPitch(std::numeric_limits<float>::quiet_NaN());
        source->SetPitch(std::numeric_limits<float>::infinity());
        source->SetPitch(-std::numeric_limits<float>::infinity());
        // Minus infinity is counted with the infinite values and not here, so the test for
        // infinity comes before the one for the sign.
        EXPECT_EQ(1, log.Count("Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only supported for "
                               "AudioClips which are stored in an uncompressed format or will be decompressed at load time."));
        EXPECT_EQ(1, log.Count("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!"));
        EXPECT_EQ(2, log.Count("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"));
        for (const MessageCapture::Message& message : log.messages)
        {
            EXPECT_EQ(512, message.mode);
            EXPECT_EQ(source->GetInstanceID(), message.instanceID);
        }
        EXPECT_EQ(1.0f, source->GetPitch());
    }
    compressed->m_LoadType = 0;  // decompressed on load: negative pitch allowed
    source->SetPitch(-1.0f);
    EXPECT_EQ(-1.0f, source->GetPitch());

    // Functions without captures convert to plain function pointers, so a row can hold its own
    // setter and getter. Each get returns float, so that integer settings fit the same table.
    struct Case
    {
        const char* what;
        void (*set)(AudioSource&);
        float (*get)(const AudioSource&);
        float expected;
    };
    // Each row passes a value outside the setting's range and expects the nearest limit. The
    // reverb mix goes up to 1.1 and not 1, which leaves room for the boost tested in
    // ThreeDValuesReachTheChannel.
    const Case cases[] = {
        {"volume", [](AudioSource& s) { s.SetVolume(2.0f); }, [](const AudioSource& s) { return s.GetVolume(); }, 1.0f},
        {"priority", [](AudioSource& s) { s.SetPriority(300); }, [](const AudioSource& s) { return (float)s.GetPriority(); }, 256.0f},
        {"doppler", [](AudioSource& s) { s.SetDopplerLevel(9.0f); }, [](const AudioSource& s) { return s.GetDopplerLevel(); }, 5.0f},
        {"pan", [](AudioSource& s) { s.SetStereoPan(-3.0f); }, [](const AudioSource& s) { return s.GetStereoPan(); }, -1.0f},
        {"min distance", [](AudioSource& s) { s.SetMinDistance(-2.0f); }, [](const AudioSource& s) { return s.GetMinDistance(); }, 0.0f},
        {"max distance", [](AudioSource& s) { s.SetMaxDistance(-5.0f); }, [](const AudioSource& s) { return s.GetMaxDistance(); }, 0.0f},
        {"spread", [](AudioSource& s) { s.SetSpread(540.0f); }, [](const AudioSource& s) { return s.GetSpread(); }, 360.0f},
        {"reverb mix", [](AudioSource& s) { s.SetReverbZoneMix(2.0f); }, [](const AudioSource& s) { return s.GetReverbZoneMix(); }, 1.1f},
        {"spatial blend", [](AudioSource& s) { s.SetSpatialBlendMix(-1.0f); }, [](const AudioSource& s) { return s.GetSpatialBlendMix(); },
         0.0f},
    };
    for (const Case& c : cases)
    {
        c.set(*source);
        EXPECT_FLOAT_EQ(c.expected, c.get(*source)) << c.what;
    }
    // SetSpread replaces the curve by a single key. Its value is a fraction of the full circle:
    // the clamped 360 degrees are stored as 1.0.
    ASSERT_EQ(1, source->GetCustomSpreadCurve().GetKeyCount());
    EXPECT_EQ(1.0f, source->GetCustomSpreadCurve().GetKey(0).value);
}

TEST_F(AudioSourceTest, ConsistencyAndResetDefaults)
{
    AudioSource* source = NewSource();
    // The minimum lies above the maximum. The maximum is moved just beyond it, by 0.000001, so the
    // range between them does not become zero.
    source->m_MinDistance = 3.0f;
    source->m_MaxDistance = 2.0f;
    source->CheckConsistency();
    EXPECT_FLOAT_EQ(3.000001f, source->GetMaxDistance());

    source->Reset();
    EXPECT_EQ(2, source->GetCustomRolloffCurve().GetKeyCount());
    EXPECT_EQ(1, source->GetCustomSpatialBlendCurve().GetKeyCount());
    // A blend of 0 means a fully 2D source, which is the default after Reset.
    EXPECT_EQ(0.0f, source->GetSpatialBlendMix());
    EXPECT_EQ(1, source->GetCustomSpreadCurve().GetKeyCount());
    EXPECT_EQ(1.0f, source->GetReverbZoneMix());
    EXPECT_EQ(500.0f, source->GetMaxDistance());

    // Old data of a clip that was not 3D: the source becomes 2D without reverb send.
    AudioClip* clip = NewClip("flat");
    clip->m_Legacy3D = false;
    source->SetAudioClip(clip);
    // Starts at fully 3D, so the change to 0 below can be seen.
    source->SetSpatialBlendMix(1.0f);
    // The mark that reading older data leaves on a source, set by hand here. The check needs it
    // together with a clip whose m_Legacy3D is false.
    source->m_LoadedFromOldVersion = true;
    source->CheckConsistency();
    EXPECT_EQ(0.0f, source->GetSpatialBlendMix());
    EXPECT_EQ(0.0f, source->GetReverbZoneMix());
}

TEST_F(AudioSourceTest, StoredFormRoundTripAndOlderVersions)
{
    AudioSource* source = NewSource();
    // Nearly all values differ from the defaults, so a field that is not stored or read would show
    // in the copy.
    source->m_Volume = 0.5f;
    source->m_Pitch = -2.0f;
    source->m_Loop = true;
    source->m_Spatialize = true;
    source->m_Priority = 7;
    source->m_DopplerLevel = 3.0f;
    source->m_MinDistance = 4.0f;
    source->m_MaxDistance = 40.0f;
    source->m_Pan = -0.5f;
    source->m_RolloffMode = AudioSource::kRolloffLinear;
    source->m_BypassReverbZones = true;
    source->SetSpread(90.0f);
    source->m_PlayOnAwake = false;
    dynamic_array<uint8_t> bytes = WriteStreamed(*source);
    // The stored form ends on a multiple of four bytes, as its padding rules demand.
    EXPECT_EQ(0u, bytes.size() % 4);
    AudioSource* copy = NewSource();
    // As many bytes are read as were written, so both directions agree on the layout.
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, *copy));
    EXPECT_EQ(0.5f, copy->m_Volume);
    EXPECT_EQ(-2.0f, copy->m_Pitch);
    EXPECT_TRUE(copy->m_Loop);
    EXPECT_FALSE(copy->m_Mute);
    EXPECT_TRUE(copy->m_Spatialize);
    EXPECT_EQ(7, copy->m_Priority);
    EXPECT_EQ(3.0f, copy->m_DopplerLevel);
    EXPECT_EQ(4.0f, copy->m_MinDistance);
    EXPECT_EQ(40.0f, copy->m_MaxDistance);
    EXPECT_EQ(-0.5f, copy->m_Pan);
    EXPECT_EQ(AudioSource::kRolloffLinear, copy->m_RolloffMode);
    EXPECT_TRUE(copy->m_BypassReverbZones);
    EXPECT_FALSE(copy->m_PlayOnAwake);
    EXPECT_EQ(90.0f, copy->GetSpread());
    EXPECT_FALSE(copy->m_LoadedFromOldVersion);
    TypeTree tree;
    GenerateTypeTree(*source, &tree);
    // Without this flag the test would pass when no node has the name and the check inside the
    // loop does not run.
    bool found = false;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        if (std::string(child.Name()) == "m_PlayOnAwake")
        {
            found = true;
            EXPECT_EQ(0x800u, child.GetNode().m_MetaFlag & 0x800u);
        }
    EXPECT_TRUE(found);

    // Version 2: key times in distance units, except the reverb zone mix curve.
    OldSource old;
    // Supplies the base fields and must outlive the reads. The spread and reverb curves get the
    // same key times, so their different treatment is visible.
    old.base = source;
    old.spread.AddKey(Keyframe(0.0f, 0.0f));
    old.spread.AddKey(Keyframe(50.0f, 1.0f));
    old.reverb.AddKey(Keyframe(0.0f, 1.0f));
    old.reverb.AddKey(Keyframe(50.0f, 0.5f));
    AudioSource* two = NewSource();
    ReadOld(old, *two);
    EXPECT_TRUE(two->m_LoadedFromOldVersion);
    EXPECT_EQ(200.0f, two->GetMaxDistance());
    ASSERT_EQ(2, two->GetCustomSpreadCurve().GetKeyCount());
    // 50 / 200 = 0.25 for the spread and, below, 100 / 200 = 0.5 for the rolloff. The divisor is
    // the maximum distance read from the same data.
    EXPECT_FLOAT_EQ(0.25f, two->GetCustomSpreadCurve().GetKey(1).time);
    EXPECT_FLOAT_EQ(0.5f, two->GetCustomRolloffCurve().GetKey(1).time);
    ASSERT_EQ(2, two->GetCustomReverbZoneMixCurve().GetKeyCount());
    // This curve keeps its time of 50, although its keys were written just like those of the
    // spread curve.
    EXPECT_EQ(50.0f, two->GetCustomReverbZoneMixCurve().GetKey(1).time);

    // Version 1: a custom logarithmic rolloff from three numbers (key times
    // kept in distance units).
    old.version = 1;
    AudioSource* one = NewSource();
    // Version 1 data holds no maximum distance, so the value already in the target is used. It
    // becomes the time of the last key.
    one->m_MaxDistance = 50.0f;
    ReadOld(old, *one);
    EXPECT_EQ(AudioSource::kRolloffCustom, one->GetRolloffMode());
    // Eleven keys, from the same factor of 2 and distance of 50 that OpenALRolloffOfOldData checks
    // one by one.
    ASSERT_EQ(11, one->GetCustomRolloffCurve().GetKeyCount());
    EXPECT_EQ(50.0f, one->GetCustomRolloffCurve().GetKey(10).time);
}

TEST_F(AudioSourceTest, CustomCurvesAreNormalizedToTimeOne)
{
    AudioSource* source = NewSource();
    AnimationCurve curve;
    curve.AddKey(Key(0.0f, 1.0f));
    curve.AddKey(Key(50.0f, 0.0f));
    source->SetCustomRolloffCurve(curve);
    ASSERT_EQ(2, source->GetCustomRolloffCurve().GetKeyCount());
    // The times are divided by that of the last key: 50 / 50 = 1.
    EXPECT_EQ(1.0f, source->GetCustomRolloffCurve().GetKey(1).time);

    // A curve that ends at time 0 (or has no keys) is kept as given.
    AnimationCurve single;
    // The last key lies at time 0, so scaling would divide by zero.
    single.AddKey(Key(0.0f, 0.5f));
    source->SetCustomSpreadCurve(single);
    ASSERT_EQ(1, source->GetCustomSpreadCurve().GetKeyCount());
    EXPECT_EQ(0.0f, source->GetCustomSpreadCurve().GetKey(0).time);
    EXPECT_EQ(0.5f, source->GetCustomSpreadCurve().GetKey(0).value);
    source->SetCustomSpatialBlendCurve(AnimationCurve());
    EXPECT_EQ(0, source->GetCustomSpatialBlendCurve().GetKeyCount());

    // The copy belongs to the caller and is freed with the memory label it was made with.
    AnimationCurve* copy = source->GetCustomRolloffCurveCopy();
    EXPECT_EQ(2, copy->GetKeyCount());
    ORVEL_DELETE(copy, kMemAudio);
}

TEST_F(AudioSourceTest, AttenuationByRolloffMode)
{
    AudioSource* source = NewSource();
    struct Case
    {
        int mode;
        float rolloffScale, minDistance, maxDistance, distance, expected;
    };
    // Logarithmic is min / (min + scale × (distance - min)) beyond the minimum: with scale 3,
    // minimum 1 and distance 3 it is 1 / (1 + 3 × 2) = 1/7. Linear is (max - distance) / (max -
    // min): (12 - 9.5) / 10 = 0.25. Closer than the minimum both give 1, and linear stays at 0
    // past the maximum.
    const Case cases[] = {
        {AudioSource::kRolloffLogarithmic, 1.0f, 2.0f, 500.0f, 1.0f, 1.0f},
        {AudioSource::kRolloffLogarithmic, 1.0f, 2.0f, 500.0f, 2.0f, 1.0f},
        {AudioSource::kRolloffLogarithmic, 1.0f, 2.0f, 500.0f, 4.0f, 0.5f},
        {AudioSource::kRolloffLogarithmic, 1.0f, 2.0f, 500.0f, 8.0f, 0.25f},
        {AudioSource::kRolloffLogarithmic, 1.0f, 1.0f, 5.0f, 10.0f, 0.1f},  // beyond MaxDistance it still falls
        {AudioSource::kRolloffLogarithmic, 3.0f, 1.0f, 500.0f, 3.0f, 1.0f / 7.0f},
        {AudioSource::kRolloffLogarithmic, 2.0f, 1.0f, 500.0f, 2.0f, 1.0f / 3.0f},
        {AudioSource::kRolloffLinear, 1.0f, 2.0f, 12.0f, 9.5f, 0.25f},
        {AudioSource::kRolloffLinear, 1.0f, 2.0f, 12.0f, 13.0f, 0.0f},
        {AudioSource::kRolloffLinear, 1.0f, 1.0f, 11.0f, 0.5f, 1.0f},
        {AudioSource::kRolloffCustom, 1.0f, 1.0f, 200.0f, 50.0f, 0.84375f},
        {AudioSource::kRolloffCustom, 1.0f, 1.0f, 500.0f, 250.0f, 0.5f},
    };
    // The custom rows read this curve at distance / max. With zero slopes it falls as 1 - (3t² -
    // 2t³), so 50 / 200 = 0.25 gives 0.84375 and the middle gives 0.5.
    source->Reset();  // the rolloff curve (0, 1), (1, 0) with zero slopes
    for (const Case& c : cases)
    {
        // The scale belongs to the manager and affects every source, so it is set for each row and
        // put back to 1 after the loop.
        manager->m_RolloffScale = c.rolloffScale;
        source->SetRolloffMode((AudioSource::RolloffMode)c.mode);
        // The fields are written directly, so each row gets exactly its two distances, whatever
        // the row before left.
        source->m_MinDistance = c.minDistance;
        source->m_MaxDistance = c.maxDistance;
        EXPECT_NEAR(c.expected, source->EvaluateAttenuationCurve(c.distance), 1e-5f) << c.mode << " at " << c.distance;
    }
    manager->m_RolloffScale = 1.0f;
}

TEST_F(AudioSourceTest, OpenALRolloffOfOldData)
{
    AudioSource* source = NewSource();
    source->m_MaxDistance = 50.0f;
    source->m_Volume = 1.0f;
    // Factor 2 with volumes between 0 and 1. The keys start at 0 and 0.1, double from there while
    // they stay below the maximum distance, and end exactly on it: 51.2 would pass 50, so 50 is
    // the last.
    source->CreateOpenALRolloff(2.0f, 0.0f, 1.0f);
    const AnimationCurve& curve = source->GetCustomRolloffCurve();
    ASSERT_EQ(11, curve.GetKeyCount());
    const float times[] = {0.0f, 0.1f, 0.2f, 0.4f, 0.8f, 1.6f, 3.2f, 6.4f, 12.8f, 25.6f, 50.0f};
    for (int i = 0; i < 11; ++i)
        EXPECT_NEAR(times[i], curve.GetKey(i).time, 1e-4f) << i;
    EXPECT_FLOAT_EQ(1.0f, curve.GetKey(0).value);
    // The formula is 1 / (1 + factor × (distance - 1)). At 0.8 that is 1 / 0.6 = 1.67, above the
    // maximum volume.
    EXPECT_FLOAT_EQ(1.0f, curve.GetKey(4).value);  // 0.8: capped by the maximum volume
    // At 1.6 the divisor is 1 + 2 × 0.6 = 2.2, at 3.2 it is 5.4 and at 50 it is 1 + 2 × 49 = 99.
    EXPECT_NEAR(1.0f / 2.2f, curve.GetKey(5).value, 1e-5f);
    EXPECT_NEAR(1.0f / 5.4f, curve.GetKey(6).value, 1e-5f);
    EXPECT_NEAR(1.0f / 99.0f, curve.GetKey(10).value, 1e-6f);

    // The first step of 0.1 already reaches the maximum, so just the start and the end key remain.
    source->m_MaxDistance = 0.1f;
    source->CreateOpenALRolloff(1.0f, 0.0f, 1.0f);
    EXPECT_EQ(2, source->GetCustomRolloffCurve().GetKeyCount());
}

TEST_F(AudioSourceTest, RoutingFollowsTheBypassFlags)
{
    AudioSource* source = NewSource();
    // A source has no groups until they are needed, so the test asks for them. The chain starts as
    // dry group into wet group into one of the manager's groups.
    source->CreateFMODGroups();
    ASSERT_NE(nullptr, source->GetDryGroup());
    ASSERT_NE(nullptr, source->GetWetGroup());
    FMOD::ChannelGroup* parent = nullptr;
    source->GetWetGroup()->getParentGroup(&parent);
    EXPECT_EQ(manager->GetChannelGroup_FX_UseVolume(), parent);
    source->GetDryGroup()->getParentGroup(&parent);
    EXPECT_EQ(source->GetWetGroup(), parent);

    // The wet group moves as a whole, and the dry group follows because it hangs below it. This
    // flag selects the manager's group without effects, and ignoring the listener volume then
    // selects the one without volume.
    source->SetBypassListenerEffects(true);
    source->GetWetGroup()->getParentGroup(&parent);
    EXPECT_EQ(manager->GetChannelGroup_NoFX_UseVolume(), parent);
    source->SetIgnoreListenerVolume(true);
    source->GetWetGroup()->getParentGroup(&parent);
    EXPECT_EQ(manager->GetChannelGroup_NoFX_IgnoreVolume(), parent);

    // The dry group now leaves the wet group, where the filters sit, and goes straight to the
    // manager's group that the other two flags select.
    source->SetBypassEffects(true);
    source->GetDryGroup()->getParentGroup(&parent);
    EXPECT_EQ(manager->GetChannelGroup_NoFX_IgnoreVolume(), parent);
    // Calling it again with unchanged flags must leave the dry group where it is.
    source->ConfigureFMODGroups();  // nothing moves
    source->GetDryGroup()->getParentGroup(&parent);
    EXPECT_EQ(manager->GetChannelGroup_NoFX_IgnoreVolume(), parent);
    source->SetBypassEffects(false);
    source->GetDryGroup()->getParentGroup(&parent);
    EXPECT_EQ(source->GetWetGroup(), parent);

    MessageCapture log;
    // No spatializer plugin is selected in this project, so the switch ends in an error message
    // and no unit is made.
    source->SetSpatialize(true);
    EXPECT_EQ(1, log.Count("Failed to initialize spatializer. No plugin has been selected. Please check that the project audio settings "
                           "and the plugin importer settings have been set up correctly."));
    EXPECT_EQ(nullptr, source->GetSpatializerDSP());
}

TEST_F(AudioSourceTest, BuiltInFiltersFollowBypassAndEnableState)
{
    const int kLowPassFilter = 169;  // AudioLowPassFilter, driven here through its AudioFilter base
    const FMOD_DSP_TYPE kLowPass = 3;
    AudioSource* source = NewSource();
    source->SetPlayOnAwake(false);
    AudioFilter* filter = static_cast<AudioFilter*>(AddComponent(source->GetGameObject(), kLowPassFilter, nullptr, nullptr));
    ASSERT_NE(nullptr, filter);
    // The type is set by hand before GetDSP is called, since it decides which unit is made.
    filter->m_Type = kLowPass;
    // Switched off before the unit exists. GetDSP makes it on demand and takes over the disabled
    // state as a bypass.
    filter->SetEnabled(false);
    FMOD::DSP* dsp = filter->GetDSP();
    ASSERT_NE(nullptr, dsp);
    bool flag = false;
    dsp->getBypass(&flag);
    EXPECT_TRUE(flag);  // made while disabled
    filter->SetEnabled(true);
    dsp->getBypass(&flag);
    EXPECT_FALSE(flag);

    // Without a clip, a first built-in filter cannot be played.
    {
        MessageCapture log;
        source->Play();
        // The name in brackets is that of the game object made by NewSource.
        EXPECT_EQ(1, log.Count("Only custom filters can be played. Please add a custom filter or an audioclip to the audiosource (Source)."));
        EXPECT_EQ(nullptr, source->m_Channel.Get());
    }

    // The filter sits in the wet group; bypassing effects makes it inactive.
    source->SetAudioClip(ConstantClip(8000, 4800));
    source->Play();
    FMOD::ChannelGroup* wet = source->GetWetGroup();
    ASSERT_NE(nullptr, wet);
    // Two states of the unit are kept apart: enabling the filter changes its bypass, while the
    // source's bypass switch changes whether the unit is active.
    source->SetBypassEffects(true);
    dsp->getActive(&flag);
    EXPECT_FALSE(flag);
    source->SetBypassEffects(false);
    dsp->getActive(&flag);
    EXPECT_TRUE(flag);

    // Stop (no one-shots) takes the filters out; the source's clean-up releases them.
    source->Stop(true);
    // The clean-up goes beyond the filter's own object: it clears the filter's unit as well as the
    // source's groups.
    source->Cleanup();
    EXPECT_EQ(nullptr, filter->m_DSP);
    EXPECT_EQ(nullptr, source->GetDryGroup());
}

TEST_F(AudioSourceTest, AMovieClipPlaysWhatTheMovieQueues)
{
    MoviePlayback movie;
    // No movie is decoded. The fields say that a mono sound track at 48 kHz is active, and the
    // test queues the samples in place of the decoder.
    movie.m_VorbisActive = true;
    movie.m_VorbisInfo.rate = 48000;
    movie.m_VorbisInfo.channels = 1;
    AudioClip* clip = NewClip("movie");
    clip->SetMoviePlayback(&movie);
    movie.m_AudioClip = clip;
    // 8000 samples are about 7.8 blocks of 1024, queued in four pieces of 2000. The length decides
    // the block counts used below.
    const std::vector<int16_t> pcm(8000, 8000);
    for (size_t at = 0; at < pcm.size(); at += 2000)
        ASSERT_TRUE(clip->QueueAudioData(const_cast<int16_t*>(pcm.data() + at), 2000 * sizeof(int16_t)));

    NewListener();
    AudioSource* source = NewSource();
    source->SetAudioClip(clip);
    source->Play();
    // The movie is handed the channel that plays its clip.
    ASSERT_NE(nullptr, source->m_Channel.Get());
    EXPECT_EQ(source->m_Channel.Get(), movie.GetAudioChannel().Get());
    // Play has only scheduled the channel. The frame starts it before anything can be heard.
    Frame();
    const std::vector<float> heard = Capture(4);
    // The samples are 8000 / 32768 = 0.24, so 0.1 tells sound from silence without fixing the
    // exact level.
    EXPECT_GT(Peak(heard), 0.1f);
    // Once the queue runs dry the stream plays silence while it waits for more.
    Capture(8);
    // 4 + 8 = 12 blocks have passed by then, 12288 frames, so the 8000 queued samples are used up
    // before this capture.
    EXPECT_EQ(0.0f, Peak(Capture(2)));
    // The movie is a local object and the source is destroyed later in TearDown, so the playing
    // ends here while the movie still exists.
    source->Stop(true);
}

TEST_F(AudioSourceTest, PlayPauseAndResume)
{
    AudioSource* source = NewSource();
    AudioClip* clip = ConstantClip(8000, 48000);
    source->SetAudioClip(clip);
    source->SetPlayOnAwake(false);
    {
        source->SetEnabled(false);
        MessageCapture log;
        source->Play();
        EXPECT_EQ(1, log.Count("Can not play a disabled audio source"));
        source->SetEnabled(true);
    }
    source->Play();
    SoundChannelInstance* first = source->m_Channel.Get();
    ASSERT_NE(nullptr, first);
    // The handle is kept for comparison: equal handles later mean that the source still uses the
    // same channel and did not start a new one.
    const SoundChannel firstHandle = source->m_Channel;
    EXPECT_TRUE(source->IsPlaying());  // scheduled
    // Play puts the source on the list of scheduled ones. The kit's channel is made in the
    // manager's next update, which moves the source to the list of playing ones.
    EXPECT_TRUE(source->m_ScheduledNode.IsInList());
    source->Play();  // before the manager's update: the same channel resumes
    EXPECT_TRUE(firstHandle == source->m_Channel);
    // The clip was counted once although Play ran twice, so the second call made no new channel.
    EXPECT_EQ(1, clip->m_PlayCount.load());
    Frame();
    EXPECT_FALSE(source->m_ScheduledNode.IsInList());
    EXPECT_TRUE(source->m_Node.IsInList());
    ASSERT_NE(nullptr, first->GetFMODChannel());
    Capture(4);
    const unsigned before = source->GetSamplePosition();
    EXPECT_GT(before, 0u);

    source->Pause();
    EXPECT_TRUE(source->IsPaused());
    EXPECT_FALSE(source->IsPlaying());
    Capture(4);
    // Four rendered blocks leave the position unchanged, so the channel itself is paused and not
    // just muted.
    EXPECT_EQ(before, source->GetSamplePosition());
    source->Play();  // resumes at its position
    EXPECT_TRUE(firstHandle == source->m_Channel);
    EXPECT_FALSE(source->IsPaused());
    Capture(1);
    // One block of 1024 frames at equal rates and a pitch of 1: the sound goes on exactly where it
    // stopped.
    EXPECT_EQ(before + 1024u, source->GetSamplePosition());

    // PlayOneShot on a paused source resumes the main channel too.
    source->Pause();
    source->PlayOneShot(*clip, 0.5f);
    EXPECT_FALSE(source->IsPaused());
    EXPECT_FALSE(source->m_OneShots.empty());
    // Stop without one-shots keeps the source active while they play.
    source->Stop(false);
    EXPECT_EQ(nullptr, source->m_Channel.Get());
    EXPECT_TRUE(source->m_Node.IsInList());
    // The main channel is gone, but a one-shot still counts as playing.
    EXPECT_TRUE(source->IsPlaying());
    // With true the one-shots stop as well, and with nothing left the source leaves the manager's
    // list.
    source->Stop(true);
    EXPECT_TRUE(source->m_OneShots.empty());
    EXPECT_FALSE(source->m_Node.IsInList());
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, ScheduledStartMovesWithTheManagersPauseOnly)
{
    AudioSource* source = NewSource();
    source->SetAudioClip(ConstantClip(8000, 4800));
    // Filled with ones, so the zeros expected below must have been written by the call.
    std::vector<float> dummy(16, 1.0f);
    source->GetOutputData(dummy.data(), 16, 0);  // no groups yet: zeros
    EXPECT_EQ(std::vector<float>(16, 0.0f), dummy);
    source->SetScheduledStartTime(1.0);  // no main channel: nothing
    EXPECT_FALSE(source->m_HasScheduledStartDelay);

    // A negative time is a delay from now in seconds: -1.0 sets the start one second, 48000
    // frames, after the present clock.
    source->Play(-1.0);
    // Read before anything is rendered, so it is the same clock value that Play used.
    const uint64_t clock = manager->GetRealDSPTime();
    Frame();
    ASSERT_TRUE(source->m_HasScheduledStartDelay);
    // The kit gives the 64-bit clock as two halves of 32 bits, which are joined here.
    auto delay = [&] {
        unsigned hi = 0, lo = 0;
        source->m_Channel->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo);
        return ((uint64_t)hi << 32) | lo;
    };
    EXPECT_EQ(clock + 48000u, delay());

    // A user pause does not move the start.
    source->Pause();
    Capture(2);
    source->UnPause();
    // Two blocks passed during the pause, yet the start stays at the same clock value. The time
    // spent paused counts towards the delay.
    EXPECT_EQ(clock + 48000u, delay());

    // An application pause of 48000 frames moves it by as much.
    manager->SetApplicationPause(true);
    Capture(1);  // 1024 frames
    // 1 + 46 blocks are 47 × 1024 = 48128 frames, the first whole number of blocks beyond 48000.
    FMOD::KitTest::Render(system, 46);
    std::vector<float> drop;
    FMOD::KitTest::TakeCapture(system, &drop);
    // The manager's clock runs on during the application's pause, so the difference is its length.
    // It is taken before the pause ends, while the stored start value still belongs to it.
    const uint64_t paused = manager->GetRealDSPTime() - source->m_PauseStartDSPClock;
    manager->SetApplicationPause(false);
    EXPECT_EQ(48128u, paused);
    EXPECT_EQ(clock + 48000u + paused, delay());
}

TEST_F(AudioSourceTest, ThreeDValuesReachTheChannel)
{
    AudioSource* source = NewSource(Vector3f(0.0f, 0.0f, 50.0f));
    NewListener();
    source->SetAudioClip(ConstantClip(8000, 48000));
    source->Play();
    Frame();
    SoundChannelInstance* channel = source->m_Channel.Get();
    ASSERT_NE(nullptr, channel);

    // One spread key of 0.5 is 180 degrees wherever the source is.
    AnimationCurve spread;
    spread.AddKey(Key(0.0f, 0.5f));
    source->SetCustomSpreadCurve(spread);
    source->UpdateParameters();
    // Curve values are fractions of 360 degrees, so 0.5 gives 180. With a single key the distance
    // of 50 plays no part.
    EXPECT_EQ(180.0f, channel->GetParameterBuffer().spread);

    struct Case
    {
        float mix;
        int room;
    };
    // Up to 1 the mix becomes 2000 × log10(mix) in hundredths of a decibel: 0.25 gives -1204 and
    // 0.01 gives -4000. Zero has no logarithm and gives the floor of -10000. Above 1 it grows in a
    // straight line, 0.08 × 10000 = 800.
    const Case cases[] = {{0.25f, -1204}, {0.01f, -4000}, {1.08f, 800}, {1.0f, 0}, {0.0f, -10000}};
    for (const Case& c : cases)
    {
        source->SetReverbZoneMix(c.mix);
        source->UpdateParameters();
        FMOD_REVERB_CHANNELPROPERTIES props;
        channel->getReverbProperties(&props);
        EXPECT_EQ(c.room, props.Room) << c.mix;
    }
    // A mix of 1 would give 0, so the -10000 below comes from the bypass switch alone.
    source->SetReverbZoneMix(1.0f);
    source->SetBypassReverbZones(true);
    source->UpdateParameters();
    FMOD_REVERB_CHANNELPROPERTIES props;
    channel->getReverbProperties(&props);
    EXPECT_EQ(-10000, props.Room);
}

// Reports one fixed velocity for any body, so a 3 on the x axis can be traced to the physics and
// not to motion.
struct MovingBody : IPhysics
{
    Vector3f GetRigidBodyVelocity(Orvel::Component&) override { return Vector3f(3.0f, 0.0f, 0.0f); }
};

// Keeps the last cutoff it was given. The initial -1 is no possible result, so a call that does
// not arrive is noticed.
struct RecordingLowPass : IAudioLowPassLevel
{
    AnimationCurve& GetCustomLowpassLevelCurve() override { return curve; }
    void SetCutoffFrequencyInternal(float value) override { cutoff = value; }
    AnimationCurve curve;
    float cutoff = -1.0f;
};
// The lookup is a plain function and cannot carry data of its own, so the test hands it the object
// through this variable.
RecordingLowPass* g_LowPass = nullptr;
IAudioLowPassLevel* LowPassOf(Orvel::GameObject&)
{
    return g_LowPass;
}

TEST_F(AudioSourceTest, VelocityComesFromItsOwnRigidbodyOrItsMotion)
{
    // The class number of Rigidbody, added by number so that no physics header is needed.
    const int kRigidbody = 54;
    MovingBody physics;
    SetIPhysics(&physics);
    AudioSource* body = NewSource(Vector3f(1.0f, 0.0f, 0.0f));
    AddComponent(body->GetGameObject(), kRigidbody, nullptr, nullptr);
    body->SetAudioClip(ConstantClip(8000, 4800));
    body->SetPlayOnAwake(false);
    body->Play();
    Frame();
    manager->FixedUpdate();
    // A source with a rigid body is updated in the fixed step, in time with the physics that moves
    // it.
    EXPECT_EQ(AudioSource::kVelocityFixed, body->m_VelocityUpdateMode);
    EXPECT_EQ(3.0f, body->m_Channel->GetParameterBuffer().velocity.x);

    // Under a rigid body: fixed step, but the velocity of its own motion.
    Orvel::GameObject& child = NewObject("Child", Vector3f(0.0f, 0.0f, 0.0f));
    // The child has no rigid body of its own but has one above it. Keeping the world pose leaves
    // it at the origin.
    child.GetComponentTransform().SetParent(&body->GetGameObject().GetComponentTransform(), Transform::kKeepWorldPose);
    AudioSource* source = static_cast<AudioSource*>(AddComponent(child, AudioSource::GetClassIDStatic(), nullptr, nullptr));
    source->SetAudioClip(ConstantClip(8000, 4800));
    source->SetPlayOnAwake(false);
    source->Play();
    Frame();
    // Moved after the frame has noted the old position, so exactly 1 m along y lies between the
    // two updates.
    child.GetComponentTransform().SetPosition(Vector3f(0.0f, 1.0f, 0.0f));
    manager->FixedUpdate();
    EXPECT_EQ(AudioSource::kVelocityFixed, source->m_VelocityUpdateMode);
    EXPECT_FLOAT_EQ(2.0f, source->m_Channel->GetParameterBuffer().velocity.y);  // 1 m at an inverse delta time of 2
    // The physics object is a local variable, so the pointer to it is withdrawn before the test
    // ends.
    SetIPhysics(nullptr);
}

TEST_F(AudioSourceTest, LowPassCutoffFollowsItsLevelCurve)
{
    RecordingLowPass lowpass;
    g_LowPass = &lowpass;
    SetAudioLowPassLevelLookup(&LowPassOf);
    AudioSource* source = NewSource(Vector3f(0.0f, 0.0f, 100.0f));
    NewListener();
    // The curve is read at distance / maximum distance, so the 100 passed below is time 0.5.
    source->m_MaxDistance = 200.0f;
    struct Case
    {
        std::vector<Keyframe> keys;
        float cutoff;
    };
    // The cutoff is 22000 - 21990 × level in hertz: level 0 leaves the filter open at 22000, level
    // 1 closes it to 10 and 0.5 gives 11005. The last row reaches the same 11005 through the
    // distance.
    const Case cases[] = {
        {{Keyframe(0.0f, 0.0f)}, 22000.0f},
        {{Keyframe(0.0f, 1.0f)}, 10.0f},
        {{Keyframe(0.0f, 0.5f)}, 11005.0f},
        {{Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)}, 22000.0f - 21990.0f * 0.5f},  // evaluated at 100 / 200
    };
    for (const Case& c : cases)
    {
        lowpass.curve.Assign(c.keys.data(), c.keys.data() + c.keys.size());
        source->UpdateLowpassFilter(100.0f);
        EXPECT_NEAR(c.cutoff, lowpass.cutoff, 0.5f) << c.keys.size();
    }
    // The lookup goes first and then the pointer, both before the local filter object they lead to
    // is destroyed.
    SetAudioLowPassLevelLookup(nullptr);
    g_LowPass = nullptr;
}

TEST_F(AudioSourceTest, LevelHalvesFromTwoToFourMetres)
{
    NewListener();
    // 2 m is also the minimum distance set below, so the first measurement is at full level, 2 / 2
    // = 1. At 4 m the logarithmic rolloff gives 2 / 4 = 0.5.
    AudioSource* source = NewSource(Vector3f(0.0f, 0.0f, 2.0f));
    source->SetAudioClip(ConstantClip(16000, 48000));
    // A new source is fully 2D, where distance has no effect, so the blend has to be set for the
    // rolloff to be heard.
    source->SetSpatialBlendMix(1.0f);
    source->SetRolloffMode(AudioSource::kRolloffLogarithmic);
    source->SetMinDistance(2.0f);
    source->SetLoop(true);
    // Starts the source anew for each measurement, so both begin from the same state. The clip has
    // a constant value, which makes the peak a direct measure of the gain.
    auto level = [&] {
        source->Play();
        Frame();
        Frame();  // the rolloff callback has answered
        // The first 2048 samples are left out of the peak, so what happens just after the start
        // does not count.
        const float peak = Peak(Capture(4), 1024 * 2);
        source->Stop(true);
        // Takes what is still captured after the stop, so it does not reach the next measurement.
        Capture(1);
        return peak;
    };
    const float near = level();
    source->GetGameObject().GetComponentTransform().SetPosition(Vector3f(0.0f, 0.0f, 4.0f));
    const float far = level();
    // Excludes silence, which would make the division below meaningless.
    ASSERT_GT(near, 0.01f);
    // Comparing the ratio cancels the gains common to both measurements, such as panning and
    // volume, and leaves the rolloff.
    EXPECT_NEAR(0.5f, far / near, 0.005f);
}
}
