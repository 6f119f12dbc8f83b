#pragma once

// Internal to the layer: the header every object behind a CF reference starts with.

#include "Platform/CoreFoundation/CFBase.h"

#include <atomic>

struct CFObject
{
    mutable std::atomic<CFIndex> retainCount;
    virtual ~CFObject() {}
};
