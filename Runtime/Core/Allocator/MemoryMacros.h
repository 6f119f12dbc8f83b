#pragma once

// The allocation entries of the engine. Every allocation names a memory label;
// the memory manager routes it to the allocator that serves that label.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Allocator/MemoryLabels.h"
#include "Runtime/Core/Allocator/StackAllocator.h"

/// Bits of the options argument of the allocation entries.
enum AllocateOptions
{
    kAllocateOptionNone = 0,
    /// The allocation may return null without the out-of-memory report.
    kAllocateOptionReturnNullIfOutOfMemory = 1
};

/// The allocation and free entries past their inline TempAlloc paths (below).
void* MallocInternalCall(size_t size, size_t align, MemLabelIdentifier label, int options, const char* file, int line);
void FreeAllocInternalCall(void* ptr, MemLabelIdentifier label);

/// The thread's requests served at the call site (below); GetThreadAllocationRequestCount adds the rest.
extern __thread uint64_t g_ThreadAllocationRequests __attribute__((tls_model("initial-exec")));

/// Allocates size bytes aligned to align (rounded up to a multiple of 16) under label.
/// file and line are only reported when the allocation fails.
///
/// A TempAlloc request that fits the calling thread's stack is served here, at
/// the call site: a pointer bump and a header write. Everything else is a call.
inline void* malloc_internal(size_t size, size_t align, MemLabelIdentifier label, int options, const char* file, int line)
{
    if (label == kMemTempAlloc && align <= 16)
    {
        if (StackAllocator* stack = g_ThreadTempStack)
        {
            if (void* p = stack->AllocateInBlock16(size == 0 ? 1 : size))
            {
                ++g_ThreadAllocationRequests;
                return p;
            }
        }
    }
    return MallocInternalCall(size, align, label, options, file, line);
}
/// Allocates count * size bytes and zeroes them.
void* calloc_internal(size_t count, size_t size, int align, MemLabelIdentifier label, int options, const char* file, int line);
/// Resizes ptr under label: null ptr allocates, size 0 frees and returns null.
void* realloc_internal(void* ptr, size_t size, int align, MemLabelIdentifier label, int options, const char* file, int line);
/// Frees ptr, which was allocated under label. A block of the calling thread's
/// temporary stack is released here, at the call site.
inline void free_alloc_internal(void* ptr, MemLabelIdentifier label)
{
    if (label == kMemTempAlloc)
    {
        if (StackAllocator* stack = g_ThreadTempStack; stack != nullptr && stack->TryDeallocateInBlock(ptr))
            return;
    }
    FreeAllocInternalCall(ptr, label);
}
/// Frees ptr without knowing its label: its owner is searched for.
void free_internal(void* ptr);

/// Labelled placement forms: `new (label, align, file, line) T(...)`. They never throw:
/// a null result skips the constructor and the expression gives null.
void* operator new(size_t size, MemLabelIdentifier label, int align, const char* file, int line) noexcept;
/// As above; the area and object names are ignored.
void* operator new(size_t size, MemLabelIdentifier label, int align, const char* areaName, const char* objectName,
                   const char* file, int line) noexcept;
void operator delete(void* p, MemLabelIdentifier label, int align, const char* file, int line);
void operator delete(void* p, MemLabelIdentifier label, int align, const char* areaName, const char* objectName,
                     const char* file, int line);

/// Destroys an object made with the labelled new and frees its memory under label.
template<class T>
inline void delete_internal(T* p, MemLabelIdentifier label)
{
    if (p == nullptr)
        return;
    p->~T();
    free_alloc_internal((void*)p, label);
}

// Convenience forms that pass the calling file and line.
#define ORVEL_MALLOC(label, size) malloc_internal((size), 16, (label), 0, __FILE__, __LINE__)
#define ORVEL_MALLOC_ALIGNED(label, size, align) malloc_internal((size), (align), (label), 0, __FILE__, __LINE__)
#define ORVEL_MALLOC_NULL(label, size) \
    malloc_internal((size), 16, (label), kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__)
#define ORVEL_CALLOC(label, count, size) calloc_internal((count), (size), 16, (label), 0, __FILE__, __LINE__)
#define ORVEL_REALLOC_ALIGNED(label, p, size, align) \
    realloc_internal((p), (size), (align), (label), 0, __FILE__, __LINE__)
#define ORVEL_FREE(label, p) free_alloc_internal((p), (label))
#define ORVEL_NEW(type, label) new ((label), 16, __FILE__, __LINE__) type
#define ORVEL_NEW_ALIGNED(type, label, align) new ((label), (align), __FILE__, __LINE__) type
#define ORVEL_DELETE(p, label) delete_internal((p), (label))
