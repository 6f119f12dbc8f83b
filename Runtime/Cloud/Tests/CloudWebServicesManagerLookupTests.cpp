// The cloud services manager's look-up answers with what its slot holds now,
// whatever it answered before: the manager in it, null for an empty slot or
// one holding another class, and nothing of a destroyed manager once another
// object takes its place.

#include <gtest/gtest.h>

#include "Runtime/Cloud/Service/CloudWebServicesManager.h"
#include "Runtime/Cloud/Settings/OrvelConnectSettings.h"
#include "Runtime/Objects/Tests/KeptLookUpTestSupport.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"

namespace
{
const KeptLookUp kCloudWebServicesManager = {
    "cloud services manager", ManagerContext::kCloudWebServicesManager, CloudWebServicesManager::GetClassIDStatic(),
    OrvelConnectSettings::GetClassIDStatic(), [] { return static_cast<Object*>(GetCloudWebServicesManagerPtr()); },
    [] { return static_cast<Object*>(&GetCloudWebServicesManager()); }};

class CloudWebServicesManagerLookupTest : public KeptLookUpTest
{
protected:
    void SetUp() override
    {
        m_SavedHook = gPlayerLoopCallbacks.CloudWebServicesUpdate;
    }
    void TearDown() override
    {
        // After the test's managers are destroyed, which may change the hook.
        KeptLookUpTest::TearDown();
        gPlayerLoopCallbacks.CloudWebServicesUpdate = m_SavedHook;
    }

    void (*m_SavedHook)() = nullptr;
};

TEST_F(CloudWebServicesManagerLookupTest, AnswersWhatTheSlotHoldsNow)
{
    ExpectAnswersWhatTheSlotHoldsNow(kCloudWebServicesManager);
}

TEST_F(CloudWebServicesManagerLookupTest, ADestroyedManagerIsNotAnsweredForWhatTakesItsPlace)
{
    ExpectADestroyedManagerIsNotAnswered(kCloudWebServicesManager);
}
}
