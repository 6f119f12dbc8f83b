// The forward loop's shadow maps: per shadowed light the receivers' bounds, a
// cached map or a prepared job, the drawing (and for a directional light the
// screen-space map), the values a pass samples them with, and the release of
// what the loop obtained.

#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/ForwardShaderRenderLoop.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/RenderRecords/ShadowCullData.h"
#include "Runtime/Rendering/ShadowMapCache.h"
#include "Runtime/Rendering/ShadowMaps.h"
#include "Runtime/Rendering/ShadowReceiving.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// Writes to the device's built-in values only when the name resolves to a vector slot; for any
// other name nothing is set and no error is raised.
void SetBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    int slot = -1;
    if (IsVectorBuiltinParam(name, &slot))
        device.GetBuiltinParamValues().SetVectorParam(slot, value);
}

// The box is axis-aligned, so its two extreme corners are enough to make the bounds contain all of
// it.
void GrowReceiverBounds(MinMaxAABB& bounds, const AABB& box)
{
    bounds.Encapsulate(box.CalculateMin());
    bounds.Encapsulate(box.CalculateMax());
}

/// The cache hit's map, or a job for the receivers grown by 0.01.
void LookUpOrPrepare(ForwardShadowMap& shadowMap, ShadowMapCache* cache, const CullResults& results)
{
    // On a cache hit the entry keeps a null jobHeader and its bounds as they were; on a miss
    // cachedShadowMap stays null and the job header carries the work. Later steps tell the two
    // cases apart by these pointers.
    const SharedLightData& light = *shadowMap.light->lightData;
    // The key is the light's instance ID, the same one RenderLightShadowMaps stores a new map
    // under; the two must stay in step or no lookup would find a stored map.
    shadowMap.cachedShadowMap = FindShadowMapInCache(cache, light.m_LightInstanceID);
    if (shadowMap.cachedShadowMap != nullptr)
    {
        shadowMap.texture = shadowMap.cachedShadowMap->shadowMap;
        return;
    }
    // Growing gives flat receivers some thickness: a ground plane with y from 0 to 0 becomes -0.01
    // to 0.01. The grown box replaces the entry's own, so preparing the same entry twice would
    // grow it twice.
    const Vector3f grow(0.01f, 0.01f, 0.01f);
    shadowMap.receiverBounds = MinMaxAABB(shadowMap.receiverBounds.GetMin() - grow,
                                          shadowMap.receiverBounds.GetMax() + grow);
    shadowMap.jobHeader = PrepareShadowMaps(results, *shadowMap.light, shadowMap.receiverBounds);
}

// Takes the pointer by reference and nulls it, so a second call on the same entry does nothing and
// no entry is left holding a released header.
void ReleaseHeader(ShadowMapJobHeader*& header)
{
    if (header == nullptr)
        return;
    if (IsGfxDevice())
        GetGfxDevice().ReleaseAsyncCommandHeader(header);
    else
        header->Release();
    header = nullptr;
}
}

// Receiver bounds must be complete before this runs, since a cache miss hands them to the job at
// once. A light added to m_ShadowMaps afterwards would have neither a cached map nor a job header.
const ActiveLight* ForwardShaderRenderLoop::PrepareShadowMaps(const ActiveLight* mainLight, CullResults& results)
{
    // Reports on the main light alone; the outcome for each additional light is left in its own
    // entry.
    const ActiveLight* result = nullptr;
    if (mainLight != nullptr)
    {
        m_MainShadowMap.light = mainLight;
        LookUpOrPrepare(m_MainShadowMap, m_Context->m_ShadowCache, results);
        if (m_MainShadowMap.cachedShadowMap != nullptr || m_MainShadowMap.jobHeader != nullptr)
            result = mainLight;
    }
    for (ForwardShadowMap& shadowMap : m_ShadowMaps)
        LookUpOrPrepare(shadowMap, m_Context->m_ShadowCache, results);
    return result;
}

