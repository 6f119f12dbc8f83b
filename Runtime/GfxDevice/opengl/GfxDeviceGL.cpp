/*
 * Implements a graphics device on legacy OpenGL: it caches what GL has bound in m_State, hands
 * most state changes to legacyGL helpers that work on that cache, and issues the draws.
 * CreateGLGfxDevice makes a context current and loads the entry points before it constructs the
 * device, because the constructor already issues GL calls. Shader setup records the active program
 * and its parameters, and each draw then binds vertex input, uploads the world matrices to that
 * program and calls GL. A cached name of ~0u stands for an unknown binding, so code that disturbs
 * GL state has to invalidate the cache.
 */
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"

#include <GL/glew.h>

#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NativePluginRegistry.h"
#include "Runtime/GfxDevice/gles/ContextGLES.h"
#include "Runtime/GfxDevice/opengl/GlewLoaderGL.h"
#include "Runtime/GfxDevice/opengl/GlslGpuProgramGL.h"
#include "Runtime/GfxDevice/opengl/GraphicsCapsGL.h"
#include "Runtime/GfxDevice/opengl/RenderTargetsGL.h"

namespace
{
// These slots index the values stored in m_BuiltinParamValues through SetMatrixParam. They are a
// separate numbering from the enum below, although the number 2 occurs in both.
enum { kViewSlotDeviceGL = 0, kProjectionSlotDeviceGL = 1, kViewProjectionSlotDeviceGL = 2 };
// These slots index the mat array of a program's BuiltinShaderParamIndices, which BeforeDrawCall
// reads to find where a uniform lives.
enum { kObject2WorldSlotDeviceGL = 2, kWorld2ObjectSlotDeviceGL = 3 };
} // namespace

// Turns an index or vertex count into a primitive count for the draw statistics. Twelve indices
// make 12 / 3 = 4 triangles as a list but 12 - 2 = 10 as a strip, since each index after the first
// two adds one. Integer division drops an incomplete last primitive, and an unlisted topology
// counts as 0.
int PrimitiveCountGL(GfxPrimitiveType topology, int n)
{
    switch (topology)
    {
        case kPrimitiveTriangles: return n / 3;
        case kPrimitiveTriangleStrip: return n - 2;
        case kPrimitiveQuads: return n / 4;
        case kPrimitiveLines: return n / 2;
        case kPrimitiveLineStrip: return n - 1;
        case kPrimitivePoints: return n;
        default: return 0;
    }
}

// All slots start null, and the device tests a slot before each call, so it also runs with no
// display support installed.
GfxDisplayGLHooks gGfxDisplayGLHooks = {};

// Needs a current context, loaded GL entry points and filled graphics caps, because
// InvalidateState uses all three. CreateGLGfxDevice sets them up in that order.
GfxDeviceGL::GfxDeviceGL()
{
    // Has to be set before InvalidateState, which ends in ApplyCullingAfterBackfaceChange and
    // reads this flag there.
    m_UserBackfaceMode = false;
    InvalidateState();
    m_Renderer = kGfxRendererOpenGL;
    m_GlobalDepthBias = 0.0f;
    m_GlobalSlopeDepthBias = 0.0f;
    m_FramebufferDepthFormat = (DepthBufferFormat)2;
    m_IsThreadable = true;
    m_State.render.currentRaster = nullptr;
    m_State.render.currentBlend = nullptr;
    m_State.render.currentDepth = nullptr;
    m_State.render.currentStencil = nullptr;
    m_State.transforms.world = Matrix4x4f();
    m_MaxBufferedFrames = -1;
    m_BackBufferColor = CreateBackBufferColorSurfaceGL();
    m_BackBufferDepth = CreateBackBufferDepthSurfaceGL();
    // The back buffer surfaces become the active targets, so both must exist by now. The
    // destructor undoes this in reverse, clearing the active targets before it destroys the
    // surfaces.
    ResetActiveRenderTargetsGL(m_BackBufferColor, m_BackBufferDepth);
    PluginsSetGraphicsDevice(nullptr, kGfxRendererOpenGL, 0);
    if (gGfxDisplayGLHooks.init != nullptr)
        gGfxDisplayGLHooks.init(m_State.displays);
}

