// Allocation paths of the memory manager against the C library's malloc/free.
//
// - Label Default at 16 to 128 bytes goes to the lock-free bucket allocator; at
//   1 KiB and 64 KiB to the heaps. Run from 1 and 8 threads, the bucket path keeps
//   its per-thread cost while routing takes no lock. The live-set pair holds
//   1,024 blocks and frees them shuffled.
// - Label TempAlloc is a pointer bump on the calling thread's stack.
// - Label TempJobAlloc is an atomic bump shared by every thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Core/Allocator/BucketAllocator.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Allocator/StackAllocator.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
// Benchmark threads other than the main one get a temporary stack of their own
// for the length of the run.
class ThreadTempStack
{
public:
    ThreadTempStack() : m_Owned(!Thread::CurrentThreadIsMainThread())
    {
        if (m_Owned)
            GetMemoryManager().ThreadInitialize(0);
    }
    ~ThreadTempStack()
    {
        if (m_Owned)
            GetMemoryManager().ThreadCleanup();
    }

private:
    bool m_Owned;
};

void BM_MallocInternal(benchmark::State& state, MemLabelIdentifier label)
{
    ThreadTempStack stack;
    const size_t size = (size_t)state.range(0);
    for (auto _ : state)
    {
        void* p = malloc_internal(size, 16, label, 0, __FILE__, __LINE__);
        benchmark::DoNotOptimize(p);
        free_alloc_internal(p, label);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SystemMalloc(benchmark::State& state)
{
    const size_t size = (size_t)state.range(0);
    for (auto _ : state)
    {
        void* p = malloc(size);
        benchmark::DoNotOptimize(p);
        free(p);
    }
    state.SetItemsProcessed(state.iterations());
}

// The live-set pattern: 1,024 small blocks of 16 to 128 bytes held at once and
// freed in a shuffled order, as objects of a frame come and go.
const int kLiveBlocks = 1024;

struct LiveSetPlan
{
    std::vector<size_t> sizes;
    std::vector<int> freeOrder;

    explicit LiveSetPlan(unsigned seed) : sizes(kLiveBlocks), freeOrder(kLiveBlocks)
    {
        std::mt19937 random(seed);
        for (int i = 0; i < kLiveBlocks; ++i)
        {
            sizes[i] = (size_t)16 << (random() % 4);
            freeOrder[i] = i;
        }
        std::shuffle(freeOrder.begin(), freeOrder.end(), random);
    }
};

template<class Allocate, class Free>
void RunLiveSet(benchmark::State& state, Allocate allocate, Free release)
{
    const LiveSetPlan plan(1234u + (unsigned)state.thread_index());
    std::vector<void*> live(kLiveBlocks);
    for (auto _ : state)
    {
        for (int i = 0; i < kLiveBlocks; ++i)
            live[i] = allocate(plan.sizes[i]);
        benchmark::DoNotOptimize(live.data());
        for (int index : plan.freeOrder)
            release(live[index]);
    }
    state.SetItemsProcessed(state.iterations() * kLiveBlocks);
}

void BM_DefaultLabelLiveSet(benchmark::State& state)
{
    ThreadTempStack stack;
    RunLiveSet(
        state, [](size_t size) { return malloc_internal(size, 16, kMemDefault, 0, __FILE__, __LINE__); },
        [](void* p) { free_alloc_internal(p, kMemDefault); });
}

void BM_SystemMallocLiveSet(benchmark::State& state)
{
    RunLiveSet(state, [](size_t size) { return malloc(size); }, [](void* p) { free(p); });
}

void BM_DefaultLabel(benchmark::State& state) { BM_MallocInternal(state, kMemDefault); }
void BM_TempJobAllocLabel(benchmark::State& state) { BM_MallocInternal(state, kMemTempJobAlloc); }

// A typical temporary pattern: three blocks taken and released in stack order.
void BM_TempAllocPushPop(benchmark::State& state)
{
    ThreadTempStack stack;
    for (auto _ : state)
    {
        void* a = malloc_internal(64, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
        void* b = malloc_internal(256, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
        void* c = malloc_internal(1024, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(c);
        free_alloc_internal(c, kMemTempAlloc);
        free_alloc_internal(b, kMemTempAlloc);
        free_alloc_internal(a, kMemTempAlloc);
    }
    state.SetItemsProcessed(state.iterations() * 3);
}

void BM_SystemMallocPushPop(benchmark::State& state)
{
    for (auto _ : state)
    {
        void* a = malloc(64);
        void* b = malloc(256);
        void* c = malloc(1024);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(c);
        free(c);
        free(b);
        free(a);
    }
    state.SetItemsProcessed(state.iterations() * 3);
}

// The allocators alone, without the manager's routing: the stack's pointer bump
// and the bucket allocator's lock-free pop and push.
void BM_StackAllocatorPushPop(benchmark::State& state)
{
    StackAllocator stack(65536, "BenchStack");
    for (auto _ : state)
    {
        void* a = stack.Allocate(64, 16);
        void* b = stack.Allocate(256, 16);
        void* c = stack.Allocate(1024, 16);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(c);
        stack.Deallocate(c);
        stack.Deallocate(b);
        stack.Deallocate(a);
    }
    state.SetItemsProcessed(state.iterations() * 3);
}

// The work that the temporary stack's block layout and statistics ask of each
// push and pop, alone, in the pattern of BM_TempAllocPushPop: what no form of
// the stack can leave out. The stack's state lives in memory, as the real
// one's does (the DoNotOptimize calls make every step read and write it there):
// - "Layout": the top, the last allocation and the 16-byte header (previous
//   pointer and size word); the pop reads the header below for its freed bit
//   and the end of the block it leaves on top.
// - "LayoutAndCounters": the same, plus the four counters each push and pop
//   changes (allocated and bookkeeping bytes, count, and the peak on a push).
// - "Counters": the four counters alone, without a stack.
// No two counters that one step adds to sit side by side: the compiler would
// join them into one slow 16-byte update. (StackAllocator itself keeps the
// live bytes and blocks in one word and reads its top from the topmost
// header, so it does less than "LayoutAndCounters".)
struct BareStack
{
    size_t allocated;
    char* block;
    size_t bookkeeping;
    char* end;
    size_t count;
    char* top;
    size_t peak;
    void* last;
};

struct BareHeader
{
    void* previous;
    uint32_t sizeAndFreed;
    uint32_t unused;
};

template<bool kCounters>
inline void* BarePush(BareStack& s, size_t size)
{
    char* aligned = (char*)(((uintptr_t)s.top + 15) & ~(uintptr_t)15);
    const size_t need = (size + 16 + 15) & ~(size_t)15;
    if (s.end - aligned < (ptrdiff_t)need)
        return nullptr;
    char* p = aligned + 16;
    BareHeader* header = (BareHeader*)(p - 16);
    header->previous = s.last;
    header->sizeAndFreed = (uint32_t)(size << 1);
    s.last = p;
    s.top = p + size;
    if (kCounters)
    {
        s.allocated += size;
        s.bookkeeping += 16;
        s.peak = s.allocated > s.peak ? s.allocated : s.peak;
        ++s.count;
    }
    return p;
}

template<bool kCounters>
inline void BarePop(BareStack& s, void* p)
{
    if (p != s.last)
        return;
    const BareHeader* header = (const BareHeader*)((char*)p - 16);
    if (kCounters)
    {
        s.allocated -= header->sizeAndFreed >> 1;
        s.bookkeeping -= 16;
        --s.count;
    }
    void* last = header->previous;
    char* top = s.block;
    while (last != nullptr)
    {
        const BareHeader* below = (const BareHeader*)((char*)last - 16);
        if ((below->sizeAndFreed & 1) == 0)
        {
            top = (char*)last + (below->sizeAndFreed >> 1);
            break;
        }
        last = below->previous;
    }
    s.last = last;
    s.top = top;
}

template<bool kCounters>
void RunBareStackPushPop(benchmark::State& state)
{
    std::vector<char> memory(65536);
    BareStack stack{0, memory.data(), 0, memory.data() + memory.size(), 0, memory.data(), 0, nullptr};
    BareStack* s = &stack;
    benchmark::DoNotOptimize(s);
    for (auto _ : state)
    {
        void* a = BarePush<kCounters>(*s, 64);
        void* b = BarePush<kCounters>(*s, 256);
        void* c = BarePush<kCounters>(*s, 1024);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(c);
        BarePop<kCounters>(*s, c);
        BarePop<kCounters>(*s, b);
        BarePop<kCounters>(*s, a);
    }
    state.SetItemsProcessed(state.iterations() * 3);
}

void BM_TempAllocRequiredWork_Layout(benchmark::State& state) { RunBareStackPushPop<false>(state); }
void BM_TempAllocRequiredWork_LayoutAndCounters(benchmark::State& state) { RunBareStackPushPop<true>(state); }

void BM_TempAllocRequiredWork_Counters(benchmark::State& state)
{
    BareStack stack{};
    BareStack* s = &stack;
    benchmark::DoNotOptimize(s);
    const size_t sizes[3] = {64, 256, 1024};
    for (auto _ : state)
    {
        for (size_t size : sizes)
        {
            s->allocated += size;
            s->bookkeeping += 16;
            s->peak = s->allocated > s->peak ? s->allocated : s->peak;
            ++s->count;
            benchmark::ClobberMemory();
        }
        for (int i = 2; i >= 0; --i)
        {
            s->allocated -= sizes[i];
            s->bookkeeping -= 16;
            --s->count;
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * 3);
}

// The fresh bytes that the TempJobAlloc block layout takes per request, alone:
// each thread bumps through a 1 MiB block of its own (no atomic operation, no
// line shared with another thread), writes the 16-byte header of each request
// (need = size + 16 + 15 bytes) and the released tag on its free, and starts
// the block again at its end, as a drained block is reused.
void BM_TempJobAllocRequiredWork_FreshBytes(benchmark::State& state)
{
    const size_t size = (size_t)state.range(0);
    const size_t blockSize = 1024 * 1024;
    std::vector<char> memory(blockSize);
    char* const block = memory.data();
    char* cursor = block;
    const size_t need = size + 16 + 15;
    for (auto _ : state)
    {
        if ((size_t)(block + blockSize - cursor) < need)
            cursor = block;
        char* p = (char*)(((uintptr_t)cursor + 16 + 15) & ~(uintptr_t)15);
        const uint64_t size64 = size;
        const uint64_t infoAndTag = ((uint64_t)(p - cursor) << 9) | ((uint64_t)0xCACEF00Du << 32);
        memcpy(p - 16, &size64, sizeof(size64));
        memcpy(p - 8, &infoAndTag, sizeof(infoAndTag));
        cursor += need;
        benchmark::DoNotOptimize(p);
        const uint32_t released = 0xCDCDCDCDu;
        memcpy(p - 4, &released, sizeof(released));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

BucketAllocator* g_BenchBucket;

void BM_BucketAllocator(benchmark::State& state)
{
    if (state.thread_index() == 0)
        g_BenchBucket = new BucketAllocator("BenchBucket", 16, 8, 4 * 1024 * 1024, 1);
    const size_t size = (size_t)state.range(0);
    for (auto _ : state)
    {
        void* p = g_BenchBucket->Allocate(size, 16);
        benchmark::DoNotOptimize(p);
        g_BenchBucket->Deallocate(p);
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0)
    {
        delete g_BenchBucket;
        g_BenchBucket = nullptr;
    }
}

void SmallSizes(benchmark::internal::Benchmark* b)
{
    for (int size = 16; size <= 128; size *= 2)
        b->Arg(size);
}

void HeapSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1024)->Arg(65536);
}
}

BENCHMARK(BM_DefaultLabel)->Apply(SmallSizes)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_SystemMalloc)->Apply(SmallSizes)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_DefaultLabel)->Apply(HeapSizes)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_SystemMalloc)->Apply(HeapSizes)->Threads(1)->Threads(8)->UseRealTime();

BENCHMARK(BM_DefaultLabelLiveSet)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_SystemMallocLiveSet)->Threads(1)->Threads(8)->UseRealTime();

BENCHMARK(BM_TempAllocPushPop)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_SystemMallocPushPop)->Threads(1)->Threads(8)->UseRealTime();

BENCHMARK(BM_StackAllocatorPushPop);
BENCHMARK(BM_TempAllocRequiredWork_Layout)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_TempAllocRequiredWork_LayoutAndCounters)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_TempAllocRequiredWork_Counters)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_BucketAllocator)->Arg(64)->Threads(1)->Threads(8)->UseRealTime();

BENCHMARK(BM_TempJobAllocLabel)->Arg(256)->Arg(4096)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_SystemMalloc)->Arg(256)->Arg(4096)->Threads(8)->UseRealTime();
BENCHMARK(BM_TempJobAllocRequiredWork_FreshBytes)->Arg(256)->Arg(4096)->Threads(8)->UseRealTime();
