/*
 * Sets up and tears down the Metal device, steps it through frames, and keeps the state, matrices
 * and render targets that draws rely on. Setters mostly store a value and raise a dirty flag, and
 * InvalidateState forgets what was bound whenever a frame is presented or the render target
 * changes. BeginFrame copies the shell's back-buffer surfaces into two global surfaces, and
 * PresentFrame closes the current target before handing control back to the shell. The viewport
 * and scissor code looks at the active colour target to decide whether a rectangle must be
 * flipped.
 */
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/metal/BuffersMetal.h"
#include "Runtime/GfxDevice/metal/MetalShell.h"
#include "Runtime/GfxDevice/metal/MetalSupport.h"
#include "Runtime/GfxDevice/metal/RenderSurfacesMetal.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
GfxDeviceMetal* s_MetalGfxDevice = nullptr;

// Built-in matrix slots the device writes.
enum { kMetalViewSlot = 0, kMetalProjectionSlot = 1, kMetalViewProjectionSlot = 2 };

void ResetBackBufferSurface(RenderSurfaceMetal& surface, bool color)
{
    // The textures are let go through MTLReleaseAndNil, since the memset below covers only the
    // RenderSurfaceBase part. The fields set after it are the ones whose defaults are not left to
    // the clear.
    MTLReleaseAndNil(surface.texture);
    MTLReleaseAndNil(surface.secondTexture);
    std::memset(static_cast<RenderSurfaceBase*>(&surface), 0, sizeof(RenderSurfaceBase));
    surface.samples = 1;
    surface.dim = kTexDim2D;
    surface.colorSurface = color;
    surface.backBuffer = true;
}
} // namespace

GfxDeviceMetal& GetMetalGfxDevice()
{
    // Requires a live device: the pointer is set in the constructor and cleared in the destructor,
    // so call HasMetalGfxDevice first wherever the device may not exist.
    return *s_MetalGfxDevice;
}

bool HasMetalGfxDevice()
{
    return s_MetalGfxDevice != nullptr;
}

GfxDeviceMetal::GfxDeviceMetal(MTLDevice* device)
    : m_CurrentBlendState(nullptr)
    , m_CurrentRasterState(nullptr)
    , m_CurrentDepthState(nullptr)
    , m_CurrentStencilState(nullptr)
    , m_RasterStateDirty(true)
    , m_DepthStencilDirty(true)
    , m_StencilRef(-1)
    , m_TexturesDirty(true)
    , m_LastPipelineState(nullptr)
    , m_Viewport(0, 0, 0, 0)
    , m_ScissorRect(0, 0, 0, 0)
    , m_DefaultAttributeBuffer(nullptr)
    , m_DefaultAttributeChannel()
    , m_LastFetchFrame(-1)
    , m_BackfaceMode(false)
    , m_Wireframe(false)
    , m_SRGBWrite(false)
    , m_TransformDirty(0)
{
    // Registered before the remaining setup, so anything called from here on can already reach the
    // device through GetMetalGfxDevice.
    s_MetalGfxDevice = this;
    m_ConstantBuffers.Clear();
    for (int type = 0; type < kShaderTypeCount; ++type)
    {
        m_CurrentPrograms[type] = nullptr;
        m_CurrentParams[type] = nullptr;
        // The -1 marker differs from ID 0, so even a first bind of ID 0 gets past the comparison
        // in SetTextures.
        for (int slot = 0; slot < kTextureSlotCount; ++slot)
            m_BoundTextures[type][slot] = (TextureID)-1;
    }
    metal::InitMetalSupport();
    MTLAssign(metal::g_Device, device);
    metal::ResetRenderTargetState();
    // The back-buffer surfaces are globals that outlive any one device, so they are emptied both
    // here and in the destructor. They get their textures from the shell in BeginFrame.
    ResetBackBufferSurface(metal::g_BackBufferColorSurface, true);
    ResetBackBufferSurface(metal::g_BackBufferDepthSurface, false);
    m_BackBufferColor = &metal::g_BackBufferColorSurface;
    m_BackBufferDepth = &metal::g_BackBufferDepthSurface;
    m_ConstantBuffers.NewFrame();
    // Also gives the vertex-buffer binding arrays their first values; the initializer list does
    // not set them.
    InvalidateState();
    ResetFrameStats();
    m_Renderer = kGfxRendererMetal;
    m_IsThreadable = true;
    m_GlobalDepthBias = 0.0f;
    m_GlobalSlopeDepthBias = 0.0f;
    m_MaxBufferedFrames = -1;

    const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    MTLAssign(m_DefaultAttributeBuffer, metal::CreateBuffer(ones, sizeof(ones)));
    // Mesh streams are numbered 0 to 3 (kVertexStreamCount is 4), so stream 4 is the first index
    // that cannot collide with one.
    m_DefaultAttributeChannel.stream = 4;
    m_DefaultAttributeChannel.offset = 0;
    m_DefaultAttributeChannel.format = 0; // float
    m_DefaultAttributeChannel.dimension = 4;
}

