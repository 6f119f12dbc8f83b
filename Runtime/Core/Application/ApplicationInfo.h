#pragma once

#include "Runtime/Core/Allocator/STLAllocator.h"

#include <string>

/// What the player knows about its own application bundle, cached for the
/// script interface on first use. Main thread.
class ApplicationInfo
{
public:
    enum SandboxType
    {
        kSandboxUnknown = 0,
        kNotSandboxed = 1,
        kSandboxed = 2
    };

    ApplicationInfo() : m_SandboxType(kSandboxUnknown) {}

    /// The main bundle's identifier (empty when it has none), cached when first asked.
    std::string GetBundleIdentifier();
    /// The bundle's "CFBundleVersion", else its "CFBundleShortVersionString", cached when first asked.
    std::string GetVersion();
    /// Replaces the cached identifier; null stores an empty one.
    void SetBundleIdentifier(const char* identifier);
    /// Replaces the cached version; null stores an empty one.
    void SetVersion(const char* version);
    /// Determined once: sandboxed unless a system location outside any sandbox is readable.
    SandboxType GetSandboxType();
    /// Always 0 on this platform.
    int GetInstallMode() const { return 0; }

private:
    typedef std::basic_string<char, std::char_traits<char>, stl_allocator<char, kMemString, 16>> CachedString;

    CachedString m_BundleIdentifier;
    CachedString m_Version;
    SandboxType m_SandboxType;
};

/// The process-wide application information.
ApplicationInfo& GetApplicationInfo();
