#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

/// A vertex or index buffer of a device. The device keeps every live buffer in
/// the circular list of its target, for the buffer accounting.
class GfxBuffer
{
public:
    GfxBuffer() : m_Prev(this), m_Next(this), m_Target(kGfxBufferTargetVertex), m_Mode(kGfxBufferModeImmutable),
                  m_Label(kGfxBufferLabelDefault), m_Size(0) {}
    explicit GfxBuffer(GfxBufferTarget target) : GfxBuffer() { m_Target = target; }
    virtual ~GfxBuffer() { Unlink(); }
    /// Told by a ring of buffers when it wraps round to this buffer (nothing by default).
    virtual void NotifyCircularBufferWrap() {}

    GfxBufferTarget GetTarget() const { return m_Target; }
    GfxBufferMode GetMode() const { return m_Mode; }
    GfxBufferLabel GetLabel() const { return m_Label; }
    uint64_t GetBufferSize() const { return m_Size; }
    void SetDescription(GfxBufferMode mode, GfxBufferLabel label, uint64_t size)
    {
        m_Mode = mode;
        m_Label = label;
        m_Size = size;
    }

    bool IsInList() const { return m_Next != this; }
    /// Links this buffer in front of node (at the tail when node is a list head).
    void InsertBefore(GfxBuffer& node)
    {
        Unlink();
        m_Prev = node.m_Prev;
        m_Next = &node;
        node.m_Prev->m_Next = this;
        node.m_Prev = this;
    }
    void Unlink()
    {
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = m_Next = this;
    }
    GfxBuffer* GetNext() const { return m_Next; }

private:
    GfxBuffer(const GfxBuffer&) = delete;
    GfxBuffer& operator=(const GfxBuffer&) = delete;

    GfxBuffer* m_Prev;
    GfxBuffer* m_Next;
    GfxBufferTarget m_Target;
    GfxBufferMode m_Mode;
    GfxBufferLabel m_Label;
    uint64_t m_Size;
};
