// The flare manager's visibility update of 1,000 flares (jobs of 10 records,
// a raycast that answers at once) against a hand-written single-threaded loop
// doing the same camera look-up, viewport projection, edge and depth tests,
// raycast call and fades over a plain array of records (both calls made as the
// manager makes them, through the camera hook and the registered raycast
// interface); and the halo geometry of 10,000 halos through the
// device's geometry jobs (jobs of 64 halos into one dynamic-buffer chunk)
// against a hand-written single-threaded fill of the same 21 vertices per halo
// into a plain buffer. Time per flare or halo is the items rate.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Benchmarks/OneBlockDynamicVBO.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Lighting/FlareManager.h"
#include "Runtime/Lighting/HaloManager.h"
#include "Runtime/Lighting/LightingCameraHooks.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Settings/TimeManager.h"

namespace
{
const int kBenchFlares = 1000;
const int kBenchHalos = 10000;
const unsigned kBenchFlareWorkers = 4;

/// Answers every ray at once: nothing is hit.
class InstantRaycast : public IRaycast
{
public:
    bool Raycast(const Ray&, float, int, int, RaycastHit&) override { return false; }
};

alignas(16) unsigned char s_BenchCameraStorage[16];
Camera* const kBenchCamera = reinterpret_cast<Camera*>(s_BenchCameraStorage);

bool BenchCurrentCamera(LightingCameraView& view)
{
    view = LightingCameraView();
    view.camera = kBenchCamera;
    view.farClip = 100.0f;
    return true;
}

Camera* BenchExactCamera(Orvel::GameObject&)
{
    return kBenchCamera;
}

/// A camera at the origin looking along +z with 60 degrees of view, square.
Vector3f BenchWorldToViewport(const Camera&, const Vector3f& p)
{
    const float k = 1.0f / 0.57735027f;
    return Vector3f(0.5f + 0.5f * k * p.x / p.z, 0.5f + 0.5f * k * p.y / p.z, p.z);
}

/// Where flare i sits: a grid in front of the camera, some outside the view and some beyond the far plane.
Vector3f BenchFlarePosition(int i)
{
    return Vector3f((float)(i % 40) - 20.0f, (float)((i / 40) % 25) - 12.0f, 10.0f + (float)(i % 13) * 8.0f);
}

/// The bench camera's hooks and the instant raycast, registered for the
/// fixture's life, what was registered before given back after. The hook and
/// the interface are read back into locals the compiler cannot see through:
/// the loops call them as the manager does.
struct FlareBenchHooks
{
    FlareBenchHooks()
    {
        savedHooks = gLightingCameraHooks;
        gLightingCameraHooks = {&BenchExactCamera, &BenchCurrentCamera, &BenchWorldToViewport};
        savedRaycast = GetRaycastInterface();
        SetRaycastInterface(&raycast);
        cast = GetRaycastInterface();
        project = gLightingCameraHooks.worldToViewportPoint;
        benchmark::DoNotOptimize(cast);
        benchmark::DoNotOptimize(project);
    }
    ~FlareBenchHooks()
    {
        SetRaycastInterface(savedRaycast);
        gLightingCameraHooks = savedHooks;
    }
    FlareBenchHooks(const FlareBenchHooks&) = delete;
    FlareBenchHooks& operator=(const FlareBenchHooks&) = delete;

    InstantRaycast raycast;
    IRaycast* savedRaycast = nullptr;
    LightingCameraHooks savedHooks{};
    IRaycast* cast = nullptr;
    Vector3f (*project)(const Camera&, const Vector3f&) = nullptr;
};

struct FlareBenchScene
{
    FlareBenchScene()
    {
        EnsureObjectModelForBenchmarks();
        ownQueue = !JobQueueCreated();
        if (ownQueue)
            CreateJobQueueWithWorkerCountForTests(kBenchFlareWorkers);
        FlareManager& manager = GetFlareManager();
        manager.AddCamera(*kBenchCamera);
        for (int i = 0; i < kBenchFlares; ++i)
        {
            const int handle = manager.AddFlare();
            manager.UpdateFlare(handle, nullptr, BenchFlarePosition(i), false, 1.0f, ColorRGBAf(1, 1, 1, 1),
                                0.01f, 1, 6);
            handles.push_back(handle);
        }
    }
    ~FlareBenchScene()
    {
        FlareManager& manager = GetFlareManager();
        for (int handle : handles)
            manager.DeleteFlare(handle);
        manager.RemoveCamera(*kBenchCamera);
        if (ownQueue)
            DestroyJobQueue();
    }

