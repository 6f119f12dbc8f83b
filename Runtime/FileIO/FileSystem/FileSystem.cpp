/*
 * Routes each path to the handler that serves it and carries out path-level operations through
 * that handler. Look-ups walk m_Handlers from the newest to the oldest under m_Mutex and fall back
 * to m_DefaultHandler. Operations such as Delete or CreatePath build a FileEntryData on the stack,
 * bind it with InitializeEntry and then call the handler the entry ended up with. Questions about
 * application and user folders go straight to the local handler. SetLocalHandlerFactory has to
 * come before Start, because the constructor is where the factory is read.
 */
#include "Runtime/FileIO/FileSystem/FileSystem.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Utilities/Folders.h"
#include "Runtime/FileIO/Archive/ArchiveFileSystem.h"
#include "Runtime/FileIO/FileSystem/FileEntryData.h"
#include "Runtime/FileIO/FileSystem/FileSystemHandler.h"
#include "Runtime/FileIO/FileHelpers.h"
#include "Runtime/FileIO/FileSystem/HandlerChain.h"
#include "Runtime/FileIO/FileSystem/MountedHandlerUses.h"
#include "Runtime/FileIO/LocalFileSystem/LocalFileSystemHandler.h"
#include "Runtime/FileIO/LocalFileSystem/LocalFileSystemPosix.h"
#include "Runtime/FileIO/Memory/MemoryFileSystem.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"

#include <cstring>
#include <vector>

FileSystem* gFileSystem = nullptr;

namespace
{
const char kMemoryFileSystemMountPoint[] = "mem:/";
FileSystem::LocalHandlerFactory s_LocalHandlerFactory = nullptr;

void InitializeFileSystemModule(void*)
{
}

void CleanupFileSystemModule(void*)
{
}

// Both callbacks are empty: registering them neither creates nor destroys the file system, whose
// life is set by Start and Shutdown.
RegisterRuntimeInitializeAndCleanup s_FileSystemCallbacks(InitializeFileSystemModule, CleanupFileSystemModule, 0);
}

void FileSystem::Start()
{
    if (gFileSystem != nullptr)
        return;
    // Stored before the hooks are installed, so a hook called straight afterwards finds a file
    // system.
    gFileSystem = ORVEL_NEW(FileSystem, kMemFile)();
    // The core's log and application folders go through the file system too.
    folders::SetHooks(folders::Hooks{&::IsDirectoryCreated, &::CreateDirectoryRecursive, &::GetApplicationPath});
}

void FileSystem::SetLocalHandlerFactory(LocalHandlerFactory factory)
{
    s_LocalHandlerFactory = factory;
}

void FileSystem::Shutdown()
{
    // The hooks go first, so the core's folder code stops calling in before the file system
    // disappears.
    folders::SetHooks(folders::Hooks{nullptr, nullptr, nullptr});
    FileSystem* fileSystem = gFileSystem;
    // Cleared before the delete, so code that asks for the file system during its destruction gets
    // null, not a half-destroyed object.
    gFileSystem = nullptr;
    ORVEL_DELETE(fileSystem, kMemFile);
}

FileSystem::FileSystem()
    : m_DefaultHandler(nullptr)
    , m_LocalFileSystem(nullptr)
    , m_DataArchive(nullptr)
    , m_MemoryFileSystem(nullptr)
    , m_Handlers(kMemFile)
    , m_MemoryFileSystemMountCount(0)
{
    m_LocalFileSystem = s_LocalHandlerFactory != nullptr ? s_LocalHandlerFactory()
                                                  : ORVEL_NEW(LocalFileSystemPosix, kMemFile)();
    // Both pointers name the same object until MountDataFolderFileSystem installs a chain; the
    // destructor compares them so as not to delete the local handler twice.
    m_DefaultHandler = m_LocalFileSystem;
    m_MemoryFileSystem = ORVEL_NEW(MemoryFileSystem, kMemFile)(kMemoryFileSystemMountPoint);
}

