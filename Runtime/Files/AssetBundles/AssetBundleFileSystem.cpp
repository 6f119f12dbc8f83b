/*
 * Routes paths under the bundle root to where their data is: a redirect target, a mounted archive
 * or the local file system. It does no file access of its own; InitializeFileEntry passes each
 * entry on to another handler. Adding an archive or a redirect mounts the handler globally, and
 * removing them unmounts it once nothing needs it. The member mutex guards the redirects, the
 * archive file system pointer and the mounted flag, and methods ending in Locked expect the caller
 * to hold it. One shared instance is created on first use and deleted at runtime cleanup.
 */
#include "Runtime/Files/AssetBundles/AssetBundleFileSystem.h"

#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/FileIO/Archive/ArchiveFileSystem.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/FileIO/LocalFileSystem/LocalFileSystemHandler.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"

namespace
{
const char* const kBundleRoot = "archive:/";

AssetBundleFileSystem* gAssetBundleFileSystem = nullptr;
// Guards only the instance pointer; the state inside the instance has a mutex of its own.
Mutex gAssetBundleFileSystemMutex;

// Only a cleanup callback is registered, since GetAssetBundleFileSystem creates the instance when
// it is first asked for.
RegisterRuntimeInitializeAndCleanup s_ArchiveRedirectCallbacks(nullptr, &ArchiveRedirectFileSystemStaticDestroy, 0);
}

size_t AssetBundleFileSystem::Djb2Hash::operator()(const std::string& text) const
{
    // The hash starts at 5381 and wraps on overflow: "a" gives 5381 * 33 + 97 = 177670. Reading
    // the characters as unsigned keeps bytes above 127 from being subtracted.
    size_t hash = 5381;
    for (unsigned char c : text)
        hash = hash * 33 + c;
    return hash;
}

// A null root becomes an empty mount point, and with that CanHandle accepts every path that is not
// null.
AssetBundleFileSystem::AssetBundleFileSystem(const char* root)
    : archiveFileSystem(nullptr)
    , mountPoint(root != nullptr ? root : "")
    , mountedToGlobal(false)
{
    // The table marks free and erased slots with these two keys, so they must be set before it is
    // used and can never be stored as redirects.
    redirects.set_empty_key(std::string());
    redirects.set_deleted_key(std::string("<>"));
}

AssetBundleFileSystem::~AssetBundleFileSystem()
{
    // Unmounted before the archive file system is deleted, so that the global file system no
    // longer sends paths here when it goes.
    if (mountedToGlobal)
    {
        if (FileSystem* fileSystem = GetFileSystem())
            fileSystem->UnmountHandler(this);
        mountedToGlobal = false;
    }
    if (archiveFileSystem != nullptr)
        ORVEL_DELETE(archiveFileSystem, kMemFile);
    archiveFileSystem = nullptr;
}

// The caller holds the mutex. Does nothing when already mounted, so every Add method can call it
// first.
void AssetBundleFileSystem::MountToGlobalFileSystemLocked()
{
    if (mountedToGlobal)
        return;
    if (FileSystem* fileSystem = GetFileSystem())
        fileSystem->MountHandler(this);
    mountedToGlobal = true;
}

// The caller holds the mutex. A remaining redirect or mounted archive keeps the handler in place.
// The archive file system object itself is kept after an unmount and used again by the next
// AddArchive.
void AssetBundleFileSystem::TryUnmountLocked()
{
    // While no archive file system exists the handler stays: only redirects were ever added.
    if (!mountedToGlobal || !redirects.empty() || archiveFileSystem == nullptr ||
        archiveFileSystem->HasMountedArchives())
        return;
    if (FileSystem* fileSystem = GetFileSystem())
        fileSystem->UnmountHandler(this);
    mountedToGlobal = false;
}

void AssetBundleFileSystem::MountToGlobalFileSystem()
{
    Mutex::AutoLock lock(mutex);
    MountToGlobalFileSystemLocked();
}

void AssetBundleFileSystem::TryUnmountFromGlobalFileSystem()
{
    Mutex::AutoLock lock(mutex);
    TryUnmountLocked();
}

bool AssetBundleFileSystem::IsMountedToGlobal()
{
    Mutex::AutoLock lock(mutex);
    return mountedToGlobal;
}

