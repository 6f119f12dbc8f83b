/*
 * Keeps vertex and index data either in a GL buffer object or in plain system memory, and points
 * the fixed-function and generic vertex arrays at it. VertexInputStateGL mirrors the two buffer
 * bindings and the array set up per slot. Draw setup and buffer updates both bind through the same
 * two helpers, so the mirror lets redundant GL calls be skipped. BindDefaultVertexArray compares a
 * wanted record with the known one per slot, specifies the arrays that differ, then disables those
 * the draw does not supply. Code that changes GL bindings behind the mirror must unset it
 * afterwards.
 */
#include "Runtime/GfxDevice/opengl/BufferGL.h"

#include <GL/glew.h>

#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"

namespace
{
constexpr int kSystemMemoryModeBufferGL = 4;

void DisableSlotBufferGL(int slot, const GraphicsCaps& caps)
{
    if (slot == kVertexCompVertex)
        glDisableClientState(GL_VERTEX_ARRAY);
    else if (slot == kVertexCompColor)
        glDisableClientState(GL_COLOR_ARRAY);
    else if (slot == kVertexCompNormal)
        glDisableClientState(GL_NORMAL_ARRAY);
    else if (slot >= kVertexCompTexCoord0 && slot <= kVertexCompTexCoord7)
    {
        // Texture-coordinate arrays share one client state per unit, so the unit has to be
        // selected before the array is switched.
        glClientActiveTexture(GL_TEXTURE0 + (slot - kVertexCompTexCoord0));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    else if (slot >= kVertexCompAttrib0)
        glDisableVertexAttribArray((GLuint)(slot - kVertexCompAttrib0));
    (void)caps;
}

// Tells whether GL has an array for the slot. With maxTexCoords 4, the slot of texture coordinate
// 3 passes and that of 4 fails; calls for units or attributes past the limits would raise GL
// errors.
bool SlotWithinCapsBufferGL(int slot, const GraphicsCaps& caps)
{
    if (slot == kVertexCompTexCoord)
        return false;
    if (slot >= kVertexCompTexCoord0 && slot <= kVertexCompTexCoord7)
        return slot - kVertexCompTexCoord0 < caps.gl.maxTexCoords;
    if (slot >= kVertexCompAttrib0)
        return slot - kVertexCompAttrib0 < caps.maxVertexAttribs;
    return true;
}
} // namespace

namespace legacyGL
{
uint32_t VertexChannelFormatGL(int format)
{
    static const uint32_t kTypes[] = {GL_FLOAT, GL_HALF_FLOAT, GL_UNSIGNED_BYTE, GL_BYTE, GL_UNSIGNED_INT};
    return format >= 0 && format < 5 ? kTypes[format] : 0;
}

// The bind is skipped when the mirror already holds the name. An unset mirror (~0u) lets the next
// bind through, including a bind of 0.
void BindArrayBuffer(VertexInputStateGL& state, uint32_t name)
{
    if (state.arrayBuffer == name)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, name);
    state.arrayBuffer = name;
}

void BindElementArrayBuffer(VertexInputStateGL& state, uint32_t name)
{
    if (state.elementArrayBuffer == name)
        return;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
    state.elementArrayBuffer = name;
}

void UnbindVertexBuffers(VertexInputStateGL& state)
{
    // Unsetting first forces both binds to reach GL even if the mirror already says 0; unsetting
    // again below makes the next bind of either target reach it too.
    state.arrayBuffer = state.elementArrayBuffer = ~0u;
    BindArrayBuffer(state, 0);
    BindElementArrayBuffer(state, 0);
    state.arrayBuffer = state.elementArrayBuffer = ~0u;
}

void DisableVertexAttribs(VertexInputStateGL& state, uint32_t keepMask)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    for (int slot = 0; slot < kVertexCompCount; ++slot)
    {
        if ((keepMask & (1u << slot)) != 0 || state.enabled[slot] == 0 || !SlotWithinCapsBufferGL(slot, caps))
            continue;
        DisableSlotBufferGL(slot, caps);
        state.enabled[slot] = 0;
        // A zeroed record has component count 0, which no usable channel has, so the slot cannot
        // match when it is next needed and is specified and enabled again.
        state.records[slot] = VertexInputStateGL::AttributeRecord();
    }
}

