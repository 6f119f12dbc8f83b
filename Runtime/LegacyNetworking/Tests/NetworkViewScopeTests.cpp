// A view's per-player bits (scope and initial state), its group and what
// forgetting its players leaves.

#include <gtest/gtest.h>

#include "Runtime/LegacyNetworking/NetworkView.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

namespace
{
// Calls one produced view directly to pin down how its per-player bit sets answer and grow. The
// tests share only the view, which the fixture produces afresh, so each starts with empty sets and
// no owner. Setting or checking a scope index past the end enlarges the scope set, while reading
// an initial-state bit there just gives false.
class NetworkViewScope : public ObjectModelTest
{
protected:
    NetworkView& view = *static_cast<NetworkView*>(Produce(NetworkView::GetClassIDStatic()));
};
}

TEST_F(NetworkViewScope, GrowingTheScopeSetClearsTheBitsItAdds)
{
    view.SetScope(3, true);
    EXPECT_EQ(4u, view.GetScopeSize());
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_FALSE(view.GetScope(i)) << i;
    EXPECT_TRUE(view.GetScope(3));

    view.SetScope(5, false);
    EXPECT_EQ(6u, view.GetScopeSize());
    EXPECT_FALSE(view.GetScope(5));
    EXPECT_TRUE(view.GetScope(3)) << "bits inside the set keep their values";
}

TEST_F(NetworkViewScope, CheckingAnIndexBeyondTheSetPutsItInScope)
{
    view.SetScope(0, false);
    EXPECT_FALSE(view.CheckScope(0));
    // Index 2 lies past a set of size 1, so the check itself grows the set to 3, sets bit 2 and
    // clears bit 1. The negative index below is refused before any growth.
    EXPECT_TRUE(view.CheckScope(2));
    EXPECT_EQ(3u, view.GetScopeSize());
    EXPECT_FALSE(view.GetScope(1)) << "between the old size and the index: out of scope";
    EXPECT_TRUE(view.GetScope(2));
    EXPECT_FALSE(view.CheckScope(-1));
    EXPECT_EQ(3u, view.GetScopeSize());
}

TEST_F(NetworkViewScope, InitialStateBits)
{
    EXPECT_FALSE(view.GetInitStateStatus(0));
    EXPECT_FALSE(view.GetInitStateStatus(-1));

    view.SetInitState(4, false);
    view.SetInitState(2, true);
    EXPECT_TRUE(view.GetInitStateStatus(2));
    EXPECT_FALSE(view.GetInitStateStatus(1));
    EXPECT_FALSE(view.GetInitStateStatus(4)) << "clearing beyond the set adds nothing";
    view.SetInitState(2, false);
    EXPECT_FALSE(view.GetInitStateStatus(2));

    view.SetInitState(1, true);
    view.ClearInitStateAndOwner();
    EXPECT_FALSE(view.GetInitStateStatus(1));
    EXPECT_EQ(0u, view.GetOwnerAddress().binaryAddress) << "a binary address of 0 names no owner";
    EXPECT_FALSE(view.HasOwner());
}

TEST_F(NetworkViewScope, GroupsAboveThirtyOneAreRefused)
{
    view.SetGroup(31);
    {
        LogCapture log;
        // A refused group is logged once and leaves the earlier value, 31, in place.
        view.SetGroup(32);
        EXPECT_EQ(1, log.Count("Groups must be between 0 and 31."));
    }
    EXPECT_EQ(31u, view.GetGroup());
    view.SetGroup(0);
    EXPECT_EQ(0u, view.GetGroup());
}
