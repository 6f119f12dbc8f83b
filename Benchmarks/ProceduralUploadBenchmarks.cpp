// Procedural materials. The procedural-texture system handing 100 finished materials (one 256 x 256
// RGBA output each) to their textures over the three frames its per-frame
// limit of 40 gives them, against the same 100 uploads made directly: the
// system's own cost (messages, the finished-output map, the fence) over the
// uploads it makes.

#include <benchmark/benchmark.h>
#include <lz4.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Platform/Substance/Substance.h"
#include "Platform/Substance/Tests/SubstancePackageWriter.h"
#include "Runtime/Files/AssetBundles/CachingManager.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/FileIO/Tests/FilesTestSupport.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/ProceduralTexture.h"
#include "Runtime/Procedural/SubstanceSystem.h"
#include "Runtime/Textures/Tests/TextureObjectTestSupport.h"
#include "Tests/Support/ScopedEnv.h"

namespace
{
const int kUploadBenchMaterials = 100;
const int kUploadBenchSide = 256;

/// The C library's heap held steady for the upload pair: no trimming, and the
/// 256 KiB blocks (results, recorded copies) from the heap instead of mappings
/// of their own. With its defaults the library returned the pages of a round's
/// freed blocks to the kernel depending on the order of the frees and on how
/// far it had moved its mapping threshold, so one side or the other faulted in
/// fresh pages in its timed part (the ratio ran from 1.4 to 3.4 for the same
/// code). Restored to the library's default values on the way out; its
/// adjustment of the mapping threshold by the sizes freed stays off after.
class SteadyHeap
{
public:
    SteadyHeap()
    {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    }
    ~SteadyHeap()
    {
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    }
    SteadyHeap(const SteadyHeap&) = delete;
    SteadyHeap& operator=(const SteadyHeap&) = delete;
};

/// The recording device with each upload's copy made into a block of its own,
/// kept between rounds, that starts half a page away from its source's offset
/// in a page. A copy whose destination sits a little above its source modulo
/// 4 KiB has every load wait on the store just made to the same page offset,
/// so the same 256 KiB copy took 2.6 times as long for some placements of the
/// two blocks (which the memory manager's and the C library's layouts decide,
/// differently for the two sides of the pair); a driver's copy does not
/// depend on the placement of our blocks.
class UploadBenchDevice : public texturetests::TextureRecordingDevice
{
public:
    /// The uploads recorded since the last ClearUploads.
    size_t uploadCount = 0;

    void ClearUploads() { uploadCount = 0; }

    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, int dataSize, int width,
                         int height, TextureFormat format, int mipCount, unsigned uploadFlags,
                         TextureUsageMode usageMode, TextureColorSpace colorSpace) override
    {
        RecordingGfxDevice::UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount,
                                            uploadFlags, usageMode, colorSpace);
        const size_t page = 4096;
        if (uploadCount == m_Copies.size())
            m_Copies.emplace_back();
        std::vector<uint8_t>& block = m_Copies[uploadCount++];
        if (block.size() < (size_t)dataSize + 2 * page)
            block.resize((size_t)dataSize + 2 * page);
        const uintptr_t base = (reinterpret_cast<uintptr_t>(block.data()) + page - 1) & ~(uintptr_t)(page - 1);
        const uintptr_t offset = (reinterpret_cast<uintptr_t>(data) + page / 2) & (page - 1);
        std::memcpy(reinterpret_cast<uint8_t*>(base + offset), data, (size_t)dataSize);
    }

private:
    std::vector<std::vector<uint8_t> > m_Copies;
};

