/*
 * Visits a Hash128 one byte at a time in index order, so byte swapping cannot change the stored
 * order.
 */
#pragma once

// A Hash128 is stored as its sixteen bytes, the fields "bytes[0]" to
// "bytes[15]" of type "UInt8", without alignment.

#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"

template<>
struct SerializeTraits<Hash128>
{
    typedef Hash128 value_type;
    static const char* GetTypeString(const void* = nullptr) { return "Hash128"; }
    static constexpr bool MightContainPPtr() { return false; }
    // Block streaming relies on the memory layout being exactly those sixteen bytes: three hashes
    // take 48 bytes.
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr size_t MinimumStreamedSize() { return 16; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        // SafeBinaryRead looks stored fields up by these names; with a changed spelling the lookup
        // fails and that byte keeps its old value.
        static const char* const kNames[16] = {"bytes[0]",  "bytes[1]",  "bytes[2]",  "bytes[3]",
                                               "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
                                               "bytes[8]",  "bytes[9]",  "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(data.hashData.bytes[i], kNames[i]);
    }
};
