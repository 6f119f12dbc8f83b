// The camera's culling: the cull entry points, the culling parameters taken
// from the camera, the renderer lists to cull, the rendering path and the
// stereo and shadow decisions that culling and rendering ask of the camera.

#include <cmath>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/Culling/CullingGroup.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/RenderRecords/ShadowCullData.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Rendering/ShadowCulling.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Falls back on the world origin when the camera has no object or transform.
Vector3f CullingCameraPosition(const Camera& camera)
{
    const Orvel::GameObject* gameObject = camera.GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

/// A projection whose third row has x or y not zero (NaN included) has an oblique near plane.
bool HasObliqueProjection(const Matrix4x4f& projection)
{
    return !(projection.Get(2, 0) == 0.0f) || !(projection.Get(2, 1) == 0.0f);
}
}

// The occlusion setting adds 2 to the culling options; the rest of the work is in CustomCull.
void Camera::Cull(CullResults& results)
{
    CameraCullingParameters parameters(*this, m_OcclusionCulling ? 6u : 4u);
    CustomCull(parameters, results);
}

// Uses the options of Cull plus 1, and lets the caller name a replacement shader. A tag without a
// shader is ignored, and CustomCull then falls back on the camera's own replacement.
void Camera::StandaloneCull(Shader* replacementShader, const char* replacementTag, CullResults& results)
{
    CameraCullingParameters parameters(*this, m_OcclusionCulling ? 7u : 5u);
    if (replacementShader != nullptr)
    {
        parameters.replacementShader = replacementShader;
        // An empty or missing tag becomes -1 instead of being looked up.
        parameters.replacementTagID = replacementTag == nullptr || replacementTag[0] == '\0'
                                          ? -1
                                          : shadertag::GetShaderTagID(replacementTag);
    }
    CustomCull(parameters, results);
}

// Fills the scene parameters in results, apart from the renderer lists and LOD data, and returns
// whether lights are to be culled. The view comes from parameters.camera, while the camera type is
// that of the camera it is called on.
bool Camera::PrepareCullingParameters(const CameraCullingParameters& parameters, int renderingPath,
                                      CullResults& results)
{
    const bool useOcclusion = (parameters.cullingOptions & kCullFlagOcclusionCull) != 0;
    Orvel::RendererScene& scene = Orvel::GetRendererScene();
    // Occlusion needs the option, a registered Umbra interface and a tome in the scene. If one of
    // them is lacking, tome is null and isUsingOcclusion ends up false, whatever was asked for.
    void* tome = useOcclusion && GetIUmbra() != nullptr ? const_cast<void*>(scene.GetUmbraTome()) : nullptr;
    results.Init(tome);

    SceneCullingParameters& scp = results.sceneCullParameters;
    parameters.camera->CalculateCullingParameters(scp);
    // Points into results itself, so results must stay at the same address while these parameters
    // are in use.
    scp.cullingOutput = &results.output;
    scp.umbraQuery = parameters.umbraQuery;
    scp.umbraQueryFlags = (int)parameters.umbraQueryFlags;
    scp.umbraTome = tome;
    scp.umbraPortalState = scene.GetUmbraGateState();
    scp.cameraType = GetCameraType();
    scp.cullLights = (parameters.cullingOptions & kCullFlagNeedsLighting) != 0;
    scp.forwardPath = renderingPath == 1;
    scp.renderPath = renderingPath;
    results.isUsingOcclusion = tome != nullptr;
    return scp.cullLights;
}

bool Camera::PrepareSceneCullingParameters(const CameraCullingParameters& parameters, int renderingPath,
                                           CullResults& results)
{
    // Has to run first: it initialises results and sets the view that the LOD calculation in the
    // next call reads.
    const bool cullLights = PrepareCullingParameters(parameters, renderingPath, results);
    PrepareCullingParametersRendererArrays(parameters, results);
    return cullLights;
}

