/*
 * Implements the graphics device on OpenGL and OpenGL ES by keeping a cached copy of the GL state
 * in m_State and sending calls through m_Api. Setters record state or pass it to helpers, and
 * render target changes stay pending in the framebuffer object. A draw then binds the vertex
 * array, sets its inputs and calls BeforeDrawCall, which applies the targets, the built-in
 * matrices, constant buffers and random-write bindings. Texture ids lead through TextureIdMap to
 * heap records holding GL names. Because GL work needs a current context, setup starts by
 * activating one, and whatever may change GL behind the cache must be followed by InvalidateState.
 */
#include "Runtime/GfxDevice/gles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"

#include <algorithm>
#include <cstring>

#include "Platform/OSX/SystemVersion.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/GfxDevice/ApiDeviceFactories.h"
#include "Runtime/GfxDevice/BuiltinMatrices.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/RepeatingLogMessage.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NativePluginRegistry.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/gles/ContextGLES.h"
#include "Runtime/GfxDevice/gles/DataBufferGLES.h"
#include "Runtime/GfxDevice/gles/DebugGLES.h"
#include "Runtime/GfxDevice/gles/FramebufferGLES.h"
#include "Runtime/GfxDevice/gles/GpuProgramsGLES.h"
#include "Runtime/GfxDevice/gles/RenderSurfacesGLES.h"
#include "Runtime/GfxDevice/gles/TextureUploadGLES.h"
#include "Runtime/GfxDevice/gles/TextureGLES.h"
#include "Runtime/GfxDevice/gles/TransformFeedbackSkinningGLES.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"

namespace
{
// Positions of the matrices inside m_BuiltinParamValues. The third holds projection times view,
// which SetViewMatrix computes.
enum { kViewSlot = 0, kProjectionSlot = 1, kViewProjectionSlot = 2 };
enum { kPluginDeviceInitialize = 0, kPluginDeviceShutdown = 1 };
// The world-view product depends on both matrices, so either bit makes GetWorldViewMatrix compute
// it again.
const uint32_t kDirtyWorldView = DeviceStateGLES::kDirtyWorld | DeviceStateGLES::kDirtyView;
const RenderTextureFormat kRTFormatARGBHalf = (RenderTextureFormat)2;

} // namespace

// Makes no GL calls; the device is usable only after Init. The pointers are cleared here because
// the destructor also runs on a device whose Init failed.
GfxDeviceGLES::GfxDeviceGLES()
    : m_Context(nullptr), m_ContextRecord(nullptr), m_BoundsQueuedDraws(false), m_QueuedIndices(0),
      m_QueuedDrawsFence(nullptr)
{
    m_State.api = &m_Api;
    for (DataBufferGLES*& buffer : m_AtomicCounterBuffers)
        buffer = nullptr;
}

// Tears down in the reverse sense of setup: GL objects first, then the context wrapper, then the
// context itself. The null tests cover a device that never got as far as having a context.
GfxDeviceGLES::~GfxDeviceGLES()
{
    // The cleanup helpers reach GL through these globals, so they must point at this device while
    // it is being destroyed.
    gGL = &m_Api;
    g_DeviceStateGLES = &m_State;
    if (m_ContextRecord != nullptr)
        ContextGLES::Acquire();
    if (m_QueuedDrawsFence != nullptr && m_Api.glDeleteSync != nullptr)
        m_Api.glDeleteSync(m_QueuedDrawsFence);
    m_QueuedDrawsFence = nullptr;
    if (m_Context != nullptr)
        PluginsSetGraphicsDevice(nullptr, kGfxRendererOpenGLCore, kPluginDeviceShutdown);
    if (m_Context != nullptr)
        TransformFeedbackSkinning::CleanupTransformFeedbackShaders();
    CleanupSharedBuffers();
    // The loop ends only because DestroyComputeBuffer takes the entry out of the map; it reads the
    // first key afresh each time, so no iterator outlives the removal.
    while (!m_ComputeBuffers.empty())
        DestroyComputeBuffer(m_ComputeBuffers.begin()->first);
    for (DataBufferGLES*& buffer : m_AtomicCounterBuffers)
    {
        if (buffer != nullptr)
            buffer->Release();
        buffer = nullptr;
    }
    m_State.constantBuffers.Clear();
    DeleteDynamicVBO();
    ReleaseBufferManagerGLES();
    m_VertexDeclarations.Clear();
    // Samplers are GL objects, so deleting them needs the function support and a context that was
    // really created. Zero marks an unused entry.
    if (GetGraphicsCaps().gles.hasSamplerObjects && m_Context != nullptr)
    {
        for (uint32_t& sampler : m_State.builtinSamplers)
            if (sampler != 0)
                m_Api.DeleteSampler(sampler);
    }
    // The state's pointer is cleared before the wrapper is deleted, so m_State is not left
    // pointing at freed memory.
    m_State.context = nullptr;
    delete m_Context;
    m_Context = nullptr;
    if (m_ContextRecord != nullptr)
        ContextGLES::Destroy();
    gGL = nullptr;
}

// Creation and ownership

GfxDevice* CreateGLESGfxDevice(GfxDeviceLevelGL level)
{
    // Before 10.9 the system offers core 3.2 at most; 4.1 from then on. A failed read gives 0.
    const int version = GetSystemVersionBCD();
    // The version is compared as BCD digits: 0x1090 for 10.9.0 is above 0x108F and permits 4.1,
    // while 0x1085 for 10.8.5 gives 3.2. The failure value 0 also ends in the lower cap.
    const int cap = version > 0x108F ? kGfxLevelCore41 : kGfxLevelCore32;
    // The cap only lowers the request. A level below it is kept as asked for.
    const GfxDeviceLevelGL used = (GfxDeviceLevelGL)((int)level < cap ? (int)level : cap);
    GfxDeviceGLES* device = ORVEL_NEW_ALIGNED(GfxDeviceGLES, kMemGfxDevice, 16)();
    // A failed start deletes the device with the label it was allocated under and returns null. On
    // success the caller owns it.
    if (!device->Init(used))
    {
        ORVEL_DELETE(device, kMemGfxDevice);
        return nullptr;
    }
    return device;
}

const char* GetGfxDeviceLevelNames()
{
    const int level = IsGfxDevice() ? GetGfxDevice().GetDeviceLevel() : 0;
    // Levels 1 to 13 map to table entries 0 to 12. The value 0, used when there is no device yet,
    // and values out of range get the generic name.
    if (level <= 0 || level > 13)
        return " <OpenGL>";
    return (HasARGV("force-clamped") ? kGfxDeviceLevelClampedNames : kGfxDeviceLevelNames)[level - 1];
}

// Takes the master context, makes it the main one and activates it before InitOnContext, whose
// calls need a current context. Without a master context it returns false and nothing has been set
// up.
bool GfxDeviceGLES::Init(GfxDeviceLevelGL level)
{
    g_RequestedGLLevel = level;
    GraphicsContextHandle master = GetMasterGraphicsContext();
    if (master == nullptr)
        return false;
    SetMainGraphicsContext(master);
    ActivateGraphicsContext(master, true, 8);
    return InitOnContext(master, master->context, level);
}

