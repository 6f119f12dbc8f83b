#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iosfwd>

#include "Runtime/Core/Allocator/MemoryLabels.h"
#include "Runtime/Core/Threads/Mutex.h"

class BaseAllocator;
class BucketAllocator;
class StackAllocator;
template<class T> class TLSAllocator;
template<class T, MemLabelIdentifier label, int align> class stl_allocator;

/// The engine string: its text lives on the calling thread's temporary stack.
typedef std::basic_string<char, std::char_traits<char>, stl_allocator<char, kMemTempAlloc, 16> > OrvelStr;

/// The one memory manager of the process. It routes every labelled request to
/// the allocator that serves the label. It is built on first use inside a static
/// block and never destroyed; until StaticInitialize has created the allocators
/// every request is served by the fallback heap.
class MemoryManager
{
public:
    enum
    {
        kMaxAllocators = 16,
        kMaxCustomAllocators = 512,
        /// Returned by AddCustomAllocator when every slot is taken.
        kInvalidCustomLabel = -1
    };

    MemoryManager();
    ~MemoryManager();

    /// Builds the manager when needed, then gives the main thread its allocators and temporary stack.
    static void StaticInitialize();
    /// Does nothing: the manager lives as long as the process.
    static void StaticDestroy();

    /// Gives the calling thread its temporary stack (0: 512 KiB on the main thread's first call, else 64 KiB).
    void ThreadInitialize(size_t stackSize = 0);
    /// Releases the calling thread's temporary stack; on the main thread it also tears the allocators down.
    void ThreadCleanup();
    void InitializeMainThreadAllocators();

    void* Allocate(size_t size, int align, MemLabelIdentifier label, int options, const char* file, int line);
    void* Reallocate(void* ptr, size_t size, int align, MemLabelIdentifier label, int options, const char* file, int line);
    void Deallocate(void* ptr, MemLabelIdentifier label);
    /// Frees ptr without a label: the owner is searched for.
    void Deallocate(void* ptr);

    /// The allocator that serves label; null for a custom label whose slot holds none.
    BaseAllocator* GetAllocator(MemLabelIdentifier label);
    /// The first allocator that holds ptr, or null.
    BaseAllocator* GetAllocatorContainingPtr(const void* ptr);

    /// Registers a custom allocator; returns its label (121 + slot), or kInvalidCustomLabel when the table is full.
    MemLabelIdentifier AddCustomAllocator(BaseAllocator* allocator);
    /// Frees the slot of label; the allocator is not destroyed.
    void RemoveCustomAllocator(MemLabelIdentifier label);
    /// The slot's raw word: the allocator, or the next free slot's index while the slot is free.
    uintptr_t GetCustomAllocator(MemLabelIdentifier label);

    int GetAllocatorCount() const { return m_NumAllocators; }
    BaseAllocator* GetAllocatorAtIndex(int index);
    /// The index of allocator in the list, or the count when absent.
    int GetAllocatorIndex(BaseAllocator* allocator);
    /// The name of the list entry; "Custom" for an index at or beyond the count.
    const char* GetAllocatorName(int index);
    static const char* GetMemcatName(MemLabelIdentifier label);
    /// The alignment a request is served with: a multiple of 16, at least 16 (((align - 1) | 15) + 1).
    static int RoundUpAlignment(int align) { return (((align < 1 ? 1 : align) - 1) | 15) + 1; }

    /// Resizes the calling thread's temporary stack.
    void SetTempAllocatorSize(size_t size);
    /// End-of-frame upkeep of the temporary stack and of every allocator of the list.
    void FrameMaintenance(bool cleanup);
    /// On the main thread: releases the blocks other threads freed into its
    /// heaps (BaseAllocator::ReleaseQueuedFrees of every allocator of the list).
    void ReleaseQueuedFrees();
    /// End-of-turn upkeep of the calling thread's temporary stack only.
    void ThreadTempAllocFrameMaintenance();

    /// For a process about to end (the player's confirmed quit): from here on
    /// the heaps keep the blocks freed into them (free_alloc_internal returns
    /// at once), since the end of the process takes all of its memory back at
    /// once and nothing reads a heap afterwards. Giving back the half a million
    /// blocks of a large scene one by one was most of the quit. The temporary
    /// labels still free (their stacks and regions are reused while the
    /// engine shuts down). Builds whose blocks come from the system heap (the
    /// sanitizer builds) free as before, so that a use after free is still
    /// seen. Any thread may free meanwhile; tests turn it off again.
    void SetLeaveBlocksToProcessExit(bool leave);
    bool LeavesBlocksToProcessExit() const { return m_LeaveBlocksToProcessExit.load(std::memory_order_relaxed); }
    /// Whether a free of label is dropped (LeavesBlocksToProcessExit and label not temporary).
    bool LeavesBlockToProcessExit(MemLabelIdentifier label) const
    {
        return LeavesBlocksToProcessExit() && (label < kMemTempLabels || label > kMemTempOverflow);
    }

    size_t GetTotalAllocatedMemory();
    size_t GetTotalReservedMemory();
    size_t GetTotalUnusedReservedMemory();
    size_t GetTotalProfilerMemory();
    /// The manager keeps no per-label statistics: these return 0.
    size_t GetAllocatedMemory(MemLabelIdentifier) { return 0; }
    int GetAllocCount(MemLabelIdentifier) { return 0; }
    size_t GetLargestAlloc(MemLabelIdentifier) { return 0; }

