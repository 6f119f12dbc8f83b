/*
 * Runs RenderShadowMaps on a recording device and checks the viewports, clears, draws and device
 * calls it leaves behind. The first fixture fills in a ShadowMapJobHeader by hand, which is enough
 * for cascade layouts, failed map creation and map reuse. The second derives from it and feeds
 * real renderers, materials and a light through PrepareShadowMaps, so that caster parts, cube
 * faces and shared pass set-up come from the same path that produces the header. In the drawing
 * tests the steps run in one order: set the device capabilities and light, build the header, reset
 * the recorder where calls are counted, draw, then give the map back to the pool and release the
 * header. Two small tests cover the caster statistics and the fade comparison without drawing.
 */
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/ForwardShaderRenderLoop.h"
#include "Runtime/Rendering/ShadowMaps.h"
#include "Runtime/Rendering/Tests/CameraTestSupport.h"
#include "Runtime/Rendering/Tests/OwnedShaders.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

// Drawing a prepared shadow map on a recording device: the views drawn per
// cascade layout, the clears and what is released afterwards.

namespace
{
/// Keeps every viewport it is given, in order.
class ViewportRecordingDevice : public MatrixKeepingGfxDevice
{
public:
    // Forwards to the base class before recording, so the matrix-keeping device still sees the
    // change as it would without the recorder.
    void SetViewport(const RectT<int>& rect) override
    {
        MatrixKeepingGfxDevice::SetViewport(rect);
        viewports.push_back(rect);
    }
    std::vector<RectT<int> > viewports;
};

// Makes the recorder the current device and supplies one light, one set of cull results and
// receiver bounds for headers built by hand. Those are members because the header is given
// pointers to them and is used after the helper returns.
class ShadowMapDrawingTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // The recorder needs back buffers of its own before it becomes the current device.
        m_Recorder.MakeBackBuffers();
        SetGfxDevice(&m_Recorder);
        GetGraphicsCaps().maxRenderTextureSize = 8192;
        // The maps here use the depth format, so creation depends on this flag; one test below
        // turns it off to make creation fail.
        GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatDepth] = true;
        // The fixture holds the reference from this allocation and gives it up in TearDown.
        m_Light = ORVEL_NEW(SharedLightData, kMemVertexData)();
        m_Light->m_Type = kLightDirectional;
        m_Light->m_WorldMatrix.SetIdentity();
        m_Active.lightData = m_Light;
    }
    void TearDown() override
    {
        // The pool is emptied while the recorder is still current, because its textures were made
        // on that device. The recorder is a member and dies with the fixture, so the base
        // fixture's device has to be current again before then.
        GetRenderBufferManager().Cleanup();
        SetGfxDevice(&device);
        m_Light->Release();
        CameraTest::TearDown();
    }

    /// A directional header with count cascades on a width x height map in tiles of tile x tile.
    ShadowMapJobHeader* DirectionalHeader(int count, int width, int height, int tile)
    {
        ShadowMapJobHeader* header =
            ORVEL_NEW_ALIGNED(ShadowMapJobHeader, kMemTempJobAlloc, 16)(&m_Results, &m_Active, &m_Receivers);
        header->lightType = kLightDirectional;
        header->format = kRTFormatDepth;
        header->width = width;
        header->height = height;
        header->cascadeCount = count;
        header->cascadeWidth = header->cascadeHeight = tile;
        // Whole tiles per row and column: a 2048 x 1024 map in tiles of 1024 gives 2 columns and 1
        // row. The sizes passed in must be multiples of the tile, or the remainder is dropped.
        header->cascadeColumns = width / tile;
        header->cascadeRows = height / tile;
        // Only the first count cascades are switched on; a test may switch one off again before
        // drawing.
        for (int i = 0; i < count; ++i)
            header->cascades[i].enabled = true;
        return header;
    }

    ViewportRecordingDevice m_Recorder;
    SharedLightData* m_Light = nullptr;
    // Value-initialised, so its pointers are null until SetUp or Prepare sets them.
    ActiveLight m_Active = {};
    CullResults m_Results;
    MinMaxAABB m_Receivers{ Vector3f(-1, -1, -1), Vector3f(1, 1, 1) };
};

