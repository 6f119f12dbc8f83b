#pragma once

// An OrvelGUID is stored as its four 32-bit words, the fields "data[0]" to
// "data[3]" of type "unsigned int", under the type name "GUID".

#include "Runtime/Core/Hash/OrvelGUID.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"

template<>
struct SerializeTraits<OrvelGUID>
{
    typedef OrvelGUID value_type;
    static const char* GetTypeString(const void* = nullptr) { return "GUID"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr size_t MinimumStreamedSize() { return 16; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        static const char* const kNames[4] = {"data[0]", "data[1]", "data[2]", "data[3]"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(data.data[i], kNames[i]);
    }
};
