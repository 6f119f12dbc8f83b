#pragma once

#include <string>
#include <vector>

/// The player's data folder, chosen once and remembered: the first valid one of
/// the bundle's "Contents/Resources/Data", the bundle's "Contents/Data" and
/// "Data" in the folder that holds the bundle; empty when none is valid.
std::string SelectDataFolder();

/// The same choice for a given bundle path, not remembered.
std::string FindDataFolder(const std::string& bundlePath);

/// The folders FindDataFolder tries, in its order.
std::vector<std::string> DataFolderCandidates(const std::string& bundlePath);
/// Why no data folder was found, for the log: each folder tried and what it lacks.
std::string DescribeMissingDataFolder(const std::string& bundlePath);

/// Whether the folder holds a "globalgamemanagers" or a "data.orvel3d" file.
bool IsValidDataFolder(const std::string& folder);

/// Tests: forgets the remembered data folder.
void ResetDataFolderForTesting();
