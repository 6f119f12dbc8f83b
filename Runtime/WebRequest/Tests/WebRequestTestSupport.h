#pragma once

// Shared set-up of the tests that make real exchanges with the local server.

#include <chrono>
#include <memory>
#include <string>
#include <thread>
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
