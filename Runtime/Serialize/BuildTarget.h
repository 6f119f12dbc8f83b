#pragma once

/// The platform and subtarget a write is meant for; platform -2 with
/// subtarget 0 means no target.
struct BuildTargetSelection
{
    int platform;
    int subTarget;

    static BuildTargetSelection NoTarget() { return BuildTargetSelection{-2, 0}; }
};

// Build data that writers accept and ignore in the player.
struct BuildUsageTag;
struct GlobalBuildData;
