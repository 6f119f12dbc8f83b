// The object model's hot paths against their obvious alternatives:
// instance-ID lookup, derivation tests and constant-string assignment.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Strings/ConstantString.h"

namespace
{
void EnsureClassRegistry()
{
    // Another benchmark of the program may have set the registry up already.
    if (Object::ClassIDToRTTI(1) != nullptr)
        return;
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterAllClasses();
    Object::InitializeAllClasses();
}

/// Run-time style instance IDs (-12, -14, ...) and a shuffled order to look them up in.
struct InstanceIDSet
{
    explicit InstanceIDSet(int count)
    {
        for (int i = 0; i < count; ++i)
            ids.push_back(-12 - 2 * i);
        lookups = ids;
        std::shuffle(lookups.begin(), lookups.end(), std::mt19937(1234));
    }
    static Object* FakeObject(int id) { return reinterpret_cast<Object*>((intptr_t)(-id) * 16); }

    std::vector<int> ids;
    std::vector<int> lookups;
};

void BM_InstanceIDLookup_DenseHashMap(benchmark::State& state)
{
    InstanceIDSet set((int)state.range(0));
    InstanceIdToObjectPtrHashMap map;
    for (int id : set.ids)
        map.insert(std::make_pair(id, InstanceIDSet::FakeObject(id)));
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.find(set.lookups[i])->second);
        i = (i + 1 == set.lookups.size()) ? 0 : i + 1;
    }
}
BENCHMARK(BM_InstanceIDLookup_DenseHashMap)->Arg(100000)->Arg(1000000);

void BM_InstanceIDLookup_UnorderedMap(benchmark::State& state)
{
    InstanceIDSet set((int)state.range(0));
    std::unordered_map<int, Object*> map;
    map.reserve(set.ids.size());
    for (int id : set.ids)
        map.emplace(id, InstanceIDSet::FakeObject(id));
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.find(set.lookups[i])->second);
        i = (i + 1 == set.lookups.size()) ? 0 : i + 1;
    }
}
BENCHMARK(BM_InstanceIDLookup_UnorderedMap)->Arg(100000)->Arg(1000000);

/// New objects get IDs each two below the last; a batch of them is entered in
/// a map already holding InstanceIDSet(count)'s objects and taken out again,
/// so that the map keeps its size while every batch meets buckets it has not
/// read lately. Between two entries runs a fixed stretch of dependent
/// arithmetic standing for the rest of an object's creation.
const int kCreationBatch = 4096;

struct CreationRun
{
    explicit CreationRun(int count) : set(count), next(set.ids.back() - 2)
    {
        for (int id : set.ids)
            map.insert(std::make_pair(id, InstanceIDSet::FakeObject(id)));
    }
    static uint32_t RestOfCreation(uint32_t seed)
    {
        for (int i = 0; i < 48; ++i)
            seed = seed * 1664525u + 1013904223u;
        return seed;
    }
    template<bool kPrefetch>
    void Batch()
    {
        const int first = next;
        uint32_t work = (uint32_t)first;
        for (int i = 0; i < kCreationBatch; ++i)
        {
            const int id = first - 2 * i;
            work = RestOfCreation(work);
            map.insert(std::make_pair(id, InstanceIDSet::FakeObject(id)));
            if (kPrefetch)
                map.PrefetchLookUp(id - 8);
        }
        benchmark::DoNotOptimize(work);
        for (int i = 0; i < kCreationBatch; ++i)
            map.erase(first - 2 * i);
        next = first - 2 * kCreationBatch;
        if (next < -2000000000)
            next = set.ids.back() - 2;
    }

    InstanceIDSet set;
    InstanceIdToObjectPtrHashMap map;
    int next;
};

/// Creating objects: each entry starts loading the bucket of the ID handed out
/// four creations later, as the object code does; against the same entries
/// without it (BM_InstanceIDCreate_DenseHashMap).
void BM_InstanceIDCreate_Prefetched(benchmark::State& state)
{
    CreationRun run((int)state.range(0));
    for (auto _ : state)
        run.Batch<true>();
    state.SetItemsProcessed(state.iterations() * kCreationBatch);
}
BENCHMARK(BM_InstanceIDCreate_Prefetched)->Arg(400000);

void BM_InstanceIDCreate_DenseHashMap(benchmark::State& state)
{
    CreationRun run((int)state.range(0));
    for (auto _ : state)
        run.Batch<false>();
    state.SetItemsProcessed(state.iterations() * kCreationBatch);
}
BENCHMARK(BM_InstanceIDCreate_DenseHashMap)->Arg(400000);

