#pragma once

// The headset device over its run-time plug-in "OVRPlugin": the plug-in's
// entry points, the device's life cycle and runtime events, its frames, eye
// textures and views, and the tracked input that reads the runtime's poses.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRInput.h"

#include <cstdint>
#include <string>

class RenderTexture;
struct RenderSurfaceBase;

namespace OVR
{
typedef int ovrpLogLevel;
/// Orientation (x, y, z, w) then position (x, y, z), in the runtime's handedness.
struct ovrpPosef
{
    float orientation[4];
    float position[3];
};
/// The third value is the horizontal and the fourth the vertical field of view, in radians.
struct ovrpFrustumf
{
    float values[4];
};
typedef void (*ovrpLogCallback)(ovrpLogLevel level, const char* message);
}

/// The plug-in's entry points, resolved by name once per process.
struct OVRPlugin
{
    int (*Initialize)(int renderAPI, OVR::ovrpLogCallback log);
    void (*Shutdown)();
    int (*PreInitialize)();
    int (*SetupDistortionWindow)();
    void (*DestroyDistortionWindow)();
    int (*RecreateEyeTexture)(int eye, int buffer, void* nativeTexture, int width, int height, int samples, int sRGB,
                              void* extra);
    void (*ReleaseEyeTexture)(int eye, int buffer);
    OVR::ovrpPosef (*GetEyePose)(int eye);
    OVR::ovrpFrustumf (*GetEyeFrustum)(int eye);
    uint64_t (*GetEyeTextureSize)(int eye);
    void* (*GetNativePointer)();
    int (*GetBufferCount)();
    void (*Update)(unsigned frameIndex);
    void (*BeginFrame)(unsigned frameIndex);
    void (*EndEye)(int eye);
    void (*EndFrame)(unsigned frameIndex);
    const char* (*GetString)(int key);
    float (*GetFloat)(int key);
    void (*SetFloat)(int key, float value);
    unsigned (*GetCaps)();
    int (*SetCaps)(unsigned caps);
    unsigned (*GetStatus)();
    int (*GetStatus2)(unsigned mask);
    void (*RecenterPose)();
    int (*GetAdapterId)();
    bool hasGetStatus2;
};

extern OVRPlugin s_OVRPlugin;

/// Loads the plug-in library through the installed loader and resolves every
/// entry point into plugin; false (with a message per missing name) when the
/// library or an entry point is missing.
bool LoadOVRPlugin(OVRPlugin* plugin, const char* name);
/// The runtime's render API number for an engine renderer.
int GetRenderAPIType(int renderer);
/// The plug-in's log: levels 0 and 1 plain lines, the rest warnings.
void OnLogMessage(OVR::ovrpLogLevel level, const char* message);

/// Finds and loads a run-time plug-in by name, giving the library handle; the
/// player installs the native-plug-in loader of the bundle, tests their own.
typedef void* (*VRPluginLoader)(const char* name);
void SetVRPluginLoader(VRPluginLoader loader);

/// The runtime's status bits.
enum
{
    kOVRStatusInitialized = 32,
    kOVRStatusPresent = 64,
    kOVRStatusFocus = 256,
    kOVRStatusQuit = 512
};
/// Whether the runtime reports the status bit (the older status word reads
/// focus and the quit request from its bit of value 1).
bool OVRPluginStatus(const OVRPlugin& plugin, unsigned bit);

/// The node poses from the runtime's eye poses.
class VRInputOculus : public VRInput
{
public:
    VRInputOculus() : m_Plugin(nullptr) {}
    void Update(unsigned frameIndex) override;
    void SetOculusPlugin(OVRPlugin* plugin) { m_Plugin = plugin; }

private:
    OVRPlugin* m_Plugin;
};

class VRDeviceOculus : public VRDevice
{
public:
    enum OculusEvent
    {
        kOculusEventInitialize = -1,
        kOculusEventShutdown = -2,
        kOculusEventSetupDistortionWindow = -3,
        kOculusEventDestroyDistortionWindow = -4
    };