struct ProceduralUploadBench
{
    SteadyHeap heap;
    UploadBenchDevice device;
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
        bench.device.ClearUploads();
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
        if (bench.device.uploadCount != (size_t)kUploadBenchMaterials)
            state.SkipWithError("not every material was uploaded");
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
        bench.device.ClearUploads();
        for (SubstanceTexture_& result : results)
            result = ProceduralUploadBench::NewResult();
        state.ResumeTiming();
        for (int i = 0; i < kUploadBenchMaterials; ++i)
        {
            bench.textures[(size_t)i]->UploadSubstanceTexture(results[(size_t)i]);
            SubstanceSystem::OnFree(results[(size_t)i].buffer);
        }
    }
    if (bench.device.uploadCount != (size_t)kUploadBenchMaterials)
        state.SkipWithError("not every result was uploaded");
}
BENCHMARK(BM_SubstanceDirectUploadsOf100Results)->Unit(benchmark::kMillisecond);
} // namespace

// A cache hit (the start of a generation reading one 512 x 512 RGBA output
// with its full chain from its cache file: the file read and the LZ4
// decompression) against the same file read with stdio and decompressed by
// hand into a fresh block, the floor of a hit; beside them, the kit
// generating the same output.
namespace
{
const int kCacheBenchSide = 512;
const uint32_t kCacheBenchOutput = 10;

void BenchTakeKitOutput(SubstanceHandle_* handle, unsigned int index, size_t)
{
    SubstanceOutputDesc_ description;
    SubstanceTexture_ result;
    if (substanceHandleGetOutputDesc(handle, index, &description) == 0
        && substanceHandleGetOutputs(handle, 2, description.outputId, 1, &result) == 0)
        SubstanceSystem::OnFree(result.buffer);
}

std::vector<uint8_t> CacheBenchPackage()
{
    SubstancePackageWriter writer;
    writer.AddGraph("checker")
        .AddIntInput(1, "$outputsize", 8, 9, 9)
        .AddFloatInput(2, "a", 3, 1, 0, 0, 1)
        .AddFloatInput(3, "b", 3, 1, 1, 1, 1)
        .AddFloatInput(4, "tiling", 0, 8)
        .AddOutput(kCacheBenchOutput, "diffuse", 1, 2, 3, 4);
    return writer.Bytes();
}

// The material of the cache pair with its one output written to the cache of
// a temporary home.
struct CacheBench
{
    filestest::TempFolder home;
    ScopedEnv scopedHome;
    ProceduralMaterialData data;

    CacheBench() : scopedHome("HOME", home.Path().c_str())
    {
        EnsureObjectModelForBenchmarks();
        if (gFileSystem == nullptr)
            FileSystem::Start();
        GetCachingManager().GetCurrentCache().SetMaximumDiskSpaceAvailable(INT64_MAX);
        data.m_LoadingBehavior = kProceduralCache;
        std::memset(data.m_Hash.hashData.bytes, 0x42, 16);
        ProceduralTextureData texture;
        texture.m_ProceduralTexture.SetInstanceID(77);
        texture.m_RuntimeFormat = kTexFormatRGBA32;
        texture.m_SubstanceTextureUID = ((uint64_t)kCacheBenchOutput << 32) | kCacheBenchOutput;
        data.m_Textures.push_back(texture);

        const int levels = CalculateMipMapCount3D(kCacheBenchSide, kCacheBenchSide, 1);
        std::vector<uint8_t> pixels((size_t)CalculateMipMapOffset(kCacheBenchSide, kCacheBenchSide, kTexFormatRGBA32, levels));
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = (uint8_t)(((i / 4) / 64 + (i / 4) / (64 * kCacheBenchSide)) & 1 ? 255 : (i % 4 == 0 || i % 4 == 3 ? 255 : 0));
        SubstanceTexture_ record{};
        record.buffer = pixels.data();
        record.level0Width = (uint16_t)kCacheBenchSide;
        record.level0Height = (uint16_t)kCacheBenchSide;
        std::map<int, SubstanceTexture_> results{{77, record}};
        data.PostProcess(results, {});
    }

