#include "Runtime/Cloud/Service/CloudUploadPolicy.h"

#include <atomic>
#include <cstdio>

#include "Runtime/Cloud/Analytics/AnalyticsConfig.h"
#include "Runtime/Cloud/Settings/OrvelConnectSettings.h"
#include "Runtime/Core/Logging/LogAssert.h"

std::string GetCloudUrlHost(const std::string& url)
{
    const size_t scheme = url.find("://");
    size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    size_t end = url.find_first_of("/?#", start);
    if (end == std::string::npos)
        end = url.size();
    std::string authority = url.substr(start, end - start);
    const size_t user = authority.rfind('@');
    if (user != std::string::npos)
        authority = authority.substr(user + 1);
    std::string host;
    if (!authority.empty() && authority[0] == '[')
    {
        const size_t close = authority.find(']');
        host = close == std::string::npos ? authority : authority.substr(0, close + 1);
    }
    else
        host = authority.substr(0, authority.find(':'));
    for (char& c : host)
    {
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    }
    return host;
}

namespace
{
std::atomic<CloudUploadCheck> sCloudUploadCheck{ nullptr };
}

void SetCloudUploadCheck(CloudUploadCheck check)
{
    sCloudUploadCheck.store(check);
}

bool IsCloudUploadAllowed(const std::string& endpoint, std::string& host)
{
    host = GetCloudUrlHost(endpoint);
    if (CloudUploadCheck check = sCloudUploadCheck.load())
        return check(host);
    OrvelConnectSettings* settings = GetOrvelConnectSettingsPtr();
    if (settings == nullptr || host.empty())
        return false;
    const OrvelAnalyticsSettings& analytics = settings->GetOrvelAnalyticsSettings();
    if (!analytics.GetEnabled())
        return false;
    const std::string allowed = analytics.GetTestMode()
                                    ? GetCloudUrlHost(analytics.GetTestEventUrl())
                                    : GetCloudUrlHost(OrvelEngine::Analytics::kDefaultAnalyticsEventsEndPoint);
    return !allowed.empty() && allowed == host;
}

void WarnCloudUploadRefused(const std::string& host)
{
    char message[512];
    snprintf(message, sizeof(message),
             "Cloud event upload to '%s' refused: not allowed by the project's analytics settings",
             host.substr(0, 256).c_str());
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeWarning, 0);
}
