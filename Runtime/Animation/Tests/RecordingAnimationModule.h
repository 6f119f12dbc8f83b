#pragma once

// An animation module interface that only records the custom bindings that
// classes register with it, for the tests of the bindings' registration.

#include <vector>

#include "Runtime/Settings/ModuleInterfaces.h"

namespace animationtests
{
class RecordingAnimationModule : public IAnimation
{
public:
    void RegisterIAnimationBinding(int classID, int customType, IAnimationBinding* binding) override
    {
        registered.push_back({classID, customType, binding});
    }
    struct Row
    {
        int classID;
        int customType;
        IAnimationBinding* binding;
    };
    std::vector<Row> registered;
};
}
