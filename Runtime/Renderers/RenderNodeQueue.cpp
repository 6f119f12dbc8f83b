/*
 * Stores nodes in one growing array and their variable-sized data in a second, byte-addressed one.
 * Nodes refer to that data by offset, not pointer, so growing the byte buffer leaves them valid,
 * while pointers and references obtained earlier go stale. A caller adds a node, reserves bytes
 * and fills both in; Cleanup then drops the references held and rewinds both arrays without
 * freeing them.
 */
#include "Runtime/Renderers/RenderNodeQueue.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Shaders/Material.h"

RenderNodeQueue::RenderNodeQueue(MemLabelIdentifier label)
    : m_Label(label), m_Nodes(nullptr), m_NodeCount(0), m_NodeCapacity(0), m_Bytes(nullptr), m_ByteSize(0),
      m_ByteCapacity(0)
{
}

RenderNodeQueue::~RenderNodeQueue()
{
    // Must come before the frees, because it reads both arrays.
    Cleanup();
    ORVEL_FREE(m_Label, m_Nodes);
    ORVEL_FREE(m_Label, m_Bytes);
}

uint32_t RenderNodeQueue::AddNode()
{
    if (m_NodeCount == m_NodeCapacity)
    {
        const uint32_t capacity = m_NodeCapacity == 0 ? 1 : m_NodeCapacity * 2;
        Node* nodes = static_cast<Node*>(ORVEL_MALLOC_ALIGNED(m_Label, sizeof(Node) * capacity, alignof(Node)));
        if (m_NodeCount != 0)
            std::memcpy(static_cast<void*>(nodes), m_Nodes, sizeof(Node) * m_NodeCount);
        ORVEL_FREE(m_Label, m_Nodes);
        m_Nodes = nodes;
        m_NodeCapacity = capacity;
    }
    // The new node holds garbage until the caller fills it; Cleanup reads its callback, property
    // sheet, material count and materials offset.
    return m_NodeCount++;
}

uint32_t RenderNodeQueue::ReserveBytes(size_t size)
{
    // Every reservation starts on a 16-byte boundary (the buffer itself is
    // 16-aligned), so the records kept there (material records, mesh rendering
    // data) are read and written at their own alignment.
    const size_t offset = (m_ByteSize + (kByteAlignment - 1)) & ~(kByteAlignment - 1);
    // With 20 bytes used and 40 requested, offset is 32 and needed is 72; a capacity of 64 then
    // grows to 128.
    const size_t needed = offset + size;
    if (needed > m_ByteCapacity)
    {
        const size_t capacity = std::max(m_ByteCapacity * 2, needed);
        uint8_t* bytes = static_cast<uint8_t*>(ORVEL_MALLOC_ALIGNED(m_Label, capacity, kByteAlignment));
        if (m_ByteSize != 0)
            std::memcpy(bytes, m_Bytes, m_ByteSize);
        ORVEL_FREE(m_Label, m_Bytes);
        m_Bytes = bytes;
        m_ByteCapacity = capacity;
    }
    m_ByteSize = needed;
    return (uint32_t)offset;
}

void RenderNodeQueue::ReserveSpaceForNodes(unsigned long n)
{
    if (n > m_NodeCapacity)
    {
        Node* nodes = static_cast<Node*>(ORVEL_MALLOC_ALIGNED(m_Label, sizeof(Node) * n, alignof(Node)));
        if (m_NodeCount != 0)
            std::memcpy(static_cast<void*>(nodes), m_Nodes, sizeof(Node) * m_NodeCount);
        ORVEL_FREE(m_Label, m_Nodes);
        m_Nodes = nodes;
        // Grows to exactly n, without the doubling AddNode uses.
        m_NodeCapacity = (uint32_t)n;
    }
    const size_t bytes = (size_t)n * 128;
    if (bytes > m_ByteCapacity)
    {
        uint8_t* data = static_cast<uint8_t*>(ORVEL_MALLOC_ALIGNED(m_Label, bytes, kByteAlignment));
        if (m_ByteSize != 0)
            std::memcpy(data, m_Bytes, m_ByteSize);
        ORVEL_FREE(m_Label, m_Bytes);
        m_Bytes = data;
        m_ByteCapacity = bytes;
    }
}

void RenderNodeQueue::Swap(RenderNodeQueue& other)
{
    // The label travels with the storage, since each block is freed under the label it was
    // allocated with.
    std::swap(m_Label, other.m_Label);
    std::swap(m_Nodes, other.m_Nodes);
    std::swap(m_NodeCount, other.m_NodeCount);
    std::swap(m_NodeCapacity, other.m_NodeCapacity);
    std::swap(m_Bytes, other.m_Bytes);
    std::swap(m_ByteSize, other.m_ByteSize);
    std::swap(m_ByteCapacity, other.m_ByteCapacity);
}

void RenderNodeQueue::Cleanup()
{
    for (uint32_t i = 0; i < m_NodeCount; ++i)
    {
        Node& node = m_Nodes[i];
        // Runs first, while the node's sheet and materials are still referenced. It must not add
        // nodes, as that could move the array under the reference held here.
        if (node.cleanupCallback != nullptr)
            node.cleanupCallback(*this, i);
        if (node.customProperties != nullptr)
            node.customProperties->Release();
        node.customProperties = nullptr;
        MaterialRecord* materials = GetMaterials(i);
        for (int m = 0; m < node.materialCount; ++m)
        {
            if (materials[m].sharedData != nullptr)
                materials[m].sharedData->Release();
            materials[m].sharedData = nullptr;
        }
    }
    m_NodeCount = 0;
    m_ByteSize = 0;
}
