// The 2D physics settings' look-up answers with what its slot holds now,
// whatever it answered before: the settings in it, null for an empty slot or
// one holding another class, and nothing of destroyed settings once another
// object takes their place.

#include <gtest/gtest.h>

#include "Runtime/Objects/Tests/KeptLookUpTestSupport.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

namespace
{
const KeptLookUp kPhysics2DSettings = {"2D physics settings", ManagerContext::kPhysics2DSettings,
                                       Physics2DSettings::GetClassIDStatic(), PhysicsMaterial2D::GetClassIDStatic(),
                                       [] { return static_cast<Object*>(GetPhysics2DSettingsPtr()); },
                                       [] { return static_cast<Object*>(&GetPhysics2DSettings()); }};

class Physics2DSettingsLookupTest : public KeptLookUpTest
{
};

TEST_F(Physics2DSettingsLookupTest, AnswersWhatTheSlotHoldsNow)
{
    ExpectAnswersWhatTheSlotHoldsNow(kPhysics2DSettings);
}

TEST_F(Physics2DSettingsLookupTest, DestroyedSettingsAreNotAnsweredForWhatTakesTheirPlace)
{
    ExpectADestroyedManagerIsNotAnswered(kPhysics2DSettings);
}
}
