#pragma once

// The application's main bundle and its information.

#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/CFURL.h"

#include <map>
#include <string>

extern "C" {

typedef struct __CFBundle* CFBundleRef;

/// The application's bundle: <B> when the executable's path has the form
/// <B>/Contents/MacOS/<exe>, else the folder holding the executable. Its
/// information comes from <bundle>/Contents/Info.plist (top-level string values).
CFBundleRef CFBundleGetMainBundle();
/// The "CFBundleIdentifier" value, or null when the bundle has none. Not retained.
CFStringRef CFBundleGetIdentifier(CFBundleRef bundle);
/// A value of the bundle's information, or null. Not retained.
CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key);

/// The bundle of the folder the URL names, with its Contents/Info.plist; null
/// when the folder does not exist. Retained.
CFBundleRef CFBundleCreate(CFAllocatorRef allocator, CFURLRef bundleURL);
/// The URL of the bundle's "CFBundleExecutable" value as written (a relative
/// name stays relative); null when the bundle names none. Retained.
CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle);

/// Test seam: makes the bundle at path the main bundle (its Info.plist is read
/// again); null goes back to the executable's bundle.
void CFBundleSetMainBundlePath(const char* path);

}

/// The bundle's folder as UTF-8 text; empty for null.
std::string CFBundleGetPathUTF8(CFBundleRef bundle);
/// The bundle of an executable at that path: <B> when the path has the form
/// <B>/Contents/MacOS/<exe>, else the folder holding it ("/" for a file at the
/// root, "." for a bare file name). The main bundle's path when it is found.
std::string CFBundlePathOfExecutableUTF8(const std::string& executable);
/// The executable's path as it was started (symbolic links kept), made
/// absolute against the folder current at the first call; found once.
std::string CFBundleGetExecutablePathUTF8();
/// The top-level string values of an XML property list's text, as a bundle's
/// Info.plist is read (other value types and nested dictionaries are skipped).
std::map<std::string, std::string> CFBundleParseInfoPlistUTF8(const std::string& xml);
