/*
 * Checks bundles whose archives have to be converted before they can be loaded, coming from a
 * stream, a file or a block of memory. Without a cache path the converted archive goes to a folder
 * under "mem:/" that lives as long as the bundle; with one it goes to the cache entry. The tests
 * therefore watch three things besides the loaded bundle: the list of memory folders, the mount
 * count of the memory file system and the bundle's delete-on-unload path. The fixture holds a
 * mount of its own, and its count is the level that each test must return to.
 */
#include "Runtime/FileIO/Tests/ArchiveTestWriter.h"
#include "Runtime/FileIO/Tests/FilesTestSupport.h"
#include "Runtime/Files/Tests/AssetBundleFixtureWriter.h"
#include "Runtime/Files/Tests/AssetBundleTestSupport.h"

#include "Runtime/Core/Hash/CRC32.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadFromFileAsyncOperation.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadFromMemoryAsyncOperation.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadFromStreamAsyncOperation.h"
#include "Runtime/Files/AssetBundles/AssetBundleManager.h"
#include "Runtime/Files/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Files/AssetBundles/CachingManager.h"
#include "Runtime/FileIO/Archive/ArchiveStorageReader.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"

#include "Runtime/Serialize/PreloadManager.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace bundlefixture;

namespace
{
const char kConvertedUrl[] = "http://127.0.0.1:8123/bundles/lzma.orvel";

// The pair of lzma and form picks the kind of archive: the cases below use form 1 for the web form
// and 2 for the raw form, and 0 is the default.
BundleLayout ConvertedBundle(const std::string& cab, const std::string& name, bool lzma, int form = 0)
{
    BundleLayout layout;
    layout.cab = cab;
    layout.bundleName = name;
    layout.assets = { { "assets/crate.txt", 2, { 2 } } };
    layout.mainAsset = 0;
    layout.lzmaStream = lzma;
    layout.form = form;
    return layout;
}

// The type is checked before the cast; an ID of 0, as failed loads report it, is expected to give
// null.
AssetBundle* ConvertedBundleByID(int instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr && object->IsDerivedFrom(142) ? static_cast<AssetBundle*>(object) : nullptr;
}

/// The CRC-32 of an archive's logical stream.
uint32_t ConvertedStreamCrc(const std::string& archive)
{
    ArchiveStorageReader* reader = ORVEL_NEW(ArchiveStorageReader, kMemFile)();
    uint32_t crc = 0;
    // Initialize answers 0 on success. On a failure the CRC stays 0, which is why the caller
    // asserts that it is not 0 before using it.
    if (reader->Initialize(archivetest::MakeMemoryEntry(archive)) == 0)
    {
        std::string stream(reader->GetStreamLength(), '\0');
        uint64_t actual = 0;
        // Only the bytes that were really read go into the CRC.
        if (reader->Read(0, stream.size(), &stream[0], &actual))
            crc = CRCDone(CRCFeed(CRCBegin(), stream.data(), (size_t)actual));
    }
    reader->Release();
    return crc;
}

/// The folders at the top of "mem:/".
std::vector<std::string> MemoryFolderNames()
{
    // An empty result is how the tests see that a conversion has left no output behind.
    dynamic_array<FileEntryInfo> rows(kMemTempAlloc);
    gFileSystem->Enumerate("mem:/", &rows, false, kEnumerateAll);
    std::vector<std::string> names;
    for (const FileEntryInfo& row : rows)
        names.push_back(row.path);
    return names;
}

/// Bundle loads with a caching root of their own under a fresh HOME, and a
/// mount of the memory file system of the test's own, so that "mem:/" can be listed.
class AssetBundleConversionTest : public bundletest::AssetBundleTest
{
protected:
    // m_Folder is declared before m_Home because its path is the value HOME gets.
    AssetBundleConversionTest() : m_Home("HOME", m_Folder.Path().c_str())
    {
        Cache& cache = GetCachingManager().GetCurrentCache();
        m_SavedMaximum = cache.GetMaximumDiskSpace();
        cache.SetMaximumDiskSpaceAvailable(INT64_MAX);
        gFileSystem->MountMemoryFileSystem();
        // Taken after the fixture's own mount, so a loaded bundle with a memory folder shows as
        // this number plus one.
        m_MountCount = gFileSystem->GetMemoryFileSystemMountCount();
    }
    ~AssetBundleConversionTest() override
    {
        gFileSystem->UnmountMemoryFileSystem();
        // The caching manager outlives the test, so a setting that a test changed has to be put
        // back for the next one.
        GetCachingManager().SetCompressionEnabled(true);
        GetCachingManager().GetCurrentCache().SetMaximumDiskSpaceAvailable(m_SavedMaximum);
        // The caches' index threads read HOME: they end before it is put back.
        GetCachingManager().StopIndexThreads();
    }

