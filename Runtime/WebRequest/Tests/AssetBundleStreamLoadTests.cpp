// The bundle of a finished download: the asset bundles ask the web requests
// for the bundle its web stream loaded (a hook the web requests install).

#include <gtest/gtest.h>

#include "Runtime/Files/Tests/AssetBundleFixtureWriter.h"
#include "Runtime/Files/Tests/AssetBundleTestSupport.h"

#include "Runtime/Files/AssetBundles/AssetBundleDownloadHooks.h"
#include "Runtime/Files/AssetBundles/AssetBundleUtility.h"
#include "Runtime/WebRequest/OrvelWebStream.h"
#include "Runtime/WebRequest/WWW.h"

using namespace bundlefixture;
using namespace bundletest;

namespace
{
// Each test passes its own names and later compares the bundle name, which shows that the loaded
// bundle came from the bytes it fed.
BundleLayout SimpleBundle(const std::string& cab, const std::string& name)
{
    BundleLayout layout;
    layout.cab = cab;
    layout.bundleName = name;
    layout.assets = { { "assets/rock.txt", 2, { 2 } } };
    layout.mainAsset = 0;
    return layout;
}

/// A finished download whose web stream got the bytes.
class FinishedDownload : public WWW
{
public:
    // The pointer is stored here without a Retain, so each test holds its own reference until
    // after it has released the download. A null stream stands for a download that has no bundle.
    explicit FinishedDownload(OrvelWebStream* stream) : WWW(false, Hash128(), 0) { m_OrvelWebStream.store(stream); }
    // The data getters give nothing, so a bundle can only come from the web stream.
    const uint8_t* GetData() override { return nullptr; }
    const uint8_t* GetPartialData() const override { return nullptr; }
    size_t GetSize() override { return 0; }
    size_t GetPartialSize() const override { return 0; }
    double GetETA() const override { return 0.0; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override {}
    float GetProgress() const override { return 1.0f; }
    float GetUploadProgress() const override { return 1.0f; }
    const char* GetUrl() const override { return "http://127.0.0.1/bundle"; }
    std::string GetResponseHeaders() override { return std::string(); }
    void BlockUntilDone() override {}
    int GetType() const override { return type; }
    bool IsDownloadingDone() const override { return true; }
    int type = 0;
};

class AssetBundleStreamLoadTest : public AssetBundleTest
{
};

TEST_F(AssetBundleStreamLoadTest, ADownloadHandsOutTheBundleOfItsWebStream)
{
    // Has to come before the stream is constructed: an unlisted stream would not be made ready by
    // UpdateAllOrvelWebStreams below.
    InitializeOrvelWebStreams();
    const std::string bytes = WriteBundleArchive(SimpleBundle("CAB-8d", "downloaded"));
    OrvelWebStream* stream = ORVEL_NEW(OrvelWebStream, kMemFile)("http://127.0.0.1/bundle", Hash128(), 0, false);
    // The count starts at 0, so this makes it 1 and the Release at the end of the test frees the
    // stream.
    stream->Retain();
    // The whole archive goes in as one piece marked done, so the feeding and the finalising both
    // happen in this call.
    stream->FeedDownloadData(reinterpret_cast<const uint8_t*>(bytes.data()), (int32_t)bytes.size(), true);
    // Makes the stream ready and takes it off the list, so the clean-up at the end does not
    // release it a second time.
    OrvelWebStream::UpdateAllOrvelWebStreams();

    FinishedDownload* download = new FinishedDownload(stream);
    download->type = 2;
    EXPECT_EQ(nullptr, ExtractAssetBundle(*download)) << "a cached-download type on anything but a WWWCached gives none";
    download->type = 0;
    AssetBundle* bundle = ExtractAssetBundle(*download);
    ASSERT_NE(nullptr, bundle);
    EXPECT_STREQ("downloaded", bundle->m_AssetBundleName.c_str());
    // The stream gives up its load operation when it first hands out the id, so a repeated request
    // depends on the id it kept.
    EXPECT_EQ(bundle, ExtractAssetBundle(*download)) << "later calls give the same bundle";

    FinishedDownload* plain = new FinishedDownload(nullptr);
    EXPECT_EQ(nullptr, ExtractAssetBundle(*plain));
    plain->Release();

    UnloadAssetBundle(bundle, true);
    download->Release();
    stream->Release();
    CleanupOrvelWebStreams();
}

TEST_F(AssetBundleStreamLoadTest, WithoutWebStreamsADownloadHasNoBundle)
{
    InitializeOrvelWebStreams();
    const std::string bytes = WriteBundleArchive(SimpleBundle("CAB-9e", "unhooked"));
    OrvelWebStream* stream = ORVEL_NEW(OrvelWebStream, kMemFile)("http://127.0.0.1/bundle", Hash128(), 0, false);
    stream->Retain();
    stream->FeedDownloadData(reinterpret_cast<const uint8_t*>(bytes.data()), (int32_t)bytes.size(), true);
    OrvelWebStream::UpdateAllOrvelWebStreams();
    FinishedDownload* download = new FinishedDownload(stream);

    // The hooks are global, so a copy is kept to put them back for whatever runs next.
    const AssetBundleDownloadHooks saved = gAssetBundleDownloadHooks;
    // Checked before the hook is removed: an assertion that ends the test here leaves the global
    // hooks untouched.
    ASSERT_NE(nullptr, saved.downloadedAssetBundleInstanceID) << "the web requests install the hook";
    gAssetBundleDownloadHooks.downloadedAssetBundleInstanceID = nullptr;
    // An expectation rather than an assertion, so that a failure still goes on to the line that
    // restores the hooks.
    EXPECT_EQ(nullptr, ExtractAssetBundle(*download));
    gAssetBundleDownloadHooks = saved;

    // The same download now gives its bundle, which shows that the null above came from the absent
    // hook and not from the stream, and that the failed request used nothing up.
    AssetBundle* bundle = ExtractAssetBundle(*download);
    ASSERT_NE(nullptr, bundle);
    EXPECT_STREQ("unhooked", bundle->m_AssetBundleName.c_str());

    UnloadAssetBundle(bundle, true);
    download->Release();
    stream->Release();
    CleanupOrvelWebStreams();
}
}
