/*
 * Runs CullLights on a scene with one directional and one point light, both asking for hard
 * shadows, and checks which of them end up as shadowed lights. The fixture supplies the camera and
 * the shadow culling data, and the test adds a job queue and its own quality settings. Each case
 * copies the culling data into fresh results, so only the quality shadows and the render path
 * differ between runs.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/Tests/LightingTestSupport.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"

// The lights of a camera's culling results: which local lights may cast
// shadows under the quality settings and the render path.

using namespace lightingtests;

namespace
{
class ActiveLightsTest : public LightingTest
{
protected:
    void SetUp() override
    {
        LightingTest::SetUp();
        m_Camera = NewObject<Camera>(ClassTraits_Camera::kClassID);
        m_Camera->Reset();
        m_CullData.camera = m_Camera;
        m_CullData.shadowDistance = 50.0f;
    }
    void TearDown() override
    {
        // Only a test that culls creates the queue, so it is destroyed on demand, and before the
        // base fixture takes the lights down.
        if (JobQueueCreated())
            DestroyJobQueue();
        LightingTest::TearDown();
    }


    Camera* m_Camera = nullptr;
    ShadowCullData m_CullData;
};
}

TEST_F(ActiveLightsTest, CullLightsShadowsLocalLightsOnlyWithQualityShadowsOnALitPath)
{
    MakeLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f),
              [](SharedLightData& d) { d.m_Shadows.m_Type = kShadowHard; });
    // At ten units down the view axis with range 2, the point light lies well inside the 0.3 to
    // 1000 frustum, so it stays in the active list in each case and only its shadow can change.
    MakeLight(kLightPoint, Vector3f(0.0f, 0.0f, -10.0f), [](SharedLightData& d) {
        d.m_Range = 2.0f;
        d.m_Shadows.m_Type = kShadowHard;
    });
    m_CullData.worldToClip.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
    m_CullData.viewDir = Vector3f(0.0f, 0.0f, -1.0f);
    CreateJobQueueWithWorkerCountForTests(2);
    QualitySettings* saved = GetQualitySettingsPtr();
    QualitySettings* quality = NewObject<QualitySettings>(QualitySettings::GetClassIDStatic());
    quality->Reset();
    SetQualitySettingsPtr(quality);
    // Each of the first two cases takes away one condition: no quality shadows, then render path
    // 0. Only the third meets both.
    const struct
    {
        int shadows;
        int renderPath;
        bool localShadowed;
    } cases[] = {{0, 1, false}, {2, 0, false}, {2, 1, true}};
    for (const auto& c : cases)
    {
        const_cast<QualitySettings::QualitySetting&>(quality->GetCurrent()).shadows = c.shadows;
        CullResults results;
        results.shadowCullData = ORVEL_NEW(ShadowCullData, kMemTempAlloc)(m_CullData);
        SceneCullingParameters parameters;
        parameters.renderPath = c.renderPath;
        parameters.forwardPath = c.renderPath == 1;
        CullLights(parameters, results);
        const ActiveLights& active = results.activeLights;
        ASSERT_EQ(2u, active.lights.size()) << c.shadows << " " << c.renderPath;
        EXPECT_TRUE(active.hasMainLight);
        EXPECT_TRUE(active.hasShadowedDirLight);
        EXPECT_EQ(1u, active.numDirLights);
        EXPECT_EQ(1u, active.numPointLights);
        // The directional light comes first in the list and keeps its shadow even with quality
        // shadows at 0, so the shadowed list holds one entry in the first two cases and two in the
        // last.
        EXPECT_NE(nullptr, active.lights[0].shadowedLight) << "the directional light can always be shadowed";
        EXPECT_EQ(c.localShadowed, active.lights[1].shadowedLight != nullptr) << c.shadows << " " << c.renderPath;
        EXPECT_EQ(c.localShadowed ? 2u : 1u, results.shadowedLights.size());
    }
    SetQualitySettingsPtr(saved);
}
