/*
 * Runs managed download helpers against a local web server and compares the short strings they
 * return. The fixture starts the server and points HOME at a scratch folder before each test, then
 * undoes both afterwards. The coroutine test drives frames by hand until the download resumes its
 * script; the others make one managed call and check its text or the captured console.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/Tests/Support/CoroutineTestSupport.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/WebRequest/Tests/WebTestServer.h"
#include "Runtime/WebRequest/WWW.h"
#include "Tests/Support/TemporaryFolder.h"

// The older download class as scripts use it, against the local test server.

using namespace CoroutineTestSupport;

namespace
{
class WWWBindingsTest : public CoroutineTest
{
protected:
    void SetUp() override
    {
        CoroutineTest::SetUp();
        // Cached downloads keep their cache under a scratch HOME of the test's own.
        m_Home = testsupport::MakeTemporaryFolder("orvel-www-bindings");
        const char* home = getenv("HOME");
        m_SavedHome = home != nullptr ? home : "";
        setenv("HOME", m_Home.c_str(), 1);
        // A fatal assertion, so the test body is skipped when the server does not start; TearDown
        // still runs and restores HOME.
        ASSERT_TRUE(m_Server.Start());
    }
    void TearDown() override
    {
        // The server stops first, and HOME points away from the scratch folder before that folder
        // is removed.
        m_Server.Stop();
        setenv("HOME", m_SavedHome.c_str(), 1);
        testsupport::RemoveTree(m_Home);
        CoroutineTest::TearDown();
    }

    MonoString* Url(const char* path) { return Text(m_Server.Url(path).c_str()); }

    WebTestServer m_Server;
    std::string m_Home;
    std::string m_SavedHome;
};

TEST_F(WWWBindingsTest, AYieldedDownloadResumesItsCoroutineOnceTheBodyArrived)
{
    GameObject& go = NewGameObject("Go");
    DizoDadurized& runner = Runner(go);
    MonoObject* download = InvokeStatic("Downloads", "Calls", "Start", {Url("/bytes/5000")});
    ASSERT_NE(nullptr, download);
    // Held in a managed static, where the script side can reach the same object the test later
    // inspects.
    SetStatic("download", download);
    InvokeInstance(runner.GetInstance(), "StartWith", {Text("WaitDownload"), reinterpret_cast<MonoObject*>(Text("w"))});
    // The first entry is there before any frame has run, so starting the coroutine carries it to
    // its first wait.
    EXPECT_EQ("w0", TakeJournal());
    std::string journal;
    // The wait is bounded by a steady clock, so a download that never ends fails the test instead
    // of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (journal.empty() && std::chrono::steady_clock::now() < deadline)
    {
        m_Frames->Frame();
        journal = TakeJournal();
        // Gives the transfer time between frames instead of spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // After a timeout the journal is still empty, so this comparison is what reports it.
    EXPECT_EQ("w1", journal);
    EXPECT_EQ("True 1 5000 null", InvokeStaticString("Downloads", "Calls", "State", {download}));
    EXPECT_EQ("5000:3", InvokeStaticString("Downloads", "Calls", "Bytes", {download}))
        << "the server's bytes body";
    // Drops the static reference so the download does not stay reachable after the test.
    SetStatic("download", nullptr);
}

TEST_F(WWWBindingsTest, ADisposedDownloadRaisesOnEveryLaterCall)
{
    // This is the message DownloadOf raises for an emptied wrapper. Disposing again raises
    // nothing, because WWW_CUSTOM_DestroyWWW returns when it finds no pointer.
    EXPECT_EQ("WWW class has already been disposed.",
              InvokeStaticString("Downloads", "Calls", "DisposeTwiceThenAsk", {Url("/bytes/10")}));
}

TEST_F(WWWBindingsTest, ACachedDownloadRefusesItsBytes)
{
    // Has to exist before the call, since the refusal is logged while the call runs.
    ConsoleCapture console;
    EXPECT_EQ("null", InvokeStaticString("Downloads", "Calls", "CachedBytes", {Url("/archive")}));
    EXPECT_TRUE(console.Contains("WWWCached data can only be accessed using the assetBundle property!"))
        << console.Text();
}

TEST_F(WWWBindingsTest, TheAccessorsBesideTheBytesAndTheBlockingFetch)
{
    EXPECT_EQ("True 300 1 False High True", InvokeStaticString("DownloadAccessors", "Calls", "Accessors", {Url("/bytes/300")}));
    // The expected 10 is the length of the body: six letters, a space and three digits.
    EXPECT_EQ("10", InvokeStaticString("DownloadAccessors", "Calls", "Fetch", {Url("/status/200")}))
        << "the body (\"status 200\") as text";
}
}