    // The settings are made before any byte is fed. An empty cache path, the default, sends the
    // converted archive to a memory folder. The caller has to release the operation.
    AssetBundleLoadFromStreamAsyncOperation* NewOperation(bool threaded, const std::string& cachePath = "")
    {
        AssetBundleLoadFromStreamAsyncOperation* operation =
            ORVEL_NEW(AssetBundleLoadFromStreamAsyncOperation, kMemFile)(kConvertedUrl);
        operation->SetThreadedConversion(threaded);
        operation->SetCachePath(cachePath);
        return operation;
    }

    /// Feeds the bytes in pieces, checking that the two sizes agree all the way.
    static bool FeedInPieces(AssetBundleLoadFromStreamAsyncOperation& operation, const std::string& bytes, size_t piece)
    {
        // The last piece may be shorter: 2500 bytes in pieces of 1000 go in as 1000, 1000 and 500.
        // A refused piece ends the feeding at once with false, before the size checks.
        for (size_t at = 0; at < bytes.size(); at += piece)
        {
            if (!operation.FeedStream(bytes.data() + at, std::min(piece, bytes.size() - at)))
                return false;
            EXPECT_EQ(operation.GetDownloadedBytes(), operation.GetExpectedStreamSize());
            const uint64_t size = operation.GetExpectedStreamSize();
            // The size is 0 until enough of the header has arrived to know it, and from then on it
            // must be that of the whole archive.
            EXPECT_TRUE(size == 0 || size == bytes.size()) << size;
        }
        return true;
    }

    // Reads the data file of an entry straight from disk, so the test sees the stored form and not
    // what a reader makes of it.
    std::string EntryData(const std::string& cachePath) const
    {
        const std::string folder = GetCachingManager().GetCurrentCache().GetFolder(cachePath, false);
        return filestest::ReadFile(AppendPathName(folder, "__data"));
    }

    filestest::TempFolder m_Folder;
    ScopedEnv m_Home;
    int64_t m_SavedMaximum;
    int m_MountCount;
};
}

