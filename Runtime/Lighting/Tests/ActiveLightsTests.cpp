/*
 * Tests how lights are gathered, culled and turned into the records of ActiveLights.
 * FindActiveLights sorts the scene's lights into directional and local ones, CullLocalLights
 * splits the local ones into visible and off-screen lists on the job queue, and
 * AddDirectionalLights and AddActiveLocalLights write the records. The fixture wraps the first two
 * as Find and Cull, and Cull waits for the jobs before it reads results. Lists hold indices into
 * the found local lights, so lights, spheres and shadow flags have to stay parallel. The last test
 * puts an occlusion module between the frustum test and the combined lists.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/Tests/LightingTestSupport.h"
#include "Runtime/RenderRecords/ShadowCullData.h"
#include "Runtime/Settings/ModuleInterfaces.h"

using namespace lightingtests;

namespace
{
/// An occlusion module whose local-light cull keeps the even lights of each
/// block (or none), recording the blocks it was given.
class BlockRecordingUmbra : public IUmbra
{
public:
    explicit BlockRecordingUmbra(bool keepNone) : m_KeepNone(keepNone) {}
    void OcclusionCullLocalLights(const LocalLightCullJobData& jobData, BlockRange& block) override
    {
        {
            // Blocks may be culled on several workers at once, so the shared record is written
            // under the lock. The index work below needs none, as each call touches only its own
            // block.
            std::lock_guard<std::mutex> lock(m_Mutex);
            blocks.emplace_back(block.startIndex, block.rangeSize);
            // Once one block has seen another pointer this stays false. The address is compared,
            // not the contents.
            sawSpheres = sawSpheres && jobData.spheres == expectedSpheres;
        }
        // The kept lights are moved to the front of the block's own part of the index array. The
        // write position cannot pass the read position, so this works in place: 1, 2, 4 becomes 2,
        // 4 with a size of 2.
        int* lights = jobData.visible->indices + block.startIndex;
        size_t kept = 0;
        for (size_t i = 0; i < block.rangeSize && !m_KeepNone; ++i)
            if (lights[i] % 2 == 0)
                lights[kept++] = lights[i];
        // The shortened size is how the result is handed back; entries after it are leftovers.
        block.rangeSize = kept;
    }
    std::vector<std::pair<size_t, size_t> > blocks;
    const Vector4f* expectedSpheres = nullptr;
    bool sawSpheres = true;

private:
    bool m_KeepNone;
    std::mutex m_Mutex;
};

class ActiveLightsTest : public LightingTest
{
protected:
    void SetUp() override
    {
        LightingTest::SetUp();
        m_CullData.shadowDistance = 50.0f;
    }
    void TearDown() override
    {
        // A test that called Cull leaves a queue behind. It is destroyed before the base class
        // takes down the lights its jobs worked on.
        if (JobQueueCreated())
            DestroyJobQueue();
        LightingTest::TearDown();
    }


    // Entry i of local, spheres and shadowFlags describes the same light, and the culled lists
    // refer to lights by that i.
    struct Found
    {
        dynamic_array<Light*> directional, local;
        dynamic_array<Vector4f> spheres;
        dynamic_array<int> shadowFlags;
    };
    Found Find()
    {
        Found found;
        FindActiveLights(found.directional, found.local, found.spheres, found.shadowFlags, m_CullData);
        return found;
    }

    /// Culls the found local lights against planes on a queue with workerCount workers,
    /// waits, and returns the visible and off-screen lists with the fades.
    struct Culled
    {
        std::vector<int> visible, offscreen;
        std::vector<float> fades;
        dynamic_array<LightScreenInfo> screenInfos;
    };
    Culled Cull(const Found& found, const SceneCullingParameters& planes, unsigned workerCount)
    {
        // The worker count is fixed when the queue is created, so each call replaces the queue.
        if (JobQueueCreated())
            DestroyJobQueue();
        CreateJobQueueWithWorkerCountForTests(workerCount);
        const int count = (int)found.local.size();
        // The index lists only point at this storage. It has room for all lights in either list,
        // as any of them may end up there.
        std::vector<int> visibleStorage(count), offscreenStorage(count);
        IndexList visible(visibleStorage.data(), 0, count), offscreen(offscreenStorage.data(), 0, count);
        dynamic_array<float> fades;
        fades.resize_initialized(count, 0.0f);
        Culled result;
        result.screenInfos.resize_initialized(count, LightScreenInfo());
        JobFence fence;
        CullLocalLights(fence, JobFence(), planes, found.spheres, found.shadowFlags, visible, offscreen, fades,
                        result.screenInfos, found.local, m_CullData);
        // The lists are filled by jobs, so nothing may be read before the fence is complete. The
        // fence stays empty when nothing was scheduled.
        if (!fence.IsEmpty())
            CompleteFenceInternal(fence);
        result.visible.assign(visibleStorage.begin(), visibleStorage.begin() + visible.size);
        result.offscreen.assign(offscreenStorage.begin(), offscreenStorage.begin() + offscreen.size);
        // Fades are ordered like the off-screen list, not like the lights, so only the first
        // offscreen.size entries mean something.
        result.fades.assign(fades.begin(), fades.begin() + offscreen.size);
        return result;
    }

    /// A camera's record as the shadow cull fills it: every layer, clip planes 0.3 and 1000.
    ShadowCullData m_CullData;
};

TEST_F(ActiveLightsTest, TheMainDirectionalLightIsTheBrightest)
{
    // With equal lights the first listed wins. A shadowed light listed last wins at intensity 0.1
    // but loses at 0.05, so shadows raise a light's rank only up to a point.
    const struct
    {
        const char* what;
        float shadowedIntensity; // of a shadowed light listed last; 0: none
        bool shadowedWins;
    } cases[] = {{"equal unshadowed", 0.0f, false}, {"shadowed at 1/10", 0.1f, true}, {"shadowed at 1/20", 0.05f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<Light*> lights;
        for (int i = 0; i < 3; ++i)
            lights.push_back(&MakeLight(kLightDirectional));
        if (c.shadowedIntensity > 0.0f)
        {
            lights.push_back(&MakeLight(kLightDirectional));
            lights.back()->SetIntensity(c.shadowedIntensity);
            lights.back()->SetShadowType(kShadowHard);
        }
        ActiveLights active;
        AddDirectionalLights(lights.data(), lights.size(), active);
        EXPECT_TRUE(active.hasMainLight);
        ASSERT_EQ(lights.size(), active.numDirLights);
        Light* main = c.shadowedWins ? lights.back() : lights[0];
        EXPECT_EQ(main->GetSharedLightData(), active.lights[0].lightData);
        EXPECT_EQ(c.shadowedIntensity > 0.0f, active.hasShadowedDirLight);
        // Slot 0 belongs to the main light, and the others follow in their original order. When
        // the fourth of four lights wins, the records read 3, 0, 1, 2.
        size_t next = 1;
        for (Light* light : lights)
        {
            if (light != main)
            {
                EXPECT_EQ(light->GetSharedLightData(), active.lights[next++].lightData);
            }
        }
        EXPECT_EQ(RectT<float>(0.0f, 0.0f, 1.0f, 1.0f), active.lights[0].screenRect);
        EXPECT_TRUE(active.lights[0].isVisible && active.lights[0].shadowsInRange);
        // One reference is the light's own, the other the record's.
        EXPECT_EQ(2, main->GetSharedLightData()->GetRefCount()) << "the record holds a reference";
        // Restarts the fixture by hand so that each case begins afresh. The calls stay paired,
        // because the framework's own TearDown follows the last SetUp.
        TearDown();
        SetUp();
    }

    // A single light with this render mode is still recorded, but does not become the main light.
    Light& unimportant = MakeLight(kLightDirectional, Vector3f(), [](SharedLightData& d) { d.m_RenderMode = 2; });
    Light* only = &unimportant;
    {
        // The inner scope ends the record's life before the reference count is read again below.
        ActiveLights active;
        AddDirectionalLights(&only, 1, active);
        EXPECT_FALSE(active.hasMainLight);
        EXPECT_EQ(1u, active.numDirLights);
    }
    EXPECT_EQ(1, unimportant.GetSharedLightData()->GetRefCount()) << "destroying the records releases them";
}

TEST_F(ActiveLightsTest, GatheringSkipsLightsThatCannotLight)
{
    // The camera sees only layer 3, which is mask value 8. Lights that should pass carry that bit,
    // so the others are dropped for the one property each line changes.
    m_CullData.cameraCullingMask = 1u << 3;
    const auto mask = [](SharedLightData& d) { d.m_CullingMask = 1u << 3; };
    MakeLight(kLightArea, Vector3f(), mask);
    // Of three lightmapped lights, those with lightmapping values 2 and 4 are dropped, while the
    // one with 1 is kept and expected first among the local lights.
    MakeLight(kLightPoint, Vector3f(), [](SharedLightData& d) { d.m_CullingMask = 8; d.m_ActuallyLightmapped = true; d.m_Lightmapping = 2; });
    MakeLight(kLightPoint, Vector3f(), [](SharedLightData& d) { d.m_CullingMask = 8; d.m_ActuallyLightmapped = true; d.m_Lightmapping = 4; });
    Light& realtimeBaked = MakeLight(kLightPoint, Vector3f(), [](SharedLightData& d) { d.m_CullingMask = 8; d.m_ActuallyLightmapped = true; d.m_Lightmapping = 1; });
    // Bit 4 is 16, which shares no bit with the camera's 8.
    MakeLight(kLightPoint, Vector3f(), [](SharedLightData& d) { d.m_CullingMask = 1u << 4; });
    MakeLight(kLightPoint, Vector3f(), [](SharedLightData& d) { d.m_CullingMask = 8; d.m_Intensity = 0.0009f; });
    // A spot light is dropped at a range of 0.0009, yet the point light below is kept at 1e-7 and
    // dropped only at 5e-9. The lower limit on range differs between the two types.
    MakeLight(kLightSpot, Vector3f(), [](SharedLightData& d) { d.m_CullingMask = 8; d.m_Range = 0.0009f; });
    MakeLight(kLightSpot, Vector3f(), [](SharedLightData& d) { d.m_CullingMask = 8; d.m_SpotAngle = 0.0009f; });
    MakeLight(kLightPoint, Vector3f(), [](SharedLightData& d) { d.m_CullingMask = 8; d.m_Range = 5e-9f; });
    Light& tiny = MakeLight(kLightPoint, Vector3f(), [](SharedLightData& d) { d.m_CullingMask = 8; d.m_Range = 1e-7f; });
    Light& spot = MakeLight(kLightSpot, Vector3f(1.0f, 2.0f, 3.0f), [](SharedLightData& d) { d.m_CullingMask = 8; d.m_Shadows.m_Type = 1; });
    Light& sun = MakeLight(kLightDirectional, Vector3f(), mask);
    LogRecorder log;
    Light& odd = MakeLight(kLightPoint, Vector3f(), mask);
    // The data is unshared before it is changed, so the odd type cannot reach another light that
    // uses the same data.
    odd.UnshareLightData();
    odd.GetWritableLightData().m_Type = 6;
    // Forgets messages from the setup, so the single entry expected later can only come from
    // gathering.
    log.clear();

    Found found = Find();
    EXPECT_EQ((std::vector<Light*>{&sun}), std::vector<Light*>(found.directional.begin(), found.directional.end()));
    EXPECT_EQ((std::vector<Light*>{&realtimeBaked, &tiny, &spot}),
              std::vector<Light*>(found.local.begin(), found.local.end()));
    // Only the spot light was given a shadow type, so only the third flag is set.
    EXPECT_EQ((std::vector<int>{0, 0, 1}), std::vector<int>(found.shadowFlags.begin(), found.shadowFlags.end()));
    const Vector4f& sphere = found.spheres[2];
    // The sphere is centred on the light, and its radius of about 10.35 is slightly more than 10.
    ExpectVectorNear(Vector4f(1.0f, 2.0f, 3.0f, 10.0f * 1.0352762f), sphere);
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Unsupported light type", log.entries()[0].text);
    EXPECT_EQ(odd.GetInstanceID(), log.entries()[0].instanceID);

    ActiveLights active;
    // The visible list is empty and the off-screen list has size 1, so only index 0, the
    // lightmapped light, is read although the storage holds three entries. Its lightmapping value
    // of 1 is expected back as the record's lightmap state.
    std::vector<int> none(3);
    IndexList visible(none.data(), 0, 3);
    std::vector<int> offStorage{0, 1, 2};
    IndexList offscreen(offStorage.data(), 1, 3);
    dynamic_array<float> fades;
    fades.resize_initialized(3, 1.0f);
    dynamic_array<LightScreenInfo> infos;
    infos.resize_initialized(3, LightScreenInfo());
    AddActiveLocalLights(m_CullData, found.local, found.spheres, visible, fades, offscreen, active, infos);
    ASSERT_EQ(1u, active.lights.size());
    EXPECT_EQ(1, active.lights[0].lightmapState);
    // Puts a supported type back before the fixture takes the light down.
    odd.UnshareLightData();
    odd.GetWritableLightData().m_Type = kLightPoint;
}

// The plane keeps x >= 0 and each light reaches 2 units. The light at x = 5 is visible. The one at
// -3 misses the plane by 1 unit and is off-screen with a fade of 0.5. The one at -4 is twice its
// range away and appears in neither list.
TEST_F(ActiveLightsTest, LocalLightsNearTheFrustumAreOffScreenWithAFade)
{
    MakeLight(kLightPoint, Vector3f(-3.0f, 0.0f, 0.0f), [](SharedLightData& d) { d.m_Range = 2.0f; });
    MakeLight(kLightPoint, Vector3f(-4.0f, 0.0f, 0.0f), [](SharedLightData& d) { d.m_Range = 2.0f; });
    MakeLight(kLightPoint, Vector3f(5.0f, 0.0f, 0.0f), [](SharedLightData& d) { d.m_Range = 2.0f; });
    SceneCullingParameters planes;
    planes.cullingPlanes[0] = Plane(Vector3f(1.0f, 0.0f, 0.0f), 0.0f);
    // Only the first plane is set, so the count keeps the others out of the test.
    planes.cullingPlaneCount = 1;
    Found found = Find();
    Culled culled = Cull(found, planes, 2);
    EXPECT_EQ(std::vector<int>{2}, culled.visible);
    EXPECT_EQ(std::vector<int>{0}, culled.offscreen);
    ASSERT_EQ(1u, culled.fades.size());
    EXPECT_FLOAT_EQ(0.5f, culled.fades[0]);
}

TEST_F(ActiveLightsTest, ScreenInfosDecideVisibleRecords)
{
    for (int i = 0; i < 4; ++i)
        MakeLight(i == 3 ? kLightSpot : kLightPoint, Vector3f(0.0f, 0.0f, 10.0f));
    Found found = Find();
    ASSERT_EQ(4u, found.local.size());
    dynamic_array<LightScreenInfo> infos;
    infos.resize_initialized(4, LightScreenInfo());
    // The four infos cover the outcomes: 0 is not on screen, 1 is on screen with no width, 2 is
    // tiny but not empty, and 3 is an ordinary rectangle for the spot light.
    infos[0] = LightScreenInfo{RectT<float>(0.1f, 0.1f, 0.5f, 0.5f), false};
    infos[1] = LightScreenInfo{RectT<float>(0.1f, 0.1f, 0.0f, 0.5f), true};
    infos[2] = LightScreenInfo{RectT<float>(0.1f, 0.1f, 2e-5f, 2e-5f), true};
    infos[3] = LightScreenInfo{RectT<float>(0.2f, 0.2f, 0.3f, 0.3f), true};
    std::vector<int> visibleStorage{0, 1, 2, 3};
    // Starts full, as if the frustum test had passed the four lights; the screen infos alone then
    // decide.
    IndexList visible(visibleStorage.data(), 4, 4);
    std::vector<int> offscreenStorage(4);
    IndexList offscreen(offscreenStorage.data(), 0, 4);
    dynamic_array<float> fades;
    fades.resize_initialized(4, 0.0f);
    ActiveLights active;
    AddActiveLocalLights(m_CullData, found.local, found.spheres, visible, fades, offscreen, active, infos);

    EXPECT_EQ(1u, active.numSpotLights);
    EXPECT_EQ(1u, active.numPointLights);
    EXPECT_EQ(0u, active.numOffscreenSpotLights);
    EXPECT_EQ(1u, active.numOffscreenPointLights);
    // Four lights give three records. Light 1 gets none, as its rectangle is empty although it is
    // marked on screen.
    ASSERT_EQ(3u, active.lights.size());
    EXPECT_EQ(3, active.lights[0].lightIndex) << "spot lights first";
    EXPECT_EQ(2, active.lights[1].lightIndex);
    EXPECT_EQ(0, active.lights[2].lightIndex);
    EXPECT_TRUE(active.lights[2].isOffscreen);
    EXPECT_FALSE(active.lights[2].isVisible);
    // The fades started at 0, so the 1 was written when light 0 moved from visible to off-screen.
    // A light moved this way counts in full.
    EXPECT_EQ(1.0f, active.lights[2].visibilityFade);
    EXPECT_EQ(RectT<float>(0.0f, 0.0f, 0.0f, 0.0f), active.lights[2].screenRect);
    EXPECT_EQ(RectT<float>(0.2f, 0.2f, 0.3f, 0.3f), active.lights[0].screenRect);
    // Light 0 was also added to the caller's off-screen list, which started empty.
    EXPECT_EQ(1, offscreen.size);
}

TEST_F(ActiveLightsTest, ABakedRealtimeSpotWithShadowsOutOfRangeIsNotVisible)
{
    Light& spot = MakeLight(kLightSpot, Vector3f(0.0f, 0.0f, 20.0f), [](SharedLightData& d) {
        d.m_ActuallyLightmapped = true;
        d.m_Lightmapping = 1;
    });
    // The light stands 20 units away and shadows end at 1, which puts it out of shadow range.
    m_CullData.shadowDistance = 1.0f;
    Found found = Find();
    ASSERT_EQ(1u, found.local.size());
    dynamic_array<LightScreenInfo> infos;
    infos.resize_initialized(1, LightScreenInfo{RectT<float>(0.2f, 0.2f, 0.3f, 0.3f), true});
    std::vector<int> visibleStorage{0}, offscreenStorage(1);
    IndexList visible(visibleStorage.data(), 1, 1), offscreen(offscreenStorage.data(), 0, 1);
    dynamic_array<float> fades;
    fades.resize_initialized(1, 0.0f);
    ActiveLights active;
    AddActiveLocalLights(m_CullData, found.local, found.spheres, visible, fades, offscreen, active, infos);
    // The light still gets a record, with an empty rectangle. It is neither visible nor
    // off-screen, so code that walks the records has to check both flags.
    ASSERT_EQ(1u, active.lights.size());
    EXPECT_EQ(spot.GetSharedLightData(), active.lights[0].lightData);
    EXPECT_FALSE(active.lights[0].shadowsInRange);
    EXPECT_FALSE(active.lights[0].isVisible);
    EXPECT_EQ(RectT<float>(0.0f, 0.0f, 0.0f, 0.0f), active.lights[0].screenRect);
    EXPECT_FALSE(active.lights[0].isOffscreen);

    // Only the shadow distance changes. The lists are reused, and a fresh ActiveLights keeps the
    // first call's record out of the result.
    m_CullData.shadowDistance = 100.0f;
    ActiveLights inRange;
    AddActiveLocalLights(m_CullData, found.local, found.spheres, visible, fades, offscreen, inRange, infos);
    EXPECT_TRUE(inRange.lights[0].shadowsInRange);
    EXPECT_TRUE(inRange.lights[0].isVisible);
}

TEST_F(ActiveLightsTest, BlocksFollowTheWorkerCountAndCombineToTheSingleThreadedLists)
{
    // The x positions run from -12 to 15 in steps of 3, so the plane at x = 0 leaves some lights
    // visible, some just outside and some far out. Every third light is a spot, so both types are
    // spread over the blocks.
    for (int i = 0; i < 100; ++i)
        MakeLight(i % 3 == 0 ? kLightSpot : kLightPoint, Vector3f((float)(i % 10) * 3.0f - 12.0f, 0.0f, 5.0f),
                  [](SharedLightData& d) { d.m_Range = 2.0f; });
    SceneCullingParameters planes;
    planes.cullingPlanes[0] = Plane(Vector3f(1.0f, 0.0f, 0.0f), 0.0f);
    planes.cullingPlaneCount = 1;
    Found found = Find();
    ASSERT_EQ(100u, found.local.size());
    // Set after gathering and before the culls, which compute the screen infos compared at the
    // end.
    m_CullData.worldToClip.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);

    // Without workers the whole list is one block, which gives the reference result for the split
    // run.
    Culled single = Cull(found, planes, 0);
    BlockRange blocks[LocalLightCullJobData::kMaxBlocks];
    ASSERT_EQ(1, GetLastLocalLightCullBlocksForTests(blocks));
    EXPECT_EQ(100u, blocks[0].rangeSize);

    Culled three = Cull(found, planes, 3);
    // 100 lights over 7 blocks round up to 15 each: six full blocks take 90 and the last takes the
    // remaining 10.
    ASSERT_EQ(7, GetLastLocalLightCullBlocksForTests(blocks));
    for (int b = 0; b < 6; ++b)
        EXPECT_EQ(15u, blocks[b].rangeSize) << b;
    EXPECT_EQ(10u, blocks[6].rangeSize);
    // Equality covers the order too, so the combined blocks must follow the light order whichever
    // worker finishes first.
    EXPECT_EQ(single.visible, three.visible);
    EXPECT_EQ(single.offscreen, three.offscreen);
    EXPECT_EQ(single.fades, three.fades);
    EXPECT_FALSE(single.visible.empty());
    EXPECT_FALSE(single.offscreen.empty());
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(single.screenInfos[i].onScreen, three.screenInfos[i].onScreen) << i;

    Found sixteen = found;
    // The three parallel arrays are cut together, or the indices would no longer match.
    sixteen.local.resize_uninitialized(16);
    sixteen.spheres.resize_uninitialized(16);
    sixteen.shadowFlags.resize_uninitialized(16);
    Cull(sixteen, planes, 8);
    // Even with 8 workers 16 lights stay in one block, so the worker count alone does not set the
    // number of blocks.
    EXPECT_EQ(1, GetLastLocalLightCullBlocksForTests(blocks));

    Found empty;
    JobFence fence;
    IndexList visible, offscreen;
    dynamic_array<float> fades;
    dynamic_array<LightScreenInfo> infos;
    // Called directly rather than through Cull, because the fence itself is what is checked here.
    CullLocalLights(fence, JobFence(), planes, empty.spheres, empty.shadowFlags, visible, offscreen, fades, infos,
                    empty.local, m_CullData);
    EXPECT_TRUE(fence.IsEmpty()) << "nothing is scheduled without local lights";
}

TEST_F(ActiveLightsTest, ScreenBoundsOfAPointLightInFront)
{
    Light& light = MakeLight(kLightPoint, Vector3f(0.0f, 0.0f, -10.0f), [](SharedLightData& d) { d.m_Range = 1.0f; });
    // A camera at the origin looking down -z, as the projection expects.
    m_CullData.viewDir = Vector3f(0.0f, 0.0f, -1.0f);
    m_CullData.worldToClip.SetPerspective(90.0f, 1.0f, 0.3f, 1000.0f);
    RectT<float> rect;
    EXPECT_TRUE(CalculateLightScreenBounds(m_CullData, light, light.GetLightData().m_WorldMatrix, rect));
    // The light is straight ahead, so its rectangle is centred on the screen, which runs from 0 to
    // 1.
    EXPECT_NEAR(0.5f, rect.x + rect.width / 2.0f, 1e-5f);
    EXPECT_NEAR(0.5f, rect.y + rect.height / 2.0f, 1e-5f);
    // At distance 10 a 90 degree view is 20 units wide, and a light of radius 1 covers 2 of them,
    // or 0.1. The bounds leave room for a slightly larger rectangle.
    EXPECT_GT(rect.width, 0.09f);
    EXPECT_LT(rect.width, 0.12f);

    // On the other side of the camera the function returns false, so the rectangle must not be
    // used.
    Light& behind = MakeLight(kLightPoint, Vector3f(0.0f, 0.0f, 10.0f), [](SharedLightData& d) { d.m_Range = 1.0f; });
    EXPECT_FALSE(CalculateLightScreenBounds(m_CullData, behind, behind.GetLightData().m_WorldMatrix, rect));
}
}

// The occlusion module, when registered, shortens each block's visible lights
// after the frustum test; the combine job gathers what it kept, and a module
// that keeps nothing leaves every block and the visible list empty.
TEST_F(ActiveLightsTest, TheOcclusionModuleCullsEachBlockOfVisibleLights)
{
    // Positions repeat every 8 lights from x = -12 to 9. Remainders 4 to 7 are at 0 or beyond and
    // visible, remainder 3 is at -3 and off-screen, and the rest are too far out. That gives 20
    // visible lights, of which 10 have an even index.
    for (int i = 0; i < 40; ++i)
        MakeLight(kLightPoint, Vector3f((float)(i % 8) * 3.0f - 12.0f, 0.0f, 5.0f),
                  [](SharedLightData& d) { d.m_Range = 2.0f; });
    SceneCullingParameters planes;
    planes.cullingPlanes[0] = Plane(Vector3f(1.0f, 0.0f, 0.0f), 0.0f);
    planes.cullingPlaneCount = 1;
    Found found = Find();
    // Runs without the module but with the same worker count, so its blocks match those of the
    // runs below.
    const Culled plain = Cull(found, planes, 3);
    ASSERT_FALSE(plain.visible.empty());
    ASSERT_FALSE(plain.offscreen.empty());

    for (bool keepNone : { false, true })
    {
        SCOPED_TRACE(keepNone ? "keeps none" : "keeps the even lights");
        BlockRecordingUmbra umbra(keepNone);
        // Holds because found is not changed while the module is in use; a resize could move the
        // array.
        umbra.expectedSpheres = found.spheres.data();
        SetIUmbra(&umbra);
        const Culled culled = Cull(found, planes, 3);
        // The module lives on the stack of this loop, so it is unregistered before it goes out of
        // scope. Cull has already waited, so no job still uses it.
        SetIUmbra(nullptr);

        BlockRange blocks[LocalLightCullJobData::kMaxBlocks];
        const int blockCount = GetLastLocalLightCullBlocksForTests(blocks);
        ASSERT_EQ(3, blockCount);
        // Workers may finish in any order. Sorting by start index lines the recorded calls up with
        // the blocks.
        std::sort(umbra.blocks.begin(), umbra.blocks.end());
        ASSERT_EQ(3u, umbra.blocks.size()) << "one call per block";
        for (int b = 0; b < blockCount; ++b)
        {
            EXPECT_EQ(blocks[b].startIndex, umbra.blocks[(size_t)b].first);
            // The block's visible lights as the frustum test left them.
            const size_t frustumVisible = (size_t)std::count_if(plain.visible.begin(), plain.visible.end(), [&](int i) {
                return (size_t)i >= blocks[b].startIndex && (size_t)i < blocks[b].startIndex + blocks[b].rangeSize;
            });
            EXPECT_EQ(frustumVisible, umbra.blocks[(size_t)b].second) << b;
        }
        EXPECT_TRUE(umbra.sawSpheres) << "the job data carries the lights' spheres";

        // Built in the order of the plain list, so the module's compaction and the combine step
        // must both preserve order.
        std::vector<int> expected;
        for (int i : plain.visible)
            if (!keepNone && i % 2 == 0)
                expected.push_back(i);
        EXPECT_EQ(expected, culled.visible);
        EXPECT_EQ(plain.offscreen, culled.offscreen) << "off-screen lights are not the module's";
        EXPECT_EQ(plain.fades, culled.fades);
    }
}
