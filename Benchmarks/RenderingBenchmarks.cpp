// Camera and render-node hot paths: projecting points with WorldToScreenPoint
// against a hand-written clip-space projection with the same matrix, and
// flattening renderers into render nodes against filling the same node
// records in a plain loop.

#include <benchmark/benchmark.h>

#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// Runs the set-up once per process. The screen size is fixed at 1920 by 1080, so both projection
// benchmarks work with the same screen.
void EnsureObjectModelForRendering()
{
    static bool initialized = false;
    if (initialized)
        return;
    EnsureObjectModelForBenchmarks();
    InitScreenManager();
    GetHeadlessScreenManagerPtr()->SetSize(1920, 1080);
    initialized = true;
}

// x runs fastest from -100 to 99, y moves on every 200 points, and z cycles from 5 to 101. Point
// 12,345 is (45, -39, 31). Since z never drops below 5, a camera at the origin looking along z has
// no point at zero depth.
std::vector<Vector3f> Points(int count)
{
    std::vector<Vector3f> points(count);
    for (int i = 0; i < count; ++i)
        points[i] = Vector3f((float)(i % 200) - 100.0f, (float)((i / 200) % 200) - 100.0f, 5.0f + (float)(i % 97));
    return points;
}

const int kPointCount = 1000000;

void BM_Camera_WorldToScreenPoint(benchmark::State& state)
{
    EnsureObjectModelForRendering();
    Orvel::GameObject& go = CreateGameObject("Camera", "Transform", "Camera", nullptr);
    Camera& camera = *static_cast<Camera*>(go.QueryComponentImplementation(ClassTraits_Camera::kClassID));
    // Built before the timed loop, so filling a million points isn't measured.
    const std::vector<Vector3f> points = Points(kPointCount);
    for (auto _ : state)
    {
        // Adding up the results and passing on the sum keeps the compiler from dropping the
        // projections as unused.
        float sum = 0.0f;
        for (const Vector3f& p : points)
            sum += camera.WorldToScreenPoint(p).x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPointCount);
    DestroyObjectHighLevel(&go, true);
}
BENCHMARK(BM_Camera_WorldToScreenPoint)->Unit(benchmark::kMillisecond);

/// The same projection written out by hand with the camera's matrix.
void BM_Camera_HandWrittenProjection(benchmark::State& state)
{
    EnsureObjectModelForRendering();
    Orvel::GameObject& go = CreateGameObject("Camera", "Transform", "Camera", nullptr);
    Camera& camera = *static_cast<Camera*>(go.QueryComponentImplementation(ClassTraits_Camera::kClassID));
    // The matrix and the rectangle are read once, which is valid because the camera does not
    // change during the run. The loop therefore measures the arithmetic alone.
    const Matrix4x4f m = camera.GetWorldToClipMatrix();
    const Rectf rect = camera.GetCameraRect();
    const std::vector<Vector3f> points = Points(kPointCount);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const Vector3f& p : points)
        {
            // The matrix is stored by columns, so elements 0, 4, 8 and 12 form the row for x, and
            // 3, 7, 11 and 15 the row for w. y and z are left out because only x is summed.
            const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
            const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
            // Maps x / w from -1..1 onto the rectangle. With x at 0 and a width of 1920, a ratio
            // of 0 gives 960 and 0.5 gives 1440.
            sum += rect.x + rect.width * (x / w + 1.0f) * 0.5f;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPointCount);
    DestroyObjectHighLevel(&go, true);
}
BENCHMARK(BM_Camera_HandWrittenProjection)->Unit(benchmark::kMillisecond);

// A renderer with two material slots and no drawing of its own. The empty UpdateTransformInfo
// leaves the transform data as it was constructed, and GetMaterial does not check its index, so
// callers must stay within GetMaterialCount.
class BenchRenderer : public BaseRenderer
{
public:
    BenchRenderer() : BaseRenderer(kRendererMesh) {}
    void Render(int, const ChannelAssigns&) override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 2; }
    PPtr<Orvel::Material> GetMaterial(int index) const override { return materials[index]; }
    void UpdateTransformInfo() override {}
    PPtr<Orvel::Material> materials[2];
};

