// Fuzz entry of the LightmapSettings reader. The first input byte picks the
// streamed or the type-tree reader; the rest is the stored data.
// Properties: no crash or hang; after the read the renderer index names only
// records of the mapping, and look-ups, appends, erases and the texture table
// over the loaded data stay inside their arrays.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheWriter.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Shared by all inputs and by the seed writer, so each user has to set or clear the settings'
// contents first.
struct Fixture
{
    LightmapSettings* settings;
    TypeTree tree;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    static bool initialized = false;
    if (initialized)
        return fixture;
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    new PersistentManagerDouble();
    fixture.settings = static_cast<LightmapSettings*>(Object::Produce(157, 0, kMemBaseObject, kCreateObjectDefault));
    GenerateTypeTree(*fixture.settings, &fixture.tree);
    initialized = true;
    return fixture;
}

void Check(bool condition, const char* what)
{
    if (condition)
        return;
    fprintf(stderr, "LightmapSettings read property broken: %s\n", what);
    abort();
}

// Sets one 32-bit word, so different numbers give different hashes; the other words keep what the
// constructor gave them.
Hash128 HashOf(uint32_t n)
{
    Hash128 h;
    h.hashData.u32[0] = n;
    return h;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fixture& fixture = GetFixture();
    if (size == 0)
        return 0;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    LightmapSettings& settings = *fixture.settings;
    // The mapping and the lightmaps are cleared separately, because a short read could otherwise
    // leave either from the previous input.
    settings.SetEnlightenSceneMapping(EnlightenSceneMapping());
    settings.ClearLightmaps();
    FuzzEntrySupport::ReadObject(settings, (data[0] & 1) == 0, fixture.tree, bytes);

    EnlightenSceneMapping& mapping = settings.GetEnlightenSceneMapping();
    const dynamic_array<EnlightenRendererInformation>& renderers = mapping.GetRenderers();
    for (const EnlightenRendererInformation& record : renderers)
    {
        const int id = record.renderer.GetInstanceID();
        const EnlightenRendererInformation* found = mapping.GetRendererInformation(id);
        Check(found != nullptr && found >= renderers.begin() && found < renderers.end(), "renderer index inside");
        // Compares IDs and not addresses, because several records may share a renderer. In the
        // seed, records 0 and 2 both have ID 100, and the index may name either.
        Check(found->renderer.GetInstanceID() == id, "renderer index names the renderer");
        // The results of these look-ups are not used; they are made so that an access outside the
        // arrays shows up.
        mapping.GetInputSystemHash(id);
        mapping.GetTerrainInstanceHash(id);
        Vector4f st;
        mapping.GetTerrainChunkUVST(st, id, HashOf(1));
        int system = 0;
        mapping.GetTerrainMainChunkSystemId(system, id);
    }
    // Runs one step past both ends on purpose. With two systems it asks for -1, 0, 1 and 2, so the
    // out-of-range answers are exercised too.
    for (int i = -1; i <= mapping.GetSystemCount(); ++i)
    {
        const EnlightenRendererInformation* first = mapping.GetRenderersBegin(i);
        // A null start means there is no run to check. Otherwise the run may end exactly at the
        // end of the records, but not beyond it.
        if (first != nullptr)
            Check(first >= renderers.begin() && first + mapping.GetRenderersSize(i) <= renderers.end(),
                  "a system's run inside the records");
    }
    int nx = 0, ny = 0;
    mapping.GetTerrainNumChunks(nx, ny, HashOf(0));
    mapping.GetSystemAtlasForInputSystemHash(HashOf(0));

    // The bookkeeping of loaded scenes over whatever was read.
    settings.SetSceneHandle(1);
    // Source and destination are the same object, so Append has to cope with its input growing
    // while it is being copied.
    mapping.Append(2, mapping);
    // Removes the middle range until none is left: with two ranges it erases index 1, then index
    // 0. Each Erase must drop a range, or the loop would not end and the fuzzer would report a
    // hang.
    while (!mapping.GetSceneRanges().empty())
        mapping.Erase((int)mapping.GetSceneRanges().size() / 2);
    // The list is appended to itself here as well, this time under scene handle 2.
    settings.AppendLightmaps(2, settings.GetLightmaps());
    settings.RemoveLightmaps(1);
    settings.Rebuild();
    // Holds only once Rebuild has brought the texture table in line with the appended and removed
    // lightmaps.
    Check(settings.GetLightmapTextureCount() == settings.GetLightmaps().size(), "one table entry per lightmap");
    settings.GetLightmapDecodeValues();
    SphericalHarmonicsL2 sh;
    // The index -1 names no probe, so this takes the out-of-range path.
    settings.GetNonInterpolatedLightProbe(-1, sh);
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    Fixture& fixture = GetFixture();
    LightmapSettings& settings = *fixture.settings;
    dynamic_array<EnlightenRendererInformation> renderers(3, EnlightenRendererInformation());
    dynamic_array<EnlightenSystemInformation> systems(2, EnlightenSystemInformation());
    dynamic_array<EnlightenSystemAtlasInformation> atlases(1, EnlightenSystemAtlasInformation());
    dynamic_array<EnlightenTerrainChunksInformation> chunks(1, EnlightenTerrainChunksInformation());
    dynamic_array<Hash128> probesets(1, HashOf(9));
    // Gives the IDs 100, 101, 100 and the systems 0, 0, 1, so one renderer appears in two systems.
    for (int i = 0; i < 3; ++i)
    {
        renderers[i].renderer.SetInstanceID(100 + (i % 2));
        renderers[i].systemId = i / 2;
        renderers[i].dynamicLightmapSTInSystem = Vector4f(0.5f, 0.5f, 0.25f, 0.0f);
    }
    // The runs must agree with the system IDs set above: system 0 has two records, and system 1
    // has one record starting at index 2.
    systems[0].rendererSize = 2;
    systems[0].inputSystemHash = HashOf(1);
    systems[1].rendererIndex = 2;
    systems[1].rendererSize = 1;
    chunks[0].numChunksInX = 2;
    chunks[0].numChunksInY = 1;
    // All five arrays are handed over together, after the indices between them have been filled
    // in.
    settings.GetEnlightenSceneMapping().SetData(renderers, systems, atlases, chunks, probesets);
    settings.SetLightmaps(dynamic_array<LightmapData>(2, LightmapData()));
    settings.SetLightmapsMode(2);

    auto write = [folder](const char* name, bool streamed, const dynamic_array<uint8_t>& stored) {
        dynamic_array<uint8_t> seed(kMemTempAlloc);
        // The fuzz entry looks at the lowest bit, so 0 leads to the streamed reader and 1 to the
        // type-tree reader.
        seed.push_back(streamed ? 0 : 1);
        seed.insert(seed.end(), stored.begin(), stored.end());
        FuzzEntrySupport::WriteSeed(folder, name, seed);
    };
    const dynamic_array<uint8_t> stored = FuzzEntrySupport::WriteStreamed(settings);
    write("lightmaps-streamed", true, stored);
    write("lightmaps-tree", false, stored);
    dynamic_array<uint8_t> cut(stored);
    cut.resize_uninitialized(cut.size() / 2);
    write("lightmaps-truncated", true, cut);
    // Both parts are emptied so that the last seed holds settings without renderers or lightmaps.
    settings.SetEnlightenSceneMapping(EnlightenSceneMapping());
    settings.ClearLightmaps();
    write("lightmaps-empty", false, FuzzEntrySupport::WriteStreamed(settings));
}