// Connects the device, its state cache and the API to one context. The order matters: the wrapper
// exists before m_State refers to it, and m_Api is initialised before SetActiveContext binds
// objects through it.
bool GfxDeviceGLES::InitOnContext(const GraphicsContextGL* context, void* nativeContext, GfxDeviceLevelGL level)
{
    m_ContextRecord = context;
    g_DeviceStateGLES = &m_State;
    // The ES range is tested first and splits into ES 2 and the later levels; desktop levels all
    // count as the core renderer. A level outside both tests leaves m_Renderer as it was.
    if (level >= kGfxLevelES2 && level <= kGfxLevelES31AEP)
        m_Renderer = level == kGfxLevelES2 ? kGfxRendererOpenGLES20 : kGfxRendererOpenGLES3x;
    else if (level >= kGfxLevelCore32)
        m_Renderer = kGfxRendererOpenGLCore;
    m_Context = new GfxContextGLES();
    m_State.context = m_Context;
    m_Api.Init(context, level);
    m_State.api = &m_Api;
    gGL = &m_Api;
    SetActiveContext(nativeContext);
    if (m_Api.debug != nullptr)
        m_Api.debug->Log("OPENGL LOG: GfxDeviceGLES::Init - CreateMasterGraphicsContext\n");
    const GraphicsCapsGLES& caps = GetGraphicsCaps().gles;
    // Software rasterizers get a limit on queued work. BoundQueuedDraws calls the three sync
    // functions without testing them, so the limit is switched on only if all of them were found.
    m_BoundsQueuedDraws = gles::IsSoftwareRasterizer(GetGraphicsCaps().rendererString.c_str()) &&
                          m_Api.glFenceSync != nullptr && m_Api.glClientWaitSync != nullptr &&
                          m_Api.glDeleteSync != nullptr;
    m_QueuedIndices = 0;
    printf_console("OPENGL LOG: Creating OpenGL%s%d.%d graphics device\n", level >= kGfxLevelES2 && level <= kGfxLevelES31AEP ? " ES " : " ",
                   caps.majorVersion, caps.minorVersion);
    gles::InitCommonState(m_State, context);
    InvalidateState();
    m_IsThreadable = true;
    m_GlobalDepthBias = m_GlobalSlopeDepthBias = 0.0f;
    // Plugins are told last, when the context, the caches and the common state are ready for their
    // own GL calls.
    PluginsSetGraphicsDevice(nullptr, kGfxRendererOpenGLCore, kPluginDeviceInitialize);
    return true;
}

void GfxDeviceGLES::OnDeviceCreated(bool)
{
    ActivateGraphicsContext(GetMainGraphicsContext(), true, 0);
}

// Moves the device to another native context. The wrapper keeps an Instance for it with its own
// framebuffer object, and the device's back buffer surfaces are then taken from that framebuffer's
// default setup.
void GfxDeviceGLES::SetActiveContext(void* context)
{
    GfxContextGLES::Instance* instance = m_Context->MakeCurrent(m_Api, context);
    // The cached state describes the previous context. If it were kept, a bind that looks
    // redundant could be skipped although the new context never saw it.
    gles::Invalidate(m_ContextRecord, m_State, true);
    // Core profiles draw nothing without a vertex array: the context's own replaces the API's 0.
    m_Api.BindVertexArray(m_Context->GetDefaultVertexArray());
    GfxFramebufferGLES& framebuffer = instance->GetFramebuffer();
    framebuffer.SetupDefaultFramebuffer(&m_BackBufferColor, &m_BackBufferDepth, framebuffer.GetDefaultName());
    framebuffer.InvalidateActiveFramebufferState();
    framebuffer.ProcessInvalidatedRenderSurfaces();
    // Read after the framebuffer has processed its changes, so that the device and the default
    // setup name the same two surfaces.
    RenderSurfaceBase* color = framebuffer.GetSetup(GfxFramebufferGLES::kDefault).color[0].object;
    RenderSurfaceBase* depth = framebuffer.GetSetup(GfxFramebufferGLES::kDefault).depth.object;
    m_BackBufferColor = color;
    m_BackBufferDepth = depth;
}

void GfxDeviceGLES::AcquireThreadOwnership()
{
    ContextGLES::Acquire();
}

// Commands issued on this thread are flushed before the context is given up, so they are not left
// waiting in it when another thread takes over.
void GfxDeviceGLES::ReleaseThreadOwnership()
{
    m_Api.Submit(gl::kSubmitFlush);
    ContextGLES::Release();
}

bool GfxDeviceGLES::IsValidState()
{
    return ContextGLES::IsValid();
}

// Returns false if the context could not be made valid. If it had to be recreated, the GL objects
// are gone too and are reloaded before the state cache is reset; a context that survived needs
// just the reset.
bool GfxDeviceGLES::HandleInvalidState()
{
    bool recreated = false;
    if (!ContextGLES::HandleInvalidState(&recreated))
        return false;
    if (recreated)
        ReloadResources();
    InvalidateState();
    GetFramebuffer().UpdateDefaultFramebufferViewport();
    return true;
}

// Used after the context was recreated: buffers, skinning shaders and the dynamic vertex buffer
// belonged to the old one. The state is invalidated last, so it is built on the context's renewed
// objects.
void GfxDeviceGLES::ReloadResources()
{
    if (BufferManagerGLES* manager = GetBufferManagerGLES())
        manager->InvalidateAll();
    TransformFeedbackSkinning::CleanupTransformFeedbackShaders();
    DeleteDynamicVBO();
    CommonReloadResources(7);
    m_Context->Invalidate(m_Api);
    InvalidateState();
}

// Forgets what the cache believes about GL, so that later setters send their values again. Call it
// after foreign code has used the context.
void GfxDeviceGLES::InvalidateState()
{
    GfxDevice::InvalidateState();
    // All three bits are set so that the next draw with active parameters sends the matrices anew.
    m_State.transformDirty |= DeviceStateGLES::kDirtyWorld | DeviceStateGLES::kDirtyView | DeviceStateGLES::kDirtyProjection;
    gles::Invalidate(m_ContextRecord, m_State, true);
    // The two facing flags survive the reset, so the winding they imply is sent to GL again at
    // once.
    gles::ApplyFrontFace(m_State.backface != 0, m_UserBackfaceMode);
    // During setup and teardown there may be no wrapper or no current instance, and then there is
    // neither a vertex array nor a framebuffer to refresh.
    if (m_Context != nullptr && m_Context->GetCurrent() != nullptr)
    {
        m_Api.BindVertexArray(m_Context->GetDefaultVertexArray());
        GetFramebuffer().InvalidateActiveFramebufferState();
    }
}

// Applies the pending targets first, so that the plugin's draws land in the framebuffer the engine
// has selected.
void GfxDeviceGLES::BeforePluginRender()
{
    GetFramebuffer().Prepare();
}

// The plugin may have changed GL state that the cache cannot know of.
void GfxDeviceGLES::AfterPluginRender()
{
    InvalidateState();
}

int GfxDeviceGLES::GetDeviceLevel() const
{
    return GetGraphicsCaps().gles.level;
}

void GfxDeviceGLES::SetAntiAliasFlag(bool enable)
{
    // OpenGL ES has no switch of this kind in its core; there the call is ignored.
    if (!GetGraphicsCaps().gles.isDesktopLevel)
        return;
    if (enable)
        m_Api.Enable(gl::kMultisample);
    else
        m_Api.Disable(gl::kMultisample);
}

