// Terrain details. Building the mesh of an 8 x 8-cell patch at coverage 16
// with a four-vertex quad prototype, against a hand-written loop drawing the
// same instances (the same generator, heights, noise and transforms) into
// plain arrays: the cost of the mesh's channels and index set-up. And a
// steady-state detail render with all 16 x 16 patches cached, against a
// hand-written loop testing the same boxes (distance, frustum) and adding the
// same intermediate renderers: the cost of the three patch caches. Compare
// each pair as a ratio.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Benchmarks/TerrainBenchmarkSetup.h"
#include "Runtime/Core/Jobs/Rand.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
// Times the terrain's detail meshes and their cached rendering next to loops that do the same
// steps on plain arrays. DetailBenchScene builds the terrain, one quad prototype and a camera
// above it, and the mesh benchmarks build patch (1, 2) of that terrain. CachedDetailBench adds a
// renderer and runs one render up front, so the render benchmarks start with filled caches. The
// written-out loops follow the engine's seeds, order of random draws and formulas, so a change on
// one side has to be made on the other or the ratio loses its meaning.
const Vector3f kDetailBenchSize(100.0f, 10.0f, 100.0f);

/// The quad of a texture prototype, already refreshed.
DetailPrototype DetailBenchQuad()
{
    DetailPrototype prototype;
    prototype.renderMode = kDetailRenderWaving;
    // The quad stands on y = 0 and is centred on x, so scaling and turning an instance keeps its
    // foot at the root point.
    prototype.vertices = { Vector3f(-0.5f, 0, 0), Vector3f(-0.5f, 1, 0), Vector3f(0.5f, 1, 0), Vector3f(0.5f, 0, 0) };
    prototype.uvs = { Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0) };
    prototype.colors = { ColorRGBA32(160, 160, 160, 0), ColorRGBA32(255, 255, 255, 255),
                         ColorRGBA32(255, 255, 255, 255), ColorRGBA32(160, 160, 160, 0) };
    // Two triangles share the diagonal from vertex 0 to vertex 2, giving 6 indices for 4 vertices.
    prototype.triangles = { 0, 1, 2, 2, 3, 0 };
    return prototype;
}

