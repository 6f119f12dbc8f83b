// Fuzz entry of the archive converter: the input is fed as an incoming
// archive in pieces whose sizes are drawn from the input (converted on the
// feeding thread), then finalised into a target in "mem:/", copied or
// re-packed as the converter chooses. A failure must be a status of -1 or
// false; once the converter is gone and its target deleted, "mem:/" must be
// empty again.

#include "Runtime/Files/Tests/Fuzz/ArchiveFuzzCommon.h"

#include "Runtime/FileIO/Archive/ArchiveStorageConverter.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/FileIO/Memory/MemoryFileSystem.h"

#include <cstdlib>
#include <vector>

namespace
{
const char kConvertTarget[] = "mem:/converted/__data";

class FuzzTargetListener : public IArchiveStorageConverterListener
{
public:
    explicit FuzzTargetListener(CompressionType targetType) : type(targetType) {}
    bool OnArchiveStorageBlocksInfoProcessed(ArchiveStorageConverter* converter, ArchiveStorageReader*) override
    {
        FileSystemEntry("mem:/converted").CreateAsDir();
        return converter->InitializeTargetArchive(kConvertTarget, type, 131072);
    }
    bool OnArchiveStorageDirectoryInfoProcessed(ArchiveStorageConverter*, ArchiveStorageReader*) override
    {
        return true;
    }
    CompressionType type;
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = archivefuzz::Initialize();
    (void)initialized;
    archivefuzz::Steps steps(data, size);
    // A private copy of exactly the input's size, so that reading past it is caught.
    std::vector<uint8_t> bytes(data, data + size);
    gFileSystem->MountMemoryFileSystem();
    {
        FuzzTargetListener listener(steps.Next() % 2 == 0 ? kCompressionLz4 : kCompressionNone);
        ArchiveStorageConverter converter(&listener, false);
        bool failed = false;
        for (size_t at = 0; at < bytes.size() && !failed;)
        {
            const size_t piece = steps.Between1And(65536);
            const size_t count = piece < bytes.size() - at ? piece : bytes.size() - at;
            const int32_t status = converter.ProcessData(bytes.data() + at, count);
            if (status < -1 || status > 1)
                abort();
            failed = status == -1;
            at += count;
        }
        uint32_t crc = 0;
        const bool finalized = converter.FinalizeTargetArchive(&crc);
        if (failed && finalized)
            abort();
    }
    gFileSystem->Delete("mem:/converted", true);
    if (FileSystemEntry("mem:/converted").Exists())
        abort();
    gFileSystem->UnmountMemoryFileSystem();
    return 0;
}
