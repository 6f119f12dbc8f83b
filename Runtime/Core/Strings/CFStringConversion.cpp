#include "Runtime/Core/Strings/CFStringConversion.h"

#include "Platform/CoreFoundation/CFString.h"

#include <vector>

CFStringRef StringToCFString(const std::string& text)
{
    return CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8);
}

std::string CFStringToString(CFStringRef string)
{
    if (string == nullptr)
        return std::string();
    CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(string), kCFStringEncodingUTF8) + 1;
    std::vector<char> buffer((size_t)size);
    if (!CFStringGetCString(string, buffer.data(), size, kCFStringEncodingUTF8))
        return std::string();
    return std::string(buffer.data());
}