GfxDeviceMetal::~GfxDeviceMetal()
{
    const MetalShellCallbacks& shell = GetMetalShellCallbacks();
    if (shell.destroySurface != nullptr)
        shell.destroySurface();
    DeleteDynamicVBO();
    CleanupSharedBuffers();
    metal::ResetRenderTargetState();
    // Pipelines, constant buffers, textures and the default attribute buffer are given up before
    // ReleaseMetalSupport takes down the shared Metal state.
    m_Pipelines.Clear();
    m_ConstantBuffers.Clear();
    m_TexturesMetal.ClearTextureResources();
    MTLReleaseAndNil(m_DefaultAttributeBuffer);
    ResetBackBufferSurface(metal::g_BackBufferColorSurface, true);
    ResetBackBufferSurface(metal::g_BackBufferDepthSurface, false);
    metal::ReleaseMetalSupport();
    // Cleared only if it still names this device. If a second device was constructed meanwhile,
    // destroying the first leaves the second registered.
    if (s_MetalGfxDevice == this)
        s_MetalGfxDevice = nullptr;
}

// Frames

void GfxDeviceMetal::BeginFrame()
{
    const uint32_t frame = metal::g_FrameCounter.load(std::memory_order_acquire);
    // The shell is asked for its surfaces once per counter value, so a second BeginFrame in the
    // same frame skips the fetch. The stored frame is 64-bit and starts at -1, which no 32-bit
    // unsigned counter value can equal, so the first call fetches even at frame 0.
    if (m_LastFetchFrame != (int64_t)frame)
    {
        const MetalShellCallbacks& shell = GetMetalShellCallbacks();
        RenderSurfaceBase* color = shell.backbufferColor != nullptr ? shell.backbufferColor() : nullptr;
        RenderSurfaceBase* depth = shell.backbufferDepth != nullptr ? shell.backbufferDepth() : nullptr;
        // When the shell gives no surface, the previous description stays in place.
        if (color != nullptr)
            CopyRenderSurfaceDesc(&metal::g_BackBufferColorSurface, color);
        if (depth != nullptr)
            CopyRenderSurfaceDesc(&metal::g_BackBufferDepthSurface, depth);
        m_LastFetchFrame = frame;
    }
    m_InsideFrame = true;
    metal::StartFrameRendering();
}

void GfxDeviceMetal::EndFrame()
{
    m_InsideFrame = false;
}

void GfxDeviceMetal::PresentFrame()
{
    // Metal needs an encoder ended before its command buffer is committed, so the current target
    // is finished before the shell presents.
    metal::FinishCurrentRenderTarget();
    const MetalShellCallbacks& shell = GetMetalShellCallbacks();
    if (shell.presentContext != nullptr)
        shell.presentContext(&m_Stats);
    // A new Metal encoder inherits no bindings from the last one, so the cached ones are dropped
    // before the shell starts the next frame.
    InvalidateState();
    if (shell.endFrame != nullptr)
        shell.endFrame();
    if (shell.startFrame != nullptr)
        shell.startFrame();
}

void GfxDeviceMetal::StartFrameRendering(int)
{
    m_ConstantBuffers.NewFrame();
}

void GfxDeviceMetal::SyncBuffers()
{
    m_ConstantBuffers.Sync();
}

GfxPresentMode GfxDeviceMetal::GetPresentMode()
{
    return kPresentAfterDraw;
}

bool GfxDeviceMetal::IsValidState()
{
    return true;
}

void GfxDeviceMetal::FinishRendering() {}

void GfxDeviceMetal::ReloadResources() {}

bool GfxDeviceMetal::ActivateDisplay(unsigned, int, int, int)
{
    return false;
}

bool GfxDeviceMetal::SetDisplayTarget(unsigned)
{
    return false;
}

void* GfxDeviceMetal::GetNativeGfxDevice()
{
    const MetalShellCallbacks& shell = GetMetalShellCallbacks();
    return shell.getMetalDevice != nullptr ? shell.getMetalDevice() : nullptr;
}

