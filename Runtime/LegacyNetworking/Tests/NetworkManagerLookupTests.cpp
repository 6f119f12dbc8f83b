// The network manager's and the master server interface's look-ups answer with
// what their slots hold now, whatever they answered before: the manager in it,
// null for an empty slot or one holding another class, and nothing of a
// destroyed manager once another object takes its place.

#include <gtest/gtest.h>

#include "Runtime/Input/InputManager.h"
#include "Runtime/LegacyNetworking/MasterServerInterface.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

namespace
{
struct Slot
{
    const char* name;
    int slot;
    int classID;
    Object* (*lookUp)();
};

const Slot kSlots[] = {
    {"network manager", ManagerContext::kNetworkManager, NetworkManager::GetClassIDStatic(),
     [] { return static_cast<Object*>(GetNetworkManagerPtr()); }},
    {"master server interface", ManagerContext::kMasterServerInterface, MasterServerInterface::GetClassIDStatic(),
     [] { return static_cast<Object*>(GetMasterServerInterfacePtr()); }},
};

class NetworkManagerLookupTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 2; ++i)
            m_Saved[i] = GetManagerPtrFromContext(kSlots[i].slot);
    }
    void TearDown() override
    {
        for (int i = 0; i < 2; ++i)
            SetManagerPtrInContext(kSlots[i].slot, m_Saved[i]);
        ObjectModelTest::TearDown();
    }

    Object* m_Saved[2] = {nullptr, nullptr};
};

TEST_F(NetworkManagerLookupTest, AnswersWhatTheSlotHoldsNow)
{
    for (const Slot& s : kSlots)
    {
        SCOPED_TRACE(s.name);
        Object* first = Produce(s.classID);
        Object* second = Produce(s.classID);
        Object* other = Produce(InputManager::GetClassIDStatic());
        ASSERT_NE(nullptr, first);
        ASSERT_NE(nullptr, second);
        ASSERT_NE(nullptr, other);
        SetManagerPtrInContext(s.slot, nullptr);
        EXPECT_EQ(nullptr, s.lookUp());
        SetManagerPtrInContext(s.slot, first);
        EXPECT_EQ(first, s.lookUp());
        EXPECT_EQ(first, s.lookUp());
        SetManagerPtrInContext(s.slot, other);
        EXPECT_EQ(nullptr, s.lookUp());
        SetManagerPtrInContext(s.slot, second);
        EXPECT_EQ(second, s.lookUp());
        SetManagerPtrInContext(s.slot, first);
        EXPECT_EQ(first, s.lookUp());
        SetManagerPtrInContext(s.slot, nullptr);
        EXPECT_EQ(nullptr, s.lookUp());
    }
}

TEST_F(NetworkManagerLookupTest, ADestroyedManagerIsNotAnsweredForWhatTakesItsPlace)
{
    // Objects of another class made after the found manager's destruction may
    // reuse its memory; the slot then holds no manager of the looked-up class.
    for (const Slot& s : kSlots)
    {
        for (int round = 0; round < 8; ++round)
        {
            SCOPED_TRACE(testing::Message() << s.name << ", round " << round);
            Object* manager = Object::Produce(s.classID, 0, kMemBaseObject, kCreateObjectDefault);
            ASSERT_NE(nullptr, manager);
            SetManagerPtrInContext(s.slot, manager);
            ASSERT_EQ(manager, s.lookUp());
            SetManagerPtrInContext(s.slot, nullptr);
            LockObjectCreation();
            delete_object_internal(manager);
            UnlockObjectCreation();

            Object* other = Object::Produce(InputManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
            ASSERT_NE(nullptr, other);
            SetManagerPtrInContext(s.slot, other);
            EXPECT_EQ(nullptr, s.lookUp());
            SetManagerPtrInContext(s.slot, nullptr);
            LockObjectCreation();
            delete_object_internal(other);
            UnlockObjectCreation();
        }
    }
}
}
