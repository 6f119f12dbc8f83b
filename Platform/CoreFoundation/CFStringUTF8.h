#pragma once

// Internal to the layer: strings to and from UTF-8 text.

#include "Platform/CoreFoundation/CFString.h"

#include <string>
#include <vector>

/// The UTF-8 text of a string; empty for null.
inline std::string CFStringCopyUTF8(CFStringRef string)
{
    if (string == nullptr)
        return std::string();
    const CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(string), kCFStringEncodingUTF8) + 1;
    std::vector<char> buffer(static_cast<size_t>(size));
    if (!CFStringGetCString(string, buffer.data(), size, kCFStringEncodingUTF8))
        return std::string();
    return std::string(buffer.data());
}

/// A new string of the UTF-8 text; null when it is not valid UTF-8 or holds a zero byte.
inline CFStringRef CFStringCreateWithUTF8(const std::string& text)
{
    if (text.find('\0') != std::string::npos)
        return nullptr;
    return CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8);
}
