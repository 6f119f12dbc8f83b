#pragma once

// The serialized forms of the value types that script fields hold and that had
// none yet: Matrix4x4f ("e00".."e33", row by row out of column-major storage)
// and ColorRGBA32 ("ColorRGBA" version 2 holding "rgba" as one unsigned int,
// whose four bytes keep their stream order in either byte order).

#include <cstdint>
#include <cstring>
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
        uint32_t rgba;
        std::memcpy(&rgba, &data, sizeof(rgba));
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
        std::memcpy(&data, &rgba, sizeof(rgba));
    }
};

// The native values behind the managed wrappers AnimationCurve, RectOffset and
// the GUI style: "Keyframe", "AnimationCurve" (version 2), "RectOffset",
// "GUIStyleState" and "GUIStyle" in its stored order.

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"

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

template<>
struct SerializeTraits<RectOffset>
{
    typedef RectOffset value_type;
    static const char* GetTypeString(const void* = nullptr) { return "RectOffset"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 16; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_Left, "m_Left");
        transfer.Transfer(data.m_Right, "m_Right");
        transfer.Transfer(data.m_Top, "m_Top");
        transfer.Transfer(data.m_Bottom, "m_Bottom");
    }
};

/// A style's object reference, kept as an instance ID, transferred as a
/// reference of the named type.
template<const char* (*typeName)()>
struct StyleReference
{
    int& instanceID;
};

inline const char* StyleBackgroundTypeName()
{
    return "PPtr<Texture2D>";
}
inline const char* StyleFontTypeName()
{
    return "PPtr<Font>";
}

template<const char* (*typeName)()>
struct SerializeTraits<StyleReference<typeName> >
{
    typedef StyleReference<typeName> value_type;
    static const char* GetTypeString(const void* = nullptr) { return typeName(); }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 12; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        TransferPPtrInstanceID(data.instanceID, transfer);
    }
};

/// A style state's text colour: "ColorRGBA" with "r", "g", "b", "a".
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

template<>
struct SerializeTraits<GUIStyleState>
{
    typedef GUIStyleState value_type;
    static const char* GetTypeString(const void* = nullptr) { return "GUIStyleState"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 28; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        StyleReference<&StyleBackgroundTypeName> background = {data.m_Background};
        transfer.Transfer(background, "m_Background");
        StyleTextColor color = {data.m_TextColor};
        transfer.Transfer(color, "m_TextColor");
    }
};

template<>
struct SerializeTraits<GUIStyle>
{
    typedef GUIStyle value_type;
    static const char* GetTypeString(const void* = nullptr) { return "GUIStyle"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 4 + 8 * 28 + 4 * 16 + 12 + 12 + 4 + 8 + 8 + 8 + 4; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_Name, "m_Name");
        transfer.Transfer(data.m_Normal, "m_Normal");
        transfer.Transfer(data.m_Hover, "m_Hover");
        transfer.Transfer(data.m_Active, "m_Active");
        transfer.Transfer(data.m_Focused, "m_Focused");
        transfer.Transfer(data.m_OnNormal, "m_OnNormal");
        transfer.Transfer(data.m_OnHover, "m_OnHover");
        transfer.Transfer(data.m_OnActive, "m_OnActive");
        transfer.Transfer(data.m_OnFocused, "m_OnFocused");
        transfer.Transfer(data.m_Border, "m_Border");
        transfer.Transfer(data.m_Margin, "m_Margin");
        transfer.Transfer(data.m_Padding, "m_Padding");
        transfer.Transfer(data.m_Overflow, "m_Overflow");
        StyleReference<&StyleFontTypeName> font = {data.m_Font};
        transfer.Transfer(font, "m_Font");
        transfer.Transfer(data.m_FontSize, "m_FontSize");
        transfer.Transfer(data.m_FontStyle, "m_FontStyle");
        transfer.Transfer(data.m_Alignment, "m_Alignment");
        transfer.Transfer(data.m_WordWrap, "m_WordWrap");
        transfer.Transfer(data.m_RichText, "m_RichText");
        transfer.Align();
        transfer.Transfer(data.m_TextClipping, "m_TextClipping");
        transfer.Transfer(data.m_ImagePosition, "m_ImagePosition");
        transfer.Transfer(data.m_ContentOffset, "m_ContentOffset");
        transfer.Transfer(data.m_FixedWidth, "m_FixedWidth");
        transfer.Transfer(data.m_FixedHeight, "m_FixedHeight");
        transfer.Transfer(data.m_StretchWidth, "m_StretchWidth");
        transfer.Transfer(data.m_StretchHeight, "m_StretchHeight");
        transfer.Align();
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
