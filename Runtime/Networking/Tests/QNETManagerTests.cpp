// The scripts' manager: its lifetime from InitializeClass to Cleanup, the
// network interface and the per-frame hook it installs and removes, and the
// updater without the managed networking assembly.

#include "Runtime/Networking/QNET/NetLibraryManager.h"
#include "Runtime/Networking/QNET/QNETManager.h"
#include "Runtime/Networking/QNET/Reactor.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"

#include <gtest/gtest.h>

namespace
{
QNETGlobalProfile ManagerProfileForTests()
{
    QNETGlobalProfile profile;
    profile.ReactorModel = QNET::kPollReactor;
    profile.MaxPacketSize = 1400;
    profile.ThreadAwakeTimeout = 7;
    return profile;
}

struct QNETManagerLifetime : ::testing::Test
{
    ~QNETManagerLifetime() override { QNETManager::Cleanup(); }
};

TEST_F(QNETManagerLifetime, InitializeInstallsEverythingOnceAndCleanupRemovesIt)
{
    EXPECT_FALSE(QNETManager::IsStarted());
    EXPECT_EQ(nullptr, GetINetwork());
    EXPECT_EQ(nullptr, gPlayerLoopCallbacks.QNetUpdate);

    const QNETGlobalProfile profile = ManagerProfileForTests();
    QNETManager::InitializeClass(&profile);
    ASSERT_TRUE(QNETManager::IsStarted());
    QNET::NetLibraryManager* manager = &QNETManager::Get();
    EXPECT_EQ(static_cast<INetwork*>(manager), GetINetwork());
    EXPECT_EQ(&QNetUpdate, gPlayerLoopCallbacks.QNetUpdate);
    EXPECT_EQ(1400, manager->GetGlobalConfig().m_MaxPacketSize);
    EXPECT_EQ(7u, manager->GetGlobalConfig().m_ThreadAwakeTimeout);

    // A second start keeps the running manager and its settings.
    QNETManager::InitializeClass(nullptr);
    EXPECT_EQ(manager, &QNETManager::Get());
    EXPECT_EQ(1400, QNETManager::Get().GetGlobalConfig().m_MaxPacketSize);

    QNETManager::Cleanup();
    EXPECT_FALSE(QNETManager::IsStarted());
    EXPECT_EQ(nullptr, GetINetwork());
    EXPECT_EQ(nullptr, gPlayerLoopCallbacks.QNetUpdate);

    // Cleanup without a manager does nothing; a later start makes a new one with the defaults.
    QNETManager::Cleanup();
    QNETManager::InitializeClass(nullptr);
    ASSERT_TRUE(QNETManager::IsStarted());
    EXPECT_EQ(QNET::GlobalConfig().m_MaxPacketSize, QNETManager::Get().GetGlobalConfig().m_MaxPacketSize);
}

TEST_F(QNETManagerLifetime, IsStartedFollowsTheManagersInitialisedFlag)
{
    const QNETGlobalProfile profile = ManagerProfileForTests();
    QNETManager::InitializeClass(&profile);
    QNETManager::Get().NetworkCleanup();
    EXPECT_FALSE(QNETManager::IsStarted());
    QNETManager::Get().NetworkInitialize();
    EXPECT_TRUE(QNETManager::IsStarted());
}

TEST(QNETScriptingUpdater, WithoutTheNetworkingAssemblyTheHookCallsNothing)
{
    QNET::ScriptingUpdater& updater = QNET::ScriptingUpdater::Get();
    EXPECT_EQ(&updater, &QNET::ScriptingUpdater::Get());
    updater.SetUpdatePointer();
    EXPECT_TRUE(updater.GetUpdateMethod().IsNull());
    QNetUpdate();
    updater.ClearUpdatePointer();
    EXPECT_TRUE(updater.GetUpdateMethod().IsNull());

    QNET::ScriptingUpdater::Init();
    EXPECT_EQ(&QNetUpdate, gPlayerLoopCallbacks.QNetUpdate);
    CALL_PLAYER_LOOP_HOOK(QNetUpdate);
    QNET::ScriptingUpdater::Cleanup();
    EXPECT_EQ(nullptr, gPlayerLoopCallbacks.QNetUpdate);
}
} // namespace
