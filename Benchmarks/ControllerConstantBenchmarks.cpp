/*
 * Measures how fast stored controller data is read back through the streamed reader. Each reading
 * benchmark builds its data once, writes it to a byte buffer, and then reads that buffer in the
 * timed loop into an allocator that is reset after every pass. Owner wraps the controller together
 * with its stored size, so the same controller can be read with or without that size.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Animation/kinetra/BlobSerialize.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/BlobWrite.h"

// Reading stored controller data: a value array of 100 000 floats through the
// native-order streamed reader against a memcpy of the same bytes (the float
// block is read in one piece), and a 500-state controller read with its stored
// size (one reserved block) and without it (ordinary chained blocks).

namespace
{
using namespace kinetra;
using namespace kinetra::animation;
using namespace kinetra::statemachine;

// The same Transfer serves writing and reading, so the order of the stored fields cannot differ
// between the two. A size of 0 means that none was stored.
struct Owner
{
    uint32_t m_Size = 0;
    ControllerConstant* m_Constant = nullptr;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobSerialize(m_Constant, "m_Controller", m_Size, "m_ControllerSize", transfer);
    }
};

void BM_ReadValueArray100kFloats(benchmark::State& state)
{
    std::vector<float> floats(100000, 0.5f);
    ValueArray values;
    values.m_FloatCount = (uint32_t)floats.size();
    // Points at the vector's memory without copying it, so the vector must stay alive and
    // unchanged until WriteStreamed has run.
    values.m_FloatValues = floats.data();
    dynamic_array<uint8_t> bytes = WriteStreamed(values);
    // 1 << 20 is 1048576, well above the 400000 bytes that 100000 floats take.
    memory::ChainedAllocator alloc(1 << 20);
    for (auto _ : state)
    {
        ValueArray read;
        MemoryCacheReader source(bytes);
        StreamedBinaryRead<false> transfer;
        // The arrays that are read get their memory from this allocator, so it has to be set
        // before Transfer runs.
        transfer.SetUserData(static_cast<memory::Allocator*>(&alloc));
        transfer.GetCachedReader().InitRead(source, 0, bytes.size());
        read.Transfer(transfer);
        transfer.GetCachedReader().End();
        benchmark::DoNotOptimize(read.m_FloatValues.Get());
        // Frees what the pass has read, so memory does not grow with the number of passes. The
        // pointers in the read object are dead after this, which is why the result is used before
        // it.
        alloc.Reset();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes.size());
}
BENCHMARK(BM_ReadValueArray100kFloats);

void BM_MemcpyValueArray100kFloats(benchmark::State& state)
{
    std::vector<float> floats(100000, 0.5f);
    std::vector<float> target(floats.size());
    for (auto _ : state)
    {
        std::memcpy(target.data(), floats.data(), floats.size() * sizeof(float));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    // Counts the floats alone, 400000 bytes per pass, while the reader's rate counts its whole
    // stored buffer.
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)(floats.size() * sizeof(float)));
}
BENCHMARK(BM_MemcpyValueArray100kFloats);

/// A controller of one layer on a 500-state machine, each state with one clip
/// tree and one transition to the next state; arg 1 stores its size.
void BM_Read500StateController(benchmark::State& state)
{
    // Holds every constant built below, so it is reset only at the very end; the timed loop uses a
    // second allocator.
    memory::ChainedAllocator build(1 << 16);
    std::vector<StateConstant*> states(500);
    // One condition is passed to all 500 transitions.
    ConditionConstant* condition = CreateConditionConstant(kConditionModeIf, 1, 0, build);
    for (uint32_t i = 0; i < 500; ++i)
    {
        // The states form a ring: state 0 leads to 1, and state 499 leads back to 0, because 500 %
        // 500 is 0.
        TransitionConstant* next = CreateTransitionConstant(&condition, 1, (i + 1) % 500, 0.25f, 0, 0.9f, true, false, 0,
                                                            true, false, i, i, i, build);
        BlendTreeConstant* tree = CreateBlendTreeConstant(i, build);
        states[i] = CreateStateConstant(&next, 1, 1.0f, 0, true, true, false, 0, 0, 0, &tree, 1, i, i, i, 0, true, build);
    }
    StateMachineConstant* machine = CreateStateMachineConstant(states.data(), 500, 0, nullptr, 0, nullptr, 0, 1, build);
    LayerConstant* layer = CreateLayerConstant(0, 0, build);
    const uint32_t types[] = {kValueBool};
    ValueArrayConstant* values = CreateValueArrayConstant(types, 1, build);
    ValueArray* defaults = CreateValueArray(values, build);
    Owner owner;
    owner.m_Constant = CreateControllerConstant(1, &layer, 1, &machine, values, defaults, build);
    // The blob is written only to learn its size and is then dropped. This must happen before
    // WriteStreamed, which stores the size along with the controller; with argument 0 the size
    // stays 0.
    if (state.range(0) != 0)
    {
        dynamic_array<uint8_t, 16> blob(kMemDynamicArray);
        BlobWrite writer(blob, kNoTransferInstructionFlags, -2);
        writer.Transfer(*owner.m_Constant, "Base");
        owner.m_Size = (uint32_t)blob.size();
    }
    dynamic_array<uint8_t> bytes = WriteStreamed(owner);
    // Small on purpose of the comparison: 4096 bytes cannot hold 500 states, so a read without a
    // stored size needs further blocks.
    memory::ChainedAllocator alloc(4096);
    for (auto _ : state)
    {
        Owner read;
        MemoryCacheReader source(bytes);
        StreamedBinaryRead<false> transfer;
        transfer.SetUserData(static_cast<memory::Allocator*>(&alloc));
        transfer.GetCachedReader().InitRead(source, 0, bytes.size());
        read.Transfer(transfer);
        transfer.GetCachedReader().End();
        benchmark::DoNotOptimize(read.m_Constant);
        alloc.Reset();
    }
    build.Reset();
}
BENCHMARK(BM_Read500StateController)->Arg(0)->Arg(1);
}
