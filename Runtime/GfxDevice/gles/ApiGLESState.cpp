/*
 * Puts the current GL context into a known state and then keeps redundant state calls away from
 * the driver. Invalidate sends a set of defaults to GL and resets the records to match them, or to
 * values that force the next call through. After that, the bind, enable and set methods compare
 * their argument with a record, return on a match, and otherwise update the record and call GL.
 * The records describe one context, so a context switch, or a state change made in GL past these
 * methods, leaves them stale until Invalidate runs again.
 */
#include <cstring>
#include <string>

#include "Runtime/Core/Logging/DebugUtilities.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles/ApiGLES.h"
#include "Runtime/GfxDevice/gles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/TextureFormats/TextureFormat.h"

// The binding cache: a bind reaches GL only when the record differs, or while
// the cache is not valid (before the first Invalidate).

namespace
{
const GraphicsCapsGLES& Caps() { return GetGraphicsCaps().gles; }
bool IsCore(int level) { return level >= kGfxLevelCore32 && level <= kGfxLevelCore45; }
}

// Packs kind, component count and type into one byte by OR, so EnableVertexArrayAttrib can detect
// a changed layout with a single compare. The three bitfields must not overlap and must fit in
// eight bits, or two different layouts would look equal.
ApiGLES::VertexArray::VertexArray(ApiGLES&, uint32_t buffer_, int size, int format_, uint32_t stride_, const void* pointer_, int kind)
    : pointer((uint64_t)(uintptr_t)pointer_), stride(stride_), buffer(buffer_),
      format((uint8_t)(TranslateGLES::VertexArrayKindBitfield(kind) | TranslateGLES::VertexArraySizeBitfield(size) | TranslateGLES::VertexArrayTypeBitfield(format_)))
{
}

uint32_t ApiGLES::BufferTargetFor(gl::BufferTarget target) const
{
    return translate->GetBufferTarget(target);
}

