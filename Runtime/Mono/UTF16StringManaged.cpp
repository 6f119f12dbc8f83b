#include "Runtime/Core/Strings/UTF16String.h"

// The parts of UTF16String that meet managed strings: they read the managed
// string layout in place and create managed strings, so they live with the
// scripting runtime rather than with the core's strings.

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/MonoTypes/MonoString.h"

#include <cstring>

UTF16String::UTF16String(MonoString* managed)
    : text(nullptr), length(0), owns(false)
{
    BorrowString(managed);
}

void UTF16String::BorrowString(MonoString* managed)
{
    FreeOwnBuffer();
    if (managed == nullptr || GetMonoStringLength(managed) <= 0)
        return;
    text = const_cast<uint16_t*>(GetMonoStringCharacters(managed));
    length = GetMonoStringLength(managed);
    owns = false;
}

MonoString* UTF16String::GetScriptingString() const
{
    if (text == nullptr || length <= 0)
        return nullptr;
    // The managed side wants a terminated text.
    uint16_t* terminated = static_cast<uint16_t*>(
        malloc_internal((static_cast<size_t>(length) + 1) * 2, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
    if (terminated == nullptr)
        return nullptr;
    std::memcpy(terminated, text, static_cast<size_t>(length) * 2);
    terminated[length] = 0;
    MonoString* managed = MonoStringNewUTF16(terminated);
    free_alloc_internal(terminated, kMemTempAlloc);
    return managed;
}
