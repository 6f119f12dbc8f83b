// The scripts' calls into the cloud services' settings: the ads settings and
// the runtime ads calls (which show nothing on this player), the analytics
// manager's three read-only properties, and the connected services'
// analytics and purchasing settings. Without a settings object in its
// manager slot the getters read the neutral value and the setters do nothing.

#include <cstdint>

#include "Runtime/Cloud/Settings/OrvelAdsSettings.h"
#include "Runtime/Cloud/Settings/OrvelAnalyticsManager.h"
#include "Runtime/Cloud/Settings/OrvelConnectSettings.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/MonoTypes/MonoString.h"

namespace
{
// Static scripting calls read and write the cloud settings through objects looked up anew on each
// call, so nothing is cached here. The ads settings and the analytics manager have their own
// lookups, while the analytics and purchasing settings are parts of the connect settings, reached
// by two helpers that return null when the owner is missing. Strings go back to scripts through
// one helper that replaces a null pointer with empty text. Five export functions at the end
// register one table of calls each, so a module can register just its own.
OrvelPurchasingSettings* CloudPurchasingSettings()
{
    OrvelConnectSettings* settings = GetOrvelConnectSettingsPtr();
    return settings != nullptr ? &settings->GetOrvelPurchasingSettings() : nullptr;
}

// Points into the connect settings object, so the result lives no longer than its owner and must
// not be kept beyond the call.
OrvelAnalyticsSettings* CloudAnalyticsSettings()
{
    OrvelConnectSettings* settings = GetOrvelConnectSettingsPtr();
    return settings != nullptr ? &settings->GetOrvelAnalyticsSettings() : nullptr;
}

// Gives the script a string object even for a null pointer, which callers pass when the settings
// or manager object is missing.
MonoString* CloudSettingsString(const char* text)
{
    return scripting_string_new(text != nullptr ? text : "");
}
} // namespace

// OrvelAdsInternal

void OrvelAdsInternal_CUSTOM_RegisterNative() {}
void OrvelAdsInternal_CUSTOM_Init(ICallString, uint8_t, uint8_t, ICallString) {}
void OrvelAdsInternal_CUSTOM_Show(ICallString, ICallString, ICallString) {}
void OrvelAdsInternal_CUSTOM_SetLogLevel(int) {}
void OrvelAdsInternal_CUSTOM_SetCampaignDataURL(ICallString) {}

// The answer does not depend on the argument or on the ads settings: even with ads enabled through
// OrvelAdsManager it stays false.
bool OrvelAdsInternal_CUSTOM_CanShowAds(ICallString)
{
    return false;
}

// OrvelAdsManager

bool OrvelAdsManager_Get_Custom_PropEnabled()
{
    OrvelAdsSettings* settings = GetOrvelAdsSettingsPtr();
    return settings != nullptr && settings->GetEnabled();
}

// The flag arrives as a byte, and comparing it with zero makes any nonzero value true: 2 is passed
// on as true, just as 1 is. The other flag setters do the same.
void OrvelAdsManager_Set_Custom_PropEnabled(uint8_t value)
{
    if (OrvelAdsSettings* settings = GetOrvelAdsSettingsPtr())
        settings->SetEnabled(value != 0);
}

bool OrvelAdsManager_CUSTOM_IsPlatformEnabled(int platform)
{
    // The platform number is handed on as it came, so which numbers count is decided by the
    // settings object.
    OrvelAdsSettings* settings = GetOrvelAdsSettingsPtr();
    return settings != nullptr && settings->IsPlatformEnabled(platform);
}

void OrvelAdsManager_CUSTOM_SetPlatformEnabled(int platform, uint8_t value)
{
    if (OrvelAdsSettings* settings = GetOrvelAdsSettingsPtr())
        settings->SetPlatformEnabled(platform, value != 0);
}

bool OrvelAdsManager_Get_Custom_PropInitializeOnStartup()
{
    OrvelAdsSettings* settings = GetOrvelAdsSettingsPtr();
    return settings != nullptr && settings->GetInitializeOnStartup();
}

void OrvelAdsManager_Set_Custom_PropInitializeOnStartup(uint8_t value)
{
    if (OrvelAdsSettings* settings = GetOrvelAdsSettingsPtr())
        settings->SetInitializeOnStartup(value != 0);
}

bool OrvelAdsManager_Get_Custom_PropTestMode()
{
    OrvelAdsSettings* settings = GetOrvelAdsSettingsPtr();
    return settings != nullptr && settings->GetTestMode();
}

void OrvelAdsManager_Set_Custom_PropTestMode(uint8_t value)
{
    if (OrvelAdsSettings* settings = GetOrvelAdsSettingsPtr())
        settings->SetTestMode(value != 0);
}

MonoString* OrvelAdsManager_CUSTOM_GetGameId(int platform)
{
    OrvelAdsSettings* settings = GetOrvelAdsSettingsPtr();
    // Without settings the script gets kOrvelAdsInvalidGameId, not null. The c_str() pointer is
    // used up within this one expression, so it stays valid even if GetGameId returns its string
    // by value.
    return CloudSettingsString(settings != nullptr ? settings->GetGameId(platform).c_str() : kOrvelAdsInvalidGameId);
}

void OrvelAdsManager_CUSTOM_SetGameId(int platform, ICallString gameId)
{
    // A null id does not leave the old one in place: it is passed on as an empty string, so a
    // script can clear the id with null.
    if (OrvelAdsSettings* settings = GetOrvelAdsSettingsPtr())
        settings->SetGameId(platform, gameId.IsNull() ? std::string() : gameId.AsUTF8());
}

// OrvelAnalyticsManager

