// The three settings modules of the cloud services: their rows of the class
// list and their initialise and clean-up functions, which have nothing to do
// (the settings are loaded with the other global managers).

#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Objects/ClassListRegistration.h"

ORVEL_DEFINE_MODULE_CLASS_REGISTRATION(OrvelConnect)
ORVEL_DEFINE_MODULE_CLASS_REGISTRATION(OrvelAds)
ORVEL_DEFINE_MODULE_CLASS_REGISTRATION(OrvelAnalytics)

void InitializeModule_OrvelConnect() {}
void CleanupModule_OrvelConnect() {}
void InitializeModule_OrvelAds() {}
void CleanupModule_OrvelAds() {}
void InitializeModule_OrvelAnalytics() {}
void CleanupModule_OrvelAnalytics() {}

// The cloud web services module: its manager's row of the class list, and
// the initialise and clean-up functions of the module (the manager itself is
// made with the other global managers).
ORVEL_DEFINE_MODULE_CLASS_REGISTRATION(CloudWebServices)

void InitializeOrvelCloudWebServicesModule();
void CleanupOrvelCloudWebServicesModule();

void InitializeModule_CloudWebServices()
{
    InitializeOrvelCloudWebServicesModule();
}

void CleanupModule_CloudWebServices()
{
    CleanupOrvelCloudWebServicesModule();
}
