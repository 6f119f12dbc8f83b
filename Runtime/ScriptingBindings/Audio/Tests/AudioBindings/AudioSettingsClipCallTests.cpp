// The registration of the audio and mixer calls, and the settings, clip,
// listener and microphone calls as scripts make them.

#include "Runtime/ScriptingBindings/Audio/Tests/AudioBindings/AudioBindingTestSupport.h"

#include <cstdint>
#include <map>

#include "Runtime/Audio/AudioListener.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"

namespace
{
// The observer is a plain function pointer and can carry no state, so the names it sees are
// collected in this global.
std::vector<std::string> gAudioCallNames;
void RecordAudioCallName(const char* name, const void*)
{
    gAudioCallNames.emplace_back(name);
}

std::vector<std::string> Registered(void (*exporter)())
{
    // The list is emptied before each exporter and the observer is taken off after it, so a result
    // holds the names of that one exporter, in registration order.
    gAudioCallNames.clear();
    SetInternalCallObserver(&RecordAudioCallName);
    exporter();
    SetInternalCallObserver(nullptr);
    return gAudioCallNames;
}

/// The run lengths of the classes of managed names, in order ("AudioLowPassFilter" ... count as one group).
std::vector<std::pair<std::string, int>> ClassRuns(const std::vector<std::string>& names)
{
    std::vector<std::pair<std::string, int>> runs;
    for (const std::string& name : names)
    {
        // "OrvelEngine.Microphone::GetDeviceCaps" gives "OrvelEngine.Microphone"; a name without
        // "::" is kept whole.
        std::string type = name.substr(0, name.find("::"));
        if (type.find("Filter") != std::string::npos)
            type = "filters";
        // A new run starts whenever the type differs from the previous one, so a class whose calls
        // are split by another class shows up twice and fails the comparison.
        if (runs.empty() || runs.back().first != type)
            runs.emplace_back(type, 0);
        ++runs.back().second;
    }
    return runs;
}
}

TEST(AudioCallRegistration, TheAudioMixerAndGroupTablesInOrder)
{
    const std::vector<std::string> audio = Registered(&ExportAudioBindings);
    // The runs below add up to this: 10 + 15 + 8 + 72 + 34 + 68 + 6 = 213. Being an ASSERT, it
    // also keeps front() and back() from being called on an empty list.
    ASSERT_EQ(213u, audio.size());
    EXPECT_EQ((std::vector<std::pair<std::string, int>>{{"OrvelEngine.AudioSettings", 10},
                                                        {"OrvelEngine.AudioClip", 15},
                                                        {"OrvelEngine.AudioListener", 8},
                                                        {"OrvelEngine.AudioSource", 72},
                                                        {"OrvelEngine.AudioReverbZone", 34},
                                                        {"filters", 68},
                                                        {"OrvelEngine.Microphone", 6}}),
              ClassRuns(audio));
    EXPECT_EQ("OrvelEngine.AudioSettings::get_driverCapabilities", audio.front());
    EXPECT_EQ("OrvelEngine.Microphone::GetDeviceCaps", audio.back());
    EXPECT_EQ((std::vector<std::string>{"OrvelEngine.Audio.AudioMixer::get_outputAudioMixerGroup",
                                        "OrvelEngine.Audio.AudioMixer::set_outputAudioMixerGroup",
                                        "OrvelEngine.Audio.AudioMixer::FindMatchingGroups",
                                        "OrvelEngine.Audio.AudioMixer::FindSnapshot",
                                        "OrvelEngine.Audio.AudioMixer::TransitionToSnapshots",
                                        "OrvelEngine.Audio.AudioMixer::SetFloat",
                                        "OrvelEngine.Audio.AudioMixer::ClearFloat",
                                        "OrvelEngine.Audio.AudioMixer::GetFloat"}),
              Registered(&ExportAudioMixerBindings));
    EXPECT_EQ(std::vector<std::string>{"OrvelEngine.Audio.AudioMixerGroup::get_audioMixer"},
              Registered(&ExportAudioMixerGroupBindings));
    // These exporters can be called but have no calls to register.
    for (void (*empty)() : {&ExportAudioPlayerBindings, &ExportAudioPlayableBindings, &ExportAudioClipInstanceBindings})
        EXPECT_TRUE(Registered(empty).empty());
}


