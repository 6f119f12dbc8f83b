// The camera's geometry: its pixel rectangle, its matrices (derived lazily or
// set from outside), its stereo matrices, and what a render puts on the
// device (SetupRender and the built-in shader values).

#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Rendering/Camera.h"

#include <cmath>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DisplayManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/RenderRecords/BuiltinSlots.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Lumora/ShaderProperties.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/TreeShading/BillboardBatchManager.h"

int GetCameraHDRKeyword();
int GetCameraGammaColorSpaceKeyword();

namespace
{
const Transform* TransformOf(const Camera& camera)
{
    const Orvel::GameObject* gameObject = camera.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
}

// Multiplies by scale (1, 1, -1) from the left, which negates the z the matrix produces: a point
// that came out at z = 5 comes out at z = -5. Applied twice it gives the first matrix back, and
// SetCameraShaderProps relies on that.
Matrix4x4f FlipZ(const Matrix4x4f& matrix)
{
    Matrix4x4f scale;
    scale.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    Matrix4x4f result;
    MultiplyMatrices4x4(&scale, &matrix, &result);
    return result;
}

// Elements are stored column by column, so 2 and 6 are the x and y terms of the row that produces
// clip z. An oblique near plane makes clip depth vary with x or y, and so leaves one of them
// non-zero.
bool HasNoObliqueNearPlane(const Matrix4x4f& matrix)
{
    return matrix[2] == 0.0f && matrix[6] == 0.0f;
}

// Beyond the oblique terms this rejects mixing of x and y (1 and 4) and a frustum shifted off
// centre (8 and 9). GetProjectionNear and GetProjectionFar read the planes from a matrix only when
// this holds.
bool HasNoOffAxisTerms(const Matrix4x4f& m)
{
    return m[1] == 0.0f && m[2] == 0.0f && m[4] == 0.0f && m[6] == 0.0f && m[8] == 0.0f && m[9] == 0.0f;
}

// A name without a built-in slot gives a negative slot and the value is dropped without an error.
void SetVectorValue(BuiltinShaderParamValues& values, const char* name, const Vector4f& value)
{
    const int slot = GetBuiltinVectorSlot(name);
    if (slot >= 0)
        values.SetVectorParam(slot, value);
}

void SetMatrixValue(BuiltinShaderParamValues& values, const char* name, const Matrix4x4f& value)
{
    const int slot = GetBuiltinMatrixSlot(name);
    if (slot >= 0)
        values.SetMatrixParam(slot, value);
}
}

// The first source that applies wins: the target texture, then a colour buffer that is not the
// back buffer, then a display other than 0, then the main screen. Without a screen manager the
// size is 0 by 0.
void Camera::GetTargetSize(float& width, float& height) const
{
    if (RenderTexture* texture = GetTargetTexture())
    {
        width = (float)texture->GetWidth();
        height = (float)texture->GetHeight();
        return;
    }
    const RenderSurfaceHandle first = m_TargetColorBuffer[0];
    if (first.IsValid() && !first.object->backBuffer)
    {
        width = (float)first.object->width;
        height = (float)first.object->height;
        return;
    }
    if (m_TargetDisplay != 0)
    {
        // A display that cannot be looked up falls through to the size of the main screen.
        if (const OrvelDisplayDevice* display = OrvelDisplayManager_GetDisplayDeviceAt(m_TargetDisplay))
        {
            width = (float)display->width;
            height = (float)display->height;
            return;
        }
    }
    const ScreenManager* screen = GetScreenManagerPtr();
    width = screen != nullptr ? (float)screen->GetWidth() : 0.0f;
    height = screen != nullptr ? (float)screen->GetHeight() : 0.0f;
}

