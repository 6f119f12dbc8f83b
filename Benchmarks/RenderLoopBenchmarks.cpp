// Render-loop hot paths: the scene cull of 100,000 nodes on one worker and on
// every worker against a single-threaded loop of the same tests; the
// multithreaded draw-list sort against std::sort; per-object light lists of
// 1,000 nodes and 8 lights on one worker and on every worker; and 10,000 draws
// through the batch renderer against a loop that sets the matrix and draws
// each object on its own (device calls counted on the recording device).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "Benchmarks/CountingRenderer.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/PerObjectLightCulling.h"
#include "Runtime/Rendering/BatchRenderer.h"
#include "Runtime/Rendering/ForwardShaderRenderLoop.h"
#include "Runtime/Rendering/QSortMT.h"
#include "Runtime/Rendering/RenderSetup.h"
#include "Runtime/Rendering/SceneCulling.h"

namespace
{
// One core is left out of the count, so 8 cores give 7 workers. The standard lets
// hardware_concurrency return 0 when the number is unknown; 0, 1 and 2 all give 1 here, and then
// the benchmarks registered with Arg(1) and Arg(AllWorkers()) run the same setting twice.
int AllWorkers()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 1 ? (int)cores - 1 : 1;
}

const int kCullNodes = 100000;

// Input shared by both cull benchmarks. The nodes point at the renderer member and the parameters
// point into the two vectors, so a copy would still refer to the original object; build it in
// place and leave the vectors at their size.
struct CullScene
{
    CountingRenderer renderer;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    SceneCullingParameters parameters;

    CullScene() : nodes(kCullNodes), bounds(kCullNodes)
    {
        // The fixed seed gives both cull benchmarks the same scene, so their times compare the
        // same work.
        std::mt19937 random(1);
        for (int i = 0; i < kCullNodes; ++i)
        {
            nodes[(size_t)i].renderer = &renderer;
            // Layers run from 0 to 3, and the mask 0x7 below has bits 0, 1 and 2 set, so the
            // roughly one quarter of the nodes on layer 3 have no bit in it.
            nodes[(size_t)i].layer = random() % 4;
            // Centres are whole numbers from -100 to 99 on x and z, with y at 0. The two draws are
            // arguments of one call, so which of them is taken first is up to the compiler.
            bounds[(size_t)i] = AABB(Vector3f((float)(random() % 200) - 100.0f, 0.0f, (float)(random() % 200) - 100.0f),
                                     Vector3f(0.5f, 0.5f, 0.5f));
        }
        // This is 1/sqrt(2), which makes the four slanted normals unit length. With the inside
        // where normal · point + distance is at least 0, the planes keep 0 <= z <= 80 and x and y
        // within z of the axis. For (10, 0, 20) the first two planes give 21.2 and 7.1, inside;
        // for (30, 0, 20) the second gives -7.1, outside.
        const float s = 0.70710678f;
        const Plane planes[6] = { Plane(Vector3f(s, 0, s), 0), Plane(Vector3f(-s, 0, s), 0),
                                  Plane(Vector3f(0, s, s), 0), Plane(Vector3f(0, -s, s), 0),
                                  Plane(Vector3f(0, 0, 1), 0), Plane(Vector3f(0, 0, -1), 80) };
        // The single-threaded loop tests against parameters.optimizedPlanes with the same count of
        // 6, so a change in the number of planes has to be made there as well.
        SetCullingPlanes(parameters, planes, 6);
        parameters.cullingMask = 0x7;
        parameters.layerCull = CullingParameters::kLayerCullSpherical;
        // Layer 1 is the one layer given a distance of its own here.
        parameters.layerFarCullDistances[1] = 50.0f;
        // The vectors got their full size in the initializer list, so these raw pointers hold as
        // long as nothing resizes them.
        parameters.renderers[kDynamicRenderers].nodes = nodes.data();
        parameters.renderers[kDynamicRenderers].bounds = bounds.data();
        parameters.renderers[kDynamicRenderers].rendererCount = kCullNodes;
    }
};

// CullDynamicScene over 100,000 dynamic nodes with the given number of workers.
void BM_SceneCull_CullDynamicScene(benchmark::State& state)
{
    // The queue has to exist before any cull is scheduled. The inner block makes the scene and the
    // output go away before the queue is destroyed.
    CreateJobQueueWithWorkerCountForTests((unsigned)state.range(0));
    {
        CullScene scene;
        CullingOutput output;
        // The output is set up once from the renderer counts and reused in each iteration, so its
        // allocation stays out of the timing.
        CreateCullingOutput(scene.parameters.renderers, output);
        for (auto _ : state)
        {
            JobFence fence;
            CullDynamicScene(fence, JobFence(), scene.parameters, output);
            // The next iteration writes to the same output, and the size is read just below, so
            // the jobs must have finished by this point.
            CompleteFenceInternal(fence);
            benchmark::DoNotOptimize(output.visible[kDynamicRenderers].size);
        }
        DestroyCullingOutput(output);
    }
    DestroyJobQueue();
}
BENCHMARK(BM_SceneCull_CullDynamicScene)->Arg(1)->Arg(AllWorkers())->Unit(benchmark::kMicrosecond);

