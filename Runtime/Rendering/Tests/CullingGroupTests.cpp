// The culling group's list membership and its sphere count and distance
// checks. No culling job fills the groups' state bytes yet (every sphere stays
// invisible in band 0), so no test here claims visibility or distance results;
// the script bindings' tests query that stand-in.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Rendering/Culling/CullingGroup.h"

TEST(CullingGroup, ListedWhileEnabledWithSwapBackIndices)
{
    const int before = CullingGroupManager::GetCullingGroupCount();
    CullingGroup* a = new CullingGroup();
    CullingGroup* b = new CullingGroup();
    EXPECT_EQ(before, a->GetManagerIndex());
    EXPECT_EQ(before + 1, b->GetManagerIndex());
    a->SetEnabled(false);
    EXPECT_EQ(-1, a->GetManagerIndex());
    EXPECT_EQ(before, b->GetManagerIndex()) << "the last group moves into the freed slot";
    a->SetEnabled(false);
    a->SetEnabled(true);
    EXPECT_EQ(before + 1, a->GetManagerIndex());
    delete b;
    EXPECT_EQ(before, a->GetManagerIndex());
    delete a;
    EXPECT_EQ(before, CullingGroupManager::GetCullingGroupCount());
}

TEST(CullingGroup, CountAndDistanceChecks)
{
    LogRecorder log;
    CullingGroup group;
    group.SetBoundingSphereCount(1);
    group.EraseSwapBack(0);
    const float unsorted[] = {1.0f, 3.0f, 2.0f};
    group.SetBoundingDistances(unsorted, 3);
    std::vector<float> many(128, 1.0f);
    group.SetBoundingDistances(many.data(), 128);
    EXPECT_EQ((std::vector<std::string>{"Bounding sphere count must be less or equal to the bounding sphere array.",
                                        "CullingGroup index is out of bounds",
                                        "CullingGroup bounding distances must be sorted in ascending order.",
                                        "CullingGroup only supports a maximum of 127 bounding distances."}),
              log.texts());
    EXPECT_EQ(512, log.entries()[0].mode);
    EXPECT_EQ(0, group.GetBoundingDistanceCount());
    const float sorted[] = {1.0f, 1.0f, std::numeric_limits<float>::infinity()};
    group.SetBoundingDistances(sorted, 3);
    EXPECT_EQ(3, group.GetBoundingDistanceCount()) << "equal neighbours are accepted";
    group.SetDistanceReferencePoint(Vector3f(1, 2, 3));
    EXPECT_EQ(Vector3f(1, 2, 3), group.GetEffectiveDistanceReferencePoint());
}