// Clamps the edges, not the size, so a viewport that sticks out is cut off rather than moved. On
// an 800 pixel wide target, x = 0.5 with width 1 gives left 400 and right 1200, which is cut to
// 800 and leaves 400 pixels. The argument is ignored.
Rectf Camera::GetCameraRect(bool) const
{
    float width, height;
    GetTargetSize(width, height);
    const Rectf& viewport = m_NormalizedViewPortRect;
    float left = viewport.x * width;
    float bottom = viewport.y * height;
    float right = left + viewport.width * width;
    float top = bottom + viewport.height * height;
    left = std::max(left, 0.0f);
    bottom = std::max(bottom, 0.0f);
    right = std::min(right, width);
    top = std::min(top, height);
    // A viewport wholly outside, such as x = 1.5, ends with right below left; the max turns that
    // into an empty rectangle instead of a negative size.
    return Rectf(left, bottom, std::max(0.0f, right - left), std::max(0.0f, top - bottom));
}

RectT<int> Camera::GetScreenViewportRectInt() const
{
    return RectfToRectInt(GetCameraRect(true));
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    // An implicit aspect has to follow the new rectangle, while one set explicitly is left alone.
    if (m_ImplicitAspect)
        RecomputeImplicitAspect();
}

void Camera::SetScreenViewportRect(const Rectf& rect)
{
    float width, height;
    GetTargetSize(width, height);
    // Pixels become fractions of the target, so 200 pixels of 800 are stored as 0.25. A target
    // without a size cannot be divided by, and the viewport becomes empty.
    if (width > 0.0f && height > 0.0f)
        m_NormalizedViewPortRect = Rectf(rect.x / width, rect.y / height, rect.width / width, rect.height / height);
    else
        m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    if (m_ImplicitAspect)
        RecomputeImplicitAspect();
}

Rectf Camera::GetRenderRectangle() const
{
    // While the image filters redirect drawing into a texture of their own, that whole texture is
    // the area to draw. The normalised viewport applies when the camera draws straight to its own
    // target.
    if (m_CurrentTargetTexture != nullptr && m_CurrentTargetTexture != GetTargetTexture())
        return Rectf(0.0f, 0.0f, (float)m_CurrentTargetTexture->GetWidth(), (float)m_CurrentTargetTexture->GetHeight());
    return GetCameraRect();
}

Rectf GetCameraOrWindowRect(const Camera* camera)
{
    if (camera != nullptr)
        return camera->GetCameraRect();
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? Rectf(0.0f, 0.0f, (float)screen->GetWidth(), (float)screen->GetHeight()) : Rectf();
}

// The matrix is rebuilt on demand, when it is both implicit and dirty. One set from outside clears
// the implicit flag, so the dirty flag has no effect on it until ResetWorldToCameraMatrix. The
// reference points at the cached member, whose content changes with later calls.
const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    if (m_ImplicitWorldToCameraMatrix && m_DirtyWorldToCameraMatrix)
    {
        const Transform* transform = TransformOf(*this);
        // The transform looks along +z and view space along -z, hence the flip: a point 5 units in
        // front of the transform lands at view z = -5. The transform's scale is kept out of the
        // view.
        m_WorldToCameraMatrix = FlipZ(transform != nullptr ? transform->GetWorldToLocalMatrixNoScale() : Matrix4x4f());
        m_DirtyWorldToCameraMatrix = false;
    }
    return m_WorldToCameraMatrix;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f result;
    InvertMatrix4x4_Full(GetWorldToCameraMatrix().GetPtr(), result.GetPtr());
    return result;
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCameraMatrix = matrix;
    m_ImplicitWorldToCameraMatrix = false;
    // The clip matrix is a cached product of view and projection, so it would stay stale without
    // this.
    m_DirtyWorldToClipMatrix = true;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCameraMatrix = true;
    // Without this flag the getter would go on returning the matrix that was set from outside.
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

// The device's aspect replaces the camera's own only while the aspect is implicit and the world is
// playing, and for cameras of type 1.
bool Camera::IsVRAspectOverridden() const
{
    const IVRDevice* vr = GetIVRDevice();
    return m_ImplicitAspect && vr != nullptr && vr->GetEnabled() && vr->GetOverrideAspect() && IsWorldPlaying() &&
           m_CameraType == 1;
}

