#pragma once

// Free functions around camera matrices: projecting and unprojecting points,
// rounding rectangles to pixels, pixel and full-screen orthographic matrices
// with the optional half-texel offset, frustum planes, the clipping-plane
// shader values, and scopes that save and restore the device's matrices.

#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"

class GfxDevice;

/// Projects a world point to the viewport; false (out zero) for a point in the camera's plane.
bool CameraProject(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                   const RectT<int>& viewport, Vector3f& out, bool offscreen);
/// Unprojects a screen point (x, y, distance in front); false (out zero) when it cannot.
bool CameraUnProject(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                     const RectT<int>& viewport, Vector3f& out, bool offscreen);

/// x and y rounded down from + 0.5, right and top truncated from + 0.5.
RectT<int> RectfToRectInt(const RectT<float>& rect);
RectT<float> RectIntToRectf(const RectT<int>& rect);
/// Sets the device viewport to the rounded rectangle.
void SetGLViewport(const RectT<float>& rect);

/// The orthographic matrix of a pixel rectangle (near -1, far 100).
void CalcPixelMatrix(const RectT<float>& rect, Matrix4x4f& matrix);
/// The half-texel offsets (0 both unless the caps ask for them).
void GetHalfTexelOffsets(float& x, float& y, bool backBuffer);
void ApplyTexelOffsetsToPixelMatrix(bool invertY, Matrix4x4f& matrix, bool backBuffer);
/// Loads the pixel matrix of rect as the device projection (and identity view when asked).
void LoadPixelMatrix(const RectT<float>& rect, GfxDevice& device, bool setIdentityView, bool invertY);
/// A unit orthographic projection (offset by half a texel where asked) and identity view.
void LoadFullScreenOrthoMatrix(float nearPlane, float farPlane, bool noOffset, GfxDevice& device);
/// The screen's pixel viewport and matrix on the device.
void SetupPixelCorrectCoordinates();

/// Six normalised planes of a matrix: left, right, bottom, top, near, far.
void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane* planes);
void ExtractProjectionNearPlane(const Matrix4x4f& matrix, Plane* plane);
/// Stores the device's view frustum planes as "orvel_CameraWorldClipPlanes0".."5".
void SetClippingPlaneShaderProps(GfxDevice& device);

/// Saves the device's world, view and projection; restores projection, view, world, then the planes.
class DeviceMVPMatricesState
{
public:
    explicit DeviceMVPMatricesState(GfxDevice& device);
    ~DeviceMVPMatricesState();
    DeviceMVPMatricesState(const DeviceMVPMatricesState&) = delete;
    DeviceMVPMatricesState& operator=(const DeviceMVPMatricesState&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};

/// Saves the device's view and projection; restores projection, view, then the planes.
class DeviceViewProjMatricesState
{
public:
    explicit DeviceViewProjMatricesState(GfxDevice& device);
    ~DeviceViewProjMatricesState();
    DeviceViewProjMatricesState(const DeviceViewProjMatricesState&) = delete;
    DeviceViewProjMatricesState& operator=(const DeviceViewProjMatricesState&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};
