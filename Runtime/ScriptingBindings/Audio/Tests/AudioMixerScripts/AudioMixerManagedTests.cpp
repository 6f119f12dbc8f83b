// A mixer moved between its snapshots from C#: the script reads a
// snapshot's mixer and starts a transition, and the mixer's live values
// follow it frame by frame as the audio manager updates it.

#include "Platform/FMOD/KitTest.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Tests/TwoGroupMixer.h"
#include "Runtime/Audio/mixer/AudioMixerMath.h"
#include "Runtime/Audio/mixer/AudioMixerRecords.h"
#include "Runtime/Audio/mixer/AudioMixerUpdate.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Settings/TimeManager.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <string>
#include <vector>

namespace
{
/// Invokes a static method of the fixture class SnapshotCalls.
MonoObject* CallSnapshotScript(const char* method, std::vector<void*> arguments)
{
    // A missing class or method is reported by EXPECT, which lets the function run on, so each
    // null test below returns before Mono is handed a null pointer.
    MonoClass* klass = FixtureAssemblyClass(ORVEL_AUDIO_TEST_SCRIPTS, "AudioFixtures", "SnapshotCalls");
    EXPECT_NE(nullptr, klass);
    if (!klass)
        return nullptr;
    // Mono picks the method by name and parameter count, so the size of the argument list must
    // match the C# signature: {snapshot, &seconds} finds only a two-parameter Transition.
    MonoMethod* found = mono_class_get_method_from_name(klass, method, (int)arguments.size());
    EXPECT_NE(nullptr, found) << method;
    if (!found)
        return nullptr;
    MonoObject* exception = nullptr;
    // The null second argument stands for the missing this of a static method. Mono takes objects
    // as they are but value types by address, which is why callers pass &seconds for a float.
    MonoObject* result = mono_runtime_invoke(found, nullptr, arguments.data(), &exception);
    EXPECT_EQ(nullptr, exception) << method;
    return result;
}

// Runs a real audio manager on the configured output with a fixed frame time, so that each Update
// advances the mixers by a known step. Both managers are swapped into the global context, and
// TearDown must undo that for the tests that follow.
class AudioMixerManagedTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        ASSERT_TRUE(ManagedRuntimeStarted());
        FMOD::KitTest::OutputSetup setup;
        setup.output = "nrt";
        setup.controlPanelRate = 48000;
        ASSERT_TRUE(FMOD::KitTest::Configure(setup));
        m_PreviousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        TimeManager* time = static_cast<TimeManager*>(Make(TimeManager::GetClassIDStatic()));
        time->SetDeltaTimeHack(kFrameSeconds);
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        // Produced directly and not through Make, so the manager is not tracked and TearDown has
        // to destroy it itself.
        manager = static_cast<AudioManager*>(Object::Produce(AudioManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
        ASSERT_TRUE(manager->InitFMOD());
    }
    void TearDown() override
    {
        // The mixers are plain pointers to tracked objects, so their cleanup comes before the base
        // teardown, and the audio manager is taken down after both.
        for (AudioMixer* mixer : m_Mixers)
            mixer->MainThreadCleanup();
        GameObjectTest::TearDown();
        manager->MainThreadCleanup();
        // The context slot is emptied before the object is destroyed, so it never holds a dead
        // manager.
        SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
        DestroySingleObject(manager);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_PreviousTime);
        FMOD::KitTest::ResetConfiguration();
    }
    Object* Make(int classID)
    {
        Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        Track(object);
        return object;
    }
    static constexpr float kFrameSeconds = 0.02f;
    AudioManager* manager = nullptr;
    Object* m_PreviousTime = nullptr;
    std::vector<AudioMixer*> m_Mixers;
};

TEST_F(AudioMixerManagedTest, ATransitionStartedFromScriptMovesTheLiveValues)
{
    AudioMixer* mixer = audiotest::MakeTwoGroupMixer("ScriptMixer", 0, [this](int classID) { return Make(classID); });
    mixer->AwakeFromLoad(kDefaultAwakeFromLoad);
    m_Mixers.push_back(mixer);
    ASSERT_TRUE(mixer->EnsureValidRuntime());
    const audio::mixer::AudioMixerMemory& memory = *mixer->GetMixerMemory();
    // Live value 2 is the one followed through the whole test; it starts at 0 dB.
    ASSERT_EQ(0.0f, audio::mixer::GetLiveValue(memory, 2));

    AudioMixerSnapshot* muffled = mixer->m_Snapshots[1];
    MonoObject* snapshot = Scripting::ScriptingWrapperFor(muffled);
    ASSERT_NE(nullptr, snapshot);
    MonoObject* name = CallSnapshotScript("MixerName", {snapshot});
    ASSERT_NE(nullptr, name);
    char* text = mono_string_to_utf8(reinterpret_cast<MonoString*>(name));
    EXPECT_STREQ("ScriptMixer", text);
    mono_free(text);

    // Over 0.1 s of frame time: five frames of 0.02 s, linearly to -10 dB.
    float seconds = 0.1f;
    CallSnapshotScript("Transition", {snapshot, &seconds});
    // Each frame covers 0.02 / 0.1 of the way, a fifth of -10 dB, hence steps of -2. The sixth
    // entry lies past the end and checks that the value stays at the target.
    const float expected[] = {-2.0f, -4.0f, -6.0f, -8.0f, -10.0f, -10.0f};
    for (size_t frame = 0; frame < sizeof(expected) / sizeof(expected[0]); ++frame)
    {
        manager->Update();
        EXPECT_NEAR(expected[frame], audio::mixer::GetLiveValue(memory, 2), 1e-4f) << "frame " << frame + 1;
    }
    EXPECT_NEAR(audio::mixer::DecibelsToGain(-10.0f), memory.vuData[1].gain.load(), 1e-6f);
    EXPECT_EQ(1u, (uint32_t)memory.currentSnapshot);

    // Back to "Open" at once.
    MonoObject* open = Scripting::ScriptingWrapperFor(mixer->m_Snapshots[0]);
    // With zero duration a single Update must reach the target, so the comparison below is exact.
    float now = 0.0f;
    CallSnapshotScript("Transition", {open, &now});
    manager->Update();
    EXPECT_EQ(0.0f, audio::mixer::GetLiveValue(memory, 2));

    // A snapshot without a mixer: nothing happens, and it reads no mixer.
    AudioMixerSnapshot* loose = static_cast<AudioMixerSnapshot*>(Make(AudioMixerSnapshot::GetClassIDStatic()));
    loose->SetName("Loose");
    MonoObject* looseWrapper = Scripting::ScriptingWrapperFor(loose);
    CallSnapshotScript("Transition", {looseWrapper, &seconds});
    MonoObject* none = CallSnapshotScript("MixerName", {looseWrapper});
    ASSERT_NE(nullptr, none);
    text = mono_string_to_utf8(reinterpret_cast<MonoString*>(none));
    EXPECT_STREQ("none", text);
    // The UTF-8 copy belongs to the caller and is released with Mono's own allocator.
    mono_free(text);
    manager->Update();
    EXPECT_EQ(0.0f, audio::mixer::GetLiveValue(memory, 2));
}
}
