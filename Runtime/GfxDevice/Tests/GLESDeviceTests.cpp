/*
 * Exercises the GL device at three levels: on a recording GL, on a real software-rendered context,
 * and behind the threaded client whose render thread owns that context. The recording tests
 * compare GL calls with the device's cached state, framebuffer setups and texture records. The
 * rendering tests draw, read pixels back and check which thread has the context current.
 * Capabilities, program arguments, the threading mode and the device pointers are process-wide, so
 * the tests that change them through a real device put them back at the end. In the threaded tests
 * results are looked at after FinishRendering, when the render thread has caught up.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

#include <cstring>
#include <memory>
#include <vector>

#include "Platform/CGL/CGL.h"
#include "Platform/OSX/SystemVersion.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/ApiDeviceFactories.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/PluginInterface/PluginInterfaceRegistry.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/Tests/GLESFixture.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/gles/FramebufferGLES.h"
#include "Runtime/GfxDevice/Tests/FakeDeviceGLES.h"
#include "Runtime/GfxDevice/gles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/gles/TextureGLES.h"
#include "Runtime/TextureFormats/Image.h"

// The GL core device's state and render-target operations on the recording GL.

namespace
{
// Fixture with a started device on the recording GL. The device, the surfaces it is given and the
// texture records behind them have separate owners, and TearDown releases them in a fixed order.
class GLESDeviceTest : public GLESFakeTest
{
protected:
    void SetUp() override
    {
        // The id map is process-wide and is initialised by the first test that needs it; later
        // tests find it ready.
        if (!TextureIdMap::IsInitialized())
            TextureIdMap::Initialize();
        device.reset(new FakeDeviceGLES());
        ASSERT_TRUE(device->Start(kGfxLevelCore45));
        // Starting the device issues GL calls of its own. Dropping them lets each test count from
        // zero.
        gl.Reset();
    }
    void TearDown() override
    {
        // A test may have published the device as the real one. The global pointer is cleared
        // before the device is destroyed so that it does not dangle.
        if (GetRealGfxDevicePtr() == device.get())
            SetRealGfxDevice(nullptr);
        device.reset();
        // Records the device did not delete (only DeleteTexture does) go with the test.
        for (TextureID id : m_Ids)
        {
            // The map stores the record's address as an integer. For an id whose texture the
            // device has already deleted the query gives 0, and deleting a null pointer does
            // nothing.
            delete reinterpret_cast<TextureGLES*>((uintptr_t)TextureIdMap::QueryNativeTexture(id));
            TextureIdMap::RemoveTexture(id);
        }
    }

    /// A colour render texture whose GL texture record the device owns.
    RenderSurfaceGLES& Texture(uint32_t id, uint32_t glName)
    {
        // Each surface has its own heap allocation, so the returned reference stays valid when a
        // later call makes the vector grow.
        m_Surfaces.emplace_back(new RenderSurfaceGLES());
        RenderSurfaceGLES& s = *m_Surfaces.back();
        std::memset(static_cast<void*>(&s), 0, sizeof(s));
        s.textureID = TextureID(id);
        s.width = 64;
        s.height = 32;
        s.samples = 1;
        s.dim = kTexDim2D;
        s.colorSurface = true;
        s.format = 3;
        // The record is allocated here and known only through the map as an integer. The id is
        // remembered so that TearDown can free the record if the device has not.
        TextureIdMap::UpdateTexture(s.textureID, (uint64_t)(uintptr_t) new TextureGLES{glName, 0, kTexDim2D});
        m_Ids.push_back(s.textureID);
        return s;
    }
    // A surface that only fills a slot: it has a size and the dummy flag, but neither a texture id
    // nor a renderbuffer name, so nothing can be drawn into it.
    RenderSurfaceGLES& Placeholder(bool color)
    {
        m_Surfaces.emplace_back(new RenderSurfaceGLES());
        RenderSurfaceGLES& s = *m_Surfaces.back();
        std::memset(static_cast<void*>(&s), 0, sizeof(s));
        s.width = 64;
        s.height = 32;
        s.samples = 1;
        s.dim = kTexDim2D;
        s.colorSurface = color;
        s.flags = RenderSurfaceGLES::kFlagDummy;
        return s;
    }
    RenderSurfaceGLES& DepthRenderbuffer(uint32_t name)
    {
        // Starts from a depth placeholder of 64 x 32, then clears the dummy flag and gives it a
        // renderbuffer name, which makes it a real target.
        RenderSurfaceGLES& s = Placeholder(false);
        s.flags = 0;
        s.renderbuffer = name;
        return s;
    }
    static GfxRenderTargetSetup Setup(RenderSurfaceBase* color, RenderSurfaceBase* depth)
    {
        GfxRenderTargetSetup setup;
        gles::FillRenderTargetSetup(&setup, color, depth);
        return setup;
    }

    std::unique_ptr<FakeDeviceGLES> device;

private:
    // TearDown destroys the device while these still exist, so the device may hold pointers to
    // them until its end.
    std::vector<std::unique_ptr<RenderSurfaceGLES>> m_Surfaces;
    std::vector<TextureID> m_Ids;
};

// Get takes row and column, so the offset sits in the last column. The rest relies on a new matrix
// being the identity; the sums expected in the transform test hold only then.
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.Get(0, 3) = x;
    m.Get(1, 3) = y;
    m.Get(2, 3) = z;
    return m;
}

// Scales x, y and z and leaves the last diagonal element at 1, so an offset multiplied by it grows
// by the same factor.
Matrix4x4f Scale(float s)
{
    Matrix4x4f m;
    m.Get(0, 0) = m.Get(1, 1) = m.Get(2, 2) = s;
    return m;
}
} // namespace

TEST_F(GLESDeviceTest, InitPublishesTheStateAndReportsTheContextVersion)
{
    EXPECT_EQ(g_DeviceStateGLES, &device->GetState());
    EXPECT_EQ(gGL, &device->GetApi());
    EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLCore);
    EXPECT_EQ(device->GetDeviceLevel(), kGfxLevelCore45);
    EXPECT_TRUE(device->IsThreadable());
    EXPECT_EQ(device->GetContext()->GetInstanceCount(), 1u);
    // The back-buffer surfaces are the current framebuffer's default surfaces.
    EXPECT_EQ(device->GetBackBufferColorSurface().object, device->GetFramebuffer().GetSetup(GfxFramebufferGLES::kDefault).color[0].object);
    EXPECT_TRUE(device->GetBackBufferDepthSurface().object->backBuffer);

    // The renderer follows the level; the log line names the context's version.
    device.reset();
    GfxTestLogCapture log;
    device.reset(new FakeDeviceGLES());
    ASSERT_TRUE(device->Start(kGfxLevelES3));
    EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLES3x);
    bool found = false;
    // Only the first 30 characters are compared, the length of the expected text, because the
    // version number that follows depends on the context.
    for (const std::string& line : log.consoleLines)
        found = found || line.compare(0, 30, "OPENGL LOG: Creating OpenGL ES") == 0;
    EXPECT_TRUE(found);
}

// The dynamic vertex buffer: a ring of mapped ranges when ranges map, else one buffer per chunk.
TEST_F(GLESDeviceTest, TheDynamicVertexBufferFollowsTheRangeMappingCap)
{
    for (bool mapRanges : {true, false})
    {
        gGraphicsCaps.gles.hasMapBufferRange2 = mapRanges;
        // The buffer is created on demand and reads the capability at that point. Deleting it
        // makes the next GetDynamicVBO build one for the changed flag.
        device->DeleteDynamicVBO();
        const GenericDynamicVBO* vbo = dynamic_cast<const GenericDynamicVBO*>(&device->GetDynamicVBO());
        ASSERT_NE(vbo, nullptr);
        // Mode 2 goes with mapped ranges and has minimum sizes for its shared buffers. Mode 1 has
        // minimum sizes of 0, since there each chunk has its own buffer.
        EXPECT_EQ(vbo->GetBufferMode(), mapRanges ? 2u : 1u);
        EXPECT_EQ(vbo->GetMinVertexBufferSize(), mapRanges ? 1048576u : 0u);
        EXPECT_EQ(vbo->GetMinIndexBufferSize(), mapRanges ? 65536u : 0u);
    }
    device->DeleteDynamicVBO();
}

TEST_F(GLESDeviceTest, TransformsKeepDirtyBitsAndTheBuiltinMatrices)
{
    DeviceStateGLES& state = device->GetState();
    // The dirty bits are 1 for world, 2 for view and 4 for projection. From 0, the projection
    // gives 4, the world makes it 5 and the view makes it 7.
    state.transformDirty = 0;
    const Matrix4x4f projection = Scale(2.0f);
    device->SetProjectionMatrix(projection);
    EXPECT_EQ(state.transformDirty, 4u);
    device->SetWorldMatrix(Translation(1, 0, 0));
    EXPECT_EQ(state.transformDirty, 5u);

    const Matrix4x4f view = Translation(0, 3, 0);
    device->SetViewMatrix(view);
    EXPECT_EQ(state.transformDirty, 7u);
    // The view resets the world matrix and gives view-projection = projection x view.
    EXPECT_EQ(std::memcmp(&device->GetWorldMatrix(), &Matrix4x4f::identity, sizeof(Matrix4x4f)), 0);
    EXPECT_EQ(std::memcmp(&device->GetViewMatrix(), &view, sizeof(Matrix4x4f)), 0);
    EXPECT_EQ(std::memcmp(&device->GetProjectionMatrix(), &projection, sizeof(Matrix4x4f)), 0);
    // Parameter 2 holds view-projection: the view's y offset of 3 scaled by the projection's 2 is
    // 6. Parameter 1 holds the projection itself, hence the 2 on its diagonal.
    EXPECT_FLOAT_EQ(device->GetBuiltinParamValues().GetMatrixParam(2).Get(1, 3), 6.0f);
    EXPECT_FLOAT_EQ(device->GetBuiltinParamValues().GetMatrixParam(1).Get(0, 0), 2.0f);

    // The world matrix has to be set again because SetViewMatrix reset it. The product then holds
    // both offsets, 1 in x from the world and 3 in y from the view.
    device->SetWorldMatrix(Translation(1, 0, 0));
    const Matrix4x4f& worldView = device->GetWorldViewMatrix();
    EXPECT_FLOAT_EQ(worldView.Get(0, 3), 1.0f);
    EXPECT_FLOAT_EQ(worldView.Get(1, 3), 3.0f);
    // World and view are clean now; the projection's bit stays for the draw.
    EXPECT_EQ(state.transformDirty, 4u);
    EXPECT_EQ(&device->GetDeviceProjectionMatrix(), &device->GetProjectionMatrix());
    // Matrices are only stored and marked here; none of the setters touches GL.
    EXPECT_EQ(gl.calls.size(), 0u);
}

TEST_F(GLESDeviceTest, ViewportAndScissorWaitForTheFramebufferToBePrepared)
{
    RenderSurfaceGLES& color = Texture(5, 50);
    // A newly set render target is pending, not yet bound. Until it is prepared, the viewport and
    // scissor are kept in the device, where the getters already return the new values.
    device->SetRenderTargets(Setup(&color, nullptr));
    gl.Reset();
    device->SetViewport(RectT<int>(1, 2, 30, 20));
    device->SetScissorRect(RectT<int>(3, 4, 5, 6));
    EXPECT_EQ(gl.Count("glViewport"), 0);
    EXPECT_EQ(gl.Count("glScissor"), 0);
    EXPECT_TRUE(device->IsScissorEnabled());
    EXPECT_EQ(device->GetViewport().width, 30);

    device->BeforeDrawCall();
    EXPECT_EQ(gl.Count("glViewport(1,2,30,20)"), 1);
    EXPECT_EQ(gl.Count("glScissor(3,4,5,6)"), 1);
    // Prepared: a change now reaches GL at once, an equal one not at all.
    gl.Reset();
    // The first call repeats the values sent by BeforeDrawCall and is dropped, so the recording
    // holds the second call alone.
    device->SetViewport(RectT<int>(1, 2, 30, 20));
    device->SetViewport(RectT<int>(0, 0, 64, 32));
    EXPECT_EQ(gl.Joined(), "glViewport(0,0,64,32)");
}

TEST_F(GLESDeviceTest, PlaceholderTargetsComeFromThePendingSetup)
{
    // An opaque description with only the source factor changed, so the write mask of 15 is the
    // part that the placeholder target has to override.
    GfxBlendState blend = gles::OpaqueBlendDescription(15);
    blend.srcBlend = (BlendMode)5; // source alpha
    const DeviceBlendState* blending = device->CreateBlendState(blend);
    GfxDepthState less = {true, kFuncLess};
    const DeviceDepthState* depthLess = device->CreateDepthState(less);

    // A depth-only target: colour writes are masked off whatever the state says.
    RenderSurfaceGLES& dummy = Placeholder(true);
    RenderSurfaceGLES& depth = DepthRenderbuffer(77);
    // The target is still pending when the states are set below. The decision to mask colour has
    // to come from this pending setup, not from the framebuffer that is bound at the moment.
    device->SetRenderTargets(Setup(&dummy, &depth));
    gl.Reset();
    device->SetBlendState(blending);
    EXPECT_EQ(gl.Count("glColorMask(0,0,0,0)"), 1);
    EXPECT_EQ(device->GetState().blendState->sourceState.renderTargetWriteMask, 0u);
    device->SetDepthState(depthLess);
    // The depth target is real, so the depth state is taken as it was given.
    EXPECT_EQ(device->GetState().depthState, static_cast<const DeviceDepthState*>(depthLess));

    // Back on a real colour target the same state writes all channels again.
    RenderSurfaceGLES& color = Texture(6, 60);
    RenderSurfaceGLES& dummyDepth = Placeholder(false);
    // The roles are swapped: colour is real and depth is the placeholder. The same two state
    // objects are set again, which shows that the masking did not change the objects themselves.
    device->SetRenderTargets(Setup(&color, &dummyDepth));
    gl.Reset();
    device->SetBlendState(blending);
    EXPECT_EQ(gl.Count("glColorMask(1,1,1,1)"), 1);
    device->SetDepthState(depthLess);
    // Without a real depth target the requested test and write are replaced by the shared no-depth
    // state.
    EXPECT_EQ(device->GetState().depthState, device->GetState().noDepthState);
}

TEST_F(GLESDeviceTest, BackfaceFlagsAndForcedCullReachGLOnlyOnChange)
{
    device->SetBackfaceMode(true);
    EXPECT_EQ(gl.Joined(), "glFrontFace(2305)"); // GL_CCW: exactly one flag
    gl.Reset();
    device->SetBackfaceMode(true);
    EXPECT_EQ(gl.calls.size(), 0u);
    device->SetUserBackfaceMode(true);
    EXPECT_EQ(gl.Joined(), "glFrontFace(2304)"); // GL_CW: both flags

    gl.Reset();
    // Forcing a cull mode applies to the current raster state at once, without waiting for the
    // next SetRasterState. Turning culling off is a single glDisable.
    device->SetForceCullMode(kCullOff);
    EXPECT_EQ(device->GetState().rasterState->sourceState.cullMode, kCullOff);
    EXPECT_EQ(gl.Count("glDisable"), 1);
    gl.Reset();
    device->SetForceCullMode(kCullOff);
    EXPECT_EQ(gl.calls.size(), 0u);

    // The global bias is kept and added when a raster state is set: 2 + 1.5 = 3.5, stored as 3.
    device->SetGlobalDepthBias(1.5f, 0.0f);
    GfxRasterState raster = {kCullBack, 2, 0.0f};
    device->SetRasterState(device->CreateRasterState(raster));
    EXPECT_EQ(device->GetState().rasterState->sourceState.depthBias, 3);
}

TEST_F(GLESDeviceTest, BackBufferSurfacesReplaceTheDefaultTarget)
{
    GfxFramebufferGLES& framebuffer = device->GetFramebuffer();
    framebuffer.EnsureDefaultFBOInited();
    // Nameless surfaces stand for the context's system framebuffer.
    RenderSurfaceGLES color = {};
    color.width = 320;
    color.height = 200;
    color.colorSurface = true;
    color.backBuffer = true;
    RenderSurfaceGLES depth = {};
    depth.width = 320;
    depth.height = 200;
    depth.backBuffer = true;
    device->SetBackBufferColorDepthSurface(&color, &depth);
    EXPECT_EQ(framebuffer.GetDefaultName(), 0u);
    EXPECT_EQ(framebuffer.GetSetup(GfxFramebufferGLES::kDefault).color[0].object->width, 320);
    EXPECT_EQ(device->GetBackBufferColorSurface().object->height, 200);

    // An explicit name: the default setup maps to it from now on.
    framebuffer.UpdateDefaultFramebuffer(&color, &depth, 42);
    EXPECT_EQ(framebuffer.GetDefaultName(), 42u);
    EXPECT_EQ(framebuffer.GetFramebufferName(framebuffer.GetSetup(GfxFramebufferGLES::kDefault)), 42u);
}

// Offscreen surfaces standing for the back buffer (a scaled full screen):
// activating the context again keeps them and their framebuffer, and the
// back buffer as a render target binds that framebuffer.
TEST_F(GLESDeviceTest, OffscreenBackBufferSurvivesReactivatingTheContext)
{
    GfxFramebufferGLES& framebuffer = device->GetFramebuffer();
    // These are locals with renderbuffers 5 and 6 and without the backBuffer flag, so a
    // framebuffer object has to be made for them and the default name is not 0.
    RenderSurfaceGLES color = {}, depth = {};
    color.width = depth.width = 64;
    color.height = depth.height = 32;
    color.samples = depth.samples = 1;
    color.colorSurface = true;
    color.renderbuffer = 5;
    color.format = 3;
    depth.renderbuffer = 6;
    device->SetBackBufferColorDepthSurface(&color, &depth);
    const uint32_t offscreen = framebuffer.GetDefaultName();
    ASSERT_NE(offscreen, 0u);
    const GfxRenderTargetSetup& defaults = framebuffer.GetSetup(GfxFramebufferGLES::kDefault);
    // The cast reads a field that only the GLES record has. The value 5 would be lost if just the
    // common base part of the surface were copied.
    EXPECT_EQ(static_cast<RenderSurfaceGLES*>(defaults.color[0].object)->renderbuffer, 5u) << "whole records copied";
    EXPECT_EQ(framebuffer.GetFramebufferName(defaults), offscreen);

    // The second round starts from whatever the first activation left behind, so a change that
    // only shows after repeated activation is caught too.
    for (int round = 0; round < 2; ++round)
    {
        // The context value is an arbitrary non-null pointer; on the recording GL there is no
        // context behind it.
        device->SetActiveContext((void*)0x10);
        EXPECT_EQ(framebuffer.GetDefaultName(), offscreen) << round;
        const GfxRenderTargetSetup& after = framebuffer.GetSetup(GfxFramebufferGLES::kDefault);
        EXPECT_EQ(static_cast<RenderSurfaceGLES*>(after.color[0].object)->renderbuffer, 5u) << round;
        EXPECT_EQ(after.color[0].object->width, 64) << round;
        EXPECT_EQ(framebuffer.GetFramebufferName(after), offscreen) << round;
        // The setup is built from the surfaces the device hands out as its back buffer, the way a
        // caller returns to the screen after drawing elsewhere.
        GfxRenderTargetSetup setup = {};
        setup.color[0] = device->GetBackBufferColorSurface();
        setup.depth = device->GetBackBufferDepthSurface();
        setup.colorCount = 1;
        setup.cubemapFace = -1;
        device->SetRenderTargets(setup);
        // SetRenderTargets only records the setup. The clear prepares the framebuffer, and from
        // then on the current name tells what was bound.
        device->Clear(GfxFramebufferGLES::kClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        EXPECT_EQ(framebuffer.GetCurrentFramebufferName(), offscreen) << round;
    }
    // After invalidation the lookup must still find the offscreen framebuffer. If its key equalled
    // that of the nameless window surfaces, the answer could be 0.
    framebuffer.Invalidate();
    EXPECT_EQ(framebuffer.GetFramebufferName(framebuffer.GetSetup(GfxFramebufferGLES::kDefault)), offscreen)
        << "the offscreen key is not the window's nameless one";

    // The window's own surfaces again: framebuffer 0, also after activation.
    RenderSurfaceGLES window = {}, windowDepth = {};
    window.width = windowDepth.width = 64;
    window.height = windowDepth.height = 32;
    window.colorSurface = true;
    window.backBuffer = windowDepth.backBuffer = true;
    device->SetBackBufferColorDepthSurface(&window, &windowDepth);
    EXPECT_EQ(framebuffer.GetDefaultName(), 0u);
    device->SetActiveContext((void*)0x10);
    EXPECT_EQ(framebuffer.GetDefaultName(), 0u);
    EXPECT_EQ(framebuffer.GetFramebufferName(framebuffer.GetSetup(GfxFramebufferGLES::kDefault)), 0u);
}

TEST_F(GLESDeviceTest, ReleasingARenderTextureDeletesItsTexture)
{
    // The device is published as the real one for the release below; TearDown takes it out of the
    // global again.
    SetRealGfxDevice(device.get());
    RenderSurfaceGLES& color = Texture(7, 70);
    // The binding is written straight into the cache, as if texture 70 had been bound to unit 3.
    // Asking for a framebuffer name then creates one that refers to the texture, so both have to
    // go with it.
    device->GetState().textureUnits[3].texture = 70;
    device->GetFramebuffer().GetFramebufferName(Setup(&color, nullptr));
    gl.Reset();
    device->DestroyRenderSurfacePlatform(&color);
    EXPECT_EQ(gl.Count("glDeleteFramebuffers"), 1);
    EXPECT_EQ(gl.Count("glDeleteTextures"), 1);
    // The device has removed the record from the map, so the loop in TearDown gets 0 for this id
    // and does not free it twice.
    EXPECT_EQ(TextureIdMap::QueryNativeTexture(TextureID(7)), 0u);
    // The unit that had the texture bound must bind again.
    EXPECT_EQ(device->GetState().textureUnits[3].texture, 0xFFFFFFFFu);
}

TEST_F(GLESDeviceTest, FramebuffersTakeTheLabelTheirAttachmentsShare)
{
    gGraphicsCaps.gles.hasDebugLabel = true;
    gGraphicsCaps.gles.hasDebugKHR = true;
    ASSERT_NE(device->GetApi().glGetObjectLabel, nullptr);
    GfxFramebufferGLES& framebuffer = device->GetFramebuffer();
    struct Case
    {
        const char* colorLabel;
        const char* depthLabel;
        const char* expected; // null: the framebuffer stays unlabelled
    };
    // A label is taken when both attachments have the same one or when only one has any. Two
    // different labels, or two empty ones, leave the framebuffer without a label.
    const Case cases[] = {{"Shadow", "Shadow", "Shadow"}, {"A", "B", nullptr}, {"", "DepthOnly", "DepthOnly"}, {"", "", nullptr}};
    uint32_t id = 20;
    for (const Case& c : cases)
    {
        // Each case uses fresh names, for example texture 200 and renderbuffer 201 for id 20. That
        // way each lookup creates a new framebuffer instead of returning a cached one with the
        // label of an earlier case.
        RenderSurfaceGLES& color = Texture(id, id * 10);
        RenderSurfaceGLES& depth = DepthRenderbuffer(id * 10 + 1);
        gl.labels[{GL_TEXTURE, id * 10}] = c.colorLabel;
        gl.labels[{GL_RENDERBUFFER, id * 10 + 1}] = c.depthLabel;
        const uint32_t fbo = framebuffer.GetFramebufferName(Setup(&color, &depth));
        // The lookup uses find because operator[] would insert an empty label and hide the
        // difference between no label and an empty one.
        auto it = gl.labels.find({GL_FRAMEBUFFER, fbo});
        if (c.expected == nullptr)
            EXPECT_TRUE(it == gl.labels.end()) << c.colorLabel << "/" << c.depthLabel;
        else
            EXPECT_TRUE(it != gl.labels.end() && it->second == c.expected) << c.colorLabel << "/" << c.depthLabel;
        ++id;
    }
}

TEST_F(GLESDeviceTest, FramesDiscardTheBackBufferAtBothEnds)
{
    // The discard at the end of the frame depends on this capability.
    gGraphicsCaps.gles.hasInvalidateFramebuffer = true;
    GfxFramebufferGLES& framebuffer = device->GetFramebuffer();
    device->BeginFrame();
    EXPECT_TRUE(device->IsInsideFrame());
    EXPECT_FALSE(framebuffer.IsPrepared());
    auto* color = static_cast<RenderSurfaceGLES*>(framebuffer.GetSetup(GfxFramebufferGLES::kDefault).color[0].object);
    // The start of a frame needs no GL call for the discard: the load action says that the old
    // contents do not matter. Preparing the framebuffer uses that up, and the action is back to
    // load after the clear, so a later preparation in the same frame keeps what was drawn.
    EXPECT_EQ(color->loadAction, RenderSurfaceGLES::kDontCare);
    device->Clear(GfxFramebufferGLES::kClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    EXPECT_TRUE(framebuffer.IsPrepared());
    EXPECT_EQ(color->loadAction, RenderSurfaceGLES::kLoad);
    gl.Reset();
    device->EndFrame();
    EXPECT_FALSE(device->IsInsideFrame());
    EXPECT_EQ(gl.Count("glInvalidateFramebuffer"), 1);
}

TEST_F(GLESDeviceTest, PluginRenderingInvalidatesTheCachedState)
{
    const DeviceDepthState* depth = device->CreateDepthState(GfxDepthState{true, kFuncLess});
    device->SetDepthState(depth);
    // A plugin issues its own GL calls, so the target must really be bound before it runs.
    device->BeforePluginRender();
    EXPECT_TRUE(device->GetFramebuffer().IsPrepared());
    device->AfterPluginRender();
    EXPECT_FALSE(device->GetFramebuffer().IsPrepared());
    // What the plugin left in GL is unknown, so the cache goes back to its initial objects.
    // Setting the same depth state is then a change again and reaches GL, where otherwise the
    // equal pointer would have suppressed it.
    EXPECT_EQ(device->GetState().depthState, device->GetState().noDepthState);
    gl.Reset();
    device->SetDepthState(depth);
    EXPECT_EQ(gl.Count("glDepthFunc"), 1);
}

TEST_F(GLESDeviceTest, TextureParamsMakeTheRecordAndDropTrilinearWithoutMips)
{
    const TextureID id = 31;
    // Filter mode 2 asks for trilinear, which reads between mip levels. With the mip argument
    // false it is lowered to bilinear, because GL treats a texture without its mip levels as
    // incomplete under a mipmap filter.
    device->SetTextureParams(id, kTexDim2D, (TextureFilterMode)2, (TextureWrapMode)0, 1, 0.0f, false, (TextureColorSpace)0,
                             (ShadowSamplingMode)0);
    // A texture never uploaded gets an empty GL texture of the dimension.
    const uint32_t name = (uint32_t)(uintptr_t)device->GetNativeTexturePointer(id);
    EXPECT_NE(name, 0u);
    EXPECT_EQ(gl.Count("glGenTextures"), 1);
    EXPECT_EQ(gl.Count("glTexParameteri(10241,9729)"), 1); // GL_LINEAR: bilinear
    EXPECT_EQ(gl.Count("glTexParameteri(10241,9987)"), 0); // never GL_LINEAR_MIPMAP_LINEAR
    gl.Reset();
    // Only the mip flag differs from the first call. The existing GL texture is reused, so just
    // the filter changes.
    device->SetTextureParams(id, kTexDim2D, (TextureFilterMode)2, (TextureWrapMode)0, 1, 0.0f, true, (TextureColorSpace)0,
                             (ShadowSamplingMode)0);
    EXPECT_EQ(gl.Count("glTexParameteri(10241,9987)"), 1);
    EXPECT_EQ(gl.Count("glGenTextures"), 0);

    // Bound textures are forgotten by their units when the texture goes.
    const GfxTextureParam params[] = {{3, id, 0}};
    device->SetTextures(kShaderFragment, 1, params);
    EXPECT_EQ(device->GetState().textureUnits[3].texture, name);
    gl.Reset();
    device->DeleteTexture(id);
    EXPECT_EQ(gl.Count("glDeleteTextures"), 1);
    EXPECT_EQ(device->GetState().textureUnits[3].texture, 0xFFFFFFFFu);
    EXPECT_EQ(device->GetNativeTexturePointer(id), nullptr);
}

TEST_F(GLESDeviceTest, NativeTexturesStayOwnedByTheirRegistrar)
{
    const TextureID id = 32;
    EXPECT_EQ(device->GetNativeTexturePointer(id), nullptr);
    // The name 555 was not generated by the device, so the device only keeps a record of it.
    // Unregistering drops the record, and no glDeleteTextures is issued for it.
    device->RegisterNativeTexture(id, 555, kTexDimCube);
    EXPECT_EQ((uintptr_t)device->GetNativeTexturePointer(id), 555u);
    device->UnregisterNativeTexture(id);
    EXPECT_EQ(device->GetNativeTexturePointer(id), nullptr);
    EXPECT_EQ(gl.Count("glDeleteTextures"), 0);
}

TEST_F(GLESDeviceTest, ReadbacksGoDirectOnlyWhenTheLayoutsMatch)
{
    RenderSurfaceGLES* back = static_cast<RenderSurfaceGLES*>(device->GetBackBufferColorSurface().object);
    EXPECT_EQ(back->format, 0u);
    // Room for 2048 bytes. The largest image below is 16 x 8 pixels of 4 bytes, 512 bytes.
    std::vector<uint8_t> memory(16 * 8 * 16, 0);
    struct Case
    {
        int format, imageWidth;
        bool direct;
    };
    // Each read is 8 pixels wide. Format 4 with an image width of 8 can take the rows as GL writes
    // them; at width 16 the rows have gaps, and formats 5 and 3 order or size their pixels
    // differently, so those reads go through other memory first.
    const Case cases[] = {{4, 8, true}, {4, 16, false}, {5, 8, false}, {3, 8, false}};
    for (const Case& c : cases)
    {
        ImageReference image(c.imageWidth, 8, c.imageWidth * 4, (TextureFormat)c.format, memory.data());
        gl.pixels.clear();
        EXPECT_TRUE(device->ReadbackImage(image, 0, 0, 8, 8, 0, 0)) << c.format;
        ASSERT_EQ(gl.pixels.size(), 1u) << c.format;
        // The recording GL keeps the pointer passed to glReadPixels. It equals the image's memory
        // only when no intermediate copy was used.
        EXPECT_EQ(gl.pixels[0] == memory.data(), c.direct) << c.format << " " << c.imageWidth;
    }
    // Reading the back buffer gave its surface the RGBA8 format for good.
    EXPECT_EQ(back->format, 3u);
    // Format 2 cannot be read back. The call has to fail before it reaches glReadPixels.
    ImageReference unsupported(8, 8, 16, (TextureFormat)2, memory.data());
    gl.Reset();
    EXPECT_FALSE(device->ReadbackImage(unsupported, 0, 0, 8, 8, 0, 0));
    EXPECT_EQ(gl.Count("glReadPixels"), 0);
}

// The device on Mesa's software rasteriser: the master context's pbuffer is the back buffer.
TEST(GLESDeviceLlvmpipeTest, DrawsIntoTheMasterContextsBackBuffer)
{
    if (!CGLIsDisplayAvailable())
        GTEST_SKIP() << "no surfaceless EGL display";
    // Starting a device fills in the global capabilities, and other tests set flags there by hand,
    // so this test begins and ends with default ones.
    gGraphicsCaps = GraphicsCaps();
    GfxTestLogCapture log;
    {
        GfxDeviceGLES device;
        ASSERT_TRUE(device.Init(kGfxLevelCore45));
        EXPECT_TRUE(device.IsValidState());
        EXPECT_EQ(device.GetRenderer(), kGfxRendererOpenGLCore);
        const GraphicsCapsGLES& caps = GetGraphicsCaps().gles;
        const std::string expected = "OPENGL LOG: Creating OpenGL " + std::to_string(caps.majorVersion) + "." + std::to_string(caps.minorVersion) +
                                     " graphics device\n";
        bool found = false;
        for (const std::string& line : log.consoleLines)
            found = found || line == expected;
        EXPECT_TRUE(found) << expected;

        device.BeginFrame();
        // The colour values are picked up as bytes below: 0.25 x 255 = 63.75 reads as 64, 0.5 as
        // 128 and 0.75 x 255 = 191.25 as 191.
        device.Clear(GfxFramebufferGLES::kClearColor | GfxFramebufferGLES::kClearDepth, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 0);
        // The scissor reaches GL through the prepared framebuffer.
        device.SetScissorRect(RectT<int>(0, 0, 8, 8));
        // A clear obeys the scissor, so red fills only the 8 x 8 corner. Pixel (4,4) lies inside
        // it, and pixel (20,20) keeps the first colour.
        device.Clear(GfxFramebufferGLES::kClearColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        device.DisableScissor();
        uint8_t inside[4] = {}, outside[4] = {};
        ApiGLES& api = device.GetApi();
        api.glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, inside);
        api.glReadPixels(20, 20, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, outside);
        EXPECT_EQ(inside[0], 255);
        EXPECT_EQ(inside[1], 0);
        EXPECT_EQ(outside[0], 64);
        EXPECT_EQ(outside[1], 128);
        EXPECT_EQ(outside[2], 191);
        EXPECT_EQ(outside[3], 255);
        device.EndFrame();
        device.PresentFrame();
        // A context that was not recreated keeps its framebuffers: no resources are reloaded.
        const size_t cached = device.GetFramebuffer().GetCachedCount();
        ASSERT_GT(cached, 0u);
        // The cached framebuffers survive, but the current one is no longer counted as prepared,
        // so it is bound again before the next draw.
        EXPECT_TRUE(device.HandleInvalidState());
        EXPECT_EQ(device.GetFramebuffer().GetCachedCount(), cached);
        EXPECT_FALSE(device.GetFramebuffer().IsPrepared());
        // A threaded device hands the context over with its ownership;
        // a direct one keeps it current.
        device.ReleaseThreadOwnership();
        EXPECT_NE(CGLGetCurrentContext(), nullptr);
        // The same call behaves differently by mode. The mode is set back to direct before the
        // device is destroyed, with the context current on this thread again.
        SetGfxThreadingMode(kGfxThreadingModeThreaded);
        device.ReleaseThreadOwnership();
        EXPECT_EQ(CGLGetCurrentContext(), nullptr);
        device.AcquireThreadOwnership();
        EXPECT_NE(CGLGetCurrentContext(), nullptr);
        SetGfxThreadingMode(kGfxThreadingModeDirect);
    }
    EXPECT_FALSE(IsMasterGraphicsContextValid());
    EXPECT_EQ(gGL, nullptr);
    gGraphicsCaps = GraphicsCaps();
}

// Creation through the factory: the level is capped by the system version.
namespace
{
// The callback is a plain function without user data, so it leaves the event here. The value -1
// means that none has arrived yet; the test expects 0 after creation and 1 after destruction.
int s_LastDeviceEvent = -1;
void RecordDeviceEvent(OrvelGfxDeviceEventType eventType)
{
    s_LastDeviceEvent = eventType;
}
}

TEST(GLESDeviceLlvmpipeTest, TheSystemVersionCapsTheLevel)
{
    if (!CGLIsDisplayAvailable())
        GTEST_SKIP() << "no surfaceless EGL display";
    GlobalCallbacks::Get().graphicsDeviceEvent.Register(&RecordDeviceEvent);
    struct Case
    {
        int version;
        int level;
    };
    // Level 4.5 is requested each time. Version 0x10B0 brings it down to 4.1, and both 0x1080 and
    // 0 bring it down to 3.2.
    const Case cases[] = {{0x10B0, kGfxLevelCore41}, {0x1080, kGfxLevelCore32}, {0, kGfxLevelCore32}};
    for (const Case& c : cases)
    {
        gGraphicsCaps = GraphicsCaps();
        // The factory reads the version while it creates the device, so it is set first.
        SetSystemVersionBCD(c.version);
        GfxTestLogCapture log;
        GfxDevice* device = CreateGLESGfxDevice(kGfxLevelCore45);
        ASSERT_NE(device, nullptr) << c.version;
        EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLCore);
        EXPECT_EQ(device->GetDeviceLevel(), c.level) << c.version;
        // The console names the context's version, which may be above the level.
        const GraphicsCapsGLES& caps = GetGraphicsCaps().gles;
        const std::string expected = "OPENGL LOG: Creating OpenGL " + std::to_string(caps.majorVersion) + "." + std::to_string(caps.minorVersion) +
                                     " graphics device\n";
        bool found = false;
        for (const std::string& line : log.consoleLines)
            found = found || line == expected;
        EXPECT_TRUE(found) << expected;
        EXPECT_EQ(s_OrvelGraphicsRenderer, kGfxRendererOpenGLCore);
        EXPECT_EQ(s_LastDeviceEvent, 0);
        // The level name is taken from the current device, so the device is installed for the
        // check and removed again before it is deleted.
        SetGfxDevice(device);
        EXPECT_STREQ(GetGfxDeviceLevelNames(), c.level == kGfxLevelCore41 ? " <OpenGL 4.1>" : " <OpenGL 3.2>");
        SetGfxDevice(nullptr);
        ORVEL_DELETE(device, kMemGfxDevice);
        EXPECT_EQ(s_LastDeviceEvent, 1) << "shutdown told at destruction";
    }
    // With no device installed the name carries no version.
    EXPECT_STREQ(GetGfxDeviceLevelNames(), " <OpenGL>");
    // The loop ended with version 0, which would cap the level in later tests.
    SetSystemVersionBCD(0x10B0);
    gGraphicsCaps = GraphicsCaps();
    GlobalCallbacks::Get().graphicsDeviceEvent.Unregister(&RecordDeviceEvent);
}

namespace
{
// Only the threading mode is handled here. Each test builds and destroys its own client and real
// device.
class GLESDeviceThreadedTest : public ::testing::Test
{
protected:
    // The set-up made the threading mode threaded, and destroying the device leaves it so.
    void TearDown() override { SetGfxThreadingMode(kGfxThreadingModeDirect); }
};
} // namespace

// The same device behind the threaded client: the render thread owns the context and draws.
TEST_F(GLESDeviceThreadedTest, AFrameThroughTheRenderThread)
{
    if (!CGLIsDisplayAvailable())
        GTEST_SKIP() << "no surfaceless EGL display";
    gGraphicsCaps = GraphicsCaps();
    const char* arguments[] = {"/path/to/OrvelPlayer", "-force-glcore", "-force-gfx-mt"};
    // The arguments choose both the renderer and the threaded mode. They have to be parsed before
    // InitializeGfxDevice, which acts on the result.
    SetupArgv(3, arguments);
    ParseGfxDeviceArgs();
    GfxDevice* device = InitializeGfxDevice(0);
    ASSERT_NE(device, nullptr);
    GfxDevice* real = GetRealGfxDevicePtr();
    ASSERT_NE(real, nullptr);
    EXPECT_NE(device, real) << "a client in front of the device";
    EXPECT_EQ(real->GetRenderer(), kGfxRendererOpenGLCore);

    device->BeginFrame();
    device->SetViewport(RectT<int>(0, 0, 640, 480));
    device->Clear(1, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    device->EndFrame();
    device->PresentFrame();
    // The calls above are only handed to the render thread. This one waits until they have been
    // carried out, which the checks and the change of ownership below depend on.
    device->FinishRendering();
    // The main thread never had the context while the render thread drew.
    EXPECT_EQ(CGLGetCurrentContext(), nullptr);
    EXPECT_FALSE(IsRealGfxDeviceThreadOwner());

    // The main thread takes the context over and reads what the render thread drew.
    device->AcquireThreadOwnership();
    EXPECT_NE(CGLGetCurrentContext(), nullptr);
    uint8_t pixel[4] = {};
    ImageReference image(1, 1, 4, (TextureFormat)4, pixel);
    EXPECT_TRUE(device->ReadbackImage(image, 100, 100, 1, 1, 0, 0));
    // The clear colour (0, 1, 0, 1) reads back as 0, 255, 0, 255. Integers are compared because a
    // failure then prints numbers, not characters.
    EXPECT_EQ(std::vector<int>(pixel, pixel + 4), (std::vector<int>{0, 255, 0, 255}));
    device->ReleaseThreadOwnership();
    EXPECT_EQ(CGLGetCurrentContext(), nullptr);

    // The client goes first and the real device after it. Parsing an empty argument list then
    // drops the forced renderer and threading for later tests.
    DestroyGfxDevice();
    DestroyRealGfxDevice();
    SetupArgv(0, nullptr);
    ParseGfxDeviceArgs();
    gGraphicsCaps = GraphicsCaps();
}

// A program, a vertex buffer and a property sheet driven through the threaded
// client: the render thread creates the program, uploads the vertices, draws
// with the EGL context current on itself, and answers the readback.
namespace
{
// Collects what the marker callback sees on the render thread. The fields it writes are atomic
// because the main thread reads them; mainThread is written once before any command is sent and
// only read afterwards.
struct RenderThreadWitness
{
    std::atomic<int> calls{0};
    std::atomic<bool> contextCurrent{false};
    std::atomic<bool> otherThread{false};
    std::thread::id mainThread;
};
// Points to the witness of the running test, or null outside it. It is set before the frame is
// sent and cleared after FinishRendering, so the callback does not run while it changes.
RenderThreadWitness* g_Witness = nullptr;

void NoteRenderThread(int eventID)
{
    // Events with another number are ignored, so `calls` counts just the marker this file inserts.
    if (g_Witness == nullptr || eventID != 77)
        return;
    // The current context is a per-thread property, so this tells whether the thread running the
    // callback has one.
    g_Witness->contextCurrent = CGLGetCurrentContext() != nullptr;
    g_Witness->otherThread = std::this_thread::get_id() != g_Witness->mainThread;
    ++g_Witness->calls;
}
} // namespace

TEST_F(GLESDeviceThreadedTest, DrawsATriangleWithAProgramThroughTheRenderThread)
{
    if (!CGLIsDisplayAvailable())
        GTEST_SKIP() << "no surfaceless EGL display";
    gGraphicsCaps = GraphicsCaps();
    // The common property names are set up before the program is created, because its parameters
    // are found by name. They are cleaned up after both devices are gone.
    Lumora::CommonPropertyNames::StaticInitialize();
    const char* arguments[] = {"/path/to/OrvelPlayer", "-force-glcore", "-force-gfx-mt"};
    SetupArgv(3, arguments);
    ParseGfxDeviceArgs();
    GfxDevice* device = InitializeGfxDevice(0);
    ASSERT_NE(device, nullptr);
    ASSERT_NE(device, GetRealGfxDevicePtr());

    // One text holds both stages, and each is compiled with its own macro defined. The matrix and
    // _Color uniforms are filled from the device's transforms and the property sheet.
    const char* text = "#version 330\n"
                       "#ifdef VERTEX\nin vec4 in_POSITION0;\nuniform mat4 glstate_matrix_mvp;\n"
                       "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
                       "#ifdef FRAGMENT\nuniform vec4 _Color;\nout vec4 color;\nvoid main() { color = _Color; }\n#endif\n";
    dynamic_array<uint8_t> code(kMemDynamicArray);
    // The size is strlen without the terminating zero, so the code buffer is not a C string.
    code.resize_uninitialized(std::strlen(text));
    std::memcpy(code.data(), text, code.size());
    CreateGpuProgramOutput output;
    GpuProgram* program = device->CreateGpuProgram((ShaderGpuProgramType)6, code, output);
    ASSERT_NE(program, nullptr) << "made by the render thread";
    // Creation also returns the parameters, which the sub-program needs below, and the vertex
    // channels, which DrawBuffers needs.
    ASSERT_NE(output.params, nullptr);
    ASSERT_NE(output.channels, nullptr);

    // Three positions in clip space, clockwise, which is the front face while neither backface
    // flag is set. In the 640 x 480 viewport the triangle covers x from 160 to 480 and y from 120
    // to 360.
    const float triangle[9] = {-0.5f, -0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.5f, -0.5f, 0.0f};
    GfxBuffer* vertices = device->CreateVertexBuffer();
    device->UpdateBuffer(vertices, kGfxBufferModeImmutable, kGfxBufferLabelDefault, sizeof(triangle), triangle, 0);
    VertexChannelsInfo layout = {};
    layout.channels[kShaderChannelVertex].dimension = 3;
    VertexDeclaration* declaration = device->GetVertexDeclaration(layout);
    // The stride of 12 bytes is three floats, matching the dimension 3 in the layout; the 36 bytes
    // of the buffer give the 3 vertices drawn by the range.
    const VertexStreamSource streams[1] = {{vertices, 12, 0}};
    const DrawBuffersRange range = {kPrimitiveTriangles, 0, 0, 0, 0, 3, 1};

    ShaderPropertySheet properties(kMemShader);
    properties.SetVector(Lumora::FastPropertyName("_Color").index, Vector4f(1.0f, 1.0f, 0.0f, 1.0f));
    Lumora::SubProgram sub(program, output.params);
    // One sub-program covers both stages, so a single slot is filled and the rest are null.
    Lumora::SubProgram* stages[kShaderTypeCount] = {nullptr, &sub};

    RenderThreadWitness witness;
    witness.mainThread = std::this_thread::get_id();
    g_Witness = &witness;

    device->BeginFrame();
    device->SetViewport(RectT<int>(0, 0, 640, 480));
    device->Clear(1, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    // Setting the view resets the world matrix on the device. That does no harm here because the
    // world is the identity; any other world matrix would have to be set after the view.
    device->SetWorldMatrix(Matrix4x4f::identity);
    device->SetViewMatrix(Matrix4x4f::identity);
    device->SetProjectionMatrix(Matrix4x4f::identity);
    device->SetShadersMainThread(stages, &properties, nullptr);
    device->DrawBuffers(nullptr, streams, 1, &range, 1, declaration, *output.channels);
    // The marker travels in the same command stream as the draw, so it runs on the render thread
    // after the draw has been issued.
    device->InsertCustomMarkerCallback(NoteRenderThread, 77);
    device->EndFrame();
    device->PresentFrame();
    device->FinishRendering();
    // The witness is a local of this test, so the pointer is cleared before it goes out of scope.
    g_Witness = nullptr;

    EXPECT_EQ(witness.calls.load(), 1);
    EXPECT_TRUE(witness.contextCurrent.load()) << "the render thread holds the EGL context while it draws";
    EXPECT_TRUE(witness.otherThread.load());
    EXPECT_EQ(CGLGetCurrentContext(), nullptr) << "the main thread never had it";
    EXPECT_FALSE(IsRealGfxDeviceThreadOwner());

    // Read back through the client: the render thread answers.
    uint8_t centre[4] = {}, corner[4] = {};
    ImageReference centreImage(1, 1, 4, (TextureFormat)4, centre), cornerImage(1, 1, 4, (TextureFormat)4, corner);
    // Pixel (320, 240) is the centre of the viewport and lies in the yellow triangle. Pixel (2, 2)
    // lies outside it and keeps the blue of the clear.
    EXPECT_TRUE(device->ReadbackImage(centreImage, 320, 240, 1, 1, 0, 0));
    EXPECT_TRUE(device->ReadbackImage(cornerImage, 2, 2, 1, 1, 0, 0));
    EXPECT_EQ(std::vector<int>(centre, centre + 4), (std::vector<int>{255, 255, 0, 255}));
    EXPECT_EQ(std::vector<int>(corner, corner + 4), (std::vector<int>{0, 0, 255, 255}));
    // The main thread did not take the context over for the readback, unlike in the test above.
    EXPECT_EQ(CGLGetCurrentContext(), nullptr);

    device->DestroyGpuProgram(program);
    device->DeleteBuffer(vertices);
    // Waits until the render thread has carried out the two deletions, while the client and the
    // device still exist.
    device->FinishRendering();
    DestroyGfxDevice();
    DestroyRealGfxDevice();
    SetupArgv(0, nullptr);
    ParseGfxDeviceArgs();
    Lumora::CommonPropertyNames::StaticCleanup();
    gGraphicsCaps = GraphicsCaps();
}

// Chunks of the dynamic vertex buffer written on the main thread, replayed into
// the real device's buffer on the render thread, over two frames.
TEST_F(GLESDeviceThreadedTest, DrawsDynamicChunksThroughTheRenderThread)
{
    if (!CGLIsDisplayAvailable())
        GTEST_SKIP() << "no surfaceless EGL display";
    gGraphicsCaps = GraphicsCaps();
    Lumora::CommonPropertyNames::StaticInitialize();
    const char* arguments[] = {"/path/to/OrvelPlayer", "-force-glcore", "-force-gfx-mt"};
    SetupArgv(3, arguments);
    ParseGfxDeviceArgs();
    GfxDevice* device = InitializeGfxDevice(0);
    ASSERT_NE(device, nullptr);
    ASSERT_NE(device, GetRealGfxDevicePtr());

    // The vertex stage passes positions through unchanged, so this test sets no matrices and the
    // quad coordinates below are clip-space values.
    const char* text = "#version 330\n"
                       "#ifdef VERTEX\nin vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n#endif\n"
                       "#ifdef FRAGMENT\nout vec4 color;\nvoid main() { color = vec4(1.0, 0.0, 1.0, 1.0); }\n#endif\n";
    dynamic_array<uint8_t> code(kMemDynamicArray);
    code.resize_uninitialized(std::strlen(text));
    std::memcpy(code.data(), text, code.size());
    CreateGpuProgramOutput output;
    GpuProgram* program = device->CreateGpuProgram((ShaderGpuProgramType)6, code, output);
    ASSERT_NE(program, nullptr);
    Lumora::SubProgram sub(program, output.params);
    Lumora::SubProgram* stages[kShaderTypeCount] = {nullptr, &sub};
    VertexChannelsInfo layout = {};
    layout.channels[kShaderChannelVertex].dimension = 3;
    VertexDeclaration* declaration = device->GetVertexDeclaration(layout);

    // A quad spanning [x0, x1] horizontally and the middle half vertically.
    auto drawQuad = [&](float x0, float x1) {
        DynamicVBO& vbo = device->GetDynamicVBO();
        DynamicVBOChunkHandle handle;
        // Four vertices of 12 bytes and no indices: exactly the 48 bytes of the array copied
        // below. The quad primitive makes up for the missing indices.
        ASSERT_TRUE(vbo.GetChunk(12, 4, 0, kPrimitiveQuads, &handle));
        const float quad[12] = {x0, -0.5f, 0.0f, x0, 0.5f, 0.0f, x1, 0.5f, 0.0f, x1, -0.5f, 0.0f};
        std::memcpy(handle.vertexData, quad, sizeof(quad));
        vbo.ReleaseChunk(handle, 4, 0);
        vbo.DrawChunk(handle, *output.channels, 1, declaration, nullptr);
    };
    // Reads one pixel through the client. It returns a value, so it has to use EXPECT_TRUE,
    // because ASSERT_TRUE would not compile here.
    auto pixel = [&](int x, int y) {
        uint8_t rgba[4] = {};
        ImageReference image(1, 1, 4, (TextureFormat)4, rgba);
        EXPECT_TRUE(device->ReadbackImage(image, x, y, 1, 1, 0, 0));
        return std::vector<int>(rgba, rgba + 4);
    };
    const std::vector<int> magenta = {255, 0, 255, 255}, black = {0, 0, 0, 255};

    // Two frames are needed to see that the second one draws its own chunks and not the vertices
    // left from the first.
    for (int frame = 1; frame <= 2; ++frame)
    {
        device->BeginFrame();
        device->SetViewport(RectT<int>(0, 0, 640, 480));
        device->Clear(1, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        device->SetShadersMainThread(stages, nullptr, nullptr);
        // Frame 1: the left half; frame 2: two chunks, the right half and a sliver on the left.
        if (frame == 1)
            drawQuad(-0.9f, -0.1f);
        else
        {
            drawQuad(0.1f, 0.9f);
            drawQuad(-0.9f, -0.8f);
        }
        device->EndFrame();
        device->PresentFrame();
        // Tells the client that the frame's chunks are complete and moves it on to the next
        // frame's buffers, so it follows the last DrawChunk of the frame.
        device->SwapDynamicVBOBuffers((uint32_t)frame);
        device->FinishRendering();
        if (frame == 1)
        {
            // A clip coordinate x lands on pixel (x + 1) x 320. The first quad covers 32 to 288,
            // so 160 is magenta and 480 keeps the black of the clear.
            EXPECT_EQ(pixel(160, 240), magenta);
            EXPECT_EQ(pixel(480, 240), black);
        }
        else
        {
            // The right quad covers 352 to 608 and the sliver 32 to 64. Pixel 160 would be magenta
            // if the chunk of frame 1 were drawn again, and pixel 40 shows that the second chunk
            // did not overwrite the first.
            EXPECT_EQ(pixel(160, 240), black);
            EXPECT_EQ(pixel(480, 240), magenta);
            EXPECT_EQ(pixel(40, 240), magenta);
        }
    }
    EXPECT_EQ(CGLGetCurrentContext(), nullptr);

    device->DestroyGpuProgram(program);
    device->FinishRendering();
    DestroyGfxDevice();
    DestroyRealGfxDevice();
    SetupArgv(0, nullptr);
    ParseGfxDeviceArgs();
    Lumora::CommonPropertyNames::StaticCleanup();
    gGraphicsCaps = GraphicsCaps();
}
