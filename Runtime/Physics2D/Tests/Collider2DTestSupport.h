/*
 * Gives each test a physics world with a time manager of its own, and records the collision and
 * trigger messages that reach its game objects. The suite set-up registers listeners on the
 * Transform class, so an object built by NewObject is heard without further components. When Step
 * runs the manager, the listeners append to one static list, which tests read directly or through
 * CountHeard. The list and the hook outlive a single test, so SetUp resets both.
 */
#pragma once

// A 2D world with the game-object model, the collider and rigidbody handlers,
// and helpers that build game objects with colliders and rigidbodies.

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2Fixture.h"
#include "Runtime/Physics2D/solver/b2PolygonShape.h"
#include "Runtime/Physics2D/solver/b2World.h"
#include "Runtime/Settings/TimeManager.h"

/// One message a test heard: the receiving game object, the message and its parameter.
struct HeardMessage2D
{
    std::string receiver;
    std::string message;
    bool flipped;
    // Copied while the handler runs, so a test can inspect it after the step; default constructed
    // for trigger messages.
    Collision2D copy;
    // Set for trigger messages and null for collisions. It is not owned, so it must not be
    // followed once the object is destroyed.
    Object* parameter;
};

inline std::vector<HeardMessage2D>& HeardMessages2D()
{
    static std::vector<HeardMessage2D> heard;
    return heard;
}

/// Called for every heard collision message before it is recorded (tests set it).
inline void (*&CollisionHook2D())(Orvel::GameObject&, Collision2D&)
{
    // Returned by reference, so a test installs its hook by assigning to the call:
    // CollisionHook2D() = &MyHook.
    static void (*hook)(Orvel::GameObject&, Collision2D&) = nullptr;
    return hook;
}

class Collider2DTest : public Physics2DWorldTest
{
protected:
    static void SetUpTestSuite()
    {
        EnsureGameObjectModel();
        RebuildMessageTables([]() {
            Rigidbody2D::InitializeClass();
            Collider2D::InitializeClass();
            EdgeCollider2D::InitializeClass();
            PolygonCollider2D::InitializeClass();
            const int transformID = Transform::GetClassIDStatic();
            // Collision messages carry a Collision2D and trigger messages a collider, so each
            // group is registered with its own parameter type, matching what its handler reads
            // from the data.
            for (const MessageIdentifier* message : { &kCollisionEnter2D, &kCollisionStay2D, &kCollisionExit2D })
                Orvel::GameObject::RegisterMessageHandler(transformID, *message, &HearCollision, MessageData::kCollision2D);
            for (const MessageIdentifier* message : { &kTriggerEnter2D, &kTriggerStay2D, &kTriggerExit2D })
                Orvel::GameObject::RegisterMessageHandler(transformID, *message, &HearTrigger,
                                                          ClassTraits_Collider2D::kClassID);
        });
    }
    // Rebuilds the tables without the registrations above, so this suite's listeners do not carry
    // over to the next one.
    static void TearDownTestSuite() { RebuildMessageTables(nullptr); }

    void SetUp() override
    {
        Physics2DWorldTest::SetUp();
        HeardMessages2D().clear();
        CollisionHook2D() = nullptr;
        // Kept so that TearDown can put it back; the context would otherwise still point at this
        // test's time manager.
        m_PreviousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        time = static_cast<TimeManager*>(Produce(TimeManager::GetClassIDStatic()));
        time->SetFixedDeltaTime(0.02f);
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        manager = GetPhysicsManager2D();
        ASSERT_NE(nullptr, manager);
    }

