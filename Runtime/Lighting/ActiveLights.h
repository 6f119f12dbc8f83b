#pragma once

// The lights that take part in one camera's frame. Per culling pass:
// FindActiveLights sorts the listed lights into directional and local ones,
// AddDirectionalLights records the directional lights (main light first),
// CullLocalLights culls the local lights in jobs, and AddActiveLocalLights
// records the visible, then the off-screen spot and point lights. Every record
// holds a counted reference to its light's shared data.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/RenderRecords/CullingTypes.h"
#include "Runtime/RenderRecords/ShadowCullData.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class Light;
class SharedLightData;
struct ShadowedLight;

/// One active light of a frame (a snapshot of its light).
struct ActiveLight
{
    SharedLightData* lightData;     ///< one reference taken for this record
    ShadowedLight* shadowedLight;   ///< filled by shadow culling; null without a shadow map
    bool shadowsInRange;
    bool isVisible;
    int32_t lightmapState;          ///< 0 not baked, 1 baked and real-time, 2 baked only or area
    uint32_t cullingMask;
    bool intersectsNear;
    bool intersectsFar;
    AABB boundingBox;
    RectT<float> screenRect;        ///< viewport-normalised
    bool hasCookie;
    int32_t renderMode;
    int32_t lightType;
    int32_t lightIndex;             ///< local lights: index into the local-light arrays
    Vector3f worldPosition;
    float range;
    float luminance;
    bool isOffscreen;
    float visibilityFade;
};

/// The active lights of one camera culling result.
struct ActiveLights
{
    dynamic_array<ActiveLight> lights;
    bool hasMainLight = false;
    size_t numDirLights = 0;
    size_t numSpotLights = 0;
    size_t numPointLights = 0;
    size_t numOffscreenSpotLights = 0;
    size_t numOffscreenPointLights = 0;
    bool hasShadowedDirLight = false;
    dynamic_array<Vector4f> localLightSpheres;

    ActiveLights() {}
    ActiveLights(const ActiveLights&) = delete;
    ActiveLights& operator=(const ActiveLights&) = delete;
    /// Releases every record's light-data reference.
    ~ActiveLights();
};

/// A local light's rectangle on screen, written by the culling job.
struct LightScreenInfo
{
    RectT<float> screenRect;
    bool onScreen;
};

/// What the local-light records need of the camera.
struct LocalLightCullingParameters
{
    Plane eyePlane;      ///< dot(normal, p) + distance is the view depth of p
    float farDistance;
    bool shadowsPossible;
    uint32_t cullingMask;
};

/// The data of one CullLocalLights call, shared by its jobs; the combine job frees it.
struct LocalLightCullJobData
{
    enum { kMaxBlocks = 16 };
    const SceneCullingParameters* cullingParameters;
    const Vector4f* spheres;
    int sphereCount;
    const int* shadowFlags;
    Light* const* localLights;
    const ShadowCullData* cullData;
    IndexList* visible;
    IndexList* offscreen;
    float* fades;
    LightScreenInfo* screenInfos;
    BlockRange blocks[kMaxBlocks];
    int offscreenCounts[kMaxBlocks];
    int blockCount;
};

/// A spot light needs range and spot angle of at least 0.001, a point light a range
/// of at least 1e-8; other types are valid.
bool IsLightValidToRender(const Light& light);
/// (0.3 r + 0.59 g + 0.11 b) × intensity, from the authored colour.
float GetLightLuminance(const SharedLightData& data);

/// Appends the renderable lights of the light manager's list, in list order: directional
/// ones to dirLights; spot and point ones to localLights with their bounding sphere and
/// shadow flag. An unsupported type is logged and skipped.
void FindActiveLights(dynamic_array<Light*>& dirLights, dynamic_array<Light*>& localLights,
                      dynamic_array<Vector4f>& spheres, dynamic_array<int>& shadowFlags,
                      const ShadowCullData& cullData);
/// Records the directional lights, the main (brightest, shadowed ×16, never not-important) first.
void AddDirectionalLights(Light* const* lights, size_t count, ActiveLights& activeLights);
/// Schedules one culling job per block of local lights and the combine job after dependsOn;
/// fence completes when the visible and off-screen lists are final. Nothing without local lights.
void CullLocalLights(JobFence& fence, const JobFence& dependsOn, const SceneCullingParameters& cullingParameters,
                     const dynamic_array<Vector4f>& spheres, const dynamic_array<int>& shadowFlags,
                     IndexList& visible, IndexList& offscreen, dynamic_array<float>& fades,
                     dynamic_array<LightScreenInfo>& screenInfos, const dynamic_array<Light*>& localLights,
                     const ShadowCullData& cullData);
/// The light's hull rectangle in viewport coordinates; true when it is not empty.
bool CalculateLightScreenBounds(const ShadowCullData& cullData, const Light& light, const Matrix4x4f& lightMatrix,
                                RectT<float>& rect);
/// Records the visible, then the off-screen local lights (spot before point).
void AddActiveLocalLights(const ShadowCullData& cullData, const dynamic_array<Light*>& localLights,
                          const dynamic_array<Vector4f>& spheres, IndexList& visible, dynamic_array<float>& fades,
                          IndexList& offscreen, ActiveLights& activeLights,
                          const dynamic_array<LightScreenInfo>& screenInfos);
/// The same with the culling parameters given.
void AddActiveLocalLights(const LocalLightCullingParameters& parameters, const ShadowCullData& cullData,
                          const dynamic_array<Light*>& localLights, const dynamic_array<Vector4f>& spheres,
                          IndexList& visible, dynamic_array<float>& fades, IndexList& offscreen,
                          ActiveLights& activeLights, const dynamic_array<LightScreenInfo>& screenInfos);
/// The brightest directional light of the light manager's list (as the main-light choice);
/// with onlyRenderable, only lights that pass the active-light checks with a non-zero mask.
Light* FindBrightestDirectionalLight(bool onlyRenderable);

/// Test hook: the block ranges of the last CullLocalLights call, as scheduled.
int GetLastLocalLightCullBlocksForTests(BlockRange* out);
