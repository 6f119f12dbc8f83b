// The source, reverb zone, filter and mixer calls as scripts make them, the
// calls of the sample game's audio scene, and the calls that must not allocate.

#include "Runtime/ScriptingBindings/Audio/Tests/AudioBindings/AudioBindingTestSupport.h"

#include <algorithm>
#include <limits>

#include "Runtime/Audio/AudioChorusFilter.h"
#include "Runtime/Audio/AudioEchoFilter.h"
#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingMarshalling.h"

namespace
{
/// A managed AnimationCurve with the given key count.
MonoObject* ManagedCurveWithKeys(int keys)
{
    MonoClass* klass = TestClass("OrvelEngine", "AnimationCurve");
    MonoObject* made = mono_object_new(mono_domain_get(), klass);
    // mono_object_new only allocates the object and does not run its constructor. Without this
    // call the pointer field read on the next line would still be null and AddKey would have
    // nothing to work on.
    mono_runtime_object_init(made);
    AnimationCurve* native = ScriptingObjectWithIntPtrField<AnimationCurve>(made).GetPtr();
    // Key i sits at time i with the value 0.5 * (i + 1), so three keys hold 0.5, 1.0 and 1.5. A
    // count of 0 adds nothing, which gives the callers their curve without keys.
    for (int i = 0; i < keys; ++i)
        native->AddKey(AnimationCurve::Keyframe((float)i, 0.5f * (float)(i + 1)));
    return made;
}
}

// The cases share one source, so each turn plays, renders, listens and stops before the next
// begins. A start in the future must leave the render silent, while a zero or negative delay must
// be heard at once.
TEST_F(AudioBindingTest, PlayConvertsItsDelaysAndWarnsOfTheLegacyOne)
{
    AudioSource& source = NewSource();
    source.SetAudioClip(&RampClip("Tone", 1, 48000));
    MonoObject* self = Wrap(&source);
    struct Case
    {
        const char* method;
        double argument;
        int warnings;
        bool scheduled;
        double startIn;  // seconds after now on the DSP clock
    };
    // Play warns for 44100 but not for 0, so the warning depends on a delay other than zero and
    // not on the method alone.
    const Case cases[] = {{"Play", 44100, 1, true, 1.0}, {"Play", 0, 0, false, 0.0}, {"PlayDelayed", -1, 0, false, 0.0},
                          {"PlayDelayed", 0.5, 0, true, 0.5}, {"PlayScheduled", -5, 0, false, 0.0}};
    for (const Case& c : cases)
    {
        // The capture is made anew in each turn, so the count checked below covers the messages of
        // one case.
        soundtest::MessageCapture log;
        // Only "Play" takes the samples; the negative delays of the others are not converted.
        uint64_t samples = c.argument >= 0.0 ? (uint64_t)c.argument : 0;
        float seconds = (float)c.argument;
        double time = c.argument;
        // The argument travels as an untyped pointer, so it must point at a local of the
        // parameter's own type: 64-bit unsigned for Play, float for PlayDelayed, double for
        // PlayScheduled. A pointer to the wrong local would be read with the wrong width or
        // format.
        void* argument = std::string(c.method) == "Play" ? (void*)&samples : std::string(c.method) == "PlayDelayed" ? (void*)&seconds : (void*)&time;
        Engine("AudioSource", c.method, {argument}, self);
        EXPECT_EQ(c.warnings, log.Count("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!"))
            << c.method << " " << c.argument;
        Frame();
        // The render has to stay shorter than the smallest delay in the table, 0.5 seconds. A
        // longer one would reach the delayed start and the silent cases would be heard too.
        FMOD::KitTest::Render(system, 2);
        std::vector<float> heard;
        FMOD::KitTest::TakeCapture(system, &heard);
        // The peak is taken over absolute values, so one sample other than zero, of either sign,
        // counts as heard.
        float peak = 0.0f;
        for (float sample : heard)
            peak = std::max(peak, std::fabs(sample));
        EXPECT_EQ(!c.scheduled, peak > 0.0f) << c.method << " " << c.argument << ": a start later than now is not heard yet";
        // Stopping here drops a start that is still pending, so it cannot sound during the next
        // case.
        Engine("AudioSource", "Stop", {}, self);
        EXPECT_FALSE(Unbox<bool>(Engine("AudioSource", "get_isPlaying", {}, self)));
    }
    // The legacy warning comes before the source is looked at.
    MonoObject* gone = Wrap(&NewSource());
    // The wrapper is made first and the native object destroyed afterwards, which leaves a managed
    // object whose source is gone. The entry is then taken off m_GameObjects so that the list does
    // not keep a pointer to the destroyed object.
    DestroyObjectHighLevel(&static_cast<AudioSource*>(Scripting::GetCachedPtrFromScriptingWrapper(gone))->GetGameObject(), true);
    m_GameObjects.pop_back();
    soundtest::MessageCapture log;
    uint64_t delay = 44100;
    MonoObject* exception = nullptr;
    Engine("AudioSource", "Play", {&delay}, &exception, gone);
    EXPECT_EQ(1, log.Count("Delayed playback via the optional argument of Play is deprecated."));
    // "NullReferenceException" is 22 characters long, so the comparison covers the exception's
    // type and leaves its message open.
    EXPECT_EQ("NullReferenceException", ExceptionText(exception).substr(0, 22));
}

