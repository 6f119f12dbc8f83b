/*
 * Builds the ordered list of folders to search for fonts, or hands back the list a test has set.
 * GetFontFolders starts with fixed paths, listed without checking that they exist, and appends
 * leaf folders gathered by a recursive walk. The walk runs on the first call that finds no test
 * list, and later calls reuse its result. One mutex guards the test list and the cached leaves,
 * and callers get copies.
 */
#include "Platform/Fonts/FontFolders.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace
{
std::mutex s_Mutex;
bool s_HasTestFolders = false;
std::vector<std::string> s_TestFolders;
// Kept apart from s_Leaves being empty, so that a system without such folders is not walked again
// on every call.
bool s_LeavesFound = false;
std::vector<std::string> s_Leaves;

bool IsFolder(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

/// Appends every folder below root (root included) that has no sub-folder, in
/// name order; symbolic links are not followed, and the depth is bounded.
void CollectLeafFolders(const std::string& root, int depth, std::vector<std::string>& out)
{
    if (depth > 16 || !IsFolder(root))
        return;
    std::vector<std::string> children;
    if (DIR* dir = opendir(root.c_str()))
    {
        while (dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string path = root + "/" + name;
            if (IsFolder(path))
                children.push_back(path);
        }
        closedir(dir);
    }
    // Only sub-folders count here: with a/x and a/y below a, out receives a/x and a/y but not a,
    // even if a holds files too. A folder that cannot be opened has no children and is listed
    // itself.
    if (children.empty())
    {
        out.push_back(root);
        return;
    }
    // readdir promises no order, so sorting keeps the search order repeatable.
    std::sort(children.begin(), children.end());
    for (const std::string& child : children)
        CollectLeafFolders(child, depth + 1, out);
}
}

std::vector<std::string> GetFontFolders()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (s_HasTestFolders)
        return s_TestFolders;

    const char* home = std::getenv("HOME");
    std::vector<std::string> folders = {"/System/Library/Fonts", "/Library/Fonts"};
    if (home != nullptr)
        folders.push_back(std::string(home) + "/Library/Fonts");

    if (!s_LeavesFound)
    {
        CollectLeafFolders("/usr/share/fonts", 0, s_Leaves);
        CollectLeafFolders("/usr/local/share/fonts", 0, s_Leaves);
        if (home != nullptr)
            CollectLeafFolders(std::string(home) + "/.local/share/fonts", 0, s_Leaves);
        s_LeavesFound = true;
    }
    folders.insert(folders.end(), s_Leaves.begin(), s_Leaves.end());
    return folders;
}

void SetFontFoldersForTesting(const std::vector<std::string>& folders)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_HasTestFolders = true;
    s_TestFolders = folders;
}

void ClearFontFoldersForTesting()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_HasTestFolders = false;
    s_TestFolders.clear();
}
