// Terrain trees. The billboard mesh of 10,000 trees (GenerateBillboardMesh),
// against a hand-written loop writing the same 32-byte vertices and 16-bit
// indices into plain arrays: the cost of the mesh's channels. And a
// steady-state tree render over 100,000 mesh trees spread over a 1000 x 1000
// terrain, the camera still at its edge so that nearly every tree lies beyond
// the fade end (far leaves drawn from their cached batch meshes), against a
// hand-written loop running the horizontal-distance and frustum tests over
// every tree: what the partition and the cached leaves save. Compare each pair
// as a ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Benchmarks/TerrainBenchmarkSetup.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeRenderer.h"

namespace
{
// Instances store positions as fractions of the terrain, so a world position is the fraction
// scaled by this size: 0.5 in x becomes 500.
const Vector3f kTreeBenchSize(1000.0f, 50.0f, 1000.0f);
// Serves as the tree distance and as the camera's far plane. The farthest corner of the terrain is
// about 1,136 units from the camera horizontally, so neither limit drops a tree.
const float kTreeBenchDistance = 5000.0f;
const float kTreeBenchBillboardDistance = 50.0f;
// Added to the billboard distance it gives the fade end, 50 + 5 = 55 units.
const float kTreeBenchCrossFade = 5.0f;

const char* const kTreeBenchBillboardShader =
    "Shader \"Hidden/TerrainEngine/BillboardTree\" { Properties { _Cutoff (\"A\", Float) = 0.5 } "
    "SubShader { Pass { Program \"vp\" { SubProgram { \"v\" } } Program \"fp\" { SubProgram { \"f\" } } } } }";

/// count mesh trees of one prototype (4 wide, 8 tall) on a side x side grid over
/// the terrain, render textures on, a camera at the middle of the near edge
/// looking along +z.
class TreeBenchScene
{
public:
    // Fills the database with side * side trees. The device, its capabilities and the shader
    // system are set up before the first object is produced, and the destructor takes things down
    // by hand, so a new step here needs its counterpart there.
    explicit TreeBenchScene(int side)
    {
        SetUpTerrainBenchmark(device);
        GetGraphicsCaps().hasRenderToTexture = true;
        GetGraphicsCaps().supportsRenderTextureFormat[0] = true;
        ShaderTests::EnsureShaderSystem();
        ShaderTests::EnsureScriptMapper();
        factory.Install();
        // Made once the object model is up.
        billboardShader.reset(new ShaderTests::ShaderObject());
        (*billboardShader)->SetShaderIsBaked(false);
        (*billboardShader)->SetScript(OrvelStr(kTreeBenchBillboardShader));
        GetScriptMapper().AddShader(*billboardShader->get());

        mesh = static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        mesh->Reset();
        mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        // Centre and half extents: the box runs from 0 to 8 in y and from -2 to 2 in x and z, so
        // its foot stands on the ground. The prototype copies these bounds and the frustum test
        // scales them per tree.
        mesh->SetBounds(AABB(Vector3f(0, 4, 0), Vector3f(2, 4, 2)));
        data = static_cast<TerrainData*>(
            Object::Produce(TerrainData::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        data->GetHeightmap().SetResolution(33);
        data->GetHeightmap().SetSize(kTreeBenchSize);
        TreeDatabase& trees = data->GetTreeDatabase();
        // A prototype as a refreshed mesh-tree prefab leaves it, without the prefab.
        trees.m_TreePrototypes.resize(1);
        trees.m_Prototypes.resize(1);
        TreeDatabase::Prototype& prototype = trees.m_Prototypes[0];
        prototype.kind = TreeDatabase::Prototype::kMeshTree;
        prototype.mesh = mesh->GetInstanceID();
        prototype.bounds = mesh->GetLocalAABB();
        prototype.treeHeight = 8.0f;
        prototype.treeVisibleHeight = 8.0f;
        prototype.treeWidth = 3.8f;
        // Width over height, 3.8 / 8 = 0.475; it has to follow when either of the two changes.
        prototype.treeAspectRatio = 0.475f;
        for (int z = 0; z < side; ++z)
        {
            for (int x = 0; x < side; ++x)
            {
                TreeInstance tree;
                // The half puts each tree at the centre of its cell, so none stands on the
                // terrain's border. With a side of 100, x = 0 gives 0.005, or 5 units, and x = 99
                // gives 995.
                tree.position = Vector3f(((float)x + 0.5f) / (float)side, 0.0f, ((float)z + 0.5f) / (float)side);
                // Cycles through the scales 1, 1.25 and 1.5 so that neighbours differ: x = 1, z =
                // 1 gives 8 % 3 = 2 and so 1.5.
                tree.widthScale = 1.0f + 0.25f * (float)((x * 7 + z) % 3);
                tree.heightScale = tree.widthScale;
                // The cast keeps the low eight bits, so blue wraps along a row: x = 20 gives 260,
                // stored as 4.
                tree.color = ColorRGBA32(255, 200, (uint8_t)(x * 13), 255);
                // White, so multiplying by it leaves the tree's own colour unchanged.
                tree.lightmapColor = ColorRGBA32(255, 255, 255, 255);
                trees.m_Instances.push_back(tree);
            }
        }
        cameraObject = &CreateGameObject("Camera", "Transform", "Camera", nullptr);
        camera = static_cast<Camera*>(cameraObject->QueryComponentImplementation(ClassTraits_Camera::kClassID));
        // Twenty units outside the near edge and halfway along it, so the whole grid lies ahead in
        // z and only a small patch of trees falls within the fade end.
        cameraObject->GetComponentTransform().SetPosition(Vector3f(500.0f, 20.0f, -20.0f));
        camera->SetFar(kTreeBenchDistance);
    }
    ~TreeBenchScene()
    {
        GetRenderManager().RemoveAllIntermediateRenderers();
        DestroyObjectHighLevel(cameraObject, true);
        // The prototype was filled in by hand, so it is emptied by hand, before the data and the
        // mesh whose instance ID it holds are destroyed.
        data->GetTreeDatabase().m_Prototypes.clear();
        DestroySingleObject(data);
        DestroySingleObject(mesh);
        // The mapper's entry goes while the shader object is still alive, because the instance ID
        // is read from that object.
        GetScriptMapper().GetShaders().Remove((*billboardShader)->GetInstanceID());
        billboardShader.reset();
        // The device is a member and is destroyed after this body ends, so the global device is
        // cleared here; otherwise it would be left pointing at a dead object.
        SetGfxDevice(nullptr);
    }

    // Declared first and therefore destroyed last, after the factory and the shader holder.
    ShaderTests::ShaderTestDevice device;
    ShaderTests::ProgramFactory factory;
    std::unique_ptr<ShaderTests::ShaderObject> billboardShader;
    Mesh* mesh = nullptr;
    TerrainData* data = nullptr;
    Orvel::GameObject* cameraObject = nullptr;
    // A component of cameraObject, which the destructor destroys; it is not destroyed separately.
    Camera* camera = nullptr;
};

/// One tree's billboard vertex as the mesh stores it.
struct TreeBenchVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f atlas;
    Vector2f corner;
};
// 12 bytes of position, 4 of colour and two pairs of 4-byte floats. Padding or a wider field would
// make the hand-written loop write a different amount than the mesh does.
static_assert(sizeof(TreeBenchVertex) == 32, "a billboard vertex is 32 bytes");

// The identity list 0 to count - 1, naming trees by their place in the instance array, so count
// must not exceed the number of instances. The caller's 10,000 is exactly the 100 x 100 grid.
dynamic_array<unsigned long> TreeBenchIndices(size_t count)
{
    dynamic_array<unsigned long> indices(kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
        indices.push_back(i);
    return indices;
}

void BM_TreeBillboardMesh(benchmark::State& state)
{
    TreeBenchScene scene(100);
    TreeRenderer renderer(scene.data->GetTreeDatabase(), Vector3f(0, 0, 0));
    const dynamic_array<unsigned long> trees = TreeBenchIndices(10000);
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    for (auto _ : state)
    {
        renderer.GenerateBillboardMesh(*mesh, trees, true);
        benchmark::DoNotOptimize(mesh->GetVertexData().GetDataPtr());
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)trees.size());
    DestroySingleObject(mesh);
}
BENCHMARK(BM_TreeBillboardMesh)->Unit(benchmark::kMicrosecond);

/// The same vertices, bounds and indices written into plain arrays that keep their storage.
void BM_TreeBillboardMeshHandWritten(benchmark::State& state)
{
    TreeBenchScene scene(100);
    TreeRenderer renderer(scene.data->GetTreeDatabase(), Vector3f(0, 0, 0));
    const std::vector<TreeInstance>& instances = scene.data->GetTreeDatabase().GetInstances();
    const TreeDatabase::Prototype& prototype = scene.data->GetTreeDatabase().GetPrototypes()[0];
    // At four vertices per tree the highest index is 39,999, which fits in 16 bits. More than
    // 16,384 trees would overflow the uint16_t indices.
    const size_t count = 10000;
    std::vector<TreeBenchVertex> vertices(count * 4);
    std::vector<uint16_t> indices(count * 6);
    const float W = prototype.treeWidth;
    const float H = prototype.treeHeight;
    const float T = prototype.treeVisibleHeight;
    const float S = std::max(W, H);
    // Makes up the difference when a tree is wider than tall. Here S is 8 and the pad 0; a width
    // of 10 with a height of 8 would give 1, one unit more at the top and at the bottom.
    const float pad = (S - H) * 0.5f;
    for (auto _ : state)
    {
        MinMaxAABB bounds;
        for (size_t k = 0; k < count; ++k)
        {
            const TreeInstance& tree = instances[k];
            const Vector3f p = Scale(tree.position, kTreeBenchSize);
            const float heightScale = tree.heightScale * prototype.scale.y;
            const float w = tree.widthScale * prototype.scale.x * W * 0.5f;
            const float h = tree.widthScale * prototype.scale.x * S * 0.5f;
            // A visible height below the full height pushes the lower edge under the tree's
            // position: T = 6 and H = 8 without a pad give -2. Here both are 8, so the quad starts
            // at the ground.
            const float bottom = (T - H - pad) * heightScale;
            const float top = (T + pad) * heightScale;
            const ColorRGBA32 c = tree.color;
            const ColorRGBA32 l = tree.lightmapColor;
            // Multiplies the two colours as fractions and rounds to the nearest byte by adding a
            // half before the floor: 200 with 128 gives 100.39, stored as 100.
            const ColorRGBA32 color((uint8_t)std::floor(c.r / 255.0f * (l.r / 255.0f) * 255.0f + 0.5f),
                                    (uint8_t)std::floor(c.g / 255.0f * (l.g / 255.0f) * 255.0f + 0.5f),
                                    (uint8_t)std::floor(c.b / 255.0f * (l.b / 255.0f) * 255.0f + 0.5f),
                                    (uint8_t)std::floor(c.a / 255.0f * (l.a / 255.0f) * 255.0f + 0.5f));
            TreeBenchVertex* v = &vertices[k * 4];
            // The four vertices share the position p and differ only in their offsets, in the
            // order bottom left, bottom right, top left, top right. The index pattern below
            // depends on this order.
            v[0] = {p, color, Vector2f(0, -h), Vector2f(-w, bottom)};
            v[1] = {p, color, Vector2f(0, -h), Vector2f(w, bottom)};
            v[2] = {p, color, Vector2f(0, h), Vector2f(-w, top)};
            v[3] = {p, color, Vector2f(0, h), Vector2f(w, top)};
            // The positions alone would give a box without width, so the offsets are added. Using
            // w in z as well as in x covers the quad however it is turned about the vertical axis.
            bounds.Encapsulate(Vector3f(p.x - w, p.y + bottom, p.z - w));
            bounds.Encapsulate(Vector3f(p.x + w, p.y + top, p.z + w));
            uint16_t* q = &indices[k * 6];
            const uint16_t b = (uint16_t)(k * 4);
            // Two triangles, 0-1-2 and 2-1-3, sharing the diagonal from bottom right to top left.
            q[0] = b;
            q[1] = (uint16_t)(b + 1);
            q[2] = (uint16_t)(b + 2);
            q[3] = (uint16_t)(b + 2);
            q[4] = (uint16_t)(b + 1);
            q[5] = (uint16_t)(b + 3);
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::DoNotOptimize(bounds);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)count);
}
BENCHMARK(BM_TreeBillboardMeshHandWritten)->Unit(benchmark::kMicrosecond);

/// 100,000 trees; a first render builds the batch meshes of the far leaves.
struct CachedTreeBench
{
    // 317 x 317 makes 100,489 trees. Rendering once here keeps the building of the meshes out of
    // the timed loop.
    CachedTreeBench() : scene(317), renderer(scene.data->GetTreeDatabase(), Vector3f(0, 0, 0)) { RenderOnce(); }
    void RenderOnce()
    {
        renderer.Render(*scene.camera, lights, kTreeBenchDistance, kTreeBenchBillboardDistance, kTreeBenchCrossFade, 50, 0);
        // Empties the camera's list after the render, so that entries do not pile up from one
        // iteration to the next.
        scene.camera->GetIntermediateRenderers().Clear(0);
    }
    // Must stay above the renderer: members are built in declaration order and the renderer is
    // constructed from this scene's database. It also outlives the renderer on destruction.
    TreeBenchScene scene;
    TreeRenderer renderer;
    const LightManager::Lights lights;
};

void BM_TreeRenderCached(benchmark::State& state)
{
    CachedTreeBench bench;
    for (auto _ : state)
        bench.RenderOnce();
    state.SetItemsProcessed(state.iterations() * (int64_t)bench.scene.data->GetTreeDatabase().GetInstances().size());
    state.counters["batches"] = (double)bench.renderer.GetBatches().size();
}
BENCHMARK(BM_TreeRenderCached)->Unit(benchmark::kMicrosecond);

/// Every tree's horizontal distance and, beyond the fade end, its box against the frustum.
void BM_TreeRenderCachedHandWritten(benchmark::State& state)
{
    CachedTreeBench bench;
    const std::vector<TreeInstance>& instances = bench.scene.data->GetTreeDatabase().GetInstances();
    const AABB& local = bench.scene.data->GetTreeDatabase().GetPrototypes()[0].bounds;
    const Vector3f c = bench.scene.cameraObject->GetComponentTransform().GetPosition();
    const float fadeEnd = kTreeBenchBillboardDistance + kTreeBenchCrossFade;
    const float fadeEndSqr = fadeEnd * fadeEnd;
    const float maxSqr = kTreeBenchDistance * kTreeBenchDistance;
    std::vector<size_t> meshTrees;
    size_t billboards = 0;
    for (auto _ : state)
    {
        Plane planes[6];
        ExtractProjectionPlanes(bench.scene.camera->GetWorldToClipMatrix(), planes);
        // Clearing keeps the vector's capacity, so later iterations append without allocating.
        meshTrees.clear();
        billboards = 0;
        for (size_t i = 0; i < instances.size(); ++i)
        {
            const TreeInstance& tree = instances[i];
            const Vector3f p = Scale(tree.position, kTreeBenchSize);
            const float dx = p.x - c.x;
            const float dz = p.z - c.z;
            // Squared and without the height difference, so comparing with the squared limits
            // needs no square root.
            const float d = dx * dx + dz * dz;
            if (d >= maxSqr)
                continue;
            // Roughly 260 trees lie this near. They are collected without a frustum test; the rest
            // go on to the box test.
            if (d < fadeEndSqr)
            {
                meshTrees.push_back(i);
                continue;
            }
            // The width scale serves x and z, the height scale y. At 1.5 the centre (0, 4, 0)
            // becomes (0, 6, 0) and the half height 6, so the box still starts at the tree's foot.
            const Vector3f scale(tree.widthScale, tree.heightScale, tree.widthScale);
            if (IntersectAABBFrustumFull(AABB(p + Scale(local.GetCenter(), scale), Scale(local.GetExtent(), scale)), planes))
                ++billboards;
        }
        benchmark::DoNotOptimize(meshTrees.data());
        benchmark::DoNotOptimize(billboards);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)instances.size());
}
BENCHMARK(BM_TreeRenderCachedHandWritten)->Unit(benchmark::kMicrosecond);
} // namespace
