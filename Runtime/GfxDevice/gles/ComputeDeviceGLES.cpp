// The compute side of the GL core device: compute buffers and their counters,
// random-write targets, compute programs and dispatch, with the memory
// barriers their writes need.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/gles/TextureGLES.h"
#include "Runtime/GfxDevice/gles/DataBufferGLES.h"
#include "Runtime/GfxDevice/gles/FramebufferGLES.h"
#include "Runtime/GfxDevice/gles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/gles/GpuProgramsGLES.h"
#include "Runtime/Objects/ErrorReporting.h"

namespace
{
// The 1024 bytes hold 256 four-byte counters, at byte offsets 0 to 1020. SetComputeBuffer makes
// one buffer of this size for a counter bind point when it is first used.
const int kAtomicCounterBufferBytes = 1024;
bool HasCompute() { return GetGraphicsCaps().hasComputeShaders; }
} // namespace

void GfxDeviceGLES::SetConstantBufferInfo(int id, int size)
{
    m_State.constantBuffers.SetCBInfo(id, size);
}

// A slot holds either a texture or a buffer, so setting one zeroes the other. An index outside 0
// to kRandomWriteSlots - 1 is logged and leaves the state unchanged.
void GfxDeviceGLES::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    if (index < 0 || index >= DeviceStateGLES::kRandomWriteSlots)
    {
        DebugStringToFile("Random write target index out of bounds", 0, __FILE__, __LINE__, 512);
        return;
    }
    // The highest slot set so far only grows here. HasActiveRandomWriteTarget answers from it
    // alone, and ClearRandomWriteTargets uses it to know how far to walk.
    m_State.randomWriteHighest = std::max(m_State.randomWriteHighest, index);
    m_State.randomWriteTextures[index] = texture;
    m_State.randomWriteBuffers[index] = 0;
}

// Mirrors SetRandomWriteTargetTexture: the buffer takes the slot and the slot's texture id becomes
// 0, so a reader never finds both.
void GfxDeviceGLES::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    if (index < 0 || index >= DeviceStateGLES::kRandomWriteSlots)
    {
        DebugStringToFile("Random write target index out of bounds", 0, __FILE__, __LINE__, 512);
        return;
    }
    m_State.randomWriteHighest = std::max(m_State.randomWriteHighest, index);
    m_State.randomWriteBuffers[index] = buffer;
    m_State.randomWriteTextures[index] = 0;
}

void GfxDeviceGLES::ClearRandomWriteTargets()
{
    // Slots above the highest one set were never written since the last clear, so the loop skips
    // them. With the mark at -1 it does nothing.
    for (int i = 0; i <= m_State.randomWriteHighest && i < DeviceStateGLES::kRandomWriteSlots; ++i)
        m_State.randomWriteTextures[i] = m_State.randomWriteBuffers[i] = 0;
    // The mark returns to -1 and not 0, because 0 would mean that slot 0 is in use.
    m_State.randomWriteHighest = -1;
}

bool GfxDeviceGLES::HasActiveRandomWriteTarget() const
{
    return m_State.randomWriteHighest >= 0;
}

// Binds a render texture to an image unit for shader writes. An id of 0, an unknown texture, or
// one without a GL name or render-texture format is ignored silently, while a format that can't be
// written is logged.
void GfxDeviceGLES::SetImageTexture(TextureID texture, int unit)
{
    if (texture == 0 || !TextureIdMap::IsInitialized())
        return;
    TextureGLES* record = (TextureGLES*)(uintptr_t)TextureIdMap::QueryNativeTexture(texture);
    // Only textures made for render surfaces carry a render-texture format.
    if (record == nullptr || record->texture == 0 || record->renderTextureFormat < 0)
        return;
    const int format = record->renderTextureFormat;
    // The range test has to come first, since the format then indexes the caps array. Dividing the
    // array's size by sizeof(bool) gives its element count.
    if (format >= (int)(sizeof(GetGraphicsCaps().gles.randomWriteFormats) / sizeof(bool)) ||
        !GetGraphicsCaps().gles.randomWriteFormats[format])
    {
        DebugStringToFile("Bad render texture format for random writes: Not supported as GL image unit format.", 0,
                          __FILE__, __LINE__, 512);
        return;
    }
    // The barrier is requested against the fence of the previous write, so this must run before
    // the next line replaces that fence.
    gles::MemoryBarrierBeforeDraw(m_State, record->writeFence, gl::kBarrierShaderImageAccess);
    // The shader write comes with a later draw or dispatch, so the fence is set one past the
    // current barrier counter.
    record->writeFence = m_State.barrierCounter + 1;
    if (m_Api.glBindImageTexture == nullptr)
        return;
    const gl::TexFormat glFormat = m_Api.translate->GetFormat((RenderTextureFormat)format, (TextureColorSpace)0);
    // Binds mip level 0 with layered set to GL_TRUE, so all layers of an array, cube or 3D texture
    // are reachable and the layer argument of 0 has no effect. Access is write-only, so the shader
    // must not load from the image.
    m_Api.glBindImageTexture((GLuint)unit, record->texture, 0, GL_TRUE, 0, GL_WRITE_ONLY,
                             m_Api.translate->GetFormatDesc(glFormat).internalFormat);
}