// Needs m_Context, so it must not be called before InitOnContext has created it.
GfxFramebufferGLES& GfxDeviceGLES::GetFramebuffer()
{
    return m_Context->GetFramebuffer();
}

namespace gles
{
// Counts the primitives in n vertices or indices for the draw statistics, and incomplete ones are
// dropped: 7 entries as triangles give 2. A strip of 5 gives 3, and an unknown topology gives 0.
int PrimitiveCount(GfxPrimitiveType topology, int n)
{
    switch (topology)
    {
        case kPrimitiveTriangles: return n / 3;
        case kPrimitiveTriangleStrip: return n - 2;
        // A quad counts as two triangles, and the division comes first so that a partial quad adds
        // nothing: 10 / 4 * 2 = 4.
        case kPrimitiveQuads: return n / 4 * 2;
        case kPrimitiveLines: return n / 2;
        case kPrimitiveLineStrip: return n - 1;
        case kPrimitivePoints: return n;
        default: return 0;
    }
}

// Looks for the name anywhere in the string, because drivers put version details around it. The
// comparison is case-sensitive, and a null string counts as hardware.
bool IsSoftwareRasterizer(const char* renderer)
{
    if (renderer == nullptr)
        return false;
    static const char* const kNames[] = {"llvmpipe", "softpipe", "SwiftShader"};
    for (const char* name : kNames)
        if (std::strstr(renderer, name) != nullptr)
            return true;
    return false;
}

GfxFramebufferGLES& GetFramebufferGLES()
{
    // The cast is unchecked, so this may be called only while the real device is a GfxDeviceGLES.
    return static_cast<GfxDeviceGLES&>(GetRealGfxDevice()).GetFramebuffer();
}
} // namespace gles

// Frames

void GfxDeviceGLES::BeginFrame()
{
    m_InsideFrame = true;
    GetFramebuffer().Activate(GfxFramebufferGLES::kDefault, true);
}

// Depth contents are given up at the end of the frame where GL supports it. The false colour flags
// keep the colours out of this, as PresentFrame still has to show them.
void GfxDeviceGLES::EndFrame()
{
    if (GetGraphicsCaps().gles.hasInvalidateFramebuffer)
    {
        const bool colors[8] = {};
        GetFramebuffer().InvalidateAttachments(colors, true);
    }
    m_InsideFrame = false;
}

void GfxDeviceGLES::PresentFrame()
{
    ContextGLES::Present();
}

// Unlike the flush in ReleaseThreadOwnership, this waits until GL has completed the submitted
// work.
void GfxDeviceGLES::FinishRendering()
{
    m_Api.Submit(gl::kSubmitFinish);
}

void GfxDeviceGLES::SetStereoTarget(StereoscopicEye eye)
{
    // Eye 0 draws to the left back buffer and other values to the right one. The choice is stored
    // on the default framebuffer.
    const uint32_t buffer = (int)eye == 0 ? GL_BACK_LEFT : GL_BACK_RIGHT;
    m_Api.BindFramebufferDrawBuffers(m_Context->GetDefaultFBO(), 1, &buffer);
}

RenderTextureFormat GfxDeviceGLES::GetDefaultRTFormat() const
{
    return (RenderTextureFormat)GetGraphicsCaps().gles.defaultRenderTextureFormat;
}

// Half float is used where the caps list it as a render format; otherwise HDR rendering falls back
// to the ordinary default.
RenderTextureFormat GfxDeviceGLES::GetDefaultHDRRTFormat() const
{
    return GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatARGBHalf] ? kRTFormatARGBHalf : GetDefaultRTFormat();
}

// Render states

void GfxDeviceGLES::UpdatePlaceholderFlags()
{
    // Looks at the pending setup, not the current one, because targets set a moment ago take
    // effect only at the next Prepare. SetBlendState and SetDepthState refresh the flags before
    // their helpers run.
    const GfxRenderTargetSetup& pending = GetFramebuffer().GetSetup(GfxFramebufferGLES::kPending);
    m_State.pendingColorIsDummy = gles::IsDummySurface(pending.color[0].object);
    m_State.pendingDepthIsDummy = gles::IsDummySurface(pending.depth.object);
}

void GfxDeviceGLES::RenderTargetBarrier()
{
    gles::RenderTargetBarrier();
}

const DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& state)
{
    return gles::CreateBlendState(m_State, state);
}

const DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthState& state)
{
    return gles::CreateDepthState(m_State, state);
}

const DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& state)
{
    return gles::CreateStencilState(m_State, state);
}

const DeviceRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterState& state)
{
    return gles::CreateRasterState(m_State, state);
}

void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state)
{
    UpdatePlaceholderFlags();
    gles::SetBlendState(m_State, static_cast<const DeviceBlendStateGLES*>(state));
}

// The global depth biases and the forced cull mode are combined with the state at this point, so
// changing one of them has no effect until a raster state is set again.
void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state)
{
    gles::SetRasterState(m_State, state, m_GlobalDepthBias, m_GlobalSlopeDepthBias, m_ForceCullMode);
}

void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    UpdatePlaceholderFlags();
    gles::SetDepthState(m_State, static_cast<const DeviceDepthStateGLES*>(state));
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    gles::SetStencilState(m_State, static_cast<const DeviceStencilStateGLES*>(state), stencilRef);
}

void GfxDeviceGLES::SetSRGBWrite(bool enable)
{
    gles::SetSRGBWrite(m_State, enable);
}

bool GfxDeviceGLES::GetSRGBWrite()
{
    return gles::GetSRGBWrite(m_State);
}

// The winding depends on this flag and on the backface flag together. Both setters therefore
// return early when nothing changes and otherwise pass the pair to ApplyFrontFace.
void GfxDeviceGLES::SetUserBackfaceMode(bool enable)
{
    if (m_UserBackfaceMode == enable)
        return;
    m_UserBackfaceMode = enable;
    gles::ApplyFrontFace(m_State.backface != 0, m_UserBackfaceMode);
}

void GfxDeviceGLES::SetBackfaceMode(bool backface)
{
    if ((m_State.backface != 0) == backface)
        return;
    m_State.backface = backface ? 1 : 0;
    gles::ApplyFrontFace(backface, m_UserBackfaceMode);
}

void GfxDeviceGLES::SetForceCullMode(CullMode mode)
{
    if (m_ForceCullMode == mode)
        return;
    m_ForceCullMode = mode;
    // Sets the same raster state again, so that the new mode reaches GL without waiting for the
    // next state change.
    SetRasterState(m_State.rasterState);
}

// Transforms

void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f& matrix)
{
    // Only stores the matrix and marks it; the product with the view is put off until
    // GetWorldViewMatrix needs it.
    m_State.worldMatrix = matrix;
    m_State.transformDirty |= DeviceStateGLES::kDirtyWorld;
}

// Also resets the world matrix to identity, so the world matrix has to be set after the view: a
// matrix set before this call is lost.
void GfxDeviceGLES::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_State.transformDirty |= kDirtyWorldView;
    m_BuiltinParamValues.SetMatrixParam(kViewSlot, matrix);
    Matrix4x4f viewProjection;
    // Projection times view, using the projection held in its slot at this moment. A projection
    // meant to be part of the product must be set first.
    MultiplyMatrices4x4(&m_BuiltinParamValues.GetMatrixParam(kProjectionSlot), &matrix, &viewProjection);
    m_BuiltinParamValues.SetMatrixParam(kViewProjectionSlot, viewProjection);
    m_State.worldMatrix.SetIdentity();
}

