#pragma once

// Writing and reading one value through the streamed transfer kinds and a
// memory stream, for tests.

#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

/// The bytes StreamedBinaryWrite<kSwap> gives for value.
template<bool kSwap = false, class T>
dynamic_array<uint8_t> WriteStreamed(T& value, TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<kSwap> transfer;
    transfer.Init(flags, BuildTargetSelection::NoTarget()).InitWrite(sink);
    value.Transfer(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return bytes;
}

/// Reads value from bytes with StreamedBinaryRead<kSwap>; returns the position End reports.
template<bool kSwap = false, class T>
size_t ReadStreamed(dynamic_array<uint8_t>& bytes, T& value, TransferInstructionFlags flags = kNoTransferInstructionFlags,
                    MemLabelIdentifier label = kMemDefault)
{
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<kSwap> transfer;
    transfer.SetFlags(flags);
    transfer.SetMemoryLabel(label);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    value.Transfer(transfer);
    return transfer.GetCachedReader().End();
}