// Binds everything a kernel needs before DispatchComputeProgram: textures with samplers, then read
// buffers, then random-write targets. The untyped pointers must point to the structures cast to
// below, and the samplers to an array of 32-bit values.
void GfxDeviceGLES::UpdateComputeResources(unsigned textureCount, const void* textures, unsigned samplerCount,
                                           const void* samplers, unsigned bufferCount, const void* buffers,
                                           unsigned uavCount, const void* uavs)
{
    const ComputeTextureResources* t = static_cast<const ComputeTextureResources*>(textures);
    const uint32_t* s = static_cast<const uint32_t*>(samplers);
    const ComputeBufferResources* b = static_cast<const ComputeBufferResources*>(buffers);
    const ComputeRandomWriteResources* u = static_cast<const ComputeRandomWriteResources*>(uavs);
    // A null pointer turns its count into 0, so the loops below need no null tests. Larger counts
    // are cut to kMaxComputeResources.
    textureCount = t != nullptr ? std::min<unsigned>(textureCount, kMaxComputeResources) : 0;
    samplerCount = s != nullptr ? std::min<unsigned>(samplerCount, kMaxComputeResources) : 0;
    bufferCount = b != nullptr ? std::min<unsigned>(bufferCount, kMaxComputeResources) : 0;
    uavCount = u != nullptr ? std::min<unsigned>(uavCount, kMaxComputeResources) : 0;
    // Textures: the low 16 bits of the bind value are the unit, the high 16 bits
    // of the matching sampler value the built-in sampler.
    for (unsigned i = 0; i < textureCount; ++i)
    {
        if (t->ids[i] == 0 || !TextureIdMap::IsInitialized())
            continue;
        TextureGLES* record = (TextureGLES*)(uintptr_t)TextureIdMap::QueryNativeTexture(t->ids[i]);
        if (record == nullptr)
            continue;
        gles::MemoryBarrierBeforeDraw(m_State, record->writeFence, gl::kBarrierTextureFetch);
        // A texture without a matching sampler entry gets kSamplerNone. With an entry of
        // 0x00020000 the shift gives sampler 2, and a bind value of 0x00010003 selects unit 3.
        const BuiltinSamplerState sampler = i < samplerCount ? (BuiltinSamplerState)(s[i] >> 16) : kSamplerNone;
        gles::SetTexture(m_State, record->texture, (TextureDimension)t->dimensions[i], (uint32_t)t->bindPoints[i] & 0xFFFFu,
                         sampler);
    }
    // These buffers are bound as read and not written, so their write fence stays as it is while
    // their render frame is refreshed.
    for (unsigned i = 0; i < bufferCount; ++i)
        SetComputeBuffer(b->ids[i], b->bindPoints[i], b->counters[i], false, true, false);
    for (unsigned i = 0; i < uavCount; ++i)
    {
        // The sign bit of the bind point tells the two kinds apart. A value of 3 binds a buffer at
        // storage slot 3, while 0x80000003 is negative and, with the top bit masked off, binds a
        // texture to image unit 3.
        if (u->bindPoints[i] >= 0)
            SetComputeBuffer(u->bufferIDs[i], u->bindPoints[i], u->counters[i], false, false, true);
        else
            SetImageTexture(u->textureIDs[i], (int)((uint32_t)u->bindPoints[i] & 0x7FFFFFFFu));
    }
}

