/*
 * Gives each value type one Transfer template that serves both directions, so a value is written
 * and read under the same names in the same order. The transfer object holds the position in the
 * document; the functions here only hand it one member after another, and a member that is itself
 * a compound value goes through the traits of its own type. With JSONRead, a missing name leaves
 * the member as it was, while an array in place of an object is consumed by position, which makes
 * the order of the calls part of the format. Work that needs the loaded members sits behind
 * IsReading() and comes last.
 */
#pragma once

// The JSON forms of the engine's math value types, colours, curves and
// gradients: objects of their members, in the order they are written and read.

#include "Runtime/Core/Utilities/BitField.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/Json/JSONSerializeTraits.h"

// Read from {"x": 3}, y keeps the value it had before; read from [3, 4], the array cursor gives x
// the 3 and y the 4, whatever the names. Swapping the two calls would therefore change what an
// array means.
template<>
struct JSONSerializeTraits<Vector2f>
{
    static const char* GetTypeString(const Vector2f&) { return "Vector2f"; }
    template<class TransferFunction>
    static void Transfer(Vector2f& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
    }
};

template<>
struct JSONSerializeTraits<Vector3f>
{
    static const char* GetTypeString(const Vector3f&) { return "Vector3f"; }
    template<class TransferFunction>
    static void Transfer(Vector3f& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
    }
};

template<>
struct JSONSerializeTraits<Vector4f>
{
    static const char* GetTypeString(const Vector4f&) { return "Vector4f"; }
    template<class TransferFunction>
    static void Transfer(Vector4f& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        transfer.Transfer(data.w, "w");
    }
};

// The four components are stored exactly as read: nothing here normalises them, and a missing one
// keeps its old value beside the new ones.
template<>
struct JSONSerializeTraits<Quaternionf>
{
    static const char* GetTypeString(const Quaternionf&) { return "Quaternionf"; }
    template<class TransferFunction>
    static void Transfer(Quaternionf& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        transfer.Transfer(data.w, "w");
    }
};

/// Version 2: "serializedVersion" "2" comes first.
template<>
struct JSONSerializeTraits<RectT<float> >
{
    // While JSONRead reads an array of these, this string is its current type name; it need not
    // match the C++ spelling.
    static const char* GetTypeString(const RectT<float>&) { return "Rectf"; }
    template<class TransferFunction>
    static void Transfer(RectT<float>& data, TransferFunction& transfer)
    {
        // The version is set ahead of the members so that it leads the object. Nothing here asks
        // for the version when reading, so data of any version is read by the same four names.
        transfer.SetVersion(2);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.width, "width");
        transfer.Transfer(data.height, "height");
    }
};

/// "eRC" holds the element of row R and column C, index R + 4C of the
/// column-major storage; rows first: "e00", "e01", "e02", "e03", "e10", ...
template<>
struct JSONSerializeTraits<Matrix4x4f>
{
    static const char* GetTypeString(const Matrix4x4f&) { return "Matrix4x4f"; }
    template<class TransferFunction>
    static void Transfer(Matrix4x4f& data, TransferFunction& transfer)
    {
        static const char* const kNames[4][4] = {
            {"e00", "e01", "e02", "e03"},
            {"e10", "e11", "e12", "e13"},
            {"e20", "e21", "e22", "e23"},
            {"e30", "e31", "e32", "e33"}};
        for (int row = 0; row < 4; ++row)
        {
            // The row loop is the outer one, so an array of 16 numbers is taken row by row
            // although storage runs by column: its second number goes to "e01", row 0 and column
            // 1, which is storage index 0 + 4 * 1 = 4.
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(data.Get(row, column), kNames[row][column]);
        }
    }
};

template<>
struct JSONSerializeTraits<AABB>
{
    static const char* GetTypeString(const AABB&) { return "AABB"; }
    template<class TransferFunction>
    static void Transfer(AABB& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_Center, "m_Center");
        transfer.Transfer(data.m_Extent, "m_Extent");
    }
};

/// Version 2. Reading data of version 1 (no "serializedVersion" in the value or
/// its saved ancestors) with bit 5 set extends the mask to the 16 upper layers.
template<>
struct JSONSerializeTraits<BitField>
{
    static const char* GetTypeString(const BitField&) { return "BitField"; }
    template<class TransferFunction>
    static void Transfer(BitField& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.m_Bits, "m_Bits");
        // The condition is a compile-time one, so the block is dropped for a transfer that does
        // not read, and such a transfer needs no GetDataVersion().
        if constexpr (TransferFunction::IsReading())
        {
            // This must follow the transfer of m_Bits, since it tests the loaded mask. At version
            // 1, 0x21 becomes 0xFFFF0021 and 0x01 stays as it is. The version may come from an
            // enclosing value: a mask without its own, inside an object marked 2, counts as 2 and
            // is not extended.
            if (transfer.GetDataVersion() == 1 && (data.m_Bits & 0x20) != 0)
                data.m_Bits |= 0xFFFF0000u;
        }
    }
};

