/*
 * Turns JSON text into analytics settings and into the values kept between runs, and writes those
 * values and the common information record as JSON. AnalyticsConfig::Restore parses the text,
 * takes out the "analytics" object and hands each nested object to a method of its own. A member
 * that is missing or of the wrong type leaves its field alone, so a partial configuration is laid
 * over what the fields held before, be it the defaults or an earlier configuration. The
 * JsonObjects keep their data in the local JsonDocument's allocator and must not outlive it.
 */
#include "Runtime/Cloud/Analytics/AnalyticsConfig.h"

#include <cstdint>

namespace OrvelEngine
{
namespace Analytics
{
// Hosts of a reserved domain: nothing is sent anywhere until a configuration
// names a real address.
const char* const kDefaultAnalyticsEventsEndPoint = "https://analytics.orvel.example/v1/events";
const char* const kDefaultAnalyticsConfigEndPoint = "https://config.orvel.example/";
const int32_t kDefaultNetworkTimeout[6] = {1, 2, 2, 300, 600, 900};

// The constructor relies on this method alone: the number and bool fields have no initialisers, so
// a new field must get its value here too.
void AnalyticsConfig::ResetValues()
{
    m_Enabled = true;
    m_EventsEndPointUrl = kDefaultAnalyticsEventsEndPoint;
    // None of the Restore methods reads this address, so a configuration text cannot change it.
    m_ConfigEndPointUrl = kDefaultAnalyticsConfigEndPoint;
    m_MinWaitNumberInGroup = 1;
    m_MaxNumberInGroup = 30;
    m_MaxTimeoutInSec = 300;
    m_MaxNumberInQueue = 300;
    // Kept in milliseconds although the configuration gives seconds: 30 minutes are 1800000.
    m_ResumeTimeoutMs = 30 * 60 * 1000;
    m_MaxAppIdSize = 100;
    m_MaxUserIdSize = 100;
    m_MaxCurrencySize = 20;
    m_MaxProductIdSize = 100;
    m_MaxCustomEventNameSize = 100;
    m_MaxEventPerHour = 100;
    m_MaxNumOfItems = 10;
    m_MaxTotalItemsSize = 500;
    // The 6 is the length of the table; the two must change together.
    m_DispatchRetryInSec.assign(kDefaultNetworkTimeout, kDefaultNetworkTimeout + 6);
}

bool AnalyticsConfig::Restore(const std::string& text)
{
    if (text.empty())
        return false;
    JsonDocument document;
    if (!document.Parse(text))
        return false;
    JsonBaseObject root(document);
    JsonObject analytics(document);
    // GetValue takes a member of any type, so the type is checked here, before a field is touched:
    // {"analytics": 5} returns false.
    if (!root.GetValue("analytics", analytics) || !analytics.GetJsonValue().IsObject())
        return false;
    RestoreAnalyticsConfig(analytics);
    return true;
}

void AnalyticsConfig::RestoreAnalyticsConfig(JsonBaseObject& analytics)
{
    analytics.GetValue("enabled", m_Enabled);
    // The field is both default and output, which keeps its present text when the member is
    // missing or no string.
    analytics.GetValue("events_end_point", m_EventsEndPointUrl, m_EventsEndPointUrl);
    JsonObject limits(analytics.GetJsonDocument());
    // This is true for a value of any type. If "limits" is a number or a string, the lookups
    // inside it find no members and nothing changes; the same holds for "session" and "events"
    // below.
    if (analytics.GetValue("limits", limits))
        RestoreLimitsConfig(limits);
    JsonObject session(analytics.GetJsonDocument());
    if (analytics.GetValue("session", session))
        RestoreSessionConfig(session);
    JsonObject events(analytics.GetJsonDocument());
    if (analytics.GetValue("events", events))
        RestoreEventsConfig(events);
}

void AnalyticsConfig::RestoreLimitsConfig(JsonBaseObject& limits)
{
    // Only whole numbers from 0 to 4294967295 are taken: -1, 100.0 or "100" leaves the field as it
    // was.
    limits.GetValue("max_app_id_size", m_MaxAppIdSize);
    limits.GetValue("max_user_id_size", m_MaxUserIdSize);
    limits.GetValue("max_currency_size", m_MaxCurrencySize);
    limits.GetValue("max_product_id_size", m_MaxProductIdSize);
    limits.GetValue("max_custom_event_name_size", m_MaxCustomEventNameSize);
}

void AnalyticsConfig::RestoreSessionConfig(JsonBaseObject& session)
{
    // The largest value accepted is 4294967, which gives 4294967000 ms; 4294968 would wrap round
    // in 32 bits, so the old timeout stays.
    uint32_t resumeTimeoutInSec = 0;
    // Seconds that would not fit in milliseconds are refused like a zero.
    if (session.GetValue("resume_timeout_in_sec", resumeTimeoutInSec) && resumeTimeoutInSec != 0 &&
        resumeTimeoutInSec <= UINT32_MAX / 1000)
        m_ResumeTimeoutMs = resumeTimeoutInSec * 1000;
    JsonObject retries(session.GetJsonDocument());
    if (session.GetValue("dispatch_retry_in_sec", retries))
        RestoreNetworkRetryTimeoutConfig(retries);
    JsonObject grouping(session.GetJsonDocument());
    if (session.GetValue("grouping", grouping))
        RestoreGroupingConfig(grouping);
}

void AnalyticsConfig::RestoreNetworkRetryTimeoutConfig(JsonBaseObject& retries)
{
    const rapidjson::Value& array = retries.GetJsonValue();
    std::vector<int32_t> collected;
    // The limit counts elements looked at, not numbers collected, so skipped ones use it up too.
    // The range check is false for a value that is no array, which keeps array[index] from being
    // reached.
    for (uint32_t index = 0; index < kMaxNumberOfDispatchTimeout && retries.IsArrayIndexInRange(index); ++index)
    {
        const rapidjson::Value& element = array[index];
        // Fractions are cut towards zero and other types are skipped: [5, "x", 2.7] gives 5 and 2.
        // The range is tested first because converting a double that does not fit in an int32_t is
        // undefined.
        if (element.IsInt())
            collected.push_back(element.GetInt());
        else if (element.IsNumber() && element.GetDouble() >= INT32_MIN && element.GetDouble() <= INT32_MAX)
            collected.push_back((int32_t)element.GetDouble());
    }
    // The new list replaces the old one as a whole, so two configured delays leave two, not six.
    // With no usable number the old list stays.
    if (!collected.empty())
        m_DispatchRetryInSec.swap(collected);
}

void AnalyticsConfig::RestoreGroupingConfig(JsonBaseObject& grouping)
{
    grouping.GetValue("max_num_in_queue", m_MaxNumberInQueue);
    grouping.GetValue("max_num_in_group", m_MaxNumberInGroup);
    grouping.GetValue("min_wait_num_in_group", m_MinWaitNumberInGroup);
    grouping.GetValue("max_timeout_in_sec", m_MaxTimeoutInSec);
}

void AnalyticsConfig::RestoreEventsConfig(JsonBaseObject& events)
{
    JsonObject customEvent(events.GetJsonDocument());
    if (events.GetValue("custom_event", customEvent))
        RestoreCustomEventConfig(customEvent);
}

void AnalyticsConfig::RestoreCustomEventConfig(JsonBaseObject& customEvent)
{
    customEvent.GetValue("max_event_per_hour", m_MaxEventPerHour);
    customEvent.GetValue("max_num_of_items", m_MaxNumOfItems);
    customEvent.GetValue("max_total_items_size", m_MaxTotalItemsSize);
}

// Called by the constructor, and the only place where the number and bool fields get a first
// value.
void AnalyticsValues::ResetValues()
{
    m_ConfigEtag.clear();
    m_SessionId = 0;
    m_SessionPauseTime = 0;
    m_Duration = 0;
    m_Clicks = 0;
    m_Keys = 0;
    m_UserId.clear();
    m_CustomEventTime = 0;
    m_CustomEventCount = 0;
    m_SdkVer.clear();
    m_OsVer.clear();
    m_RootedJailbroken = false;
    m_DebugBuild = false;
    m_AppVer.clear();
}

bool AnalyticsValues::Restore(const std::string& text)
{
    if (text.empty())
        return false;
    JsonDocument document;
    if (!document.Parse(text))
        return false;
    // The root's type is not checked: a text such as [] parses, matches no key and returns true
    // with the fields unchanged.
    JsonBaseObject root(document);
    root.GetValue("config_etag", m_ConfigEtag, m_ConfigEtag);
    root.GetValue("sessionid", m_SessionId);
    root.GetValue("session_pause_time", m_SessionPauseTime);
    root.GetValue("duration", m_Duration);
    root.GetValue("clicks", m_Clicks);
    root.GetValue("keys", m_Keys);
    root.GetValue("userid", m_UserId, m_UserId);
    root.GetValue("custom_event_time", m_CustomEventTime);
    root.GetValue("custom_event_count", m_CustomEventCount);
    root.GetValue("sdk_ver", m_SdkVer, m_SdkVer);
    root.GetValue("os_ver", m_OsVer, m_OsVer);
    root.GetValue("rooted_jailbroken", m_RootedJailbroken);
    root.GetValue("debug_build", m_DebugBuild);
    root.GetValue("app_ver", m_AppVer, m_AppVer);
    return true;
}

// The keys must stay the same as those in Restore, or a value written here is not found again when
// the text is read back.
void AnalyticsValues::ToJsonString(std::string& out) const
{
    JsonDocument document;
    document.GetDocument().SetObject();
    JsonBaseObject root(document);
    root.AddKeyValue("config_etag", m_ConfigEtag);
    root.AddKeyValue("sessionid", m_SessionId);
    root.AddKeyValue("session_pause_time", m_SessionPauseTime);
    root.AddKeyValue("duration", m_Duration);
    root.AddKeyValue("clicks", m_Clicks);
    root.AddKeyValue("keys", m_Keys);
    root.AddKeyValue("userid", m_UserId);
    root.AddKeyValue("custom_event_time", m_CustomEventTime);
    root.AddKeyValue("custom_event_count", m_CustomEventCount);
    root.AddKeyValue("sdk_ver", m_SdkVer);
    root.AddKeyValue("os_ver", m_OsVer);
    root.AddKeyValue("rooted_jailbroken", m_RootedJailbroken);
    root.AddKeyValue("debug_build", m_DebugBuild);
    root.AddKeyValue("app_ver", m_AppVer);
    root.ToJsonString(out);
}

// All six members are written even when they are empty, zero or false.
void AnalyticsInfo::ToJsonString(std::string& out) const
{
    JsonDocument document;
    document.GetDocument().SetObject();
    JsonBaseObject root(document);
    root.AddKeyValue("appid", m_AppId);
    root.AddKeyValue("userid", m_UserId);
    root.AddKeyValue("sessionid", m_SessionId);
    root.AddKeyValue("platform", m_Platform);
    root.AddKeyValue("sdk_ver", m_SdkVersion);
    root.AddKeyValue("debug_device", m_DebugDevice);
    root.ToJsonString(out);
}
}
}
