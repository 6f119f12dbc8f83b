#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"

// The internal-call registration of the cloud modules (OrvelConnect, OrvelAds,
// CloudWebServices, OrvelAnalytics): the Export functions of each, in order.

void RegisterModuleICalls_OrvelConnect()
{
    ExportOrvelAnalyticsSettingsBindings();
    ExportOrvelPurchasingSettingsBindings();
}

void RegisterModuleICalls_OrvelAds()
{
    ExportOrvelAdsInternalBindings();
    ExportOrvelAdsBindings();
}

void RegisterModuleICalls_CloudWebServices()
{
    ExportCloudServiceHandlerBindings();
}

void RegisterModuleICalls_OrvelAnalytics()
{
    ExportOrvelAnalyticsManagerBindings();
}
