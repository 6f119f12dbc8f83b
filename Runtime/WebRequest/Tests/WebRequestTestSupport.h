#pragma once

// Shared set-up of the tests that make real exchanges with the local server.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/WebRequest/OrvelWebRequest.h"
#include "Runtime/WebRequest/OrvelWebRequestManager.h"
#include "Runtime/WebRequest/Tests/WebTestServer.h"
#include "Tests/Support/ScopedEnv.h"

/// Records the error lines logged while it lives.
class WebLogRecorder
{
public:
    WebLogRecorder();
    ~WebLogRecorder();
    std::vector<std::string> Lines() const;
    bool Contains(const std::string& text) const;
};

/// Initialises the web request module (with its job queue) for one test and
/// cleans it up afterwards; proxy variables are cleared.
class WebRequestFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    WebTestServer& Server() { return GetWebTestServer(); }
    std::string Url(const std::string& path) { return Server().Url(path); }

    /// A GET request of path with a buffer download handler.
    OrvelWebRequest* MakeRequest(const std::string& url, DownloadHandler* handler = nullptr);
    /// Sends and waits (bounded) until the job has ended; also serves the
    /// script download handlers as the player loop would. False on time-out.
    bool SendAndWait(OrvelWebRequest* request, std::chrono::seconds limit = std::chrono::seconds(60));

private:
    std::unique_ptr<ScopedEnv> m_Env[8];
};

/// The JSON reply of /echo, searched as text.
bool EchoHasHeader(const std::string& echo, const std::string& name, const std::string& value);
bool EchoHasHeaderName(const std::string& echo, const std::string& name);
std::string BodyText(DownloadHandler* handler);

/// True once condition() holds, polled for at most 30 seconds.
template<class Condition> bool WaitUntil(const Condition& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return condition();
}

/// A download handler of kind Base whose end (completion or abort) waits on the
/// request's worker until the test sets released (at most 30 seconds), so that
/// the request can be read while its handler is still finishing.
template<class Base> class HeldEndHandler : public Base
{
public:
    template<class... Args> explicit HeldEndHandler(Args&&... args) : Base(std::forward<Args>(args)...) {}
    /// The worker has reached the handler's end and waits.
    std::atomic<bool> entered{ false };
    std::atomic<bool> released{ false };
    /// The base kind's completion or abort has returned.
    std::atomic<bool> ended{ false };

    void OnCompleteContent() override
    {
        Hold();
        Base::OnCompleteContent();
        ended = true;
    }
    void OnAbort() override
    {
        Hold();
        Base::OnAbort();
        ended = true;
    }

private:
    void Hold()
    {
        entered = true;
        WaitUntil([this] { return released.load(); });
    }
};
