// Global operator new/delete replacements route to the memory manager under
// the NewDelete label. None of them throws: a failed allocation is reported by
// the memory manager and returns null.

#include <cstddef>
#include <new>

#include "Runtime/Core/Allocator/MemoryLabels.h"
#include "Runtime/Core/Allocator/MemoryManager.h"

namespace
{
const int kNewDeleteAlignment = 16;

inline void* NewBlock(size_t size, size_t align, const char* what)
{
    const int alignment = align > kNewDeleteAlignment ? (int)align : kNewDeleteAlignment;
    return GetMemoryManager().Allocate(size, alignment, kMemNewDelete, 0, what, 0);
}

inline void DeleteBlock(void* p)
{
    GetMemoryManager().Deallocate(p, kMemNewDelete);
}
}

void* operator new(size_t size)
{
    return NewBlock(size == 0 ? 4 : size, kNewDeleteAlignment, "Overloaded New");
}

void* operator new[](size_t size)
{
    return NewBlock(size == 0 ? 4 : size, kNewDeleteAlignment, "Overloaded New[]");
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return NewBlock(size, kNewDeleteAlignment, "Overloaded New");
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return NewBlock(size, kNewDeleteAlignment, "Overloaded New[]");
}

void* operator new(size_t size, std::align_val_t align)
{
    return NewBlock(size == 0 ? 4 : size, (size_t)align, "Overloaded New");
}

void* operator new[](size_t size, std::align_val_t align)
{
    return NewBlock(size == 0 ? 4 : size, (size_t)align, "Overloaded New[]");
}

void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return NewBlock(size, (size_t)align, "Overloaded New");
}

void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return NewBlock(size, (size_t)align, "Overloaded New[]");
}

void operator delete(void* p) noexcept { DeleteBlock(p); }
void operator delete[](void* p) noexcept { DeleteBlock(p); }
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
