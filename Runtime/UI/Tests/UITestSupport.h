#pragma once

// A fixture with the canvas classes' message handlers, an observer component
// that records the UI messages it hears, and a tag manager in its slot.

#include <string>
#include <vector>

#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIJobs.h"

class UITest : public GameObjectTest
{
protected:
    /// A component class without handlers of its own that serves as the observer.
    static constexpr int kObserverClass = 41;

    static void SetUpTestSuite()
    {
        GameObjectTest::SetUpTestSuite();
        // The canvas class makes the manager again when its handlers are registered.
        UI::Canvas::CleanupClass();
        RebuildMessageTables([]() {
            UI::RectTransform::InitializeClass();
            UI::Canvas::InitializeClass();
            UI::CanvasRenderer::InitializeClass();
            UI::CanvasGroup::InitializeClass();
            for (const MessageIdentifier* message :
                 {&kOnRectTransformDimensionsChange, &kCanvasGroupChanged, &kCanvasHierarchyChanged})
                Orvel::GameObject::RegisterMessageHandler(kObserverClass, *message, &Hear, 0);
        });
    }

    void SetUp() override
    {
        GameObjectTest::SetUp();
        m_Tags = NewObject<TagManager>(ClassTraits_TagManager::kClassID);
        m_Tags->Reset();
        SetManagerPtrInContext(ManagerContext::kTagManager, m_Tags);
        Heard().clear();
    }

    void TearDown() override
    {
        GameObjectTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kTagManager, nullptr);
        EXPECT_TRUE(UI::GetCanvasManager()->m_Canvases.empty());
    }

    /// An active game object with a rect transform, an observer and the
    /// components of classes, under parent when given.
    Orvel::GameObject& NewUIObject(const char* name, Orvel::GameObject* parent = nullptr,
                                   const std::vector<int>& classes = {})
    {
        Orvel::GameObject& go = NewBareGameObject(name);
        EXPECT_NE(nullptr, AddComponentUnchecked(go, ClassTraits_RectTransform::kClassID, nullptr, nullptr));
        go.AddComponentInternal(NewObject<Orvel::Component>(kObserverClass));
        go.AwakeFromLoad(kDefaultAwakeFromLoad);
        go.Activate();
        if (parent != nullptr)
        {
            EXPECT_TRUE(go.GetComponentTransform().SetParent(&parent->GetComponentTransform(),
                                                             Transform::kKeepLocalPose));
        }
        for (int classID : classes)
            EXPECT_NE(nullptr, AddComponentUnchecked(go, classID, nullptr, nullptr)) << classID;
        return go;
    }

    Orvel::GameObject& NewCanvasObject(const char* name, Orvel::GameObject* parent = nullptr)
    {
        return NewUIObject(name, parent, {ClassTraits_Canvas::kClassID});
    }

    static UI::Canvas& CanvasOf(Orvel::GameObject& go)
    {
        return *static_cast<UI::Canvas*>(go.QueryComponentExactTypeImplementation(ClassTraits_Canvas::kClassID));
    }
    static UI::CanvasRenderer& RendererOf(Orvel::GameObject& go)
    {
        return *static_cast<UI::CanvasRenderer*>(
            go.QueryComponentExactTypeImplementation(ClassTraits_CanvasRenderer::kClassID));
    }
    static UI::CanvasGroup& GroupOf(Orvel::GameObject& go)
    {
        return *static_cast<UI::CanvasGroup*>(go.QueryComponentExactTypeImplementation(ClassTraits_CanvasGroup::kClassID));
    }

    /// "object:message" for every UI message an observer heard, in order.
    static std::vector<std::string>& Heard()
    {
        static std::vector<std::string> heard;
        return heard;
    }
    /// How often the observer on the named object heard the message.
    static int CountHeard(const std::string& name, const char* message)
    {
        int count = 0;
        for (const std::string& entry : Heard())
            count += entry == name + ":" + message ? 1 : 0;
        return count;
    }

    TagManager* m_Tags = nullptr;

private:
    static void Hear(void* receiver, int messageID, MessageData&)
    {
        Orvel::Component* component = static_cast<Orvel::Component*>(receiver);
        Heard().push_back(std::string(component->GetName()) + ":" +
                          Orvel::GameObject::GetMessageHandler().MessageIDToName(messageID));
    }
};

/// The same with a headless screen of the given size (made for the test
/// when none exists, released after it).
class UIScreenTest : public UITest
{
protected:
    UIScreenTest(int width, int height) : m_ScreenWidth(width), m_ScreenHeight(height) {}

    void SetUp() override
    {
        UITest::SetUp();
        m_OwnScreen = GetScreenManagerPtr() == nullptr;
        InitScreenManager();
        GetHeadlessScreenManagerPtr()->SetSize(m_ScreenWidth, m_ScreenHeight);
    }
    void TearDown() override
    {
        UITest::TearDown();
        if (m_OwnScreen)
            ReleaseScreenManager();
    }

    static UI::RectTransform& RectOf(Orvel::GameObject& go)
    {
        return static_cast<UI::RectTransform&>(go.GetComponentTransform());
    }

private:
    int m_ScreenWidth;
    int m_ScreenHeight;
    bool m_OwnScreen = false;
};
