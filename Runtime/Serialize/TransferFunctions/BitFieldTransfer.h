#pragma once

// The serialized form of BitField: "BitField" version 2 holding "m_Bits"
// ("unsigned int", meta flags 4194305). Data of version 1 with bit 5 set
// extends the mask to the 16 upper layers.

#include "Runtime/Core/Utilities/BitField.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"

template<>
struct SerializeTraits<BitField>
{
    typedef BitField value_type;
    static const char* GetTypeString(const void* = nullptr) { return "BitField"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 4; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.m_Bits, "m_Bits", (TransferMetaFlags)4194305);
        if (transfer.IsOldVersion(1) && (data.m_Bits & 0x20u) != 0)
            data.m_Bits |= 0xFFFF0000u;
    }
};
