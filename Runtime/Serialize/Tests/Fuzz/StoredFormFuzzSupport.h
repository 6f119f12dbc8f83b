#pragma once

// Fuzz entries of one stored object: the first input byte picks the form the
// rest is read in (streamed native, streamed byte-swapped, or through the type
// tree the object generates), and the entry checks that what was read writes a
// stable form. Seeds carry the form byte before the written bytes.

#include <cstdint>
#include <cstring>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheWriter.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

namespace FuzzEntrySupport
{
enum StoredForm
{
    kStoredStreamed = 0,
    kStoredStreamedSwapped = 1,
    kStoredTypeTree = 2,
    kStoredFormCount = 3
};

/// The type tree objects of T generate, made once from an object make() returns.
template<class T>
const TypeTree& GeneratedTypeTree(T* (*make)())
{
    static TypeTree* tree = nullptr;
    if (tree == nullptr)
    {
        tree = new TypeTree();
        T* object = make();
        GenerateTypeTree(*object, tree);
        DestroySingleObject(object);
    }
    return *tree;
}

template<bool kSwap, class T>
dynamic_array<uint8_t> WriteStreamed(T& object)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<kSwap> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection::NoTarget()).InitWrite(sink);
    object.Transfer(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return bytes;
}

template<bool kSwap, class T>
void ReadStreamed(dynamic_array<uint8_t>& bytes, T& object)
{
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<kSwap> transfer;
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    object.Transfer(transfer);
    transfer.GetCachedReader().End();
}

template<class T>
void ReadThroughTree(dynamic_array<uint8_t>& bytes, T& object, const TypeTree& tree)
{
    MemoryCacheReader source(bytes);
    SafeBinaryRead transfer;
    CachedReader& reader = transfer.Init(tree.Root(), 0, (int)bytes.size(), kNoTransferInstructionFlags, kMemDefault);
    reader.InitRead(source, 0, bytes.size());
    TransferObjectRoot(object, transfer);
    reader.End();
}

/// Reads bytes into object in the form the entry's first byte picked.
template<class T>
void ReadStoredForm(StoredForm form, dynamic_array<uint8_t>& bytes, T& object, const TypeTree& tree)
{
    if (form == kStoredStreamed)
        ReadStreamed<false>(bytes, object);
    else if (form == kStoredStreamedSwapped)
        ReadStreamed<true>(bytes, object);
    else
        ReadThroughTree(bytes, object, tree);
}

/// Aborts unless what object holds writes the same bytes after a read into a fresh object from make().
template<class T>
void CheckStableWrittenForm(T& object, T* (*make)())
{
    dynamic_array<uint8_t> first = WriteStreamed<false>(object);
    T* again = make();
    ReadStreamed<false>(first, *again);
    const dynamic_array<uint8_t> second = WriteStreamed<false>(*again);
    DestroySingleObject(again);
    if (first.size() != second.size() || std::memcmp(first.data(), second.data(), first.size()) != 0)
        abort();
}

/// A seed: the form byte (a form, or what an entry packs into that byte with
/// it), then the bytes.
inline void WriteFormSeed(const char* folder, const char* name, uint8_t formByte, const dynamic_array<uint8_t>& bytes)
{
    dynamic_array<uint8_t> seed(kMemTempAlloc);
    seed.push_back(formByte);
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    WriteSeed(folder, name, seed);
}
}