// Brings GL and the records back in step, whatever the context held before. While m_CacheValid is
// false, Enable, Disable and BindVertexArray skip their early return, so their calls here reach GL
// even if the record already agrees. The parameter is ignored; the context current on the calling
// thread is the one reset.
void ApiGLES::Invalidate(const GraphicsContextGL*)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCapsGLES& g = caps.gles;
    m_Context = gl::GetCurrentContext();
    m_Thread = Thread::GetCurrentThreadID();
    m_CacheValid = false;
    m_EnabledCaps = 0;
    // BindStencilState compares addresses and does not look at m_CacheValid. A null record cannot
    // match a non-null state, so the next one is sent in full.
    m_StencilState = nullptr;

    Disable(gl::kDepthTest);
    Disable(gl::kBlend);
    Disable(gl::kStencilTest);
    Disable(gl::kPolygonOffsetFill);
    Disable(gl::kScissorTest);
    if (g.hasSRGBWriteControl)
        Disable(gl::kFramebufferSRGB);
    Enable(gl::kDither);
    if (IsCore(g.level) && caps.hasMultiSample)
        Enable(gl::kMultisample);
    if (g.hasSeamlessCubemap)
        Enable(gl::kTextureCubeMapSeamless);

    glDepthFunc(GL_NEVER);
    glDepthMask(GL_FALSE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    for (GLenum face : {GL_FRONT, GL_BACK})
    {
        glStencilFuncSeparate(face, GL_ALWAYS, 0, 0xFF);
        glStencilOpSeparate(face, GL_KEEP, GL_KEEP, GL_KEEP);
    }
    glStencilMask(0xFF);

    m_CullMode = 2;
    glCullFace(GL_BACK);
    Enable(gl::kCullFace);
    glFrontFace(GL_CW);

    if (g.isDesktopLevel)
    {
        m_Wireframe = false;
        Disable(gl::kPolygonOffsetLine);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }

    const int units = caps.maxTexImageUnits < kMaxTextureUnits ? caps.maxTexImageUnits : kMaxTextureUnits;
    for (int i = 0; i < kMaxTextureUnits; ++i)
        m_Sampler[i] = kInvalidValue;
    if (g.hasSamplerObjects)
        for (int i = 0; i < units; ++i)
        {
            m_Sampler[i] = 0;
            glBindSampler(i, 0);
        }

    // These records stay invalid although GL gets 0 bound below, so the first cached bind of a
    // target goes through even when it asks for 0.
    for (uint32_t& b : m_Buffer)
        b = kInvalidValue;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (g.hasQueryBufferObject)
        glBindBuffer(GL_QUERY_BUFFER, 0);
    if (g.hasIndirectParameters)
        glBindBuffer(GL_PARAMETER_BUFFER_ARB_, 0);
    if (g.hasDrawIndirect)
        glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
    if (g.hasCopyBuffer)
    {
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    }

    // The constant is the same bound that BindUniformBuffer applies, and the device limit keeps GL
    // from rejecting the slot: with 84 bindings reported, slots 0 to 63 are reset. The transform
    // feedback, storage and atomic counter loops follow the same pattern with 4, 24 and 8.
    if (g.hasUniformBuffer)
        for (int i = 0; i < g.maxUniformBufferBindings && i < 64; ++i)
        {
            m_UniformBuffer[i] = kInvalidValue;
            glBindBufferBase(GL_UNIFORM_BUFFER, i, 0);
        }
    m_PatchVertices = (int)kInvalidValue;
    if (caps.hasGPUSkinning)
        for (int i = 0; i < g.maxTransformFeedbackBuffers && i < 4; ++i)
        {
            m_TransformFeedbackBuffer[i] = kInvalidValue;
            glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, i, 0);
        }
    if (caps.hasComputeShaders)
    {
        for (int i = 0; i < g.maxShaderStorageBufferBindings && i < 24; ++i)
        {
            m_ShaderStorageBuffer[i] = kInvalidValue;
            glBindBufferBase(GL_SHADER_STORAGE_BUFFER, i, 0);
        }
        for (int i = 0; i < g.maxAtomicCounterBufferBindings && i < 8; ++i)
        {
            m_AtomicCounterBuffer[i] = kInvalidValue;
            glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, i, 0);
        }
        glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, 0);
    }

    m_Program = 0;
    m_ProgramHasTessellation = false;
    glUseProgram(0);

    m_ActiveTextureUnit = kInvalidValue;
    // Counting down makes unit 0 the last one touched, so it is the active unit when the reset
    // ends.
    for (int unit = units - 1; unit >= 0; --unit)
    {
        m_Texture[unit] = 0;
        glActiveTexture(GL_TEXTURE0 + unit);
        m_ActiveTextureUnit = unit;
        glBindTexture(GL_TEXTURE_2D, 0);
        m_TextureDimension[unit] = kTexDim2D;
    }

    // Row length is not part of core OpenGL ES 2, where setting it could raise a GL error, so the
    // call is limited to core and ES 3 levels.
    if (IsCore(g.level) || (g.level >= kGfxLevelES3 && g.level <= kGfxLevelES31AEP))
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Alignment 1 means rows without padding. Under GL's default of 4, a row of three RGB8 pixels,
    // 9 bytes, would be taken as 12 and the following rows would be read from the wrong place.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // BindFramebuffer has no m_CacheValid test, so the record must first hold something other than
    // 0 for this bind to go out.
    m_Framebuffer[gl::kDrawFramebuffer] = kInvalidValue;
    BindFramebuffer(gl::kDrawFramebuffer, 0);
    m_Framebuffer[gl::kReadFramebuffer] = kInvalidValue;
    const GLenum readTarget = translate->FramebufferTarget(gl::kReadFramebuffer);
    m_Framebuffer[gl::kReadFramebuffer] = 0;
    if (readTarget == GL_FRAMEBUFFER)
        m_Framebuffer[gl::kDrawFramebuffer] = 0;
    glBindFramebuffer(readTarget, 0);

    m_DefaultVertexArray = 0;
    if (g.hasVertexArrayObject)
    {
        m_VertexArray = kInvalidValue;
        BindVertexArray(m_DefaultVertexArray);
    }

    for (int i = 0; i < g.maxAttributes; ++i)
        glDisableVertexAttribArray(i);
    m_EnabledAttributes = 0;
    for (VertexArray& a : m_Attribute)
        a = VertexArray();

    // From here on matching calls are dropped. Setting this any earlier would let Enable and
    // Disable skip calls while the real GL state is still unknown.
    m_CacheValid = true;
}

void ApiGLES::BindProgram(uint32_t program, bool hasTessellation)
{
    if (m_CacheValid && m_Program == program)
        return;
    m_Program = program;
    m_ProgramHasTessellation = hasTessellation;
    glUseProgram(program);
}

