/*
 * Locates the folder with the player's data and remembers the answer. SelectDataFolder searches on
 * its first call, using the main bundle's path; FindDataFolder walks the candidates and takes the
 * first that passes IsValidDataFolder. Static initialisers register the cleanup and install
 * SelectDataFolder as the core's data folder query.
 */
#include "Runtime/Player/SelectDataFolder.h"

#include "Platform/Foundation/NSBundle.h"
#include "Runtime/Core/Application/ApplicationSettingsQuery.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"

#include <sys/stat.h>

namespace
{
// Null means not searched yet, whereas an empty string is a remembered failure that is not
// retried.
std::string* s_DataFolder = nullptr;

// Resetting the pointer makes a repeated call harmless and lets the next SelectDataFolder search
// again.
void FreeDataFolder(void*)
{
    delete s_DataFolder;
    s_DataFolder = nullptr;
}

// The player's run-time registration: nothing to start, the remembered data
// folder to free.
RegisterRuntimeInitializeAndCleanup gPlayerInitialize(nullptr, &FreeDataFolder);

// The core's paths below the data folder (the streaming assets) ask this choice.
[[maybe_unused]] const bool gDataFolderQueryInstalled = (SetDataFolderQuery(&SelectDataFolder), true);

bool IsExistingFile(const std::string& path)
{
    struct stat info;
    // stat follows symbolic links, so a link to a file counts as a file.
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool IsDirectoryAt(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder that holds path ("/" for a top-level entry, "" for a bare name).
std::string ParentFolder(const std::string& path)
{
    // Trailing slashes are ignored: "/Apps/Game.app/" gives "/Apps". A path of nothing but slashes
    // gives an empty string.
    const size_t last = path.find_last_not_of('/');
    if (last == std::string::npos)
        return std::string();
    const size_t separator = path.rfind('/', last);
    if (separator == std::string::npos)
        return std::string();
    return separator == 0 ? std::string("/") : path.substr(0, separator);
}
}

bool IsValidDataFolder(const std::string& folder)
{
    return IsExistingFile(AppendPathName(folder, "globalgamemanagers")) ||
           IsExistingFile(AppendPathName(folder, "data.orvel3d"));
}

std::vector<std::string> DataFolderCandidates(const std::string& bundlePath)
{
    // The order is the order of preference, and the failure message lists the same folders.
    return {
        AppendPathName(bundlePath, "Contents/Resources/Data"),
        AppendPathName(bundlePath, "Contents/Data"),
        AppendPathName(ParentFolder(bundlePath), "Data"),
    };
}

std::string DescribeMissingDataFolder(const std::string& bundlePath)
{
    std::string text = "Failed to find \"globalgamemanagers\" or \"data.orvel3d\" in a data folder; looked in:";
    // The wording assumes the search has failed: an existing folder is said to lack both files
    // without being checked again.
    for (const std::string& candidate : DataFolderCandidates(bundlePath))
        text += "\n  " + candidate + (IsDirectoryAt(candidate) ? " (the folder lacks both files)" : " (no such folder)");
    return text;
}

std::string FindDataFolder(const std::string& bundlePath)
{
    for (const std::string& candidate : DataFolderCandidates(bundlePath))
        if (IsValidDataFolder(candidate))
            return candidate;
    return std::string();
}

std::string SelectDataFolder()
{
    if (s_DataFolder == nullptr)
        s_DataFolder = new std::string(FindDataFolder(MainBundle::BundlePath()));
    return *s_DataFolder;
}

void ResetDataFolderForTesting()
{
    FreeDataFolder(nullptr);
}
