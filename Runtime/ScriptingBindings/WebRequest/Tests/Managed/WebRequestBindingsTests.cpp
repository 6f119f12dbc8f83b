/*
 * Runs managed scripts that configure, send and read web requests, and compares the text they
 * return. The fixture brings up the web request module, its manager and a local server for each
 * test, and takes them down again. One test covers the setters without sending; the other sends a
 * request, polls until it is done and then reads its results.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/WebRequest/OrvelWebRequestManager.h"
#include "Runtime/WebRequest/Tests/WebTestServer.h"

// Web requests as scripts set them up and send them, against the local test server.

namespace
{
class WebRequestBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeOrvelWebRequestModule();
        OrvelWebRequestManager::InitializationCallback();
        ASSERT_TRUE(m_Server.Start());
    }
    void TearDown() override
    {
        m_Server.Stop();
        CleanupOrvelWebRequestModule();
    }

    // The address comes from the running server, so this can be used only after SetUp has started
    // it.
    MonoString* Url(const char* path) { return mono_string_new(mono_domain_get(), m_Server.Url(path).c_str()); }

    WebTestServer m_Server;
};

TEST_F(WebRequestBindingsTest, SettersRefuseWhatTheRequestCannotTake)
{
    // The script reports one outcome per step, separated by bars: either "ok" with a value or the
    // exception's type and message.
    EXPECT_EQ("True -1 -1"
              "|ArgumentException: Cannot set a redirect limit higher than 128 redirects"
              "|ok 128"
              "|InvalidOperationException: Cannot override system-specified headers"
              "|InvalidOperationException: Header name contains invalid characters"
              "|ok 1"
              "|ArgumentException: Cannot create a data handler without payload data"
              "|NullReferenceException: OrvelWebRequest has already been destroyed",
              InvokeStaticString("Requests", "Calls", "Setup", {Url("/bytes/10")}));
}

TEST_F(WebRequestBindingsTest, ASentRequestCannotBeAlteredAndEndsWithItsBody)
{
    EXPECT_EQ("True False"
              "|InvalidOperationException: OrvelWebRequest has already been sent and its URL cannot be altered"
              "|InvalidOperationException: OrvelWebRequest has already been sent; cannot begin sending the request again",
              InvokeStaticString("Requests", "Calls", "Begin", {Url("/bytes/4096")}));
    // The transfer runs in the background, so the test asks every 2 ms and gives up after 30
    // seconds rather than hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool done = false;
    while (!done && std::chrono::steady_clock::now() < deadline)
    {
        done = *static_cast<bool*>(mono_object_unbox(InvokeStatic("Requests", "Calls", "StartedIsDone")));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(done);
    // The two 4096s match the size asked for in the path /bytes/4096.
    EXPECT_EQ("200 False null 4096 4096 3 0 1", InvokeStaticString("Requests", "Calls", "Finished"));
}
}
