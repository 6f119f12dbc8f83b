// Fuzz entry of the archive reader and the archive file system: the input is
// mounted from memory; every listed file is opened, read whole (up to a
// bound) and at offsets drawn from the input, through ArchiveReadFile.

#include "Runtime/Files/Tests/Fuzz/ArchiveFuzzCommon.h"

#include "Runtime/FileIO/Archive/ArchiveFileSystem.h"
#include "Runtime/FileIO/FileSystem/FileAccessor.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
const uint64_t kMaxReadSize = 1 << 20;

void ReadFile(ArchiveFileSystem& archives, const char* path, archivefuzz::Steps& steps, std::vector<char>& buffer)
{
    FileSystemEntry entry(path, archives);
    FileAccessor file;
    if (!file.Open(entry, kReadPermission, 0))
        return;
    const uint64_t size = file.Size();
    const uint64_t whole = size < kMaxReadSize ? size : kMaxReadSize;
    buffer.resize(whole + 1);
    uint64_t actual = 0;
    if (file.Read(0, whole, buffer.data(), &actual) && actual > whole)
        abort();
    for (int i = 0; i < 4 && size > 0; ++i)
    {
        // Any position up to the end, the end included (a node may claim the largest size).
        const uint64_t draw = (uint64_t)steps.Next() << 24 ^ steps.Next();
        const uint64_t at = size == ~0ull ? draw : draw % (size + 1);
        const uint64_t count = steps.Between1And((uint32_t)buffer.size());
        if (file.Read(at, count, buffer.data(), &actual) && actual > count)
            abort();
        file.Seek((int64_t)at, kFileOriginBegin);
    }
    file.Close();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = archivefuzz::Initialize();
    (void)initialized;
    archivefuzz::Steps steps(data, size);
    // A private copy of exactly the input's size, so that reading past it is caught.
    std::vector<uint8_t> bytes(data, data + size);
    ArchiveFileSystem archives("archive:/");
    if (!archives.MountArchiveFromMemory(bytes.data(), bytes.size(), false))
        return 0;
    dynamic_array<FileEntryInfo> rows(kMemTempAlloc);
    archives.Enumerate("archive:", &rows, true, nullptr, kEnumerateAll);
    std::vector<char> buffer;
    size_t opened = 0;
    for (const FileEntryInfo& row : rows)
    {
        if (++opened > 64)
            break;
        ReadFile(archives, row.path, steps, buffer);
    }
    archives.UnmountArchiveFromMemory(bytes.data());
    return 0;
}
