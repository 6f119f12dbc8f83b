/*
 * Answers questions about the main bundle by forwarding to the CoreFoundation bundle functions and
 * turning their strings into std::string.
 */
#include "Platform/Foundation/NSBundle.h"

#include "Platform/CoreFoundation/CFBundle.h"
#include "Platform/CoreFoundation/CFStringUTF8.h"

std::string MainBundle::BundlePath()
{
    return CFBundleGetPathUTF8(CFBundleGetMainBundle());
}

std::string MainBundle::ExecutablePath()
{
    return CFBundleGetExecutablePathUTF8();
}

std::string MainBundle::InfoValue(const char* key)
{
    CFStringRef name = CFStringCreateWithUTF8(key);
    CFTypeRef value = CFBundleGetValueForInfoDictionaryKey(CFBundleGetMainBundle(), name);
    // The key string was created here and must be released; the value comes from a Get function,
    // so it stays owned by the bundle and is not released.
    CFRelease(name);
    return value != nullptr ? CFStringCopyUTF8(static_cast<CFStringRef>(value)) : std::string();
}

std::string MainBundle::Identifier()
{
    CFStringRef value = CFBundleGetIdentifier(CFBundleGetMainBundle());
    return value != nullptr ? CFStringCopyUTF8(value) : std::string();
}

void MainBundle::Capture()
{
    // The results are dropped: the calls are made for the paths they fix.
    CFBundleGetExecutablePathUTF8();
    CFBundleGetMainBundle();
}

void MainBundle::SetPathForTesting(const char* path)
{
    CFBundleSetMainBundlePath(path);
}
