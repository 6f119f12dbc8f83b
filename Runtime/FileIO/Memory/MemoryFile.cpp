/*
 * Serves file calls from reference-counted contents in memory. The constructor settles which
 * contents the file uses and holds one reference on them; Close gives it back and nulls m_Data,
 * which reads, writes and seeks test first. Calls without a position go through the positioned
 * ones at m_Position, and those move it past the bytes handled.
 */
#include "Runtime/FileIO/Memory/MemoryFile.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/FileIO/FileSystem/IFileAdapter.h"
#include "Runtime/FileIO/Memory/MultiBlocksMemoryFileData.h"
#include "Runtime/FileIO/Memory/SingleBlockMemoryFileData.h"

MemoryFile::MemoryFile(MemLabelIdentifier label, MemoryFileData* data, FilePermission permission)
    : m_Data(data), m_Permission(permission), m_Label(label), m_Position(0)
{
    // New contents start with one reference, which the file simply keeps, so only contents passed
    // in need AddRef. Either way Close has exactly one reference to release.
    if (m_Data != nullptr)
        m_Data->AddRef();
    else
        m_Data = ORVEL_NEW(MultiBlocksMemoryFileData, label)(label, MultiBlocksMemoryFileData::kDefaultBlockSize);
}

MemoryFile::~MemoryFile()
{
    Close();
}

bool MemoryFile::Close()
{
    if (m_Data != nullptr)
    {
        m_Data->Release();
        m_Data = nullptr;
    }
    return true;
}

bool MemoryFile::Read(uint64_t position, uint64_t size, void* buffer, uint64_t* read)
{
    if (m_Data == nullptr || !CanRead())
        return false;
    if (read != nullptr)
        *read = 0;
    // Here m_Position is left alone. With 10 bytes stored, a read of 5 at position 8 goes on
    // instead and can copy 2, which moves m_Position to 10.
    if (m_Data->Size() <= position)
        return true;
    const uint64_t count = m_Data->Read(position, size, buffer);
    m_Position = position + count;
    if (read != nullptr)
        *read = count;
    return true;
}

bool MemoryFile::Read(uint64_t size, void* buffer, uint64_t* read)
{
    return Read(m_Position, size, buffer, read);
}

bool MemoryFile::Write(uint64_t position, uint64_t size, const void* buffer, uint64_t* written)
{
    if (m_Data == nullptr || m_Permission == kReadPermission)
        return false;
    const uint64_t count = m_Data->Write(position, size, buffer);
    m_Position = position + count;
    if (written != nullptr)
        *written = count;
    return true;
}

bool MemoryFile::Write(uint64_t size, const void* buffer, uint64_t* written)
{
    return Write(m_Position, size, buffer, written);
}

bool MemoryFile::Seek(int64_t offset, FileOrigin origin)
{
    if (m_Data == nullptr)
        return false;
    const uint64_t size = m_Data->Size();
    uint64_t target;
    if (origin == kFileOriginEnd)
        target = size - (uint64_t)offset;
    else if (origin == kFileOriginCurrent)
        target = m_Position + (uint64_t)offset;
    else
        target = (uint64_t)offset;
    // Unsigned wrap-around lets this one test catch both ends: seeking -5 from position 3 wraps to
    // a huge target and fails. With 10 bytes, offset 4 from the end gives 6 and passes.
    if (target > size)
        return false;
    m_Position = target;
    return true;
}

bool MemoryFile::SetLength(uint64_t length)
{
    if (m_Data == nullptr || m_Permission == kReadPermission)
        return false;
    // m_Position stays put, so after a cut it may lie past the end, where Read succeeds with
    // nothing.
    m_Data->SetLength(length);
    return true;
}

uint64_t MemoryFile::Size() const
{
    return m_Data != nullptr ? m_Data->Size() : 0;
}

FileSystemEntry MemoryFile::CreateFileSystemEntry(MemLabelIdentifier label, FilePermission permission, void* data,
                                                  size_t size, bool owns)
{
    SingleBlockMemoryFileData* contents = ORVEL_NEW(SingleBlockMemoryFileData, label)(label, data, size, owns);
    MemoryFile* file = ORVEL_NEW(MemoryFile, label)(label, contents, permission);
    contents->Release(); // the file holds the only reference now
    IFileAdapter* adapter = ORVEL_NEW(IFileAdapter, label)(file, label, true);

    FileSystemEntry entry;
    entry.fileHandler = adapter;
    return entry;
}
