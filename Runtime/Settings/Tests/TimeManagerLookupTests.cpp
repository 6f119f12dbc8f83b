#include <gtest/gtest.h>

#include "Runtime/Objects/Tests/KeptLookUpTestSupport.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/TimeManager.h"

// The time manager's look-up answers with what its slot holds now, whatever
// it answered before: the manager in it, null for an empty slot or one holding
// another class, and nothing of a destroyed manager once another object takes
// its place.

namespace
{
const KeptLookUp kTimeManager = {"time manager", ManagerContext::kTimeManager, TimeManager::GetClassIDStatic(),
                                 BuildSettings::GetClassIDStatic(),
                                 [] { return static_cast<Object*>(GetTimeManagerPtr()); },
                                 [] { return static_cast<Object*>(&GetTimeManager()); }};

class TimeManagerLookupTest : public KeptLookUpTest
{
};

TEST_F(TimeManagerLookupTest, AnswersWhatTheSlotHoldsNow)
{
    ExpectAnswersWhatTheSlotHoldsNow(kTimeManager);
}

TEST_F(TimeManagerLookupTest, ADestroyedManagerIsNotAnsweredForWhatTakesItsPlace)
{
    ExpectADestroyedManagerIsNotAnswered(kTimeManager);
}
}
