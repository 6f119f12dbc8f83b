#pragma once

// The fixtures and helpers of the rect transform tests, shared by the object model's
// tests and the player's cases that use classes of higher areas.

#include "Runtime/Objects/Tests/TransformTestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"

using UI::RectTransform;

namespace
{
inline void ExpectRect(const Rectf& expected, const Rectf& actual)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x);
    EXPECT_FLOAT_EQ(expected.y, actual.y);
    EXPECT_FLOAT_EQ(expected.width, actual.width);
    EXPECT_FLOAT_EQ(expected.height, actual.height);
}

inline void ExpectVector(const Vector2f& expected, const Vector2f& actual)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x);
    EXPECT_FLOAT_EQ(expected.y, actual.y);
}

/// A stored layout older than the current one: the anchored position under its old name.
struct OldRectLayout
{
    Vector2f m_Position;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Position, "m_Position");
    }
};

/// Game objects with rect transforms; an observer component on each records
/// the rect-transform messages it hears, in order.
class RectTransformTest : public GameObjectTest
{
protected:
    static constexpr int kObserverClass = 41;

    void SetUp() override
    {
        GameObjectTest::SetUp();
        Heard().clear();
        RebuildMessageTables([]() {
            // The class's own handler, as its initialisation registers it.
            RectTransform::InitializeClass();
            for (const MessageIdentifier* message : {&kOnRectTransformDimensionsChange, &kOnRectTransformRemoved})
                Orvel::GameObject::RegisterMessageHandler(kObserverClass, *message, &Hear, 0);
        });
    }

    void TearDown() override
    {
        GameObjectTest::TearDown();
        RebuildMessageTables(nullptr);
    }

    /// A new active game object with a rect transform and an observer.
    RectTransform& NewRect(const char* name, Transform* parent = nullptr)
    {
        Orvel::GameObject& go = NewBareGameObject(name);
        EXPECT_NE(nullptr, AddComponentUnchecked(go, ClassTraits_RectTransform::kClassID, nullptr, nullptr));
        go.AddComponentInternal(NewObject<Orvel::Component>(kObserverClass));
        go.AwakeFromLoad(kDefaultAwakeFromLoad);
        go.Activate();
        RectTransform& rect = static_cast<RectTransform&>(go.GetComponentTransform());
        if (parent != nullptr)
        {
            EXPECT_TRUE(rect.SetParent(parent, Transform::kKeepLocalPose));
        }
        Heard().clear();
        return rect;
    }

    /// A new active game object with a plain transform and an observer.
    Transform& NewPlain(const char* name, Transform* parent = nullptr)
    {
        Orvel::GameObject& go = NewGameObject(name);
        go.AddComponentInternal(NewObject<Orvel::Component>(kObserverClass));
        Transform& transform = go.GetComponentTransform();
        if (parent != nullptr)
        {
            EXPECT_TRUE(transform.SetParent(parent, Transform::kKeepLocalPose));
        }
        Heard().clear();
        return transform;
    }

    static std::vector<std::string>& Heard()
    {
        static std::vector<std::string> heard;
        return heard;
    }

private:
    static void Hear(void* receiver, int messageID, MessageData&)
    {
        Orvel::Component* component = static_cast<Orvel::Component*>(receiver);
        Heard().push_back(std::string(component->GetName()) + ":" +
                          Orvel::GameObject::GetMessageHandler().MessageIDToName(messageID));
    }
};

}

namespace
{
}
