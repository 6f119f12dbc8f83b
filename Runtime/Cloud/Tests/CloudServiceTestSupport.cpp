/*
 * Puts the cloud tests into surroundings they control: settable clocks, a scratch folder, a HOME
 * and game names of their own, connect settings in the manager slot, and a local server. The scope
 * classes install their replacement in the constructor and undo it in the destructor, so an
 * instance must live as long as the code that relies on it. The server writes requests to a log
 * file, which is read afresh for each query from the position the last Clear stored. Waits poll
 * against a 30 second limit and report a time-out as false.
 */
#include "Runtime/Cloud/Tests/CloudServiceTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include <rapidjson/document.h>

#include "Runtime/Cloud/Service/CloudClock.h"
#include "Runtime/Core/Application/ApplicationSettingsQuery.h"
#include "Runtime/Cloud/Settings/OrvelConnectSettings.h"
#include "Runtime/FileIO/FileUtilities.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/WebRequest/WWW.h"
#include "Tests/Support/TemporaryFolder.h"

double CloudTestClock::s_SinceStartup = 1000.0;
double CloudTestClock::s_SinceEpoch = 1700000000.0;

CloudTestClock::CloudTestClock()
{
    // The values are static and outlive each instance, so they are set back before the readers are
    // installed; otherwise one test's Advance would show in the next.
    s_SinceStartup = 1000.0;
    s_SinceEpoch = 1700000000.0;
    CloudClock::SetClocks(&ReadSinceStartup, &ReadSinceEpoch);
}

CloudTestClock::~CloudTestClock()
{
    CloudClock::SetClocks(nullptr, nullptr);
}

CloudScratchFolder::CloudScratchFolder()
{
    m_Path = testsupport::MakeTemporaryFolder("orvel-cloud");
}

CloudScratchFolder::~CloudScratchFolder()
{
    // The path is empty if no folder was made, and then there is nothing to delete.
    if (!m_Path.empty())
        DeleteFileOrDirectory(m_Path);
}

std::string CloudRecordedRequest::Header(const std::string& name) const
{
    for (const auto& entry : headers)
    {
        // Equal lengths are required first, because the loop below indexes both strings by the
        // length of one.
        if (entry.first.size() != name.size())
            continue;
        bool same = true;
        // The casts matter: tolower is undefined for negative values, which a plain char can hold.
        for (size_t i = 0; i < name.size() && same; ++i)
            same = tolower((unsigned char)entry.first[i]) == tolower((unsigned char)name[i]);
        if (same)
            return entry.second;
    }
    return std::string();
}

CloudRecordServer& CloudRecordServer::Get()
{
    static CloudRecordServer server;
    return server;
}

CloudRecordServer::CloudRecordServer() : m_Skip(0)
{
    // Only the file's name is needed, so the descriptor is closed at once and the server is given
    // the path.
    const int fd = testsupport::MakeTemporaryFile("orvel-cloud-log", m_LogPath);
    if (fd >= 0)
        close(fd);
    m_Server.Start(false, std::string(), m_LogPath);
}

CloudRecordServer::~CloudRecordServer()
{
    // The server is stopped before its log is removed, so it no longer writes there.
    m_Server.Stop();
    if (!m_LogPath.empty())
        unlink(m_LogPath.c_str());
}

std::string CloudRecordServer::RecordUrl() const
{
    return m_Server.Url("/record");
}

void CloudRecordServer::SetStatus(int status)
{
    WWW* www = WWW::Create(m_Server.Url("/recordstatus/" + std::to_string(status)).c_str(), nullptr, -1,
                           WWW::HeaderMap(), false, false, Hash128(), 0);
    // Waiting here means the request has finished before SetStatus returns, so a following post is
    // not sent ahead of it.
    www->BlockUntilDone();
    www->Release();
}

namespace
{
// Returns what follows the 7 characters of "RECORD " on each line that starts with them. A file
// that cannot be opened gives an empty list.
std::vector<std::string> CloudRecordLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
    {
        if (line.compare(0, 7, "RECORD ") == 0)
            lines.push_back(line.substr(7));
    }
    return lines;
}
} // namespace

