// What a camera does once it has been culled: the ordered render sequence with
// its messages, depth textures, render loop, after-render steps and clean-up;
// the stand-alone render outside the camera loop; saving and restoring state.


#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/AmbientProbeBaker.h"
#include "Runtime/Lighting/FlareManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/ReflectionProbeCaptureHooks.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraRender.h"
#include "Runtime/Rendering/CameraOverlayHooks.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/Rendering/ReflectionProbeCapture.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderingScriptHooks.h"
#include "Runtime/Rendering/CameraDepthPasses.h"
#include "Runtime/Rendering/ShadowCulling.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/ShaderNames/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Rendering/ImageFilters.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Shaders/GraphicsHelper.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
const int kFlareLayerClassID = 124;
const int kGUILayerClassID = 92;
const int kBuiltinRenderTextureCurrentActive = 2;

// These numbers go to ExecuteCommandBuffers as they are, so renumbering one would run the command
// buffers of a different event.
enum CameraEvent
{
    kEventBeforeDepthTexture = 0,
    kEventAfterDepthTexture = 1,
    kEventBeforeDepthNormalsTexture = 2,
    kEventAfterDepthNormalsTexture = 3,
    kEventAfterEverything = 20
};

/// The enabled behaviour of classID on the camera's game object, else null.
Behaviour* EnabledLayer(const Camera& camera, int classID)
{
    const Orvel::GameObject* gameObject = camera.GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        if (gameObject->GetComponentClassIDAtIndex(i) != classID)
            continue;
        Behaviour* behaviour = dynamic_cast<Behaviour*>(&gameObject->GetComponentAtIndex(i));
        // The first component of the class decides: if it is disabled the answer is null, even
        // when a second one further on is enabled.
        return behaviour != nullptr && behaviour->GetEnabled() ? behaviour : nullptr;
    }
    return nullptr;
}

void SendCameraMessage(Camera& camera, const MessageIdentifier& message)
{
    if (Orvel::GameObject* gameObject = camera.GetGameObjectPtr())
    {
        MessageData data;
        gameObject->SendMessageAny(message, data);
    }
}


/// Whether the main directional light's screen-space shadows need the camera's depth texture.
bool ScreenSpaceShadowsNeedDepth(const Camera& camera, const CullResults& results)
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr || !settings->GetUseScreenSpaceShadows())
        return false;
    // A replacement shader without lighting passes does not receive the shadows, so the depth
    // texture would be rendered for nothing.
    const Shader* replacement = results.replacement.replacementShader;
    if (replacement != nullptr &&
        (replacement->GetParsedShader() == nullptr || !replacement->GetParsedShader()->GetHasLightingPasses()))
        return false;
    const ActiveLights& lights = results.activeLights;
    // Entry 0 of the list is taken as the main light. The test for an empty list has to stay ahead
    // of the reads of lights[0].
    if (!lights.hasMainLight || lights.lights.empty() || lights.lights[0].lightData == nullptr ||
        lights.lights[0].lightData->m_Shadows.m_Type == kShadowNone)
        return false;
    if (!ShouldUseShadows(true))
        return false;
    // An oblique near plane has no usable depth for shadow collection.
    const Matrix4x4f& projection = camera.GetProjectionMatrix();
    return projection.Get(2, 0) == 0.0f && projection.Get(2, 1) == 0.0f;
}

int SoftParticlesKeyword()
{
    // Created on the first call and kept in a static, so the lookup by name happens once.
    static const int keyword = keywords::Create("SOFTPARTICLES_ON");
    return keyword;
}
}

void RenderFlares()
{
    GetFlareManager().RenderFlares();
}

namespace
{
RenderGUILayerHook s_RenderGUILayerHook = nullptr;
}

// With a null hook DoRenderGUILayer draws nothing.
void SetRenderGUILayerHook(RenderGUILayerHook hook)
{
    s_RenderGUILayerHook = hook;
}

RenderGUILayerHook GetRenderGUILayerHook()
{
    return s_RenderGUILayerHook;
}

// ---------------------------------------------------------------------------
// The sequence

void Camera::Render(CullResults& results, ShaderPassContext& context, int flags)
{
    Render(results, context, nullptr, flags);
}