    void TearDown() override
    {
        // Objects go in reverse order of creation, while the world and this test's time manager
        // are still in place. The index is tested before it is decremented, so the loop ends after
        // 0 without wrapping and does nothing for an empty list.
        for (size_t i = m_GameObjects.size(); i-- > 0;)
            DestroyObjectHighLevel(m_GameObjects[i], true);
        m_GameObjects.clear();
        CollisionHook2D() = nullptr;
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_PreviousTime);
        Physics2DWorldTest::TearDown();
    }

    /// A game object (kept for clean-up unless it has a parent) at position.
    Orvel::GameObject& NewObject(const char* name, const Vector3f& position, Transform* parent = nullptr)
    {
        Orvel::GameObject& go = CreateGameObject(name, "Transform", nullptr);
        if (parent == nullptr)
            m_GameObjects.push_back(&go);
        Transform& transform = go.GetComponentTransform();
        if (parent != nullptr)
            transform.SetParent(parent, Transform::kKeepWorldPose);
        // Set after the parenting and in world space, so position means the same with and without
        // a parent.
        transform.SetPosition(position);
        return go;
    }

    Rigidbody2D& AddRigidbody(Orvel::GameObject& go)
    {
        Rigidbody2D* body = static_cast<Rigidbody2D*>(AddComponent(go, "Rigidbody2D", nullptr));
        // Creates the solver body at once, so callers can use GetBody() on the result straight
        // away.
        body->Create();
        return *body;
    }

    template<class T>
    T& AddCollider(Orvel::GameObject& go)
    {
        return *static_cast<T*>(AddComponent(go, T::GetClassIDStatic(), nullptr, nullptr));
    }

    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            manager->FixedUpdate();
    }

    static Transform& TransformOf(Orvel::Component& component) { return component.GetGameObject().GetComponentTransform(); }

    /// The world positions of a polygon fixture's vertices.
    static std::vector<b2Vec2> WorldVertices(b2Fixture* fixture)
    {
        // The cast is unchecked: the fixture must hold a polygon shape, since a circle or an edge
        // would be misread.
        const b2PolygonShape* shape = static_cast<const b2PolygonShape*>(fixture->GetShape());
        std::vector<b2Vec2> result;
        for (int i = 0; i < shape->m_count; ++i)
            result.push_back(b2Mul(fixture->GetBody()->GetTransform(), shape->m_vertices[i]));
        return result;
    }

    size_t CountHeard(const std::string& message, const std::string& receiver = std::string()) const
    {
        size_t count = 0;
        // An empty receiver matches any object. If A and B each heard the message once, the count
        // is 2 without a receiver and 1 for "A". Objects are told apart by name alone, so tests
        // need distinct names.
        for (const HeardMessage2D& heard : HeardMessages2D())
            count += heard.message == message && (receiver.empty() || heard.receiver == receiver);
        return count;
    }

    TimeManager* time = nullptr;
    Physics2DManager* manager = nullptr;

private:
    static void HearCollision(void* receiver, int messageID, MessageData& data)
    {
        // The handlers are registered under the Transform class ID, which is why the untyped
        // receiver can be cast to it.
        Transform* transform = static_cast<Transform*>(receiver);
        Collision2D* collision = data.GetData<Collision2D>();
        // The hook runs first and gets the collision by reference, so changes it makes show up in
        // the record. The receiver is used again afterwards, so the hook must leave it alive.
        if (CollisionHook2D() != nullptr)
            CollisionHook2D()(transform->GetGameObject(), *collision);
        HeardMessages2D().push_back(HeardMessage2D{ transform->GetGameObject().GetName(), MessageName(messageID),
                                                    collision->m_Flipped, *collision, nullptr });
    }

    static void HearTrigger(void* receiver, int messageID, MessageData& data)
    {
        Transform* transform = static_cast<Transform*>(receiver);
        HeardMessage2D heard{ transform->GetGameObject().GetName(), MessageName(messageID), false, Collision2D(),
                              data.GetData<Object>() };
        HeardMessages2D().push_back(heard);
    }

    static std::string MessageName(int messageID)
    {
        // IDs are compared at run time against the six messages the listeners are registered for;
        // another ID gives "?".
        for (const MessageIdentifier* message : { &kCollisionEnter2D, &kCollisionStay2D, &kCollisionExit2D,
                                                  &kTriggerEnter2D, &kTriggerStay2D, &kTriggerExit2D })
        {
            if (message->messageID == messageID)
                return message->messageName;
        }
        return "?";
    }

    Object* m_PreviousTime = nullptr;
    std::vector<Orvel::GameObject*> m_GameObjects;
};
