#pragma once

// The cloud services' global manager (class 301, manager-context slot 20):
// one service handler per service type, ticked in the first step of every
// frame, closed when play mode ends or the script domain is reloaded.

#include <map>
#include <vector>

#include "Runtime/Cloud/Service/CloudServiceHandler.h"
#include "Runtime/Objects/GameManager.h"

class CloudWebServicesManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(CloudWebServicesManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    CloudWebServicesManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~CloudWebServicesManager() override;

    void CheckConsistency() override {}
    void Reset() override { Super::Reset(); }

    /// The handler of the type, made for types 1 and 2; null for any other type.
    CloudServiceHandler* GetCloudService(ICloudServiceHandler::ServiceType type);
    void RemoveCloudServiceHandler(CloudServiceHandler* handler);
    void RegisterPlayerLoopHandler(CloudServiceHandler* handler);
    void UnregisterPlayerLoopHandler(CloudServiceHandler* handler);

    void PlayerLoopHandler();
    static void PlayerLoopHandlerStatic();
    void OnExitPlayMode();
    static void OnExitPlayModeStatic();
    void OnDidReloadMonoDomain();
    static void OnDidReloadMonoDomainStatic();
    /// Removes the callbacks, then closes and releases every handler.
    void ThreadedCleanup();

    size_t GetPlayerLoopHandlerCount() const { return m_PlayerLoopHandlers.size(); }

private:
    std::map<ICloudServiceHandler::ServiceType, CloudServiceHandler*> m_CloudServices;
    std::vector<CloudServiceHandler*> m_PlayerLoopHandlers;
    bool m_CleanedUp;
};

/// The manager in manager-context slot 20, or null when there is none.
CloudWebServicesManager* GetCloudWebServicesManagerPtr();
CloudWebServicesManager& GetCloudWebServicesManager();

/// Nothing to prepare or undo: the manager comes and goes with the global managers.
void InitializeOrvelCloudWebServicesModule();
void CleanupOrvelCloudWebServicesModule();
