#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/ForwardShaderRenderLoop.h"
#include "Runtime/Rendering/ShadowMaps.h"
#include "Runtime/Rendering/Tests/CameraTestSupport.h"
#include "Runtime/Shaders/ShaderPassContext.h"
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
    void SetViewport(const RectT<int>& rect) override
    {
        MatrixKeepingGfxDevice::SetViewport(rect);
        viewports.push_back(rect);
    }
    std::vector<RectT<int> > viewports;
};

class ShadowMapDrawingTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        m_Recorder.MakeBackBuffers();
        SetGfxDevice(&m_Recorder);
        GetGraphicsCaps().maxRenderTextureSize = 8192;
        GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatDepth] = true;
        m_Light = ORVEL_NEW(SharedLightData, kMemVertexData)();
        m_Light->m_Type = kLightDirectional;
        m_Light->m_WorldMatrix.SetIdentity();
        m_Active.lightData = m_Light;
    }
    void TearDown() override
    {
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
        header->cascadeColumns = width / tile;
        header->cascadeRows = height / tile;
        for (int i = 0; i < count; ++i)
            header->cascades[i].enabled = true;
        return header;
    }

    ViewportRecordingDevice m_Recorder;
    SharedLightData* m_Light = nullptr;
    ActiveLight m_Active = {};
    CullResults m_Results;
    MinMaxAABB m_Receivers{ Vector3f(-1, -1, -1), Vector3f(1, 1, 1) };
};

bool SameRect(const RectT<int>& a, const RectT<int>& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
}

TEST_F(ShadowMapDrawingTest, CascadeViewportsPerLayout)
{
    struct Case
    {
        const char* what;
        int count, width, height, tile;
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

TEST_F(ShadowMapDrawingTest, AMapThatCannotBeMadeIsNotDrawn)
{
    GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatDepth] = false;
    ShadowMapJobHeader* header = DirectionalHeader(1, 256, 256, 256);
    LogCapture log;
    ShaderPassContext context;
    EXPECT_EQ(nullptr, RenderShadowMaps(header, context));
    EXPECT_EQ(nullptr, header->shadowMap) << "the header is not rendered";
    EXPECT_TRUE(m_Recorder.viewports.empty());
    EXPECT_EQ(0, m_Recorder.CountCalls("Clear"));
    EXPECT_GE(log.Count("RenderTexture.Create failed"), 1);
    header->Release();
}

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
