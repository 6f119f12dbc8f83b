/*
 * Downloads a served archive through the bundle handler and through WWW, then looks at the caching
 * folder on disk to see what was stored. The fixture writes one small archive, serves it from a
 * local test server and points HOME at a temporary folder. The tests wait for a request to end and
 * compare the entry's __data, __info and __lock files with the archive that was served. The last
 * test serves its own archives from a server per round and holds the handler at its end, so that
 * it can be examined before it finishes.
 */
#include <chrono>
#include <string>
#include <thread>
#include <unistd.h>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Files/AssetBundles/CachingManager.h"
#include "Runtime/FileIO/Archive/ArchiveStorageReader.h"
#include "Runtime/FileIO/Tests/ArchiveTestWriter.h"
#include "Runtime/FileIO/Tests/FilesTestSupport.h"
#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/OrvelWebStream.h"
#include "Runtime/WebRequest/Tests/WebRequestTestSupport.h"
#include "Runtime/WebRequest/WWW.h"

namespace
{
/// A served archive and a caching root of the test's own under a fresh HOME.
class BundleCacheDownloadTest : public WebRequestFixture
{
protected:
    // m_Folder is declared before m_Home, so it is constructed first and its path already exists
    // here; it is also destroyed after m_Home.
    BundleCacheDownloadTest() : m_Home("HOME", m_Folder.Path().c_str()) {}

    void SetUp() override
    {
        WebRequestFixture::SetUp();
        InitializeOrvelWebStreams();
        archivetest::ArchiveTestWriter writer;
        writer.AddFile("CAB-cached", archivetest::CompressibleBytes(4000));
        m_Archive = writer.WriteOrvelFS();
        m_Path = m_Folder / "served.orvel";
        // A fatal failure in SetUp skips the test body, but TearDown still runs. The file has to
        // exist before the server is started on it.
        ASSERT_TRUE(archivetest::WriteArchiveFile(m_Path, m_Archive));
        ASSERT_TRUE(m_Server.Start(false, m_Path));
        // The limit is the largest int64_t, so the entries of these tests cannot come up against
        // it.
        GetCachingManager().GetCurrentCache().SetMaximumDiskSpaceAvailable(INT64_MAX);
    }
    void TearDown() override
    {
        m_Server.Stop();
        CleanupOrvelWebStreams();
        WebRequestFixture::TearDown();
    }

    // The URL and the version matter only through URLToPath: two URLs that it maps alike share one
    // folder, which is how another host can hit the entry of this server.
    std::string EntryFolder(const std::string& url, const Hash128& version) const
    {
        return GetCachingManager().GetCurrentCache().GetFolder(Cache::URLToPath(url, version), false);
    }

