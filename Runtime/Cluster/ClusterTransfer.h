#pragma once

// The frame state a master sends its slaves: word 0 of the script random
// state, the input manager's state, the time manager's state and the cluster
// input state, written one after the other in native byte order.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

class ClusterTransfer
{
public:
    /// Writes the frame state into the empty buffer.
    void TransferToBuffer(dynamic_array<uint8_t>& buffer);
    /// Applies the frame state of buffer. A state shorter than its parts, or
    /// whose counts or lengths exceed the bytes left, is refused whole: the
    /// node keeps its own state and false comes back.
    bool TransferFromBuffer(dynamic_array<uint8_t>& buffer);

    /// Words 1-3 of the random state from word 0: word[i] = word[i-1] * 1812433253 + 1.
    static void RecomputeRandomWords();
};
