#pragma once

// The serialized forms of the value types that script fields hold and that had
// none yet: Matrix4x4f ("e00".."e33", row by row out of column-major storage)
// and ColorRGBA32 ("ColorRGBA" version 2 holding "rgba" as one unsigned int,
// whose four bytes keep their stream order in either byte order).

#include <cstdint>
#include <type_traits>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"

class SafeBinaryRead;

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
        uint32_t rgba = data.GetUInt32();
        // The bytes are r, g, b, a in the stream whatever its byte order: a
        // reversing transfer reverses the value, so reverse it around that.
        bool reverses = TransferFunction::IsSwapping();
        if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
            reverses = transfer.ConvertEndianess();
        if (reverses)
            SwapEndianBytes(rgba);
        transfer.Transfer(rgba, "rgba");
        if (reverses)
            SwapEndianBytes(rgba);
        data = ColorRGBA32(rgba);
    }
};

// The native value behind the managed wrapper AnimationCurve: "Keyframe" and
// "AnimationCurve" (version 2). The GUI's RectOffset and GUIStyle have theirs
// with the GUI (Runtime/IMGUI/GUIStyleTransfer.h).

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"

template<>
struct SerializeTraits<KeyframeTpl<float> >
{
    typedef KeyframeTpl<float> value_type;
    static const char* GetTypeString(const void* = nullptr) { return "Keyframe"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr size_t MinimumStreamedSize() { return 16; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.time, "time");
        transfer.Transfer(data.value, "value");
        transfer.Transfer(data.inSlope, "inSlope");
        transfer.Transfer(data.outSlope, "outSlope");
    }
};
static_assert(sizeof(KeyframeTpl<float>) == 16, "a float key is four packed floats");

template<>
struct SerializeTraits<AnimationCurveTpl<float> >
{
    typedef AnimationCurveTpl<float> value_type;
    static const char* GetTypeString(const void* = nullptr) { return "AnimationCurve"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 16; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.m_Curve, "m_Curve");
        transfer.Transfer(data.m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(data.m_PostInfinity, "m_PostInfinity");
        transfer.Transfer(data.m_RotationOrder, "m_RotationOrder");
        if constexpr (TransferFunction::IsReading())
            data.InvalidateCache();
    }
};

/// A colour held elsewhere, as "ColorRGBA" with "r", "g", "b", "a": a GUI style
/// state's text colour, a script's colour read by name.
struct StyleTextColor
{
    ColorRGBAf& color;
};

template<>
struct SerializeTraits<StyleTextColor>
{
    typedef StyleTextColor value_type;
    static const char* GetTypeString(const void* = nullptr) { return "ColorRGBA"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 16; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.color.r, "r");
        transfer.Transfer(data.color.g, "g");
        transfer.Transfer(data.color.b, "b");
        transfer.Transfer(data.color.a, "a");
    }
};

/// A colour as a collection element of the readers by name: "ColorRGBA" with "r", "g", "b", "a".
struct ScriptColorValue
{
    float r, g, b, a;
};

template<>
struct SerializeTraits<ScriptColorValue>
{
    typedef ScriptColorValue value_type;
    static const char* GetTypeString(const void* = nullptr) { return "ColorRGBA"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr size_t MinimumStreamedSize() { return 16; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.r, "r");
        transfer.Transfer(data.g, "g");
        transfer.Transfer(data.b, "b");
        transfer.Transfer(data.a, "a");
    }
};
