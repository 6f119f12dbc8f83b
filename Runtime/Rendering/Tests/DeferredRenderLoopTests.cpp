/*
 * Checks the two loops through their traces: the order of camera events, the stencil, cull and
 * depth state of each light or probe draw, and the stencil reference and probe constant each
 * object was drawn with. Most tests set up the scene, run a loop and filter the device's draws
 * into light passes, markings or reflection draws by their state. A second fixture adds a
 * reflection shader and probes on top of the first. Running a loop again within a test needs the
 * earlier calls, draws or references cleared first, since these lists grow from run to run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/Tests/LightProbeFixture.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/DeferredLighting.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Tests/DeferredLoopTestSupport.h"
#include "Runtime/Rendering/Tests/RenderTraceTestSupport.h"

// The deferred shading and pre-pass loops on the recording device.

namespace
{
// The camera events that both loops fire when reflections are off. Reflections put 21 and 22
// between 5 and 6.
const std::vector<int> kDeferredEvents = { 4, 5, 6, 7, 8, 9 };

class DeferredRenderLoopTest : public DeferredLoopTest
{
protected:
    /// The draws whose stencil test compares equal (the light passes), in order.
    std::vector<RecordedDraw> LightPasses() const
    {
        std::vector<RecordedDraw> passes;
        // Testing stencilEnable first leaves out full-screen draws made with the stencil off,
        // whose compare function means nothing.
        for (const RecordedDraw& draw : m_Device.draws)
            if (draw.stencil.stencilEnable && draw.stencil.stencilFuncFront == 3)
                passes.push_back(draw);
        return passes;
    }
    /// The draws that mark a light volume (colour writes off).
    std::vector<RecordedDraw> Markings() const
    {
        std::vector<RecordedDraw> marks;
        // Shading draws always write some colour here, so a zero mask is enough to find the
        // markings.
        for (const RecordedDraw& draw : m_Device.draws)
            if (draw.colorMask == 0)
                marks.push_back(draw);
        return marks;
    }

    /// A light that is actually lightmapped with the lightmapping mode, or a real-time one (mode -1).
    ActiveLight& AddBakedLight(LightType type, int lightmapping)
    {
        ActiveLight& light = AddLight(type);
        // A mode of 0 or more counts as baked; -1 sets the flag to false, which makes a real-time
        // light.
        light.lightData->m_ActuallyLightmapped = lightmapping >= 0;
        light.lightData->m_Lightmapping = lightmapping;
        return light;
    }
};

// With no objects the loops must still clear, light and fire their events, because command buffers
// attached to the camera rely on those events. The same camera runs deferred, pre-pass and
// deferred in HDR.
TEST_F(DeferredRenderLoopTest, EmptyListsRunEveryStageAndTheCameraEventsInOrder)
{
    Camera& camera = TargetCamera();
    AddLight(kLightDirectional);
    RunDeferred(camera);
    EXPECT_EQ(kDeferredEvents, Events()) << "deferred shading";
    EXPECT_NE(-1, FindCall("Clear 7")) << "the G-buffers are cleared";
    EXPECT_EQ(1u, LightPasses().size()) << "the light is drawn over an all-background stencil";
    EXPECT_NE(nullptr, m_DepthTexture) << "G-buffer 0 is the depth texture";
    EXPECT_TRUE(m_Remaining.empty());

    // The draws go together with the calls, so that LightPasses counts the pre-pass light alone.
    GetRenderStandInCalls().clear();
    m_Device.draws.clear();
    RunPrePass(camera);
    EXPECT_EQ(kDeferredEvents, Events()) << "pre-pass";
    EXPECT_EQ(1u, LightPasses().size());

    GetRenderStandInCalls().clear();
    camera.SetUsingHDR(true);
    RunDeferred(camera);
    EXPECT_EQ(kDeferredEvents, Events()) << "HDR: no final pass, events 8 and 9 still run";
}

// Mode 1 and a shader override the fixture's default of no reflections. No light is needed: events
// 6 and 7 come without one.
TEST_F(DeferredRenderLoopTest, ReflectionsRunBetweenTheGBufferAndTheLights)
{
    m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kDeferredReflections).m_Mode = 1;
    m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kDeferredReflections).m_Shader =
        MakeShader(TwoPassShader("Hidden/Test-DeferredReflections"));
    Camera& camera = TargetCamera();
    RunDeferred(camera);
    EXPECT_EQ((std::vector<int>{ 4, 5, 21, 22, 6, 7, 8, 9 }), Events());
}

// The reference is a sum of bits: 128 for any object, 64 when it is neither lightmapped nor
// probe-lit, 32 beyond the shadow distance and 8 for the excluded layer. A plain object gets 128 +
// 64 = 192, and the same object far away 192 + 32 = 224. Both paths must give the same classes.
TEST_F(DeferredRenderLoopTest, GBufferStencilClassifiesEachObject)
{
    Orvel::Material* lambert = MakeMaterial(MakeShader(LambertShader()));
    Light& light = *static_cast<Light*>(
        AddComponentUnchecked(NewGameObject("Light"), ClassTraits_Light::kClassID, nullptr, nullptr));
    light.UnshareLightData();
    // A layer gets a lighting-layer bit when some light leaves it out. This component leaves out
    // layer 5 and so gives it one; no active light is added, as only the objects' references are
    // checked.
    light.GetWritableLightData().m_CullingMask = ~(1u << 5);
    light.Precalc();

    // The object at distance 40, with a half size of 0.5, lies wholly past 20; the others are well
    // inside.
    m_ShadowCullData.shadowDistance = 20.0f;
    AddObject(lambert, "plain", 2.0f);
    AddObject(lambert, "lightmapped", 3.0f).lightmapIndices = 0xFFFF0001u;
    AddObject(lambert, "far", 40.0f);
    AddObject(lambert, "layered", 4.0f);
    RendererOf(3).layer = 5;
    Camera& camera = TargetCamera();
    RunDeferred(camera);
    EXPECT_EQ((std::vector<int>{ 192 }), RendererOf(0).refs) << "neither lightmapped nor probe-lit";
    EXPECT_EQ((std::vector<int>{ 128 }), RendererOf(1).refs) << "lightmapped";
    EXPECT_EQ((std::vector<int>{ 192 + 32 }), RendererOf(2).refs) << "wholly beyond the shadow distance";
    EXPECT_EQ((std::vector<int>{ 192 + 8 }), RendererOf(3).refs) << "layer 5 has lighting-layer bit 3";

    // Cleared so that the references below come from the pre-pass alone.
    for (size_t i = 0; i < 4; ++i)
        RendererOf(i).refs.clear();
    // The second loop starts from the same sub-shader choice that AddObject made for the first.
    for (RenderObjectData& object : m_Objects)
        object.subShaderIndex = kActiveSubShader;
    RunPrePass(camera);
    // The base pass draws first; the final pass draws again without a stencil reference.
    EXPECT_EQ((std::vector<int>{ 0xC0, 0 }), RendererOf(0).refs) << "pre-pass base pass";
    EXPECT_EQ((std::vector<int>{ 0x80, 0 }), RendererOf(1).refs);
    EXPECT_EQ((std::vector<int>{ 0xC0 + 0x20, 0 }), RendererOf(2).refs);
    EXPECT_EQ((std::vector<int>{ 0xC0 + 8, 0 }), RendererOf(3).refs);
}

// An object lit by probes gets the probe lighting alone, any other the ambient
// probe; blending probes needs tetrahedra, a fixed probe only baked probes. The
// G-buffer's and the base pass's stencil classes agree with what the object got.
TEST_F(DeferredRenderLoopTest, ProbeLitObjectsGetTheirProbeAloneAndTheOthersTheAmbient)
{
    // Both settings objects have to be in the manager context before a run, since the loop is not
    // handed them as arguments.
    RenderSettings& render = *NewObject<RenderSettings>(ClassTraits_RenderSettings::kClassID);
    render.Reset();
    SetManagerPtrInContext(ManagerContext::kRenderSettings, &render);
    SphericalHarmonicsL2 ambient;
    // One value for all coefficients, so the ambient shows as 0.5 in each term and cannot be
    // mistaken for probe 3, which gives 4.
    for (float& c : ambient.sh)
        c = 0.5f;
    render.SetAmbientProbe(ambient);
    LightmapSettings& lightmaps = *NewObject<LightmapSettings>(LightmapSettings::GetClassIDStatic());
    lightmaps.Reset();
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, &lightmaps);
    // Probe i's baked coefficients are all i + 1: the fixed probe 3 gives 4 everywhere.
    LightProbes* probeSets[2];
    // Index 0 gets baked probes without tetrahedra, index 1 gets them with tetrahedra; the cases
    // choose a set by that index.
    for (int tetrahedra = 0; tetrahedra < 2; ++tetrahedra)
    {
        LightProbes& probes = *NewObject<LightProbes>(LightProbes::GetClassIDStatic());
        lightingtests::FillFixtureProbes(probes, tetrahedra == 1);
        probeSets[tetrahedra] = &probes;
    }

    struct Case
    {
        const char* what;
        bool tetrahedra;
        // Goes to the renderer's m_UseLightProbes: 0 is off, 1 blends probes and 2 takes the fixed
        // probe m_LightProbeIndex.
        int usage;
        bool lightmapped;
        float shc;   // each SH term the object's draws get
        int gbuffer; // its G-buffer stencil reference
        int base;    // its pre-pass base stencil reference
    } cases[] = {
        { "probes off: the ambient", true, 0, false, 0.5f, 192, 0xC0 },
        { "a fixed probe: that probe, no ambient added", false, 2, false, 4.0f, 128, 0x80 },
        { "a lightmapped object is not lit by probes", true, 2, true, 0.5f, 128, 0x80 },
        { "blending probes without tetrahedra: the ambient", false, 1, false, 0.5f, 192, 0xC0 },
    };
    Orvel::Material* lambert = MakeMaterial(MakeShader(LambertShader()));
    Camera& camera = TargetCamera();
    m_ShadowCullData.shadowDistance = 20.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        lightmaps.SetLightProbes(probeSets[c.tetrahedra ? 1 : 0]);
        // Each case draws a single object. The renderers of earlier cases stay in the fixture, so
        // the new one is fetched through its record and not by index.
        m_Objects.clear();
        m_Remaining.clear();
        RenderObjectData& object = AddObject(lambert, c.what);
        StencilRecordingRenderer& renderer = *static_cast<StencilRecordingRenderer*>(object.visibleNode->renderer);
        renderer.m_UseLightProbes = c.usage;
        // Used when the usage is 2. Probe 3 has coefficients of 3 + 1 = 4, well away from the
        // ambient's 0.5.
        renderer.m_LightProbeIndex = 3;
        // The lightmap is given twice, on the renderer and in the record below, and the two have
        // to agree.
        renderer.m_LightmapIndex = c.lightmapped ? 1 : 0xFFFF;
        renderer.m_LightmapIndexDynamic = 0xFFFF;
        object.lightmapIndices = c.lightmapped ? 0xFFFF0001u : 0xFFFFFFFFu;

        RunDeferred(camera);
        ASSERT_EQ(1u, renderer.refs.size());
        EXPECT_EQ(c.gbuffer, renderer.refs[0]);
        // The fourth component is 1 whichever lighting the object got.
        EXPECT_EQ(Vector4f(c.shc, c.shc, c.shc, 1.0f), renderer.shc[0]) << "the G-buffer pass";

        renderer.refs.clear();
        renderer.shc.clear();
        RunPrePass(camera);
        // The pre-pass draws each object twice, so index 0 is the base pass with the stencil class
        // and index 1 the final pass, whose probe constant is checked.
        ASSERT_EQ(2u, renderer.refs.size()) << "the base pass, then the final pass";
        EXPECT_EQ(c.base, renderer.refs[0]);
        EXPECT_EQ(Vector4f(c.shc, c.shc, c.shc, 1.0f), renderer.shc[1]) << "the final pass";
    }
    // Empties the context, so that later tests do not pick up this test's ambient and probes.
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
    SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
}

// The forward objects are added far first, so the expected order can only come from sorting.
// Distances 3 and 9 have sort distances -3 and -9, and the nearer one has to come first.
TEST_F(DeferredRenderLoopTest, ObjectsWithoutADeferredSubShaderGoToTheForwardLoopInSortedOrder)
{
    Orvel::Material* lambert = MakeMaterial(MakeShader(LambertShader()));
    Orvel::Material* forward = MakeMaterial(MakeShader(ForwardOnlyShader()));
    m_ShadowCullData.shadowDistance = 20.0f;
    AddObject(forward, "far forward", 9.0f);
    AddObject(lambert, "deferred", 5.0f);
    AddObject(forward, "near forward", 3.0f);
    Camera& camera = TargetCamera();
    RunDeferred(camera);
    ASSERT_EQ(2u, m_Remaining.size());
    EXPECT_EQ(&RendererOf(2), m_Remaining[0].visibleNode->renderer) << "nearer first";
    EXPECT_EQ(&RendererOf(0), m_Remaining[1].visibleNode->renderer);
    EXPECT_TRUE(RendererOf(0).refs.empty()) << "not drawn into the G-buffer";
    EXPECT_EQ(1u, RendererOf(1).refs.size());
}

// A higher static batch index draws earlier, and objects without a batch (index 0) come last, near
// before far. The far object is added first, so insertion order would fail the test.
TEST_F(DeferredRenderLoopTest, DrawOrderFollowsStaticBatchesThenDistance)
{
    Orvel::Material* lambert = MakeMaterial(MakeShader(LambertShader()));
    AddObject(lambert, "far", 8.0f);
    AddObject(lambert, "near", 2.0f);
    AddObject(lambert, "batch 3", 4.0f).staticBatchIndex = 3;
    AddObject(lambert, "batch 7", 6.0f).staticBatchIndex = 7;
    Camera& camera = TargetCamera();
    camera.SetOpaqueSortMode(2); // no distance bucket: static batches decide before distance
    RunDeferred(camera);
    std::vector<std::string> order;
    // "Render " is 7 characters; what follows is the renderer's name.
    for (const std::string& call : GetRenderStandInCalls())
        if (call.compare(0, 7, "Render ") == 0)
            order.push_back(call.substr(7));
    EXPECT_EQ((std::vector<std::string>{ "batch 7", "batch 3", "near", "far" }), order);
}

// Depth and stencil from before the loop must survive in both paths. "Clear 7" holds the colour
// flag 1 together with depth and stencil, so it must not show up.
TEST_F(DeferredRenderLoopTest, ClearModeFourKeepsDepthAndStencil)
{
    Camera& camera = TargetCamera();
    camera.SetClearFlags(4);
    RunDeferred(camera);
    EXPECT_EQ(-1, FindCall("Clear 7"));
    EXPECT_NE(-1, FindCall("Clear 1")) << "colour only";

    GetRenderStandInCalls().clear();
    RunPrePass(camera);
    EXPECT_EQ(-1, FindCall("Clear 7"));
}

// A real-time light tests bit 0x80 and reaches all objects. Mode 1 tests 0xC0, so objects that are
// lightmapped or probe-lit (0x80 without 0x40) are passed over. Mode 2 draws two passes. A marked
// volume adds its mark bit 0x10, giving 0x90.
TEST_F(DeferredRenderLoopTest, LightPassesTestTheStencilByBakingMode)
{
    Camera& camera = TargetCamera();
    const struct
    {
        int lightmapping; // -1 real-time
        // True uses a point light, whose volume is marked first; false uses a directional light,
        // which has no volume to mark.
        bool marked;
        std::vector<int> refs;
        int readMask;
    } cases[] = {
        { -1, false, { 0x80 }, 0x80 },
        { -1, true, { 0x90 }, 0x90 },
        { 1, false, { 0xC0 }, 0xC0 },
        { 2, false, { 0xC0, 0x80 }, 0x80 },
    };
    for (const auto& c : cases)
    {
        // The data belongs to the fixture until TearDown, so the records let go of it before they
        // are removed.
        for (ActiveLight& light : m_Results.activeLights.lights)
            light.lightData = nullptr;
        m_Results.activeLights.lights.clear();
        m_Device.draws.clear();
        ActiveLight& light = AddBakedLight(c.marked ? kLightPoint : kLightDirectional, c.lightmapping);
        // With neither plane crossed, the camera is outside the volume and the light takes the
        // marking route.
        light.intersectsNear = false;
        light.intersectsFar = false;
        RunDeferred(camera);
        const std::vector<RecordedDraw> passes = LightPasses();
        ASSERT_EQ(c.refs.size(), passes.size()) << "lightmapping " << c.lightmapping;
        for (size_t i = 0; i < passes.size(); ++i)
        {
            EXPECT_EQ(c.refs[i], passes[i].stencilRef) << "lightmapping " << c.lightmapping << " pass " << i;
            EXPECT_EQ(c.readMask, passes[i].stencil.readMask) << "lightmapping " << c.lightmapping;
            // After a marking the light pass may write just the mark bit 0x10, and it clears the
            // bit where it shades, so the next light starts without old marks. Unmarked passes
            // keep the stencil as it is (pass operation 0).
            EXPECT_EQ(c.marked ? 0x10 : 0xFF, passes[i].stencil.writeMask);
            EXPECT_EQ(c.marked ? 1 : 0, passes[i].stencil.stencilPassOpFront);
        }
        EXPECT_EQ(c.marked ? 1u : 0u, Markings().size());
        if (c.marked)
        {
            const RecordedDraw mark = Markings()[0];
            // The reference does not affect the mark here: the compare always passes, inverting
            // ignores the reference, and the write mask lets through bit 0x10 alone.
            EXPECT_EQ(0xC0, mark.stencilRef);
            EXPECT_EQ(8, mark.stencil.stencilFuncFront) << "an all-layers light compares always";
            EXPECT_EQ(5, mark.stencil.stencilZFailOpFront) << "depth-fail inverts";
            EXPECT_EQ(0x10, mark.stencil.writeMask);
        }
    }
}

// The z and w of the fade may reach just one of two constants in a pass. The first pass has them
// in _LightShadowData and zeros in orvel_LightmapFade; the second has them the other way round. x
// is the same in both passes.
TEST_F(DeferredRenderLoopTest, BakedLightsSwapTheFadeHalvesBetweenTheirTwoPasses)
{
    Camera& camera = TargetCamera();
    AddBakedLight(kLightDirectional, 2);
    RunDeferred(camera);
    const std::vector<RecordedDraw> passes = LightPasses();
    ASSERT_EQ(2u, passes.size());
    const Vector4f first = passes[0].lightmapFade, second = passes[1].lightmapFade;
    EXPECT_EQ(0.0f, first.z);
    EXPECT_EQ(0.0f, first.w);
    EXPECT_EQ(second.z, passes[0].lightShadowData.z) << "the fade's second half goes to the shadow data first";
    EXPECT_EQ(second.w, passes[0].lightShadowData.w);
    EXPECT_EQ(0.0f, passes[1].lightShadowData.z);
    EXPECT_EQ(0.0f, passes[1].lightShadowData.w);
    EXPECT_EQ(first.x, second.x);

    // The pre-pass must draw the same pair of passes, so the old draws are dropped before
    // counting.
    m_Device.draws.clear();
    RunPrePass(camera);
    ASSERT_EQ(2u, LightPasses().size());
    EXPECT_EQ(0xC0, LightPasses()[0].stencilRef) << "pre-pass: 0xC0 then 0x80";
    EXPECT_EQ(0x80, LightPasses()[1].stencilRef);
    EXPECT_EQ(0x80, LightPasses()[0].stencil.readMask);
    // Read from the device after the run and not from a draw: z and w must be back at 1, whatever
    // the last light put there.
    const Vector4f after = m_Device.Vector("orvel_LightmapFade");
    EXPECT_EQ(1.0f, after.z);
    EXPECT_EQ(1.0f, after.w);
    EXPECT_EQ(0, m_Device.stencil.stencilEnable) << "the stencil is off after the lighting pass";
}

// With the camera inside a volume its front faces are cut off by the near plane, so the back faces
// are drawn with the depth test turned round. If the volume crosses the far plane as well, neither
// side is complete and a full-screen quad takes over. Directional lights are a quad whatever the
// flags say.
TEST_F(DeferredRenderLoopTest, VolumesCrossingTheNearPlaneDrawTheirBackFaces)
{
    Camera& camera = TargetCamera();
    const struct
    {
        LightType type;
        bool nearPlane, farPlane;
        const char* what;
        // kCullFront leaves the back faces; depth function 5 is greater, which passes where the
        // surface lies in front of them.
        int cull, depthFunc;
    } cases[] = {
        { kLightPoint, true, false, "mesh", kCullFront, 5 },
        { kLightPoint, true, true, "quad", kCullBack, 4 },
        { kLightPoint, false, false, "mesh", kCullBack, 4 },
        { kLightDirectional, true, false, "quad", kCullBack, 4 },
    };
    for (const auto& c : cases)
    {
        for (ActiveLight& light : m_Results.activeLights.lights)
            light.lightData = nullptr;
        m_Results.activeLights.lights.clear();
        m_Device.draws.clear();
        ActiveLight& light = AddLight(c.type);
        light.intersectsNear = c.nearPlane;
        light.intersectsFar = c.farPlane;
        RunDeferred(camera);
        const std::vector<RecordedDraw> passes = LightPasses();
        // One pass for each case: the lights are real-time, and markings are not counted by
        // LightPasses.
        ASSERT_EQ(1u, passes.size());
        EXPECT_EQ(c.what, passes[0].what) << c.type << c.nearPlane << c.farPlane;
        EXPECT_EQ(c.cull, passes[0].cull) << c.type << c.nearPlane << c.farPlane;
        EXPECT_EQ(c.depthFunc, passes[0].depthFunc) << c.type << c.nearPlane << c.farPlane;
    }
}

// The excluded layer is 12 here, yet its bit is again 8, as for layer 5 in the classification
// test: bits go to layers that lights leave out and do not follow the layer number.
TEST_F(DeferredRenderLoopTest, LightsSkipTheLayersTheyDoNotLight)
{
    Light& light = *static_cast<Light*>(
        AddComponentUnchecked(NewGameObject("Light"), ClassTraits_Light::kClassID, nullptr, nullptr));
    light.UnshareLightData();
    // This component makes the layer known to the light manager. The light that is drawn is the
    // active record below, so both need the same mask.
    light.GetWritableLightData().m_CullingMask = ~(1u << 12);
    light.Precalc();
    Camera& camera = TargetCamera();
    ActiveLight& point = AddLight(kLightPoint);
    point.cullingMask = ~(1u << 12);
    RunDeferred(camera);
    ASSERT_EQ(1u, Markings().size());
    EXPECT_EQ(6, Markings()[0].stencil.stencilFuncFront) << "not-equal with a layer mask";
    EXPECT_EQ(0xC0 | 8, Markings()[0].stencilRef);
    ASSERT_EQ(1u, LightPasses().size());
    // 0x98 in all: the object bit, the mark and the layer bit. The light pass therefore tests the
    // excluded layer too, and not just the mark.
    EXPECT_EQ(0x80 | 0x10 | 8, LightPasses()[0].stencil.readMask);
}

// The deferred loop gives up before its first camera event and hands over the whole list, so no
// object is lost. The pre-pass handles the same lack in another way, shown in the next test.
TEST_F(DeferredRenderLoopTest, WithoutTheLightMaterialTheForwardLoopGetsTheObjects)
{
    m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kDeferredShading).m_Shader = PPtr<Shader>();
    Orvel::Material* lambert = MakeMaterial(MakeShader(LambertShader()));
    AddObject(lambert, "a");
    AddObject(lambert, "b");
    Camera& camera = TargetCamera();
    LogCapture log;
    RunDeferred(camera);
    EXPECT_EQ(2u, m_Remaining.size());
    EXPECT_TRUE(Events().empty()) << "nothing else of the path runs";
    EXPECT_TRUE(RendererOf(0).refs.empty());
}

// The pre-pass goes on without its light material: objects are still drawn, and events 6 and 7 are
// left out with the lighting pass. The final pass samples _LightBuffer, so a texture must be bound
// under that name even though no light was drawn.
TEST_F(DeferredRenderLoopTest, PrePassWithoutTheLightMaterialDrawsNoLightsAndBindsWhite)
{
    m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kLegacyDeferredLighting).m_Shader = PPtr<Shader>();
    Camera& camera = TargetCamera();
    AddLight(kLightDirectional);
    LogCapture log;
    RunPrePass(camera);
    EXPECT_EQ((std::vector<int>{ 4, 5, 8, 9 }), Events()) << "no events 6 and 7";
    EXPECT_TRUE(LightPasses().empty());
    const int name = Lumora::FastPropertyName("_LightBuffer").index;
    // The offset is -1 when the shared properties hold no such texture.
    const int offset = g_SharedPassContext->properties.FindPropertyOffset(name, ShaderPropertySheet::kTexture);
    ASSERT_NE(-1, offset);
}

// The same camera runs first without HDR and then with it, so the clear colour has to follow the
// current setting and not the first run.
TEST_F(DeferredRenderLoopTest, TheFakeLightBufferIsWhiteOrBlackForHDR)
{
    Camera& camera = TargetCamera();
    for (bool hdr : { false, true })
    {
        camera.SetUsingHDR(hdr);
        m_Device.clears.clear();
        RunPrePass(camera);
        ASSERT_FALSE(m_Device.clears.empty());
        // The fake buffer's clear is the last colour-only clear of the lighting pass.
        const ColorRGBAf expected = hdr ? ColorRGBAf(0, 0, 0, 0) : ColorRGBAf(1, 1, 1, 1);
        bool found = false;
        // One match among the colour-only clears (flags 1) is enough. Red and alpha tell the two
        // colours apart: 1 and 1 for white, 0 and 0 for HDR.
        for (const auto& clear : m_Device.clears)
            found |= clear.flags == 1 && clear.color.r == expected.r && clear.color.a == expected.a;
        EXPECT_TRUE(found) << "hdr " << hdr;
        EXPECT_EQ((std::vector<int>{ 4, 5, 6, 7, 8, 9 }), Events());
        // Events reads the whole call list, so without this the second round would see both runs.
        GetRenderStandInCalls().clear();
    }
}

// The first run finds no combine shader and gives no texture. The second must look again: a
// remembered failure would keep depth normals off for good.
TEST_F(DeferredRenderLoopTest, AMissingCombineShaderGivesNoDepthNormalsUntilItExists)
{
    Camera& camera = TargetCamera();
    // Mode 2 asks for the combined depth and normals texture.
    camera.SetDepthTextureMode(2);
    RunDeferred(camera);
    EXPECT_EQ(nullptr, m_DepthNormalsTexture);

    Shader* combine = MakeShader("Shader \"Hidden/Internal-CombineDepthNormals\" {\nSubShader { Pass {" +
                                 MaterialTests::Programs() + "} }\n}\n");
    // The shader is found by its name through the script mapper, so it has to be registered and
    // not just created.
    GetScriptMapper().AddShader(*combine);
    RunDeferred(camera);
    ASSERT_NE(nullptr, m_DepthNormalsTexture) << "tried again the next frame";
    EXPECT_EQ(std::string("Camera DepthNormals"), m_DepthNormalsTexture->GetName());
    // Besides being returned, the texture must be bound by name in the shared properties, where
    // later shaders find it.
    EXPECT_TRUE(g_SharedPassContext->properties.HasProperty(
        Lumora::FastPropertyName("_CameraDepthNormalsTexture").index));
}

// A truth table for one function, with no device or fixture. In these rows stereo always keeps the
// map, and without stereo nothing is kept unless there are forward objects. Given those, deferred
// shading drops just the directional map without screen-space shadows, while the pre-pass keeps
// just the non-directional map without them.
TEST(DeferredShadowStore, TheTwoPathsKeepShadowMapsForForwardObjectsByTheirOwnRules)
{
    const struct
    {
        // The inputs, in the order in which the function takes them.
        bool stereo, forward, screenSpace, directional;
        // The expected answer for each path.
        bool deferred, prePass;
    } cases[] = {
        { false, false, false, false, false, false },
        { false, true, false, false, true, true },
        { false, true, false, true, false, false },
        { false, true, true, true, true, false },
        { false, true, true, false, true, false },
        { true, false, false, true, true, true },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.deferred, ShouldStoreDeferredShadowMap(kStoreShadowsDeferredShading, c.stereo, c.forward,
                                                           c.screenSpace, c.directional))
            << c.stereo << c.forward << c.screenSpace << c.directional;
        EXPECT_EQ(c.prePass, ShouldStoreDeferredShadowMap(kStoreShadowsPrePass, c.stereo, c.forward, c.screenSpace,
                                                          c.directional))
            << c.stereo << c.forward << c.screenSpace << c.directional;
    }
}
}

#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Lighting/ReflectionProbes.h"

namespace
{
// Adds a probe manager, a two-pass reflection shader and helpers for probes. Tests that want a
// probe drawn register it with AddProbe; the sorting test uses NewProbe, since it never runs a
// loop.
class DeferredReflectionsTest : public DeferredRenderLoopTest
{
protected:
    void SetUp() override
    {
        DeferredRenderLoopTest::SetUp();
        ReflectionProbes::InitializeClass();
        // Has to follow the base SetUp, which makes the settings object and turns reflections off.
        BuiltinShaderSettings& reflections = m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kDeferredReflections);
        reflections.m_Mode = 1;
        reflections.m_Shader = MakeShader(TwoPassShader("Hidden/Test-DeferredReflections"));
    }
    void TearDown() override
    {
        // Runs over every probe that was added, including one a test has already removed itself.
        for (ReflectionProbe* probe : m_Probes)
            GetReflectionProbes()->RemoveProbe(probe);
        DeferredRenderLoopTest::TearDown();
    }

    /// A probe on a new game object at center with a box of extents, not yet registered.
    ReflectionProbe& NewProbe(const Vector3f& center, const Vector3f& extents)
    {
        Orvel::GameObject& go = NewGameObject("Probe", false);
        go.GetComponentTransform().SetPosition(center);
        ReflectionProbe& probe = *static_cast<ReflectionProbe*>(
            AddComponentUnchecked(go, ClassTraits_ReflectionProbe::kClassID, nullptr, nullptr));
        // The component takes full sizes: extents of (1, 1, 1) become a box of size (2, 2, 2).
        probe.SetBoxSize(extents * 2.0f);
        return probe;
    }

    // Importance and blend distance are set before the probe is registered. The parameter blend is
    // a distance in world units.
    ReflectionProbe& AddProbe(const Vector3f& center, const Vector3f& extents, int importance = 1, float blend = 1.0f)
    {
        ReflectionProbe& probe = NewProbe(center, extents);
        probe.SetImportance(importance);
        probe.SetBlendDistance(blend);
        m_Probes.push_back(&probe);
        GetReflectionProbes()->AddProbe(&probe);
        return probe;
    }

    /// The draws between camera events 21 and 22, the probe markings left out.
    std::vector<RecordedDraw> ReflectionDraws()
    {
        // Walks the call list to learn which draws fall between the two events, because the
        // records themselves do not say when they were made. Calls and draws must have been
        // cleared together, or the pairing slips.
        std::vector<RecordedDraw> draws;
        bool inside = false;
        size_t next = 0;
        for (const std::string& call : GetRenderStandInCalls())
        {
            if (call == "ExecuteCommandBuffers 21")
                inside = true;
            else if (call == "ExecuteCommandBuffers 22")
                inside = false;
            else if (call.compare(0, 5, "Draw ") == 0)
            {
                // next moves on at each "Draw" line, inside the range or not; counting just the
                // inner ones would pair lines with the wrong records.
                const RecordedDraw& draw = m_Device.draws[next++];
                if (inside && draw.colorMask != 0)
                    draws.push_back(draw);
            }
        }
        return draws;
    }

    // Registered probes, newest last, so back() is the one added most recently.
    std::vector<ReflectionProbe*> m_Probes;
};

// Importance decides first and size second. Later draws cover earlier ones, so important and small
// probes have to come last: importance 0, then extents 3, 1 and none at importance 1, then
// importance 2. The sorter is called directly and has to accept a null entry.
TEST_F(DeferredReflectionsTest, LessImportantThenLargerProbesDrawFirst)
{
    ReflectionProbe& small = NewProbe(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    ReflectionProbe& large = NewProbe(Vector3f(0, 0, 0), Vector3f(3, 3, 3));
    ReflectionProbe& important = NewProbe(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    ReflectionProbe& unimportant = NewProbe(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    // The other two keep the default importance of 1, so size alone decides between them.
    important.SetImportance(2);
    unimportant.SetImportance(0);
    std::vector<const ReflectionProbe*> probes = { &small, &important, nullptr, &large, &unimportant };
    std::sort(probes.begin(), probes.end(), ReflProbeSorter());
    EXPECT_EQ((std::vector<const ReflectionProbe*>{ &unimportant, &large, &small, nullptr, &important }), probes)
        << "a missing probe counts as importance 1 without extents";
}

// The default reflection is sent as a probe whose box is infinite, which a shader can recognise by
// the minimum. It must also reach pixels without an object, so it is a full-screen quad that
// passes at any depth.
TEST_F(DeferredReflectionsTest, WithoutProbesOnlyTheDefaultReflectionCoversTheScreen)
{
    Camera& camera = TargetCamera();
    RunDeferred(camera);
    const std::vector<RecordedDraw> draws = ReflectionDraws();
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ("quad", draws[0].what);
    EXPECT_EQ(8, draws[0].depthFunc) << "depth always: background too";
    EXPECT_EQ(-std::numeric_limits<float>::infinity(), draws[0].probeBoxMin.x);
}

// The decode values at the draw are compared twice, with fixed numbers and with the manager's own
// calculation, so neither a wrong formula nor a loop that passes on other values goes unnoticed.
TEST_F(DeferredReflectionsTest, TheDefaultReflectionDecodesItsTextureWithTheDefaultIntensity)
{
    Texture* encoded = NewObject<Texture>(89);
    // Usage mode 2 marks the texture as encoded, so its decode values differ from those of the
    // plain case.
    encoded->SetUsageModeNoDirtyNoApply((TextureUsageMode)2);
    const struct
    {
        const char* what;
        Texture* texture;
        float intensity;
        Vector4f decode;
    } cases[] = {
        { "no default texture: the black cube", nullptr, 1.0f, Vector4f(1.0f, 0.01f, 0.0f, 0.0f) },
        { "an encoded texture at half intensity", encoded, 0.5f, Vector4f(2.5f, 1.0f, 0.0f, 0.0f) },
    };
    Camera& camera = TargetCamera();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        GetReflectionProbes()->SetDefaultTexture(PPtr<Texture>(c.texture), c.intensity);
        // Calls and draws go together, since ReflectionDraws matches them by position.
        GetRenderStandInCalls().clear();
        m_Device.draws.clear();
        RunDeferred(camera);
        const std::vector<RecordedDraw> draws = ReflectionDraws();
        ASSERT_EQ(1u, draws.size());
        EXPECT_EQ(c.decode, draws[0].probeHDR);
        EXPECT_EQ(GetReflectionProbes()->CalculateHDRDecodeValuesForDefaultTexture(), draws[0].probeHDR);
    }
    // Takes this test's texture out of the manager again and restores the intensity of 1.
    GetReflectionProbes()->SetDefaultTexture(PPtr<Texture>(), 1.0f);
}

// draws[0] is the default reflection and draws[1] the probe. The box goes to the shader as centre
// plus and minus extents, 10 - 1 = 9 to 10 + 1 = 11 in z, and the blend distance travels in
// another constant.
TEST_F(DeferredReflectionsTest, ProbesDrawTheirBoxesWithTheBlendDistanceApart)
{
    AddProbe(Vector3f(0, 0, 10), Vector3f(1, 1, 1), 1, 0.0f); // ahead of the camera, which looks along +z
    Camera& camera = TargetCamera();
    RunDeferred(camera);
    const std::vector<RecordedDraw> draws = ReflectionDraws();
    ASSERT_EQ(2u, draws.size());
    const RecordedDraw& box = draws[1];
    EXPECT_EQ("mesh", box.what);
    EXPECT_FLOAT_EQ(0.001f, box.probeBlend.w) << "a blend distance of 0 reaches the shader as 0.001";
    EXPECT_EQ(Vector4f(-1, -1, 9, 1), box.probeBoxMin) << "the box handed on is not grown";
    EXPECT_EQ(Vector4f(1, 1, 11, 1), box.probeBoxMax);
    // 144 is 128 + 16: an object is there and the volume marking has set its bit.
    EXPECT_EQ(144, box.stencilRef) << "marked: shades and clears the mark";
    EXPECT_EQ(0x90, box.stencil.readMask);
}

// A box of extents 2 around the camera crosses the near plane alone and is drawn by its back faces
// without a marking, so the reference is 128 with no mark bit. Extents of 2000 reach past the far
// plane too and need the quad.
TEST_F(DeferredReflectionsTest, ProbesAroundTheCameraUseBackFacesOrAQuad)
{
    Camera& camera = TargetCamera();
    AddProbe(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    RunDeferred(camera);
    std::vector<RecordedDraw> draws = ReflectionDraws();
    ASSERT_EQ(2u, draws.size());
    EXPECT_EQ("mesh", draws[1].what);
    EXPECT_EQ(kCullFront, draws[1].cull);
    EXPECT_EQ(5, draws[1].depthFunc) << "depth greater";
    EXPECT_EQ(128, draws[1].stencilRef);
    EXPECT_EQ(0x80, draws[1].stencil.readMask);

    // Taken out so that the second run draws the default and the large probe alone; otherwise
    // there would be three draws.
    GetReflectionProbes()->RemoveProbe(m_Probes.back());
    AddProbe(Vector3f(0, 0, 0), Vector3f(2000, 2000, 2000));
    GetRenderStandInCalls().clear();
    m_Device.draws.clear();
    RunDeferred(camera);
    draws = ReflectionDraws();
    ASSERT_EQ(2u, draws.size());
    EXPECT_EQ("quad", draws[1].what) << "crossing both planes";
}

// Pass 0 fills the reflection buffer and pass 1 adds it to the light buffer after event 22. The
// test counts draws between events 22 and 6, first with a shader that lacks pass 1 and then with
// one that has it. No lights are added, so no other draw is expected there.
TEST_F(DeferredReflectionsTest, AOnePassReflectionShaderDrawsTheBufferButNeverAddsIt)
{
    m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kDeferredReflections).m_Shader = MakeShader(
        "Shader \"Hidden/Test-OnePassReflections\" {\nSubShader { Pass {" + MaterialTests::Programs() + "} }\n}\n");
    Camera& camera = TargetCamera();
    RunDeferred(camera);
    EXPECT_EQ(1u, ReflectionDraws().size());
    const int afterReflections = FindCall("ExecuteCommandBuffers 22");
    const int lighting = FindCall("ExecuteCommandBuffers 6");
    int drawsBetween = 0;
    // The comparison adds 1 for a line starting with "Draw " and 0 for any other.
    for (int i = afterReflections; i < lighting; ++i)
        drawsBetween += GetRenderStandInCalls()[(size_t)i].compare(0, 5, "Draw ") == 0;
    EXPECT_EQ(0, drawsBetween) << "nothing is added to the light buffer";

    m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kDeferredReflections).m_Shader =
        MakeShader(TwoPassShader("Hidden/Test-DeferredReflections2"));
    // The material from the first run is cached, so a new shader in the settings takes effect only
    // after this reset.
    DeferredPrivate::ResetMaterials();
    GetRenderStandInCalls().clear();
    RunDeferred(camera);
    drawsBetween = 0;
    for (int i = FindCall("ExecuteCommandBuffers 22"); i < FindCall("ExecuteCommandBuffers 6"); ++i)
        drawsBetween += GetRenderStandInCalls()[(size_t)i].compare(0, 5, "Draw ") == 0;
    EXPECT_EQ(1, drawsBetween) << "two passes: the buffer is added with pass 1";
}
}