void GfxDeviceGLES::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    // The projection is kept twice: this copy goes into the model-view-projection product and is
    // returned by the getter, while the slot copy feeds SetViewMatrix.
    m_State.projectionMatrix = matrix;
    m_BuiltinParamValues.SetMatrixParam(kProjectionSlot, matrix);
    m_State.transformDirty |= DeviceStateGLES::kDirtyProjection;
}

// Computes view times world when one of them has changed and returns the stored product otherwise.
// It clears the two dirty bits although it is const, so code that still needs to know what changed
// must copy the flags before calling it.
const Matrix4x4f& GfxDeviceGLES::GetWorldViewMatrix() const
{
    DeviceStateGLES& state = const_cast<DeviceStateGLES&>(m_State);
    if (state.transformDirty & kDirtyWorldView)
    {
        MultiplyMatrices4x4(&m_BuiltinParamValues.GetMatrixParam(kViewSlot), &state.worldMatrix, &state.worldViewMatrix);
        state.transformDirty &= ~kDirtyWorldView;
    }
    return state.worldViewMatrix;
}

const Matrix4x4f& GfxDeviceGLES::GetWorldMatrix() const
{
    return m_State.worldMatrix;
}

const Matrix4x4f& GfxDeviceGLES::GetViewMatrix() const
{
    return m_BuiltinParamValues.GetMatrixParam(kViewSlot);
}

const Matrix4x4f& GfxDeviceGLES::GetProjectionMatrix() const
{
    return m_State.projectionMatrix;
}

const Matrix4x4f& GfxDeviceGLES::GetDeviceProjectionMatrix() const
{
    // The matrix is returned without conversion, since OpenGL's clip space is the convention in
    // use here.
    return GetProjectionMatrix();
}

// Viewport and scissor

void GfxDeviceGLES::SetViewport(const RectT<int>& rect)
{
    gles::SetViewport(m_State, rect);
}

RectT<int> GfxDeviceGLES::GetViewport() const
{
    return m_State.viewport;
}

void GfxDeviceGLES::SetScissorRect(const RectT<int>& rect)
{
    gles::SetScissorRect(m_State, rect);
}

void GfxDeviceGLES::DisableScissor()
{
    gles::DisableScissor(m_State);
}

bool GfxDeviceGLES::IsScissorEnabled() const
{
    return m_State.scissorEnabled != 0;
}

RectT<int> GfxDeviceGLES::GetScissorRect() const
{
    return m_State.scissor;
}

// Render targets

void GfxDeviceGLES::Clear(unsigned clearFlags, const ColorRGBAf& color, float depth, unsigned stencil)
{
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    GetFramebuffer().Clear(m_State, clearFlags, rgba, depth, (int)stencil);
}

// The setup becomes pending; BeforeDrawCall and the readback entry points call Prepare to put it
// into effect.
void GfxDeviceGLES::SetRenderTargets(const GfxRenderTargetSetup& setup)
{
    GetFramebuffer().SetRenderTargets(m_State, setup);
}

void GfxDeviceGLES::DiscardContents(RenderSurfaceHandle& surface)
{
    if (surface.IsValid())
        GetFramebuffer().DiscardContents(surface.object);
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderColorSurface(int index)
{
    // The eight colour slots are 0 to 7; another index gives an empty handle. The answer comes
    // from the pending setup, so a target just set is reported before a draw has used it.
    if (index < 0 || index >= 8)
        return RenderSurfaceHandle();
    return GetFramebuffer().GetSetup(GfxFramebufferGLES::kPending).color[index];
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderDepthSurface()
{
    return GetFramebuffer().GetSetup(GfxFramebufferGLES::kPending).depth;
}

int GfxDeviceGLES::GetActiveRenderTargetCount()
{
    return GetFramebuffer().GetSetup(GfxFramebufferGLES::kPending).colorCount;
}

void GfxDeviceGLES::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // The framebuffer object and the base class each keep these surfaces, so both are told and
    // stay in agreement.
    GetFramebuffer().SetBackBufferColorDepthSurface(color, depth);
    GfxDevice::SetBackBufferColorDepthSurface(color, depth);
}

void GfxDeviceGLES::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    GetFramebuffer().ReleaseFramebuffer(surface, m_Context);
}

// Code that knows only RenderSurfaceBase must reserve room for the larger GLES structure, because
// surfaces are cast down to it here.
size_t GfxDeviceGLES::RenderSurfaceStructMemorySize(bool)
{
    return sizeof(RenderSurfaceGLES);
}

// Vertex input

GfxBuffer* GfxDeviceGLES::CreateIndexBuffer()
{
    // OnCreateBuffer registers the buffer with the base class; DeleteBuffer makes the matching
    // OnDeleteBuffer call.
    GfxBuffer* buffer = new IndexBufferGLES();
    OnCreateBuffer(buffer);
    return buffer;
}

GfxBuffer* GfxDeviceGLES::CreateVertexBuffer()
{
    GfxBuffer* buffer = new VertexBufferGLES();
    OnCreateBuffer(buffer);
    return buffer;
}

void GfxDeviceGLES::UpdateBuffer(GfxBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data, unsigned)
{
    // The target is what tells the two classes apart. Whatever is not an index buffer is cast to
    // VertexBufferGLES, here and in the write and delete methods.
    if (buffer->GetTarget() == kGfxBufferTargetIndex)
        static_cast<IndexBufferGLES*>(buffer)->Update(mode, label, size, data);
    else
        static_cast<VertexBufferGLES*>(buffer)->Update(mode, label, size, data);
}

// Returns the memory to fill. Finish with EndBufferWrite on the same buffer, passing the number of
// bytes really written.
void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    if (buffer->GetTarget() == kGfxBufferTargetIndex)
        return static_cast<IndexBufferGLES*>(buffer)->BeginWrite(offset, size);
    return static_cast<VertexBufferGLES*>(buffer)->BeginWrite(offset, size);
}

void GfxDeviceGLES::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    if (buffer->GetTarget() == kGfxBufferTargetIndex)
        static_cast<IndexBufferGLES*>(buffer)->EndWrite(bytesWritten);
    else
        static_cast<VertexBufferGLES*>(buffer)->EndWrite(bytesWritten);
}

// Null is accepted. The skinning code forgets the buffer before it is freed, so a queued request
// cannot keep a dangling pointer to it.
void GfxDeviceGLES::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    TransformFeedbackSkinning::ForgetBuffer(buffer);
    OnDeleteBuffer(buffer);
    if (buffer->GetTarget() == kGfxBufferTargetIndex)
        delete static_cast<IndexBufferGLES*>(buffer);
    else
        delete static_cast<VertexBufferGLES*>(buffer);
}

VertexDeclaration* GfxDeviceGLES::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    return m_VertexDeclarations.GetVertexDecl(channels);
}

GPUSkinPoseBuffer* GfxDeviceGLES::CreateGPUSkinPoseBuffer()
{
    // Without GPU skinning the result is null, which UpdateSkinPoseBuffer and
    // DeleteGPUSkinPoseBuffer both accept.
    return GetGraphicsCaps().hasGPUSkinning ? new TransformFeedbackSkinPoseBuffer() : nullptr;
}