void InvalidateVertexAttribs(VertexInputStateGL& state)
{
    // Marks each slot as enabled, since the real GL state is unknown here; otherwise the loop
    // would skip slots the mirror believes are off.
    std::memset(state.enabled, 0xFF, sizeof(state.enabled));
    DisableVertexAttribs(state, 0);
    // The loop leaves the records of slots outside the caps alone, so they are all cleared here.
    std::memset(state.records, 0, sizeof(state.records));
}

void BindDefaultVertexArray(VertexInputStateGL& state, const ChannelAssigns& channels, const VertexChannelsInfo& declaration,
                            const VertexStreamSource* streams, uint32_t baseVertex, int streamCount)
{
    uint32_t keepMask = 0;
    const uint32_t targets = channels.GetTargetMap();
    // The shift ends the loop once no higher target bit is left: for targets 0b101 it looks at
    // slots 0 to 2 and stops at 3.
    for (int slot = 0; slot < kVertexCompCount && (targets >> slot) != 0; ++slot)
    {
        if ((targets & (1u << slot)) == 0)
            continue;
        const int source = channels.GetSourceForTarget((VertexComponent)slot);
        const ChannelInfo* channel = source >= 0 && source < 8 ? &declaration.channels[source] : nullptr;
        if (channel == nullptr || channel->dimension == 0)
        {
            // The slot stays out of keepMask, so its array ends up disabled and GL uses the
            // current colour for each vertex: a mesh without colours gets white.
            if (slot == kVertexCompColor)
                glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
            continue;
        }
        if (channel->stream >= streamCount)
            continue;
        const GLBuffer* buffer = static_cast<const GLBuffer*>(streams[channel->stream].buffer);
        if (buffer == nullptr || !buffer->HasStorage())
            continue;
        keepMask |= 1u << slot;
        const uint32_t stride = streams[channel->stream].stride;
        VertexInputStateGL::AttributeRecord record;
        record.buffer = buffer->GetGLName();
        record.componentCount = channel->dimension;
        record.type = VertexChannelFormatGL(channel->format);
        record.stride = stride;
        // For a GL buffer the system-memory address is null and this is a byte offset: offset 12,
        // stride 32 and base vertex 100 give 3212. For a system-memory buffer it is a client
        // address, used with buffer name 0.
        record.pointer = channel->offset + (uint64_t)stride * baseVertex + (uint64_t)(uintptr_t)buffer->GetSystemMemory();
        VertexInputStateGL::AttributeRecord& known = state.records[slot];
        // Comparing raw bytes works because four 32-bit fields followed by a 64-bit one leave no
        // padding in the record.
        if (std::memcmp(&known, &record, sizeof(record)) == 0)
            continue;
        known = record;
        // Must come before the pointer calls: GL ties an array to the buffer bound to
        // GL_ARRAY_BUFFER at the moment the pointer is specified.
        BindArrayBuffer(state, record.buffer);
        const void* pointer = reinterpret_cast<const void*>((uintptr_t)record.pointer);
        const GLint count = (GLint)record.componentCount;
        if (slot == kVertexCompVertex)
        {
            glVertexPointer(count, record.type, (GLsizei)stride, pointer);
            if (!state.enabled[slot])
                glEnableClientState(GL_VERTEX_ARRAY);
        }
        else if (slot == kVertexCompColor)
        {
            glColorPointer(count, record.type, (GLsizei)stride, pointer);
            if (!state.enabled[slot])
                glEnableClientState(GL_COLOR_ARRAY);
        }
        else if (slot == kVertexCompNormal)
        {
            glNormalPointer(record.type, (GLsizei)stride, pointer);
            if (!state.enabled[slot])
                glEnableClientState(GL_NORMAL_ARRAY);
        }
        else if (slot == kVertexCompTexCoord)
            printf_console("Warning: unspecified texcoord bound\n");
        else if (slot <= kVertexCompTexCoord7)
        {
            glClientActiveTexture(GL_TEXTURE0 + (slot - kVertexCompTexCoord0));
            glTexCoordPointer(count, record.type, (GLsizei)stride, pointer);
            if (!state.enabled[slot])
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        else
        {
            const GLuint index = (GLuint)(slot - kVertexCompAttrib0);
            // GL_TRUE normalises integer types, so an unsigned byte of 255 reaches the shader as
            // 1.0; float types are unaffected.
            glVertexAttribPointer(index, count, record.type, GL_TRUE, (GLsizei)stride, pointer);
            if (!state.enabled[slot])
                glEnableVertexAttribArray(index);
        }
        state.enabled[slot] = 1;
    }
    // Turns off arrays left from earlier draws; a stale one could make GL read from a buffer that
    // is too short or gone.
    DisableVertexAttribs(state, keepMask);
}
} // namespace legacyGL

