#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Mono/ScriptingSerialization.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/StdConverters.h"
#include "Runtime/Serialize/Tests/TypeTreeValueWriter.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Benchmarks/Mono/ManagedBenchmarkMain.h"

// Reading script fields through their command queues, with the scripting
// runtime started on the managed test fixture.

namespace
{
MonoObject* NewCase(const char* name)
{
    MonoObject* object = scripting_object_new(TestClass("SerializationCases", name));
    Scripting::RuntimeObjectInitLogException(object);
    return object;
}

template<bool kSwap>
void ReadInto(MonoObject* object, dynamic_array<uint8_t>& bytes, const MonoScriptCache* cache)
{
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<kSwap> transfer;
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    TransferScriptingObject(transfer, object, scripting_object_get_class(object), cache);
    transfer.GetCachedReader().End();
}

/// 10,000 reads of a 50-field object through the cached native queue
/// (kind 1) or the swapped queue that is built on every call (kind 2).
template<bool kSwap>
void ReadFiftyFields(benchmark::State& state)
{
    MonoObject* object = NewCase("FiftyFields");
    MonoScriptCache cache;
    cache.klass = scripting_object_get_class(object);
    dynamic_array<uint8_t> bytes(200, 0);
    for (auto _ : state)
    {
        for (int i = 0; i < 10000; ++i)
            ReadInto<kSwap>(object, bytes, &cache);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK_TEMPLATE(ReadFiftyFields, false)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(ReadFiftyFields, true)->Unit(benchmark::kMillisecond);

dynamic_array<uint8_t> IntArrayStream(int count)
{
    // The fields of "Collections" before and after its int[]: all empty.
    dynamic_array<uint8_t> bytes(4 * 4 + 4 + (size_t)count * 4 + 4, 0);
    std::memcpy(bytes.data() + 16, &count, 4);
    return bytes;
}

/// An int[100000] field read into the same array again.
void ReadIntArrayField(benchmark::State& state)
{
    MonoObject* object = NewCase("Collections");
    dynamic_array<uint8_t> bytes = IntArrayStream(100000);
    ReadInto<false>(object, bytes, nullptr);
    for (auto _ : state)
        ReadInto<false>(object, bytes, nullptr);
    state.SetBytesProcessed(state.iterations() * 400000);
}
BENCHMARK(ReadIntArrayField);

/// The floor: a copy of the same bytes into a managed array.
void CopyIntoManagedArray(benchmark::State& state)
{
    MonoArray* array =
        scripting_array_new(scripting_class_from_name(scripting_get_corlib(), "System", "Int32"), 4, 100000);
    std::vector<uint8_t> bytes(400000, 1);
    for (auto _ : state)
    {
        std::memcpy(scripting_array_element_ptr(array, 0, 4), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 400000);
}
BENCHMARK(CopyIntoManagedArray);

/// A float[100000] field read by name: stored elements of a fixed size are
/// read by position after one probe (aligned = false); an element node that
/// carries an alignment flag forces a lookup per element (aligned = true).
template<bool aligned>
void ReadFloatArrayByName(benchmark::State& state)
{
    InitializeStdConverters();
    TypeTree tree;
    SetTypeTreeRoot(tree, "MonoBehaviour");
    TypeTreeIterator data = AddArrayNode(tree, tree.Root(), "singles", "vector", "float", 4);
    if (aligned)
        tree.GetNode(data.GetIndex()).m_MetaFlag |= kAlignBytesFlag;
    FinishTypeTree(tree);
    TypeTreeValueWriter values(tree);
    values.SetArray("singles", std::vector<double>(100000, 0.5));
    dynamic_array<uint8_t> bytes = values.Write();
    MonoObject* object = NewCase("AllKinds");
    for (auto _ : state)
    {
        MemoryCacheReader source(bytes);
        SafeBinaryRead transfer;
        CachedReader& reader = transfer.Init(tree.Root(), 0, (int)bytes.size(), kNoTransferInstructionFlags, kMemDefault);
        reader.InitRead(source, 0, bytes.size());
        SafeBinaryRead::ConversionFunction* converter = nullptr;
        transfer.BeginTransfer("Base", "MonoBehaviour", &converter, true);
        TransferScriptingObject(transfer, object, scripting_object_get_class(object), nullptr);
        transfer.EndTransfer();
        reader.End();
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK_TEMPLATE(ReadFloatArrayByName, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(ReadFloatArrayByName, true)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    return RunManagedBenchmarks(argc, argv);
}
