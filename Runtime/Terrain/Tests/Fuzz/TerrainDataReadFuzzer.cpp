// Fuzz entry of the stored terrain asset (class 156). The first byte picks the
// form (its value mod 3): streamed native, streamed byte-swapped, or through
// the type tree the class generates. A heightmap whose arrays disagree with
// its sizes is rebuilt; then heights, normals, errors and bounds are sampled
// and, for small maps, the base map is blended on the loading-thread path.
// What was read must write a stable form.
// Properties: no crash, no read outside the bytes or the arrays, a stable result.

#include <cstdint>
#include <cstdlib>

#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialize/Tests/Fuzz/StoredFormFuzzSupport.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
using namespace FuzzEntrySupport;

TerrainData* NewTerrainFuzzObject()
{
    return static_cast<TerrainData*>(
        Object::Produce(TerrainData::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

bool Initialize()
{
    static bool done = false;
    if (!done)
    {
        FuzzEntrySupport::InitializeFuzzEntry();
        EnsureObjectModel();
        done = true;
    }
    return true;
}

void ExerciseTerrain(TerrainData& data)
{
    Heightmap& heightmap = data.GetHeightmap();
    // Larger stored widths ask for a rebuild of up to 32769 squared samples.
    if (heightmap.GetWidth() > 1025 || heightmap.GetWidth() < 0)
        return;
    heightmap.RepairAfterLoad();
    if (heightmap.GetWidth() < 2)
        return;
    for (float u : { 0.0f, 0.37f, 1.0f })
    {
        heightmap.GetInterpolatedHeight(u, 1.0f - u);
        heightmap.GetInterpolatedNormal(u, u);
        heightmap.GetSteepness(u, 0.5f);
    }
    heightmap.GetBounds();
    heightmap.GetBounds(0, 0, 0);
    heightmap.GetMaximumHeightError(0, 0, heightmap.GetMipLevels());
    dynamic_array<int> patches(kMemTempAlloc);
    heightmap.RecomputeInvalidPatches(patches);
    if (heightmap.GetWidth() <= 129)
        heightmap.PrecomputeError(0, 0, heightmap.GetWidth(), heightmap.GetHeight(), false);
    SplatDatabase& splats = data.GetSplatDatabase();
    if (splats.m_BaseMapResolution >= 16 && splats.m_BaseMapResolution <= 128 && splats.m_AlphamapResolution >= 16 &&
        splats.m_AlphamapResolution <= 128)
        splats.RecalculateBasemap(true);
    splats.MainThreadCleanup();
}

void WriteTerrainSeeds(const char* folder, const char* name, TerrainData& data)
{
    const dynamic_array<uint8_t> native = WriteStreamed<false>(data);
    const std::string base(name);
    WriteFormSeed(folder, base.c_str(), kStoredStreamed, native);
    WriteFormSeed(folder, (base + "-swapped").c_str(), kStoredStreamedSwapped, WriteStreamed<true>(data));
    WriteFormSeed(folder, (base + "-tree").c_str(), kStoredTypeTree, native);
    dynamic_array<uint8_t> cut(native);
    cut.resize_uninitialized(native.size() / 2);
    WriteFormSeed(folder, (base + "-truncated").c_str(), kStoredStreamed, cut);
}
} // namespace

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    Initialize();
    // A small hill like the sample game's, with layers and records in every database.
    TerrainData* hill = NewTerrainFuzzObject();
    hill->SetName("Hill");
    Heightmap& heightmap = hill->GetHeightmap();
    heightmap.SetResolution(33);
    std::vector<float> heights(33 * 33);
    for (int i = 0; i < 33 * 33; ++i)
        heights[i] = (float)((i * 7919) % 1000) / 1000.0f;
    heightmap.SetHeights(0, 0, 33, 33, heights.data(), false);
    heightmap.SetSize(Vector3f(200, 40, 200));
    hill->GetSplatDatabase().Init(16, 16);
    hill->GetSplatDatabase().m_Splats.resize(2);
    hill->GetSplatDatabase().m_AlphaTextures.resize(1);
    hill->GetDetailDatabase().m_Patches.resize(1);
    hill->GetDetailDatabase().m_Patches[0].layerIndices = { 0, 1 };
    hill->GetDetailDatabase().m_DetailPrototypes.resize(1);
    hill->GetTreeDatabase().m_Instances.resize(2);
    hill->GetTreeDatabase().m_TreePrototypes.resize(1);
    WriteTerrainSeeds(folder, "hill", *hill);
    // The same asset with a heightmap whose arrays are too short for its width.
    heightmap.m_Heights.resize_uninitialized(100);
    WriteTerrainSeeds(folder, "short-heights", *hill);
    DestroySingleObject(hill);
    TerrainData* empty = NewTerrainFuzzObject();
    WriteTerrainSeeds(folder, "empty", *empty);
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
    TerrainData* object = NewTerrainFuzzObject();
    ReadStoredForm(form, bytes, *object, GeneratedTypeTree(&NewTerrainFuzzObject));
    ExerciseTerrain(*object);
    CheckStableWrittenForm(*object, &NewTerrainFuzzObject);
    DestroySingleObject(object);
    return 0;
}