// Runs the whole sequence for results culled beforehand: pre-render callbacks, depth textures,
// setup, render loop, flares and render-object callbacks, image filters, GUI layer, final command
// buffers, clean-up. Null params means the camera's own matrices, read after the callbacks.
void Camera::Render(CullResults& results, ShaderPassContext& context, const CameraRenderingParams* params, int flags)
{
    // Leaves before anything is changed or announced, so scripts receive no messages for a render
    // that does not take place.
    if (!IsValidToRender() || !results.isComplete)
        return;
    // Callbacks run in the middle of this method and could ask the same camera to render again,
    // which would overwrite the target and textures still in use.
    if (m_IsRendering)
    {
        DebugStringToFile("Attempting to render from a camera that is currently rendering. Create a copy of the "
                          "camera (Camera.CopyFrom) if you wish to do this.",
                          0, __FILE__, __LINE__, 512, GetInstanceID());
        return;
    }
    GfxDevice& device = GetGfxDevice();
    // The stand-alone renders open a frame themselves beforehand, so that they know whether to
    // close it; this method does not close one.
    if (!device.IsInsideFrame())
        device.BeginFrame();
    m_IsRendering = true;

    if (const Orvel::GameObject* gameObject = GetGameObjectPtr())
    {
        if (const Transform* transform = gameObject->QueryComponentTransform())
        {
            const Vector3f position = transform->GetPosition();
            const TimeManager* time = GetTimeManagerPtr();
            const float inverseDelta = time != nullptr ? time->GetInvDeltaTime() : 1.0f;
            // Distance moved since the last render times the inverse frame time: 2 units at an
            // inverse delta of 50 give 100 units per second. Without a time manager the factor is
            // 1.
            m_Velocity = (position - m_LastPosition) * inverseDelta;
            m_LastPosition = position;
        }
    }
    GetRenderManager().SetCurrentCamera(this);
    GlobalCallbacks::Get().beforeCameraRender.Invoke(this);
    // A render with an explicit replacement shader is kept from scripts: it sends neither the
    // pre-render nor the post-render message and draws no GUI layer.
    if ((flags & kRenderFlagExplicitShaderReplace) == 0)
    {
        SendCameraMessage(*this, kPreRender);
        if (GetManagedCameraCallbacks().onPreRender != nullptr)
            GetManagedCameraCallbacks().onPreRender(*this);
    }

    CameraRenderingParams local;
    if (params == nullptr)
    {
        // Read after the callbacks above, so a view or projection matrix they set counts in this
        // render.
        local = ExtractCameraRenderingParams();
        params = &local;
    }
    // The depth passes bind textures of their own and put their own setup on the device, and the
    // main pass samples what they produce. They therefore come before the camera's final
    // SetupRender.
    UpdateDepthTextures(results);
    SetupRender(context, *params, flags | kRenderFlagPrepareImageFilters);
    DoRender(results, nullptr, flags);

    RenderTexture* target = GetTargetTexture();
    // A callback may have disabled the camera during the render, in which case the steps below are
    // skipped. A stand-alone render goes on regardless, since it may well be asked of a disabled
    // camera.
    if ((flags & kRenderFlagStandalone) != 0 || GetEnabled())
    {
        // These layers are drawn before the filters run, so that the filters process them with the
        // rest of the image. Under a replacement shader they are left out.
        if (results.replacement.replacementShader == nullptr)
            DoRenderPostLayers();
        RenderImageFilters(*m_RenderLoop, target, false);
    }
    // After the filters the image is in the camera's own target. GetBuiltinRenderTexture reports
    // m_CurrentTargetTexture, so the command buffers below get this target and not a filter's
    // intermediate texture.
    m_CurrentTargetTexture = target;
    m_IsRendering = false;

    if ((flags & kRenderFlagStandalone) != 0 || GetEnabled())
    {
        if ((flags & kRenderFlagExplicitShaderReplace) == 0)
            DoRenderGUILayer();
        m_RenderEvents->ExecuteCommandBuffers(kEventAfterEverything, context, nullptr, GetInstanceID());
    }
    SyncFenceCullResults(results);
    // With the keep flag set the intermediate renderers stay, so that a further render can draw
    // them again.
    if ((flags & kRenderFlagKeepIntermediateRenderers) == 0)
        m_IntermediateRenderers->Clear(0);
    CleanupAfterRendering(&results);
}

