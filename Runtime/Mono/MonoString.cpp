#include "Runtime/Mono/MonoString.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

// The scripting runtime is not started by this player yet: managed strings
// are made in plain memory with the managed layout and are never collected.

MonoString* MonoStringNewUTF16(const uint16_t* text)
{
    if (text == nullptr)
        return nullptr;
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    const size_t size = offsetof(MonoString, firstCharacter) + (length + 1) * sizeof(uint16_t);
    MonoString* string = static_cast<MonoString*>(std::calloc(1, size));
    if (string == nullptr)
        return nullptr;
    string->length = static_cast<int32_t>(length);
    std::memcpy(&string->firstCharacter, text, (length + 1) * sizeof(uint16_t));
    return string;
}
