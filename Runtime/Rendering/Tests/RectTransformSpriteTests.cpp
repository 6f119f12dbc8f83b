/*
 * Checks the size, pivot and rectangle a rect transform has after SmartReset in three states:
 * without a sprite renderer, with a renderer that has no sprite, and with a renderer that has one.
 * The fixture rebuilds the message tables so that an observer component hears the rect-transform
 * messages and appends them to one static list. That list outlives a single test and object, so it
 * is cleared before the step whose messages are compared.
 */
#include "Runtime/Objects/Tests/TransformTestSupport.h"

#include <string>
#include <vector>

#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Objects/RectTransform.h"

// A rect transform's smart reset fits the sprite of a sprite renderer on its
// game object, which the sprite renderer's class initialisation lets it read.

using UI::RectTransform;

namespace
{
void ExpectRect(const Rectf& expected, const Rectf& actual)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x);
    EXPECT_FLOAT_EQ(expected.y, actual.y);
    EXPECT_FLOAT_EQ(expected.width, actual.width);
    EXPECT_FLOAT_EQ(expected.height, actual.height);
}

void ExpectVector(const Vector2f& expected, const Vector2f& actual)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x);
    EXPECT_FLOAT_EQ(expected.y, actual.y);
}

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
        // The base TearDown runs while the observer is still registered; only then are the tables
        // rebuilt without it.
        GameObjectTest::TearDown();
        RebuildMessageTables(nullptr);
    }

    /// A new active game object with a rect transform and an observer.
    RectTransform& NewRect(const char* name)
    {
        Orvel::GameObject& go = NewBareGameObject(name);
        EXPECT_NE(nullptr, AddComponentUnchecked(go, ClassTraits_RectTransform::kClassID, nullptr, nullptr));
        go.AddComponentInternal(NewObject<Orvel::Component>(kObserverClass));
        go.AwakeFromLoad(kDefaultAwakeFromLoad);
        go.Activate();
        // Drops whatever was heard while the object was being put together.
        Heard().clear();
        return static_cast<RectTransform&>(go.GetComponentTransform());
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
        // The component answers with its game object's name, so an entry reads
        // Rect:OnRectTransformDimensionsChange.
        Heard().push_back(std::string(component->GetName()) + ":" +
                          Orvel::GameObject::GetMessageHandler().MessageIDToName(messageID));
    }
};
}

TEST_F(RectTransformTest, SmartResetFitsTheRectToASpriteRenderer)
{
    RectTransform& rect = NewRect("Rect");
    rect.SmartReset();
    {
        SCOPED_TRACE("no sprite renderer: nothing");
        ExpectVector(Vector2f(100, 100), rect.GetSizeDelta());
    }

    Orvel::GameObject& go = rect.GetGameObject();
    SpriteRenderer* renderer = static_cast<SpriteRenderer*>(
        AddComponentUnchecked(go, ClassTraits_SpriteRenderer::kClassID, nullptr, nullptr));
    ASSERT_NE(nullptr, renderer);
    // Adding the renderer may send messages of its own; the comparison below is for the reset
    // alone.
    Heard().clear();
    rect.SmartReset();
    // A renderer without a sprite gives a size of 1 x 1.
    ExpectVector(Vector2f(1, 1), rect.GetSizeDelta());
    EXPECT_EQ(std::vector<std::string>{"Rect:OnRectTransformDimensionsChange"}, Heard());

    Sprite* sprite = NewObject<Sprite>(ClassTraits_Sprite::kClassID);
    // 64 x 32 pixels at 32 pixels per unit make a size of 2 x 1.
    sprite->Initialize(nullptr, Rectf(0, 0, 64, 32), Vector2f(0.25f, 0.25f), 32.0f, 0, kSpriteMeshTypeFullRect,
                       Vector4f(0, 0, 0, 0), false);
    renderer->SetSprite(PPtr<Sprite>(sprite));
    rect.SmartReset();
    ExpectVector(Vector2f(2, 1), rect.GetSizeDelta());
    ExpectVector(Vector2f(0.25f, 0.25f), rect.GetPivot());
    // The rectangle starts at minus pivot times size: -0.25 * 2 = -0.5 and -0.25 * 1 = -0.25.
    ExpectRect(Rectf(-0.5f, -0.25f, 2, 1), rect.GetRect());
}
