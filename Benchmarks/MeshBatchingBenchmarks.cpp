// Batched mesh drawing on the recording device: RenderMultipleMeshes over
// 1,000 small batchable draws (dynamic batches of CPU-transformed vertices)
// against drawing the same 1,000 records singly (one DrawBuffers each).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Objects/ObjectDestruction.h"

namespace
{
// Measures the cost per record of RenderMultipleMeshes when 1,000 records share one 100-vertex
// mesh. BatchFixture installs its device as the current one, builds the mesh, one MeshDraw and one
// BatchInstanceData per record, and takes them down again. Each benchmark builds its own fixture
// before the timed loop and passes the instance array by pointer; the two differ just in the last
// field of RenderMultipleMeshData. Because a fixture replaces the current device and its
// destructor sets that to null, two fixtures must not be alive at the same time.
const int kRecords = 1000;
const int kVertices = 100;

/// A recording device that keeps no call log (the log would dominate).
class QuietDevice : public RecordingGfxDevice
{
public:
    void SetWorldMatrix(const Matrix4x4f&) override {}
    void SetBackfaceMode(bool) override {}
};

/// An intermediate renderer drawing one mesh: no game object needed.
class MeshDraw : public IntermediateRenderer
{
public:
    explicit MeshDraw(Mesh* mesh) : m_Mesh(mesh) {}
    void OnAssetDeleted() override {}
    void OnAssetBoundsChanged() override {}
    void Render(int, const ChannelAssigns&) override {}
    Mesh* GetMesh() const override { return m_Mesh; }
    // Borrowed, not owned: BatchFixture destroys the mesh after the renderers that point to it.
    Mesh* m_Mesh;
};

struct BatchFixture
{
    // Declared first, so it is destroyed last, after the destructor body has already unset it as
    // the current device.
    QuietDevice device;
    Mesh* mesh;
    std::vector<std::unique_ptr<MeshDraw> > renderers;
    std::vector<BatchInstanceData> instances;
    ChannelAssigns channels;

    BatchFixture()
    {
        EnsureObjectModelForBenchmarks();
        SetGfxDevice(&device);
        mesh = static_cast<Mesh*>(Object::Produce(43, 0, kMemBaseObject, kCreateObjectDefault));
        std::vector<Vector3f> positions(kVertices), normals(kVertices, Vector3f(0, 0, 1));
        std::vector<Vector2f> uvs(kVertices);
        std::vector<uint32_t> indices;
        // Each vertex with two successors starts a triangle, so 100 vertices give 98 triangles and
        // 294 indices.
        for (int i = 0; i < kVertices; ++i)
        {
            positions[i] = Vector3f((float)i, (float)(i % 3), 0.0f);
            uvs[i] = Vector2f((float)i / kVertices, 0.0f);
            if (i + 2 < kVertices)
                indices.insert(indices.end(), {(uint32_t)i, (uint32_t)i + 1, (uint32_t)i + 2});
        }
        mesh->SetVertices(positions.data(), positions.size());
        mesh->SetNormals(normals.data(), normals.size());
        mesh->SetUv(0, uvs.data(), uvs.size());
        mesh->SetIndices(indices.data(), (unsigned)indices.size(), 0, kPrimitiveTriangles);
        for (int i = 0; i < kRecords; ++i)
        {
            // The instance below keeps a raw pointer to this object. It stays valid when the
            // vector grows, because only the unique_ptr moves and not the MeshDraw on the heap.
            renderers.emplace_back(new MeshDraw(mesh));
            BatchInstanceData instance;
            instance.xform.SetTranslate(Vector3f((float)i, 0.0f, 0.0f));
            instance.renderer = renderers.back().get();
            instance.nodeIndex = -1;
            instance.subsetIndex = 0;
            instance.transformType = 0;
            instances.push_back(instance);
        }
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        channels.Bind(kShaderChannelNormal, kVertexCompNormal);
        channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    }
    ~BatchFixture()
    {
        // Teardown order matters: renderers go before the mesh they point to, and the device is
        // unset last, before its member dies, so that no pointer to a dead device stays installed.
        renderers.clear();
        DestroySingleObject(mesh);
        GetMeshVertexFormatManager().ReleaseAll();
        SetGfxDevice(nullptr);
    }
};

void BM_RenderMultipleMeshesDynamicBatches(benchmark::State& state)
{
    BatchFixture f;
    const RenderMultipleMeshData data{f.instances.data(), (uint32_t)f.instances.size(), true};
    for (auto _ : state)
        RenderMultipleMeshes(data, f.channels, true);
    state.SetItemsProcessed(state.iterations() * (int64_t)kRecords);
}
BENCHMARK(BM_RenderMultipleMeshesDynamicBatches);

// The baseline: the same records drawn one by one.
void BM_RenderMultipleMeshesSingly(benchmark::State& state)
{
    BatchFixture f;
    const RenderMultipleMeshData data{f.instances.data(), (uint32_t)f.instances.size(), false};
    for (auto _ : state)
        RenderMultipleMeshes(data, f.channels, true);
    state.SetItemsProcessed(state.iterations() * (int64_t)kRecords);
}
BENCHMARK(BM_RenderMultipleMeshesSingly);
}
