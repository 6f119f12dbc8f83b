#pragma once

// The fixtures and helpers of the component requirements tests, shared by the object model's
// tests and the player's cases that use classes of higher areas.

#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include <vector>

#include "Runtime/Objects/ComponentRequirements.h"

namespace
{
inline std::vector<int> Members(const ComponentClassSet& set)
{
    return std::vector<int>(set.begin(), set.end());
}

inline bool Holds(const ComponentClassSet& set, int classID)
{
    return set.count(classID) != 0;
}

class ComponentRequirementsTest : public GameObjectTest
{
};

}
