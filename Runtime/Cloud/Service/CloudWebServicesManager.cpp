#include "Runtime/Cloud/Service/CloudWebServicesManager.h"

#include <algorithm>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Diagnostics/DebugAssert.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Settings/KeptManagerLookUp.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
// The manager's look-up: its player-loop hook asks for it every frame.
KeptManagerLookUp<CloudWebServicesManager, ManagerContext::kCloudWebServicesManager> s_CloudWebServicesLookUp;
}

CloudWebServicesManager::CloudWebServicesManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_CleanedUp(false)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.exitPlayMode.Register(&OnExitPlayModeStatic);
    callbacks.didReloadMonoDomain.Register(&OnDidReloadMonoDomainStatic);
    gPlayerLoopCallbacks.CloudWebServicesUpdate = &PlayerLoopHandlerStatic;
}

CloudWebServicesManager::~CloudWebServicesManager()
{
    s_CloudWebServicesLookUp.Forget(this);
    ThreadedCleanup();
}

template<class TransferFunction>
void CloudWebServicesManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

CloudServiceHandler* CloudWebServicesManager::GetCloudService(ICloudServiceHandler::ServiceType type)
{
    auto found = m_CloudServices.find(type);
    if (found != m_CloudServices.end())
        return found->second;
    if (type != ICloudServiceHandler::kAnalytics && type != ICloudServiceHandler::kEditorAnalytics)
        return nullptr;
    CloudServiceHandler* handler = ORVEL_NEW(CloudServiceHandler, kMemCloudService)();
    m_CloudServices[type] = handler;
    handler->SetServiceInfo(type);
    return handler;
}

void CloudWebServicesManager::RemoveCloudServiceHandler(CloudServiceHandler* handler)
{
    auto found = m_CloudServices.find(handler->GetServiceType());
    if (found != m_CloudServices.end() && found->second == handler)
        m_CloudServices.erase(found);
}

void CloudWebServicesManager::RegisterPlayerLoopHandler(CloudServiceHandler* handler)
{
    m_PlayerLoopHandlers.push_back(handler);
}

void CloudWebServicesManager::UnregisterPlayerLoopHandler(CloudServiceHandler* handler)
{
    m_PlayerLoopHandlers.erase(std::remove(m_PlayerLoopHandlers.begin(), m_PlayerLoopHandlers.end(), handler),
                               m_PlayerLoopHandlers.end());
}

void CloudWebServicesManager::PlayerLoopHandler()
{
    for (size_t i = 0; i < m_PlayerLoopHandlers.size();)
    {
        if (m_PlayerLoopHandlers[i]->PlayerLoopHandler())
            m_PlayerLoopHandlers.erase(m_PlayerLoopHandlers.begin() + (ptrdiff_t)i);
        else
            ++i;
    }
}

void CloudWebServicesManager::PlayerLoopHandlerStatic()
{
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->PlayerLoopHandler();
}

void CloudWebServicesManager::OnExitPlayMode()
{
    for (auto& entry : m_CloudServices)
        entry.second->OnExitPlayMode();
}

void CloudWebServicesManager::OnExitPlayModeStatic()
{
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->OnExitPlayMode();
}

void CloudWebServicesManager::OnDidReloadMonoDomain()
{
    for (auto& entry : m_CloudServices)
        entry.second->OnDidReloadMonoDomain();
}

void CloudWebServicesManager::OnDidReloadMonoDomainStatic()
{
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->OnDidReloadMonoDomain();
}

void CloudWebServicesManager::ThreadedCleanup()
{
    if (m_CleanedUp)
        return;
    m_CleanedUp = true;
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.exitPlayMode.Unregister(&OnExitPlayModeStatic);
    callbacks.didReloadMonoDomain.Unregister(&OnDidReloadMonoDomainStatic);
    if (gPlayerLoopCallbacks.CloudWebServicesUpdate == &PlayerLoopHandlerStatic)
        gPlayerLoopCallbacks.CloudWebServicesUpdate = nullptr;
    std::map<ICloudServiceHandler::ServiceType, CloudServiceHandler*> handlers = m_CloudServices;
    m_CloudServices.clear();
    for (auto& entry : handlers)
    {
        entry.second->CloseService();
        entry.second->Release();
    }
    m_PlayerLoopHandlers.clear();
}

CloudWebServicesManager* GetCloudWebServicesManagerPtr()
{
    return s_CloudWebServicesLookUp.Get();
}

CloudWebServicesManager& GetCloudWebServicesManager()
{
    CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr();
    DebugAssert(manager != nullptr);
    return *manager;
}

void InitializeOrvelCloudWebServicesModule() {}
void CleanupOrvelCloudWebServicesModule() {}

IMPLEMENT_OBJECT_CLASS(CloudWebServicesManager, CloudWebServicesManager)
IMPLEMENT_OBJECT_SERIALIZE(CloudWebServicesManager)