// Components are plain numbers with no clamping here, so values above 1 or below 0 pass through in
// both directions.
template<>
struct JSONSerializeTraits<ColorRGBAf>
{
    static const char* GetTypeString(const ColorRGBAf&) { return "ColorRGBA"; }
    template<class TransferFunction>
    static void Transfer(ColorRGBAf& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.r, "r");
        transfer.Transfer(data.g, "g");
        transfer.Transfer(data.b, "b");
        transfer.Transfer(data.a, "a");
    }
};

/// Four numbers 0 to 255, not the packed word of the binary form.
template<>
struct JSONSerializeTraits<ColorRGBA32>
{
    static const char* GetTypeString(const ColorRGBA32&) { return "ColorRGBA"; }
    template<class TransferFunction>
    static void Transfer(ColorRGBA32& data, TransferFunction& transfer)
    {
        // Reading keeps the low 8 bits of an integer and does not clamp, so 300 arrives as 300 -
        // 256 = 44.
        transfer.Transfer(data.r, "r");
        transfer.Transfer(data.g, "g");
        transfer.Transfer(data.b, "b");
        transfer.Transfer(data.a, "a");
    }
};

// Keys are usually read as elements of a curve's array; a key that lacks a slope keeps the one its
// element already held.
template<>
struct JSONSerializeTraits<KeyframeTpl<float> >
{
    static const char* GetTypeString(const KeyframeTpl<float>&) { return "Keyframe"; }
    template<class TransferFunction>
    static void Transfer(KeyframeTpl<float>& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.time, "time");
        transfer.Transfer(data.value, "value");
        transfer.Transfer(data.inSlope, "inSlope");
        transfer.Transfer(data.outSlope, "outSlope");
    }
};

/// Version 2; the keys are read into an array under the reader's memory label,
/// and every read ends by invalidating the cached segment.
template<>
struct JSONSerializeTraits<AnimationCurveTpl<float> >
{
    static const char* GetTypeString(const AnimationCurveTpl<float>&) { return "AnimationCurve"; }
    template<class TransferFunction>
    static void Transfer(AnimationCurveTpl<float>& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.m_Curve, "m_Curve");
        transfer.Transfer(data.m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(data.m_PostInfinity, "m_PostInfinity");
        transfer.Transfer(data.m_RotationOrder, "m_RotationOrder");
        // The cached segment was worked out from the keys held before the read, so it must be
        // dropped once they may have changed. This happens even if no name was found.
        if constexpr (TransferFunction::IsReading())
            data.InvalidateCache();
    }
};

/// "key0" to "key7", "ctime0" to "ctime7", "atime0" to "atime7", then the key
/// counts; every read ends by validating both kinds of keys, so a gradient read
/// from anything holds at least two of each.
template<>
struct JSONSerializeTraits<GradientNEW>
{
    static const char* GetTypeString(const GradientNEW&) { return "GradientNEW"; }
    template<class TransferFunction>
    static void Transfer(GradientNEW& data, TransferFunction& transfer)
    {
        static const char* const kKeys[] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
        static const char* const kColorTimes[] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                  "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kAlphaTimes[] = {"atime0", "atime1", "atime2", "atime3",
                                                  "atime4", "atime5", "atime6", "atime7"};
        // All three name tables are indexed up to kMaxNumKeys, so they have to change length
        // together with it.
        static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == GradientNEW::kMaxNumKeys, "one name per key");
        // All keys come first, then all colour times, then all alpha times. Read from an array,
        // key i is element i, its colour time element 8 + i, its alpha time element 16 + i, and
        // the two counts are elements 24 and 25.
        for (int i = 0; i < GradientNEW::kMaxNumKeys; ++i)
            transfer.Transfer(data.GetKey(i), kKeys[i]);
        for (int i = 0; i < GradientNEW::kMaxNumKeys; ++i)
            transfer.Transfer(data.GetColorTime(i), kColorTimes[i]);
        for (int i = 0; i < GradientNEW::kMaxNumKeys; ++i)
            transfer.Transfer(data.GetAlphaTime(i), kAlphaTimes[i]);
        // The counts pass through local bytes because the gradient offers them by getter and
        // setter. Starting from the current counts gives a writer its values and lets a reader
        // keep the old count when the name is missing.
        uint8_t colorKeys = (uint8_t)data.GetNumColorKeys();
        uint8_t alphaKeys = (uint8_t)data.GetNumAlphaKeys();
        transfer.Transfer(colorKeys, "m_NumColorKeys");
        transfer.Transfer(alphaKeys, "m_NumAlphaKeys");
        if constexpr (TransferFunction::IsReading())
        {
            // The counts are stored before validation, so that the checks run on the loaded counts
            // together with the loaded keys and times.
            data.SetNumColorKeys(colorKeys);
            data.SetNumAlphaKeys(alphaKeys);
            data.ValidateColorKeys();
            data.ValidateAlphaKeys();
        }
    }
};
