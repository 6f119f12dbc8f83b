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
#include "Runtime/Serialize/Tests/Fuzz/StoredFormFuzzSupport.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
using namespace FuzzEntrySupport;

using Orvel::Material;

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
    const dynamic_array<uint8_t> native = WriteStreamed<false>(*material);
    WriteFormSeed(folder, "filled", kStoredStreamed, native);
    WriteFormSeed(folder, "filled-swapped", kStoredStreamedSwapped, WriteStreamed<true>(*material));
    WriteFormSeed(folder, "filled-tree", kStoredTypeTree, native);
    DestroySingleObject(material);
    Material* empty = NewMaterial();
    WriteFormSeed(folder, "empty", kStoredStreamed, WriteStreamed<false>(*empty));
    DestroySingleObject(empty);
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
    Material* material = NewMaterial();
    ReadStoredForm(form, bytes, *material, GeneratedTypeTree(&NewMaterial));
    material->AwakeFromLoad(kDefaultAwakeFromLoad);

    CheckStableWrittenForm(*material, &NewMaterial);
    DestroySingleObject(material);
    return 0;
}