void Camera::DoRender(CullResults& results, RenderLoopCallback* callback, int flags)
{
    if (!IsValidToRender())
        return;
    // A callback takes the place of the render loop only; the post-render messages, the overlay
    // and the state reset below still happen.
    if (callback != nullptr)
        callback(*this, *m_RenderLoop, results);
    else
        DoRenderLoop(*m_RenderLoop, results.sceneCullParameters.renderPath, results, *m_ShadowMapCache, false);
    if ((flags & kRenderFlagExplicitShaderReplace) == 0)
    {
        SendCameraMessage(*this, kPostRender);
        if (GetManagedCameraCallbacks().onPostRender != nullptr)
            GetManagedCameraCallbacks().onPostRender(*this);
    }
    if (CameraOverlayHook overlay = GetCameraOverlayHook())
        if (GetEnabled() || (flags & kRenderFlagStandalone) != 0)
            overlay(*this);
    // Puts the backface mode back to its default, whatever the passes or the overlay left behind.
    GetGfxDevice().SetBackfaceMode(false);
    Shader::HandleShadersWithErrors();
}

void Camera::DoRenderPostLayers()
{
    if (EnabledLayer(*this, kFlareLayerClassID) != nullptr)
        RenderFlares();
    // These callbacks run whether or not the camera has an enabled flare layer.
    GetRenderManager().InvokeOnRenderObjectCallbacks();
}

void Camera::DoRenderGUILayer()
{
    if (s_RenderGUILayerHook == nullptr)
        return;
    // The hook gets the layer component itself, and only when it is enabled on this camera's game
    // object.
    if (Behaviour* layer = EnabledLayer(*this, kGUILayerClassID))
        s_RenderGUILayerHook(*layer);
}

// ---------------------------------------------------------------------------
// Outside the camera loop

void Camera::StandaloneRender(unsigned flags, Shader* replacementShader, const char* replacementTag)
{
    RenderManager& manager = GetRenderManager();
    // Outside the camera loop nothing else is sure to have brought the renderers and canvases up
    // to date, so this happens here, ahead of the culling that reads them.
    manager.UpdateAllRenderers();
    if (gPlayerLoopCallbacks.AlignCanvasRectTransformWithCamera != nullptr)
        gPlayerLoopCallbacks.AlignCanvasRectTransformWithCamera();
    if (gPlayerLoopCallbacks.WillRenderCanvases != nullptr)
        gPlayerLoopCallbacks.WillRenderCanvases();
    GlobalCallbacks::Get().beforeStandaloneCameraRender.Invoke(this);

    ShaderPassContext& context = *g_SharedPassContext;
    CameraRenderOldState oldState;
    // Has to come before SetCurrentCamera below, because the stored state includes the camera that
    // is current now.
    if ((flags & kRenderFlagDontRestoreRenderState) == 0)
        StoreRenderState(oldState, context);
    manager.SetCurrentCamera(this);
    if (m_ImplicitAspect)
        RecomputeImplicitAspect();

    CullResults results;
    // The two masks differ in the bit of value 2, which is set when the camera uses occlusion
    // culling.
    CameraCullingParameters parameters(*this, m_OcclusionCulling ? 7u : 5u);
    if (replacementShader != nullptr)
    {
        parameters.replacementShader = replacementShader;
        // A null or empty tag is passed on as -1 instead of being looked up.
        parameters.replacementTagID =
            replacementTag != nullptr && replacementTag[0] != '\0' ? shadertag::GetShaderTagID(replacementTag) : -1;
    }
    CustomCull(parameters, results);

    GfxDevice& device = GetGfxDevice();
    bool beganFrame = false;
    // A call may arrive while a frame is already open, for instance from a script callback during
    // rendering. beganFrame remembers whether the frame was opened here, so that the end of the
    // method does not close someone else's.
    if (!device.IsInsideFrame())
    {
        device.BeginFrame();
        beganFrame = true;
    }
    if (!device.IsValidState())
    {
        SyncFenceCullResults(results);
        device.EndFrame();
        return;
    }
    // The stand-alone flag makes Render run the filters and layers for a disabled camera too; the
    // replacement flag silences the script messages.
    const int renderFlags =
        (int)flags | kRenderFlagStandalone | (replacementShader != nullptr ? kRenderFlagExplicitShaderReplace : 0);
    Render(results, context, nullptr, renderFlags);
    if ((flags & kRenderFlagDontRestoreRenderState) == 0)
        RestoreRenderState(oldState, context);
    // Render also syncs the results, but not when it returns early, for example because this
    // camera is already rendering. They have to be synced before they go out of scope here.
    SyncFenceCullResults(results);
    if (beganFrame)
        device.EndFrame();
}

