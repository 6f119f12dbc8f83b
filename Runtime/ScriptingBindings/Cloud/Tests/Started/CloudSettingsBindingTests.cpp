#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"

namespace
{
std::vector<std::string> gCloudSettingsCalls;
void RecordCloudSettingsCall(const char* name, const void*)
{
    gCloudSettingsCalls.emplace_back(name);
}

std::vector<std::string> RegisteredCloudSettingsCalls(void (*exportBindings)())
{
    gCloudSettingsCalls.clear();
    SetInternalCallObserver(&RecordCloudSettingsCall);
    exportBindings();
    SetInternalCallObserver(nullptr);
    return gCloudSettingsCalls;
}

std::vector<std::string> CloudNames(const char* type, const std::vector<const char*>& methods)
{
    std::vector<std::string> names;
    for (const char* method : methods)
        names.push_back(std::string(type) + "::" + method);
    return names;
}
} // namespace

// Each group of the ads, analytics and connect settings registers its calls under the managed names, in order.
TEST(CloudSettingsBindingRegistration, EachGroupRegistersItsCallsInOrder)
{
    struct Group
    {
        void (*exportBindings)();
        const char* type;
        std::vector<const char*> methods;
    };
    const std::vector<Group> groups = {
        { &ExportOrvelAdsInternalBindings, "OrvelEngine.Advertisements.OrvelAdsInternal",
          { "RegisterNative", "Init", "Show", "SetLogLevel", "SetCampaignDataURL", "CanShowAds" } },
        { &ExportOrvelAdsBindings, "OrvelEngine.Advertisements.OrvelAdsManager",
          { "get_enabled", "set_enabled", "IsPlatformEnabled", "SetPlatformEnabled", "get_initializeOnStartup",
            "set_initializeOnStartup", "get_testMode", "set_testMode", "GetGameId", "SetGameId" } },
        { &ExportOrvelAnalyticsManagerBindings, "OrvelEngine.Analytics.OrvelAnalyticsManager",
          { "get_orvelAdsId", "get_orvelAdsTrackingEnabled", "get_deviceUniqueIdentifier" } },
        { &ExportOrvelAnalyticsSettingsBindings, "OrvelEngine.Connect.OrvelAnalyticsSettings",
          { "get_enabled", "set_enabled", "get_initializeOnStartup", "set_initializeOnStartup", "get_testMode",
            "set_testMode", "get_testEventUrl", "set_testEventUrl", "get_testConfigUrl", "set_testConfigUrl" } },
        { &ExportOrvelPurchasingSettingsBindings, "OrvelEngine.Connect.OrvelPurchasingSettings",
          { "get_enabled", "set_enabled", "get_testMode", "set_testMode" } },
    };
    for (const Group& group : groups)
        EXPECT_EQ(CloudNames(group.type, group.methods), RegisteredCloudSettingsCalls(group.exportBindings)) << group.type;
}
