#pragma once

// The fixtures and helpers of the game object activity tests, shared by the object model's
// tests and the player's cases that use classes of higher areas.

#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include <algorithm>

#include "Runtime/Objects/Behaviour.h"

namespace
{
using Orvel::GameObject;

class GameObjectActivityTest : public GameObjectTest
{
};

}
