// The cloud services manager's look-up answers with what its slot holds now,
// whatever it answered before: the manager in it, null for an empty slot or
// one holding another class, and nothing of a destroyed manager once another
// object takes its place.

#include <gtest/gtest.h>

#include "Runtime/Cloud/Service/CloudWebServicesManager.h"
#include "Runtime/Cloud/Settings/OrvelConnectSettings.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"

namespace
{
const int kSlot = ManagerContext::kCloudWebServicesManager;

class CloudWebServicesManagerLookupTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        m_Saved = GetManagerPtrFromContext(kSlot);
        m_SavedHook = gPlayerLoopCallbacks.CloudWebServicesUpdate;
    }
    void TearDown() override
    {
        SetManagerPtrInContext(kSlot, m_Saved);
        gPlayerLoopCallbacks.CloudWebServicesUpdate = m_SavedHook;
        ObjectModelTest::TearDown();
    }

    static CloudWebServicesManager* NewManager()
    {
        return static_cast<CloudWebServicesManager*>(
            Object::Produce(CloudWebServicesManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    }
    static Object* NewOther()
    {
        return Object::Produce(OrvelConnectSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    }
    static void Destroy(Object* object)
    {
        LockObjectCreation();
        delete_object_internal(object);
        UnlockObjectCreation();
    }

    Object* m_Saved = nullptr;
    void (*m_SavedHook)() = nullptr;
};

TEST_F(CloudWebServicesManagerLookupTest, AnswersWhatTheSlotHoldsNow)
{
    CloudWebServicesManager* first = NewManager();
    CloudWebServicesManager* second = NewManager();
    Object* other = NewOther();
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    ASSERT_NE(nullptr, other);
    SetManagerPtrInContext(kSlot, nullptr);
    EXPECT_EQ(nullptr, GetCloudWebServicesManagerPtr());
    SetManagerPtrInContext(kSlot, first);
    EXPECT_EQ(first, GetCloudWebServicesManagerPtr());
    EXPECT_EQ(first, GetCloudWebServicesManagerPtr());
    EXPECT_EQ(first, &GetCloudWebServicesManager());
    SetManagerPtrInContext(kSlot, other);
    EXPECT_EQ(nullptr, GetCloudWebServicesManagerPtr());
    SetManagerPtrInContext(kSlot, second);
    EXPECT_EQ(second, GetCloudWebServicesManagerPtr());
    SetManagerPtrInContext(kSlot, first);
    EXPECT_EQ(first, GetCloudWebServicesManagerPtr());
    SetManagerPtrInContext(kSlot, nullptr);
    EXPECT_EQ(nullptr, GetCloudWebServicesManagerPtr());
    for (Object* object : {static_cast<Object*>(first), static_cast<Object*>(second), other})
        Destroy(object);
}

TEST_F(CloudWebServicesManagerLookupTest, ADestroyedManagerIsNotAnsweredForWhatTakesItsPlace)
{
    // Objects of another class made after the found manager's destruction may
    // reuse its memory; the slot then holds no cloud services manager.
    for (int round = 0; round < 8; ++round)
    {
        SCOPED_TRACE(round);
        CloudWebServicesManager* manager = NewManager();
        ASSERT_NE(nullptr, manager);
        SetManagerPtrInContext(kSlot, manager);
        ASSERT_EQ(manager, GetCloudWebServicesManagerPtr());
        SetManagerPtrInContext(kSlot, nullptr);
        Destroy(manager);
        Object* other = NewOther();
        ASSERT_NE(nullptr, other);
        SetManagerPtrInContext(kSlot, other);
        EXPECT_EQ(nullptr, GetCloudWebServicesManagerPtr());
        SetManagerPtrInContext(kSlot, nullptr);
        Destroy(other);
    }
}
}
