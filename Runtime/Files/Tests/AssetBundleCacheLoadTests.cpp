/*
 * Feeds bundle archives to stream operations that have a cache path, then checks the loaded
 * bundle, the result code and the files of the cache entry on disk. The fixture points HOME at a
 * temporary folder, lifts the cache's size limit and waits for the cache to be ready before a test
 * body runs. StreamLoad plays a download and CacheLoad a lookup without one; both end in
 * Integrate, which copies the outcome and releases the operation. Bundles stay loaded after that,
 * so the tests unload them themselves.
 */
#include "Runtime/FileIO/Tests/ArchiveTestWriter.h"
#include "Runtime/FileIO/Tests/FilesTestSupport.h"
#include "Runtime/Files/Tests/AssetBundleFixtureWriter.h"
#include "Runtime/Files/Tests/AssetBundleTestSupport.h"

#include "Runtime/Files/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadFromStreamAsyncOperation.h"
#include "Runtime/Files/AssetBundles/AssetBundleManager.h"
#include "Runtime/Files/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Files/AssetBundles/CachingManager.h"
#include "Runtime/FileIO/File.h"
#include "Runtime/FileIO/FileHelpers.h"
#include "Runtime/Core/Threads/Thread.h"

#include <chrono>
#include <thread>

using namespace bundlefixture;

namespace
{
// Serves as the key of the cache entries and as the operation's name; the bytes come from
// FeedStream and not from this address.
const char kCachedUrl[] = "http://127.0.0.1:8123/bundles/props.orvel";

BundleLayout CachedBundle(const std::string& cab, const std::string& name)
{
    BundleLayout layout;
    layout.cab = cab;
    layout.bundleName = name;
    layout.assets = { { "assets/crate.txt", 2, { 2 } } };
    layout.mainAsset = 0;
    return layout;
}

// Gives null both for an ID without an object and for an object of another type, so the cast is
// reached only after the type check.
AssetBundle* CachedBundleOf(int instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr && object->IsDerivedFrom(142) ? static_cast<AssetBundle*>(object) : nullptr;
}

/// Bundle loads with a caching root of their own under a fresh HOME.
class AssetBundleCacheLoadTest : public bundletest::AssetBundleTest
{
protected:
    // m_Home is built from the path of m_Folder, which is why m_Folder has to be declared first.
    AssetBundleCacheLoadTest() : m_Home("HOME", m_Folder.Path().c_str())
    {
        Cache& cache = GetCachingManager().GetCurrentCache();
        m_SavedMaximum = cache.GetMaximumDiskSpace();
        // No test runs into the size limit by accident; those that need a full cache lower it
        // themselves.
        cache.SetMaximumDiskSpaceAvailable(INT64_MAX);
    }
    ~AssetBundleCacheLoadTest() override
    {
        // The body runs before the members are destroyed, so HOME still names the temporary folder
        // here.
        GetCachingManager().GetCurrentCache().SetMaximumDiskSpaceAvailable(m_SavedMaximum);
    }

