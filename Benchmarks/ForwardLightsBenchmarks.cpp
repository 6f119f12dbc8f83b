// Forward per-object lights: FindForwardLightsForObject for 10,000 objects with
// 8 culled lights each (two pixel lights, the rest per vertex and in SH) against
// a hand-written loop that only copies the light pointers into the same byte
// buffer; the allocation counter reports heap requests per object.

#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/RenderRecords/CullingTypes.h"
#include "Runtime/Renderers/BaseRenderer.h"

namespace
{
const int kObjects = 10000;
const int kLightsPerObject = 8;

class LayerRenderer : public BaseRenderer
{
public:
    LayerRenderer() : BaseRenderer(kRendererMesh) {}
    void Render(int, const ChannelAssigns&) override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Orvel::Material> GetMaterial(int) const override { return PPtr<Orvel::Material>(); }
    void UpdateTransformInfo() override {}
};

struct ForwardScene
{
    ActiveLights active;
    std::vector<CulledLight> culled;
    std::vector<VisibleNode> nodes;
    LayerRenderer renderer;

    ForwardScene()
    {
        for (int i = 0; i < kLightsPerObject; ++i)
        {
            SharedLightData* data = ORVEL_NEW(SharedLightData, kMemVertexData)();
            data->m_Type = kLightPoint;
            data->m_Range = 10.0f;
            data->m_LinearFinalColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
            // The eight lights stand in a row one unit above the ground, at x = 0 to 7. Only a few
            // grid objects lie near them, but the culled list below gives every object all eight
            // regardless of distance.
            data->m_WorldMatrix.SetTranslate(Vector3f((float)i, 1.0f, 0.0f));
            ActiveLight record = {};
            record.lightData = data;
            record.lightType = kLightPoint;
            // All bits are set, so the mask includes layer 0, the layer LayerRenderer reports.
            record.cullingMask = 0xFFFFFFFFu;
            record.visibilityFade = 1.0f;
            active.lights.push_back(record);
        }
        nodes.resize(kObjects);
        for (int o = 0; o < kObjects; ++o)
        {
            nodes[o].renderer = &renderer;
            // Objects form a grid 100 wide in x and z: object 250 gets column 50 and row 2, so its
            // box is centred on (50, 0, 2).
            nodes[o].transformInfo.worldAABB = AABB(Vector3f((float)(o % 100), 0.0f, (float)(o / 100)), Vector3f(1, 1, 1));
            nodes[o].transformInfo.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
            // The list is flat: object o owns entries o * 8 to o * 8 + 7, and both benchmarks
            // index it that way. The second value falls by one per light and shifts slightly with
            // o % 7, so it stays in descending order within an object. Object 3, light 2 gets 8 -
            // 2 + 0.03 = 6.03.
            for (int l = 0; l < kLightsPerObject; ++l)
                culled.push_back(CulledLight{(uint32_t)l, 8.0f - (float)l + (float)(o % 7) * 0.01f});
        }
    }
};

void BM_ForwardLights_FindForwardLightsForObject(benchmark::State& state)
{
    ForwardScene scene;
    FindForwardLightsParams params;
    params.flags = 0;
    // Two of the eight culled lights may be pixel lights, which leaves six for the cheaper paths.
    params.pixelLightCount = 2;
    params.ambientSH.SetZero();
    dynamic_array<unsigned char> buffer;
    uint64_t requests = 0;
    for (auto _ : state)
    {
        buffer.resize_uninitialized(0);
        // The counter is read around the object loop only, so the resize above is not counted.
        // Growth of the buffer during an early iteration is, and is averaged over all iterations
        // and objects.
        const uint64_t before = MemoryManager::GetThreadAllocationRequestCount();
        for (int o = 0; o < kObjects; ++o)
            FindForwardLightsForObject(buffer, &scene.culled[(size_t)o * kLightsPerObject], kLightsPerObject,
                                       scene.active, scene.nodes[o], params);
        requests += MemoryManager::GetThreadAllocationRequestCount() - before;
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.counters["allocations_per_object"] =
        benchmark::Counter((double)requests / ((double)state.iterations() * kObjects));
}
BENCHMARK(BM_ForwardLights_FindForwardLightsForObject)->Unit(benchmark::kMicrosecond);

void BM_ForwardLights_HandWrittenPointerCopy(benchmark::State& state)
{
    ForwardScene scene;
    dynamic_array<unsigned char> buffer;
    // Room for one header and eight pointers. The header bytes are reserved but not written here,
    // so the loop measures the pointer copy alone.
    const size_t blockSize = sizeof(ForwardLightsBlock) + kLightsPerObject * sizeof(const ActiveLight*);
    for (auto _ : state)
    {
        buffer.resize_uninitialized(0);
        for (int o = 0; o < kObjects; ++o)
        {
            const size_t offset = buffer.size();
            // Capacity at least doubles, so the number of reallocations grows with the logarithm
            // of the final size. The maximum covers the first block, where twice a capacity of
            // zero would still be zero.
            if (offset + blockSize > buffer.capacity())
                buffer.reserve(std::max(offset + blockSize, buffer.capacity() * 2));
            buffer.resize_uninitialized(offset + blockSize);
            // The output pointer is computed after the reserve and resize, because either may move
            // the storage.
            const ActiveLight** out =
                reinterpret_cast<const ActiveLight**>(buffer.data() + offset + sizeof(ForwardLightsBlock));
            const CulledLight* lights = &scene.culled[(size_t)o * kLightsPerObject];
            for (int l = 0; l < kLightsPerObject; ++l)
                out[l] = &scene.active.lights[lights[l].lightIndex];
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ForwardLights_HandWrittenPointerCopy)->Unit(benchmark::kMicrosecond);
}