// The chain is deleted first because it refers to the archive and the local handler, which are
// deleted separately after it.
FileSystem::~FileSystem()
{
    // The chain that serves the data folder is ours too.
    if (m_DefaultHandler != m_LocalFileSystem)
        ORVEL_DELETE(m_DefaultHandler, kMemFile);
    ORVEL_DELETE(m_MemoryFileSystem, kMemFile);
    ORVEL_DELETE(m_DataArchive, kMemFile);
    ORVEL_DELETE(m_LocalFileSystem, kMemFile);
}

// Gives a bare pointer without taking a use, so a mounted handler may be unmounted and destroyed
// after the return. FindHandlerAndHold is the form that keeps it alive for an entry.
FileSystemHandler* FileSystem::GetHandlerForPath(const char* path) const
{
    Mutex::AutoLock lock(m_Mutex);
    // The index is unsigned, so the loop counts from size down to 1 and reads i - 1: three
    // handlers are asked as 2, 1, 0, and an empty list goes straight to the default.
    for (size_t i = m_Handlers.size(); i > 0; --i)
    {
        FileSystemHandler* handler = m_Handlers[i - 1];
        if (handler->CanHandle(path))
            return handler;
    }
    return m_DefaultHandler;
}

FileSystemHandler* FileSystem::FindHandlerAndHold(FileEntryData& entry, const char* path) const
{
    Mutex::AutoLock lock(m_Mutex);
    for (size_t i = m_Handlers.size(); i > 0; --i)
    {
        FileSystemHandler* handler = m_Handlers[i - 1];
        if (!handler->CanHandle(path))
            continue;
        // The memory file system is the file system's own: it outlives every entry.
        if (handler != m_MemoryFileSystem)
            mountedhandleruses::Hold(entry, handler);
        return handler;
    }
    // No use is taken for the default handler, which the file system itself owns.
    return m_DefaultHandler;
}

void FileSystem::InitializeEntry(FileEntryData& entry, const char* path) const
{
    if (!SetEntryPath(entry, path))
        return;
    // CanHandle sees the caller's text, not entry.path, whose backslashes are already turned. Null
    // is looked up as the empty path, the same path SetEntryPath stored for it.
    FileSystemHandler* handler = FindHandlerAndHold(entry, path != nullptr ? path : "");
    if (handler != nullptr)
        handler->InitializeFileEntry(entry);
    // A handler that handed the entry on to another (a redirect) keeps no
    // trace of it: the entry needs no use of it.
    if (entry.heldHandler != nullptr && entry.handler != entry.heldHandler)
        mountedhandleruses::Release(entry);
}

void FileSystem::MountHandler(FileSystemHandler* handler)
{
    if (handler == nullptr)
        return;
    Mutex::AutoLock lock(m_Mutex);
    m_Handlers.push_back(handler);
}

void FileSystem::RemoveHandler(FileSystemHandler* handler)
{
    Mutex::AutoLock lock(m_Mutex);
    // Closes the gaps in place and keeps the mounting order, on which look-up precedence rests.
    // Removing A from [A, B, A, C] moves B to 0 and C to 1, leaving kept at 2.
    size_t kept = 0;
    for (size_t i = 0; i < m_Handlers.size(); ++i)
    {
        if (m_Handlers[i] != handler)
            m_Handlers[kept++] = m_Handlers[i];
    }
    m_Handlers.resize_uninitialized(kept);
}

void FileSystem::UnmountHandler(FileSystemHandler* handler)
{
    // The removal must come before the wait, or new entries could go on binding. m_Mutex is free
    // again during the wait, since threads still using the handler may need it for other look-ups
    // before they let go.
    RemoveHandler(handler);
    // No new entry binds to it now; those other threads hold go first.
    mountedhandleruses::WaitUntilNoOtherThreadUses(handler);
}