TEST_F(AudioBindingTest, SettingsReadTheRunningSystem)
{
    EXPECT_EQ(48000, Unbox<int>(Engine("AudioSettings", "get_outputSampleRate")));
    // Both outputs start at -1, so a value the call failed to write would show.
    int bufferLength = -1;
    int buffers = -1;
    Engine("AudioSettings", "GetDSPBufferSize", {&bufferLength, &buffers});
    EXPECT_EQ(1024, bufferLength);
    EXPECT_GT(buffers, 0);
    AudioConfigurationScripting config = {};
    Engine("AudioSettings", "INTERNAL_CALL_GetConfiguration", {&config});
    EXPECT_EQ(1024, config.dspBufferSize);
    EXPECT_EQ(48000, config.sampleRate);
    // The voice count is compared with the manager's own configuration and not with a constant, so
    // the test holds for whatever count the fixture runs with.
    EXPECT_EQ(manager->GetConfiguration().realVoiceCount, config.realVoiceCount);
    const double before = Unbox<double>(Engine("AudioSettings", "get_dspTime"));
    FMOD::KitTest::Render(system, 4);
    // Four blocks of 1024 frames at 48 kHz move the DSP clock by 4096 / 48000, about 0.0853
    // seconds. The difference is tested because the clock need not start at zero.
    EXPECT_NEAR(4 * 1024 / 48000.0, Unbox<double>(Engine("AudioSettings", "get_dspTime")) - before, 1e-9);
    EXPECT_EQ(manager->m_DefaultSpeakerMode, Unbox<int>(Engine("AudioSettings", "get_speakerMode")));
}

TEST_F(AudioBindingTest, DeprecatedSettersWarnThenApplyTheConfiguration)
{
    soundtest::MessageCapture log;
    int rate = 44100;
    Engine("AudioSettings", "set_outputSampleRate", {&rate});
    EXPECT_EQ(1, log.Count("Setting AudioSettings.outputSampleRate is deprecated and has been replaced by audio project settings "
                           "and the AudioSettings.GetConfiguration/AudioSettings.Reset API."));
    // The deprecation warning comes even on success; the separate failure message must stay away
    // while a system is running.
    EXPECT_EQ(0, log.Count("Setting AudioSettings.outputSampleRate failed"));
    // Applying a new rate can replace the FMOD system and the sound manager, so the fixture's
    // pointers are read again before they are used.
    system = manager->GetFMODSystem();
    sounds = GetSoundManager();
    EXPECT_EQ(44100, Unbox<int>(Engine("AudioSettings", "get_outputSampleRate")));
    int length = 512;
    int unused = 7;
    Engine("AudioSettings", "SetDSPBufferSize", {&length, &unused});
    EXPECT_EQ(1, log.Count("SetDSPBufferSize is deprecated"));
    AudioConfigurationScripting config = {};
    Engine("AudioSettings", "INTERNAL_CALL_GetConfiguration", {&config});
    // The buffer length has changed and the rate set earlier is still 44100, so the second setter
    // alters its own part of the configuration and keeps the rest.
    EXPECT_EQ(512, config.dspBufferSize);
    EXPECT_EQ(44100, config.sampleRate);
    EXPECT_EQ(kLogModeWarning, log.Find("SetDSPBufferSize is deprecated").mode);
}

