/*
 * Runs the managed BundleCalls script against small bundles built in memory and compares the
 * single line of text each script method returns. The fixture adds a temporary folder and, when
 * none is running, an async read manager to the shared bundle test setup. Synchronous loads are
 * checked in one call, while requests are started, driven through the preload manager until they
 * report completion, and then unloaded. The cache test redirects HOME to a folder of its own for
 * the duration of the script call.
 */
#include "Runtime/Files/Tests/AssetBundleFixtureWriter.h"
#include "Runtime/Files/Tests/AssetBundleTestSupport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/Files/AssetBundles/AssetBundleManager.h"
#include "Runtime/FileIO/AsyncReadManager.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Serialize/PreloadManager.h"
#include "Tests/Support/TemporaryFolder.h"

// Bundles loaded by scripts from memory and from files, at once and through
// requests, and the cache calls (Scripts/BundleCalls.cs; the runtime is started).

using namespace bundlefixture;
using namespace bundletest;

namespace
{
// The text is read up to its first zero byte, so binary data has to go through Bytes.
MonoString* Text(const std::string& text)
{
    return mono_string_new(mono_domain_get(), text.c_str());
}

MonoArray* Bytes(const std::string& bytes)
{
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_byte_class(), bytes.size());
    // Bytes hold no references, so a plain copy into the array needs no write barrier. The length
    // comes from the string, so zero bytes inside an archive survive.
    memcpy(mono_array_addr_with_size(array, 1, 0), bytes.data(), bytes.size());
    return array;
}

std::string CallText(const char* method, std::vector<void*> arguments = {})
{
    return InvokeStaticString("BundleCalls", "Calls", method, arguments);
}

// The expected texts depend on these values: the script reports asset2 for the crate, whose number
// is 2, a finished request reports the cab name, and the manager is searched for "crates".
BundleLayout CrateBundle()
{
    BundleLayout layout;
    layout.cab = "CAB-c4a7e";
    layout.bundleName = "crates";
    layout.assets = {{"assets/crate.prefab", 2, {2}}, {"assets/lid.prefab", 3, {3}}};
    layout.mainAsset = 0;
    return layout;
}

class AssetBundleScriptCallTest : public AssetBundleTest
{
protected:
    void SetUp() override
    {
        AssetBundleTest::SetUp();
        ASSERT_TRUE(ManagedRuntimeStarted());
        // Remembers whether this test started the read manager, so that TearDown stops only what
        // SetUp started and leaves an existing one running.
        m_StartedReads = GetAsyncReadManager() == nullptr;
        if (m_StartedReads)
            InitializeAsyncReadManager();
        m_Folder = testsupport::MakeTemporaryFolder("orvel-bundle-calls");
    }

    void TearDown() override
    {
        testsupport::RemoveTree(m_Folder);
        AssetBundleTest::TearDown();
        // Stopped after the base teardown, the reverse of the order in SetUp, so reads stay
        // possible while the bundle support shuts down.
        if (m_StartedReads)
            CleanupAsyncReadManager();
    }

    std::string WriteBundleFile()
    {
        const std::string path = m_Folder + "/crates.bundle";
        const std::string bytes = WriteBundleArchive(CrateBundle());
        FILE* file = fopen(path.c_str(), "wb");
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded and the null test guards the writing.
        EXPECT_NE(nullptr, file);
        if (file != nullptr)
        {
            fwrite(bytes.data(), 1, bytes.size(), file);
            fclose(file);
        }
        return path;
    }

    bool m_StartedReads = false;
    std::string m_Folder;
};
}

TEST_F(AssetBundleScriptCallTest, ABundleFromMemoryAnswersByNameInAnyCase)
{
    EXPECT_EQ("True asset2 assets/crate.prefab,assets/lid.prefab 0 True True True 2",
              CallText("FromMemory", {Bytes(WriteBundleArchive(CrateBundle())), Text("Assets/Crate.PREFAB")}));
    // The same bundle is loaded again below, so the first copy has to be gone by then.
    EXPECT_EQ(nullptr, GetAssetBundleManager()->FindAssetBundle("crates")) << "unloaded by the script";
    // An asset that is not in the bundle changes only the first two answers; the rest of the line
    // stays the same.
    EXPECT_EQ("False null assets/crate.prefab,assets/lid.prefab 0 True True True 2",
              CallText("FromMemory", {Bytes(WriteBundleArchive(CrateBundle())), Text("Assets/Barrel.prefab")}));
}

