#include <gtest/gtest.h>

#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Objects/Tests/KeptLookUpTestSupport.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Settings/TimeManager.h"

// The render, quality, player and lightmap settings' look-ups answer with what
// their slot holds now, whatever they answered before: the settings in it,
// null for an empty slot or one holding another class, and nothing of
// destroyed settings once another object takes their place.

namespace
{
const KeptLookUp kSettingsLookUps[] = {
    {"render settings", ManagerContext::kRenderSettings, RenderSettings::GetClassIDStatic(),
     TimeManager::GetClassIDStatic(), [] { return static_cast<Object*>(GetRenderSettingsPtr()); },
     [] { return static_cast<Object*>(&GetRenderSettings()); }},
    {"quality settings", ManagerContext::kQualitySettings, QualitySettings::GetClassIDStatic(),
     TimeManager::GetClassIDStatic(), [] { return static_cast<Object*>(GetQualitySettingsPtr()); },
     [] { return static_cast<Object*>(&GetQualitySettings()); }},
    {"player settings", ManagerContext::kPlayerSettings, PlayerSettings::GetClassIDStatic(),
     TimeManager::GetClassIDStatic(), [] { return static_cast<Object*>(GetPlayerSettingsPtr()); },
     [] { return static_cast<Object*>(&GetPlayerSettings()); }},
    {"lightmap settings", ManagerContext::kLightmapSettings, LightmapSettings::GetClassIDStatic(),
     TimeManager::GetClassIDStatic(), [] { return static_cast<Object*>(GetLightmapSettingsPtr()); },
     [] { return static_cast<Object*>(&GetLightmapSettings()); }},
};

class SettingsLookupTest : public KeptLookUpTest
{
};

TEST_F(SettingsLookupTest, AnswersWhatTheSlotHoldsNow)
{
    ExpectEachAnswersWhatItsSlotHoldsNow(kSettingsLookUps);
}

TEST_F(SettingsLookupTest, DestroyedSettingsAreNotAnsweredForWhatTakesTheirPlace)
{
    ExpectNoDestroyedManagerIsAnswered(kSettingsLookUps);
}
}