bool Camera::StandaloneRenderToCubemap(Texture* target, int faceMask,
    void (*nodeFilter)(const SceneNode* nodes, const AABB* bounds, IndexList& visible, void* userData),
    void* userData)
{
    // The target is either a Cubemap, filled by reading pixels back, or a cube render texture,
    // filled by blits. At most one of the two pointers is set, and the branches below choose by
    // it.
    Cubemap* cubemap = dynamic_cast<Cubemap*>(target);
    RenderTexture* cubeTexture = cubemap == nullptr ? dynamic_cast<RenderTexture*>(target) : nullptr;
    RenderTextureFormat colorFormat;
    int antiAliasing = 1;
    if (cubemap != nullptr)
    {
        // The faces are written through ReadPixels into the cubemap's own image data, which
        // therefore has to be readable.
        if (!cubemap->IsReadable())
        {
            ErrorString("Unable to render to cubemap, make sure it's marked as'Readable'");
            return false;
        }
        const int format = cubemap->GetTextureFormat();
        if (format > 0 && format != kTexFormatARGB32 && format != kTexFormatRGB24)
        {
            ErrorStringObject("Unsupported cubemap format - needs to be ARGB32 or RGB24", GetInstanceID());
            return false;
        }
        colorFormat = GetGfxDevice().GetDefaultRTFormat();
    }
    else if (cubeTexture != nullptr)
    {
        if (cubeTexture->GetDimension() != kTexDimCube)
        {
            ErrorStringObject("Render texture must be a cubemap", GetInstanceID());
            return false;
        }
        colorFormat = cubeTexture->GetColorFormat();
        antiAliasing = cubeTexture->GetAntiAliasing();
    }
    else
    {
        ErrorStringObject("A valid Cubemap texture or render texture must be provided", GetInstanceID());
        return false;
    }

    const GraphicsCaps& caps = GetGraphicsCaps();
    // The checks up to here come before a frame is opened or any state stored, so they can return
    // without cleaning up.
    if (!caps.hasRenderToTexture || !caps.hasRenderToCubemap)
        return false;

    GfxDevice& device = GetGfxDevice();
    bool beganFrame = false;
    if (!device.IsInsideFrame())
    {
        device.BeginFrame();
        beganFrame = true;
    }
    if (!device.IsValidState())
    {
        device.EndFrame();
        return false;
    }

    RenderManager& manager = GetRenderManager();
    manager.UpdateAllRenderers();

    const int side = target->GetDataWidth();
    RenderBufferManager& pool = GetRenderBufferManager();
    // The chosen faces are drawn one after another into this flat square texture and then copied
    // to their place in the cube. It takes the format and anti-aliasing of a cube render texture,
    // or the default format for a Cubemap.
    RenderTexture* work =
        pool.GetTempBuffer(side, side, (DepthBufferFormat)2, colorFormat, 0, kRTReadWriteDefault, antiAliasing);
    if (work == nullptr)
    {
        ErrorStringObject("Error while rendering to cubemap - failed to get temporary render texture",
                          GetInstanceID());
        // Only a frame opened by this call is closed on the way out.
        if (beganFrame)
            device.EndFrame();
        return false;
    }

    ShaderPassContext& context = *g_SharedPassContext;
    CameraRenderOldState oldState;
    StoreRenderState(oldState, context);
    manager.SetCurrentCamera(this);

    // The loop below changes the camera itself, so its target and settings are kept here and put
    // back after the last face.
    const RenderTextureReference savedTarget = m_TargetTexture;
    CameraTemporarySettings saved;
    GetTemporarySettings(saved);
    CameraTemporarySettings faceSettings = saved;
    // Six square views of 90 degrees cover all directions without gap or overlap. Clearing the
    // implicit flags keeps a VR device from replacing the angle and the aspect.
    faceSettings.fieldOfView = 90.0f;
    faceSettings.aspect = 1.0f;
    faceSettings.implicitAspect = false;
    faceSettings.implicitFieldOfView = false;
    const int resolvedPath = CalculateRenderingPath();
    // UpdateDepthTextures treats paths 2 and 3 as deferred; for the faces they give way to path 1.
    if (resolvedPath == 2 || resolvedPath == 3)
        faceSettings.renderingPath = 1;
    // With the work texture as the camera's target, the ordinary Render below draws the face into
    // it, image filters included.
    m_TargetTexture.instanceID = work->GetInstanceID();
    SetTemporarySettings(faceSettings);

    // The faces are seen from inside the cube: their winding comes out inverted.
    device.SetUserBackfaceMode(true);

    const Vector3f position = GetGameObject().GetComponentTransform().GetPosition();
    Matrix4x4f translation;
    // Moves the camera's position to the origin; the rotation of the face is applied after that,
    // so the faces share one centre.
    translation.SetTranslate(-position);
    Orvel::Material* copyMaterial = cubeTexture != nullptr ? ImageFilters::GetBlitCopyMaterial() : nullptr;
    for (int face = 0; face < 6; ++face)
    {
        // Bit n of the mask selects face n: a mask of 5 renders faces 0 and 2.
        if ((faceMask & (1 << face)) == 0)
            continue;
        RenderTexture::SetActive(work, 0, (CubemapFace)-1, 0);

        const Vector3f* basis = kCubemapOrthoBases[face];
        Matrix4x4f rotation;
        // The three axes of the face are at right angles, so the transposed basis is its inverse
        // and turns world directions into the face's view space.
        rotation.SetBasisTransposed(basis[0], basis[1], basis[2]);
        Matrix4x4f view;
        MultiplyMatrices4x4(&rotation, &translation, &view);
        SetWorldToCameraMatrix(view);

        // The results are fresh for each face, since the view differs and with it the set of
        // visible nodes. The caller's node filter has to be in place before CustomCull.
        CullResults results;
        results.sceneCullParameters.nodeFilter = nodeFilter;
        results.sceneCullParameters.nodeFilterUserData = userData;
        CameraCullingParameters parameters(*this, m_OcclusionCulling ? 7u : 5u);
        CustomCull(parameters, results);
        Render(results, context, nullptr, kRenderFlagStandalone | kRenderFlagSetRenderTarget);

        if (cubemap != nullptr)
        {
            // Render may have left another texture active, and ReadPixels takes its pixels from
            // the active one.
            RenderTexture::SetActive(work, 0, (CubemapFace)-1, 0);
            cubemap->ReadPixels(face, 0, 0, side, side, 0, 0, device.GetInvertProjectionMatrix(), false);
        }
        else
        {
            RenderTexture::SetActive(cubeTexture, 0, (CubemapFace)face, 0);
            device.IgnoreNextUnresolveOnCurrentRenderTarget();
            ImageFilters::Blit(work, cubeTexture, copyMaterial, -1, false, (CubemapFace)face, Vector2f(1.0f, 1.0f),
                               Vector2f(0.0f, 0.0f));
        }
        // The results are destroyed at the end of this pass through the loop, so they are synced
        // first.
        SyncFenceCullResults(results);
    }

    // The face views were set as explicit matrices; this makes the camera follow its transform
    // again.
    ResetWorldToCameraMatrix();
    SetTemporarySettings(saved);
    m_TargetTexture = savedTarget;

    // Comes after the camera has its own target and settings back, because the stored camera may
    // be this very one and RestoreRenderState runs SetupRender on it.
    RestoreRenderState(oldState, context);
    device.SetUserBackfaceMode(false);
    pool.ReleaseTempBuffer(work);

    if (cubemap != nullptr)
    {
        cubemap->SetStoredColorSpace((TextureColorSpace)1);
        // Done once after the loop, when the selected faces are in the image data, rather than for
        // each face.
        cubemap->UpdateImageData();
    }
    if (beganFrame)
        device.EndFrame();
    return true;
}