// Everything that issues GL deletes runs while the master context still exists, so
// CleanupMasterContext has to stay last. The display hook goes first, while the device state it
// receives is still whole.
GfxDeviceGL::~GfxDeviceGL()
{
    if (gGfxDisplayGLHooks.exit != nullptr)
        gGfxDisplayGLHooks.exit(m_State.displays);
    PluginsSetGraphicsDevice(nullptr, kGfxRendererOpenGL, 1);
    // Zero means that no framebuffer was made, so there is nothing to delete.
    if (m_State.renderFramebuffer != 0)
        glDeleteFramebuffersEXT(1, &m_State.renderFramebuffer);
    if (m_State.resolveFramebuffer != 0)
        glDeleteFramebuffersEXT(1, &m_State.resolveFramebuffer);
    DeleteDynamicVBO();
    CleanupSharedBuffers();
    m_VertexDeclarations.Clear();
    // Clears the active targets first, so that they do not point at the surfaces destroyed next.
    ResetActiveRenderTargetsGL(nullptr, nullptr);
    DestroyBackBufferSurfaceGL(m_BackBufferColor);
    DestroyBackBufferSurfaceGL(m_BackBufferDepth);
    m_BackBufferColor = m_BackBufferDepth = nullptr;
    CleanupMasterContext();
}

void GfxDeviceGL::OnDeviceCreated(bool)
{
    ActivateGraphicsContext(GetMainGraphicsContext(), true, 0);
}

void GfxDeviceGL::AcquireThreadOwnership()
{
    ContextGLES::Acquire();
}

void GfxDeviceGL::ReleaseThreadOwnership()
{
    // The flush needs the context to be current still, so it comes before the release. It submits
    // this thread's pending commands before another thread can take over.
    glFlush();
    ContextGLES::Release();
}

// Brings the cache and GL back to a known start, for use after something else may have changed GL
// state. Cached names are set to values that match no real object, so the next request for any
// program or texture differs from the cache. The calls that follow reset the GL side, which means
// the right context must already be current.
void GfxDeviceGL::InvalidateState()
{
    GfxDevice::InvalidateState();
    m_State.context = GetCurrentGraphicsContext();
    legacyGL::InvalidateRenderState(m_State.render);
    m_State.render.currentDepth = nullptr;
    // No program has the name ~0u, so the next SetShadersThreadable issues its bind whether it
    // gets a program or null.
    m_State.currentProgram = ~0u;
    for (uint32_t& texture : m_State.boundTextures)
        texture = ~0u;
    m_State.activeProgram = nullptr;
    m_State.activeParameters = nullptr;
    legacyGL::InvalidateVertexAttribs(m_State.vertexInput);

    glUseProgramObjectARB(0);
    glLoadIdentity();
    m_State.transforms = TransformMatricesGL();
    m_BuiltinParamValues.SetMatrixParam(kViewSlotDeviceGL, Matrix4x4f());
    m_BuiltinParamValues.SetMatrixParam(kProjectionSlotDeviceGL, Matrix4x4f());
    m_BuiltinParamValues.SetMatrixParam(kViewProjectionSlotDeviceGL, Matrix4x4f());

    glActiveTexture(GL_TEXTURE0);
    // The cache is left at -1 rather than 0, although unit 0 was just selected, so no unit counts
    // as known to be selected.
    m_State.activeTextureUnit = -1;

    legacyGL::UnbindVertexBuffers(m_State.vertexInput);

    if (GetGraphicsCaps().gl.hasSeamlessCubemap)
        glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    glEnable(GL_NORMALIZE);
    ApplyCullingAfterBackfaceChange();
}

// Sets the winding from the two backface flags and then reapplies culling. The flags cancel out:
// with one of them set the front face is GL_CCW, with both or neither it is GL_CW.
void GfxDeviceGL::ApplyCullingAfterBackfaceChange()
{
    glFrontFace(m_State.backfaceMode != m_UserBackfaceMode ? GL_CCW : GL_CW);
    const DeviceRasterState* raster = m_State.render.currentRaster;
    if (m_State.render.cullMode != -1 && m_State.render.cullMode != 0 && raster != nullptr)
    {
        // Going through null makes the second call a real change of state instead of a repeat of
        // the current one. The pointer was copied to a local beforehand because the null call
        // works on the same m_State.render.
        SetRasterState(nullptr);
        SetRasterState(raster);
    }
}

void GfxDeviceGL::ApplyBackfaceMode()
{
    ApplyCullingAfterBackfaceChange();
}

