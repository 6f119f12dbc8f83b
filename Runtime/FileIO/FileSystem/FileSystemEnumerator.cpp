#include "Runtime/FileIO/FileSystem/FileSystemEnumerator.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/FileIO/FileSystem/FileEntryData.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/FileIO/LocalFileSystem/LocalFileSystemHandler.h"

void FileSystemEnumerator::Mount(const char* path, FileSystemHandler* handler)
{
    if (handler == nullptr && gFileSystem != nullptr)
        handler = gFileSystem->LocalFileSystem();
    m_MountPoints.push_back(MountPoint{ path != nullptr ? path : "", handler });
}

bool FileSystemEnumerator::Enumerate(Callback callback, void* userData, FileEnumerationFlag flags)
{
    for (size_t i = 0; i < m_MountPoints.size(); ++i)
        EnumerateDirectory(m_MountPoints[i].path.c_str(), callback, userData, flags);
    return true;
}

void FileSystemEnumerator::EnumerateDirectory(const char* path, Callback callback, void* userData,
                                              FileEnumerationFlag flags)
{
    if (gFileSystem == nullptr || callback == nullptr)
        return;
    dynamic_array<FileEntryInfo> rows(kMemDynamicArray);
    if (!gFileSystem->Enumerate(path, &rows, false, flags))
        return;

    dynamic_array<bool> descend(kMemDynamicArray);
    descend.resize_initialized(rows.size(), false);
    for (size_t i = 0; i < rows.size(); ++i)
        descend[i] = callback(rows[i], userData) && rows[i].isDirectory;

    for (size_t i = 0; i < rows.size(); ++i)
    {
        if (descend[i])
            EnumerateDirectory(rows[i].path, callback, userData, flags);
    }
}