const int kRendererCount = 10000;

// Input for both render-node benchmarks: two materials shared by 10,000 renderers. The set creates
// the materials and destroys them, while the renderers merely refer to them.
struct RendererSet
{
    RendererSet()
    {
        EnsureObjectModelForRendering();
        // The loop variable is a reference to the pointer, so the assignment fills the array
        // itself.
        for (Orvel::Material*& material : sharedMaterials)
        {
            material = static_cast<Orvel::Material*>(
                Object::Produce(ClassTraits_Material::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        }
        renderers.resize(kRendererCount);
        for (int i = 0; i < kRendererCount; ++i)
        {
            // With both flags cleared, the renderers count as up to date, so flattening has no
            // pending transform or bounds to deal with.
            renderers[i].m_TransformDirty = renderers[i].m_BoundsDirty = false;
            // Even renderers get materials 0 and 1, odd ones 1 and 0, so the first material
            // changes from each renderer to the next.
            renderers[i].materials[0] = sharedMaterials[i % 2];
            renderers[i].materials[1] = sharedMaterials[(i + 1) % 2];
        }
    }
    ~RendererSet()
    {
        for (Orvel::Material* material : sharedMaterials)
            DestroySingleObject(material);
    }
    Orvel::Material* sharedMaterials[2];
    std::vector<BenchRenderer> renderers;
};

void BM_RenderNodes_FlattenToRenderQueue(benchmark::State& state)
{
    RendererSet set;
    RenderNodeQueue queue(kMemTempAlloc);
    for (auto _ : state)
    {
        for (BenchRenderer& renderer : set.renderers)
            BaseRenderer::FlattenToRenderQueue(queue, renderer, 0, 0, -1);
        benchmark::DoNotOptimize(queue.GetNode(0));
        // Empties the queue for the next iteration; without it the nodes would pile up. It is part
        // of the measured time.
        queue.Cleanup();
    }
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_RenderNodes_FlattenToRenderQueue)->Unit(benchmark::kMicrosecond);

/// The same node records and material slots filled in a plain loop.
void BM_RenderNodes_PlainLoop(benchmark::State& state)
{
    RendererSet set;
    // The arrays have their full size before timing starts, so the loop only writes and never
    // allocates.
    std::vector<RenderNodeQueue::Node> nodes(kRendererCount);
    std::vector<RenderNodeQueue::MaterialRecord> records(kRendererCount * 2);
    std::vector<uint32_t> subsets(kRendererCount * 2);
    // Each material's shared data is acquired once, not once per renderer, and the reference is
    // given back after the loop.
    SharedMaterialData* data[2] = { set.sharedMaterials[0]->AcquireSharedMaterialData(),
                                    set.sharedMaterials[1]->AcquireSharedMaterialData() };
    for (auto _ : state)
    {
        for (int i = 0; i < kRendererCount; ++i)
        {
            BenchRenderer& renderer = set.renderers[i];
            RenderNodeQueue::Node& node = nodes[i];
            node.worldMatrix = renderer.m_TransformInfo.worldMatrix;
            node.worldAABB = renderer.m_TransformInfo.worldAABB;
            node.transformType = renderer.m_TransformInfo.transformType;
            node.materialCount = 2;
            node.renderer = &renderer;
            node.flags = (uint8_t)(renderer.m_ReceiveShadows != 0 ? 4 : 0);
            for (int m = 0; m < 2; ++m)
            {
                // Each node owns two neighbouring slots, at i * 2 and i * 2 + 1. Node 3 fills
                // slots 6 and 7 with data[1] and data[0], the same alternation as in RendererSet.
                records[i * 2 + m].sharedData = data[(i + m) % 2];
                records[i * 2 + m].overrideTag = -1;
                subsets[i * 2 + m] = (uint32_t)m;
            }
        }
        benchmark::DoNotOptimize(nodes.data());
        benchmark::DoNotOptimize(records.data());
    }
    // The references are released while the materials still exist, since the set destroys them
    // when the function returns.
    data[0]->Release();
    data[1]->Release();
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_RenderNodes_PlainLoop)->Unit(benchmark::kMicrosecond);
}
