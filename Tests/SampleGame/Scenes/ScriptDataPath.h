#pragma once

#include <string>

/// Where Application.dataPath points for a data folder: the bundle's
/// "Contents" for a bundle's "Contents/Resources/Data", else the folder itself.
std::string ScriptDataPath(const std::string& dataFolder);