void GfxDeviceGLES::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer)
{
    delete buffer;
}

void GfxDeviceGLES::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones, int boneCount)
{
    if (buffer != nullptr)
        static_cast<TransformFeedbackSkinPoseBuffer*>(buffer)->Update(bones, boneCount);
}

void GfxDeviceGLES::SkinOnGPU(const VertexStreamSource& source, GfxBuffer* influences, GPUSkinPoseBuffer* poses, GfxBuffer* destination,
                              int vertexCount, int bonesPerVertex, uint32_t channelMask, bool lastThisFrame)
{
    // The queued requests run with the frame's last one: their vertex inputs
    // are set on the draws' vertex array.
    if (lastThisFrame)
        BindDrawVertexArray();
    // The pose buffer is cast back to the type CreateGPUSkinPoseBuffer allocates, so buffers from
    // elsewhere must not be passed in.
    TransformFeedbackSkinning::SkinMesh(source, influences, static_cast<TransformFeedbackSkinPoseBuffer*>(poses), destination,
                                        vertexCount, bonesPerVertex, channelMask, lastThisFrame);
}

// Texture records

namespace
{
// Gives the writable record behind a texture id, or null if the map is not set up. The map holds
// the address as an integer and does not own the record: DeleteTexture and UnregisterNativeTexture
// free it.
TextureGLES* FindTextureRecord(TextureID texture)
{
    if (!TextureIdMap::IsInitialized())
        return nullptr;
    return (TextureGLES*)(uintptr_t)TextureIdMap::QueryNativeTexture(texture);
}

const int kFilterBilinear = 1, kFilterTrilinear = 2;
} // namespace

void GfxDeviceGLES::UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, int, int width, int height,
                                    TextureFormat format, int mipCount, unsigned uploadFlags, TextureUsageMode usageMode, TextureColorSpace colorSpace)
{
    // The record remembers the caller's dimension, while the upload itself goes out as a plain 2D
    // image of depth 1.
    const TextureGLES* record = gles::EnsureTextureRecord(m_Api, texture, dimension);
    gles::UploadTexture(m_Api, record->texture, kTexDim2D, format, data, 0, width, height, 1, mipCount, uploadFlags, colorSpace, usageMode);
}

void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int, int mipLevel, int x, int y, int width, int height,
                                           TextureFormat format, TextureColorSpace colorSpace)
{
    const TextureGLES* record = gles::EnsureTextureRecord(m_Api, texture, kTexDim2D);
    gles::UploadTexture2DSubData(m_Api, record->texture, format, data, mipLevel, x, y, width, height, colorSpace);
}

void GfxDeviceGLES::UploadTextureCube(TextureID texture, const uint8_t* data, int, int faceDataSize, int size, TextureFormat format, int mipCount,
                                      unsigned uploadFlags, TextureColorSpace colorSpace)
{
    // Faces are square, so size serves as width and height, and faceDataSize tells the upload how
    // far apart the faces lie in data.
    const TextureGLES* record = gles::EnsureTextureRecord(m_Api, texture, kTexDimCube);
    gles::UploadTexture(m_Api, record->texture, kTexDimCube, format, data, faceDataSize, size, size, 1, mipCount, uploadFlags, colorSpace,
                        (TextureUsageMode)0);
}

void GfxDeviceGLES::UploadTexture3D(TextureID texture, const uint8_t* data, int, int width, int height, int depth, TextureFormat format,
                                    int mipCount, unsigned uploadFlags)
{
    const TextureGLES* record = gles::EnsureTextureRecord(m_Api, texture, kTexDim3D);
    // This entry point takes no colour space or usage mode, so both are passed on as 0.
    gles::UploadTexture(m_Api, record->texture, kTexDim3D, format, data, 0, width, height, depth, mipCount, uploadFlags, (TextureColorSpace)0,
                        (TextureUsageMode)0);
}

std::pair<int, int> GfxDeviceGLES::CreateSparseTexture(TextureID texture, int width, int height, TextureFormat format, int mipCount,
                                                       TextureColorSpace colorSpace)
{
    return CreateSparseTextureGLES(texture, width, height, m_Api.translate->GetFormat(format, colorSpace), mipCount);
}

void GfxDeviceGLES::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* data, int dataSize, int dataPitch)
{
    UploadSparseTextureTileGLES(texture, tileX, tileY, mip, data, dataSize, dataPitch);
}

// Frees the texture, its map entry and its record; an unknown id is ignored. The record goes last,
// because its GL name is needed until then.
void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    TextureGLES* record = FindTextureRecord(texture);
    if (record == nullptr)
        return;
    DeleteSparseTextureGLES(texture);
    // GL may hand the deleted name out again. A unit still cached with it would then seem to hold
    // the new texture, and the bind would be skipped.
    for (TextureUnitStateGLES& unit : m_State.textureUnits)
        if (unit.texture == record->texture)
            gles::Invalidate(unit);
    TextureIdMap::RemoveTexture(texture);
    m_Api.DeleteTexture(record->texture);
    delete record;
}

// Texture units are shared by the shader stages in GL, so the stage argument is not used;
// nameIndex is the unit.
void GfxDeviceGLES::SetTextures(ShaderType, int count, const GfxTextureParam* textures)
{
    for (int i = 0; i < count; ++i)
    {
        const TextureGLES* record = FindTextureRecord(textures[i].textureID);
        // An id without a record binds name 0 as a 2D texture, which clears the unit instead of
        // leaving the previous texture there.
        const uint32_t name = record != nullptr ? record->texture : 0;
        const TextureDimension dimension = record != nullptr ? record->dimension : kTexDim2D;
        gles::SetTexture(m_State, name, dimension, (uint32_t)textures[i].nameIndex, kSamplerNone);
    }
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, TextureDimension dimension, TextureFilterMode filter, TextureWrapMode wrap,
                                     int anisoLevel, float mipBias, bool hasMipMap, TextureColorSpace, ShadowSamplingMode shadowSamplingMode)
{
    TextureGLES* record = gles::EnsureTextureRecord(m_Api, texture, dimension);
    // The texture is bound to unit 0 before its parameters are set, so this call replaces whatever
    // that unit held.
    gles::SetTexture(m_State, record->texture, dimension, 0, kSamplerNone);
    int mode = (int)filter;
    // Trilinear filtering blends between mip levels. A GL texture without them would be incomplete
    // under such a filter, so 2 becomes 1; the other modes pass unchanged.
    if (mode == kFilterTrilinear && !hasMipMap)
        mode = kFilterBilinear;
    m_Api.TextureSampler(record->texture, dimension, mode, (int)wrap, anisoLevel, mipBias, hasMipMap, (int)shadowSamplingMode, 0);
}

// Ties a GL texture made elsewhere to an engine id, setting up the map on first use.
void GfxDeviceGLES::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, TextureDimension dimension)
{
    if (!TextureIdMap::IsInitialized())
        TextureIdMap::Initialize();
    // An id that is already known keeps its record and only its contents change, so the map entry
    // stays valid.
    if (TextureGLES* record = FindTextureRecord(texture))
    {
        record->texture = (uint32_t)nativeTexture;
        record->dimension = dimension;
        return;
    }
    TextureIdMap::UpdateTexture(texture, (uint64_t)(uintptr_t) new TextureGLES{(uint32_t)nativeTexture, 0, dimension});
}

