#include "Runtime/FileIO/Tests/FilesTestSupport.h"

#include "Runtime/Files/AssetBundles/CachingManager.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/FileIO/File.h"
#include "Runtime/FileIO/FileHelpers.h"
#include "Runtime/FileIO/FileUtilities.h"
#include "Tests/Support/FreshProcess.h"

#include <atomic>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
bool LoggedText(const filestest::LogCapture& log, const std::string& text)
{
    for (const auto& message : log.messages)
    {
        if (message.first.find(text) != std::string::npos)
            return true;
    }
    return false;
}

/// A caching root of its own under a fresh HOME, with helpers that lay out entries.
class CachingTest : public ::testing::Test
{
protected:
    CachingTest() : m_Home("HOME", m_Folder.Path().c_str()) {}

    std::string Root() const { return m_Folder.Path() + "/Library/Caches"; }
    std::string CacheFolder(const std::string& name) const { return Root() + "/" + name; }

    /// An entry folder of the cache with a "__data" of size bytes and an info file stamped timeStamp (none when 0).
    std::string MakeEntry(const std::string& cache, const std::string& name, size_t size, int64_t timeStamp)
    {
        const std::string folder = CacheFolder(cache) + "/" + name;
        EXPECT_TRUE(CreateDirectoryRecursive(folder));
        filestest::WriteFile(folder + "/__data", std::string(size, 'x'));
        if (timeStamp != 0)
        {
            EXPECT_NE(0u, CachingManager::WriteInfoFile(folder, { "__data" }, timeStamp));
        }
        return folder;
    }

    filestest::TempFolder m_Folder;
    ScopedEnv m_Home;
};

