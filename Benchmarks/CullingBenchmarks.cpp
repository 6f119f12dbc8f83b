// Culling and mesh-renderer hot paths: the visible-node preparation jobs of a
// scene cull with one worker and with every worker; turning mesh renderers into
// render nodes in one batch against one virtual call per renderer; combining
// meshes against a hand-written copy-and-transform loop of the same data.

#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshCombiner.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Renderers/RenderNodeQueue.h"

namespace
{
// Untimed setup builds the inputs, and each benchmark loop then repeats one operation on them. The
// two renderer benchmarks share MeshRendererScene, and the two combine benchmarks share NewCube
// and Placement, so each pair works on equal data and counts the same items, renderers or
// vertices. The scene-node benchmark makes its own job queue and waits on a fence in every
// iteration before it reads or reuses the results. Meshes and game objects are destroyed by hand,
// the game objects before the mesh they use.
const int kMeshClassID = 43;

/// A renderer that only has a type.
class PlainRenderer : public BaseRenderer
{
public:
    PlainRenderer() : BaseRenderer(kRendererMesh) {}
    void Render(int, const ChannelAssigns&) override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Orvel::Material> GetMaterial(int) const override { return PPtr<Orvel::Material>(); }
    void UpdateTransformInfo() override {}
};

const int kVisibleNodes = 100000;

// Visible-node preparation of 100,000 visible nodes of the dynamic list on a
// queue with the given number of workers: the presize, per-list, visible-node
// and combine jobs, waited for.
void BM_Culling_PrepareSceneNodes(benchmark::State& state)
{
    // The benchmark library can enter this function several times, for each argument and while it
    // settles the iteration count, so every entry makes a queue and destroys it at the end.
    CreateJobQueueWithWorkerCountForTests((unsigned)state.range(0));
    // Nodes share 64 renderers by index modulo 64, so node 100 uses renderer 36. The vector is
    // never resized, which keeps the stored addresses valid.
    std::vector<PlainRenderer> renderers(64);
    std::vector<SceneNode> nodes(kVisibleNodes);
    for (int i = 0; i < kVisibleNodes; ++i)
        nodes[i].renderer = &renderers[i % renderers.size()];
    {
        // The inner block ends the life of the results before the job queue is destroyed below.
        CullResults results;
        InitIndexList(results.output.visible[kDynamicRenderers], kVisibleNodes);
        IndexList& visible = results.output.visible[kDynamicRenderers];
        // An identity list: entry i names node i, so every node of the scene array counts as
        // visible.
        for (int i = 0; i < kVisibleNodes; ++i)
            visible[i] = i;
        visible.size = kVisibleNodes;
        // Only a raw pointer is stored, so the nodes vector must outlive the results and must not
        // grow.
        results.sceneCullParameters.renderers[kDynamicRenderers].nodes = nodes.data();
        results.sceneCullParameters.renderers[kDynamicRenderers].rendererCount = kVisibleNodes;
        for (auto _ : state)
        {
            PrepareSceneNodes(&results);
            // The preparation may still be running on workers when the call above returns. Without
            // this wait the loop would read unfinished nodes and start the next pass over the same
            // results.
            CompleteFenceInternal(results.sceneNodesFence);
            benchmark::DoNotOptimize(results.nodes.data());
        }
    }
    DestroyJobQueue();
    state.SetItemsProcessed(state.iterations() * kVisibleNodes);
}
// Wall-clock time is measured because the work runs on worker threads, which the calling thread's
// CPU time would leave out.
BENCHMARK(BM_Culling_PrepareSceneNodes)
    ->Arg(1)
    ->Arg((int)std::max(1u, std::thread::hardware_concurrency() - 1))
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

const int kRendererCount = 10000;

/// Game objects with a mesh filter and a mesh renderer of one small mesh.
struct MeshRendererScene
{
    MeshRendererScene()
    {
        // The object model has to exist before the first object is produced.
        EnsureObjectModelForBenchmarks();
        mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
        const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mesh->SetVertices(positions, 3);
        const uint32_t indices[3] = {0, 1, 2};
        mesh->SetIndices(indices, 3, 0, kPrimitiveTriangles);
        for (int i = 0; i < kRendererCount; ++i)
        {
            // The component names form a variable-length list, and the trailing nullptr ends it.
            Orvel::GameObject& go = CreateGameObject("Rock", "Transform", "MeshFilter", "MeshRenderer", nullptr);
            static_cast<MeshFilter*>(go.QueryComponentImplementation(ClassTraits_MeshFilter::kClassID))
                ->SetSharedMesh(PPtr<Mesh>(mesh));
            objects.push_back(&go);
            renderers.push_back(
                static_cast<MeshRenderer*>(go.QueryComponentImplementation(ClassTraits_MeshRenderer::kClassID)));
        }
    }
    ~MeshRendererScene()
    {
        // Game objects go first, because their mesh filters still refer to the shared mesh
        // destroyed after them.
        for (Orvel::GameObject* go : objects)
            DestroyObjectHighLevel(go, true);
        DestroySingleObject(mesh);
    }
    Mesh* mesh = nullptr;
    std::vector<Orvel::GameObject*> objects;
    // Held as base pointers so the same array feeds the batch call and the virtual calls.
    std::vector<BaseRenderer*> renderers;
};

// 10,000 mesh renderers into render nodes in one batch.
void BM_MeshRenderer_BatchConvertRenderers(benchmark::State& state)
{
    MeshRendererScene scene;
    RenderNodeQueue queue;
    for (auto _ : state)
    {
        MeshRenderer::BatchConvertRenderers(queue, 0, kRendererCount, scene.renderers.data(), nullptr, nullptr,
                                            nullptr);
        benchmark::DoNotOptimize(queue.GetNodeCount());
        // Emptying the queue is inside the timed loop here and in the virtual variant, so both
        // figures carry that cost.
        queue.Cleanup();
    }
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_MeshRenderer_BatchConvertRenderers)->Unit(benchmark::kMicrosecond);

// The same renderers, one virtual AddAsRenderNode call each.
void BM_MeshRenderer_VirtualAddAsRenderNode(benchmark::State& state)
{
    MeshRendererScene scene;
    RenderNodeQueue queue;
    for (auto _ : state)
    {
        for (BaseRenderer* renderer : scene.renderers)
            renderer->AddAsRenderNode(queue, -1, -1, 0);
        benchmark::DoNotOptimize(queue.GetNodeCount());
        queue.Cleanup();
    }
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_MeshRenderer_VirtualAddAsRenderNode)->Unit(benchmark::kMicrosecond);

// The vertex and index counts must match what NewCube builds: 6 faces of 4 vertices and 6 indices.
// The hand-written combine sizes its arrays from them.
const int kCombinedMeshes = 1000;
const int kCubeVertices = 24;
const int kCubeIndices = 36;

/// A cube of 24 vertices (four a face) with normals and texture coordinates.
Mesh* NewCube()
{
    EnsureObjectModelForBenchmarks();
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uvs;
    std::vector<uint32_t> indices;
    for (int face = 0; face < 6; ++face)
    {
        // Faces come in pairs per axis, even ones positive and odd ones negative: face 3 gives
        // axis 1 and normal (0, -1, 0).
        const int axis = face / 2;
        const float sign = face % 2 == 0 ? 1.0f : -1.0f;
        Vector3f n(0, 0, 0);
        n[axis] = sign;
        for (int corner = 0; corner < 4; ++corner)
        {
            // Starts at the face centre, then bits 0 and 1 of the corner choose the side on the
            // other two axes. Face 3, corner 1 gives (-0.5, -0.5, 0.5).
            Vector3f p = n * 0.5f;
            p[(axis + 1) % 3] = (corner & 1) ? 0.5f : -0.5f;
            p[(axis + 2) % 3] = (corner & 2) ? 0.5f : -0.5f;
            positions.push_back(p);
            normals.push_back(n);
            uvs.push_back(Vector2f((corner & 1) ? 1.0f : 0.0f, (corner & 2) ? 1.0f : 0.0f));
        }
        // First vertex of this face. Its two triangles share the diagonal from b to b + 3; for
        // face 2 the indices are 8, 9, 11 and 8, 11, 10.
        const uint32_t b = (uint32_t)face * 4;
        for (uint32_t i : {b, b + 1, b + 3, b, b + 3, b + 2})
            indices.push_back(i);
    }
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetUv(0, uvs.data(), uvs.size());
    mesh->SetIndices(indices.data(), (unsigned)indices.size(), 0, kPrimitiveTriangles);
    return mesh;
}

// Spreads instances over a 10 x 10 x 10 grid with a step of 2, so the unit cubes never overlap.
// Instance 357 lands at (14, 10, 6).
Matrix4x4f Placement(int i)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f((float)(i % 10) * 2.0f, (float)((i / 10) % 10) * 2.0f, (float)(i / 100) * 2.0f));
    return m;
}