// Puts the camera's target, matrices and shader values on the device without culling or drawing.
// Nothing is restored afterwards: the state stays for whatever the caller draws next.
void Camera::StandaloneSetup(ShaderPassContext& context)
{
    GetRenderManager().SetCurrentCamera(this);
    SetupRender(context, ExtractCameraRenderingParams(), kRenderFlagStandalone | kRenderFlagSetRenderTarget);
}

// Copies the members as they are, without refreshing a dirty matrix. That is enough because
// RestoreMatrixState has implicit matrices derived again.
void Camera::SaveMatrixState(MatrixState& state) const
{
    state.worldToCamera = m_WorldToCameraMatrix;
    state.projection = m_ProjectionMatrix;
    state.skyboxProjection = m_SkyboxProjectionMatrix;
    state.implicitWorldToCamera = m_ImplicitWorldToCameraMatrix;
    state.implicitProjection = m_ImplicitProjectionMatrix;
    state.implicitSkyboxProjection = m_ImplicitSkyboxProjectionMatrix;
}

void Camera::RestoreMatrixState(const MatrixState& state)
{
    m_WorldToCameraMatrix = state.worldToCamera;
    m_ProjectionMatrix = state.projection;
    m_SkyboxProjectionMatrix = state.skyboxProjection;
    m_ImplicitWorldToCameraMatrix = state.implicitWorldToCamera;
    m_ImplicitProjectionMatrix = state.implicitProjection;
    m_ImplicitSkyboxProjectionMatrix = state.implicitSkyboxProjection;
    // With the flags raised, implicit matrices are rebuilt on the next read, while explicit ones
    // ignore their flag and keep the saved value. The clip matrix has no implicit flag and is
    // multiplied out anew in both cases.
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
    m_DirtySkyboxProjectionMatrix = true;
}

