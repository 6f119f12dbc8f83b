#include <gtest/gtest.h>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Settings/TimeManager.h"

// The input manager's look-up answers with what its slot holds now, whatever
// it answered before: the manager in it, null for an empty slot or one holding
// another class, and a new manager once the old one is destroyed.

namespace
{
class InputManagerLookupTest : public ObjectModelTest
{
protected:
    void SetUp() override { m_Saved = GetManagerPtrFromContext(ManagerContext::kInputManager); }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kInputManager, m_Saved);
        ObjectModelTest::TearDown();
    }

    InputManager* NewInputManager() { return static_cast<InputManager*>(Produce(InputManager::GetClassIDStatic())); }

    Object* m_Saved = nullptr;
};

TEST_F(InputManagerLookupTest, AnswersWhatTheSlotHoldsNow)
{
    InputManager* first = NewInputManager();
    InputManager* second = NewInputManager();
    Object* other = Produce(TimeManager::GetClassIDStatic());
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    ASSERT_NE(nullptr, other);

    SetInputManagerPtr(nullptr);
    EXPECT_EQ(nullptr, GetInputManagerPtr());

    SetInputManagerPtr(first);
    EXPECT_EQ(first, GetInputManagerPtr());
    EXPECT_EQ(first, GetInputManagerPtr());
    EXPECT_EQ(first, &GetInputManager());

    SetManagerPtrInContext(ManagerContext::kInputManager, other);
    EXPECT_EQ(nullptr, GetInputManagerPtr());

    SetInputManagerPtr(second);
    EXPECT_EQ(second, GetInputManagerPtr());

    SetInputManagerPtr(first);
    EXPECT_EQ(first, GetInputManagerPtr());

    SetInputManagerPtr(nullptr);
    EXPECT_EQ(nullptr, GetInputManagerPtr());
}

TEST_F(InputManagerLookupTest, ADestroyedManagerIsNotAnsweredForWhatTakesItsPlace)
{
    // Objects of another class made after the found manager's destruction may
    // reuse its memory; the slot then holds no input manager.
    for (int round = 0; round < 8; ++round)
    {
        InputManager* input = static_cast<InputManager*>(
            Object::Produce(InputManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(nullptr, input);
        SetInputManagerPtr(input);
        ASSERT_EQ(input, GetInputManagerPtr());
        SetInputManagerPtr(nullptr);
        LockObjectCreation();
        delete_object_internal(input);
        UnlockObjectCreation();

        Object* other = Object::Produce(TimeManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(nullptr, other);
        SetManagerPtrInContext(ManagerContext::kInputManager, other);
        EXPECT_EQ(nullptr, GetInputManagerPtr()) << "round " << round;
        SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
        LockObjectCreation();
        delete_object_internal(other);
        UnlockObjectCreation();
    }
}
}
