#pragma once

#include <cstddef>
#include <cstdint>

/// A pointer walking an array of T with a byte step (0 for a constant): one
/// channel of an interleaved vertex stream, for instance.
template<class T>
struct StrideIterator
{
    const uint8_t* data;
    unsigned stride;
    const T& operator[](size_t i) const { return *reinterpret_cast<const T*>(data + i * stride); }
};
