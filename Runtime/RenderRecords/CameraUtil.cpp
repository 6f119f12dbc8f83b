/*
 * Converts between world, clip and pixel space and loads the matching matrices into the graphics
 * device. The projection helpers work on their arguments alone, while the loaders read the
 * device's viewport or active color target, so both must be set before a loader is called. Frustum
 * planes are derived from the device's view and projection and stored as shader values, and the
 * two scope classes recompute them after restoring the matrices. Matrices are column-major:
 * element [column * 4 + row].
 */
#include "Runtime/RenderRecords/CameraUtil.h"

#include <cmath>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/RenderRecords/BuiltinSlots.h"

namespace
{
// Elements 3, 7, 11 and 15 form the bottom row. With exactly 0, 0, 0, 1 the matrix leaves w at 1,
// as an orthographic projection does.
bool IsLastRowAffine(const Matrix4x4f& m)
{
    return m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f;
}

// Leaves w undivided for the caller to test. The arrays in and out must not overlap, since in is
// still read after out[0] is written.
void MultiplyPoint4(const Matrix4x4f& m, const float in[4], float out[4])
{
    for (int row = 0; row < 4; ++row)
        out[row] = m[row] * in[0] + m[4 + row] * in[1] + m[8 + row] * in[2] + m[12 + row] * in[3];
}

// No valid color surface counts as the back buffer; testing that first also keeps the object
// pointer from being read.
bool ActiveTargetIsBackBuffer(GfxDevice& device)
{
    const RenderSurfaceHandle color = device.GetActiveRenderColorSurface(0);
    return !color.IsValid() || color.object->backBuffer;
}
}

bool CameraProject(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                   const RectT<int>& viewport, Vector3f& out, bool)
{
    const float in[4] = { point.x, point.y, point.z, 1.0f };
    float clip[4];
    MultiplyPoint4(worldToClip, in, clip);
    // Guards the division by w. Only the magnitude is tested, so a point behind a perspective
    // camera still gets a result, with a negative out.z.
    if (std::abs(clip[3]) <= 0.0000001f)
    {
        out = Vector3f(0.0f, 0.0f, 0.0f);
        return false;
    }
    // Maps -1..1 to the viewport: with x 0 and width 800, a ratio of 0.5 gives 800 * 1.5 * 0.5 =
    // 600.
    out.x = viewport.x + viewport.width * (clip[0] / clip[3] + 1.0f) * 0.5f;
    out.y = viewport.y + viewport.height * (clip[1] / clip[3] + 1.0f) * 0.5f;
    const Vector3f position = cameraToWorld.GetPosition();
    const Vector3f axis = cameraToWorld.GetColumn3(2);
    // The camera looks along its negative z axis, so the sign is flipped to make depth positive in
    // front. It is a world distance as long as that axis has unit length.
    out.z = -Dot(point - position, axis);
    return true;
}

bool CameraUnProject(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                     const RectT<int>& viewport, Vector3f& out, bool)
{
    out = Vector3f(0.0f, 0.0f, 0.0f);
    if (viewport.width == 0 || viewport.height == 0)
        return false;
    // Reverses the viewport mapping, so 600 of 800 becomes 0.5 again. The depth 0.95 just picks
    // some point on the pixel's ray; the requested distance is applied further down.
    const float in[4] = { 2.0f * (point.x - viewport.x) / viewport.width - 1.0f,
                          2.0f * (point.y - viewport.y) / viewport.height - 1.0f, 0.95f, 1.0f };
    float world[4];
    MultiplyPoint4(clipToWorld, in, world);
    if (std::abs(world[3]) <= 0.0000001f)
        return false;
    const Vector3f onRay(world[0] / world[3], world[1] / world[3], world[2] / world[3]);
    const Vector3f position = cameraToWorld.GetPosition();
    const Vector3f forward = -cameraToWorld.GetColumn3(2);
    const float distance = Dot(onRay - position, forward);
    if (std::abs(distance) < 0.000001f)
        return false;
    // Parallel rays are followed along the view direction, the others from the camera position. If
    // the point found lies 10 in front and 4 is wanted, the first case steps back by 6 and the
    // second goes 0.4 of the way from the camera.
    if (IsLastRowAffine(clipToWorld))
        out = onRay - forward * (distance - point.z);
    else
        out = position + (onRay - position) * (point.z / distance);
    return true;
}

