// Fuzz entry of a stored shader variant collection (class 200). The first byte
// picks the form: streamed native, streamed byte-swapped, or read through the
// type tree the collection generates. Every variant read must be found again
// by the collection's search; the collection is written, read into a second
// one and written once more: the two written forms must match.
// Properties: no crash, no read outside the bytes, a searchable and stable result.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheWriter.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/Fuzz/FuzzEntrySupport.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
enum Form
{
    kStreamed = 0,
    kStreamedSwapped = 1,
    kTypeTree = 2,
    kFormCount = 3
};

ShaderVariantCollection* NewCollection()
{
    return static_cast<ShaderVariantCollection*>(Object::Produce(ClassTraits_ShaderVariantCollection::kClassID, 0,
                                                                 kMemBaseObject, kCreateObjectDefault));
}

bool Initialize()
{
    static bool done = false;
    if (!done)
    {
        FuzzEntrySupport::InitializeFuzzEntry();
        EnsureObjectModel();
        ShaderTests::EnsureShaderSystem();
        done = true;
    }
    return true;
}

const TypeTree& CollectionTree()
{
    static TypeTree* tree = nullptr;
    if (tree == nullptr)
    {
        tree = new TypeTree();
        ShaderVariantCollection* collection = NewCollection();
        GenerateTypeTree(*collection, tree);
        DestroySingleObject(collection);
    }
    return *tree;
}

template<bool kSwap>
dynamic_array<uint8_t> Write(ShaderVariantCollection& collection)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<kSwap> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection::NoTarget()).InitWrite(sink);
    collection.Transfer(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return bytes;
}

template<bool kSwap>
void ReadStreamed(dynamic_array<uint8_t>& bytes, ShaderVariantCollection& collection)
{
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<kSwap> transfer;
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    collection.Transfer(transfer);
    transfer.GetCachedReader().End();
}

void ReadSafe(dynamic_array<uint8_t>& bytes, ShaderVariantCollection& collection)
{
    MemoryCacheReader source(bytes);
    SafeBinaryRead transfer;
    CachedReader& reader =
        transfer.Init(CollectionTree().Root(), 0, (int)bytes.size(), kNoTransferInstructionFlags, kMemDefault);
    reader.InitRead(source, 0, bytes.size());
    TransferObjectRoot(collection, transfer);
    reader.End();
}

void WriteSeed(const char* folder, const char* name, Form form, const dynamic_array<uint8_t>& bytes)
{
    dynamic_array<uint8_t> seed(kMemTempAlloc);
    seed.push_back((uint8_t)form);
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    FuzzEntrySupport::WriteSeed(folder, name, seed);
}
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    Initialize();
    // Two shader entries made from bare shader objects (no text needed to be listed).
    Shader* shaders[2];
    for (Shader*& shader : shaders)
        shader = static_cast<Shader*>(Object::Produce(48, 0, kMemBaseObject, kCreateObjectDefault));
    ShaderVariantCollection* collection = NewCollection();
    collection->SetName("Seed");
    ShaderKeywordSet fog;
    keywords::StringToKeywordSet(OrvelStr("FOG_LINEAR SEED_KEYWORD"), fog);
    collection->AddVariant(shaders[0], 4, fog);
    collection->AddVariant(shaders[0], 5, ShaderKeywordSet());
    collection->AddVariant(shaders[1], 0, fog);
    const dynamic_array<uint8_t> native = Write<false>(*collection);
    WriteSeed(folder, "filled", kStreamed, native);
    WriteSeed(folder, "filled-swapped", kStreamedSwapped, Write<true>(*collection));
    WriteSeed(folder, "filled-tree", kTypeTree, native);
    DestroySingleObject(collection);
    ShaderVariantCollection* empty = NewCollection();
    WriteSeed(folder, "empty", kStreamed, Write<false>(*empty));
    DestroySingleObject(empty);
    for (Shader* shader : shaders)
        DestroySingleObject(shader);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = Initialize();
    (void)initialized;
    if (size < 1)
        return 0;
    const Form form = (Form)(data[0] % kFormCount);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    ShaderVariantCollection* collection = NewCollection();
    if (form == kStreamed)
        ReadStreamed<false>(bytes, *collection);
    else if (form == kStreamedSwapped)
        ReadStreamed<true>(bytes, *collection);
    else
        ReadSafe(bytes, *collection);

    int listed = 0;
    for (const ShaderVariantCollection::ShaderMap::value_type& entry : collection->GetShaders())
        for (const ShaderVariantCollection::VariantInfo& variant : entry.second.variants)
        {
            ++listed;
            if (entry.second.variants.count(variant) != 1)
                abort();
        }
    if (listed != collection->GetVariantCount())
        abort();

    dynamic_array<uint8_t> first = Write<false>(*collection);
    ShaderVariantCollection* again = NewCollection();
    ReadStreamed<false>(first, *again);
    const dynamic_array<uint8_t> second = Write<false>(*again);
    DestroySingleObject(collection);
    DestroySingleObject(again);
    if (first.size() != second.size() || std::memcmp(first.data(), second.data(), first.size()) != 0)
        abort();
    return 0;
}