TEST_F(AudioBindingTest, WithoutARunningSystemNothingIsWrittenAndDisabledAudioSaysSo)
{
    // A manager whose system never started.
    AudioManager* idle = static_cast<AudioManager*>(Produce(AudioManager::GetClassIDStatic()));
    // The script calls find their manager through this context slot, so swapping it is enough to
    // make them meet a manager without a system. The slot must be set back at the end.
    SetManagerPtrInContext(ManagerContext::kAudioManager, idle);
    struct Case
    {
        bool disabled;
        int messages;
    };
    // With audio enabled but not running, the queries fail silently; with audio disabled, each of
    // the three queries counted below logs its message once.
    for (const Case& c : {Case{false, 0}, Case{true, 1}})
    {
        idle->m_DisableAudio = c.disabled;
        soundtest::MessageCapture log;
        EXPECT_EQ(0, Unbox<int>(Engine("AudioSettings", "get_outputSampleRate")));
        // Two different odd values make an untouched output recognizable and would also reveal
        // swapped ones.
        int bufferLength = -7;
        int buffers = -8;
        Engine("AudioSettings", "GetDSPBufferSize", {&bufferLength, &buffers});
        EXPECT_EQ(-7, bufferLength);
        EXPECT_EQ(-8, buffers);
        // The fields add up to 15, so the sum of 0 below shows that GetConfiguration clears the
        // structure, unlike GetDSPBufferSize, which leaves its outputs alone.
        AudioConfigurationScripting config = {1, 2, 3, 4, 5};
        EXPECT_FALSE(Unbox<bool>(Engine("AudioSettings", "INTERNAL_CALL_Reset", {&config})));
        Engine("AudioSettings", "INTERNAL_CALL_GetConfiguration", {&config});
        EXPECT_EQ(0, config.speakerMode + config.dspBufferSize + config.sampleRate + config.realVoiceCount + config.virtualVoiceCount);
        MonoArray* samples = FloatArray(std::vector<float>(8, 3.0f));
        int channel = 0;
        Engine("AudioListener", "GetOutputDataHelper", {samples, &channel});
        // The samples keep their 3.0: without a system the buffer is not even filled with silence.
        EXPECT_EQ(std::vector<float>(8, 3.0f), Floats(samples));
        int mode = 2;
        Engine("AudioSettings", "set_speakerMode", {&mode});
        EXPECT_EQ(1, log.Count("Setting AudioSettings.speakerMode is deprecated"));
        // The setter warns and then reports its failure in both cases, since it depends on the
        // missing system and not on the disabled flag.
        EXPECT_EQ(1, log.Count("Setting AudioSettings.speakerMode failed")) << "refused without a system";
        EXPECT_EQ(c.messages, log.Count("Audio system is disabled, so AudioSettings.outputSampleRate cannot be queried. Please check "
                                        "the audio project settings."));
        EXPECT_EQ(c.messages, log.Count("Audio system is disabled, so AudioSettings.GetDSPBufferSize cannot be called. Please check "
                                        "the audio project settings."));
        EXPECT_EQ(c.messages, log.Count("Audio system is disabled, so AudioSettings.GetOutputData cannot be called."));
        if (c.messages)
        {
            // Looked up just in the disabled case, as the other one logs no such message to find.
            EXPECT_EQ(kLogModeError, log.Find("Audio system is disabled, so AudioSettings.GetDSPBufferSize").mode);
        }
    }
    // The fixture's running manager returns to the slot; later calls and the teardown would
    // otherwise meet the idle one.
    SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
}

TEST_F(AudioBindingTest, ListenerDataChecksTheChannelAgainstTheOutput)
{
    int channel = 0;
    // Filled with 9 so that the zeros expected below must have been written by the call.
    MonoArray* samples = FloatArray(std::vector<float>(64, 9.0f));
    Engine("AudioListener", "GetOutputDataHelper", {samples, &channel});
    EXPECT_EQ(std::vector<float>(64, 0.0f), Floats(samples)) << "silence heard";
    int window = 3;
    // With a valid channel the spectrum call has to pass without an exception, which Engine
    // checks; the values themselves are not examined.
    Engine("AudioListener", "GetSpectrumDataHelper", {samples, &channel, &window});
    // The output is stereo, so 0 and 1 are valid and these are the nearest values outside on
    // either side.
    for (int bad : {-1, 2})
    {
        MonoObject* exception = nullptr;
        Engine("AudioListener", "GetOutputDataHelper", {samples, &bad}, &exception);
        EXPECT_EQ("ArgumentException: AudioListener.GetOutputDataHelper failed; invalid channel", ExceptionText(exception)) << bad;
        Engine("AudioListener", "GetSpectrumDataHelper", {samples, &bad, &window}, &exception);
        EXPECT_EQ("ArgumentException: AudioListener.GetSpectrumDataHelper failed; invalid channel", ExceptionText(exception)) << bad;
    }
    float volume = 0.25f;
    Engine("AudioListener", "set_volume", {&volume});
    EXPECT_FLOAT_EQ(0.25f, Unbox<float>(Engine("AudioListener", "get_volume")));
    bool pause = true;
    Engine("AudioListener", "set_pause", {&pause});
    // Read from the manager and not through the managed getter, so the setter is proved to reach
    // the engine.
    EXPECT_TRUE(manager->GetListenerPause());
    pause = false;
    // The pause is lifted again through the same call.
    Engine("AudioListener", "set_pause", {&pause});
    AudioListener& listener = AddTo<AudioListener>(NewObject("Ears"));
    int mode = 2;
    // The update mode belongs to one listener, so these calls need its wrapper as self, while
    // volume and pause above are static.
    Engine("AudioListener", "set_velocityUpdateMode", {&mode}, Wrap(&listener));
    EXPECT_EQ(2, listener.m_UpdateMode);
    EXPECT_EQ(2, Unbox<int>(Engine("AudioListener", "get_velocityUpdateMode", {}, Wrap(&listener))));
}