// Keeps one record for the draw side and one for the read side. If the target translates to plain
// GL_FRAMEBUFFER, GL binds both sides at once and both records change: binding 5 for reading then
// makes the draw record 5 too, so a later draw bind of 0 is not mistaken for a repeat.
void ApiGLES::BindFramebuffer(gl::FramebufferTarget target, uint32_t framebuffer)
{
    if (m_Framebuffer[target] == framebuffer)
        return;
    const GLenum glTarget = translate->FramebufferTarget(target);
    if (glTarget == GL_FRAMEBUFFER)
        m_Framebuffer[0] = m_Framebuffer[1] = framebuffer;
    else
        m_Framebuffer[target] = framebuffer;
    glBindFramebuffer(glTarget, framebuffer);
}

void ApiGLES::Enable(gl::EnabledCap cap)
{
    const uint64_t bit = 1ull << cap;
    if (m_CacheValid && (m_EnabledCaps & bit) != 0)
        return;
    m_EnabledCaps |= bit;
    glEnable(TranslateGLES::Enable(cap));
}

void ApiGLES::Disable(gl::EnabledCap cap)
{
    const uint64_t bit = 1ull << cap;
    if (m_CacheValid && (m_EnabledCaps & bit) == 0)
        return;
    m_EnabledCaps &= ~bit;
    glDisable(TranslateGLES::Enable(cap));
}

int ApiGLES::QueryCap(uint32_t pname) const
{
    // GL writes nothing when it rejects the name, so this zero is what the caller gets in that
    // case.
    GLint value = 0;
    glGetIntegerv(pname, &value);
    return value;
}

void ApiGLES::ActiveTextureUnit(uint32_t unit)
{
    if (m_CacheValid && m_ActiveTextureUnit == unit)
        return;
    glActiveTexture(GL_TEXTURE0 + unit);
    m_ActiveTextureUnit = unit;
}

void ApiGLES::BindTexture(uint32_t unit, uint32_t texture, TextureDimension dimension)
{
    if (!(m_CacheValid && m_ActiveTextureUnit == unit))
    {
        glActiveTexture(GL_TEXTURE0 + unit);
        m_ActiveTextureUnit = unit;
    }
    if (m_CacheValid && m_Texture[unit] == texture)
        return;
    glBindTexture(translate->GetTextureTarget(dimension), texture);
    m_Texture[unit] = texture;
    m_TextureDimension[unit] = dimension;
}

// Binds on whichever unit is active, without switching. An active-unit record outside the table
// falls back to slot 0, so that m_Texture is not indexed out of bounds.
void ApiGLES::BindTexture(uint32_t texture, TextureDimension dimension)
{
    const uint32_t unit = m_ActiveTextureUnit < kMaxTextureUnits ? m_ActiveTextureUnit : 0;
    if (m_CacheValid && m_Texture[unit] == texture)
        return;
    glBindTexture(translate->GetTextureTarget(dimension), texture);
    m_Texture[unit] = texture;
    m_TextureDimension[unit] = dimension;
}

void ApiGLES::BindSampler(uint32_t unit, uint32_t sampler)
{
    if (m_CacheValid && m_Sampler[unit] == sampler)
        return;
    m_Sampler[unit] = sampler;
    glBindSampler(unit, sampler);
}

void ApiGLES::BindElementArrayBuffer(uint32_t buffer)
{
    if (m_CacheValid && m_Buffer[gl::kElementArrayBuffer] == buffer)
        return;
    m_Buffer[gl::kElementArrayBuffer] = buffer;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    MarkDeviceTransformsDirty();
}

void ApiGLES::MarkDeviceTransformsDirty()
{
    // The device uploads the world, view and projection matrices again
    // before its next draw.
    if (g_DeviceStateGLES != nullptr)
        g_DeviceStateGLES->transformDirty |=
            DeviceStateGLES::kDirtyWorld | DeviceStateGLES::kDirtyView | DeviceStateGLES::kDirtyProjection;
}

void ApiGLES::BindArrayBuffer(uint32_t buffer)
{
    if (m_CacheValid && m_Buffer[gl::kArrayBuffer] == buffer)
        return;
    m_Buffer[gl::kArrayBuffer] = buffer;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
}

void ApiGLES::BindReadBuffer(uint32_t buffer)
{
    if (m_CacheValid && m_Buffer[gl::kCopyReadBuffer] == buffer)
        return;
    m_Buffer[gl::kCopyReadBuffer] = buffer;
    glBindBuffer(GL_COPY_READ_BUFFER, buffer);
}

