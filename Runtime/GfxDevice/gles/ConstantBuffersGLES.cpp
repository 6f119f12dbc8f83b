/*
 * Collects uniform block values on the CPU and sends them to GL in one pass. SetCBInfo registers a
 * block, FindAndBindCB returns its index and sets its slot, SetCBConstant writes values through
 * that index, and UpdateBuffers uploads and binds. Keys and records sit in two parallel vectors
 * that only Clear shortens, so an index stays valid until then.
 */
#include "Runtime/GfxDevice/gles/ConstantBuffersGLES.h"

#include <cstring>

#include "Runtime/GfxDevice/gles/ApiGLES.h"

void ConstantBuffersGLES::SetCBInfo(int id, int size)
{
    const uint32_t key = Key(id, size);
    for (uint32_t k : m_Keys)
        if (k == key)
            return;
    ConstBuffer record;
    // The copy starts zeroed and dirty, so the first UpdateBuffers sends defined values even if no
    // constant was set.
    record.data = new uint8_t[size]();
    record.buffer = gGL->CreateBuffer(gl::kUniformBuffer, size, nullptr, GL_DYNAMIC_DRAW);
    record.bindIndex = -1;
    record.dirty = true;
    m_Keys.push_back(key);
    m_Buffers.push_back(record);
}

int ConstantBuffersGLES::FindAndBindCB(int id, int bindIndex, int size)
{
    const uint32_t key = Key(id, size);
    for (size_t i = 0; i < m_Keys.size(); ++i)
    {
        if (m_Keys[i] != key)
            continue;
        if (bindIndex >= 0)
            m_Buffers[i].bindIndex = (int16_t)bindIndex;
        return (int)i;
    }
    return -1;
}

void ConstantBuffersGLES::ResetBinds()
{
    for (ConstBuffer& record : m_Buffers)
        record.bindIndex = -1;
}

void ConstantBuffersGLES::SetCBConstant(int index, int offset, const void* value, int size)
{
    ConstBuffer& record = m_Buffers[index];
    uint8_t* destination = record.data + offset;
    bool same;
    if (size == 4)
    {
        uint32_t a, b;
        std::memcpy(&a, destination, 4);
        std::memcpy(&b, value, 4);
        same = a == b;
    }
    else
        same = std::memcmp(destination, value, (size_t)size) == 0;
    if (same)
        return;
    std::memcpy(destination, value, (size_t)size);
    record.dirty = true;
}

void ConstantBuffersGLES::UpdateBuffers()
{
    for (size_t i = 0; i < m_Buffers.size(); ++i)
    {
        ConstBuffer& record = m_Buffers[i];
        // The size comes from the key's upper half: size 64 with id 5 gives 0x00400005, and the
        // shift returns 64.
        if (record.dirty)
            gGL->UploadBufferSubData(record.buffer, gl::kCopyWriteBuffer, 0, (intptr_t)(m_Keys[i] >> 16), record.data);
        if (record.bindIndex >= 0)
            gGL->BindUniformBuffer((uint32_t)record.bindIndex, record.buffer);
        record.dirty = false;
    }
}

void ConstantBuffersGLES::Clear()
{
    for (ConstBuffer& record : m_Buffers)
    {
        delete[] record.data;
        if (record.buffer != 0)
            gGL->DeleteBuffer(record.buffer);
    }
    m_Buffers.clear();
    m_Keys.clear();
}
