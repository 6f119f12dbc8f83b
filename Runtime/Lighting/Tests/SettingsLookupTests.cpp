#include <gtest/gtest.h>

#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Settings/TimeManager.h"

// The render, quality, player and lightmap settings' look-ups answer with what their slot holds
// now, whatever they answered before: the settings in it, null for an empty
// slot or one holding another class, and new settings once the old ones are
// destroyed.

namespace
{
struct RenderSettingsSlot
{
    typedef RenderSettings Settings;
    static constexpr int kSlot = ManagerContext::kRenderSettings;
    static Settings* LookUp() { return GetRenderSettingsPtr(); }
    static Settings& Get() { return GetRenderSettings(); }
};

struct QualitySettingsSlot
{
    typedef QualitySettings Settings;
    static constexpr int kSlot = ManagerContext::kQualitySettings;
    static Settings* LookUp() { return GetQualitySettingsPtr(); }
    static Settings& Get() { return GetQualitySettings(); }
};

struct PlayerSettingsSlot
{
    typedef PlayerSettings Settings;
    static constexpr int kSlot = ManagerContext::kPlayerSettings;
    static Settings* LookUp() { return GetPlayerSettingsPtr(); }
    static Settings& Get() { return GetPlayerSettings(); }
};

struct LightmapSettingsSlot
{
    typedef LightmapSettings Settings;
    static constexpr int kSlot = ManagerContext::kLightmapSettings;
    static Settings* LookUp() { return GetLightmapSettingsPtr(); }
    static Settings& Get() { return GetLightmapSettings(); }
};

template<class Slot>
class SettingsLookupTest : public ObjectModelTest
{
protected:
    typedef typename Slot::Settings Settings;

    void SetUp() override { m_Saved = GetManagerPtrFromContext(Slot::kSlot); }
    void TearDown() override
    {
        SetManagerPtrInContext(Slot::kSlot, m_Saved);
        ObjectModelTest::TearDown();
    }

    Settings* NewSettings() { return static_cast<Settings*>(Produce(Settings::GetClassIDStatic())); }

    Object* m_Saved = nullptr;
};

typedef ::testing::Types<RenderSettingsSlot, QualitySettingsSlot, PlayerSettingsSlot, LightmapSettingsSlot> SettingsSlots;
TYPED_TEST_SUITE(SettingsLookupTest, SettingsSlots);

TYPED_TEST(SettingsLookupTest, AnswersWhatTheSlotHoldsNow)
{
    const int slot = TypeParam::kSlot;
    auto* first = this->NewSettings();
    auto* second = this->NewSettings();
    Object* other = this->Produce(TimeManager::GetClassIDStatic());
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    ASSERT_NE(nullptr, other);

    SetManagerPtrInContext(slot, nullptr);
    EXPECT_EQ(nullptr, TypeParam::LookUp());

    SetManagerPtrInContext(slot, first);
    EXPECT_EQ(first, TypeParam::LookUp());
    EXPECT_EQ(first, TypeParam::LookUp());
    EXPECT_EQ(first, &TypeParam::Get());

    SetManagerPtrInContext(slot, other);
    EXPECT_EQ(nullptr, TypeParam::LookUp());

    SetManagerPtrInContext(slot, second);
    EXPECT_EQ(second, TypeParam::LookUp());

    SetManagerPtrInContext(slot, first);
    EXPECT_EQ(first, TypeParam::LookUp());

    SetManagerPtrInContext(slot, nullptr);
    EXPECT_EQ(nullptr, TypeParam::LookUp());
}

TYPED_TEST(SettingsLookupTest, DestroyedSettingsAreNotAnsweredForWhatTakesTheirPlace)
{
    // Objects of another class made after the found settings' destruction may
    // reuse their memory; the slot then holds no such settings.
    typedef typename TypeParam::Settings Settings;
    const int slot = TypeParam::kSlot;
    for (int round = 0; round < 8; ++round)
    {
        Settings* settings = static_cast<Settings*>(
            Object::Produce(Settings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(nullptr, settings);
        SetManagerPtrInContext(slot, settings);
        ASSERT_EQ(settings, TypeParam::LookUp());
        SetManagerPtrInContext(slot, nullptr);
        LockObjectCreation();
        delete_object_internal(settings);
        UnlockObjectCreation();

        Object* other = Object::Produce(TimeManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(nullptr, other);
        SetManagerPtrInContext(slot, other);
        EXPECT_EQ(nullptr, TypeParam::LookUp()) << "round " << round;
        SetManagerPtrInContext(slot, nullptr);
        LockObjectCreation();
        delete_object_internal(other);
        UnlockObjectCreation();
    }
}
}
