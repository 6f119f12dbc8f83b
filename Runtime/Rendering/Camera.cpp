/*
 * Holds a camera's settings, decides how it is to be rendered and owns the helper objects a render
 * needs. The constructor builds the render loop, shadow map cache, event lists and intermediate
 * renderers, and ThreadedCleanup frees them. A change of transform or lens recomputes no matrix
 * here; it sets dirty flags for the matrix getters to act on. CalculateRenderingPath feeds the
 * HDR, off-screen target and anti-aliasing decisions, so a change to it shifts all three.
 * ApplyRenderTexture binds the target for drawing, and CleanupAfterRendering gives back what one
 * render used.
 */
#include "Runtime/Rendering/Camera.h"

#include <algorithm>

#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/Rendering/ShadowMapCache.h"
#include "Runtime/Serialize/TransferFunctions/BitFieldTransfer.h"
#include "Runtime/GfxDevice/DisplayManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Serialize/TransferFunctions/RectTransfer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Serialize/AllowNameConversions.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/OrvelPropertySheetTransfer.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/ShaderNames/ShaderKeywords.h"

// Serializes the target texture reference as an ordinary object pointer. Only the instance ID is
// moved, so reading a camera does not itself fetch the texture; GetTargetTexture does that on
// demand.
template<>
struct SerializeTraits<RenderTextureReference>
{
    typedef RenderTextureReference value_type;
    static const char* GetTypeString(const void* = nullptr) { return "PPtr<RenderTexture>"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 12; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        TransferPPtrInstanceID(data.instanceID, transfer);
    }
};

namespace
{
const TransferMetaFlags kHideInInspector = (TransferMetaFlags)2048;

// Both stay -1 until InitializeClass has created the keywords, and the getters below pass that -1
// on.
int gHDRKeyword = -1;
int gGammaColorSpaceKeyword = -1;

// The receiver arrives as void*, so it is cast to Object first and then down to Camera; going
// straight from void* to Camera would skip any pointer adjustment between the two.
void CameraTransformChanged(void* receiver, int, MessageData&)
{
    static_cast<Camera*>(static_cast<Object*>(receiver))->TransformChanged();
}
}

// The property names the render side reads, interned with the class (not at
// static initialisation, so that a process's first names stay its own).
Lumora::FastPropertyName kSLPropCameraDepthTexture;
Lumora::FastPropertyName kSLPropCameraDepthNormalsTexture;
Lumora::FastPropertyName kSLPropLastCameraDepthTexture;
Lumora::FastPropertyName kSLPropLastCameraDepthNormalsTexture;
Lumora::FastPropertyName kSLPropReflection;

int GetCameraHDRKeyword()
{
    return gHDRKeyword;
}

int GetCameraGammaColorSpaceKeyword()
{
    return gGammaColorSpaceKeyword;
}

