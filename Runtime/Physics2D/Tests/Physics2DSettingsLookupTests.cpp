// The 2D physics settings' look-up answers with what its slot holds now,
// whatever it answered before: the settings in it, null for an empty slot or
// one holding another class, and nothing of destroyed settings once another
// object takes their place.

#include <gtest/gtest.h>

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

namespace
{
const int kSlot = ManagerContext::kPhysics2DSettings;

class Physics2DSettingsLookupTest : public ObjectModelTest
{
protected:
    void SetUp() override { m_Saved = GetManagerPtrFromContext(kSlot); }
    void TearDown() override
    {
        SetManagerPtrInContext(kSlot, m_Saved);
        ObjectModelTest::TearDown();
    }

    static Object* NewSettings()
    {
        return Object::Produce(Physics2DSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    }
    static Object* NewOther()
    {
        return Object::Produce(PhysicsMaterial2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    }
    static void Destroy(Object* object)
    {
        LockObjectCreation();
        delete_object_internal(object);
        UnlockObjectCreation();
    }

    Object* m_Saved = nullptr;
};

TEST_F(Physics2DSettingsLookupTest, AnswersWhatTheSlotHoldsNow)
{
    Object* first = NewSettings();
    Object* second = NewSettings();
    Object* other = NewOther();
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    ASSERT_NE(nullptr, other);
    SetManagerPtrInContext(kSlot, nullptr);
    EXPECT_EQ(nullptr, GetPhysics2DSettingsPtr());
    SetManagerPtrInContext(kSlot, first);
    EXPECT_EQ(first, GetPhysics2DSettingsPtr());
    EXPECT_EQ(first, GetPhysics2DSettingsPtr());
    EXPECT_EQ(first, &GetPhysics2DSettings());
    SetManagerPtrInContext(kSlot, other);
    EXPECT_EQ(nullptr, GetPhysics2DSettingsPtr());
    SetManagerPtrInContext(kSlot, second);
    EXPECT_EQ(second, GetPhysics2DSettingsPtr());
    SetManagerPtrInContext(kSlot, first);
    EXPECT_EQ(first, GetPhysics2DSettingsPtr());
    SetManagerPtrInContext(kSlot, nullptr);
    EXPECT_EQ(nullptr, GetPhysics2DSettingsPtr());
    for (Object* object : {first, second, other})
        Destroy(object);
}

TEST_F(Physics2DSettingsLookupTest, DestroyedSettingsAreNotAnsweredForWhatTakesTheirPlace)
{
    // Objects of another class made after the found settings' destruction may
    // reuse their memory; the slot then holds no settings.
    for (int round = 0; round < 8; ++round)
    {
        SCOPED_TRACE(round);
        Object* settings = NewSettings();
        ASSERT_NE(nullptr, settings);
        SetManagerPtrInContext(kSlot, settings);
        ASSERT_EQ(settings, GetPhysics2DSettingsPtr());
        SetManagerPtrInContext(kSlot, nullptr);
        Destroy(settings);
        Object* other = NewOther();
        ASSERT_NE(nullptr, other);
        SetManagerPtrInContext(kSlot, other);
        EXPECT_EQ(nullptr, GetPhysics2DSettingsPtr());
        SetManagerPtrInContext(kSlot, nullptr);
        Destroy(other);
    }
}
}