std::vector<CloudRecordedRequest> CloudRecordServer::Records() const
{
    std::vector<CloudRecordedRequest> records;
    const std::vector<std::string> lines = CloudRecordLines(m_LogPath);
    for (size_t i = m_Skip; i < lines.size(); ++i)
    {
        rapidjson::Document document;
        document.Parse(lines[i].c_str());
        // A line that is not a complete JSON object is passed over, while its place in the count
        // remains.
        if (document.HasParseError() || !document.IsObject())
            continue;
        CloudRecordedRequest record;
        record.method = document["method"].GetString();
        record.path = document["path"].GetString();
        record.body = document["body"].GetString();
        // Headers are stored as name and value pairs; if a name is repeated, the last value stays
        // in the map.
        for (const auto& pair : document["headers"].GetArray())
            record.headers[pair[0].GetString()] = pair[1].GetString();
        records.push_back(record);
    }
    return records;
}

void CloudRecordServer::Clear()
{
    // The log itself is left alone; only the point where Records starts moves forward.
    m_Skip = CloudRecordLines(m_LogPath).size();
}

bool WaitForCloudJobs(ICloudJobScheduler& scheduler)
{
    std::atomic<bool> reached(false);
    // A marker job is queued behind the earlier ones and sets the flag when its turn comes. If the
    // scheduler does not take it, the wait counts as over.
    if (!scheduler.ScheduleJob([](void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); }, &reached))
        return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!reached.load())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool PumpUntil(const std::function<void()>& step, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The condition is tested before the first step, so one that already holds runs no step. The
    // limit is checked only between steps and cannot interrupt a step that blocks.
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

namespace
{
bool QueryCloudTestGameNames(ApplicationSettings& settings)
{
    settings.companyName = "OrvelTests";
    settings.productName = "Cloud";
    settings.usePlayerLog = false;
    return true;
}
} // namespace

CloudHomeScope::CloudHomeScope(const std::string& home)
{
    const char* old = getenv("HOME");
    // The flag tells an unset HOME from an empty one, and the text is copied because setenv may
    // invalidate the pointer from getenv.
    m_HadHome = old != nullptr;
    m_OldHome = old != nullptr ? old : "";
    setenv("HOME", home.c_str(), 1);
    m_OldQuery = GetApplicationSettingsQuery();
    SetApplicationSettingsQuery(&QueryCloudTestGameNames);
}

CloudHomeScope::~CloudHomeScope()
{
    SetApplicationSettingsQuery(m_OldQuery);
    if (m_HadHome)
        setenv("HOME", m_OldHome.c_str(), 1);
    else
        unsetenv("HOME");
}

CloudUploadSettingsScope::CloudUploadSettingsScope(const std::string& testEventUrl)
{
    EnsureObjectModel();
    m_Settings = static_cast<OrvelConnectSettings*>(
        Object::Produce(OrvelConnectSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    OrvelAnalyticsSettings& analytics = m_Settings->GetOrvelAnalyticsSettings();
    analytics.SetEnabled(true);
    analytics.SetTestMode(true);
    analytics.SetTestEventUrl(testEventUrl);
    // The settings enter the slot only after they are filled in, so code that looks them up finds
    // analytics enabled and the address set.
    SetManagerPtrInContext(ManagerContext::kOrvelConnectSettings, m_Settings);
}

CloudUploadSettingsScope::~CloudUploadSettingsScope()
{
    // The slot is emptied before the object is deleted, so it never points at a destroyed object.
    SetManagerPtrInContext(ManagerContext::kOrvelConnectSettings, nullptr);
    LockObjectCreation();
    delete_object_internal(m_Settings);
    UnlockObjectCreation();
}

void CloudUploadSettingsScope::SetEnabled(bool enabled)
{
    m_Settings->GetOrvelAnalyticsSettings().SetEnabled(enabled);
}

void CloudUploadSettingsScope::SetTestMode(bool testMode)
{
    m_Settings->GetOrvelAnalyticsSettings().SetTestMode(testMode);
}
