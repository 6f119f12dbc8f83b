/*
 * Stores text through CFPreferences under one fixed application identifier. The bool functions are
 * a layer over the text ones, so a flag is just the text "yes" or "no". C strings become CFStrings
 * on each call, and a scope object releases them on return.
 */
#include "Runtime/Core/Application/GlobalPreferences.h"

#include "Platform/CoreFoundation/CFPreferences.h"
#include "Runtime/Core/Strings/CFStringConversion.h"

const char* const kGlobalPreferencesApplicationID = "com.orvel.engine";

namespace
{
CFStringRef MakeASCIIString(const char* text)
{
    // A Create function hands ownership to the caller, which is why results go straight into a
    // ScopedCFString.
    return CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingASCII);
}

// Releases a string at the end of a scope; null is fine.
struct ScopedCFString
{
    explicit ScopedCFString(CFStringRef s) : ref(s) {}
    ~ScopedCFString() { CFRelease(ref); }
    CFStringRef ref;
};
}

std::string GetGlobalPreference(const char* key)
{
    ScopedCFString keyString(MakeASCIIString(key));
    ScopedCFString application(MakeASCIIString(kGlobalPreferencesApplicationID));
    if (keyString.ref == nullptr)
        return std::string();
    ScopedCFString value(static_cast<CFStringRef>(CFPreferencesCopyAppValue(keyString.ref, application.ref)));
    return CFStringToString(value.ref);
}

bool GetGlobalBoolPreference(const char* key, bool defaultValue)
{
    const std::string value = GetGlobalPreference(key);
    if (value == "yes")
        return true;
    if (value == "no")
        return false;
    // Other text, such as "Yes" or "1", matches neither word and ends here.
    return defaultValue;
}

bool SetGlobalPreference(const char* key, const std::string& value)
{
    ScopedCFString keyString(MakeASCIIString(key));
    ScopedCFString valueString(MakeASCIIString(value.c_str()));
    ScopedCFString application(MakeASCIIString(kGlobalPreferencesApplicationID));
    if (keyString.ref == nullptr || valueString.ref == nullptr)
        return false;
    // This changes only the cached value; the synchronize call writes it to storage, and its
    // result is what the caller gets.
    CFPreferencesSetAppValue(keyString.ref, valueString.ref, application.ref);
    return CFPreferencesAppSynchronize(application.ref);
}

bool SetGlobalBoolPreference(const char* key, bool value)
{
    return SetGlobalPreference(key, value ? "yes" : "no");
}
