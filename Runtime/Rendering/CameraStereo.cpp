// The stereo render of a camera: culled once for both eyes or once per eye,
// rendered once per eye into the target the VR device selects, with the
// camera's own matrices, viewport and target put back afterwards.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/RenderRecords/CameraParameters.h"
#include "Runtime/Rendering/ShadowMapCache.h"

// Renders a camera for a VR device. The eye mask and the mirror mode become a half-open range of
// eyes, which bounds the per-eye culling loop and the render loop in RenderStereo. RenderStereo
// overwrites the camera's matrices while it culls, so it saves them first and puts them back after
// the last eye.
int Camera::GetStereoEyeBegin() const
{
    if (m_StereoMirrorMode)
        return 0;
    return (m_TargetEye & 1) != 0 ? 0 : 1;
}

// The end is exclusive. Outside mirror mode, m_TargetEye 3 gives eyes 0 to 2, 1 gives 0 to 1, 2
// gives 1 to 2, and 0 gives 1 to 1, so the eye loops do not run.
int Camera::GetStereoEyeEnd() const
{
    if (m_StereoMirrorMode)
        return 1;
    return (m_TargetEye & 2) != 0 ? 2 : 1;
}

void Camera::RenderStereo(int renderFlags)
{
    m_SharedStereoCulling = true;
    MatrixState saved;
    SaveMatrixState(saved);
    const Rectf savedViewport = m_NormalizedViewPortRect;
    IVRDevice* vr = GetIVRDevice();
    if (vr == nullptr)
    {
        m_SharedStereoCulling = false;
        return;
    }
    vr->SetActiveCameraPreRender(this);
    const int eyeBegin = GetStereoEyeBegin();
    const int eyeEnd = GetStereoEyeEnd();

    CullResults cullResults[2];
    const CameraCullingParameters cullingParameters(*this, m_OcclusionCulling ? 6u : 4u);
    const bool sharedCulling = IsSingleCullStereoCamera();
    if (sharedCulling)
    {
        Matrix4x4f view, projection;
        float separation = 0.0f;
        vr->GetCullingParameters(view, projection, separation);
        SetWorldToCameraMatrix(view);
        SetProjectionMatrix(projection);
        CustomCull(cullingParameters, cullResults[0]);
    }
    else
    {
        m_SharedStereoCulling = false;
        for (int eye = eyeBegin; eye < eyeEnd; ++eye)
        {
            SetWorldToCameraMatrix(GetStereoViewMatrix(static_cast<StereoscopicEye>(eye)));
            SetProjectionMatrix(GetStereoProjectionMatrix(static_cast<StereoscopicEye>(eye)));
            CustomCull(cullingParameters, cullResults[eye]);
        }
    }

    for (int eye = eyeBegin; eye < eyeEnd; ++eye)
    {
        vr->SetStereoRenderTarget(eye);
        const CameraRenderingParams params = ExtractStereoCameraRenderingParams(static_cast<StereoscopicEye>(eye));
        // With eyes 0 and 1, eye 0 gets the extra flag and eye 1 does not, so the intermediate
        // renderers last until the final eye has used them.
        const int flags = eye + 1 < eyeEnd ? (renderFlags | kRenderFlagKeepIntermediateRenderers) : renderFlags;
        Render(cullResults[sharedCulling ? 0 : eye], *g_SharedPassContext, &params, flags);
        vr->EndEye(eye);
        m_NormalizedViewPortRect = savedViewport;
        if (m_ImplicitAspect)
            RecomputeImplicitAspect();
    }

    vr->SetStereoRenderTarget(0);
    if (IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        const RenderSurfaceHandle color = device.GetBackBufferColorSurface();
        SetTargetTextureBuffers(nullptr, 1, &color, device.GetBackBufferDepthSurface(), nullptr);
    }
    vr->PostRender();
    m_CurrentTargetTexture = GetTargetTexture();
    if (IsGfxDevice())
        ApplyRenderTexture();
    ClearShadowMapCache(m_ShadowMapCache);

    m_NormalizedViewPortRect = savedViewport;
    if (m_ImplicitAspect)
        RecomputeImplicitAspect();
    // Comes after the last aspect recomputation, so the saved matrices have the final word.
    RestoreMatrixState(saved);
    m_SharedStereoCulling = false;
    // The results are local to this call, so their fences are synced before the array goes out of
    // scope.
    for (CullResults& results : cullResults)
        SyncFenceCullResults(results);
}