// Overwrites the stored field of view rather than returning one, so GetFov and the projection
// agree on the device's value. It is const because the lazy getters call it, and the value it
// replaces is not kept here.
void Camera::ApplyVRFieldOfView() const
{
    const IVRDevice* vr = GetIVRDevice();
    if (m_ImplicitFieldOfView && vr != nullptr && vr->GetEnabled() && vr->GetOverrideFieldOfView() &&
        GetStereoEnabled() && IsWorldPlaying() && m_CameraType == 1)
        m_FieldOfView = vr->GetFieldOfView();
}

// While the dirty flag is clear the cached matrix is returned as it is. Code that changes the clip
// planes, aspect, size or field of view has to raise the flag for the change to show.
const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    if (m_ImplicitProjectionMatrix && m_DirtyProjectionMatrix)
    {
        if (m_Orthographic)
        {
            // The orthographic size is half the height: size 5 with aspect 2 spans -10 to 10
            // across and -5 to 5 up.
            m_ProjectionMatrix.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect,
                                        -m_OrthographicSize, m_OrthographicSize, m_NearClip, m_FarClip);
        }
        else
        {
            ApplyVRFieldOfView();
            // Unlike the field of view, the device's aspect is used for this matrix without being
            // written to m_Aspect.
            const float aspect = IsVRAspectOverridden() ? GetIVRDevice()->GetAspect() : m_Aspect;
            m_ProjectionMatrix.SetPerspective(m_FieldOfView, aspect, m_NearClip, m_FarClip);
        }
        m_DirtyProjectionMatrix = false;
    }
    return m_ProjectionMatrix;
}

void Camera::SetSkyboxFromProjection(const Matrix4x4f& matrix)
{
    // An oblique matrix is not handed on, so the skybox keeps what it had before, be it implicit
    // or the last matrix accepted here.
    if (!HasNoObliqueNearPlane(matrix))
        return;
    m_SkyboxProjectionMatrix = matrix;
    m_ImplicitSkyboxProjectionMatrix = false;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_ImplicitProjectionMatrix = false;
    m_DirtyWorldToClipMatrix = true;
    SetSkyboxFromProjection(matrix);
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjectionMatrix = true;
    // SetProjectionMatrix may have replaced the skybox projection as well; without this the skybox
    // would keep that override after the reset.
    m_ImplicitSkyboxProjectionMatrix = true;
    m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
    m_DirtySkyboxProjectionMatrix = true;
}

// Projection times view, so a point passes through the view first. Both getters refresh their own
// matrix, but only this method's flag decides whether they are asked: whatever dirties the view or
// the projection must set m_DirtyWorldToClipMatrix too.
const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    if (m_DirtyWorldToClipMatrix)
    {
        MultiplyMatrices4x4(&GetProjectionMatrix(), &GetWorldToCameraMatrix(), &m_WorldToClipMatrix);
        m_DirtyWorldToClipMatrix = false;
    }
    return m_WorldToClipMatrix;
}

// Hands on the success flag of the inversion, so a caller can tell a matrix that has no inverse
// before using the result.
bool Camera::GetClipToWorldMatrix(Matrix4x4f& result) const
{
    return InvertMatrix4x4_Full(GetWorldToClipMatrix().GetPtr(), result.GetPtr());
}

// For a matrix set from outside, the near plane is the sum of the clip z and w rows, and its
// distance is the offset divided by the length of the normal. With near 1 and far 3, elements 10,
// 11 and 14 are -2, -1 and -3: the normal is (0, 0, -3), its length 3, and -(-3) / 3 gives 1.
float Camera::GetProjectionNear() const
{
    // An implicit matrix was built from the stored distance, and an off-axis one may have a tilted
    // plane without a single depth, so both answer with the stored value.
    if (m_ImplicitProjectionMatrix || !HasNoOffAxisTerms(m_ProjectionMatrix))
        return m_NearClip;
    const Matrix4x4f& m = m_ProjectionMatrix;
    const Vector3f normal(m[2] + m[3], m[6] + m[7], m[10] + m[11]);
    const float length = Magnitude(normal);
    if (length == 0.0f)
        return m_NearClip;
    return -(m[14] + m[15]) / length;
}

