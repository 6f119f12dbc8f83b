#pragma once

// The fixtures and helpers of the component destruction tests, shared by the object model's
// tests and the player's cases that use classes of higher areas.

#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include <string>
#include <vector>

#include "Runtime/Objects/RectTransform.h"

namespace
{
using Orvel::Component;
using Orvel::GameObject;

class DestroyComponentTest : public GameObjectTest
{
};

}
