#pragma once

// A fixture for Transform tests: game objects whose components record the
// transform messages they hear.

#include <string>
#include <vector>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"

/// One message heard by a component: its game object's name, the message
/// name and, for kTransformChanged, the change mask.
struct HeardMessage
{
    std::string gameObject;
    std::string message;
    int mask;

    bool operator==(const HeardMessage& other) const
    {
        return gameObject == other.gameObject && message == other.message && mask == other.mask;
    }
};

inline std::ostream& operator<<(std::ostream& out, const HeardMessage& heard)
{
    return out << heard.gameObject << ":" << heard.message << ":0x" << std::hex << heard.mask << std::dec;
}

inline std::vector<HeardMessage>& HeardMessages()
{
    static std::vector<HeardMessage> heard;
    return heard;
}

class TransformTest : public GameObjectTest
{
protected:
    /// A component class that listens to kTransformChanged and the hierarchy messages.
    static constexpr int kListenerClass = 33;
    /// A component class that hears the hierarchy messages but not kTransformChanged.
    static constexpr int kObserverClass = 41;

    enum Ears
    {
        kDeaf,
        kObserver,
        kListener
    };

    void SetUp() override
    {
        GameObjectTest::SetUp();
        HeardMessages().clear();
        RebuildMessageTables([]() {
            for (const MessageIdentifier* message : {&kTransformParentChanged, &kTransformChildrenChanged,
                                                      &kBeforeTransformParentChanged})
            {
                Orvel::GameObject::RegisterMessageHandler(kListenerClass, *message, &Hear, 0);
                Orvel::GameObject::RegisterMessageHandler(kObserverClass, *message, &Hear, 0);
            }
            Orvel::GameObject::RegisterMessageHandler(kListenerClass, kTransformChanged, &Hear, MessageData::kInt);
        });
    }

    void TearDown() override
    {
        GameObjectTest::TearDown();
        RebuildMessageTables(nullptr);
    }

    /// The Transform of a new active game object with components of the given kind.
    Transform& NewTransform(const char* name, Ears ears = kDeaf, bool active = true)
    {
        Orvel::GameObject& go = NewGameObject(name, active);
        if (ears == kListener)
            go.AddComponentInternal(NewObject<Orvel::Component>(kListenerClass));
        if (ears == kObserver)
            go.AddComponentInternal(NewObject<Orvel::Component>(kObserverClass));
        return go.GetComponentTransform();
    }

    /// A Transform placed under father (last child) without any message.
    Transform& NewChild(const char* name, Transform& father, Ears ears = kDeaf)
    {
        Transform& child = NewTransform(name, ears);
        EXPECT_TRUE(child.SetParent(&father, Transform::kParentSilently));
        return child;
    }

    static std::vector<HeardMessage> TakeHeard()
    {
        std::vector<HeardMessage> heard;
        heard.swap(HeardMessages());
        return heard;
    }

    /// The names of the Transforms in list, in order.
    static std::vector<std::string> Names(const Transform::TransformComList& list)
    {
        std::vector<std::string> names;
        for (Transform* t : list)
            names.push_back(t != nullptr ? t->GetName() : "null");
        return names;
    }

private:
    static void Hear(void* receiver, int messageID, MessageData& data)
    {
        Orvel::Component* component = static_cast<Orvel::Component*>(receiver);
        Orvel::GameObject* gameObject = component->GetGameObjectPtr();
        HeardMessages().push_back(HeardMessage{gameObject != nullptr ? gameObject->GetName() : "",
                                               Orvel::GameObject::GetMessageHandler().MessageIDToName(messageID),
                                               data.type == MessageData::kInt ? (int)data.data : 0});
    }
};

/// A kTransformChanged record.
inline HeardMessage Changed(const char* gameObject, int mask)
{
    return HeardMessage{gameObject, "OnTransformChanged", mask};
}

inline HeardMessage Heard(const char* gameObject, const char* message)
{
    return HeardMessage{gameObject, message, 0};
}

inline void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-4f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

/// Equal rotations (q and −q are the same rotation).
inline void ExpectSameRotation(const Quaternionf& expected, const Quaternionf& actual, float tolerance = 1e-4f)
{
    const float sign = Dot(expected, actual) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(expected.x, sign * actual.x, tolerance);
    EXPECT_NEAR(expected.y, sign * actual.y, tolerance);
    EXPECT_NEAR(expected.z, sign * actual.z, tolerance);
    EXPECT_NEAR(expected.w, sign * actual.w, tolerance);
}
