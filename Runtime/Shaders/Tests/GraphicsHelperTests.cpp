/*
 * Checks the drawing, clearing, target binding and shader parameter helpers against a device
 * double that writes down what reaches it. The fixture installs the double as both the real and
 * the current graphics device, so a helper that is handed the device and one that finds it
 * globally end up in the same record. A test sets up renderer, viewport or surface actions, calls
 * a helper, and then reads the recorded strings, the clear counter or the active target setup. The
 * record grows from call to call, so a test that draws or clears more than once resets it in
 * between.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Shaders/GraphicsHelper.h"
#include "Runtime/Textures/RenderTargetsFromScript.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"

using namespace texturetests;

namespace
{
const CubemapFace kNoFace = (CubemapFace)-1;

/// Also keeps the immediate-mode calls and the clears.
class HelperDevice : public RenderTargetDevice
{
public:
    // One string per immediate-mode call, in call order, so a whole draw can be compared as one
    // vector.
    std::vector<std::string> immediate;
    int clears = 0;
    unsigned lastClearFlags = 0;

    // Lets one device object pose as several back ends, so the renderer-dependent paths run
    // without a second device.
    void SetRendererForTests(GfxDeviceRenderer renderer) { m_Renderer = renderer; }

    // The channel assignments are dropped; the primitive type is kept as its enum number, as in
    // "begin 2".
    void ImmediateBegin(GfxPrimitiveType type, const ChannelAssigns*) override
    {
        immediate.push_back("begin " + std::to_string((int)type));
    }
    void ImmediateColor(float r, float g, float b, float a) override { immediate.push_back(Values("color", r, g, b, a)); }
    void ImmediateTexCoordAll(float x, float y, float z) override { immediate.push_back(Values("uv", x, y, z)); }
    void ImmediateVertex(float x, float y, float z) override { immediate.push_back(Values("vertex", x, y, z)); }
    void ImmediateEnd() override { immediate.push_back("end"); }
    // Keeps the count and the flags but not the colour or the other clear values, so a test can
    // tell whether the device was asked to clear, not with what.
    void Clear(unsigned clearFlags, const ColorRGBAf&, float, unsigned) override
    {
        ++clears;
        lastClearFlags = clearFlags;
    }

private:
    // Puts one space before each number, so Values("uv", 0, 0.25, 0) gives "uv 0 0.25 0". The cast
    // to float gives the whole pack one type, which the braced list in the loop needs.
    template<class... T>
    static std::string Values(const char* what, T... values)
    {
        std::string text = what;
        for (float v : {(float)values...})
        {
            char number[32];
            // %g drops trailing zeros, so 1.0f prints as "1" and 0.1f as "0.1"; the expected
            // strings rely on that short form. Six significant digits with sign and exponent stay
            // well under 32 bytes.
            std::snprintf(number, sizeof(number), " %g", v);
            text += number;
        }
        return text;
    }
};

class GraphicsHelperTest : public RenderTextureTest
{
protected:
    void SetUp() override
    {
        // The base set-up goes first, so that the double is the device in force when the test body
        // starts.
        RenderTextureTest::SetUp();
        SetRealGfxDevice(&helperDevice);
        SetGfxDevice(&helperDevice);
    }
    // The global registrations are given this object's address, so it has to live as long as the
    // test uses them.
    HelperDevice helperDevice;
};

// Pairs the texture's instance id with its colour surface object, as a script would pass it. The
// tests create the texture first, so that there is a surface to point at.
ScriptingRenderBuffer ColorOf(RenderTexture* texture)
{
    return {texture->GetInstanceID(), texture->GetColorSurfaceHandle().object};
}
ScriptingRenderBuffer DepthOf(RenderTexture* texture)
{
    return {texture->GetInstanceID(), texture->GetDepthSurfaceHandle().object};
}
}

TEST_F(GraphicsHelperTest, DrawQuadTextureCoordinates)
{
    // The last two arguments become the largest u and v. Because 0.5 and 0.25 differ, swapped axes
    // would show up in the corners.
    GraphicsHelper::DrawQuad(helperDevice, nullptr, false, 0.5f, 0.25f);
    const std::vector<std::string> expected = {"begin 2",      "color 1 1 1 1",    "uv 0 0 0",   "vertex 0 0 0.1",
                                               "uv 0 0.25 0",  "vertex 0 1 0.1",   "uv 0.5 0.25 0", "vertex 1 1 0.1",
                                               "uv 0.5 0 0",   "vertex 1 0 0.1",   "end"};
    EXPECT_EQ(expected, helperDevice.immediate);
    // Without this, the indexes below would still read the first draw.
    helperDevice.immediate.clear();
    GraphicsHelper::DrawQuad(helperDevice, nullptr, true, 1.0f, 1.0f);
    // Entry 0 is the begin, 1 the colour and 3 the first vertex, so 2 and 4 are the first two
    // texture coordinates. With the third argument true, v runs from 1 to 0 instead of 0 to 1.
    EXPECT_EQ("uv 0 1 0", helperDevice.immediate[2]);
    EXPECT_EQ("uv 0 0 0", helperDevice.immediate[4]);
}

TEST_F(GraphicsHelperTest, ClearOnMetalWithAPartialViewport)
{
    RenderTexture* target = NewRenderTexture(64, 64);
    // The target has to be bound before the clears: a 32 by 64 viewport is partial only in
    // relation to this 64 by 64 target.
    ASSERT_TRUE(RenderTexture::SetActive(target, 0, kNoFace, 0));
    ShaderPassContext context;
    struct Case
    {
        GfxDeviceRenderer renderer;
        bool partialClears;
        RectT<int> viewport;
        int deviceClears;
    };
    const Case cases[] = {
        {kGfxRendererMetal, false, RectT<int>(0, 0, 32, 64), 0}, // the clear quad (no clear shader here: nothing)
        {kGfxRendererMetal, false, RectT<int>(0, 0, 64, 64), 1},
        {kGfxRendererMetal, true, RectT<int>(0, 0, 32, 64), 1},
        {kGfxRendererOpenGLCore, false, RectT<int>(0, 0, 32, 64), 1},
    };
    for (const Case& c : cases)
    {
        helperDevice.SetRendererForTests(c.renderer);
        gGraphicsCaps.clearsPartialViewport = c.partialClears;
        helperDevice.viewport = c.viewport;
        // Reset for each row, so that a count of 1 belongs to this row's clear alone.
        helperDevice.clears = 0;
        helperDevice.immediate.clear();
        GraphicsHelper::Clear(5, ColorRGBAf(1, 0, 0, 1), 1.0f, 0, context);
        EXPECT_EQ(c.deviceClears, helperDevice.clears) << (int)c.renderer << " " << c.viewport.width;
        EXPECT_TRUE(helperDevice.immediate.empty());
    }
    // The last row already leaves this renderer; the line keeps the end state the same if rows are
    // added or reordered.
    helperDevice.SetRendererForTests(kGfxRendererOpenGLCore);
}

TEST_F(GraphicsHelperTest, SetRenderTargetsConsumesPendingActions)
{
    RenderTexture* texture = NewRenderTexture(16, 16);
    ASSERT_TRUE(texture->Create());
    RenderSurfaceHandle color = texture->GetColorSurfaceHandle();
    // Written through the handle into the texture's own surface object. The values 1, 2 and 3
    // differ, so a mix-up of load with store or colour with depth would fail a check.
    color.object->loadAction = 1;
    color.object->storeAction = 2;
    texture->GetDepthSurfaceHandle().object->storeAction = 3;
    // A 16 by 16 texture has at most five mip levels, so level 9 shows that the helper passes the
    // number on without a range check.
    GraphicsHelper::SetRenderTargets(helperDevice, 1, &color, texture->GetDepthSurfaceHandle(), 9, (CubemapFace)2, 16);
    EXPECT_EQ(1, helperDevice.active.colorLoadAction[0]);
    EXPECT_EQ(2, helperDevice.active.colorStoreAction[0]);
    EXPECT_EQ(3, helperDevice.active.depthStoreAction);
    EXPECT_EQ(9, helperDevice.active.mipLevel) << "copied unchanged";
    EXPECT_EQ(2, helperDevice.active.cubemapFace);
    EXPECT_EQ(16u, helperDevice.active.flags);
    // Binding takes the pending actions and leaves 0 behind, so a second bind would not repeat
    // them.
    EXPECT_EQ(0, color.object->loadAction);
    EXPECT_EQ(0, texture->GetDepthSurfaceHandle().object->storeAction);
}

TEST_F(GraphicsHelperTest, PrepareShaderParameterBufferTakesPointersLast)
{
    GpuProgramParameters first, fourth;
    first.AddVectorParam(0, 0, 4, "_HelperA", -1, nullptr);
    first.AddVectorParam(16, 0, 4, "_HelperB", -1, nullptr);
    fourth.AddVectorParam(0, 0, 4, "_HelperC", -1, nullptr);
    Lumora::SubProgram subFirst(nullptr, &first);
    Lumora::SubProgram subFourth(nullptr, &fourth);
    // Stages 1 and 4 are filled and the others are null, so the helper has to cope with gaps
    // before, between and after the programs.
    Lumora::SubProgram* subs[kShaderTypeCount] = {nullptr, &subFirst, nullptr, nullptr, &subFourth, nullptr};
    ShaderPropertySheet local(kMemTempAlloc);
    ShaderPropertySheet global(kMemTempAlloc);

    dynamic_array<uint8_t> firstAlone(kMemTempAlloc);
    // The first set is made ready by hand to measure its block. The fourth is left alone, so the
    // IsReady check below shows that the helper does this itself.
    first.MakeReady();
    first.PrepareValues(&local, &global, firstAlone);

    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    // These arrays start uninitialised, so the null checks below rely on the helper writing the
    // empty stages too.
    GpuProgram* programs[kShaderTypeCount];
    const GpuProgramParameters* params[kShaderTypeCount];
    const uint8_t* data[kShaderTypeCount];
    GraphicsHelper::PrepareShaderParameterBuffer(buffer, programs, params, data, subs, &local, &global);
    for (int stage : {0, 2, 3, 5})
    {
        EXPECT_EQ(nullptr, data[stage]) << stage;
        EXPECT_EQ(nullptr, params[stage]) << stage;
    }
    EXPECT_EQ(&first, params[1]);
    EXPECT_EQ(&fourth, params[4]);
    EXPECT_TRUE(fourth.IsReady());
    EXPECT_EQ(buffer.data(), data[1]);
    // The buffer may move while it grows, so a pointer taken after the first block could go stale.
    // The second block must start right behind the first, at the size measured above.
    EXPECT_EQ(buffer.data() + firstAlone.size(), data[4]);
}

TEST_F(GraphicsHelperTest, ScriptRenderBufferChecks)
{
    RenderTexture* a = NewRenderTexture(16, 16);
    RenderTexture* b = NewRenderTexture(16, 16);
    ASSERT_TRUE(a->Create());
    ASSERT_TRUE(b->Create());
    const ScriptingRenderBuffer screenColor = {0, helperDevice.GetBackBufferColorSurface().object};
    const ScriptingRenderBuffer screenDepth = {0, helperDevice.GetBackBufferDepthSurface().object};
    // Has id 0 like the screen buffers but no surface, so the id alone does not tell the two
    // apart.
    const ScriptingRenderBuffer nullBuffer = {0, nullptr};

    struct Case
    {
        std::vector<ScriptingRenderBuffer> colors;
        ScriptingRenderBuffer depth;
        // Null marks a combination that is accepted.
        const char* message;
    };
    // In the rows with one bad colour among two, the bad one is second, so a check of the first
    // entry alone would miss it.
    const Case cases[] = {
        {{}, DepthOf(a), "Graphics.SetRenderTarget called with empty (or null) color RenderBuffer array."},
        {{ColorOf(a)}, nullBuffer, "Graphics.SetRenderTarget called with bad depth RenderBuffer."},
        {{ColorOf(a), nullBuffer}, DepthOf(a), "Graphics.SetRenderTarget called with bad color RenderBuffer."},
        {{ColorOf(a)}, screenDepth,
         "Graphics.SetRenderTarget called with depth RenderBuffer from screen and color RenderBuffer from RenderTexture"},
        {{screenColor}, DepthOf(a),
         "Graphics.SetRenderTarget called with color RenderBuffer from screen and depth RenderBuffer from RenderTexture"},
        {{ColorOf(a), screenColor}, DepthOf(a),
         "Graphics.SetRenderTarget called with the color RenderBuffer array having both from-RT and from-Screen "
         "RenderBuffers."},
        {{ColorOf(a), ColorOf(b)}, DepthOf(a), nullptr},
        {{screenColor}, screenDepth, nullptr},
    };
    for (const Case& c : cases)
    {
        const char* error = FindRenderBuffersFromScriptError((unsigned)c.colors.size(),
                                                             c.colors.empty() ? nullptr : c.colors.data(), c.depth);
        if (c.message == nullptr)
            EXPECT_EQ(nullptr, error);
        else
            EXPECT_STREQ(c.message, error);
    }

    // Only the first eight colour buffers are looked at.
    std::vector<ScriptingRenderBuffer> ten(8, ColorOf(a));
    // Entries 8 and 9 would each give an error from the table above if they were read.
    ten.push_back(nullBuffer);
    ten.push_back(screenColor);
    EXPECT_EQ(nullptr, FindRenderBuffersFromScriptError(10, ten.data(), DepthOf(a)));
}

TEST_F(GraphicsHelperTest, ScriptRenderTargetBinding)
{
    RenderTexture* a = NewRenderTexture(16, 16);
    ASSERT_TRUE(a->Create());

    // Ten colour buffers bind the first eight.
    std::vector<ScriptingRenderBuffer> ten(10, ColorOf(a));
    SetRenderTargetFromScript(10, ten.data(), DepthOf(a), 0, kNoFace);
    EXPECT_EQ(8, helperDevice.active.colorCount);

    // Explicit actions reach the setup by their low byte; pending actions stay.
    a->GetColorSurfaceHandle().object->loadAction = 1;
    // The low bytes are 0x02 and 0x01; for depth, 0x0101 and 0x0100 leave 1 and 0. Any higher bits
    // that got through would break the equality checks.
    const int loads[1] = {0x1202};
    const int stores[1] = {0x0301};
    SetRenderTargetFromScript(1, ten.data(), DepthOf(a), 0, kNoFace, loads, stores, 0x0101, 0x0100);
    EXPECT_EQ(0x02, helperDevice.active.colorLoadAction[0]);
    EXPECT_EQ(0x01, helperDevice.active.colorStoreAction[0]);
    EXPECT_EQ(0x01, helperDevice.active.depthLoadAction);
    EXPECT_EQ(0x00, helperDevice.active.depthStoreAction);
    // Still 1 although the setup got 2: the explicit form neither uses nor resets the pending
    // action, which the next bind then picks up.
    EXPECT_EQ(1, a->GetColorSurfaceHandle().object->loadAction);

    // The pending form takes and resets them.
    SetRenderTargetFromScript(1, ten.data(), DepthOf(a), 0, kNoFace);
    EXPECT_EQ(1, helperDevice.active.colorLoadAction[0]);
    EXPECT_EQ(0, a->GetColorSurfaceHandle().object->loadAction);

    // A screen colour buffer binds the back buffer with mip 0 and face -1.
    const ScriptingRenderBuffer screenColor = {0, helperDevice.GetBackBufferColorSurface().object};
    const ScriptingRenderBuffer screenDepth = {0, helperDevice.GetBackBufferDepthSurface().object};
    // Mip 3 and face 2 are asked for on purpose, to show that they are replaced for the screen and
    // not copied.
    SetRenderTargetFromScript(1, &screenColor, screenDepth, 3, (CubemapFace)2);
    EXPECT_TRUE(helperDevice.active.color[0].object->backBuffer);
    EXPECT_EQ(0, helperDevice.active.mipLevel);
    EXPECT_EQ(-1, helperDevice.active.cubemapFace);
}
