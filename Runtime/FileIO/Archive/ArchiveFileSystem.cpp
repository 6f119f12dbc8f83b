/*
 * Presents the contents of mounted archives as one read-only file system. Mounting opens an
 * archive with a reader and enters its nodes in a single path table, under the archive's prefix
 * plus the node's path; lookups strip the mount point and search that table. An archive can come
 * from a path, from a buffer in memory or from a reader made by the caller, and must be unmounted
 * in the same way, because just the first two hold a reference here. The mutex guards the tables,
 * while an open file works through the object in its entry's handlerData.
 */
#include "Runtime/FileIO/Archive/ArchiveFileSystem.h"

#include "Runtime/FileIO/Archive/ArchiveStorageReader.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/FileIO/Memory/MemoryFileSystem.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"

#include <cstdio>
#include <cstring>

using ArchiveStorageHeader::Node;

namespace
{
// Close sets handlerData to null, so the callers take null to mean that no file is open.
ArchiveReadFile* OpenFileOf(const FileEntryData& entry)
{
    return static_cast<ArchiveReadFile*>(entry.handlerData);
}

bool BeginsWith(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

std::string MemoryArchiveName(uint32_t number)
{
    // The longest name has 10 letters, 10 digits and the closing zero, 21 characters in all, so it
    // cannot be cut short.
    char name[32];
    snprintf(name, sizeof(name), "memarchive%u", number);
    return name;
}
}

size_t ArchiveFileSystem::Djb2Hash::operator()(const std::string& text) const
{
    size_t hash = 5381;
    // Reading the bytes as unsigned keeps those above 127 from turning negative. The text "a"
    // gives 5381 * 33 + 97 = 177670; longer texts may wrap around, which is harmless in a hash.
    for (unsigned char c : text)
        hash = hash * 33 + c;
    return hash;
}

ArchiveFileSystem::ArchiveFileSystem(const char* mount)
    : mountPoint(mount != nullptr ? mount : "")
    , storages(kMemDynamicArray)
    , memoryFileSystem(nullptr)
    , memoryArchiveCounter(0)
{
    // Stored without a trailing slash, because GetLocalPath skips the slash after the mount point
    // and Enumerate adds it back.
    if (!mountPoint.empty() && mountPoint.back() == '/')
        mountPoint.pop_back();
    // This kind of hash table needs its empty key before the first insert and its deleted key
    // before the first erase. Neither may be used as a real key, so both path versions of mounting
    // and unmounting turn them away.
    archivesByPath.set_empty_key(std::string());
    archivesByPath.set_deleted_key(std::string("<>"));
}

ArchiveFileSystem::~ArchiveFileSystem()
{
    for (ArchivesByPath::iterator it = archivesByPath.begin(); it != archivesByPath.end(); ++it)
        it->second->Release();
    // The readers go before the memory file system, since that is where their archives lie.
    // Readers mounted by the caller are not released here.
    for (auto& memoryArchive : memoryArchives)
        memoryArchive.second.reader->Release();
    if (memoryFileSystem != nullptr)
        ORVEL_DELETE(memoryFileSystem, kMemFile);
}

void ArchiveFileSystem::AddStorage(ArchiveStorageReader* reader)
{
    storages.push_back(reader);
    // Each item keeps the address of a node inside the reader, so the reader must stay alive and
    // its node list unchanged while it is mounted. If a path is already in the table, the archive
    // mounted last takes it over. The mutex must be held by the caller.
    for (const Node& node : reader->directoryInfo.nodes)
        items[reader->mountPrefix + node.path] = ArchiveItem{ reader, &node };
}

void ArchiveFileSystem::RemoveStorage(ArchiveStorageReader* reader)
{
    ArchiveStorageReader** found = nullptr;
    for (ArchiveStorageReader*& storage : storages)
    {
        if (storage == reader)
        {
            found = &storage;
            break;
        }
    }
    // An unknown reader leaves the path table alone.
    if (found == nullptr)
        return;
    for (const Node& node : reader->directoryInfo.nodes)
        items.erase(reader->mountPrefix + node.path);
    storages.erase(found);
}

bool ArchiveFileSystem::MountArchive(const char* path, const char* prefix)
{
    // The two keys the path table reserves for itself name no archive.
    if (path == nullptr || *path == '\0' || strcmp(path, "<>") == 0)
        return false;
    ArchiveStorageReader* reader = ORVEL_NEW(ArchiveStorageReader, kMemFile)();
    // Opened before the mutex is taken, so that other threads' lookups do not wait for the archive
    // to be read. The price is that a path already mounted is noticed only at the insert below,
    // where the new reader is dropped again.
    if (reader->Initialize(path) != ArchiveStorageHeader::kArchiveReadOk)
    {
        reader->Release();
        return false;
    }
    // Must be set before AddStorage, which builds the keys from it. Nothing is put between the two
    // parts: prefix "data/" and node "a.txt" give "data/a.txt".
    reader->mountPrefix = prefix != nullptr ? prefix : "";

    Mutex::AutoLock lock(mutex);
    if (!archivesByPath.insert(std::make_pair(std::string(path), reader)).second)
    {
        reader->Release();
        return false;
    }
    AddStorage(reader);
    return true;
}

// Takes no reference, so the reader stays the caller's and has to outlive the mount.
bool ArchiveFileSystem::MountArchive(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(mutex);
    AddStorage(reader);
    return true;
}

bool ArchiveFileSystem::MountArchiveFromMemory(const void* data, size_t size, bool owns)
{
    uint32_t number;
    MemoryFileSystem* files;
    {
        Mutex::AutoLock lock(mutex);
        if (memoryFileSystem == nullptr)
            memoryFileSystem = ORVEL_NEW(MemoryFileSystem, kMemFile)("");
        // The counter gives each archive a file name of its own, memarchive0, then memarchive1,
        // and the stored number lets the unmount find that name again.
        number = memoryArchiveCounter++;
        files = memoryFileSystem;
    }

    // Registered outside the mutex: the memory file system takes its own.
    const std::string name = MemoryArchiveName(number);
    if (!files->CreateFileFromData(name.c_str(), const_cast<void*>(data), size, owns))
        return false;
    ArchiveStorageReader* reader = ORVEL_NEW(ArchiveStorageReader, kMemFile)();
    FileSystemEntry archiveEntry(name.c_str(), *files);
    if (reader->Initialize(archiveEntry) != ArchiveStorageHeader::kArchiveReadOk)
    {
        reader->Release();
        return false;
    }

    Mutex::AutoLock lock(mutex);
    // The address of the buffer is the key, so the same buffer cannot be mounted twice, and the
    // caller passes that address again to unmount it.
    if (!memoryArchives.insert(std::make_pair(data, MemoryArchive{ number, reader })).second)
    {
        reader->Release();
        return false;
    }
    AddStorage(reader);
    return true;
}

bool ArchiveFileSystem::UnmountArchive(const char* path)
{
    if (path == nullptr || *path == '\0' || strcmp(path, "<>") == 0)
        return false;
    Mutex::AutoLock lock(mutex);
    ArchivesByPath::iterator found = archivesByPath.find(std::string(path));
    if (found == archivesByPath.end())
        return false;
    ArchiveStorageReader* reader = found->second;
    // Comes before Release, because it reads the node list and the prefix from the reader.
    RemoveStorage(reader);
    reader->Release();
    archivesByPath.erase(found);
    return true;
}

bool ArchiveFileSystem::UnmountArchive(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(mutex);
    RemoveStorage(reader);
    // True even when the reader was not mounted. The caller's reference is left as it was.
    return true;
}

bool ArchiveFileSystem::UnmountArchiveFromMemory(const void* data)
{
    Mutex::AutoLock lock(mutex);
    std::map<const void*, MemoryArchive>::iterator found = memoryArchives.find(data);
    if (found == memoryArchives.end())
        return false;
    // The order matters: the items go first, then the reader they point into, and last the memory
    // file that the reader was opened on.
    RemoveStorage(found->second.reader);
    found->second.reader->Release();
    if (memoryFileSystem != nullptr)
    {
        FileSystemEntry file(MemoryArchiveName(found->second.number).c_str(), *memoryFileSystem);
        memoryFileSystem->Delete(file, false);
    }
    memoryArchives.erase(found);
    return true;
}

bool ArchiveFileSystem::HasMountedArchives()
{
    Mutex::AutoLock lock(mutex);
    return !storages.empty();
}

const char* ArchiveFileSystem::GetLocalPath(const char* path) const
{
    // Turns a full path into a key of the table: with mount point "arc:", both "arc:/a/b" and
    // "a/b" become "a/b". The result points into the given text and is valid no longer than that
    // text.
    if (strncmp(path, mountPoint.c_str(), mountPoint.size()) == 0)
        path += mountPoint.size();
    if (*path == '/')
        ++path;
    return path;
}

ArchiveFileSystem::ArchiveItem ArchiveFileSystem::FindItemByPath(const char* path) const
{
    Items::const_iterator found = items.find(GetLocalPath(path));
    if (found == items.end())
        return ArchiveItem{ nullptr, nullptr };
    return found->second;
}

// Takes no lock itself. The pointer leads into the table, so the caller must hold the mutex for as
// long as it uses the item.
const ArchiveFileSystem::ArchiveItem* ArchiveFileSystem::FindItem(const FileEntryData& entry) const
{
    Items::const_iterator found = items.find(GetLocalPath(entry.path));
    return found == items.end() ? nullptr : &found->second;
}

bool ArchiveFileSystem::Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior /*behavior*/)
{
    // Any request other than plain reading is refused, with lastError untouched, as it also is for
    // an unknown path. An archive file that cannot be opened does set it.
    if (permission != kReadPermission)
        return false;
    Mutex::AutoLock lock(mutex);
    const ArchiveItem* item = FindItem(entry);
    if (item == nullptr)
        return false;
    ArchiveReadFile* file = ORVEL_NEW(ArchiveReadFile, kMemFile)(item->reader, item->node);
    if (!file->IsOpen())
    {
        ORVEL_DELETE(file, kMemFile);
        entry.lastError = kFileSystemErrorUnknown;
        return false;
    }
    // Written once the file is known to be open, so a failed Open leaves the entry's handlers as
    // they were.
    entry.handler = this;
    entry.fileHandler = this;
    entry.handlerData = file;
    return true;
}

