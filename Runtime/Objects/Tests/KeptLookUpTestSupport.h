#pragma once

// The checks every kept manager look-up passes (a getter that remembers the
// object it found in its context slot): it answers what the slot holds now,
// whatever it answered before, and a destroyed manager is never answered for
// an object of another class made in its memory.

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

/// One slot's look-up. otherClassID names a class the look-up must not answer.
/// get, where the manager has a reference getter, answers through it; set puts
/// a manager of the slot's class or null into the slot as the manager's own
/// setter does (null: SetManagerPtrInContext).
struct KeptLookUp
{
    const char* name;
    int slot;
    int classID;
    int otherClassID;
    Object* (*lookUp)();
    Object* (*get)() = nullptr;
    void (*set)(Object*) = nullptr;
};

/// A fixture whose checks give every slot they touch back what it held.
class KeptLookUpTest : public ObjectModelTest
{
protected:
    /// Keeps what the slot holds for the tear-down; a slot is kept once.
    void SaveSlot(int slot)
    {
        for (const auto& saved : m_Saved)
            if (saved.first == slot)
                return;
        m_Saved.emplace_back(slot, GetManagerPtrFromContext(slot));
    }

    void TearDown() override
    {
        for (const auto& saved : m_Saved)
            SetManagerPtrInContext(saved.first, saved.second);
        m_Saved.clear();
        ObjectModelTest::TearDown();
    }

    /// The manager in the slot, null for an empty slot or one holding another
    /// class, in any order.
    void ExpectAnswersWhatTheSlotHoldsNow(const KeptLookUp& l)
    {
        SCOPED_TRACE(l.name);
        SaveSlot(l.slot);
        Object* first = Produce(l.classID);
        Object* second = Produce(l.classID);
        Object* other = Produce(l.otherClassID);
        ASSERT_NE(nullptr, first);
        ASSERT_NE(nullptr, second);
        ASSERT_NE(nullptr, other);

        Put(l, nullptr);
        EXPECT_EQ(nullptr, l.lookUp());
        Put(l, first);
        EXPECT_EQ(first, l.lookUp());
        EXPECT_EQ(first, l.lookUp());
        if (l.get != nullptr)
        {
            EXPECT_EQ(first, l.get());
        }
        SetManagerPtrInContext(l.slot, other);
        EXPECT_EQ(nullptr, l.lookUp());
        Put(l, second);
        EXPECT_EQ(second, l.lookUp());
        Put(l, first);
        EXPECT_EQ(first, l.lookUp());
        Put(l, nullptr);
        EXPECT_EQ(nullptr, l.lookUp());
    }

    /// Objects of another class made after the found manager's destruction
    /// may reuse its memory; the slot then holds no manager of the class.
    void ExpectADestroyedManagerIsNotAnswered(const KeptLookUp& l)
    {
        SaveSlot(l.slot);
        for (int round = 0; round < 8; ++round)
        {
            SCOPED_TRACE(testing::Message() << l.name << ", round " << round);
            Object* manager = Object::Produce(l.classID, 0, kMemBaseObject, kCreateObjectDefault);
            ASSERT_NE(nullptr, manager);
            Put(l, manager);
            ASSERT_EQ(manager, l.lookUp());
            Put(l, nullptr);
            Destroy(manager);

            Object* other = Object::Produce(l.otherClassID, 0, kMemBaseObject, kCreateObjectDefault);
            ASSERT_NE(nullptr, other);
            SetManagerPtrInContext(l.slot, other);
            EXPECT_EQ(nullptr, l.lookUp());
            SetManagerPtrInContext(l.slot, nullptr);
            Destroy(other);
        }
    }

    template <size_t N>
    void ExpectEachAnswersWhatItsSlotHoldsNow(const KeptLookUp (&lookUps)[N])
    {
        for (const KeptLookUp& l : lookUps)
            ExpectAnswersWhatTheSlotHoldsNow(l);
    }

    template <size_t N>
    void ExpectNoDestroyedManagerIsAnswered(const KeptLookUp (&lookUps)[N])
    {
        for (const KeptLookUp& l : lookUps)
            ExpectADestroyedManagerIsNotAnswered(l);
    }

private:
    static void Put(const KeptLookUp& l, Object* manager)
    {
        if (l.set != nullptr)
            l.set(manager);
        else
            SetManagerPtrInContext(l.slot, manager);
    }
    static void Destroy(Object* object)
    {
        LockObjectCreation();
        delete_object_internal(object);
        UnlockObjectCreation();
    }

    std::vector<std::pair<int, Object*>> m_Saved;
};