// Owns the terrain data, the camera object and the recording device for one benchmark. The global
// graphics device points at the member, so only one such scene should be alive at a time and it
// must not be moved.
class DetailBenchScene
{
public:
    /// patches a side of 8 cells each, every cell at coverage.
    DetailBenchScene(int patches, int coverage)
    {
        // Has to come first: the terrain data and the camera below need registered classes and a
        // graphics device.
        SetUpTerrainBenchmark(device);
        data = static_cast<TerrainData*>(
            Object::Produce(TerrainData::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        Heightmap& heightmap = data->GetHeightmap();
        heightmap.SetResolution(33);
        std::vector<float> heights(33 * 33);
        for (int i = 0; i < 33 * 33; ++i)
            heights[i] = (float)((i * 7919) % 1000) / 1000.0f;
        heightmap.SetHeights(0, 0, 33, 33, heights.data(), false);
        heightmap.SetSize(kDetailBenchSize);
        DetailDatabase& details = data->GetDetailDatabase();
        // The total number of cells a side, then the cells in one patch: 4 patches give 32 cells
        // and 16 patches give 128.
        details.SetDetailResolution(patches * 8, 8);
        details.m_DetailPrototypes = { DetailBenchQuad() };
        // The prototype already holds its vertices, colours and triangles, so the list is marked
        // as needing no refresh.
        details.m_PrototypesDirty = false;
        std::vector<int> cells((size_t)patches * 8 * patches * 8, coverage);
        // Fills layer 0, which belongs to the single prototype set above, so the resolution and
        // the prototype list come before this call.
        details.SetLayer(0, 0, patches * 8, patches * 8, 0, cells.data());
        cameraObject = &CreateGameObject("Camera", "Transform", "Camera", nullptr);
        camera = static_cast<Camera*>(cameraObject->QueryComponentImplementation(ClassTraits_Camera::kClassID));
        Transform& transform = cameraObject->GetComponentTransform();
        // Above the middle of the 100 x 100 terrain. A corner at height 0 is about 93 away, so the
        // view distance of 200 used below rules out no patch. The rotation that follows is 90
        // degrees about x, written with the half angle of 45 degrees.
        transform.SetPosition(Vector3f(50.0f, 60.0f, 50.0f));
        // Looking straight down on the whole terrain.
        transform.SetRotation(Quaternionf(std::sin(0.25f * (float)M_PI), 0.0f, 0.0f, std::cos(0.25f * (float)M_PI)));
        camera->SetFar(1000.0f);
    }
    ~DetailBenchScene()
    {
        // The intermediate renderers go first, while the camera they were added for still exists,
        // and the device is cleared last.
        GetRenderManager().RemoveAllIntermediateRenderers();
        DestroyObjectHighLevel(cameraObject, true);
        DestroySingleObject(data);
        SetGfxDevice(nullptr);
    }

    RecordingGfxDevice device;
    TerrainData* data = nullptr;
    Orvel::GameObject* cameraObject = nullptr;
    Camera* camera = nullptr;
};

void BM_TerrainDetailBuildMesh(benchmark::State& state)
{
    DetailBenchScene scene(4, 16);
    DetailDatabase& details = scene.data->GetDetailDatabase();
    size_t vertices = 0;
    for (auto _ : state)
    {
        Mesh* mesh = details.BuildMesh(1, 2, kDetailBenchSize, kDetailRenderWaving, 1.0f);
        vertices = mesh->GetVertexData().GetVertexCount();
        // Destroying the mesh is inside the timed loop, so the result covers a mesh's whole life
        // and not just its building.
        DestroySingleObject(mesh);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)vertices);
}
BENCHMARK(BM_TerrainDetailBuildMesh)->Unit(benchmark::kMicrosecond);

/// The same instances drawn into plain arrays that keep their storage.
void BM_TerrainDetailBuildMeshHandWritten(benchmark::State& state)
{
    DetailBenchScene scene(4, 16);
    DetailDatabase& details = scene.data->GetDetailDatabase();
    const Heightmap& heightmap = scene.data->GetHeightmap();
    const DetailPrototype& p = details.GetDetailPrototypes()[0];
    const DetailPatch& patch = details.GetPatch(1, 2);
    // S is the cells along a patch's side, P the patches along the terrain's side, and px, py the
    // patch passed to BuildMesh above.
    const int S = 8, P = 4, px = 1, py = 2;
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uv0, uv1;
    std::vector<ColorRGBA32> colors;
    std::vector<uint16_t> indices;
    Rand random;
    for (auto _ : state)
    {
        positions.clear();
        normals.clear();
        uv0.clear();
        uv1.clear();
        colors.clear();
        indices.clear();
        for (int y = 0; y < S; ++y)
        {
            for (int x = 0; x < S; ++x)
            {
                const int c = patch.numberOfObjects[y * S + x];
                // Every cell gets its own seed, so its instances do not depend on the cells before
                // it. Patch (1, 2) has number 4 * 1 + 2 = 6, so its seeds run from 6078 to 6141;
                // the factor 1013 exceeds the 64 cells of a patch, which keeps the patches' seeds
                // apart.
                random.SetSeed((uint32_t)((P * px + py) * 1013 + y * S + x));
                // Rounds to nearest, so coverage 16 gives 16 instances. The 64 cells then make
                // 1024 instances with 4096 vertices.
                const int k = (int)((float)c + 0.5f);
                const float cell = 1.0f / (float)(S * P);
                for (int i = 0; i < k; ++i)
                {
                    // Position as a fraction of the terrain: patch corner, cell corner and a
                    // random offset within the cell. For x = 3 and a draw of 0.5 this is 0.25 +
                    // 0.09375 + 0.015625 = 0.359375, or 35.9 units. The draws must stay in the
                    // order x, z, yaw to match the engine's instances.
                    const float nx = random.GetFloat() * cell + (float)px / P + (float)x * cell;
                    const float nz = random.GetFloat() * cell + (float)py / P + (float)y * cell;
                    const Vector3f root(kDetailBenchSize.x * nx, heightmap.GetInterpolatedHeight(nx, nz),
                                        kDetailBenchSize.z * nz);
                    // Maps noise from -0.69 to 0.793 onto 0 to 1; noise of 0 gives about 0.465.
                    // The result is not clamped, which is why each colour channel below is clamped
                    // before its cast to a byte.
                    const float t = (PerlinNoise::Noise(root.x * p.noiseSpread, root.z * p.noiseSpread) + 0.69f) / 1.483f;
                    const ColorRGBA32 tint((uint8_t)(std::min(std::max(p.healthyColor.r * t + p.dryColor.r * (1 - t), 0.0f), 1.0f) * 255),
                                           (uint8_t)(std::min(std::max(p.healthyColor.g * t + p.dryColor.g * (1 - t), 0.0f), 1.0f) * 255),
                                           (uint8_t)(std::min(std::max(p.healthyColor.b * t + p.dryColor.b * (1 - t), 0.0f), 1.0f) * 255),
                                           255);
                    // The same t picks both colour and size: at t = 1 an instance has the healthy
                    // colour and the largest width and height, at t = 0 the dry colour and the
                    // smallest.
                    const float w = p.minWidth * (1 - t) + p.maxWidth * t;
                    const float h = p.minHeight * (1 - t) + p.maxHeight * t;
                    const float yaw = random.GetFloat() * 2.0f * (float)M_PI;
                    Matrix4x4f matrix;
                    // A turn about y only, from the half angle, so instances stay upright. Width
                    // also scales z.
                    matrix.SetTRS(root, Quaternionf(0.0f, std::sin(yaw * 0.5f), 0.0f, std::cos(yaw * 0.5f)), Vector3f(w, h, w));
                    // One terrain normal serves all four vertices, so an instance is lit like the
                    // ground beneath it.
                    const Vector3f normal = heightmap.GetInterpolatedNormal(nx, nz);
                    // Taken before the vertices are appended, as the offset for this instance's
                    // indices. The second instance starts at 4 and gets 4, 5, 6, 6, 7, 4. With
                    // 4096 vertices the 16-bit range is ample.
                    const uint16_t first = (uint16_t)positions.size();
                    for (size_t j = 0; j < p.vertices.size(); ++j)
                    {
                        positions.push_back(matrix.MultiplyPoint3(p.vertices[j]));
                        normals.push_back(normal);
                        uv0.push_back(p.uvs[j]);
                        uv1.push_back(Vector2f(nx, nz));
                        const ColorRGBA32& own = p.colors[j];
                        // Integer multiply where 255 means unchanged: 160 * 256 >> 8 is 160, and a
                        // tint of 0 gives 0. The tint's alpha is 255, so the vertex's own alpha is
                        // kept.
                        colors.push_back(ColorRGBA32((uint8_t)((own.r * (tint.r + 1)) >> 8), (uint8_t)((own.g * (tint.g + 1)) >> 8),
                                                     (uint8_t)((own.b * (tint.b + 1)) >> 8), (uint8_t)((own.a * (tint.a + 1)) >> 8)));
                    }
                    for (uint16_t index : p.triangles)
                        indices.push_back((uint16_t)(index + first));
                }
            }
        }
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)positions.size());
}
BENCHMARK(BM_TerrainDetailBuildMeshHandWritten)->Unit(benchmark::kMicrosecond);

