#pragma once

// The serialized forms of the value types that script fields hold and that had
// none yet: Matrix4x4f ("e00".."e33", row by row out of column-major storage)
// and ColorRGBA32 ("ColorRGBA" version 2 holding "rgba" as one unsigned int,
// whose four bytes keep their stream order in either byte order).

#include <cstdint>
#include <cstring>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"

template<>
struct SerializeTraits<Matrix4x4f>
{
    typedef Matrix4x4f value_type;
    static const char* GetTypeString(const void* = nullptr) { return "Matrix4x4f"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 64; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        static const char* const kNames[4][4] = {{"e00", "e01", "e02", "e03"},
                                                 {"e10", "e11", "e12", "e13"},
                                                 {"e20", "e21", "e22", "e23"},
                                                 {"e30", "e31", "e32", "e33"}};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(data.m_Data[column * 4 + row], kNames[row][column]);
    }
};

template<>
struct SerializeTraits<ColorRGBA32>
{
    typedef ColorRGBA32 value_type;
    static const char* GetTypeString(const void* = nullptr) { return "ColorRGBA"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr size_t MinimumStreamedSize() { return 4; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        uint32_t rgba;
        std::memcpy(&rgba, &data, sizeof(rgba));
        // The bytes are r, g, b, a in the stream whatever its byte order: a
        // reversing transfer reverses the value, so reverse it around that.
        if constexpr (TransferFunction::IsSwapping())
            SwapEndianBytes(rgba);
        transfer.Transfer(rgba, "rgba");
        if constexpr (TransferFunction::IsSwapping())
            SwapEndianBytes(rgba);
        std::memcpy(&data, &rgba, sizeof(rgba));
    }
};
