#include "Runtime/Core/Strings/UTF16String.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Strings/ConvertUTF.h"

#include <cstring>

namespace
{
// A UTF-8 string never has more UTF-16 units than bytes, so 2 x bytes is enough.
// Returns the buffer (null for an empty text) and the units converted (0 for invalid bytes).
uint16_t* ConvertToNewBuffer(const char* utf8, int32_t& length)
{
    length = 0;
    const size_t bytes = utf8 != nullptr ? std::strlen(utf8) : 0;
    if (bytes == 0)
        return nullptr;
    uint16_t* buffer = static_cast<uint16_t*>(AllocateUTF16Memory(static_cast<int>(bytes * 2)));
    if (buffer == nullptr)
        return nullptr;
    int converted = 0;
    ConvertUTF8toUTF16(utf8, static_cast<int>(bytes), buffer, converted);
    length = converted;
    return buffer;
}
}

void* AllocateUTF16Memory(int bytes)
{
    if (bytes < 0)
        return nullptr;
    return malloc_internal(static_cast<size_t>(bytes), 16, kMemUTF16String, 0, __FILE__, __LINE__);
}

void UTF16String_TakeOverPreAllocatedUTF16Bytes(UTF16String* string, uint16_t* buffer, int length)
{
    string->TakeOverPreAllocatedUTF16Bytes(buffer, length);
}

UTF16String::UTF16String(const char* utf8)
    : text(nullptr), length(0), owns(false)
{
    ConvertFrom(utf8);
}

UTF16String::UTF16String(const UTF16String& other)
    : text(nullptr), length(0), owns(false)
{
    CopyString(other);
}

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    if (this != &other)
        CopyString(other);
    return *this;
}

UTF16String::~UTF16String()
{
    FreeOwnBuffer();
}

void UTF16String::FreeOwnBuffer()
{
    if (owns && text != nullptr)
        free_alloc_internal(text, kMemUTF16String);
    text = nullptr;
    length = 0;
    owns = false;
}

void UTF16String::ConvertFrom(const char* utf8)
{
    text = ConvertToNewBuffer(utf8, length);
    owns = text != nullptr;
}

bool UTF16String::InitFromCharPointer(const char* utf8)
{
    // Meant for a string without a buffer; one it owns anyway is not leaked.
    FreeOwnBuffer();
    ConvertFrom(utf8);
    return owns;
}

void UTF16String::CopyString(const UTF16String& other)
{
    if (this == &other)
        return;
    FreeOwnBuffer();
    if (other.text == nullptr || other.length <= 0)
        return;
    text = static_cast<uint16_t*>(AllocateUTF16Memory(other.length * 2));
    if (text == nullptr)
        return;
    std::memcpy(text, other.text, static_cast<size_t>(other.length) * 2);
    length = other.length;
    owns = true;
}

void UTF16String::TakeOverPreAllocatedUTF16Bytes(uint16_t* buffer, int newLength)
{
    if (buffer != text)
        FreeOwnBuffer();
    text = buffer;
    length = newLength;
    owns = true;
}

void UTF8ToUTF16String(const char* utf8, UTF16String& out)
{
    int32_t length = 0;
    uint16_t* buffer = ConvertToNewBuffer(utf8, length);
    out.TakeOverPreAllocatedUTF16Bytes(buffer, length);
}