GLBuffer::GLBuffer(GfxDeviceGL& device, GfxBufferTarget target) : GfxBuffer(target), m_Device(device) {}

GLBuffer::~GLBuffer()
{
    if (IsMapped())
        Unmap();
    if (m_Name != 0)
        glDeleteBuffers(1, &m_Name);
}

uint32_t GLBuffer::GetGLTarget() const
{
    return GetTarget() == kGfxBufferTargetIndex ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
}

// Binds through the mirror, so that a later draw compares against what updating or mapping left
// bound.
void GLBuffer::BindForUpdate()
{
    m_Device.ExecWorkaroundBufferBindingTracking();
    VertexInputStateGL& state = m_Device.GetState().vertexInput;
    if (GetTarget() == kGfxBufferTargetIndex)
        legacyGL::BindElementArrayBuffer(state, m_Name);
    else
        legacyGL::BindArrayBuffer(state, m_Name);
}

void GLBuffer::UpdateGLBuffer(size_t size, const void* data)
{
    // Swapping with an empty vector frees the memory, and GetSystemMemory then gives null, which
    // the pointer calculation for GL buffers relies on.
    std::vector<uint8_t>().swap(m_SystemMemory);
    if (m_Name != 0)
        glDeleteBuffers(1, &m_Name);
    glGenBuffers(1, &m_Name);
    BindForUpdate();
    glBufferData(GetGLTarget(), (GLsizeiptr)size, data, GetMode() == 0 ? GL_STATIC_DRAW : GL_STREAM_DRAW);
    // Streamed storage made without data is meant to be filled through Map, which then discards
    // old contents and flushes explicitly.
    m_DiscardOnMap = data == nullptr && GetMode() != 0;
}

void GLBuffer::UpdateBuffer(int mode, GfxBufferLabel label, size_t size, const void* data)
{
    if (IsMapped())
        Unmap();
    // System-memory buffers have no GL buffer, so they are always rewritten here.
    const bool recreate = m_Name == 0 || mode != (int)GetMode() || size != GetBufferSize();
    // Has to precede UpdateGLBuffer, which picks the usage hint and the discard flag from
    // GetMode().
    SetDescription((GfxBufferMode)mode, label, recreate ? size : GetBufferSize());
    if (recreate)
    {
        if (mode != kSystemMemoryModeBufferGL)
        {
            UpdateGLBuffer(size, data);
            return;
        }
        if (m_Name != 0)
        {
            glDeleteBuffers(1, &m_Name);
            m_Name = 0;
        }
        // Growing without data keeps the old bytes; the added ones are zero.
        m_SystemMemory.resize(size, 0);
        if (data != nullptr && size != 0)
            std::memcpy(m_SystemMemory.data(), data, size);
        return;
    }
    // Same mode and size without data: storage and contents stay as they are.
    if (data == nullptr)
        return;
    if (void* target = Map(0, 0))
    {
        std::memcpy(target, data, size);
        Unmap();
    }
}

