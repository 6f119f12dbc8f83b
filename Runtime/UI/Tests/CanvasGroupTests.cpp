/*
 * Checks a canvas group's alpha and flags, and when a change to them is announced to the objects
 * below it. The sending tests build a group with one child, clear the record of heard messages and
 * then count the "OnCanvasGroupChanged" messages that reached the child. The counts add up within
 * a test until the record is cleared again.
 */
#include "Runtime/UI/Tests/UITestSupport.h"

#include <limits>

#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"

using UI::CanvasGroup;

namespace
{
class CanvasGroupTest : public UITest
{
protected:
    // The record is cleared after both objects are made, so messages from building the hierarchy
    // don't count. The object is handed back through go for a test that deactivates it.
    CanvasGroup& NewGroup(Orvel::GameObject*& go)
    {
        go = &NewUIObject("Group", nullptr, {ClassTraits_CanvasGroup::kClassID});
        NewUIObject("Below", go);
        Heard().clear();
        return GroupOf(*go);
    }
    static int Sent() { return CountHeard("Below", "OnCanvasGroupChanged"); }
};
}

TEST_F(CanvasGroupTest, ANewGroupIsOpaqueAndInteractive)
{
    CanvasGroup* group = NewObject<CanvasGroup>(ClassTraits_CanvasGroup::kClassID);
    EXPECT_EQ(1.0f, group->m_Alpha);
    EXPECT_TRUE(group->m_Interactable);
    EXPECT_TRUE(group->m_BlocksRaycasts);
    EXPECT_FALSE(group->m_IgnoreParentGroups);
    const std::string description = DescribeObject(*group);
    for (const char* field : {"m_Alpha Type:float", "m_Interactable Type:bool", "m_BlocksRaycasts Type:bool",
                              "m_IgnoreParentGroups Type:bool"})
        EXPECT_NE(std::string::npos, description.find(field)) << field << "\n" << description;
    EXPECT_NE(std::string::npos, description.find("MetaFlag:2048")) << description;
}

TEST_F(CanvasGroupTest, AlphaIsComparedBeforeItIsClamped)
{
    Orvel::GameObject* go = nullptr;
    CanvasGroup& group = NewGroup(go);
    group.m_Alpha = 0.0f;
    // -0.25 differs from the stored 0, so the setter sends although clamping leaves the value at
    // 0.
    group.SetAlpha(-0.25f);
    EXPECT_EQ(0.0f, group.m_Alpha);
    EXPECT_EQ(1, Sent());
    group.SetAlpha(0.3f);
    // Equal to the stored 0.3, so the count stops at 2.
    group.SetAlpha(0.3f);
    EXPECT_EQ(0.3f, group.m_Alpha);
    EXPECT_EQ(2, Sent());
    group.SetAlpha(1.5f);
    EXPECT_EQ(1.0f, group.m_Alpha);

    group.m_Alpha = 2.0f;
    group.CheckConsistency();
    EXPECT_EQ(1.0f, group.m_Alpha);
    // A NaN (from a file or a script) becomes 0.
    group.m_Alpha = std::numeric_limits<float>::quiet_NaN();
    group.CheckConsistency();
    EXPECT_EQ(0.0f, group.m_Alpha);
    group.SetAlpha(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(0.0f, group.m_Alpha);
}

TEST_F(CanvasGroupTest, SettersSendOnlyOnChange)
{
    Orvel::GameObject* go = nullptr;
    CanvasGroup& group = NewGroup(go);
    group.SetInteractable(true);
    group.SetBlocksRaycasts(true);
    group.SetIgnoreParentGroups(false);
    EXPECT_EQ(0, Sent());
    group.SetInteractable(false);
    group.SetBlocksRaycasts(false);
    group.SetIgnoreParentGroups(true);
    EXPECT_EQ(3, Sent());
    EXPECT_FALSE(group.m_Interactable);
}

TEST_F(CanvasGroupTest, NothingIsSentOnAnInactiveObjectAndDisablingSends)
{
    Orvel::GameObject* go = nullptr;
    CanvasGroup& group = NewGroup(go);
    group.SetEnabled(false);
    EXPECT_EQ(1, Sent());
    group.SetEnabled(true);
    EXPECT_EQ(2, Sent());
    go->Deactivate(Orvel::kNormalDeactivate);
    // Cleared after deactivating, so only a message from SetAlpha could be counted. The value
    // itself is still stored.
    Heard().clear();
    group.SetAlpha(0.5f);
    EXPECT_EQ(0.5f, group.m_Alpha);
    EXPECT_EQ(0, Sent());
}
