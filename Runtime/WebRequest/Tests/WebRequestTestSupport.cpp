#include "Runtime/WebRequest/Tests/WebRequestTestSupport.h"

#include "Runtime/Core/Jobs/JobFence.h"

#include <algorithm>
#include <mutex>

namespace
{
std::mutex sLogMutex;
std::vector<std::string> sLogLines;

void RecordLog(const std::string& text, int, const char*, int, int, int, int, CppLogCallback)
{
    std::lock_guard<std::mutex> lock(sLogMutex);
    sLogLines.push_back(text);
}
}

WebLogRecorder::WebLogRecorder()
{
    {
        std::lock_guard<std::mutex> lock(sLogMutex);
        sLogLines.clear();
    }
    RegisterLogToConsole(RecordLog);
}

WebLogRecorder::~WebLogRecorder()
{
    UnregisterLogToConsole(RecordLog);
}

std::vector<std::string> WebLogRecorder::Lines() const
{
    std::lock_guard<std::mutex> lock(sLogMutex);
    return sLogLines;
}

bool WebLogRecorder::Contains(const std::string& text) const
{
    for (const std::string& line : Lines())
    {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

void WebRequestFixture::SetUp()
{
    const char* proxies[] = { "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                              "ALL_PROXY",  "all_proxy",  "ORVEL_PROXYSERVER" };
    int i = 0;
    for (const char* name : proxies)
        m_Env[i++].reset(new ScopedEnv(name, nullptr));
    m_Env[i].reset(new ScopedEnv("no_proxy", "127.0.0.1,localhost"));
    ASSERT_GT(Server().GetPort(), 0) << "the local test server did not start";
    InitializeOrvelWebRequestModule();
    OrvelWebRequestManager::InitializationCallback();
    ASSERT_NE(nullptr, OrvelWebRequestManager::GetJobQueue());
}

void WebRequestFixture::TearDown()
{
    CleanupOrvelWebRequestModule();
    for (auto& env : m_Env)
        env.reset();
}

OrvelWebRequest* WebRequestFixture::MakeRequest(const std::string& url, DownloadHandler* handler)
{
    OrvelWebRequest* request = OrvelWebRequestManager::CreateOrvelWebRequest();
    if (request == nullptr)
        return nullptr;
    request->SetUrl(url);
    if (handler != nullptr)
        request->SetDownloadHandler(handler);
    return request;
}

bool WebRequestFixture::SendAndWait(OrvelWebRequest* request, std::chrono::seconds limit)
{
    WebError error = 0;
    OrvelWebRequestAsyncOperation* operation = request->Send(&error);
    if (operation == nullptr)
        return false;
    // The job holds one reference until it has ended; the async operation and
    // the caller hold the other two.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool ended = false;
    for (int round = 0; round < 1000000 && std::chrono::steady_clock::now() < deadline; ++round)
    {
        OrvelWebRequestManager::InvokeScriptHandlers();
        // Textures decoded on the worker finish in a main-thread job.
        while (ExecuteOneJobInMainThread())
        {
        }
        if (request->IsDone() && request->GetRefCount() == 2)
        {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    OrvelWebRequestManager::InvokeScriptHandlers();
    operation->Release();
    return ended;
}

bool EchoHasHeader(const std::string& echo, const std::string& name, const std::string& value)
{
    return echo.find("[\"" + name + "\", \"" + value + "\"]") != std::string::npos;
}

bool EchoHasHeaderName(const std::string& echo, const std::string& name)
{
    std::string lower = echo;
    std::string needle = "[\"" + name + "\",";
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    std::transform(needle.begin(), needle.end(), needle.begin(), ::tolower);
    return lower.find(needle) != std::string::npos;
}

std::string BodyText(DownloadHandler* handler)
{
    if (handler == nullptr || handler->GetBytes() == nullptr)
        return std::string();
    return std::string((const char*)handler->GetBytes(), (size_t)handler->GetLength());
}
