#pragma once

// File URLs, as the engine uses them: a path in POSIX style and whether it
// names a folder.

#include "Platform/CoreFoundation/CFString.h"

extern "C" {

typedef const struct __CFURL* CFURLRef;

typedef CFIndex CFURLPathStyle;
enum
{
    kCFURLPOSIXPathStyle = 0
};

/// A URL of the path (relative paths stay relative); null for a null path. Retained.
CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef filePath, CFURLPathStyle pathStyle,
                                       Boolean isDirectory);
/// The URL's path in POSIX style, or null. Retained.
CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle pathStyle);
}