    std::string CacheFilePath() const
    {
        return std::string(data.GetCacheFolder().c_str()) + "/" + data.GetCacheFilename(data.m_Textures[0]).c_str();
    }
};

void BM_ProceduralCacheHitOf512Output(benchmark::State& state)
{
    CacheBench bench;
    // Without a substance system the hit frees the pixels it read, as the
    // floor does; a system would hold them for uploads that never come here
    // (and free them only when the next hit replaces them).
    SubstanceSystem* system = SubstanceSystem::g_SubstanceSystem;
    SubstanceSystem::g_SubstanceSystem = nullptr;
    for (auto _ : state)
    {
        std::set<unsigned> cached;
        if (!bench.data.PreProcess(cached))
            state.SkipWithError("no cache hit");
    }
    SubstanceSystem::g_SubstanceSystem = system;
}
BENCHMARK(BM_ProceduralCacheHitOf512Output)->Unit(benchmark::kMillisecond);

// The floor of a hit: open the cache file, read its 20-byte header and its
// compressed bytes, decompress them into a new block and free both.
void BM_ProceduralCacheFileReadAndLz4ByHand(benchmark::State& state)
{
    CacheBench bench;
    const std::string path = bench.CacheFilePath();
    for (auto _ : state)
    {
        FILE* file = std::fopen(path.c_str(), "rb");
        uint32_t header[5] = {};
        if (file == nullptr || std::fread(header, 4, 5, file) != 5)
        {
            state.SkipWithError("no cache file");
            if (file != nullptr)
                std::fclose(file);
            break;
        }
        char* compressed = static_cast<char*>(std::malloc(header[3]));
        char* pixels = static_cast<char*>(std::aligned_alloc(16, (header[4] + 15u) & ~15u));
        const bool read = std::fread(compressed, 1, header[3], file) == header[3];
        std::fclose(file);
        const int decompressed = read ? LZ4_decompress_safe(compressed, pixels, (int)header[3], (int)header[4]) : -1;
        if (decompressed != (int)header[4])
            state.SkipWithError("bad cache file");
        benchmark::DoNotOptimize(pixels);
        benchmark::ClobberMemory();
        std::free(compressed);
        std::free(pixels);
    }
}
BENCHMARK(BM_ProceduralCacheFileReadAndLz4ByHand)->Unit(benchmark::kMillisecond);

void BM_ProceduralKitGenerationOf512Output(benchmark::State& state)
{
    EnsureObjectModelForBenchmarks();
    const std::vector<uint8_t> package = CacheBenchPackage();
    SubstanceLinkerContext_* linkerContext = nullptr;
    SubstanceLinkerHandle_* linker = nullptr;
    substanceLinkerContextInit(&linkerContext, 0x10001, 19);
    substanceLinkerHandleInit(&linker, linkerContext);
    substanceLinkerHandlePushAssemblyMemory(linker, package.data(), package.size());
    substanceLinkerHandleSelectOutputs(linker, 2, 0);
    const void* linkedData = nullptr;
    size_t linkedSize = 0;
    substanceLinkerHandleLink(linker, &linkedData, &linkedSize);
    const std::vector<uint8_t> linked((const uint8_t*)linkedData, (const uint8_t*)linkedData + linkedSize);
    substanceLinkerHandleRelease(linker);
    substanceLinkerContextRelease(linkerContext);
    SubstanceContext_* context = nullptr;
    substanceContextInitImpl(&context, nullptr, 0x10004, 0);
    substanceContextSetCallback(context, 5, (void*)&SubstanceSystem::OnMalloc);
    substanceContextSetCallback(context, 6, (void*)&SubstanceSystem::OnFree);
    substanceContextSetCallback(context, 2, (void*)&BenchTakeKitOutput);
    SubstanceHandle_* handle = nullptr;
    substanceHandleInit(&handle, context, linked.data(), linked.size(), 0);
    for (auto _ : state)
    {
        uint32_t uid = kCacheBenchOutput;
        substanceHandlePushOutputs(handle, 2, &uid, 1, 0);
        substanceHandleStart(handle, 0);
        substanceHandleFlush(handle);
    }
    substanceHandleRelease(handle);
    substanceContextRelease(context);
}
BENCHMARK(BM_ProceduralKitGenerationOf512Output)->Unit(benchmark::kMillisecond);
} // namespace
