/*
 * Drives stereo output from the ordinary camera: one device feeds the graphics device's stereo
 * targets, the other draws each eye into a pooled texture and composes the pair into the window.
 * Both work from m_ActiveCamera and skip their camera work while it is null. The split device
 * depends on call order within a frame: BeginFrame empties the eye slots, OnPreRenderCameraUpdated
 * derives the matrices and borrows textures, SetStereoRenderTarget points the camera at one of
 * them, and EndFrame draws them and gives them back.
 */
#include "Runtime/VR/VRDevices.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/ImageFilters.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <cmath>

namespace
{
int SplitMainTexName()
{
    // The static keeps the name lookup to the first call; later calls only read the stored index.
    static Lumora::FastPropertyName name("_MainTex");
    return name.index;
}
} // namespace

void VRDeviceStereo::SetStereoRenderTarget(int eye)
{
    if (IsGfxDevice())
        GetGfxDevice().SetStereoTarget(static_cast<StereoscopicEye>(eye));
}

bool VRDeviceStereo::GetEnabled() const
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr && screen->IsStereoscopic();
}

void VRDeviceStereo::OnPreRenderCameraUpdated()
{
    if (m_ActiveCamera == nullptr)
        return;
    // Each eye sits half the separation from the camera's centre.
    const float halfSeparation = m_ActiveCamera->GetStereoSeparation() * 0.5f;
    const Matrix4x4f view = m_ActiveCamera->GetWorldToCameraMatrix();
    const Matrix4x4f projection = m_ActiveCamera->GetProjectionMatrix();
    for (int eye = 0; eye < 2; ++eye)
    {
        m_ProjectionMatrices[eye] = projection;
        m_ViewMatrices[eye] = view;
        // Moving the world right places the eye to the left. With a separation of 0.06, eye 0 gets
        // +0.03 and eye 1 gets -0.03 along the camera's own x axis.
        m_ViewMatrices[eye].Get(0, 3) += eye == 0 ? halfSeparation : -halfSeparation;
    }
}

void VRDeviceStereo::GetCullingParameters(Matrix4x4f& view, Matrix4x4f& projection, float& separation) const
{
    // The three outputs stay untouched here, so a caller must give them usable values beforehand.
    if (m_ActiveCamera == nullptr)
        return;
    const Camera& camera = *m_ActiveCamera;
    const float s = camera.GetStereoSeparation();
    const float fov = camera.GetFov();
    view = camera.GetWorldToCameraMatrix();
    separation = -s;
    // The shared culling view backs off along the view axis until its frustum
    // holds both eyes' frusta (a positive distance; backing off by a negative
    // one would move it forward and cull what the eyes see at the sides).
    const float d = (s * 0.5f) / std::tan(fov * 3.14159265358979f / 360.0f);
    // At a field of view of 90 degrees and a separation of 0.064, d is 0.032 / tan(45 degrees) =
    // 0.032.
    view.Get(2, 3) -= d;
    // Near and far grow by the same d, so both planes stay where the camera had them in the world;
    // a near plane of 0.3 becomes 0.332 in the example above.
    projection.SetPerspective(fov, camera.GetAspect(), camera.GetNear() + d, camera.GetFar() + d);
}

void VRDeviceStereo::OnPostRender()
{
    if (m_ActiveCamera != nullptr && m_ActiveCamera->GetStereoMirrorMode())
        DebugStringToFile("StereoMirrorMode not yet supported with Stereo renderer.", 0, __FILE__, __LINE__,
                          kLogModeWarning);
}

VRDeviceSplit::VRDeviceSplit()
{
    m_Enabled = true;
    m_EyeTextures[0] = m_EyeTextures[1] = nullptr;
}

void VRDeviceSplit::BeginFrame()
{
    // Only forgets the pointers. Returning the textures to the pool is the job of EndFrame, which
    // therefore has to run after every frame that borrowed them.
    m_EyeTextures[0] = m_EyeTextures[1] = nullptr;
}

void VRDeviceSplit::OnPreRenderCameraUpdated()
{
    // The base class fills the eye matrices first, so they are valid even when the checks below
    // take no textures.
    VRDeviceStereo::OnPreRenderCameraUpdated();
    ScreenManager* screen = GetScreenManagerPtr();
    if (m_ActiveCamera == nullptr || screen == nullptr || !IsGfxDevice())
        return;
    // The pool may not exist before anything else in the process borrowed from it.
    RenderBufferManager& buffers = GetRenderBufferManager();
    const int width = screen->GetWidth();
    const int height = screen->GetHeight();
    // A window without area takes no eye textures (and so composes nothing).
    if (width <= 0 || height <= 0)
        return;
    const RenderTextureFormat format =
        m_ActiveCamera->CalculateUsingHDR() ? GetGfxDevice().GetDefaultHDRRTFormat() : (RenderTextureFormat)0;
    const RenderTextureReadWrite readWrite =
        GetActiveColorSpace() == kLinearColorSpace ? (RenderTextureReadWrite)1 : (RenderTextureReadWrite)0;
    for (RenderTexture*& texture : m_EyeTextures)
    {
        // A slot that is already filled is kept, so a second camera in the same frame draws into
        // the same textures, with the size and format chosen for the first.
        if (texture == nullptr)
            texture = buffers.GetTempBuffer(width, height, (DepthBufferFormat)2, format, 0, readWrite, 1);
    }
}

