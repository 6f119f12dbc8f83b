#include <gtest/gtest.h>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/Tests/KeptLookUpTestSupport.h"
#include "Runtime/Settings/TimeManager.h"

// The input manager's look-up answers with what its slot holds now, whatever
// it answered before: the manager in it, null for an empty slot or one holding
// another class, and nothing of a destroyed manager once another object takes
// its place. The manager is put in its slot through its own setter.

namespace
{
const KeptLookUp kInputManager = {"input manager", ManagerContext::kInputManager, InputManager::GetClassIDStatic(),
                                  TimeManager::GetClassIDStatic(),
                                  [] { return static_cast<Object*>(GetInputManagerPtr()); },
                                  [] { return static_cast<Object*>(&GetInputManager()); },
                                  [](Object* manager) { SetInputManagerPtr(static_cast<InputManager*>(manager)); }};

class InputManagerLookupTest : public KeptLookUpTest
{
};

TEST_F(InputManagerLookupTest, AnswersWhatTheSlotHoldsNow)
{
    ExpectAnswersWhatTheSlotHoldsNow(kInputManager);
}

TEST_F(InputManagerLookupTest, ADestroyedManagerIsNotAnsweredForWhatTakesItsPlace)
{
    ExpectADestroyedManagerIsNotAnswered(kInputManager);
}
}