    filestest::TempFolder m_Folder;
    ScopedEnv m_Home;
    WebTestServer m_Server;
    std::string m_Archive;
    std::string m_Path;
};

TEST_F(BundleCacheDownloadTest, AVersionedBundleHandlerStoresTheEntryAndAHitNeedsNoExchange)
{
    const Hash128 version = StringToHash128("00112233445566778899aabbccddeeff");
    const std::string url = m_Server.Url("/archive");
    Cache& cache = GetCachingManager().GetCurrentCache();
    // Taken before the download, so the accounting below is checked as a difference and does not
    // depend on an empty cache.
    const int64_t usedBefore = cache.GetBytesUsed();
    {
        // The test holds a reference of its own, so the handler's state can still be read after
        // the request has ended.
        DownloadHandlerAssetBundle* handler = ORVEL_NEW(DownloadHandlerAssetBundle, kMemWebRequest)(url, version, 0u);
        OrvelWebRequest* request = MakeRequest(url, handler);
        ASSERT_NE(nullptr, request);
        ASSERT_TRUE(SendAndWait(request));
        EXPECT_EQ(0, request->GetResult());
        EXPECT_EQ(DownloadHandlerAssetBundle::kStateReadyToIntegrate, handler->GetState());
        request->Release();
        handler->Release();
    }
    const std::string entry = EntryFolder(url, version);
    EXPECT_EQ(m_Archive, filestest::ReadFile(entry + "/__data"));
    // A finished store leaves no lock behind.
    EXPECT_FALSE(filestest::Exists(entry + "/__lock"));
    const std::string info = filestest::ReadFile(entry + "/__info");
    // Both files count: an archive of 1500 bytes with an info file of 60 must raise the used space
    // by 1560.
    EXPECT_EQ(usedBefore + (int64_t)(m_Archive.size() + info.size()), cache.GetBytesUsed());

    // The same file name and version elsewhere is a hit: nothing listens on
    // port 1, so any exchange would fail the request.
    const std::string elsewhere = "http://127.0.0.1:1/other/archive";
    DownloadHandlerAssetBundle* hit = ORVEL_NEW(DownloadHandlerAssetBundle, kMemWebRequest)(elsewhere, version, 0u);
    OrvelWebRequest* request = MakeRequest(elsewhere, hit);
    ASSERT_NE(nullptr, request);
    ASSERT_TRUE(SendAndWait(request));
    // A hit ends with a result of its own, yet the handler reaches the same state as after a real
    // download.
    EXPECT_EQ(kWebErrorNoTransfer, request->GetResult());
    EXPECT_EQ(DownloadHandlerAssetBundle::kStateReadyToIntegrate, hit->GetState());
    request->Release();
    hit->Release();

    // Without a version nothing is looked up or stored.
    DownloadHandlerAssetBundle* plain = ORVEL_NEW(DownloadHandlerAssetBundle, kMemWebRequest)(elsewhere, 0u);
    OrvelWebRequest* failing = MakeRequest(elsewhere, plain);
    ASSERT_NE(nullptr, failing);
    ASSERT_TRUE(SendAndWait(failing));
    // The address is the one that just succeeded with a version. Its failure here shows that the
    // earlier success came from the cache and not from something answering on port 1.
    EXPECT_NE(0, failing->GetResult());
    failing->Release();
    plain->Release();
}

TEST_F(BundleCacheDownloadTest, ACachedWebStreamReportsTheStoredBundle)
{
    const Hash128 version = StringToHash128("77");
    const std::string url = m_Server.Url("/archive");
    WWW* www = WWW::Create(url.c_str(), nullptr, -1, WWW::HeaderMap(), true, true, version, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The deadline turns a stuck download into a failed assertion instead of an endless loop.
    while (!www->IsDownloadingDone() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(www->IsDownloadingDone());
    // Only the download is done at this point. The stream and the entry are examined before
    // BlockUntilDone finishes the rest, so the entry must already be complete.
    OrvelWebStream* stream = www->GetOrvelWebStream();
    ASSERT_NE(nullptr, stream);
    EXPECT_TRUE(stream->IsCached());
    EXPECT_EQ(m_Archive, filestest::ReadFile(EntryFolder(url, version) + "/__data"));
    www->BlockUntilDone();
    www->Release();

    // A stream without the cached flag stores nothing.
    const std::string other = m_Server.Url("/archive?plain=1");
    // A version is passed here too, so it is the sixth argument, the cached flag, that keeps the
    // stream out of the cache. Version 78 differs from the 77 above, so the earlier entry cannot
    // be taken for this one.
    WWW* plain = WWW::Create(other.c_str(), nullptr, -1, WWW::HeaderMap(), true, false, StringToHash128("78"), 0);
    plain->BlockUntilDone();
    ASSERT_NE(nullptr, plain->GetOrvelWebStream());
    EXPECT_FALSE(plain->GetOrvelWebStream()->IsCached());
    EXPECT_FALSE(filestest::Exists(EntryFolder(other, StringToHash128("78"))));
    plain->Release();
}

TEST_F(BundleCacheDownloadTest, ALargeDownloadIsStoredOnlyWhenItArrivesWhole)
{
    // Archives of many input blocks, copied as they come or re-packed, and
    // bodies that end early: cut off by the server mid-way or in the header,
    // or an archive shorter than its header says. Only a whole archive makes
    // an entry, byte for byte; the others fail the handler with the
    // operation's error and store nothing.
    archivetest::ArchiveTestWriter copied;
    copied.AddFile("CAB-large", archivetest::CompressibleBytes(3000));
    copied.AddFile("CAB-large.resS", archivetest::IncompressibleBytes(1500000, 5), 0);
    // About 1503000 bytes in uncompressed blocks of 131072 make 12 blocks, and the file stays
    // about as large as its content.
    copied.SetUniformBlocks(kCompressionNone, 131072);
    archivetest::ArchiveTestWriter repacked;
    repacked.AddFile("CAB-large", archivetest::CompressibleBytes(600000, 9));
    // This archive is stored in another form than it was served in, so its entry is compared by
    // unpacked stream and not by file bytes.
    repacked.SetBlocks({ { kCompressionLzma, 0, true } });
    const std::string copy = copied.WriteOrvelFS();
    const std::string lzma = repacked.WriteOrvelFS();
    // Guards the premise of the cases: a copy of 524288 bytes or less would not exercise a long
    // download.
    ASSERT_GT(copy.size(), 8u * 65536u);

    struct Case
    {
        const char* name;
        const std::string* archive;
        std::string query;
        bool stored;
        WebError result;
        int32_t state;
        // Null when no message is checked. %URL% stands for the request's URL, which is not known
        // until the round's server runs.
        const char* logged;
    };
    // With an archive of 1503200 bytes this is 752377, well past the header and well before the
    // end.
    const std::string half = std::to_string(copy.size() / 2 + 777);
    const Case cases[] = {
        // A transfer that fails aborts the handler, which keeps its state.
        { "copied whole", &copy, "", true, kWebErrorOK, DownloadHandlerAssetBundle::kStateReadyToIntegrate, nullptr },
        { "re-packed whole", &lzma, "", true, kWebErrorOK, DownloadHandlerAssetBundle::kStateReadyToIntegrate, nullptr },
        { "cut mid-way", &copy, "?cut=" + half, false, kWebErrorUnknown, DownloadHandlerAssetBundle::kStateStreaming,
          nullptr },
        { "cut in the header", &copy, "?cut=40", false, kWebErrorUnknown, DownloadHandlerAssetBundle::kStateStreaming,
          nullptr },
        { "truncated", &copy, "?truncate=" + half, false, kWebErrorOK, DownloadHandlerAssetBundle::kStateFailed,
          "Error while downloading Asset Bundle: The AssetBundle '%URL%' download ended before the whole archive "
          "arrived." },
    };
    int round = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = m_Folder / ("large" + std::to_string(round) + ".orvel");
        ASSERT_TRUE(archivetest::WriteArchiveFile(path, *c.archive));
        WebTestServer server;
        ASSERT_TRUE(server.Start(false, path));
        const std::string url = server.Url("/archive" + c.query);
        // The rounds use the decimal strings "64", "65" and so on. Each needs its own version,
        // because the path /archive repeats and an entry stored by an earlier round could
        // otherwise be hit.
        const Hash128 version = StringToHash128(std::to_string(0x40 + round++));
        WebLogRecorder log;
        HeldEndHandler<DownloadHandlerAssetBundle>* handler =
            ORVEL_NEW(HeldEndHandler<DownloadHandlerAssetBundle>, kMemWebRequest)(url, version, 0u);
        OrvelWebRequest* request = MakeRequest(url, handler);
        ASSERT_NE(nullptr, request);
        OrvelWebRequestAsyncOperation* operation = request->Send();
        ASSERT_NE(nullptr, operation);
        ASSERT_TRUE(WaitUntil([&] { return handler->entered.load(); }));
        if (c.stored)
        {
            // Everything has been fed before the end: the size is the archive's,
            // and the progress a fraction up to the whole.
            EXPECT_EQ(c.archive->size(), handler->GetLength());
            EXPECT_GE(handler->GetProgress(), 0.0f);
            EXPECT_LE(handler->GetProgress(), 1.0f);
        }
        handler->released = true;
        // Waits for the request and for the handler's own end, so that the result and the state
        // read below are final.
        ASSERT_TRUE(WaitUntil([&] { return request->IsDone() && handler->ended.load(); }));
        server.Stop();
        // A cut body fails the transfer and leaves the handler streaming. A truncated body is the
        // reverse: the transfer ends with kWebErrorOK and only the handler finds the archive too
        // short.
        EXPECT_EQ(c.result, request->GetResult());
        EXPECT_EQ(c.state, handler->GetState());
        const std::string entry = EntryFolder(url, version);
        if (c.stored)
        {
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing more than a megabyte of
            // bytes.
            if (c.archive == &copy)
                EXPECT_TRUE(filestest::ReadFile(entry + "/__data") == copy);
            else
            {
                // Re-packed: another archive of the same stream.
                ArchiveStorageReader* stored = ORVEL_NEW(ArchiveStorageReader, kMemFile)();
                ASSERT_EQ(0, stored->Initialize((entry + "/__data").c_str()));
                std::string stream(stored->GetStreamLength(), '\0');
                uint64_t read = 0;
                EXPECT_TRUE(stored->Read(0, stream.size(), &stream[0], &read));
                EXPECT_TRUE(stream == repacked.Stream());
                stored->Release();
            }
            EXPECT_TRUE(filestest::Exists(entry + "/__info"));
            EXPECT_FALSE(filestest::Exists(entry + "/__lock"));
        }
        else
            EXPECT_FALSE(filestest::Exists(entry));
        if (c.logged != nullptr)
        {
            std::string line = c.logged;
            // The 5 is the length of %URL%.
            line.replace(line.find("%URL%"), 5, url);
            EXPECT_TRUE(log.Contains(line)) << testing::PrintToString(log.Lines());
        }
        operation->Release();
        request->Release();
        handler->Release();
    }
}
}
