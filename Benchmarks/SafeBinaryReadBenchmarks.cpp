// The type-tree reader against the streamed reader on the same bytes, and its
// fixed-stride array path against looking up every element.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
// The hundred names are built on the first call and kept in a static vector that is not changed
// afterwards, so each `c_str()` taken from it stays valid. `Stored` makes that first call while it
// builds the tree, before the timed loop, so no string building is timed.
const std::vector<std::string>& FieldNames()
{
    static std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (int i = 0; i < 100; ++i)
            all.push_back("m_Field" + std::to_string(i));
        return all;
    }();
    return names;
}

/// 100 ints, each a field of its own name.
struct HundredInts
{
    int values[100] = {};
    static const char* GetTypeString() { return "HundredInts"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        for (int i = 0; i < 100; ++i)
            transfer.Transfer(values[i], FieldNames()[i].c_str());
    }
};

/// A million floats.
struct FloatArray
{
    dynamic_array<float> values;
    static const char* GetTypeString() { return "FloatArray"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(values, "values");
    }
};

/// The same array read by looking each element up under "data".
struct FloatArrayByElement
{
    // The array is declared again, with the same type string as `FloatArray`, because this type is
    // read from bytes and a tree that were stored from a `FloatArray`.
    dynamic_array<float> values;
    static const char* GetTypeString() { return "FloatArray"; }
    // Not a template like the other types: it drives the begin and end calls of `SafeBinaryRead`
    // itself, so it can be read but not passed to `Stored`.
    void Transfer(SafeBinaryRead& transfer)
    {
        // Nothing was begun when the field is missing, so this path returns without an
        // `EndTransfer`. The values then keep what they held.
        if (transfer.BeginTransfer("values", "vector", nullptr, true) == SafeBinaryRead::kNotFound)
            return;
        int count = 0;
        if (transfer.BeginArrayTransfer("Array", "Array", count))
        {
            // Sized once from the stored count, so the loop below times look-ups and reads with no
            // growth of the array between them.
            values.resize_uninitialized((size_t)count);
            for (float& value : values)
                transfer.Transfer(value, "data");
            // The ends mirror the begins, inner first: the array is closed before the field that
            // holds it.
            transfer.EndArrayTransfer();
        }
        transfer.EndTransfer();
    }
};

/// A stored object: its type tree and its streamed bytes.
struct Stored
{
    TypeTree tree;
    dynamic_array<uint8_t> bytes;

    template<class T>
    explicit Stored(T& value)
    {
        // The tree and the bytes come from the same `Transfer` method, run once by the proxy and
        // once by the writer, so fields and data agree in order.
        ProxyTransfer proxy(tree, kNoTransferInstructionFlags, nullptr, 0);
        proxy.Transfer(value, "Base");
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags, BuildTargetSelection::NoTarget()).InitWrite(sink);
        value.Transfer(write);
        // The writer is cached, so it has to be completed before `bytes` is used; the readers take
        // their length from `bytes.size()`.
        write.GetCachedWriter().CompleteWriting();
    }
};

// Source and transfer are made anew on each call, so every timed iteration starts at byte 0 and
// includes the set-up cost. The tree is only walked, not rebuilt.
template<class T>
void ReadSafe(Stored& stored, T& value)
{
    MemoryCacheReader source(stored.bytes);
    SafeBinaryRead transfer;
    transfer.Init(stored.tree.Root(), 0, (int)stored.bytes.size(), kNoTransferInstructionFlags, kMemDefault)
        .InitRead(source, 0, stored.bytes.size());
    transfer.Transfer(value, "Base");
    transfer.GetCachedReader().End();
}

void BM_SafeBinaryRead_HundredInOrderInts(benchmark::State& state)
{
    HundredInts value;
    for (int i = 0; i < 100; ++i)
        value.values[i] = i;
    Stored stored(value);
    for (auto _ : state)
    {
        ReadSafe(stored, value);
        benchmark::DoNotOptimize(value.values[99]);
    }
}
BENCHMARK(BM_SafeBinaryRead_HundredInOrderInts);

void BM_StreamedBinaryRead_HundredInOrderInts(benchmark::State& state)
{
    HundredInts value;
    Stored stored(value);
    for (auto _ : state)
    {
        MemoryCacheReader source(stored.bytes);
        StreamedBinaryRead<false> transfer;
        transfer.GetCachedReader().InitRead(source, 0, stored.bytes.size());
        value.Transfer(transfer);
        transfer.GetCachedReader().End();
        benchmark::DoNotOptimize(value.values[99]);
    }
}
BENCHMARK(BM_StreamedBinaryRead_HundredInOrderInts);

void BM_SafeBinaryRead_MillionFloats_FixedStride(benchmark::State& state)
{
    FloatArray value;
    value.values.resize_initialized(1000000, 1.0f);
    Stored stored(value);
    for (auto _ : state)
    {
        ReadSafe(stored, value);
        benchmark::DoNotOptimize(value.values[999999]);
    }
    // Counts the payload alone: 1,000,000 floats of 4 bytes each, without the stored element
    // count.
    state.SetBytesProcessed((int64_t)state.iterations() * 4000000);
}
BENCHMARK(BM_SafeBinaryRead_MillionFloats_FixedStride)->Unit(benchmark::kMillisecond);

void BM_SafeBinaryRead_MillionFloats_PerElementLookup(benchmark::State& state)
{
    FloatArray value;
    value.values.resize_initialized(1000000, 1.0f);
    // Stored through `FloatArray` and read back through `FloatArrayByElement`, so both float
    // benchmarks read identical bytes and differ only in how elements are found.
    Stored stored(value);
    FloatArrayByElement byElement;
    for (auto _ : state)
    {
        ReadSafe(stored, byElement);
        benchmark::DoNotOptimize(byElement.values[999999]);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * 4000000);
}
BENCHMARK(BM_SafeBinaryRead_MillionFloats_PerElementLookup)->Unit(benchmark::kMillisecond);
}