TEST_F(AudioBindingTest, PitchIsCheckedBeforeTheSource)
{
    MonoObject* gone = Wrap(&NewSource());
    DestroyObjectHighLevel(m_GameObjects.back(), true);
    m_GameObjects.pop_back();
    struct Case
    {
        // A pitch, the warning expected for it, or null when the log is not checked, and whether
        // the call must raise.
        float pitch;
        const char* warning;
        bool raises;
    };
    const Case cases[] = {{std::numeric_limits<float>::quiet_NaN(), "Attempt to set pitch to NaN value from script ignored!", false},
                          {std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value from script ignored!", false},
                          {-std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value from script ignored!", false},
                          {2.0f, nullptr, true}};
    for (const Case& c : cases)
    {
        soundtest::MessageCapture log;
        float pitch = c.pitch;
        MonoObject* exception = nullptr;
        Engine("AudioSource", "set_pitch", {&pitch}, &exception, gone);
        EXPECT_EQ(c.raises, exception != nullptr) << c.pitch;
        if (c.warning)
        {
            EXPECT_EQ(1, log.Count(c.warning)) << c.pitch;
            EXPECT_EQ(kLogModeWarning, log.Find(c.warning).mode);
        }
    }
    // On a live source the same warning carries the source's instance ID, and the pitch keeps its
    // value of 1 instead of taking the NaN.
    AudioSource& live = NewSource();
    float nan = std::numeric_limits<float>::quiet_NaN();
    soundtest::MessageCapture log;
    Engine("AudioSource", "set_pitch", {&nan}, Wrap(&live));
    EXPECT_EQ(live.GetInstanceID(), log.Find("NaN value").instanceID);
    EXPECT_FLOAT_EQ(1.0f, live.GetPitch());
}

TEST_F(AudioBindingTest, RemovedMembersOnlyReportThemselves)
{
    const char* const removed[][2] = {{"minVolume", "minVolume is not supported anymore. Use min-, maxDistance and rolloffMode instead."},
                                      {"maxVolume", "maxVolume is not supported anymore. Use min-, maxDistance and rolloffMode instead."},
                                      {"rolloffFactor", "rolloffFactor is not supported anymore. Use min-, maxDistance and rolloffMode instead."}};
    // Even a destroyed source is not looked at.
    MonoObject* gone = Wrap(&NewSource());
    DestroyObjectHighLevel(m_GameObjects.back(), true);
    m_GameObjects.pop_back();
    // Each turn calls the getter and the setter once. The getter answers 0 and both log the same
    // text at error level, hence the count of 2.
    for (const auto& row : removed)
    {
        soundtest::MessageCapture log;
        EXPECT_FLOAT_EQ(0.0f, Unbox<float>(Engine("AudioSource", (std::string("get_") + row[0]).c_str(), {}, gone)));
        float value = 3.0f;
        Engine("AudioSource", (std::string("set_") + row[0]).c_str(), {&value}, gone);
        EXPECT_EQ(2, log.Count(row[1])) << row[0];
        EXPECT_EQ(kLogModeError, log.Find(row[1]).mode);
    }
}

// Each float is set by a script call and read twice, once from the native source and once through
// the script getter. A setter and getter that were both bound to the same wrong field would pass
// the second check but not the first.
TEST_F(AudioBindingTest, SourcePropertiesReachTheSource)
{
    AudioSource& source = NewSource();
    MonoObject* self = Wrap(&source);
    struct FloatCase
    {
        const char* property;
        float value;
        float (AudioSource::*read)() const;
    };
    // The six values differ from one another, so two properties bound the wrong way round would
    // show up as a mismatch.
    const FloatCase floats[] = {{"volume", 0.5f, &AudioSource::GetVolume}, {"panStereo", -0.25f, &AudioSource::GetStereoPan},
                                {"spatialBlend", 0.75f, &AudioSource::GetSpatialBlendMix}, {"dopplerLevel", 2.0f, &AudioSource::GetDopplerLevel},
                                {"minDistance", 3.0f, &AudioSource::GetMinDistance}, {"maxDistance", 40.0f, &AudioSource::GetMaxDistance}};
    for (const FloatCase& c : floats)
    {
        // The value is copied because arguments are passed as pointers to non-const data and the
        // table is const.
        float value = c.value;
        Engine("AudioSource", (std::string("set_") + c.property).c_str(), {&value}, self);
        EXPECT_FLOAT_EQ(c.value, (source.*c.read)()) << c.property;
        EXPECT_FLOAT_EQ(c.value, Unbox<float>(Engine("AudioSource", (std::string("get_") + c.property).c_str(), {}, self)));
    }
    bool yes = true;
    // The flags are checked by their round trip through the script calls; the native side is not
    // read here.
    for (const char* flag : {"loop", "mute", "bypassEffects", "ignoreListenerPause", "ignoreListenerVolume", "playOnAwake"})
    {
        Engine("AudioSource", (std::string("set_") + flag).c_str(), {&yes}, self);
        EXPECT_TRUE(Unbox<bool>(Engine("AudioSource", (std::string("get_") + flag).c_str(), {}, self))) << flag;
    }
    // The enum crosses as a plain int, so the script value 1 must equal the native kRolloffLinear.
    int mode = 1;
    Engine("AudioSource", "set_rolloffMode", {&mode}, self);
    EXPECT_EQ(AudioSource::kRolloffLinear, source.GetRolloffMode());
    AudioClip& clip = RampClip("Tone", 1, 480);
    Engine("AudioSource", "set_clip", {Wrap(&clip)}, self);
    // This compares managed references: the getter must hand out the same wrapper that Wrap gives
    // for the clip, not a second object for it.
    EXPECT_EQ(Wrap(&clip), Engine("AudioSource", "get_clip", {}, self));
    // Null is a valid clip to set. It clears the source's clip, and the getter then answers null.
    Engine("AudioSource", "set_clip", {nullptr}, self);
    EXPECT_EQ(nullptr, Engine("AudioSource", "get_clip", {}, self));
    // A null clip is ignored by PlayOneShot, not raised.
    float scale = 1.0f;
    Engine("AudioSource", "PlayOneShot", {nullptr, &scale}, self);
    // The wrapper in self outlives its native source, so the next property call has to raise.
    DestroyObjectHighLevel(m_GameObjects.back(), true);
    m_GameObjects.pop_back();
    float value = 0.5f;
    MonoObject* exception = nullptr;
    Engine("AudioSource", "set_volume", {&value}, &exception, self);
    EXPECT_EQ("NullReferenceException", ExceptionText(exception).substr(0, 22));
}

// The cases are built so that the message shows which check ran first. A curve without keys
// combined with the unknown type 9 reports the keys, so the keys are checked before the type.
TEST_F(AudioBindingTest, CustomCurvesCheckKeysThenTypeThenCopy)
{
    AudioSource& source = NewSource();
    MonoObject* self = Wrap(&source);
    struct Case
    {
        // A negative count stands for passing null instead of a curve, which must give the same
        // message as a curve with no keys.
        int keys;
        int type;
        const char* message;
    };
    const Case cases[] = {{0, 9, "AudioSource.SetCustomCurve must be passed an AnimationCurve with at least 1 element."},
                          {-1, 1, "AudioSource.SetCustomCurve must be passed an AnimationCurve with at least 1 element."},
                          {2, 9, "Unknown AudioSourceCurveType passed to AudioSource.SetCustomCurve."}};
    for (const Case& c : cases)
    {
        soundtest::MessageCapture log;
        int type = c.type;
        Engine("AudioSource", "SetCustomCurve", {&type, c.keys < 0 ? nullptr : ManagedCurveWithKeys(c.keys)}, self);
        // This is an assertion because the next two lines read messages[0], which does not exist
        // if nothing was logged.
        ASSERT_EQ(1u, log.messages.size()) << c.keys << " " << c.type;
        // A find result of 0 means that the logged text begins with the message; more text may
        // follow it.
        EXPECT_EQ(0u, log.messages[0].text.find(c.message)) << log.messages[0].text;
        EXPECT_EQ(source.GetInstanceID(), log.messages[0].instanceID);
    }
    // Type 2 selects the reverb zone mix curve. Three keys are stored through the script call and
    // counted on the native source.
    int type = 2;
    Engine("AudioSource", "SetCustomCurve", {&type, ManagedCurveWithKeys(3)}, self);
    EXPECT_EQ(3, source.GetCustomReverbZoneMixCurve().GetKeyCount());
    MonoObject* copy = Engine("AudioSource", "GetCustomCurve", {&type}, self);
    ASSERT_NE(nullptr, copy);
    AnimationCurve* native = ScriptingObjectWithIntPtrField<AnimationCurve>(copy).GetPtr();
    ASSERT_NE(nullptr, native);
    EXPECT_NE(&source.GetCustomReverbZoneMixCurve(), native) << "the managed curve owns a copy";
    ASSERT_EQ(3, native->GetKeyCount());
    // The key at index 2 was made with 0.5 * (2 + 1) = 1.5, so the copy carries the values and not
    // just the number of keys.
    EXPECT_FLOAT_EQ(1.5f, native->GetKey(2).value);
    soundtest::MessageCapture log;
    // The getter refuses an unknown type with a message and a null result, without raising.
    type = 4;
    EXPECT_EQ(nullptr, Engine("AudioSource", "GetCustomCurve", {&type}, self));
    EXPECT_EQ(1, log.Count("Unknown AudioSourceCurveType passed to AudioSource.GetCustomCurve."));
}

TEST_F(AudioBindingTest, ZoneAndFilterFieldsAreStoredAndApplied)
{
    Orvel::GameObject& go = NewObject("Effects");
    AudioReverbZone& zone = AddTo<AudioReverbZone>(go);
    // The delay is kept within 0 and 0.3: 0.25 passes unchanged, 2.0 comes back as 0.3 and -1.0 as
    // 0.
    for (const std::pair<float, float>& row : {std::make_pair(0.25f, 0.25f), std::make_pair(2.0f, 0.3f), std::make_pair(-1.0f, 0.0f)})
    {
        float value = row.first;
        Engine("AudioReverbZone", "set_reflectionsDelay", {&value}, Wrap(&zone));
        EXPECT_FLOAT_EQ(row.second, Unbox<float>(Engine("AudioReverbZone", "get_reflectionsDelay", {}, Wrap(&zone)))) << row.first;
    }
    // The room value has a lower bound of -10000, so -20000 is stored as -10000. It is read from
    // the native field to show what the zone holds.
    int room = -20000;
    Engine("AudioReverbZone", "set_room", {&room}, Wrap(&zone));
    EXPECT_EQ(-10000, zone.m_Room);

    AudioSource& source = AddTo<AudioSource>(go);
    (void)source;
    AudioEchoFilter& echo = AddTo<AudioEchoFilter>(go);
    // The echo delay keeps whole numbers and drops the fraction instead of rounding: 12.7 comes
    // back as 12, not 13. Negative values end at 0.
    for (const std::pair<float, float>& row : {std::make_pair(250.75f, 250.0f), std::make_pair(12.7f, 12.0f), std::make_pair(-3.0f, 0.0f)})
    {
        float value = row.first;
        Engine("AudioEchoFilter", "set_delay", {&value}, Wrap(&echo));
        EXPECT_FLOAT_EQ(row.second, Unbox<float>(Engine("AudioEchoFilter", "get_delay", {}, Wrap(&echo)))) << row.first;
    }
    // The chorus feedback accepts a value and still reads as 0. The same two calls on a destroyed
    // filter do not raise, unlike the source's properties, while wetMix2 below is stored as given.
    AudioChorusFilter& chorus = AddTo<AudioChorusFilter>(go);
    float feedback = 0.8f;
    Engine("AudioChorusFilter", "set_feedback", {&feedback}, Wrap(&chorus));
    EXPECT_FLOAT_EQ(0.0f, Unbox<float>(Engine("AudioChorusFilter", "get_feedback", {}, Wrap(&chorus))));
    // The spare object has to be the newest one when it is destroyed, because pop_back removes the
    // last entry of m_GameObjects. Destroying go instead would take away the filters still in use
    // below.
    Orvel::GameObject& spare = NewObject("Spare");
    AddTo<AudioSource>(spare);
    MonoObject* goneChorus = Wrap(&AddTo<AudioChorusFilter>(spare));
    DestroyObjectHighLevel(&spare, true);
    m_GameObjects.pop_back();
    EXPECT_FLOAT_EQ(0.0f, Unbox<float>(Engine("AudioChorusFilter", "get_feedback", {}, goneChorus))) << "not looked at";
    Engine("AudioChorusFilter", "set_feedback", {&feedback}, goneChorus);
    float wet = 0.3f;
    Engine("AudioChorusFilter", "set_wetMix2", {&wet}, Wrap(&chorus));
    EXPECT_FLOAT_EQ(0.3f, chorus.m_WetMix2);

    AudioLowPassFilter& lowPass = AddTo<AudioLowPassFilter>(go);
    // The key count before the calls is the reference for the refused curves: neither a curve
    // without keys nor null may replace the curve the filter already has.
    const int before = lowPass.GetCustomLowpassLevelCurve().GetKeyCount();
    for (MonoObject* curve : {ManagedCurveWithKeys(0), (MonoObject*)nullptr})
    {
        soundtest::MessageCapture log;
        Engine("AudioLowPassFilter", "set_customCutoffCurve", {curve}, Wrap(&lowPass));
        const char* message = "AudioLowPassFilter.customCutoffCurve must be passed an AnimationCurve with at least 1 element.";
        EXPECT_EQ(1, log.Count(message));
        EXPECT_EQ(lowPass.GetInstanceID(), log.Find(message).instanceID);
        EXPECT_EQ(before, lowPass.GetCustomLowpassLevelCurve().GetKeyCount());
    }
    Engine("AudioLowPassFilter", "set_customCutoffCurve", {ManagedCurveWithKeys(2)}, Wrap(&lowPass));
    MonoObject* read = Engine("AudioLowPassFilter", "get_customCutoffCurve", {}, Wrap(&lowPass));
    ASSERT_NE(nullptr, read);
    // The curve is read back through the script getter, so this covers both the copy into the
    // filter and the one handed to the script.
    EXPECT_EQ(2, ScriptingObjectWithIntPtrField<AnimationCurve>(read).GetPtr()->GetKeyCount());
    float cutoff = 1234.0f;
    Engine("AudioLowPassFilter", "set_cutoffFrequency", {&cutoff}, Wrap(&lowPass));
    EXPECT_FLOAT_EQ(1234.0f, lowPass.GetCutoffFrequency());
}

// Two mixers are needed because both have a snapshot named "Open". A snapshot of the other mixer
// must be refused although its name exists in this one.
TEST_F(AudioBindingTest, MixerFindsGroupsAndSnapshotsAndRefusesBadTransitions)
{
    AudioMixer& mixer = NewMixer("SampleMixer", 0);
    AudioMixer& other = NewMixer("OtherMixer", 10);
    MonoObject* self = Wrap(&mixer);
    MonoArray* none = reinterpret_cast<MonoArray*>(Engine("OrvelEngine.Audio.AudioMixer", "FindMatchingGroups", {String("zzz")}, self));
    // A search without a match answers an empty array and not null, so a script can loop over the
    // result without a check.
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(0u, mono_array_length(none));
    // "Mus" is only the start of the name "Music", so part of a name is enough for a match.
    MonoArray* music = reinterpret_cast<MonoArray*>(Engine("OrvelEngine.Audio.AudioMixer", "FindMatchingGroups", {String("Mus")}, self));
    ASSERT_EQ(1u, mono_array_length(music));
    EXPECT_EQ(Wrap(Music(mixer)), mono_array_get(music, MonoObject*, 0));
    // The array's element type must be AudioMixerGroup itself, since an array of a base type could
    // not be cast to AudioMixerGroup[] in a script.
    EXPECT_STREQ("AudioMixerGroup", mono_class_get_name(mono_class_get_element_class(mono_object_get_class((MonoObject*)music))));
    EXPECT_EQ(nullptr, Engine("OrvelEngine.Audio.AudioMixer", "FindSnapshot", {String("Unknown")}, self));
    MonoObject* muffled = Engine("OrvelEngine.Audio.AudioMixer", "FindSnapshot", {String("Muffled")}, self);
    ASSERT_NE(nullptr, muffled);
    EXPECT_EQ(self, Engine("OrvelEngine.Audio.AudioMixerGroup", "get_audioMixer", {}, Wrap(Music(mixer))));

    MonoClass* snapshotClass = TestClass("OrvelEngine.Audio", "AudioMixerSnapshot");
    // Builds a managed array of snapshots. Items may be null, which one case needs.
    // mono_array_setref stores the references in the way the garbage collector requires.
    auto snapshots = [&](std::vector<MonoObject*> items) {
        MonoArray* array = mono_array_new(mono_domain_get(), snapshotClass, items.size());
        for (size_t i = 0; i < items.size(); ++i)
            mono_array_setref(array, i, items[i]);
        return array;
    };
    MonoObject* open = Engine("OrvelEngine.Audio.AudioMixer", "FindSnapshot", {String("Open")}, self);
    // This finds "Open" in the other mixer. A check by name would accept it, so the refusal has to
    // compare the owning mixer.
    MonoObject* foreign = Engine("OrvelEngine.Audio.AudioMixer", "FindSnapshot", {String("Open")}, Wrap(&other));
    struct Case
    {
        std::vector<MonoObject*> items;
        int weights;
        const char* raised;
    };
    // The null and the foreign case also pass three weights for two snapshots, yet they report the
    // snapshot. The items are therefore checked before the lengths. The valid transition comes
    // last because it changes the volume that the refused cases are compared with.
    const Case cases[] = {
        {{open, muffled}, 3, "ArgumentException: Number of items in name and weight lists don't match!"},
        {{nullptr, muffled}, 3, "ArgumentException: null Snapshot passed to AudioMixer.TransitionToSnapshots of AudioMixer 'SampleMixer'"},
        {{open, foreign}, 3,
         "ArgumentException: Snapshot 'Open' passed to AudioMixer.TransitionToSnapshots is not a snapshot from AudioMixer 'SampleMixer'"},
        {{open, muffled}, 2, ""}};
    Frame();
    float start = 1.0f;
    ASSERT_TRUE(mixer.GetFloat("MusicVolume", &start));
    for (const Case& c : cases)
    {
        // With a time of 0 the transition does not fade, so a single frame is enough before the
        // volume is read.
        float time = 0.0f;
        MonoObject* exception = nullptr;
        Engine("OrvelEngine.Audio.AudioMixer", "TransitionToSnapshots", {snapshots(c.items), FloatArray(std::vector<float>((size_t)c.weights, 0.5f)), &time},
               &exception, self);
        EXPECT_EQ(c.raised, ExceptionText(exception));
        Frame();
        float now = 1.0f;
        ASSERT_TRUE(mixer.GetFloat("MusicVolume", &now));
        if (*c.raised)
        {
            EXPECT_FLOAT_EQ(start, now) << "refused before anything changed: " << c.raised;
        }
        else
        {
            EXPECT_NE(start, now) << "the blend of both snapshots";
        }
    }

    soundtest::MessageCapture log;
    float value = -10.0f;
    // An unknown exposed name gives false and a message that carries the mixer's instance ID, with
    // no exception.
    EXPECT_FALSE(Unbox<bool>(Engine("OrvelEngine.Audio.AudioMixer", "SetFloat", {String("Nope"), &value}, self)));
    EXPECT_EQ(mixer.GetInstanceID(), log.Find("Exposed name does not exist: Nope").instanceID);
    // 777 is a marker: a failed GetFloat must leave the caller's variable as it was.
    float read = 777.0f;
    EXPECT_FALSE(Unbox<bool>(Engine("OrvelEngine.Audio.AudioMixer", "GetFloat", {String("Nope"), &read}, self)));
    EXPECT_FLOAT_EQ(777.0f, read);
    // A known name succeeds, and after a frame the value reads back as -10 in the same variable
    // that held the marker.
    EXPECT_TRUE(Unbox<bool>(Engine("OrvelEngine.Audio.AudioMixer", "SetFloat", {String("MusicVolume"), &value}, self)));
    Frame();
    EXPECT_TRUE(Unbox<bool>(Engine("OrvelEngine.Audio.AudioMixer", "GetFloat", {String("MusicVolume"), &read}, self)));
    EXPECT_FLOAT_EQ(-10.0f, read);
    EXPECT_TRUE(Unbox<bool>(Engine("OrvelEngine.Audio.AudioMixer", "ClearFloat", {String("MusicVolume")}, self)));

    AudioSource& source = NewSource();
    Engine("AudioSource", "set_outputAudioMixerGroup", {Wrap(Music(mixer))}, Wrap(&source));
    EXPECT_EQ(Wrap(Music(mixer)), Engine("AudioSource", "get_outputAudioMixerGroup", {}, Wrap(&source)));
    // A mixer can send its output to a group of another mixer, and the getter returns that group's
    // own wrapper.
    Engine("OrvelEngine.Audio.AudioMixer", "set_outputAudioMixerGroup", {Wrap(Music(other))}, self);
    EXPECT_EQ(Wrap(Music(other)), Engine("OrvelEngine.Audio.AudioMixer", "get_outputAudioMixerGroup", {}, self));
}

// The fixture's script methods return the lines they would print, which are compared as whole
// strings. The native setup must come first, since the script reports the clip, its group and the
// mixer it finds through the source.
TEST_F(AudioBindingTest, TheSampleScenesCalls)
{
    AudioMixer& mixer = NewMixer("SampleMixer", 0);
    AudioSource& source = NewSource();
    // 240000 samples at 48000 per second make five seconds of sound.
    AudioClip& tone = RampClip("Tone", 1, 240000);
    tone.SetName("Tone");
    source.SetAudioClip(&tone);
    source.SetOutputAudioMixerGroup(PPtr<AudioMixerGroup>(Music(mixer)));
    source.SetLoop(true);
    source.Play();
    EXPECT_EQ("Audio: rate 48000\nAudio: buffer 1024\nAudio: clip Tone samples 240000 channels 1 frequency 48000\n"
              "Audio: group Music of SampleMixer\nAudio: snapshot Muffled",
              FixtureString("SceneCalls", "AtStart", {Wrap(&source)}));
    // The snapshot is entered with a time of 0, and three frames with rendering follow before the
    // script reads MusicVolume.
    mixer.TransitionToSnapshot(mixer.FindSnapshotFromName("Muffled"), 0.0f);
    for (int frame = 0; frame < 3; ++frame)
    {
        Frame();
        FMOD::KitTest::Render(system, 2);
    }
    soundtest::MessageCapture log;
    EXPECT_EQ("Audio: MusicVolume -10\nAudio: SetFloat Nope False\nAudio: GetFloat Nope False 12345",
              FixtureString("SceneCalls", "AtFrame120", {Wrap(&mixer)}));
    EXPECT_EQ(2, log.Count("Exposed name does not exist: Nope")) << "SetFloat and GetFloat";
    // The DSP time in seconds is turned into a number of 1024-sample blocks. For instance, 6
    // blocks are 6144 samples or 0.128 seconds, and 0.128 * 48000 / 1024 is 6 again. Rounding
    // removes the small error of the floating-point steps.
    const long blocks = std::lround(manager->GetDSPTime() * 48000.0 / 1024.0);
    EXPECT_EQ("Audio: playing False\nAudio: dsp " + std::to_string(blocks), FixtureString("SceneCalls", "AtStop", {Wrap(&source)}));
}

TEST_F(AudioBindingTest, PropertyCallsAllocateNothing)
{
    AudioMixer& mixer = NewMixer("SampleMixer", 0);
    AudioSource& source = NewSource();
    AudioReverbZone& zone = AddTo<AudioReverbZone>(NewObject("Zone"));
    struct Case
    {
        const char* loop;
        MonoObject* target;
    };
    const Case cases[] = {{"SourceVolume", Wrap(&source)}, {"MixerSetFloat", Wrap(&mixer)}, {"ZoneRoom", Wrap(&zone)}};
    for (const Case& c : cases)
    {
        // The 2 is the parameter count used for the lookup: each loop method takes the target
        // object and the number of turns.
        MonoMethod* loop = mono_class_get_method_from_name(Fixture("Loops"), c.loop, 2);
        ASSERT_NE(nullptr, loop);
        // The invocation itself may allocate; the calls in the loop may not:
        // after a warm-up run, 1000 turns allocate what 10 do.
        auto allocatedBy = [&](int count) {
            MonoObject* exception = nullptr;
            const uint64_t before = MemoryManager::GetThreadAllocationRequestCount();
            // The object is passed as the reference itself and the count as a pointer to its
            // value. The vector is built in every run, so any request it causes appears equally in
            // both counts and cancels out.
            mono_runtime_invoke(loop, nullptr, std::vector<void*>{c.target, &count}.data(), &exception);
            EXPECT_EQ(nullptr, exception) << ExceptionText(exception);
            return MemoryManager::GetThreadAllocationRequestCount() - before;
        };
        // The result of this first run is dropped. Mono compiles a method when it is first called,
        // and such one-time work would otherwise inflate the count for ten turns.
        allocatedBy(10);
        const uint64_t ten = allocatedBy(10);
        EXPECT_EQ(ten, allocatedBy(1000)) << c.loop;
    }
}

TEST_F(AudioBindingTest, SourceDataFillsTheScriptsArrayInPlace)
{
    AudioSource& source = NewSource();
    source.SetAudioClip(&RampClip("Tone", 1, 48000));
    source.SetLoop(true);
    source.Play();
    Frame();
    FMOD::KitTest::Render(system, 4);
    MonoObject* self = Wrap(&source);
    // 7 is a marker. If the call filled a new array, or only part of this one, some elements would
    // still be 7 afterwards.
    MonoArray* samples = FloatArray(std::vector<float>(256, 7.0f));
    int channel = 0;
    Engine("AudioSource", "GetOutputDataHelper", {samples, &channel}, self);
    const std::vector<float> output = Floats(samples);
    EXPECT_EQ(256u, output.size());
    EXPECT_EQ(0, std::count(output.begin(), output.end(), 7.0f)) << "every element written";
    int window = 5;
    // Only the call itself is exercised here; the spectrum it writes is not examined.
    Engine("AudioSource", "GetSpectrumDataHelper", {samples, &channel, &window}, self);
    Engine("AudioSource", "GetOutputDataHelper", {nullptr, &channel}, self);  // no array: nothing to fill
    float value = 0.0f;
    int index = 0;
    EXPECT_FALSE(Unbox<bool>(Engine("AudioSource", "GetSpatializerFloat", {&index, &value}, self))) << "no spatializer";
    EXPECT_FALSE(Unbox<bool>(Engine("AudioSource", "SetSpatializerFloat", {&index, &value}, self)));
    source.Stop(true);
}
