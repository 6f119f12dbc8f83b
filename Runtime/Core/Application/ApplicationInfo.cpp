/*
 * Answers questions about the main bundle and the process's sandbox through one shared
 * ApplicationInfo, working each out on first request. The string getters store what they read
 * through the setters, so a non-empty value set beforehand wins over the bundle's. An empty string
 * or kSandboxUnknown marks an answer as still missing.
 */
#include "Runtime/Core/Application/ApplicationInfo.h"

#include "Platform/CoreFoundation/CFBundle.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Strings/CFStringConversion.h"

#include <dirent.h>

namespace
{
RuntimeStatic<ApplicationInfo> gApplicationInfo(kMemString, false);

std::string BundleInfoString(const char* key)
{
    CFStringRef keyString = StringToCFString(key);
    CFTypeRef value = CFBundleGetValueForInfoDictionaryKey(CFBundleGetMainBundle(), keyString);
    // Only the key is released: value comes from a Get function, so the bundle still owns it.
    CFRelease(keyString);
    return CFStringToString(static_cast<CFStringRef>(value));
}

// System folders that a sandboxed process could not list.
bool IsReadableFolder(const char* path)
{
    DIR* folder = opendir(path);
    if (folder == nullptr)
        return false;
    closedir(folder);
    return true;
}
}

ApplicationInfo& GetApplicationInfo()
{
    return *gApplicationInfo;
}

std::string ApplicationInfo::GetBundleIdentifier()
{
    if (m_BundleIdentifier.empty())
        SetBundleIdentifier(CFStringToString(CFBundleGetIdentifier(CFBundleGetMainBundle())).c_str());
    // The cache's allocator makes it a different string type, hence the copy by pointer and
    // length.
    return std::string(m_BundleIdentifier.c_str(), m_BundleIdentifier.size());
}

std::string ApplicationInfo::GetVersion()
{
    if (m_Version.empty())
    {
        std::string version = BundleInfoString("CFBundleVersion");
        if (version.empty())
            version = BundleInfoString("CFBundleShortVersionString");
        SetVersion(version.c_str());
    }
    return std::string(m_Version.c_str(), m_Version.size());
}

void ApplicationInfo::SetBundleIdentifier(const char* identifier)
{
    // After an empty value is stored, the next GetBundleIdentifier asks the bundle again.
    m_BundleIdentifier = identifier != nullptr ? identifier : "";
}

void ApplicationInfo::SetVersion(const char* version)
{
    m_Version = version != nullptr ? version : "";
}

ApplicationInfo::SandboxType ApplicationInfo::GetSandboxType()
{
    if (m_SandboxType == kSandboxUnknown)
    {
        // Sandboxed unless one probe opens; either result stops later calls from probing again.
        m_SandboxType = kSandboxed;
        static const char* const kProbes[] = {"/usr/lib", "/etc"};
        for (const char* probe : kProbes)
        {
            if (IsReadableFolder(probe))
            {
                m_SandboxType = kNotSandboxed;
                break;
            }
        }
    }
    return m_SandboxType;
}