// The far plane is the w row minus the z row. With the same matrix as for near 1 and far 3, the
// normal is (0, 0, 1) and (0 - -3) / 1 gives 3.
float Camera::GetProjectionFar() const
{
    if (m_ImplicitProjectionMatrix || !HasNoOffAxisTerms(m_ProjectionMatrix))
        return m_FarClip;
    const Matrix4x4f& m = m_ProjectionMatrix;
    const Vector3f normal(m[3] - m[2], m[7] - m[6], m[11] - m[10]);
    const float length = Magnitude(normal);
    if (length == 0.0f)
        return m_FarClip;
    return (m[15] - m[14]) / length;
}

float Camera::GetFov() const
{
    ApplyVRFieldOfView();
    return m_FieldOfView;
}

// Either an active VR device with a target eye or a stereoscopic screen is enough. A camera that
// draws into a texture is not stereo unless it shares its stereo culling.
bool Camera::GetStereoEnabled() const
{
    const IVRDevice* vr = GetIVRDevice();
    const bool stereo = vr != nullptr && vr->GetActive() && m_TargetEye != 0;
    if (GetTargetTexture() != nullptr && !m_SharedStereoCulling)
        return false;
    const ScreenManager* screen = GetScreenManagerPtr();
    return stereo || (screen != nullptr && screen->IsStereoscopic());
}

float Camera::GetStereoSeparation() const
{
    const IVRDevice* vr = GetIVRDevice();
    // Once the stereo view matrices are set from outside, the device's separation no longer
    // applies and the camera's own is used.
    if (m_ImplicitStereoViewMatrices && vr != nullptr && vr->GetOverrideStereoSeparation())
        return vr->GetStereoSeparation();
    return m_StereoSeparation;
}

// While implicit, each call asks the enabled device again and stores the answer. Without such a
// device the last stored matrix is returned.
Matrix4x4f Camera::GetStereoViewMatrix(StereoscopicEye eye) const
{
    const IVRDevice* vr = GetIVRDevice();
    if (m_ImplicitStereoViewMatrices && vr != nullptr && vr->GetEnabled())
        m_StereoViewMatrices[eye] = vr->GetViewMatrix(eye);
    return m_StereoViewMatrices[eye];
}

// Works like the view matrices but has its own implicit flag, so one kind can be set from outside
// while the other still follows the device.
Matrix4x4f Camera::GetStereoProjectionMatrix(StereoscopicEye eye) const
{
    const IVRDevice* vr = GetIVRDevice();
    if (m_ImplicitStereoProjectionMatrices && vr != nullptr && vr->GetEnabled())
        m_StereoProjectionMatrices[eye] = vr->GetProjectionMatrix(eye);
    return m_StereoProjectionMatrices[eye];
}

// The position comes from the transform and not from the view matrix, so it stays at the game
// object even when the view was set from outside.
CameraRenderingParams Camera::ExtractCameraRenderingParams() const
{
    CameraRenderingParams params;
    params.worldToCamera = GetWorldToCameraMatrix();
    params.projection = GetProjectionMatrix();
    const Transform* transform = TransformOf(*this);
    params.worldPosition = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    return params;
}

// Changes the camera: the eye's matrices become its explicit view and projection and stay so after
// the return. SaveMatrixState and RestoreMatrixState can bracket such calls.
CameraRenderingParams Camera::ExtractStereoCameraRenderingParams(StereoscopicEye eye)
{
    SetWorldToCameraMatrix(GetStereoViewMatrix(eye));
    SetProjectionMatrix(GetStereoProjectionMatrix(eye));

    CameraRenderingParams params;
    params.worldToCamera = m_WorldToCameraMatrix;
    params.projection = m_ProjectionMatrix;
    Matrix4x4f inverse;
    InvertMatrix4x4_Full(params.worldToCamera.GetPtr(), inverse.GetPtr());
    // The eye is offset from the transform, so its position is read from the inverse of its own
    // view matrix.
    params.worldPosition = inverse.GetPosition();
    return params;
}

