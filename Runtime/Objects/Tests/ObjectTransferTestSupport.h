#pragma once

// Writing, reading, remapping and describing whole objects through their
// VirtualRedirectTransfer slots, for tests.

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheWriter.h"
#include "Runtime/Serialize/Tests/ByteStreamBuilder.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

/// The bytes StreamedBinaryWrite<false> gives for object.
inline std::vector<uint8_t> WriteObject(Object& object, TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<false> transfer;
    transfer.Init(flags, BuildTargetSelection::NoTarget()).InitWrite(sink);
    object.VirtualRedirectTransfer(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return ToVector(bytes);
}

/// Reads object from bytes with StreamedBinaryRead<kSwap>; returns the number of bytes consumed.
template<bool kSwap = false>
size_t ReadObject(const std::vector<uint8_t>& bytes, Object& object,
                  TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    dynamic_array<uint8_t> data;
    data.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader source(data);
    StreamedBinaryRead<kSwap> transfer;
    transfer.SetFlags(flags);
    transfer.SetMemoryLabel(object.GetMemoryLabel());
    transfer.GetCachedReader().InitRead(source, 0, data.size());
    object.VirtualRedirectTransfer(transfer);
    return transfer.GetCachedReader().End();
}

/// The type tree object's class generates.
inline TypeTree GenerateTypeTree(Object& object)
{
    TypeTree tree;
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &object, 0);
    object.VirtualRedirectTransfer(proxy);
    return tree;
}

/// The type tree of a stand-in for an object's stored layout: a struct whose
/// Transfer visits the stored fields, under a root "Base" of typeName.
template<class T>
TypeTree GenerateStoredTypeTree(T& layout, const char* typeName, int version = 1)
{
    TypeTree tree;
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &layout, (int)sizeof(T));
    proxy.BeginTransfer("Base", typeName, &layout, kNoTransferFlags);
    proxy.SetVersion(version);
    layout.Transfer(proxy);
    proxy.EndTransfer();
    return tree;
}

/// The bytes StreamedBinaryWrite<kSwap> gives for a struct.
template<bool kSwap = false, class T>
std::vector<uint8_t> WriteStruct(T& value)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<kSwap> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection::NoTarget()).InitWrite(sink);
    value.Transfer(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return ToVector(bytes);
}

/// Reads object with SafeBinaryRead from bytes stored with the layout of tree;
/// returns the position reached.
inline size_t ReadObjectSafe(const TypeTree& tree, const std::vector<uint8_t>& bytes, Object& object,
                             TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    dynamic_array<uint8_t> data;
    data.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader source(data);
    SafeBinaryRead transfer;
    CachedReader& reader = transfer.Init(tree.Root(), 0, (int)data.size(), flags, object.GetMemoryLabel());
    reader.InitRead(source, 0, data.size());
    object.VirtualRedirectTransfer(transfer);
    return reader.End();
}

/// The type tree object's class generates, as DebugPrint text; the root's version goes to version.
inline std::string DescribeObject(Object& object, int* version = nullptr)
{
    TypeTree tree;
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &object, 0);
    object.VirtualRedirectTransfer(proxy);
    if (version != nullptr)
        *version = tree.GetNode(0).m_Version;
    std::string text;
    tree.Root().DebugPrint(text);
    return text;
}

/// Records each reference a remapping transfer hands it and answers from a table.
class RecordingRemapFunctor : public GenerateIDFunctor
{
public:
    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags metaFlags) override
    {
        seen.push_back(std::make_pair(oldInstanceID, (uint32_t)metaFlags));
        for (const std::pair<int, int>& entry : remap)
        {
            if (entry.first == oldInstanceID)
                return entry.second;
        }
        return oldInstanceID;
    }

    std::vector<std::pair<int, int> > remap;
    std::vector<std::pair<int, uint32_t> > seen;
};

/// Runs object's remapping transfer with functor.
inline void RemapObject(Object& object, RecordingRemapFunctor& functor, bool readBack,
                        TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    RemapPPtrTransfer transfer(flags, readBack);
    transfer.SetGenerateIDFunctor(&functor);
    object.VirtualRedirectTransfer(transfer);
}