void ApiGLES::BindDrawIndirectBuffer(uint32_t buffer)
{
    if (m_CacheValid && m_Buffer[gl::kDrawIndirectBuffer] == buffer)
        return;
    m_Buffer[gl::kDrawIndirectBuffer] = buffer;
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, buffer);
}

// Off the Mali path, the target asked for is replaced by one common target from the caps. Bind and
// unbind both map through here, so they touch the same slot.
gl::BufferTarget ApiGLES::MemoryTarget(gl::BufferTarget target) const
{
    return Caps().isMaliBufferPath ? target : (gl::BufferTarget)Caps().memoryBufferTarget;
}

void ApiGLES::BindMemoryBuffer(uint32_t buffer, gl::BufferTarget target)
{
    target = MemoryTarget(target);
    if ((unsigned)target >= 10)
        return;
    if (m_CacheValid && m_Buffer[target] == buffer)
        return;
    m_Buffer[target] = buffer;
    glBindBuffer(BufferTargetFor(target), buffer);
}

void ApiGLES::UnbindMemoryBuffer(gl::BufferTarget target)
{
    target = MemoryTarget(target);
    if ((unsigned)target >= 10)
        return;
    m_Buffer[target] = 0;
    glBindBuffer(BufferTargetFor(target), 0);
}

// Generates an indexed bind method. An index at or past count is dropped without a record or a GL
// call, so count has to stay within the length of the record array.
#define GLES_INDEXED_BIND(Function, record, glTarget, count)                 \
    void ApiGLES::Function(uint32_t index, uint32_t buffer)                  \
    {                                                                        \
        if (index >= count || (m_CacheValid && record[index] == buffer))     \
            return;                                                          \
        record[index] = buffer;                                              \
        glBindBufferBase(glTarget, index, buffer);                           \
    }
GLES_INDEXED_BIND(BindUniformBuffer, m_UniformBuffer, GL_UNIFORM_BUFFER, 64u)
GLES_INDEXED_BIND(BindTransformFeedbackBuffer, m_TransformFeedbackBuffer, GL_TRANSFORM_FEEDBACK_BUFFER, 4u)
GLES_INDEXED_BIND(BindShaderStorageBuffer, m_ShaderStorageBuffer, GL_SHADER_STORAGE_BUFFER, 24u)
GLES_INDEXED_BIND(BindAtomicCounterBuffer, m_AtomicCounterBuffer, GL_ATOMIC_COUNTER_BUFFER, 8u)
#undef GLES_INDEXED_BIND

void ApiGLES::BindVertexArray(uint32_t vao)
{
    if (m_CacheValid && m_VertexArray == vao)
        return;
    m_VertexArray = vao;
    glBindVertexArray(vao);
}

uint32_t ApiGLES::CreateVertexArray()
{
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    return vao;
}

void ApiGLES::DeleteVertexArray(uint32_t& vao)
{
    glDeleteVertexArrays(1, &vao);
    vao = 0;
}

// GL creates the object on its first bind, so a name fresh from CreateVertexArray gives false
// until BindVertexArray has been called with it.
bool ApiGLES::IsVertexArray(uint32_t vao)
{
    return glIsVertexArray(vao) != GL_FALSE;
}

// Works in two steps with separate records, first the enable bit, then the layout. An attribute
// that is disabled and enabled again with the same layout only costs glEnableVertexAttribArray,
// because DisableVertexArrayAttrib leaves m_Attribute alone.
void ApiGLES::EnableVertexArrayAttrib(uint32_t index, uint32_t buffer, gl::VertexArrayAttribKind kind, int size, int format, uint32_t stride, const void* pointer)
{
    if (index >= kMaxAttributes)
        return;
    if (!(m_CacheValid && (m_EnabledAttributes & (1u << index)) != 0))
    {
        glEnableVertexAttribArray(index);
        m_EnabledAttributes |= 1u << index;
    }
    const VertexArray wanted(*this, buffer, size, format, stride, pointer, kind);
    const VertexArray& current = m_Attribute[index];
    if (m_CacheValid && current.pointer == wanted.pointer && current.stride == wanted.stride && current.buffer == wanted.buffer && current.format == wanted.format)
        return;
    m_Attribute[index] = wanted;
    const GLenum type = translate->VertexType(format);
    // The pointer calls take their buffer from the current GL_ARRAY_BUFFER binding, so this has to
    // come before them.
    BindArrayBuffer(buffer);
    switch (kind)
    {
        // Both kinds reach the shader as floats. For an unsigned byte of 255, the normalized kind
        // gives 1.0 and the plain one 255.0.
        case gl::kVertexArrayAttribFloat:
        case gl::kVertexArrayAttribNormalized:
            glVertexAttribPointer(index, size, type, kind == gl::kVertexArrayAttribNormalized, stride, pointer);
            break;
        case gl::kVertexArrayAttribInteger:
            glVertexAttribIPointer(index, size, type, stride, pointer);
            break;
        case gl::kVertexArrayAttribThird:
            // No entry point is loaded for the third kind; never call through a null slot.
            if (glVertexAttribThirdPointer != nullptr)
                glVertexAttribThirdPointer(index, size, type, stride, pointer);
            break;
        default:
            break;
    }
}

