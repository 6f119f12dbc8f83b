#include "Runtime/FileIO/File.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/FileIO/FileSystem/FileAccessor.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/FileIO/FileSystem/FileSystemHandler.h"

#include <string>

namespace
{
const int kOpenAttempts = 5;
const double kOpenRetryDelay = 0.2;
}

File::File() : m_Entry(nullptr), m_Accessor(nullptr), m_Position(0)
{
}

File::~File()
{
    Close();
}

bool File::Open(const std::string& path, Permission permission, AutoBehavior behavior)
{
    FileSystemEntry entry(path.c_str());
    return OpenFileSystemEntry(entry, permission, behavior);
}

void File::Release()
{
    ORVEL_DELETE(m_Accessor, kMemResource);
    ORVEL_DELETE(m_Entry, kMemResource);
    m_Accessor = nullptr;
    m_Entry = nullptr;
}

bool File::OpenFileSystemEntry(const FileSystemEntry& entry, Permission permission, AutoBehavior behavior)
{
    Close();
    m_Position = 0;

    m_Entry = ORVEL_NEW(FileSystemEntry, kMemResource)(entry);
    m_Accessor = ORVEL_NEW(FileAccessor, kMemResource)();

    const int attempts = (behavior & kRetryOpen) ? kOpenAttempts : 1;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (attempt > 0)
            Thread::Sleep(kOpenRetryDelay);
        if (m_Accessor->Open(*m_Entry, permission, 0))
            return true;
    }
    // Nothing was opened, so there is nothing to close and nothing to report.
    Release();
    return false;
}

size_t File::Read(void* buffer, size_t size)
{
    if (m_Accessor == nullptr)
        return 0;
    uint64_t read = 0;
    m_Accessor->Read(size, buffer, &read);
    m_Position += read;
    return (size_t)read;
}

size_t File::Read(uint64_t position, void* buffer, size_t size)
{
    if (m_Accessor == nullptr)
        return 0;
    uint64_t read = 0;
    m_Accessor->Read(position, size, buffer, &read);
    m_Position = position + read;
    return (size_t)read;
}

bool File::Write(const void* buffer, size_t size)
{
    if (m_Accessor == nullptr)
        return false;
    uint64_t written = 0;
    const bool ok = m_Accessor->Write(size, buffer, &written);
    m_Position += written;
    return ok && written == size;
}

bool File::Write(uint64_t position, const void* buffer, size_t size)
{
    if (m_Accessor == nullptr)
        return false;
    uint64_t written = 0;
    const bool ok = m_Accessor->Write(position, size, buffer, &written);
    m_Position = position + written;
    return ok && written == size;
}

uint64_t File::GetFileLength() const
{
    return m_Entry != nullptr ? m_Entry->Size() : 0;
}

bool File::SetFileLength(uint64_t length)
{
    return m_Accessor != nullptr && m_Accessor->SetLength(length);
}

bool File::Lock(LockMode mode, bool)
{
    return m_Entry != nullptr && m_Entry->Lock(mode);
}

bool File::Close()
{
    bool closed = true;
    if (m_Accessor != nullptr)
    {
        closed = m_Accessor->Close();
        if (!closed)
        {
            const std::string message = std::string("Closing file ") + (m_Entry != nullptr ? m_Entry->Path() : "");
            DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 1);
        }
    }
    Release();
    return closed;
}

void File::SetCurrentDirectory(const std::string& path)
{
    FileSystem::SetCurrentDirectory(path);
}

std::string File::GetCurrentDirectory()
{
    return FileSystem::CurrentDirectory();
}

void File::CleanupClass()
{
    FileSystem::SetCurrentDirectory(std::string());
}
