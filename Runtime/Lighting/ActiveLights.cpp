/*
 * Gathers the lights that matter to a camera and turns them into ActiveLight records.
 * FindActiveLights splits them into directional and local lights, AddDirectionalLights writes the
 * directional records, CullLocalLights schedules jobs that sort the local lights into visible and
 * off-screen index lists, and AddActiveLocalLights turns those lists into records. Directional
 * records have to be added first, and the cull's fence must be complete before its lists are read.
 * One index i means the same light in localLights, spheres, shadowFlags and screenInfos. Each
 * record holds a reference on its light's data, which ~ActiveLights releases.
 */
#include "Runtime/Lighting/ActiveLights.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Geometry/Frustum.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/LightHull.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Settings/ModuleInterfaces.h"

namespace
{
// Passed to the block split as the minimum number of lights per job, so that a short list is not
// cut into many tiny jobs.
constexpr int kMinLightsPerJob = 16;

// Guards the two variables below, which CullLocalLights writes and
// GetLastLocalLightCullBlocksForTests reads.
std::mutex s_LastBlocksMutex;
BlockRange s_LastBlocks[LocalLightCullJobData::kMaxBlocks];
int s_LastBlockCount = 0;

uint32_t CameraCullingMask(const ShadowCullData& cullData)
{
    return cullData.cameraCullingMask;
}

/// The checks a light passes before it is gathered: not an area light, not baked only, sharing a layer
/// with mask (with anyLayer: a mask that is not 0), bright enough and valid.
bool PassesActiveLightChecks(const Light& light, uint32_t mask, bool anyLayer)
{
    const SharedLightData& data = light.GetLightData();
    if (data.m_Type == kLightArea)
        return false;
    // Both conditions are needed: a light that was never actually lightmapped passes whatever its
    // lightmapping mode, and a lightmapped one passes only in realtime mode.
    if (data.m_ActuallyLightmapped && data.m_Lightmapping != kLightmappingRealtime)
        return false;
    // With anyLayer the mask argument is ignored, which is why FindBrightestDirectionalLight can
    // pass 0. Otherwise one shared bit is enough: a light mask of 6 passes a camera mask of 2 but
    // not one of 1.
    if (anyLayer ? data.m_CullingMask == 0 : (data.m_CullingMask & mask) == 0)
        return false;
    if (data.m_Intensity < 0.001f)
        return false;
    return IsLightValidToRender(light);
}

/// The main-light score: luminance, × 16 with shadows.
float MainLightScore(const SharedLightData& data)
{
    const float luminance = GetLightLuminance(data);
    // The factor lets a shadowed light win over a much brighter one without shadows: luminance 1
    // with shadows scores 16 and beats an unshadowed 10.
    return data.m_Shadows.m_Type != kShadowNone ? luminance * 16.0f : luminance;
}

/// The brightest of the lights by main-light score (render mode 2 never; the first of equals); null for none.
template<class ForEach>
Light* ChooseMainLight(ForEach forEach)
{
    Light* best = nullptr;
    // Below the zero score of a black light, so such a light can still be chosen when there is
    // nothing better. The strict comparison further down keeps the first of equal scores.
    float bestScore = -1.0f;
    forEach([&](Light& light) {
        const SharedLightData& data = light.GetLightData();
        const float score = MainLightScore(data);
        if (score > bestScore && data.m_RenderMode != kLightRenderModeNotImportant)
        {
            best = &light;
            bestScore = score;
        }
    });
    return best;
}

// Gives 0 for a light that is not lightmapped, 1 for a lightmapped one in realtime mode and 2 for
// area lights and the other lightmapped ones. PassesActiveLightChecks rejects the lights of state
// 2, so those gathered by FindActiveLights have 0 or 1; SetupActiveLocalLight treats 1 specially.
int32_t LightmapState(const SharedLightData& data)
{
    if (data.m_Type == kLightArea)
        return 2;
    if (!data.m_ActuallyLightmapped)
        return 0;
    return data.m_Lightmapping == kLightmappingRealtime ? 1 : 2;
}

/// The fields every record copies from its light, with a new reference on the data.
void FillCommonFields(Light& light, ActiveLight& record)
{
    SharedLightData* data = light.GetSharedLightData();
    // Balanced by the Release in ~ActiveLights, which walks the lights list. A record filled here
    // therefore has to be pushed to that list, or its reference is never given back.
    data->AddRef();
    record.lightData = data;
    record.shadowedLight = nullptr;
    record.lightmapState = LightmapState(*data);
    record.cullingMask = data->m_CullingMask;
    record.hasCookie = data->m_HasCookie;
    record.renderMode = data->m_RenderMode;
    record.lightType = data->m_Type;
    record.luminance = GetLightLuminance(*data);
    record.intersectsNear = false;
    record.intersectsFar = false;
    // Directional records keep -1, as they have no entry in the local light arrays;
    // SetupActiveLocalLight replaces it with the light's index there.
    record.lightIndex = -1;
    record.worldPosition = Vector3f(0.0f, 0.0f, 0.0f);
    record.range = 0.0f;
}

// A directional light has no position or range to cull by, so its record gets an infinite box, the
// full-screen rectangle and shadows in range without a test.
void AddDirectionalRecord(Light& light, ActiveLights& activeLights)
{
    ActiveLight record;
    FillCommonFields(light, record);
    record.shadowsInRange = true;
    record.isVisible = true;
    record.boundingBox = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f::infinityVec);
    record.screenRect = RectT<float>(0.0f, 0.0f, 1.0f, 1.0f);
    record.isOffscreen = false;
    record.visibilityFade = 1.0f;
    activeLights.lights.push_back(record);
}

