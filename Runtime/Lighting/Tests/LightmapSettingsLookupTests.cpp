/*
 * Swaps objects in and out of the lightmap settings slot of the manager context and asks
 * GetLightmapSettingsPtr after each swap. The first test moves between living objects of the right
 * and the wrong class; the second destroys the settings and puts another object in the slot,
 * possibly at the same address. Both guard against a look-up that trusts an earlier answer. The
 * slot is shared by the whole process, so the fixture saves its content and puts it back.
 */
#include <gtest/gtest.h>

#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Settings/TimeManager.h"

// The lightmap settings's look-up answers with what its slot holds now, whatever
// it answered before: the settings in it, null for an empty slot or one holding
// another class, and new settings once the old ones are destroyed.

namespace
{
class LightmapSettingsLookupTest : public ObjectModelTest
{
protected:
    void SetUp() override { m_Saved = GetManagerPtrFromContext(ManagerContext::kLightmapSettings); }
    void TearDown() override
    {
        // Comes before the base teardown, so that the slot no longer names one of this test's
        // objects while the base cleans up.
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, m_Saved);
        ObjectModelTest::TearDown();
    }

    // The cast is unchecked and passes a null through, so callers assert on the result.
    LightmapSettings* NewLightmapSettings() { return static_cast<LightmapSettings*>(Produce(LightmapSettings::GetClassIDStatic())); }

    Object* m_Saved = nullptr;
};

TEST_F(LightmapSettingsLookupTest, AnswersWhatTheSlotHoldsNow)
{
    LightmapSettings* first = NewLightmapSettings();
    LightmapSettings* second = NewLightmapSettings();
    Object* other = Produce(TimeManager::GetClassIDStatic());
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    ASSERT_NE(nullptr, other);

    SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
    EXPECT_EQ(nullptr, GetLightmapSettingsPtr());

    SetManagerPtrInContext(ManagerContext::kLightmapSettings, first);
    EXPECT_EQ(first, GetLightmapSettingsPtr());
    // Asked again with the slot unchanged, so a remembered answer has to equal the fresh one.
    EXPECT_EQ(first, GetLightmapSettingsPtr());
    EXPECT_EQ(first, &GetLightmapSettings());

    // The slot is not empty here, but its object has the wrong class, so the look-up must check
    // the type and not just the pointer.
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, other);
    EXPECT_EQ(nullptr, GetLightmapSettingsPtr());

    // Follows a null answer and differs from the first settings, so neither the null nor the older
    // pointer may be repeated.
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, second);
    EXPECT_EQ(second, GetLightmapSettingsPtr());

    SetManagerPtrInContext(ManagerContext::kLightmapSettings, first);
    EXPECT_EQ(first, GetLightmapSettingsPtr());

    SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
    EXPECT_EQ(nullptr, GetLightmapSettingsPtr());
}

TEST_F(LightmapSettingsLookupTest, DestroyedSettingsAreNotAnsweredForWhatTakesItsPlace)
{
    // Objects of another class made after the found settings's destruction may
    // reuse its memory; the slot then holds no lightmap settings.
    for (int round = 0; round < 8; ++round)
    {
        // Made through Object::Produce and not the fixture's helper, because the test destroys the
        // object itself within the round.
        LightmapSettings* settings = static_cast<LightmapSettings*>(
            Object::Produce(LightmapSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(nullptr, settings);
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, settings);
        ASSERT_EQ(settings, GetLightmapSettingsPtr());
        // Emptied before the destruction, so the slot at no time holds a dangling pointer.
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
        LockObjectCreation();
        delete_object_internal(settings);
        UnlockObjectCreation();

        // Uses the same memory label right after the deletion, which makes reuse of the address
        // likely. A look-up comparing just the address with its last answer would then return this
        // object as settings.
        Object* other = Object::Produce(TimeManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(nullptr, other);
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, other);
        EXPECT_EQ(nullptr, GetLightmapSettingsPtr()) << "round " << round;
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
        LockObjectCreation();
        delete_object_internal(other);
        UnlockObjectCreation();
    }
}
}
