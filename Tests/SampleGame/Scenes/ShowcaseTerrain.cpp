// The ground of "Showcase": the terrain asset "Showcase Land", 80 x 60 m
// from (-30, 0, -10), heights up to 12 m. The play area (x 0 to 20, z 0 to
// 12, where the walker walks, the crates stand and the fire burns) lies flat
// at height 0; round it the land rises over 14 m into rolling hills (3 to 9 m
// high), so that the back of the view is a hillside. Three layers paint it:
// grass, a flagstone path along the walk (z 6, x -1 to 21) and bare soil
// where the land is steeper than about 15 degrees, blended once at load into a
// base map of 2048 x 2048 the land is drawn from, lit as the look's lit
// terrain material lights (sun, its shadows, sky ambient); it carries a
// terrain collider the crates rest on, its trees (one prototype, a trunk
// in lit bark under a crown of lit leaves; the ones round the play area at
// the places the scene's check looks for, four on the hills) and tufts of
// grass either side of the path. ShowcaseHeight gives the heights to the navigation data too.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/TerrainPhysics/TerrainCollider.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

/// The land's height (m) at world (x, z): 0 over the play area.
float ShowcaseHeight(float x, float z);

namespace
{
const Vector3f kLandOrigin(-30.0f, 0.0f, -10.0f);
const Vector3f kLandSize(80.0f, 12.0f, 60.0f);
const int kLandResolution = 129;
const int kLandMapResolution = 128;
// The base map the land is drawn from, 3 to 4 cm a texel: as fine as the
// layers' own texels seen from the camera.
const int kLandBaseMapResolution = 2048;
const int kLandDetailResolution = 128;
const float kPathZ = 6.0f;

float SmoothStep(float from, float to, float x)
{
    const float t = std::clamp((x - from) / (to - from), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

/// How steep the land is at (x, z): the length of its height gradient.
float ShowcaseSlope(float x, float z);

/// A place on the land (world x, z) in its normalised coordinates.
Vector2f Normalised(float x, float z)
{
    return Vector2f((x - kLandOrigin.x) / kLandSize.x, (z - kLandOrigin.z) / kLandSize.z);
}

/// The world x, z of the middle of cell (i, j) of a map of resolution cells a side.
Vector2f CellCentre(int i, int j, int resolution)
{
    return Vector2f(kLandOrigin.x + ((float)i + 0.5f) / (float)resolution * kLandSize.x,
                    kLandOrigin.z + ((float)j + 0.5f) / (float)resolution * kLandSize.z);
}

/// Grass, path and soil weights at (x, z), summing to 1.
void LayerWeights(float x, float z, float* weights)
{
    const float along = SmoothStep(-2.0f, -1.0f, x) * (1.0f - SmoothStep(21.0f, 22.0f, x));
    const float path = along * (1.0f - SmoothStep(0.8f, 1.2f, std::fabs(z - kPathZ)));
    const float soil = (1.0f - path) * SmoothStep(0.5f, 0.7f, ShowcaseSlope(x, z));
    weights[0] = std::max(0.0f, 1.0f - path - soil);
    weights[1] = path;
    weights[2] = soil;
    weights[3] = 0.0f;
}

struct ShowcaseTree
{
    float x, z, height;
};
/// Round the play area (the check finds the crowns of the second and fourth
/// against the land behind them), then on the hills.
const ShowcaseTree kShowcaseTrees[] = {{1.5f, 11.0f, 4.0f},  {5.0f, 12.5f, 5.0f},  {9.5f, 11.5f, 3.5f},
                                       {19.0f, 12.0f, 4.5f}, {21.0f, 4.0f, 4.0f},  {-1.0f, 3.0f, 3.5f},
                                       {-4.0f, 22.0f, 5.5f}, {12.0f, 27.0f, 6.0f}, {27.0f, 20.0f, 5.0f},
                                       {33.0f, 6.0f, 5.5f}};

/// The prefab every tree of the land is drawn from: the look's tree shape
/// (trunk and crown, 1 tall) in lit bark and leaves, kept in the shared assets.
Orvel::GameObject& AddShowcaseTreePrefab(SampleData::SceneWriter& scene)
{
    Orvel::Material* bark = SampleLook::LitTree(scene, "Showcase Tree Bark", SampleLook::Texture(scene, SampleLook::kBark),
                                                ColorRGBAf(1, 1, 1, 1), Vector2f(2.0f, 1.0f));
    Orvel::Material* crown = SampleLook::LitTree(scene, "Showcase Tree Crown",
                                                 SampleLook::Texture(scene, SampleLook::kLeaves), ColorRGBAf(1, 1, 1, 1),
                                                 Vector2f(3.0f, 2.0f));
    Orvel::GameObject& prefab = *static_cast<Orvel::GameObject*>(SampleData::Make(ClassTraits_GameObject::kClassID));
    prefab.SetName("Showcase Tree");
    AddComponentUnchecked(prefab, ClassTraits_Transform::kClassID, nullptr, nullptr);
    MeshFilter& filter =
        *static_cast<MeshFilter*>(AddComponentUnchecked(prefab, ClassTraits_MeshFilter::kClassID, nullptr, nullptr));
    filter.SetSharedMesh(PPtr<Mesh>(SampleLook::TreeShape(scene)));
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(
        AddComponentUnchecked(prefab, ClassTraits_MeshRenderer::kClassID, nullptr, nullptr));
    renderer.SetMaterialCount(2);
    renderer.SetMaterial(PPtr<Orvel::Material>(bark), 0);
    renderer.SetMaterial(PPtr<Orvel::Material>(crown), 1);
    prefab.Activate();
    scene.AddAsset(prefab);
    for (int c = 0; c < prefab.GetComponentCount(); ++c)
        scene.AddAsset(prefab.GetComponentAtIndex(c));
    return prefab;
}

void AddShowcaseTrees(SampleData::SceneWriter& scene, TerrainData& land)
{
    TreeDatabase& trees = land.GetTreeDatabase();
    TreePrototype prototype;
    prototype.prefab = PPtr<Orvel::GameObject>(&AddShowcaseTreePrefab(scene));
    prototype.bendFactor = 0.0f;
    trees.m_TreePrototypes = {prototype};
    for (const ShowcaseTree& tree : kShowcaseTrees)
    {
        const Vector2f at = Normalised(tree.x, tree.z);
        TreeInstance instance;
        instance.position = Vector3f(at.x, ShowcaseHeight(tree.x, tree.z) / kLandSize.y, at.y);
        instance.widthScale = tree.height;
        instance.heightScale = tree.height;
        instance.color = ColorRGBA32(255, 255, 255, 255);
        instance.lightmapColor = ColorRGBA32(255, 255, 255, 255);
        instance.index = 0;
        trees.m_Instances.push_back(instance);
    }
}

/// Tufts either side of the path and along the foot of the hills, none on
/// the path, round the fire or where the trees stand.
void AddShowcaseGrass(SampleData::SceneWriter& scene, TerrainData& land)
{
    Texture2D* tuft = SampleLook::GrassTuft(scene);
    DetailDatabase& details = land.GetDetailDatabase();
    details.SetDetailResolution(kLandDetailResolution, 8);
    DetailPrototype grass;
    grass.prototypeTexture = PPtr<Texture2D>(tuft);
    grass.renderMode = kDetailRenderWaving;
    grass.healthyColor = ColorRGBAf(0.85f, 1.0f, 0.7f, 1.0f);
    grass.dryColor = ColorRGBAf(0.9f, 0.85f, 0.55f, 1.0f);
    grass.minWidth = 0.5f;
    grass.maxWidth = 0.8f;
    grass.minHeight = 0.35f;
    grass.maxHeight = 0.6f;
    details.SetDetailPrototypes({grass});
    // The loading thread packs the atlas from these.
    details.m_PreloadTextureAtlasData = {PPtr<Texture2D>(tuft)};
    std::vector<int> counts((size_t)kLandDetailResolution * kLandDetailResolution, 0);
    for (int j = 0; j < kLandDetailResolution; ++j)
        for (int i = 0; i < kLandDetailResolution; ++i)
        {
            const Vector2f at = CellCentre(i, j, kLandDetailResolution);
            const bool beside = at.x > -3.0f && at.x < 24.0f &&
                                ((at.y > 0.5f && at.y < 4.0f) || (at.y > 8.0f && at.y < 11.5f) || (at.y > 13.0f && at.y < 17.0f));
            bool clear = std::fabs(at.x - 16.0f) > 1.6f || std::fabs(at.y - 9.0f) > 1.6f;
            for (const ShowcaseTree& tree : kShowcaseTrees)
                clear = clear && (std::fabs(at.x - tree.x) > 1.0f || std::fabs(at.y - tree.z) > 1.0f);
            if (beside && clear)
                counts[(size_t)j * kLandDetailResolution + (size_t)i] = 3;
        }
    details.SetLayer(0, 0, kLandDetailResolution, kLandDetailResolution, 0, counts.data());
}

TerrainData& MakeShowcaseLand(SampleData::SceneWriter& scene)
{
    TerrainData& land = *static_cast<TerrainData*>(SampleData::Make(TerrainData::GetClassIDStatic()));
    land.SetName("Showcase Land");
    Heightmap& heightmap = land.GetHeightmap();
    heightmap.SetResolution(kLandResolution);
    const int side = heightmap.GetWidth();
    std::vector<float> heights((size_t)side * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const float wx = kLandOrigin.x + (float)x / (float)(side - 1) * kLandSize.x;
            const float wz = kLandOrigin.z + (float)y / (float)(side - 1) * kLandSize.z;
            heights[(size_t)x + (size_t)y * side] = ShowcaseHeight(wx, wz) / kLandSize.y;
        }
    heightmap.SetHeights(0, 0, side, side, heights.data(), false);
    heightmap.SetSize(kLandSize);

    SplatDatabase& splats = land.GetSplatDatabase();
    splats.Init(kLandMapResolution, kLandBaseMapResolution);
    std::vector<SplatPrototype> layers(3);
    layers[0].texture = PPtr<Texture2D>(SampleLook::Texture(scene, SampleLook::kGrass));
    layers[0].tileSize = Vector2f(3.0f, 3.0f);
    layers[1].texture = PPtr<Texture2D>(SampleLook::Texture(scene, SampleLook::kStone));
    layers[1].tileSize = Vector2f(2.0f, 2.0f);
    layers[2].texture = PPtr<Texture2D>(SampleLook::Texture(scene, SampleLook::kSoil));
    layers[2].tileSize = Vector2f(4.0f, 4.0f);
    splats.SetSplatPrototypes(layers);
    std::vector<float> weights((size_t)kLandMapResolution * kLandMapResolution * 3);
    for (int v = 0; v < kLandMapResolution; ++v)
        for (int u = 0; u < kLandMapResolution; ++u)
        {
            const Vector2f at = CellCentre(u, v, kLandMapResolution);
            float texel[4];
            LayerWeights(at.x, at.y, texel);
            std::copy(texel, texel + 3, &weights[((size_t)v * kLandMapResolution + u) * 3]);
        }
    splats.SetAlphamaps(0, 0, kLandMapResolution, kLandMapResolution, weights.data());
    for (int i = 0; i < splats.GetAlphaTextureCount(); ++i)
        scene.AddAsset(*splats.GetAlphaTexture(i));
    AddShowcaseGrass(scene, land);
    return land;
}

float ShowcaseSlope(float x, float z)
{
    const float e = 0.25f;
    const float dx = (ShowcaseHeight(x + e, z) - ShowcaseHeight(x - e, z)) / (2.0f * e);
    const float dz = (ShowcaseHeight(x, z + e) - ShowcaseHeight(x, z - e)) / (2.0f * e);
    return std::sqrt(dx * dx + dz * dz);
}
} // namespace

float ShowcaseHeight(float x, float z)
{
    // How far (x, z) lies outside the flat play area, grown by 2 m.
    const float outX = std::max(std::max(-2.0f - x, x - 22.0f), 0.0f);
    const float outZ = std::max(std::max(-2.0f - z, z - 14.0f), 0.0f);
    const float rise = SmoothStep(0.0f, 14.0f, std::sqrt(outX * outX + outZ * outZ));
    const float hills = 6.0f + 2.0f * std::sin(x * 0.31f + 1.0f) * std::cos(z * 0.23f) + 1.0f * std::sin(x * 0.13f - z * 0.17f);
    return rise * hills;
}

Terrain& WriteShowcaseTerrain(SampleData::SceneWriter& scene)
{
    // The asset's calls upload its runtime textures to a device.
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    TerrainData& land = MakeShowcaseLand(scene);
    scene.AddPreloadedAsset(land);
    // The runtime textures are the asset's own, never written.
    land.GetSplatDatabase().MainThreadCleanup();
    land.GetDetailDatabase().MainThreadCleanup();
    SetGfxDevice(nullptr);

    Orvel::GameObject& go = scene.AddGameObject("Showcase Land", kLandOrigin);
    Terrain& terrain = static_cast<Terrain&>(scene.AddComponent(go, Terrain::GetClassIDStatic()));
    terrain.SetTerrainData(PPtr<TerrainData>(&land));
    terrain.SetMaterialType(Terrain::kMaterialCustom);
    terrain.SetMaterialTemplate(PPtr<Orvel::Material>(SampleLook::LitTerrain(scene, "Showcase Land")));
    // The whole land is drawn from its base map, its layers blended once at
    // load: one lookup a pixel where the splat pass took four, which on a
    // software rasteriser made the land more than half a windowed frame.
    terrain.m_SplatMapDistance = 0.0f;
    terrain.m_DetailObjectDistance = 60.0f;
    terrain.m_TreeDistance = 5000.0f;
    // Every tree near enough to draw as its mesh.
    terrain.m_TreeBillboardDistance = 500.0f;
    terrain.m_TreeCrossFadeLength = 5.0f;
    terrain.m_DrawTreesAndFoliage = true;
    // The land takes the shadows of what stands on it but casts none: its
    // hills are too gentle to shade themselves under the sun, and drawing it
    // into the shadow map took a tenth of a windowed frame on a software
    // rasteriser (and shaded its flat ground with shadow acne).
    terrain.m_CastShadows = false;
    // The trees go in once the terrain draws the land, as the Terrain scene adds its own.
    AddShowcaseTrees(scene, land);
    TerrainCollider& collider = static_cast<TerrainCollider&>(scene.AddComponent(go, ClassTraits_TerrainCollider::kClassID));
    collider.m_TerrainData = PPtr<TerrainData>(&land);
    collider.m_EnableTreeColliders = false;
    return terrain;
}