void GfxDeviceGL::SetBackfaceMode(bool backface)
{
    if (m_State.backfaceMode == backface)
        return;
    m_State.backfaceMode = backface;
    ApplyCullingAfterBackfaceChange();
}

void GfxDeviceGL::SetUserBackfaceMode(bool enable)
{
    if (m_UserBackfaceMode == enable)
        return;
    m_UserBackfaceMode = enable;
    ApplyCullingAfterBackfaceChange();
}

// Render state

const DeviceBlendState* GfxDeviceGL::CreateBlendState(const GfxBlendState& state) { return m_Objects.CreateBlendState(state); }
const DeviceDepthState* GfxDeviceGL::CreateDepthState(const GfxDepthState& state) { return m_Objects.CreateDepthState(state); }
const DeviceStencilState* GfxDeviceGL::CreateStencilState(const GfxStencilState& state) { return m_Objects.CreateStencilState(state); }
const DeviceRasterState* GfxDeviceGL::CreateRasterState(const GfxRasterState& state) { return m_Objects.CreateRasterState(state); }

// The outcome depends on whether the active render target has color at the time of the call, so
// the target should be set before the blend state. The state must come from this device's
// CreateBlendState, as the cast is unchecked.
void GfxDeviceGL::SetBlendState(const DeviceBlendState* state)
{
    legacyGL::ApplyBlendState(m_State.render, static_cast<const DeviceBlendStateGL*>(state),
                              IsActiveRenderTargetWithColorGL(), GetGraphicsCaps());
}

void GfxDeviceGL::SetDepthState(const DeviceDepthState* state)
{
    legacyGL::ApplyDepthState(m_State.render, static_cast<const DeviceDepthStateGL*>(state));
}

void GfxDeviceGL::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    legacyGL::ApplyStencilState(m_State.render, static_cast<const DeviceStencilStateGL*>(state), stencilRef);
}

// Collects the device-wide settings that are combined with a raster state. They are read anew on
// each SetRasterState, so changing one of them has no effect until a raster state is applied
// again.
RasterOverridesGL GfxDeviceGL::RasterOverrides() const
{
    RasterOverridesGL overrides;
    overrides.globalDepthBias = m_GlobalDepthBias;
    overrides.globalSlopeDepthBias = m_GlobalSlopeDepthBias;
    overrides.forcedCullMode = (int32_t)m_ForceCullMode;
    return overrides;
}

void GfxDeviceGL::SetRasterState(const DeviceRasterState* state)
{
    legacyGL::ApplyRasterState(m_State.render, state, RasterOverrides());
}

void GfxDeviceGL::SetForceCullMode(CullMode mode)
{
    if (m_ForceCullMode == mode)
        return;
    m_ForceCullMode = mode;
    // Reapplies the current state so that the new mode takes effect now. m_ForceCullMode must
    // already hold the new value, because RasterOverrides reads it during this call.
    SetRasterState(m_State.render.currentRaster);
}

void GfxDeviceGL::SetSRGBWrite(bool enable) { legacyGL::SetSRGBWrite(m_State.render, enable, GetGraphicsCaps()); }
bool GfxDeviceGL::GetSRGBWrite() { return legacyGL::GetSRGBWrite(m_State.render, GetGraphicsCaps()); }
void GfxDeviceGL::SetWireframe(bool wire) { legacyGL::SetWireframe(m_State.render, wire); }
bool GfxDeviceGL::GetWireframe() const { return m_State.render.wireframe; }

void GfxDeviceGL::Clear(unsigned clearFlags, const ColorRGBAf& color, float depth, unsigned stencil)
{
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    legacyGL::ClearBuffers(m_State.render, clearFlags, rgba, depth, (int)stencil, IsActiveRenderTargetWithColorGL());
}

// Transforms

void GfxDeviceGL::SetWorldMatrix(const Matrix4x4f& matrix) { legacyGL::SetWorldMatrix(m_State.transforms, matrix); }

void GfxDeviceGL::SetViewMatrix(const Matrix4x4f& matrix)
{
    legacyGL::SetViewMatrix(m_State.transforms, matrix);
    m_BuiltinParamValues.SetMatrixParam(kViewSlotDeviceGL, matrix);
    // Read from the transforms after legacyGL::SetViewMatrix has worked on them, so this line must
    // stay below that call.
    m_BuiltinParamValues.SetMatrixParam(kViewProjectionSlotDeviceGL, m_State.transforms.viewProjection);
}

