#pragma once

/// The priorities engine threads ask for; callers use only these four values.
enum ThreadPriority
{
    kLowPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    kHighPriority = 4
};
