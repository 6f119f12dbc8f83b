#include <string>
#include <thread>
#include <unistd.h>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Files/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/Files/AssetBundles/AssetBundleManager.h"
#include "Runtime/Files/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Files/AssetBundles/CachingManager.h"
#include "Runtime/FileIO/Tests/ArchiveTestWriter.h"
#include "Runtime/FileIO/Tests/FilesTestSupport.h"
#include "Runtime/Files/Tests/AssetBundleFixtureWriter.h"
#include "Runtime/Files/Tests/AssetBundleTestSupport.h"
#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/OrvelWebRequestManager.h"
#include "Runtime/WebRequest/OrvelWebStream.h"
#include "Runtime/WebRequest/Tests/WebTestServer.h"
#include "Runtime/WebRequest/WWWCached.h"

namespace
{
bool LoggedRefusal(const filestest::LogCapture& log)
{
    for (const auto& message : log.messages)
    {
        if (message.first == "WWWCached data can only be accessed using the assetBundle property!")
            return true;
    }
    return false;
}

/// Bundles loaded for real, a served bundle with a request log, and a caching
/// root under a fresh HOME.
class WWWCachedTest : public bundletest::AssetBundleTest
{
protected:
    WWWCachedTest()
        : m_Home("HOME", m_Folder.Path().c_str())
        , m_Proxy("http_proxy", nullptr)
        , m_ProxyUpper("HTTP_PROXY", nullptr)
        , m_AllProxy("ALL_PROXY", nullptr)
        , m_NoProxy("no_proxy", "127.0.0.1,localhost")
    {
    }

    void SetUp() override
    {
        bundletest::AssetBundleTest::SetUp();
        InitializeOrvelWebStreams();
        bundlefixture::BundleLayout layout;
        layout.cab = "CAB-www-cached";
        layout.bundleName = "lamps";
        layout.assets = { { "assets/lamp.txt", 2, { 2 } } };
        layout.mainAsset = 0;
        m_Archive = bundlefixture::WriteBundleArchive(layout);
        m_Log = m_Folder / "requests.log";
        ASSERT_TRUE(archivetest::WriteArchiveFile(m_Folder / "lamps.orvel", m_Archive));
        ASSERT_TRUE(m_Server.Start(false, m_Folder / "lamps.orvel", m_Log));
        CachingManager& manager = GetCachingManager();
        manager.SetEnabled(true);
        manager.GetCurrentCache().SetMaximumDiskSpaceAvailable(INT64_MAX);
        for (int i = 0; i < 400 && !manager.GetIsReady(); ++i)
            usleep(5000);
    }
    void TearDown() override
    {
        GetCachingManager().SetEnabled(true);
        m_Server.Stop();
        CleanupOrvelWebStreams();
        bundletest::AssetBundleTest::TearDown();
    }

    int Gets() const
    {
        const std::string log = filestest::ReadFile(m_Log);
        int count = 0;
        for (size_t at = log.find("GET /archive"); at != std::string::npos; at = log.find("GET /archive", at + 1))
            ++count;
        return count;
    }

