// The audio listener: registration, its 3D attributes sent to the kit with a
// velocity from the frame's inverse delta time, and the update mode decided
// once from the hierarchy (fixed step under a Rigidbody).

#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/Tests/SoundLayerFixture.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/TimeManager.h"

namespace
{
// Puts a time manager with a fixed delta into the manager context, so that the velocities sent to
// the kit come out as exact numbers. Tests move a listener's object, run one of the manager's
// updates and read back through KitListener what the kit received.
class AudioListenerTest : public soundtest::SoundLayerTest
{
protected:
    void SetUp() override
    {
        SoundLayerTest::SetUp();
        // Kept so that TearDown can put it back; the context is shared beyond this fixture.
        m_PreviousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        time = static_cast<TimeManager*>(Produce(TimeManager::GetClassIDStatic()));
        time->SetDeltaTimeHack(0.5f);  // inverse delta time 2
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    }
    void TearDown() override
    {
        // The objects go while this fixture's time manager is still in the context, newest first.
        for (size_t i = m_Objects.size(); i-- > 0;)
            DestroyObjectHighLevel(m_Objects[i], true);
        m_Objects.clear();
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_PreviousTime);
        SoundLayerTest::TearDown();
    }
    Orvel::GameObject& NewObject(const char* name, const Vector3f& position, Transform* parent = nullptr)
    {
        Orvel::GameObject& go = CreateGameObject(name, "Transform", nullptr);
        // Only roots are recorded. A child is destroyed along with its parent, so listing it too
        // would destroy it twice.
        if (!parent)
            m_Objects.push_back(&go);
        else
            go.GetComponentTransform().SetParent(parent, Transform::kKeepWorldPose);
        // Set after the parenting, so the position given is the final world position whatever the
        // parent's pose is.
        go.GetComponentTransform().SetPosition(position);
        return go;
    }
    AudioListener* AddListener(Orvel::GameObject& go)
    {
        return static_cast<AudioListener*>(AddComponent(go, AudioListener::GetClassIDStatic(), nullptr, nullptr));
    }
    // Returns nothing because ASSERT_EQ can only be used in a void function. A null pointer leaves
    // out that attribute.
    void KitListener(FMOD_VECTOR* position, FMOD_VECTOR* velocity, FMOD_VECTOR* forward = nullptr, FMOD_VECTOR* up = nullptr)
    {
        ASSERT_EQ(FMOD_OK, system->get3DListenerAttributes(0, position, velocity, forward, up));
    }
    TimeManager* time = nullptr;
    Object* m_PreviousTime = nullptr;
    std::vector<Orvel::GameObject*> m_Objects;
};

TEST_F(AudioListenerTest, SendsPositionVelocityAndDirectionsFromItsTransform)
{
    Orvel::GameObject& go = NewObject("Ears", Vector3f(3.0f, 0.0f, 0.0f));
    AudioListener* listener = AddListener(go);
    ASSERT_NE(nullptr, listener);
    EXPECT_TRUE(listener->IsAddedToManager());
    EXPECT_EQ(listener, manager->GetAudioListener());
    FMOD_VECTOR position, velocity, forward, up;
    // No update has run yet, so these values were sent when the listener was enabled.
    KitListener(&position, &velocity, &forward, &up);
    EXPECT_EQ(3.0f, position.x);
    EXPECT_EQ(0.0f, velocity.x);  // the first update after enabling
    EXPECT_FLOAT_EQ(1.0f, forward.z);
    EXPECT_FLOAT_EQ(1.0f, up.y);

    go.GetComponentTransform().SetPosition(Vector3f(4.0f, 0.0f, 0.0f));
    manager->Update();
    KitListener(&position, &velocity);
    EXPECT_EQ(4.0f, position.x);
    // The move from 3 to 4 within a delta of 0.5 gives 1 × 2 = 2.
    EXPECT_FLOAT_EQ(2.0f, velocity.x);  // 1 m at an inverse delta time of 2
    EXPECT_EQ(AudioListener::kFrameUpdate, listener->m_UpdateMode);

    // The listener enabled last is the current one.
    Orvel::GameObject& other = NewObject("Other", Vector3f(0.0f, 0.0f, 0.0f));
    AudioListener* second = AddListener(other);
    EXPECT_EQ(second, manager->GetAudioListener());
    // The earlier listener stayed registered, so it takes over again as soon as the later one is
    // disabled.
    second->SetEnabled(false);
    EXPECT_EQ(listener, manager->GetAudioListener());
}

TEST_F(AudioListenerTest, UnderARigidbodyItUpdatesOnlyInTheFixedStep)
{
    Orvel::GameObject& body = NewObject("Body", Vector3f(0.0f, 0.0f, 0.0f));
    // Added before the listener exists, so it is already in the hierarchy when the listener's mode
    // is decided.
    ASSERT_NE(nullptr, AddComponent(body, 54, nullptr, nullptr));
    Orvel::GameObject& ears = NewObject("Ears", Vector3f(1.0f, 0.0f, 0.0f), &body.GetComponentTransform());
    AudioListener* listener = AddListener(ears);
    ASSERT_NE(nullptr, listener);
    // The manager works this out from the hierarchy at the time of the call: 1 below this body, 2
    // once the object is moved under the plain one.
    EXPECT_EQ(1, AudioManager::GetAutomaticUpdateMode(ears));

    FMOD_VECTOR position, velocity;
    ears.GetComponentTransform().SetPosition(Vector3f(2.0f, 0.0f, 0.0f));
    // The frame update must leave the kit at the old position; only the fixed step below sends the
    // new one.
    manager->Update();
    KitListener(&position, &velocity);
    EXPECT_EQ(1.0f, position.x);  // not in the frame update
    manager->FixedUpdate();
    KitListener(&position, &velocity);
    EXPECT_EQ(2.0f, position.x);

    // Moved under another hierarchy: the mode stays decided.
    Orvel::GameObject& plain = NewObject("Plain", Vector3f(0.0f, 0.0f, 0.0f));
    ears.GetComponentTransform().SetParent(&plain.GetComponentTransform(), Transform::kKeepWorldPose);
    // The answer for the hierarchy has changed, but the listener keeps the mode it stored, so the
    // frame update still skips it and the fixed step still moves it.
    EXPECT_EQ(2, AudioManager::GetAutomaticUpdateMode(ears));
    ears.GetComponentTransform().SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    manager->Update();
    KitListener(&position, &velocity);
    EXPECT_EQ(2.0f, position.x);
    manager->FixedUpdate();
    KitListener(&position, &velocity);
    EXPECT_EQ(5.0f, position.x);
}
}