/// 16 x 16 patches of one instance a cell, every patch mesh built and cached by a first render.
struct CachedDetailBench
{
    // The scene is declared before the renderer and so is built first, which the use of scene.data
    // here relies on. The render fills the caches; what it queued on the camera is then dropped,
    // so the first timed pass starts empty.
    CachedDetailBench() : scene(16, 1), renderer(PPtr<TerrainData>(scene.data), Vector3f(0, 0, 0))
    {
        renderer.Render(scene.camera, 200.0f, 0, 1.0f, true);
        scene.camera->GetIntermediateRenderers().Clear(0);
    }
    // Runs before any member is destroyed, so the renderer lets go of its meshes while the terrain
    // data and the device still exist.
    ~CachedDetailBench() { renderer.Cleanup(); }
    DetailBenchScene scene;
    DetailRenderer renderer;
};

void BM_TerrainDetailRenderCached(benchmark::State& state)
{
    CachedDetailBench bench;
    DetailBenchScene& scene = bench.scene;
    DetailRenderer& renderer = bench.renderer;
    for (auto _ : state)
    {
        renderer.Render(scene.camera, 200.0f, 0, 1.0f, true);
        benchmark::DoNotOptimize(scene.camera->GetIntermediateRenderers().GetSceneNodeCount());
        // Without this the camera's list would grow with each pass and later passes would be
        // slower.
        scene.camera->GetIntermediateRenderers().Clear(0);
    }
    // Counts the 16 * 16 patches considered in a pass, whether or not they end up drawn.
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_TerrainDetailRenderCached)->Unit(benchmark::kMicrosecond);

