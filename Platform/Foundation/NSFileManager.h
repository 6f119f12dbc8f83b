#pragma once

#include <string>

/// Makes path the process's current folder; false when it cannot.
bool ChangeCurrentDirectoryPath(const std::string& path);
