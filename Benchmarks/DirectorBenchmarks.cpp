#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/DirectorPlayer.h"
#include "Runtime/Director/Playable.h"
#include "Runtime/Director/PlayableController.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

// The Director's costs, each against a hand-written form of the same work:
// one stage of 1000 controllers whose players share one callback (the
// manager's deferral checks, prepares and grouping) against a hand-written
// stage that prepares the same 1000 graphs (the prepare call of each root
// playable and its topology hash compared with the stored one) and hands the
// 1000 jobs to the callback in one call (handing over the jobs alone, which
// leaves out the prepares every stage must make, is kept as an info line);
// both are measured without a job queue, so the prepares run on the calling
// thread (run the pair alone: the Animator benchmarks start worker threads);
// a bucket-0 connection list from the
// pool against malloc and free of a list with its two arrays; and the prepare
// traversal of a 1000-node graph against a recursive walk calling the same visitor.

namespace
{
const int kDirectorBenchCount = 1000;
const DirectorStage kDirectorBenchStage = kStageLateUpdate;
long long g_DirectorBenchJobs = 0;

/// Reads every job, as a player's batch does before its work.
void DirectorBenchCallback(const dynamic_array<DirectorJob>& jobs)
{
    for (const DirectorJob& job : jobs)
        g_DirectorBenchJobs += job.outputIndex + (long long)(reinterpret_cast<uintptr_t>(job.playable) & 1u);
}

class DirectorBenchPlayer : public DirectorPlayer
{
public:
    DirectorBenchPlayer() : DirectorPlayer(kMemBaseObject, kCreateObjectDefault) {}
    void GetStages(dynamic_array<StageDesc>& stages) override
    {
        stages.push_back(StageDesc{&DirectorBenchCallback, kDirectorBenchStage});
    }
    void SetPrepareStage() override
    {
        if (m_PlayableController != nullptr)
            m_PlayableController->SetPrepareStage(kDirectorBenchStage);
    }
};

struct DirectorBenchScene
{
    std::vector<std::unique_ptr<DirectorBenchPlayer> > players;
    std::vector<std::unique_ptr<Playable> > playables;
    DirectorBenchScene()
    {
        EnsureGameObjectModel();
        for (int i = 0; i < kDirectorBenchCount; ++i)
        {
            playables.emplace_back(new Playable(static_cast<MonoObject*>(nullptr)));
            players.emplace_back(new DirectorBenchPlayer());
            players.back()->Play(playables.back().get(), nullptr);
        }
        GetDirectorManager().ExecuteStage(kDirectorBenchStage);
    }
    ~DirectorBenchScene()
    {
        for (auto& player : players)
            player->Stop();
        GetDirectorManager().ExecuteStage(kDirectorBenchStage);
    }
};

void BM_DirectorExecuteStage1000(benchmark::State& state)
{
    DirectorBenchScene scene;
    for (auto _ : state)
        GetDirectorManager().ExecuteStage(kDirectorBenchStage);
    benchmark::DoNotOptimize(g_DirectorBenchJobs);
}
BENCHMARK(BM_DirectorExecuteStage1000);

void BM_DirectorHandLoop1000(benchmark::State& state)
{
    DirectorBenchScene scene;
    dynamic_array<DirectorJob> jobs;
    for (const ProcessFrameJobGroup& group : GetDirectorManager().GetProcessFrameJobGroups(kDirectorBenchStage))
    {
        if (group.callback == &DirectorBenchCallback)
            jobs = group.jobs;
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(jobs.data());
        DirectorBenchCallback(jobs);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(g_DirectorBenchJobs);
}
BENCHMARK(BM_DirectorHandLoop1000);

void BM_DirectorHandStage1000(benchmark::State& state)
{
    DirectorBenchScene scene;
    DirectorManager& manager = GetDirectorManager();
    dynamic_array<DirectorJob> prepares;
    prepares = manager.GetMainThreadPrepareJobs(kDirectorBenchStage);
    for (const DirectorJob& job : manager.GetMultithreadedPrepareJobs(kDirectorBenchStage))
        prepares.push_back(job);
    dynamic_array<DirectorJob> jobs;
    for (const ProcessFrameJobGroup& group : manager.GetProcessFrameJobGroups(kDirectorBenchStage))
    {
        if (group.callback == &DirectorBenchCallback)
            jobs = group.jobs;
    }
    if (prepares.size() != (size_t)kDirectorBenchCount || jobs.size() != (size_t)kDirectorBenchCount)
    {
        state.SkipWithError("the stage does not hold one prepare and one job per controller");
        return;
    }
    const uint64_t factor = 0x106689d45497fdb5ull;
    for (auto _ : state)
    {
        for (DirectorJob& job : prepares)
        {
            job.playable->PrepareFrame(job.controller->GetFrameData(), nullptr);
            uint64_t hash = 0;
            const dynamic_array<PlayableConnection>& inputs = job.playable->GetConnections().m_Inputs;
            for (size_t i = 0; i < inputs.size(); ++i)
            {
                const uint64_t value = (uint64_t)(uintptr_t)inputs[i].m_Playable * factor;
                const unsigned bits = (unsigned)(i + 1) & 63u;
                if (inputs[i].m_Playable != nullptr)
                    hash ^= bits == 0 ? value : (value << bits) | (value >> (64u - bits));
            }
            if (hash != job.topologyHash)
                job.topologyHash = hash;
        }
        DirectorBenchCallback(jobs);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(g_DirectorBenchJobs);
}
BENCHMARK(BM_DirectorHandStage1000);

void BM_ConnectionPoolAllocateFree(benchmark::State& state)
{
    DirectorManager::ConnectionPool pool;
    pool.InitializePool(0, 1.0f);
    pool.Free(pool.Allocate(0));
    for (auto _ : state)
    {
        ConnectionList* list = pool.Allocate(0);
        benchmark::DoNotOptimize(list);
        pool.Free(list);
    }
    pool.DestroyPool();
}
BENCHMARK(BM_ConnectionPoolAllocateFree);

void BM_MallocConnectionList(benchmark::State& state)
{
    for (auto _ : state)
    {
        void* list = std::malloc(sizeof(ConnectionList));
        void* inputs = std::malloc(4 * sizeof(PlayableConnection));
        void* outputs = std::malloc(4 * sizeof(PlayableConnection));
        benchmark::DoNotOptimize(list);
        benchmark::DoNotOptimize(inputs);
        benchmark::DoNotOptimize(outputs);
        std::free(outputs);
        std::free(inputs);
        std::free(list);
    }
}
BENCHMARK(BM_MallocConnectionList);

long long g_DirectorBenchVisits = 0;

void DirectorBenchVisitor(const FrameData&, Playable*, Playable*, DirectorPlayer*, int, void*)
{
    ++g_DirectorBenchVisits;
}

/// A tree of 1000 playables: each node feeds up to ten inputs, all of weight 1.
struct DirectorBenchGraph
{
    std::vector<std::unique_ptr<Playable> > nodes;
    DirectorBenchGraph()
    {
        for (int i = 0; i < kDirectorBenchCount; ++i)
        {
            nodes.emplace_back(new Playable(static_cast<MonoObject*>(nullptr)));
            if (i > 0)
                Playable::Connect(nodes.back().get(), nodes[(size_t)(i - 1) / 10].get(), 0, -1);
        }
    }
};

void DirectorBenchHandWalk(const FrameData& frameData, Playable* playable, Playable* parent, float weight)
{
    if (weight > 0.0f)
        DirectorBenchVisitor(frameData, playable, parent, nullptr, 0, nullptr);
    for (const PlayableConnection& input : playable->GetConnections().m_Inputs)
    {
        if (input.m_Playable != nullptr && input.m_Weight > 0.0f)
            DirectorBenchHandWalk(frameData, input.m_Playable, playable, weight * input.m_Weight);
    }
}

void BM_DirectorPrepareTraverse1000(benchmark::State& state)
{
    DirectorBenchGraph graph;
    FrameData frameData;
    RecursivePlayableTraverser traverser(&DirectorBenchVisitor, true);
    for (auto _ : state)
    {
        traverser.Traverse(frameData, graph.nodes[0].get(), nullptr, nullptr, 0, nullptr, 1.0f);
        benchmark::DoNotOptimize(traverser.m_TopologyHash);
    }
    benchmark::DoNotOptimize(g_DirectorBenchVisits);
}
BENCHMARK(BM_DirectorPrepareTraverse1000);

void BM_DirectorHandWalk1000(benchmark::State& state)
{
    DirectorBenchGraph graph;
    FrameData frameData;
    for (auto _ : state)
        DirectorBenchHandWalk(frameData, graph.nodes[0].get(), nullptr, 1.0f);
    benchmark::DoNotOptimize(g_DirectorBenchVisits);
}
BENCHMARK(BM_DirectorHandWalk1000);
}
