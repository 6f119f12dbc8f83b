/*
 * Replaces the global hook table with functions that record their calls, then checks what cloning,
 * destroying, describing and rect transforms ask of it. The recording hooks capture nothing and
 * reach the current test's journal through a global pointer. The fixture sets that pointer, saves
 * the installed hooks before each test and restores them afterwards. One test uses a
 * default-constructed table instead, to show what happens without hooks.
 */
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/GameObjectScriptHooks.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Tests/LogCapture.h"

// The object model's side of the script hooks: what it asks of a script
// component, with what, and what it does when nobody answers. The runtime's
// own answers are tested with the runtime started (Runtime/Mono/Tests/ScriptComponents).

namespace
{
const int kScript = ClassTraits_DizoDadurized::kClassID;

/// What the stand-in hooks heard, in order.
struct HookJournal
{
    std::vector<std::pair<Object*, Object*> > copies;
    std::vector<Object*> reapplied;
    std::vector<Object*> destroyingAsked;
    // The answer that the recording isDestroying hook gives; a test may change it between two
    // calls.
    bool destroying = false;
};
// Set only between SetUp and TearDown. The hooks use it without a null check, so they must not
// stay installed beyond that.
HookJournal* gJournal = nullptr;

GameObjectScriptHooks RecordingHooks()
{
    GameObjectScriptHooks hooks;
    hooks.copyScriptFrom = [](Object& clone, Object& source) { gJournal->copies.emplace_back(&clone, &source); };
    hooks.sendReapplyDrivenProperties = [](Object& rect) { gJournal->reapplied.push_back(&rect); };
    hooks.isDestroying = [](Object& behaviour) {
        gJournal->destroyingAsked.push_back(&behaviour);
        return gJournal->destroying;
    };
    hooks.scriptFullClassNameOf = [](Object&) { return std::string("Fixtures.Named"); };
    return hooks;
}

class GameObjectScriptHooksTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        m_Installed = gGameObjectScriptHooks;
        gJournal = &m_Journal;
    }

    void TearDown() override
    {
        // The installed hooks go back first: destroying the clones below may call hooks, and the
        // recording ones would then find a null journal.
        gGameObjectScriptHooks = m_Installed;
        gJournal = nullptr;
        for (int instanceID : m_Clones)
            DestroyObjectHighLevel(Object::IDToPointer(instanceID), true);
        m_Clones.clear();
        GameObjectTest::TearDown();
    }

    /// A script component on an active game object, added while the given hooks stand.
    Orvel::Component& ScriptComponent(const GameObjectScriptHooks& hooks)
    {
        gGameObjectScriptHooks = hooks;
        Orvel::Component* component = AddComponentUnchecked(NewGameObject("Scripted"), kScript, nullptr, nullptr);
        EXPECT_NE(nullptr, component);
        return *component;
    }

    /// The clone of a component, its game object destroyed after the test.
    Orvel::Component* Clone(Orvel::Component& component)
    {
        Orvel::Component* clone = static_cast<Orvel::Component*>(CloneObject(component));
        // Cloning a component also clones its game object, so the game object's ID is kept and
        // destroying that removes both. A null clone is passed on for the caller to assert on.
        if (clone != nullptr)
            m_Clones.push_back(clone->GetGameObject().GetInstanceID());
        return clone;
    }

    HookJournal m_Journal;

private:
    GameObjectScriptHooks m_Installed;
    // Instance IDs of the clones' game objects, not of the cloned components.
    std::vector<int> m_Clones;
};

TEST_F(GameObjectScriptHooksTest, AScriptComponentsCloneAsksForTheSourcesScriptWithCloneThenSource)
{
    Orvel::Component& source = ScriptComponent(RecordingHooks());
    Orvel::Component* clone = Clone(source);
    ASSERT_NE(nullptr, clone);
    ASSERT_EQ(1u, m_Journal.copies.size());
    EXPECT_EQ(clone, m_Journal.copies[0].first);
    EXPECT_EQ(&source, m_Journal.copies[0].second);

    // A game object without script components is cloned without asking.
    Orvel::GameObject& plain = NewGameObject("Plain");
    // Asking for the transform's clone copies the whole plain game object. The count stays at the
    // 1 from the script component above.
    ASSERT_NE(nullptr, Clone(*plain.QueryComponentImplementation(ClassTraits_Transform::kClassID)));
    EXPECT_EQ(1u, m_Journal.copies.size());
}

TEST_F(GameObjectScriptHooksTest, AScriptComponentBeingDestroyedIsNotDestroyedTwice)
{
    Orvel::Component& component = ScriptComponent(RecordingHooks());
    const int instanceID = component.GetInstanceID();
    // While the hook answers true, destroying only logs a message and leaves the component alive.
    // Once it answers false, the same call removes it.
    m_Journal.destroying = true;
    {
        LogCapture log;
        DestroyObjectHighLevel(&component);
        EXPECT_EQ(1, log.Count("Destroying object multiple times."));
    }
    EXPECT_EQ(&component, Object::IDToPointer(instanceID));
    // Checked before the second destroy call, which may ask the hook again.
    ASSERT_EQ(1u, m_Journal.destroyingAsked.size());
    EXPECT_EQ(&component, m_Journal.destroyingAsked[0]);

    m_Journal.destroying = false;
    DestroyObjectHighLevel(&component);
    EXPECT_EQ(nullptr, Object::IDToPointer(instanceID));
}

TEST_F(GameObjectScriptHooksTest, AScriptComponentIsDescribedByItsScriptsFullClassName)
{
    Orvel::Component& component = ScriptComponent(RecordingHooks());
    // The part in parentheses comes from the hook and not from the component's native class.
    EXPECT_EQ(std::string(component.GetName()) + " (Fixtures.Named)", OrvelObjectToString(&component));
}

TEST_F(GameObjectScriptHooksTest, RectTransformsAskTheHookToReapplyDrivenProperties)
{
    gGameObjectScriptHooks = RecordingHooks();
    UI::RectTransform* rect = NewObject<UI::RectTransform>(ClassTraits_RectTransform::kClassID);
    rect->Reset();
    rect->Deactivate(Orvel::kNormalDeactivate);
    // Reset and Deactivate together lead to exactly one request, although the rect transform was
    // never added to a game object here.
    ASSERT_EQ(1u, m_Journal.reapplied.size());
    EXPECT_EQ(rect, m_Journal.reapplied[0]);
}

TEST_F(GameObjectScriptHooksTest, WithoutTheHooksAScriptComponentIsClonedAndDestroyedLikeAnyOther)
{
    Orvel::Component& component = ScriptComponent(GameObjectScriptHooks());
    // With no hooks set, each helper falls back to a neutral answer: no managed class, and not
    // being destroyed.
    EXPECT_EQ(nullptr, GetComponentManagedClass(component));
    EXPECT_FALSE(IsScriptComponentDestroying(component));
    EXPECT_EQ("", GetScriptComponentFullClassName(component));

    Orvel::Component* clone = Clone(component);
    ASSERT_NE(nullptr, clone);
    // The clone is still a script component, even though no hook copied a script to it.
    EXPECT_EQ(kScript, clone->GetClassID());

    const int instanceID = component.GetInstanceID();
    // With nobody to report a destruction in progress, the first call already destroys the
    // component.
    DestroyObjectHighLevel(&component);
    EXPECT_EQ(nullptr, Object::IDToPointer(instanceID));
}
}