// The same tests in one plain loop on this thread.
void BM_SceneCull_SingleThreadedLoop(benchmark::State& state)
{
    CullScene scene;
    // Sized for the case where every node is visible, so the write at size++ can't run past the
    // end.
    std::vector<int> visible((size_t)kCullNodes);
    for (auto _ : state)
    {
        int size = 0;
        // The node test comes first and the plane test runs only for nodes that pass it. Visible
        // indices are stored in ascending order.
        for (int i = 0; i < kCullNodes; ++i)
            if (IsNodeVisible(scene.nodes[(size_t)i], scene.bounds[(size_t)i], scene.parameters) &&
                IntersectAABBPlaneBoundsOptimized(scene.bounds[(size_t)i], scene.parameters.optimizedPlanes, 6))
                visible[(size_t)size++] = i;
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(BM_SceneCull_SingleThreadedLoop)->Unit(benchmark::kMicrosecond);

const int kSortRecords = 100000;

// Unsorted input for both sort benchmarks. Each pass record carries the index of its object, and
// the loop member points at the objects member, so an instance must not be copied while a sorter
// uses it.
struct SortData
{
    RenderObjectDataContainer objects;
    std::vector<RenderPassData> passes;
    ForwardShaderRenderLoop loop;

    SortData()
    {
        std::mt19937 random(2);
        objects.resize_initialized((size_t)kSortRecords, RenderObjectData());
        for (int i = 0; i < kSortRecords; ++i)
        {
            RenderObjectData& ro = objects[(size_t)i];
            // Fields not set below stay zero, which leaves the keys assigned here as the only
            // differences between records.
            std::memset(&ro, 0, sizeof(ro));
            // Keys come from small sets: queues 2000 to 2002, four lightmap values, and distances
            // from 0 down to -99.99 in steps of 0.01. Many records therefore tie on the first keys
            // and the comparison has to go on to the later ones.
            ro.renderQueue = (int16_t)(2000 + random() % 3);
            ro.sortDistance = -(float)(random() % 10000) * 0.01f;
            ro.lightmapIndices = random() % 4;
            passes.push_back(RenderPassData{ nullptr, i, (uint32_t)(random() % 2) | kRenderPassFirstPassBit });
        }
        loop.m_Objects = &objects;
    }
};

struct ObjectSorter
{
    bool operator()(const RenderObjectData& a, const RenderObjectData& b) const
    {
        if (a.renderQueue != b.renderQueue)
            return a.renderQueue < b.renderQueue;
        if (a.lightmapIndices != b.lightmapIndices)
            return a.lightmapIndices < b.lightmapIndices;
        return a.sortDistance > b.sortDistance;
    }
};

// The opaque forward sort of 100,000 pass records: 0 multithreaded, 1 std::sort.
void BM_Sort_RenderPassData(benchmark::State& state)
{
    CreateJobQueueWithWorkerCountForTests((unsigned)AllWorkers());
    {
        SortData data;
        // The sorter holds a pointer to data.loop, through which a pass record's index can be
        // followed to its object, so data must outlive it.
        const ForwardShaderRenderLoop::RenderObjectSorter<true> sorter{ &data.loop, true };
        for (auto _ : state)
        {
            // Each iteration sorts a fresh copy, made with the clock stopped. Sorting the same
            // vector again would measure input that is already in order.
            state.PauseTiming();
            std::vector<RenderPassData> passes = data.passes;
            state.ResumeTiming();
            if (state.range(0) == 0)
            {
                JobFence fence;
                qsort_internal::QSortMultiThreaded(passes.data(), passes.data() + passes.size(), sorter, fence);
                // The jobs work directly in the vector's memory, so they have to finish before it
                // is read and before it is freed at the end of the iteration.
                CompleteFenceInternal(fence);
            }
            else
            {
                std::sort(passes.begin(), passes.end(), sorter);
            }
            benchmark::DoNotOptimize(passes.data());
        }
    }
    DestroyJobQueue();
}
BENCHMARK(BM_Sort_RenderPassData)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 100,000 draw records themselves: 0 multithreaded, 1 std::sort.
void BM_Sort_RenderObjectData(benchmark::State& state)
{
    CreateJobQueueWithWorkerCountForTests((unsigned)AllWorkers());
    {
        SortData data;
        for (auto _ : state)
        {
            state.PauseTiming();
            // Here the object records are moved during the sort and compared directly, whereas the
            // pass sort moves small records that refer to them.
            std::vector<RenderObjectData> objects(data.objects.begin(), data.objects.end());
            state.ResumeTiming();
            if (state.range(0) == 0)
            {
                JobFence fence;
                qsort_internal::QSortMultiThreaded(objects.data(), objects.data() + objects.size(), ObjectSorter(),
                                                   fence);
                CompleteFenceInternal(fence);
            }
            else
            {
                std::sort(objects.begin(), objects.end(), ObjectSorter());
            }
            benchmark::DoNotOptimize(objects.data());
        }
    }
    DestroyJobQueue();
}
BENCHMARK(BM_Sort_RenderObjectData)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Per-object light lists of 1,000 nodes and 8 lights on the given number of workers.
void BM_PerObjectLights_1000x8(benchmark::State& state)
{
    CreateJobQueueWithWorkerCountForTests((unsigned)state.range(0));
    {
        CountingRenderer renderer;
        ActiveLights active;
        for (int i = 0; i < 8; ++i)
        {
            // The light data is allocated by hand and the active light keeps just a raw pointer,
            // so the loop after the measurement frees each one with the same memory label.
            SharedLightData* data = ORVEL_NEW(SharedLightData, kMemVertexData)();
            // Light 0 is directional and lights 1 to 7 are point lights, which must agree with the
            // counts of 1 and 7 set below.
            data->m_Type = i == 0 ? kLightDirectional : kLightPoint;
            data->m_Range = 20.0f;
            ActiveLight record = {};
            record.lightData = data;
            record.lightType = data->m_Type;
            record.cullingMask = 0xFFFFFFFFu;
            // Lights stand at x = 0, 5, ... 35 with a range of 20, while the nodes fill a grid 40
            // wide and 25 high. Some nodes are beyond every point light: the one at (39, 24) is
            // about 24.3 from the nearest, at x = 35.
            record.worldPosition = Vector3f((float)(i * 5), 0.0f, 0.0f);
            record.range = 20.0f;
            record.luminance = 1.0f;
            active.lights.push_back(record);
        }
        active.numDirLights = 1;
        active.numPointLights = 7;
        dynamic_array<VisibleNode> nodes;
        for (int n = 0; n < 1000; ++n)
        {
            VisibleNode node = {};
            node.renderer = &renderer;
            const Vector3f center((float)(n % 40), (float)(n / 40), 0.0f);
            // The matrix, the world box and the local box describe the same placement: a box
            // around the origin moved to the centre. Change them together.
            node.transformInfo.worldMatrix.SetTranslate(center);
            node.transformInfo.worldAABB = AABB(center, Vector3f(0.5f, 0.5f, 0.5f));
            node.transformInfo.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
            node.transformInfo.transformType = 1;
            nodes.push_back(node);
        }
        dynamic_array<CulledLight> lights;
        dynamic_array<uint32_t> offsets;
        for (auto _ : state)
        {
            JobFence fence;
            CullAllPerObjectLights(fence, 1, nodes, active, lights, offsets);
            // The jobs fill both lists, so they must be complete before the data pointer is read
            // or the next iteration reuses the lists.
            CompleteFenceInternal(fence);
            benchmark::DoNotOptimize(lights.data());
        }
        // Runs after the last fence has completed, when no job can still be reading the light
        // data.
        for (ActiveLight& light : active.lights)
        {
            ORVEL_DELETE(light.lightData, kMemVertexData);
            light.lightData = nullptr;
        }
    }
    DestroyJobQueue();
}
BENCHMARK(BM_PerObjectLights_1000x8)->Arg(1)->Arg(AllWorkers())->Unit(benchmark::kMicrosecond);

// 10,000 draws of one state: 0 through the batch renderer (collected and submitted
// in batches), 1 a naive loop that sets the matrix and draws each one. The
// counter "deviceCalls" is the recording device's calls per iteration.
void BM_Draws_BatchRendererVsNaive(benchmark::State& state)
{
    // The device lives on the stack and is installed as the global one, so it is uninstalled at
    // the end of the function before it goes out of scope.
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    {
        CountingRenderer renderer;
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        TransformInfo transform;
        RenderLoopStats stats;
        size_t calls = 0;
        for (auto _ : state)
        {
            // Clearing per iteration makes the final count that of a single pass over the 10,000
            // draws, and both variants pay for it.
            device.calls.clear();
            if (state.range(0) == 0)
            {
                BatchRenderer batch(stats);
                for (int i = 0; i < 10000; ++i)
                {
                    batch.Add(renderer, transform, 0, &channels);
                    // Flushing at 128 gives 78 full batches, or 9,984 draws, and the Flush after
                    // the loop submits the remaining 16. Without that last call they would be left
                    // out of the count.
                    if (batch.m_BatchInstances.size() == 128)
                        batch.Flush();
                }
                batch.Flush();
            }
            else
            {
                for (int i = 0; i < 10000; ++i)
                {
                    SetupObjectMatrix(transform.worldMatrix, (int)transform.transformType);
                    renderer.Render(0, channels);
                }
            }
            // Overwritten each time, so the counter reports the last iteration and not a sum.
            calls = device.calls.size();
        }
        state.counters["deviceCalls"] = (double)calls;
    }
    SetGfxDevice(nullptr);
}
BENCHMARK(BM_Draws_BatchRendererVsNaive)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
}
