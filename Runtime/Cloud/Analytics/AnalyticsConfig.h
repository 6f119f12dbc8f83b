#pragma once

// The analytics configuration read from the configuration document, the values
// an analytics client keeps between runs, and the common information record.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Cloud/Analytics/JsonObject.h"

namespace OrvelEngine
{
namespace Analytics
{
/// Where events are uploaded unless the configuration names another address.
extern const char* const kDefaultAnalyticsEventsEndPoint;
/// Where the configuration document is fetched.
extern const char* const kDefaultAnalyticsConfigEndPoint;
/// The retry delays in seconds, in order, unless the configuration sets others.
extern const int32_t kDefaultNetworkTimeout[6];
/// At most this many retry elements of the configuration are looked at.
const uint32_t kMaxNumberOfDispatchTimeout = 20;

class AnalyticsConfig
{
public:
    AnalyticsConfig() { ResetValues(); }

    void ResetValues();
    /// False, changing nothing, for an empty or malformed text or one
    /// without the "analytics" object.
    bool Restore(const std::string& text);

    void RestoreAnalyticsConfig(JsonBaseObject& analytics);
    void RestoreLimitsConfig(JsonBaseObject& limits);
    void RestoreSessionConfig(JsonBaseObject& session);
    void RestoreNetworkRetryTimeoutConfig(JsonBaseObject& retries);
    void RestoreGroupingConfig(JsonBaseObject& grouping);
    void RestoreEventsConfig(JsonBaseObject& events);
    void RestoreCustomEventConfig(JsonBaseObject& customEvent);

    bool m_Enabled;
    std::string m_EventsEndPointUrl;
    std::string m_ConfigEndPointUrl;
    uint32_t m_MinWaitNumberInGroup;
    uint32_t m_MaxNumberInGroup;
    uint32_t m_MaxTimeoutInSec;
    uint32_t m_MaxNumberInQueue;
    uint32_t m_ResumeTimeoutMs;
    uint32_t m_MaxAppIdSize;
    uint32_t m_MaxUserIdSize;
    uint32_t m_MaxCurrencySize;
    uint32_t m_MaxProductIdSize;
    uint32_t m_MaxCustomEventNameSize;
    uint32_t m_MaxEventPerHour;
    uint32_t m_MaxNumOfItems;
    uint32_t m_MaxTotalItemsSize;
    std::vector<int32_t> m_DispatchRetryInSec;
};

class AnalyticsValues
{
public:
    AnalyticsValues() { ResetValues(); }

    void ResetValues();
    /// False for an empty or malformed text; missing or mistyped members keep their field.
    bool Restore(const std::string& text);
    void ToJsonString(std::string& out) const;

    std::string m_ConfigEtag;
    uint64_t m_SessionId;
    uint64_t m_SessionPauseTime;
    uint64_t m_Duration;
    uint64_t m_Clicks;
    uint64_t m_Keys;
    std::string m_UserId;
    uint64_t m_CustomEventTime;
    uint32_t m_CustomEventCount;
    std::string m_SdkVer;
    std::string m_OsVer;
    bool m_RootedJailbroken;
    bool m_DebugBuild;
    std::string m_AppVer;
};

class AnalyticsInfo
{
public:
    AnalyticsInfo() : m_SessionId(0), m_DebugDevice(false) {}

    void ToJsonString(std::string& out) const;

    std::string m_AppId;
    std::string m_UserId;
    uint64_t m_SessionId;
    std::string m_SdkVersion;
    bool m_DebugDevice;
    std::string m_Platform;
};
}
}