// Covers each form that cannot be used as it is, on the calling thread or on a conversion thread,
// from the first byte to the removal of the memory folder when the bundle is unloaded.
TEST_F(AssetBundleConversionTest, BundlesThatMustBeConvertedLoadFromATemporaryMemoryFolder)
{
    struct Case
    {
        const char* name;
        bool lzma;
        int form;
        bool threaded;
    };
    const Case cases[] = {
        { "lzma stream", true, 0, false }, { "lzma stream on a thread", true, 0, true },
        { "web form", true, 1, true },     { "raw form", false, 2, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string archive = WriteBundleArchive(ConvertedBundle("CAB-cv1", "converted", c.lzma, c.form));
        AssetBundleLoadFromStreamAsyncOperation* operation = NewOperation(c.threaded);
        EXPECT_EQ(0u, operation->GetDownloadedBytes());
        // Pieces of 1000 bytes make the headers and the data arrive across several feeds instead
        // of in one.
        ASSERT_TRUE(FeedInPieces(*operation, archive, 1000));
        ASSERT_TRUE(operation->FinalizeStream()) << operation->GetResultStr();
        // Progress and downloaded bytes are both back at 0 once the stream has been finalized.
        EXPECT_EQ(0.0f, operation->GetProgress());
        EXPECT_EQ(0u, operation->GetDownloadedBytes());
        operation->IntegrateImmediately();
        AssetBundle* bundle = ConvertedBundleByID(operation->GetAssetBundleInstanceID());
        // The ID is read before the release; the bundle lives on without the operation.
        operation->Release();
        ASSERT_NE(nullptr, bundle);
        EXPECT_EQ("asset2", std::string(LoadMainObjectFromAssetBundle(*bundle)->GetName()));

        // Copied, because the bundle is gone by the time the folder's removal is checked.
        const std::string folder = bundle->m_DeleteOnUnloadPath;
        // Named after the first node, when the directory is known before the data.
        EXPECT_EQ(0u, folder.find(c.form == 1 ? "mem:/OrvelAssetBundle" : "mem:/CAB-cv1")) << folder;
        EXPECT_TRUE(FileSystemEntry(folder.c_str()).IsDir());
        EXPECT_EQ(m_MountCount + 1, gFileSystem->GetMemoryFileSystemMountCount()) << "the bundle holds a mount";
        UnloadAssetBundle(bundle, true);
        // Unloading has to remove the folder and give back the bundle's mount, leaving only the
        // one the fixture holds.
        EXPECT_FALSE(FileSystemEntry(folder.c_str()).Exists());
        EXPECT_EQ(m_MountCount, gFileSystem->GetMemoryFileSystemMountCount());
        EXPECT_TRUE(MemoryFolderNames().empty());
    }
}

// The converter computes a CRC while it unpacks the stream. A match makes a second pass over the
// archive needless, and a mismatch stops the load before integration.
TEST_F(AssetBundleConversionTest, TheConvertersCrcReplacesTheSecondCheck)
{
    const std::string archive = WriteBundleArchive(ConvertedBundle("CAB-cv2", "crc", true));
    // Worked out on its own through an archive reader, so the expected value does not come from
    // the operation under test.
    const uint32_t crc = ConvertedStreamCrc(archive);
    ASSERT_NE(0u, crc);
    {
        AssetBundleLoadFromStreamAsyncOperation* operation = NewOperation(true);
        operation->SetExpectedCRC(crc);
        ASSERT_TRUE(FeedInPieces(*operation, archive, 4096));
        ASSERT_TRUE(operation->FinalizeStream());
        EXPECT_EQ(0u, operation->GetExpectedCRC()) << "the archive is not checked a second time";
        operation->IntegrateImmediately();
        AssetBundle* bundle = ConvertedBundleByID(operation->GetAssetBundleInstanceID());
        operation->Release();
        ASSERT_NE(nullptr, bundle);
        UnloadAssetBundle(bundle, true);
    }
    {
        filestest::LogCapture ignored;
        AssetBundleLoadFromStreamAsyncOperation* operation = NewOperation(false);
        // Any value other than the real CRC would do; this one appears in the message as lowercase
        // hex without a prefix.
        operation->SetExpectedCRC(0xABC123);
        ASSERT_TRUE(FeedInPieces(*operation, archive, 4096));
        // The mismatch is known when the stream ends, so the result code, the text and the removal
        // of the folder are all checked before integration.
        EXPECT_FALSE(operation->FinalizeStream());
        EXPECT_EQ(AssetBundleLoadFromStreamAsyncOperation::kResultCRCMismatch, operation->GetResult());
        EXPECT_EQ(Format("CRC Mismatch. Provided abc123, calculated %x from data. Will not load AssetBundle '%s'", crc,
                         kConvertedUrl),
                  std::string(operation->GetResultStr()));
        EXPECT_TRUE(MemoryFolderNames().empty()) << "the output folder is gone";
        // A failed operation is still integrated and released like any other, and gives no bundle.
        operation->IntegrateImmediately();
        EXPECT_EQ(0, operation->GetAssetBundleInstanceID());
        operation->Release();
    }
    EXPECT_EQ(m_MountCount, gFileSystem->GetMemoryFileSystemMountCount());
}

// The entry's contents depend on the source and on the compression setting: an lzma archive is
// written anew, as small lz4 blocks or as one streamed block, while an archive of lz4 chunks is
// copied unchanged.
TEST_F(AssetBundleConversionTest, CacheEntriesHoldTheRepackedOrCopiedArchive)
{
    struct Case
    {
        const char* name;
        bool lzma;
        bool compression;
        const char* version;
    };
    // Each case has its own version, and so its own cache entry, so none can find what an earlier
    // one stored.
    const Case cases[] = { { "lzma with compression", true, true, "01" },
                           { "lzma without compression", true, false, "02" },
                           { "lz4 chunks copied", false, true, "03" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GetCachingManager().SetCompressionEnabled(c.compression);
        const std::string archive = WriteBundleArchive(ConvertedBundle("CAB-cv3", "cached", c.lzma));
        const std::string cachePath = Cache::URLToPath(kConvertedUrl, StringToHash128(c.version));
        AssetBundleLoadFromStreamAsyncOperation* operation = NewOperation(true, cachePath);
        ASSERT_TRUE(FeedInPieces(*operation, archive, 3000));
        ASSERT_TRUE(operation->FinalizeStream()) << operation->GetResultStr();
        EXPECT_FALSE(operation->GetCachedFolder().empty());
        operation->IntegrateImmediately();
        AssetBundle* bundle = ConvertedBundleByID(operation->GetAssetBundleInstanceID());
        operation->Release();
        ASSERT_NE(nullptr, bundle);
        // The bundle loads from the cache entry, so there is no temporary folder to delete with
        // it.
        EXPECT_TRUE(bundle->m_DeleteOnUnloadPath.empty());

        const std::string data = EntryData(cachePath);
        if (!c.lzma)
        {
            EXPECT_TRUE(data == archive);
        }
        else
        {
            ArchiveStorageReader* reader = ORVEL_NEW(ArchiveStorageReader, kMemFile)();
            // A result of 0 means that the stored data can be read as an archive, which the checks
            // on its header and blocks rely on.
            ASSERT_EQ(0, reader->Initialize(archivetest::MakeMemoryEntry(data)));
            // The signature ends in a zero byte, so its length of 8 is given to keep that byte in
            // the comparison.
            EXPECT_EQ(0, data.compare(0, 8, std::string("OrvelFS\0", 8)));
            EXPECT_TRUE(reader->header.flags & ArchiveStorageHeader::kBlocksInfoAtEnd);
            for (const ArchiveStorageHeader::StorageBlock& block : reader->blocksInfo.blocks)
            {
                if (c.compression)
                {
                    // 131072 bytes is 128 KiB, the most that one block may hold unpacked.
                    EXPECT_LE(block.uncompressedSize, 131072u);
                    // A block that does not shrink may be stored as it is, and then its two sizes
                    // are equal.
                    EXPECT_TRUE(block.flags == kCompressionLz4 || block.compressedSize == block.uncompressedSize);
                }
                else
                {
                    EXPECT_EQ(ArchiveStorageHeader::kStreamedBlock, block.flags);
                }
            }
            if (!c.compression)
            {
                // Without compression the whole content is a single block.
                EXPECT_EQ(1u, reader->blocksInfo.blocks.size());
            }
            reader->Release();
        }
        UnloadAssetBundle(bundle, true);
    }
    EXPECT_TRUE(MemoryFolderNames().empty());
}

// An archive that unpacks well but holds no bundle must be refused with its own result code, and
// the output folder made for it must be gone, both with and without a conversion thread.
TEST_F(AssetBundleConversionTest, RefusedStreamsLeaveNothingBehind)
{
    archivetest::ArchiveTestWriter noFiles;
    noFiles.AddFile("CAB-cv4.resS", archivetest::CompressibleBytes(20000), 0);
    // The lzma block means that the archive has to go through the converter before it could be
    // loaded.
    noFiles.SetBlocks({ { kCompressionLzma, 0, true } });
    const std::string archive = noFiles.WriteOrvelFS();
    for (bool threaded : { false, true })
    {
        SCOPED_TRACE(threaded);
        filestest::LogCapture ignored;
        AssetBundleLoadFromStreamAsyncOperation* operation = NewOperation(threaded);
        // The answer is ignored, since a feed may already report the refusal or leave it to the
        // end; FinalizeStream has to fail in both cases.
        FeedInPieces(*operation, archive, 4096);
        EXPECT_FALSE(operation->FinalizeStream());
        EXPECT_EQ(AssetBundleLoadFromStreamAsyncOperation::kResultNotBundle, operation->GetResult());
        EXPECT_EQ(0.0f, operation->GetProgress()) << "no converter is left";
        EXPECT_TRUE(MemoryFolderNames().empty()) << "no output folder (nor its lock) is left";
        // Integrating after the refusal must neither produce a bundle nor bring a folder back.
        operation->IntegrateImmediately();
        EXPECT_EQ(0, operation->GetAssetBundleInstanceID());
        operation->Release();
    }
    EXPECT_EQ(m_MountCount, gFileSystem->GetMemoryFileSystemMountCount());
}

namespace
{
/// Runs the preload manager until the operation is done (bounded), then releases it.
bool IntegrateQueued(AssetBundleLoadFromAsyncOperation& operation)
{
    // A steady clock does not jump when the system time is set, so the limit is a true 30 seconds.
    const std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!operation.IsDone() && std::chrono::steady_clock::now() < deadline)
    {
        // The queued operation moves forward only while the preload manager is updated, so this
        // thread has to keep calling it.
        GetPreloadManager().UpdatePreloading();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Runs after a timeout as well as after success. The operation itself is left alone: callers
    // read its result first and then release it.
    ReleasePreloadManager();
    return operation.IsDone();
}
}

// Loads each kind of file twice, once in a single call and once through the preload manager, and
// checks that only the lz4 archive is used where it lies while the others go through a memory
// folder.
TEST_F(AssetBundleConversionTest, BundleFilesLoadInPlaceOrByConversion)
{
    struct Case
    {
        const char* name;
        bool lzma;
        int form;
        bool inPlace;
    };
    const Case cases[] = { { "lz4 chunks", false, 0, true },
                           { "lzma stream", true, 0, false },
                           { "web form", true, 1, false },
                           { "raw form", false, 2, false } };
    for (const Case& c : cases)
    {
        for (bool synchronous : { true, false })
        {
            SCOPED_TRACE(testing::Message() << c.name << (synchronous ? " synchronous" : " asynchronous"));
            const std::string path = m_Folder / "bundle.orvel";
            // Every round writes to the same path, so the bundle of the round before must already
            // be unloaded, as the end of the loop does.
            filestest::WriteFile(path, WriteBundleArchive(ConvertedBundle("CAB-cv5", "filed", c.lzma, c.form)));
            AssetBundleLoadFromFileAsyncOperation* operation =
                ORVEL_NEW(AssetBundleLoadFromFileAsyncOperation, kMemFile)(path);
            EXPECT_EQ(path, operation->GetName());
            if (synchronous)
                operation->ExecuteSynchronously();
            else
            {
                operation->Execute();
                ASSERT_TRUE(IntegrateQueued(*operation));
            }
            AssetBundle* bundle = ConvertedBundleByID(operation->GetAssetBundleInstanceID());
            // The result text is printed on a failure, so it has to be read before the release on
            // the next line.
            EXPECT_EQ(0, operation->GetResult()) << operation->GetResultStr();
            operation->Release();
            ASSERT_NE(nullptr, bundle);
            EXPECT_EQ("asset2", std::string(LoadMainObjectFromAssetBundle(*bundle)->GetName()));
            // A bundle used in place has nothing to delete when it is unloaded. A converted one
            // names its memory folder here, and that folder must then also show up in the listing.
            EXPECT_EQ(c.inPlace, bundle->m_DeleteOnUnloadPath.empty()) << bundle->m_DeleteOnUnloadPath;
            EXPECT_EQ(c.inPlace, MemoryFolderNames().empty());
            UnloadAssetBundle(bundle, true);
            EXPECT_TRUE(MemoryFolderNames().empty());
            EXPECT_EQ(m_MountCount, gFileSystem->GetMemoryFileSystemMountCount());
        }
    }
}

// The caller may free the block as soon as the call that took it has returned, even while the load
// is still under way.
TEST_F(AssetBundleConversionTest, AMemoryBlockIsNotUsedOnceHandedOver)
{
    const std::string archive = WriteBundleArchive(ConvertedBundle("CAB-cv6", "remembered", true));
    for (bool synchronous : { false, true })
    {
        SCOPED_TRACE(synchronous);
        // On the heap, so that it can be freed at a chosen moment while the operation is still
        // running.
        std::vector<char>* block = new std::vector<char>(archive.begin(), archive.end());
        AssetBundleLoadFromMemoryAsyncOperation* operation = ORVEL_NEW(AssetBundleLoadFromMemoryAsyncOperation, kMemFile)();
        EXPECT_EQ("Memory", operation->GetName());
        if (synchronous)
        {
            // The whole load happens inside this call, so the block is needed only until it
            // returns.
            operation->ExecuteSynchronously(block->data(), block->size());
            delete block;
        }
        else
        {
            operation->Execute(block->data(), block->size());
            // Scribbled over and freed: the converter has its own copy.
            std::fill(block->begin(), block->end(), 'x');
            delete block;
            // The bulk of the work may happen here, after the block is gone. The name of the main
            // asset below then shows that the data came through whole.
            ASSERT_TRUE(IntegrateQueued(*operation));
        }
        AssetBundle* bundle = ConvertedBundleByID(operation->GetAssetBundleInstanceID());
        operation->Release();
        ASSERT_NE(nullptr, bundle);
        EXPECT_EQ("asset2", std::string(LoadMainObjectFromAssetBundle(*bundle)->GetName()));
        UnloadAssetBundle(bundle, true);
        EXPECT_TRUE(MemoryFolderNames().empty());
    }
    EXPECT_EQ(m_MountCount, gFileSystem->GetMemoryFileSystemMountCount());
}

// A file that is no archive fails quietly: the result code stays 0, so the missing bundle and the
// console line are the only signs of it.
TEST_F(AssetBundleConversionTest, AFileThatIsNoArchiveGivesNoBundle)
{
    const std::string path = m_Folder / "text.orvel";
    filestest::WriteFile(path, "just some text, no archive");
    filestest::LogCapture log;
    AssetBundleLoadFromFileAsyncOperation* operation = ORVEL_NEW(AssetBundleLoadFromFileAsyncOperation, kMemFile)(path);
    operation->ExecuteSynchronously();
    EXPECT_EQ(0, operation->GetAssetBundleInstanceID());
    EXPECT_EQ(0, operation->GetResult());
    // The console lines are counted in the failure text, which tells a wrong message from no
    // message at all.
    EXPECT_TRUE(log.HasConsoleText("Unable to read header from archive file: " + path)) << log.consoleLines.size();
    operation->Release();
    EXPECT_TRUE(MemoryFolderNames().empty());
}