// Drops the record but leaves the GL texture alive, in contrast to DeleteTexture: it still belongs
// to whoever registered it.
void GfxDeviceGLES::UnregisterNativeTexture(TextureID texture)
{
    TextureGLES* record = FindTextureRecord(texture);
    if (record == nullptr)
        return;
    TextureIdMap::RemoveTexture(texture);
    delete record;
}

void* GfxDeviceGLES::GetNativeTexturePointer(TextureID texture)
{
    const TextureGLES* record = FindTextureRecord(texture);
    // The pointer carries the GL texture name as a number and must not be dereferenced.
    return record != nullptr ? (void*)(uintptr_t)record->texture : nullptr;
}

void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name)
{
    const TextureGLES* record = FindTextureRecord(texture);
    if (record != nullptr && name != nullptr)
        m_Api.DebugLabel(gl::kObjectTypeTexture, record->texture, (int)std::strlen(name), name);
}

void GfxDeviceGLES::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    if (!GetGraphicsCaps().gles.hasDebugLabel || surface == nullptr || name == nullptr || gles::IsDummySurface(surface))
        return;
    const RenderSurfaceGLES* s = static_cast<const RenderSurfaceGLES*>(surface);
    // A surface with a texture record is labelled through its texture; failing that, through its
    // renderbuffer. With neither, nothing is labelled.
    if (const TextureGLES* record = s->textureID != 0 ? FindTextureRecord(s->textureID) : nullptr)
        m_Api.DebugLabel(gl::kObjectTypeTexture, record->texture, (int)std::strlen(name), name);
    else if (s->renderbuffer != 0)
        m_Api.DebugLabel(gl::kObjectTypeRenderbuffer, s->renderbuffer, (int)std::strlen(name), name);
}

// Writes four bytes a pixel, so rgba32 must hold width * height * 4 bytes: 640 by 480 needs
// 1228800. Rows start at the bottom, as GL reads them.
bool GfxDeviceGLES::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    // The back buffer, wherever the frame's last draws went: in full screen at
    // a size other than the display's it is the offscreen framebuffer that
    // stands for the window's, and it may be multisampled, which has to be
    // resolved before it can be read.
    GfxFramebufferGLES& framebuffer = GetFramebuffer();
    const uint32_t draw = m_Api.GetFramebufferBinding(gl::kDrawFramebuffer);
    const uint32_t read = m_Api.GetFramebufferBinding(gl::kReadFramebuffer);
    // The value 0xFFFFFFFF means that no default framebuffer name is known; the framebuffer now
    // bound for drawing is read in that case.
    const uint32_t backBuffer = framebuffer.GetDefaultName() != 0xFFFFFFFFu ? framebuffer.GetDefaultName() : draw;
    // The back buffer is bound for drawing too, because the resolve takes its source from the draw
    // binding.
    m_Api.BindFramebuffer(gl::kDrawFramebuffer, backBuffer);
    m_Api.BindFramebuffer(gl::kReadFramebuffer, backBuffer);
    RenderSurfaceGLES* color = static_cast<RenderSurfaceGLES*>(framebuffer.GetSetup(GfxFramebufferGLES::kDefault).color[0].object);
    // Null means the back buffer can be read directly. Otherwise the resolved copy is now bound
    // for reading, and glReadPixels takes it from there.
    RenderSurfaceGLES* resolved = framebuffer.PrepareReadbackResolveMSAA(color, nullptr);
    m_Api.glReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    m_Api.BindFramebuffer(gl::kReadFramebuffer, read);
    // Disposing of the copy also restores the draw binding; without a copy that has to be done
    // here.
    if (resolved != nullptr)
        framebuffer.DisposeReadbackSurface(resolved, draw);
    else
        m_Api.BindFramebuffer(gl::kDrawFramebuffer, draw);
    return true;
}

// Filled in by the program, buffer, texture and readback code.

void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    // Both surfaces must be valid colour surfaces. A refusal is logged as a warning and leaves the
    // destination untouched.
    if (!source.IsValid() || !destination.IsValid() || !source.object->colorSurface || !destination.object->colorSurface)
    {
        DebugStringToFile("RenderTexture: Resolving non-color surfaces.", 0, __FILE__, __LINE__, kLogModeWarning);
        return;
    }
    const TextureGLES* record = FindTextureRecord(destination.object->textureID);
    // The resolve reads from a renderbuffer and writes into a texture, so a source without the one
    // or a destination without the other is turned away.
    if (record == nullptr || record->texture == 0 || static_cast<RenderSurfaceGLES*>(source.object)->renderbuffer == 0)
    {
        DebugStringToFile("RenderTexture: Resolving NULL buffers.", 0, __FILE__, __LINE__, kLogModeWarning);
        return;
    }
    // ReadbackResolveMSAA reads the framebuffer bound for drawing, so pending targets must be
    // applied first.
    GetFramebuffer().Prepare();
    GetFramebuffer().ReadbackResolveMSAA(destination.object, source.object);
}

// The source handle is not used: the depth comes from the framebuffer that Prepare makes current.
void GfxDeviceGLES::ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle depth)
{
    if (!depth.IsValid())
        return;
    GetFramebuffer().Prepare();
    GetFramebuffer().ReadbackDepthIntoRenderTexture(depth.object);
}
bool GfxDeviceGLES::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, RenderTextureFormat format)
{
    // The surface's sRGB flag selects the colour space, and with it the GL format the render
    // texture format translates to.
    const TextureColorSpace space = (TextureColorSpace)((surface->flags & RenderSurfaceGLES::kFlagSRGB) != 0 ? 1 : 0);
    RenderSurfaceGLES* s = static_cast<RenderSurfaceGLES*>(surface);
    gles::CreateColorRenderSurface(m_Api, s, m_Api.translate->GetFormat(format, space));
    // Random writes into the texture need its render-texture format.
    if (TextureGLES* record = FindTextureRecord(s->textureID))
        record->renderTextureFormat = (int32_t)format;
    return true;
}

bool GfxDeviceGLES::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, DepthBufferFormat format)
{
    gles::CreateDepthRenderSurface(m_Api, static_cast<RenderSurfaceGLES*>(surface), m_Api.translate->GetFormat(format));
    return true;
}
bool GfxDeviceGLES::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY)
{
    // Brings the bindings up to date, since the readback takes the framebuffer bound for drawing
    // as its source.
    GetFramebuffer().Prepare();
    return GetFramebuffer().ReadbackImage(image, left, bottom, width, height, destX, destY);
}

void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int x, int y, int width, int height)
{
    // The back buffer cannot be the destination, because the grab writes into a texture.
    if (!color.IsValid() || color.object->backBuffer)
        return;
    GetFramebuffer().Prepare();
    GetFramebuffer().GrabIntoRenderTexture(m_State, color.object, x, y, width, height);
}
DynamicVBO* GfxDeviceGLES::CreateDynamicVBO()
{
    // A ring of mapped ranges when ranges can be mapped, else one buffer per chunk.
    if (GetGraphicsCaps().gles.hasMapBufferRange2)
        return ORVEL_NEW(GenericDynamicVBO, kMemGfxDevice)(*this, 2, 1048576, 65536);
    return ORVEL_NEW(GenericDynamicVBO, kMemGfxDevice)(*this, 1, 0, 0);
}

