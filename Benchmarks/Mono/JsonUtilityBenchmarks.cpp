#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingSerialization.h"
#include "Runtime/Mono/Serialization/JSONUtility.h"
#include "Runtime/Mono/Serialization/SerializationTemplates.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Benchmarks/Mono/ManagedBenchmarkMain.h"

// JsonUtility on a 100-field script object: every call builds the class's
// JSON queue afresh, as the script-facing calls do. The time is split into the
// queue build alone and the run of a queue taken from the class's cache.

namespace
{
MonoObject* NewHundred()
{
    MonoObject* object = scripting_object_new(TestClass("JsonCases", "Hundred"));
    Scripting::RuntimeObjectInitLogException(object);
    return object;
}

/// The class's record, built with the JSON queues in it.
struct CachedHundred
{
    CachedHundred()
    {
        object = NewHundred();
        cache.klass = scripting_object_get_class(object);
        InitializeModule_JSONSerialize();
        bool depthLimitReported = false;
        FindCommandsInCache(&cache, ScriptTransferKind<JSONWrite>::kSignature, depthLimitReported);
        CleanupModule_JSONSerialize();
    }
    const SerializationCommandArray& Queue(const TransferRequestSignature& signature)
    {
        bool depthLimitReported = false;
        const SerializationCommandArray* queue = FindCommandsInCache(&cache, signature, depthLimitReported);
        if (queue == nullptr)
            abort();
        return *queue;
    }
    MonoObject* object;
    MonoScriptCache cache;
};

/// ToJson as scripts call it: queue build, run and printing.
void JsonToJsonPerCall(benchmark::State& state)
{
    MonoObject* object = NewHundred();
    for (auto _ : state)
    {
        OrvelStr text;
        JSONUtility::SerializeObject(object, text, false);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(JsonToJsonPerCall)->Unit(benchmark::kMicrosecond);

/// The queue build that every call repeats.
template<class T>
void JsonQueueBuild(benchmark::State& state)
{
    MonoClass* klass = scripting_object_get_class(NewHundred());
    for (auto _ : state)
    {
        SerializationCommandQueueBuilder builder(false);
        const BuildSerializationCommandQueueArgs request = {klass, klass, &GetCoreScriptingClasses(), 0,
                                                            ScriptTransferKind<T>::kSignature};
        BuildSerializationCommandQueueFor<T>(request, builder, false);
        benchmark::DoNotOptimize(builder.commands.data());
    }
}
BENCHMARK_TEMPLATE(JsonQueueBuild, JSONWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(JsonQueueBuild, JSONRead)->Unit(benchmark::kMicrosecond);

/// ToJson with the queue taken from the class's cache: run and printing only.
void JsonToJsonCachedQueue(benchmark::State& state)
{
    CachedHundred cached;
    const SerializationCommandArray& queue = cached.Queue(ScriptTransferKind<JSONWrite>::kSignature);
    for (auto _ : state)
    {
        JSONWrite writer((TransferInstructionFlags)0x4000);
        RunSerializationCommands(queue.begin(), queue.end(),
                                 GeneralMonoObject::Managed(cached.object, cached.cache.klass), &writer);
        OrvelStr text;
        writer.OutputToString(text, false);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(JsonToJsonCachedQueue)->Unit(benchmark::kMicrosecond);

/// FromJsonOverwrite as scripts call it: parsing, queue build and run.
void JsonFromJsonPerCall(benchmark::State& state)
{
    MonoObject* object = NewHundred();
    OrvelStr json;
    JSONUtility::SerializeObject(object, json, false);
    for (auto _ : state)
    {
        OrvelStr text = json;
        OrvelStr error;
        if (!JSONUtility::DeserializeObjectOverwriting(text, object, error))
            abort();
    }
}
BENCHMARK(JsonFromJsonPerCall)->Unit(benchmark::kMicrosecond);

/// The same with the queue taken from the class's cache: parsing and run only.
void JsonFromJsonCachedQueue(benchmark::State& state)
{
    CachedHundred cached;
    const SerializationCommandArray& queue = cached.Queue(ScriptTransferKind<JSONRead>::kSignature);
    OrvelStr json;
    JSONUtility::SerializeObject(cached.object, json, false);
    for (auto _ : state)
    {
        OrvelStr text = json;
        OrvelStr error;
        JSONRead* reader = CreateReaderFromString(&text[0], error);
        if (reader == nullptr)
            abort();
        RunSerializationCommands(queue.begin(), queue.end(),
                                 GeneralMonoObject::Managed(cached.object, cached.cache.klass), reader);
        DeleteJSONReader(reader);
    }
}
BENCHMARK(JsonFromJsonCachedQueue)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    return RunManagedBenchmarks(argc, argv);
}
