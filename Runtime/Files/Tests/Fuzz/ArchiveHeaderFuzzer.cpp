// Fuzz entry of the archive record readers: the input is read as an archive
// file through an in-memory file, with every reader the signature allows,
// then as a blocks-info section and a directory, and the size and offset
// functions run on what was read.

#include "Runtime/Files/Tests/Fuzz/ArchiveFuzzCommon.h"

#include "Runtime/FileIO/Archive/ArchiveStorageHeader.h"
#include "Runtime/FileIO/FileSystem/FileAccessor.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/FileIO/Memory/MemoryFile.h"

#include <cstdlib>

using namespace ArchiveStorageHeader;

namespace
{
void ReadAs(const uint8_t* data, size_t size, bool sections)
{
    FileSystemEntry entry =
        MemoryFile::CreateFileSystemEntry(kMemTempAlloc, kReadPermission, const_cast<uint8_t*>(data), size, false);
    FileAccessor file;
    if (!file.Open(entry, kReadPermission, 0))
        abort();
    Header header;
    BlocksInfo blocks;
    DirectoryInfo directory;
    if (sections)
    {
        if (ReadBlocksInfo(file, header, blocks) == kArchiveReadOk)
            ReadDirectoryInfo(file, header, directory);
        ReadDirectoryInfo_OrvelWebAndOrvelRaw(file, directory);
    }
    else
    {
        IsArchiveFile(file);
        file.Seek(0, kFileOriginBegin);
        if (ReadHeaderSignature(file, header) == kArchiveReadOk)
        {
            int32_t status;
            if (CanReadAll(header))
                status = ReadAll(file, header, blocks, directory);
            else if (CanReadHeaderAndBlocksInfo(header))
                status = ReadHeaderAndBlocksInfo(file, header, blocks);
            else
                status = ReadHeader(file, header);
            if (status == kArchiveReadOk && !CanReadAll(header))
            {
                if (ReadBlocksInfo(file, header, blocks) == kArchiveReadOk)
                    ReadDirectoryInfo(file, header, directory);
            }
        }
    }
    // A count is never trusted beyond the bytes that hold it.
    if (blocks.blocks.size() > size || directory.nodes.size() > size)
        abort();
    volatile uint64_t sink = GetHeaderSize(header) + GetBlocksInfoSize(blocks) + GetDirectoryInfoSize(directory) +
                             GetBlocksInfoOffset(header) + GetDataOffset(header) +
                             GetSizeRequiredToParseHeaderAndBlocksInfo(header);
    (void)sink;
    file.Close();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = archivefuzz::Initialize();
    (void)initialized;
    ReadAs(data, size, false);
    ReadAs(data, size, true);
    return 0;
}
