// Fuzz entry of the GI kit's readers: the first byte picks the kind (input
// workspace, system core, material data, probe-set core, cube-map core, RGBX
// texture), the rest is the stream. A read object is walked through every array
// it holds, then deleted.
// Properties: nothing crashes or reads outside the bytes or the object; a
// reader gives an object or null; after deletion no kit allocation is live.

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Platform/Enlighten/Enlighten.h"
#include "Platform/Enlighten/Tests/GIDataWriter.h"
#include "Platform/Enlighten/Tests/MemoryGeoStream.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"

namespace
{
// Volatile, so the compiler must keep the reads whose results land here; otherwise the walks below
// could be optimised away.
volatile float g_FuzzSink;

// Checks the index tables against each other with abort(), which the fuzzer reports like a crash,
// then runs the data through the material code.
void WalkMaterialData(const Enlighten::ClusterAlbedoWorkspaceMaterialData* m)
{
    // A cluster's samples are the run of clusterSampleCount[c] entries from sampleStart[c]. Each
    // is a texel position, so x and y must lie below the albedo size.
    for (uint32_t c = 0; c < m->clusterCount; ++c)
        for (uint32_t s = 0; s < m->clusterSampleCount[c]; ++s)
            if (m->samples[m->sampleStart[c] + s].x >= m->albedoWidth || m->samples[m->sampleStart[c] + s].y >= m->albedoHeight)
                abort();
    for (uint32_t i = 0; i < m->instanceCount; ++i)
        for (uint32_t k = 0; k < m->instanceClusterCount[i]; ++k)
            if (m->instanceClusters[m->instanceClusterStart[i] + k] >= m->clusterCount)
                abort();
    // Build the working blocks and feed them a texture of the data's size
    // (for sizes a test texture can hold).
    if ((uint64_t)m->albedoWidth * m->albedoHeight > (1u << 22))
        return;
    // The limit above is 4,194,304 texels, so this block is at most 16 MiB at four bytes a texel.
    std::vector<uint8_t> texels((size_t)m->albedoWidth * m->albedoHeight * 4, 200);
    // The workspace is built inside memory the caller supplies, so the size must come from the
    // same data that is passed to the create call.
    void* memory = Geo::AlignedMalloc(Enlighten::CalcDynamicMaterialWorkspaceSize(m), 16, "FuzzWorkspace");
    Enlighten::DynamicMaterialWorkspace* workspace = Enlighten::CreateDynamicMaterialWorkspace(m, memory);
    const Enlighten::TextureDescription texture = { texels.data(), (int)m->albedoWidth, (int)m->albedoHeight, (int)m->albedoWidth * 4 };
    (void)Enlighten::InitialiseAlbedoBufferFromTexture(workspace, m, texture, Enlighten::TextureResolutionScale_Full, nullptr);
    // Has to follow the last use of the workspace and come before the live allocation count is
    // compared.
    Geo::AlignedFree(memory, "FuzzWorkspace");
}

// Each case reads one object, walks it if the reader gave one, and deletes it with the function
// that belongs to its type. A null result is a valid answer to broken bytes.
void WalkKitObject(int kind, Geo::IGeoStream& stream)
{
    using namespace Enlighten;
    switch (kind)
    {
    case 0:
        if (InputWorkspace* o = ReadInputWorkspace(&stream, 0xFFFFFFFF))
        {
            InputWorkspaceDebugPoint point;
            for (int i = 0; i < GetNumberOfPointsInInputWorkspace(o); ++i)
                if (!GetInputWorkspaceDebugPoint(o, &point, i) || o->points[i].cluster >= o->clusterCount)
                    abort();
            DeleteInputWorkspace(o);
        }
        break;
    case 1:
        if (RadSystemCore* o = ReadRadSystemCore(&stream, 4))
        {
            // The 64-bit product keeps a large size from wrapping: 65536 × 65536 would be 0 in 32
            // bits. The comparison is signed, so -1, a texel without a cluster, passes.
            for (uint64_t i = 0; i < (uint64_t)o->outputWidth * o->outputHeight; ++i)
                if (o->clusterMap[i] >= (int32_t)o->clusterCount)
                    abort();
            // Sender and receiver are used as indices without a check of their own; a bad one
            // shows as a read outside the cluster array.
            for (uint32_t t = 0; t < o->transferCount; ++t)
                g_FuzzSink = o->clusters[o->transfers[t].receiver].area + o->clusters[o->transfers[t].sender].area;
            DeleteRadSystemCore(o);
        }
        break;
    case 2:
        if (ClusterAlbedoWorkspaceMaterialData* o = ReadClusterAlbedoWorkspaceMaterialData(&stream, 1))
        {
            WalkMaterialData(o);
            DeleteClusterAlbedoWorkspaceMaterialData(o);
        }
        break;
    case 3:
        if (RadProbeSetCore* o = ReadRadProbeSetCore(&stream, 0xFFFFFFFF))
        {
            for (uint32_t n = 0; n < o->probeCount; ++n)
                for (uint32_t e = 0; e < o->probeEntryCount[n]; ++e)
                    if (o->entries[o->probeEntryStart[n] + e].system >= o->systemCount)
                        abort();
            DeleteRadProbeSetCore(o);
        }
        break;
    case 4:
        if (RadCubeMapCore* o = ReadRadCubeMapCore(&stream, 1))
        {
            g_FuzzSink = (float)GetEnvironmentResolution(o);
            DeleteRadCubeMapCore(o);
        }
        break;
    // Reached for kind 5, since the caller reduces the first byte modulo 6.
    default:
    {
        Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
        if (texture->Load(stream, 0xFFFFFFFF))
        {
            const uint32_t* texels = texture->GetTexels();
            // The last texel is the far end of the block, so a block shorter than width × height
            // shows here.
            g_FuzzSink = (float)texels[(size_t)texture->GetWidth() * texture->GetHeight() - 1];
        }
        // Outside the if, because the texture exists whether or not Load succeeded.
        texture->Release();
        break;
    }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A static local, so the set-up runs once per process and before the first allocation count is
    // taken.
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    // Without a first byte there is no kind to pick, and size - 1 would wrap.
    if (size == 0)
        return 0;
    const int64_t liveBefore = Enlighten::StandIn::TotalLiveAllocations();
    Geo::MemoryGeoStream stream(data + 1, size - 1);
    WalkKitObject(data[0] % 6, stream);
    if (Enlighten::StandIn::TotalLiveAllocations() != liveBefore)
        abort();
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    using namespace Enlighten::TestData;
    const SystemDescription system = TwoQuadSystem();
    // The probe set keeps a pointer to system, which therefore has to stay alive until the files
    // are written.
    ProbeSetDescription probes = FourProbeSet(system);
    CubeMapDescription cube;
    cube.guid.A = 9;
    // The order must match the case numbers in WalkKitObject, because the loop index becomes the
    // kind byte.
    const std::vector<uint8_t> files[6] = { WriteInputWorkspaceFile(system), WriteRadSystemCoreFile(system), WriteMaterialDataFile(system),
                                            WriteProbeSetCoreFile(probes),   WriteCubeMapCoreFile(cube),     WriteRGBXTextureFile(system) };
    const char* names[6] = { "iws", "rsc", "caw", "rpc", "rcc", "rgb" };
    for (int kind = 0; kind < 6; ++kind)
    {
        std::vector<uint8_t> seed(1, (uint8_t)kind);
        seed.insert(seed.end(), files[kind].begin(), files[kind].end());
        FuzzEntrySupport::WriteSeed(folder, names[kind], seed.data(), seed.size());
        // Three bytes are missing at the end while the header still declares the full payload.
        FuzzEntrySupport::WriteSeed(folder, std::string(names[kind]) + "-truncated", seed.data(), seed.size() - 3);
    }
    std::vector<uint8_t> lying(1, 1);
    // The header declares 200 MiB but 32 zero bytes follow, which exercises a reader's handling of
    // a size the stream cannot fill.
    const std::vector<uint8_t> header = WriteKitFile(Enlighten::KitKind_RadSystemCore, system.guid, 1, std::vector<uint8_t>(32, 0), 200u * 1024u * 1024u);
    lying.insert(lying.end(), header.begin(), header.end());
    FuzzEntrySupport::WriteSeed(folder, "rsc-lying-size", lying.data(), lying.size());
}