bool ArchiveFileSystem::Read(FileEntryData& entry, uint64_t position, uint64_t count, void* buffer, uint64_t* actual)
{
    // Needs no mutex, as it works on the entry's own file object and not on the tables.
    ArchiveReadFile* file = OpenFileOf(entry);
    return file != nullptr && file->Read(position, count, buffer, actual);
}

bool ArchiveFileSystem::Read(FileEntryData& entry, uint64_t count, void* buffer, uint64_t* actual)
{
    ArchiveReadFile* file = OpenFileOf(entry);
    return file != nullptr && file->Read(count, buffer, actual);
}

bool ArchiveFileSystem::Write(FileEntryData& entry, uint64_t position, uint64_t count, const void* buffer,
                              uint64_t* actual)
{
    ArchiveReadFile* file = OpenFileOf(entry);
    return file != nullptr && file->Write(position, count, buffer, actual);
}

bool ArchiveFileSystem::Write(FileEntryData& entry, uint64_t count, const void* buffer, uint64_t* actual)
{
    ArchiveReadFile* file = OpenFileOf(entry);
    return file != nullptr && file->Write(count, buffer, actual);
}

bool ArchiveFileSystem::Close(FileEntryData& entry)
{
    ArchiveReadFile* file = OpenFileOf(entry);
    if (file == nullptr)
        return false;
    ORVEL_DELETE(file, kMemFile);
    entry.lastError = kFileSystemErrorNone;
    // Makes a second Close return false instead of deleting the file twice.
    entry.handlerData = nullptr;
    return true;
}

