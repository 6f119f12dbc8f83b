#include <gtest/gtest.h>

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/TimeManager.h"

// The time manager's look-up answers with what its slot holds now, whatever
// it answered before: the manager in it, null for an empty slot or one holding
// another class, and a new manager once the old one is destroyed.

namespace
{
class TimeManagerLookupTest : public ObjectModelTest
{
protected:
    void SetUp() override { m_Saved = GetManagerPtrFromContext(ManagerContext::kTimeManager); }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Saved);
        ObjectModelTest::TearDown();
    }

    TimeManager* NewTimeManager() { return static_cast<TimeManager*>(Produce(TimeManager::GetClassIDStatic())); }

    Object* m_Saved = nullptr;
};

TEST_F(TimeManagerLookupTest, AnswersWhatTheSlotHoldsNow)
{
    TimeManager* first = NewTimeManager();
    TimeManager* second = NewTimeManager();
    Object* other = Produce(BuildSettings::GetClassIDStatic());
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    ASSERT_NE(nullptr, other);

    SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
    EXPECT_EQ(nullptr, GetTimeManagerPtr());

    SetManagerPtrInContext(ManagerContext::kTimeManager, first);
    EXPECT_EQ(first, GetTimeManagerPtr());
    EXPECT_EQ(first, GetTimeManagerPtr());
    EXPECT_EQ(first, &GetTimeManager());

    SetManagerPtrInContext(ManagerContext::kTimeManager, other);
    EXPECT_EQ(nullptr, GetTimeManagerPtr());

    SetManagerPtrInContext(ManagerContext::kTimeManager, second);
    EXPECT_EQ(second, GetTimeManagerPtr());

    SetManagerPtrInContext(ManagerContext::kTimeManager, first);
    EXPECT_EQ(first, GetTimeManagerPtr());

    SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
    EXPECT_EQ(nullptr, GetTimeManagerPtr());
}

TEST_F(TimeManagerLookupTest, ADestroyedManagerIsNotAnsweredForWhatTakesItsPlace)
{
    // Objects of another class made after the found manager's destruction may
    // reuse its memory; the slot then holds no time manager.
    for (int round = 0; round < 8; ++round)
    {
        TimeManager* time = static_cast<TimeManager*>(Object::Produce(TimeManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(nullptr, time);
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        ASSERT_EQ(time, GetTimeManagerPtr());
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        LockObjectCreation();
        delete_object_internal(time);
        UnlockObjectCreation();

        Object* other = Object::Produce(BuildSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(nullptr, other);
        SetManagerPtrInContext(ManagerContext::kTimeManager, other);
        EXPECT_EQ(nullptr, GetTimeManagerPtr()) << "round " << round;
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        LockObjectCreation();
        delete_object_internal(other);
        UnlockObjectCreation();
    }
}
}