RectT<int> RectfToRectInt(const RectT<float>& rect)
{
    // Rounds the edges and takes the size from them, so the width can change with the position: x
    // 0.4 and width 1.2 give the edges 0 and 2, hence a width of 2.
    const int x = (int)std::floor(rect.x + 0.5f);
    const int y = (int)std::floor(rect.y + 0.5f);
    const int right = (int)(rect.x + rect.width + 0.5f);
    const int top = (int)(rect.y + rect.height + 0.5f);
    return RectT<int>(x, y, right - x, top - y);
}

RectT<float> RectIntToRectf(const RectT<int>& rect)
{
    return RectT<float>((float)rect.x, (float)rect.y, (float)rect.width, (float)rect.height);
}

void SetGLViewport(const RectT<float>& rect)
{
    GetGfxDevice().SetViewport(RectfToRectInt(rect));
}

void CalcPixelMatrix(const RectT<float>& rect, Matrix4x4f& matrix)
{
    matrix.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
}

void GetHalfTexelOffsets(float& x, float& y, bool backBuffer)
{
    if (!GetGraphicsCaps().usesHalfTexelOffset)
    {
        x = y = 0.0f;
        return;
    }
    x = 0.5f;
    y = backBuffer ? -0.5f : 0.5f;
}

void ApplyTexelOffsetsToPixelMatrix(bool invertY, Matrix4x4f& matrix, bool backBuffer)
{
    if (!GetGraphicsCaps().usesHalfTexelOffset)
        return;
    float x, y;
    GetHalfTexelOffsets(x, y, backBuffer);
    if (invertY)
        y = -y;
    // Turns pixels into clip units through the matrix scale, which is 2 / width for a pixel
    // matrix: at width 800, half a pixel is 0.5 * 2 / 800 = 0.00125.
    matrix.Get(0, 3) -= x * matrix.Get(0, 0);
    matrix.Get(1, 3) -= y * matrix.Get(1, 1);
}

void LoadPixelMatrix(const RectT<float>& rect, GfxDevice& device, bool setIdentityView, bool invertY)
{
    Matrix4x4f matrix;
    CalcPixelMatrix(rect, matrix);
    ApplyTexelOffsetsToPixelMatrix(invertY, matrix, ActiveTargetIsBackBuffer(device));
    device.SetProjectionMatrix(matrix);
    if (setIdentityView)
        device.SetViewMatrix(Matrix4x4f());
}

void LoadFullScreenOrthoMatrix(float nearPlane, float farPlane, bool noOffset, GfxDevice& device)
{
    float x = 0.0f, y = 0.0f;
    if (GetGraphicsCaps().usesHalfTexelOffset && !noOffset)
    {
        const RectT<int> viewport = device.GetViewport();
        // The projection covers 0 to 1, so half a texel is 0.5 divided by the viewport size,
        // 0.000625 at width 800. An empty viewport gets no offset instead of a division by zero.
        x = viewport.width != 0 ? 0.5f / viewport.width : 0.0f;
        y = viewport.height != 0 ? 0.5f / viewport.height : 0.0f;
        if (ActiveTargetIsBackBuffer(device))
            y = -y;
    }
    Matrix4x4f matrix;
    matrix.SetOrtho(x, x + 1.0f, y, y + 1.0f, nearPlane, farPlane);
    device.SetProjectionMatrix(matrix);
    device.SetViewMatrix(Matrix4x4f());
}

void SetupPixelCorrectCoordinates()
{
    GfxDevice& device = GetGfxDevice();
    const ScreenManager* screen = GetScreenManagerPtr();
    const float width = screen != nullptr ? (float)screen->GetWidth() : 0.0f;
    const float height = screen != nullptr ? (float)screen->GetHeight() : 0.0f;
    device.SetViewport(RectT<int>(0, 0, (int)(width + 0.5f), (int)(height + 0.5f)));
    Matrix4x4f matrix;
    matrix.SetOrtho(0.0f, width, 0.0f, height, -1.0f, 100.0f);
    ApplyTexelOffsetsToPixelMatrix(false, matrix, ActiveTargetIsBackBuffer(device));
    device.SetProjectionMatrix(matrix);
    device.SetViewMatrix(Matrix4x4f());
}