// Maps a range for writing, ending any earlier mapping first. Depending on the path, old bytes of
// the range may be discarded, so the caller should write all of it and not read it.
void* GLBuffer::Map(size_t offset, size_t size)
{
    if (!HasStorage())
    {
        printf_console("GL: attempt to use null buffer\n");
        return nullptr;
    }
    if (IsMapped())
        Unmap();
    const size_t bufferSize = (size_t)GetBufferSize();
    if (size == 0)
    {
        if (offset != 0)
            return nullptr;
        size = bufferSize;
    }
    // Subtracting instead of adding avoids overflow, and the first test keeps the difference from
    // wrapping. In a 100-byte buffer, offset 60 with size 50 fails because 50 exceeds 40.
    if (offset > bufferSize || size > bufferSize - offset)
        return nullptr;
    m_MappedOffset = (uint32_t)offset;
    m_MappedSize = (uint32_t)size;
    if (!m_SystemMemory.empty())
        return m_SystemMemory.data() + offset;

    BindForUpdate();
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.gl.hasInvalidateSubdata && m_DiscardOnMap)
    {
        if (size == bufferSize)
            glInvalidateBufferData(m_Name);
        else
            glInvalidateBufferSubData(m_Name, (GLintptr)offset, (GLsizeiptr)size);
    }
    void* pointer = nullptr;
    if (caps.gl.hasMapBufferRange)
    {
        GLbitfield access = GL_MAP_WRITE_BIT;
        // With explicit flushing, only ranges passed to glFlushMappedBufferRange are sure to
        // arrive; Unmap does that under the same condition.
        if (m_DiscardOnMap)
            access |= GL_MAP_FLUSH_EXPLICIT_BIT;
        else
            access |= size == bufferSize ? GL_MAP_INVALIDATE_BUFFER_BIT : GL_MAP_INVALIDATE_RANGE_BIT;
        pointer = glMapBufferRange(GetGLTarget(), (GLintptr)offset, (GLsizeiptr)size, access);
    }
    else if (uint8_t* whole = static_cast<uint8_t*>(glMapBuffer(GetGLTarget(), GL_WRITE_ONLY)))
        pointer = whole + offset;
    // IsMapped tests the mapped size, so a failed map has to clear the range recorded above.
    if (pointer == nullptr)
        m_MappedOffset = m_MappedSize = 0;
    return pointer;
}

void GLBuffer::Unmap()
{
    if (!HasStorage())
    {
        printf_console("OPENGL: attempt to use null buffer\n");
        return;
    }
    if (!IsMapped())
        return;
    if (m_Name != 0)
    {
        // Flushing and unmapping act on whatever buffer is bound to the target, and another may
        // have been bound since Map.
        BindForUpdate();
        // The flush offset counts from the start of the mapping, not of the buffer: after Map(64,
        // 256) it covers buffer bytes 64 to 319.
        if (m_DiscardOnMap && GetGraphicsCaps().gl.hasMapBufferRange)
            glFlushMappedBufferRange(GetGLTarget(), 0, (GLsizeiptr)m_MappedSize);
        glUnmapBuffer(GetGLTarget());
    }
    m_MappedOffset = m_MappedSize = 0;
}

VertexDeclaration* VertexDeclarationCacheGL::CreateVertexDeclaration(const VertexChannelsInfo& channels)
{
    // Allocated under the same memory label that DestroyVertexDeclaration frees with; the two have
    // to stay paired.
    return ORVEL_NEW(VertexDeclarationGL, kMemGfxDevice)(channels);
}

void VertexDeclarationCacheGL::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    ORVEL_DELETE(declaration, kMemGfxDevice);
}
