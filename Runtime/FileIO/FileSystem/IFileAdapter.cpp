#include "Runtime/FileIO/FileSystem/IFileAdapter.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/FileIO/FileSystem/IFile.h"

bool IFileAdapter::Open(FileEntryData& entry, FilePermission, FileAutoBehavior)
{
    entry.fileHandler = this;
    entry.handlerData = m_File;
    return true;
}

bool IFileAdapter::Read(FileEntryData&, uint64_t position, uint64_t count, void* buffer, uint64_t* actual)
{
    return m_File != nullptr && m_File->Read(position, count, buffer, actual);
}

bool IFileAdapter::Read(FileEntryData&, uint64_t count, void* buffer, uint64_t* actual)
{
    return m_File != nullptr && m_File->Read(count, buffer, actual);
}

bool IFileAdapter::Write(FileEntryData&, uint64_t position, uint64_t count, const void* buffer, uint64_t* actual)
{
    return m_File != nullptr && m_File->Write(position, count, buffer, actual);
}

bool IFileAdapter::Write(FileEntryData&, uint64_t count, const void* buffer, uint64_t* actual)
{
    return m_File != nullptr && m_File->Write(count, buffer, actual);
}

bool IFileAdapter::Close(FileEntryData& entry)
{
    bool closed = true;
    if (m_OwnsFile && m_File != nullptr)
    {
        closed = m_File->Close();
        ORVEL_DELETE(m_File, m_Label);
    }
    m_File = nullptr;
    entry.fileHandler = nullptr;
    entry.handlerData = nullptr;
    const MemLabelIdentifier label = m_Label;
    IFileAdapter* self = this;
    ORVEL_DELETE(self, label);
    return closed;
}

bool IFileAdapter::Seek(FileEntryData&, int64_t offset, FileOrigin origin)
{
    return m_File != nullptr && m_File->Seek(offset, origin);
}

uint64_t IFileAdapter::Position(const FileEntryData&)
{
    return m_File != nullptr ? m_File->Position() : 0;
}

bool IFileAdapter::SetLength(FileEntryData&, uint64_t length)
{
    return m_File != nullptr && m_File->SetLength(length);
}

uint64_t IFileAdapter::Size(const FileEntryData&)
{
    return m_File != nullptr ? m_File->Size() : 0;
}

bool IFileAdapter::CanHandle(const char*)
{
    return false;
}

std::string IFileAdapter::ToAbsolute(const char* path)
{
    return path != nullptr ? path : "";
}

bool IFileAdapter::IsAbsoluteFilePath(const char*)
{
    return false;
}

void IFileAdapter::InitializeFileEntry(FileEntryData& entry)
{
    entry.fileHandler = this;
}

void IFileAdapter::DestroyFileEntry(FileEntryData&)
{
}

bool IFileAdapter::IsDir(const FileEntryData&)
{
    return false;
}

bool IFileAdapter::CreateAsDir(FileEntryData&)
{
    return false;
}

bool IFileAdapter::Delete(FileEntryData&, bool)
{
    return false;
}

bool IFileAdapter::Enumerate(const char*, dynamic_array<FileEntryInfo>*, bool, void**, FileEnumerationFlag)
{
    return false;
}

bool IFileAdapter::Exists(const FileEntryData&)
{
    return m_File != nullptr && m_File->IsOpen();
}
