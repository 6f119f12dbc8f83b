/*
 * Drives the legacy OpenGL device and compares what GL itself reports, or the pixels it drew, with
 * what the device was told. The fixture looks up GL query functions through the context layer
 * after its base has made the device, so a check does not depend on the device's own record of its
 * state. State tests set a state object and query GL; drawing tests clear or draw into an 8 by 8
 * viewport and read it back. The statistics test looks at the device's counters instead.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <vector>

#include "Platform/CGL/CGL.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/ApiDeviceFactories.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/LegacyGLDeviceFixture.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"

// The legacy device on Mesa's software rasteriser in a compatibility context:
// what it tells GL is read back through the context layer, with the enumerants
// spelled out.
namespace
{
constexpr unsigned kQueryDepthTest = 0x0B71, kQueryCullFace = 0x0B44, kQueryCullFaceMode = 0x0B45;
constexpr unsigned kQueryColorWriteMask = 0x0C23, kQueryNormalize = 0x0BA1, kQueryBlend = 0x0BE2;
constexpr unsigned kQueryFrontFace = 0x0B46, kQueryPolygonOffsetFill = 0x8037;

// Clears the whole object, padding included, so two descriptions filled in the same way are equal
// byte for byte. T has to be a plain struct for memset to be valid on it.
template<class T>
T ZeroedDescriptionDeviceGLTest()
{
    T state;
    std::memset(&state, 0, sizeof(state));
    return state;
}

// Adds raw GL access and small read-back helpers to the legacy device fixture. The helpers call
// through the function pointers without checking them, so they rely on SetUp having finished.
class GfxDeviceGLTest : public LegacyGLDeviceFixture
{
protected:
    void SetUp() override
    {
        LegacyGLDeviceFixture::SetUp();
        // Without a device there is no context to look functions up in, so the pointers stay null.
        if (m_Device == nullptr)
            return;
        m_GetIntegerv = reinterpret_cast<void (*)(unsigned, int*)>(CGLGetProcAddress("glGetIntegerv"));
        m_IsEnabled = reinterpret_cast<unsigned char (*)(unsigned)>(CGLGetProcAddress("glIsEnabled"));
        m_Disable = reinterpret_cast<void (*)(unsigned)>(CGLGetProcAddress("glDisable"));
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null
        // function pointer.
        ASSERT_TRUE(m_GetIntegerv && m_IsEnabled && m_Disable);
        // The same 8 by 8 area that Pixels reads back.
        m_Device->SetViewport(RectT<int>(0, 0, 8, 8));
    }
    int Integer(unsigned name, int index = 0)
    {
        // glGetIntegerv writes as many values as the state has: one for the front face, four for
        // the colour write mask. Four slots keep the mask query inside the array, and index, from
        // 0 to 3, picks the component.
        int values[4] = {};
        m_GetIntegerv(name, values);
        return values[index];
    }
    bool Enabled(unsigned capability) { return m_IsEnabled(capability) != 0; }
    std::vector<uint8_t> Pixels()
    {
        // Four bytes for each pixel, 256 in all. The capture is checked with EXPECT because
        // gtest's ASSERT macros cannot be used in a function that returns a value.
        std::vector<uint8_t> pixels(8 * 8 * 4);
        EXPECT_TRUE(m_Device->CaptureScreenshot(0, 0, 8, 8, pixels.data()));
        return pixels;
    }
    // Fields other than these three stay zero, so calls with equal arguments describe equal
    // states. The result comes from the device, and the tests do not free it.
    static const DeviceRasterState* Raster(GfxDeviceGL& device, CullMode cull, int bias, float slope)
    {
        GfxRasterState state = ZeroedDescriptionDeviceGLTest<GfxRasterState>();
        state.cullMode = cull;
        state.depthBias = bias;
        state.slopeScaledDepthBias = slope;
        return device.CreateRasterState(state);
    }

    void (*m_GetIntegerv)(unsigned, int*) = nullptr;
    unsigned char (*m_IsEnabled)(unsigned) = nullptr;
    void (*m_Disable)(unsigned) = nullptr;
};
} // namespace

TEST_F(GfxDeviceGLTest, CreatedOverACompatibilityContextWithItsCaps)
{
    EXPECT_EQ(kGfxRendererOpenGL, m_Device->GetRenderer());
    EXPECT_EQ(kGfxLevelLegacy, m_Device->GetDeviceLevel());
    EXPECT_TRUE(m_Device->IsThreadable());
    EXPECT_EQ(2, (int)m_Device->GetFramebufferDepthFormat());
    EXPECT_EQ(-1, m_Device->GetMaxBufferedFrames());
    EXPECT_EQ(0, (int)m_Device->GetDefaultRTFormat());
    EXPECT_EQ(2, (int)m_Device->GetDefaultHDRRTFormat());
    EXPECT_TRUE(m_Device->IsValidState());
    EXPECT_EQ(0, (int)m_Device->GetPresentMode());
    // The caps were filled from this context, and the state was set up on it.
    EXPECT_GE(GetGraphicsCaps().glVersion, 21);
    // GL starts with normalising off and with counter-clockwise front faces, so this value and the
    // next one show that the device has set its own state.
    EXPECT_TRUE(Enabled(kQueryNormalize));
    EXPECT_EQ(0x0900, Integer(kQueryFrontFace)); // GL_CW: no backface flip
}

TEST_F(GfxDeviceGLTest, ClearReadsBackItsColourAndForcesTheFullMask)
{
    GfxBlendState noColor = ZeroedDescriptionDeviceGLTest<GfxBlendState>();
    // The write mask stays zero from the helper, which turns all colour channels off. Source
    // factors of 1 with the rest zero are expected to leave blending disabled.
    noColor.srcBlend = noColor.srcBlendAlpha = 1;
    const DeviceBlendState* maskOff = m_Device->CreateBlendState(noColor);
    // An equal description gives back the same object, so states can be compared by pointer.
    EXPECT_EQ(maskOff, m_Device->CreateBlendState(noColor));
    m_Device->SetBlendState(maskOff);
    EXPECT_EQ(0, Integer(kQueryColorWriteMask));
    EXPECT_FALSE(Enabled(kQueryBlend));

    // GL applies the colour mask to clears too. With the mask still off this clear would leave the
    // colour untouched, so the device has to open the mask first.
    m_Device->Clear(1 | 2 | 4, ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    const std::vector<uint8_t> pixels = Pixels();
    // Steps one pixel at a time and checks red, green and blue; alpha is not compared.
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        ASSERT_EQ(255, pixels[i]) << i;
        ASSERT_EQ(0, pixels[i + 1]) << i;
        ASSERT_EQ(255, pixels[i + 2]) << i;
    }
    EXPECT_EQ(1, Integer(kQueryColorWriteMask, 0));
    // The clear dropped the current blend state: the same pointer applies again.
    m_Device->SetBlendState(maskOff);
    EXPECT_EQ(0, Integer(kQueryColorWriteMask));
}

TEST_F(GfxDeviceGLTest, TriangleDrawnThroughTheDeviceMatrices)
{
    m_Device->Clear(1, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    Matrix4x4f projection;
    // One unit is one pixel: x and y from 0 to 8 map onto the 8 by 8 viewport.
    projection.SetOrtho(0.0f, 8.0f, 0.0f, 8.0f, -1.0f, 1.0f);
    m_Device->SetProjectionMatrix(projection);
    m_Device->SetViewMatrix(Matrix4x4f());
    Matrix4x4f world;
    world.SetIdentity();
    world.Get(0, 3) = 4.0f; // the triangle covers the right half only
    m_Device->SetWorldMatrix(world);

    // The client array is the test's own: this draw covers the draw call and its matrices.
    const float vertices[] = {0.0f, 0.0f, 0.0f, 4.0f, 0.0f, 0.0f, 4.0f, 8.0f, 0.0f, 0.0f, 8.0f, 0.0f};
    auto vertexPointer = reinterpret_cast<void (*)(int, unsigned, int, const void*)>(dlsym(RTLD_DEFAULT, "glVertexPointer"));
    auto enableClientState = reinterpret_cast<void (*)(unsigned)>(dlsym(RTLD_DEFAULT, "glEnableClientState"));
    auto disableClientState = reinterpret_cast<void (*)(unsigned)>(dlsym(RTLD_DEFAULT, "glDisableClientState"));
    auto color = reinterpret_cast<void (*)(float, float, float, float)>(dlsym(RTLD_DEFAULT, "glColor4f"));
    ASSERT_TRUE(vertexPointer && enableClientState && disableClientState && color);
    color(0.0f, 1.0f, 0.0f, 1.0f);
    enableClientState(0x8074); // GL_VERTEX_ARRAY
    // Stride 0 means tightly packed positions. GL keeps the pointer and reads the array at draw
    // time, so vertices has to live until the draw is done.
    vertexPointer(3, 0x1406, 0, vertices);
    DrawBuffersRange range = {};
    range.topology = kPrimitiveQuads;
    range.vertexCount = 4;
    ChannelAssigns channels;
    m_Device->DrawBuffers(nullptr, nullptr, 0, &range, 1, nullptr, channels);
    // GL still holds the address of the local array, so the array is switched off before it goes
    // out of scope.
    disableClientState(0x8074);

    const std::vector<uint8_t> pixels = Pixels();
    // Looks at the green byte of each pixel. The quad spans x 0 to 4 and the world matrix moves it
    // by 4, so columns 4 to 7 are green and 0 to 3 keep the black clear. For x = 4, y = 0 the byte
    // index is 4 * 4 + 1 = 17.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(x >= 4 ? 255 : 0, pixels[(y * 8 + x) * 4 + 1]) << x << "," << y;
    EXPECT_EQ(4.0f, m_Device->GetWorldViewMatrix().Get(0, 3));
}

// Draws four equal ranges in one DrawBuffers call: the draw, primitive and vertex counters add up
// over the ranges, while the batch counter goes up once for the call.
TEST_F(GfxDeviceGLTest, DrawStatisticsCountEveryRangeAndOneBatch)
{
    struct Case
    {
        GfxPrimitiveType topology;
        uint32_t vertexCount;
        uint32_t primitivesPerRange;
    };
    // Twelve vertices make 12 / 4 = 3 quads, 12 / 3 = 4 triangles, 12 - 2 = 10 strip triangles, 6
    // lines, 11 strip segments or 12 points. The strip case therefore expects 4 draws, 40
    // primitives, 48 vertices and 1 batch.
    const Case cases[] = {
        {kPrimitiveQuads, 12, 3},   {kPrimitiveTriangles, 12, 4}, {kPrimitiveTriangleStrip, 12, 10},
        {kPrimitiveLines, 12, 6},   {kPrimitiveLineStrip, 12, 11}, {kPrimitivePoints, 12, 12},
    };
    ChannelAssigns channels;
    for (const Case& c : cases)
    {
        // The counters add up, so each topology starts from zero.
        m_Device->ResetFrameStats();
        m_Device->BeginFrameStats();
        DrawBuffersRange ranges[4] = {};
        for (DrawBuffersRange& range : ranges)
        {
            range.topology = c.topology;
            range.vertexCount = c.vertexCount;
        }
        m_Device->DrawBuffers(nullptr, nullptr, 0, ranges, 4, nullptr, channels);
        const GfxDeviceStats::DrawStats& stats = m_Device->GetFrameStats().GetDrawStats();
        EXPECT_EQ(4u, stats.leading[0]) << c.topology;
        EXPECT_EQ(4 * c.primitivesPerRange, stats.leading[1]) << c.topology;
        EXPECT_EQ(4 * c.primitivesPerRange, stats.leading[2]) << c.topology;
        EXPECT_EQ(4 * c.vertexCount, stats.leading[3]) << c.topology;
        EXPECT_EQ(1u, stats.leading[4]) << c.topology;
        m_Device->EndFrameStats();
    }
}

TEST_F(GfxDeviceGLTest, InvalidationReappliesStateAndCullingFollowsTheForcedMode)
{
    const DeviceDepthState* depth = m_Device->CreateDepthState(GfxDepthState{true, 4});
    m_Device->SetDepthState(depth);
    ASSERT_TRUE(Enabled(kQueryDepthTest));
    // Changes GL behind the device's back. From here on, the depth test coming back on proves that
    // the device really issued the call.
    m_Disable(kQueryDepthTest);
    m_Device->SetDepthState(depth);
    EXPECT_FALSE(Enabled(kQueryDepthTest)); // redundant: nothing issued
    // Makes the device forget what it believes is set, so the same pointer is no longer skipped as
    // redundant.
    m_Device->InvalidateState();
    m_Device->SetDepthState(depth);
    EXPECT_TRUE(Enabled(kQueryDepthTest));

    // Forcing back culling on a cull-off state, then letting the state decide again.
    m_Device->SetRasterState(Raster(*m_Device, kCullOff, 0, 0.0f));
    EXPECT_FALSE(Enabled(kQueryCullFace));
    m_Device->SetForceCullMode(kCullBack);
    EXPECT_TRUE(Enabled(kQueryCullFace));
    EXPECT_EQ(0x0405, Integer(kQueryCullFaceMode)); // GL_BACK
    // kCullUnknown lifts the force, and the cull-off state set earlier decides again without being
    // set anew.
    m_Device->SetForceCullMode(kCullUnknown);
    EXPECT_FALSE(Enabled(kQueryCullFace));

    // Bias (0, 0) after a biased state switches polygon offset off.
    m_Device->SetRasterState(Raster(*m_Device, kCullOff, 2, 1.0f));
    EXPECT_TRUE(Enabled(kQueryPolygonOffsetFill));
    m_Device->SetRasterState(Raster(*m_Device, kCullOff, 0, 0.0f));
    EXPECT_FALSE(Enabled(kQueryPolygonOffsetFill));

    // A backface flip turns the front face around and re-applies culling.
    m_Device->SetRasterState(Raster(*m_Device, kCullFront, 0, 0.0f));
    m_Device->SetBackfaceMode(true);
    // The flip changes which winding counts as front, from GL_CW to GL_CCW; the culled side stays
    // GL_FRONT.
    EXPECT_EQ(0x0901, Integer(kQueryFrontFace)); // GL_CCW
    EXPECT_EQ(0x0404, Integer(kQueryCullFaceMode)); // GL_FRONT
    // The user flip combines with the first one: two flips cancel out and the winding is GL_CW
    // again.
    m_Device->SetUserBackfaceMode(true);
    EXPECT_EQ(0x0900, Integer(kQueryFrontFace));
}

TEST_F(GfxDeviceGLTest, ShaderStagesWithoutAProgram)
{
    for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
        EXPECT_FALSE(m_Device->IsShaderActive((ShaderType)stage)) << stage;
    m_Device->UnbindObjects();
    EXPECT_EQ(0u, m_Device->GetState().currentProgram);
    // Buffer 0 is a valid binding in GL, meaning no buffer, so the record uses ~0u, which differs
    // from it.
    EXPECT_EQ(~0u, m_Device->GetState().vertexInput.arrayBuffer);
}
