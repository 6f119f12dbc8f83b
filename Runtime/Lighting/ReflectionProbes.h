#pragma once

// The one manager of the registered reflection probes. It keeps the probe
// list, gives every probe a slot in flat per-type arrays that rendering reads
// without touching the components, keeps the default reflection as a ready
// sample, answers the per-object sample queries, and queues and runs the
// realtime probe renders (immediate jobs all at the next update, time-sliced
// jobs one per frame for all probes together). Main thread only.

#include <cstdint>
#include <deque>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Lighting/ReflectionSample.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"
#include "Runtime/Objects/PPtr.h"

class Camera;
class ReflectionProbe;
class RenderTexture;
class Texture;
class Transform;

/// A pooled capture renderer: its key, whether it is free, the capture target and a scratch
/// texture of the same size and format.
struct ProbeRenderer
{
    Hash128 key;
    bool free = true;
    RenderTexture* textures[2] = {nullptr, nullptr};

    ProbeRenderer() {}
    ProbeRenderer(RenderTexture* capture, RenderTexture* scratch) : free(false), textures{capture, scratch} {}

    /// Captures the faces of faceMask around the probe (a cube probe or none: the six cube
    /// faces; a quad probe: its plane) into the first texture.
    void Render(ReflectionProbe* probe, int faceMask, bool useOcclusionCulling);
    /// The cube capture; without a probe only the skybox from the origin.
    void RenderCube(ReflectionProbe* probe, RenderTexture* target, int faceMask, bool useOcclusionCulling);
    /// The orthographic capture of a quad probe's plane (the face mask is not used).
    void RenderQuad(ReflectionProbe& probe, RenderTexture* target, int faceMask, bool useOcclusionCulling);
    /// Filters the mip levels firstMip..lastMip of the faces of faceMask; finish completes the
    /// chain. Nothing when the first texture has no mip maps.
    void Convolve(bool continuing, int faceMask, uint32_t firstMip, uint32_t lastMip, bool finish);
    /// Filters the whole chain of all faces.
    void Convolve();
};

/// One step of a realtime probe render.
struct ReflectionProbeJob
{
    enum JobType
    {
        kJobRenderFaces = 0,
        kJobBlurFaces = 1,
        kJobPresent = 2,
        kJobRenderImmediately = 3
    };

    ReflectionProbe* probe;
    int faceMask;
    int type;

    /// Performs the step; kinds above 3 do nothing.
    void Run() const;
};

/// Cube slot: texture, decode values, probe position, box projection, importance.
struct ReflectionProbeCubeData
{
    TextureID textureID;
    float hdrDecode[4];
    float probePosition[3];
    float boxProjection;
    int32_t importance;
};

/// Quad plane: world position and the world direction of the local Z axis.
struct ReflectionProbeQuadPlane
{
    float position[3];
    float normal[3];
};

/// Quad slot: the local axes divided by the lossy scale, texture and decode values.
struct ReflectionProbeQuadData
{
    float axisX[3];
    float axisY[3];
    TextureID textureID;
    float hdrDecode[4];
};

/// One probe with its overlap weight, ranked for scripts.
struct ReflectionProbeBlendInfo
{
    ReflectionProbe* probe;
    float weight;
};

/// A ranked probe as scripts receive it: the probe's managed object and its weight.
struct ScriptingReflectionProbeBlendInfo
{
    MonoObject* probe;
    float weight;
};

/// Fills result with info's probe wrapper (null for no probe) and weight.
void ReflectionProbeBlendInfoToScripting(const ReflectionProbeBlendInfo& info, ScriptingReflectionProbeBlendInfo& result);

/// One cube slot with its overlap weight and importance, ranked for rendering.
struct RuntimeReflectionProbeBlendInfo
{
    uint64_t slot;
    float weight;
    int importance;
};

/// The ranking of probes around an anchor box: importance, then weight, then centre distance.
struct CompareReflectionProbes
{
    AABB anchor;
    const dynamic_array<AABB>* cubeBounds = nullptr;

    bool operator()(const RuntimeReflectionProbeBlendInfo& a, const RuntimeReflectionProbeBlendInfo& b) const;
    bool operator()(const ReflectionProbeBlendInfo& a, const ReflectionProbeBlendInfo& b) const;
};

/// The intersection volume of a and b, at least 1e-5 when they meet; -1 when apart.
float CalculateProbeInfluence(const AABB& a, const AABB& b);

class ReflectionProbes
{
public:
    ReflectionProbes();
    ~ReflectionProbes();
    ReflectionProbes(const ReflectionProbes&) = delete;
    ReflectionProbes& operator=(const ReflectionProbes&) = delete;

    /// Creates the one manager.
    static void InitializeClass();
    /// Destroys it and clears the global pointer.
    static void CleanupClass();

    // Registration and slots.
    void AddProbe(PPtr<ReflectionProbe> probe);
    /// Unregisters the probe and drops its queued jobs; the last probe moves into its list place.
    void RemoveProbe(PPtr<ReflectionProbe> probe);
    bool IsActiveProbe(const ReflectionProbe* probe) const;
    /// The registered probes.
    const dynamic_array<ReflectionProbe*>& GetProbes() const { return m_Probes; }
    /// Rebuilds every slot and the default sample.
    void UpdateSampleData();
    /// Writes the probe's slot (nothing for slot none).
    void UpdateProbe(ReflectionProbe& probe, uint64_t slot);
    /// Writes only the texture and decode values of the probe's slot.
    void ForceProbeToUseTexture(ReflectionProbe& probe, Texture* texture);
    /// Rebuilds, then points every slot at the black textures.
    void ClearAllRuntimeReflectionSampleData();

