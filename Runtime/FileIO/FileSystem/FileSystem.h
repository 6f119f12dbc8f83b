#pragma once

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/FileIO/FileSystem/FileEntryData.h"

#include <string>

class FileSystemHandler;
class LocalFileSystemHandler;
class MemoryFileSystem;

/// The one virtual file system of the process (gFileSystem). A path is served
/// by the most recently mounted handler that accepts it, else by the default
/// handler: the local disk, or, once the player's data archive is mounted, a
/// chain of the archive and the local disk.
///
/// Any thread looks paths up (the loading thread, job workers) while handlers
/// are mounted and unmounted: the list of mounted handlers is read and changed
/// under m_Mutex, which also guards the memory file system's mount count. An
/// entry bound to a mounted handler holds a use of it (MountedHandlerUses.h),
/// and UnmountHandler returns only once no other thread holds one, so that
/// whoever mounted the handler may destroy it then.
class FileSystem
{
public:
    /// Creates the file system with its local handler and its (unmounted) memory
    /// file system and publishes it in gFileSystem. Does nothing when it exists.
    static void Start();
    /// Destroys the file system and clears gFileSystem. Mounted handlers belong to whoever mounted them.
    static void Shutdown();
    /// Makes the local handler of the file systems started from now on (allocated
    /// with ORVEL_NEW in kMemFile; the file system deletes it). The application
    /// shell installs its own before the file system starts; null, the default,
    /// gives the POSIX handler.
    typedef LocalFileSystemHandler* (*LocalHandlerFactory)();
    static void SetLocalHandlerFactory(LocalHandlerFactory factory);

    /// The last-mounted handler whose CanHandle accepts the path, else the default handler.
    FileSystemHandler* GetHandlerForPath(const char* path) const;
    /// Builds an entry for the path: backslashes turned into "/", bound to the
    /// handler that serves the path. A path longer than 1039 bytes is refused
    /// (SetEntryPath): the entry has no handler and every operation on it fails.
    void InitializeEntry(FileEntryData& entry, const char* path) const;

    /// Appends a handler to the mounted list (null is ignored; a handler may appear twice).
    void MountHandler(FileSystemHandler* handler);
    /// Removes every occurrence of the handler, then waits until no entry of
    /// another thread is bound to it any more (the calling thread's own
    /// entries stay its business).
    void UnmountHandler(FileSystemHandler* handler);

    /// Mounts the archive at archivePath over the data folder when it exists;
    /// failures are only printed to the console.
    void MountDataFolderFileSystem(const std::string& dataFolder, const std::string& archivePath);

    /// Counted mounting of the memory file system ("mem:/"); returns it in every case.
    MemoryFileSystem* MountMemoryFileSystem();
    /// Unmounts the memory file system when the last mount is released.
    void UnmountMemoryFileSystem();
    /// The balance of the counted mounts of the memory file system.
    int GetMemoryFileSystemMountCount();

    LocalFileSystemHandler* LocalFileSystem() const { return m_LocalFileSystem; }
    FileSystemHandler* DefaultHandler() const { return m_DefaultHandler; }

    /// The process-wide current directory that relative paths are taken against.
    static std::string CurrentDirectory();
    /// Stores a new current directory and returns the previous one.
    static std::string SetCurrentDirectory(const std::string& path);
    static void SetApplicationPath(const char* path);

    std::string GetApplicationPath() const;
    std::string GetApplicationFolder() const;
    std::string GetApplicationContentsPath() const;
    std::string GetApplicationManagedPath() const;
    std::string GetUserAppDataFolder() const;
    std::string GetUserAppCacheFolder() const;
    std::string GetUserConfigFolder() const;

    /// The path unchanged when a mounted handler calls it absolute; else the local handler's absolute form.
    std::string ToAbsolute(const char* path) const;
    bool IsAbsoluteFilePath(const char* path) const;

    /// Creates every missing folder of the path; failures show only in what is
    /// missing afterwards, so the answer is always true.
    bool CreatePath(const char* path);
    bool Delete(const char* path, bool recursive);
    bool MoveToTrash(const char* path);
    /// Appends the rows of the folder at path to out through the handler that serves it.
    bool Enumerate(const char* path, dynamic_array<FileEntryInfo>* out, bool recursive, FileEnumerationFlag flags);

    /// The system's text for the current errno.
    std::string LastErrorMessage() const;
    int LastError() const;

private:
    template<class T> friend void delete_internal(T* p, MemLabelIdentifier label);

    FileSystem();
    ~FileSystem();
    /// Removes every occurrence of the handler from the list (under m_Mutex), without waiting.
    void RemoveHandler(FileSystemHandler* handler);
    /// The handler serving path, and, when it is a mounted one, a use of it
    /// that entry holds from now on (taken under m_Mutex, so that an unmount
    /// cannot slip between the look-up and the binding).
    FileSystemHandler* FindHandlerAndHold(FileEntryData& entry, const char* path) const;
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    FileSystemHandler* m_DefaultHandler;
    LocalFileSystemHandler* m_LocalFileSystem;
    FileSystemHandler* m_DataArchive;
    MemoryFileSystem* m_MemoryFileSystem;
    dynamic_array<FileSystemHandler*> m_Handlers;
    mutable Mutex m_Mutex;
    int m_MemoryFileSystemMountCount;
};

extern FileSystem* gFileSystem;

/// The file system; null before FileSystem::Start and after FileSystem::Shutdown.
inline FileSystem* GetFileSystem()
{
    return gFileSystem;
}

inline bool FileSystemIsMounted()
{
    return gFileSystem != nullptr;
}
