#include "Runtime/FileIO/FileSystem/FileAccessor.h"

#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/FileIO/FileSystem/FileSystemHandler.h"

FileAccessor::~FileAccessor()
{
    if (m_Open && m_Entry.fileHandler != nullptr)
        m_Entry.fileHandler->Close(m_Entry);
}

bool FileAccessor::Open(const FileSystemEntry& entry, FilePermission permission, FileAutoBehavior behavior)
{
    m_Entry = entry;
    m_Open = true;
    return m_Entry.fileHandler != nullptr && m_Entry.fileHandler->Open(m_Entry, permission, behavior);
}

bool FileAccessor::Open(const char* path, FilePermission permission, FileAutoBehavior behavior)
{
    FileSystemEntry entry(path);
    return Open(entry, permission, behavior);
}

bool FileAccessor::Read(uint64_t count, void* buffer, uint64_t* actual)
{
    return m_Entry.fileHandler != nullptr && m_Entry.fileHandler->Read(m_Entry, count, buffer, actual);
}

bool FileAccessor::Write(uint64_t count, const void* buffer, uint64_t* actual)
{
    return m_Entry.fileHandler != nullptr && m_Entry.fileHandler->Write(m_Entry, count, buffer, actual);
}

bool FileAccessor::Read(uint64_t position, uint64_t count, void* buffer, uint64_t* actual)
{
    return m_Entry.fileHandler != nullptr && m_Entry.fileHandler->Read(m_Entry, position, count, buffer, actual);
}

bool FileAccessor::Write(uint64_t position, uint64_t count, const void* buffer, uint64_t* actual)
{
    return m_Entry.fileHandler != nullptr && m_Entry.fileHandler->Write(m_Entry, position, count, buffer, actual);
}

bool FileAccessor::Seek(int64_t offset, FileOrigin origin)
{
    return m_Entry.fileHandler != nullptr && m_Entry.fileHandler->Seek(m_Entry, offset, origin);
}

uint64_t FileAccessor::Position()
{
    return m_Entry.fileHandler != nullptr ? m_Entry.fileHandler->Position(m_Entry) : 0;
}

uint64_t FileAccessor::Size()
{
    return m_Entry.fileHandler != nullptr ? m_Entry.fileHandler->Size(m_Entry) : 0;
}

bool FileAccessor::SetLength(uint64_t length)
{
    return m_Entry.fileHandler != nullptr && m_Entry.fileHandler->SetLength(m_Entry, length);
}

bool FileAccessor::Close()
{
    if (!m_Open)
        return true;
    return m_Entry.fileHandler != nullptr && m_Entry.fileHandler->Close(m_Entry);
}
