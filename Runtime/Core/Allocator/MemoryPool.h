#pragma once

// Stand-in until the memory pool lands; same interface subset.

#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"

/// Fixed-size blocks carved from larger bubbles; freed blocks are reused.
class MemoryPool
{
public:
    MemoryPool(bool, const char*, int blockSize, int bubbleSize, MemLabelIdentifier label = kMemPoolAlloc,
               int align = 16)
        : m_BlockSize(blockSize < (int)sizeof(void*) ? (int)sizeof(void*) : blockSize)
        , m_BubbleSize(bubbleSize < m_BlockSize ? m_BlockSize : bubbleSize)
        , m_Label(label)
        , m_Align(align)
        , m_Free(nullptr)
    {
        m_BlockSize = (m_BlockSize + m_Align - 1) / m_Align * m_Align;
    }
    ~MemoryPool()
    {
        for (void* bubble : m_Bubbles)
            free_alloc_internal(bubble, m_Label);
    }
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    void* Allocate()
    {
        if (m_Free == nullptr)
            AllocNewBubble();
        void* block = m_Free;
        if (block != nullptr)
            m_Free = *static_cast<void**>(block);
        return block;
    }
    void Deallocate(void* block)
    {
        if (block == nullptr)
            return;
        *static_cast<void**>(block) = m_Free;
        m_Free = block;
    }
    size_t GetBubbleCount() const { return m_Bubbles.size(); }

private:
    void AllocNewBubble()
    {
        const int count = m_BubbleSize / m_BlockSize;
        char* bubble = static_cast<char*>(malloc_internal((size_t)count * m_BlockSize, m_Align, m_Label, 0, __FILE__, __LINE__));
        if (bubble == nullptr)
            return;
        m_Bubbles.push_back(bubble);
        for (int i = count - 1; i >= 0; --i)
            Deallocate(bubble + (size_t)i * m_BlockSize);
    }

    int m_BlockSize;
    int m_BubbleSize;
    MemLabelIdentifier m_Label;
    int m_Align;
    void* m_Free;
    std::vector<void*> m_Bubbles;
};
