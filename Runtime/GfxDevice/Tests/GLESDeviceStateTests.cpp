/*
 * Checks how blend, depth, raster, texture and program state is created, cached and applied, using
 * a recording GL. A description becomes a shared state object through a Create function, and a Set
 * function issues GL calls only for what differs from the state held in `state`. The tests look at
 * both the calls recorded in `gl` and the fields left in `state`. Because the cached state decides
 * what is issued, several tests first set a known state, call gl.Reset() and only then count.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Tests/GLESFixture.h"
#include "Runtime/GfxDevice/gles/DeviceStateGLES.h"

namespace
{
GfxBlendState Blend(uint32_t mask, uint8_t src, uint8_t dst, uint8_t op = kBlendOpAdd, uint8_t opAlpha = kBlendOpAdd)
{
    GfxBlendState b;
    // Fields not set below stay zero, so two descriptions built from the same arguments match in
    // full. Alpha uses the same factors as colour; only the two operations can differ.
    std::memset(&b, 0, sizeof(b));
    b.renderTargetWriteMask = mask;
    b.srcBlend = b.srcBlendAlpha = src;
    b.dstBlend = b.dstBlendAlpha = dst;
    b.blendOp = op;
    b.blendOpAlpha = opAlpha;
    return b;
}

class GLESDeviceStateTest : public GLESStateFakeTest
{
protected:
    const DeviceDepthStateGLES* Depth(bool write, uint8_t func)
    {
        GfxDepthState d = {write, func};
        return gles::CreateDepthState(state, d);
    }
};
} // namespace

TEST_F(GLESDeviceStateTest, EqualDescriptionsShareOneObject)
{
    EXPECT_EQ(gles::CreateBlendState(state, Blend(15, 5, 10)), gles::CreateBlendState(state, Blend(15, 5, 10)));
    EXPECT_NE(gles::CreateBlendState(state, Blend(15, 5, 10)), gles::CreateBlendState(state, Blend(7, 5, 10)));
    EXPECT_EQ(Depth(true, 2), Depth(true, 2));
    GfxRasterState r = {kCullFront, 1, 0.5f};
    EXPECT_EQ(gles::CreateRasterState(state, r), gles::CreateRasterState(state, r));
    // Operation 4 for colour and 21 for alpha give 3, two feature bits, while operations 1 and 0
    // give none.
    EXPECT_EQ(gles::CreateBlendState(state, Blend(15, 5, 10, 4, 21))->features, 3) << "max and multiply";
    EXPECT_EQ(gles::CreateBlendState(state, Blend(15, 5, 10, 1, 0))->features, 0);
}

TEST_F(GLESDeviceStateTest, ZeroColourMaskUsesTheNoColourWriteState)
{
    gles::SetBlendState(state, gles::CreateBlendState(state, Blend(0, 5, 10)));
    EXPECT_EQ(state.blendState, state.noColorWriteBlendState);
    EXPECT_EQ(gl.Count("glColorMask(0,0,0,0)"), 1);

    // A driver that mishandles a zero mask writes all channels and keeps the destination.
    gGraphicsCaps.gles.buggyZeroColorMask = true;
    // InitCommonState builds the no-colour-write object, so the flag must be set before it runs
    // and a second state is needed to see the effect. Factors zero and one give source x 0 +
    // destination x 1.
    DeviceStateGLES other;
    other.api = &api;
    gles::InitCommonState(other, nullptr);
    EXPECT_EQ(other.noColorWriteBlendState->sourceState.renderTargetWriteMask, 15u);
    EXPECT_EQ(other.noColorWriteBlendState->srcFactor, GL_ZERO);
    EXPECT_EQ(other.noColorWriteBlendState->dstFactor, GL_ONE);
}

TEST_F(GLESDeviceStateTest, PlaceholderColourTargetForcesMaskZero)
{
    state.pendingColorIsDummy = true;
    gles::SetBlendState(state, gles::CreateBlendState(state, Blend(15, 5, 10)));
    EXPECT_EQ(state.blendState->sourceState.renderTargetWriteMask, 0u);
    EXPECT_EQ(state.blendState->srcFactor, GL_SRC_ALPHA) << "the rest of the description stays";
}

TEST_F(GLESDeviceStateTest, BlendApplyIssuesOnlyWhatChanged)
{
    const DeviceBlendStateGLES* alpha = gles::CreateBlendState(state, Blend(15, 5, 10));
    gles::SetBlendState(state, alpha);
    EXPECT_EQ(gl.Count("glEnable(" + std::to_string(GL_BLEND) + ")"), 1);
    EXPECT_EQ(gl.Count("glBlendFuncSeparate"), 1);
    // Mask 15 was already in force, so switching to this state costs no glColorMask.
    EXPECT_EQ(gl.Count("glColorMask"), 0);
    gl.Reset();
    gles::SetBlendState(state, alpha);
    EXPECT_TRUE(gl.calls.empty()) << "same pointer: no GL call";
    // Factors 1 and 0 amount to plain overwriting, so blending is switched off and the factors are
    // not sent.
    gles::SetBlendState(state, gles::CreateBlendState(state, Blend(15, 1, 0)));
    EXPECT_EQ(gl.Joined(), "glDisable(" + std::to_string(GL_BLEND) + ")");
}

TEST_F(GLESDeviceStateTest, DepthFunctionChangesToggleTheTestOnlyAtZero)
{
    gles::SetDepthState(state, Depth(true, 2));
    gl.Reset();
    gles::SetDepthState(state, Depth(true, 5)); // Less -> Greater
    EXPECT_EQ(gl.Joined(), "glDepthFunc(" + std::to_string(GL_GREATER) + ")");
    gl.Reset();
    // Function 0 turns the depth test off and sends nothing else. Coming back needs the enable and
    // the function again, plus the write mask because it changes from true to false.
    gles::SetDepthState(state, Depth(true, 0));
    EXPECT_EQ(gl.Joined(), "glDisable(" + std::to_string(GL_DEPTH_TEST) + ")");
    gl.Reset();
    gles::SetDepthState(state, Depth(false, 2));
    EXPECT_EQ(gl.Joined(), "glEnable(" + std::to_string(GL_DEPTH_TEST) + ") glDepthFunc(" + std::to_string(GL_LESS) + ") glDepthMask(0)");
    state.pendingDepthIsDummy = true;
    gles::SetDepthState(state, Depth(true, 2));
    EXPECT_EQ(state.depthState, state.noDepthState);
}

TEST_F(GLESDeviceStateTest, RasterStateAddsGlobalBiasAndForcedCull)
{
    GfxRasterState r = {kCullBack, 2, 0.0f};
    // The global bias is added before the conversion to an integer: 2 + 1.5 = 3.5 is stored as 3.
    gles::SetRasterState(state, gles::CreateRasterState(state, r), 1.5f, 0.0f, kCullUnknown);
    EXPECT_EQ(state.rasterState->sourceState.depthBias, 3);
    EXPECT_EQ(gl.Count("glPolygonOffset(0,3)"), 1);
    EXPECT_EQ(gl.Count("glEnable(" + std::to_string(GL_POLYGON_OFFSET_FILL) + ")"), 1);
    gl.Reset();
    gles::SetRasterState(state, gles::CreateRasterState(state, r), 0.0f, 0.0f, kCullOff);
    EXPECT_EQ(state.rasterState->sourceState.cullMode, kCullOff);
    EXPECT_EQ(state.rasterState->sourceState.depthBias, 2);
    // A null state starts from the current one, whose bias is 2: 2 - 0.5 = 1.5 becomes 1.
    EXPECT_EQ(gles::AddDepthBias(state, nullptr, -0.5f, 0.0f)->sourceState.depthBias, 1) << "truncated";
}

TEST_F(GLESDeviceStateTest, FrontFaceFollowsBothBackfaceFlags)
{
    // Equal flags give clockwise and differing flags counter-clockwise, so two flips cancel out.
    const struct { bool device, user; unsigned face; } cases[] = {
        {false, false, GL_CW}, {true, false, GL_CCW}, {false, true, GL_CCW}, {true, true, GL_CW}};
    for (const auto& c : cases)
    {
        gl.Reset();
        gles::ApplyFrontFace(c.device, c.user);
        EXPECT_EQ(gl.Joined(), "glFrontFace(" + std::to_string(c.face) + ")");
    }
}

TEST_F(GLESDeviceStateTest, DepthClearForcesWriteUntilAnotherDepthState)
{
    const DeviceDepthStateGLES* readOnly = Depth(false, 2);
    gles::SetDepthState(state, readOnly);
    gl.Reset();
    const float color[4] = {0, 0, 0, 0};
    // In GL a depth clear obeys the depth write mask, so writing is turned on first. The cached
    // state must follow, or setting readOnly again would look like no change and leave writing on.
    gles::ClearCurrentFramebuffer(state, false, true, false, color, 1.0f, 0);
    EXPECT_EQ(gl.Count("glDepthMask(1)"), 1);
    EXPECT_TRUE(state.depthState->sourceState.depthWrite) << "stays on after the clear";
    gl.Reset();
    gles::SetDepthState(state, readOnly);
    EXPECT_EQ(gl.Count("glDepthMask(0)"), 1);
}

TEST_F(GLESDeviceStateTest, ColourClearForcesAllChannels)
{
    // Mask 8 leaves just one channel writable, and a colour clear obeys the mask, so all four are
    // opened before glClear.
    gles::SetBlendState(state, gles::CreateBlendState(state, Blend(8, 1, 0)));
    gl.Reset();
    const float color[4] = {0, 0, 0, 0};
    gles::ClearCurrentFramebuffer(state, true, false, false, color, 1.0f, 0);
    EXPECT_EQ(gl.Count("glColorMask(1,1,1,1)"), 1);
    EXPECT_EQ(gl.Count("glClear(" + std::to_string(GL_COLOR_BUFFER_BIT) + ")"), 1);
}

TEST_F(GLESDeviceStateTest, SetTextureBindsOnceAndCountsUnits)
{
    gles::SetTexture(state, 40, kTexDim2D, 3, kSamplerNone);
    gles::SetTexture(state, 40, kTexDim2D, 3, kSamplerNone);
    EXPECT_EQ(gl.Count("glBindTexture"), 1);
    // The count is the highest used unit plus one, not the number of bound textures: unit 3 gives
    // 4, unit 7 gives 8.
    EXPECT_EQ(state.textureUnitsInUse, 4u);
    gl.Reset();
    gles::SetTexture(state, 41, kTexDim2D, 7, kSamplerNone);
    EXPECT_EQ(gl.Count("glBindTexture"), 1);
    EXPECT_EQ(state.textureUnitsInUse, 8u);

    gGraphicsCaps.hasComputeShaders = true;
    gl.Reset();
    // The two calls use different units but the same built-in sampler, which is kept in
    // builtinSamplers after its creation.
    gles::SetTexture(state, 41, kTexDim2D, 7, kSamplerLinearClamp);
    gles::SetTexture(state, 42, kTexDim2D, 6, kSamplerLinearClamp);
    EXPECT_EQ(gl.Count("glGenSamplers"), 1) << "built-in samplers are created once";
    EXPECT_NE(state.builtinSamplers[kSamplerLinearClamp], 0u);

    // The texture name becomes 0xFFFFFFFF and the stencil reference -1, so a later comparison with
    // an ordinary value finds a difference.
    gles::Invalidate(nullptr, state, false);
    EXPECT_EQ(state.textureUnitsInUse, 0u);
    EXPECT_EQ(state.textureUnits[7].texture, 0xFFFFFFFFu);
    EXPECT_EQ(state.stencilRef, -1);
}

TEST_F(GLESDeviceStateTest, UseProgramAlwaysMarksTransformsDirty)
{
    // Setting the same program twice gives one glUseProgram, while all three transform bits end up
    // set: 1 + 2 + 4 = 7.
    state.transformDirty = 0;
    gles::UseGLSLProgram(state, 9, false, 0);
    gles::UseGLSLProgram(state, 9, false, 0);
    EXPECT_EQ(gl.Count("glUseProgram(9)"), 1);
    EXPECT_EQ(state.transformDirty, 7u);
}

TEST_F(GLESDeviceStateTest, FillRenderTargetSetup)
{
    GfxRenderTargetSetup setup;
    gles::FillRenderTargetSetup(&setup, nullptr, nullptr);
    EXPECT_EQ(setup.colorCount, 0);
    EXPECT_EQ(setup.cubemapFace, -1);
    RenderSurfaceBase* fake = reinterpret_cast<RenderSurfaceBase*>(&setup);
    gles::FillRenderTargetSetup(&setup, fake, nullptr);
    EXPECT_EQ(setup.colorCount, 1);
    EXPECT_EQ(setup.color[0].object, fake);
}
