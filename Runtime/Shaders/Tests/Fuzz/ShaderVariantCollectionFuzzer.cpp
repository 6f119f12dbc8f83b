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
#include "Runtime/Serialize/Tests/Fuzz/StoredFormFuzzSupport.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/ShaderNames/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
using namespace FuzzEntrySupport;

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
    const dynamic_array<uint8_t> native = WriteStreamed<false>(*collection);
    WriteFormSeed(folder, "filled", kStoredStreamed, native);
    WriteFormSeed(folder, "filled-swapped", kStoredStreamedSwapped, WriteStreamed<true>(*collection));
    WriteFormSeed(folder, "filled-tree", kStoredTypeTree, native);
    DestroySingleObject(collection);
    ShaderVariantCollection* empty = NewCollection();
    WriteFormSeed(folder, "empty", kStoredStreamed, WriteStreamed<false>(*empty));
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
    const StoredForm form = (StoredForm)(data[0] % kStoredFormCount);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    ShaderVariantCollection* collection = NewCollection();
    ReadStoredForm(form, bytes, *collection, GeneratedTypeTree(&NewCollection));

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

    CheckStableWrittenForm(*collection, &NewCollection);
    DestroySingleObject(collection);
    return 0;
}
