// Clearing a camera's part of its target by its clear flags, and the skybox.

#include "Platform/Linux/GetTimeSinceStartup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/ObjectReference.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/Skybox.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderCommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Shaders/GraphicsHelper.h"

namespace
{
const int kSkyboxClassID = 45;
const int kCameraEventBeforeSkybox = 14;
const int kCameraEventAfterSkybox = 15;
}

// Limits the clear to rect by means of a scissor, clearing depth to 1 and stencil to 0. The
// scissor is switched off at the end, so one set by the caller does not survive this call.
void ClearFramebuffer(unsigned clearFlags, const Rectf& rect, const ColorRGBAf& color)
{
    GfxDevice& device = GetGfxDevice();
    RectT<int> scissor = RectfToRectInt(rect);
    // Takes the integer rectangle before it reaches the device, so any offset has to be applied
    // ahead of SetScissorRect.
    ApplyViewportOffsetIfNeeded(device, scissor);
    device.SetScissorRect(scissor);
    const double start = GetTimeSinceStartup();
    GraphicsHelper::Clear(clearFlags, color, 1.0f, 0, *g_SharedPassContext);
    device.GetFrameStats().AddClearTime((float)(GetTimeSinceStartup() - start));
    device.DisableScissor();
}

// Looks for a Skybox component on the camera's own object first and falls back on the render
// settings. Null means that neither gives a material, and the callers here then draw no skybox.
Orvel::Material* Camera::GetSkyboxMaterial() const
{
    if (const Orvel::GameObject* gameObject = GetGameObjectPtr())
    {
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            if (gameObject->GetComponentClassIDAtIndex(i) != kSkyboxClassID)
                continue;
            const Skybox& skybox = static_cast<const Skybox&>(gameObject->GetComponentAtIndex(i));
            if (skybox.GetEnabled())
            {
                if (Orvel::Material* material = skybox.GetMaterial())
                    return material;
            }
            // Only the first Skybox component counts. If it is disabled or has no material, the
            // search ends and the render settings decide, even if a second Skybox follows.
            break;
        }
    }
    const RenderSettings* settings = GetRenderSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    return dynamic_cast<Orvel::Material*>(
        ResolveObjectOfClass(settings->GetSkyboxMaterialInstanceID(), Orvel::Material::GetClassIDStatic()));
}

void Camera::ClearNoSkybox(bool colourOnly)
{
    unsigned mask;
    switch (m_ClearFlags)
    {
    case kDepthOnly: mask = kGfxClearDepthStencil; break;
    case kDontClear: mask = 0; break;
    // The skybox flag lands here too: no skybox is drawn by this method, so the colour has to be
    // cleared as well.
    default: mask = kGfxClearAll; break;
    }
    // With kDepthOnly this leaves no bits, so the method returns without touching the target.
    if (colourOnly)
        mask &= kGfxClearColor;
    if (mask == 0)
        return;
    ColorRGBAf color = m_BackGroundColor;
    // The background colour is held in gamma space, so a linear target needs it converted. Alpha
    // is not a colour value and stays as it is.
    if (GetActiveColorSpace() == kLinearColorSpace)
    {
        color.r = GammaToLinearSpace(color.r);
        color.g = GammaToLinearSpace(color.g);
        color.b = GammaToLinearSpace(color.b);
    }
    ClearFramebuffer(mask, GetRenderRectangle(), color);
}

SkyboxCameraView Camera::GetSkyboxCameraView() const
{
    SkyboxCameraView view;
    const Orvel::GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
    if (transform != nullptr)
        view.position = transform->GetPosition();
    view.nearClip = GetNear();
    view.farClip = GetFar();
    view.orthographic = GetOrthographic();
    view.stereoEnabled = GetStereoEnabled();
    // Only a mono perspective view gets a projection here, with the near plane at a hundredth of
    // the camera's: a near clip of 0.3 gives 0.003. Code that reads skyboxProjection must check
    // the stereo and orthographic flags first.
    if (!view.stereoEnabled && !view.orthographic)
        GetSkyboxProjectionMatrix(view.nearClip * 0.01f, view.skyboxProjection);
    return view;
}

// Without a skybox material neither command buffer event runs, so buffers attached before or after
// the skybox depend on there being one.
void Camera::RenderSkybox()
{
    if (m_ClearFlags != kSkybox)
        return;
    Orvel::Material* material = GetSkyboxMaterial();
    if (material == nullptr)
        return;
    m_RenderEvents->ExecuteCommandBuffers(kCameraEventBeforeSkybox, *g_SharedPassContext, nullptr, GetInstanceID());
    Skybox::RenderSkybox(material, GetSkyboxCameraView());
    m_RenderEvents->ExecuteCommandBuffers(kCameraEventAfterSkybox, *g_SharedPassContext, nullptr, GetInstanceID());
}

void Camera::Clear()
{
    const Rectf rect = GetRenderRectangle();
    Orvel::Material* skybox = GetSkyboxMaterial();
    unsigned mask;
    switch (m_ClearFlags)
    {
    case kSkybox:
        // The skybox will paint over the colour, so depth and stencil are enough, unless the
        // device asks for full clears. Without a material nothing covers the old colour and
        // everything is cleared.
        mask = skybox != nullptr && !GetGraphicsCaps().requiresFullClear ? kGfxClearDepthStencil : kGfxClearAll;
        break;
    case kDontClear: mask = 0; break;
    case kDepthOnly: mask = kGfxClearDepthStencil; break;
    default: mask = kGfxClearAll; break;
    }
    if (mask != 0)
        ClearFramebuffer(mask, rect, m_BackGroundColor);
    RenderSkybox();
}

// Draws the skybox whatever the camera's clear flags say, and without the command buffer events
// that Camera::RenderSkybox runs. The projection and view matrices set here stay on the device
// afterwards.
void ClearWithSkybox(bool clearDepth, Camera* camera)
{
    if (camera == nullptr)
        return;
    Orvel::Material* material = camera->GetSkyboxMaterial();
    if (material == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f projection;
    camera->GetSkyboxProjectionMatrix(camera->GetNear(), projection);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(camera->GetWorldToCameraMatrix());
    SetClippingPlaneShaderProps(device);
    if (clearDepth)
        GraphicsHelper::Clear(kGfxClearDepthStencil, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0,
                              *g_SharedPassContext);
    Skybox::RenderSkybox(material, camera->GetSkyboxCameraView());
}
