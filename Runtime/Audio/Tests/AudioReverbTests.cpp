// The reverb filter and the reverb zone: presets copied into the fields, the
// parameters and properties sent to the kit, the zone's limits and its life
// in the audio manager's registry.

#include "Runtime/Audio/AudioReverbFilter.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/ReverbPresets.h"
#include "Runtime/Audio/Tests/SoundLayerFixture.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"

#include <cstring>
#include <limits>

namespace
{
// Zones come in two kinds here: on a game object, where adding the component creates the kit
// reverb and registers the zone, and loose, where a test works on the fields and calls the checks
// itself. Game objects are remembered for TearDown.
class ReverbComponentTest : public soundtest::SoundLayerTest
{
protected:
    void TearDown() override
    {
        // Objects go in reverse order of creation and before the base class tears down, so
        // components still find a working audio manager while they are destroyed.
        for (size_t i = m_Objects.size(); i-- > 0;)
            DestroyObjectHighLevel(m_Objects[i], true);
        m_Objects.clear();
        SoundLayerTest::TearDown();
    }
    Orvel::GameObject& NewObject(const char* name, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        // The null pointer ends the variable list of component names.
        Orvel::GameObject& go = CreateGameObject(name, "Transform", nullptr);
        m_Objects.push_back(&go);
        go.GetComponentTransform().SetPosition(position);
        return go;
    }
    // The AudioSource is added before the filter, so the filter comes up on an object that already
    // has a source.
    AudioReverbFilter* NewFilter()
    {
        Orvel::GameObject& go = NewObject("Room");
        AddComponent(go, AudioSource::GetClassIDStatic(), nullptr, nullptr);
        return static_cast<AudioReverbFilter*>(AddComponent(go, AudioReverbFilter::GetClassIDStatic(), nullptr, nullptr));
    }
    AudioReverbZone* NewZone(const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        return static_cast<AudioReverbZone*>(AddComponent(NewObject("Zone", position), AudioReverbZone::GetClassIDStatic(), nullptr, nullptr));
    }
    // Made without a game object, so it has no transform and is not enabled. Calls such as
    // AwakeFromLoad are left to the test.
    AudioReverbZone* LooseZone()
    {
        AudioReverbZone* zone = static_cast<AudioReverbZone*>(Produce(AudioReverbZone::GetClassIDStatic()));
        m_Loose.push_back(zone);
        return zone;
    }
    static float Parameter(FMOD::DSP* dsp, int index)
    {
        // NaN compares unequal to everything, so a read that wrote nothing cannot pass for an
        // expected value.
        float value = std::numeric_limits<float>::quiet_NaN();
        EXPECT_EQ(FMOD_OK, dsp->getParameter(index, &value, nullptr, 0));
        return value;
    }
    /// The manager's registry holds zone exactly when its node is linked.
    static bool Registered(AudioReverbZone* zone) { return zone->m_Node.IsInList(); }
    static bool SameProperties(const FMOD_REVERB_PROPERTIES& a, const FMOD_REVERB_PROPERTIES& b)
    {
        // Comparing bytes is stricter than comparing values, since 0.0 and -0.0 differ. It works
        // because the record is twenty 4-byte fields without padding, 80 bytes, a size the preset
        // table test checks.
        return std::memcmp(&a, &b, sizeof(a)) == 0;
    }
    /// The unit among unit's inputs named name, or null.
    static FMOD::DSP* InputNamed(FMOD::DSP* unit, const char* name)
    {
        int inputs = 0;
        unit->getNumInputs(&inputs);
        for (int i = 0; i < inputs; ++i)
        {
            FMOD::DSP* input = nullptr;
            // Room for a name of 32 characters and its end, zeroed so that the text is terminated
            // whatever the kit writes.
            char text[33] = {};
            // An input that cannot be read or named is passed over and the search goes on. The
            // first match wins.
            if (unit->getInput(i, &input, nullptr) == FMOD_OK && input &&
                input->getInfo(text, nullptr, nullptr, nullptr, nullptr) == FMOD_OK && std::strcmp(text, name) == 0)
                return input;
        }
        return nullptr;
    }
    std::vector<Orvel::GameObject*> m_Objects;
    std::vector<Object*> m_Loose;
};

TEST_F(ReverbComponentTest, PresetTableRowsAsTabled)
{
    EXPECT_EQ(80u, sizeof(FMOD_REVERB_PROPERTIES));
    // These columns are the same in each row or follow from its number: Environment is the row
    // number minus one, so row 0 holds -1.
    for (int i = 0; i < kReverbPresetCount; ++i)
    {
        EXPECT_EQ(0, ReverbPresets[i].Instance) << i;
        EXPECT_EQ(i - 1, ReverbPresets[i].Environment) << i;
        EXPECT_EQ(0, ReverbPresets[i].RoomLF) << i;
        EXPECT_EQ(1.0f, ReverbPresets[i].DecayLFRatio) << i;
        EXPECT_EQ(5000.0f, ReverbPresets[i].HFReference) << i;
        EXPECT_EQ(250.0f, ReverbPresets[i].LFReference) << i;
    }
    // -10000 is FMOD's lowest room level, -100 dB, so row 0 is effectively silent.
    EXPECT_EQ(-10000, ReverbPresets[0].Room);
    EXPECT_EQ(0x33Fu, ReverbPresets[0].Flags);
    EXPECT_EQ(0x1Fu, ReverbPresets[9].Flags);
    EXPECT_EQ(1.18f, ReverbPresets[23].ModulationTime);
    EXPECT_EQ(0.348f, ReverbPresets[23].ModulationDepth);
    EXPECT_EQ(17.23f, ReverbPresets[25].DecayTime);
    EXPECT_EQ(-151, ReverbPresets[26].RoomHF);
    // 27 is the first number past the table and stands for the user's settings in the other tests.
    // Such numbers give null, not a neighbouring row.
    for (int preset : {-1, 27, 40})
        EXPECT_EQ(nullptr, GetReverbPresetRow(preset)) << preset;
}

TEST_F(ReverbComponentTest, FilterSendsItsFieldsOrThePresetRow)
{
    AudioReverbFilter* filter = NewFilter();
    ASSERT_NE(nullptr, filter);
    ASSERT_NE(nullptr, filter->m_DSP);
    EXPECT_EQ(FMOD_DSP_TYPE_SFXREVERB, filter->m_Type);
    // The filter still has a preset without a row at this point, so the field is sent unchanged
    // and Update does not overwrite it.
    filter->m_Room = -500.0f;
    filter->Update();
    // In the reads of this test index 0 is the dry level, 1 the room and 3 the decay time.
    EXPECT_EQ(-500.0f, Parameter(filter->m_DSP, 1));
    EXPECT_EQ(-500.0f, filter->m_Room);

    // The field is set directly, so nothing happens until Update. That copies row 3 over the
    // fields, which replaces the -500, and sends the result.
    filter->m_ReverbPreset = 3;
    filter->Update();
    EXPECT_EQ(-1000.0f, filter->m_Room);
    EXPECT_EQ(-1000.0f, Parameter(filter->m_DSP, 1));
    EXPECT_EQ(-454.0f, Parameter(filter->m_DSP, 2));

    // Presets outside the table are the user's settings.
    for (int preset : {-1, 40, 27})
    {
        filter->m_ReverbPreset = preset;
        // A value different from the -1000 of preset 3, so a row left over from before would be
        // noticed.
        filter->m_Room = -700.0f;
        filter->Update();
        EXPECT_EQ(-700.0f, Parameter(filter->m_DSP, 1)) << preset;
    }

    // The dry level and the reflections delay are not taken from a preset row. They get unusual
    // values here to show that SetReverbPreset leaves them alone.
    filter->m_DryLevel = -300.0f;
    filter->m_ReflectionsDelay = 0.05f;
    filter->SetReverbPreset(13);
    EXPECT_EQ(13, filter->GetReverbPreset());
    EXPECT_EQ(1.49f, filter->m_DecayTime);
    EXPECT_EQ(-1219.0f, filter->m_ReflectionsLevel);
    EXPECT_EQ(441.0f, filter->m_ReverbLevel);
    EXPECT_EQ(-300.0f, filter->m_DryLevel);
    EXPECT_EQ(0.05f, filter->m_ReflectionsDelay);
    // Read without an Update in between, so SetReverbPreset has sent the parameters itself.
    EXPECT_EQ(-300.0f, Parameter(filter->m_DSP, 0));
    EXPECT_FLOAT_EQ(1.49f, Parameter(filter->m_DSP, 3));

    // The default rolloff lies outside its stored range.
    filter->CheckConsistency();
    EXPECT_EQ(0.0f, filter->m_RoomRolloff);
}

TEST_F(ReverbComponentTest, ZoneLimitsAndPresetChanges)
{
    AudioReverbZone* zone = LooseZone();
    // A new zone has preset 1, and its room values and distances are those of the class defaults.
    EXPECT_EQ(1, zone->m_ReverbPreset);
    EXPECT_EQ(-1000, zone->m_Room);
    EXPECT_EQ(-100, zone->m_RoomHF);
    EXPECT_EQ(10.0f, zone->m_MinDistance);
    EXPECT_EQ(15.0f, zone->m_MaxDistance);

    // When the limits cross, the maximum is raised to the minimum: 20 and 5 become 20 and 20.
    zone->m_MinDistance = 20.0f;
    zone->m_MaxDistance = 5.0f;
    zone->VerifyValues();
    EXPECT_EQ(20.0f, zone->m_MaxDistance);
    zone->m_MinDistance = -3.0f;
    zone->VerifyValues();
    EXPECT_EQ(0.0f, zone->m_MinDistance);
    // Preset 27 has no row, so the two values below are the user's own and show the limits: 500 is
    // raised to 1000 and 5000 lowered to 1000.
    zone->m_ReverbPreset = 27;
    zone->m_HFReference = 500.0f;
    zone->m_Reflections = 5000;
    zone->CheckConsistency();
    EXPECT_EQ(1000.0f, zone->m_HFReference);
    EXPECT_EQ(1000, zone->m_Reflections);

    // The rolloff factor serves as a marker. A real change of preset resets it to 0, so a 5.0 that
    // survives proves that the call did nothing.
    zone->m_RoomRolloffFactor = 5.0f;
    zone->m_Room = -50;
    zone->SetReverbPreset(27);  // the current preset: nothing
    EXPECT_EQ(5.0f, zone->m_RoomRolloffFactor);
    EXPECT_EQ(-50, zone->m_Room);
    zone->SetReverbPreset(40);  // the user's settings again, but another number
    // Numbers 27 and 40 both lack a row, yet the number changed, so the rolloff is reset while the
    // user's room of -50 stays.
    EXPECT_EQ(0.0f, zone->m_RoomRolloffFactor);
    EXPECT_EQ(-50, zone->m_Room);
    zone->m_RoomRolloffFactor = 5.0f;
    // Row 12 is copied into the fields by the call itself, before any kit reverb exists.
    zone->SetReverbPreset(12);
    EXPECT_EQ(0.0f, zone->m_RoomRolloffFactor);
    EXPECT_EQ(-4000, zone->m_RoomHF);
    EXPECT_EQ(-1630, zone->m_Reverb);

    // Loaded with preset 9 and other stored values: row 9 wins.
    AudioReverbZone* stored = LooseZone();
    stored->m_ReverbPreset = 9;
    stored->m_RoomHF = -1234;
    stored->m_DecayTime = 7.0f;
    dynamic_array<uint8_t> bytes = WriteStreamed(*stored);
    AudioReverbZone* loaded = LooseZone();
    ReadStreamed(bytes, *loaded);
    // Reading alone keeps the stored value. The row is applied in AwakeFromLoad, so data whose
    // values disagree with its preset is corrected there.
    EXPECT_EQ(-1234, loaded->m_RoomHF);
    loaded->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(0, loaded->m_RoomHF);
    EXPECT_EQ(2.91f, loaded->m_DecayTime);
    EXPECT_EQ(-302, loaded->m_Reverb);
}

TEST_F(ReverbComponentTest, ZoneSendsTheUserRecordOrTheRowAsStored)
{
    AudioReverbZone* zone = NewZone(Vector3f(1.0f, 2.0f, 3.0f));
    FMOD::Reverb* reverb = zone->GetFMODReverb();
    ASSERT_NE(nullptr, reverb);

    zone->SetReverbPreset(27);
    // Written straight into the fields, which the kit does not see until SetFMODValues sends them.
    zone->m_Room = -321;
    zone->m_DecayTime = 3.5f;
    zone->SetFMODValues();
    FMOD_REVERB_PROPERTIES sent;
    ASSERT_EQ(FMOD_OK, reverb->getProperties(&sent));
    const FMOD_REVERB_PROPERTIES user = zone->GetReverbProperty(27);
    // What the kit holds is byte for byte what GetReverbProperty builds from the fields. The zone
    // has no fields of its own for the constants checked next, from Instance to Flags.
    EXPECT_TRUE(SameProperties(user, sent));
    EXPECT_EQ(0, user.Instance);
    EXPECT_EQ(-1, user.Environment);
    EXPECT_EQ(1.0f, user.EnvDiffusion);
    EXPECT_EQ(1.0f, user.DecayLFRatio);
    EXPECT_EQ(0.25f, user.ModulationTime);
    EXPECT_EQ(0.0f, user.ModulationDepth);
    EXPECT_EQ(0x33Fu, user.Flags);
    EXPECT_EQ(-321, user.Room);
    EXPECT_EQ(3.5f, user.DecayTime);

    zone->SetReverbPreset(5);
    zone->SetFMODValues();
    ASSERT_EQ(FMOD_OK, reverb->getProperties(&sent));
    // With a preset inside the table the row itself is sent, including columns that the zone
    // cannot store.
    EXPECT_TRUE(SameProperties(ReverbPresets[5], sent));
    EXPECT_TRUE(SameProperties(ReverbPresets[5], zone->GetReverbProperty(5)));
    // Any number without a row gives the user's record, whether it lies below or above the table.
    EXPECT_TRUE(SameProperties(zone->GetReverbProperty(27), zone->GetReverbProperty(-1)));

    FMOD_VECTOR position;
    float minimum = 0.0f, maximum = 0.0f;
    // The setter sends position and distances at once, without an update. The minimum is still the
    // default of 10.
    zone->SetMaxDistance(30.0f);
    ASSERT_EQ(FMOD_OK, reverb->get3DAttributes(&position, &minimum, &maximum));
    EXPECT_EQ(2.0f, position.y);
    EXPECT_EQ(10.0f, minimum);
    EXPECT_EQ(30.0f, maximum);
    zone->GetGameObject().GetComponentTransform().SetPosition(Vector3f(4.0f, 0.0f, 0.0f));
    manager->Update();  // the zone's update moves the kit reverb
    ASSERT_EQ(FMOD_OK, reverb->get3DAttributes(&position, &minimum, &maximum));
    EXPECT_EQ(4.0f, position.x);
}

TEST_F(ReverbComponentTest, EnablingAndDisablingAZone)
{
    // The global reverb unit back on the system output, as before the
    // manager moved it under the master group's head.
    FMOD::DSP* head = nullptr;
    // Follows the unit graph from the master group's head: output is what the head feeds, and
    // below is the unit two steps down by input 0, where the global reverb is found.
    ASSERT_EQ(FMOD_OK, manager->GetChannelGroup_FMODMaster()->getDSPHead(&head));
    FMOD::DSP* output = nullptr;
    FMOD::DSP* below = nullptr;
    ASSERT_EQ(FMOD_OK, head->getOutput(0, &output, nullptr));
    ASSERT_EQ(FMOD_OK, head->getInput(0, &below, nullptr));
    ASSERT_EQ(FMOD_OK, below->getInput(0, &below, nullptr));
    FMOD::DSP* globalReverb = InputNamed(below, "SFX Reverb");
    ASSERT_NE(nullptr, globalReverb);
    // The first argument keeps the inputs and the second cuts the outputs, so the reverb can be
    // hung elsewhere without losing what feeds it.
    ASSERT_EQ(FMOD_OK, globalReverb->disconnectAll(false, true));
    ASSERT_EQ(FMOD_OK, output->addInput(globalReverb, nullptr));
    // Makes sure the old arrangement is really in place. Otherwise the checks after enabling would
    // pass without any rerouting.
    ASSERT_EQ(nullptr, InputNamed(below, "SFX Reverb"));

    AudioReverbZone* zone = NewZone();
    // Enabling the zone routed the master group again.
    EXPECT_EQ(nullptr, InputNamed(output, "SFX Reverb"));
    // The pointer is compared, so the same unit has been moved back and no second reverb was made.
    EXPECT_EQ(globalReverb, InputNamed(below, "SFX Reverb"));
    FMOD::Reverb* reverb = zone->GetFMODReverb();
    ASSERT_NE(nullptr, reverb);
    bool active = false;
    reverb->getActive(&active);
    EXPECT_TRUE(active);
    EXPECT_TRUE(Registered(zone));

    // Disabling switches the kit reverb off and unlinks the zone from the registry, but keeps the
    // reverb for the next enabling.
    zone->SetEnabled(false);
    reverb->getActive(&active);
    EXPECT_FALSE(active);
    EXPECT_FALSE(Registered(zone));
    zone->SetEnabled(true);
    EXPECT_EQ(reverb, zone->GetFMODReverb());  // the same kit reverb, active again
    reverb->getActive(&active);
    EXPECT_TRUE(active);
    EXPECT_TRUE(Registered(zone));

    // A restart of the kit releases the reverb and makes a new one.
    manager->ShutdownReinitializeAndReload();
    // The fixture's pointers belong to the system that was just shut down, so they are fetched
    // again before anything uses them. The old reverb pointer is not touched after this either.
    system = manager->GetFMODSystem();
    sounds = GetSoundManager();
    ASSERT_NE(nullptr, zone->GetFMODReverb());
    zone->GetFMODReverb()->getActive(&active);
    EXPECT_TRUE(active);

    // Releases the reverb and takes the zone out of the registry while its game object lives on.
    // TearDown destroys that object later.
    zone->MainThreadCleanup();
    EXPECT_EQ(nullptr, zone->GetFMODReverb());
    EXPECT_FALSE(Registered(zone));
}

TEST_F(ReverbComponentTest, AZoneWhoseReverbTheKitRefusesLogsTheKitsTextAndSkipsItsReverbCalls)
{
    // The forced error is set before the zone is made, because adding the component already
    // creates its reverb.
    ASSERT_EQ(FMOD_OK, FMOD::KitTest::ForceNextCreateReverb(system, FMOD_ERR_MEMORY));
    soundtest::MessageCapture log;
    AudioReverbZone* zone = NewZone();
    EXPECT_EQ(nullptr, zone->GetFMODReverb());
    ASSERT_EQ(1u, log.messages.size());
    // The kit's text alone (the log adds the line end before its empty stack trace).
    const std::string& text = log.messages[0].text;
    // Just the part before the first line end is compared, which leaves out what the log adds.
    EXPECT_EQ(std::string(FMOD_ErrorString(FMOD_ERR_MEMORY)), text.substr(0, text.find('\n')));
    EXPECT_EQ(kLogModeError, log.messages[0].mode & kLogModeError);
    EXPECT_EQ(zone->GetInstanceID(), log.messages[0].instanceID);
    // A zone without a reverb is registered all the same, so the manager's Update still reaches it
    // and the calls below test that path.
    EXPECT_TRUE(Registered(zone));

    // What would reach the missing reverb is skipped, quietly.
    zone->GetGameObject().GetComponentTransform().SetPosition(Vector3f(2.0f, 0.0f, 0.0f));
    manager->Update();
    zone->SetMinDistance(3.0f);
    zone->SetMaxDistance(30.0f);
    zone->SetReverbPreset(9);
    zone->SetFMODValues();
    EXPECT_EQ(nullptr, zone->GetFMODReverb());
    // The count is still that of the failed creation. Moving, setting distances, changing the
    // preset and sending values added no message.
    EXPECT_EQ(1u, log.messages.size());
    zone->MainThreadCleanup();
    EXPECT_FALSE(Registered(zone));
    EXPECT_EQ(1u, log.messages.size());
}

TEST_F(ReverbComponentTest, WithAudioDisabledAZoneMakesNoReverb)
{
    // Set before the zone is made, since adding the component would otherwise create the reverb.
    manager->m_DisableAudio = true;
    AudioReverbZone* zone = NewZone();
    EXPECT_EQ(nullptr, zone->GetFMODReverb());
    // Init and Update are called by hand as well, to show that a later attempt does not create the
    // reverb either.
    zone->Init();
    zone->Update();
    EXPECT_EQ(nullptr, zone->GetFMODReverb());
    // Undone before TearDown, so that the fixture shuts down a manager in its normal state.
    manager->m_DisableAudio = false;
}
}