    const FlareBenchHooks hooks;
    std::vector<int> handles;
    bool ownQueue = false;
};

void BM_FlareManagerUpdate(benchmark::State& state)
{
    FlareBenchScene scene;
    for (auto _ : state)
        GetFlareManager().Update();
    state.SetItemsProcessed(state.iterations() * kBenchFlares);
}
BENCHMARK(BM_FlareManagerUpdate)->UseRealTime();

struct PlainFlare
{
    Vector3f position;
    unsigned int ignoreLayers;
    float fadeSpeed;
    bool used;
};

void BM_FlareUpdateLoop(benchmark::State& state)
{
    // The loop calls what the manager calls: the camera's projection and the
    // registered raycast interface, neither of which the compiler can see
    // into. (Calling the local raycaster straight let it drop the call and the
    // ray it was given.) Each update also does the rest of what an update is
    // asked to do: it takes the current camera through its hook and finds that
    // camera's values among the registered ones, reads the time step and the
    // raycast interface (without one a flare in view is unobstructed), and
    // skips unused records.
    const FlareBenchHooks hooks;
    Vector3f (*const project)(const Camera&, const Vector3f&) = hooks.project;
    std::vector<PlainFlare> flares;
    for (int i = 0; i < kBenchFlares; ++i)
        flares.push_back({BenchFlarePosition(i), 6u, 0.01f, true});
    std::map<Camera*, std::vector<float> > cameras;
    cameras[kBenchCamera].assign((size_t)kBenchFlares, 0.0f);
    for (auto _ : state)
    {
        LightingCameraView view;
        if (gLightingCameraHooks.currentCamera == nullptr || !gLightingCameraHooks.currentCamera(view) ||
            view.camera == nullptr)
            continue;
        const auto found = cameras.find(view.camera);
        if (found == cameras.end())
            continue;
        float* const visibility = found->second.data();
        const Vector3f cameraPosition = view.position;
        const float farClip = view.farClip;
        const float dt = IsWorldPlaying() && GetTimeManagerPtr() != nullptr ? GetTimeManagerPtr()->GetDeltaTime() : 1.0f;
        IRaycast* const cast = GetRaycastInterface();
        for (size_t i = 0; i < flares.size(); ++i)
        {
            const PlainFlare& flare = flares[i];
            if (!flare.used)
                continue;
            const Vector3f viewport = project(*view.camera, flare.position);
            float target = 0.0f;
            if (viewport.z < farClip && viewport.x > 0.0f && viewport.x < 1.0f && viewport.y > 0.0f &&
                viewport.y < 1.0f)
            {
                target = 1.0f;
                if (cast != nullptr)
                {
                    const Vector3f delta = flare.position - cameraPosition;
                    const float length = std::sqrt(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z);
                    alignas(16) unsigned char hitStorage[256];
                    RaycastHit& hit = *reinterpret_cast<RaycastHit*>(hitStorage);
                    if (cast->Raycast(Ray(cameraPosition, delta / length), length, (int)~flare.ignoreLayers, 0, hit))
                        target = 0.0f;
                }
            }
            float& v = visibility[i];
            const float step = flare.fadeSpeed * dt;
            if (target > v)
                v = std::min(1.0f, v + step);
            else if (v > target)
                v = std::max(0.0f, v - 0.5f * step);
        }
        benchmark::DoNotOptimize(visibility);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBenchFlares);
}
BENCHMARK(BM_FlareUpdateLoop)->UseRealTime();

// The calls alone (info): the projection of every flare through the camera
// hook and the cast of each flare in view through the raycast interface, with
// the rays made beforehand and nothing done with the answers but keeping them:
// what any update must spend on the calls it makes per flare.
void BM_FlareProjectionAndCastCallsAlone(benchmark::State& state)
{
    const FlareBenchHooks hooks;
    IRaycast* const cast = hooks.cast;
    Vector3f (*const project)(const Camera&, const Vector3f&) = hooks.project;
    LightingCameraView view;
    BenchCurrentCamera(view);
    std::vector<Vector3f> positions;
    std::vector<Ray> rays;
    std::vector<float> lengths;
    std::vector<int> masks;
    for (int i = 0; i < kBenchFlares; ++i)
    {
        const Vector3f position = BenchFlarePosition(i);
        positions.push_back(position);
        const Vector3f viewport = BenchWorldToViewport(*kBenchCamera, position);
        if (viewport.z < view.farClip && viewport.x > 0.0f && viewport.x < 1.0f && viewport.y > 0.0f &&
            viewport.y < 1.0f)
        {
            const Vector3f delta = position - view.position;
            const float length = std::sqrt(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z);
            rays.push_back(Ray(view.position, delta / length));
            lengths.push_back(length);
            masks.push_back((int)~6u);
        }
    }
    std::vector<Vector3f> viewports(positions.size());
    std::vector<unsigned char> hits(rays.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < positions.size(); ++i)
            viewports[i] = project(*kBenchCamera, positions[i]);
        for (size_t i = 0; i < rays.size(); ++i)
        {
            alignas(16) unsigned char hitStorage[256];
            hits[i] = cast->Raycast(rays[i], lengths[i], masks[i], 0, *reinterpret_cast<RaycastHit*>(hitStorage));
        }
        benchmark::DoNotOptimize(viewports.data());
        benchmark::DoNotOptimize(hits.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBenchFlares);
    state.counters["casts"] = (double)rays.size();
}
BENCHMARK(BM_FlareProjectionAndCastCallsAlone)->UseRealTime();

class HaloBenchDevice : public RecordingGfxDevice
{
public:
    DynamicVBO* CreateDynamicVBO() override { return ORVEL_NEW(OneBlockDynamicVBO, kMemGfxDevice)(); }
};

HaloManager::Halo BenchHalo(int i)
{
    HaloManager::Halo halo;
    halo.viewPosition = Vector3f((float)(i % 100) - 50.0f, (float)(i / 100) - 50.0f, -20.0f - (float)(i % 7) * 0.5f);
    halo.size = 0.5f + (float)(i % 5) * 0.25f;
    halo.color = ColorRGBA32((uint8_t)i, 128, 64, 255);
    return halo;
}

void HaloBenchTrampoline(void* data)
{
    HaloManager::RenderGeometryJob(static_cast<HaloManagerGeometryJob*>(data));
}

void BM_HaloGeometryJobs(benchmark::State& state)
{
    EnsureObjectModelForBenchmarks();
    const bool ownQueue = !JobQueueCreated();
    if (ownQueue)
        CreateJobQueueWithWorkerCountForTests(kBenchFlareWorkers);
    HaloBenchDevice device;
    device.MakeBackBuffers();
    SetGfxDevice(&device);
    std::vector<HaloManager::Halo> halos;
    for (int i = 0; i < kBenchHalos; ++i)
        halos.push_back(BenchHalo(i));
    const int jobCount = (kBenchHalos + HaloManagerGeometryJob::kMaxHalos - 1) / HaloManagerGeometryJob::kMaxHalos;
    std::vector<GeometryJobInstruction> instructions((size_t)jobCount);
    for (auto _ : state)
    {
        const UniqueSmallID fence = device.CreateGeometryJobFence();
        for (int j = 0; j < jobCount; ++j)
        {
            void* memory = ORVEL_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(HaloManagerGeometryJob), 16);
            HaloManagerGeometryJob* job = new (memory) HaloManagerGeometryJob();
            job->header = GeometryJobData{nullptr, nullptr, 0, 0};
            job->count = 0;
            for (int i = j * HaloManagerGeometryJob::kMaxHalos;
                 i < kBenchHalos && job->count < HaloManagerGeometryJob::kMaxHalos; ++i)
                job->halos[job->count++] = halos[(size_t)i];
            GeometryJobInstruction& instruction = instructions[(size_t)j];
            ClearGeometryJobInstruction(instruction);
            instruction.fence = fence;
            instruction.data = &job->header;
            instruction.vertexStride = sizeof(HaloVertex);
            instruction.vertexCount = (uint32_t)HaloManagerGeometryJob::kVerticesPerHalo * (uint32_t)job->count;
        }
        DynamicVBOChunkHandle chunk;
        device.ScheduleDynamicVBOGeometryJobsInternal(&HaloBenchTrampoline, instructions.data(), (uint32_t)jobCount,
                                                      kPrimitiveTriangleStrip, &chunk);
        device.PutGeometryJobFence(fence);
        device.GetDynamicVBO().ReleaseChunk(chunk, 0, 0);
    }
    state.SetItemsProcessed(state.iterations() * kBenchHalos);
    SetGfxDevice(nullptr);
    if (ownQueue)
        DestroyJobQueue();
}
BENCHMARK(BM_HaloGeometryJobs)->UseRealTime();

