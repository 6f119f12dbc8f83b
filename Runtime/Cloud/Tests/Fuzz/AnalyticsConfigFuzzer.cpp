// Arbitrary text as an analytics configuration and as stored analytics values:
// never a crash, and a refused text leaves every field as it was.

#include <cstdlib>
#include <string>

#include "Runtime/Cloud/Analytics/AnalyticsConfig.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"

using namespace OrvelEngine::Analytics;

namespace
{
// Joins the fields into one text so that two states can be compared at once. The separators keep
// neighbours apart, as 1 and 23 would otherwise read like 12 and 3. A field missing here is not
// covered by the check below.
std::string ConfigFingerprint(const AnalyticsConfig& config)
{
    std::string text = std::to_string(config.m_Enabled) + config.m_EventsEndPointUrl + "|" + config.m_ConfigEndPointUrl;
    const uint32_t numbers[] = {config.m_MinWaitNumberInGroup, config.m_MaxNumberInGroup, config.m_MaxTimeoutInSec,
                                config.m_MaxNumberInQueue, config.m_ResumeTimeoutMs, config.m_MaxAppIdSize,
                                config.m_MaxUserIdSize, config.m_MaxCurrencySize, config.m_MaxProductIdSize,
                                config.m_MaxCustomEventNameSize, config.m_MaxEventPerHour, config.m_MaxNumOfItems,
                                config.m_MaxTotalItemsSize};
    for (uint32_t number : numbers)
        text += "|" + std::to_string(number);
    for (int32_t retry : config.m_DispatchRetryInSec)
        text += "," + std::to_string(retry);
    return text;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A function static is initialized on the first call alone, so the set-up runs once however
    // many inputs follow.
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    // Built with the explicit size, because the input has no terminator and may contain zero
    // bytes.
    const std::string text((const char*)data, size);

    AnalyticsConfig config;
    const std::string before = ConfigFingerprint(config);
    // An accepted text may change any field. A refused one must leave the defaults, including when
    // the fault comes after valid values.
    if (!config.Restore(text) && ConfigFingerprint(config) != before)
        abort();
    // Holds whether or not the text was accepted: the list keeps at least one interval and at most
    // the maximum.
    if (config.m_DispatchRetryInSec.empty() || config.m_DispatchRetryInSec.size() > kMaxNumberOfDispatchTimeout)
        abort();

    AnalyticsValues values;
    std::string defaults;
    values.ToJsonString(defaults);
    const bool restored = values.Restore(text);
    std::string after;
    values.ToJsonString(after);
    if (!restored && after != defaults)
        abort();
    // What the values write reads back as the same values.
    AnalyticsValues again;
    // Runs for refused texts too, in which case the defaults make the round trip.
    if (!again.Restore(after))
        abort();
    std::string second;
    again.ToJsonString(second);
    if (second != after)
        abort();
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    std::string valuesText;
    AnalyticsValues().ToJsonString(valuesText);
    // The seeds include edge values: a text among the retry numbers, the largest unsigned 64-bit
    // session id, and a resume timeout of 4294968 seconds, which is 4294968000 ms and exceeds the
    // 32-bit maximum of 4294967295 by 705.
    const std::string seeds[] = {
        valuesText,
        "{\"analytics\":{\"enabled\":false,\"events_end_point\":\"http://127.0.0.1/e\",\"session\":{"
        "\"resume_timeout_in_sec\":0,\"dispatch_retry_in_sec\":[5,\"x\",7],\"grouping\":{\"max_num_in_group\":12}}}}",
        "{\"analytics\":{\"enabled\":true,\"events_end_point\":\"https://analytics.orvel.example/v1/events\","
        "\"limits\":{\"max_app_id_size\":100,\"max_user_id_size\":100,\"max_currency_size\":20,"
        "\"max_product_id_size\":100,\"max_custom_event_name_size\":100},\"session\":{\"resume_timeout_in_sec\":1800,"
        "\"dispatch_retry_in_sec\":[1,2,2,300,600,900],\"grouping\":{\"max_num_in_queue\":300,"
        "\"max_num_in_group\":30,\"min_wait_num_in_group\":1,\"max_timeout_in_sec\":300}},\"events\":{"
        "\"custom_event\":{\"max_event_per_hour\":100,\"max_num_of_items\":10,\"max_total_items_size\":500}}}}",
        "{\"config_etag\":\"e\",\"sessionid\":18446744073709551615,\"userid\":3,\"debug_build\":true}",
        "{\"analytics\":{\"session\":{\"resume_timeout_in_sec\":4294968,\"dispatch_retry_in_sec\":[1e300,-1e300,1.5]}}}",
    };
    int index = 0;
    // The names run from seed0 to seed4 in array order.
    for (const std::string& seed : seeds)
        FuzzEntrySupport::WriteSeed(folder, "seed" + std::to_string(index++), seed.data(), seed.size());
}
