#pragma once

// Shadow caster culling: per camera the shadowed region, per light the volume
// its casters must touch (the camera's volume swept towards the light), the
// worker jobs that filter the renderer lists through it, the cascade masks of a
// directional light's casters, whether shadows are possible at all and the
// shadow fade values the render loops hand to shaders.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Lighting/LightTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/RenderRecords/CullingTypes.h"
#include "Runtime/RenderRecords/ShadowCullData.h"

class Camera;
class SharedLightData;
struct ActiveLight;
struct CullResults;
struct ShadowedLight;

/// The cull volume of one light: at most 10 planes with inward normals.
struct ShadowCasterCull
{
    enum { kMaxPlanes = 10 };
    Plane planes[kMaxPlanes];
    int32_t count = 0;
};

/// One cascade of a directional light's shadow map.
struct ShadowCascadeInfo
{
    bool enabled;
    Matrix4x4f lightMatrix;
    Matrix4x4f viewMatrix;
    Matrix4x4f projectionMatrix;
    Matrix4x4f viewProjectionMatrix;
    Matrix4x4f shadowMatrix;
    Vector3f outerSphereCentre;
    float outerSphereRadius;
    float texelSizeX;
    float texelSizeY;
    float nearDistance;
    float farDistance;
    float orthoNear;
    float orthoFar;
};

/// One shadow caster of a light's shadow map.
struct ShadowCasterData
{
    const AABB* worldAABB;
    float lodFade;
    uint32_t nodeIndex;
    /// Bit c set when the caster is drawn into cascade c.
    uint32_t visibleCascades;
    uint64_t partsBegin;
    uint64_t partsEnd;
};

/// Under the renderer's label: a shadow map's list is kept for the next one (KeptRenderArrays.h).
typedef std::vector<ShadowCasterData, stl_allocator<ShadowCasterData, kMemRenderer, 16> > ShadowCasterDataArray;

/// The job record of one renderer list of a spot or point light.
struct LocalShadowCullingJobData
{
    SceneCullingParameters* cullParameters;
    const ShadowCullData* shadowCullData;
    const SharedLightData* light;
    Vector4f lightSphere;
    int32_t listIndex;
    IndexList* output;
    BlockRange ranges[16];
    int32_t rangeCount;
};

/// The job record of one renderer list of a directional light.
struct ShadowCullingJobData
{
    SceneCullingParameters* cullParameters;
    const ShadowCullData* shadowCullData;
    void* umbraShadowCuller;
    const SharedLightData* light;
    uint32_t cullingMask;
    int32_t listIndex;
    IndexList* output;
    BlockRange ranges[16];
    int32_t rangeCount;
};

struct CreateUmbraShadowCullerJobData
{
    CullResults* cullResults;
    SceneCullingParameters* cullParameters;
    void* shadowCuller;
};

/// The fraction by which the shadow sphere is pushed along the view: 0.4 orthographic, else 0.4 x (1 - fov/180) clamped.
float CalculateShadowSphereOffset(const Camera& camera);
/// Under stable fit writes the shadow sphere and returns true; under close fit returns false and writes nothing.
bool CalculateSphericalShadowRange(const Camera& camera, Vector3f& center, float& radius);
/// The centre and type (1 with the sphere, 0 without) and both distances for the fade.
void CalculateLightShadowCenterAndType(const Camera& camera, Vector4f& centerAndType, float& shadowDistance,
                                       float& fadeDistance);
/// (1 - strength, far / distance, and the fade's scale and offset over the last fifth of the range).
void CalculateLightShadowFade(const Camera& camera, float strength, float shadowDistance, float fadeDistance,
                              Vector4f& fade);

/// Planes in the order left, right, bottom, top, near, far; skip may be null (no plane skipped).
void CalculateShadowCasterCull(bool orthographic, const Plane* planes, const Matrix4x4f& clipToWorld,
                               const Vector3f& eyePos, float nearScale, float farScale, LightType lightType,
                               const Vector3f& lightVector, ShadowCasterCull& cull, const bool* skipPlanes);
/// The plane through the edge shared by planes a and b (running along c's axis) and the light.
bool AddShadowCasterCullPlane(bool orthographic, const Plane* planes, const Matrix4x4f& clipToWorld,
                              const Vector3f& eyePos, float nearScale, float farScale, int a, int b, int c,
                              LightType lightType, const Vector3f& lightVector, Plane& plane);

void PrepareParametersCullShadowCasters(const ActiveLight& light, const ShadowCullData& cullData,
                                        SceneCullingParameters& lightParameters, ShadowedLight& shadowedLight);
/// Schedules the caster culling of the shadowed (local) lights [first, end).
void CullLocalLightShadowCasters(size_t first, size_t end, bool forwardPath, CullResults& results);
/// Schedules the caster culling of the first count shadowed (directional) lights.
void CullDirectionalShadowCasters(size_t count, const SceneCullingParameters& cameraParameters,
                                  CullResults& results);

void CullLocalShadowCastersJob(LocalShadowCullingJobData* data, unsigned int rangeIndex);
void CullDirectionalShadowCastersJob(ShadowCullingJobData* data, unsigned int rangeIndex);
void CombineLocalShadowCasterCullignIndexListsAndDestroyJob(LocalShadowCullingJobData* data);
void CombineDirectionalShadowCasterCullignIndexListsAndDestroyJob(ShadowCullingJobData* data);
/// Moves each range's kept indices down behind the previous ones; returns the total.
int CombineShadowCasterRanges(IndexList& output, BlockRange* ranges, int rangeCount);
void GenerateCombinedDynamicVisibleListJob(CullResults* results);
void CreateShadowCullerJob(CreateUmbraShadowCullerJobData* data);

/// Writes each caster's cascade mask.
void CullDirectionalCascades(ShadowCasterDataArray& casters, const ShadowCascadeInfo* cascades, int cascadeCount,
                             const Matrix4x4f& lightMatrix, const Vector3f& lightDir, const ShadowCullData& cullData);

bool CheckPlatformSupportsShadows();
bool ShouldUseShadows(bool checkDistance);
bool GetSoftShadowsEnabled();

/// Hands the casters to the per-renderer-type culling callbacks that have entries.
void SendCullingCallbacks(const CullingOutput& casters, const ShadowCullData& cullData);

/// Fills data for the camera at position with the render's replacement and the
/// camera's scene culling parameters.
void SetupShadowCullData(const Camera& camera, const Vector3f& position, const ShaderReplaceData& replacement,
                         const SceneCullingParameters& parameters, ShadowCullData& data);
