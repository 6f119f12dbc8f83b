/*
 * Checks that the legacy GL state functions pass the right values to GL and keep their own record
 * in step with it. The fixture gives each test a fresh legacy-level context and an empty
 * RenderStateGL. A test turns descriptions into state objects through `m_Objects`, applies them
 * against `m_State`, and then compares GL's answers, or pixels read back, with the expected
 * numbers. GL state carries over between steps inside a test, so the order of the steps and of the
 * table rows matters.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Platform/CGL/CGL.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/opengl/GlewLoaderGL.h"
#include "Runtime/GfxDevice/opengl/RenderStateGL.h"
#include "Runtime/GfxDevice/opengl/TransformsGL.h"

// The state setters on Mesa's software rasteriser in a compatibility context;
// GL is queried through the context layer, with the enumerants spelled out.
namespace
{
constexpr unsigned kQueryDepthTest = 0x0B71, kQueryDepthWriteMask = 0x0B72, kQueryDepthFunc = 0x0B74;
constexpr unsigned kQueryBlend = 0x0BE2, kQueryBlendDstRGB = 0x80C8, kQueryBlendSrcRGB = 0x80C9;
constexpr unsigned kQueryBlendDstAlpha = 0x80CA, kQueryBlendSrcAlpha = 0x80CB;
constexpr unsigned kQueryBlendEquationRGB = 0x8009, kQueryBlendEquationAlpha = 0x883D;
constexpr unsigned kQueryCullFace = 0x0B44, kQueryCullFaceMode = 0x0B45, kQueryPolygonOffsetFill = 0x8037;
constexpr unsigned kQueryStencilTest = 0x0B90, kQueryStencilFunc = 0x0B92, kQueryStencilRef = 0x0B97;
constexpr unsigned kQueryFramebufferSRGB = 0x8DB9, kQueryPolygonOffsetLine = 0x2A02, kQueryPolygonMode = 0x0B40;
constexpr unsigned kQueryViewport = 0x0BA2, kQueryScissorBox = 0x0C10, kQueryScissorTest = 0x0C11;
constexpr unsigned kQueryStencilWriteMask = 0x0B98, kQueryStencilBackFunc = 0x8800, kQueryColorWriteMask = 0x0C23;

// memset clears padding bytes as well as fields, which ordinary initialisation need not do. Tests
// then set just the fields they care about. T has to be a plain struct for this to be valid.
template<class T>
T ZeroedDescriptionRenderStateTest()
{
    T state;
    std::memset(&state, 0, sizeof(state));
    return state;
}

// googletest builds a new fixture object for each test, so `m_State` starts out with no memory of
// the previous test's context, which TearDown has destroyed.
class RenderStateGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip returns from SetUp, but googletest still calls TearDown, which therefore has to
        // cope with a context that was never made.
        if (!CGLIsDisplayAvailable())
            GTEST_SKIP() << "no surfaceless EGL display";
        // A master context left by an earlier test may be a core-profile one, and a forced level makes
        // the next one core too.
        CleanupMasterContext();
        g_ForcedGLLevel = 0;
        g_RequestedGLLevel = kGfxLevelLegacy;
        GraphicsContextHandle master = GetMasterGraphicsContext();
        ASSERT_NE(nullptr, master);
        SetMainGraphicsContext(master);
        // The context must be current before the entry points are loaded and before any GL query
        // below is made.
        ASSERT_TRUE(ActivateGraphicsContext(master, true, 0));
        ASSERT_TRUE(LoadGLEntryPointsGL());
        m_GetIntegerv = reinterpret_cast<void (*)(unsigned, int*)>(CGLGetProcAddress("glGetIntegerv"));
        m_IsEnabled = reinterpret_cast<unsigned char (*)(unsigned)>(CGLGetProcAddress("glIsEnabled"));
        m_ReadPixels = reinterpret_cast<void (*)(int, int, int, int, unsigned, unsigned, void*)>(CGLGetProcAddress("glReadPixels"));
        ASSERT_TRUE(m_GetIntegerv && m_IsEnabled && m_ReadPixels);
        // Set by hand rather than detected, so the separate-alpha, subtract and min/max paths are
        // open in each test. A test that needs a missing feature changes a copy.
        m_Caps.hasSeparateAlphaBlend = true;
        m_Caps.hasBlendSub = true;
        m_Caps.hasBlendMinMax = true;
    }
    void TearDown() override
    {
        CleanupMasterContext();
        CGLSetCurrentContext(nullptr);
        // Clears the main handle as well, so that it does not go on naming the master context
        // cleaned up above.
        SetMainGraphicsContext(nullptr);
        g_RequestedGLLevel = kGfxLevelLegacy;
    }
    // Returns one component of a GL integer state. `index` must be 0 to 3.
    int Integer(unsigned name, int index = 0)
    {
        // glGetIntegerv writes as many values as the name has: four for the viewport, the scissor
        // box and the colour mask, two for the polygon mode. Four slots hold the largest answer
        // asked for here.
        int values[4] = {};
        m_GetIntegerv(name, values);
        return values[index];
    }
    bool Enabled(unsigned capability) { return m_IsEnabled(capability) != 0; }

    void (*m_GetIntegerv)(unsigned, int*) = nullptr;
    unsigned char (*m_IsEnabled)(unsigned) = nullptr;
    void (*m_ReadPixels)(int, int, int, int, unsigned, unsigned, void*) = nullptr;
    GraphicsCaps m_Caps;
    StateObjectCacheGL m_Objects;
    // What the functions under test believe GL is set to. They compare against it to leave out
    // repeated calls, so a direct GL call in a test makes the two disagree on purpose.
    RenderStateGL m_State;
};
} // namespace

TEST_F(RenderStateGLTest, DepthStateIsAppliedOnlyOnChange)
{
    // The first field is the depth write flag and the second the comparison: false must arrive as
    // write mask 0, and 4 as GL's 0x0203.
    const DeviceDepthStateGL* lessEqual = m_Objects.CreateDepthState(GfxDepthState{false, 4});
    legacyGL::ApplyDepthState(m_State, lessEqual);
    EXPECT_TRUE(Enabled(kQueryDepthTest));
    EXPECT_EQ(0x0203, Integer(kQueryDepthFunc));
    EXPECT_EQ(0, Integer(kQueryDepthWriteMask));

    // The same object again issues nothing: what GL was changed to behind the
    // device's back stays.
    reinterpret_cast<void (*)(unsigned)>(CGLGetProcAddress("glDisable"))(kQueryDepthTest);
    legacyGL::ApplyDepthState(m_State, lessEqual);
    EXPECT_FALSE(Enabled(kQueryDepthTest));
    // After invalidation it is applied again.
    legacyGL::InvalidateRenderState(m_State);
    legacyGL::ApplyDepthState(m_State, lessEqual);
    EXPECT_TRUE(Enabled(kQueryDepthTest));

    // Comparison 0 switches the depth test off altogether, yet the write flag is still sent and
    // reads back as 1.
    legacyGL::ApplyDepthState(m_State, m_Objects.CreateDepthState(GfxDepthState{true, 0}));
    EXPECT_FALSE(Enabled(kQueryDepthTest));
    EXPECT_EQ(1, Integer(kQueryDepthWriteMask));
    // A null state resets the record, so the next state applied cannot be mistaken for the current
    // one.
    legacyGL::ApplyDepthState(m_State, nullptr);
    EXPECT_EQ(nullptr, m_State.currentDepth);
    EXPECT_EQ(0, m_State.depthFunc);
}

TEST_F(RenderStateGLTest, BlendStateFactorsEquationsAndMask)
{
    // Starts from factors of source 1 and destination 0 with all four channels written. `alpha`
    // copies this, so its source alpha factor stays 1 and its colour operation stays 0.
    GfxBlendState opaque = ZeroedDescriptionRenderStateTest<GfxBlendState>();
    opaque.renderTargetWriteMask = 15;
    opaque.srcBlend = opaque.srcBlendAlpha = 1;
    GfxBlendState alpha = opaque;
    alpha.renderTargetWriteMask = 8 | 1; // red and alpha
    alpha.srcBlend = 5; // source alpha
    alpha.dstBlend = 10; // one minus source alpha
    alpha.dstBlendAlpha = 1;
    alpha.blendOpAlpha = 4; // max

    legacyGL::ApplyBlendState(m_State, m_Objects.CreateBlendState(alpha), true, m_Caps);
    EXPECT_TRUE(Enabled(kQueryBlend));
    // Factors 5 and 10 become 0x0302 and 0x0303 for colour, while alpha uses 1 and 1. Operations 0
    // and 4 become 0x8006 and 0x8008, which shows that colour and alpha are set separately.
    EXPECT_EQ(0x0302, Integer(kQueryBlendSrcRGB));
    EXPECT_EQ(0x0303, Integer(kQueryBlendDstRGB));
    EXPECT_EQ(1, Integer(kQueryBlendSrcAlpha));
    EXPECT_EQ(1, Integer(kQueryBlendDstAlpha));
    EXPECT_EQ(0x8006, Integer(kQueryBlendEquationRGB));
    EXPECT_EQ(0x8008, Integer(kQueryBlendEquationAlpha));
    // GL answers in the order red, green, blue, alpha, whereas the description's mask has red in
    // bit 8 and alpha in bit 1. The mask 9 therefore reads back as 1, 0, 0, 1.
    const int expectedMask[4] = {1, 0, 0, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expectedMask[i], Integer(kQueryColorWriteMask, i)) << i;

    // With the third argument false no colour may be written: the description asks for mask 15,
    // but both the record and GL end at 0.
    legacyGL::ApplyBlendState(m_State, m_Objects.CreateBlendState(opaque), false, m_Caps);
    EXPECT_FALSE(Enabled(kQueryBlend));
    EXPECT_EQ(0u, m_State.colorMask);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(0, Integer(kQueryColorWriteMask, i)) << i;

    // An operation the driver lacks leaves the equations as they were.
    GraphicsCaps noMinMax = m_Caps;
    noMinMax.hasBlendMinMax = false;
    GfxBlendState minimum = alpha;
    minimum.blendOp = 3;
    // Operation 0 is one the driver does have. It is still not applied, because the unsupported
    // colour operation 3 holds back both equations, and alpha keeps the 0x8008 set by the first
    // state.
    minimum.blendOpAlpha = 0;
    legacyGL::ApplyBlendState(m_State, m_Objects.CreateBlendState(minimum), true, noMinMax);
    EXPECT_TRUE(Enabled(kQueryBlend));
    EXPECT_EQ(0x8006, Integer(kQueryBlendEquationRGB));
    EXPECT_EQ(0x8008, Integer(kQueryBlendEquationAlpha));
    // The null state in between keeps the same description from counting as already applied. With
    // min/max available, 3 now arrives as 0x8007 and 0 as 0x8006.
    legacyGL::ApplyBlendState(m_State, nullptr, true, m_Caps);
    legacyGL::ApplyBlendState(m_State, m_Objects.CreateBlendState(minimum), true, m_Caps);
    EXPECT_EQ(0x8007, Integer(kQueryBlendEquationRGB));
    EXPECT_EQ(0x8006, Integer(kQueryBlendEquationAlpha));
}

TEST_F(RenderStateGLTest, StencilAndRasterStates)
{
    GfxStencilState desc = ZeroedDescriptionRenderStateTest<GfxStencilState>();
    desc.stencilEnable = 1;
    desc.readMask = 0x0F;
    desc.writeMask = 0x3C;
    // The two faces get different comparisons so that a mix-up would show: front 3 must read back
    // as 0x0202 and back 8 as 0x0207.
    desc.stencilFuncFront = 3; // equal
    desc.stencilFuncBack = 8; // always
    const DeviceStencilStateGL* stencil = m_Objects.CreateStencilState(desc);
    legacyGL::ApplyStencilState(m_State, stencil, 5);
    EXPECT_TRUE(Enabled(kQueryStencilTest));
    EXPECT_EQ(0x0202, Integer(kQueryStencilFunc));
    EXPECT_EQ(0x0207, Integer(kQueryStencilBackFunc));
    EXPECT_EQ(5, Integer(kQueryStencilRef));
    EXPECT_EQ(0x3C, Integer(kQueryStencilWriteMask));
    legacyGL::ApplyStencilState(m_State, stencil, 7); // a new reference alone is applied
    EXPECT_EQ(7, Integer(kQueryStencilRef));

    // One row of raster input and the GL state expected after it. `forced` replaces the
    // description's cull mode unless it is -1, and `globalBias` is added to `bias`.
    struct RasterCase
    {
        int32_t cull;
        int32_t forced;
        int32_t bias;
        float slope;
        float globalBias;
        bool culled;
        // GL keeps its cull face while culling is off. The third row turns culling off and so
        // still expects 0x0404 from the second row; reordering the rows would break it.
        int face;
        // Polygon offset is on when either the summed bias or the slope is not zero. Bias 1 alone
        // or slope 2 alone enables it, while -1 plus a global 1 gives 0 and leaves it off.
        bool offset;
    };
    const RasterCase cases[] = {
        {2, -1, 0, 0.0f, 0.0f, true, 0x0405, false}, // back
        {1, -1, 1, 0.0f, 0.0f, true, 0x0404, true}, // front, constant bias
        {2, 0, 0, 2.0f, 0.0f, false, 0x0404, true}, // forced off, slope bias
        {0, 2, -1, 0.0f, 1.0f, true, 0x0405, false}, // forced back, biases cancel out
    };
    for (const RasterCase& c : cases)
    {
        GfxRasterState raster = ZeroedDescriptionRenderStateTest<GfxRasterState>();
        raster.cullMode = static_cast<CullMode>(c.cull);
        raster.depthBias = c.bias;
        raster.slopeScaledDepthBias = c.slope;
        RasterOverridesGL overrides;
        overrides.forcedCullMode = c.forced;
        overrides.globalDepthBias = c.globalBias;
        legacyGL::ApplyRasterState(m_State, m_Objects.CreateRasterState(raster), overrides);
        EXPECT_EQ(c.culled, Enabled(kQueryCullFace)) << c.cull << " " << c.forced;
        EXPECT_EQ(c.face, Integer(kQueryCullFaceMode)) << c.cull << " " << c.forced;
        EXPECT_EQ(c.offset, Enabled(kQueryPolygonOffsetFill)) << c.bias << " " << c.slope;
    }
}

TEST_F(RenderStateGLTest, ClearWritesEveryChannelAndDropsColorWithoutATarget)
{
    GfxBlendState masked = ZeroedDescriptionRenderStateTest<GfxBlendState>();
    masked.srcBlend = masked.srcBlendAlpha = 1; // opaque, no colour writes
    legacyGL::ApplyBlendState(m_State, m_Objects.CreateBlendState(masked), true, m_Caps);
    // The clear below proves something only if colour writes are really off beforehand.
    ASSERT_EQ(0u, m_State.colorMask);

    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    // glClear obeys the write masks, so ClearBuffers has to open them first. That makes GL differ
    // from the last applied states, which is why the record forgets its blend and depth objects.
    legacyGL::ClearBuffers(m_State, 1 | 2 | 4, red, 1.0f, 0, true);
    EXPECT_EQ(15u, m_State.colorMask);
    EXPECT_EQ(nullptr, m_State.currentBlend); // the next blend state is applied again
    EXPECT_EQ(nullptr, m_State.currentDepth);
    EXPECT_EQ(1, m_State.depthWrite);
    unsigned char pixel[4] = {};
    m_ReadPixels(0, 0, 1, 1, 0x1908, 0x1401, pixel);
    EXPECT_EQ(255, pixel[0]);
    EXPECT_EQ(0, pixel[1]);

    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    // The last argument says whether there is a colour target. With false the colour bit is
    // dropped, so the pixel must still be red from the first clear.
    legacyGL::ClearBuffers(m_State, 1, green, 1.0f, 0, false);
    m_ReadPixels(0, 0, 1, 1, 0x1908, 0x1401, pixel);
    EXPECT_EQ(255, pixel[0]);
    EXPECT_EQ(0, pixel[1]);
}

TEST_F(RenderStateGLTest, SRGBWriteFollowsTheRequestAndTheLinearTargetRule)
{
    struct Case
    {
        bool framebuffers;
        bool onlySRGBTargets;
        // Has three meanings: 0 for no linear target bound, 1 for at least one, and ~0u for not
        // known.
        uint32_t linearTarget;
        bool request;
        bool enabled;
        // What GetSRGBWrite answers. It follows the request rather than GL: in the third row GL
        // stays off, yet the answer is true.
        bool reported;
    };
    const Case cases[] = {
        {true, false, 0, true, true, true},
        {true, false, 1, true, true, true},
        {true, true, 1, true, false, true}, // linear targets bound: off
        {true, true, ~0u, true, false, true}, // unknown targets count as linear
        {true, true, 0, true, true, true},
        {true, true, 0, false, false, false},
        {false, false, 0, true, false, false}, // no sRGB framebuffers: nothing changes
    };
    for (const Case& c : cases)
    {
        // Each row starts with GL switched off and the record invalidated. Otherwise an enable
        // from the row before could pass for this row's result, above all in the last row, where
        // nothing may be changed.
        reinterpret_cast<void (*)(unsigned)>(CGLGetProcAddress("glDisable"))(kQueryFramebufferSRGB);
        legacyGL::InvalidateRenderState(m_State);
        GraphicsCaps caps = m_Caps;
        caps.hasSRGBReadWrite = c.framebuffers;
        caps.gl.srgbWriteOnlySRGBTargets = c.onlySRGBTargets;
        // Set after the invalidation, so the row's value stands whatever that call resets.
        m_State.linearTargetActive = c.linearTarget;
        legacyGL::SetSRGBWrite(m_State, c.request, caps);
        EXPECT_EQ(c.enabled, Enabled(kQueryFramebufferSRGB)) << c.framebuffers << c.onlySRGBTargets << c.linearTarget << c.request;
        EXPECT_EQ(c.reported, legacyGL::GetSRGBWrite(m_State, caps));
    }
}

TEST_F(RenderStateGLTest, WireframeDrawsLinesWithTheirOwnOffset)
{
    legacyGL::SetWireframe(m_State, true);
    EXPECT_TRUE(m_State.wireframe);
    EXPECT_TRUE(Enabled(kQueryPolygonOffsetLine));
    // The polygon mode query returns two values, front and back, and both must have changed.
    EXPECT_EQ(0x1B01, Integer(kQueryPolygonMode, 0));
    EXPECT_EQ(0x1B01, Integer(kQueryPolygonMode, 1));
    legacyGL::SetWireframe(m_State, false);
    EXPECT_FALSE(m_State.wireframe);
    EXPECT_FALSE(Enabled(kQueryPolygonOffsetLine));
    EXPECT_EQ(0x1B02, Integer(kQueryPolygonMode, 0));
}

TEST_F(RenderStateGLTest, ViewportAndScissorClipTheClear)
{
    legacyGL::SetViewport(m_State, RectT<int>(1, 2, 3, 4));
    // Four different numbers, so that swapping position and size or x and y would be noticed.
    const int viewport[4] = {1, 2, 3, 4};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(viewport[i], Integer(kQueryViewport, i)) << i;
    EXPECT_EQ(RectT<int>(1, 2, 3, 4), m_State.viewport);

    EXPECT_FALSE(legacyGL::IsScissorEnabled(m_State)); // unset counts as off
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // This clear reaches pixel 0,0 although the viewport starts at 1,2, since glClear is limited
    // by the scissor rectangle but not by the viewport.
    legacyGL::ClearBuffers(m_State, 1, blue, 1.0f, 0, true);
    // Covers the single pixel at x = 1, y = 0, which is the second of the two read back below.
    legacyGL::SetScissorRect(m_State, RectT<int>(1, 0, 1, 1));
    EXPECT_TRUE(legacyGL::IsScissorEnabled(m_State));
    EXPECT_TRUE(Enabled(kQueryScissorTest));
    EXPECT_EQ(1, Integer(kQueryScissorBox, 0));
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    legacyGL::ClearBuffers(m_State, 1, white, 1.0f, 0, true);
    unsigned char pixels[8] = {};
    // Two RGBA pixels fill the eight bytes: 0 to 3 belong to x = 0 and 4 to 7 to x = 1. Red tells
    // white from blue.
    m_ReadPixels(0, 0, 2, 1, 0x1908, 0x1401, pixels);
    EXPECT_EQ(0, pixels[0]); // outside the rectangle: still blue
    EXPECT_EQ(255, pixels[2]);
    EXPECT_EQ(255, pixels[4]); // inside: white
    EXPECT_EQ(255, pixels[5]);

    legacyGL::DisableScissor(m_State);
    EXPECT_FALSE(legacyGL::IsScissorEnabled(m_State));
    EXPECT_FALSE(Enabled(kQueryScissorTest));
}

namespace
{
// Compares element by element with a tolerance of 1e-5, as the products pass through float
// arithmetic. `what` names the matrix in a failure message.
void ExpectMatrixNearRenderStateTest(const Matrix4x4f& expected, const Matrix4x4f& actual, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected.m_Data[i], actual.m_Data[i], 1e-5f) << what << " element " << i;
}
} // namespace

TEST_F(RenderStateGLTest, TransformsKeepTheGLMatricesInStep)
{
    TransformMatricesGL matrices;
    Matrix4x4f projection, view, world, expected;
    projection.SetScale(Vector3f(0.5f, 0.25f, -1.0f));
    view.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    world.SetScale(Vector3f(2.0f, 3.0f, 4.0f));

    legacyGL::SetProjectionMatrix(matrices, projection);
    legacyGL::SetViewMatrix(matrices, view);
    MultiplyMatrices4x4(&projection, &view, &expected);
    ExpectMatrixNearRenderStateTest(expected, matrices.viewProjection, "view-projection");
    // GetWorldViewMatrix is given no record, so `matrices` cannot supply its answer. The world is
    // still identity here, which leaves the view alone.
    ExpectMatrixNearRenderStateTest(view, legacyGL::GetWorldViewMatrix(), "view alone");

    legacyGL::SetWorldMatrix(matrices, world);
    MultiplyMatrices4x4(&view, &world, &expected);
    ExpectMatrixNearRenderStateTest(expected, legacyGL::GetWorldViewMatrix(), "view x world");
    ExpectMatrixNearRenderStateTest(world, matrices.world, "stored world");

    // A new projection leaves GL in model-view mode and view-projection alone.
    const Matrix4x4f viewProjection = matrices.viewProjection;
    // The world is set right after the projection on purpose. If GL were still in projection mode,
    // the world would be loaded into the wrong matrix and the model-view read back would not equal
    // the view.
    legacyGL::SetProjectionMatrix(matrices, Matrix4x4f());
    legacyGL::SetWorldMatrix(matrices, Matrix4x4f());
    ExpectMatrixNearRenderStateTest(view, legacyGL::GetWorldViewMatrix(), "after a new projection");
    // The stored product still holds the old projection: it is worked out in SetViewMatrix, so
    // callers set the projection first and the view after it.
    ExpectMatrixNearRenderStateTest(viewProjection, matrices.viewProjection, "kept view-projection");

    // A world other than identity is needed first, or the reset done by SetViewMatrix could not be
    // seen.
    legacyGL::SetWorldMatrix(matrices, world);
    legacyGL::SetViewMatrix(matrices, Matrix4x4f());
    ExpectMatrixNearRenderStateTest(Matrix4x4f(), matrices.world, "world after a new view");
}