// Runs a whole cull: the pre-cull message, parameters, terrains, culling groups, renderer lists,
// replacement, shadow data and finally the scene. On an early return isComplete is not set here,
// so callers can tell from it whether the cull took place.
void Camera::CustomCull(const CameraCullingParameters& parameters, CullResults& results)
{
    if (m_IsCulling)
    {
        ErrorStringObject("Recursive culling with the same camera is not possible.", GetInstanceID());
        return;
    }
    if (!IsValidToRender())
        return;

    Orvel::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr)
    {
        MessageData data;
        // Sent before the active and enabled checks, because a receiver may switch the camera off.
        // That is also why the object pointer is fetched again below instead of reusing this one.
        gameObject->SendMessageAny(kPreCull, data);
    }
    // "FireOnPreCull" goes to scripts through the scripting runtime, which this
    // area does not reach; the message above reaches script receivers.

    if ((parameters.cullingOptions & kCullFlagForceEvenIfCameraIsNotActive) == 0 &&
        (GetGameObjectPtr() == nullptr || !GetGameObjectPtr()->IsActive() || !GetEnabled()))
        return;

    // Cleared only on the last line, so a return added in between would leave the camera refusing
    // every later cull.
    m_IsCulling = true;
    const int renderingPath = CalculateRenderingPath();
    PrepareCullingParameters(parameters, renderingPath, results);
    SceneCullingParameters& scp = results.sceneCullParameters;

    // A registered terrain manager culls and draws its terrains for this camera.
    if (ITerrainManager* terrains = GetITerrainManager())
        if (scp.cullingMask != 0 && parameters.camera != nullptr)
            terrains->CullAllTerrains(parameters.camera, scp);

    Camera* cullingCamera = parameters.camera;
    if (s_CullingGroupManager != nullptr)
        s_CullingGroupManager->CullAndSendEvents(scp, cullingCamera != nullptr ? cullingCamera->GetInstanceID() : 0,
                                                 results.output, JobFence());
    // The lists gathered next point at the scene's bounding boxes, so moved renderers need their
    // bounds brought up to date first.
    Orvel::GetRendererScene().RecalculateDirtyBounds();
    PrepareCullingParametersRendererArrays(parameters, results);

    // A shader passed in by the caller takes precedence over the one set on the camera.
    if (parameters.replacementShader != nullptr)
    {
        results.replacement.replacementShader = parameters.replacementShader;
        results.replacement.replacementTagID = parameters.replacementTagID;
    }
    else
    {
        // The shader is held by ID, so one that no longer exists, or an ID of some other kind of
        // object, gives null and the tag falls back to -1.
        Shader* own = m_ReplacementShaderID != 0 ? dynamic_cast<Shader*>(Object::IDToPointer(m_ReplacementShaderID))
                                                 : nullptr;
        results.replacement.replacementShader = own;
        results.replacement.replacementTagID = own != nullptr ? m_ReplacementTag : -1;
    }

    if ((parameters.cullingOptions & kCullFlagNeedsLighting) != 0)
    {
        // Results may be reused from an earlier cull, so the old shadow data is freed first, under
        // the same memory label it was allocated with.
        if (results.shadowCullData != nullptr)
            ORVEL_DELETE(results.shadowCullData, kMemTempAlloc);
        results.shadowCullData = ORVEL_NEW(ShadowCullData, kMemTempAlloc)();
        SetupShadowCullData(*cullingCamera, CullingCameraPosition(*cullingCamera), results.replacement, scp,
                            *results.shadowCullData);
    }

    CullScene(scp, this, results);
    results.isComplete = true;
    m_IsCulling = false;
}

