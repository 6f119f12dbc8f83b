#include "Runtime/Textures/ComputeBuffer.h"

#include <algorithm>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
/// The live buffers, oldest first: a ring around a root node.
struct ComputeBufferList
{
    ComputeBufferListNode root;
    ComputeBufferList() { root.prev = root.next = &root; }
    ~ComputeBufferList() { root.prev = root.next = nullptr; }
};

ComputeBufferList s_ComputeBuffers;

void Append(ComputeBufferListNode& node)
{
    ComputeBufferListNode& root = s_ComputeBuffers.root;
    node.prev = root.prev;
    node.next = &root;
    root.prev->next = &node;
    root.prev = &node;
}

void Unlink(ComputeBufferListNode& node)
{
    if (node.prev == nullptr)
        return;
    node.prev->next = node.next;
    node.next->prev = node.prev;
    node.prev = node.next = nullptr;
}

template<class Function>
void ForEachBuffer(Function function)
{
    ComputeBufferListNode& root = s_ComputeBuffers.root;
    if (root.next == nullptr)
        return;
    for (ComputeBufferListNode* node = root.next; node != &root; node = node->next)
        function(*node->owner);
}
}

ComputeBuffer::ComputeBuffer(uint64_t count, uint64_t stride, uint32_t flags)
    : m_Count(count), m_Stride(stride), m_Flags(flags), m_BufferID(0)
{
    m_ListNode.owner = this;
    if (s_ComputeBuffers.root.next != nullptr)
        Append(m_ListNode);
    ReloadToGfxDevice();
}

ComputeBuffer::~ComputeBuffer()
{
    UnloadFromGfxDevice();
    Unlink(m_ListNode);
}

bool ComputeBuffer::IsValidScriptSize(int64_t count, int64_t stride)
{
    if (count < 0 || stride < 0)
        return false;
    return (uint64_t)count * (uint64_t)stride < (1ull << 32);
}

void ComputeBuffer::ReloadToGfxDevice()
{
    GfxDevice* real = GetApiGfxDevicePtr();
    if (real == nullptr || !IsGfxDevice())
        return;
    m_BufferID = real->CreateComputeBufferID();
    GetGfxDevice().CreateComputeBuffer(m_BufferID, (size_t)m_Count, (size_t)m_Stride, m_Flags);
}

void ComputeBuffer::UnloadFromGfxDevice()
{
    if (m_BufferID == 0)
        return;
    if (IsGfxDevice())
        GetGfxDevice().DestroyComputeBuffer(m_BufferID);
    if (GfxDevice* real = GetApiGfxDevicePtr())
        real->FreeComputeBufferID(m_BufferID);
    m_BufferID = 0;
}

void ComputeBuffer::UnloadAllFromGfxDevice()
{
    ForEachBuffer([](ComputeBuffer& buffer) { buffer.UnloadFromGfxDevice(); });
}

void ComputeBuffer::ReloadAllToGfxDevice()
{
    ForEachBuffer([](ComputeBuffer& buffer) { buffer.ReloadToGfxDevice(); });
}

uint64_t ComputeBuffer::TransferSize(uint64_t size) const
{
    if (m_Stride == 0)
        return 0;
    const uint64_t whole = m_Count > UINT64_MAX / m_Stride ? UINT64_MAX : m_Count * m_Stride;
    const uint64_t bytes = std::min(whole, size);
    return bytes - bytes % m_Stride;
}

void ComputeBuffer::SetData(const void* data, uint64_t size)
{
    if (data == nullptr || size == 0 || m_BufferID == 0)
        return;
    GetGfxDevice().SetComputeBufferData(m_BufferID, data, (size_t)TransferSize(size));
}

void ComputeBuffer::GetData(void* data, uint64_t size)
{
    if (data == nullptr || size == 0 || m_BufferID == 0)
        return;
    GetGfxDevice().GetComputeBufferData(m_BufferID, data, (size_t)TransferSize(size));
}

void ComputeBuffer::CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t destinationOffset)
{
    if (source == nullptr || destination == nullptr || source->m_BufferID == 0 || destination->m_BufferID == 0)
        return;
    if ((source->m_Flags & kCounterFlags) == 0)
        return;
    GetGfxDevice().CopyComputeBufferCount(source->m_BufferID, destination->m_BufferID, destinationOffset);
}