/// A walk of the map at its first size (131,072 buckets) holding as many
/// objects as a small scene's start has (about a thousand), as the finds by
/// class make it: the map's insert keeps the summary of the groups in use, so
/// the walk passes over the empty ones; against the same walk of every bucket
/// (BM_InstanceIDWalk_EveryBucket, whose map took one entry by its index
/// operator, which the summary does not follow).
struct WalkRun
{
    WalkRun(int count, bool summarised) : set(count)
    {
        for (int id : set.ids)
            map.insert(std::make_pair(id, InstanceIDSet::FakeObject(id)));
        if (!summarised)
            map[set.ids.back() - 2] = InstanceIDSet::FakeObject(set.ids.back() - 2);
    }
    size_t Walk() const
    {
        size_t visited = 0;
        ForEachMappedObject(map, [&visited](int, Object*) {
            ++visited;
            return true;
        });
        return visited;
    }

    InstanceIDSet set;
    InstanceIdToObjectPtrHashMap map;
};

void BM_InstanceIDWalk_Summarised(benchmark::State& state)
{
    WalkRun run((int)state.range(0), true);
    if (run.map.OccupiedGroups() == nullptr)
        state.SkipWithError("the map keeps no summary");
    for (auto _ : state)
        benchmark::DoNotOptimize(run.Walk());
}
BENCHMARK(BM_InstanceIDWalk_Summarised)->Arg(1000)->Arg(50000);

void BM_InstanceIDWalk_EveryBucket(benchmark::State& state)
{
    WalkRun run((int)state.range(0), false);
    if (run.map.OccupiedGroups() != nullptr)
        state.SkipWithError("the map keeps a summary");
    for (auto _ : state)
        benchmark::DoNotOptimize(run.Walk());
}
BENCHMARK(BM_InstanceIDWalk_EveryBucket)->Arg(1000)->Arg(50000);

/// (derived, base) pairs over every registered class.
std::vector<std::pair<int, int> > DerivationQueries()
{
    EnsureClassRegistry();
    std::vector<int> classes;
    for (int id = 0; id < Object::ms_MaxClassID; ++id)
    {
        if (Object::ClassIDToRTTI(id) != nullptr)
            classes.push_back(id);
    }
    std::vector<std::pair<int, int> > queries;
    std::mt19937 random(99);
    for (int i = 0; i < 4096; ++i)
        queries.emplace_back(classes[random() % classes.size()], classes[random() % classes.size()]);
    return queries;
}

void BM_IsDerivedFrom_Bitmap(benchmark::State& state)
{
    const std::vector<std::pair<int, int> > queries = DerivationQueries();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Object::IsDerivedFromClassID(queries[i].first, queries[i].second));
        i = (i + 1) & 4095;
    }
}
BENCHMARK(BM_IsDerivedFrom_Bitmap);

void BM_IsDerivedFrom_BaseChain(benchmark::State& state)
{
    const std::vector<std::pair<int, int> > queries = DerivationQueries();
    std::vector<const Object::RTTI*> records(Object::ms_MaxClassID);
    for (int id = 0; id < Object::ms_MaxClassID; ++id)
        records[id] = Object::ClassIDToRTTI(id);
    size_t i = 0;
    for (auto _ : state)
    {
        const Object::RTTI* base = records[queries[i].second];
        bool derived = false;
        for (const Object::RTTI* walk = records[queries[i].first]; walk != nullptr; walk = walk->base)
        {
            if (walk == base)
            {
                derived = true;
                break;
            }
        }
        benchmark::DoNotOptimize(derived);
        i = (i + 1) & 4095;
    }
}
BENCHMARK(BM_IsDerivedFrom_BaseChain);

void BM_ConstantStringAssign_Common(benchmark::State& state)
{
    EnsureClassRegistry();
    const std::string name("m_GameObject");
    ConstantString s;
    for (auto _ : state)
    {
        s.assign(name.c_str(), kMemString);
        benchmark::DoNotOptimize(s.c_str());
    }
}
BENCHMARK(BM_ConstantStringAssign_Common);

void BM_ConstantStringAssign_Heap(benchmark::State& state)
{
    EnsureClassRegistry();
    const std::string name("Main Camera Rig");
    ConstantString s;
    for (auto _ : state)
    {
        s.assign(name.c_str(), kMemString);
        benchmark::DoNotOptimize(s.c_str());
    }
}
BENCHMARK(BM_ConstantStringAssign_Heap);

void BM_ConstantStringCopy_Heap(benchmark::State& state)
{
    EnsureClassRegistry();
    ConstantString source;
    source.assign("Main Camera Rig", kMemString);
    ConstantString s;
    for (auto _ : state)
    {
        s = source;
        benchmark::DoNotOptimize(s.c_str());
    }
}
BENCHMARK(BM_ConstantStringCopy_Heap);
}