void BM_HaloGeometryLoop(benchmark::State& state)
{
    std::vector<HaloManager::Halo> halos;
    for (int i = 0; i < kBenchHalos; ++i)
        halos.push_back(BenchHalo(i));
    std::vector<HaloVertex> vertices((size_t)kBenchHalos * HaloManagerGeometryJob::kVerticesPerHalo);
    for (auto _ : state)
    {
        HaloVertex* out = vertices.data();
        for (const HaloManager::Halo& halo : halos)
        {
            const Vector3f& p = halo.viewPosition;
            const float s = halo.size;
            uint8_t bytes[4] = {halo.color.r, halo.color.g, halo.color.b, halo.color.a};
            if (p.z > -2.0f * s)
            {
                float x = p.z * -255.0f / s + -255.0f + 0.5f;
                if (x < 0.0f)
                    x = x - 0.99999994f;
                const int k = (int)x + 1;
                for (uint8_t& byte : bytes)
                    byte = (uint8_t)(((int)byte * k) / 256);
            }
            const Vector3f centre(p.x, p.y, p.z + 0.333f * s);
            const float rim[8][4] = {{p.x - s, p.y, 0.0f, 0.5f},     {p.x - s, p.y - s, 0.0f, 0.0f},
                                     {p.x, p.y - s, 0.5f, 0.0f},     {p.x + s, p.y - s, 1.0f, 0.0f},
                                     {p.x + s, p.y, 1.0f, 0.5f},     {p.x + s, p.y + s, 1.0f, 1.0f},
                                     {p.x, p.y + s, 0.5f, 1.0f},     {p.x - s, p.y + s, 0.0f, 1.0f}};
            auto centreVertex = [&](HaloVertex& v) {
                v.position = centre;
                v.uv = Vector2f(0.5f, 0.5f);
                for (int c = 0; c < 4; ++c)
                    v.color[c] = bytes[c];
            };
            int n = 0;
            centreVertex(out[n++]);
            for (int r = 0; r < 9; ++r)
            {
                centreVertex(out[n++]);
                HaloVertex& v = out[n++];
                v.position = Vector3f(rim[r % 8][0], rim[r % 8][1], p.z);
                v.uv = Vector2f(rim[r % 8][2], rim[r % 8][3]);
                for (int c = 0; c < 4; ++c)
                    v.color[c] = bytes[c];
            }
            centreVertex(out[n++]);
            centreVertex(out[n++]);
            out += n;
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBenchHalos);
}
BENCHMARK(BM_HaloGeometryLoop)->UseRealTime();
} // namespace
