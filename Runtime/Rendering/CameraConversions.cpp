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
// A camera without an object or transform counts as standing at the world origin.
Vector3f CameraPosition(const Camera& camera)
{
    const Orvel::GameObject* gameObject = camera.GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

/// The last screen ray made on this thread with everything it was made from:
/// the mouse events ask for the ray under an unmoved mouse through an unmoved
/// camera nearly every frame, and the same inputs give the same ray. Rays that
/// fell back on the camera's position are not kept (that position is not among
/// the inputs where the camera's matrices are set by hand).
struct LastScreenRay
{
    // Plain words, so that the thread's copy needs no construction.
    float worldToCamera[16];
    float worldToClip[16];
    int viewport[4];
    float point[2];
    float nearClip;
    bool orthographic;
    bool offscreen;
    bool valid;
    float origin[3];
    float direction[3];
};
// Thread-local storage starts out zeroed, so valid is false until the first ray is stored. Each
// thread keeps one ray, shared by all cameras it asks about, so alternating between two cameras
// misses every time.
thread_local LastScreenRay t_LastScreenRay;

// The far clip is not compared by itself, since it can affect the ray only through worldToClip.
// Anything new that ScreenPointToRay reads must be added here and to the store at its end, or
// stale rays come back.
bool SameScreenRayInputs(const LastScreenRay& last, const Vector2f& point, const RectT<int>& viewport,
                         float nearClip, bool orthographic, bool offscreen, const Matrix4x4f& worldToCamera,
                         const Matrix4x4f& worldToClip)
{
    // Bit for bit: a different zero or NaN is a different input.
    return last.valid && last.orthographic == orthographic && last.offscreen == offscreen &&
           last.viewport[0] == viewport.x && last.viewport[1] == viewport.y && last.viewport[2] == viewport.width &&
           last.viewport[3] == viewport.height && std::memcmp(last.point, &point.x, sizeof(last.point)) == 0 &&
           std::memcmp(&last.nearClip, &nearClip, sizeof(float)) == 0 &&
           std::memcmp(last.worldToCamera, worldToCamera.GetPtr(), sizeof(last.worldToCamera)) == 0 &&
           std::memcmp(last.worldToClip, worldToClip.GetPtr(), sizeof(last.worldToClip)) == 0;
}
}

// The z of the result is what ViewportToScreenPoint and ScreenToWorldPoint take back as depth.
// Pass canProject to learn whether the projection worked, as the returned vector alone does not
// tell.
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

// The z of the point is a depth from the camera, not a 0 to 1 value: the near plane is reached
// with m_NearClip. A failed unprojection returns the world origin, which a caller cannot tell from
// a real hit there.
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

// Inverse of ViewportToScreenPoint. With a rect at x 100 and 800 wide, screen x 500 gives (500 -
// 100) / 800 = 0.5. Depth passes through unchanged. The rect must have a width and height other
// than zero.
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

// Works by sending the point back through the inverse projection and dividing by w. Only x and y
// come from that; z is handed back as it was given.
Vector3f Camera::ViewportToCameraPoint(const Vector3f& point) const
{
    Matrix4x4f inverse;
    InvertMatrix4x4_Full(GetProjectionMatrix().GetPtr(), inverse.GetPtr());
    // The depth is measured against the far plane distance; a zero far plane gives depth 0.
    const float z01 = m_FarClip != 0.0f ? (point.z - m_NearClip) / m_FarClip : 0.0f;
    // Maps the 0 to 1 viewport range to clip space's -1 to 1, so a viewport x of 0.75 becomes 0.5.
    const float n[4] = { 2.0f * point.x - 1.0f, 2.0f * point.y - 1.0f, 2.0f * z01 - 1.0f, 1.0f };
    // The matrix is stored by columns, so elements 3, 7, 11 and 15 are its fourth row.
    const float w = inverse[3] * n[0] + inverse[7] * n[1] + inverse[11] * n[2] + inverse[15] * n[3];
    Vector3f result(0.0f, 0.0f, point.z);
    // A w this close to zero cannot be divided by, and x and y then stay 0.
    if (std::abs(w) > 0.0000001f)
    {
        result.x = (inverse[0] * n[0] + inverse[4] * n[1] + inverse[8] * n[2] + inverse[12] * n[3]) / w;
        result.y = (inverse[1] * n[0] + inverse[5] * n[1] + inverse[9] * n[2] + inverse[13] * n[3]) / w;
    }
    return result;
}