// Looks an id up without creating an entry; an unknown id gives null. The device keeps ownership,
// and the pointer is good until that id is destroyed or created again.
const ComputeBufferGLES* GfxDeviceGLES::GetComputeBuffer(ComputeBufferID buffer) const
{
    std::map<ComputeBufferID, ComputeBufferGLES*>::const_iterator it = m_ComputeBuffers.find(buffer);
    return it != m_ComputeBuffers.end() ? it->second : nullptr;
}

// Binds a compute buffer to a storage slot, requests the barriers its last write calls for, and
// binds its counter if it has one. An id of 0 or an unknown id is ignored, which leaves the slot's
// earlier binding in place.
void GfxDeviceGLES::SetComputeBuffer(ComputeBufferID id, int index, ComputeBufferCounter counter, bool resetCounter, bool read, bool written)
{
    std::map<ComputeBufferID, ComputeBufferGLES*>::iterator it = m_ComputeBuffers.find(id);
    if (id == 0 || it == m_ComputeBuffers.end() || it->second == nullptr)
        return;
    ComputeBufferGLES& b = *it->second;
    m_Api.BindShaderStorageBuffer((uint32_t)index, b.buffer->GetBuffer());
    // Recording a render marks the data buffer as busy for the next frames, so
    // SetComputeBufferData replaces it instead of overwriting data the GPU may still read.
    if (read)
        b.buffer->RecordRender();
    gles::MemoryBarrierBeforeDraw(m_State, b.writeFence, gl::kBarrierShaderStorage);
    // A buffer flagged for indirect arguments can also be read as draw commands. That read isn't
    // covered by the storage barrier, so a command barrier is requested as well.
    if ((b.flags & ComputeBufferGLES::kFlagIndirectArguments) != 0)
        gles::MemoryBarrierBeforeDraw(m_State, b.writeFence, gl::kBarrierCommand);
    if (written)
    {
        // This has to follow the barrier requests above, which compare against the previous write.
        // Moving it up would make them look at the write that is still to come.
        b.writeFence = m_State.barrierCounter + 1;
        b.buffer->RecordUpdate();
    }
    // A buffer without a counter carries a bind point of -1 and is done here. Only bind points 0
    // to 7 are accepted.
    if (counter.bindpoint < 0 || counter.offset < 0 || counter.bindpoint >= 8)
        return;
    // Binding and offset are remembered so that CopyComputeBufferCount can later find this
    // buffer's counter.
    b.counterBinding = counter.bindpoint;
    b.counterOffset = counter.offset;
    // The counter buffer belongs to the bind point, not to the compute buffer. Compute buffers
    // using the same bind point share it and are told apart by their offsets.
    DataBufferGLES*& atomic = m_AtomicCounterBuffers[counter.bindpoint];
    if (atomic == nullptr)
    {
        const bool clearByManager = GetGraphicsCaps().gles.hasClearBufferObject;
        // Counters must start at zero, and a pooled buffer may hold old values. The manager clears
        // it where GL can clear buffer objects; otherwise zeros are uploaded below.
        atomic = GetBufferManagerGLES()->AcquireBuffer(kAtomicCounterBufferBytes, DataBufferGLES::kComputeCounter, clearByManager);
        if (!clearByManager)
        {
            const uint8_t zeros[kAtomicCounterBufferBytes] = {};
            atomic->Upload(0, kAtomicCounterBufferBytes, zeros);
        }
    }
    if (resetCounter)
    {
        const uint32_t zero = 0;
        // Only this buffer's four bytes are reset. With an offset of 8, bytes 8 to 11 become zero
        // and neighbouring counters keep their values.
        atomic->Upload(counter.offset, 4, &zero);
    }
    m_Api.BindAtomicCounterBuffer((uint32_t)counter.bindpoint, atomic->GetBuffer());
}

