#pragma once

// What grab passes and render textures use of the camera and render-loop
// services, in their smallest recording form until those subsystems exist.
// The temporary render-texture pool is the texture area's.

#include "Runtime/GfxDevice/ServiceStandIns.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

class GfxDevice;

/// The camera being rendered, as grab passes see it.
class Camera
{
public:
    RectT<float> GetCameraRect(bool zeroOrigin = false) const { return zeroOrigin ? RectT<float>(0, 0, m_PixelRect.width, m_PixelRect.height) : m_PixelRect; }
    RectT<float> GetRenderRectangle() const { return m_RenderRect; }
    bool GetUsingHDR() const { return m_UsingHDR; }
    /// The pixel rectangle rounded to integers.
    RectT<int> GetScreenViewportRectInt() const;
    bool IsCurrentlyRendering() const { return m_CurrentlyRendering; }

    RectT<float> m_PixelRect;
    RectT<float> m_RenderRect;
    bool m_UsingHDR = false;
    bool m_CurrentlyRendering = true;
};

/// The render manager: the camera being rendered (null for none).
struct RenderManager
{
    Camera* currentCamera = nullptr;
    /// A camera that targets the surface falls back to the back buffer (no cameras here).
    void OnRenderSurfaceDestroyed(RenderSurfaceBase*, RenderTexture*) {}
};
RenderManager& GetRenderManager();

RectT<int> RectfToRectInt(const RectT<float>& rect);
/// Adds the device's viewport offset where the device needs it (none here).
void ApplyViewportOffsetIfNeeded(GfxDevice& device, RectT<int>& rect);

/// Loads an orthographic projection over the unit square with identity view and world.
void LoadFullScreenOrthoMatrix(float nearPlane, float farPlane, GfxDevice& device);

/// Keeps the device's world, view and projection matrices and puts them back when it ends.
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

#include "Runtime/Textures/RenderBufferManager.h"
