// Conversions between world, camera, viewport and screen coordinates, the
// camera's aspect and its derived projections.

#include "Runtime/Rendering/Camera.h"

#include <cmath>
#include <cstring>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/Rendering/RenderManager.h"

namespace
{
Vector3f CameraPosition(const Camera& camera)
{
    const Orvel::GameObject* gameObject = camera.GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}
}

Vector3f Camera::WorldToScreenPoint(const Vector3f& point, bool* canProject) const
{
    const RectT<int> viewport = RectfToRectInt(GetCameraRect(true));
    Vector3f out;
    const bool projected = CameraProject(point, GetCameraToWorldMatrix(), GetWorldToClipMatrix(), viewport, out,
                                         m_TargetTexture.instanceID != 0);
    if (canProject != nullptr)
        *canProject = projected;
    return out;
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& point) const
{
    const RectT<int> viewport = RectfToRectInt(GetCameraRect(true));
    Matrix4x4f clipToWorld;
    GetClipToWorldMatrix(clipToWorld);
    Vector3f out;
    if (!CameraUnProject(point, GetCameraToWorldMatrix(), clipToWorld, viewport, out, m_TargetTexture.instanceID != 0))
        return Vector3f(0.0f, 0.0f, 0.0f);
    return out;
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& point) const
{
    return ScreenToViewportPoint(WorldToScreenPoint(point));
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& point) const
{
    const Rectf rect = GetCameraRect(true);
    return Vector3f((point.x - rect.x) / rect.width, (point.y - rect.y) / rect.height, point.z);
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& point) const
{
    const Rectf rect = GetCameraRect(true);
    return Vector3f(rect.x + point.x * rect.width, rect.y + point.y * rect.height, point.z);
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& point) const
{
    return ScreenToWorldPoint(ViewportToScreenPoint(point));
}

Vector3f Camera::ViewportToCameraPoint(const Vector3f& point) const
{
    Matrix4x4f inverse;
    InvertMatrix4x4_Full(GetProjectionMatrix().GetPtr(), inverse.GetPtr());
    // The depth is measured against the far plane distance; a zero far plane gives depth 0.
    const float z01 = m_FarClip != 0.0f ? (point.z - m_NearClip) / m_FarClip : 0.0f;
    const float n[4] = { 2.0f * point.x - 1.0f, 2.0f * point.y - 1.0f, 2.0f * z01 - 1.0f, 1.0f };
    const float w = inverse[3] * n[0] + inverse[7] * n[1] + inverse[11] * n[2] + inverse[15] * n[3];
    Vector3f result(0.0f, 0.0f, point.z);
    if (std::abs(w) > 0.0000001f)
    {
        result.x = (inverse[0] * n[0] + inverse[4] * n[1] + inverse[8] * n[2] + inverse[12] * n[3]) / w;
        result.y = (inverse[1] * n[0] + inverse[5] * n[1] + inverse[9] * n[2] + inverse[13] * n[3]) / w;
    }
    return result;
}

Ray Camera::ScreenPointToRay(const Vector2f& point) const
{
    const RectT<int> viewport = RectfToRectInt(GetCameraRect(true));
    const Matrix4x4f& worldToCamera = GetWorldToCameraMatrix();
    const Matrix4x4f& worldToClip = GetWorldToClipMatrix();
    RayInverses& inverses = m_RayInverses;
    if (!inverses.valid || std::memcmp(&inverses.worldToCamera, &worldToCamera, sizeof(Matrix4x4f)) != 0 ||
        std::memcmp(&inverses.worldToClip, &worldToClip, sizeof(Matrix4x4f)) != 0)
    {
        // What GetCameraToWorldMatrix and GetClipToWorldMatrix give.
        inverses.worldToCamera = worldToCamera;
        inverses.worldToClip = worldToClip;
        InvertMatrix4x4_Full(worldToCamera.GetPtr(), inverses.cameraToWorld.GetPtr());
        InvertMatrix4x4_Full(worldToClip.GetPtr(), inverses.clipToWorld.GetPtr());
        inverses.valid = true;
    }
    const Matrix4x4f& cameraToWorld = inverses.cameraToWorld;
    const Matrix4x4f& clipToWorld = inverses.clipToWorld;
    const bool offscreen = m_TargetTexture.instanceID != 0;
    // Made only when it is the answer: the camera's position walks its transform chain.
    auto fallback = [this] { return Ray(CameraPosition(*this), Vector3f(0.0f, 0.0f, 1.0f)); };

    Vector3f nearPoint;
    if (!CameraUnProject(Vector3f(point.x, point.y, m_NearClip), cameraToWorld, clipToWorld, viewport, nearPoint,
                         offscreen))
        return fallback();
    if (m_Orthographic)
        return Ray(nearPoint, Normalize(-cameraToWorld.GetColumn3(2)));
    Vector3f farPoint;
    if (!CameraUnProject(Vector3f(point.x, point.y, m_NearClip + 1000.0f), cameraToWorld, clipToWorld, viewport,
                         farPoint, offscreen))
        return fallback();
    return Ray(nearPoint, Normalize(farPoint - nearPoint));
}