TEST_F(AudioBindingTest, ClipSetDataChecksItsArgumentsAndWritesWholeFrames)
{
    // 100 frames of two channels: offsets count frames, so they run from 0 to 99 even though the
    // clip holds 200 values.
    AudioClip& clip = RampClip("Stereo", 2, 100);
    MonoObject* self = Wrap(&clip);
    ASSERT_EQ(2, Unbox<int>(Engine("AudioClip", "get_channels", {}, self)));
    ASSERT_EQ(100, Unbox<int>(Engine("AudioClip", "get_samples", {}, self)));
    struct Case
    {
        int offset;
        int values;
        bool nullArray;
        const char* raised;
    };
    // Offset 100 is the first one past the end and -1 the last one before the start. An empty
    // array and a null array raise the same exception.
    const Case cases[] = {{100, 4, false, "ArgumentException: AudioClip.SetData failed; invalid offsetSamples"},
                          {-1, 4, false, "ArgumentException: AudioClip.SetData failed; invalid offsetSamples"},
                          {0, 0, false, "ArgumentException: AudioClip.SetData failed; invalid data"},
                          {0, 0, true, "ArgumentException: AudioClip.SetData failed; invalid data"}};
    for (const Case& c : cases)
    {
        MonoArray* data = c.nullArray ? nullptr : FloatArray(std::vector<float>((size_t)c.values, 0.5f));
        int offset = c.offset;
        MonoObject* exception = nullptr;
        Engine("AudioClip", "SetData", {data, &offset}, &exception, self);
        EXPECT_EQ(c.raised, ExceptionText(exception)) << c.offset << " " << c.values;
    }
    // Eight values are four stereo frames; the four from frame 10 are kept to compare with after
    // the write.
    MonoArray* before = FloatArray(std::vector<float>(8, 0.0f));
    int offset = 10;
    ASSERT_TRUE(Unbox<bool>(Engine("AudioClip", "GetData", {before, &offset}, self)));
    // Seven values at two channels make 7 / 2 = 3 whole frames, so six values are written to
    // frames 10 to 12 and the odd one is dropped.
    ASSERT_TRUE(Unbox<bool>(Engine("AudioClip", "SetData", {FloatArray(std::vector<float>(7, 0.5f)), &offset}, self)));
    MonoArray* after = FloatArray(std::vector<float>(8, 0.0f));
    ASSERT_TRUE(Unbox<bool>(Engine("AudioClip", "GetData", {after, &offset}, self)));
    const std::vector<float> written = Floats(after);
    EXPECT_EQ(std::vector<float>(6, 0.5f), std::vector<float>(written.begin(), written.begin() + 6)) << "3 frames";
    // Index 6 is the left sample of frame 13, which must still hold what was read before the
    // write.
    EXPECT_EQ(Floats(before)[6], written[6]) << "the seventh value makes no frame";
    // A negative or huge offset is not checked here: the sound layer refuses it with its error.
    for (int outside : {-2, 1000000})
    {
        soundtest::MessageCapture log;
        EXPECT_FALSE(Unbox<bool>(Engine("AudioClip", "GetData", {after, &outside}, self))) << outside;
        // The refusal is one logged error and a false result; no managed exception is raised.
        EXPECT_EQ(1, log.Count("Error executing")) << outside;
    }
}

