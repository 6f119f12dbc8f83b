/*
 * Implements immutable strings as reference-counted heap objects that hold validated UTF-8
 * together with a length in UTF-16 units. Creation checks the text against its encoding and
 * measures it once, so later length queries just return the stored number. Retain and release work
 * on the counter of the common base object, so they also serve the other types derived from it.
 */
#include "Platform/CoreFoundation/CFString.h"

#include "Platform/CoreFoundation/CFObject.h"

#include <atomic>
#include <cstring>
#include <string>

struct __CFAllocator
{
};

const CFAllocatorRef kCFAllocatorDefault = nullptr;

namespace
{
// Returns the number of UTF-16 units of valid UTF-8 text, or -1.
CFIndex CountUTF16Units(const unsigned char* p)
{
    CFIndex units = 0;
    while (*p != 0)
    {
        unsigned c = *p;
        int extra;
        unsigned codePoint;
        // Lead bytes C0 and C1 could only start overlong forms, and F5 upwards would pass
        // U+10FFFF, so they are refused here along with stray continuation bytes.
        if (c < 0x80) { extra = 0; codePoint = c; }
        else if (c >= 0xC2 && c <= 0xDF) { extra = 1; codePoint = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { extra = 2; codePoint = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { extra = 3; codePoint = c & 0x07; }
        else return -1;
        ++p;
        for (int i = 0; i < extra; ++i, ++p)
        {
            // The terminating zero is not a continuation byte either, so text cut off in the
            // middle of a sequence returns -1 here before the loop can read past its end.
            if ((*p & 0xC0) != 0x80)
                return -1;
            codePoint = (codePoint << 6) | (*p & 0x3F);
        }
        if ((extra == 2 && (codePoint < 0x800 || (codePoint >= 0xD800 && codePoint <= 0xDFFF)))
            || (extra == 3 && (codePoint < 0x10000 || codePoint > 0x10FFFF)))
            return -1;
        // A code point above U+FFFF takes a surrogate pair: F0 9F 98 80 decodes to U+1F600 and
        // adds 2, while C3 A9 decodes to U+00E9 and adds 1.
        units += codePoint >= 0x10000 ? 2 : 1;
    }
    return units;
}

bool IsASCII(const std::string& text)
{
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}
}

struct __CFString : CFObject
{
    std::string utf8;
    CFIndex length;
};

CFTypeRef CFRetain(CFTypeRef object)
{
    if (object != nullptr)
        static_cast<const CFObject*>(object)->retainCount.fetch_add(1);
    return object;
}

void CFRelease(CFTypeRef object)
{
    if (object == nullptr)
        return;
    const CFObject* o = static_cast<const CFObject*>(object);
    // fetch_sub returns the count before the decrement, so the caller that sees 1 gave up the last
    // reference and deletes the object.
    if (o->retainCount.fetch_sub(1) == 1)
        delete o;
}

CFIndex CFGetRetainCount(CFTypeRef object)
{
    return object != nullptr ? static_cast<const CFObject*>(object)->retainCount.load() : 0;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef /*allocator*/, const char* text, CFStringEncoding encoding)
{
    if (text == nullptr)
        return nullptr;
    CFIndex units;
    if (encoding == kCFStringEncodingUTF8)
        units = CountUTF16Units(reinterpret_cast<const unsigned char*>(text));
    else if (encoding == kCFStringEncodingASCII)
        units = IsASCII(text) ? (CFIndex)std::strlen(text) : -1;
    else
        units = -1;
    if (units < 0)
        return nullptr;
    __CFString* string = new __CFString;
    string->retainCount = 1;
    string->utf8 = text;
    string->length = units;
    return string;
}

CFIndex CFStringGetLength(CFStringRef string)
{
    return string != nullptr ? string->length : 0;
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding)
{
    // Three bytes cover any single unit; a surrogate pair needs only four bytes for its two units.
    if (encoding == kCFStringEncodingUTF8)
        return length * 3;
    if (encoding == kCFStringEncodingASCII)
        return length;
    return -1;
}

Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding)
{
    if (string == nullptr || buffer == nullptr || bufferSize <= 0)
        return false;
    if (encoding != kCFStringEncodingUTF8 && !(encoding == kCFStringEncodingASCII && IsASCII(string->utf8)))
        return false;
    if ((CFIndex)string->utf8.size() + 1 > bufferSize)
        return false;
    std::memcpy(buffer, string->utf8.c_str(), string->utf8.size() + 1);
    return true;
}
