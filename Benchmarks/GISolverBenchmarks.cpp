#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Platform/Enlighten/EnlightenSolve.h"
#include "Platform/Enlighten/Tests/MemoryGeoStream.h"
#include "Platform/Enlighten/Tests/SolverTestSupport.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/GI/HLRTThreadGroup.h"

// One Update of the GI kit's solver over 100 systems of 1,000 clusters and
// 4,096 output texels each, lit by 8 point lights, against a hand-written loop
// over the same texels that computes the same irradiance from the same
// radiances and writes the same RGBM bytes. The thread-count family gives the
// speed-up of 2, 4 and 8 threads over one: one runs every phase on the calling
// thread, more run them on the player's worker group (threads started once and
// parked between phases), as the runtime manager does.

namespace
{
using namespace Enlighten;
using namespace Enlighten::TestData;

const int kBenchSystems = 100;
const size_t kTransfersPerCluster = 32;

// A floor and a ceiling of 25 × 20 clusters each, over a 64 × 64 output.
SystemDescription BenchSystemDescription()
{
    SystemDescription system;
    system.outputWidth = 64;
    system.outputHeight = 64;
    system.albedoWidth = 25;
    system.albedoHeight = 40;
    const Quad floor = GridQuad({ 0, 0, 20 }, { 25, 0, 20 }, { 25, 0, 0 }, { 0, 0, 0 }, 25, 20, { 0, 0, 64, 32 }, { 0, 0, 25, 20 }, 1);
    const Quad ceiling = GridQuad({ 0, 3, 0 }, { 25, 3, 0 }, { 25, 3, 20 }, { 0, 3, 20 }, 25, 20, { 0, 32, 64, 32 }, { 0, 20, 25, 20 }, 2);
    system.quads = { floor, ceiling };
    return system;
}

template <typename T>
void AppendBenchBytes(std::vector<uint8_t>& out, const T* data, size_t count)
{
    // Grown first and copied into: nothing to copy from an empty array's null data.
    const size_t bytes = sizeof(T) * count;
    if (bytes == 0)
        return;
    const size_t at = out.size();
    out.resize(at + bytes);
    std::memcpy(out.data() + at, data, bytes);
}

void AppendBenchU32(std::vector<uint8_t>& out, uint32_t value)
{
    AppendBenchBytes(out, &value, 1);
}

// The 100 systems' kit objects, read once and shared by every benchmark.
struct BenchWorld
{
    BenchWorld()
    {
        built = BuildSystem(BenchSystemDescription());
        // Keep each receiver's strongest transfers, so that the data stays small.
        std::vector<std::vector<RadTransfer>> byReceiver(built.clusters.size());
        for (const RadTransfer& transfer : built.transfers)
            byReceiver[transfer.receiver].push_back(transfer);
        transfers.clear();
        for (std::vector<RadTransfer>& list : byReceiver)
        {
            std::sort(list.begin(), list.end(), [](const RadTransfer& a, const RadTransfer& b) { return a.factor > b.factor; });
            list.resize(std::min(list.size(), kTransfersPerCluster));
            transfers.insert(transfers.end(), list.begin(), list.end());
        }
        const uint32_t C = (uint32_t)built.clusters.size();
        for (int s = 0; s < kBenchSystems; ++s)
        {
            Geo::GeoGuid guid;
            guid.A = 0xBE7C;
            guid.B = (uint64_t)s + 1;
            std::vector<uint8_t> core;
            for (uint32_t v : { 64u, 64u, 25u, 40u, C })
                AppendBenchU32(core, v);
            AppendBenchBytes(core, built.clusters.data(), built.clusters.size());
            AppendBenchBytes(core, built.clusterMap.data(), built.clusterMap.size());
            AppendBenchU32(core, (uint32_t)transfers.size());
            AppendBenchBytes(core, transfers.data(), transfers.size());
            Geo::MemoryGeoStream coreStream(WriteKitFile(KitKind_RadSystemCore, guid, SOLVER_SSE, core));
            cores.push_back(ReadRadSystemCore(&coreStream, 0));
            std::vector<uint8_t> workspace;
            AppendBenchU32(workspace, C);
            AppendBenchU32(workspace, (uint32_t)built.points.size());
            AppendBenchBytes(workspace, built.points.data(), built.points.size());
            Geo::MemoryGeoStream workspaceStream(WriteKitFile(KitKind_InputWorkspace, guid, SOLVER_SSE, workspace));
            workspaces.push_back(ReadInputWorkspace(&workspaceStream, 0));
            std::vector<uint8_t> visibilityPayload;
            AppendBenchU32(visibilityPayload, C);
            AppendBenchBytes(visibilityPayload, built.visibility.data(), built.visibility.size());
            visibilities.push_back(WriteKitFile(KitKind_Visibility, guid, SOLVER_SSE, visibilityPayload));
        }
        for (int l = 0; l < 8; ++l)
            lights.push_back(MakePointLight(3.0f + 3.0f * l, 2.0f, 2.5f * (float)(l % 4) + 5.0f, 1.0f, 0.9f, 0.8f, 15.0f, &falloff));
    }
    ~BenchWorld()
    {
        for (RadSystemCore* core : cores)
            DeleteRadSystemCore(core);
        for (InputWorkspace* workspace : workspaces)
            DeleteInputWorkspace(workspace);
    }