    filestest::TempFolder m_Folder;
    ScopedEnv m_Home;
    ScopedEnv m_Proxy;
    ScopedEnv m_ProxyUpper;
    ScopedEnv m_AllProxy;
    ScopedEnv m_NoProxy;
    WebTestServer m_Server;
    std::string m_Archive;
    std::string m_Log;
};

TEST_F(WWWCachedTest, AMissStoresTheBundleAndAHitNeedsNoRequest)
{
    const Hash128 version = StringToHash128("0a0b");
    const std::string url = m_Server.Url("/archive");
    filestest::LogCapture log;
    WWWCached* first = ORVEL_NEW(WWWCached, kMemWebRequest)(url.c_str(), version, 0);
    AssetBundle* bundle = first->GetAssetBundle();
    ASSERT_NE(nullptr, bundle) << (first->GetError() != nullptr ? first->GetError() : "");
    EXPECT_EQ(nullptr, first->GetError());
    EXPECT_TRUE(log.HasConsoleText("starting www download: " + url));
    EXPECT_TRUE(log.HasConsoleText("loading from cache: " + url));
    EXPECT_EQ(1, Gets());
    EXPECT_TRUE(GetCachingManager().IsCached(url, version));
    EXPECT_EQ(bundle, first->GetAssetBundle()) << "a second call gives the same bundle";
    first->Cancel();
    EXPECT_EQ(bundle, GetAssetBundleManager()->FindAssetBundle("lamps")) << "handed out: Cancel keeps it";

    // Raw data is never given.
    EXPECT_EQ(nullptr, first->GetData());
    EXPECT_EQ(0u, first->GetSize());
    EXPECT_TRUE(LoggedRefusal(log));
    first->Release();
    UnloadAssetBundle(bundle, true);

    // A second cached download of the same file and version makes no request.
    WWWCached* second = ORVEL_NEW(WWWCached, kMemWebRequest)(url.c_str(), version, 0);
    second->BlockUntilDone();
    EXPECT_FLOAT_EQ(1.0f, second->GetProgress());
    EXPECT_EQ(0.0, second->GetETA());
    AssetBundle* again = second->GetAssetBundle();
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(1, Gets());
    second->Release();
    UnloadAssetBundle(again, true);

    // Cancelled before the hand-out, the bundle of a hit is unloaded.
    WWWCached* third = ORVEL_NEW(WWWCached, kMemWebRequest)(url.c_str(), version, 0);
    third->BlockUntilDone();
    third->Cancel();
    EXPECT_EQ(nullptr, GetAssetBundleManager()->FindAssetBundle("lamps"));
    third->Release();
}

TEST_F(WWWCachedTest, WithCachingDisabledEveryDownloadIsPlain)
{
    GetCachingManager().SetEnabled(false);
    const Hash128 version = StringToHash128("0c");
    const std::string url = m_Server.Url("/archive");
    for (int i = 1; i <= 2; ++i)
    {
        WWWCached* www = ORVEL_NEW(WWWCached, kMemWebRequest)(url.c_str(), version, 0);
        www->SetThreadPriority(kBelowNormalPriority);
        EXPECT_EQ(kBelowNormalPriority, www->GetThreadPriority());
        AssetBundle* bundle = www->GetAssetBundle();
        ASSERT_NE(nullptr, bundle);
        EXPECT_EQ(i, Gets());
        www->Release();
        UnloadAssetBundle(bundle, true);
    }
    EXPECT_FALSE(GetCachingManager().IsCached(url, version));
}

TEST_F(WWWCachedTest, AFullCacheLoadsTheBundleFromTheDownload)
{
    Cache& cache = GetCachingManager().GetCurrentCache();
    cache.SetMaximumDiskSpaceAvailable(cache.GetBytesUsed());
    const Hash128 version = StringToHash128("0d");
    const std::string url = m_Server.Url("/archive");
    WWWCached* www = ORVEL_NEW(WWWCached, kMemWebRequest)(url.c_str(), version, 0);
    AssetBundle* bundle = www->GetAssetBundle();
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(1, Gets());
    EXPECT_FALSE(GetCachingManager().IsCached(url, version));
    www->Release();
    UnloadAssetBundle(bundle, true);
}

TEST(WWWCachedLogs, CredentialsInURLsAreMasked)
{
    EXPECT_EQ("http://***@host/a@b", MaskURLCredentials("http://user:secret@host/a@b"));
    EXPECT_EQ("http://host/path", MaskURLCredentials("http://host/path"));
    EXPECT_EQ("***@proxy:8080", MaskURLCredentials("me:pw@proxy:8080"));
}
}

namespace
{
TEST_F(WWWCachedTest, AnAbortAfterTheBundleWasObtainedUnloadsItOnTheMainThread)
{
    // The main thread meets the given-up bundle by the handler's next use or
    // by the web request manager's frame update, also when the handler's
    // owner let go of it first.
    enum MainThreadStep
    {
        kNextUse,
        kFrameUpdate,
        kReleasedFirst
    };
    for (MainThreadStep step : { kNextUse, kFrameUpdate, kReleasedFirst })
    {
        SCOPED_TRACE(step);
        DownloadHandlerAssetBundle* handler =
            ORVEL_NEW(DownloadHandlerAssetBundle, kMemWebRequest)("http://127.0.0.1/lamps", 0u);
        handler->Prepare();
        ASSERT_EQ(m_Archive.size(), handler->OnReceiveData(m_Archive.data(), m_Archive.size()));
        handler->OnCompleteContent();
        Object* bundle = handler->GetAssetBundle();
        ASSERT_NE(nullptr, bundle);
        const int bundleID = bundle->GetInstanceID();

        // A later request of the same handler fails: its worker aborts the handler.
        std::thread worker([handler]() { handler->OnAbort(); });
        worker.join();
        EXPECT_EQ(bundle, Object::IDToPointer(bundleID)) << "nothing is destroyed off the main thread";
        if (step == kNextUse)
            EXPECT_EQ(nullptr, handler->GetAssetBundle());
        else if (step == kFrameUpdate)
            OrvelWebRequestUpdate();
        handler->Release();
        if (step == kReleasedFirst)
        {
            // The manager's queue holds the handler until the frame update.
            EXPECT_EQ(bundle, Object::IDToPointer(bundleID));
            OrvelWebRequestUpdate();
        }
        EXPECT_EQ(nullptr, Object::IDToPointer(bundleID));
        EXPECT_EQ(nullptr, GetAssetBundleManager()->FindAssetBundle("lamps"));
        EXPECT_FALSE(GetAssetBundleFileSystem()->IsMountedToGlobal());
        // Nothing is left queued for a later frame.
        OrvelWebRequestUpdate();
    }
}
}