    /// The number of Allocate and Reallocate requests the calling thread has
    /// made so far: tests read it before and after a path that must not allocate.
    static uint64_t GetThreadAllocationRequestCount();

    void StartLoggingAllocations(size_t threshold);
    void StopLoggingAllocations();
    void DisallowAllocationsOnThisThread() {}
    void ReallowAllocationsOnThisThread() {}

    /// The system allocator as the allocators use it for their own large blocks.
    static void* LowLevelAllocate(size_t size);
    /// Zeroed memory for count * size bytes; null (and an error) when the product overflows.
    static void* LowLevelCAllocate(size_t count, size_t size);
    static void* LowLevelReallocate(void* p, size_t size, size_t oldSize);
    static void LowLevelFree(void* p, size_t size);

    bool IsActive() const { return m_IsActive; }
    BaseAllocator* GetFallbackAllocator() { return m_InitialFallbackAllocator; }
    TLSAllocator<StackAllocator>* GetTempAllocator() { return m_FrameTempAllocator; }
    BucketAllocator* GetBucketAllocator() { return m_BucketAllocator; }
    /// Whether a request may go straight to the bucket allocator (see m_SmallBlockRoute).
    bool RoutesSmallAllocation(MemLabelIdentifier label, size_t size, int align) const
    {
        return (unsigned)label < (unsigned)kMemLabelCount && (m_SmallBlockRoute[label] & kSmallBlockAllocate) != 0 &&
               size <= m_SmallBlockMaxSize && align <= 16;
    }
    /// Whether a TempAlloc request may go straight to the calling thread's stack.
    bool RoutesTempToThreadStack(MemLabelIdentifier label, size_t size) const
    {
        return label == kMemTempAlloc && (m_SmallBlockRoute[kMemTempAlloc] & kTempThreadStack) != 0 &&
               size <= ((size_t)1 << 30);
    }
    bool RoutesSmallFree(MemLabelIdentifier label) const
    {
        return (unsigned)label < (unsigned)kMemLabelCount && (m_SmallBlockRoute[label] & kSmallBlockFree) != 0;
    }
    /// Whether a TempJobAlloc request may go straight to the calling thread's region of its allocator.
    bool RoutesTempJobToThreadRegion(MemLabelIdentifier label) const
    {
        return label == kMemTempJobAlloc && (m_SmallBlockRoute[kMemTempJobAlloc] & kTempJobThreadRegion) != 0;
    }
    /// The allocator of a built-in label, without the call (GetAllocator).
    BaseAllocator* GetBuiltInAllocator(MemLabelIdentifier label) const { return m_AllocatorMap[label]; }

private:
    BaseAllocator* GetCustomAllocatorNoLock(MemLabelIdentifier label) const;
    void ResetLabelMap(BaseAllocator* allocator);

    int m_NumAllocators;
    bool m_LogAllocations;
    bool m_IsInitialized;
    bool m_IsActive;
    std::atomic<bool> m_LeaveBlocksToProcessExit;
    TLSAllocator<StackAllocator>* m_FrameTempAllocator;
    BucketAllocator* m_BucketAllocator;
    BaseAllocator* m_InitialFallbackAllocator;
    BaseAllocator* m_Allocators[kMaxAllocators];
    BaseAllocator* m_MainAllocators[kMaxAllocators];
    BaseAllocator* m_ThreadAllocators[kMaxAllocators];
    Mutex m_Mutex;
    uintptr_t m_CustomAllocators[kMaxCustomAllocators];
    uint64_t m_NextFreeCustomAllocatorIndex;
    size_t m_LogAllocationsThreshold;
    BaseAllocator* m_AllocatorMap[kMemLabelCount];
    /// Per built-in label: kSmallBlockAllocate when the label's allocator takes
    /// small requests from the bucket allocator first, kSmallBlockFree when a
    /// bucket block freed under the label ends in the bucket allocator. Both
    /// paths then skip the label's allocator. kTempThreadStack (TempAlloc's
    /// entry): temporaries go straight to the calling thread's stack.
    /// kTempJobThreadRegion (TempJobAlloc's entry): requests try the calling
    /// thread's region of the label's allocator first.
    enum { kSmallBlockAllocate = 1, kSmallBlockFree = 2, kTempThreadStack = 4, kTempJobThreadRegion = 8 };
    uint8_t m_SmallBlockRoute[kMemLabelCount];
    size_t m_SmallBlockMaxSize;
};

/// The manager, built in the static block on first use.
MemoryManager& GetMemoryManager();
extern MemoryManager* g_MemoryManager;

/// Takes size bytes (rounded up to 16) from the static block that holds the manager
/// and its start-up allocators; stops the process when the block is exhausted.
void* GetPreallocatedMemory(size_t size);
/// The static block's bump pointer.
extern char* g_MemoryBlockPtr;

/// Does nothing: the manager builds itself on first use.
void InitializeMemory();
/// The CheckIntegrity of the label's allocator.
bool ValidateAllocatorIntegrity(MemLabelIdentifier label);
/// Writes the out-of-memory report for a failed request to the console and the log.
void OutOfMemoryError(size_t size, int align, MemLabelIdentifier label, int line, const char* file);
/// Appends "Memory overview" and one line per allocator of the list to out.
void PrintShortMemoryStats(OrvelStr& out, MemLabelIdentifier label);

/// Formats with printf rules into a 10,240-byte buffer; longer output is cut.
template<class StringType> StringType FormatString(const char* format, ...);
template<> OrvelStr FormatString<OrvelStr>(const char* format, ...);