void GfxDeviceGL::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    legacyGL::SetProjectionMatrix(m_State.transforms, matrix);
    m_BuiltinParamValues.SetMatrixParam(kProjectionSlotDeviceGL, matrix);
}

const Matrix4x4f& GfxDeviceGL::GetWorldMatrix() const { return m_State.transforms.world; }
const Matrix4x4f& GfxDeviceGL::GetViewMatrix() const { return m_State.transforms.view; }
const Matrix4x4f& GfxDeviceGL::GetProjectionMatrix() const { return m_State.transforms.projection; }
// Returns the same matrix as GetProjectionMatrix; this device keeps no separately converted
// projection.
const Matrix4x4f& GfxDeviceGL::GetDeviceProjectionMatrix() const { return m_State.transforms.projection; }

// The result lives in a function static, so the reference is overwritten by the next call. A
// caller that needs the matrix for longer, or needs two of them, must copy it.
const Matrix4x4f& GfxDeviceGL::GetWorldViewMatrix() const
{
    static Matrix4x4f s_WorldView;
    s_WorldView = legacyGL::GetWorldViewMatrix();
    return s_WorldView;
}

// Viewport and scissor

void GfxDeviceGL::SetViewport(const RectT<int>& rect) { legacyGL::SetViewport(m_State.render, rect); }
// Answers from the cached state without asking GL, so it reflects viewports that were set through
// the device.
RectT<int> GfxDeviceGL::GetViewport() const { return m_State.render.viewport; }
void GfxDeviceGL::SetScissorRect(const RectT<int>& rect) { legacyGL::SetScissorRect(m_State.render, rect); }
void GfxDeviceGL::DisableScissor() { legacyGL::DisableScissor(m_State.render); }
bool GfxDeviceGL::IsScissorEnabled() const { return legacyGL::IsScissorEnabled(m_State.render); }
RectT<int> GfxDeviceGL::GetScissorRect() const { return m_State.render.scissorRect; }

// Shaders: a GLSL program holds both stages, so only the vertex-stage entries are used.

void GfxDeviceGL::SetShadersThreadable(GpuProgram** programs, const GpuProgramParameters** params,
                                       const uint8_t* const* paramsBuffer)
{
    GlslGpuProgram* program = static_cast<GlslGpuProgram*>(programs[kShaderVertex]);
    const GpuProgramParameters* parameters = params[kShaderVertex];
    if (program != nullptr && parameters != nullptr)
    {
        m_State.activeProgram = program;
        m_State.activeParameters = parameters;
        if (program->GetGLProgram() != m_State.currentProgram)
        {
            glUseProgramObjectARB(program->GetGLProgram());
            m_State.currentProgram = program->GetGLProgram();
        }
        program->ApplyGpuProgram(*parameters, paramsBuffer != nullptr ? paramsBuffer[kShaderVertex] : nullptr);
        // Keeps a pointer into the parameters object, which therefore has to stay alive until
        // other shaders are set. BeforeDrawCall reads through it.
        m_BuiltinParamIndices[kShaderVertex] = &parameters->GetBuiltinParams();
        return;
    }
    m_State.activeProgram = nullptr;
    m_State.activeParameters = nullptr;
    if (m_State.currentProgram != 0)
    {
        glUseProgramObjectARB(0);
        m_State.currentProgram = 0;
    }
    // BeforeDrawCall dereferences this pointer without a test, so unbinding points it at an empty
    // table instead of null.
    m_BuiltinParamIndices[kShaderVertex] = &m_NullParamIndices;
}

// Applies property overrides to the program set last by SetShadersThreadable, and does nothing
// when there is none. It issues no bind itself and relies on that program still being current.
void GfxDeviceGL::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    if (m_State.activeProgram == nullptr || m_State.activeParameters == nullptr)
        return;
    // The scratch array is reused between calls, so it is cleared before the new values are
    // written.
    dynamic_array<uint8_t>& values = GetParamValuesScratch();
    values.clear();
    m_State.activeParameters->PrepareOverridingValues(properties, values);
    m_State.activeProgram->ApplyGpuProgram(*m_State.activeParameters, values.data());
}

void GfxDeviceGL::SetShadersMainThread(Lumora::SubProgram** programs, const ShaderPropertySheet* localProperties,
                                       const ShaderPropertySheet* globalProperties)
{
    GfxThreadableDevice::SetShadersMainThread(programs, localProperties, globalProperties);
}

