#pragma once

// Two-level segregated fit heap: constant-time allocation and free inside one
// caller-owned memory block. Not thread-safe; callers serialise access.
//
// Parameters: 8-byte alignment, 32 second-level classes per first level,
// 25 first levels (block sizes up to 2^32), smallest block 24 bytes.

#include <cstddef>

typedef void* tlsf_t;
typedef void (*tlsf_walker)(void* ptr, size_t size, int used, void* user);

/// Lays a heap over bytes of memory; null (with a console message) when the pool would be
/// too small or 2^32 bytes or larger.
tlsf_t tlsf_create(void* memory, size_t bytes);
/// Does nothing: the memory belongs to the caller.
void tlsf_destroy(tlsf_t tlsf);

/// A block of at least size bytes, 8-aligned; null for 0, for 2^32 and above, or when no block is free.
void* tlsf_malloc(tlsf_t tlsf, size_t size);
/// A block of at least size bytes aligned to align (a power of two).
void* tlsf_memalign(tlsf_t tlsf, size_t align, size_t size);
/// Resizes in place when possible, else moves; size 0 frees; null (block untouched) on failure.
void* tlsf_realloc(tlsf_t tlsf, void* ptr, size_t size);
/// As tlsf_realloc, keeping the block aligned to align (moving it when it is not).
void* tlsf_realloc_align(tlsf_t tlsf, void* ptr, size_t align, size_t size);
void tlsf_free(tlsf_t tlsf, void* ptr);

/// The usable size of a block (0 for null).
size_t tlsf_block_size(void* ptr);
/// Control structure plus the two block overheads of the pool (6,552 bytes).
size_t tlsf_overhead();
/// Bytes of the smallest memory block tlsf_create accepts.
size_t tlsf_min_create_size();

/// 0 when the heap is consistent, otherwise minus the number of failed checks.
int tlsf_check_heap(tlsf_t tlsf);
/// Calls walker for each physical block; a null walker prints each block's pointer,
/// state, size and header address.
void tlsf_walk_heap(tlsf_t tlsf, tlsf_walker walker, void* user);