void Camera::SetupRender(ShaderPassContext& context, int flags)
{
    SetupRender(context, ExtractCameraRenderingParams(), flags);
}

// Chooses the texture to draw into, binds it if the flags ask for that, then puts the matrices and
// shader values on the device. The matrices come from params, so a caller can render with others
// than the camera's own.
void Camera::SetupRender(ShaderPassContext& context, const CameraRenderingParams& params, int flags)
{
    GfxDevice& device = GetGfxDevice();

    m_UsingHDR = CalculateUsingHDR();
    // Both branches are needed: the context is shared between cameras, and a keyword left by the
    // one before would otherwise stay on.
    if (m_UsingHDR)
        context.keywords.Enable(GetCameraHDRKeyword());
    else
        context.keywords.Disable(GetCameraHDRKeyword());
    if (GetActiveColorSpace() == kLinearColorSpace)
        context.keywords.Disable(GetCameraGammaColorSpaceKeyword());
    else
        context.keywords.Enable(GetCameraGammaColorSpaceKeyword());

    const bool needsIntermediate = CalculateNeedsToRenderIntoRT();
    const int antiAliasing = CalculateAntiAliasingForRT();
    ImageFilters& filters = GetRenderLoopImageFilters(*m_RenderLoop);
    // Render asks for this once, in its main setup. The depth passes call with flags 0 and so
    // leave the filters' textures alone.
    if ((flags & kRenderFlagPrepareImageFilters) != 0)
        filters.Prepare(needsIntermediate, m_UsingHDR, antiAliasing);

    m_CurrentTargetTexture = nullptr;
    // A camera composited on the screen keeps a null current target.
    if (!GetUsesScreenForCompositing(needsIntermediate))
    {
        RenderTexture* target = GetTargetTexture();
        if ((flags & kRenderFlagRenderToFinalTarget) != 0)
        {
            m_CurrentTargetTexture = filters.GetFinalTarget();
        }
        else
        {
            m_CurrentTargetTexture = filters.GetTargetBeforeOpaque();
            // A camera that clears depth only, or nothing, draws over what its target already
            // shows. That image is copied into the intermediate texture first, or it would be
            // missing beneath the new one.
            if (m_CurrentTargetTexture != nullptr && target != nullptr &&
                (m_ClearFlags == kDepthOnly || m_ClearFlags == kDontClear) &&
                (flags & kRenderFlagDontCopyTarget) == 0)
                ImageFilters::Blit(target, m_CurrentTargetTexture);
        }
        // Without a texture from the filters the camera draws straight into its own target, which
        // may be null.
        if (m_CurrentTargetTexture == nullptr)
            m_CurrentTargetTexture = target;
    }

    // Callers that have already bound a texture, such as the depth passes, leave this flag out so
    // that their binding stays.
    if ((flags & kRenderFlagSetRenderTarget) != 0)
    {
        EnsureRenderTextureIsCreated(m_CurrentTargetTexture);
        const bool backBuffer = ApplyRenderTexture();
        // The back buffer is shared with other cameras, so just the camera's rectangle of it is
        // used; an intermediate texture is filled completely.
        RectT<int> viewport = RectfToRectInt(backBuffer ? GetCameraRect() : GetRenderRectangle());
        ApplyViewportOffsetIfNeeded(device, viewport);
        device.SetViewport(viewport);
    }

    device.SetProjectionMatrix(params.projection);
    device.SetViewMatrix(params.worldToCamera);
    SetCameraShaderProps(context, params);

    const QualitySettings* quality = GetQualitySettingsPtr();
    BillboardBatchManager::SetBillboardShaderProps(
        context.keywords, device.GetBuiltinParamValues(),
        quality != nullptr && quality->GetCurrent().billboardsFaceCameraPosition, params.worldToCamera,
        params.worldPosition);
}

