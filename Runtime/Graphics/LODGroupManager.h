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
    /// This manager's data for one camera's cull (no groups yet: none).
    const void* CalculateLODDataArray(const void* cullingParameters, int cameraInstanceID, float deltaTime)
    {
        (void)cullingParameters;
        (void)cameraInstanceID;
        (void)deltaTime;
        return nullptr;
    }
    /// Drops per-camera data of cameras that stopped culling (none is kept yet).
    void GarbageCollectCameraLODData() {}
    /// The cross-fade of a group under level-of-detail control (no groups yet: 0).
    static float CalculateLODFade(uint16_t groupIndex, uint32_t mask, const void* lodData)
    {
        (void)groupIndex;
        (void)mask;
        (void)lodData;
        return 0.0f;
    }
};

/// The global manager, or null outside run-time initialisation and clean-up.
LODGroupManager* GetLODGroupManagerPtr();
/// The global manager; it must exist.
LODGroupManager& GetLODGroupManager();