// The handler is mounted first, and the mount is taken back if the archive cannot be added and
// nothing else needs it. A null reader counts as such a failure. The archive file system exists by
// then, so TryUnmountLocked gets past its null check.
bool AssetBundleFileSystem::AddArchive(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(mutex);
    MountToGlobalFileSystemLocked();
    if (archiveFileSystem == nullptr)
        archiveFileSystem = ORVEL_NEW(ArchiveFileSystem, kMemFile)(mountPoint.c_str());
    const bool mounted = reader != nullptr && archiveFileSystem->MountArchive(reader);
    if (!mounted)
        TryUnmountLocked();
    return mounted;
}

bool AssetBundleFileSystem::AddArchive(const char* path)
{
    Mutex::AutoLock lock(mutex);
    MountToGlobalFileSystemLocked();
    // Both overloads share one archive file system, created by whichever is called first.
    if (archiveFileSystem == nullptr)
        archiveFileSystem = ORVEL_NEW(ArchiveFileSystem, kMemFile)(mountPoint.c_str());
    const bool mounted = archiveFileSystem->MountArchive(path, nullptr);
    if (!mounted)
        TryUnmountLocked();
    return mounted;
}

void AssetBundleFileSystem::RemoveArchive(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(mutex);
    // Without an archive file system no archive was ever added, so there is nothing to remove.
    if (archiveFileSystem == nullptr)
        return;
    if (reader != nullptr)
        archiveFileSystem->UnmountArchive(reader);
    TryUnmountLocked();
}

void AssetBundleFileSystem::RemoveArchive(const char* path)
{
    Mutex::AutoLock lock(mutex);
    if (archiveFileSystem == nullptr)
        return;
    archiveFileSystem->UnmountArchive(path);
    TryUnmountLocked();
}

void AssetBundleFileSystem::AddPath(const std::string& path, const std::string& target)
{
    Mutex::AutoLock lock(mutex);
    MountToGlobalFileSystemLocked();
    const std::string key = GetRelativeFileSystemPath(path.c_str());
    // The two keys the table reserves for itself cannot be redirected.
    if (key.empty() || key == "<>")
        return;
    // A second call for the same path replaces the earlier target.
    redirects[key] = target;
}

void AssetBundleFileSystem::RemovePath(const std::string& path)
{
    Mutex::AutoLock lock(mutex);
    const std::string key = GetRelativeFileSystemPath(path.c_str());
    // The reserved keys must not reach the table's lookup, and AddPath never stored them.
    if (!key.empty() && key != "<>")
    {
        Redirects::iterator found = redirects.find(key);
        if (found != redirects.end())
            redirects.erase(found);
    }
    TryUnmountLocked();
}

// Gives the form in which redirects are keyed. Adding, removing and looking up all go through it,
// so a change here applies to all three alike.
const char* AssetBundleFileSystem::GetRelativeFileSystemPath(const char* path) const
{
    return SkipPathPrefix(path, mountPoint.c_str(), mountPoint.size(), true);
}

bool AssetBundleFileSystem::CanHandle(const char* path)
{
    // The prefix is compared byte for byte, so a root written in other letter case is not handled
    // here.
    return path != nullptr && strncmp(path, mountPoint.c_str(), mountPoint.size()) == 0;
}

bool AssetBundleFileSystem::IsAbsoluteFilePath(const char* path)
{
    return CanHandle(path);
}

std::string AssetBundleFileSystem::ToAbsolute(const char* path)
{
    // A null path is not absolute, so it falls through to the line below, where it is treated as
    // empty.
    if (IsAbsoluteFilePath(path))
        return path;
    return AppendPathName(mountPoint, path != nullptr ? path : "");
}

