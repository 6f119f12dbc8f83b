// Fuzz entry of the stored terrain asset (class 156). The first byte picks the
// form (its value mod 3): streamed native, streamed byte-swapped, or through
// the type tree the class generates. The asset is then awoken as the player
// loads it, on the loading thread and then on the main one: stored sizes past
// their limits are repaired, a heightmap whose arrays disagree with its sizes
// is rebuilt, missing alphamaps are made and the base map is blended. Then
// heights, normals, errors and bounds are sampled and, for small maps, the
// base map is blended again on the loading-thread path.
// The detail grid is validated (an inconsistent one is cleared), its layers
// read and written, the prototypes refreshed and, for small grids, every
// patch mesh built in every mode. The tree records are validated, their
// prototypes refreshed and the mesh trees partitioned; the tree renderer made
// of them renders for a camera standing at the first tree and for one far
// outside the terrain, twice each (the second render keeps what the first made).
// What was read must write a stable form.
// Properties: no crash, no read outside the bytes or the arrays, a stable result.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>
#include <cstdlib>

#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialize/Tests/Fuzz/StoredFormFuzzSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeBinaryTree.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
using namespace FuzzEntrySupport;

TerrainData* NewTerrainFuzzObject()
{
    return static_cast<TerrainData*>(
        Object::Produce(TerrainData::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

RecordingGfxDevice& FuzzTerrainDevice()
{
    static RecordingGfxDevice* device = new RecordingGfxDevice();
    return *device;
}

/// The mesh of the fuzzed mesh trees, so that each tree gets its renderer: a unit box's bounds.
Mesh& FuzzTreeMesh()
{
    static Mesh* mesh = nullptr;
    if (mesh == nullptr)
    {
        mesh = static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        mesh->Reset();
        mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        mesh->SetBounds(AABB(Vector3f(0, 1, 0), Vector3f(1, 1, 1)));
    }
    return *mesh;
}

bool Initialize()
{
    static bool done = false;
    if (!done)
    {
        FuzzEntrySupport::InitializeFuzzEntry();
        EnsureObjectModel();
        // The detail atlas and patch meshes are uploaded to a device.
        SetGfxDevice(&FuzzTerrainDevice());
        // Render textures: the tree renderer's imposters and far billboards run too.
        GetGraphicsCaps().hasRenderToTexture = true;
        GetGraphicsCaps().supportsRenderTextureFormat[0] = true;
        done = true;
    }
    return true;
}

void ExerciseDetails(TerrainData& data, bool heightsUsable)
{
    DetailDatabase& details = data.GetDetailDatabase();
    details.ValidateDetails();
    const int resolution = details.GetResolution();
    if (resolution <= 256)
    {
        const int found = details.GetSupportedLayers(0, 0, resolution, resolution, nullptr);
        std::vector<int> layers((size_t)std::max(found, 1));
        details.GetSupportedLayers(0, 0, resolution, resolution, layers.data());
        std::vector<int> cells((size_t)resolution * resolution + 1, 0);
        const int prototypes = (int)details.GetDetailPrototypes().size();
        for (int index = 0; index < std::min(prototypes, 4); ++index)
            details.GetLayer(0, 0, resolution, resolution, index, cells.data());
        std::vector<int> paint(16);
        for (int i = 0; i < 16; ++i)
            paint[i] = i * 37 - 100;
        details.SetLayer(resolution / 3, resolution / 2, 4, 4, prototypes > 0 ? prototypes - 1 : 0, paint.data());
    }
    details.RefreshPrototypes();
    // Stored references resolve to nothing here: every prototype gets the
    // texture quad (with normals) so that generation runs on the stored values.
    for (DetailPrototype& prototype : details.m_DetailPrototypes)
    {
        prototype.vertices = { Vector3f(-0.5f, 0, 0), Vector3f(-0.5f, 1, 0), Vector3f(0.5f, 1, 0), Vector3f(0.5f, 0, 0) };
        prototype.normals.assign(4, Vector3f(0, 1, 0));
        prototype.uvs.assign(4, Vector2f(0.5f, 0.5f));
        prototype.colors.assign(4, ColorRGBA32(255, 255, 255, 255));
        prototype.triangles = { 0, 1, 2, 2, 3, 0 };
    }
    if (!heightsUsable || details.GetPatchCount() > 16 || details.GetPatchSamples() > 64)
        return;
    for (int py = 0; py < details.GetPatchCount(); ++py)
        for (int px = 0; px < details.GetPatchCount(); ++px)
            for (int mode = 0; mode < kDetailRenderModeCount; ++mode)
                if (Mesh* mesh = details.BuildMesh(px, py, data.GetHeightmap().GetSize(), (DetailRenderMode)mode, 1.0f))
                    DestroySingleObject(mesh);
}

void ExerciseHeightsAndSplats(TerrainData& data)
{
    Heightmap& heightmap = data.GetHeightmap();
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

void ExerciseTrees(TerrainData& data, bool heightsUsable)
{
    TreeDatabase& trees = data.GetTreeDatabase();
    trees.ValidateTrees();
    trees.RefreshPrototypes();
    trees.NeedUpgradeScaledPrototypes();
    // Stored prefabs resolve to nothing here: the first prototype becomes a
    // mesh tree of unit bounds so that the partition runs on the stored instances.
    if (!trees.m_Prototypes.empty())
    {
        trees.m_Prototypes[0].kind = TreeDatabase::Prototype::kMeshTree;
        trees.m_Prototypes[0].bounds = AABB(Vector3f(0, 1, 0), Vector3f(1, 1, 1));
        trees.m_Prototypes[0].mesh = FuzzTreeMesh().GetInstanceID();
    }
    const Vector3f size = data.GetHeightmap().GetSize();
    std::unique_ptr<TreeBinaryTree> root = TreeBinaryTreeBuilder::Build(trees, Vector3f(10, 0, -20), size, 500);
    if (root != nullptr && !trees.m_Instances.empty())
        TreeBinaryTreeBuilder::AddLastTree(*root, Vector3f(10, 0, -20), size, 500);
    if (heightsUsable && !trees.m_Prototypes.empty())
    {
        TreeInstance added = trees.m_Instances.empty() ? TreeInstance() : trees.m_Instances.back();
        added.index = 0;
        trees.AddTree(added);
        trees.RemoveTrees(Vector2f(added.position.x, added.position.z), 0.1f, -1);
    }
    {
        // The tree renderer's upkeep on what was read: creation, a single-tree update, a reload and collection.
        TreeRenderer renderer(trees, Vector3f(10, 0, -20));
        if (!trees.m_Instances.empty())
            renderer.TreeUpdated(0);
        renderer.ReloadTrees();
        dynamic_array<SceneNode, 8> nodes(kMemTempAlloc);
        dynamic_array<AABB> bounds(kMemTempAlloc);
        renderer.CollectTreeRenderers(nodes, bounds);
        // Renders from the first tree's place (near trees as meshes) and from
        // far outside (every tree beyond the fade), each twice.
        Orvel::GameObject& viewer = CreateGameObject("Fuzz Tree Camera", "Camera", nullptr);
        Camera& camera = *viewer.QueryComponent<Camera>();
        const LightManager::Lights lights;
        Vector3f near(10.0f, 5.0f, -20.0f);
        if (!trees.m_Instances.empty())
            near += Scale(trees.m_Instances[0].position, size);
        for (const Vector3f& place : {near, Vector3f(-3000.0f, 50.0f, -3000.0f)})
        {
            viewer.GetComponentTransform().SetPosition(place);
            for (int pass = 0; pass < 2; ++pass)
                renderer.Render(camera, lights, 5000.0f, 50.0f, 5.0f, 50, pass);
        }
        DestroyObjectHighLevel(&viewer);
        // The billboards of the first leaf's trees, with and without indices.
        TreeBinaryTree* leaf = renderer.GetTreeBinaryTree();
        while (leaf != nullptr && !leaf->IsLeaf())
            leaf = leaf->left != nullptr ? leaf->left.get() : leaf->right.get();
        if (leaf != nullptr)
        {
            Mesh* billboards =
                static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
            billboards->Reset();
            billboards->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
            renderer.GenerateBillboardMesh(*billboards, leaf->instances, true);
            renderer.GenerateBillboardMesh(*billboards, leaf->instances, false);
            DestroySingleObject(billboards);
        }
    }
    trees.MainThreadCleanup();
}

void ExerciseTerrain(TerrainData& data)
{
    // The load as the player runs it: the loading thread's part, then the main thread's.
    data.AwakeFromLoadThreaded();
    data.AwakeFromLoad(kDidLoadFromDisk);
    data.CheckConsistency();
    ExerciseHeightsAndSplats(data);
    // Patch meshes sample heights: the heightmap is repaired by now.
    const bool heightsUsable = data.GetHeightmap().GetWidth() >= 2;
    ExerciseDetails(data, heightsUsable);
    ExerciseTrees(data, heightsUsable);
    data.GetDetailDatabase().MainThreadCleanup();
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

    // The sample game's grass: 64 cells with 8 per patch, coverage 8 in a band.
    DetailDatabase& details = hill->GetDetailDatabase();
    details.SetDetailResolution(64, 8);
    details.m_DetailPrototypes.assign(1, DetailPrototype());
    details.m_DetailPrototypes[0].minWidth = details.m_DetailPrototypes[0].minHeight = 0.5f;
    details.m_DetailPrototypes[0].maxWidth = details.m_DetailPrototypes[0].maxHeight = 1.0f;
    std::vector<int> band(6 * 3, 8);
    details.SetLayer(36, 8, 6, 3, 0, band.data());
    WriteTerrainSeeds(folder, "details", *hill);
    // Layers naming prototypes past the list.
    details.m_Patches[1 * 8 + 4].layerIndices.push_back(7);
    details.m_Patches[1 * 8 + 4].numberOfObjects.resize(2 * 64, 3);
    details.m_Patches[0].layerIndices = { 200 };
    details.m_Patches[0].numberOfObjects.assign(64, 1);
    WriteTerrainSeeds(folder, "details-past-prototypes", *hill);
    // A coverage array of the wrong length.
    details.m_Patches[0].numberOfObjects.resize(10);
    WriteTerrainSeeds(folder, "details-short-coverage", *hill);
    details.m_Patches[0].numberOfObjects.resize(300, 9);
    WriteTerrainSeeds(folder, "details-long-coverage", *hill);
    // A stored count that disagrees with the grid, and samples out of range.
    details.m_PatchCount = 9;
    WriteTerrainSeeds(folder, "details-count-mismatch", *hill);
    details.m_PatchCount = 8;
    details.m_PatchSamples = 3;
    WriteTerrainSeeds(folder, "details-few-samples", *hill);
    details.SetDetailResolution(64, 8);
    // Trees: instances of prototypes past the list and below 0, a scale of 0 and NaN positions.
    TreeDatabase& trees = hill->GetTreeDatabase();
    trees.m_Instances.resize(4);
    trees.m_Instances[0].position = Vector3f(0.4f, 0.1f, 0.4f);
    trees.m_Instances[0].widthScale = trees.m_Instances[0].heightScale = 1.0f;
    trees.m_Instances[1].index = 5;
    trees.m_Instances[2].index = -2;
    trees.m_Instances[3].position = Vector3f(std::numeric_limits<float>::quiet_NaN(), 2.0f, -1.0f);
    WriteTerrainSeeds(folder, "trees-invalid", *hill);
    // Many trees on one spot, written whole and truncated by the seed writer.
    trees.m_Instances.assign(600, trees.m_Instances[0]);
    WriteTerrainSeeds(folder, "trees-one-spot", *hill);
    // Trees spread over the whole terrain: more than a leaf holds, far billboards for a far camera.
    for (size_t i = 0; i < trees.m_Instances.size(); ++i)
        trees.m_Instances[i].position = Vector3f((float)(i % 25) / 24.0f, 0.1f, (float)(i / 25) / 23.0f);
    WriteTerrainSeeds(folder, "trees-spread", *hill);
    trees.m_Instances.resize(2);
    // The same asset with a heightmap whose arrays are too short for its width.
    heightmap.m_Heights.resize_uninitialized(100);
    WriteTerrainSeeds(folder, "short-heights", *hill);
    // The largest sizes the stored form can claim over these few bytes: a
    // heightmap of 32769 squared samples, a detail grid of 10000 squared
    // patches, alphamaps and a base map of 2^30 texels a side, 40 layers.
    heightmap.m_Width = heightmap.m_Height = 32769;
    heightmap.m_Levels = 11;
    WriteTerrainSeeds(folder, "hostile-heightmap-width", *hill);
    details.m_PatchCount = 10000;
    WriteTerrainSeeds(folder, "hostile-detail-count", *hill);
    details.SetDetailResolution(64, 8);
    hill->GetSplatDatabase().Init(1 << 30, 1 << 30);
    hill->GetSplatDatabase().m_Splats.resize(40);
    WriteTerrainSeeds(folder, "hostile-splat-sizes", *hill);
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
    // The alphamaps the load made for missing ones are assets of their own.
    SplatDatabase& splats = object->GetSplatDatabase();
    for (int i = 0; i < splats.GetAlphaTextureCount(); ++i)
        if (Texture2D* made = splats.GetAlphaTexture(i))
            DestroySingleObject(made);
    DestroySingleObject(object);
    FuzzTerrainDevice().calls.clear();
    return 0;
}