    const dynamic_array<AABB>& GetCubeBounds() const { return m_CubeBounds; }
    const dynamic_array<ReflectionProbeCubeData>& GetCubeData() const { return m_CubeData; }
    const dynamic_array<ReflectionProbeQuadPlane>& GetQuadPlanes() const { return m_QuadPlanes; }
    const dynamic_array<ReflectionProbeQuadData>& GetQuadData() const { return m_QuadData; }

    // The default reflection.
    /// Stores the texture (null allowed) and intensity, then rebuilds.
    void SetDefaultTexture(PPtr<Texture> texture, float intensity);
    /// The default texture's instance ID, else the black cubemap's (0 when there is none).
    int GetDefaultTexture() const;
    float GetDefaultIntensity() const { return m_DefaultIntensity; }
    Vector4f CalculateHDRDecodeValuesForDefaultTexture() const;
    ReflectionSample GenerateDefaultSample() const;
    ReflectionSample GetDefaultSample() const { return m_DefaultSample; }
    /// SetDefaultTexture calls so far.
    int GetSetDefaultTextureCount() const { return m_SetDefaultTextureCount; }

    int RealtimeReflectionProbeCount() const;
    /// Immediate jobs plus queued time-sliced jobs.
    size_t GetPendingJobCount() const { return m_ImmediateJobs.size() + m_TimeSlicedJobs.size(); }

    // Samples.
    /// The sample of an object at bounds with an optional anchor transform.
    void GetSample(const AABB& bounds, PPtr<Transform> anchor, int usage, ReflectionSample& sample) const;
    /// The sample around the anchor box; slot (kNoSlot for none) forces that probe alone.
    void GetSample(const AABB& bounds, const AABB& anchorBox, uint64_t slot, int importance, int usage,
                   ReflectionSample& sample) const;
    /// The registered probes around bounds, ranked and weighted for scripts.
    void GetClosestProbes(const AABB& bounds, Transform* anchor, int usage,
                          dynamic_array<ReflectionProbeBlendInfo>& result) const;

    // Realtime refresh.
    /// Schedules the each-frame probes, rebuilds the slots and runs this frame's jobs;
    /// true when a present step ran.
    bool Update();
    /// Queues a job for a registered probe.
    void Schedule(ReflectionProbeJob::JobType type, ReflectionProbe* probe, int faceMask);
    /// Runs the immediate jobs and one time-sliced job when realtime probes are on.
    bool UpdateRealtimeReflectionProbesTimesliced();
    void ScheduleAutomaticRefresh();
    void RefreshAllRealtimeProbes();
    void RenderProbeFaces(ReflectionProbe& probe, int faceMask);
    void BlurProbeFaces(ReflectionProbe& probe, int faceMask);
    void BlurMipmapLevel(ReflectionProbe& probe, int level);
    void BlurMipmapLevelsFrom(ReflectionProbe& probe, int level);
    void PresentProbe(ReflectionProbe& probe);
    /// A free pool entry of the probe's key, or a new one.
    ProbeRenderer* AcquireRenderer(const ReflectionProbe& probe);
    void ReleaseRenderer(ProbeRenderer* renderer);
    const dynamic_array<ProbeRenderer*>& GetRenderers() const { return m_Renderers; }
    /// A new probe texture (cube or 2D by the probe's type).
    RenderTexture* AllocateRenderTexture(const ReflectionProbe& probe, bool mipmapped);
    static bool IsSmoothnessSupported();
    static bool IsRealtimeReflectionEnabled();
    /// The hidden capture camera, made on first use.
    Camera* GetCamera();

    const dynamic_array<ReflectionProbeJob>& GetImmediateJobs() const { return m_ImmediateJobs; }
    const std::deque<ReflectionProbeJob>& GetTimeSlicedJobs() const { return m_TimeSlicedJobs; }

private:
    void WriteTextureToSlot(ReflectionProbe& probe, uint64_t slot, Texture* texture);

    PPtr<Texture> m_DefaultTexture;
    float m_DefaultIntensity;
    Camera* m_Camera;
    dynamic_array<ReflectionProbe*> m_Probes;
    int m_RealtimeQualityFlag;
    dynamic_array<ProbeRenderer*> m_Renderers;
    dynamic_array<ReflectionProbeJob> m_ImmediateJobs;
    std::deque<ReflectionProbeJob> m_TimeSlicedJobs;
    dynamic_array<AABB> m_CubeBounds;
    dynamic_array<ReflectionProbeCubeData> m_CubeData;
    dynamic_array<ReflectionProbeQuadPlane> m_QuadPlanes;
    dynamic_array<ReflectionProbeQuadData> m_QuadData;
    ReflectionSample m_DefaultSample;
    int m_SetDefaultTextureCount;
};

/// The manager; null outside InitializeClass/CleanupClass.
ReflectionProbes* GetReflectionProbes();