// The viewport starts with zero size, which IsValidToRender rejects, so a camera becomes drawable
// only after Reset, loading or a setter has given it a real rectangle. All dirty flags start true,
// because no matrix has been computed yet.
Camera::Camera(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_ClearFlags(kSkybox)
    , m_BackGroundColor(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f)
    , m_NormalizedViewPortRect(0.0f, 0.0f, 0.0f, 0.0f)
    , m_NearClip(0.3f)
    , m_FarClip(1000.0f)
    , m_FieldOfView(60.0f)
    , m_Orthographic(false)
    , m_OrthographicSize(5.0f)
    , m_Depth(0.0f)
    , m_CullingMask(0xFFFFFFFFu)
    , m_RenderingPath(-1)
    , m_TargetDisplay(0)
    , m_TargetEye(3)
    , m_HDR(false)
    , m_OcclusionCulling(true)
    , m_StereoConvergence(10.0f)
    , m_StereoSeparation(0.022f)
    , m_StereoMirrorMode(false)
    , m_DirtyWorldToCameraMatrix(true)
    , m_DirtyProjectionMatrix(true)
    , m_DirtyWorldToClipMatrix(true)
    , m_DirtySkyboxProjectionMatrix(true)
    , m_ImplicitWorldToCameraMatrix(true)
    , m_ImplicitProjectionMatrix(true)
    , m_ImplicitSkyboxProjectionMatrix(true)
    , m_ImplicitStereoViewMatrices(true)
    , m_ImplicitStereoProjectionMatrices(true)
    , m_Aspect(1.0f)
    , m_ImplicitAspect(true)
    , m_ImplicitFieldOfView(true)
    , m_EventMask(0xFFFFFFFFu)
    , m_Velocity(0.0f, 0.0f, 0.0f)
    , m_LastPosition(0.0f, 0.0f, 0.0f)
    , m_LayerCullSpherical(false)
    , m_OpaqueSortMode(0)
    , m_TransparencySortMode(0)
    , m_DepthTextureMode(0)
    , m_ClearStencilAfterLightingPass(false)
    , m_CameraType(1)
    , m_ReplacementShaderID(0)
    , m_ReplacementTag(-1)
    , m_TargetColorBufferCount(1)
    , m_CurrentTargetTexture(nullptr)
    , m_DepthTexture(nullptr)
    , m_DepthNormalsTexture(nullptr)
    , m_UsingHDR(false)
    , m_IsRendering(false)
    , m_SharedStereoCulling(false)
    , m_IsCulling(false)
{
    for (float& distance : m_LayerCullDistances)
        distance = 0.0f;
    for (RenderTexture*& texture : m_TargetBuffersOriginatingRT)
        texture = nullptr;
    // The helpers are made in the body, after the initialiser list, so the render loop receives a
    // camera whose plain fields already have their values. All four belong to the camera.
    m_RenderLoop = CreateRenderLoop(*this);
    m_ShadowMapCache = CreateShadowMapCache();
    m_RenderEvents = ORVEL_NEW(RenderEventsContext, label)(kEventCount);
    m_IntermediateRenderers = ORVEL_NEW(IntermediateRenderers, label)(label);
}

Camera::~Camera()
{
    ThreadedCleanup();
}

// Frees the helpers and sets each pointer to null, so that the destructor can call it again after
// an earlier cleanup without freeing anything twice. The other methods use these pointers
// unchecked, so none that needs a helper may run afterwards.
void Camera::ThreadedCleanup()
{
    if (m_IntermediateRenderers != nullptr)
        ORVEL_DELETE(m_IntermediateRenderers, GetMemoryLabel());
    m_IntermediateRenderers = nullptr;
    if (m_RenderLoop != nullptr)
        DeleteRenderLoop(m_RenderLoop);
    m_RenderLoop = nullptr;
    if (m_ShadowMapCache != nullptr)
        DestroyShadowMapCache(m_ShadowMapCache);
    m_ShadowMapCache = nullptr;
    if (m_RenderEvents != nullptr)
        ORVEL_DELETE(m_RenderEvents, GetMemoryLabel());
    m_RenderEvents = nullptr;
}

void Camera::InitializeClass()
{
    InstallLineCameraHooks();
    // Makes a moved transform reach TransformChanged; without this registration the cached view
    // matrix would stay at the old position.
    Orvel::GameObject::RegisterMessageHandler(ClassTraits_Camera::kClassID, kTransformChanged, &CameraTransformChanged,
                                              0);
    // Lets data that stores the field as "is ortho graphic" load into the field Transfer calls
    // "orthographic".
    RegisterAllowNameConversion("Camera", "is ortho graphic", "orthographic");
    keywords::Create("SOFTPARTICLES_ON");
    gHDRKeyword = keywords::Create("ORVEL_HDR_ON");
    gGammaColorSpaceKeyword = keywords::Create("ORVEL_COLORSPACE_GAMMA");
    kSLPropCameraDepthTexture.Init("_CameraDepthTexture");
    kSLPropCameraDepthNormalsTexture.Init("_CameraDepthNormalsTexture");
    kSLPropLastCameraDepthTexture.Init("_LastCameraDepthTexture");
    kSLPropLastCameraDepthNormalsTexture.Init("_LastCameraDepthNormalsTexture");
    kSLPropReflection.Init("_Reflection");
}

void Camera::CleanupClass()
{
}

void Camera::Reset()
{
    Super::Reset();
    m_ClearFlags = kSkybox;
    m_BackGroundColor = ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f);
    // Unlike the constructor, this gives the full viewport, which makes a freshly reset camera
    // valid to render.
    m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_Depth = 0.0f;
    m_OrthographicSize = 5.0f;
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_RenderingPath = -1;
    m_Aspect = 1.0f;
    m_Orthographic = false;
    m_HDR = false;
    m_OpaqueSortMode = 0;
    m_TransparencySortMode = 0;
    m_FieldOfView = 60.0f;
    m_TargetDisplay = 0;
    m_TargetEye = 3;
    m_DirtyWorldToCameraMatrix = m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

// Brings loaded or edited values into range. A rendering path of 7 becomes 3 and -5 becomes -1,
// the value for "use the player settings".
void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    m_RenderingPath = std::min(3, std::max(-1, m_RenderingPath));
    // Only a perspective camera needs a positive near plane, so an orthographic one may keep zero
    // or a negative distance.
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    // This comes after the near plane is settled, because it builds on it: a perspective camera
    // with near 0.001 and far 0.005 ends up with 0.01 and 0.02. The gap keeps the depth range from
    // being empty.
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
}