TEST_F(AudioBindingTest, ClipWithoutChannelsReportsItHasNoData)
{
    // The clip is given no resource and no channels, so there is nothing GetData could read.
    AudioClip& empty = *NewClip("Hollow");
    soundtest::MessageCapture log;
    int offset = 0;
    EXPECT_FALSE(Unbox<bool>(Engine("AudioClip", "GetData", {FloatArray({1.0f}), &offset}, Wrap(&empty))));
    const soundtest::MessageCapture::Message message = log.Find("AudioClip.GetData failed; AudioClip Hollow contains no data");
    EXPECT_EQ(kLogModeError, message.mode);
    // The message carries the clip's ID, which ties the log entry to the object at fault.
    EXPECT_EQ(empty.GetInstanceID(), message.instanceID);
    AudioClip* doomed = static_cast<AudioClip*>(Object::Produce(AudioClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    // The wrapper has to be taken while the clip exists; it then outlives the engine object, as a
    // script's reference to a destroyed clip does.
    MonoObject* gone = Wrap(doomed);
    DestroySingleObject(doomed);
    MonoObject* exception = nullptr;
    Engine("AudioClip", "GetData", {FloatArray({1.0f}), &offset}, &exception, gone);
    // The 22 characters are the length of the class name, so the message after it is left open.
    EXPECT_EQ("NullReferenceException", ExceptionText(exception).substr(0, 22));
}

TEST_F(AudioBindingTest, LoadStateMapsTheSoundHandlesState)
{
    AudioClip& clip = RampClip("States", 1, 64);
    ASSERT_TRUE(clip.m_Sound.IsValid());
    // The state is written straight into the sound instance to reach values that loading a clip
    // would not produce on demand; the const_cast is needed because the handle gives read access.
    SoundHandle::Instance* instance = const_cast<SoundHandle::Instance*>(clip.m_Sound.GetInstance());
    const uint32_t original = instance->m_LoadState;
    // Engine state on the left, script value on the right. States 1 and 2 share one script value,
    // and 9, which is outside the known range, falls back to 0.
    const std::map<uint32_t, int> mapping = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {9, 0}};
    for (const auto& row : mapping)
    {
        instance->m_LoadState = row.first;
        EXPECT_EQ(row.second, Unbox<int>(Engine("AudioClip", "get_loadState", {}, Wrap(&clip)))) << row.first;
    }
    // The real state returns before the clip is torn down, so the sound is released as what it is.
    instance->m_LoadState = original;
}

namespace
{
/// The fixture reader's value of sample i.
float Ramp(int i)
{
    // A sawtooth that repeats after 1000 samples: sample 999 is 0.999, sample 1000 is 0 again and
    // sample 1500 is 0.5. It must stay in step with the reader in the managed fixture.
    return (float)(i % 1000) / 1000.0f;
}
}

TEST_F(AudioBindingTest, ScriptClipsAreFilledByTheirManagedReader)
{
    // A sample is filled at creation; what the reader wrote is what the clip holds.
    MonoClass* ramp = Fixture("Ramp");
    ASSERT_NE(nullptr, ramp);
    bool stream = false;
    int length = 4096;
    int channels = 1;
    MonoObject* exception = nullptr;
    MonoObject* made =
        mono_runtime_invoke(mono_class_get_method_from_name(ramp, "Make", 3), nullptr, std::vector<void*>{&stream, &length, &channels}.data(), &exception);
    ASSERT_EQ(nullptr, exception) << ExceptionText(exception);
    AudioClip* clip = static_cast<AudioClip*>(Scripting::GetCachedPtrFromScriptingWrapper(made));
    ASSERT_NE(nullptr, clip);
    Track(clip);
    EXPECT_STREQ("Ramp", clip->GetName());
    // The clip counts as loaded as soon as it is made; 2 is the script value that engine state 3
    // maps to in the test above.
    EXPECT_EQ(2, Unbox<int>(Engine("AudioClip", "get_loadState", {}, made)));
    // The ramp stays between 0 and 0.999, so a -1 left over would expose a sample GetData did not
    // fill. 2000 samples cover two full periods.
    MonoArray* data = FloatArray(std::vector<float>(2000, -1.0f));
    int offset = 0;
    ASSERT_TRUE(Unbox<bool>(Engine("AudioClip", "GetData", {data, &offset}, made)));
    const std::vector<float> samples = Floats(data);
    for (int i = 0; i < 2000; ++i)
        ASSERT_FLOAT_EQ(Ramp(i), samples[i]) << i;

    // A stream is pulled while it plays; a throwing reader is logged with the
    // clip's ID and the kit's block stays as it was, and play goes on.
    stream = true;
    length = 48000;
    MonoObject* streamed =
        mono_runtime_invoke(mono_class_get_method_from_name(ramp, "Make", 3), nullptr, std::vector<void*>{&stream, &length, &channels}.data(), &exception);
    ASSERT_EQ(nullptr, exception);
    AudioClip* streamClip = static_cast<AudioClip*>(Scripting::GetCachedPtrFromScriptingWrapper(streamed));
    ASSERT_NE(nullptr, streamClip);
    Track(streamClip);
    // The source is flat and does not play on awake, so the output is the ramp at one constant
    // gain from the explicit Play on.
    AudioSource& source = NewSource();
    source.SetAudioClip(streamClip);
    source.Play();
    // One update of the manager and the sounds passes the play request on before any blocks are
    // rendered.
    Frame();
    FMOD::KitTest::Render(system, 4);
    std::vector<float> heard;
    FMOD::KitTest::TakeCapture(system, &heard);
    // Stereo output of the mono ramp, after the stream's first buffered block:
    // from where it starts, each left sample is the ramp's value at one gain.
    size_t start = 0;
    // Skips the silence ahead of the stream. It stops at the ramp's second value, 0.001, because
    // the first one is 0 and cannot be told from silence.
    while (start < heard.size() && heard[start] == 0.0f)
        ++start;
    // Turns the index of an interleaved sample into a frame and steps back to the ramp's zero:
    // index 2050 is frame 1025, so the ramp starts at frame 1024.
    start = start / 2 - 1;  // the ramp's first value is 0
    // The loop below reads up to index 2 * (start + 999), so the capture must be long enough
    // before it is indexed.
    ASSERT_GE(heard.size(), 2 * (start + 1000));
    // The gain is measured at one point, where the ramp is 0.5, and then has to explain all other
    // samples.
    const float gain = heard[2 * (start + 500)] / Ramp(500);
    EXPECT_NEAR(1.0f, gain, 0.3f);
    // One whole period is compared; the tolerance is a tenth of the ramp's step of 0.001, so a
    // shift by one sample would fail.
    for (int i = 0; i < 1000; ++i)
        ASSERT_NEAR(gain * Ramp(i), heard[2 * (start + i)], 1e-4f) << i;
    int reads = 0;
    // The reader counts its calls in a static field, which is read through the class's vtable in
    // the current domain.
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), ramp), mono_class_get_field_from_name(ramp, "reads"), &reads);
    EXPECT_GT(reads, 0);
    // Set after the first render, so the exception strikes a stream that is already playing.
    bool yes = true;
    mono_field_static_set_value(mono_class_vtable(mono_domain_get(), ramp), mono_class_get_field_from_name(ramp, "throwNext"), &yes);
    soundtest::MessageCapture log;
    // Rendering eight more blocks makes the stream ask its reader for data again, and that call
    // throws.
    FMOD::KitTest::Render(system, 8);
    FMOD::KitTest::TakeCapture(system, &heard);
    const soundtest::MessageCapture::Message thrown = log.Find("the reader failed");
    // The error is attributed to the clip although the exception came from managed code called
    // while rendering.
    EXPECT_EQ(streamClip->GetInstanceID(), thrown.instanceID) << thrown.text;
    source.Stop(true);
}

