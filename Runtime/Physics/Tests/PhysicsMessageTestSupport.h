/*
 * Turns each physics message delivered to a Transform into a record on one shared list, then runs
 * an optional hook, so tests can check what was sent and react in the middle of delivery. Set-up
 * of a suite rebuilds the global message tables with these recording handlers, and its tear-down
 * rebuilds them without. Before each test the base fixture empties the list and the hook and puts
 * a time manager with a 0.02 second step into the context; afterwards it puts the previous one
 * back. The two concrete fixtures differ only in whether they ask for the fake back end.
 */
#pragma once

// Fixtures whose game objects hear the physics messages: every game object's
// transform records the collision, trigger, joint-break and velocity messages
// it receives, in order, and a test can run code from inside a handler.

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/Collision.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/PhysXHost.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Settings/TimeManager.h"

// One delivered message. Only the fields that belong to its kind are filled; the others keep their
// defaults.
struct HeardPhysicsMessage
{
    std::string receiver;   // the game object's name
    std::string message;    // "OnCollisionEnter", ...
    bool flipped = false;   // collision messages
    Collision collision;    // a copy of the record (collision messages)
    // The controller hit message fills this too. The pointer is borrowed, so it is no longer valid
    // once a test destroys the object.
    Object* parameter = nullptr;  // trigger messages: the other collider
    float value = 0.0f;           // "OnJointBreak"
    Vector3f vector = Vector3f(0.0f, 0.0f, 0.0f);  // "OnDidVelocityChange"
};

// A static inside an inline function gives all the test sources one list. It outlives each test,
// so the fixture's SetUp has to clear it.
inline std::vector<HeardPhysicsMessage>& HeardPhysicsMessages()
{
    static std::vector<HeardPhysicsMessage> heard;
    return heard;
}

/// Runs after a message is recorded, with the receiving game object and the message name.
inline std::function<void(Orvel::GameObject&, const std::string&)>& PhysicsMessageHook()
{
    static std::function<void(Orvel::GameObject&, const std::string&)> hook;
    return hook;
}

// The cast holds only because this handler is registered for the Transform class alone. The
// message ID then selects which type is read from the data, and that has to agree with the
// parameter type given at registration.
inline void HearPhysicsMessage(void* receiver, int messageID, MessageData& data)
{
    Orvel::GameObject& go = static_cast<Transform*>(receiver)->GetGameObject();
    HeardPhysicsMessage heard;
    heard.receiver = go.GetName();
    const char* name = Orvel::GameObject::GetMessageHandler().MessageIDToName(messageID);
    heard.message = name != nullptr ? name : "?";
    if (messageID == kEnterContact.messageID || messageID == kExitContact.messageID || messageID == kStayContact.messageID)
    {
        // Copied by value, so the entry can still be read after delivery has ended.
        heard.collision = *data.GetData<Collision>();
        heard.flipped = heard.collision.flipped;
    }
    else if (messageID == kJointBreak.messageID)
        heard.value = data.GetFloat();
    else if (messageID == kDidVelocityChange.messageID)
        heard.vector = *data.GetData<Vector3f>();
    else
        heard.parameter = data.GetData<Object>();
    // Recorded before the hook runs, so the hook already finds this message on the list. Messages
    // that the hook itself causes are appended after it. The hook gets the name from the local
    // record, which stays valid if it clears the list.
    HeardPhysicsMessages().push_back(heard);
    if (PhysicsMessageHook())
        PhysicsMessageHook()(go, heard.message);
}

/// The physics classes' own handlers, and with hear set the recording ones on Transform.
inline void RegisterPhysicsMessageHandlers(bool hear)
{
    Rigidbody::InitializeClass();
    Collider::InitializeClass();
    CharacterController::InitializeClass();
    if (!hear)
        return;
    // Every game object has a Transform, so registering there reaches all of them, with or without
    // a collider or body.
    const int transformID = Transform::GetClassIDStatic();
    for (const MessageIdentifier* message : { &kEnterTrigger, &kExitTrigger, &kStayTrigger })
        Orvel::GameObject::RegisterMessageHandler(transformID, *message, &HearPhysicsMessage, ClassTraits_Collider::kClassID);
    for (const MessageIdentifier* message : { &kEnterContact, &kExitContact, &kStayContact })
        Orvel::GameObject::RegisterMessageHandler(transformID, *message, &HearPhysicsMessage, MessageData::kCollision);
    Orvel::GameObject::RegisterMessageHandler(transformID, kJointBreak, &HearPhysicsMessage, MessageData::kFloat);
    Orvel::GameObject::RegisterMessageHandler(transformID, kControllerColliderHit, &HearPhysicsMessage,
                                              MessageData::kScriptingObject);
    Orvel::GameObject::RegisterMessageHandler(transformID, kDidVelocityChange, &HearPhysicsMessage,
                                              kDidVelocityChange.parameterClassID);
}