float CameraNear(const ShadowCullData& cullData)
{
    return cullData.cameraNear;
}

float CameraFar(const ShadowCullData& cullData)
{
    return cullData.cameraFar;
}

// Fills the record of a spot or point light and decides whether its shadows are in range. It can
// still hide a light that was passed in as visible; the caller pushes and counts the record all
// the same.
void SetupActiveLocalLight(const LocalLightCullingParameters& parameters, const ShadowCullData& cullData, Light& light,
                           const Matrix4x4f& lightMatrix, const Vector4f& sphere, const RectT<float>& screenRect,
                           bool isVisible, float fade, int index, ActiveLight& record)
{
    FillCommonFields(light, record);
    const SharedLightData& data = light.GetLightData();
    record.isVisible = isVisible;
    record.screenRect = screenRect;
    record.visibilityFade = fade;
    record.lightIndex = index;
    record.worldPosition = lightMatrix.GetPosition();
    record.range = data.m_Range;
    record.isOffscreen = !isVisible;

    const Vector3f center(sphere.x, sphere.y, sphere.z);
    // With the eye plane built by AddActiveLocalLights this is the depth of the sphere's centre
    // along the view direction, negative behind the eye.
    const float d = parameters.eyePlane.GetDistanceToPoint(center);
    const float r = sphere.w;
    // The near distance is enlarged and the far distance reduced a little, so a light that barely
    // reaches a clip plane already counts as intersecting it. A near distance of 0.3 is tested as
    // 0.3003.
    const float nearClip = CameraNear(cullData) * 1.001f;
    const float farClip = CameraFar(cullData) * 0.999f;
    float nearest;
    if (data.m_Type == kLightSpot)
    {
        SpotLightBounds bounds;
        CalculateSpotLightBounds(data.m_Range, data.m_CotanHalfSpotAngle, lightMatrix, bounds);
        float zmin = Vector3f::infinity, zmax = -Vector3f::infinity;
        MinMaxAABB box;
        for (const Vector3f& p : bounds.points)
        {
            const float z = parameters.eyePlane.GetDistanceToPoint(p);
            zmin = std::min(zmin, z);
            zmax = std::max(zmax, z);
            box.Encapsulate(p);
        }
        record.intersectsNear = zmin <= nearClip;
        record.intersectsFar = zmax >= farClip;
        // Both values are lower limits for the light's depth, so the larger one is the tighter.
        // For a spot at depth 10 that points away from the camera, with sphere radius 5, the
        // sphere gives 5 but the hull points give 10.
        nearest = std::max(d - r, zmin);
        // The culling sphere of a spot also covers space outside its cone, so a light that passed
        // the sphere test can still lie wholly beyond the far distance; it is hidden here.
        if (nearest > parameters.farDistance)
        {
            record.isVisible = false;
            record.screenRect = RectT<float>(0.0f, 0.0f, 0.0f, 0.0f);
        }
        record.boundingBox = AABB(box);
    }
    else
    {
        nearest = d - r;
        record.boundingBox = AABB(center, Vector3f(r, r, r));
        // The radius is scaled by 1.27 for both plane tests: with d = 5 and r = 4 the near side is
        // taken as -0.08 instead of 1, which counts as crossing the near plane.
        record.intersectsNear = d - 1.27f * r <= nearClip;
        record.intersectsFar = d + 1.27f * r >= farClip;
    }

    // Shadows end where the light's nearest point is at or past the shadow distance. With a shadow
    // distance of 40, a point light at depth 50 with range 8 starts at 42 and is out; with range
    // 12 it starts at 38 and goes on to the next tests.
    if (cullData.shadowDistance <= nearest)
    {
        record.shadowsInRange = false;
    }
    else
    {
        record.shadowsInRange = parameters.shadowsPossible;
        if (record.shadowsInRange && cullData.useSphereCulling)
        {
            // The light's sphere and the shadow culling sphere must touch. Squared lengths avoid a
            // root: radii 5 and 20 give a reach of 25, so squared distances up to 625 pass. The
            // box test runs only for lights that pass this one.
            const float reach = r + cullData.shadowCullRadius;
            if (SqrMagnitude(center - cullData.shadowCullCenter) > reach * reach ||
                !IsObjectWithinShadowRange(cullData, record.boundingBox))
                record.shadowsInRange = false;
        }
    }
    // A lightmapped light in realtime mode is shown only while it is within shadow range. This
    // must follow the shadow tests above, since it reads their result.
    if (record.lightmapState == 1 && !record.shadowsInRange)
    {
        record.isVisible = false;
        record.screenRect = RectT<float>(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

// Culls one block of lights. Results go into the block's own slice of the shared arrays, beginning
// at its start index, so blocks running in parallel never write the same entry and need no lock.
// The arrays must already have room for all local lights.
void FrustumAndOcculusionCullLocalLightsJob(void* userData, unsigned block)
{
    LocalLightCullJobData& job = *static_cast<LocalLightCullJobData*>(userData);
    BlockRange& range = job.blocks[block];
    const int start = (int)range.startIndex;
    int visibleCount = 0;
    int offscreenCount = 0;
    for (int i = start; i < start + (int)range.rangeSize; ++i)
    {
        LightScreenInfo& info = job.screenInfos[i];
        // Cleared first, because the bounds are computed only for lights that reach the frustum,
        // and AddActiveLocalLights relies on this flag.
        info.onScreen = false;
        const Vector4f& sphere = job.spheres[i];
        const float d = PointDistanceToFrustum(sphere, job.cullingParameters->cullingPlanes,
                                               job.cullingParameters->cullingPlaneCount);
        const float r = sphere.w;
        // A light reaches the frustum when its radius exceeds its distance d from it. Up to twice
        // the radius it is kept as off-screen with a falling fade. For r = 5: d = 3 is visible, d
        // = 7 is off-screen with fade 1 - 2/5 = 0.6, and d = 10 is dropped.
        if (r > d)
        {
            job.visible->indices[start + visibleCount++] = i;
            const Light& light = *job.localLights[i];
            const int type = light.GetLightData().m_Type;
            if (type == kLightSpot || type == kLightPoint)
                info.onScreen = CalculateLightScreenBounds(*job.cullData, light, light.GetLightData().m_WorldMatrix,
                                                           info.screenRect);
        }
        else if (2.0f * r > d)
        {
            job.offscreen->indices[start + offscreenCount] = i;
            job.fades[start + offscreenCount] = 1.0f - (d - r) / r;
            ++offscreenCount;
        }
    }
    // From here on rangeSize no longer means the block's number of input lights but its number of
    // visible ones. The combine job reads it that way, so it may be changed only after the loop
    // that uses it as a limit.
    range.rangeSize = (size_t)visibleCount;
    job.offscreenCounts[block] = offscreenCount;
    // The occlusion module, when present, drops the block's visible lights that
    // the scene's occlusion data hides; the off-screen ones stay.
    if (IUmbra* umbra = GetIUmbra())
        umbra->OcclusionCullLocalLights(job, range);
}

// Closes the gaps between the blocks' results once the block jobs are done. With blocks in
// ascending order the write position never passes the read position, so copying in place loses
// nothing: if blocks at 0 and 16 have 3 and 5 visible lights, entries 16 to 20 move to 3 to 7.
void FrustumAndOcculusionCullLocalLightsCombineJob(void* userData)
{
    LocalLightCullJobData* job = static_cast<LocalLightCullJobData*>(userData);
    int visible = 0;
    int offscreen = 0;
    for (int block = 0; block < job->blockCount; ++block)
    {
        const int start = (int)job->blocks[block].startIndex;
        for (int j = 0; j < (int)job->blocks[block].rangeSize; ++j)
            job->visible->indices[visible++] = job->visible->indices[start + j];
        for (int j = 0; j < job->offscreenCounts[block]; ++j)
        {
            job->offscreen->indices[offscreen] = job->offscreen->indices[start + j];
            // Moves together with its index, since fades[k] belongs to offscreen[k].
            job->fades[offscreen] = job->fades[start + j];
            ++offscreen;
        }
    }
    // The list sizes are set only here, so they mean nothing to a reader before the fence
    // completes.
    job->visible->size = visible;
    job->offscreen->size = offscreen;
    // The combine job is the last user of the job data that CullLocalLights allocated, so it frees
    // it.
    ORVEL_DELETE(job, kMemTempJobAlloc);
}
}

ActiveLights::~ActiveLights()
{
    for (ActiveLight& light : lights)
    {
        if (light.lightData != nullptr)
            light.lightData->Release();
    }
}

// Rejects spot and point lights whose volume is practically empty. Other types have no such limit
// and pass.
bool IsLightValidToRender(const Light& light)
{
    const SharedLightData& data = light.GetLightData();
    switch (data.m_Type)
    {
    case kLightSpot:
        return data.m_Range >= 0.001f && data.m_SpotAngle >= 0.001f;
    case kLightPoint:
        return data.m_Range >= 1e-8f;
    default:
        return true;
    }
}

// The weights add up to 1, so white gives the intensity itself. Colour (1, 0.5, 0) with intensity
// 2 gives (0.3 + 0.295) * 2 = 1.19.
float GetLightLuminance(const SharedLightData& data)
{
    const ColorRGBAf& c = data.m_Color;
    return (0.3f * c.r + 0.59f * c.g + 0.11f * c.b) * data.m_Intensity;
}

// Appends to the output arrays without clearing them, and leaves them as they are when there is no
// light manager.
void FindActiveLights(dynamic_array<Light*>& dirLights, dynamic_array<Light*>& localLights,
                      dynamic_array<Vector4f>& spheres, dynamic_array<int>& shadowFlags,
                      const ShadowCullData& cullData)
{
    LightManager* manager = GetLightManagerPtr();
    if (manager == nullptr)
        return;
    const uint32_t mask = CameraCullingMask(cullData);
    manager->ForEachLight([&](Light& light) {
        if (!PassesActiveLightChecks(light, mask, false))
            return;
        const SharedLightData& data = light.GetLightData();
        switch (data.m_Type)
        {
        case kLightDirectional:
            dirLights.push_back(&light);
            break;
        case kLightSpot:
        case kLightPoint:
        {
            // The sphere of a spot is centred on its tip and must reach the rim of the cone's
            // base, which is farther away than the range. Range 10 with a half angle of 60 degrees
            // gives 10 * 2 = 20.
            const float radius = data.m_Type == kLightPoint ? data.m_Range : data.m_Range * data.m_InvCosHalfSpotAngle;
            // The three pushes belong together: skipping one would shift the indices of all later
            // lights against each other.
            spheres.push_back(Vector4f(data.m_WorldMatrix.GetPosition(), radius));
            localLights.push_back(&light);
            shadowFlags.push_back(data.m_Shadows.m_Type != kShadowNone ? 1 : 0);
            break;
        }
        default:
            DebugStringToFile("Unsupported light type", 0, __FILE__, __LINE__, 1, data.m_LightInstanceID);
            break;
        }
    });
}

// Puts the main light's record first and the others after it in their given order. If every light
// has render mode "not important" there is no main light, and the loop adds them all.
void AddDirectionalLights(Light* const* lights, size_t count, ActiveLights& activeLights)
{
    activeLights.hasShadowedDirLight = false;
    Light* main = ChooseMainLight([&](auto visit) {
        for (size_t i = 0; i < count; ++i)
            visit(*lights[i]);
    });
    activeLights.hasMainLight = main != nullptr;
    if (main != nullptr)
        AddDirectionalRecord(*main, activeLights);
    for (size_t i = 0; i < count; ++i)
    {
        if (lights[i]->GetLightData().m_Shadows.m_Type != kShadowNone)
            activeLights.hasShadowedDirLight = true;
        if (lights[i] != main)
            AddDirectionalRecord(*lights[i], activeLights);
    }
    // Takes the size of the whole list, so the count is right only if the list was empty before
    // this call.
    activeLights.numDirLights = activeLights.lights.size();
}

// Returns before the cull has run. The job keeps pointers to the arguments and into their arrays,
// so these must stay alive and must not be resized until the fence completes, and fades and
// screenInfos need one entry per local light beforehand.
void CullLocalLights(JobFence& fence, const JobFence& dependsOn, const SceneCullingParameters& cullingParameters,
                     const dynamic_array<Vector4f>& spheres, const dynamic_array<int>& shadowFlags,
                     IndexList& visible, IndexList& offscreen, dynamic_array<float>& fades,
                     dynamic_array<LightScreenInfo>& screenInfos, const dynamic_array<Light*>& localLights,
                     const ShadowCullData& cullData)
{
    const size_t count = localLights.size();
    // With no local lights nothing is scheduled, and the fence and both index lists stay as the
    // caller passed them.
    if (count == 0)
        return;
    LocalLightCullJobData* job = ORVEL_NEW(LocalLightCullJobData, kMemTempJobAlloc)();
    job->cullingParameters = &cullingParameters;
    job->spheres = spheres.data();
    job->sphereCount = (int)spheres.size();
    job->shadowFlags = shadowFlags.data();
    job->localLights = localLights.data();
    job->cullData = &cullData;
    job->visible = &visible;
    job->offscreen = &offscreen;
    job->fades = fades.data();
    job->screenInfos = screenInfos.data();
    std::memset(job->offscreenCounts, 0, sizeof(job->offscreenCounts));
    job->blockCount = ConfigureBlockRangesWithMinIndicesPerJob(job->blocks, count, kMinLightsPerJob);
    {
        // The copy is taken before scheduling because the jobs overwrite each rangeSize with a
        // visible count.
        std::lock_guard<std::mutex> lock(s_LastBlocksMutex);
        s_LastBlockCount = job->blockCount;
        std::copy(job->blocks, job->blocks + job->blockCount, s_LastBlocks);
    }
    ScheduleJobForEachDependsInternal(fence, &FrustumAndOcculusionCullLocalLightsJob, job, job->blockCount, dependsOn,
                                      &FrustumAndOcculusionCullLocalLightsCombineJob, kJobPriorityNormal);
}

// The caller's array needs room for up to kMaxBlocks entries. A cull without local lights records
// nothing, so the blocks of the one before are returned.
int GetLastLocalLightCullBlocksForTests(BlockRange* out)
{
    std::lock_guard<std::mutex> lock(s_LastBlocksMutex);
    std::copy(s_LastBlocks, s_LastBlocks + s_LastBlockCount, out);
    return s_LastBlockCount;
}

// Builds the light's volume as a list of polygon faces, clips it at the near plane, projects it
// and returns the covered rectangle in 0 to 1 screen units. The result is false when the bounds
// have no extent in either direction.
bool CalculateLightScreenBounds(const ShadowCullData& cullData, const Light& light, const Matrix4x4f& lightMatrix,
                                RectT<float>& rect)
{
    const SharedLightData& data = light.GetLightData();
    // Sized for the larger case, the point light's cube with six faces of four corners; a spot
    // uses 16 points.
    Vector3f points[24];
    uint8_t counts[6];
    uint8_t faceCount = 0;
    if (data.m_Type == kLightPoint)
    {
        const Vector3f c = lightMatrix.GetPosition();
        const float e = data.m_Range;
        Vector3f corner[8];
        // The bits of i choose the side on each axis: corner 5 (binary 101) is +x, -y, +z.
        for (int i = 0; i < 8; ++i)
            corner[i] = Vector3f(c.x + ((i & 1) ? e : -e), c.y + ((i & 2) ? e : -e), c.z + ((i & 4) ? e : -e));
        // Neighbours in a face differ in one bit, so the four corners run around its edge and
        // never cross it diagonally.
        static const int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (int f = 0; f < 6; ++f)
        {
            for (int k = 0; k < 4; ++k)
                points[f * 4 + k] = corner[kFaces[f][k]];
            counts[f] = 4;
        }
        faceCount = 6;
    }
    else if (data.m_Type == kLightSpot)
    {
        SpotLightBounds bounds;
        CalculateSpotLightBounds(data.m_Range, data.m_CotanHalfSpotAngle, lightMatrix, bounds);
        const Vector3f* p = bounds.points;
        // The base quad comes first, then four triangles that share p[0]. The face sizes below
        // must keep this order, because they alone tell where one face ends.
        const Vector3f hull[16] = {p[1], p[2], p[3], p[4], p[0], p[1], p[2], p[0], p[2], p[3],
                                   p[0], p[3], p[4], p[0], p[4], p[1]};
        std::copy(hull, hull + 16, points);
        const uint8_t faceSizes[5] = {4, 3, 3, 3, 3};
        std::copy(faceSizes, faceSizes + 5, counts);
        faceCount = 5;
    }

    const Vector3f v = cullData.viewDir;
    const float D = Dot(cullData.eyePos + v * cullData.projectionNear, v);
    // Moves the clip plane slightly forward, by an amount that grows with the size of the numbers
    // involved: D = 10 and range 20 put it at 10.003.
    const Plane nearPlane(v, (std::fabs(D) + data.m_Range) * -0.0001f - D);
    MinMaxAABB bounds;
    // Starts inverted, so the first point sets both ends. If no point is added, the maximum stays
    // below the minimum and the function returns false.
    bounds.m_Min = Vector3f::infinityVec;
    bounds.m_Max = -Vector3f::infinityVec;
    CalcHullBounds(points, counts, faceCount, nearPlane, cullData.worldToClip, bounds);
    // Maps clip space from -1..1 to 0..1: a minimum of -0.5 and a maximum of 0.5 give position
    // 0.25 and size 0.5.
    rect = RectT<float>((bounds.m_Min.x + 1.0f) / 2.0f, (bounds.m_Min.y + 1.0f) / 2.0f,
                        (bounds.m_Max.x - bounds.m_Min.x) / 2.0f, (bounds.m_Max.y - bounds.m_Min.y) / 2.0f);
    return bounds.m_Max.x > bounds.m_Min.x || bounds.m_Max.y > bounds.m_Min.y;
}

void AddActiveLocalLights(const ShadowCullData& cullData, const dynamic_array<Light*>& localLights,
                          const dynamic_array<Vector4f>& spheres, IndexList& visible, dynamic_array<float>& fades,
                          IndexList& offscreen, ActiveLights& activeLights,
                          const dynamic_array<LightScreenInfo>& screenInfos)
{
    LocalLightCullingParameters parameters;
    // The plane passes through the eye and faces along the view, so distances to it are view
    // depths.
    parameters.eyePlane = Plane(cullData.viewDir, -Dot(cullData.viewDir, cullData.eyePos));
    parameters.farDistance = CameraFar(cullData);
    parameters.shadowsPossible = cullData.shadowDistance > CameraNear(cullData);
    parameters.cullingMask = CameraCullingMask(cullData);
    AddActiveLocalLights(parameters, cullData, localLights, spheres, visible, fades, offscreen, activeLights,
                         screenInfos);
}

// Appends visible spots, visible points, off-screen spots and off-screen points, in that order.
// The four counts are the only record of where each group ends, so the order and the counts must
// change together.
void AddActiveLocalLights(const LocalLightCullingParameters& parameters, const ShadowCullData& cullData,
                          const dynamic_array<Light*>& localLights, const dynamic_array<Vector4f>& spheres,
                          IndexList& visible, dynamic_array<float>& fades, IndexList& offscreen,
                          ActiveLights& activeLights, const dynamic_array<LightScreenInfo>& screenInfos)
{
    const int kinds[2] = {kLightSpot, kLightPoint};
    size_t visibleCounts[2] = {0, 0};
    for (int kind = 0; kind < 2; ++kind)
    {
        for (int k = 0; k < visible.size; ++k)
        {
            const int i = visible[k];
            Light& light = *localLights[i];
            if (light.GetLightData().m_Type != kinds[kind])
                continue;
            const LightScreenInfo& info = screenInfos[i];
            // The sphere touched the frustum but the tighter hull is not on the screen, so the
            // light moves to the off-screen list at full fade. The loop below picks it up. Each
            // light is in at most one of the two lists, so room for all local lights is enough.
            if (!info.onScreen)
            {
                offscreen[offscreen.size] = i;
                fades[offscreen.size] = 1.0f;
                // A light with a rectangle too thin in either direction goes into neither list and
                // gets no record.
                ++offscreen.size;
            }
            else if (info.screenRect.width > 1e-5f && info.screenRect.height > 1e-5f)
            {
                ActiveLight record;
                SetupActiveLocalLight(parameters, cullData, light, light.GetLightData().m_WorldMatrix, spheres[i],
                                      info.screenRect, true, 1.0f, i, record);
                activeLights.lights.push_back(record);
                ++visibleCounts[kind];
            }
        }
    }
    activeLights.numSpotLights = visibleCounts[0];
    activeLights.numPointLights = visibleCounts[1];

    size_t offscreenCounts[2] = {0, 0};
    for (int kind = 0; kind < 2; ++kind)
    {
        for (int k = 0; k < offscreen.size; ++k)
        {
            const int i = offscreen[k];
            Light& light = *localLights[i];
            if (light.GetLightData().m_Type != kinds[kind])
                continue;
            ActiveLight record;
            // Off-screen lights get an empty rectangle and isVisible false, but they keep their
            // fade and still go through the shadow range tests.
            SetupActiveLocalLight(parameters, cullData, light, light.GetLightData().m_WorldMatrix, spheres[i],
                                  RectT<float>(0.0f, 0.0f, 0.0f, 0.0f), false, fades[k], i, record);
            activeLights.lights.push_back(record);
            ++offscreenCounts[kind];
        }
    }
    activeLights.numOffscreenSpotLights = offscreenCounts[0];
    activeLights.numOffscreenPointLights = offscreenCounts[1];
}

// Uses the same choice as AddDirectionalLights but looks through the manager's lights directly,
// with no camera mask. Without onlyRenderable, baked, dark and layerless lights take part too.
// Null means no manager or no eligible light.
Light* FindBrightestDirectionalLight(bool onlyRenderable)
{
    LightManager* manager = GetLightManagerPtr();
    if (manager == nullptr)
        return nullptr;
    return ChooseMainLight([&](auto visit) {
        manager->ForEachLight([&](Light& light) {
            if (light.GetLightData().m_Type != kLightDirectional)
                return;
            if (onlyRenderable && !PassesActiveLightChecks(light, 0, true))
                return;
            visit(light);
        });
    });
}
