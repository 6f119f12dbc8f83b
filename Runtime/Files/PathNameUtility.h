#pragma once

#include <string>

/// Joins two paths with exactly one "/" at the seam: the base when the name is
/// empty, the name when the base is empty.
std::string AppendPathName(const std::string& base, const std::string& name);