TEST_F(AssetBundleScriptCallTest, WhatIsNotABundleGivesNoBundle)
{
    // Both memory loads return null for a null array before they create an operation.
    EXPECT_EQ("True True", CallText("NullArrays"));
    EXPECT_EQ("no bundle", CallText("FromMemory", {Bytes("not an archive"), Text("a")}));
    // An empty array passes the null check and reaches the loader with length 0, so this takes a
    // different path from the null case.
    EXPECT_EQ("no bundle", CallText("FromMemory", {Bytes(""), Text("a")}));
    EXPECT_EQ("no bundle", CallText("FromFile", {Text(m_Folder + "/missing.bundle")}));
    EXPECT_EQ("NullReferenceException", CallText("ContainsOnNull"));
}

TEST_F(AssetBundleScriptCallTest, ABundleFromAFile)
{
    EXPECT_EQ("asset2", CallText("FromFile", {Text(WriteBundleFile())}));
    EXPECT_EQ(nullptr, GetAssetBundleManager()->FindAssetBundle("crates"));
}

TEST_F(AssetBundleScriptCallTest, ARequestHasItsBundleOnceTheLoadIsIntegrated)
{
    struct Case
    {
        const char* label;
        bool fromFile;
    };
    const Case cases[] = {{"file", true}, {"memory", false}};
    for (const Case& c : cases)
    {
        MonoObject* request = c.fromFile ? InvokeStatic("BundleCalls", "Calls", "StartFromFile", {Text(WriteBundleFile())})
                                         : InvokeStatic("BundleCalls", "Calls", "StartFromMemory",
                                                        {Bytes(WriteBundleArchive(CrateBundle()))});
        ASSERT_NE(nullptr, request) << c.label;
        // Nothing has driven the preload manager yet, so the request must still be unfinished and
        // without a bundle.
        EXPECT_EQ("False null", CallText("RequestState", {request})) << c.label;
        // The load reaches the preload manager from a background job: wait for it there.
        const std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Searching backwards from position 0 can only match at the start, so this asks whether
        // the state begins with "True". After 30 seconds the loop gives up, and the check below
        // fails with the case's label instead of hanging.
        while (CallText("RequestState", {request}).rfind("True", 0) != 0 && std::chrono::steady_clock::now() < deadline)
        {
            // This can return before the background job has queued the load, hence the short sleep
            // and another round.
            GetPreloadManager().WaitForAllAsyncOperationsToComplete();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ("True CAB-c4a7e", CallText("RequestState", {request})) << c.label;
        // Both cases use the same bundle, so the first must be unloaded before the second loads
        // it.
        CallText("UnloadRequested", {request});
    }
}

TEST_F(AssetBundleScriptCallTest, TheCacheCallsWithoutADownload)
{
    const std::string home = testsupport::MakeTemporaryFolder("orvel-bundle-cache");
    ASSERT_FALSE(home.empty());
    const char* saved = getenv("HOME");
    // Copied at once, because setenv may invalidate the pointer that getenv returned.
    const std::string savedHome = saved != nullptr ? saved : "";
    setenv("HOME", home.c_str(), 1);
    const std::string text = CallText("Cache");
    // Put back before the expectations, so a failed check cannot leave the temporary folder in the
    // environment.
    setenv("HOME", savedHome.c_str(), 1);
    EXPECT_TRUE(testsupport::RemoveTree(home));
    // Position 0 ties these answers to the start of the line; the delay below may stand anywhere
    // in it.
    EXPECT_EQ(0u, text.find("-1 False ")) << text;
    EXPECT_NE(std::string::npos, text.find(" delay 1000")) << text;
}