// Hands the culling five lists as pointers and counts, not copies. Renderers must therefore not be
// added or removed between this call and the end of the cull.
void Camera::PrepareCullingParametersRendererArrays(const CameraCullingParameters& parameters, CullResults& results)
{
    SceneCullingParameters& scp = results.sceneCullParameters;
    Orvel::RendererScene& scene = Orvel::GetRendererScene();
    scp.renderers[kStaticRenderers] = { scene.GetStaticBoundingBoxes(), scene.GetStaticSceneNodes(),
                                        (uint64_t)scene.GetStaticObjectCount() };
    scp.renderers[kDynamicRenderers] = { scene.GetDynamicBoundingBoxes(), scene.GetDynamicSceneNodes(),
                                         (uint64_t)scene.GetDynamicObjectCount() };
    IntermediateRenderers& shared = scene.GetIntermediateRenderers();
    scp.renderers[kSceneIntermediateRenderers] = { shared.GetBoundingBoxes(), shared.GetSceneNodes(),
                                                   (uint64_t)shared.GetSceneNodeCount() };
    IntermediateRenderers& own = parameters.camera->GetIntermediateRenderers();
    scp.renderers[kCameraIntermediateRenderers] = { own.GetBoundingBoxes(), own.GetSceneNodes(),
                                                    (uint64_t)own.GetSceneNodeCount() };
    // Tree renderers come from a registered terrain manager.
    if (ITerrainManager* terrains = GetITerrainManager())
        terrains->CollectTreeRenderers(parameters.camera, results.treeSceneNodes, results.treeBoundingBoxes);
    // Taken after the terrain manager has filled the two arrays, as growing them can move their
    // storage. The count comes from the boxes, so there has to be one node for each box.
    scp.renderers[kTreeRenderers] = { results.treeBoundingBoxes.data(), results.treeSceneNodes.data(),
                                      (uint64_t)results.treeBoundingBoxes.size() };
    // Needs all five lists in place, so it comes after the last of them.
    results.InitDynamic(scp.renderers);
    PrepareLODCullingData(results, parameters.camera);
}

void Camera::PrepareLODCullingData(CullResults& results, Camera* camera)
{
    dynamic_array<LODGroupManager*> managers(kMemTempAlloc);
    LODGroupManager::CollectAllLODGroupManagers(camera, managers, false);
    results.lodDataArray.resize_initialized(managers.size());
    const TimeManager* time = GetTimeManagerPtr();
    // Without a time manager no time passes for the LOD calculation.
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    for (size_t i = 0; i < managers.size(); ++i)
    {
        LODDataEntry entry;
        if (managers[i] != nullptr)
        {
            const LODDataArray lod = managers[i]->CalculateLODDataArray(results.sceneCullParameters, camera, deltaTime);
            entry.lodData = lod.masks;
            entry.fadeData = lod.fades;
            managers[i]->GarbageCollectCameraLODData();
        }
        // A null manager still gets an entry, left at its defaults, so that indices into
        // lodDataArray match those of the collected managers.
        results.lodDataArray[i] = entry;
    }
    // Set after the array has its final size, since resizing can move its storage.
    results.sceneCullParameters.lodDataArray = results.lodDataArray.data();
}

void Camera::CalculateCullingParameters(CullingParameters& parameters) const
{
    parameters.worldToClipMatrix = GetWorldToClipMatrix();
    parameters.position = CullingCameraPosition(*this);
    Plane planes[6];
    float offset = 0.0f;
    CalculateFrustumPlanes(planes, parameters.worldToClipMatrix, m_FarClip, offset, false);
    // Resets layerCull to none, so it has to come before the branches below choose planar or
    // spherical.
    CalculateCustomCullingParameters(parameters, planes, 6);
    if (!m_LayerCullSpherical)
    {
        // Planar distances are compared along the far plane's normal and so need the plane's
        // offset. The spherical branch copies the distances as they are, and a 0 there is not
        // replaced by the far clip.
        CalculateFarCullDistances(parameters.layerFarCullDistances, offset);
        parameters.layerCull = CullingParameters::kLayerCullPlanar;
    }
    else
    {
        for (int i = 0; i < 32; ++i)
            parameters.layerFarCullDistances[i] = m_LayerCullDistances[i];
        parameters.layerCull = CullingParameters::kLayerCullSpherical;
    }
}

