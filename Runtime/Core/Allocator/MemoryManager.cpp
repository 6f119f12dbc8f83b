#include "Runtime/Core/Allocator/MemoryManager.h"

#include "Runtime/Core/Allocator/AllocationRequestCounters.h"

#include <malloc.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Allocator/BucketAllocator.h"
#include "Runtime/Core/Allocator/BucketAllocatorInline.h"
#include "Runtime/Core/Allocator/DualThreadAllocator.h"
#include "Runtime/Core/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Core/Allocator/LowLevelDefaultAllocator.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/StackAllocator.h"
#include "Runtime/Core/Allocator/TLSAllocator.h"
#include "Runtime/Core/Allocator/ThreadsafeLinearAllocator.h"
#include "Runtime/Core/Allocator/ThreadsafeLinearAllocatorInline.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
typedef DynamicHeapAllocator<LowLevelAllocator> HeapAllocator;
typedef DualThreadAllocator<HeapAllocator> DualAllocator;
typedef TLSAllocator<StackAllocator> TempAllocator;

const size_t KiB = 1024;
const size_t MiB = 1024 * 1024;

const size_t kMainThreadTempStackSize = 512 * KiB;
const size_t kOtherThreadTempStackSize = 64 * KiB;
const size_t kOverflowMargin = 65536;
const int kOutOfMemoryReportReserve = 30720;
const int kFormatBufferSize = 10240;

constexpr size_t RoundTo16(size_t size) { return (size + 15) & ~(size_t)15; }

// The manager and every allocator it creates at start-up live here, one after the other.
constexpr size_t kStaticBlockSize =
    RoundTo16(sizeof(MemoryManager)) +
    RoundTo16(sizeof(HeapAllocator)) * 11 + // the fallback heap and two heaps per dual allocator
    RoundTo16(sizeof(BucketAllocator)) +
    RoundTo16(sizeof(DualAllocator)) * 5 +
    RoundTo16(sizeof(TempAllocator)) +
    RoundTo16(sizeof(ThreadsafeLinearAllocator));

alignas(16) char s_StaticMemoryBlock[kStaticBlockSize];

// Placement of a start-up object in the static block.
template<class T, class... Args>
T* NewInStaticBlock(Args&&... args)
{
    return new (GetPreallocatedMemory(sizeof(T))) T(std::forward<Args>(args)...);
}

#if defined(ORVEL_SYSTEM_HEAP)
// Sanitizer builds hand every block of a built-in label to the system heap
// (which the sanitizers replace), so that an overflow or a use after free
// between two engine blocks is seen: the pools would hide them. Labels are
// still checked and the totals still count these blocks; custom labels keep
// their allocators.
constexpr bool kSystemHeap = true;
#else
constexpr bool kSystemHeap = false;
#endif

// Bytes of the system heap's blocks; signed, since a foreign block handed to
// free_internal is subtracted without having been added.
std::atomic<int64_t> g_SystemHeapBytes(0);

size_t SystemHeapBytes()
{
    const int64_t bytes = g_SystemHeapBytes.load(std::memory_order_relaxed);
    return bytes > 0 ? (size_t)bytes : 0;
}

void* SystemHeapAllocate(size_t size, int align)
{
    // The rounded alignment can be a multiple of 16 that is no power of two
    // (48), which posix_memalign refuses: take the next power of two.
    size_t alignment = 16;
    while (alignment < (size_t)align)
        alignment *= 2;
    void* p = nullptr;
    if (posix_memalign(&p, alignment, size) != 0)
        return nullptr;
    g_SystemHeapBytes.fetch_add((int64_t)malloc_usable_size(p), std::memory_order_relaxed);
    return p;
}

// Frees a block that no allocator holds: one of the system heap's.
void SystemHeapFree(void* p)
{
    if (kSystemHeap)
        g_SystemHeapBytes.fetch_sub((int64_t)malloc_usable_size(p), std::memory_order_relaxed);
    free(p);
}

inline bool IsBuiltInLabel(MemLabelIdentifier label)
{
    return label >= 0 && label < kMemLabelCount;
}

// Set while this thread is inside an allocator's Contains, TryDeallocate or
// Deallocate called by the manager. A custom allocator may free its own book-
// keeping (through the global delete) while holding its lock; the search for
// that block's owner must not call into the custom allocators again, or it
// would wait for that lock. Such a block is never a custom allocator's own.
thread_local bool t_InsideAllocatorCall = false;

class AllocatorCall
{
public:
    AllocatorCall() : m_Outer(t_InsideAllocatorCall) { t_InsideAllocatorCall = true; }
    ~AllocatorCall() { t_InsideAllocatorCall = m_Outer; }

private:
    bool m_Outer;
};

// The out-of-memory report allocates its own text; a failure while it runs must not report again.
thread_local bool t_ReportingOutOfMemory = false;

// Test seam: forced failures of the system allocator on this thread.
thread_local int t_ForcedLowLevelFailures = 0;

bool ConsumeForcedFailure()
{
    if (__builtin_expect(t_ForcedLowLevelFailures > 0, 0))
    {
        --t_ForcedLowLevelFailures;
        return true;
    }
    return false;
}