// ---------------------------------------------------------------------------
// Depth textures

void Camera::UpdateDepthTextures(CullResults& results)
{
    ShaderPassContext& context = *g_SharedPassContext;
    // The shared context may still carry the keyword from the camera before, so it starts off and
    // is enabled below once depth is known to be wanted.
    context.keywords.Disable(SoftParticlesKeyword());
    const QualitySettings* quality = GetQualitySettingsPtr();
    const bool softParticles = !m_Orthographic && quality != nullptr && quality->GetCurrent().softParticles;

    // Bit 1 asks for the depth texture and bit 2 for the depth-normals texture. The changes are
    // made to a local copy, so the mode requested on the camera stays as it was.
    uint32_t mode = m_DepthTextureMode;
    const int path = CalculateRenderingPath();
    const bool deferred = path == 2 || path == 3;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (softParticles && deferred)
        context.keywords.Enable(SoftParticlesKeyword());
    if (deferred)
    {
        // On the deferred paths a separate depth pass is needed only where the device cannot use a
        // depth-stencil texture, and the depth-normals pass is dropped. A mode of 3 thus becomes 0
        // with that support and 1 without it.
        if (!caps.supportsDepthStencilTexture)
            mode |= 1;
        else
            mode &= ~1u;
        mode &= ~2u;
    }
    else if (ScreenSpaceShadowsNeedDepth(*this, results))
        mode |= 1;
    if (mode == 0 || !caps.supportsRenderTextureFormat[kRTFormatDepth] || !IsValidToRender() || !caps.hasRenderToTexture)
        return;
    if ((mode & 1) != 0 && softParticles)
        context.keywords.Enable(SoftParticlesKeyword());

    if ((mode & 1) != 0)
        RenderDepthTexture(results, context);
    if ((mode & 2) != 0)
        RenderDepthNormalsTexture(results, context);
    const bool rendered =
        ((mode & 1) != 0 && m_DepthTexture != nullptr) || ((mode & 2) != 0 && m_DepthNormalsTexture != nullptr);
    const GfxDeviceRenderer renderer = GetGfxDevice().GetRenderer();
    // The depth passes leave their own textures active; on the OpenGL renderers the camera's
    // current target is bound again here.
    if (rendered && (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
                     renderer == kGfxRendererOpenGLCore))
        RenderTexture::SetActive(m_CurrentTargetTexture, 0, (CubemapFace)-1, 0);
}