// Fills in all that does not depend on how the planes were made. Used by itself it leaves
// per-layer distance culling off.
void Camera::CalculateCustomCullingParameters(CullingParameters& parameters, const Plane* planes, int count) const
{
    parameters.isOrthographic = m_Orthographic;
    parameters.cullingViewMatrix = GetWorldToCameraMatrix();
    parameters.cullingProjectionMatrix = GetProjectionMatrix();
    parameters.lodPosition = CullingCameraPosition(*this);
    parameters.lodFieldOfView = GetFov();
    parameters.orthoSize = m_OrthographicSize;
    parameters.cameraPixelHeight = (int)GetCameraRect().height;
    SetCullingPlanes(parameters, planes, count);
    parameters.layerCull = CullingParameters::kLayerCullNone;
    parameters.cullingMask = m_CullingMask.m_Bits;
}

void Camera::CalculateFarCullDistances(float* distances, float offset) const
{
    // A layer distance of 0 means the far clip. With a far clip of 100 and an offset of 10, a
    // layer set to 50 gets 60 and one set to 0 gets 110.
    for (int i = 0; i < 32; ++i)
        distances[i] = (m_LayerCullDistances[i] == 0.0f ? m_FarClip : m_LayerCullDistances[i]) + offset;
}

// Takes all six planes from the matrix, then rebuilds near and far from the camera's position and
// axis unless the view matrix was set by hand. A point p is inside a plane when Dot(normal, p) +
// distance is not negative. The offset returned is the far plane's distance without farDistance,
// ready to be added to other distances.
void Camera::CalculateFrustumPlanes(Plane* planes, const Matrix4x4f& worldToClip, float farDistance, float& offset,
                                    bool forceNearFar) const
{
    ExtractProjectionPlanes(worldToClip, planes);
    enum { kNear = 4, kFar = 5 };
    if (!m_ImplicitWorldToCameraMatrix && !forceNearFar)
    {
        // Keeps the matrix's own near and far planes and works the offset back out of the far one.
        offset = planes[kFar].distance - farDistance;
        return;
    }
    Matrix4x4f cameraToWorld;
    InvertMatrix4x4_Full(GetWorldToCameraMatrix().GetPtr(), cameraToWorld.GetPtr());
    Vector3f back(cameraToWorld.Get(0, 2), cameraToWorld.Get(1, 2), cameraToWorld.Get(2, 2));
    const float length = Magnitude(back);
    // A view matrix scaled down to nothing has no usable axis; the zero vector avoids dividing by
    // that length.
    back = length > Vector3f::epsilon ? back / length : Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f position(cameraToWorld.Get(0, 3), cameraToWorld.Get(1, 3), cameraToWorld.Get(2, 3));
    // For a camera at z 10 looking along +z, back is (0, 0, -1) and d is -10. A near clip of 0.3
    // gives a near distance of -10.3, so the plane lies at z 10.3. The far offset is 10, and a far
    // distance of 100 makes it 110, which puts the far plane at z 110.
    const float d = Dot(back, position);
    planes[kNear].normal = -back;
    planes[kNear].distance = d - m_NearClip;
    planes[kFar].normal = back;
    planes[kFar].distance = -d;
    offset = planes[kFar].distance;
    planes[kFar].distance += farDistance;
}

// Reads 32 floats, one per layer, so the array must hold at least that many.
void Camera::SetLayerCullDistances(const float* distances)
{
    for (int i = 0; i < 32; ++i)
        m_LayerCullDistances[i] = distances[i];
}

// An oblique near plane rules shadows out, even where the settings allow them.
bool Camera::CalculateCanDoShadows() const
{
    return ShouldUseShadows(true) && !HasObliqueProjection(GetProjectionMatrix());
}

float Camera::CalculateShadowDistance() const
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    const float shadowDistance = quality != nullptr ? quality->GetShadowDistanceForRendering() : m_FarClip;
    // Shadows never reach past the far plane: a quality setting of 150 with a far clip of 100
    // gives 100.
    return std::min(m_FarClip, shadowDistance);
}

// Mirror mode is enough by itself. Otherwise stereo must be on with both the view and projection
// matrices implicit, so setting either by hand ends the single cull.
bool Camera::IsSingleCullStereoCamera() const
{
    if (m_StereoMirrorMode)
        return true;
    return GetStereoEnabled() && m_ImplicitStereoViewMatrices && m_ImplicitStereoProjectionMatrices &&
           m_TargetEye == 3;
}
