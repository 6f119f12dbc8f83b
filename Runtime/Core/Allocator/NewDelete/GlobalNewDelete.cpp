// Global operator new/delete replacements route to the memory manager under
// the NewDelete label. A failed allocation is reported by the memory manager;
// the throwing forms then throw std::bad_alloc (the standard library's
// containers never check for null), the nothrow forms return null.

#include <cstddef>
#include <new>

#include "Runtime/Core/Allocator/MemoryLabels.h"
#include "Runtime/Core/Allocator/MemoryManager.h"

namespace
{
// Minimum for every request; the forms without an alignment argument pass it as it is.
const int kNewDeleteAlignment = 16;

inline void* NewBlock(size_t size, size_t align, const char* what)
{
    // Small alignments are raised to 16 and larger ones kept: 8 becomes 16, 64 stays 64.
    const int alignment = align > kNewDeleteAlignment ? (int)align : kNewDeleteAlignment;
    return GetMemoryManager().Allocate(size, alignment, kMemNewDelete, 0, what, 0);
}

inline void* NewBlockOrThrow(size_t size, size_t align, const char* what)
{
    // A zero-byte request is made as 4 bytes, since the throwing forms must return a non-null
    // pointer even for size 0.
    void* p = NewBlock(size == 0 ? 4 : size, align, what);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

inline void DeleteBlock(void* p)
{
    // The label must match the one in NewBlock, as blocks are allocated and released under the
    // same label.
    GetMemoryManager().Deallocate(p, kMemNewDelete);
}
}

void* operator new(size_t size)
{
    return NewBlockOrThrow(size, kNewDeleteAlignment, "Overloaded New");
}

void* operator new[](size_t size)
{
    return NewBlockOrThrow(size, kNewDeleteAlignment, "Overloaded New[]");
}

// This form is noexcept, so it calls NewBlock directly and hands a null on to the caller instead
// of throwing.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return NewBlock(size, kNewDeleteAlignment, "Overloaded New");
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return NewBlock(size, kNewDeleteAlignment, "Overloaded New[]");
}

// The compiler picks the align_val_t forms for types aligned more strictly than plain new
// guarantees.
void* operator new(size_t size, std::align_val_t align)
{
    return NewBlockOrThrow(size, (size_t)align, "Overloaded New");
}

void* operator new[](size_t size, std::align_val_t align)
{
    return NewBlockOrThrow(size, (size_t)align, "Overloaded New[]");
}

void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return NewBlock(size, (size_t)align, "Overloaded New");
}

void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return NewBlock(size, (size_t)align, "Overloaded New[]");
}

// Size, alignment and nothrow arguments are ignored in the forms below: pointer and label are all
// that Deallocate gets, so every form of new can share one release path.
void operator delete(void* p) noexcept { DeleteBlock(p); }
void operator delete[](void* p) noexcept { DeleteBlock(p); }
// The nothrow forms of delete run when a constructor throws inside a nothrow new expression.
void operator delete(void* p, const std::nothrow_t&) noexcept { DeleteBlock(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { DeleteBlock(p); }
void operator delete(void* p, size_t) noexcept { DeleteBlock(p); }
void operator delete[](void* p, size_t) noexcept { DeleteBlock(p); }
void operator delete(void* p, std::align_val_t) noexcept { DeleteBlock(p); }
void operator delete[](void* p, std::align_val_t) noexcept { DeleteBlock(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { DeleteBlock(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { DeleteBlock(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { DeleteBlock(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { DeleteBlock(p); }
