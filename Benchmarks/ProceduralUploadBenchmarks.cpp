// The procedural-texture system handing 100 finished materials (one 256 x 256
// RGBA output each) to their textures over the three frames its per-frame
// limit of 40 gives them, against the same 100 uploads made directly: the
// system's own cost (messages, the finished-output map, the fence) over the
// uploads it makes.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/ProceduralTexture.h"
#include "Runtime/Procedural/SubstanceSystem.h"
#include "Runtime/Textures/Tests/TextureObjectTestSupport.h"

namespace
{
const int kUploadBenchMaterials = 100;
const int kUploadBenchSide = 256;

struct ProceduralUploadBench
{
    texturetests::TextureRecordingDevice device;
    std::vector<ProceduralMaterial*> materials;
    std::vector<ProceduralTexture*> textures;

    ProceduralUploadBench()
    {
        EnsureObjectModelForBenchmarks();
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
        if (Texture::s_TextureIDMap == nullptr)
            Texture::InitializeClass();
        if (GetSubstanceSystemPtr() == nullptr)
            ProceduralMaterial::PostInitializeClass();
        for (int i = 0; i < kUploadBenchMaterials; ++i)
        {
            ProceduralTexture* texture = static_cast<ProceduralTexture*>(
                Object::Produce(ClassTraits_ProceduralTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            texture->GetProceduralData().Format = kSubstanceOutputRaw;
            texture->AwakeFromLoad(kDefaultAwakeFromLoad);
            ProceduralMaterial* material = static_cast<ProceduralMaterial*>(
                Object::Produce(ClassTraits_ProceduralMaterial::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            material->GetTextures().push_back(texture);
            textures.push_back(texture);
            materials.push_back(material);
        }
    }

    ~ProceduralUploadBench()
    {
        LockObjectCreation();
        for (Object* object : materials)
            delete_object_internal(object);
        for (Object* object : textures)
            delete_object_internal(object);
        UnlockObjectCreation();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
    }

    static SubstanceTexture_ NewResult()
    {
        SubstanceTexture_ result{};
        const size_t bytes = (size_t)kUploadBenchSide * kUploadBenchSide * 4;
        result.buffer = SubstanceSystem::OnMalloc(bytes, 16);
        std::memset(result.buffer, 0x5A, bytes);
        result.level0Width = (uint16_t)kUploadBenchSide;
        result.level0Height = (uint16_t)kUploadBenchSide;
        result.mipmapCount = 1;
        return result;
    }
};

void BM_SubstanceSystemUploads100FinishedMaterials(benchmark::State& state)
{
    ProceduralUploadBench bench;
    SubstanceSystem& system = GetSubstanceSystem();
    for (auto _ : state)
    {
        state.PauseTiming();
        bench.device.textureUploads.clear();
        for (int i = 0; i < kUploadBenchMaterials; ++i)
        {
            SubstanceSystem::SubstanceMessage message(SubstanceSystem::kSubstanceMsgOutputReady);
            message.output.materialID = (uint32_t)bench.materials[(size_t)i]->GetInstanceID();
            message.output.textureID = (uint32_t)bench.textures[(size_t)i]->GetInstanceID();
            message.output.texture = ProceduralUploadBench::NewResult();
            system.SubmitMainThreadMessage(message, true);
        }
        state.ResumeTiming();
        for (int frame = 0; frame < 3; ++frame)
            system.Update(true);
        state.PauseTiming();
        while (system.IsProcessing())
        {
            system.Update(true);
            Thread::Sleep(0.0001);
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SubstanceSystemUploads100FinishedMaterials)->Unit(benchmark::kMillisecond);

void BM_SubstanceDirectUploadsOf100Results(benchmark::State& state)
{
    ProceduralUploadBench bench;
    std::vector<SubstanceTexture_> results((size_t)kUploadBenchMaterials);
    for (auto _ : state)
    {
        state.PauseTiming();
        bench.device.textureUploads.clear();
        for (SubstanceTexture_& result : results)
            result = ProceduralUploadBench::NewResult();
        state.ResumeTiming();
        for (int i = 0; i < kUploadBenchMaterials; ++i)
        {
            bench.textures[(size_t)i]->UploadSubstanceTexture(results[(size_t)i]);
            SubstanceSystem::OnFree(results[(size_t)i].buffer);
        }
    }
}
BENCHMARK(BM_SubstanceDirectUploadsOf100Results)->Unit(benchmark::kMillisecond);
} // namespace
