// Loading many small objects from one serialized file through the persistent
// manager: the streamed reader against the safe reader (a stored layout that
// differs from the class's), and a scene load (a preallocated block of
// instance IDs) against a load that enters every object in the ID maps.
// Items processed are objects, so the rate gives the per-object cost.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/FileIO/AsyncReadManager.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/Tests/SerializedFileBuilder.h"
#include "Runtime/Serialize/Tests/TypeTreeValueWriter.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
// Also the highest object ID in the fixture files, as the IDs run from 1 to this count.
const int kObjectCount = 100000;
// Must not belong to another class: EnsureBenchClass takes an existing entry under this ID to mean
// that BenchAsset is already registered.
const int kBenchClassID = 323;

/// A small asset: three values.
class BenchAsset : public Object
{
public:
    BenchAsset(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label, mode) {}
    // Factory handed to RegisterClass, through which the loader can create instances knowing only
    // the class ID.
    static Object* PRODUCE(MemLabelIdentifier label, ObjectCreationMode mode)
    {
        return ORVEL_NEW(BenchAsset, label)(label, mode);
    }
    static const char* GetTypeString() { return "BenchAsset"; }
    int GetClassIDVirtualInternal() const override { return kBenchClassID; }

    // One description of the fields serves all transfer kinds: it generates the type tree as well
    // as reading the objects. The names must match those the fixture writer sets below.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "id");
        transfer.Transfer(weight, "weight");
        transfer.Transfer(flags, "flags");
    }
// The transfer list calls BENCH_REDIRECT once per kind with a 1 or 0, which is pasted onto the
// macro name. A 1 yields an override that forwards to Redirect and a 0 yields nothing, so no
// override is declared for a virtual function that does not exist.
#define BENCH_REDIRECT_1(unused, kind) \
    void VirtualRedirectTransfer(kind& transfer) override { Redirect(transfer); }
#define BENCH_REDIRECT_0(unused, kind)
#define BENCH_REDIRECT(unused, kind, overridable) BENCH_REDIRECT_##overridable(unused, kind)
    ORVEL_TRANSFER_KINDS(BENCH_REDIRECT, unused)
#undef BENCH_REDIRECT
#undef BENCH_REDIRECT_0
#undef BENCH_REDIRECT_1

    int id = 0;
    float weight = 0;
    int flags = 0;

private:
    // A template cannot be virtual, so the overrides for the separate kinds all forward here.
    template<class TransferFunction>
    void Redirect(TransferFunction& transfer)
    {
        // Kinds that need a type tree go through a named root node, so the fields become its
        // children. The others skip the root and go straight to the fields. The choice is made at
        // compile time, and the unused branch is not instantiated.
        if constexpr (TransferFunction::NeedsTypeTree())
            transfer.Transfer(*this, "Base");
        else
            Transfer(transfer);
    }
};

// Can be called repeatedly and alongside other benchmarks in the same process, since each service
// and class is set up only if it is not there yet.
void EnsureBenchClass()
{
    if (gFileSystem == nullptr)
        FileSystem::Start();
    if (GetAsyncReadManager() == nullptr)
        InitializeAsyncReadManager();
    if (Object::ClassIDToRTTI(kBenchClassID) != nullptr)
        return;
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    // Class ID 1 serves as the probe for whether the engine's own classes are registered;
    // registering them a second time is avoided.
    if (Object::ClassIDToRTTI(1) == nullptr)
        RegisterAllClasses();
    Object::RegisterClass(kBenchClassID, 0, "BenchAsset", (int)sizeof(BenchAsset), &BenchAsset::PRODUCE, false, false);
    // Comes after RegisterClass so that the new class is included in the initialisation.
    Object::InitializeAllClasses();
}

/// The fixture files, written once: the class's own layout, and one with an
/// extra stored field that sends every object through the safe reader.
struct FixtureFiles
{
    // Index 0 is the class's own layout and index 1 the changed one. An empty string means that
    // file has not been written.
    std::string paths[2];
    // The only instance is a function-local static, so this runs at normal program exit and
    // removes the files that were created.
    ~FixtureFiles()
    {
        for (const std::string& path : paths)
        {
            if (!path.empty())
                unlink(path.c_str());
        }
    }
};