    BuiltSystem built;
    std::vector<RadTransfer> transfers;
    std::vector<RadSystemCore*> cores;
    std::vector<InputWorkspace*> workspaces;
    std::vector<std::vector<uint8_t>> visibilities; // kept 16-aligned enough: read through memcpy
    std::vector<PointLight> lights;
    InputLightFalloffTable falloff;
};

BenchWorld& World()
{
    static BenchWorld world;
    return world;
}

// A manager holding the 100 systems, the lights and an environment.
struct BenchSolver
{
    explicit BenchSolver(int threads) : allocator(&calls)
    {
        BenchWorld& world = World();
        // The worker group reports its threads on the console.
        SetLogEntryHandler(&QuietConsole);
        IThreadGroup* group = threads == 1 ? static_cast<IThreadGroup*>(new CallingThreadGroup(1, nullptr)) : HLRTThreadGroup::Create(threads);
        manager = MultithreadCpuUpdateManager::Create(EngineProperties(&allocator, group));
        manager->EnqueueSetWorkerProperties(PushedWorkerProperties(1.0f, 0.9f, 1.0f));
        Geo::GeoGuid environmentGuid;
        environmentGuid.B = 8;
        environment = FlatEnvironment(8, 0.2f, 0.3f, 0.4f);
        manager->EnqueueUpdateEmissiveEnvironment(environmentGuid, 8, environment.data());
        for (int s = 0; s < kBenchSystems; ++s)
        {
            BaseSystem* system = manager->AllocateSystem(world.cores[(size_t)s], world.workspaces[(size_t)s],
                                                         reinterpret_cast<const PrecomputedVisibilityData*>(world.visibilities[(size_t)s].data()), 1);
            manager->EnqueueAddSystem(system);
            manager->EnqueueSetObjectParameter(system, &BaseSystem::SetEmissiveEnvironment, environmentGuid);
            systems.push_back(system);
        }
        for (size_t l = 0; l < world.lights.size(); ++l)
            manager->GetWorker()->PostCommand(UpdateLightCommand(world.lights[l], MakeLightInfo(l + 1, &world.lights[l], false)));
        manager->FlushCommands();
    }
    ~BenchSolver()
    {
        manager->FlushCommands();
        manager->Release();
        SetLogEntryHandler(nullptr);
    }
    static bool QuietConsole(LogType, const char*, va_list) { return false; }
    TextureCalls calls;
    ByteBlockAllocator allocator;
    std::vector<float> environment;
    MultithreadCpuUpdateManager* manager = nullptr;
    std::vector<BaseSystem*> systems;
};

void BM_GISolverUpdate(benchmark::State& state)
{
    BenchSolver solver((int)state.range(0));
    for (auto _ : state)
    {
        solver.manager->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBenchSystems);
}

// The same H from the same radiances (B of the solver's last solve), the same
// environment term and the same RGBM bytes, written straight into the texels.
void BM_GISolverHandLoop(benchmark::State& state)
{
    BenchSolver solver(1);
    solver.manager->Update();
    BenchWorld& world = World();
    const uint32_t C = (uint32_t)world.built.clusters.size();
    std::vector<float> irradiance(3 * (size_t)C);
    std::vector<uint8_t> bytes(4 * (size_t)C);
    const float env[3] = { 0.2f, 0.3f, 0.4f };
    for (auto _ : state)
    {
        for (BaseSystem* system : solver.systems)
        {
            const SystemSolveState* solve = system->GetSolveState();
            const RadSystemCore* core = system->GetRadSystemCore();
            for (uint32_t c = 0; c < C; ++c)
                for (int k = 0; k < 3; ++k)
                    irradiance[3 * (size_t)c + k] = solve->visibility[c] * env[k];
            for (uint32_t t = 0; t < core->transferCount; ++t)
            {
                const RadTransfer& transfer = core->transfers[t];
                for (int k = 0; k < 3; ++k)
                    irradiance[3 * (size_t)transfer.receiver + k] += transfer.factor * solve->bounce[3 * (size_t)transfer.sender + k];
            }
            for (uint32_t c = 0; c < C; ++c)
                EncodeRGBM(&irradiance[3 * (size_t)c], &bytes[4 * (size_t)c]);
            ByteBlockUpdater* output = OutputOf(system, OutputTextureType_Irradiance);
            uint8_t* memory = output->GetBytes().data();
            for (size_t texel = 0; texel < 4096; ++texel)
            {
                const int32_t cluster = core->clusterMap[texel];
                if (cluster >= 0)
                    memcpy(memory + 4 * texel, &bytes[4 * (size_t)cluster], 4);
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBenchSystems);
}
} // namespace

BENCHMARK(BM_GISolverUpdate)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GISolverHandLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GISolverUpdate)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
