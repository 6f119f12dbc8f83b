/*
 * Implements a settings object that adds no stored fields to its base class and passes the device
 * identifier question on to systeminfo.
 */
#include "Runtime/Cloud/Settings/OrvelAnalyticsManager.h"

#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

OrvelAnalyticsManager::OrvelAnalyticsManager(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

OrvelAnalyticsManager::~OrvelAnalyticsManager() = default;

const char* OrvelAnalyticsManager::GetDeviceUniqueIdentifier() const
{
    return systeminfo::GetDeviceUniqueIdentifier();
}

template<class TransferFunction>
void OrvelAnalyticsManager::Transfer(TransferFunction& transfer)
{
    // Only base class data is transferred, so a field added to this class is not stored until it
    // is named here.
    Super::Transfer(transfer);
}

OrvelAnalyticsManager* GetOrvelAnalyticsManagerPtr()
{
    return dynamic_cast<OrvelAnalyticsManager*>(GetManagerPtrFromContext(ManagerContext::kOrvelAnalyticsManager));
}

OrvelAnalyticsManager& GetOrvelAnalyticsManager()
{
    // Requires a filled slot; the pointer form is the one that can be tested for null.
    return *GetOrvelAnalyticsManagerPtr();
}

IMPLEMENT_OBJECT_CLASS(OrvelAnalyticsManager, OrvelAnalyticsManager)
IMPLEMENT_OBJECT_SERIALIZE(OrvelAnalyticsManager)