void Camera::RenderDepthTexture(CullResults& results, ShaderPassContext& context)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    // A texture left from an earlier render goes back to the pool first; otherwise the pointer
    // would be overwritten and the buffer not returned.
    if (m_DepthTexture != nullptr)
        pool.ReleaseTempBuffer(m_DepthTexture);
    m_DepthTexture = pool.GetTempBuffer(-1, -1, kDepthFormat24, kRTFormatDepth, 0, kRTReadWriteLinear, 1);
    if (m_DepthTexture == nullptr)
        return;
    m_DepthTexture->SetName("Camera DepthTexture");
    m_DepthTexture->SetFilterMode(0);
    RenderTexture::SetActive(m_DepthTexture, 0, (CubemapFace)-1, 0);
    GfxDevice& device = GetGfxDevice();
    // Cleared to the far value 1, so pixels that no node covers read as farthest away.
    device.Clear(kGfxClearAll, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
    // With flags 0 the setup neither prepares the filters nor binds a target, so the depth texture
    // stays bound for the pass.
    SetupRender(context, ExtractCameraRenderingParams(), 0);
    m_RenderEvents->ExecuteCommandBuffers(kEventBeforeDepthTexture, context, nullptr, GetInstanceID());
    RenderSceneDepthPass(results, context);
    device.SetBackfaceMode(false);
    // Published before the after-depth command buffers run, so that they can already sample the
    // texture.
    m_DepthTexture->SetGlobalProperty(kSLPropCameraDepthTexture.index, context);
    m_DepthTexture->SetGlobalProperty(kSLPropLastCameraDepthTexture.index, context);
    m_RenderEvents->ExecuteCommandBuffers(kEventAfterDepthTexture, context, nullptr, GetInstanceID());
}

void Camera::RenderDepthNormalsTexture(CullResults& results, ShaderPassContext& context)
{
    Shader* shader = GetCameraDepthNormalsTextureShader();
    if (shader == nullptr)
        return;
    RenderBufferManager& pool = GetRenderBufferManager();
    if (m_DepthNormalsTexture != nullptr)
        pool.ReleaseTempBuffer(m_DepthNormalsTexture);
    m_DepthNormalsTexture =
        pool.GetTempBuffer(-1, -1, kDepthFormat16, kRTFormatColor32, 0, kRTReadWriteLinear, 1);
    if (m_DepthNormalsTexture == nullptr)
        return;
    m_DepthNormalsTexture->SetName("Camera DepthNormalsTexture");
    m_DepthNormalsTexture->SetFilterMode(0);
    RenderTexture::SetActive(m_DepthNormalsTexture, 0, (CubemapFace)-1, 0);
    GraphicsHelper::Clear(kGfxClearAll, ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), 1.0f, 0, context);
    SetupRender(context, ExtractCameraRenderingParams(), 0);
    m_RenderEvents->ExecuteCommandBuffers(kEventBeforeDepthNormalsTexture, context, nullptr, GetInstanceID());
    // Runs between the two events, so command buffers at the first one find the cleared texture
    // and those at the second one the finished result.
    RenderSceneShaderReplacement(results, shader, "RenderType", context);
    GetGfxDevice().SetBackfaceMode(false);
    m_DepthNormalsTexture->SetGlobalProperty(kSLPropCameraDepthNormalsTexture.index, context);
    m_DepthNormalsTexture->SetGlobalProperty(kSLPropLastCameraDepthNormalsTexture.index, context);
    m_RenderEvents->ExecuteCommandBuffers(kEventAfterDepthNormalsTexture, context, nullptr, GetInstanceID());
}

void Camera::CleanupDepthTextures()
{
    RenderBufferManager& pool = GetRenderBufferManager();
    if (m_DepthTexture != nullptr)
        pool.ReleaseTempBuffer(m_DepthTexture);
    // Cleared along with the release: RenderDepthTexture releases a texture that is not null, so a
    // leftover pointer would be handed to the pool twice.
    m_DepthTexture = nullptr;
    if (m_DepthNormalsTexture != nullptr)
        pool.ReleaseTempBuffer(m_DepthNormalsTexture);
    m_DepthNormalsTexture = nullptr;
}

