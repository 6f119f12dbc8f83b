#pragma once

#include <cstddef>

/// A plain byte buffer that grows by at least a fixed step (label Utility,
/// 64-byte aligned). No locking.
class GrowableBuffer
{
public:
    /// Allocates initialCapacity bytes; nothing is used yet.
    GrowableBuffer(size_t initialCapacity, size_t growStep);
    /// The same capacity, used size and step, with a copy of the used bytes.
    GrowableBuffer(const GrowableBuffer& other);
    GrowableBuffer& operator=(const GrowableBuffer&) = delete;
    ~GrowableBuffer();

    /// Grows the capacity by the larger of (to - from) and the grow step,
    /// keeping the contents. The owner calls it when writing [from, to) would
    /// pass the capacity, then sets the used size to `to`.
    void EnlargeBuffer(size_t from, size_t to);

    unsigned char* m_Buffer;
    size_t m_Capacity;
    size_t m_Used;
    size_t m_GrowStep;
};