// Appends printf-formatted text, cut at the format buffer's size, without a temporary string.
void AppendFormat(OrvelStr& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendFormat(OrvelStr& out, const char* format, ...)
{
    char buffer[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    VFormatBuffer(buffer, kFormatBufferSize, format, args);
    va_end(args);
    out.append(buffer);
}

void ReportMissingCustomAllocator(MemLabelIdentifier label)
{
    char message[128];
    snprintf(message, sizeof(message), "No allocator is registered for memory label %d", label);
    DebugStringToFile(message, 0, "", 0, 17);
}
}

MemoryManager* g_MemoryManager = nullptr;
char* g_MemoryBlockPtr = s_StaticMemoryBlock;

void* GetPreallocatedMemory(size_t size)
{
    size = RoundTo16(size);
    const size_t left = (size_t)(s_StaticMemoryBlock + kStaticBlockSize - g_MemoryBlockPtr);
    if (size > left)
    {
        fputs("The memory manager's static block is exhausted.\n", stderr);
        abort();
    }
    void* p = g_MemoryBlockPtr;
    g_MemoryBlockPtr += size;
    return p;
}

MemoryManager& GetMemoryManager()
{
    if (__builtin_expect(g_MemoryManager == nullptr, 0))
        g_MemoryManager = NewInStaticBlock<MemoryManager>();
    return *g_MemoryManager;
}

void InitializeMemory()
{
}

// ---------------------------------------------------------------------------
// Construction, start-up and clean-up

MemoryManager::MemoryManager()
    : m_NumAllocators(0)
    , m_LogAllocations(false)
    , m_IsInitialized(false)
    , m_IsActive(false)
    , m_LeaveBlocksToProcessExit(false)
    , m_FrameTempAllocator(nullptr)
    , m_BucketAllocator(nullptr)
    , m_InitialFallbackAllocator(nullptr)
    , m_NextFreeCustomAllocatorIndex(0)
    , m_LogAllocationsThreshold(0)
    , m_SmallBlockMaxSize(0)
{
    for (int i = 0; i < kMaxAllocators; ++i)
        m_Allocators[i] = m_MainAllocators[i] = m_ThreadAllocators[i] = nullptr;
    for (int i = 0; i < kMaxCustomAllocators; ++i)
        m_CustomAllocators[i] = (uintptr_t)(i + 1);

    m_InitialFallbackAllocator = NewInStaticBlock<HeapAllocator>(1 * (unsigned)MiB, 0, true, nullptr, "ALLOC_FALLBACK");
    ResetLabelMap(m_InitialFallbackAllocator);
}

MemoryManager::~MemoryManager()
{
    ThreadCleanup();
    if (m_InitialFallbackAllocator)
        m_InitialFallbackAllocator->~BaseAllocator();
    m_InitialFallbackAllocator = nullptr;
}

void MemoryManager::ResetLabelMap(BaseAllocator* allocator)
{
    for (int i = 0; i < kMemLabelCount; ++i)
    {
        m_AllocatorMap[i] = allocator;
        m_SmallBlockRoute[i] = 0;
    }
}

void MemoryManager::StaticInitialize()
{
    GetMemoryManager().ThreadInitialize(0);
}

void MemoryManager::StaticDestroy()
{
}

void MemoryManager::InitializeMainThreadAllocators()
{
    m_BucketAllocator = NewInStaticBlock<BucketAllocator>("ALLOC_BUCKET", 16, 8, 4 * MiB, 1);
    m_BucketAllocator->EnableThreadCaches();

    struct DualSetup
    {
        const char* name;
        const char* mainName;
        const char* threadName;
        unsigned int mainPool;
        unsigned int threadPool;
        size_t split;
    };
    auto addDual = [this](const DualSetup& setup) -> BaseAllocator*
    {
        BaseAllocator* mainHeap = NewInStaticBlock<HeapAllocator>(setup.mainPool, setup.split, false, nullptr, setup.mainName);
        BaseAllocator* threadHeap = NewInStaticBlock<HeapAllocator>(setup.threadPool, setup.split, true, nullptr, setup.threadName);
        BaseAllocator* dual = NewInStaticBlock<DualAllocator>(setup.name, m_BucketAllocator, mainHeap, threadHeap);
        m_Allocators[m_NumAllocators] = dual;
        m_MainAllocators[m_NumAllocators] = mainHeap;
        m_ThreadAllocators[m_NumAllocators] = threadHeap;
        m_NumAllocators++;
        return dual;
    };

    const unsigned int mb1 = (unsigned)MiB, mb2 = 2 * (unsigned)MiB, mb4 = 4 * (unsigned)MiB, mb8 = 8 * (unsigned)MiB;

    const int defaultIndex = m_NumAllocators;
    BaseAllocator* defaultAllocator = addDual({ "ALLOC_DEFAULT", "ALLOC_DEFAULT_MAIN", "ALLOC_DEFAULT_THREAD", mb4, mb1, 1024 });
    ResetLabelMap(defaultAllocator);

    m_FrameTempAllocator = NewInStaticBlock<TempAllocator>("ALLOC_TEMP_THREAD");
    m_AllocatorMap[kMemTempAlloc] = m_FrameTempAllocator;

    ThreadsafeLinearAllocator* jobAllocator = NewInStaticBlock<ThreadsafeLinearAllocator>((int)MiB, 64, "ALLOC_TEMP_JOB");
    jobAllocator->EnableThreadRegions();
    m_Allocators[m_NumAllocators++] = jobAllocator;
    m_AllocatorMap[kMemTempJobAlloc] = jobAllocator;

    const int gfxIndex = m_NumAllocators;
    BaseAllocator* gfx = addDual({ "ALLOC_GFX", "ALLOC_GFX_MAIN", "ALLOC_GFX_THREAD", mb4, mb1, 0 });
    BaseAllocator* cache = addDual({ "ALLOC_CACHEOBJECTS", "ALLOC_CACHEOBJECTS_MAIN", "ALLOC_CACHEOBJECTS_THREAD", mb8, mb2, 0 });
    BaseAllocator* typeTree = addDual({ "ALLOC_TYPETREE", "ALLOC_TYPETREE_MAIN", "ALLOC_TYPETREE_THREAD", mb4, mb1, 0 });
    BaseAllocator* profiler = addDual({ "ALLOC_PROFILER", "ALLOC_PROFILER_MAIN", "ALLOC_PROFILER_THREAD", mb4, mb4, 0 });

    m_AllocatorMap[kMemThread] = m_ThreadAllocators[defaultIndex];
    const MemLabelIdentifier gfxLabels[] = { kMemDynamicGeometry, kMemVertexData, kMemImmediateGeometry, kMemGeometry,
                                             kMemBatchedGeometry, kMemTexture };
    for (MemLabelIdentifier label : gfxLabels)
        m_AllocatorMap[label] = gfx;
    m_AllocatorMap[kMemGfxThread] = m_ThreadAllocators[gfxIndex];
    m_AllocatorMap[kMemTextureCache] = cache;
    m_AllocatorMap[kMemSerialization] = cache;
    m_AllocatorMap[kMemFile] = cache;
    m_AllocatorMap[kMemTypeTree] = typeTree;
    m_AllocatorMap[kMemProfiler] = profiler;
    m_AllocatorMap[kMemMemoryProfiler] = profiler;
    m_AllocatorMap[kMemMemoryProfilerString] = profiler;

    // The fast small-block routes: a dual allocator tries the bucket allocator
    // first, and a bucket block freed under any built-in label but the
    // temporary ones reaches the bucket allocator (directly, or through the
    // owner search when the label's allocator refuses it).
    if (!kSystemHeap)
    {
        m_SmallBlockMaxSize = (size_t)m_BucketAllocator->GetMaxBucketSize();
        for (int label = 0; label < kMemLabelCount; ++label)
        {
            uint8_t route = 0;
            for (int i = 0; i < m_NumAllocators; ++i)
                if (m_AllocatorMap[label] == m_Allocators[i] && m_MainAllocators[i] != nullptr)
                    route |= kSmallBlockAllocate;
            if (label < kMemTempLabels || label > kMemTempOverflow)
                route |= kSmallBlockFree;
            m_SmallBlockRoute[label] = route;
        }
        m_SmallBlockRoute[kMemTempAlloc] |= kTempThreadStack;
        m_SmallBlockRoute[kMemTempJobAlloc] |= kTempJobThreadRegion;
    }

    m_IsInitialized = true;
    m_IsActive = true;
}

void MemoryManager::ThreadInitialize(size_t stackSize)
{
    size_t blockSize = kOtherThreadTempStackSize;
    if (Thread::CurrentThreadIsMainThread() && !m_IsInitialized)
    {
        InitializeMainThreadAllocators();
        blockSize = kMainThreadTempStackSize;
    }
    if (stackSize != 0)
        blockSize = stackSize;

    // Without the temporary allocator (before start-up, or after the main thread's
    // clean-up) a thread's temporaries go to label 2.
    if (m_FrameTempAllocator == nullptr)
        return;

    void* memory = malloc_internal(sizeof(StackAllocator), 16, kMemManager, 0, __FILE__, __LINE__);
    if (memory == nullptr)
        return;
    StackAllocator* stack = new (memory) StackAllocator(blockSize, "ALLOC_TEMP_THREAD");
    m_FrameTempAllocator->ThreadInitialize(stack);
}

void MemoryManager::ThreadCleanup()
{
    for (int i = 0; i < m_NumAllocators; ++i)
        m_Allocators[i]->ThreadCleanup();

    if (!Thread::CurrentThreadIsMainThread())
    {
        if (m_BucketAllocator)
            m_BucketAllocator->ThreadCleanup();
        if (m_FrameTempAllocator)
            m_FrameTempAllocator->ThreadCleanup();
        return;
    }

    for (int i = 0; i < kMemLabelCount; ++i)
        m_SmallBlockRoute[i] = 0;
    if (m_FrameTempAllocator)
        m_FrameTempAllocator->ThreadCleanup();
    m_FrameTempAllocator = nullptr;
    m_IsActive = false;

    // The objects live in the static block: destroy them without releasing their memory.
    for (int i = m_NumAllocators - 1; i >= 0; --i)
    {
        m_Allocators[i]->~BaseAllocator();
        if (m_MainAllocators[i])
            m_MainAllocators[i]->~BaseAllocator();
        if (m_ThreadAllocators[i])
            m_ThreadAllocators[i]->~BaseAllocator();
        m_Allocators[i] = m_MainAllocators[i] = m_ThreadAllocators[i] = nullptr;
    }
    m_NumAllocators = 0;
    if (m_BucketAllocator)
        m_BucketAllocator->~BucketAllocator();
    m_BucketAllocator = nullptr;
    ResetLabelMap(m_InitialFallbackAllocator);
}

// ---------------------------------------------------------------------------
// Routing

BaseAllocator* MemoryManager::GetCustomAllocatorNoLock(MemLabelIdentifier label) const
{
    const int slot = label - kMemFirstCustomLabel;
    if (slot < 0 || slot >= kMaxCustomAllocators)
        return nullptr;
    const uintptr_t word = m_CustomAllocators[slot];
    return word > (uintptr_t)kMaxCustomAllocators ? (BaseAllocator*)word : nullptr;
}

BaseAllocator* MemoryManager::GetAllocator(MemLabelIdentifier label)
{
    if (label >= 0 && label < kMemLabelCount)
        return m_AllocatorMap[label];
    return GetCustomAllocatorNoLock(label);
}

// The requests served at the call site by the thread's stack (malloc_internal).
__thread uint64_t g_ThreadAllocationRequests __attribute__((tls_model("initial-exec"))) = 0;
// Every other request by label; every custom label shares the last entry.
__thread uint64_t g_ThreadLabelAllocationRequests[kMemLabelCount + 1] __attribute__((tls_model("initial-exec"))) = {};

// One store per request: the thread's total is summed when read.
inline void CountThreadAllocationRequest(MemLabelIdentifier label)
{
    ++g_ThreadLabelAllocationRequests[(unsigned)label < (unsigned)kMemLabelCount ? (unsigned)label : (unsigned)kMemLabelCount];
}

uint64_t MemoryManager::GetThreadAllocationRequestCount()
{
    uint64_t requests = g_ThreadAllocationRequests;
    for (uint64_t labelRequests : g_ThreadLabelAllocationRequests)
        requests += labelRequests;
    return requests;
}

uint64_t GetThreadAllocationRequestCountOfLabel(MemLabelIdentifier label)
{
    return g_ThreadLabelAllocationRequests[(unsigned)label < (unsigned)kMemLabelCount ? (unsigned)label
                                                                                        : (unsigned)kMemLabelCount];
}

void* MemoryManager::Allocate(size_t size, int align, MemLabelIdentifier label, int options, const char* file, int line)
{
    CountThreadAllocationRequest(label);
    // Small blocks of a label served by a dual allocator: straight to the buckets
    // (the dual allocator would try them first; it takes over when they are full).
    if (RoutesSmallAllocation(label, size, align))
    {
        if (void* p = m_BucketAllocator->AllocateSmall(size, 16))
            return p;
    }
    if (size == 0)
        size = 1;
    align = RoundUpAlignment(align);
    if (size > SIZE_MAX - (size_t)align - kOverflowMargin)
    {
        DebugStringToFile("Overflow in memory allocator", 0, "", 1020, 17);
        return nullptr;
    }

    if (!m_IsActive)
        return m_InitialFallbackAllocator->Allocate(size, align);

    if (kSystemHeap && IsBuiltInLabel(label))
    {
        void* p = SystemHeapAllocate(size, align);
        if (p == nullptr && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
            OutOfMemoryError(size, align, label, line, file);
        return p;
    }

    if (label == kMemTempAlloc)
    {
        if (void* p = m_FrameTempAllocator->Allocate(size, align))
            return p;
        return Allocate(size, align, kMemTempJobAlloc, options, file, line);
    }

    BaseAllocator* allocator = GetAllocator(label);
    if (allocator == nullptr)
    {
        ReportMissingCustomAllocator(label);
        return nullptr;
    }
    void* p = allocator->Allocate(size, align);
    if (p == nullptr && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
        OutOfMemoryError(size, align, label, line, file);
    return p;
}

void* MemoryManager::Reallocate(void* ptr, size_t size, int align, MemLabelIdentifier label, int options, const char* file,
                                int line)
{
    if (ptr == nullptr)
        return Allocate(size, align, label, options, file, line);
    CountThreadAllocationRequest(label);
    if (size == 0)
    {
        Deallocate(ptr, label);
        return nullptr;
    }
    align = RoundUpAlignment(align);
    if (size > SIZE_MAX - (size_t)align - kOverflowMargin)
    {
        DebugStringToFile("Overflow in memory allocator", 0, "", 1088, 17);
        return nullptr;
    }

    if (!m_IsActive)
        return m_InitialFallbackAllocator->Reallocate(ptr, size, align);

    const bool reportFailure = (options & kAllocateOptionReturnNullIfOutOfMemory) == 0;
    // Sanitizer builds move every block of a built-in label to a new one, so
    // that the old one is seen freed.
    const bool systemHeapBlock = kSystemHeap && IsBuiltInLabel(label);
    if (!systemHeapBlock && label >= kMemTempLabels && label <= kMemTempOverflow)
    {
        BaseAllocator* allocator = label == kMemTempAlloc ? m_FrameTempAllocator : m_AllocatorMap[label];
        if (void* p = allocator->Reallocate(ptr, size, align))
            return p;
        if (label == kMemTempJobAlloc)
            return nullptr;
        // Only a block that the label-2 allocator holds may be retried there (a temporary
        // of a thread without its own stack); any other block would be misread by it.
        if (m_AllocatorMap[kMemTempJobAlloc]->Contains(ptr))
            return Reallocate(ptr, size, align, kMemTempJobAlloc, options, file, line);
        if (reportFailure)
            OutOfMemoryError(size, align, label, line, file);
        return nullptr;
    }

    BaseAllocator* allocator = GetAllocator(label);
    if (allocator == nullptr)
    {
        ReportMissingCustomAllocator(label);
        return nullptr;
    }
    if (!systemHeapBlock && allocator->Contains(ptr))
    {
        void* p = allocator->Reallocate(ptr, size, align);
        if (p == nullptr && reportFailure)
            OutOfMemoryError(size, align, label, line, file);
        return p;
    }

    // The block belongs to another allocator (or to the system heap): move it.
    void* p = Allocate(size, align, label, options, file, line);
    if (p == nullptr)
        return nullptr;
    BaseAllocator* owner = GetAllocatorContainingPtr(ptr);
    // A block that no allocator holds comes from the system allocator, which knows its size.
    const size_t oldSize = owner ? owner->GetPtrSize(ptr) : malloc_usable_size(ptr);
    memcpy(p, ptr, oldSize < size ? oldSize : size);
    if (owner)
        owner->Deallocate(ptr);
    else
        SystemHeapFree(ptr);
    return p;
}

void MemoryManager::Deallocate(void* ptr, MemLabelIdentifier label)
{
    if (ptr == nullptr)
        return;
    if (RoutesSmallFree(label) && m_BucketAllocator->ContainsInline(ptr))
    {
        m_BucketAllocator->DeallocateSmall(ptr);
        return;
    }

    if (m_IsActive && !(kSystemHeap && IsBuiltInLabel(label)))
    {
        if (label == kMemTempAlloc)
        {
            // A thread without a stack of its own hands back only overflow
            // blocks; a block of some thread's stack is left to it.
            if (!m_FrameTempAllocator->TryDeallocate(ptr) && !StackAllocator::IsBlockOfAnyStack(ptr))
                m_AllocatorMap[kMemTempJobAlloc]->Deallocate(ptr);
            return;
        }
        if (label == kMemTempLabels || label == kMemTempJobAlloc || label == kMemTempOverflow)
        {
            m_AllocatorMap[label]->Deallocate(ptr);
            return;
        }
        BaseAllocator* allocator = GetAllocator(label);
        if (allocator)
        {
            AllocatorCall call;
            if (allocator->TryDeallocate(ptr))
                return;
        }
    }
    Deallocate(ptr);
}

void MemoryManager::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    if (BaseAllocator* owner = GetAllocatorContainingPtr(ptr))
    {
        AllocatorCall call;
        owner->Deallocate(ptr);
    }
    else if (m_IsActive)
        SystemHeapFree(ptr);
}

BaseAllocator* MemoryManager::GetAllocatorContainingPtr(const void* ptr)
{
    for (int i = 0; i < m_NumAllocators; ++i)
    {
        BaseAllocator* allocator = m_Allocators[i];
        if (allocator && allocator->IsAssigned() && allocator->Contains(ptr))
            return allocator;
    }
    if (m_InitialFallbackAllocator->Contains(ptr))
        return m_InitialFallbackAllocator;
    if (!t_InsideAllocatorCall)
    {
        Mutex::AutoLock lock(m_Mutex);
        AllocatorCall call;
        for (int i = 0; i < kMaxCustomAllocators; ++i)
        {
            const uintptr_t word = m_CustomAllocators[i];
            if (word > (uintptr_t)kMaxCustomAllocators && ((BaseAllocator*)word)->Contains(ptr))
                return (BaseAllocator*)word;
        }
    }
    if (m_FrameTempAllocator && m_FrameTempAllocator->Contains(ptr))
        return m_FrameTempAllocator;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Custom allocators and the allocator list

MemLabelIdentifier MemoryManager::AddCustomAllocator(BaseAllocator* allocator)
{
    if ((uintptr_t)allocator <= (uintptr_t)kMaxCustomAllocators)
    {
        DebugStringToFile("Cannot register a null custom allocator", 0, "", 0, 17);
        return kInvalidCustomLabel;
    }
    Mutex::AutoLock lock(m_Mutex);
    const uint64_t slot = m_NextFreeCustomAllocatorIndex;
    if (slot >= (uint64_t)kMaxCustomAllocators)
    {
        DebugStringToFile("Cannot register a custom allocator: all 512 custom allocator slots are in use", 0, "", 0, 17);
        return kInvalidCustomLabel;
    }
    m_NextFreeCustomAllocatorIndex = m_CustomAllocators[slot];
    m_CustomAllocators[slot] = (uintptr_t)allocator;
    return kMemFirstCustomLabel + (MemLabelIdentifier)slot;
}

void MemoryManager::RemoveCustomAllocator(MemLabelIdentifier label)
{
    Mutex::AutoLock lock(m_Mutex);
    if (GetCustomAllocatorNoLock(label) == nullptr)
    {
        // Removing a free slot again would corrupt the free chain.
        ReportMissingCustomAllocator(label);
        return;
    }
    const int slot = label - kMemFirstCustomLabel;
    m_CustomAllocators[slot] = (uintptr_t)m_NextFreeCustomAllocatorIndex;
    m_NextFreeCustomAllocatorIndex = (uint64_t)slot;
}

uintptr_t MemoryManager::GetCustomAllocator(MemLabelIdentifier label)
{
    Mutex::AutoLock lock(m_Mutex);
    const int slot = label - kMemFirstCustomLabel;
    if (slot < 0 || slot >= kMaxCustomAllocators)
        return 0;
    return m_CustomAllocators[slot];
}

BaseAllocator* MemoryManager::GetAllocatorAtIndex(int index)
{
    return index >= 0 && index < m_NumAllocators ? m_Allocators[index] : nullptr;
}

int MemoryManager::GetAllocatorIndex(BaseAllocator* allocator)
{
    for (int i = 0; i < m_NumAllocators; ++i)
        if (m_Allocators[i] == allocator)
            return i;
    return m_NumAllocators;
}

const char* MemoryManager::GetAllocatorName(int index)
{
    return index >= 0 && index < m_NumAllocators ? m_Allocators[index]->GetName() : "Custom";
}

const char* MemoryManager::GetMemcatName(MemLabelIdentifier label)
{
    return GetMemLabelName(label);
}

// ---------------------------------------------------------------------------
// Maintenance and statistics

void MemoryManager::SetTempAllocatorSize(size_t size)
{
    if (m_FrameTempAllocator == nullptr)
        return;
    if (StackAllocator* stack = m_FrameTempAllocator->GetCurrentAllocator())
        stack->SetBlockSize(size);
}

void MemoryManager::FrameMaintenance(bool cleanup)
{
    if (m_FrameTempAllocator)
        m_FrameTempAllocator->FrameMaintenance(cleanup);
    // Of the listed allocators only the dual ones maintain anything at the
    // frame's end, and only their delayed-deletion queues (made when another
    // thread first frees a block of a main heap): while none exists, the
    // frame's maintenance has nothing to release.
    if (!cleanup && !DelayedPointerDeletionManager::AnyExists())
        return;
    for (int i = 0; i < m_NumAllocators; ++i)
        m_Allocators[i]->FrameMaintenance(cleanup);
}

void MemoryManager::ReleaseQueuedFrees()
{
    for (int i = 0; i < m_NumAllocators; ++i)
        m_Allocators[i]->ReleaseQueuedFrees();
}

void MemoryManager::ThreadTempAllocFrameMaintenance()
{
    if (m_FrameTempAllocator)
        m_FrameTempAllocator->FrameMaintenance(false);
}

size_t MemoryManager::GetTotalAllocatedMemory()
{
    size_t total = SystemHeapBytes();
    if (m_FrameTempAllocator)
        total += m_FrameTempAllocator->GetAllocatedMemorySize();
    if (m_BucketAllocator)
        total += m_BucketAllocator->GetAllocatedMemorySize();
    for (int i = 0; i < m_NumAllocators; ++i)
        total += m_Allocators[i]->GetAllocatedMemorySize();
    Mutex::AutoLock lock(m_Mutex);
    for (int i = 0; i < kMaxCustomAllocators; ++i)
        if (m_CustomAllocators[i] > (uintptr_t)kMaxCustomAllocators)
            total += ((BaseAllocator*)m_CustomAllocators[i])->GetAllocatedMemorySize();
    return total;
}

size_t MemoryManager::GetTotalReservedMemory()
{
    size_t total = SystemHeapBytes();
    if (m_FrameTempAllocator)
        total += m_FrameTempAllocator->GetReservedMemorySize();
    if (m_BucketAllocator)
        total += m_BucketAllocator->GetReservedMemorySize();
    for (int i = 0; i < m_NumAllocators; ++i)
        total += m_Allocators[i]->GetReservedMemorySize();
    Mutex::AutoLock lock(m_Mutex);
    for (int i = 0; i < kMaxCustomAllocators; ++i)
        if (m_CustomAllocators[i] > (uintptr_t)kMaxCustomAllocators)
            total += ((BaseAllocator*)m_CustomAllocators[i])->GetReservedMemorySize();
    return total;
}

size_t MemoryManager::GetTotalUnusedReservedMemory()
{
    const size_t reserved = GetTotalReservedMemory();
    return reserved - GetTotalAllocatedMemory();
}

size_t MemoryManager::GetTotalProfilerMemory()
{
    BaseAllocator* allocator = GetAllocator(kMemProfiler);
    return allocator ? allocator->GetAllocatedMemorySize() : 0;
}

void MemoryManager::StartLoggingAllocations(size_t threshold)
{
    m_LogAllocations = true;
    m_LogAllocationsThreshold = threshold;
}

void MemoryManager::StopLoggingAllocations()
{
    m_LogAllocations = false;
}

// ---------------------------------------------------------------------------
// The system allocator

void* MemoryManager::LowLevelAllocate(size_t size)
{
    if (ConsumeForcedFailure())
        return nullptr;
    return malloc(size);
}

void* MemoryManager::LowLevelCAllocate(size_t count, size_t size)
{
    if (size != 0 && count > SIZE_MAX / size)
    {
        DebugStringToFile("Size overflow in allocator.", 0, "", 792, 17);
        return nullptr;
    }
    if (ConsumeForcedFailure())
        return nullptr;
    return calloc(count, size);
}

void* MemoryManager::LowLevelReallocate(void* p, size_t size, size_t /*oldSize*/)
{
    if (ConsumeForcedFailure())
        return nullptr;
    return realloc(p, size);
}

void MemoryManager::LowLevelFree(void* p, size_t /*size*/)
{
    free(p);
}

void* LowLevelAllocator::Malloc(size_t size)
{
    return MemoryManager::LowLevelAllocate(size);
}

void* LowLevelAllocator::Realloc(void* p, size_t size, size_t oldSize)
{
    return MemoryManager::LowLevelReallocate(p, size, oldSize);
}

void LowLevelAllocator::Free(void* p, size_t size)
{
    MemoryManager::LowLevelFree(p, size);
}

void LowLevelAllocator::FailNextAllocations(int count)
{
    t_ForcedLowLevelFailures = count > 0 ? count : 0;
}

int LowLevelAllocator::GetPendingFailures()
{
    return t_ForcedLowLevelFailures;
}

void* LowLevelCAllocate(size_t count, size_t size)
{
    return MemoryManager::LowLevelCAllocate(count, size);
}

// ---------------------------------------------------------------------------
// Free entries

namespace
{
// GetMemoryManager for the entries below, inlined: the library is
// position-independent, so calls to its ordinary functions are not.
inline MemoryManager& Manager()
{
    if (__builtin_expect(g_MemoryManager == nullptr, 0))
        return GetMemoryManager();
    return *g_MemoryManager;
}
}

// The inline entries (MemoryMacros.h) serve a TempAlloc block on the calling
// thread's stack at the call site; the calls below try a small block from the
// thread's magazine next. Everything else goes to the routed forms, kept out
// of line so that the fast paths need no stack frame.
__attribute__((noinline)) void* MallocInternalRouted(size_t size, size_t align, MemLabelIdentifier label, int options,
                                                     const char* file, int line)
{
    const int alignment = align > (size_t)(1 << 30) ? (1 << 30) : (int)align;
    MemoryManager& manager = Manager();
    // The small-block route of Allocate, without the calls in between.
    if (manager.RoutesSmallAllocation(label, size, alignment))
    {
        if (void* p = manager.GetBucketAllocator()->AllocateSmall(size, 16))
        {
            CountThreadAllocationRequest(label);
            return p;
        }
    }
    // TempAlloc's route of Allocate: the thread's stack takes the request (it
    // sends what it cannot hold to TempJobAlloc itself).
    if (manager.RoutesTempToThreadStack(label, size))
    {
        if (StackAllocator* stack = manager.GetTempAllocator()->GetCurrentAllocator())
        {
            if (void* p = stack->Allocate(size == 0 ? 1 : size, (((alignment < 1 ? 1 : alignment) - 1) | 15) + 1))
            {
                CountThreadAllocationRequest(label);
                return p;
            }
        }
    }
    return manager.Allocate(size, alignment, label, options, file, line);
}

// TempJobAlloc's route of Allocate, in the thread's region of the label's
// allocator; everything else goes the routed way.
__attribute__((noinline)) void* MallocInternalOtherCall(size_t size, size_t align, MemLabelIdentifier label, int options,
                                                        const char* file, int line)
{
    void* p = nullptr;
    if (MemoryManager* manager = g_MemoryManager; manager != nullptr && manager->RoutesTempJobToThreadRegion(label))
    {
        auto* allocator = static_cast<ThreadsafeLinearAllocator*>(manager->GetBuiltInAllocator(kMemTempJobAlloc));
        // The manager's alignment of 16 (every request of 16 or less) as a
        // constant: the header's place and the need are a mask and an add.
        if (__builtin_expect(align <= 16, 1))
            p = allocator->AllocateFromThreadRegion(size == 0 ? 1 : size, 16);
        else if (align <= (size_t)(1 << 30))
            p = allocator->AllocateFromThreadRegion(size == 0 ? 1 : size, (size_t)MemoryManager::RoundUpAlignment((int)align));
    }
    if (__builtin_expect(p == nullptr, 0))
        return MallocInternalRouted(size, align, label, options, file, line);
    CountThreadAllocationRequest(label);
    return p;
}

void* MallocInternalCall(size_t size, size_t align, MemLabelIdentifier label, int options, const char* file, int line)
{
    // A small block from the thread's magazine needs no stack frame: every other
    // request leaves by a jump, TempJobAlloc's before anything is read.
    MemoryManager* manager = g_MemoryManager;
    if (label != kMemTempJobAlloc && manager != nullptr && align <= 16 && manager->RoutesSmallAllocation(label, size, 16))
    {
        // (A thread's cache is only ever attached to an allocator with thread caches on.)
        BucketAllocator* buckets = manager->GetBucketAllocator();
        if (void* p = buckets->AllocateFromThreadCache(buckets->GetBucketIndex(size)))
        {
            CountThreadAllocationRequest(label);
            return p;
        }
        return MallocInternalRouted(size, align, label, options, file, line);
    }
    return MallocInternalOtherCall(size, align, label, options, file, line);
}

void* calloc_internal(size_t count, size_t size, int align, MemLabelIdentifier label, int options, const char* file, int line)
{
    if (size != 0 && count > SIZE_MAX / size)
    {
        DebugStringToFile("Overflow in memory allocator", 0, "", 1020, 17);
        return nullptr;
    }
    void* p = GetMemoryManager().Allocate(count * size, align, label, options, file, line);
    if (p)
        memset(p, 0, count * size);
    return p;
}

void* realloc_internal(void* ptr, size_t size, int align, MemLabelIdentifier label, int options, const char* file, int line)
{
    return GetMemoryManager().Reallocate(ptr, size, align, label, options, file, line);
}

__attribute__((noinline)) void FreeAllocInternalRouted(void* ptr, MemLabelIdentifier label)
{
    MemoryManager& manager = Manager();
    // The small-block route of Deallocate, without the calls in between.
    if (ptr != nullptr && manager.RoutesSmallFree(label) && manager.GetBucketAllocator()->ContainsInline(ptr))
    {
        manager.GetBucketAllocator()->DeallocateSmall(ptr);
        return;
    }
    // TempAlloc's route of Deallocate: the thread's stack takes back any block.
    if (ptr != nullptr && manager.RoutesTempToThreadStack(label, 0))
    {
        if (StackAllocator* stack = manager.GetTempAllocator()->GetCurrentAllocator())
        {
            stack->TryDeallocate(ptr);
            return;
        }
    }
    manager.Deallocate(ptr, label);
}

void MemoryManager::SetLeaveBlocksToProcessExit(bool leave)
{
    m_LeaveBlocksToProcessExit.store(leave && !kSystemHeap, std::memory_order_relaxed);
}

// The frees of FreeAllocInternalCall other than small blocks of a label that
// the bucket allocator takes back.
__attribute__((noinline)) void FreeAllocInternalOtherCall(void* ptr, MemLabelIdentifier label)
{
    // A TempAlloc block that the inline path could not pop goes the routed way.
    if (MemoryManager* manager = g_MemoryManager; label != kMemTempAlloc && manager != nullptr && ptr != nullptr)
    {
        if (manager->LeavesBlockToProcessExit(label))
            return;
        if (manager->RoutesTempJobToThreadRegion(label) &&
            static_cast<ThreadsafeLinearAllocator*>(manager->GetBuiltInAllocator(kMemTempJobAlloc))
                ->DeallocateToThreadRegion(ptr))
        {
            return;
        }
    }
    FreeAllocInternalRouted(ptr, label);
}

void FreeAllocInternalCall(void* ptr, MemLabelIdentifier label)
{
    // A small block going back to the thread's magazine needs no stack frame:
    // every other free leaves by a jump, TempJobAlloc's before anything is
    // read. (Labels with the small-block free route are never temporary ones.)
    MemoryManager* manager = g_MemoryManager;
    if (label != kMemTempJobAlloc && manager != nullptr && manager->RoutesSmallFree(label))
    {
        if (manager->LeavesBlocksToProcessExit())
            return;
        BucketAllocator* buckets = manager->GetBucketAllocator();
        if (buckets->ContainsInline(ptr) && buckets->DeallocateToThreadCache(ptr))
            return;
        return FreeAllocInternalRouted(ptr, label);
    }
    FreeAllocInternalOtherCall(ptr, label);
}

void free_internal(void* ptr)
{
    GetMemoryManager().Deallocate(ptr);
}

void* operator new(size_t size, MemLabelIdentifier label, int align, const char* file, int line) noexcept
{
    return malloc_internal(size, align, label, 0, file, line);
}

void* operator new(size_t size, MemLabelIdentifier label, int align, const char* /*areaName*/, const char* /*objectName*/,
                   const char* file, int line) noexcept
{
    return malloc_internal(size, align, label, 0, file, line);
}

void operator delete(void* p, MemLabelIdentifier label, int /*align*/, const char* /*file*/, int /*line*/)
{
    free_alloc_internal(p, label);
}

void operator delete(void* p, MemLabelIdentifier label, int /*align*/, const char* /*areaName*/, const char* /*objectName*/,
                     const char* /*file*/, int /*line*/)
{
    free_alloc_internal(p, label);
}

bool ValidateAllocatorIntegrity(MemLabelIdentifier label)
{
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(label);
    return allocator ? allocator->CheckIntegrity() : false;
}

// ---------------------------------------------------------------------------
// Reports

template<>
OrvelStr FormatString<OrvelStr>(const char* format, ...)
{
    char buffer[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    VFormatBuffer(buffer, kFormatBufferSize, format, args);
    va_end(args);
    return OrvelStr(buffer);
}

void PrintShortMemoryStats(OrvelStr& out, MemLabelIdentifier /*label*/)
{
    MemoryManager& manager = GetMemoryManager();
    out.append("Memory overview\n\n");
    for (int i = 0; i < manager.GetAllocatorCount(); ++i)
    {
        BaseAllocator* allocator = manager.GetAllocatorAtIndex(i);
        if (allocator == nullptr)
            continue;
        AppendFormat(out, "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", allocator->GetName(),
                     allocator->GetAllocatedMemorySize(), allocator->GetPeakAllocatedMemorySize(),
                     allocator->GetReservedMemorySize());
    }
}

void OutOfMemoryError(size_t size, int align, MemLabelIdentifier label, int line, const char* file)
{
    GetMemoryManager();
    if (t_ReportingOutOfMemory)
        return; // the report's own allocation failed: it is already being reported
    t_ReportingOutOfMemory = true;

    if (file == nullptr)
        file = "";
    const char* labelName = MemoryManager::GetMemcatName(label);

    // The report's text needs one allocation; make sure it can be had before the
    // string asks for it (a string cannot survive a null buffer).
    void* probe = malloc_internal(kOutOfMemoryReportReserve + 1, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory,
                                  __FILE__, __LINE__);
    if (probe == nullptr)
    {
        char text[1024];
        snprintf(text, sizeof(text),
                 "Could not allocate memory: System out of memory!\n"
                 "Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n"
                 "Allocation happend at: Line:%d in %s\n",
                 size, align, labelName, line, file);
        printf_console("%s", text);
        DebugStringToFile(text, 0, "", 982, 0x8011, 0, 0, nullptr);
        t_ReportingOutOfMemory = false;
        return;
    }
    free_alloc_internal(probe, kMemTempAlloc);

    {
        OrvelStr text;
        text.reserve(kOutOfMemoryReportReserve);
        AppendFormat(text, "Could not allocate memory: System out of memory!\n");
        AppendFormat(text, "Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n", size, align, labelName);
        AppendFormat(text, "Allocation happend at: Line:%d in %s\n", line, file);
        PrintShortMemoryStats(text, label);
        printf_console("%s", text.c_str());
        DebugStringToFile(text.c_str(), 0, "", 982, 0x8011, 0, 0, nullptr);
    }
    t_ReportingOutOfMemory = false;
}