RenderTexture* Camera::GetBuiltinRenderTexture(int type)
{
    if (type == kBuiltinRenderTextureCurrentActive)
        return m_CurrentTargetTexture;
    return GetRenderLoopTempBuffer(m_RenderLoop, (BuiltinRenderTextureType)type);
}

// ---------------------------------------------------------------------------
// Render state

namespace
{
void ReadTextureProperty(const ShaderPassContext& context, int name, ShaderPropertySheet::TextureProperty& out)
{
    const int offset = context.properties.FindPropertyOffset(name, ShaderPropertySheet::kTexture);
    // A property that is not set leaves the output as the caller initialised it.
    if (offset >= 0)
        out = *context.properties.GetTextureAt(offset);
}
}

// The camera and the active texture are stored by instance ID rather than by pointer, so
// RestoreRenderState looks them up again and can cope with one destroyed in the meantime.
void StoreRenderState(CameraRenderOldState& state, ShaderPassContext& context)
{
    GfxDevice& device = GetGfxDevice();
    state.viewport = device.GetViewport();
    RenderTexture* active = RenderTexture::GetActive(0);
    state.activeRenderTexture = active != nullptr ? active->GetInstanceID() : 0;
    state.sRGBWrite = device.GetSRGBWrite();
    Camera* current = GetRenderManager().GetCurrentCameraPtr();
    state.camera = current != nullptr ? current->GetInstanceID() : 0;
    state.viewMatrix = device.GetViewMatrix();
    state.worldMatrix = device.GetWorldMatrix();
    state.projectionMatrix = device.GetProjectionMatrix();
    ReadTextureProperty(context, kSLPropCameraDepthTexture.index, state.depthTexture);
    ReadTextureProperty(context, kSLPropCameraDepthNormalsTexture.index, state.depthNormalsTexture);
}

void RestoreRenderState(CameraRenderOldState& state, ShaderPassContext& context)
{
    GfxDevice& device = GetGfxDevice();
    RenderManager& manager = GetRenderManager();
    Camera* camera = dynamic_cast<Camera*>(Object::IDToPointer(state.camera));
    if (camera != nullptr)
    {
        manager.SetCurrentCamera(camera);
        // Done before the stored values are written back, because SetupRender puts this camera's
        // own matrices and shader values on the device and would overwrite them. Flags 0 leaves
        // the binding of the target to the step below.
        camera->SetupRender(context, camera->ExtractCameraRenderingParams(), 0);
    }
    else
    {
        manager.SetCurrentCamera(nullptr);
    }
    RenderTexture* texture =
        state.activeRenderTexture != 0 ? dynamic_cast<RenderTexture*>(Object::IDToPointer(state.activeRenderTexture))
                                       : nullptr;
    RenderTexture::SetActive(texture, 0, (CubemapFace)-1, 0);
    device.SetSRGBWrite(state.sRGBWrite);
    // Set after the texture is bound, so that the stored viewport is the one that lasts even if
    // binding changes it.
    device.SetViewport(state.viewport);
    device.SetProjectionMatrix(state.projectionMatrix);
    device.SetViewMatrix(state.viewMatrix);
    device.SetWorldMatrix(state.worldMatrix);
    // Follows the matrices because the clipping plane values have to match the restored view and
    // projection.
    SetClippingPlaneShaderProps(device);
    // The render in between may have published its own depth textures under these names; the outer
    // camera's entries are put back.
    context.properties.SetTextureProperty(kSLPropCameraDepthTexture.index, state.depthTexture);
    context.properties.SetTextureProperty(kSLPropCameraDepthNormalsTexture.index, state.depthNormalsTexture);
}

namespace
{
// The areas below rendering that render outside the camera loop save and
// restore the render state through these; installed before main.
const bool s_RenderStateHooksInstalled = (SetRenderStateHooks({&StoreRenderState, &RestoreRenderState}), true);
// The flare and halo passes read cameras through these; installed before main.
const bool s_LightingCameraHooksInstalled = InstallLightingCameraHooks();
// The reflection probes capture through the hidden camera with these; installed
// before main.
const bool s_ReflectionProbeCaptureHooksInstalled =
    (gReflectionProbeCaptureHooks = {&ReflectionProbeCapture::CreateCamera, &ReflectionProbeCapture::RenderCube,
                                     &ReflectionProbeCapture::RenderQuad},
     true);
}