// One GLSL program serves both the vertex and fragment stages, so both get the same answer. The
// geometry, hull and domain stages are reported as inactive.
bool GfxDeviceGL::IsShaderActive(ShaderType shaderType) const
{
    if (shaderType == kShaderGeometry || shaderType == kShaderHull || shaderType == kShaderDomain)
        return false;
    return m_State.activeProgram != nullptr;
}

// For code that changes the GL program without going through the device. It changes the cache and
// not GL; with currentProgram at ~0u the next SetShadersThreadable binds again.
void InvalidateActiveShaderStateGL()
{
    DeviceStateGL& state = GetDeviceStateGL();
    state.activeProgram = nullptr;
    state.activeParameters = nullptr;
    state.currentProgram = ~0u;
}

void GfxDeviceGL::DestroySubProgram(Lumora::SubProgram* subProgram)
{
    if (subProgram == nullptr)
        return;
    const GlslGpuProgram* program = static_cast<const GlslGpuProgram*>(subProgram->GetGpuProgram());
    // Compares GL names rather than pointers, and has to do so before the delete, while the
    // program can still be asked for its name. Name 0 is left out because it means no program.
    if (program != nullptr && program->GetGLProgram() != 0 && program->GetGLProgram() == m_State.currentProgram)
    {
        m_State.activeProgram = nullptr;
        m_State.activeParameters = nullptr;
        m_State.currentProgram = ~0u;
    }
    delete subProgram;
}

void GfxDeviceGL::DestroyGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    // Clears the pointers before the object goes, since BeforeDrawCall and
    // SetShaderPropertiesCopied would otherwise follow them into freed memory.
    if (program == m_State.activeProgram)
    {
        m_State.activeProgram = nullptr;
        m_State.activeParameters = nullptr;
    }
    ORVEL_DELETE(program, kMemGfxDevice);
}

// Unbinds the shaders and both buffer bindings. The null arrays send SetShadersThreadable down its
// unbind path.
void GfxDeviceGL::UnbindObjects()
{
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* params[kShaderTypeCount] = {};
    const uint8_t* buffers[kShaderTypeCount] = {};
    SetShadersThreadable(programs, params, buffers);
    VertexInputStateGL& input = m_State.vertexInput;
    // With the cached names at ~0u, binding 0 differs from the cache and cannot pass for a repeat.
    // They return to ~0u afterwards, so the next bind of any buffer also counts as a change.
    input.arrayBuffer = input.elementArrayBuffer = ~0u;
    legacyGL::BindArrayBuffer(input, 0);
    legacyGL::BindElementArrayBuffer(input, 0);
    input.arrayBuffer = input.elementArrayBuffer = ~0u;
}

// Buffers

GfxBuffer* GfxDeviceGL::CreateIndexBuffer()
{
    GLBuffer* buffer = ORVEL_NEW_ALIGNED(GLBuffer, kMemGfxDevice, 16)(*this, kGfxBufferTargetIndex);
    // Registers the buffer with the base device; DeleteBuffer makes the matching OnDeleteBuffer
    // call before it frees the object.
    OnCreateBuffer(buffer);
    return buffer;
}

GfxBuffer* GfxDeviceGL::CreateVertexBuffer()
{
    GLBuffer* buffer = ORVEL_NEW_ALIGNED(GLBuffer, kMemGfxDevice, 16)(*this, kGfxBufferTargetVertex);
    OnCreateBuffer(buffer);
    return buffer;
}

void GfxDeviceGL::UpdateBuffer(GfxBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data,
                               unsigned)
{
    if (buffer != nullptr)
        static_cast<GLBuffer*>(buffer)->UpdateBuffer((int)mode, label, size, data);
}

// Maps a range for writing and must be paired with EndBufferWrite, which unmaps it. A null buffer
// gives a null pointer, so callers have to test the result.
void* GfxDeviceGL::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    return buffer != nullptr ? static_cast<GLBuffer*>(buffer)->Map(offset, size) : nullptr;
}

void GfxDeviceGL::EndBufferWrite(GfxBuffer* buffer, size_t)
{
    if (buffer != nullptr)
        static_cast<GLBuffer*>(buffer)->Unmap();
}

