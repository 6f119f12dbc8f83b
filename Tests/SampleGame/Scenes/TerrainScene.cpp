// "Terrain": a terrain asset, "Hill", built through the asset's own calls: a
// round hill of resolution 129 (three patch levels) over 200 x 200 with a
// height of 40, two texture layers of the look (grass, and soil where x lies
// past the middle, each repeated every 10 m) on 64-texel alphamap and base
// map, kept in the scene's shared assets and preloaded with the scene. A game
// object "Terrain" at the origin carries the terrain component drawing it
// with the look's lit splat shader as its template material, under a
// gradient sky and a sun from behind the camera's left that casts the trees'
// shadows; a camera looks at the hill from the near border. The scene's
// script (Scripts/Terrain/TerrainProbe.cs) finds the asset and reads its base map.
// The asset's details: one texture of golden waving straw on a 64-cell detail
// grid of 8-cell patches, growing 8 to a cell in a band right of the centre
// line in front of the camera. "Terrain" also carries a terrain collider bound
// to the hill, which a second script (TerrainColliderProbe.cs) casts rays onto.
// The soil, seen along the ground towards the hill, asks for anisotropic
// filtering at level kSoilAnisoLevel, the grass for none: the scene shows it on
// purpose, its script (TerrainAnisotropy.cs) takes the pictures of the quality
// settings' other two modes beside the game's own.

#include <cmath>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/TerrainPhysics/TerrainCollider.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/ScriptFields.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

namespace
{
const int kHillResolution = 129;
const int kHillMapResolution = 64;
// The anisotropic filtering the soil asks for (the grass asks for none: 1).
const int kSoilAnisoLevel = 4;

/// Golden straw, 32 x 32: bright blades rising from the bottom row, each of
/// its own height and shade and tapering to its tip, over darker straw
/// between them. Opaque throughout: the detail shader cuts off at half
/// coverage (and the foot of each quad), and the gaps of a sparse tuft would
/// swallow its blades in the atlas's smaller mipmaps at the distance the
/// camera sees the band from.
Texture2D* MakeGoldenStraw(const char* name)
{
    const int size = 32;
    std::vector<ColorRGBA32> pixels((size_t)size * size, ColorRGBA32(170, 140, 45, 255));
    const int blades = 8;
    for (int blade = 0; blade < blades; ++blade)
    {
        // A fixed scatter of roots, heights and shades (no random source: the same texels every run).
        const float root = ((float)blade + 0.5f) / (float)blades;
        const float height = 0.75f + 0.25f * (float)((blade * 7) % 5) / 4.0f;
        const float lean = ((float)((blade * 3) % 5) - 2.0f) * 0.05f;
        const float shade = 0.85f + 0.15f * (float)((blade * 5) % 3) / 2.0f;
        for (int y = 0; y < size; ++y)
        {
            const float v = ((float)y + 0.5f) / (float)size;
            if (v > height)
                break;
            const float along = v / height;
            const float centre = root + lean * along;
            const float halfWidth = 0.05f * (1.0f - along) + 0.015f;
            for (int x = 0; x < size; ++x)
                if (std::fabs(((float)x + 0.5f) / (float)size - centre) <= halfWidth)
                    pixels[(size_t)y * size + (size_t)x] = ColorRGBA32(
                        (uint8_t)(240.0f * shade), (uint8_t)(215.0f * shade), (uint8_t)(70.0f * shade), 255);
        }
    }
    Texture2D* texture = static_cast<Texture2D*>(SampleData::Make(ClassTraits_Texture2D::kClassID));
    texture->SetName(name);
    texture->InitTexture(size, size, kTexFormatRGBA32, Texture2D::kMipmapMask);
    texture->SetPixels32(0, pixels.data(), (int)pixels.size());
    texture->RebuildMipMap();
    texture->SetWrapMode(1);
    return texture;
}

/// The golden waving straw: normalised x 0.56 to 0.64 and z 0.12 to 0.16 of
/// the 64-cell grid (cells 36 to 40 and 8 to 9), 8 instances a cell.
void AddHillGrass(SampleData::SceneWriter& scene, TerrainData& hill)
{
    Texture2D* yellow = MakeGoldenStraw("Hill Waving Grass");
    scene.AddAsset(*yellow);
    DetailDatabase& details = hill.GetDetailDatabase();
    details.SetDetailResolution(64, 8);
    DetailPrototype grass;
    grass.prototypeTexture = PPtr<Texture2D>(yellow);
    grass.renderMode = kDetailRenderWaving;
    grass.healthyColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    grass.dryColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    grass.minWidth = 0.5f;
    grass.maxWidth = 1.0f;
    grass.minHeight = 0.5f;
    grass.maxHeight = 1.0f;
    details.SetDetailPrototypes({ grass });
    // The loading thread packs the atlas from these.
    details.m_PreloadTextureAtlasData = { PPtr<Texture2D>(yellow) };
    std::vector<int> band(5 * 2, 8);
    details.SetLayer(36, 8, 5, 2, 0, band.data());
}

TerrainData& MakeHill(SampleData::SceneWriter& scene)
{
    TerrainData& hill = *static_cast<TerrainData*>(SampleData::Make(TerrainData::GetClassIDStatic()));
    hill.SetName("Hill");
    Heightmap& heightmap = hill.GetHeightmap();
    heightmap.SetResolution(kHillResolution);
    // A raised cosine over the radius: 1 in the middle, 0 from the border out.
    const int side = heightmap.GetWidth();
    std::vector<float> heights((size_t)side * side);
    const float centre = (float)(side - 1) * 0.5f;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const float radius = std::sqrt((x - centre) * (x - centre) + (y - centre) * (y - centre)) / centre;
            heights[(size_t)x + (size_t)y * side] = radius < 1.0f ? 0.5f + 0.5f * std::cos(radius * 3.1415927f) : 0.0f;
        }
    heightmap.SetHeights(0, 0, side, side, heights.data(), false);
    heightmap.SetSize(Vector3f(200.0f, 40.0f, 200.0f));