// Creates a zero-filled buffer of count times stride bytes and files it under the id, replacing an
// earlier buffer with the same id.
void GfxDeviceGLES::CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags)
{
    const int size = (int)(uint32_t)(count * stride);
    DataBufferGLES* buffer = GetBufferManagerGLES()->AcquireBuffer(size, DataBufferGLES::kComputeBuffer, false);
    buffer->EnsureStorage(size);
    // The acquired buffer may come from the pool with old contents, so it is cleared through a
    // mapping. If mapping fails, the clear is skipped and the buffer is still registered.
    if (void* p = buffer->Map(0, size, GL_MAP_WRITE_BIT))
    {
        std::memset(p, 0, (size_t)size);
        buffer->Unmap();
    }
    // The old buffer is released only after the new one has been acquired, so the manager can't
    // hand the same data buffer straight back.
    DestroyComputeBuffer(id);
    // The new record starts with counter binding -1, which makes CopyComputeBufferCount skip it
    // until it has been bound with a counter, and with a write fence of 0.
    m_ComputeBuffers[id] = new ComputeBufferGLES{buffer, -1, 0, (uint64_t)count, (uint64_t)stride, flags, 0};
}

void GfxDeviceGLES::DestroyComputeBuffer(ComputeBufferID id)
{
    std::map<ComputeBufferID, ComputeBufferGLES*>::iterator it = m_ComputeBuffers.find(id);
    if (it == m_ComputeBuffers.end())
        return;
    if (it->second != nullptr)
    {
        // The data buffer goes back to the manager, which may reuse it, and only the record is
        // deleted here. An unknown id does nothing.
        it->second->buffer->Release();
        delete it->second;
    }
    m_ComputeBuffers.erase(it);
}

// Replaces the contents from byte 0. The id stays the same, but the data buffer behind it may
// change, so a GL buffer name must not be kept across this call.
void GfxDeviceGLES::SetComputeBufferData(ComputeBufferID id, const void* data, size_t size)
{
    std::map<ComputeBufferID, ComputeBufferGLES*>::iterator it = m_ComputeBuffers.find(id);
    if (id == 0 || it == m_ComputeBuffers.end() || it->second == nullptr)
        return;
    ComputeBufferGLES& b = *it->second;
    // The buffer is overwritten in place if it is large enough and wasn't recorded as rendered in
    // the last four frames. The immediate barrier then orders earlier shader writes before the
    // upload. Otherwise a different buffer is taken, which avoids waiting for the GPU.
    if (!BufferUpdateCausesStallGLES(b.buffer) && (size_t)b.buffer->GetSize() >= size)
        gles::MemoryBarrierImmediate(m_State, b.writeFence, gl::kBarrierBufferUpdate);
    else
    {
        b.buffer->Release();
        b.buffer = GetBufferManagerGLES()->AcquireBuffer((int)size, DataBufferGLES::kComputeBuffer, false);
    }
    b.buffer->Upload(0, (int)size, data);
    // The fence moves to the current counter, not one past it as for shader writes, because the
    // upload has already been issued.
    b.writeFence = m_State.barrierCounter;
    gles::MemoryBarrierBeforeDraw(m_State, b.writeFence, gl::kBarrierBufferUpdate);
}

// Reads the buffer back from byte 0. The map call may wait for the GPU to finish with the buffer.
// If the id is unknown or mapping fails, the destination is left untouched.
void GfxDeviceGLES::GetComputeBufferData(ComputeBufferID id, void* destination, size_t size)
{
    std::map<ComputeBufferID, ComputeBufferGLES*>::iterator it = m_ComputeBuffers.find(id);
    if (it == m_ComputeBuffers.end() || it->second == nullptr)
        return;
    ComputeBufferGLES& b = *it->second;
    // The barrier must come before the map, or the mapping could show contents from before a
    // shader's last writes.
    gles::MemoryBarrierImmediate(m_State, b.writeFence, gl::kBarrierBufferUpdate);
    if (const void* p = b.buffer->Map(0, (int)size, GL_MAP_READ_BIT))
    {
        std::memcpy(destination, p, size);
        b.buffer->Unmap();
    }
}

