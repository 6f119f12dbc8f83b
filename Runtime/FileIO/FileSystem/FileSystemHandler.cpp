#include "Runtime/FileIO/FileSystem/FileSystemHandler.h"

bool FileSystemHandler::Parent(const FileEntryData&, std::string&)
{
    return false;
}

const char* FileSystemHandler::Filename(const FileEntryData&)
{
    return nullptr;
}

bool FileSystemHandler::IsHidden(const FileEntryData& entry)
{
    entry.lastError = kFileSystemErrorNotSupported;
    return false;
}

bool FileSystemHandler::IsSymLink(const FileEntryData& entry)
{
    entry.lastError = kFileSystemErrorNotSupported;
    return false;
}

DateTime FileSystemHandler::LastModified(const FileEntryData& entry)
{
    entry.lastError = kFileSystemErrorNotSupported;
    return DateTime();
}

bool FileSystemHandler::IsLocked(const FileEntryData& entry)
{
    entry.lastError = kFileSystemErrorNotSupported;
    return false;
}

bool FileSystemHandler::HasFastHash(const FileEntryData&, Hash128&)
{
    return false;
}

bool FileSystemHandler::SetFlags(FileEntryData&, uint32_t, uint32_t)
{
    return false;
}

bool FileSystemHandler::CreateAsFile(FileEntryData&)
{
    return false;
}

bool FileSystemHandler::MoveToTrash(FileEntryData& entry)
{
    Delete(entry, true);
    return true;
}

bool FileSystemHandler::Target(const FileEntryData& entry, FileSystemEntry&)
{
    entry.lastError = kFileSystemErrorNotSupported;
    return false;
}

bool FileSystemHandler::Lock(FileEntryData& entry, FileLockMode)
{
    entry.lastError = kFileSystemErrorNotSupported;
    return false;
}

bool FileSystemHandler::Copy(FileEntryData& from, FileEntryData&)
{
    from.lastError = kFileSystemErrorNotSupported;
    return false;
}

bool FileSystemHandler::AtomicMove(FileEntryData& from, FileEntryData&)
{
    from.lastError = kFileSystemErrorNotSupported;
    return false;
}

OrvelGUID FileSystemHandler::GetAssetGUID(const FileEntryData&)
{
    return OrvelGUID();
}

bool FileSystemHandler::MakeLocal(FileEntryData& entry, bool)
{
    entry.lastError = kFileSystemErrorNotSupported;
    return false;
}

bool FileSystemHandler::Touch(FileEntryData& entry)
{
    entry.lastError = kFileSystemErrorNotSupported;
    return false;
}
