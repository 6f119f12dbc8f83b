#pragma once

#include <cstdint>

// Managed strings as the native side reads them in place: the object header,
// then the 32-bit length, then the UTF-16 characters.

struct MonoObject
{
    void* vtable;
    void* synchronisation;
};

struct MonoString
{
    MonoObject object;
    int32_t length;
    uint16_t firstCharacter; // the first of length characters
};

/// The characters of a managed string, read in place.
inline const uint16_t* GetMonoStringCharacters(const MonoString* string)
{
    return &string->firstCharacter;
}

/// A new managed string with the zero-terminated UTF-16 text.
MonoString* MonoStringNewUTF16(const uint16_t* text);