TEST_F(AudioBindingTest, ScriptSamplesPastTheBoundAreRefusedAndLongStreamsAreMade)
{
    // int.MaxValue stereo samples are 16 GB, whose 32-bit byte length wraps
    // to 4 GB: a sample clip is refused before any clip is made; a stream of
    // that length keeps what its position can reach.
    MonoClass* ramp = Fixture("Ramp");
    ASSERT_NE(nullptr, ramp);
    MonoMethod* make = mono_class_get_method_from_name(ramp, "Make", 3);
    bool stream = false;
    // The largest int. At two channels of four bytes each it comes to 17179869176 bytes, which cut
    // to 32 bits is 4294967288.
    int length = 2147483647;
    int channels = 2;
    MonoObject* exception = nullptr;
    mono_runtime_invoke(make, nullptr, std::vector<void*>{&stream, &length, &channels}.data(), &exception);
    // An ASSERT, because the text check below needs an exception to read.
    ASSERT_NE(nullptr, exception);
    // The bound is 1 GiB of sample data: 134217728 samples * 2 channels * 4 bytes = 1073741824
    // bytes.
    EXPECT_NE(std::string::npos, ExceptionText(exception).find(
                                     "Length of created clip must be at most 134217728 samples for 2 channels"))
        << ExceptionText(exception);

    stream = true;
    // Cleared so that the check after the second call cannot see the exception expected from the
    // first.
    exception = nullptr;
    MonoObject* streamed =
        mono_runtime_invoke(make, nullptr, std::vector<void*>{&stream, &length, &channels}.data(), &exception);
    ASSERT_EQ(nullptr, exception) << ExceptionText(exception);
    AudioClip* clip = static_cast<AudioClip*>(Scripting::GetCachedPtrFromScriptingWrapper(streamed));
    ASSERT_NE(nullptr, clip);
    Track(clip);
    // The same length works as a stream, which reports itself loaded without its samples being
    // held in memory at once.
    EXPECT_EQ(2, Unbox<int>(Engine("AudioClip", "get_loadState", {}, streamed)));
}