/// The same boxes in a plain array, culled and drawn with the same renderers.
void BM_TerrainDetailRenderCachedHandWritten(benchmark::State& state)
{
    CachedDetailBench bench;
    DetailBenchScene& scene = bench.scene;
    DetailRenderer& renderer = bench.renderer;
    struct Cached
    {
        // Borrowed from the renderer's cache, which must not be cleaned up while this array is in
        // use.
        Mesh* mesh;
        AABB bounds;
    };
    std::vector<Cached> cached;
    for (const DetailRenderer::PatchCache::value_type& entry : renderer.GetPatchCache(kDetailRenderWaving))
        cached.push_back(Cached{ entry.second.mesh, entry.second.mesh->GetLocalAABB() });
    PPtr<Orvel::Material> material(renderer.GetMaterial(kDetailRenderWaving));
    // Read once, as the camera does not move during the run.
    const Vector3f c = scene.cameraObject->GetComponentTransform().GetPosition();
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.ReservePropertyCount(6);
    sheet.SetFloat(0, 40000.0f);
    sheet.ComputeHash();
    Matrix4x4f matrix;
    // No offset: the renderer was placed at the origin too.
    matrix.SetTranslate(Vector3f(0, 0, 0));
    for (auto _ : state)
    {
        // Extracted again on each pass, so that this cost is part of the measured time, though the
        // camera stands still.
        Plane planes[6];
        ExtractProjectionPlanes(scene.camera->GetWorldToClipMatrix(), planes);
        for (const Cached& entry : cached)
        {
            // Both sides of the distance test are squared, 200 * 200 = 40000, which saves a square
            // root. A box that fails it skips the costlier frustum test.
            if (CalculateSqrDistance(c, entry.bounds) > 40000.0f || !IntersectAABBFrustumFull(entry.bounds, planes))
                continue;
            MeshIntermediateRenderer* drawn =
                AddMeshIntermediateRenderer(matrix, entry.mesh, material, 0, kShadowCastingOff, true, 0, scene.camera);
            drawn->CopyCustomPropertiesFrom(sheet);
            // Index -1 stands for no lightmap, and the vector is a scale of 1 with no offset.
            drawn->SetLightmapIndexIntNoDirty(-1, kStaticLightmap);
            drawn->SetLightmapSTNoDirty(Vector4f(1, 1, 0, 0), kStaticLightmap);
            drawn->SetLightmapIndexIntNoDirty(-1, kDynamicLightmap);
            drawn->SetLightmapSTNoDirty(Vector4f(1, 1, 0, 0), kDynamicLightmap);
        }
        benchmark::DoNotOptimize(scene.camera->GetIntermediateRenderers().GetSceneNodeCount());
        scene.camera->GetIntermediateRenderers().Clear(0);
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_TerrainDetailRenderCachedHandWritten)->Unit(benchmark::kMicrosecond);
}
