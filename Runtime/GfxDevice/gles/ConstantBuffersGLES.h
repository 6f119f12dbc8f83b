#pragma once

// The GL core device's uniform blocks: one CPU copy and one GL buffer per
// (size, name) pair, uploaded before a draw only when a constant changed.

#include <cstddef>
#include <cstdint>
#include <vector>

class ConstantBuffersGLES
{
public:
    struct ConstBuffer
    {
        uint8_t* data;
        uint32_t buffer;
        int16_t bindIndex;
        bool dirty;
    };

    ConstantBuffersGLES() {}
    ~ConstantBuffersGLES() { Clear(); }
    ConstantBuffersGLES(const ConstantBuffersGLES&) = delete;
    ConstantBuffersGLES& operator=(const ConstantBuffersGLES&) = delete;

    static uint32_t Key(int id, int size) { return ((uint32_t)size << 16) | ((uint32_t)id & 0xFFFFu); }

    void SetCBInfo(int id, int size);
    /// The index of the block, or -1; a bind index of 0 or more becomes its slot.
    int FindAndBindCB(int id, int bindIndex, int size);
    void ResetBinds();
    void SetCBConstant(int index, int offset, const void* value, int size);
    void UpdateBuffers();
    void Clear();

    size_t GetCount() const { return m_Buffers.size(); }
    const ConstBuffer& Get(int index) const { return m_Buffers[index]; }

private:
    std::vector<uint32_t> m_Keys;
    std::vector<ConstBuffer> m_Buffers;
};