// Tries two caches before doing the full work. The thread's last ray answers a repeated question
// outright; failing that, the camera's own m_RayInverses saves the two matrix inversions while the
// matrices are unchanged, as when only the mouse moves. The method is const but writes to both.
Ray Camera::ScreenPointToRay(const Vector2f& point) const
{
    const RectT<int> viewport = RectfToRectInt(GetCameraRect(true));
    const Matrix4x4f& worldToCamera = GetWorldToCameraMatrix();
    const Matrix4x4f& worldToClip = GetWorldToClipMatrix();
    const bool offscreen = m_TargetTexture.instanceID != 0;
    LastScreenRay& last = t_LastScreenRay;
    if (SameScreenRayInputs(last, point, viewport, m_NearClip, m_Orthographic, offscreen, worldToCamera, worldToClip))
        return Ray(Vector3f(last.origin[0], last.origin[1], last.origin[2]),
                   Vector3f(last.direction[0], last.direction[1], last.direction[2]));
    RayInverses& inverses = m_RayInverses;
    // Both source matrices are compared by their bytes, so no setter has to remember to reset this
    // cache.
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
    // Made only when it is the answer: the camera's position walks its transform chain.
    auto fallback = [this, &last] {
        last.valid = false;
        return Ray(CameraPosition(*this), Vector3f(0.0f, 0.0f, 1.0f));
    };

    Vector3f nearPoint;
    if (!CameraUnProject(Vector3f(point.x, point.y, m_NearClip), cameraToWorld, clipToWorld, viewport, nearPoint,
                         offscreen))
        return fallback();
    Ray ray;
    // Orthographic rays are all parallel, so the direction is the camera's forward axis. A camera
    // looks down its negative z, hence the minus on the third column.
    if (m_Orthographic)
        ray = Ray(nearPoint, Normalize(-cameraToWorld.GetColumn3(2)));
    else
    {
        Vector3f farPoint;
        // A second point 1000 units deeper under the same pixel gives the direction. Its depth
        // need not lie within the far plane, because only the line through the two points matters.
        if (!CameraUnProject(Vector3f(point.x, point.y, m_NearClip + 1000.0f), cameraToWorld, clipToWorld, viewport,
                             farPoint, offscreen))
            return fallback();
        ray = Ray(nearPoint, Normalize(farPoint - nearPoint));
    }
    // From here the inputs and the ray are stored together; they must match, since a later call
    // returns the ray on the strength of the inputs alone. Both early fallback returns skip this.
    std::memcpy(last.worldToCamera, worldToCamera.GetPtr(), sizeof(last.worldToCamera));
    std::memcpy(last.worldToClip, worldToClip.GetPtr(), sizeof(last.worldToClip));
    last.viewport[0] = viewport.x;
    last.viewport[1] = viewport.y;
    last.viewport[2] = viewport.width;
    last.viewport[3] = viewport.height;
    std::memcpy(last.point, &point.x, sizeof(last.point));
    last.nearClip = m_NearClip;
    last.orthographic = m_Orthographic;
    last.offscreen = offscreen;
    last.valid = true;
    const Vector3f& origin = ray.GetOrigin();
    const Vector3f& direction = ray.GetDirection();
    for (int i = 0; i < 3; ++i)
    {
        last.origin[i] = origin[i];
        last.direction[i] = direction[i];
    }
    return ray;
}

// Scales into the camera's rect and leaves the rest to ScreenPointToRay, so viewport (0.5, 0.5) is
// the ray through the middle of the rect.
Ray Camera::ViewportPointToRay(const Vector2f& point) const
{
    const Rectf rect = GetCameraRect(true);
    return ScreenPointToRay(Vector2f(rect.x + point.x * rect.width, rect.y + point.y * rect.height));
}

// Measures the near plane's width by unprojecting two corners with the same y. If neither can be
// unprojected, both become the origin and the result is 0.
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

// Turns the aspect into an explicit one, until ResetAspect sets the implicit flag again. The world
// to clip matrix contains the projection, so it has to be marked along with it.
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

// The headset's aspect wins over the stored one while it is overridden, so the value returned need
// not be the one given to SetAspect.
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
        // Taken out and added again after m_Depth has changed, so that the manager registers the
        // camera with its new depth. An inactive or disabled camera only stores the value.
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
        // m_OrthographicSize is half the height of the view. A size of 5 with an aspect of 1.6
        // spans -8 to 8 across and -5 to 5 upwards.
        result.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize,
                        m_OrthographicSize, nearClip, farClip);
        return;
    }
    // Called before m_FieldOfView is read, so that a field of view it applies takes effect in this
    // very matrix.
    ApplyVRFieldOfView();
    result.SetPerspective(m_FieldOfView, GetAspect(), nearClip, farClip);
}

// Gives the skybox projection for a near plane of the caller's choosing. An implicit one is built
// afresh from the camera's settings; one set by hand is taken apart into its frustum edges, which
// are then scaled to the new near plane so that the view angles stay the same.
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
    // Edges on the near plane grow in proportion to its distance. With m_NearClip 0.3, m(0,0) 1.5
    // and m(0,2) 0, width is 0.4 and cx 0.5, giving edges at -0.2 and 0.2; a nearClip of 0.003
    // scales them to -0.002 and 0.002. An off-centre matrix shifts cx away from 0.5. m_NearClip
    // must not be zero.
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

// Stores the value unchecked, as the setters below do, and only marks the three matrices that
// depend on it as out of date.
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
    // Records that the field of view was chosen by a caller.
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
