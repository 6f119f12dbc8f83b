/*
 * Small rendering helpers: a single shared RenderManager, viewport rounding to whole pixels, and a
 * full-screen projection whose matrix changes a DeviceMVPMatricesState can undo when its scope
 * ends.
 */
#include "Runtime/Shaders/RenderServiceStandIns.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"

RenderManager& GetRenderManager()
{
    static RenderManager manager;
    return manager;
}

RectT<int> RectfToRectInt(const RectT<float>& rect)
{
    // Halves round upward for either sign: 2.5 gives 3 and -0.5 gives 0. A plain cast would cut
    // toward zero.
    return RectT<int>((int)std::floor(rect.x + 0.5f), (int)std::floor(rect.y + 0.5f),
                      (int)std::floor(rect.width + 0.5f), (int)std::floor(rect.height + 0.5f));
}

void ApplyViewportOffsetIfNeeded(GfxDevice&, RectT<int>&) {}

RectT<int> Camera::GetScreenViewportRectInt() const
{
    return RectfToRectInt(m_PixelRect);
}

// Overwrites all three matrices and restores none; a DeviceMVPMatricesState built beforehand puts
// the old ones back.
void LoadFullScreenOrthoMatrix(float nearPlane, float farPlane, GfxDevice& device)
{
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, nearPlane, farPlane);
    device.SetProjectionMatrix(projection);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
}

DeviceMVPMatricesState::DeviceMVPMatricesState(GfxDevice& device)
    : m_Device(device)
    , m_World(device.GetWorldMatrix())
    , m_View(device.GetViewMatrix())
    , m_Projection(device.GetProjectionMatrix())
{
}

DeviceMVPMatricesState::~DeviceMVPMatricesState()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    m_Device.SetWorldMatrix(m_World);
}