// A redirect wins over an archive that holds the same path. What is needed from the shared state
// is copied under the lock, and the entry is filled in after its release.
void AssetBundleFileSystem::InitializeFileEntry(FileEntryData& entry)
{
    std::string target;
    bool redirected = false;
    ArchiveFileSystem* archives;
    {
        Mutex::AutoLock lock(mutex);
        const char* key = GetRelativeFileSystemPath(entry.path);
        if (*key != '\0' && strcmp(key, "<>") != 0)
        {
            Redirects::const_iterator found = redirects.find(std::string(key));
            if (found != redirects.end())
            {
                // Copied, because another thread may change or erase the redirect once the lock is
                // released.
                target = found->second;
                redirected = true;
            }
        }
        // Only the destructor deletes the archive file system, so this pointer stays valid after
        // the lock is released for as long as the handler lives.
        archives = archiveFileSystem;
    }
    // Handed over without the lock: the next handler may build entries of its own.
    FileSystem* fileSystem = GetFileSystem();
    if (redirected)
    {
        // From here entry.path is the target, and the handler is chosen by that path.
        if (!entry.CopyPath(target.c_str()))
            return;
        FileSystemHandler* handler = fileSystem != nullptr ? fileSystem->GetHandlerForPath(entry.path) : nullptr;
        // Leaving out this handler keeps a target under the same mount point from calling this
        // method again without end.
        if (handler != nullptr && handler != this)
            handler->InitializeFileEntry(entry);
        return;
    }
    if (archives != nullptr)
        archives->InitializeFileEntry(entry);
    else if (fileSystem != nullptr && fileSystem->LocalFileSystem() != nullptr)
        fileSystem->LocalFileSystem()->InitializeFileEntry(entry);
}

// Nothing to free: InitializeFileEntry leaves no state of this handler in an entry.
void AssetBundleFileSystem::DestroyFileEntry(FileEntryData&)
{
}

// This and the operations below only satisfy the handler interface. Entries are set up by the
// handler they were passed to, so these answer false or 0 without touching their arguments.
bool AssetBundleFileSystem::Open(FileEntryData&, FilePermission, FileAutoBehavior)
{
    return false;
}

bool AssetBundleFileSystem::Read(FileEntryData&, uint64_t, uint64_t, void*, uint64_t*)
{
    return false;
}

bool AssetBundleFileSystem::Read(FileEntryData&, uint64_t, void*, uint64_t*)
{
    return false;
}

bool AssetBundleFileSystem::Write(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t*)
{
    return false;
}

bool AssetBundleFileSystem::Write(FileEntryData&, uint64_t, const void*, uint64_t*)
{
    return false;
}

bool AssetBundleFileSystem::Close(FileEntryData&)
{
    return false;
}

bool AssetBundleFileSystem::Seek(FileEntryData&, int64_t, FileOrigin)
{
    return false;
}

uint64_t AssetBundleFileSystem::Position(const FileEntryData&)
{
    return 0;
}

bool AssetBundleFileSystem::SetLength(FileEntryData&, uint64_t)
{
    return false;
}

uint64_t AssetBundleFileSystem::Size(const FileEntryData&)
{
    return 0;
}

bool AssetBundleFileSystem::IsDir(const FileEntryData&)
{
    return false;
}

bool AssetBundleFileSystem::CreateAsDir(FileEntryData&)
{
    return false;
}

bool AssetBundleFileSystem::Delete(FileEntryData&, bool)
{
    return false;
}

bool AssetBundleFileSystem::Enumerate(const char*, dynamic_array<FileEntryInfo>*, bool, void**, FileEnumerationFlag)
{
    return false;
}

bool AssetBundleFileSystem::Exists(const FileEntryData&)
{
    return false;
}

// The lock keeps two first callers from creating two instances. The instance stays owned here:
// callers must not delete it or use it after the runtime cleanup.
AssetBundleFileSystem* GetAssetBundleFileSystem()
{
    Mutex::AutoLock lock(gAssetBundleFileSystemMutex);
    if (gAssetBundleFileSystem == nullptr)
        gAssetBundleFileSystem = ORVEL_NEW(AssetBundleFileSystem, kMemFile)(kBundleRoot);
    return gAssetBundleFileSystem;
}

void ArchiveRedirectFileSystemStaticDestroy(void*)
{
    Mutex::AutoLock lock(gAssetBundleFileSystemMutex);
    if (gAssetBundleFileSystem != nullptr)
        ORVEL_DELETE(gAssetBundleFileSystem, kMemFile);
    // Cleared under the same lock, so a later GetAssetBundleFileSystem creates a new instance
    // instead of returning the deleted one.
    gAssetBundleFileSystem = nullptr;
}
