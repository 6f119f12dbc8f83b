#pragma once

#include "Runtime/VR/VRDevice.h"

class RenderTexture;

/// Stands in whenever no VR device is wanted or available: never enabled,
/// never present, never forcing the player to run in the background.
class VRDeviceNull : public VRDevice
{
public:
    VRDeviceNull() : VRDevice(nullptr) {}
    void SetStereoRenderTarget(int) override {}
    Matrix4x4f GetViewMatrix(int) const override { return Matrix4x4f(); }
    Matrix4x4f GetProjectionMatrix(int) const override { return Matrix4x4f(); }
    void GetCullingParameters(Matrix4x4f&, Matrix4x4f&, float&) const override {}
    bool GetEnabled() const override { return false; }
    bool GetShowVRSplashScreen() const override { return false; }
    bool GetForceRunInbackground() const override { return false; }
    VRDeviceType GetDeviceType() const override { return kVRDeviceNone; }
    bool GetDevicePresent() const override { return false; }
};

/// Drives a stereoscopic window through the graphics device's stereo targets,
/// with eye matrices derived from the camera being rendered.
class VRDeviceStereo : public VRDevice
{
public:
    VRDeviceStereo() : VRDevice(nullptr) {}
    void SetStereoRenderTarget(int eye) override;
    Matrix4x4f GetViewMatrix(int eye) const override { return m_ViewMatrices[eye != 0 ? 1 : 0]; }
    Matrix4x4f GetProjectionMatrix(int eye) const override { return m_ProjectionMatrices[eye != 0 ? 1 : 0]; }
    void GetCullingParameters(Matrix4x4f& view, Matrix4x4f& projection, float& separation) const override;
    /// Active exactly while the window is stereoscopic.
    bool GetEnabled() const override;
    VRDeviceType GetDeviceType() const override { return kVRDeviceStereo; }
    std::string GetDeviceModel() const override { return std::string(); }
    void OnPreRenderCameraUpdated() override;
    void OnPostRender() override;

protected:
    Matrix4x4f m_ViewMatrices[2];
    Matrix4x4f m_ProjectionMatrices[2];
};

/// Renders each eye into a temporary texture and composes both side by side
/// into the window at the end of the frame.
class VRDeviceSplit : public VRDeviceStereo
{
public:
    VRDeviceSplit();
    void BeginFrame() override;
    void EndFrame() override;
    void SetStereoRenderTarget(int eye) override;
    bool GetEnabled() const override { return m_Enabled; }
    VRDeviceType GetDeviceType() const override { return kVRDeviceSplit; }
    void OnPreRenderCameraUpdated() override;
    void OnPostRender() override;

    RenderTexture* GetEyeTexture(int eye) const { return m_EyeTextures[eye != 0 ? 1 : 0]; }

private:
    void ReleaseEyeTextures();

    RenderTexture* m_EyeTextures[2];
};

VRDevice* CreateNullVRDevice();
VRDevice* CreateStereoVRDevice();
VRDevice* CreateSplitVRDevice();