const std::string& FixturePath(bool changedLayout)
{
    static FixtureFiles files;
    // A reference into the static, so assigning to it further down both caches the name for later
    // calls and registers the file for removal.
    std::string& path = files.paths[changedLayout ? 1 : 0];
    if (!path.empty())
        return path;
    EnsureBenchClass();
    // Needed only to generate the type tree; its field values are not stored.
    BenchAsset prototype(kMemBaseObject, kCreateObjectDefault);
    TypeTree tree;
    GenerateTypeTree(prototype, &tree, kSerializedFileSource);
    if (changedLayout)
    {
        TypeTreeIterator root = tree.Root();
        // Adds a fourth field that the class does not read. The sizes are then recalculated
        // because the root still describes three 4-byte fields: the stored object grows from 12 to
        // 16 bytes.
        TypeTreeIterator extra = tree.AddChild(root);
        tree.AssignTypeString(extra, "int");
        tree.AssignNameString(extra, "obsolete");
        tree.GetNode(extra.GetIndex()).m_ByteSize = 4;
        int index = 0;
        RecalculateTypeTreeByteSize(tree, tree.Root(), index);
    }
    SerializedFileBuilder builder(15, false);
    builder.AddType(kBenchClassID, &tree);
    for (int i = 1; i <= kObjectCount; ++i)
    {
        // Writes by the tree's layout, so the changed file carries the extra field too, although
        // no value is set for it here.
        TypeTreeValueWriter values(tree);
        values.Set("id", i).Set("weight", 0.5f).Set("flags", 3);
        builder.AddObject(i, kBenchClassID, values.Write());
    }
    const char* tmp = getenv("TMPDIR");
    // The process ID keeps benchmark runs at the same time apart, and the suffix separates the two
    // layouts. With TMPDIR unset or empty and process 4242, the changed file is
    // /tmp/orvel-bench-4242-changed.assets.
    path = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/orvel-bench-" + std::to_string(getpid()) +
           (changedLayout ? "-changed" : "-equal") + ".assets";
    builder.WriteToFile(path);
    return path;
}

/// Loads the whole file on the "loading thread"; integration and clean-up are not timed.
void LoadWholeFile(benchmark::State& state, bool changedLayout, bool scene)
{
    // Fetched before the loop, so writing the file is not timed. The first call also registers the
    // class that the load needs.
    const std::string& path = FixturePath(changedLayout);
    for (auto _ : state)
    {
        state.PauseTiming();
        // A new manager for each iteration, so the file and its objects are unknown to it and
        // every load does the full work.
        PathNamePersistentManager* manager = ORVEL_NEW(PathNamePersistentManager, kMemManager)(2);
        PersistentManager* previous = GetPersistentManagerPtr();
        SetPersistentManager(manager);
        LoadProgress progress;
        state.ResumeTiming();

        const int result = manager->LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, scene, progress);
        benchmark::DoNotOptimize(result);
        // SkipWithError only marks the run as failed; the loop has to be left explicitly.
        if (result != 0)
        {
            state.SkipWithError("the fixture file does not open");
            break;
        }

        state.PauseTiming();
        AwakeFromLoadQueue queue(kMemTempAlloc);
        manager->ExtractAwakeFromLoadQueue(queue);
        dynamic_array<PPtr<Object> > objects(kMemTempAlloc);
        queue.ExtractAllObjects(objects);
        // The loaded objects are deleted straight from the queues without being integrated, so
        // they do not pile up from one iteration to the next. The object creation lock is held
        // across the whole loop.
        LockObjectCreation();
        for (int kind = 0; kind < AwakeFromLoadQueue::kMaxQueues; ++kind)
        {
            for (const AwakeFromLoadQueue::Item& item : queue.GetQueue(kind))
                delete_object_internal(item.object);
        }
        UnlockObjectCreation();
        // The old manager goes back in before this one is deleted, so the global pointer never
        // refers to freed memory.
        SetPersistentManager(previous);
        ORVEL_DELETE(manager, kMemManager);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}

// The baseline for the other two: the safe read changes only the stored layout, and the scene load
// changes only the scene flag.
void BM_LoadFileStreamedRead(benchmark::State& state)
{
    LoadWholeFile(state, false, false);
}
void BM_LoadFileSafeRead(benchmark::State& state)
{
    LoadWholeFile(state, true, false);
}
void BM_LoadFileAsScene(benchmark::State& state)
{
    LoadWholeFile(state, false, true);
}
}

// An iteration loads 100 000 objects, so one millisecond corresponds to 10 nanoseconds per object.
BENCHMARK(BM_LoadFileStreamedRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFileSafeRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFileAsScene)->Unit(benchmark::kMillisecond);
