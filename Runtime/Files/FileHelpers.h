#pragma once

#include <string>

/// Creates the folder and every missing parent; true when the path is empty or
/// the folder exists afterwards, false when a parent cannot be created or a
/// file stands in the way.
bool CreateDirectoryRecursive(const std::string& path);

/// Whether a folder exists at the path (a relative path is taken against the
/// current folder).
bool IsDirectoryCreated(const std::string& path);

/// The application's path: the bundle <B> when the executable lies at
/// <B>/Contents/MacOS/<exe>, else the folder that holds the executable.
std::string GetApplicationPath();