void GfxDeviceGL::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    GLBuffer* gl = static_cast<GLBuffer*>(buffer);
    if (gl->GetTarget() == kGfxBufferTargetIndex)
    {
        // GL resets a binding to 0 when the bound buffer is deleted in the current context, so the
        // cached name follows. Otherwise a later buffer that is given the same name would look as
        // if it were already bound.
        VertexInputStateGL& input = m_State.vertexInput;
        if (input.elementArrayBuffer == gl->GetGLName())
            input.elementArrayBuffer = 0;
        else if (input.arrayBuffer == gl->GetGLName())
            input.arrayBuffer = 0;
    }
    OnDeleteBuffer(buffer);
    ORVEL_DELETE(gl, kMemGfxDevice);
}

VertexDeclaration* GfxDeviceGL::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    return m_VertexDeclarations.GetVertexDecl(channels);
}

// Outside a frame, forgets which index buffer is bound so that the next bind does not match the
// cache. Between BeginFrame and EndFrame the cached name is kept.
void GfxDeviceGL::ExecWorkaroundBufferBindingTracking()
{
    if (!m_InsideFrame)
        m_State.vertexInput.elementArrayBuffer = ~0u;
}

void ExecWorkaroundBufferBindingTracking()
{
    static_cast<GfxDeviceGL&>(GetRealGfxDevice()).ExecWorkaroundBufferBindingTracking();
}

// Draws

void GfxDeviceGL::BeforeDrawCall()
{
    const BuiltinShaderParamIndices& indices = *m_BuiltinParamIndices[kShaderVertex];
    const int object2World = indices.mat[kObject2WorldSlotDeviceGL].gpuIndex;
    const int world2Object = indices.mat[kWorld2ObjectSlotDeviceGL].gpuIndex;
    UniformCacheGL* cache =
        m_State.activeProgram != nullptr ? static_cast<GlslGpuProgram*>(m_State.activeProgram)->GetUniformCache() : nullptr;
    if (object2World >= 0)
        GLSetShaderMatrixConstant(object2World, m_State.transforms.world, cache);
    if (world2Object >= 0)
    {
        Matrix4x4f inverse;
        InvertMatrix4x4_General3D(m_State.transforms.world.GetPtr(), inverse.GetPtr());
        GLSetShaderMatrixConstant(world2Object, inverse, cache);
    }
}

// Binds the vertex input once, uploads the per-draw matrices, then issues one GL draw per range.
// With an index buffer the ranges use firstIndexByte and indexCount; without one they use
// firstVertex and vertexCount.
void GfxDeviceGL::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                              const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                              const ChannelAssigns& channels)
{
    static const VertexChannelsInfo s_NoChannels = {};
    const VertexChannelsInfo& layout =
        declaration != nullptr ? static_cast<VertexDeclarationGL*>(declaration)->channels : s_NoChannels;
    // The attributes are set up once with the base vertex of the first range, so ranges passed
    // together have to share it. With no ranges the base is 0.
    legacyGL::BindDefaultVertexArray(m_State.vertexInput, channels, layout, streams,
                                     rangeCount > 0 ? ranges[0].baseVertex : 0, streamCount);
    BeforeDrawCall();
    const GLBuffer* indices = static_cast<const GLBuffer*>(indexBuffer);
    if (indices != nullptr)
    {
        // An index buffer without storage has nothing to read, so the call ends here, before any
        // draw or statistics.
        if (!indices->HasStorage())
            return;
        legacyGL::BindElementArrayBuffer(m_State.vertexInput, indices->GetGLName());
        // GL takes the last glDrawElements argument as a byte offset when an element buffer is
        // bound and as a memory address when none is, so the same sum covers both. Indices are 16
        // bits wide: a firstIndexByte of 12 starts at index 6.
        const uintptr_t base = (uintptr_t)indices->GetSystemMemory();
        for (int i = 0; i < rangeCount; ++i)
            glDrawElements(legacyGL::PrimitiveTypeGL(ranges[i].topology), (GLsizei)ranges[i].indexCount, GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(base + ranges[i].firstIndexByte));
    }
    else
    {
        for (int i = 0; i < rangeCount; ++i)
            glDrawArrays(legacyGL::PrimitiveTypeGL(ranges[i].topology), (GLint)ranges[i].firstVertex,
                         (GLsizei)ranges[i].vertexCount);
    }
    // Statistics are gathered only inside a statistics frame; the draws above have been issued
    // either way.
    if (!m_Stats.IsInsideFrame())
        return;
    GfxDeviceStats::DrawStats& stats = m_Stats.GetWritableDrawStats();
    for (int i = 0; i < rangeCount; ++i)
    {
        const int n = (int)(indexBuffer != nullptr ? ranges[i].indexCount : ranges[i].vertexCount);
        const uint32_t primitives = (uint32_t)PrimitiveCountGL(ranges[i].topology, n);
        stats.leading[0] += 1;
        stats.leading[1] += primitives;
        stats.leading[2] += primitives;
        stats.leading[3] += ranges[i].vertexCount;
    }
    // Counts the whole call once, whereas leading[0] goes up once per range: three ranges add 3
    // there and 1 here.
    if (rangeCount > 0)
        stats.leading[4] += 1;
}