bool GfxDeviceMetal::IsPositionRequiredForTexGen(int) const
{
    return false;
}

bool GfxDeviceMetal::IsNormalRequiredForTexGen(int) const
{
    return false;
}

bool GfxDeviceMetal::IsPositionRequiredForTexGen() const
{
    return false;
}

bool GfxDeviceMetal::IsNormalRequiredForTexGen() const
{
    return false;
}

void GfxDeviceMetal::SetConstantBufferInfo(int, int) {}

// State

void GfxDeviceMetal::InvalidateState()
{
    // The current state pointers are kept; only the knowledge that they were applied is lost.
    // Setting the same raster state afterwards therefore leaves the flag raised.
    m_RasterStateDirty = true;
    m_DepthStencilDirty = true;
    m_TexturesDirty = true;
    for (int stream = 0; stream < kVertexStreamCount; ++stream)
    {
        m_BoundVertexBuffers[stream] = nullptr;
        // Together with the null buffer, -1 matches no real binding, so the next comparison
        // against this cache cannot hit by chance.
        m_BoundVertexOffsets[stream] = -1;
    }
    m_LastPipelineState = nullptr;
    // With -1 stored, the next SetStencilState using reference 0 counts as a change even if the
    // state object is the same.
    m_StencilRef = -1;
}

void GfxDeviceMetal::SetRasterStateDirtyIfChanged(bool changed)
{
    // Only ever raises the flag. Switching a mode on and back off leaves it dirty, because an
    // earlier change may still be waiting to be applied.
    if (changed)
        m_RasterStateDirty = true;
}

void GfxDeviceMetal::SetGlobalDepthBias(float bias, float slopeBias)
{
    m_GlobalDepthBias = bias;
    m_GlobalSlopeDepthBias = slopeBias;
    m_RasterStateDirty = true;
}

void GfxDeviceMetal::SetUserBackfaceMode(bool enable)
{
    // The comparison must come before the store, or the old and new values would always be equal.
    // The setters below follow the same order.
    SetRasterStateDirtyIfChanged(m_UserBackfaceMode != enable);
    m_UserBackfaceMode = enable;
}

void GfxDeviceMetal::SetForceCullMode(CullMode mode)
{
    SetRasterStateDirtyIfChanged(m_ForceCullMode != mode);
    m_ForceCullMode = mode;
}

void GfxDeviceMetal::SetWireframe(bool wire)
{
    SetRasterStateDirtyIfChanged(m_Wireframe != wire);
    m_Wireframe = wire;
}

bool GfxDeviceMetal::GetWireframe() const
{
    return m_Wireframe;
}

void GfxDeviceMetal::SetBackfaceMode(bool backface)
{
    SetRasterStateDirtyIfChanged(m_BackfaceMode != backface);
    m_BackfaceMode = backface;
}

void GfxDeviceMetal::SetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
}

bool GfxDeviceMetal::GetSRGBWrite()
{
    return m_SRGBWrite;
}

void GfxDeviceMetal::SetInvertProjectionMatrix(bool enable)
{
    // Returning early keeps a repeated value from dirtying the raster and depth-stencil state for
    // nothing.
    if (m_InvertProjectionMatrix == enable)
        return;
    GfxDevice::SetInvertProjectionMatrix(enable);
    m_TransformDirty |= kDirtyProjection;
    m_RasterStateDirty = true;
    m_DepthStencilDirty = true;
}

// Matrices

void GfxDeviceMetal::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_WorldMatrix = matrix;
    m_TransformDirty |= kDirtyWorld;
}

void GfxDeviceMetal::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_ViewMatrix = matrix;
    m_BuiltinParamValues.SetMatrixParam(kMetalViewSlot, matrix);
    Matrix4x4f viewProjection;
    // The product uses the device projection held at this moment, not the projection as the caller
    // gave it.
    MultiplyMatrices4x4(&m_DeviceProjectionMatrix, &matrix, &viewProjection);
    m_BuiltinParamValues.SetMatrixParam(kMetalViewProjectionSlot, viewProjection);
    // Setting the view resets the world matrix, so callers must set the world after the view.
    // SetWorldMatrix(W) followed by SetViewMatrix(V) makes GetWorldViewMatrix return V alone.
    m_WorldMatrix.SetIdentity();
    m_TransformDirty |= kDirtyWorld | kDirtyView;
}

