#pragma once

// The serialized forms of Vector2f ("x", "y"), Vector3f ("x", "y", "z") and
// Quaternionf ("x", "y", "z", "w"): plain floats, laid out in the stream as in memory. Included by the
// code that transfers them, so that the math headers stay free of serialization.

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Objects/Strings/CommonString.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"

// Containers of these types are streamed as one block of memory.
static_assert(sizeof(Vector2f) == 8, "Vector2f is two packed floats");
static_assert(sizeof(Vector3f) == 12, "Vector3f is three packed floats");
static_assert(sizeof(Quaternionf) == 16, "Quaternionf is four packed floats");
static_assert(sizeof(Vector4f) == 16, "Vector4f is four packed floats");

/// "Vector2f": "x", "y".
template<>
struct SerializeTraits<Vector2f>
{
    typedef Vector2f value_type;
    static const char* GetTypeString(const void* = nullptr) { return Orvel::CommonString::gLiteral_Vector2f; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr size_t MinimumStreamedSize() { return 8; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
    }
};

/// "Vector3f": "x", "y", "z".
template<>
struct SerializeTraits<Vector3f>
{
    typedef Vector3f value_type;
    static const char* GetTypeString(const void* = nullptr) { return Orvel::CommonString::gLiteral_Vector3f; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr size_t MinimumStreamedSize() { return 12; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
    }
};

/// Four float fields "x", "y", "z", "w" under the type name that typeName gives.
template<class T, const char* (*typeName)()>
struct XYZWSerializeTraits
{
    typedef T value_type;
    static const char* GetTypeString(const void* = nullptr) { return typeName(); }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr size_t MinimumStreamedSize() { return 16; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        transfer.Transfer(data.w, "w");
    }
};

inline const char* Vector4fTypeName()
{
    return Orvel::CommonString::gLiteral_Vector4f;
}
inline const char* QuaternionfTypeName()
{
    return Orvel::CommonString::gLiteral_Quaternionf;
}

/// "Vector4f": "x", "y", "z", "w".
template<>
struct SerializeTraits<Vector4f> : XYZWSerializeTraits<Vector4f, &Vector4fTypeName>
{
};

/// "Quaternionf": "x", "y", "z", "w".
template<>
struct SerializeTraits<Quaternionf> : XYZWSerializeTraits<Quaternionf, &QuaternionfTypeName>
{
};