DynamicVBO* GfxDeviceGL::CreateDynamicVBO()
{
    return ORVEL_NEW(GenericDynamicVBO, kMemGfxDevice)(*this, 4, 0, 0);
}

// Frame and presentation

void GfxDeviceGL::BeginFrame() { m_InsideFrame = true; }
void GfxDeviceGL::EndFrame() { m_InsideFrame = false; }
bool GfxDeviceGL::IsValidState() { return true; }
GfxPresentMode GfxDeviceGL::GetPresentMode() { return (GfxPresentMode)0; }
void GfxDeviceGL::PresentFrame()
{
    // The display hook presents first, then the main context presents its own frame.
    if (gGfxDisplayGLHooks.present != nullptr)
        gGfxDisplayGLHooks.present(m_State.displays);
    PresentContextGL(GetMainGraphicsContext());
}
void GfxDeviceGL::FinishRendering() { glFinish(); }
// Eye 0 selects the left back buffer and any other value the right one.
void GfxDeviceGL::SetStereoTarget(StereoscopicEye eye) { glDrawBuffer(eye == 0 ? GL_BACK_LEFT : GL_BACK_RIGHT); }

void GfxDeviceGL::SetActiveContext(void* context)
{
    // The flags 7 are 1 + 2 + 4: keep the device state, keep shaders and buffers bound, and do not
    // flush the previous context. The pointer must be a GraphicsContextGL record, as the cast is
    // unchecked.
    ActivateGraphicsContextGL(static_cast<GraphicsContextGL*>(context), 7);
}

// Returns false when no display hook is installed, just as when the hook itself refuses.
bool GfxDeviceGL::ActivateDisplay(unsigned display, int, int, int)
{
    return gGfxDisplayGLHooks.activate != nullptr && gGfxDisplayGLHooks.activate(m_State.displays, (int)display);
}

bool GfxDeviceGL::SetDisplayTarget(unsigned display)
{
    return gGfxDisplayGLHooks.setup != nullptr && gGfxDisplayGLHooks.setup(m_State.displays, *this, (int)display);
}

RenderTextureFormat GfxDeviceGL::GetDefaultRTFormat() const { return (RenderTextureFormat)0; }
RenderTextureFormat GfxDeviceGL::GetDefaultHDRRTFormat() const { return (RenderTextureFormat)2; }
void GfxDeviceGL::DiscardContents(RenderSurfaceHandle&) {}
void GfxDeviceGL::SetSurfaceFlags(RenderSurfaceHandle, unsigned, unsigned) {}

// Gives the free functions access to the cached state. The cast is unchecked, so it may be called
// only while the real device exists and is a GfxDeviceGL.
DeviceStateGL& GetDeviceStateGL()
{
    return static_cast<GfxDeviceGL&>(GetRealGfxDevice()).GetState();
}

// Returns null when no master context can be made, before any GL call is issued here. On success
// the master also serves as the main context, and the caller owns the returned device.
GfxDevice* CreateGLGfxDevice()
{
    // Has to come before GetMasterGraphicsContext, which makes a missing master at the requested
    // level.
    g_RequestedGLLevel = kGfxLevelLegacy;
    GraphicsContextHandle master = GetMasterGraphicsContext();
    if (master == nullptr)
        return nullptr;
    SetMainGraphicsContext(master);
    ActivateGraphicsContext(master, true, 0);
    // GLEW's result is not checked: on surfaceless contexts it reports a missing
    // display after it has loaded the entry points.
    LoadGLEntryPointsGL();
    // Needs the loaded entry points, and must come before the constructor, whose InvalidateState
    // reads the caps to decide on seamless cubemaps.
    GetGraphicsCaps().InitGL();
    initDebugOutputGL();
    return ORVEL_NEW_ALIGNED(GfxDeviceGL, kMemGfxDevice, 16)();
}