void GfxDeviceMetal::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    // Two copies are kept: the caller's matrix, which GetProjectionMatrix returns unchanged, and
    // this one, which is adjusted in place for texture-coordinate convention and inversion before
    // it goes to the shader slot.
    m_DeviceProjectionMatrix = matrix;
    CalculateDeviceProjectionMatrix(m_DeviceProjectionMatrix, GetGraphicsCaps().usesOpenGLTextureCoords, m_InvertProjectionMatrix);
    m_BuiltinParamValues.SetMatrixParam(kMetalProjectionSlot, m_DeviceProjectionMatrix);
    m_TransformDirty |= kDirtyProjection;
}

const Matrix4x4f& GfxDeviceMetal::GetWorldViewMatrix() const
{
    // The product is computed on demand, so several world changes between reads cost one
    // multiplication. Only the world and view bits are cleared: flags of 7 become 4, leaving the
    // projection bit set. The cached matrix and flags are mutable so that this const getter can
    // update them.
    if ((m_TransformDirty & (kDirtyWorld | kDirtyView)) != 0)
    {
        MultiplyMatrices4x4(&m_ViewMatrix, &m_WorldMatrix, &m_WorldViewMatrix);
        m_TransformDirty &= ~(uint32_t)(kDirtyWorld | kDirtyView);
    }
    return m_WorldViewMatrix;
}

const Matrix4x4f& GfxDeviceMetal::GetWorldMatrix() const
{
    return m_WorldMatrix;
}

const Matrix4x4f& GfxDeviceMetal::GetViewMatrix() const
{
    return m_ViewMatrix;
}

const Matrix4x4f& GfxDeviceMetal::GetProjectionMatrix() const
{
    return m_ProjectionMatrix;
}

const Matrix4x4f& GfxDeviceMetal::GetDeviceProjectionMatrix() const
{
    return m_DeviceProjectionMatrix;
}

// Viewport and scissor

namespace
{
RectT<int> FlipForActiveBackBuffer(const RectT<int>& rect)
{
    RectT<int> flipped = rect;
    // Only colour target 0 decides the flip, and it is read at the time of the call. A rectangle
    // set while an off-screen target is active passes through unchanged.
    const RenderSurfaceBase* color = metal::g_OrvelFBO.color[0].object;
    if (color != nullptr && color->backBuffer)
        GfxDevice::FlipRectForViewport(flipped, color->height);
    return flipped;
}
} // namespace

void GfxDeviceMetal::SetViewport(const RectT<int>& rect)
{
    // The caller's rectangle is stored unflipped, so GetViewport returns exactly what was set
    // whichever target is active.
    m_Viewport = rect;
    metal::SetActiveViewport(FlipForActiveBackBuffer(rect));
}

RectT<int> GfxDeviceMetal::GetViewport() const
{
    return m_Viewport;
}

void GfxDeviceMetal::SetScissorRect(const RectT<int>& rect)
{
    m_ScissorRect = rect;
    metal::SetActiveScissor(FlipForActiveBackBuffer(rect));
}

RectT<int> GfxDeviceMetal::GetScissorRect() const
{
    return m_ScissorRect;
}

void GfxDeviceMetal::DisableScissor()
{
    metal::DisableScissor();
}

bool GfxDeviceMetal::IsScissorEnabled() const
{
    return false;
}

// Render targets and surfaces

void GfxDeviceMetal::Clear(unsigned clearFlags, const ColorRGBAf& color, float depth, unsigned stencil)
{
    metal::ClearRenderTarget(clearFlags, color, depth, stencil);
}

void GfxDeviceMetal::SetRenderTargets(const GfxRenderTargetSetup& setup)
{
    // Setting the targets already in use keeps the current pass and its bindings, and does not
    // count as a switch in the statistics.
    if (metal::IsSameRenderTarget(setup, metal::g_OrvelFBO))
        return;
    m_Stats.AddRenderTargetSwitch();
    // Bindings belong to the encoder of the old targets, so they are forgotten as part of the
    // switch.
    InvalidateState();
    metal::SetRenderTarget(setup);
}

RenderSurfaceHandle GfxDeviceMetal::GetActiveRenderColorSurface(int index)
{
    // Indices 0 to 7 are accepted; others give an empty handle instead of reading past the array.
    return index >= 0 && index < 8 ? metal::g_OrvelFBO.color[index] : RenderSurfaceHandle();
}

RenderSurfaceHandle GfxDeviceMetal::GetActiveRenderDepthSurface()
{
    return metal::g_OrvelFBO.depth;
}

int GfxDeviceMetal::GetActiveRenderTargetCount()
{
    return metal::g_OrvelFBO.colorCount;
}

