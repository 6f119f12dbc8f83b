#pragma once

// Immutable Core Foundation strings: created from and read back as C strings.

#include "Platform/CoreFoundation/CFBase.h"

extern "C" {

typedef const struct __CFString* CFStringRef;
typedef uint32_t CFStringEncoding;

enum
{
    kCFStringEncodingASCII = 0x0600,
    kCFStringEncodingUTF8 = 0x08000100
};

/// A new string from the zero-terminated text in the given encoding; null when
/// the text is null or not valid in that encoding. The caller releases it.
CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char* text, CFStringEncoding encoding);
/// The number of UTF-16 units of the string.
CFIndex CFStringGetLength(CFStringRef string);
/// The most bytes length UTF-16 units can take in the encoding; -1 for an unknown encoding.
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
/// Copies the text with a terminating zero; false when it does not fit or
/// cannot be expressed in the encoding.
Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);

}