// Programs and draws

void GfxDeviceGLES::SetShadersThreadable(GpuProgram** programs, const GpuProgramParameters** params, const uint8_t* const* paramsBuffer)
{
    // A GLSL program covers its stages as one linked object, so the vertex entry alone is looked
    // at and stands for the whole.
    GpuProgram* program = programs[kShaderVertex];
    if (program == nullptr || program->GetStage() != GlslGpuProgramGLES::kProgramKind || params[kShaderVertex] == nullptr)
    {
        // Without a usable program both pointers are cleared together, so later draws do not pair
        // old parameters with a missing program.
        m_State.activeProgram = nullptr;
        m_State.activeParameters = nullptr;
        return;
    }
    GlslGpuProgramGLES* glsl = static_cast<GlslGpuProgramGLES*>(program);
    const GpuProgramParameters* parameters = params[kShaderVertex];
    m_State.activeProgram = glsl;
    m_State.activeParameters = parameters;
    glsl->ApplyGpuProgramGLES(*parameters, paramsBuffer[kShaderVertex]);
    // This keeps the address of a table inside the parameters, which therefore have to stay alive
    // while the program is in use.
    m_BuiltinParamIndices[kShaderVertex] = &parameters->GetBuiltinParams();
}

void GfxDeviceGLES::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    // The sheet's values go on top of what the active program was given.
    GlslGpuProgramGLES* program = const_cast<GlslGpuProgramGLES*>(static_cast<const GlslGpuProgramGLES*>(m_State.activeProgram));
    const GpuProgramParameters* parameters = static_cast<const GpuProgramParameters*>(m_State.activeParameters);
    if (program == nullptr || parameters == nullptr)
        return;
    // The values are built in a temporary array in the layout ApplyGpuProgramGLES expects; the
    // array is released on return, so it serves this one call.
    dynamic_array<uint8_t> values(kMemTempAlloc);
    parameters->PrepareOverridingValues(properties, values);
    program->ApplyGpuProgramGLES(*parameters, values.data());
}

bool GfxDeviceGLES::IsShaderActive(ShaderType shaderType) const
{
    const GlslGpuProgramGLES* program = static_cast<const GlslGpuProgramGLES*>(m_State.activeProgram);
    // The range test comes before HasStage, so an invalid stage number is never passed on.
    return program != nullptr && shaderType >= 0 && shaderType < kShaderTypeCount && program->HasStage(shaderType);
}

void GfxDeviceGLES::DestroySubProgram(Lumora::SubProgram* subProgram)
{
    delete subProgram;
}

void GfxDeviceGLES::DestroyGpuProgram(GpuProgram* program)
{
    // Deleting the active program clears the active pointers first; a later draw or property
    // update would otherwise follow freed memory.
    if (program != nullptr && program == m_State.activeProgram)
    {
        m_State.activeProgram = nullptr;
        m_State.activeParameters = nullptr;
    }
    if (program != nullptr)
        ORVEL_DELETE(program, kMemGfxDevice);
}

namespace
{
// Row numbers in the parameters' matrix table, so the order here has to match the order in which
// that table is filled.
enum { kMatrixMVP = 0, kMatrixMV, kMatrixM, kMatrixInverseM, kMatrixTransposedMV, kMatrixInverseTransposedMV };
} // namespace

// Sends the matrices the active program uses and that may have changed. After a projection change
// alone, only the combined matrix goes out; a world change sends every kind the program asks for.
void GfxDeviceGLES::UploadBuiltinMatrices()
{
    // Copied first, because GetWorldViewMatrix clears the world and view bits.
    const uint32_t dirty = m_State.transformDirty;
    const Matrix4x4f& worldView = GetWorldViewMatrix();
    m_State.transformDirty = 0;
    const GpuProgramParameters* params = static_cast<const GpuProgramParameters*>(m_State.activeParameters);
    if (params == nullptr || dirty == 0)
        return;
    const BuiltinShaderParamIndices& table = params->GetBuiltinParams();
    // Writes one matrix to wherever the program keeps it. A negative index means the program does
    // not use it, key 0 means a plain uniform, and another key names the constant buffer to search
    // for.
    auto upload = [&](int entry, const Matrix4x4f& value) {
        const BuiltinShaderParamIndices::MatrixParamData& where = table.mat[entry];
        if (where.gpuIndex < 0)
            return;
        if (where.cbKey == 0)
        {
            m_Api.glUniformMatrix4fv(where.gpuIndex, 1, GL_FALSE, value.GetPtr());
            return;
        }
        for (const GpuProgramParameters::ConstantBuffer& cb : params->GetConstantBuffers())
        {
            if ((int32_t)ConstantBuffersGLES::Key(cb.name, cb.size) != where.cbKey)
                continue;
            const int block = m_State.constantBuffers.FindAndBindCB(cb.name, cb.bindIndex, cb.size);
            // Here gpuIndex is the position inside the buffer, not a uniform location. The size 64
            // is 16 floats of 4 bytes.
            if (block >= 0)
                m_State.constantBuffers.SetCBConstant(block, where.gpuIndex, value.GetPtr(), 64);
            return;
        }
    };
    const bool worldOrView = (dirty & kDirtyWorldView) != 0;
    const bool world = (dirty & DeviceStateGLES::kDirtyWorld) != 0;
    // The product depends on world, view and projection, so one dirty bit of the three is reason
    // enough to send it.
    if (table.mat[kMatrixMVP].gpuIndex >= 0)
    {
        Matrix4x4f mvp;
        MultiplyMatrices4x4(&m_State.projectionMatrix, &worldView, &mvp);
        upload(kMatrixMVP, mvp);
    }
    if (worldOrView)
    {
        upload(kMatrixMV, worldView);
        // The index is tested before the call, although upload tests it too, so that transposes
        // and inverses are not computed for programs that do not use them.
        if (table.mat[kMatrixTransposedMV].gpuIndex >= 0)
            upload(kMatrixTransposedMV, TransposedBuiltinMatrix(worldView));
        if (table.mat[kMatrixInverseTransposedMV].gpuIndex >= 0)
            upload(kMatrixInverseTransposedMV, TransposedBuiltinMatrix(InverseBuiltinMatrix(worldView)));
    }
    // The world matrix and its inverse do not depend on the view, so a view change alone would not
    // need them.
    if (world)
    {
        upload(kMatrixM, m_State.worldMatrix);
        if (table.mat[kMatrixInverseM].gpuIndex >= 0)
            upload(kMatrixInverseM, InverseBuiltinMatrix(m_State.worldMatrix));
    }
}