void VRDeviceSplit::SetStereoRenderTarget(int eye)
{
    RenderTexture* texture = m_EyeTextures[eye != 0 ? 1 : 0];
    if (texture != nullptr && !texture->IsCreated())
        texture->Create();
    // An empty slot passes null on as the target, which happens when the window had no area.
    if (m_ActiveCamera != nullptr)
        m_ActiveCamera->SetTargetTexture(texture);
}

void VRDeviceSplit::OnPostRender()
{
    // Has to run before EndFrame, which empties both slots.
    if (m_ActiveCamera != nullptr && m_ActiveCamera->GetStereoMirrorMode() && m_EyeTextures[0] != nullptr &&
        m_EyeTextures[1] != nullptr)
        ImageFilters::Blit(m_EyeTextures[0], m_EyeTextures[1]);
}

void VRDeviceSplit::EndFrame()
{
    // Without eye textures the material is not even fetched, and the null sends the frame down the
    // early exit.
    Orvel::Material* material = m_EyeTextures[0] != nullptr || m_EyeTextures[1] != nullptr
                                    ? ImageFilters::GetBlitCopyMaterial()
                                    : nullptr;
    if (material == nullptr || !IsGfxDevice())
    {
        // The textures go back to the pool on this path too; otherwise the next BeginFrame would
        // drop the only pointers to them.
        ReleaseEyeTextures();
        return;
    }
    GfxDevice& device = GetGfxDevice();
    // Composition goes to the window, not to whichever eye texture was rendered last.
    RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, 0);
    const bool savedSRGBWrite = device.GetSRGBWrite();
    // Switched off for the copy only; the caller's setting is put back after both eyes.
    device.SetSRGBWrite(false);
    const int mainTex = SplitMainTexName();
    for (int eye = 0; eye < 2; ++eye)
    {
        RenderTexture* texture = m_EyeTextures[eye];
        if (texture == nullptr)
            continue;
        const bool textureSet = material->HasProperty(mainTex);
        if (textureSet)
        {
            material->SetTexture(mainTex, texture);
            material->SetTextureScaleAndOffset(mainTex, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
        }
        {
            // The inner block ends the life of savedMatrices before the next eye starts.
            DeviceMVPMatricesState savedMatrices(device);
            LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);
            // A negative texel height marks a texture stored upside down, so v then runs from 1 at
            // the bottom to 0 at the top.
            const float vb = texture->GetTexelSizeY() < 0.0f ? 1.0f : 0.0f;
            const float vt = 1.0f - vb;
            // Eye 0 covers x from 0 to 0.5 and eye 1 from 0.5 to 1, each over the full height.
            const float x0 = eye * 0.5f;
            const float x1 = x0 + 0.5f;
            const int passCount = material->GetPassCount();
            for (int pass = 0; pass < passCount; ++pass)
            {
                // The pass must be set first, because ImmediateBegin needs the channels it
                // returns.
                const ChannelAssigns* channels = material->SetPassSlow(pass, *g_SharedPassContext);
                device.ImmediateBegin((GfxPrimitiveType)2, channels);
                device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
                device.ImmediateTexCoordAll(0.0f, vb, 0.0f);
                device.ImmediateVertex(x0, 0.0f, 0.1f);
                device.ImmediateTexCoordAll(0.0f, vt, 0.0f);
                device.ImmediateVertex(x0, 1.0f, 0.1f);
                device.ImmediateTexCoordAll(1.0f, vt, 0.0f);
                device.ImmediateVertex(x1, 1.0f, 0.1f);
                device.ImmediateTexCoordAll(1.0f, vb, 0.0f);
                device.ImmediateVertex(x1, 0.0f, 0.1f);
                device.ImmediateEnd();
            }
        }
        // Takes the texture out of the material before it returns to the pool.
        if (textureSet)
            material->SetTexture(mainTex, nullptr);
    }
    device.SetSRGBWrite(savedSRGBWrite);
    ReleaseEyeTextures();
}

void VRDeviceSplit::ReleaseEyeTextures()
{
    // May be null, in which case the slots are just emptied. The loop goes by reference so that
    // the null lands in the array itself.
    RenderBufferManager* buffers = GetRenderBufferManagerPtr();
    for (RenderTexture*& texture : m_EyeTextures)
    {
        if (texture != nullptr && buffers != nullptr)
            buffers->ReleaseTempBuffer(texture);
        texture = nullptr;
    }
}

// Each call makes a new device and nothing here keeps the pointer, so the caller has to.
VRDevice* CreateNullVRDevice()
{
    return ORVEL_NEW(VRDeviceNull, kMemVR)();
}

VRDevice* CreateStereoVRDevice()
{
    return ORVEL_NEW(VRDeviceStereo, kMemVR)();
}

VRDevice* CreateSplitVRDevice()
{
    return ORVEL_NEW(VRDeviceSplit, kMemVR)();
}