void FileSystem::MountDataFolderFileSystem(const std::string& dataFolder, const std::string& archivePath)
{
    FileEntryData archive;
    InitializeEntry(archive, archivePath.c_str());
    if (archive.handler == nullptr || !archive.handler->Exists(archive))
        return;

    // One archive at most is mounted; a second call leaves the first in place.
    if (m_DataArchive != nullptr)
    {
        printf_console("Player data archive is already mounted!");
        return;
    }

    ArchiveFileSystem* dataArchive = ORVEL_NEW(ArchiveFileSystem, kMemFile)(dataFolder.c_str());
    if (!dataArchive->MountArchive(archivePath.c_str(), nullptr))
    {
        printf_console("Failed to install Player data archive: %s!", archivePath.c_str());
        // m_DataArchive is still null here, so a later call can try again.
        ORVEL_DELETE(dataArchive, kMemFile);
        return;
    }

    // Paths no mounted handler takes ask the archive first, then the disk.
    HandlerChain* chain = ORVEL_NEW(HandlerChain, kMemFile)();
    // The order of the two pushes matters: the archive goes in last to be the one asked first.
    chain->PushHandler(m_LocalFileSystem);
    chain->PushHandler(dataArchive);
    m_DataArchive = dataArchive;
    // From here on m_DefaultHandler differs from m_LocalFileSystem, which tells the destructor
    // that there is a chain to delete. LocalFileSystem() still gives the plain disk handler.
    m_DefaultHandler = chain;
}

int FileSystem::GetMemoryFileSystemMountCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_MemoryFileSystemMountCount;
}

MemoryFileSystem* FileSystem::MountMemoryFileSystem()
{
    // MountHandler locks m_Mutex again under this lock, so the mutex must let its owner lock it
    // twice.
    Mutex::AutoLock lock(m_Mutex);
    // The list changes on the first mount and the last release: two mounts take the count from 0
    // to 2 with one push, and of two unmounts the one that finds 1 removes the handler.
    if (m_MemoryFileSystemMountCount++ <= 0)
        MountHandler(m_MemoryFileSystem);
    return m_MemoryFileSystem;
}

void FileSystem::UnmountMemoryFileSystem()
{
    Mutex::AutoLock lock(m_Mutex);
    // RemoveHandler is enough, without the wait of UnmountHandler: entries hold no use of the
    // memory file system, and the object lives on until the destructor.
    if (m_MemoryFileSystemMountCount-- == 1)
        RemoveHandler(m_MemoryFileSystem);
}

// Needs no FileSystem object, as the directory is kept by the local handler's class.
std::string FileSystem::CurrentDirectory()
{
    return LocalFileSystemHandler::CurrentDirectory();
}

std::string FileSystem::SetCurrentDirectory(const std::string& path)
{
    return LocalFileSystemHandler::SetCurrentDirectory(path);
}

void FileSystem::SetApplicationPath(const char* path)
{
    LocalFileSystemHandler::SetApplicationPath(path);
}

// This getter and the folder getters below ask the local handler directly, so mounted handlers and
// the archive chain have no say in them.
std::string FileSystem::GetApplicationPath() const
{
    return m_LocalFileSystem->GetApplicationPath();
}

std::string FileSystem::GetApplicationFolder() const
{
    return m_LocalFileSystem->GetApplicationFolder();
}

std::string FileSystem::GetApplicationContentsPath() const
{
    return m_LocalFileSystem->GetApplicationContentsPath();
}

std::string FileSystem::GetApplicationManagedPath() const
{
    return m_LocalFileSystem->GetApplicationManagedPath();
}

std::string FileSystem::GetUserAppDataFolder() const
{
    return m_LocalFileSystem->GetUserAppDataFolder();
}

std::string FileSystem::GetUserAppCacheFolder() const
{
    return m_LocalFileSystem->GetUserAppCacheFolder();
}

std::string FileSystem::GetUserConfigFolder() const
{
    return m_LocalFileSystem->GetUserConfigFolder();
}

