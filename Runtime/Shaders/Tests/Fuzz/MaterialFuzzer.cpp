// Fuzz entry of a stored material (class 21). The first byte picks the form:
// streamed native, streamed byte-swapped, or read through the type tree the
// material generates. The material read is awakened (keyword set and property
// build), written again, read back into a second material and written once
// more: the two written forms must match.
// Properties: no crash, no read outside the bytes, a stable written form.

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
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
using Orvel::Material;

enum Form
{
    kStreamed = 0,
    kStreamedSwapped = 1,
    kTypeTree = 2,
    kFormCount = 3
};

Material* NewMaterial()
{
    return static_cast<Material*>(
        Object::Produce(ClassTraits_Material::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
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

const TypeTree& MaterialTree()
{
    static TypeTree* tree = nullptr;
    if (tree == nullptr)
    {
        tree = new TypeTree();
        Material* material = NewMaterial();
        GenerateTypeTree(*material, tree);
        DestroySingleObject(material);
    }
    return *tree;
}

template<bool kSwap>
dynamic_array<uint8_t> Write(Material& material)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<kSwap> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection::NoTarget()).InitWrite(sink);
    material.Transfer(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return bytes;
}

template<bool kSwap>
void ReadStreamed(dynamic_array<uint8_t>& bytes, Material& material)
{
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<kSwap> transfer;
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    material.Transfer(transfer);
    transfer.GetCachedReader().End();
}

void ReadSafe(dynamic_array<uint8_t>& bytes, Material& material)
{
    MemoryCacheReader source(bytes);
    SafeBinaryRead transfer;
    CachedReader& reader =
        transfer.Init(MaterialTree().Root(), 0, (int)bytes.size(), kNoTransferInstructionFlags, kMemDefault);
    reader.InitRead(source, 0, bytes.size());
    TransferObjectRoot(material, transfer);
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
    Material* material = NewMaterial();
    material->SetName("Seed");
    material->SetShaderKeywords(OrvelStr("SEED_A SEED_B"));
    material->SetCustomRenderQueue(2450);
    material->SetGlobalIlluminationFlags(3);
    material->SetOverrideTag("RenderType", "Transparent");
    material->SetOverrideTag("Queue", "Overlay");
    OrvelPropertySheet& saved = material->GetSavedProperties();
    OrvelPropertySheet::OrvelTexEnv slot;
    slot.m_Scale = Vector2f(2, 3);
    saved.m_TexEnvs[Lumora::FastPropertyName("_MainTex")] = slot;
    saved.m_Floats[Lumora::FastPropertyName("_Glossiness")] = 0.5f;
    saved.m_Colors[Lumora::FastPropertyName("_Color")] = ColorRGBAf(1, 0.5f, 0.25f, 1);
    const dynamic_array<uint8_t> native = Write<false>(*material);
    WriteSeed(folder, "filled", kStreamed, native);
    WriteSeed(folder, "filled-swapped", kStreamedSwapped, Write<true>(*material));
    WriteSeed(folder, "filled-tree", kTypeTree, native);
    DestroySingleObject(material);
    Material* empty = NewMaterial();
    WriteSeed(folder, "empty", kStreamed, Write<false>(*empty));
    DestroySingleObject(empty);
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
    Material* material = NewMaterial();
    if (form == kStreamed)
        ReadStreamed<false>(bytes, *material);
    else if (form == kStreamedSwapped)
        ReadStreamed<true>(bytes, *material);
    else
        ReadSafe(bytes, *material);
    material->AwakeFromLoad(kDefaultAwakeFromLoad);

    dynamic_array<uint8_t> first = Write<false>(*material);
    Material* again = NewMaterial();
    ReadStreamed<false>(first, *again);
    const dynamic_array<uint8_t> second = Write<false>(*again);
    DestroySingleObject(material);
    DestroySingleObject(again);
    if (first.size() != second.size() || std::memcmp(first.data(), second.data(), first.size()) != 0)
        abort();
    return 0;
}