void GfxDeviceMetal::DiscardContents(RenderSurfaceHandle& surface)
{
    if (surface.IsValid())
        surface.object->loadAction = 2;
}

void GfxDeviceMetal::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    if (!source.IsValid() || !destination.IsValid())
        return;
    RenderSurfaceMetal* from = metal::AsMetal(source.object);
    RenderSurfaceMetal* to = metal::AsMetal(destination.object);
    // No pixels are copied here: the destination takes over a reference to the source's second
    // texture.
    MTLAssign(to->texture, from->secondTexture);
    // The texture object behind the ID has just changed, so it is registered again. A textureID of
    // 0 means there is no ID to update.
    if (to->textureID != 0)
        TexturesMetal::AddCreatedTexture(to->textureID, to->texture);
}

void GfxDeviceMetal::ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle) {}

void GfxDeviceMetal::SetSurfaceFlags(RenderSurfaceHandle, unsigned, unsigned) {}

size_t GfxDeviceMetal::RenderSurfaceStructMemorySize(bool)
{
    return sizeof(RenderSurfaceMetal);
}

bool GfxDeviceMetal::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, RenderTextureFormat format)
{
    metal::CreateColorRenderSurface(surface, format);
    return true;
}

bool GfxDeviceMetal::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, DepthBufferFormat format)
{
    metal::CreateDepthRenderSurface(surface, format);
    return true;
}

void GfxDeviceMetal::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    metal::DestroyRenderSurface(surface);
}

void GfxDeviceMetal::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    RenderSurfaceMetal* to = metal::AsMetal(destination);
    const RenderSurfaceMetal* from = static_cast<const RenderSurfaceMetal*>(source);
    // The base part carries height and the backBuffer flag, so after BeginFrame these come from
    // the shell's surface, and FlipForActiveBackBuffer depends on both. The textures go through
    // MTLAssign instead of the byte copy, to match their release through MTLReleaseAndNil.
    std::memcpy(static_cast<RenderSurfaceBase*>(to), static_cast<const RenderSurfaceBase*>(from), sizeof(RenderSurfaceBase));
    MTLAssign(to->texture, from->texture);
    MTLAssign(to->secondTexture, from->secondTexture);
}

void GfxDeviceMetal::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    if (surface == nullptr || name == nullptr || metal::IsDummySurface(surface))
        return;
    RenderSurfaceMetal* metalSurface = metal::AsMetal(surface);
    if (metalSurface->texture != nullptr)
        metalSurface->texture->label = name;
    if (metalSurface->secondTexture != nullptr)
        metalSurface->secondTexture->label = name;
}

// Render-state objects, cached by their descriptions' bytes.

const DeviceBlendState* GfxDeviceMetal::CreateBlendState(const GfxBlendState& state)
{
    // A std::map never moves its elements on insertion, so the returned address stays good as the
    // cache grows, and setters can compare states by pointer. Keys compare as raw bytes, so
    // padding counts too: two descriptions with equal fields but different padding get separate
    // entries.
    auto found = m_BlendStates.find(state);
    if (found == m_BlendStates.end())
        found = m_BlendStates.emplace(state, DeviceBlendState{state}).first;
    return &found->second;
}

const DeviceDepthState* GfxDeviceMetal::CreateDepthState(const GfxDepthState& state)
{
    auto found = m_DepthStates.find(state);
    if (found == m_DepthStates.end())
        found = m_DepthStates.emplace(state, DeviceDepthState{state}).first;
    return &found->second;
}

const DeviceStencilState* GfxDeviceMetal::CreateStencilState(const GfxStencilState& state)
{
    // The reference value is given to SetStencilState separately, so one cached object can serve
    // draws with different references.
    auto found = m_StencilStates.find(state);
    if (found == m_StencilStates.end())
        found = m_StencilStates.emplace(state, DeviceStencilState{state}).first;
    return &found->second;
}

const DeviceRasterState* GfxDeviceMetal::CreateRasterState(const GfxRasterState& state)
{
    // The global depth bias lives in device fields outside this cache, so changing it creates no
    // new entry and only marks the raster state dirty.
    auto found = m_RasterStates.find(state);
    if (found == m_RasterStates.end())
        found = m_RasterStates.emplace(state, DeviceRasterState{state}).first;
    return &found->second;
}

void GfxDeviceMetal::SetShadersMainThread(Lumora::SubProgram** programs, const ShaderPropertySheet* localProperties,
                                          const ShaderPropertySheet* globalProperties)
{
    GfxThreadableDevice::SetShadersMainThread(programs, localProperties, globalProperties);
}
