// Fuzz entry of the string, interned-name, reference, string-keyed multimap
// and streamed-resource transfers. The first input byte picks the reader (bit
// 0: the stream is byte-swapped; bit 1: read through the type tree of the
// fields instead of streamed), the rest is the stored data, copied into a block
// of exactly its size. Property: whatever was read, writing it, reading that
// back and writing again gives the same bytes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Files/Tests/StringAndReferenceHolder.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"

namespace
{
// References are resolved in the loading thread's mode: without a persistent
// manager they stay plain instance IDs.
const TransferInstructionFlags kReadFlags = kLoadingThreadRead;

void ReadSafe(dynamic_array<uint8_t>& bytes, StringAndReferenceHolder& holder, bool swap)
{
    static const TypeTree tree = GenerateStringAndReferenceTree();
    MemoryCacheReader source(bytes);
    SafeBinaryRead transfer;
    const TransferInstructionFlags flags = swap ? (kReadFlags | kSwapByteOrder) : kReadFlags;
    transfer.Init(tree.Root(), 0, (int)bytes.size(), flags, kMemDefault).InitRead(source, 0, bytes.size());
    transfer.Transfer(holder, "Base");
    transfer.GetCachedReader().End();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes;
    bytes.resize_uninitialized(size - 1);
    if (size > 1)
        memcpy(bytes.data(), data + 1, size - 1);

    StringAndReferenceHolder read;
    if (mode & 2)
        ReadSafe(bytes, read, (mode & 1) != 0);
    else if (mode & 1)
        ReadStreamed<true>(bytes, read, kReadFlags);
    else
        ReadStreamed<false>(bytes, read, kReadFlags);

    dynamic_array<uint8_t> first = WriteStreamed(read);
    StringAndReferenceHolder again;
    ReadStreamed<false>(first, again, kReadFlags);
    dynamic_array<uint8_t> second = WriteStreamed(again);
    if (first.size() != second.size() || (first.size() != 0 && memcmp(first.data(), second.data(), first.size()) != 0))
    {
        fprintf(stderr, "string and reference round trip: %zu bytes written, then %zu\n", first.size(), second.size());
        abort();
    }
    return 0;
}
