/*
 * Converts between std::string and platform strings, with the pointer overload of MakeNSString
 * passing through the std::string one.
 */
#include "Platform/Foundation/MakeString.h"

#include "Platform/CoreFoundation/CFStringUTF8.h"

std::string MakeString(CFStringRef string)
{
    return CFStringCopyUTF8(string);
}

CFStringRef MakeNSString(const std::string& text)
{
    // Creation gives null for invalid UTF-8; the empty string below then stands in.
    if (CFStringRef string = CFStringCreateWithUTF8(text))
        return string;
    return CFStringCreateWithCString(kCFAllocatorDefault, "", kCFStringEncodingUTF8);
}

CFStringRef MakeNSString(const char* text)
{
    return MakeNSString(text != nullptr ? std::string(text) : std::string());
}
