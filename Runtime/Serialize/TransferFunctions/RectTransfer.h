#pragma once

// The serialized form of Rectf: "Rectf" version 2 with "x", "y", "width" and
// "height" (floats). Included by the code that transfers rectangles.

#include "Runtime/Math/Rect.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"

template<>
struct SerializeTraits<Rectf>
{
    typedef Rectf value_type;
    static const char* GetTypeString(const void* = nullptr) { return "Rectf"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 16; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.width, "width");
        transfer.Transfer(data.height, "height");
    }
};