// Copies the source's four-byte counter into the destination at a byte offset, for example to fill
// in a count for an indirect draw. The copy runs from buffer to buffer, so the CPU never reads the
// value.
void GfxDeviceGLES::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset)
{
    ComputeBufferGLES* src = const_cast<ComputeBufferGLES*>(GetComputeBuffer(source));
    ComputeBufferGLES* dst = const_cast<ComputeBufferGLES*>(GetComputeBuffer(destination));
    // A source that has never been bound with a counter still has binding -1, and nothing is
    // copied.
    if (src == nullptr || dst == nullptr || src->counterBinding < 0 || src->counterBinding >= 8)
        return;
    gles::MemoryBarrierImmediate(m_State, src->writeFence, gl::kBarrierBufferUpdate);
    // The counter lives in a shared buffer, so its pending increments are ordered through the
    // source's own write fence.
    gles::MemoryBarrierImmediate(m_State, src->writeFence, gl::kBarrierAtomicCounter);
    gles::MemoryBarrierImmediate(m_State, dst->writeFence, gl::kBarrierBufferUpdate);
    const DataBufferGLES* atomic = m_AtomicCounterBuffers[src->counterBinding];
    if (atomic == nullptr)
        return;
    dst->buffer->CopySubData(*atomic, src->counterOffset, (int)offset, 4);
}

// Compiles and links a kernel and returns a heap cell holding the GL program name, to be freed by
// DestroyComputeProgram. The length parameter is unused, so the source must end in a zero byte. A
// failed compile returns null.
void* GfxDeviceGLES::CreateComputeProgram(const uint8_t* code, size_t)
{
    if (!HasCompute() || code == nullptr)
        return nullptr;
    uint32_t shader = m_Api.CreateShader(gl::kComputeShaderStage, (const char*)code);
    if (!m_Api.CheckShader(shader))
    {
        m_Api.DeleteShader(shader);
        return nullptr;
    }
    uint32_t program = m_Api.CreateComputeProgram(shader);
    // Once linking has been done the program no longer needs the shader object, so it is deleted
    // whether or not the link worked.
    m_Api.DeleteShader(shader);
    if (!m_Api.CheckProgram(program))
    {
        ErrorString("ERROR: Unable to link compute shader!");
        if (program != 0 && program != 0xFFFFFFFFu)
            m_Api.DeleteProgram(program);
        // A failed link still returns a cell, holding 0. DestroyComputeProgram recognises the 0
        // and frees the cell without a GL delete.
        program = 0;
    }
    return new uint32_t(program);
}

// Takes the handle by reference and nulls it, so a second call with the same variable does
// nothing.
void GfxDeviceGLES::DestroyComputeProgram(void*& handle)
{
    if (handle == nullptr)
        return;
    uint32_t* cell = static_cast<uint32_t*>(handle);
    if (*cell != 0)
        m_Api.DeleteProgram(*cell);
    delete cell;
    handle = nullptr;
}

// Runs a kernel over x by y by z work groups. Its resources must be bound first, since binding
// them is what requests the barriers issued here.
void GfxDeviceGLES::DispatchComputeProgram(void* handle, unsigned x, unsigned y, unsigned z)
{
    if (handle == nullptr || !HasCompute())
        return;
    gles::UseGLSLProgram(m_State, *static_cast<uint32_t*>(handle), false, 0);
    gles::SetBarrierMask(m_State, gl::kBarrierMaskDispatch);
    // Barriers have to be issued before the dispatch, or the kernel could read data that earlier
    // shader writes haven't made visible. The mask is set first because it applies to this step.
    gles::DoMemoryBarriers(m_State);
    m_Api.Dispatch(x, y, z);
}

// Draws without vertex data, taking the draw's counts from a GPU buffer. An id of 0 or an unknown
// one skips the draw.
void GfxDeviceGLES::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID argsBuffer, uint32_t argsOffset)
{
    const ComputeBufferGLES* args = argsBuffer != 0 ? GetComputeBuffer(argsBuffer) : nullptr;
    if (args == nullptr)
        return;
    gles::SetBarrierMask(m_State, gl::kBarrierMaskIndirectDraw);
    BindDrawVertexArray();
    BeforeDrawCall();
    m_Api.BindDrawIndirectBuffer(args->buffer->GetBuffer());
    // With an indirect buffer bound, GL reads this pointer argument as a byte offset into that
    // buffer and not as a CPU address.
    m_Api.DrawIndirect(topology, (intptr_t)argsOffset);
}

