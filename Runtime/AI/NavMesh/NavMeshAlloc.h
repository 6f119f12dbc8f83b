#pragma once

// The five replaceable allocation hooks through which every navigation mesh,
// query and crowd allocation goes. All five are empty at start; the
// navigation manager points them at the engine's allocator before anything
// navigation-related exists and clears them after everything is gone.

typedef void* (dtAllocFunc)(int size);
typedef void (dtFreeFunc)(void* ptr);
typedef void* (dtReallocFunc)(void* ptr, int size);

/// Stores the five hooks (any may be null).
void dtAllocSetCustom(dtAllocFunc* allocFunc, dtFreeFunc* freeFunc, dtAllocFunc* allocTempFunc,
                      dtFreeFunc* freeTempFunc, dtReallocFunc* reallocFunc);

/// A permanent block, or null when the hook is unset or fails.
void* dtAlloc(int size);
/// Frees a permanent block; does nothing while the hook is unset.
void dtFree(void* ptr);
/// A short-lived scratch block, or null when the hook is unset or fails.
void* dtAllocTemp(int size);
/// Frees a scratch block; does nothing while the hook is unset.
void dtFreeTemp(void* ptr);
/// Resizes a permanent block, or null when the hook is unset or fails.
void* dtRealloc(void* ptr, int size);

/// Points the hooks at the engine's allocator: permanent blocks on the "AI"
/// label, scratch blocks on "TempAlloc", both 16-byte aligned.
void SetNavMeshEngineAllocationHooks();
/// Sets all five hooks back to null.
void ClearNavMeshAllocationHooks();
