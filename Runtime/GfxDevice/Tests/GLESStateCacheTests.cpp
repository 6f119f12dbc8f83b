/*
 * Checks which state changes made through the fixture's api object become GL calls and which its
 * cache swallows. The usual pattern is to make the same change twice and count the recorded calls.
 * Skipping starts with Invalidate, so tests of it call that first and then empty the record. Other
 * tests change the caps or the global device state to see how the same calls behave under them.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Tests/GLESFixture.h"

namespace
{
class GLESCacheTest : public GLESFakeTest
{
protected:
    void SetUp() override { InitAt(kGfxLevelCore45); }
};
} // namespace

TEST_F(GLESCacheTest, BeforeTheFirstInvalidateEveryBindReachesGL)
{
    // The second pass repeats the first exactly, so a count of 2 shows that nothing was compared
    // with a record.
    for (int i = 0; i < 2; ++i)
    {
        api.BindProgram(3);
        api.BindTexture(0, 7, kTexDim2D);
        api.BindArrayBuffer(9);
    }
    EXPECT_EQ(gl.Count("glUseProgram(3)"), 2);
    EXPECT_EQ(gl.Count("glBindTexture(3553,7)"), 2);
    EXPECT_EQ(gl.Count("glBindBuffer(34962,9)"), 2);
}

TEST_F(GLESCacheTest, AfterInvalidateRedundantBindsAreSkipped)
{
    api.Invalidate();
    EXPECT_TRUE(api.IsCacheValid());
    gl.Reset();
    // Invalidate leaves program 0 and texture 0 on record, so binding them again is redundant from
    // the start.
    api.BindProgram(0);
    EXPECT_EQ(gl.Count("glUseProgram"), 0);
    for (int unit = 0; unit < GetGraphicsCaps().maxTexImageUnits; ++unit)
        api.BindTexture(unit, 0, kTexDim2D);
    EXPECT_EQ(gl.Count("glBindTexture"), 0);
    api.BindArrayBuffer(0);
    EXPECT_EQ(gl.Count("glBindBuffer(34962,0)"), 1) << "the buffer record is empty after Invalidate";

    gl.Reset();
    api.BindTexture(1, 5, kTexDim2D);
    api.BindTexture(1, 5, kTexDimCube);
    EXPECT_EQ(gl.Count("glBindTexture"), 1) << "the dimension is not compared";
}

TEST_F(GLESCacheTest, StencilStateIsSkippedUntilInvalidate)
{
    api.Invalidate();
    GfxStencilState state = {1, 0xFF, 0x0F, 8, 2, 0, 0, 8, 0, 0, 0, 0};
    gl.Reset();
    api.BindStencilState(&state, 3);
    api.BindStencilState(&state, 3);
    EXPECT_EQ(gl.Count("glStencilFuncSeparate"), 2);
    // The write mask 0x0F goes out once for two identical binds.
    EXPECT_EQ(gl.Count("glStencilMask(15)"), 1);
    // Forgets the recorded stencil state, so the same state must be sent again.
    api.Invalidate();
    gl.Reset();
    api.BindStencilState(&state, 3);
    EXPECT_EQ(gl.Count("glStencilMask(15)"), 1);
}

TEST_F(GLESCacheTest, CullModeRules)
{
    api.Invalidate();
    gl.Reset();
    api.SetCullMode(0);
    api.SetCullMode(0);
    EXPECT_EQ(gl.Count("glDisable(2884)"), 1);
    gl.Reset();
    // A mode outside the handled values is recorded but leads to no GL call.
    api.SetCullMode(7);
    EXPECT_EQ(api.GetCullMode(), 7);
    EXPECT_TRUE(gl.calls.empty());
}

TEST_F(GLESCacheTest, SharedFramebufferTargetRecordsBoth)
{
    gGraphicsCaps.gles.hasReadDrawFramebuffer = false;
    // The translation tables take the caps at Init, so the changed cap needs a new Init before the
    // bind.
    api.translate->Init(gGraphicsCaps, kGfxLevelES2);
    // With one target for reading and drawing, a bind for reading replaces the draw binding too,
    // and the record has to follow.
    api.BindFramebuffer(gl::kReadFramebuffer, 5);
    EXPECT_EQ(api.GetFramebufferBinding(gl::kDrawFramebuffer), 5u);
    EXPECT_EQ(gl.Count("glBindFramebuffer(36160,5)"), 1);
}

TEST_F(GLESCacheTest, VertexAttributesCompareTheWholeRecord)
{
    api.Invalidate();
    gl.Reset();
    api.EnableVertexArrayAttrib(2, 4, gl::kVertexArrayAttribNormalized, 4, 2, 16, nullptr);
    api.EnableVertexArrayAttrib(2, 4, gl::kVertexArrayAttribNormalized, 4, 2, 16, nullptr);
    EXPECT_EQ(gl.Count("glVertexAttribPointer(2,4,5121,1,16)"), 1);
    // Only the kind differs from the record, which is enough to call again, this time through the
    // integer entry point.
    api.EnableVertexArrayAttrib(2, 4, gl::kVertexArrayAttribInteger, 4, 2, 16, nullptr);
    EXPECT_EQ(gl.Count("glVertexAttribIPointer(2,4,5121,16)"), 1) << "another kind changes the format byte";
    gl.Reset();
    // The third kind has no entry point: nothing is called through the empty slot.
    api.EnableVertexArrayAttrib(3, 4, gl::kVertexArrayAttribThird, 2, 0, 8, nullptr);
    EXPECT_EQ(api.glVertexAttribThirdPointer, nullptr);
    EXPECT_EQ(gl.Count("glVertexAttrib"), 0);

    // The format is packed into separate bits: 2, 8 and 0x10 together give 26, so one comparison
    // covers all three parts.
    const ApiGLES::VertexArray packed(api, 1, 3, 1, 12, nullptr, 2);
    EXPECT_EQ(packed.format, 2 | 8 | 0x10);
}

TEST_F(GLESCacheTest, PolygonModeIsIssuedWheneverTheFlagChanges)
{
    api.Invalidate();
    // Switched on beforehand so that SetPolygonMode(true) finds the capability set and has just
    // the mode left to send.
    api.Enable(gl::kPolygonOffsetLine);
    gl.Reset();
    api.SetPolygonMode(true);
    api.SetPolygonMode(true);
    EXPECT_EQ(gl.Count("glPolygonMode"), 1);
    EXPECT_EQ(gl.Count("glEnable"), 0) << "the capability was already on";
    GetGraphicsCaps().gles.isDesktopLevel = false;
    gl.Reset();
    api.SetPolygonMode(false);
    EXPECT_TRUE(gl.calls.empty()) << "no polygon mode outside desktop levels";
}

TEST_F(GLESCacheTest, FormatPredicatesReadTheCurrentDescriptors)
{
    EXPECT_TRUE(gl::IsFormatFloat((gl::TexFormat)22));
    EXPECT_TRUE(gl::IsFormatHalf((gl::TexFormat)21));
    EXPECT_TRUE(gl::IsFormatIEEE754((gl::TexFormat)19));
    EXPECT_FALSE(gl::IsFormatIEEE754((gl::TexFormat)3));
    EXPECT_TRUE(gl::IsFormatInteger((gl::TexFormat)27));
    EXPECT_TRUE(gl::IsFormatDepthStencil((gl::TexFormat)30));
    // 29 sits right below the accepted 30 and guards the lower edge of the range.
    EXPECT_FALSE(gl::IsFormatDepthStencil((gl::TexFormat)29));
}

TEST_F(GLESCacheTest, BindingOrUnbindingTheElementBufferDirtiesTheDeviceTransforms)
{
    DeviceStateGLES state;
    // The global points at a local here, so it has to be cleared before the test returns.
    g_DeviceStateGLES = &state;
    const uint32_t kAll = DeviceStateGLES::kDirtyWorld | DeviceStateGLES::kDirtyView | DeviceStateGLES::kDirtyProjection;
    api.Invalidate();

    api.BindElementArrayBuffer(5);
    EXPECT_EQ(kAll, state.transformDirty);
    // Cleared by hand so that the next check sees new dirt alone.
    state.transformDirty = 0;
    api.BindElementArrayBuffer(5);
    EXPECT_EQ(0u, state.transformDirty) << "a skipped bind changes nothing";
    api.BindArrayBuffer(5);
    EXPECT_EQ(0u, state.transformDirty) << "the array buffer is not the element buffer";
    uint32_t other = 9, bound = 5;
    api.DeleteBuffer(other);
    EXPECT_EQ(0u, state.transformDirty) << "a buffer that is not bound unbinds nothing";
    api.DeleteBuffer(bound);
    EXPECT_EQ(kAll, state.transformDirty) << "deleting the bound element buffer unbinds it";
    EXPECT_EQ(0u, api.GetBoundBuffer(gl::kElementArrayBuffer));

    g_DeviceStateGLES = nullptr;
    api.BindElementArrayBuffer(6);
    EXPECT_EQ(gl.Count("glBindBuffer(34963,6)"), 1) << "without a device state the bind still reaches GL";
}
