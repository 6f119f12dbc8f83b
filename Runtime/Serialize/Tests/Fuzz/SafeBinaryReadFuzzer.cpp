// Fuzz entry of the safe binary read. The first byte picks the stored form of
// the type tree (its low bits the file version, kSwapBit the byte order); the
// tree follows in that form and the object's data after it. The data is read
// with SafeBinaryRead into a struct with every value and container kind.
// Property: whatever the tree and the data, the read ends with both of the
// reader's stacks empty, and neither crashes, hangs nor grows without bound.

#include <cstdio>
#include <cstdlib>

#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/Tests/Fuzz/BinaryFuzzValues.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    if (size < 1)
        return 0;

    const int version = binaryfuzz::kTreeVersions[(data[0] & ~binaryfuzz::kSwapBit) % binaryfuzz::kTreeVersionCount];
    const bool swap = (data[0] & binaryfuzz::kSwapBit) != 0;
    // The whole input in a block of its own size: positions are absolute.
    dynamic_array<uint8_t> bytes(kMemDefault);
    bytes.assign(data, data + size);

    TypeTree tree;
    const uint8_t* cursor = bytes.data() + 1;
    if (!ReadTypeTree(tree, cursor, bytes.data() + bytes.size(), version, swap))
        return 0;
    const size_t start = (size_t)(cursor - bytes.data());

    BinaryFuzzValues value;
    {
        MemoryCacheReader source(bytes);
        SafeBinaryRead transfer;
        CachedReader& reader = transfer.Init(tree.Root(), (int)start, (int)(size - start),
                                             swap ? kSwapByteOrder : kNoTransferInstructionFlags, kMemDefault);
        reader.InitRead(source, start, size - start);
        transfer.Transfer(value, "Base");
        if (!transfer.GetPositionStack().empty() || !transfer.GetArrayStack().empty())
        {
            fprintf(stderr, "safe read left %zu nodes and %zu arrays begun\n", transfer.GetPositionStack().size(),
                    transfer.GetArrayStack().size());
            abort();
        }
        reader.End();
    }
    return 0;
}

// Seeds: the struct's own tree in every stored form and byte order, over the
// data of a default and of a filled struct.
extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    FuzzEntrySupport::InitializeFuzzEntry();
    binaryfuzz::ForEachSeedValue([&](const std::string& name, BinaryFuzzValues& value, bool swap) {
        TypeTree tree;
        binaryfuzz::GenerateTree(value, tree);
        const dynamic_array<uint8_t> data = binaryfuzz::WriteValue(value, swap);
        for (int form = 0; form < binaryfuzz::kTreeVersionCount; ++form)
        {
            dynamic_array<uint8_t> seed(kMemDefault);
            seed.push_back((uint8_t)(form | (swap ? binaryfuzz::kSwapBit : 0)));
            binaryfuzz::AppendStoredTree(tree, binaryfuzz::kTreeVersions[form], swap, seed);
            seed.insert(seed.end(), data.begin(), data.end());
            FuzzEntrySupport::WriteSeed(folder, name + "_v" + std::to_string(binaryfuzz::kTreeVersions[form]), seed);
        }
    });
}