// 1,000 placed 24-vertex cubes combined into one mesh of one sub-mesh.
void BM_Mesh_CombineMeshes(benchmark::State& state)
{
    Mesh* cube = NewCube();
    Mesh* target = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    CombineInstances inputs(kCombinedMeshes);
    for (int i = 0; i < kCombinedMeshes; ++i)
    {
        inputs[i].mesh = cube;
        inputs[i].transform = Placement(i);
    }
    for (auto _ : state)
    {
        // The same target is used in every iteration, so producing the mesh object is not timed.
        CombineMeshes(inputs, *target, true, true);
        benchmark::DoNotOptimize(target->GetVertexData().GetDataPtr());
    }
    state.SetItemsProcessed(state.iterations() * kCombinedMeshes * kCubeVertices);
    DestroySingleObject(target);
    DestroySingleObject(cube);
}
BENCHMARK(BM_Mesh_CombineMeshes)->Unit(benchmark::kMicrosecond);

// The same data by hand: positions and normals transformed, uvs copied, indices offset.
void BM_Mesh_HandWrittenCombine(benchmark::State& state)
{
    Mesh* cube = NewCube();
    std::vector<Vector3f> positions(kCubeVertices), normals(kCubeVertices);
    std::vector<Vector2f> uvs(kCubeVertices);
    cube->ExtractVertexArray(positions.data());
    cube->ExtractNormalArray(normals.data());
    // Writes two floats per vertex through a float pointer, which relies on Vector2f being two
    // packed floats.
    cube->ExtractUvArray(0, &uvs[0].x, 2);
    dynamic_array<uint32_t> indices;
    cube->GetTriangles(indices, 0);
    std::vector<Matrix4x4f> placements(kCombinedMeshes);
    for (int i = 0; i < kCombinedMeshes; ++i)
        placements[i] = Placement(i);
    // Output arrays are allocated once, outside the timing, so the loop measures only the
    // transforms and copies.
    std::vector<Vector3f> outPositions(kCombinedMeshes * kCubeVertices), outNormals(outPositions.size());
    std::vector<Vector2f> outUvs(outPositions.size());
    std::vector<uint16_t> outIndices(kCombinedMeshes * kCubeIndices);
    for (auto _ : state)
    {
        for (int m = 0; m < kCombinedMeshes; ++m)
        {
            const Matrix4x4f& placement = placements[m];
            // The 3 x 3 part drops the translation, which must not move normals. Placements have
            // no scale, so the normals keep unit length.
            const Matrix3x3f rotation(placement);
            const int base = m * kCubeVertices;
            for (int v = 0; v < kCubeVertices; ++v)
            {
                outPositions[base + v] = placement.MultiplyPoint3(positions[v]);
                outNormals[base + v] = rotation.MultiplyVector3(normals[v]);
                outUvs[base + v] = uvs[v];
            }
            // Cube indices are shifted to this copy's vertices: index 5 of copy 2 becomes 53. The
            // largest is 999 * 24 + 23 = 23999, so 16 bits are enough.
            for (int i = 0; i < kCubeIndices; ++i)
                outIndices[m * kCubeIndices + i] = (uint16_t)(indices[i] + base);
        }
        benchmark::DoNotOptimize(outPositions.data());
        benchmark::DoNotOptimize(outIndices.data());
    }
    state.SetItemsProcessed(state.iterations() * kCombinedMeshes * kCubeVertices);
    DestroySingleObject(cube);
}
BENCHMARK(BM_Mesh_HandWrittenCombine)->Unit(benchmark::kMicrosecond);
}