bool ArchiveFileSystem::Seek(FileEntryData& entry, int64_t offset, FileOrigin origin)
{
    ArchiveReadFile* file = OpenFileOf(entry);
    return file != nullptr && file->Seek(offset, origin);
}

uint64_t ArchiveFileSystem::Position(const FileEntryData& entry)
{
    ArchiveReadFile* file = OpenFileOf(entry);
    return file != nullptr ? file->Position() : 0;
}

bool ArchiveFileSystem::SetLength(FileEntryData&, uint64_t)
{
    return false;
}

uint64_t ArchiveFileSystem::Size(const FileEntryData& entry)
{
    // An open file answers for itself without the lock. Otherwise the size comes from the
    // archive's node, and an unknown path gives 0, the same as an empty file.
    if (ArchiveReadFile* file = OpenFileOf(entry))
        return file->Size();
    Mutex::AutoLock lock(mutex);
    const ArchiveItem* item = FindItem(entry);
    return item != nullptr ? item->node->size : 0;
}

bool ArchiveFileSystem::CanHandle(const char* path)
{
    return strstr(path, mountPoint.c_str()) != nullptr;
}

std::string ArchiveFileSystem::ToAbsolute(const char* path)
{
    return AppendPathName(mountPoint, path);
}

bool ArchiveFileSystem::IsAbsoluteFilePath(const char* path)
{
    return strncmp(path, mountPoint.c_str(), mountPoint.size()) == 0;
}