// Sets one uniform from raw four-byte values. The program is named in each GL call, so it needn't
// be current and the active program stays unchanged.
void GfxDeviceGLES::SetComputeUniform(void* handle, const void* parameter, size_t size, const void* data)
{
    if (handle == nullptr || parameter == nullptr)
        return;
    const uint32_t program = *static_cast<const uint32_t*>(handle);
    const ComputeShaderParam& p = *static_cast<const ComputeShaderParam*>(parameter);
    // Both counts are in four-byte elements. A 4 by 4 matrix array of length 2 expects 32, so 128
    // bytes fit exactly. 144 bytes give 36, and the last 4 are ignored with a log message; 64
    // bytes give 16, and the uniform isn't set.
    const int expected = p.rowCount * p.colCount * p.arraySize;
    const int given = (int)(size / 4);
    char message[200];
    if (given > expected)
    {
        std::snprintf(message, sizeof(message),
                      "ComputeShader: Trying to set uniform with %i elements whereas only %i were expected. The excess data is being discarded.", given,
                      expected);
        DebugStringToFile(message, 0, __FILE__, __LINE__, 512);
    }
    else if (given < expected)
    {
        std::snprintf(message, sizeof(message), "ComputeShader: Trying to set uniform with %i elements whereas %i were expected. Could not set uniform.",
                      given, expected);
        ErrorString(message);
        return;
    }
    const GLint location = p.offset;
    const GLsizei count = p.arraySize;
    if (p.type == kShaderParamFloat)
    {
        const GLfloat* v = static_cast<const GLfloat*>(data);
        // Packs the shape into one number, four row counts per column count. Four rows and one
        // column give 3, a vec4. Three rows and two columns give 1 * 4 + 2 = 6, which is GL's 2x3
        // matrix, named columns first. Values 4, 8 and 12, one row with several columns, reach the
        // default and set nothing.
        switch ((p.colCount - 1) * 4 + (p.rowCount - 1))
        {
            case 0: m_Api.glProgramUniform1fv(program, location, count, v); break;
            case 1: m_Api.glProgramUniform2fv(program, location, count, v); break;
            case 2: m_Api.glProgramUniform3fv(program, location, count, v); break;
            case 3: m_Api.glProgramUniform4fv(program, location, count, v); break;
            // GL_FALSE means no transposing, so the matrix data must be laid out column by column.
            case 5: m_Api.glProgramUniformMatrix2fv(program, location, count, GL_FALSE, v); break;
            case 6: m_Api.glProgramUniformMatrix2x3fv(program, location, count, GL_FALSE, v); break;
            case 7: m_Api.glProgramUniformMatrix2x4fv(program, location, count, GL_FALSE, v); break;
            case 9: m_Api.glProgramUniformMatrix3x2fv(program, location, count, GL_FALSE, v); break;
            case 10: m_Api.glProgramUniformMatrix3fv(program, location, count, GL_FALSE, v); break;
            case 11: m_Api.glProgramUniformMatrix3x4fv(program, location, count, GL_FALSE, v); break;
            case 13: m_Api.glProgramUniformMatrix4x2fv(program, location, count, GL_FALSE, v); break;
            case 14: m_Api.glProgramUniformMatrix4x3fv(program, location, count, GL_FALSE, v); break;
            case 15: m_Api.glProgramUniformMatrix4fv(program, location, count, GL_FALSE, v); break;
            default: break; // no uniform function of that shape
        }
        return;
    }
    if (p.type == kShaderParamInt)
    {
        const GLint* v = static_cast<const GLint*>(data);
        // Integer uniforms are chosen by row count alone, as GL has no integer matrix uniforms.
        switch (p.rowCount)
        {
            case 1: m_Api.glProgramUniform1iv(program, location, count, v); break;
            case 2: m_Api.glProgramUniform2iv(program, location, count, v); break;
            case 3: m_Api.glProgramUniform3iv(program, location, count, v); break;
            case 4: m_Api.glProgramUniform4iv(program, location, count, v); break;
            default: break;
        }
        return;
    }
    // Types other than float and int end up here and are sent as unsigned integers.
    const GLuint* v = static_cast<const GLuint*>(data);
    switch (p.rowCount)
    {
        case 1: m_Api.glProgramUniform1uiv(program, location, count, v); break;
        case 2: m_Api.glProgramUniform2uiv(program, location, count, v); break;
        case 3: m_Api.glProgramUniform3uiv(program, location, count, v); break;
        case 4: m_Api.glProgramUniform4uiv(program, location, count, v); break;
        default: break;
    }
}