TEST(CacheNames, EntryNamesComeFromTheFileNameAndTheVersion)
{
    const Hash128 zero;
    const Hash128 version = StringToHash128("00112233445566778899aabbccddeeff");
    struct Case
    {
        const char* url;
        const Hash128* hash;
        const char* name;
    };
    const Case cases[] = {
        { "http://127.0.0.1:8123/bundles/props.orvel?ver=2", &zero, "cebeaaff8cbc0513c21aac89af074accb867f5ab" },
        { "https://cdn.example/other/props.orvel", &zero, "cebeaaff8cbc0513c21aac89af074accb867f5ab" },
        { "https://cdn.example/other/props.orvel", &version, "5d3e4d1ce698cd99eeb3f689ec2729e6dce47844" },
        { "http://127.0.0.1/bundles/", &zero, "da39a3ee5e6b4b0d3255bfef95601890afd80709" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.name, Cache::URLToPath(c.url, *c.hash)) << c.url;
}

TEST(CacheNames, NamesThatWouldLeaveTheRootAreRefused)
{
    const char* const bad[] = { "", "/abs", "a//b", "./a", "a/..", "..", "a/./b", "a\\..\\b" };
    for (const char* name : bad)
        EXPECT_FALSE(IsSafeCacheName(name)) << name;
    EXPECT_TRUE(IsSafeCacheName("Orvel/Company_Product"));
    EXPECT_EQ("Orvel/a/b", MakeSafeCacheName("/Orvel/../a/./b//"));
    EXPECT_EQ("", MakeSafeCacheName("../.."));
}

TEST_F(CachingTest, EntryInfoFilesAreCheckedLineByLine)
{
    struct Case
    {
        const char* text;
        bool withoutList;
        bool withList;
        size_t names;
    };
    const Case cases[] = {
        { "1\n100\n1\n__data\n", false, false, 0 },
        { "-1\n100\n0\n", true, false, 0 },
        { "-1\n100\n3\n__data\nother\n", true, false, 0 },
        { "-1\n100\n1\n__data\nother\n", true, true, 1 },
        { "-1\n100\n", false, false, 0 },
        { "-1\n100\n-2\n__data\n", true, false, 0 },
        { "", false, false, 0 },
    };
    const std::string folder = m_Folder.Path();
    for (const Case& c : cases)
    {
        filestest::WriteFile(folder + "/__info", c.text);
        int64_t timeStamp = 0;
        EXPECT_EQ(c.withoutList, CachingManager::ReadInfoFile(folder, &timeStamp, nullptr)) << c.text;
        std::vector<std::string> files;
        EXPECT_EQ(c.withList, CachingManager::ReadInfoFile(folder, &timeStamp, &files)) << c.text;
        if (c.withList)
        {
            EXPECT_EQ(100, timeStamp);
            EXPECT_EQ(c.names, files.size());
        }
    }
    // What is written reads back, and the answer is the bytes written.
    EXPECT_EQ(std::string("-1\n42\n1\n__data\n").size(), CachingManager::WriteInfoFile(folder, { "__data" }, 42));
    EXPECT_EQ("-1\n42\n1\n__data\n", filestest::ReadFile(folder + "/__info"));
    EXPECT_EQ(0u, CachingManager::WriteInfoFile(folder + "/missing", { "__data" }, 42));
}

TEST_F(CachingTest, InfoFilesAreReadWholeAndOnlyFromFiles)
{
    // A list longer than any read buffer comes back whole; a folder missing
    // its info file, or holding a folder by that name, has none.
    const std::string folder = m_Folder.Path() + "/entry";
    ASSERT_TRUE(CreateDirectoryRecursive(folder));
    std::vector<std::string> names;
    for (int i = 0; i < 400; ++i)
        names.push_back(folder + "/" + std::string(40, (char)('a' + i % 26)) + std::to_string(i) + ".cache");
    ASSERT_NE(0u, CachingManager::WriteInfoFile(folder, names, 77));
    ASSERT_GT(filestest::ReadFile(folder + "/__info").size(), 16384u);
    int64_t timeStamp = 0;
    std::vector<std::string> files;
    EXPECT_TRUE(CachingManager::ReadInfoFile(folder, &timeStamp, &files));
    EXPECT_EQ(77, timeStamp);
    EXPECT_EQ(names, files);

    const std::string empty = m_Folder.Path() + "/empty";
    ASSERT_TRUE(CreateDirectoryRecursive(empty));
    EXPECT_FALSE(CachingManager::ReadInfoFile(empty, &timeStamp, &files));
    EXPECT_FALSE(CachingManager::ReadInfoFile(m_Folder.Path() + "/missing", &timeStamp, &files));
    const std::string odd = m_Folder.Path() + "/odd";
    ASSERT_TRUE(CreateDirectoryRecursive(odd + "/__info"));
    EXPECT_FALSE(CachingManager::ReadInfoFile(odd, &timeStamp, nullptr));
    EXPECT_FALSE(CachingManager::ReadInfoFile(odd, &timeStamp, &files));
}

TEST_F(CachingTest, RewrittenInfoFilesHoldExactlyTheNewText)
{
    // Each write leaves only its own text, whether it is longer, shorter or as
    // long as what the file held, over an entry's and a stranger's file.
    const std::string folder = m_Folder.Path();
    struct Case
    {
        std::vector<std::string> files;
        int64_t timeStamp;
        const char* text;
    };
    const Case cases[] = {
        { { "__data", "extra", "more" }, 1700000000, "-1\n1700000000\n3\n__data\nextra\nmore\n" },
        { { "__data" }, 5, "-1\n5\n1\n__data\n" },
        { { "__data" }, 7, "-1\n7\n1\n__data\n" },
        { { "__data", "x" }, 123456, "-1\n123456\n2\n__data\nx\n" },
        { {}, 9, "-1\n9\n0\n" },
    };
    filestest::WriteFile(folder + "/__info", std::string(300, 'z'));
    for (const Case& c : cases)
    {
        EXPECT_EQ(std::string(c.text).size(), CachingManager::WriteInfoFile(folder, c.files, c.timeStamp)) << c.text;
        EXPECT_EQ(c.text, filestest::ReadFile(folder + "/__info"));
    }
}

TEST_F(CachingTest, TheCacheInfoFileHoldsExpirationVersionAndOldestEntry)
{
    Cache cache;
    ASSERT_TRUE(CreateDirectoryRecursive(CacheFolder("Game")));
    cache.ReadCacheIndex("Game", false);
    ASSERT_TRUE(cache.WriteCacheInfoFile(true));
    EXPECT_EQ(Format("%lld\n1\n0\n", (long long)cache.GetExpirationTime()), filestest::ReadFile(CacheFolder("Game") + "/__info"));

    const int64_t now = CachingManager::GenerateTimeStamp();
    MakeEntry("Game", "b", 10, now - 100);
    MakeEntry("Game", "a", 10, now - 200);
    cache.AddToCache(CacheFolder("Game/a"), 10);
    cache.AddToCache(CacheFolder("Game/b"), 10);
    ASSERT_TRUE(cache.WriteCacheInfoFile(false));
    int64_t expiration = 0, oldest = 0;
    EXPECT_TRUE(Cache::ReadCacheInfoFile(CacheFolder("Game"), &expiration, &oldest));
    EXPECT_EQ(cache.GetExpirationTime(), expiration);
    EXPECT_EQ(now - 200, oldest);

    filestest::WriteFile(CacheFolder("Game") + "/__info", "12345\n");
    EXPECT_TRUE(Cache::ReadCacheInfoFile(CacheFolder("Game"), &expiration, &oldest));
    EXPECT_EQ(12345, expiration);
    filestest::WriteFile(CacheFolder("Game") + "/__info", "12345\n0\n7\n");
    EXPECT_FALSE(Cache::ReadCacheInfoFile(CacheFolder("Game"), &expiration, &oldest));
    filestest::WriteFile(CacheFolder("Game") + "/__info", "12345\n1\n");
    EXPECT_FALSE(Cache::ReadCacheInfoFile(CacheFolder("Game"), &expiration, &oldest));
    // A folder that does not exist gets no info file.
    Cache missing;
    missing.ReadCacheIndex("Missing", false);
    EXPECT_FALSE(missing.WriteCacheInfoFile(true));
    EXPECT_FALSE(filestest::Exists(CacheFolder("Missing")));
}

TEST_F(CachingTest, ExpirationDelaysDecideWhichEntriesTheIndexKeeps)
{
    ASSERT_TRUE(CreateDirectoryRecursive(CacheFolder("Game")));
    {
        filestest::LogCapture log;
        Cache cache;
        cache.ReadCacheIndex("Game", false);
        cache.SetExpirationDelay(13000000);
        EXPECT_EQ(12960000, cache.GetExpirationDelay());
        EXPECT_TRUE(LoggedText(log, "Cache expiration may not be higher then 12960000"));
    }
    const int64_t now = CachingManager::GenerateTimeStamp();
    struct Case
    {
        int delay;
        int64_t stamp;
        bool kept;
    };
    const Case cases[] = {
        { 0, now - 1, false },
        { 0, 0, true },  // no info file: timestamp 0, never expires
        { -5, now - 1, false },
        { -5, 1, false },
        { 1000, now - 10, true },
    };
    for (const Case& c : cases)
    {
        const std::string folder = MakeEntry("Game", "entry", 5, c.stamp);
        Cache cache;
        cache.ReadCacheIndex("Game", false);
        cache.SetExpirationDelay(c.delay);
        EXPECT_EQ(c.delay, cache.GetExpirationDelay());
        cache.AddToCache(folder, 5);
        EXPECT_EQ(c.kept, filestest::Exists(folder)) << c.delay << " " << c.stamp;
        EXPECT_EQ(c.kept ? 5 : 0, cache.GetBytesUsed());
        DeleteFileOrDirectory(folder);
    }
}

TEST_F(CachingTest, EvictionTakesTheLeastRecentEntriesNotInUse)
{
    const int64_t now = CachingManager::GenerateTimeStamp();
    const std::string first = MakeEntry("Game", "first", 1, now - 30);
    const std::string second = MakeEntry("Game", "second", 1, now - 20);
    const std::string third = MakeEntry("Game", "third", 1, now - 10);
    const std::string noInfo = CacheFolder("Game") + "/none";
    ASSERT_TRUE(CreateDirectoryRecursive(noInfo));

    Cache cache;
    cache.ReadCacheIndex("Game", false);
    cache.SetMaximumDiskSpaceAvailable(1000);
    cache.AddToCache(third, 200);
    cache.AddToCache(first, 400);
    cache.AddToCache(second, 300);
    ASSERT_EQ(900, cache.GetBytesUsed());
    EXPECT_TRUE(cache.FreeSpace(0));
    EXPECT_TRUE(cache.FreeSpace(100));
    EXPECT_EQ(3u, cache.GetEntries().size());
    EXPECT_TRUE(cache.FreeSpace(300));
    EXPECT_EQ(500, cache.GetBytesUsed());
    EXPECT_FALSE(filestest::Exists(first));
    EXPECT_TRUE(filestest::Exists(second));

    // An entry without info file is the first to go.
    cache.AddToCache(noInfo, 100);
    ASSERT_EQ(noInfo, cache.GetEntries().front().path);
    EXPECT_TRUE(cache.FreeSpace(500));
    EXPECT_FALSE(filestest::Exists(noInfo));
    EXPECT_TRUE(filestest::Exists(second));

    // A locked file and a loaded bundle keep their entries even when the request then fails.
    File lock;
    ASSERT_TRUE(lock.Open(second + "/__lock", kWritePermission));
    ASSERT_TRUE(lock.Lock(kFileLockExclusive, false));
    cache.DidLoadAssetBundle(third);
    EXPECT_FALSE(cache.FreeSpace(900));
    EXPECT_TRUE(filestest::Exists(second));
    EXPECT_TRUE(filestest::Exists(third));
    EXPECT_EQ(500, cache.GetBytesUsed());
    lock.Lock(kFileLockUnlock, false);
    lock.Close();
    cache.DidUnloadAssetBundle(third);
    EXPECT_TRUE(cache.FreeSpace(1000));
    EXPECT_EQ(0, cache.GetBytesUsed());
    EXPECT_TRUE(cache.GetEntries().empty());
}

TEST_F(CachingTest, TimestampUpdatesReorderTheIndex)
{
    const std::string a = MakeEntry("Game", "a", 1, CachingManager::GenerateTimeStamp() - 20);
    const std::string b = MakeEntry("Game", "b", 1, CachingManager::GenerateTimeStamp() - 10);
    Cache cache;
    cache.ReadCacheIndex("Game", false);
    cache.AddToCache(a, 1);
    cache.AddToCache(b, 1);
    const int64_t later = CachingManager::GenerateTimeStamp() + 5;
    cache.UpdateTimestamp(a, later);
    // Indexing a folder again keeps one record with the new size.
    cache.AddToCache(b, 7);
    EXPECT_EQ(8, cache.GetBytesUsed());
    cache.UpdateTimestamp(CacheFolder("Game") + "/unknown", 5);
    const std::vector<Cache::CachedFile> entries = cache.GetEntries();
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ(b, entries[0].path);
    EXPECT_EQ(7, entries[0].size);
    EXPECT_EQ(a, entries[1].path);
    EXPECT_EQ(later, entries[1].timeStamp);
    EXPECT_EQ(1, entries[1].size);
}

TEST_F(CachingTest, TemporaryFolders)
{
    CachingManager& manager = GetCachingManager();
    const std::string folder = manager.GetTempFolder();
    ASSERT_FALSE(folder.empty());
    const std::string temp = Root() + "/Temp/";
    ASSERT_EQ(temp, folder.substr(0, temp.size()));
    const std::string name = folder.substr(temp.size());
    ASSERT_EQ(33u, name.size());
    EXPECT_EQ('/', name.back());
    EXPECT_EQ(std::string::npos, name.substr(0, 32).find_first_not_of("0123456789abcdef"));

    // A folder being written survives clearing, the others go.
    const std::string busy = manager.GetTempFolder();
    File lock;
    ASSERT_TRUE(lock.Open(busy + "__lock", kWritePermission));
    ASSERT_TRUE(lock.Lock(kFileLockExclusive, false));
    manager.ClearTempFolder();
    EXPECT_FALSE(filestest::Exists(folder));
    EXPECT_TRUE(filestest::Exists(busy));
    lock.Lock(kFileLockUnlock, false);
    lock.Close();

    // Moving onto an existing folder moves nothing.
    ASSERT_TRUE(CreateDirectoryRecursive(CacheFolder("Game/taken")));
    filestest::LogCapture log;
    const std::string source = busy.substr(0, busy.size() - 1);
    EXPECT_FALSE(manager.MoveTempFolder(source, CacheFolder("Game/taken")));
    EXPECT_TRUE(LoggedText(log, "Unable to move cache folder '" + source + "' to '" + CacheFolder("Game/taken") +
                                    "': destination exists"));
    EXPECT_TRUE(filestest::Exists(busy + "__lock"));
    EXPECT_TRUE(manager.MoveTempFolder(source, CacheFolder("Game/moved")));
    EXPECT_TRUE(filestest::Exists(CacheFolder("Game/moved/__lock")));
    manager.ClearTempFolder();
}

TEST_F(CachingTest, TheIndexIsReadOnAThreadOfItsOwn)
{
    int64_t total = 0;
    const int64_t now = CachingManager::GenerateTimeStamp();
    for (int i = 0; i < 200; ++i)
    {
        const std::string entry = MakeEntry("Game", Format("%03d", i), (size_t)i, now - 1000 + i);
        total += i + (int64_t)filestest::ReadFile(entry + "/__info").size();
    }
    // "Temp" is never read as a cache, whatever it holds.
    ASSERT_TRUE(CreateDirectoryRecursive(Root() + "/Temp/x"));
    {
        Cache cache;
        cache.ReadCacheIndex("Game", true);
        for (int i = 0; i < 2000 && !cache.IsReady(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(cache.IsReady());
        EXPECT_EQ(total, cache.GetBytesUsed());
        EXPECT_EQ(200u, cache.GetEntries().size());
        EXPECT_TRUE(filestest::Exists(CacheFolder("Game") + "/__info"));
    }
    {
        // Destroying the cache while its thread walks ends the thread.
        Cache cache;
        cache.ReadCacheIndex("Game", true);
    }
    std::vector<Cache*> caches;
    GlobalCachingManager::ReadCacheIndices(caches, false);
    ASSERT_EQ(1u, caches.size());
    EXPECT_EQ("Game", caches[0]->GetName());
    for (Cache* cache : caches)
        ORVEL_DELETE(cache, kMemFile);
}

TEST_F(CachingTest, ExpiredCachesAreDeletedWhenTheIndicesAreRead)
{
    ASSERT_TRUE(CreateDirectoryRecursive(CacheFolder("Old")));
    ASSERT_TRUE(CreateDirectoryRecursive(CacheFolder("New")));
    filestest::WriteFile(CacheFolder("Old") + "/__info", "100\n1\n0\n");
    GetGlobalCachingManager().ClearAllExpiredCaches();
    EXPECT_FALSE(filestest::Exists(CacheFolder("Old")));
    EXPECT_TRUE(filestest::Exists(CacheFolder("New")));
    EXPECT_EQ(1u, GetGlobalCachingManager().GetCacheIndices().size());
    GetGlobalCachingManager().RebuildAllCaches();
}

TEST_F(CachingTest, LinksAreNeitherFollowedNorCounted)
{
    const std::string outside = m_Folder.Path() + "/outside";
    ASSERT_TRUE(CreateDirectoryRecursive(outside));
    filestest::WriteFile(outside + "/big", std::string(1000, 'y'));
    const std::string entry = MakeEntry("Game", "linked", 10, 0);
    ASSERT_EQ(0, symlink(outside.c_str(), (entry + "/link").c_str()));
    EXPECT_EQ(10, GetFolderSizeRecursive(entry));
    EXPECT_EQ(0, GetFolderSizeRecursive(entry + "/link"));
    Cache cache;
    cache.ReadCacheIndex("Game", false);
    cache.SetMaximumDiskSpaceAvailable(10);
    cache.AddToCache(entry, GetFolderSizeRecursive(entry));
    EXPECT_TRUE(cache.FreeSpace(10));
    EXPECT_FALSE(filestest::Exists(entry));
    EXPECT_TRUE(filestest::Exists(outside + "/big"));
}

TEST_F(CachingTest, CleaningRefusesNamesOutsideTheRootAndFoldersInUse)
{
    CachingManager& manager = GetCachingManager();
    ASSERT_TRUE(CreateDirectoryRecursive(Root()));
    filestest::WriteFile(m_Folder.Path() + "/Library/keep", "k");
    const char* const bad[] = { "..", "../Caches", "/tmp", "Game/../..", "" };
    for (const char* name : bad)
        EXPECT_FALSE(manager.CleanCache(name)) << name;
    EXPECT_TRUE(filestest::Exists(m_Folder.Path() + "/Library/keep"));

    const std::string entry = MakeEntry("Game", "e", 1, CachingManager::GenerateTimeStamp());
    {
        File lock;
        ASSERT_TRUE(lock.Open(CacheFolder("Game") + "/__lock", kWritePermission));
        ASSERT_TRUE(lock.Lock(kFileLockExclusive, false));
        EXPECT_FALSE(manager.CleanCache("Game"));
        EXPECT_TRUE(filestest::Exists(entry));
        lock.Lock(kFileLockUnlock, false);
    }
    Cache cache;
    cache.ReadCacheIndex("Game", true);
    EXPECT_TRUE(cache.CleanCache());
    EXPECT_FALSE(filestest::Exists(CacheFolder("Game")));
    EXPECT_EQ(0, cache.GetBytesUsed());
    EXPECT_EQ("", cache.GetFolder("../x", false));
}

TEST_F(CachingTest, AnIndexedCacheCleansItsFolderAndStaysUsable)
{
    const int64_t now = CachingManager::GenerateTimeStamp();
    MakeEntry("Game", "a", 10, now);
    MakeEntry("Other", "b", 20, now);
    std::vector<Cache*>& index = GetGlobalCachingManager().GetCacheIndices();
    ASSERT_EQ(2u, index.size());
    Cache& game = *index[0];
    ASSERT_EQ("Game", game.GetName());

    EXPECT_TRUE(game.CleanCache());
    EXPECT_FALSE(filestest::Exists(CacheFolder("Game")));
    EXPECT_TRUE(filestest::Exists(CacheFolder("Other") + "/b/__data"));
    // The index is read again without the cleaned cache; the cache that cleaned still answers.
    std::vector<Cache*>& again = GetGlobalCachingManager().GetCacheIndices();
    ASSERT_EQ(1u, again.size());
    EXPECT_EQ("Other", again[0]->GetName());
    EXPECT_EQ("Game", game.GetName());
    EXPECT_EQ(0, game.GetBytesUsed());
    EXPECT_TRUE(game.GetEntries().empty());
    // Cleaning again, the second cleaner is held back and the first one is let go.
    Cache& other = *again[0];
    EXPECT_TRUE(other.CleanCache());
    EXPECT_EQ("Other", other.GetName());
    EXPECT_FALSE(filestest::Exists(CacheFolder("Other")));
    EXPECT_TRUE(GetGlobalCachingManager().GetCacheIndices().empty());
    GetGlobalCachingManager().RebuildAllCaches();
}

TEST(CachingRoot, WithoutHomeCachesAreRelative)
{
    ScopedEnv home("HOME", nullptr);
    EXPECT_EQ("", GetPlatformCachePath());
    EXPECT_EQ("", GetCachingManagerPath("", false));
    EXPECT_EQ("Orvel/Game", GetCachingManagerPath("Orvel/Game", false));
    Cache cache;
    cache.ReadCacheIndex("Orvel/Game", false);
    EXPECT_EQ("Orvel/Game/abc", cache.GetFolder("abc", false));
    ScopedEnv empty("HOME", "");
    EXPECT_EQ("", GetPlatformCachePath());
}
}

// The bundle conversion asks for the caching manager from a job worker, maybe
// while the main thread asks for it the first time: threads that ask together
// in a process that has none yet all get the one manager.
TEST_F(CachingTest, ThreadsThatAskForTheManagerFirstTogetherShareOne)
{
    ExpectInAFreshProcess([] {
        const int kThreads = 8;
        std::atomic<int> waiting(kThreads);
        CachingManager* managers[kThreads] = {};
        GlobalCachingManager* globals[kThreads] = {};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                waiting.fetch_sub(1);
                while (waiting.load() > 0)
                {
                }
                globals[t] = &GetGlobalCachingManager();
                managers[t] = &GetCachingManager();
            });
        for (std::thread& thread : threads)
            thread.join();
        for (int t = 1; t < kThreads; ++t)
        {
            EXPECT_EQ(managers[0], managers[t]) << t;
            EXPECT_EQ(globals[0], globals[t]) << t;
        }
        EXPECT_EQ(managers[0], &GetCachingManager());
    });
}
