/*
 * Runs CullLights on small hand-made scenes and checks the active lights and shadowed lights it
 * leaves in CullResults. The fixture holds one camera and one ShadowCullData template; a test
 * completes the template with a projection and a view direction, then copies it into fresh results
 * for each combination it tries. The tests create a job queue before calling CullLights, and the
 * occlusion test also runs the visibility query first. Quality settings are reached through a
 * global pointer, so each test swaps in its own object and puts the former one back at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "Platform/Umbra/Tests/TomeWriter.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/Tests/LightingTestSupport.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/UmbraModule.h"
#include "Runtime/Settings/ModuleInterfaces.h"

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
        // The first test leaves its queue running while the second destroys one after each worker
        // count, so a queue may or may not exist here.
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
    // Neither condition is enough alone: shadows 0 on path 1 and shadows 2 on path 0 both leave
    // the point light unshadowed; shadows 2 on path 1 shadows it.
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
        // Stops the test on a wrong count, because lights[0] and lights[1] are indexed below; the
        // directional light is expected first.
        ASSERT_EQ(2u, active.lights.size()) << c.shadows << " " << c.renderPath;
        EXPECT_TRUE(active.hasMainLight);
        EXPECT_TRUE(active.hasShadowedDirLight);
        EXPECT_EQ(1u, active.numDirLights);
        EXPECT_EQ(1u, active.numPointLights);
        EXPECT_NE(nullptr, active.lights[0].shadowedLight) << "the directional light can always be shadowed";
        EXPECT_EQ(c.localShadowed, active.lights[1].shadowedLight != nullptr) << c.shadows << " " << c.renderPath;
        // The directional light accounts for one entry even with shadows at 0; the point light
        // adds the second in the last case.
        EXPECT_EQ(c.localShadowed ? 2u : 1u, results.shadowedLights.size());
    }
    SetQualitySettingsPtr(saved);
}

// With occlusion data in use the local-light jobs drop the lights the occlusion
// query hides, after that query: a point light behind a wall is no active light
// and gets no shadow, one past the wall's end stays; without occlusion both are lights.
TEST_F(ActiveLightsTest, CullLightsDropsALocalLightBehindAWallOfTheOcclusionData)
{
    InitializeUmbraModule();
    // The camera at the origin looks down -z; the wall x -3..3, y -3..3 at z -6.
    Umbra::TestTome wall;
    // The same box is both object and occluder. Seen from the origin its edge at x 3, z -6 hides
    // about x -5 to 5 at z -10, which covers the first light's -2 to 2 but not all of the second
    // light's 5 to 7.
    wall.objects = { { 0, { -3, -3, -6.1f }, { 3, 3, -5.9f }, 0 } };
    wall.occluders = { { { -3, -3, -6.1f }, { 3, 3, -5.9f } } };
    const std::vector<uint8_t> bytes = Umbra::WriteTestTome(wall);
    IUmbra& umbra = *GetIUmbra();
    const void* tome = umbra.LoadUmbraTome(bytes.data(), bytes.size(), 0);
    ASSERT_NE(nullptr, tome);
    MakeLight(kLightPoint, Vector3f(0.0f, 0.0f, -10.0f), [](SharedLightData& d) {
        d.m_Range = 2.0f;
        d.m_Shadows.m_Type = kShadowHard;
    });
    // Sets no shadow type, so the shadowed count below depends on the first light alone.
    MakeLight(kLightPoint, Vector3f(6.0f, 0.0f, -10.0f), [](SharedLightData& d) { d.m_Range = 1.0f; });
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
    m_CullData.worldToClip = projection;
    m_CullData.viewDir = Vector3f(0.0f, 0.0f, -1.0f);
    QualitySettings* saved = GetQualitySettingsPtr();
    QualitySettings* quality = NewObject<QualitySettings>(QualitySettings::GetClassIDStatic());
    quality->Reset();
    SetQualitySettingsPtr(quality);

    for (int workers : { 0, 2 })
    {
        CreateJobQueueWithWorkerCountForTests((unsigned)workers);
        for (bool occlusion : { true, false })
        {
            SCOPED_TRACE(testing::Message() << workers << " workers, occlusion " << occlusion);
            CullResults results;
            results.shadowCullData = ORVEL_NEW(ShadowCullData, kMemTempAlloc)(m_CullData);
            results.Init(const_cast<void*>(tome));
            SceneCullingParameters& parameters = results.sceneCullParameters;
            parameters.renderPath = 1;
            parameters.forwardPath = true;
            parameters.worldToClipMatrix = projection;
            parameters.position = Vector3f(0.0f, 0.0f, 0.0f);
            parameters.umbraTome = const_cast<void*>(tome);
            parameters.cullingOutput = &results.output;
            ASSERT_TRUE(results.output.useUmbraOcclusion);
            // Must run before CullLights, because the light jobs read the visibility this query
            // fills in.
            ASSERT_FALSE(umbra.QueryPortalVisibility(results.output.umbraVisibility, parameters, 0, 0, 1));
            // Overridden only after the query, so both passes hold the same visibility data and
            // differ in nothing but this flag.
            results.output.useUmbraOcclusion = occlusion;
            CullLights(parameters, results);
            const ActiveLights& active = results.activeLights;
            // At z -10 the view's half-width is 10 * tan(30°), about 5.77, so the light at x 6 has
            // its centre just outside and its sphere partly inside. Adding both counters keeps the
            // check independent of which one it lands in.
            const size_t locals = active.numPointLights + active.numOffscreenPointLights;
            ASSERT_EQ(occlusion ? 1u : 2u, locals);
            EXPECT_EQ(occlusion ? 0u : 1u, results.shadowedLights.size()) << "the hidden light casts no shadow";
            // The ranges 2 and 1 serve as the lights' identities; sorting removes any dependence
            // on the order of the local lights.
            std::vector<float> ranges;
            for (size_t i = active.numDirLights; i < active.lights.size(); ++i)
                ranges.push_back(active.lights[i].range);
            std::sort(ranges.begin(), ranges.end());
            const std::vector<float> expected = occlusion ? std::vector<float>{ 1.0f } : std::vector<float>{ 1.0f, 2.0f };
            EXPECT_EQ(expected, ranges)
                << "the light that stays is the one past the wall's end";
        }
        DestroyJobQueue();
    }
    SetQualitySettingsPtr(saved);
    // The tome has to outlive every query and cull in the loop, and is released while the module
    // that loaded it is still up.
    umbra.CleanupUmbraTomeData(tome);
    CleanupUmbraModule();
}
