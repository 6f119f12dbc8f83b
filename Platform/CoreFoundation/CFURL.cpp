/*
 * Holds a file path as UTF-8 text with a folder flag in a reference-counted object, copying the
 * text in from one string and building a new string for each read.
 */
#include "Platform/CoreFoundation/CFURL.h"

#include "Platform/CoreFoundation/CFObject.h"
#include "Platform/CoreFoundation/CFStringUTF8.h"

#include <string>

struct __CFURL : CFObject
{
    // The creator owns this first reference.
    __CFURL() { retainCount = 1; }
    std::string path;
    bool isDirectory = false;
};

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef filePath, CFURLPathStyle, Boolean isDirectory)
{
    if (filePath == nullptr)
        return nullptr;
    __CFURL* url = new __CFURL;
    url->path = CFStringCopyUTF8(filePath);
    url->isDirectory = isDirectory != 0;
    return url;
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle)
{
    if (url == nullptr)
        return nullptr;
    return CFStringCreateWithUTF8(url->path);
}