void ForwardShaderRenderLoop::PutAdditionalShadowLight(const AABB& bounds, const ActiveLight* light)
{
    // One entry per light, matched by pointer: a further receiver of the same light only widens
    // its bounds and skips the distance test below.
    for (ForwardShadowMap& shadowMap : m_ShadowMaps)
    {
        if (shadowMap.light == light)
        {
            GrowReceiverBounds(shadowMap.receiverBounds, bounds);
            return;
        }
    }
    if (light->lightType != kLightDirectional)
    {
        // Its reach must come within the shadow distance (view depth is negative ahead).
        const QualitySettings* quality = GetQualitySettingsPtr();
        const float shadowDistance = quality != nullptr ? quality->GetShadowDistanceForRendering() : 0.0f;
        const Matrix4x4f& worldToCamera = m_Context->m_CurCameraMatrix;
        const Vector3f& p = light->lightData->m_WorldMatrix.GetColumn3(3);
        const float z = worldToCamera.Get(2, 0) * p.x + worldToCamera.Get(2, 1) * p.y +
                        worldToCamera.Get(2, 2) * p.z + worldToCamera.Get(2, 3);
        // Example with a shadow distance of 40: a light at z = -60 with range 10 reaches back to
        // depth 50 and is left out, while range 25 reaches 35 and is kept. A light behind the
        // camera has positive z and passes for any distance of zero or more.
        if (!(-z - light->lightData->m_Range <= shadowDistance))
            return;
    }
    m_ShadowMaps.push_back(ForwardShadowMap());
    // The reference is taken after push_back because growing the array can move its elements; for
    // the same reason no reference to an entry should be held across a call to this method.
    ForwardShadowMap& entry = m_ShadowMaps.back();
    entry.light = light;
    GrowReceiverBounds(entry.receiverBounds, bounds);
}

// An entry without a cached map must have a job header, because the header is dereferenced here.
// This therefore runs after PrepareShadowMaps and before CleanupShadowJobHeaders.
void ForwardShaderRenderLoop::RenderLightShadowMaps(ForwardShadowMap& shadowMap, bool softShadows,
                                                    ShaderPassContext& context)
{
    const SharedLightData& light = *shadowMap.light->lightData;
    const LightType type = (LightType)light.m_Type;
    const ShadowType shadows = (ShadowType)light.m_Shadows.m_Type;
    Camera& camera = *m_Context->m_Camera;
    SetShadowsKeywords(context, type, shadows, false, softShadows);
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(m_Context->m_CurCameraMatrix);
    const bool stereo = camera.GetStereoEnabled();

    // Both paths fill this local record, so the code after them treats a fresh map and a cached
    // one alike.
    ShadowCachingData record;
    const bool cached = shadowMap.cachedShadowMap != nullptr;
    if (!cached)
    {
        const ShadowMapJobHeader& header = *shadowMap.jobHeader;
        // In stereo the map is drawn with the matrices both eyes were culled with.
        const SceneCullingParameters* culling =
            m_Context->m_ShadowCullData != nullptr ? m_Context->m_ShadowCullData->sceneCullParameters : nullptr;
        const bool cullingMatrices = stereo && culling != nullptr;
        Camera::MatrixState saved;
        if (cullingMatrices)
        {
            // The camera itself is changed for the draw, so its state has to be put back straight
            // afterwards: CollectShadows below uses the same camera.
            camera.SaveMatrixState(saved);
            camera.SetWorldToCameraMatrix(culling->cullingViewMatrix);
            camera.SetProjectionMatrix(culling->cullingProjectionMatrix);
        }
        record.shadowMap = RenderShadowMaps(&header, context);
        if (cullingMatrices)
            camera.RestoreMatrixState(saved);
        // Copied out of the header because the cache entry made from this record is needed beyond
        // the header, which CleanupShadowJobHeaders releases.
        for (int i = 0; i < 4; ++i)
        {
            record.worldToShadow[i] = header.worldToShadow[i];
            record.splitSpheres[i] = header.splitSpheres[i];
        }
        // Five distances bound four cascades: cascade i lies between entries i and i + 1.
        for (int i = 0; i < 5; ++i)
            record.splitDistances[i] = header.splitDistances[i];
        record.cascadeCount = header.cascadeCount;
    }
    else
    {
        record = *shadowMap.cachedShadowMap;
    }
    shadowMap.texture = record.shadowMap;
    shadowMap.shadowMatrix = record.worldToShadow[0];
    shadowMap.releaseTexture = false;

    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    const bool screenSpace = settings != nullptr && settings->GetUseScreenSpaceShadows();
    if (screenSpace && shadowMap.texture != nullptr && type == kLightDirectional)
    {
        // Outside stereo the cached record already holds the screen-space map, so a hit needs no
        // collecting. In stereo the record keeps the rendered map, so the screen-space map is
        // collected on a hit too.
        if (!cached || stereo)
        {
            SetShadowsKeywords(context, kLightDirectional, shadows, false, softShadows);
            shadowMap.texture = CollectShadows(record, light, context);
            if (stereo)
                shadowMap.releaseTexture = true;
            else
                record.shadowMap = shadowMap.texture;
        }
    }
    else
    {
        SetNoShadowsKeywords(context);
    }
    // Storing comes last so that, outside stereo, the record carries the screen-space map put into
    // it above. A failed draw leaves a null map, which is not cached.
    if (!cached && record.shadowMap != nullptr)
        StoreShadowMapInCache(m_Context->m_ShadowCache, record, light.m_LightInstanceID);
}

