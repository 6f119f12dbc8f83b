/*
 * Converts between managed UTF-16 strings and UTF-8 text. On the way out, MonoStringToCpp tries a
 * plain ASCII copy through a stack buffer and falls back to the runtime when the text is long or
 * not ASCII. On the way in, the creating functions except MonoStringNewWrapper end in OrEmpty, so
 * a null from the runtime becomes an empty string. The one piece of shared state is the count of
 * fallbacks.
 */
#include "Runtime/MonoTypes/MonoString.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <mono/metadata/object.h>
#include <mono/metadata/appdomain.h>

#include "Platform/Mono/MonoExtensions.h"

namespace
{
const int kFastPathUnits = 256;
const size_t kFormatBufferSize = 5120;
const int kElementTypeString = 14;

std::atomic<uint64_t> gRuntimeConversions{0};

MonoString* OrEmpty(MonoString* string)
{
    return string != nullptr ? string : mono_string_new_wrapper("");
}
}

bool IsUtf16InAsciiRange(const uint16_t* units, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (units[i] >= 128)
            return false;
    }
    return true;
}

bool FastTestAndConvertUtf16ToAscii(char* out, const uint16_t* units, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (units[i] >= 128)
            return false;
        out[i] = (char)units[i];
    }
    return true;
}

// Works in blocks of 16, then finishes the rest one by one: 35 units take two blocks and three
// single steps. A unit above 255 loses its high byte, so 0x0141 is stored as 0x41.
void fastUtf16ToAscii(char* out, const uint16_t* units, int count)
{
    int i = 0;
    for (; i + 16 <= count; i += 16)
    {
        for (int j = 0; j < 16; ++j)
            out[i + j] = (char)(units[i + j] & 0xFF);
    }
    for (; i < count; ++i)
        out[i] = (char)(units[i] & 0xFF);
}

std::string MonoStringToCpp(MonoString* string)
{
    if (string == nullptr)
        return std::string();
    const int32_t length = GetMonoStringLength(string);
    if (length <= kFastPathUnits)
    {
        char buffer[kFastPathUnits];
        if (FastTestAndConvertUtf16ToAscii(buffer, GetMonoStringCharacters(string), length))
            return std::string(buffer, (size_t)length);
    }
    // Reached for more than 256 units or when a unit is 128 or above. Relaxed order is enough
    // because the counter guards no other data.
    gRuntimeConversions.fetch_add(1, std::memory_order_relaxed);
    char* utf8 = mono_string_to_utf8(string);
    if (utf8 == nullptr)
        return std::string();
    std::string result(utf8);
    // The buffer belongs to the runtime's allocator, so it is released there once its text is
    // copied.
    mono_orvel_free(utf8);
    return result;
}

std::string scripting_cpp_string_for(MonoString* string)
{
    return MonoStringToCpp(string);
}

std::string MonoStringToCppChecked(MonoObject* object)
{
    if (object == nullptr)
        return std::string();
    // The cast below is valid for a string object alone, so the object's own type code is tested
    // first.
    MonoType* type = mono_class_get_type(mono_object_get_class(object));
    if (mono_type_get_type(type) != kElementTypeString)
        return std::string();
    return MonoStringToCpp(reinterpret_cast<MonoString*>(object));
}

MonoString* MonoStringNew(const char* text)
{
    return OrEmpty(mono_string_new_wrapper(text != nullptr ? text : ""));
}

MonoString* MonoStringNew(const std::string& text)
{
    return MonoStringNew(text.c_str());
}

MonoString* MonoStringNewUTF16(const uint16_t* text)
{
    if (text == nullptr)
        return OrEmpty(nullptr);
    return OrEmpty(mono_string_from_utf16(const_cast<mono_unichar2*>(reinterpret_cast<const mono_unichar2*>(text))));
}

MonoString* MonoStringNewLength(const char* text, int length)
{
    if (text == nullptr || length < 0)
        return OrEmpty(nullptr);
    return OrEmpty(mono_string_new_len(mono_domain_get(), text, (unsigned)length));
}

MonoString* MonoStringNewWrapper(const char* text)
{
    return mono_string_new_wrapper(text);
}

MonoString* scripting_string_new(const char* text)
{
    return MonoStringNew(text);
}

MonoString* scripting_string_new(const wchar_t* text)
{
    // wchar_t is 32-bit here: encode as UTF-16 first.
    std::basic_string<uint16_t> units;
    for (const wchar_t* p = text; p != nullptr && *p != 0; ++p)
    {
        uint32_t c = (uint32_t)*p;
        if (c >= 0x10000)
        {
            // Units above 0xFFFF become a surrogate pair. U+1F600 leaves 0xF600, whose top ten
            // bits (0x3D) give 0xD83D and whose low ten (0x200) give 0xDE00.
            c -= 0x10000;
            units.push_back((uint16_t)(0xD800 + (c >> 10)));
            units.push_back((uint16_t)(0xDC00 + (c & 0x3FF)));
        }
        else
        {
            units.push_back((uint16_t)c);
        }
    }
    // A null or empty text leaves units empty, and c_str() still points to a terminator, so the
    // result is the empty string.
    return MonoStringNewUTF16(units.c_str());
}

MonoString* scripting_string_new(const char* text, int length)
{
    return MonoStringNewLength(text, length);
}

MonoString* MonoStringFormat(const char* format, ...)
{
    char buffer[kFormatBufferSize];
    buffer[0] = 0; // no format gives the empty string
    if (format != nullptr)
    {
        va_list args;
        va_start(args, format);
        const int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
        va_end(args);
        // A negative result is a formatting error, after which the buffer's contents can't be
        // relied on.
        if (written < 0)
            buffer[0] = 0;
    }
    return MonoStringNew(buffer);
}

uint64_t MonoStringRuntimeConversionCount()
{
    return gRuntimeConversions.load(std::memory_order_relaxed);
}
