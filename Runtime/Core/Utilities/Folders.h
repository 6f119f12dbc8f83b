#pragma once

#include <string>

// The folders the core itself writes to and reads: the log folder, the
// application's data and cache folders under the user's home and the
// application bundle. The core looks at and makes them through hooks; the file system installs its own while it runs (so
// that the engine's path rules and messages apply), and without them the core
// uses the local POSIX calls.
namespace folders
{
struct Hooks
{
    /// True when the path names an existing folder.
    bool (*exists)(const std::string& path);
    /// Makes the folder and its missing parents; true when it exists afterwards.
    bool (*createRecursive)(const std::string& path);
    /// The application bundle's path.
    std::string (*applicationPath)();
};

/// Installs the hooks (copied); a null member restores that call's POSIX default.
void SetHooks(const Hooks& hooks);
Hooks GetHooks();

/// True when the path names an existing folder (POSIX default: stat).
bool Exists(const std::string& path);
/// Makes the folder and its missing parents (POSIX default: mkdir 0755 per
/// missing level; an empty path counts as made, a file in the way fails).
bool CreateRecursive(const std::string& path);
/// The application bundle's path; empty without the hook (no file system runs).
std::string ApplicationPath();
}