// Fills the caller's array with one buffer per size. Without compute support the entries become
// null, which the update and destroy functions skip.
void GfxDeviceGLES::CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, void* out)
{
    DataBufferGLES** buffers = static_cast<DataBufferGLES**>(out);
    for (unsigned i = 0; i < count; ++i)
        buffers[i] = HasCompute() ? GetBufferManagerGLES()->AcquireBuffer((int)sizes[i], DataBufferGLES::kDynamicConstants, false) : nullptr;
}

void GfxDeviceGLES::DestroyComputeConstantBuffers(unsigned count, void* handles)
{
    DataBufferGLES** buffers = static_cast<DataBufferGLES**>(handles);
    for (unsigned i = 0; i < count; ++i)
    {
        if (buffers[i] != nullptr)
            buffers[i]->Release();
        buffers[i] = nullptr;
    }
}

// Uploads the changed blocks and binds each one that has a buffer and a bind point of 0 or more.
// Bit i of the mask stands for block i: with a mask of 5, blocks 0 and 2 are uploaded and block 1
// is only bound.
void GfxDeviceGLES::UpdateComputeConstantBuffers(unsigned count, void* handles, uint32_t dirtyMask, size_t, const uint8_t* data,
                                                 const uint32_t* sizes, const uint32_t* offsets, const int* bindPoints)
{
    DataBufferGLES** buffers = static_cast<DataBufferGLES**>(handles);
    for (unsigned i = 0; i < count; ++i)
    {
        if (bindPoints[i] < 0 || buffers[i] == nullptr)
            continue;
        if ((dirtyMask & (1u << i)) != 0)
        {
            // A block used in the last four frames is swapped for another buffer instead of being
            // overwritten. The new pointer is stored in the caller's array, so the caller must
            // keep using that array.
            if (BufferUpdateCausesStallGLES(buffers[i]))
            {
                buffers[i]->Release();
                buffers[i] = GetBufferManagerGLES()->AcquireBuffer((int)sizes[i], DataBufferGLES::kDynamicConstants, false);
            }
            // The data of all blocks lies in one array, and each block's offset marks where its
            // bytes start.
            buffers[i]->Upload(0, (int)sizes[i], data + offsets[i]);
        }
        m_Api.BindUniformBuffer((uint32_t)bindPoints[i], buffers[i]->GetBuffer());
    }
}

namespace
{
ComputeShaderParam ToComputeParam(const GpuProgramParameters::ValueParameter& v)
{
    return ComputeShaderParam{v.name, (ShaderParamType)v.type, v.index, v.arraySize, v.rowCount, v.colCount};
}

// Returns the first entry with that name, or null. The pointer goes into the vector, so use it
// before the list grows or shrinks.
ComputeShaderResource* FindResource(std::vector<ComputeShaderResource>& list, int32_t name)
{
    for (ComputeShaderResource& r : list)
        if (r.name == name)
            return &r;
    return nullptr;
}
} // namespace

