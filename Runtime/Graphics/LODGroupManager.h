#pragma once

// The LOD group manager: one entry per registered LOD group (entry 0 reserved,
// its mask always 0), and per camera one byte of LOD mask and one float of
// fade per entry, recomputed at most once per millisecond of real time.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector3.h"

class Camera;
class LODGroup;
struct CullingParameters;

/// No fade applies.
const float kLODFadeDisabledValue = 0.0f;

/// The fade rule of one LOD, read as a float or as a bit pattern.
enum LODFadeCode : uint32_t
{
    /// The fade tells how far through its range the LOD is (a negative zero).
    kLODFadePercentage = 0x80000000u,
    /// Animated cross-fade, started when the previous result showed the farther LOD.
    kLODFadeAnimated = 0x80000001u,
    /// Also started when the previous result showed the nearer LOD.
    kLODFadeAnimatedBothWays = 0x80000003u
};

union LODFadeData
{
    float distance;
    uint32_t code;
};

struct LODSelectionData
{
    enum { kMaxLODs = 8 };
    Vector3f worldReferencePoint;
    float worldSize;
    float maxDistance;
    uint32_t lodCount;
    float lodDistances[kMaxLODs];
    LODFadeData lodFadeData[kMaxLODs];
    LODGroup* lodGroup;
    uint32_t forceLODMask;
};

/// What one camera's culling receives from one manager.
struct LODDataArray
{
    const uint8_t* masks = nullptr;
    const float* fades = nullptr;
    size_t count = 0;
};

struct CameraLODData
{
    explicit CameraLODData(const Camera* key);
    /// Fills the array; true when more than 0.001 s passed since the last computation (which it then records).
    bool Extract(LODDataArray& out, double now);
    bool HasNotBeenUsedFor(float seconds, double now) const { return (float)(now - lastUsedTime) > seconds; }
    void AddAtBack();
    void RemoveAtIndex(size_t index);
    void Reserve(size_t count);
    void Clear();

    const Camera* camera;
    double lastUsedTime;
    dynamic_array<uint8_t> masks;
    dynamic_array<float> fades;
};

class LODGroupManager
{
public:
    LODGroupManager();
    ~LODGroupManager();
    LODGroupManager(const LODGroupManager&) = delete;
    LODGroupManager& operator=(const LODGroupManager&) = delete;

    /// Appends an entry for group and returns its index.
    int AddLODGroup(LODGroup& group, const Vector3f& worldReferencePoint, float worldSize);
    /// Refills one entry from its group (the forced mask stays).
    void UpdateLODGroupParameters(int index, LODGroup& group, const Vector3f& worldReferencePoint, float worldSize);
    /// Swap-back removal; the moved group is told its new index. Never entry 0.
    void RemoveLODGroup(int index);
    void ReserveInternalArrays(size_t count);
    /// Back to the single entry 0 (its content stays).
    void ClearInternalArrays();
    void ClearAllForceLODMask();

    /// Every manager by ID (null where none): the global one at 0, then the
    /// terrain manager's unless globalOnly.
    static void CollectAllLODGroupManagers(const Camera* camera, dynamic_array<LODGroupManager*>& managers,
                                           bool globalOnly);
    /// The camera's masks and fades, recomputed when more than 1 ms passed.
    LODDataArray CalculateLODDataArray(const CullingParameters& parameters, const Camera* camera, float deltaTime);
    /// Drops the data of cameras unused for longer than the cross-fade duration,
    /// never that of the camera served last (its arrays may still be in use).
    void GarbageCollectCameraLODData();
    void DestroyCameraLODData(const Camera* camera);

    void CalculateLODMasks(const CullingParameters& parameters, float deltaTime, uint8_t* masks, float* fades);
    /// One entry's selection; mask and fade hold the previous result on entry.
    void CalculateLODMask(const LODSelectionData& entry, float distance, uint32_t maximumLOD, uint8_t startBit,
                          float fadeStep, uint8_t& mask, float& fade) const;
    /// One renderer's fade value.
    static float CalculateLODFade(unsigned entryIndex, unsigned rendererLODMask, const uint8_t* masks,
                                  const float* fades);
    /// The same, through a culling's entry of this manager's arrays.
    static float CalculateLODFade(unsigned entryIndex, unsigned rendererLODMask, const LODDataArray& data)
    {
        return data.masks != nullptr ? CalculateLODFade(entryIndex, rendererLODMask, data.masks, data.fades)
                                     : kLODFadeDisabledValue;
    }

    /// Keeps the previous value for NaN and values of 0 or less.
    void SetCrossFadeAnimationDuration(float seconds);
    float GetCrossFadeAnimationDuration() const { return crossFadeAnimationDuration; }

    LODSelectionData& GetEntry(int index) { return m_Entries[(size_t)index]; }
    size_t GetEntryCount() const { return m_Entries.size(); }
    size_t GetCameraCount() const { return m_Cameras.size(); }
    int GetManagerID() const { return managerID; }

    /// The clock (seconds since start-up) the camera data reads; null restores it (tests).
    static void SetClockForTests(double (*clock)());

    int managerID;
    float lodBias = 1.0f;
    uint32_t maximumLODLevel = 0;
    float crossFadeAnimationDuration = 0.5f;

private:
    dynamic_array<LODSelectionData> m_Entries;
    dynamic_array<CameraLODData*> m_Cameras;
    const Camera* m_LastServedCamera = nullptr;
};

/// The global manager, or null outside run-time initialisation and clean-up.
LODGroupManager* GetLODGroupManagerPtr();
/// The global manager; it must exist.
LODGroupManager& GetLODGroupManager();