bool SameRect(const RectT<int>& a, const RectT<int>& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
}

// Tiles are filled row by row. With four cascades in a 2 x 2 grid, cascade 2 sits at (0, 1024), so
// disabling it leaves cascades 0, 1 and 3, and the last expected viewport is (1024, 1024). A
// single cascade is inset by one pixel on each side instead: 256 - 2 = 254.
TEST_F(ShadowMapDrawingTest, CascadeViewportsPerLayout)
{
    struct Case
    {
        const char* what;
        int count, width, height, tile;
        // Index of the cascade to switch off, or -1 to keep them all.
        int disabled;
        std::vector<RectT<int> > viewports;
    } cases[] = {
        { "one cascade keeps a one-pixel frame", 1, 256, 256, 256, -1, { RectT<int>(1, 1, 254, 254) } },
        { "two cascades use whole square tiles", 2, 2048, 1024, 1024, -1,
          { RectT<int>(0, 0, 1024, 1024), RectT<int>(1024, 0, 1024, 1024) } },
        { "a disabled cascade's tile is not drawn", 4, 2048, 2048, 1024, 2,
          { RectT<int>(0, 0, 1024, 1024), RectT<int>(1024, 0, 1024, 1024), RectT<int>(1024, 1024, 1024, 1024) } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ShadowMapJobHeader* header = DirectionalHeader(c.count, c.width, c.height, c.tile);
        if (c.disabled >= 0)
            header->cascades[c.disabled].enabled = false;
        // The recorder is shared by all cases, so both logs are emptied before each draw;
        // otherwise the counts below would add up over the loop.
        m_Recorder.viewports.clear();
        m_Recorder.calls.clear();
        ShaderPassContext context;
        RenderTexture* map = RenderShadowMaps(header, context);
        ASSERT_NE(nullptr, map);
        EXPECT_EQ(c.width, map->GetWidth());
        EXPECT_EQ(c.height, map->GetHeight());
        EXPECT_EQ(map, header->shadowMap);
        // Activating the map covers it whole; then one viewport per drawn cascade.
        std::vector<RectT<int> > expected(1, RectT<int>(0, 0, c.width, c.height));
        expected.insert(expected.end(), c.viewports.begin(), c.viewports.end());
        // Asserted, not just expected, because the loop indexes both vectors by the same i.
        ASSERT_EQ(expected.size(), m_Recorder.viewports.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_TRUE(SameRect(expected[i], m_Recorder.viewports[i]))
                << i << ": " << m_Recorder.viewports[i].x << ", " << m_Recorder.viewports[i].y << ", "
                << m_Recorder.viewports[i].width << ", " << m_Recorder.viewports[i].height;
        EXPECT_EQ(1, m_Recorder.CountCalls("Clear")) << "the whole map is cleared once, even without casters";
        EXPECT_EQ(m_Recorder.CountCalls("SetWireframe"), 2) << "wireframe off while drawing, then restored";
        GetRenderBufferManager().ReleaseTempBuffer(map);
        header->Release();
    }
}

// With the depth format unsupported the pool cannot supply a map, and the draw has to stop before
// it touches a viewport or a clear. There is no map to give back here, only the header.
TEST_F(ShadowMapDrawingTest, AMapThatCannotBeMadeIsNotDrawn)
{
    GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatDepth] = false;
    ShadowMapJobHeader* header = DirectionalHeader(1, 256, 256, 256);
    // Must exist before the draw, since the failure is logged during it.
    LogCapture log;
    ShaderPassContext context;
    EXPECT_EQ(nullptr, RenderShadowMaps(header, context));
    EXPECT_EQ(nullptr, header->shadowMap) << "the header is not rendered";
    EXPECT_TRUE(m_Recorder.viewports.empty());
    EXPECT_EQ(0, m_Recorder.CountCalls("Clear"));
    EXPECT_EQ(1, log.Count("RenderTexture.Create failed")) << "reported once: the pool's attempt is not repeated";
    header->Release();
}

// The pool keeps the texture object even after its surfaces are gone, so a reused map may need
// creating again before it can be drawn to.
TEST_F(ShadowMapDrawingTest, APooledMapThatLostItsSurfacesIsMadeAgain)
{
    ShadowMapJobHeader* header = DirectionalHeader(1, 256, 256, 256);
    ShaderPassContext context;
    RenderTexture* map = RenderShadowMaps(header, context);
    ASSERT_NE(nullptr, map);
    // Returned to the pool first, so the later release of its surfaces happens to an idle pooled
    // texture. The pointer stays usable because the pool still holds the object.
    GetRenderBufferManager().ReleaseTempBuffer(map);
    header->Release();
    map->Release(); // as when the device drops its render targets
    ASSERT_FALSE(map->IsCreated());

    // Same size and format as before, so the pooled texture matches the request.
    header = DirectionalHeader(1, 256, 256, 256);
    LogCapture log;
    EXPECT_EQ(map, RenderShadowMaps(header, context)) << "the pool hands the same texture out again";
    EXPECT_TRUE(map->IsCreated());
    EXPECT_EQ(0, log.Count("RenderTexture.Create failed"));
    GetRenderBufferManager().ReleaseTempBuffer(map);
    header->Release();
}

// Counting is active only between BeginFrameStats and EndClientFrameStats: the first 5 are
// ignored, then 5 + 2 = 7 is kept until the reset.
TEST_F(ShadowMapDrawingTest, CastersDrawnCountInTheFrameStatistics)
{
    GfxDeviceStats& stats = m_Recorder.GetFrameStats();
    stats.ResetFrame();
    stats.AddShadowCasters(5);
    EXPECT_EQ(0u, stats.GetShadowCasters()) << "outside a frame nothing is counted";
    stats.BeginFrameStats();
    stats.AddShadowCasters(5);
    stats.AddShadowCasters(2);
    EXPECT_EQ(7u, stats.GetShadowCasters());
    stats.EndClientFrameStats();
    stats.ResetFrame();
    EXPECT_EQ(0u, stats.GetShadowCasters()) << "a new frame starts from zero";
}

// Expected classes are sixteenths rounded down, with zero kept apart from positive fades. 0.5 and
// 0.55 give 8 and 8.8, both class 8, while 0.6 gives 9.6, class 9. -0.5 and -0.51 give -8 and
// -8.16, which round down to -8 and -9. 0 and 0.01 both round to 0 and differ only by sign class.
TEST(ShadowCasterFade, PassSetUpIsSharedWithinOneFadeClass)
{
    struct Case
    {
        float a, b;
        bool shared;
    } cases[] = {
        { 0.5f, 0.55f, true }, { 0.5f, 0.6f, false }, { 0.0f, 0.01f, false },
        { 0.0f, 0.0f, true },  { -0.5f, -0.5f, true }, { -0.5f, -0.51f, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.shared, LODFadesEqual(c.a, c.b)) << c.a << " and " << c.b;
}

namespace
{
/// A renderer drawing its material slots, counting its draws per slot.
class ShadowSlotsRenderer : public BaseRenderer
{
public:
    ShadowSlotsRenderer() : BaseRenderer(kRendererMesh)
    {
        m_CastShadows = 1;
        m_TransformDirty = false;
        m_BoundsDirty = false;
    }
    // Records the slot instead of drawing, so a test can see both which slot was drawn and how
    // often.
    void Render(int subset, const ChannelAssigns&) override { draws.push_back(subset); }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return (int)materials.size(); }
    // The index must be below GetMaterialCount(); a renderer with no materials has no slot to ask
    // for.
    PPtr<Orvel::Material> GetMaterial(int index) const override { return PPtr<Orvel::Material>(materials[index]); }
    // Empty so that the matrix and bounds Prepare writes into m_TransformInfo by hand stay as they
    // are.
    void UpdateTransformInfo() override {}
    std::vector<Orvel::Material*> materials;
    std::vector<int> draws;
};

// Pasted into each pass of both test shaders, so the passes differ only in their tags.
const char* const kSlotPrograms = " Program \"vp\" { SubProgram { \"v\" } } Program \"fp\" { SubProgram { \"f\" } } ";

// Adds what PrepareShadowMaps needs to build caster lists: a job queue, shaders with and without a
// caster pass, a spot light, and scene nodes for the test's renderers.
class ShadowCasterPartsTest : public ShadowMapDrawingTest, protected OwnedShaders
{
protected:
    void SetUp() override
    {
        // Runs first because it creates m_Light and installs the recorder, both of which are used
        // below.
        ShadowMapDrawingTest::SetUp();
        // The casters are nodes of the test's own, not of the renderer scene:
        // the scene's visibility callback (registered once another test made
        // the scene) must not mark its own renderers by their indices.
        m_AfterCulling = GlobalCallbacks::Get().afterCullingOutputReady;
        GlobalCallbacks::Get().afterCullingOutputReady.Clear();
        ShaderTests::EnsureShaderSystem();
        m_Factory.Install();
        GetGraphicsCaps().videoMemoryMB = 512.0f;
        GetGraphicsCaps().hasNativeShadowMap = false;
        // The caster pass is the second one, after an untagged pass; the plain shader has the
        // untagged pass alone and therefore yields no caster part.
        m_Caster = MakeShader(std::string("Shader \"Test/Caster\" {\nSubShader { Pass {") + kSlotPrograms +
                              "}\nPass { Tags { \"LightMode\"=\"ShadowCaster\" }" + kSlotPrograms + "} }\n}\n");
        m_Plain = MakeShader(std::string("Shader \"Test/Plain\" {\nSubShader { Pass {") + kSlotPrograms + "} }\n}\n");
        m_Light->m_Type = kLightSpot;
        m_Light->m_Range = 20.0f;
        // A cotangent of 1 is a half angle of 45 degrees. From height 5 down to the casters'
        // centres at 0.5 is 4.5, so the cone reaches 4.5 to each side there.
        m_Light->m_CotanHalfSpotAngle = 1.0f;
        m_Light->m_Shadows.m_Type = kShadowHard;
        m_Light->m_Shadows.m_Resolution = 1;
        // At (0, 5, 5), shining down.
        m_Light->m_WorldMatrix.SetIdentity();
        // Turns the axes: local z becomes world (0, -1, 0) and local y becomes world (0, 0, 1),
        // while x stays, which is still a pure rotation. Column 3 then holds the position.
        m_Light->m_WorldMatrix.Get(1, 2) = -1.0f;
        m_Light->m_WorldMatrix.Get(2, 2) = 0.0f;
        m_Light->m_WorldMatrix.Get(1, 1) = 0.0f;
        m_Light->m_WorldMatrix.Get(2, 1) = 1.0f;
        m_Light->m_WorldMatrix.Get(1, 3) = 5.0f;
        m_Light->m_WorldMatrix.Get(2, 3) = 5.0f;
        // Computed after the last matrix write, or the two matrices would disagree.
        InvertMatrix4x4_Full(m_Light->m_WorldMatrix.GetPtr(), m_Light->m_WorldToLocalMatrix.GetPtr());
    }
    void TearDown() override
    {
        // Runs while the recorder is still current, because the base TearDown switches to another
        // device.
        Clear();
        ShadowMapDrawingTest::TearDown();
        GlobalCallbacks::Get().afterCullingOutputReady = m_AfterCulling;
    }
    /// The prepared header of the spot light whose caster list holds the given renderers, all below it.
    ShadowMapJobHeader* Prepare(Camera& camera, const std::vector<ShadowSlotsRenderer*>& renderers,
                                const std::vector<Vector3f>& centres = {})
    {
        // Sized once up front, so the node pointer handed to the cull parameters below stays
        // valid.
        m_Nodes.assign(renderers.size(), SceneNode());
        m_Bounds.clear();
        for (size_t i = 0; i < renderers.size(); ++i)
        {
            const Vector3f centre = i < centres.size() ? centres[i] : Vector3f((float)i * 1.5f, 0.5f, 5.0f);
            renderers[i]->m_TransformInfo.worldMatrix.SetTranslate(centre);
            renderers[i]->m_TransformInfo.worldAABB = AABB(centre, Vector3f(0.5f, 0.5f, 0.5f));
            m_Nodes[i].renderer = renderers[i];
            m_Bounds.push_back(renderers[i]->m_TransformInfo.worldAABB);
        }
        for (size_t i = 0; i < m_Nodes.size() && i < m_Fades.size(); ++i)
        {
            // A renderer of the lower of two cross-fading levels of group i: its fade is the group's.
            m_Nodes[i].lodGroupIndex = (uint16_t)i;
            m_Nodes[i].lodIndexMask = 1;
        }
        // Masks set by the test are kept only if there is one per fade. Otherwise each group gets
        // 3, the bits of levels 0 and 1, meaning both are showing.
        if (m_LODMasks.size() != m_Fades.size())
            m_LODMasks.assign(m_Fades.size(), 3);
        m_LOD.lodData = m_LODMasks.data();
        m_LOD.fadeData = m_Fades.data();
        m_Cull.reset(new CullResults());
        CullResults& results = *m_Cull;
        // Without fades the level data is left unset, so the renderers are treated as belonging to
        // no group.
        if (!m_Fades.empty())
            results.sceneCullParameters.lodDataArray = &m_LOD;
        results.sceneCullParameters.cullingMask = ~0u;
        results.sceneCullParameters.renderPath = 1;
        results.sceneCullParameters.renderers[kDynamicRenderers] = { m_Bounds.data(), m_Nodes.data(),
                                                                      (uint64_t)m_Nodes.size() };
        results.shadowCullData = ORVEL_NEW(ShadowCullData, kMemTempAlloc)();
        SetupShadowCullData(camera, Vector3f(0, 0, 0), ShaderReplaceData(), results.sceneCullParameters,
                            *results.shadowCullData);
        ShadowedLight& shadowed = AppendShadowedLight(results.shadowedLights);
        // Makes the index lists from the renderer arrays, so those must be filled in before and
        // the indices written after.
        CreateCullingOutput(results.sceneCullParameters.renderers, shadowed.visibleCasters);
        IndexList& list = shadowed.visibleCasters.visible[kDynamicRenderers];
        for (size_t i = 0; i < renderers.size(); ++i)
            list.indices[i] = (int)i;
        // No culling pass runs, so the count is set by hand to include each renderer.
        list.size = (int)renderers.size();
        m_Active.shadowedLight = &shadowed;
        m_Active.screenRect = RectT<float>(0, 0, 1, 1);
        ShadowMapJobHeader* header = PrepareShadowMaps(results, m_Active, m_Receivers);
        // Preparation may still be running in jobs; waiting here lets tests read the caster list
        // and matrices straight away.
        if (header != nullptr && !header->jobFence.IsEmpty())
            CompleteFenceInternal(header->jobFence);
        return header;
    }

    // Declared first, so it is destroyed after the other members of this class, including the cull
    // results that jobs may have used.
    ScopedJobQueue m_Jobs{ 2 };
    ShaderTests::ProgramFactory m_Factory;
    Shader* m_Caster = nullptr;
    Shader* m_Plain = nullptr;
    std::vector<SceneNode> m_Nodes;
    std::vector<AABB> m_Bounds;
    // One fade per renderer, where renderer i belongs to group i. Left empty, no level data is
    // used.
    std::vector<float> m_Fades;
    std::vector<uint8_t> m_LODMasks;
    LODDataEntry m_LOD;
    std::unique_ptr<CullResults> m_Cull;
    // The callback list as it was before SetUp emptied it, put back in TearDown for later tests.
    decltype(GlobalCallbacks::Get().afterCullingOutputReady) m_AfterCulling;
};
}

// Three nodes go in and one caster with one part comes out. The part keeps the slot's own index,
// 1, rather than its position among the parts, since that index is what Render receives.
TEST_F(ShadowCasterPartsTest, OnlySlotsWithACasterPassArePartsAndDrawn)
{
    Camera& camera = NewCamera();
    ShadowSlotsRenderer twoSlots;
    twoSlots.materials = { MakeMaterial(m_Plain), MakeMaterial(m_Caster) };
    ShadowSlotsRenderer noCaster;
    noCaster.materials = { MakeMaterial(m_Plain) };
    ShadowSlotsRenderer noSlots;
    ShadowMapJobHeader* header = Prepare(camera, { &twoSlots, &noCaster, &noSlots });
    ASSERT_NE(nullptr, header);
    ASSERT_EQ(1u, header->casters.size()) << "renderers without a drawable slot have no entry";
    ASSERT_EQ(1u, header->casterParts.size());
    EXPECT_EQ(1, header->casterParts[0].subsetIndex) << "the slot with the caster pass";
    EXPECT_EQ(m_Caster, header->casterParts[0].shader);
    // The part range is half-open: [0, 1) is the single part at index 0.
    EXPECT_EQ(0u, header->casters[0].partsBegin);
    EXPECT_EQ(1u, header->casters[0].partsEnd);

    ShaderPassContext context;
    RenderTexture* map = RenderShadowMaps(header, context);
    ASSERT_NE(nullptr, map);
    EXPECT_EQ(std::vector<int>{ 1 }, twoSlots.draws) << "the caster part, once";
    EXPECT_TRUE(noCaster.draws.empty());
    EXPECT_EQ(0u, header->nodes.GetNodeCount()) << "the drawing releases the nodes";
    GetRenderBufferManager().ReleaseTempBuffer(map);
    header->Release();
}

// A light with caster nodes but nothing drawable still gets a header and a map. The map must be
// cleared, since a pooled texture can hold an earlier shadow, and the matrices are exactly zero
// rather than left unset.
TEST_F(ShadowCasterPartsTest, NoCastersGiveZeroMatricesAndAClearedMap)
{
    Camera& camera = NewCamera();
    ShadowSlotsRenderer noCaster;
    noCaster.materials = { MakeMaterial(m_Plain) };
    ShadowMapJobHeader* header = Prepare(camera, { &noCaster });
    ASSERT_NE(nullptr, header) << "the light has caster nodes, none of them drawable";
    EXPECT_TRUE(header->casters.empty());
    for (int i = 0; i < 4; ++i)
        for (int e = 0; e < 16; ++e)
            EXPECT_EQ(0.0f, header->worldToShadow[i].GetPtr()[e]) << i << ", " << e;
    m_Recorder.calls.clear();
    ShaderPassContext context;
    RenderTexture* map = RenderShadowMaps(header, context);
    ASSERT_NE(nullptr, map) << "still drawn";
    EXPECT_EQ(1, m_Recorder.CountCalls("Clear")) << "cleared";
    EXPECT_TRUE(noCaster.draws.empty());
    GetRenderBufferManager().ReleaseTempBuffer(map);
    header->Release();
}

// Relative to the light, the first caster is at (0, -4.5, 0), well inside the downward face. The
// second is at (4.5, -4.5, 0), exactly on the 45 degree plane between two faces, so its box
// reaches into both. That makes three draws over six faces.
TEST_F(ShadowCasterPartsTest, PointLightFacesDrawTheCastersTheirSidePlanesTouch)
{
    GetGraphicsCaps().hasRenderToCubemap = true;
    GetGraphicsCaps().maxCubeMapSize = 1024;
    GetGraphicsCaps().supportsRenderTextureFormat[14] = true;
    // Changed before Prepare, which reads the type to choose a cube map.
    m_Light->m_Type = kLightPoint;
    Camera& camera = NewCamera();
    ShadowSlotsRenderer below;
    below.materials = { MakeMaterial(m_Caster) };
    ShadowSlotsRenderer diagonal;
    diagonal.materials = { MakeMaterial(m_Caster) };
    // The light is at (0, 5, 5): one caster straight below it, one on the edge between the faces
    // looking down and along +x.
    ShadowMapJobHeader* header =
        Prepare(camera, { &below, &diagonal }, { Vector3f(0, 0.5f, 5), Vector3f(4.5f, 0.5f, 5) });
    ASSERT_NE(nullptr, header);
    ASSERT_TRUE(header->cubeMap);
    ShaderPassContext context;
    m_Recorder.calls.clear();
    RenderTexture* map = RenderShadowMaps(header, context);
    ASSERT_NE(nullptr, map);
    EXPECT_EQ(6, m_Recorder.CountCalls("Clear")) << "every face is cleared";
    EXPECT_EQ(1u, below.draws.size()) << "only the face looking down";
    EXPECT_EQ(2u, diagonal.draws.size()) << "both faces whose side planes it touches";
    GetRenderBufferManager().ReleaseTempBuffer(map);
    header->Release();
}

TEST_F(ShadowCasterPartsTest, ConsecutiveCastersShareThePassSetUpWithinAFadeClass)
{
    Camera& camera = NewCamera();
    Orvel::Material* material = MakeMaterial(m_Caster);
    struct Case
    {
        const char* what;
        float fades[2];
        uint8_t masks[2];
        int setUps;
    } cases[] = {
        { "0.52 and 0.55: one sixteenth class", { 0.52f, 0.55f }, { 3, 3 }, 1 },
        { "0.55 and 0.6: two classes", { 0.55f, 0.6f }, { 3, 3 }, 2 },
        // A group showing one level gives its renderers fade 0; a cross-fade gives 0.01.
        { "0 and 0.01: two sign classes", { -1.0f, 0.01f }, { 1, 3 }, 2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ShadowSlotsRenderer a, b;
        a.materials = { material };
        b.materials = { material };
        m_Fades.assign(c.fades, c.fades + 2);
        // One mask per fade, so Prepare keeps these instead of filling in its default. The last
        // case needs mask 1, a single level, for its first group.
        m_LODMasks.assign(c.masks, c.masks + 2);
        // Side by side at one depth below the light: their keys are equal.
        ShadowMapJobHeader* header = Prepare(camera, { &a, &b }, { Vector3f(-1, 0.5f, 5), Vector3f(1, 0.5f, 5) });
        ASSERT_NE(nullptr, header);
        ASSERT_EQ(2u, header->casters.size());
        ShaderPassContext context;
        // Cleared after Prepare, so only the states made while drawing are counted.
        m_Recorder.calls.clear();
        RenderTexture* map = RenderShadowMaps(header, context);
        ASSERT_NE(nullptr, map);
        // Each pass application makes its device states on this device.
        EXPECT_EQ(c.setUps, m_Recorder.CountCalls("CreateBlendState"));
        EXPECT_EQ(1u, a.draws.size());
        EXPECT_EQ(1u, b.draws.size());
        GetRenderBufferManager().ReleaseTempBuffer(map);
        // Released inside the loop, before a and b go out of scope and before the next Prepare
        // replaces the cull results.
        header->Release();
    }
}
