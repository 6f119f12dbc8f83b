#pragma once

// The fixtures and helpers of the game object utility tests, shared by the object model's
// tests and the player's cases that use classes of higher areas.

#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Objects/OrvelScene.h"
#include "Runtime/Objects/RectTransform.h"

#include <vector>

namespace
{
using Orvel::Component;
using Orvel::GameObject;

class GameObjectUtilityTest : public GameObjectTest
{
};

}