    explicit VRDeviceOculus(VRInputOculus* input);
    ~VRDeviceOculus() override;

    // Life cycle and runtime events.
    bool Initialize() override;
    void InitializeGfxResources() override;
    void CleanupGfxResources() override;
    void OnEnterPlayMode() override;
    void OnExitPlayMode() override;
    void OnPause(bool paused) override;
    void OnEnabledUpdated() override;
    std::string GetPluginName() const override { return "OVRPlugin"; }
    VRDeviceType GetDeviceType() const override { return kVRDeviceOculus; }
    int GetAdapterId() const override;

    // Frames.
    void BeginFrame() override;
    void Update() override;
    void EndFrame() override;
    void EndEye(int eye) override;
    void BeginFrameGfxThread(unsigned frameIndex) override;
    void EndEyeGfxThread(int eye) override;
    void EndFrameGfxThread(unsigned frameIndex) override;
    void OnPreRenderCameraUpdated() override;
    void SetStereoRenderTarget(int eye) override;
    void OnPostRender() override;

    // Eye textures.
    bool CreateEyeTexture(uint32_t nativeTexture, void* surface, void* ignored, void* extra) override;
    void ReleaseEyeTexture(void* ignored, void* surface) override;
    bool RecreateEyeTextures() override;
    void OnRenderScaleUpdated() override;
    void CreateEyeTextures();

    // Views and queries.
    Matrix4x4f GetViewMatrix(int eye) const override;
    Matrix4x4f GetProjectionMatrix(int eye) const override;
    void GetCullingParameters(Matrix4x4f& view, Matrix4x4f& projection, float& separation) const override;
    void CalculateFOVAndAspect();
    float GetFieldOfView() const override { return m_FieldOfView; }
    float GetAspect() const override { return m_Aspect; }
    float GetStereoSeparation() const override;
    bool GetOverrideFieldOfView() const override { return true; }
    bool GetOverrideAspect() const override { return true; }
    bool GetOverrideStereoSeparation() const override { return true; }
    bool GetDisableVSync() const override { return GetActive(); }
    bool GetDisableBackBufferMSAA() const override { return true; }
    bool GetDevicePresent() const override;
    bool GetApplicationHasVRFocus() const override;
    bool ShouldQuit() const override;
    void* GetNativePtr() const override;
    std::string GetDeviceModel() const override;
    Vector3f GetLocalPosition(VRNode node) const override;
    Quaternionf GetLocalRotation(VRNode node) const override;
    void Recenter() override;

    // For tests.
    int GetBufferCount() const { return m_BufferCount; }
    unsigned GetFrameIndex() const { return m_FrameIndex; }
    int GetCurrentBuffer() const;
    size_t GetEyeTextureCount() const { return m_EyeTextures.size(); }
    RenderTexture* GetEyeTexture(size_t index) const { return index < m_EyeTextures.size() ? m_EyeTextures[index] : nullptr; }
    bool GetDistortionWindow() const { return m_DistortionWindow; }
    static unsigned GetFrameFence();

private:
    bool RuntimeInitialized() const;
    void SendEvent(OculusEvent event);
    void DestroyEyeTextures();
    /// The eye's texture of the current buffer, null without eye textures.
    RenderTexture* CurrentEyeTexture(int eye) const;

    dynamic_array<RenderTexture*> m_EyeTextures;
    dynamic_array<RenderSurfaceBase*> m_EyeSurfaces;
    float m_FieldOfView;
    float m_Aspect;
    unsigned m_FrameIndex;
    int m_BufferCount;
    bool m_FrameBegun;
    bool m_GfxFrameBegun;
    bool m_DistortionWindow;
    bool m_DeviceLost;
};

VRDevice* CreateOculusVRDevice();