Ray Camera::ViewportPointToRay(const Vector2f& point) const
{
    const Rectf rect = GetCameraRect(true);
    return ScreenPointToRay(Vector2f(rect.x + point.x * rect.width, rect.y + point.y * rect.height));
}

float Camera::CalculateNearPlaneWorldSpaceLength() const
{
    const Rectf rect = GetCameraRect(true);
    const Vector3f a = ScreenToWorldPoint(Vector3f(rect.x, rect.y, m_NearClip));
    const Vector3f b = ScreenToWorldPoint(Vector3f(rect.x + rect.width, rect.y, m_NearClip));
    return Magnitude(a - b);
}

float Camera::CalculateFarPlaneWorldSpaceLength() const
{
    const Rectf rect = GetCameraRect(true);
    const Vector3f a = ScreenToWorldPoint(Vector3f(rect.x, rect.y, m_FarClip));
    const Vector3f b = ScreenToWorldPoint(Vector3f(rect.x + rect.width, rect.y, m_FarClip));
    return Magnitude(a - b);
}

void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    m_ImplicitAspect = false;
    m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::ResetAspect()
{
    m_ImplicitAspect = true;
    RecomputeImplicitAspect();
}

float Camera::GetAspect() const
{
    if (IsVRAspectOverridden())
        return GetIVRDevice()->GetAspect();
    return m_Aspect;
}

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    const Orvel::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActive() && GetEnabled())
    {
        RemoveFromManager();
        AddToManager();
    }
}

void Camera::GetImplicitProjectionMatrix(float nearClip, Matrix4x4f& result) const
{
    GetImplicitProjectionMatrix(nearClip, m_FarClip, result);
}

void Camera::GetImplicitProjectionMatrix(float nearClip, float farClip, Matrix4x4f& result) const
{
    if (m_Orthographic)
    {
        result.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize,
                        m_OrthographicSize, nearClip, farClip);
        return;
    }
    ApplyVRFieldOfView();
    result.SetPerspective(m_FieldOfView, GetAspect(), nearClip, farClip);
}

void Camera::GetSkyboxProjectionMatrix(float nearClip, Matrix4x4f& result) const
{
    if (m_ImplicitSkyboxProjectionMatrix)
    {
        if (m_DirtySkyboxProjectionMatrix)
        {
            GetImplicitProjectionMatrix(m_NearClip, m_FarClip, m_SkyboxProjectionMatrix);
            m_DirtySkyboxProjectionMatrix = false;
        }
        GetImplicitProjectionMatrix(nearClip, m_FarClip, result);
        return;
    }
    const Matrix4x4f& m = m_SkyboxProjectionMatrix;
    const float scale = nearClip / m_NearClip;
    const float width = 2.0f * m_NearClip / m.Get(0, 0);
    const float height = 2.0f * m_NearClip / m.Get(1, 1);
    const float cx = (m.Get(0, 2) + 1.0f) / 2.0f;
    const float cy = (m.Get(1, 2) + 1.0f) / 2.0f;
    const float left = (float)(((double)cx - 1.0) * width * scale);
    const float right = cx * width * scale;
    const float top = cy * height * scale;
    const float bottom = (float)(((double)cy - 1.0) * height * scale);
    result.SetPerspective(left, right, top, bottom, nearClip, m_FarClip);
}

void Camera::SetNear(float nearClip)
{
    m_NearClip = nearClip;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = m_DirtySkyboxProjectionMatrix = true;
}

void Camera::SetFar(float farClip)
{
    m_FarClip = farClip;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = m_DirtySkyboxProjectionMatrix = true;
}

void Camera::SetFov(float fov)
{
    m_FieldOfView = fov;
    m_ImplicitFieldOfView = false;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = m_DirtySkyboxProjectionMatrix = true;
}

void Camera::SetOrthographic(bool orthographic)
{
    m_Orthographic = orthographic;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = m_DirtySkyboxProjectionMatrix = true;
}

void Camera::SetOrthographicSize(float size)
{
    m_OrthographicSize = size;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = m_DirtySkyboxProjectionMatrix = true;
}