TEST_F(AudioBindingTest, MicrophoneWithoutRecordDrivers)
{
    MonoArray* devices = reinterpret_cast<MonoArray*>(Engine("Microphone", "get_devices"));
    ASSERT_NE(nullptr, devices);
    // Without drivers scripts get an array of length 0 and not null, so they can loop over it
    // unchecked.
    EXPECT_EQ(0u, mono_array_length(devices));
    bool loop = false;
    int seconds = 1;
    int frequency = 44100;
    // Starting an unknown device returns a null clip; the Engine helper also checks that nothing
    // was raised.
    EXPECT_EQ(nullptr, Engine("Microphone", "Start", {String("Any"), &loop, &seconds, &frequency}));
    // A null device name is accepted as an argument and simply reports no recording.
    EXPECT_FALSE(Unbox<bool>(Engine("Microphone", "IsRecording", {nullptr})));
    EXPECT_EQ(0, Unbox<int>(Engine("Microphone", "GetPosition", {String("Any")})));
    int minFreq = 5;
    int maxFreq = 6;
    // The 5 and 6 must survive: for a device that does not exist the call leaves both outputs as
    // they were.
    Engine("Microphone", "GetDeviceCaps", {String("Any"), &minFreq, &maxFreq});
    EXPECT_EQ(5, minFreq);
    EXPECT_EQ(6, maxFreq);
    Engine("Microphone", "End", {String("Any")});
    // The lookup answers 0 for an unknown name, the same number a first device would have, so the
    // result alone does not prove that a device exists.
    EXPECT_EQ(0, manager->GetMicrophoneDeviceIDFromName("Any"));
}

TEST_F(AudioBindingTest, ConfigurationChangesReachTheScriptsEvent)
{
    MonoClass* listener = Fixture("ConfigurationListener");
    ASSERT_NE(nullptr, listener);
    MonoObject* exception = nullptr;
    mono_runtime_invoke(mono_class_get_method_from_name(listener, "Listen", 0), nullptr, nullptr, &exception);
    ASSERT_EQ(nullptr, exception);
    // The engine's notification is called directly, so no real change of the output device is
    // needed.
    InvokeOnAudioConfigurationChanged(true);
    int calls = 0;
    bool changed = false;
    // The fixture records the event in static fields, so they are read through the class's vtable
    // and need no instance.
    MonoVTable* statics = mono_class_vtable(mono_domain_get(), listener);
    mono_field_static_get_value(statics, mono_class_get_field_from_name(listener, "calls"), &calls);
    mono_field_static_get_value(statics, mono_class_get_field_from_name(listener, "deviceWasChanged"), &changed);
    // Exactly one call: a handler reached twice by a single notification would fail here.
    EXPECT_EQ(1, calls);
    EXPECT_TRUE(changed);
    // The recorded counts are static and outlive this test, so the listener is stopped again
    // before others run.
    mono_runtime_invoke(mono_class_get_method_from_name(listener, "Stop", 0), nullptr, nullptr, &exception);
}