class PhysicsMessageTestBase : public PhysicsTestBase
{
protected:
    explicit PhysicsMessageTestBase(bool fake) : PhysicsTestBase(fake) {}

    static void SetUpTestSuite()
    {
        // The object model has to exist before the tables are rebuilt, since registration uses
        // class IDs from it.
        EnsureGameObjectModel();
        RebuildMessageTables([]() { RegisterPhysicsMessageHandlers(true); });
    }
    static void TearDownTestSuite() { RebuildMessageTables(nullptr); }

    void SetUp() override
    {
        PhysicsTestBase::SetUp();
        HeardPhysicsMessages().clear();
        PhysicsMessageHook() = nullptr;
        // Kept so that TearDown can put it back; the context is global and would otherwise hold
        // this test's manager in later tests.
        m_PreviousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        time = NewObject<TimeManager>(TimeManager::GetClassIDStatic());
        time->m_FixedTime.m_DeltaTime = 0.02f;
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    }

    void TearDown() override
    {
        // Cleared before anything else: a hook may refer to locals of the test body, which are
        // gone by now, and destroying objects could still send messages.
        PhysicsMessageHook() = nullptr;
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_PreviousTime);
        PhysicsTestBase::TearDown();
    }

    // Adds the component by class ID without the usual checks. The result is dereferenced at once,
    // so T must be a class that can be created this way.
    template<class T>
    T& Add(Orvel::GameObject& go)
    {
        return *static_cast<T*>(AddComponentUnchecked(go, T::GetClassIDStatic(), nullptr, nullptr));
    }

    /// A game object at position with a collider of kind T (and a body when asked).
    template<class T>
    T& AddAt(const char* name, const Vector3f& position, bool withBody)
    {
        Orvel::GameObject& go = NewGameObject(name);
        go.GetComponentTransform().SetPosition(position);
        if (withBody)
            AddBody(go);
        // The body is added before the collider but woken only after it, so the collider is
        // already present when the body awakens.
        T& collider = Add<T>(go);
        if (withBody)
            static_cast<Rigidbody*>(go.QueryComponentExactTypeImplementation(ClassTraits_Rigidbody::kClassID))
                ->AwakeFromLoad(kDefaultAwakeFromLoad);
        return collider;
    }

    /// How many times receiver heard message ("" matches any receiver).
    static size_t CountHeard(const std::string& message, const std::string& receiver = std::string())
    {
        size_t count = 0;
        for (const HeardPhysicsMessage& heard : HeardPhysicsMessages())
            count += heard.message == message && (receiver.empty() || heard.receiver == receiver);
        return count;
    }

    /// "receiver:message" of every heard message, in order.
    static std::vector<std::string> HeardSequence()
    {
        // Compares well against a literal list when the order across several receivers matters,
        // for example "A:OnCollisionEnter" before "B:OnCollisionEnter".
        std::vector<std::string> sequence;
        for (const HeardPhysicsMessage& heard : HeardPhysicsMessages())
            sequence.push_back(heard.receiver + ":" + heard.message);
        return sequence;
    }

    TimeManager* time = nullptr;

private:
    Object* m_PreviousTime = nullptr;
};

class PhysicsMessageTest : public PhysicsMessageTestBase
{
protected:
    PhysicsMessageTest() : PhysicsMessageTestBase(true) {}
};

class PhysicsMessageBulletTest : public PhysicsMessageTestBase
{
protected:
    PhysicsMessageBulletTest() : PhysicsMessageTestBase(false) {}
};
