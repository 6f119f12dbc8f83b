// The main-thread cost of one UpdatePreloading call while a load has 10,000
// objects ready to integrate, at each loading-thread priority. The call should
// take about its priority's budget (2/4/10/4/50 ms) plus at most one object;
// the "budget_ms" counter shows the target and "integrated" how many objects
// the call awoke.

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
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/LoadOperation.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/Tests/SerializedFileBuilder.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
const int kReadyObjects = 10000;
const int kPreloadBenchClassID = 324;

/// A small asset whose awake counts itself.
class PreloadBenchAsset : public Object
{
public:
    PreloadBenchAsset(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label, mode) {}
    static Object* PRODUCE(MemLabelIdentifier label, ObjectCreationMode mode)
    {
        return ORVEL_NEW(PreloadBenchAsset, label)(label, mode);
    }
    static const char* GetTypeString() { return "PreloadBenchAsset"; }
    int GetClassIDVirtualInternal() const override { return kPreloadBenchClassID; }
    void AwakeFromLoad(AwakeFromLoadMode) override { ++s_Awoken; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
    }
#define PRELOAD_BENCH_REDIRECT_1(unused, kind) \
    void VirtualRedirectTransfer(kind& transfer) override { Redirect(transfer); }
#define PRELOAD_BENCH_REDIRECT_0(unused, kind)
#define PRELOAD_BENCH_REDIRECT(unused, kind, overridable) PRELOAD_BENCH_REDIRECT_##overridable(unused, kind)
    ORVEL_TRANSFER_KINDS(PRELOAD_BENCH_REDIRECT, unused)
#undef PRELOAD_BENCH_REDIRECT
#undef PRELOAD_BENCH_REDIRECT_0
#undef PRELOAD_BENCH_REDIRECT_1

    int value = 0;
    static inline int s_Awoken = 0;

private:
    template<class TransferFunction>
    void Redirect(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::NeedsTypeTree())
            transfer.Transfer(*this, "Base");
        else
            Transfer(transfer);
    }
};

/// A load whose objects were read before it was queued: its loading-thread
/// half has nothing left to do, so the main thread finds everything ready.
class ReadyLoadOperation : public LoadOperation
{
public:
    void Perform() override {}
    /// Integrates nothing until armed, so that the thread can pick the operation untimed.
    bool IntegrateTimeSliced(int timeoutMS) override { return armed && LoadOperation::IntegrateTimeSliced(timeoutMS); }
    void TakeWaitingObjects() { ExtractWaitingObjectsToTimeSliceQueue(); }

    bool armed = false;
};

const std::string& FixturePath()
{
    static std::string path;
    if (!path.empty())
        return path;
    if (gFileSystem == nullptr)
        FileSystem::Start();
    if (GetAsyncReadManager() == nullptr)
        InitializeAsyncReadManager();
    if (Object::ClassIDToRTTI(kPreloadBenchClassID) == nullptr)
    {
        if (Object::ClassIDToRTTI(1) == nullptr)
        {
            RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
            RegisterAllClasses();
        }
        Object::RegisterClass(kPreloadBenchClassID, 0, "PreloadBenchAsset", (int)sizeof(PreloadBenchAsset),
                              &PreloadBenchAsset::PRODUCE, false, false);
        Object::InitializeAllClasses();
    }
    PreloadBenchAsset prototype(kMemBaseObject, kCreateObjectDefault);
    TypeTree tree;
    GenerateTypeTree(prototype, &tree, kSerializedFileSource);
    SerializedFileBuilder builder(15, false);
    builder.AddType(kPreloadBenchClassID, &tree);
    for (int i = 1; i <= kReadyObjects; ++i)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        SerializedFileBuilder::AppendValue<int32_t>(bytes, i, false);
        builder.AddObject(i, kPreloadBenchClassID, bytes);
    }
    const char* tmp = getenv("TMPDIR");
    path = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/orvel-preload-bench-" +
           std::to_string(getpid()) + ".assets";
    builder.WriteToFile(path);
    return path;
}

void BM_UpdatePreloadingWithReadyObjects(benchmark::State& state)
{
    const std::string& path = FixturePath();
    const int priority = (int)state.range(0);
    double integrated = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        PathNamePersistentManager* manager = ORVEL_NEW(PathNamePersistentManager, kMemManager)(2);
        PersistentManager* previous = GetPersistentManagerPtr();
        SetPersistentManager(manager);
        std::vector<int> ids;
        for (int i = 1; i <= kReadyObjects; ++i)
            ids.push_back(manager->GetInstanceIDFromPathAndFileID(path, i));
        LoadProgress progress;
        manager->LoadObjectsThreaded(ids.data(), (int)ids.size(), progress);
        ReadyLoadOperation* operation = new ReadyLoadOperation();
        operation->TakeWaitingObjects();
        if (!manager->HasThreadedObjectsToIntegrate() || operation->GetTimeSliceQueue().IsEmpty())
        {
            state.SkipWithError("the fixture objects were not read");
            break;
        }
        PreloadManager* preload = new PreloadManager();
        preload->SetThreadPriority((ThreadPriority)priority);
        preload->AddToQueue(operation);
        preload->UpdatePreloading();
        while (operation->GetStatus() != PreloadManagerOperation::kPerformed)
            usleep(100);
        operation->armed = true;
        PreloadBenchAsset::s_Awoken = 0;
        state.ResumeTiming();

        preload->UpdatePreloading();

        state.PauseTiming();
        integrated += PreloadBenchAsset::s_Awoken;
        delete preload; // integrates the rest
        operation->Release();
        for (int id : ids)
        {
            if (Object* object = Object::IDToPointer(id))
                DestroySingleObject(object);
        }
        SetPersistentManager(previous);
        ORVEL_DELETE(manager, kMemManager);
        state.ResumeTiming();
    }
    state.counters["budget_ms"] = PreloadManager::GetTimeSliceTimeoutForPriority(priority);
    state.counters["integrated"] = integrated / (double)state.iterations();
}
}

BENCHMARK(BM_UpdatePreloadingWithReadyObjects)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