// Matches a kernel's resource lists to the linked program. With preResolved false the lists are
// rebuilt from reflection, storage buffers going to inBuffers and images to outBuffers. With it
// true the existing entries are kept and their bind points updated by name.
void GfxDeviceGLES::ResolveComputeProgramResources(void* handle, void* kernelPointer, void* constantBuffers, void* paramsPointer, bool preResolved)
{
    if (handle == nullptr || kernelPointer == nullptr)
        return;
    ComputeShaderKernel& kernel = *static_cast<ComputeShaderKernel*>(kernelPointer);
    std::vector<ComputeShaderCB>& cbs = *static_cast<std::vector<ComputeShaderCB>*>(constantBuffers);
    std::vector<ComputeShaderParam>& params = *static_cast<std::vector<ComputeShaderParam>*>(paramsPointer);
    kernel.cbs.clear();
    if (!preResolved)
    {
        kernel.textures.clear();
        kernel.builtinSamplers.clear();
        kernel.inBuffers.clear();
        kernel.outBuffers.clear();
    }
    const uint32_t program = *static_cast<const uint32_t*>(handle);
    gles::UseGLSLProgram(m_State, program, false, 0);
    GpuProgramParameters reflected;
    FillParamsBaseGLES(program, reflected, nullptr);
    reflected.MakeReady();

    // Loose uniforms are appended to the caller's list, which isn't cleared here.
    for (const GpuProgramParameters::ValueParameter& v : reflected.GetValueParams())
        params.push_back(ToComputeParam(v));
    for (const GpuProgramParameters::ConstantBuffer& b : reflected.GetConstantBuffers())
    {
        ComputeShaderCB* cb = nullptr;
        // Blocks are matched by name, so two kernels sharing a list and using the same block get
        // one entry in it. Each kernel still records its own bind index below.
        for (ComputeShaderCB& c : cbs)
            if (c.name == b.name)
                cb = &c;
        if (cb == nullptr)
        {
            cbs.push_back(ComputeShaderCB{b.name, b.size, {}});
            cb = &cbs.back();
        }
        // Parameters are filled in only while the block has none, so an entry found with
        // parameters keeps them.
        if (cb->params.empty())
            for (const GpuProgramParameters::ValueParameter& v : b.valueParams)
                cb->params.push_back(ToComputeParam(v));
        kernel.cbs.push_back(ComputeShaderResource{b.name, b.name, b.bindIndex, ComputeBufferCounter{-1, 0}});
    }
    for (const GpuProgramParameters::BufferParameter& b : reflected.GetBufferParams())
    {
        if (b.name == -1)
            continue; // a placeholder before a higher binding
        if (!preResolved)
        {
            kernel.inBuffers.push_back(ComputeShaderResource{b.name, b.name, b.index, ComputeBufferCounter{b.counterIndex, b.counterOffset}});
            continue;
        }
        ComputeShaderResource* r = FindResource(kernel.inBuffers, b.name);
        if (r == nullptr)
            r = FindResource(kernel.outBuffers, b.name);
        if (r == nullptr)
            continue;
        r->bindPoint = b.index;
        // If reflection reports no counter, the one already stored in the entry is kept.
        if (b.counterIndex >= 0)
            r->counter = ComputeBufferCounter{b.counterIndex, b.counterOffset};
    }
    const std::vector<GpuProgramParameters::TextureParameter>& textures = reflected.GetTextureParams();
    if (!preResolved)
    {
        for (const GpuProgramParameters::TextureParameter& t : textures)
        {
            kernel.textures.push_back(ComputeShaderResource{t.name, t.name, t.index, ComputeBufferCounter{-1, 0}});
            kernel.builtinSamplers.push_back(ComputeShaderBuiltinSampler{kSamplerNone, 0});
        }
    }
    else
    {
        // Walks backwards because entries may be erased: removal shifts only the entries already
        // visited. Textures and built-in samplers are parallel lists, so both lose the same index.
        for (size_t i = kernel.textures.size(); i-- > 0;)
        {
            const GpuProgramParameters::TextureParameter* match = nullptr;
            for (const GpuProgramParameters::TextureParameter& t : textures)
                if (t.name == kernel.textures[i].generatedName)
                    match = &t;
            if (match != nullptr)
            {
                // Only the low 16 bits, the texture unit, are replaced. A bind point of 0x00020005
                // matched to index 3 becomes 0x00020003.
                kernel.textures[i].bindPoint = (int32_t)(((uint32_t)kernel.textures[i].bindPoint & 0xFFFF0000u) | ((uint32_t)match->index & 0xFFFFu));
                if (i < kernel.builtinSamplers.size())
                    kernel.builtinSamplers[i].bindPoint = match->index;
            }
            else
            {
                // A texture the linked program doesn't report is dropped, so it won't be bound to
                // a unit that may belong to another texture.
                kernel.textures.erase(kernel.textures.begin() + (ptrdiff_t)i);
                if (i < kernel.builtinSamplers.size())
                    kernel.builtinSamplers.erase(kernel.builtinSamplers.begin() + (ptrdiff_t)i);
            }
        }
    }
    for (const GpuProgramParameters::ImageParameter& image : reflected.GetImageParams())
    {
        if (!preResolved)
            kernel.outBuffers.push_back(ComputeShaderResource{image.name, image.name, image.unit, ComputeBufferCounter{-1, 0}});
        else if (ComputeShaderResource* r = FindResource(kernel.outBuffers, image.name))
            r->bindPoint = image.unit;
    }
}