void ArchiveFileSystem::InitializeFileEntry(FileEntryData& entry)
{
    entry.handler = this;
    entry.fileHandler = this;
}

void ArchiveFileSystem::DestroyFileEntry(FileEntryData&)
{
}

bool ArchiveFileSystem::Parent(const FileEntryData& entry, std::string& parentPath)
{
    // The parent path is handed back even when the answer is false, which tells that no node
    // exists for it in the mounted archives.
    parentPath = DeleteLastPathNameComponent(entry.path);
    Mutex::AutoLock lock(mutex);
    return FindItemByPath(parentPath.c_str()).node != nullptr;
}

const char* ArchiveFileSystem::Filename(const FileEntryData& entry)
{
    return entry.path;
}

bool ArchiveFileSystem::IsDir(const FileEntryData& entry)
{
    Mutex::AutoLock lock(mutex);
    const ArchiveItem* item = FindItem(entry);
    return item != nullptr && (item->node->flags & ArchiveStorageHeader::kDirectoryNode) != 0;
}

// Archives are read-only: every query or change below answers false and
// leaves lastError as it was.
bool ArchiveFileSystem::IsHidden(const FileEntryData&) { return false; }
bool ArchiveFileSystem::IsSymLink(const FileEntryData&) { return false; }
DateTime ArchiveFileSystem::LastModified(const FileEntryData&) { return DateTime(); }
bool ArchiveFileSystem::IsLocked(const FileEntryData&) { return false; }
bool ArchiveFileSystem::HasFastHash(const FileEntryData&, Hash128&) { return false; }
bool ArchiveFileSystem::SetFlags(FileEntryData&, uint32_t, uint32_t) { return false; }
bool ArchiveFileSystem::CreateAsFile(FileEntryData&) { return false; }
bool ArchiveFileSystem::CreateAsDir(FileEntryData&) { return false; }
bool ArchiveFileSystem::Delete(FileEntryData&, bool) { return false; }
bool ArchiveFileSystem::MoveToTrash(FileEntryData&) { return false; }
bool ArchiveFileSystem::Target(const FileEntryData&, FileSystemEntry&) { return false; }
bool ArchiveFileSystem::Lock(FileEntryData&, FileLockMode) { return false; }
bool ArchiveFileSystem::Copy(FileEntryData&, FileEntryData&) { return false; }
OrvelGUID ArchiveFileSystem::GetAssetGUID(const FileEntryData&) { return OrvelGUID(); }
bool ArchiveFileSystem::MakeLocal(FileEntryData&, bool) { return false; }
bool ArchiveFileSystem::Touch(FileEntryData&) { return false; }

bool ArchiveFileSystem::Exists(const FileEntryData& entry)
{
    Mutex::AutoLock lock(mutex);
    return FindItem(entry) != nullptr;
}

bool ArchiveFileSystem::Enumerate(const char* path, dynamic_array<FileEntryInfo>* out, bool recursive,
                                  void** /*cursor*/, FileEnumerationFlag flags)
{
    // Remembers the form of the request, so that the listing answers with full paths to a full
    // path and with local ones to a local path.
    const bool absolute = IsAbsoluteFilePath(path);
    std::string folder = GetLocalPath(path);
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();

    Mutex::AutoLock lock(mutex);
    // The root has no node of its own, so an empty folder name skips this check. Other folders
    // must be in the table themselves.
    if (!folder.empty() && items.find(folder) == items.end())
        return false;

    // The closing slash keeps neighbours out: listing "data" must not return "data2/x", nor "data"
    // itself.
    const std::string prefix = folder.empty() ? std::string() : folder + "/";
    // The table is sorted, so the keys that share the prefix lie next to each other. The walk
    // starts at the first of them and stops at the first key without it.
    for (Items::const_iterator it = items.lower_bound(prefix); it != items.end() && BeginsWith(it->first, prefix); ++it)
    {
        // Without recursion, a slash after the prefix means a deeper level. With prefix "a/", the
        // key "a/b.txt" is listed and "a/b/c.txt" is passed over, though "a/b" is listed if it has
        // a node.
        const std::string& key = it->first;
        if (!recursive && key.find('/', prefix.size()) != std::string::npos)
            continue;
        const std::string listed = absolute ? mountPoint + "/" + key : key;
        const bool isDirectory = (it->second.node->flags & ArchiveStorageHeader::kDirectoryNode) != 0;
        AppendArchiveListing(out, listed, key, isDirectory, flags);
    }
    // A folder that exists but is empty also answers true.
    return true;
}
