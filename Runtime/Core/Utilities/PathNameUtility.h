#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Path names as byte strings: joining, extensions, components, prefixes and
// the file-name-safe encoding. Nothing here touches the disk. The engine
// separator is "/", and so is this platform's: every Platform* function gives
// the same result as its twin. A backslash is no separator unless a function
// says it converts it first.

/// a and b joined with exactly one "/" at the seam (only one separator is
/// dropped when both have one); b when a is empty, a when b is empty.
std::string AppendPathName(const std::string& a, const std::string& b);
/// The join of AppendPathName with the given separator, written into result.
void AppendPathNameImpl(const std::string& a, const std::string& b, char separator, std::string& result);
std::string PlatformAppendPathName(const std::string& a, const std::string& b);

/// path + "." + extension; the path unchanged when the extension is empty.
std::string AppendPathNameExtension(const std::string& path, const std::string& extension);
/// The text after the last "." of the last component, without the dot; empty when there is none.
std::string GetPathNameExtension(const std::string& path);
/// As above, as a pointer into path (or to a static empty text). Allocates nothing.
const char* GetPathNameExtension(const char* path, size_t length);
/// The path without the last "." of its last component and what follows it.
std::string DeletePathNameExtension(const std::string& path);

/// The non-empty pieces of the text between separators.
std::vector<std::string> FindSeparatedPathComponents(const char* text, size_t length, char separator);

/// The parent path: trailing and doubled separators are ignored; "/a" gives "/";
/// a single component, "/" and the empty path give the empty path.
std::string DeleteLastPathNameComponent(const std::string& path);
std::string PlatformDeleteLastPathNameComponent(const std::string& path);
/// The parent, with both the engine and the platform separator counted.
std::string DeleteLastPathNameComponentWithAnySlash(const std::string& path);
/// The parent, with every character of the zero-terminated separators counted as a separator.
std::string DeleteLastPathNameComponentImpl(const std::string& path, const char* separators);

/// The text after the last "/", or the whole path when it has none.
std::string GetLastPathNameComponent(const std::string& path);
/// As above, as a pointer into path (its start when it has no "/"). Allocates nothing.
const char* GetLastPathNameComponent(const char* path, size_t length);
std::string PlatformGetLastPathNameComponent(const std::string& path);

/// The text after the first "/"; empty when there is none.
std::string DeleteFirstPathNameComponent(const std::string& path);

/// The path without one leading "/" ("//srv/x" and "/" stay as they are).
std::string StandardizePathName(const std::string& path);

/// False when the path is empty or any of its components begins with ".".
bool IsPathNameVisible(const std::string& path);

/// In place: every backslash becomes "/".
void ConvertSeparatorsToOrvel(char* path);
/// In place: engine separators to the platform's, which are the same here.
void ConvertSeparatorsToPlatform(char* path);
void ConvertSeparatorsToPlatform(std::string& path);

/// The path without drive letter, extended-length, device or network prefix and
/// without everything up to the first ":" (a mount point such as "archive:").
/// Backslashes are turned into "/" first.
std::string RemoveMountpoint(const std::string& path);

/// RemoveMountpoint, doubled "/" merged, "." removed and "name/.." pairs
/// cancelled. With removeLeading set, leading ".." and the leading "/" are
/// dropped too. A trailing "/" is kept; a path without components gives "".
std::string FlattenRelativePathAndRemoveMountpoint(const std::string& path, bool removeLeading);

/// A pointer into path behind the prefix and behind every "/" that follows it.
/// With mustStartWith the prefix must begin the path; otherwise its first
/// occurrence anywhere counts. Without a match, the "/" are skipped from the
/// start of the path. Allocates nothing.
const char* SkipPathPrefix(const char* path, const char* prefix, size_t prefixLength, bool mustStartWith);

/// True when path is base or lies inside it; "A".."Z" compare as lower case.
bool StartsWithPath(const std::string& path, const std::string& base);

/// A lower-case name that is safe as one file name: "/" runs become "-", "%XX"
/// escapes are decoded, other unsafe bytes become "_xx", and "?" ends the name.
std::string EncodePath(const std::string& path);
/// Turns the "_xx" escapes of EncodePath back into bytes; "-" and case stay.
std::string DecodePath(const std::string& name);

/// Whether the player runs as a GearVR application: never on this platform.
bool IsGearVRApplication();