// Brings GL in line with the recorded state just before a draw. Matrices precede UpdateBuffers
// because they may be written into constant buffers, which that call then sends.
void GfxDeviceGLES::BeforeDrawCall()
{
    GetFramebuffer().Prepare();
    UploadBuiltinMatrices();
    m_State.constantBuffers.UpdateBuffers();
    if (!GetGraphicsCaps().hasComputeShaders)
        return;
    // Random-write textures bind as images, buffers as storage with the counter
    // the program gives their slot.
    const GpuProgramParameters* params = static_cast<const GpuProgramParameters*>(m_State.activeParameters);
    // The highest used slot is included, so a value of 2 visits slots 0, 1 and 2; a negative value
    // visits none.
    for (int slot = 0; slot <= m_State.randomWriteHighest && slot < DeviceStateGLES::kRandomWriteSlots; ++slot)
    {
        // A slot holds a buffer or a texture. Buffer 0 means that the texture entry is the one to
        // bind.
        if (m_State.randomWriteBuffers[slot] == 0)
        {
            SetImageTexture(m_State.randomWriteTextures[slot], slot);
            continue;
        }
        // The counter index -1 stands for no counter and remains if the active program has no
        // buffer parameter for this slot.
        ComputeBufferCounter counter = {-1, 0};
        if (params != nullptr)
            for (const GpuProgramParameters::BufferParameter& b : params->GetBufferParams())
                if (b.index == slot)
                    counter = ComputeBufferCounter{b.counterIndex, b.counterOffset};
        SetComputeBuffer(m_State.randomWriteBuffers[slot], slot, counter, true, false, true);
    }
    // Barriers are issued after the bindings and directly before the draw that may read what
    // earlier work has written.
    gles::DoMemoryBarriers(m_State);
}

// Draws several ranges with one vertex setup. The declaration, the streams and the base vertex are
// shared, so the ranges have to agree on them.
void GfxDeviceGLES::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                                int rangeCount, VertexDeclaration* declaration, const ChannelAssigns& channels)
{
    if (declaration == nullptr || rangeCount <= 0)
        return;
    // One setup serves the ranges, so it is given the largest vertex count: 24, 36 and 12 give 36.
    uint32_t vertexCount = 0;
    for (int i = 0; i < rangeCount; ++i)
        vertexCount = std::max(vertexCount, ranges[i].vertexCount);
    const bool baseVertexDraws = GetGraphicsCaps().gles.hasDrawElementsBaseVertex;
    // The first range's base vertex is used for them all. It goes into the indexed draws where GL
    // supports that; otherwise it is handed to the vertex setup. Exactly one of the two places
    // receives it, so it is not added twice.
    const int baseVertex = (int)ranges[0].baseVertex;
    // Attribute settings are stored in the bound vertex array, so the bind has to precede
    // SetVertexStateGLES.
    BindDrawVertexArray();
    SetVertexStateGLES(channels, static_cast<const VertexDeclarationGLES*>(declaration), streams, baseVertexDraws ? 0 : (uint32_t)baseVertex,
                       (uint64_t)streamCount, vertexCount);
    BeforeDrawCall();
    const GlslGpuProgramGLES* program = static_cast<const GlslGpuProgramGLES*>(m_State.activeProgram);
    DataBufferGLES* indices = GetDataBufferGLES(indexBuffer);
    for (int i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& r = ranges[i];
        // A topology the geometry shader does not accept is only logged; the draw is issued all
        // the same.
        if (program != nullptr && program->HasStage(kShaderGeometry) && program->GetGeometryInputPrimitive() != r.topology)
            LogRepeatingStringWithFlags("The given primitive topology does not match with the topology expected by the geometry shader", 1, 0);
        if (indices != nullptr)
        {
            m_Api.BindElementArrayBuffer(indices->GetBuffer());
            // The start of an indexed range is a byte offset into the index buffer, whereas
            // DrawArrays below takes a vertex number.
            m_Api.DrawElements(r.topology, r.firstIndexByte, (int)r.indexCount, baseVertexDraws ? baseVertex : 0, (int)r.instanceCount);
        }
        else
            m_Api.DrawArrays(r.topology, (int)r.firstVertex, (int)r.vertexCount, (int)r.instanceCount);
    }
    if (m_BoundsQueuedDraws)
    {
        // Adds up the work in 64 bits, with instance count 0 taken as 1: 300 indices drawn 4 times
        // count as 1200.
        uint64_t issued = 0;
        for (int i = 0; i < rangeCount; ++i)
            issued += (uint64_t)(indices != nullptr ? ranges[i].indexCount : ranges[i].vertexCount) *
                      std::max<uint32_t>(ranges[i].instanceCount, 1u);
        BoundQueuedDraws(issued);
    }
    if (m_Stats.IsInsideFrame())
    {
        // The leading draw counters: draw calls, triangles (twice: drawn and sent), vertices, batches.
        GfxDeviceStats::DrawStats& stats = m_Stats.GetWritableDrawStats();
        // Draw calls grow by one for each range, batches by one for the whole call: three ranges
        // add 3 to the first counter and 1 to the last. Instances do not multiply the primitive
        // counts.
        for (int i = 0; i < rangeCount; ++i)
        {
            const int n = (int)(indices != nullptr ? ranges[i].indexCount : ranges[i].vertexCount);
            const int primitives = gles::PrimitiveCount(ranges[i].topology, n);
            stats.leading[0] += 1;
            stats.leading[1] += (uint32_t)primitives;
            stats.leading[2] += (uint32_t)primitives;
            stats.leading[3] += ranges[i].vertexCount;
        }
        stats.leading[4] += 1;
    }
    if (indices != nullptr)
        indices->RecordRender();
    for (int s = 0; s < streamCount; ++s)
        if (DataBufferGLES* data = GetDataBufferGLES(streams[s].buffer))
            data->RecordRender();
}

// Keeps the work waiting in a software rasterizer within bounds by waiting on a fence once per
// budget. DrawBuffers calls it only if InitOnContext found the sync functions.
void GfxDeviceGLES::BoundQueuedDraws(uint64_t indices)
{
    m_QueuedIndices += indices;
    if (m_QueuedIndices < gles::kQueuedIndexBudget)
        return;
    // The count restarts at 0, so what exceeded the budget is not carried over.
    m_QueuedIndices = 0;
    // Waiting for the fence of one budget ago, not the one just set, keeps a
    // budget of work queued: the raster threads never starve while this thread
    // bins the next budget.
    GLsync fence = m_Api.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // The first budget has no earlier fence and does not wait.
    if (m_QueuedDrawsFence != nullptr)
    {
        // A wait that times out only leaves more queued; the draws are unaffected.
        const GLuint64 kWaitNanoseconds = 2000000000ull;
        // The flush bit makes sure that pending commands are submitted; a fence still sitting in
        // the command queue could otherwise never signal.
        m_Api.glClientWaitSync(m_QueuedDrawsFence, GL_SYNC_FLUSH_COMMANDS_BIT, kWaitNanoseconds);
        m_Api.glDeleteSync(m_QueuedDrawsFence);
    }
    // One fence is kept at a time; the next budget or the destructor deletes it.
    m_QueuedDrawsFence = fence;
}

void GfxDeviceGLES::BindDrawVertexArray()
{
    // Whether the array survived is checked where the context may have been lost
    // (context switches and state invalidation); a draw only binds it, which the cache makes free.
    if (GfxContextGLES::Instance* instance = m_Context->GetCurrent())
        m_Api.BindVertexArray(instance->defaultVertexArray);
}

// Draws without streams or a declaration, so the vertex program has to produce its vertices by
// itself. The vertex array is still bound, because core profiles refuse to draw without one.
void GfxDeviceGLES::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    BindDrawVertexArray();
    BeforeDrawCall();
    m_Api.DrawArrays(topology, 0, vertexCount, instanceCount);
}
