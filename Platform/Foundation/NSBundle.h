#pragma once

// The application's main bundle, over the CoreFoundation bundle: the bundle
// path, the executable path and the bundle's information values.

#include <string>

class MainBundle
{
public:
    /// The bundle: <B> when the executable is <B>/Contents/MacOS/<exe>, else
    /// the folder holding the executable.
    static std::string BundlePath();
    /// The executable as it was started (symbolic links kept), absolute
    /// against the folder the process started in.
    static std::string ExecutablePath();
    /// A top-level string value of the bundle's Info.plist; empty when absent.
    static std::string InfoValue(const char* key);
    /// "CFBundleName", empty when absent.
    static std::string Name() { return InfoValue("CFBundleName"); }
    /// "CFBundleIdentifier", empty when absent.
    static std::string Identifier();
    /// Fixes the executable and bundle paths before anything changes the
    /// current folder; later calls do nothing.
    static void Capture();
    /// Makes the bundle at path the main bundle (null: the executable's again).
    static void SetPathForTesting(const char* path);
};
