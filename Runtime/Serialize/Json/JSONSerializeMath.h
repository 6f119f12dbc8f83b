#pragma once

// The JSON forms of the engine's math value types: objects of their members, in
// the order they are written and read.

#include "Runtime/Core/Utilities/BitField.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/Json/JSONSerializeTraits.h"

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
    static const char* GetTypeString(const RectT<float>&) { return "Rectf"; }
    template<class TransferFunction>
    static void Transfer(RectT<float>& data, TransferFunction& transfer)
    {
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
        if constexpr (TransferFunction::IsReading())
        {
            if (transfer.GetDataVersion() == 1 && (data.m_Bits & 0x20) != 0)
                data.m_Bits |= 0xFFFF0000u;
        }
    }
};
