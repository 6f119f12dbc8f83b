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
/// A constant's memory image takes at most this many times its stored bytes
/// (an empty relative array: a 4-byte stored count, 12 bytes in memory).
const uint64_t kMaxBlobBytesPerStoredByte = 4;

/// The capacity a reader reserves for a stored size: the size itself when the
/// bytes left in the stream could hold the constant it describes, else the
/// allocator's block size (the constant then takes chained blocks as read).
template<class TransferFunction>
uint64_t ReservableBlobSize(TransferFunction& transfer, uint32_t size, uint64_t blockSize)
{
    if (size > kMaxReservedBlobSize)
        return blockSize;
    if constexpr (TransferFunction::IsReading())
    {
        const uint64_t storedBytesNeeded = ((uint64_t)size + kMaxBlobBytesPerStoredByte - 1) / kMaxBlobBytesPerStoredByte;
        if (!transfer.GetCachedReader().FitsInReadableRange((size_t)storedBytesNeeded))
            return blockSize;
    }
    return size;
}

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
            allocator->Reserve(ReservableBlobSize(transfer, size, allocator->GetBlockSize()));
            constant = allocator->template Construct<T>();
            if (constant == nullptr)
                return;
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
