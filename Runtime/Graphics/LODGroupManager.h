#pragma once

#include <cstdint>
#include <vector>

/// The manager of the LOD groups. So far it carries only the two values the
/// quality settings hand it; the groups themselves come with the renderers.
class LODGroupManager
{
public:
    /// Divisor of every LOD distance.
    float lodBias = 1.0f;
    /// The highest-detail LOD any selection may use.
    uint32_t maximumLODLevel = 0;
    /// Seconds a cross-fade between LODs takes.
    float crossFadeAnimationDuration = 0.5f;

    /// Every LOD group manager: the global one when it exists.
    static void CollectAllLODGroupManagers(std::vector<LODGroupManager*>& managers);
    /// Forgets what the manager keeps for a camera (nothing is kept per camera yet).
    void DestroyCameraLODData(int cameraInstanceID) { (void)cameraInstanceID; }
};

/// The global manager, or null outside run-time initialisation and clean-up.
LODGroupManager* GetLODGroupManagerPtr();
/// The global manager; it must exist.
LODGroupManager& GetLODGroupManager();