void ApiGLES::DisableVertexArrayAttrib(uint32_t index)
{
    // Testing the index first keeps the shift below 32, since a larger shift of a 32-bit value is
    // undefined.
    if (index >= 32 || (m_CacheValid && (m_EnabledAttributes & (1u << index)) == 0))
        return;
    m_EnabledAttributes &= ~(1u << index);
    glDisableVertexAttribArray(index);
}

void ApiGLES::SetPatchVertices(int count)
{
    if (m_CacheValid && m_PatchVertices == count)
        return;
    m_PatchVertices = count;
    glPatchParameteri(GL_PATCH_VERTICES, count);
}

// Takes 0 for no culling, 1 for front and 2 for back. Going from 2 to 0 only disables the cap;
// returning to 2 sends glCullFace again and enables it. Other values are recorded but send
// nothing.
void ApiGLES::SetCullMode(int mode)
{
    if (m_CacheValid && m_CullMode == mode)
        return;
    m_CullMode = mode;
    if (mode == 1 || mode == 2)
    {
        glCullFace(mode == 1 ? GL_FRONT : GL_BACK);
        Enable(gl::kCullFace);
    }
    else if (mode == 0)
        Disable(gl::kCullFace);
}

void ApiGLES::SetPolygonMode(bool wireframe)
{
    if (!Caps().isDesktopLevel || (m_CacheValid && m_Wireframe == wireframe))
        return;
    m_Wireframe = wireframe;
    if (wireframe)
    {
        Enable(gl::kPolygonOffsetLine);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    }
    else
    {
        Disable(gl::kPolygonOffsetLine);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
}

// Resends the whole state when either the address or the reference value differs. States are
// matched by address, so one that is edited in place and bound again with the same reference is
// not sent.
void ApiGLES::BindStencilState(const GfxStencilState* state, int ref)
{
    if (state == nullptr || (m_StencilState == state && m_StencilRef == ref))
        return;
    m_StencilState = state;
    m_StencilRef = ref;
    if (state->stencilEnable)
        Enable(gl::kStencilTest);
    else
        Disable(gl::kStencilTest);
    if (GetGraphicsCaps().hasStencil)
    {
        glStencilFuncSeparate(GL_FRONT, TranslateGLES::Func(state->stencilFuncFront), ref, state->readMask);
        glStencilOpSeparate(GL_FRONT, TranslateGLES::StencilOperation(state->stencilFailOpFront),
                            TranslateGLES::StencilOperation(state->stencilZFailOpFront), TranslateGLES::StencilOperation(state->stencilPassOpFront));
        glStencilFuncSeparate(GL_BACK, TranslateGLES::Func(state->stencilFuncBack), ref, state->readMask);
        glStencilOpSeparate(GL_BACK, TranslateGLES::StencilOperation(state->stencilFailOpBack),
                            TranslateGLES::StencilOperation(state->stencilZFailOpBack), TranslateGLES::StencilOperation(state->stencilPassOpBack));
    }
    else
    {
        glStencilFunc(TranslateGLES::Func(state->stencilFuncFront), ref, state->readMask);
        glStencilOp(TranslateGLES::StencilOperation(state->stencilFailOpFront), TranslateGLES::StencilOperation(state->stencilZFailOpFront),
                    TranslateGLES::StencilOperation(state->stencilPassOpFront));
    }
    glStencilMask(state->writeMask);
}