void Camera::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A camera that is already registered and was changed in memory is taken out and added again,
    // so that the manager files it by its current values. One read from disk skips this step.
    if ((mode & kDidLoadFromDisk) == 0 && IsAddedToManager())
    {
        GetRenderManager().RemoveCamera(this);
        GetRenderManager().AddCamera(this);
    }
    m_DirtyWorldToCameraMatrix = m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
    // An aspect set explicitly is left alone; only one derived from the camera's rectangle is
    // worked out again.
    if (m_ImplicitAspect)
        RecomputeImplicitAspect();
}

void Camera::AddToManager()
{
    GetRenderManager().AddCamera(this);
    if (m_ImplicitAspect)
        RecomputeImplicitAspect();
    const Orvel::GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
    // Starting from the present position, with zero velocity, keeps the move from the origin to
    // here from counting as motion.
    m_LastPosition = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    // Display indices count from 0, so with one display a target of 1 is already out of range and
    // the camera turns itself off.
    if (m_TargetDisplay >= OrvelDisplayManager_DisplayCount())
        SetEnabled(false);
}

void Camera::RemoveFromManager()
{
    GetRenderManager().RemoveCamera(this);
}

// The projection does not depend on the transform and stays cached; the view matrix and the
// combined clip matrix do, so both are marked.
void Camera::TransformChanged()
{
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::WindowSizeHasChanged()
{
    if (m_ImplicitAspect)
        RecomputeImplicitAspect();
}

void Camera::RecomputeImplicitAspect()
{
    const Rectf rect = GetCameraRect(true);
    // A rectangle of no height gives 1 instead of a division by zero; 1920 by 1080 gives about
    // 1.78. The clip matrix is marked below along with the projection because it is built from it.
    m_Aspect = rect.height == 0.0f ? 1.0f : rect.width / rect.height;
    m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

// Rejects cameras whose picture would be empty or whose projection would be degenerate. The
// viewport is in fractions of the target and must overlap the range 0 to 1: x of -0.5 with a width
// of 0.5 ends exactly at 0 and fails.
bool Camera::IsValidToRender() const
{
    const Rectf& viewport = m_NormalizedViewPortRect;
    if (viewport.width <= 0.00001f || viewport.height <= 0.00001f)
        return false;
    if (viewport.x >= 1.0f || viewport.x + viewport.width <= 0.0f)
        return false;
    if (viewport.y >= 1.0f || viewport.y + viewport.height <= 0.0f)
        return false;
    if (m_NearClip >= m_FarClip)
        return false;
    // The size is tested without its sign, so a negative one passes and only a value close to zero
    // fails.
    if (m_Orthographic)
        return std::abs(m_OrthographicSize) >= 0.000001f;
    return m_NearClip > 0.0f && std::abs(m_FieldOfView) >= 0.000001f;
}

// Resolves the path that is really used. -1 takes the player settings' choice, or 1 when there are
// none. Paths 2 and 3 fall back to 1 when the hardware, an orthographic view or the projection
// rules them out; other values are returned without these checks.
int Camera::CalculateRenderingPath() const
{
    int path = m_RenderingPath;
    if (path == -1)
    {
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        path = settings != nullptr ? settings->GetRenderingPathRuntime() : 1;
    }
    if (path != 2 && path != 3)
        return path;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if ((path == 2 && !caps.hasPrePassRenderLoop) || (path == 3 && !caps.hasDeferredRenderLoop))
        return 1;
    if (m_Orthographic || !caps.hasRenderToTexture)
        return 1;
    // An oblique near plane (third-row x or y not zero; NaN counts as not zero).
    const Matrix4x4f& projection = GetProjectionMatrix();
    if (!(projection.Get(2, 0) == 0.0f) || !(projection.Get(2, 1) == 0.0f))
        return 1;
    return path;
}

namespace
{
/// The current quality level's anti-aliasing (0 before the settings load).
int QualityAntiAliasing()
{
    const QualitySettings* settings = GetQualitySettingsPtr();
    return settings != nullptr ? settings->GetCurrent().antiAliasing : 0;
}
}

// Needs the camera's own switch and a device that supports the default HDR format. On paths other
// than 2 and 3, quality anti-aliasing turns HDR off: path 1 with 4 samples answers false, while
// path 3 with 4 samples passes if the device can mix bit depths across its render targets.
bool Camera::CalculateUsingHDR() const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const RenderTextureFormat format = GetGfxDevice().GetDefaultHDRRTFormat();
    if (!caps.supportsRenderTextureFormat[format] || !m_HDR)
        return false;
    const int path = CalculateRenderingPath();
    if (path != 2 && path != 3 && QualityAntiAliasing() != 0)
        return false;
    if (path == 3 && !caps.hasMixedBitDepthMRT)
        return false;
    return true;
}

// Paths 2 and 3 always need an off-screen target. On the others, active multisampling rules it out
// even when image filters exist; without multisampling the filters decide.
bool Camera::CalculateNeedsToRenderIntoRT() const
{
    const int path = CalculateRenderingPath();
    if (path == 2 || path == 3)
        return true;
    if (GetGraphicsCaps().hasMultiSample && QualityAntiAliasing() >= 2)
        return false;
    return !GetRenderLoopImageFilters(*m_RenderLoop).IsEmpty();
}

// 1 means a single sample. It is the answer without a target texture, without multisample support
// and on paths 2 and 3, so the texture's own setting counts only on the remaining paths.
int Camera::CalculateAntiAliasingForRT() const
{
    RenderTexture* target = GetTargetTexture();
    if (target == nullptr || !GetGraphicsCaps().hasMultiSample)
        return 1;
    const int path = CalculateRenderingPath();
    if (path == 2 || path == 3)
        return 1;
    return target->GetAntiAliasing();
}

bool Camera::GetUsesScreenForCompositing(bool ignoreScreen) const
{
    if (ignoreScreen || GetTargetTexture() != nullptr)
        return false;
    // An invalid first colour buffer is treated as the back buffer, in line with
    // ApplyRenderTexture, which substitutes the back buffer for it.
    const RenderSurfaceHandle first = m_TargetColorBuffer[0];
    if (first.IsValid() && !first.object->backBuffer)
        return false;
    if (QualityAntiAliasing() >= 2 && GetGraphicsCaps().hasMultiSample)
        return true;
    // With neither a skybox nor a colour clear, the picture already on the screen can show
    // through, so it has to be kept.
    return m_ClearFlags != kSkybox && m_ClearFlags != kSolidColor;
}

// Binds the camera's target and tells whether it is the back buffer. A current target texture
// comes before the separate colour and depth buffers.
bool Camera::ApplyRenderTexture()
{
    GfxDevice& device = GetGfxDevice();
    // The colour fallback is stored in the member, but the depth fallback below stays local, so an
    // unset depth buffer is looked up anew on each call.
    if (!m_TargetColorBuffer[0].IsValid())
        m_TargetColorBuffer[0] = device.GetBackBufferColorSurface();
    RenderSurfaceHandle depth = m_TargetDepthBuffer;
    if (!depth.IsValid())
        depth = device.GetBackBufferDepthSurface();

    RenderSurfaceHandle boundColor;
    if (m_CurrentTargetTexture != nullptr)
    {
        RenderTexture* texture = m_CurrentTargetTexture;
        RenderSurfaceHandle color = texture->GetColorSurfaceHandle();
        RenderTexture::SetActive(1, &color, texture->GetDepthSurfaceHandle(), &texture, 0, (CubemapFace)-1, 1);
        boundColor = color;
    }
    else
    {
        RenderTexture::SetActive(m_TargetColorBufferCount, m_TargetColorBuffer, depth, m_TargetBuffersOriginatingRT, 0,
                                 (CubemapFace)-1, 1);
        m_CurrentTargetTexture = m_TargetBuffersOriginatingRT[0];
        boundColor = m_TargetColorBuffer[0];
    }
    return boundColor.IsValid() && boundColor.object->backBuffer;
}

// Looks among loaded objects first and then reads from storage, so a call can cost a load. The
// result is null for ID 0, for an object that cannot be loaded and for one that is not a render
// texture, and callers have to check it.
RenderTexture* Camera::GetTargetTexture() const
{
    const int instanceID = m_TargetTexture.instanceID;
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        object = ReadObjectFromPersistentManager(instanceID);
    return dynamic_cast<RenderTexture*>(object);
}

// Takes a snapshot of what a special render may change for a while; SetTemporarySettings puts the
// same fields back afterwards.
void Camera::GetTemporarySettings(CameraTemporarySettings& settings) const
{
    settings.renderingPath = m_RenderingPath;
    settings.fieldOfView = m_FieldOfView;
    settings.aspect = m_Aspect;
    settings.implicitAspect = m_ImplicitAspect;
    settings.implicitFieldOfView = m_ImplicitFieldOfView;
}

void Camera::SetTemporarySettings(const CameraTemporarySettings& settings)
{
    m_RenderingPath = settings.renderingPath;
    m_FieldOfView = settings.fieldOfView;
    m_Aspect = settings.aspect;
    m_ImplicitAspect = settings.implicitAspect;
    m_ImplicitFieldOfView = settings.implicitFieldOfView;
    // Field of view and aspect shape the projection, so matrices cached during the temporary
    // render must not outlive it. The view matrix depends on neither and is left alone.
    m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::ClearIntermediateRenderers(uint64_t startIndex)
{
    m_IntermediateRenderers->Clear(startIndex);
}

// Gives back the temporary targets and caches of one render. Null results are allowed and skip
// only the lights; the camera's own resources are released either way.
void Camera::CleanupAfterRendering(CullResults* results)
{
    if (results != nullptr)
    {
        // The command buffers of every shadowed light's events.
        for (const ShadowedLight& shadowed : results->shadowedLights)
        {
            // A shadowed light holds an index into the active light list, so the results must
            // still have that list intact when this runs. The light data may be null and is then
            // passed over.
            SharedLightData* light = results->activeLights.lights[shadowed.activeLightIndex].lightData;
            if (light != nullptr)
                light->m_RenderEvents.ReleaseTempRTs();
        }
    }
    m_RenderEvents->ReleaseTempRTs();
    CleanupAfterRenderLoop(*m_RenderLoop);
    // A render that skipped its after-everything chain (the camera was disabled
    // during it) still holds the image filters' camera targets.
    GetRenderLoopImageFilters(*m_RenderLoop).ReleaseCameraTargets();
    CleanupDepthTextures();
    // With stereo on, the shadow maps are kept past this point instead of being cleared after each
    // render.
    if (!GetStereoEnabled())
        ClearShadowMapCache(m_ShadowMapCache);
}

// Detaches the camera from everything outside it before destruction. The helper objects must still
// exist here, so this has to run before ThreadedCleanup.
void Camera::MainThreadCleanup()
{
    m_RenderEvents->RemoveAllCommandBuffers();
    if (RenderTexture* target = GetTargetTexture())
        target->Release();
    // No cull results exist outside a render, so null is passed and only the camera's own
    // resources are released.
    CleanupAfterRendering(nullptr);
    dynamic_array<LODGroupManager*> managers(kMemTempAlloc);
    LODGroupManager::CollectAllLODGroupManagers(this, managers, false);
    // Each LOD group manager can hold data keyed by this camera's pointer, which has to go before
    // the pointer becomes invalid.
    for (LODGroupManager* manager : managers)
        if (manager != nullptr)
            manager->DestroyCameraLODData(this);
    Super::MainThreadCleanup();
}

// One function serves every transfer direction, so the order, names and alignment here are the
// stored format. Names with spaces, such as "near clip plane", are the stored ones and must not be
// changed to match the members.
template<class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags", kHideInInspector);
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", kHideInInspector);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", kHideInInspector);
    transfer.Transfer(m_Orthographic, "orthographic");
    // A bool takes one byte, so the stream is padded before the next float. The two bools further
    // down are followed by the same step; leaving one out would shift every field after it in
    // binary data.
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture", kHiddenFieldFlag);
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
    transfer.Transfer(m_TargetEye, "m_TargetEye");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
    transfer.Align();
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
    transfer.Transfer(m_StereoMirrorMode, "m_StereoMirrorMode");
}

// Answers null when there is no script mapper, the shader is not found or the device does not
// support it, so the caller has to be able to go without the depth-normals pass.
Shader* GetCameraDepthNormalsTextureShader()
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Camera-DepthNormalTexture") : nullptr;
    return shader != nullptr && shader->IsSupported() ? shader : nullptr;
}

IMPLEMENT_OBJECT_CLASS(Camera, Camera)
IMPLEMENT_OBJECT_SERIALIZE(Camera)