    SplatDatabase& splats = hill.GetSplatDatabase();
    splats.Init(kHillMapResolution, kHillMapResolution);
    Texture2D* grass = SampleLook::Texture(scene, SampleLook::kGrass);
    Texture2D* soil = SampleLook::Texture(scene, SampleLook::kSoil);
    soil->SetAnisoLevel(kSoilAnisoLevel);
    std::vector<SplatPrototype> layers(2);
    layers[0].texture = PPtr<Texture2D>(grass);
    layers[1].texture = PPtr<Texture2D>(soil);
    for (SplatPrototype& layer : layers)
        layer.tileSize = Vector2f(10.0f, 10.0f);
    splats.SetSplatPrototypes(layers);
    // Layer 1 where x lies past the middle, layer 0 elsewhere.
    std::vector<float> weights((size_t)kHillMapResolution * kHillMapResolution * 2);
    for (int v = 0; v < kHillMapResolution; ++v)
        for (int u = 0; u < kHillMapResolution; ++u)
        {
            const bool east = ((float)u + 0.5f) / (float)kHillMapResolution > 0.5f;
            float* texel = &weights[((size_t)v * kHillMapResolution + u) * 2];
            texel[0] = east ? 0.0f : 1.0f;
            texel[1] = east ? 1.0f : 0.0f;
        }
    splats.SetAlphamaps(0, 0, kHillMapResolution, kHillMapResolution, weights.data());
    for (int i = 0; i < splats.GetAlphaTextureCount(); ++i)
        scene.AddAsset(*splats.GetAlphaTexture(i));
    AddHillGrass(scene, hill);
    return hill;
}
} // namespace

// The hill's trees (TerrainTrees.cpp).
void WriteTerrainTrees(SampleData::SceneWriter& scene, TerrainData& hill, Terrain& terrain);

void WriteTerrainScene(SampleData::SceneWriter& scene)
{
    // The asset's calls upload its runtime textures to a device.
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    TerrainData& hill = MakeHill(scene);
    scene.AddPreloadedAsset(hill);
    // The runtime textures are the asset's own, never written.
    hill.GetSplatDatabase().MainThreadCleanup();
    hill.GetDetailDatabase().MainThreadCleanup();
    SetGfxDevice(nullptr);

    // From above the middle of the near border, looking 10 m down over 120 m:
    // the bottom of the view meets the ground just inside the border and the
    // hill rises above the horizon.
    Camera& camera = scene.AddCamera("Terrain Camera", Vector3f(100.0f, 20.0f, -20.0f),
                                     SampleData::LookDownAtOrigin(10.0f, 120.0f), ColorRGBAf());
    camera.SetFar(500.0f);
    SampleLook::AddSky(scene, camera);
    SampleLook::AddSun(scene, "Terrain Sun", 30.0f, 45.0f);
    Orvel::GameObject& go = scene.AddGameObject("Terrain");
    Terrain& terrain = static_cast<Terrain&>(scene.AddComponent(go, Terrain::GetClassIDStatic()));
    terrain.SetTerrainData(PPtr<TerrainData>(&hill));
    terrain.SetMaterialType(Terrain::kMaterialCustom);
    terrain.SetMaterialTemplate(PPtr<Orvel::Material>(SampleLook::LitTerrain(scene, "Hill Land")));
    terrain.m_CastShadows = true;
    terrain.m_SplatMapDistance = 1000.0f;
    terrain.m_DetailObjectDistance = 80.0f;
    WriteTerrainTrees(scene, hill, terrain);
    Orvel::GameObject& probe = scene.AddGameObject("Terrain Probe");
    // Its field "hill" holds the asset from the start.
    scene.SetScriptReferences(scene.AddScript(probe, "TerrainProbe"), {&hill});
    // The hill's collider with tree colliders on, and the script that casts rays onto it.
    TerrainCollider& collider = static_cast<TerrainCollider&>(scene.AddComponent(go, ClassTraits_TerrainCollider::kClassID));
    collider.m_TerrainData = PPtr<TerrainData>(&hill);
    collider.m_EnableTreeColliders = true;
    scene.AddScript(probe, "TerrainColliderProbe");
    scene.AddScript(probe, "TerrainScriptCalls");
    scene.SetScriptFields(scene.AddScript(probe, "TerrainAnisotropy"),
                          SampleData::ScriptFields()
                              .Reference("grass", "Texture2D", SampleLook::Texture(scene, SampleLook::kGrass))
                              .Reference("soil", "Texture2D", SampleLook::Texture(scene, SampleLook::kSoil))
                              .Int("soilLevel", kSoilAnisoLevel));
}
