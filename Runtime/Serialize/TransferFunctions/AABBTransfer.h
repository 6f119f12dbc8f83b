#pragma once

// The serialized form of AABB: "m_Center", then "m_Extent", both "Vector3f"
// whose type-tree nodes carry meta flag 0x200000. Included by the code that
// transfers boxes, so that AABB.h stays free of serialization.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"

// Containers of boxes are streamed as one block of memory.
static_assert(sizeof(AABB) == 24, "AABB is two packed Vector3f");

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
