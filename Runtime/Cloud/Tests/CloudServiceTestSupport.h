#pragma once

// What the cloud event service's tests share: the injected clocks, a scratch
// folder, the local server's "/record" route with its request log, and
// bounded waits for the handler's jobs and for posts.

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Cloud/Service/CloudJobScheduler.h"
#include "Runtime/WebRequest/Tests/WebTestServer.h"

/// Both clocks of the service under the test's hand while it lives.
class CloudTestClock
{
public:
    CloudTestClock();
    ~CloudTestClock();

    static void Advance(double seconds) { s_SinceStartup += seconds; }
    static double SinceStartup() { return s_SinceStartup; }
    static void SetEpoch(double seconds) { s_SinceEpoch = seconds; }
    static double Epoch() { return s_SinceEpoch; }

private:
    static double ReadSinceStartup() { return s_SinceStartup; }
    static double ReadSinceEpoch() { return s_SinceEpoch; }
    static double s_SinceStartup;
    static double s_SinceEpoch;
};

/// A fresh folder below the temporary folder, removed with everything in it.
class CloudScratchFolder
{
public:
    CloudScratchFolder();
    ~CloudScratchFolder();
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

/// One request the server's "/record" route saw.
struct CloudRecordedRequest
{
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;
    std::string body;

    /// The header's value, looked for without regard to case; empty when missing.
    std::string Header(const std::string& name) const;
};

/// The local server with a request log (started once for the test program).
class CloudRecordServer
{
public:
    static CloudRecordServer& Get();

    /// "http://127.0.0.1:<port>/record".
    std::string RecordUrl() const;
    std::string Url(const std::string& path) const { return m_Server.Url(path); }
    /// The status "/record" answers from now on.
    void SetStatus(int status);
    /// Every "/record" request since the last Clear.
    std::vector<CloudRecordedRequest> Records() const;
    void Clear();

private:
    CloudRecordServer();
    ~CloudRecordServer();
    WebTestServer m_Server;
    std::string m_LogPath;
    size_t m_Skip;
};

/// Waits until every job scheduled on the scheduler so far has run (bounded).
bool WaitForCloudJobs(ICloudJobScheduler& scheduler);
/// Calls step until done answers true or 30 seconds passed; false on time-out.
bool PumpUntil(const std::function<void()>& step, const std::function<bool()>& done);

/// A HOME of its own with the game names "OrvelTests"/"Cloud", so that the
/// game's persistent data folder lies below it.
class CloudHomeScope
{
public:
    explicit CloudHomeScope(const std::string& home);
    ~CloudHomeScope();

private:
    std::string m_OldHome;
    bool m_HadHome;
    bool (*m_OldQuery)(struct ApplicationSettings&);
};

/// The connect settings in their manager slot, analytics enabled in test mode
/// with the test event address, for one test.
class CloudUploadSettingsScope
{
public:
    explicit CloudUploadSettingsScope(const std::string& testEventUrl = "http://127.0.0.1/record");
    ~CloudUploadSettingsScope();
    void SetEnabled(bool enabled);
    void SetTestMode(bool testMode);

private:
    class OrvelConnectSettings* m_Settings;
};