// shadowMap must not be null, as its size is read for the sample offsets.
void ForwardShaderRenderLoop::SetLightShadowProps(const SharedLightData& light, Texture* shadowMap,
                                                  const Matrix4x4f& shadowMatrix, ShaderPassContext& context) const
{
    GfxDevice& device = GetGfxDevice();
    int slot = -1;
    if (IsMatrixBuiltinParam("_World2Shadow", &slot))
        device.GetBuiltinParamValues().SetMatrixParam(slot, shadowMatrix);
    context.properties.SetTexture(ShadowsPrivate::GetShadowMapTextureName().index, shadowMap);
    const Vector3f position = light.m_WorldMatrix.GetColumn3(3);
    // The fourth component is the reciprocal of the range, so a range of 10 gives 0.1 and a shader
    // can scale distance by multiplying.
    if (light.m_Type == kLightPoint)
        SetBuiltinVector(device, "_LightPositionRange",
                         Vector4f(position.x, position.y, position.z, 1.0f / light.m_Range));
    Vector4f fade;
    CalculateLightShadowFade(*m_Context->m_Camera, light.m_Shadows.m_Strength, m_ShadowDistance, m_ShadowFadeDistance,
                             fade);
    SetBuiltinVector(device, "orvel_LightmapFade", fade);
    SetBuiltinVector(device, "_LightShadowData", fade);
    // Half a texel in texture coordinates: a 1024-wide map gives 0.5 / 1024, about 0.000488. The
    // four offsets are the corners of a one-texel square around the sample point.
    const float dx = 0.5f / (float)shadowMap->GetGLWidth();
    const float dy = 0.5f / (float)shadowMap->GetGLHeight();
    SetBuiltinVector(device, "_ShadowOffsets0", Vector4f(-dx, -dy, 0.0f, 0.0f));
    SetBuiltinVector(device, "_ShadowOffsets1", Vector4f(dx, -dy, 0.0f, 0.0f));
    SetBuiltinVector(device, "_ShadowOffsets2", Vector4f(-dx, dy, 0.0f, 0.0f));
    SetBuiltinVector(device, "_ShadowOffsets3", Vector4f(dx, dy, 0.0f, 0.0f));
}

// The caller decides what becomes of the returned texture: in stereo it is marked for release,
// otherwise it replaces the rendered map in the record.
RenderTexture* ForwardShaderRenderLoop::CollectShadows(ShadowCachingData& record, const SharedLightData& light,
                                                       ShaderPassContext& context)
{
    Camera& camera = *m_Context->m_Camera;
    camera.SetupRender(context, 0);
    // Passes the matrix of cascade 0 only; the call to SetCascadedShadowShaderParams supplies the
    // matrices, distances and spheres for the whole set.
    SetLightShadowProps(light, record.shadowMap, record.worldToShadow[0], context);
    const Vector2f size(record.shadowMap != nullptr ? (float)record.shadowMap->GetGLWidth() : 0.0f,
                        record.shadowMap != nullptr ? (float)record.shadowMap->GetGLHeight() : 0.0f);
    SetCascadedShadowShaderParams(record.worldToShadow, record.cascadeCount, record.splitDistances,
                                  record.splitSpheres, size, context);
    SetupLightShaderProperties(light, 1.0f, context);
    return ComputeScreenSpaceShadowMap(camera, light, record.shadowMap, (ShadowType)light.m_Shadows.m_Type, context);
}

// Entries served from the cache have null headers and are passed over. The entries themselves stay
// in place with their textures and matrices, so only the job data is gone afterwards.
void ForwardShaderRenderLoop::CleanupShadowJobHeaders()
{
    ReleaseHeader(m_MainShadowMap.jobHeader);
    for (ForwardShadowMap& shadowMap : m_ShadowMaps)
        ReleaseHeader(shadowMap.jobHeader);
}
