/*
 * Checks two things: the global list that enabled light probe groups join and leave, and the
 * removal of probe positions that lie too close together. The list is a ring of nodes around a
 * root that is itself no group, so the tests read it by following links until they meet the root
 * again. Its state is shared by the process, so the list test expects it empty at the start and
 * empties it again.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Lighting/LightProbeGroup.h"
#include "Runtime/Lighting/Tests/LightingTestSupport.h"

using namespace lightingtests;

namespace
{
class LightProbeGroupTest : public LightingTest
{
protected:
    // The component is created by class ID and comes back as a more general type; the static_cast
    // holds because the ID passed is that of LightProbeGroup.
    LightProbeGroup& NewGroup(const char* name)
    {
        Orvel::GameObject& go = NewGameObject(name);
        return *static_cast<LightProbeGroup*>(
            AddComponentUnchecked(go, ClassTraits_LightProbeGroup::kClassID, nullptr, nullptr));
    }

    /// The groups walked from the root's previous node back to the root: the order of adding.
    static std::vector<const LightProbeGroup*> WalkBackwards()
    {
        std::vector<const LightProbeGroup*> groups;
        const LightProbeGroupNode& root = GetLightProbeGroups();
        // New groups go in right after the root, so stepping through previous starts at the
        // oldest. In an empty list root.previous is the root itself and the loop body never runs.
        for (const LightProbeGroupNode* node = root.previous; node != &root; node = node->previous)
            groups.push_back(node->owner);
        return groups;
    }
};

TEST_F(LightProbeGroupTest, EnabledGroupsAreListedMostRecentFirst)
{
    EXPECT_TRUE(WalkBackwards().empty()) << "an empty list is the root alone";
    LightProbeGroup& a = NewGroup("A");
    LightProbeGroup& b = NewGroup("B");
    LightProbeGroup& c = NewGroup("C");
    EXPECT_EQ((std::vector<const LightProbeGroup*>{&a, &b, &c}), WalkBackwards());
    EXPECT_EQ(&c, GetLightProbeGroups().next->owner);

    // Adding again moves the group to the front instead of inserting it twice.
    a.AddToManager();
    EXPECT_EQ((std::vector<const LightProbeGroup*>{&b, &c, &a}), WalkBackwards());

    // Disabling unlinks the group and nulls both links. Null links mark a group as unlisted, which
    // is why the second removal below changes nothing.
    b.SetEnabled(false);
    EXPECT_EQ(nullptr, b.GetNode().next);
    EXPECT_EQ(nullptr, b.GetNode().previous);
    b.RemoveFromManager(); // not in the list: nothing
    EXPECT_EQ((std::vector<const LightProbeGroup*>{&c, &a}), WalkBackwards());
    // Deactivating the game object takes the group out too, although the component itself stays
    // enabled.
    c.GetGameObject().Deactivate(Orvel::kNormalDeactivate);
    EXPECT_EQ((std::vector<const LightProbeGroup*>{&a}), WalkBackwards());
    a.SetEnabled(false);
    EXPECT_TRUE(WalkBackwards().empty());
}

TEST_F(LightProbeGroupTest, CloseProbePositionsCollapseToTheFirst)
{
    // The limit lies between 0.04 and 0.06. In the third case the point at 0.06 is far enough from
    // the first, but only 0.03 from the dropped second one, so it is dropped as well.
    const struct
    {
        const char* what;
        std::vector<Vector3f> input;
        std::vector<Vector3f> expected;
    } cases[] = {
        {"0.04 apart", {Vector3f(1, 0, 0), Vector3f(1.04f, 0, 0)}, {Vector3f(1, 0, 0)}},
        {"0.06 apart", {Vector3f(1, 0, 0), Vector3f(1.06f, 0, 0)}, {Vector3f(1, 0, 0), Vector3f(1.06f, 0, 0)}},
        {"0.03 steps: dropped points still drop", {Vector3f(0, 0, 0), Vector3f(0, 0.03f, 0), Vector3f(0, 0.06f, 0)},
         {Vector3f(0, 0, 0)}},
        {"none", {}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        dynamic_array<Vector3f, 4> output;
        // A leftover element shows that the call clears the output first: it would otherwise make
        // each size one too large, even for empty input.
        output.push_back(Vector3f(9, 9, 9));
        LightProbeUtils::RemoveDuplicateLightProbePositions(c.input.data(), (int)c.input.size(), output);
        ASSERT_EQ(c.expected.size(), output.size());
        for (size_t i = 0; i < output.size(); ++i)
        {
            EXPECT_EQ(c.expected[i].x, output[i].x);
            EXPECT_EQ(c.expected[i].y, output[i].y);
        }
    }
}
} // namespace
