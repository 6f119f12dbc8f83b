// A LOD group in SpeedTree fade mode whose last LOD is a billboard renderer
// starts cross-fading one LOD earlier than one ending in a mesh renderer.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Graphics/LODGroup.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Trees/BillboardRenderer.h"
#include "Runtime/Trees/Tests/BillboardTestSupport.h"

using namespace billboardtests;

TEST_F(BillboardTest, SpeedTreeGroupsEndingInABillboardCrossFadeFromTheLODBefore)
{
    struct Case
    {
        const char* name;
        int lastClassID;
        std::vector<uint32_t> codes; // fade code of each LOD
    };
    const Case cases[] = {
        // The billboard takes part in the last cross-fade: it starts at LOD 1.
        {"billboard", ClassTraits_BillboardRenderer::kClassID,
         {kLODFadePercentage, kLODFadeAnimated, kLODFadeAnimatedBothWays}},
        {"mesh", ClassTraits_MeshRenderer::kClassID, {kLODFadePercentage, kLODFadePercentage, kLODFadeAnimated}},
        // Two renderers in the last LOD are not a billboard.
        {"billboard and mesh", -1, {kLODFadePercentage, kLODFadePercentage, kLODFadeAnimated}},
    };
    LODGroupManager manager;
    for (const Case& c : cases)
    {
        Orvel::GameObject& go = NewGameObject(c.name);
        LODGroup& group =
            *static_cast<LODGroup*>(AddComponentUnchecked(go, ClassTraits_LODGroup::kClassID, nullptr, nullptr));
        std::vector<LODGroup::LOD> lods(3);
        const float heights[3] = {0.5f, 0.25f, 0.1f};
        for (size_t i = 0; i < lods.size(); ++i)
            lods[i].screenRelativeHeight = heights[i];
        const std::vector<int> lastClasses = c.lastClassID < 0
                                                 ? std::vector<int>{ClassTraits_BillboardRenderer::kClassID,
                                                                    ClassTraits_MeshRenderer::kClassID}
                                                 : std::vector<int>{c.lastClassID};
        for (int classID : lastClasses)
        {
            Orvel::GameObject& child = NewGameObject("Last");
            Renderer* renderer = static_cast<Renderer*>(AddComponentUnchecked(child, classID, nullptr, nullptr));
            lods[2].renderers.push_back({PPtr<Renderer>(renderer)});
        }
        group.SetLODArray(lods);
        group.SetFadeMode(LODGroup::kFadeModeSpeedTree);
        group.SetAnimateCrossFading(true);
        const int entry = manager.AddLODGroup(group, Vector3f(0, 0, 0), 1.0f);
        std::vector<uint32_t> codes;
        for (int i = 0; i < 3; ++i)
            codes.push_back(manager.GetEntry(entry).lodFadeData[i].code);
        EXPECT_EQ(c.codes, codes) << c.name;
    }
}
