#pragma once

#include "Runtime/FileIO/FileSystem/FileSystemTypes.h"

#include <string>
#include <vector>

class FileSystemHandler;
struct FileEntryInfo;

/// Walks folder trees through the file system, depth first: all rows of a
/// folder are called back before any of its subfolders is entered.
class FileSystemEnumerator
{
public:
    /// Called for every row; answering true for a folder descends into it.
    typedef bool (*Callback)(FileEntryInfo& info, void* userData);

    struct MountPoint
    {
        std::string path;
        FileSystemHandler* handler;
    };

    /// Adds a tree to walk; a null handler stands for the local handler.
    void Mount(const char* path, FileSystemHandler* handler);
    void Mount(const std::string& path, FileSystemHandler* handler) { Mount(path.c_str(), handler); }
    void Clear() { m_MountPoints.clear(); }
    const std::vector<MountPoint>& GetMountPoints() const { return m_MountPoints; }

    /// Walks every mounted tree in mounting order; always true.
    bool Enumerate(Callback callback, void* userData, FileEnumerationFlag flags);
    /// Walks one folder tree.
    void EnumerateDirectory(const char* path, Callback callback, void* userData, FileEnumerationFlag flags);

private:
    std::vector<MountPoint> m_MountPoints;
};
