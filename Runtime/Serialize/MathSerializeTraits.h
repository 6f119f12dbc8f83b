#pragma once

// The serialized forms of the math value types that objects store: each a
// struct of named floats, laid out in the stream as in memory.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/Strings/CommonString.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"

// Containers of these types are streamed as one block of memory.
static_assert(sizeof(Vector3f) == 12, "Vector3f is three packed floats");
static_assert(sizeof(Quaternionf) == 16, "Quaternionf is four packed floats");
static_assert(sizeof(AABB) == 24, "AABB is two packed Vector3f");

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

/// "Quaternionf": "x", "y", "z", "w".
template<>
struct SerializeTraits<Quaternionf>
{
    typedef Quaternionf value_type;
    static const char* GetTypeString(const void* = nullptr) { return Orvel::CommonString::gLiteral_Quaternionf; }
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

/// "AABB": "m_Center", then "m_Extent", both "Vector3f" with meta flag 0x200000.
template<>
struct SerializeTraits<AABB>
{
    typedef AABB value_type;
    static constexpr TransferMetaFlags kVectorMetaFlags = (TransferMetaFlags)0x200000;
    static const char* GetTypeString(const void* = nullptr) { return Orvel::CommonString::gLiteral_AABB; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr size_t MinimumStreamedSize() { return 24; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_Center, "m_Center", kVectorMetaFlags);
        transfer.Transfer(data.m_Extent, "m_Extent", kVectorMetaFlags);
    }
};
