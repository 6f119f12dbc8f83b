#pragma once

// The sound layer with scene objects: the audio manager on the kit's
// non-real-time output at 48 kHz, a time manager stepping 0.02 s a frame, and
// the game objects and mixers a test makes, destroyed in reverse order when it
// ends (the mixers' runtimes first cleaned up on the main thread).

#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Audio/Tests/SoundLayerFixture.h"
#include "Runtime/Audio/Tests/TwoGroupMixer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/TimeManager.h"

#include <vector>

namespace soundtest
{
class SoundSceneTest : public SoundLayerTest
{
protected:
    void SetUp() override
    {
        SoundLayerTest::SetUp();
        m_PreviousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        TimeManager* time = static_cast<TimeManager*>(Produce(TimeManager::GetClassIDStatic()));
        time->SetDeltaTimeHack(0.02f);
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    }
    void TearDown() override
    {
        for (size_t i = m_GameObjects.size(); i-- > 0;)
            DestroyObjectHighLevel(m_GameObjects[i], true);
        m_GameObjects.clear();
        for (size_t i = m_Mixers.size(); i-- > 0;)
            m_Mixers[i]->MainThreadCleanup();
        m_Mixers.clear();
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_PreviousTime);
        SoundLayerTest::TearDown();
    }
    FMOD::KitTest::OutputSetup Output() override
    {
        FMOD::KitTest::OutputSetup setup;
        setup.output = "nrt";
        setup.controlPanelRate = 48000;
        return setup;
    }

    /// A game object with a transform, destroyed at the end of the test.
    Orvel::GameObject& NewObject(const char* name)
    {
        Orvel::GameObject& go = CreateGameObject(name, "Transform", nullptr);
        m_GameObjects.push_back(&go);
        return go;
    }
    /// The two-group mixer of TwoGroupMixer.h, awake, cleaned up at the end of the test.
    AudioMixer& AddTwoGroupMixer(const char* name, uint32_t base)
    {
        AudioMixer* mixer = audiotest::MakeTwoGroupMixer(name, base, [this](int classID) { return Produce(classID); });
        mixer->AwakeFromLoad(kDefaultAwakeFromLoad);
        m_Mixers.push_back(mixer);
        return *mixer;
    }

    std::vector<Orvel::GameObject*> m_GameObjects;
    std::vector<AudioMixer*> m_Mixers;
    Object* m_PreviousTime = nullptr;
};
}