// Asks the mounted handlers IsAbsoluteFilePath, not CanHandle, so a handler can settle the answer
// without being the one that would serve the path. The lock ends before the local handler is
// called. Null gives an empty string.
std::string FileSystem::ToAbsolute(const char* path) const
{
    if (path == nullptr)
        return std::string();
    {
        Mutex::AutoLock lock(m_Mutex);
        for (size_t i = m_Handlers.size(); i > 0; --i)
        {
            if (m_Handlers[i - 1]->IsAbsoluteFilePath(path))
                return path;
        }
    }
    return m_LocalFileSystem->ToAbsolute(path);
}

bool FileSystem::IsAbsoluteFilePath(const char* path) const
{
    if (path == nullptr)
        return false;
    {
        Mutex::AutoLock lock(m_Mutex);
        for (size_t i = m_Handlers.size(); i > 0; --i)
        {
            if (m_Handlers[i - 1]->IsAbsoluteFilePath(path))
                return true;
        }
    }
    return m_LocalFileSystem->IsAbsoluteFilePath(path);
}

bool FileSystem::CreatePath(const char* path)
{
    if (path == nullptr)
        return true;
    std::vector<std::string> components = FindSeparatedPathComponents(path, std::strlen(path), '/');
    if (IsAbsoluteFilePath(path))
    {
        FileEntryData whole;
        InitializeEntry(whole, path);
        // A shortcut for an absolute path: if the whole folder can be made in one call, the walk
        // from the root is skipped.
        if (whole.handler != nullptr && whole.handler->CreateAsDir(whole))
            return true;
        components.insert(components.begin(), "/");
    }

    std::string partial;
    for (const std::string& component : components)
    {
        // With the components "/", "a" and "b" the folders tried are "/", "/a" and "/a/b"; the
        // test on the last character avoids "//a". Parents come before children because a folder
        // needs an existing parent.
        if (!partial.empty() && partial.back() != '/')
            partial += '/';
        partial += component;
        FileEntryData folder;
        InitializeEntry(folder, partial.c_str());
        if (folder.handler != nullptr)
            folder.handler->CreateAsDir(folder); // the folder may exist already
    }
    return true;
}

bool FileSystem::Delete(const char* path, bool recursive)
{
    FileEntryData entry;
    InitializeEntry(entry, path);
    return entry.handler != nullptr && entry.handler->Delete(entry, recursive);
}

bool FileSystem::MoveToTrash(const char* path)
{
    FileEntryData entry;
    InitializeEntry(entry, path);
    return entry.handler != nullptr && entry.handler->MoveToTrash(entry);
}

bool FileSystem::Enumerate(const char* path, dynamic_array<FileEntryInfo>* out, bool recursive, FileEnumerationFlag flags)
{
    if (path == nullptr || out == nullptr)
        return false;
    // The listed folder keeps its path as given, backslashes included.
    FileEntryData folder;
    if (!folder.CopyPath(path))
    {
        // CopyPath fails without a log line, so the same text goes through SetEntryPath, which
        // fails too and writes one.
        SetEntryPath(folder, path); // reports the refusal
        return false;
    }
    // A use taken here lasts until folder is destroyed at the return, so another thread's
    // UnmountHandler waits for the whole listing.
    FileSystemHandler* handler = FindHandlerAndHold(folder, path);
    if (handler == nullptr)
        return false;
    handler->InitializeFileEntry(folder);
    if (folder.handler == nullptr)
        return false;
    void* cursorTarget = nullptr;
    void** cursor = &cursorTarget;
    // Goes through folder.handler, since binding may have handed the entry to a handler other than
    // the one found.
    return folder.handler->Enumerate(folder.path, out, recursive, cursor, flags);
}

std::string FileSystem::LastErrorMessage() const
{
    return m_LocalFileSystem->LastErrorMessage();
}

// Asks the local handler whichever handler failed; the error of one entry's operation is in that
// entry's lastError.
int FileSystem::LastError() const
{
    return m_LocalFileSystem->LastError();
}
