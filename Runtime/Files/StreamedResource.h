#pragma once

// A serialized reference from an asset to a byte range of a resource file
// (the sample data of an audio clip, say).

#include <cstdint>
#include <cstring>

#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Serialize/TransferFlags.h"

struct StreamedResource
{
    /// Path of the resource file that holds the bytes.
    OrvelStr m_Source;
    /// Position of the first byte in that file.
    uint64_t m_Offset = 0;
    /// Number of bytes.
    uint64_t m_Size = 0;

    static const char* GetTypeString() { return "StreamedResource"; }

    bool operator==(const StreamedResource& other) const
    {
        return m_Source.size() == other.m_Source.size() &&
               std::memcmp(m_Source.data(), other.m_Source.data(), m_Source.size()) == 0 &&
               m_Offset == other.m_Offset && m_Size == other.m_Size;
    }
    bool operator!=(const StreamedResource& other) const { return !(*this == other); }

    /// Streamed: the path as a string with its padding, then the offset and the
    /// size as 8 bytes each. Holds no reference.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsRemapPPtrTransfer())
            return;
        transfer.Transfer(m_Source, "m_Source", kHiddenFieldFlag);
        transfer.Transfer(m_Offset, "m_Offset", kHiddenFieldFlag);
        transfer.Transfer(m_Size, "m_Size", kHiddenFieldFlag);
    }
};
