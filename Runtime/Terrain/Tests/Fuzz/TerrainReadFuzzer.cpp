// Fuzz entry of the stored terrain component (class 218). The first byte picks
// the form (its value mod 4): streamed native, streamed byte-swapped, through
// the type tree the class generates, or through that tree marked version 2
// (the older form whose material type follows its template). What was read
// must write a stable form; then the component's renderers are built for a
// camera over a small asset of its own and the level-of-detail passes run
// with the stored pixel error, maximum level and base-map distance, and the
// stored lightmap indices and scale-offsets go through the setters.
// Properties: no crash, no hang, no read outside the bytes, a stable result.

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Serialize/Tests/Fuzz/StoredFormFuzzSupport.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"

namespace
{
using namespace FuzzEntrySupport;

const int kOlderTypeTree = 3;
const int kTerrainFormCount = 4;

Terrain* NewTerrainComponent()
{
    return static_cast<Terrain*>(Object::Produce(Terrain::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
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

/// The asset and camera every input is drawn with, made once.
struct TerrainFuzzScene
{
    TerrainData* asset;
    Camera* camera;
};

TerrainFuzzScene& Scene()
{
    static TerrainFuzzScene scene = [] {
        TerrainFuzzScene made;
        made.asset = static_cast<TerrainData*>(
            Object::Produce(TerrainData::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        made.asset->GetHeightmap().SetResolution(65);
        std::vector<float> heights(65 * 65);
        for (size_t i = 0; i < heights.size(); ++i)
            heights[i] = (float)((i * 7919) % 1000) / 1000.0f;
        made.asset->GetHeightmap().SetHeights(0, 0, 65, 65, heights.data(), false);
        made.asset->GetHeightmap().SetSize(Vector3f(200, 40, 200));
        made.camera = static_cast<Camera*>(Object::Produce(ClassTraits_Camera::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        made.camera->Reset();
        return made;
    }();
    return scene;
}

const TypeTree& OlderTypeTree()
{
    static TypeTree* tree = nullptr;
    if (tree == nullptr)
    {
        tree = new TypeTree(GeneratedTypeTree(&NewTerrainComponent));
        tree->GetNode(0).m_Version = 2;
    }
    return *tree;
}

void ExerciseTerrain(Terrain& terrain)
{
    terrain.FlushDirty();
    terrain.GetRenderer(Scene().camera, true);
    const Vector4f baked = terrain.GetLightmapST(0), realtime = terrain.GetLightmapST(1);
    const uint16_t bakedIndex = terrain.GetLightmapIndex(0), realtimeIndex = terrain.GetLightmapIndex(1);
    terrain.SetTerrainData(PPtr<TerrainData>(Scene().asset));
    Terrain::Renderers* renderers = terrain.GetRenderer(Scene().camera, true);
    if (renderers == nullptr || renderers->terrain == nullptr)
        abort();
    terrain.SetLightmapIndex(bakedIndex, 0);
    terrain.SetLightmapIndex(realtimeIndex == 0xFFFF ? -1 : realtimeIndex, 1);
    terrain.SetLightmapST(baked, 0);
    terrain.SetLightmapST(realtime, 1);
    terrain.SetDynamicUVST(realtime, baked);
    terrain.GetLightmapSTConsideringDynamicUVRect(1);
    renderers->terrain->RenderStep1(Scene().camera, terrain.m_HeightmapMaximumLOD, terrain.m_HeightmapPixelError,
                                    terrain.m_SplatMapDistance);
    renderers->terrain->RenderStep2();
    terrain.SetDetailObjectDensity(terrain.GetDetailObjectDensity());
    terrain.SampleHeight(Vector3f(baked.x, baked.y, baked.z));
    terrain.GetWorldAABB();
    terrain.Flush();
}

void WriteComponentSeeds(const char* folder, const char* name, Terrain& terrain)
{
    const dynamic_array<uint8_t> native = WriteStreamed<false>(terrain);
    const std::string base(name);
    WriteFormSeed(folder, base.c_str(), kStoredStreamed, native);
    WriteFormSeed(folder, (base + "-swapped").c_str(), kStoredStreamedSwapped, WriteStreamed<true>(terrain));
    WriteFormSeed(folder, (base + "-tree").c_str(), kStoredTypeTree, native);
    WriteFormSeed(folder, (base + "-older").c_str(), (uint8_t)kOlderTypeTree, native);
    dynamic_array<uint8_t> cut(native);
    cut.resize_uninitialized(native.size() / 2);
    WriteFormSeed(folder, (base + "-truncated").c_str(), kStoredStreamed, cut);
}
} // namespace

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    Initialize();
    Terrain* terrain = NewTerrainComponent();
    WriteComponentSeeds(folder, "default", *terrain);
    // The sample game's terrain: the legacy diffuse material, lightmapped.
    terrain->SetMaterialType(Terrain::kMaterialLegacyDiffuse);
    terrain->m_SplatMapDistance = 1000.0f;
    terrain->SetLightmapIndex(3, 0);
    terrain->SetLightmapST(Vector4f(0.5f, 0.5f, 0.25f, 0.0f), 1);
    WriteComponentSeeds(folder, "sample", *terrain);
    // A pixel error that compares false with everything and a deep maximum level.
    terrain->m_HeightmapPixelError = std::numeric_limits<float>::quiet_NaN();
    terrain->m_HeightmapMaximumLOD = -3;
    WriteComponentSeeds(folder, "nan-error", *terrain);
    // A stored lightmap scale-offset of NaNs, whose values the target samples the height at.
    terrain->SetLightmapST(Vector4f(std::numeric_limits<float>::quiet_NaN(), 0.0f,
                                    std::numeric_limits<float>::quiet_NaN(), 0.0f),
                           0);
    WriteComponentSeeds(folder, "nan-lightmap-st", *terrain);
    // A stored material type past the four known ones (any int is stored as given).
    terrain->SetMaterialType((Terrain::MaterialType)64);
    WriteComponentSeeds(folder, "material-type-64", *terrain);
    DestroySingleObject(terrain);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = Initialize();
    (void)initialized;
    if (size < 1)
        return 0;
    const int form = data[0] % kTerrainFormCount;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    Terrain* terrain = NewTerrainComponent();
    if (form == kOlderTypeTree)
        ReadThroughTree(bytes, *terrain, OlderTypeTree());
    else
        ReadStoredForm((StoredForm)form, bytes, *terrain, GeneratedTypeTree(&NewTerrainComponent));
    CheckStableWrittenForm(*terrain, &NewTerrainComponent);
    ExerciseTerrain(*terrain);
    DestroySingleObject(terrain);
    return 0;
}