    void SetUp() override
    {
        bundletest::AssetBundleTest::SetUp();
        // The cache reads its folder on a thread of its own (started when the
        // caching manager is first made, here under the fresh HOME). Entries a
        // test writes before that read ends are indexed again as the thread
        // finds them: one whose timestamp the test set back is then expired
        // and deleted under the test. A script waits for Caching.ready the same way.
        Cache& cache = GetCachingManager().GetCurrentCache();
        // Waits for at most 2000 sleeps of 5 ms, about 10 seconds. If the cache is still not
        // ready, the assertion fails and the test body is skipped, so a stuck thread cannot hang
        // the run.
        for (int waited = 0; waited < 2000 && !cache.IsReady(); ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(cache.IsReady());
    }

    // Uses the same URL and hash pair as the operations' cache path, so a test can look at the
    // very entry that a load wrote.
    std::string EntryFolder(const Hash128& hash) const
    {
        return GetCachingManager().GetCurrentCache().GetFolder(Cache::URLToPath(kCachedUrl, hash), false);
    }

    /// Streams the bytes through an operation with the cache entry of (kCachedUrl, hash);
    /// (bundle ID, result text, cached folder).
    struct Loaded
    {
        int instanceID;
        int result;
        std::string text;
        std::string cachedFolder;
    };
    // The answers of FeedStream and FinalizeStream are not looked at here: a refused stream shows
    // up in the result code and text that Integrate collects.
    Loaded StreamLoad(const std::string& bytes, const Hash128& hash)
    {
        AssetBundleLoadFromStreamAsyncOperation* operation =
            ORVEL_NEW(AssetBundleLoadFromStreamAsyncOperation, kMemFile)(kCachedUrl);
        operation->SetCachePath(Cache::URLToPath(kCachedUrl, hash));
        operation->FeedStream(bytes.data(), bytes.size());
        operation->FinalizeStream();
        return Integrate(operation);
    }
    // Feeds no bytes, so a bundle can come only from the entry on disk. The operation is
    // integrated after a miss as well, which gives instance ID 0 and releases it.
    Loaded CacheLoad(const Hash128& hash, bool* found)
    {
        AssetBundleLoadFromStreamAsyncOperation* operation =
            ORVEL_NEW(AssetBundleLoadFromStreamAsyncOperation, kMemFile)(kCachedUrl);
        operation->SetCachePath(Cache::URLToPath(kCachedUrl, hash));
        *found = operation->LoadCachedArchive();
        return Integrate(operation);
    }
    Loaded Integrate(AssetBundleLoadFromStreamAsyncOperation* operation)
    {
        operation->IntegrateImmediately();
        const char* text = operation->GetResultStr();
        // Everything is copied into the struct before Release, after which the operation must not
        // be touched. A null result text becomes an empty string, so tests can compare it with ""
        // for success.
        Loaded loaded = { operation->GetAssetBundleInstanceID(), operation->GetResult(), text != nullptr ? text : "",
                          operation->GetCachedFolder() };
        operation->Release();
        return loaded;
    }

    filestest::TempFolder m_Folder;
    ScopedEnv m_Home;
    int64_t m_SavedMaximum;
};

// Follows one entry through its life: written by a download, kept while its bundle is loaded,
// loaded again without a download, and written anew by a second download. The steps build on each
// other, so their order matters.
TEST_F(AssetBundleCacheLoadTest, ACachedDownloadBecomesAnEntryAndLoadsFromIt)
{
    const Hash128 version = StringToHash128("00112233445566778899aabbccddeeff");
    const std::string archive = WriteBundleArchive(CachedBundle("CAB-c1", "props"));
    Cache& cache = GetCachingManager().GetCurrentCache();
    // The cache may count other bytes already, so the size check below works on the difference.
    const int64_t usedBefore = cache.GetBytesUsed();

    const Loaded loaded = StreamLoad(archive, version);
    ASSERT_EQ("", loaded.text);
    AssetBundle* bundle = CachedBundleOf(loaded.instanceID);
    ASSERT_NE(nullptr, bundle);
    const std::string entry = EntryFolder(version);
    EXPECT_EQ(entry, loaded.cachedFolder);
    // The archive is stored byte for byte.
    EXPECT_EQ(archive, filestest::ReadFile(entry + "/__data"));
    const std::string info = filestest::ReadFile(entry + "/__info");
    // A find result of 0 means that the file begins with this text. The line after it holds the
    // timestamp, which differs from run to run, so the checks cover only the lines around it.
    EXPECT_EQ(0u, info.find("-1\n"));
    EXPECT_NE(std::string::npos, info.find("\n1\n__data\n"));
    EXPECT_FALSE(filestest::Exists(entry + "/__lock"));
    // The used size counts the info file as well as the data.
    EXPECT_EQ(usedBefore + (int64_t)archive.size() + (int64_t)info.size(), cache.GetBytesUsed());

    // While the bundle is loaded its entry is never evicted.
    cache.SetMaximumDiskSpaceAvailable(cache.GetBytesUsed());
    // The limit equals the used size, so even one more byte would need an eviction, and the only
    // way to get it here is to give up the loaded bundle's entry.
    EXPECT_FALSE(cache.FreeSpace(1));
    EXPECT_TRUE(filestest::Exists(entry));
    cache.SetMaximumDiskSpaceAvailable(INT64_MAX);
    UnloadAssetBundle(bundle, true);

    // The entry loads in place, and the hit refreshes its timestamp.
    filestest::WriteFile(entry + "/__info", "-1\n5\n1\n__data\n");
    // Starts as the opposite of what is expected, so the value checked has to come from the call.
    bool found = false;
    const Loaded hit = CacheLoad(version, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ("", hit.text);
    AssetBundle* again = CachedBundleOf(hit.instanceID);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(again, GetAssetBundleManager()->FindAssetBundle("props"));
    int64_t stamp = 0;
    ASSERT_TRUE(CachingManager::ReadInfoFile(entry, &stamp, nullptr));
    // The info file was written by hand with timestamp 5, so a larger value shows that the hit
    // rewrote it.
    EXPECT_GT(stamp, 5);
    // The entry used last is expected at the end of the cache's list.
    EXPECT_EQ(entry, cache.GetEntries().back().path);
    UnloadAssetBundle(again, true);
    EXPECT_FALSE(GetAssetBundleFileSystem()->IsMountedToGlobal());

    // A second download of the same URL and version replaces the entry.
    const Loaded replaced = StreamLoad(archive, version);
    EXPECT_EQ("", replaced.text);
    EXPECT_EQ(entry, replaced.cachedFolder);
    UnloadAssetBundle(CachedBundleOf(replaced.instanceID), true);
    EXPECT_TRUE(filestest::Exists(entry + "/__data"));
}

// An entry that cannot be loaded must count as a miss and be removed with its folder, whichever of
// its two files is at fault.
TEST_F(AssetBundleCacheLoadTest, DamagedEntriesAreDeletedAndMissingOnesAreNoHit)
{
    const Hash128 version = StringToHash128("0f");
    const std::string entry = EntryFolder(version);
    bool found = true;
    Loaded missing = CacheLoad(version, &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(0, missing.instanceID);

    struct Case
    {
        const char* info;
        const char* data;
    };
    // A null member means that the file is not written. The cases are an entry without its info
    // file, one whose data is no archive, and one without data.
    const Case cases[] = {
        { nullptr, "whatever" },
        { "-1\n5\n1\n__data\n", "not an archive" },
        { "-1\n5\n1\n__data\n", nullptr },
    };
    for (const Case& c : cases)
    {
        // The folder is made anew in each round, because the load of the round before has deleted
        // it.
        ASSERT_TRUE(CreateDirectoryRecursive(entry));
        if (c.info != nullptr)
            filestest::WriteFile(entry + "/__info", c.info);
        if (c.data != nullptr)
            filestest::WriteFile(entry + "/__data", c.data);
        found = true;
        const Loaded damaged = CacheLoad(version, &found);
        EXPECT_FALSE(found);
        EXPECT_EQ(0, damaged.instanceID);
        // Streaming a null char pointer is not allowed, so the case without data prints an empty
        // string.
        EXPECT_FALSE(filestest::Exists(entry)) << (c.data != nullptr ? c.data : "");
    }
}

// A lack of room in the cache must cost only the entry: the bundle still loads, with an empty
// cached folder and a warning in the log.
TEST_F(AssetBundleCacheLoadTest, AFullCacheLoadsTheBundleUncached)
{
    const Hash128 version = StringToHash128("ab");
    const std::string archive = WriteBundleArchive(CachedBundle("CAB-c2", "lamps"));
    Cache& cache = GetCachingManager().GetCurrentCache();
    // Leaves 10 bytes free, far fewer than the archive needs.
    cache.SetMaximumDiskSpaceAvailable(cache.GetBytesUsed() + 10);
    // Has to exist before the load, since it is there to catch the warning that the load logs.
    filestest::LogCapture log;
    const Loaded loaded = StreamLoad(archive, version);
    EXPECT_EQ("", loaded.text);
    EXPECT_EQ("", loaded.cachedFolder);
    EXPECT_TRUE(log.HasMessage("Not enough space in cache to write file.", kLogModeWarning));
    EXPECT_FALSE(filestest::Exists(EntryFolder(version)));
    AssetBundle* bundle = CachedBundleOf(loaded.instanceID);
    ASSERT_NE(nullptr, bundle);
    UnloadAssetBundle(bundle, true);
}

// Goes through the ways a streamed load can fail and the code each one gives. One archive serves
// the later cases, so the bundle has to be unloaded between them.
TEST_F(AssetBundleCacheLoadTest, ResultCodesOfStreamedLoads)
{
    archivetest::ArchiveTestWriter noFiles;
    // The archive is well formed but holds only a resource file, so there is no bundle in it to
    // load.
    noFiles.AddFile("CAB-c3.resS", "resource only", 0);
    {
        AssetBundleLoadFromStreamAsyncOperation* operation =
            ORVEL_NEW(AssetBundleLoadFromStreamAsyncOperation, kMemFile)("empty");
        // No byte was fed before the end of the stream.
        EXPECT_FALSE(operation->FinalizeStream());
        EXPECT_EQ(AssetBundleLoadFromStreamAsyncOperation::kResultDecompressionFailed, Integrate(operation).result);
    }
    const Loaded none = StreamLoad(noFiles.WriteOrvelFS(), Hash128());
    // The converter's directory check refuses it before anything is opened.
    EXPECT_EQ(AssetBundleLoadFromStreamAsyncOperation::kResultNotBundle, none.result);

    const std::string archive = WriteBundleArchive(CachedBundle("CAB-c4", "twice"));
    const Loaded first = StreamLoad(archive, Hash128());
    ASSERT_NE(0, first.instanceID);
    // The version differs from the first load, so the refusal comes from the bundle that is still
    // loaded and not from the cache key.
    const Loaded second = StreamLoad(archive, StringToHash128("01"));
    EXPECT_EQ(AssetBundleLoadFromStreamAsyncOperation::kResultAlreadyLoaded, second.result);
    // Without this unload the lookup of "twice" after the CRC case would find the first bundle.
    UnloadAssetBundle(CachedBundleOf(first.instanceID), true);

    // A CRC that the data does not have refuses the bundle.
    {
        AssetBundleLoadFromStreamAsyncOperation* checked =
            ORVEL_NEW(AssetBundleLoadFromStreamAsyncOperation, kMemFile)("http://127.0.0.1/crc.orvel");
        checked->SetExpectedCRC(0x1234);
        checked->FeedStream(archive.data(), archive.size());
        checked->FinalizeStream();
        const Loaded crc = Integrate(checked);
        EXPECT_EQ(AssetBundleLoadFromStreamAsyncOperation::kResultCRCMismatch, crc.result);
        EXPECT_EQ(0, crc.instanceID);
        // The message prints the CRC in hex without a prefix, so 0x1234 reads 1234. The calculated
        // value is left out of the comparison by checking the text before and after it.
        EXPECT_EQ(0u, crc.text.find("CRC Mismatch. Provided 1234, calculated ")) << crc.text;
        EXPECT_NE(std::string::npos, crc.text.find(" from data. Will not load AssetBundle 'http://127.0.0.1/crc.orvel'"));
        EXPECT_EQ(nullptr, GetAssetBundleManager()->FindAssetBundle("twice"));
    }

    // Bytes past what the header states are refused before they are kept.
    AssetBundleLoadFromStreamAsyncOperation* operation =
        ORVEL_NEW(AssetBundleLoadFromStreamAsyncOperation, kMemFile)("long");
    // The whole archive is accepted and a single byte more is refused. The refusal also resets the
    // downloaded count to 0, and the operation ends as a failed decompression.
    EXPECT_TRUE(operation->FeedStream(archive.data(), archive.size()));
    EXPECT_FALSE(operation->FeedStream("x", 1));
    EXPECT_EQ(0u, operation->GetDownloadedBytes());
    EXPECT_EQ(AssetBundleLoadFromStreamAsyncOperation::kResultDecompressionFailed, Integrate(operation).result);
}
}

TEST_F(AssetBundleCacheLoadTest, AFeedRefusedWhileTheConversionThreadTakesTheTablesDoesNotPullItsConverterAway)
{
    // An archive whose header states 2^63 - 1 bytes: the feed after the header is refused, and the
    // stream lets go of its converter while the conversion thread may still be setting up the entry.
    std::string archive = WriteBundleArchive(CachedBundle("CAB-c5", "stated"));
    // Skips the fixed 12 bytes and then two zero-terminated strings, each by going one past its
    // terminator. That leaves the position at the 8-byte size field.
    size_t at = 8 + 4; // signature, version
    at = archive.find('\0', at) + 1;
    at = archive.find('\0', at) + 1;
    ASSERT_LT(at + 8, archive.size());
    // The field is big-endian: 7f followed by seven ff bytes is 2^63 - 1. The explicit length
    // makes the string exactly the 8 bytes that are replaced, so nothing after them moves.
    archive.replace(at, 8, std::string("\x7f\xff\xff\xff\xff\xff\xff\xff", 8));
    const size_t head = archive.size() / 2;
    // Whether the two threads meet at the critical moment depends on timing, so the same steps run
    // 200 times.
    for (int round = 0; round < 200; ++round)
    {
        AssetBundleLoadFromStreamAsyncOperation* operation =
            ORVEL_NEW(AssetBundleLoadFromStreamAsyncOperation, kMemFile)(kCachedUrl);
        operation->SetCachePath(Cache::URLToPath(kCachedUrl, StringToHash128("05")));
        operation->SetThreadedConversion(true);
        operation->FeedStream(archive.data(), head);
        // Waits until the operation reports bytes, a sign that the first half has been taken in,
        // so that the next feed comes close to the setup of the entry. The wait is bounded, and
        // the round goes on even if the count stays 0.
        for (int i = 0; i < 1000 && operation->GetDownloadedBytes() == 0; ++i)
            Thread::Sleep(0.0001);
        EXPECT_FALSE(operation->FeedStream(archive.data() + head, archive.size() - head));
        operation->FinalizeStream();
        // Integration must still end in order after the refusal, with no bundle.
        EXPECT_EQ(0, Integrate(operation).instanceID);
    }
}