MonoString* OrvelAnalyticsManager_Get_Custom_PropOrvelAdsId()
{
    OrvelAnalyticsManager* manager = GetOrvelAnalyticsManagerPtr();
    // A null from a missing manager and a null from the manager itself would both reach the script
    // as empty text.
    return CloudSettingsString(manager != nullptr ? manager->GetOrvelAdsId() : nullptr);
}

bool OrvelAnalyticsManager_Get_Custom_PropOrvelAdsTrackingEnabled()
{
    OrvelAnalyticsManager* manager = GetOrvelAnalyticsManagerPtr();
    return manager != nullptr && manager->GetOrvelAdsTrackingEnabled();
}

MonoString* OrvelAnalyticsManager_Get_Custom_PropDeviceUniqueIdentifier()
{
    OrvelAnalyticsManager* manager = GetOrvelAnalyticsManagerPtr();
    return CloudSettingsString(manager != nullptr ? manager->GetDeviceUniqueIdentifier() : nullptr);
}

// OrvelAnalyticsSettings

bool OrvelAnalyticsSettings_Get_Custom_PropEnabled()
{
    // Null here means that the connect settings are missing, as the analytics settings are a part
    // of them.
    OrvelAnalyticsSettings* settings = CloudAnalyticsSettings();
    return settings != nullptr && settings->GetEnabled();
}

void OrvelAnalyticsSettings_Set_Custom_PropEnabled(uint8_t value)
{
    if (OrvelAnalyticsSettings* settings = CloudAnalyticsSettings())
        settings->SetEnabled(value != 0);
}

bool OrvelAnalyticsSettings_Get_Custom_PropInitializeOnStartup()
{
    OrvelAnalyticsSettings* settings = CloudAnalyticsSettings();
    return settings != nullptr && settings->GetInitializeOnStartup();
}

void OrvelAnalyticsSettings_Set_Custom_PropInitializeOnStartup(uint8_t value)
{
    if (OrvelAnalyticsSettings* settings = CloudAnalyticsSettings())
        settings->SetInitializeOnStartup(value != 0);
}

bool OrvelAnalyticsSettings_Get_Custom_PropTestMode()
{
    OrvelAnalyticsSettings* settings = CloudAnalyticsSettings();
    return settings != nullptr && settings->GetTestMode();
}

void OrvelAnalyticsSettings_Set_Custom_PropTestMode(uint8_t value)
{
    if (OrvelAnalyticsSettings* settings = CloudAnalyticsSettings())
        settings->SetTestMode(value != 0);
}

MonoString* OrvelAnalyticsSettings_Get_Custom_PropTestEventUrl()
{
    OrvelAnalyticsSettings* settings = CloudAnalyticsSettings();
    // c_str() is reached only when the settings exist; otherwise null goes on and comes back as
    // empty text.
    return CloudSettingsString(settings != nullptr ? settings->GetTestEventUrl().c_str() : nullptr);
}

void OrvelAnalyticsSettings_Set_Custom_PropTestEventUrl(ICallString url)
{
    // Null from the script clears the address: the setter still runs, with an empty string.
    if (OrvelAnalyticsSettings* settings = CloudAnalyticsSettings())
        settings->SetTestEventUrl(url.IsNull() ? std::string() : url.AsUTF8());
}

MonoString* OrvelAnalyticsSettings_Get_Custom_PropTestConfigUrl()
{
    OrvelAnalyticsSettings* settings = CloudAnalyticsSettings();
    return CloudSettingsString(settings != nullptr ? settings->GetTestConfigUrl().c_str() : nullptr);
}

void OrvelAnalyticsSettings_Set_Custom_PropTestConfigUrl(ICallString url)
{
    if (OrvelAnalyticsSettings* settings = CloudAnalyticsSettings())
        settings->SetTestConfigUrl(url.IsNull() ? std::string() : url.AsUTF8());
}

// OrvelPurchasingSettings

bool OrvelPurchasingSettings_Get_Custom_PropEnabled()
{
    // Goes through the same connect settings as the analytics calls, so both groups read as false
    // when that one object is missing.
    OrvelPurchasingSettings* settings = CloudPurchasingSettings();
    return settings != nullptr && settings->GetEnabled();
}

void OrvelPurchasingSettings_Set_Custom_PropEnabled(uint8_t value)
{
    if (OrvelPurchasingSettings* settings = CloudPurchasingSettings())
        settings->SetEnabled(value != 0);
}

bool OrvelPurchasingSettings_Get_Custom_PropTestMode()
{
    OrvelPurchasingSettings* settings = CloudPurchasingSettings();
    return settings != nullptr && settings->GetTestMode();
}

void OrvelPurchasingSettings_Set_Custom_PropTestMode(uint8_t value)
{
    if (OrvelPurchasingSettings* settings = CloudPurchasingSettings())
        settings->SetTestMode(value != 0);
}

// The macro names the table that the registration header works through inside this function body.
// The header is included five times in this file with five different tables, so it must not have
// an include guard.
void ExportOrvelAdsInternalBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Cloud/OrvelAdsInternalBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}

void ExportOrvelAdsBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Cloud/OrvelAdsBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}

void ExportOrvelAnalyticsManagerBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Cloud/OrvelAnalyticsManagerBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}

// RegisterModuleICalls_OrvelConnect calls this one together with the purchasing export;
// RegisterModuleICalls_OrvelAnalytics exports only the analytics manager's properties.
void ExportOrvelAnalyticsSettingsBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Cloud/OrvelAnalyticsSettingsBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}

void ExportOrvelPurchasingSettingsBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Cloud/OrvelPurchasingSettingsBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
