#pragma once

#include <cstdint>

#include "Runtime/Animation/kinetra/Memory.h"
#include "Runtime/Animation/kinetra/OffsetPtr.h"

namespace kinetra
{
/// The largest stored size a reader reserves in one block: a damaged size
/// field must not ask for gigabytes up front (the constant then takes chained
/// blocks as it is read).
const uint32_t kMaxReservedBlobSize = 64u << 20;

/// How an owning asset stores one constant: its 32-bit size field (the size of
/// the constant's blob image), then the constant's fields. A reader takes the
/// owner's chained allocator from the transfer's user data; for a null
/// constant it first reserves one block of the stored size, so that a right
/// size puts the whole constant in one block. A null constant is written as a
/// default one.
template<class T, class TransferFunction>
void TransferBlobSerialize(T*& constant, const char* name, uint32_t& size, const char* sizeName,
                           TransferFunction& transfer)
{
    transfer.Transfer(size, sizeName);
    if constexpr (TransferFunction::IsReading())
    {
        if (constant == nullptr)
        {
            memory::ChainedAllocator* allocator = static_cast<memory::ChainedAllocator*>(GetTransferAllocator(transfer));
            assert(allocator != nullptr && "reading a constant needs the owner's chained allocator");
            if (allocator == nullptr)
                return;
            allocator->Reserve(size <= kMaxReservedBlobSize ? size : allocator->GetBlockSize());
            constant = allocator->template Construct<T>();
        }
        transfer.Transfer(*constant, name);
    }
    else
    {
        if (constant == nullptr)
        {
            T defaults;
            transfer.Transfer(defaults, name);
        }
        else
        {
            transfer.Transfer(*constant, name);
        }
    }
}
}