namespace
{
// Divides the distance by the same length as the normal, which keeps the plane in place: (0, 0, 2)
// with 6 becomes (0, 0, 1) with 3. A zero normal is passed on undivided.
Plane NormalizedPlane(float a, float b, float c, float d)
{
    const Vector3f normal(a, b, c);
    const float length = Magnitude(normal);
    if (length == 0.0f)
        return Plane(normal, d);
    return Plane(normal / length, d / length);
}

// Row r, column c of m.
float RowColumn(const Matrix4x4f& m, int r, int c)
{
    return m[c * 4 + r];
}

// A point is inside when -w <= x <= w, that is w + x >= 0 and w - x >= 0. Adding or subtracting a
// row to or from the w row gives these planes, with the inside on the positive side.
Plane CombinedPlane(const Matrix4x4f& m, int row, float sign)
{
    return NormalizedPlane(RowColumn(m, 3, 0) + sign * RowColumn(m, row, 0),
                           RowColumn(m, 3, 1) + sign * RowColumn(m, row, 1),
                           RowColumn(m, 3, 2) + sign * RowColumn(m, row, 2),
                           RowColumn(m, 3, 3) + sign * RowColumn(m, row, 3));
}
}

// The near plane is w + z >= 0, so the matrix must map depth to -w..w. Planes come out in the
// space the matrix takes its points from.
void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane* planes)
{
    planes[0] = CombinedPlane(matrix, 0, 1.0f);
    planes[1] = CombinedPlane(matrix, 0, -1.0f);
    planes[2] = CombinedPlane(matrix, 1, 1.0f);
    planes[3] = CombinedPlane(matrix, 1, -1.0f);
    planes[4] = CombinedPlane(matrix, 2, 1.0f);
    planes[5] = CombinedPlane(matrix, 2, -1.0f);
}

void ExtractProjectionNearPlane(const Matrix4x4f& matrix, Plane* plane)
{
    *plane = CombinedPlane(matrix, 2, 1.0f);
}

void SetClippingPlaneShaderProps(GfxDevice& device)
{
    Matrix4x4f viewProjection;
    // View and projection without the world matrix, so the planes are in world space.
    MultiplyMatrices4x4(&device.GetDeviceProjectionMatrix(), &device.GetViewMatrix(), &viewProjection);
    Plane planes[6];
    ExtractProjectionPlanes(viewProjection, planes);
    static const char* const kNames[6] = { "orvel_CameraWorldClipPlanes0", "orvel_CameraWorldClipPlanes1",
                                           "orvel_CameraWorldClipPlanes2", "orvel_CameraWorldClipPlanes3",
                                           "orvel_CameraWorldClipPlanes4", "orvel_CameraWorldClipPlanes5" };
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    for (int i = 0; i < 6; ++i)
    {
        const int slot = GetBuiltinVectorSlot(kNames[i]);
        // A name missing from the table is skipped, and the remaining planes are still stored.
        if (slot >= 0)
            values.SetVectorParam(slot, Vector4f(planes[i].normal.x, planes[i].normal.y, planes[i].normal.z,
                                                 planes[i].distance));
    }
}

DeviceMVPMatricesState::DeviceMVPMatricesState(GfxDevice& device)
    : m_Device(device), m_World(device.GetWorldMatrix()), m_View(device.GetViewMatrix()),
      m_Projection(device.GetProjectionMatrix())
{
}

// The planes are recomputed last because they derive from the view and projection just restored.
// The device is held by reference and must outlive the scope.
DeviceMVPMatricesState::~DeviceMVPMatricesState()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    m_Device.SetWorldMatrix(m_World);
    SetClippingPlaneShaderProps(m_Device);
}

DeviceViewProjMatricesState::DeviceViewProjMatricesState(GfxDevice& device)
    : m_Device(device), m_View(device.GetViewMatrix()), m_Projection(device.GetProjectionMatrix())
{
}

// Leaves the world matrix as the scope's code last set it.
DeviceViewProjMatricesState::~DeviceViewProjMatricesState()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    SetClippingPlaneShaderProps(m_Device);
}