void Camera::SetCameraShaderProps(ShaderPassContext& context, const CameraRenderingParams& params)
{
    GfxDevice& device = GetGfxDevice();
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();

    Lumora::UpdateGlobalShaderProperties(-1.0f);

    const Vector3f& position = params.worldPosition;
    SetVectorValue(values, "_WorldSpaceCameraPos", Vector4f(position.x, position.y, position.z, 0.0f));
    // The second flip undoes the one in the view matrix, so in these two shader matrices a point
    // in front of the camera has positive z.
    const Matrix4x4f worldToCamera = FlipZ(params.worldToCamera);
    Matrix4x4f cameraToWorld;
    InvertMatrix4x4_General3D(worldToCamera.GetPtr(), cameraToWorld.GetPtr());
    SetMatrixValue(values, "_WorldToCamera", worldToCamera);
    SetMatrixValue(values, "_CameraToWorld", cameraToWorld);

    Matrix4x4f rotation = worldToCamera;
    // Clearing the translation leaves the rotation alone. The y flip sits on the right and so acts
    // first: a world direction (x, y, z) becomes (x, -y, z) and is then turned into camera space.
    rotation[12] = rotation[13] = rotation[14] = 0.0f;
    Matrix4x4f flipY;
    flipY.SetScale(Vector3f(1.0f, -1.0f, 1.0f));
    Matrix4x4f reflection;
    MultiplyMatrices4x4(&rotation, &flipY, &reflection);
    if (!kSLPropReflection.IsValid())
        kSLPropReflection.Init("_Reflection");
    context.properties.SetMatrix(kSLPropReflection.index, reflection);

    SetClippingPlaneShaderProps(device);

    const float nearPlane = GetProjectionNear();
    const float farPlane = GetProjectionFar();
    // An orthographic camera may have its near plane at 0; an inverse of 1 stands in to avoid a
    // division by zero.
    const double invNear = nearPlane == 0.0f ? 1.0 : 1.0 / (double)nearPlane;
    const double invFar = farPlane == 0.0f ? 1.0 : 1.0 / (double)farPlane;
    const float flip = device.GetInvertProjectionMatrix() ? -1.0f : 1.0f;
    SetVectorValue(values, "_ProjectionParams", Vector4f(flip, nearPlane, farPlane, (float)invFar));

    const Rectf rect = GetCameraRect();
    SetVectorValue(values, "_ScreenParams",
                   Vector4f(rect.width, rect.height, 1.0f + 1.0f / rect.width, 1.0f + 1.0f / rect.height));

    // With near 0.5 and far 100 the ratio is 200 and the vector is (-199, 200, -1.99, 2). Then 1 /
    // (x * depth + y) maps a depth of 0 to 0.005, which is near / far, and a depth of 1 to 1.
    const double farOverNear = (double)farPlane * invNear;
    const double oneMinus = 1.0 - farOverNear;
    SetVectorValue(values, "_ZBufferParams",
                   Vector4f((float)oneMinus, (float)farOverNear, (float)(oneMinus * invFar), (float)(farOverNear * invFar)));

    const Matrix4x4f& projection = params.projection;
    // Judged by the matrix in use and not by m_Orthographic, so a projection set from outside is
    // classified correctly: a last row of (0, 0, 0, 1) keeps w at 1, which means no perspective
    // divide.
    const bool orthographic =
        projection[3] == 0.0f && projection[7] == 0.0f && projection[11] == 0.0f && projection[15] == 1.0f;
    SetVectorValue(values, "orvel_OrthoParams",
                   Vector4f(m_OrthographicSize * GetAspect(), m_OrthographicSize, 0.0f, orthographic ? 1.0f : 0.0f));
    Matrix4x4f inverseProjection;
    InvertMatrix4x4_Full(projection.GetPtr(), inverseProjection.GetPtr());
    SetMatrixValue(values, "orvel_CameraProjection", projection);
    SetMatrixValue(values, "orvel_CameraInvProjection", inverseProjection);
}
