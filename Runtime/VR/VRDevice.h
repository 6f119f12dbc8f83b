/*
 * Declares the base class for VR devices and the function table that device choice reads. Entry
 * points such as EnterPlayMode, SetPause and PostRender forward to On hooks, and the setters call
 * their hook after storing a changed value. A derived device has to supply at least its type, its
 * stereo render target and its matrices; many of the other operations default to doing nothing.
 * Replacing the device or its eye textures is left to two static callbacks shared by all devices.
 */
#pragma once

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/VR/VRTypes.h"

#include <string>

class Camera;
class VRInput;

class VRSplashScreen;

/// The base of every VR device: the settings scripts see, the play-mode and
/// focus flags, the tracked input and the splash screen, and a behaviour for
/// every operation a device without a headset runtime needs.
class VRDevice : public IVRDevice
{
public:
    // Receives the type to switch to. With a forced request this can be the type that is already
    // running.
    typedef void (*RecreateDeviceFunction)(VRDeviceType type);
    typedef void (*RecreateEyeTexturesFunction)();

    // Takes ownership of input, which the destructor deletes under kMemVR, so it must be allocated
    // with that label. A null input is accepted, and the base methods check for it.
    explicit VRDevice(VRInput* input);
    ~VRDevice() override;
    // Lets GetVRDevice get from the interface to this class without a cast.
    VRDevice* AsVRDevice() final { return this; }

    virtual int GetAdapterId() const { return 0; }
    virtual void FixedUpdate() {}
    virtual void BeginFrame();
    virtual void Update() {}
    void EndEye(int) override {}
    virtual void EndFrame() {}
    virtual void InitializeGfxResources() {}
    virtual void CleanupGfxResources() {}
    virtual void RequestRecreate();
    void RequestRecreateEyeTextures() override;
    void BeginFrameGfxThread(unsigned) override {}
    void EndEyeGfxThread(int) override {}
    void EndFrameGfxThread(unsigned) override {}
    void SetActiveCameraPreRender(Camera* camera) override;
    // Override OnEnterPlayMode rather than this, and call the base version from the override: it
    // resets the settings and poses and sets m_InPlayMode.
    virtual void EnterPlayMode() { OnEnterPlayMode(); }
    virtual void ExitPlayMode() { OnExitPlayMode(); }
    void SetPause(bool paused) override { OnPause(paused); }
    virtual void InitializePoses() { OnInitializePoses(); }
    void SetStereoRenderTarget(int eye) override = 0;
    void PostRender() override { OnPostRender(); }
    virtual bool CreateSwapChain(void*, void*, void*, void**) { return false; }
    bool CreateEyeTexture(uint32_t, void*, void*, void*) override { return false; }
    void ReleaseEyeTexture(void*, void*) override {}
    void CreateVRSplashScreen() override;
    Matrix4x4f GetViewMatrix(int eye) const override = 0;
    Matrix4x4f GetProjectionMatrix(int eye) const override = 0;
    void GetCullingParameters(Matrix4x4f& view, Matrix4x4f& projection, float& separation) const override = 0;
    // These three values are plain defaults; the matching GetOverride methods below return false
    // unless a device overrides them.
    float GetFieldOfView() const override { return 60.0f; }
    float GetAspect() const override { return 1.0f; }
    float GetStereoSeparation() const override { return 0.064f; }
    bool GetDisableVSync() const override { return false; }
    bool GetDisableBackBufferMSAA() const override { return false; }
    // Enabled is the setting and present is the hardware; both must hold. As GetDevicePresent
    // defaults to true, a device that does not override it is active whenever it is enabled.
    bool GetActive() const override { return GetEnabled() && GetDevicePresent(); }
    bool GetEnabled() const override { return m_Enabled; }
    bool GetShowVRSplashScreen() const override;
    bool GetOverrideFieldOfView() const override { return false; }
    bool GetOverrideAspect() const override { return false; }
    bool GetOverrideStereoSeparation() const override { return false; }
    bool ShouldQuit() const override { return false; }
    void VRFocusLoop() override;
    bool GetHasLostFocus() const override { return m_HasLostFocus; }
    bool GetApplicationHasVRFocus() const override { return true; }
    bool GetForceRunInbackground() const override { return true; }
    virtual std::string GetPluginName() const { return std::string(); }
    virtual std::string GetDeviceName() const { return GetDeviceName(GetDeviceType()); }
    virtual VRDeviceType GetDeviceType() const = 0;
    virtual std::string GetDeviceModel() const { return std::string(); }
    virtual bool Initialize() { return true; }
    virtual void OnPreRenderCameraUpdated() {}
    virtual void OnPostRender() {}
    // Runs after m_Enabled has changed. An override should still call the base version, which
    // resets the poses on disabling.
    virtual void OnEnabledUpdated();
    virtual void OnShowDeviceViewUpdated();
    virtual void OnRenderScaleUpdated() {}
    virtual void OnEnterPlayMode();
    virtual void OnExitPlayMode();
    virtual void OnPause(bool) {}
    virtual void OnInitializePoses();
    virtual bool RecreateEyeTextures() { return true; }
    virtual bool GetDevicePresent() const { return true; }
    virtual void* GetNativePtr() const { return nullptr; }
    virtual Vector3f GetLocalPosition(VRNode) const { return Vector3f(0.0f, 0.0f, 0.0f); }
    virtual Quaternionf GetLocalRotation(VRNode) const { return Quaternionf::identity(); }
    virtual void SetHasLostFocus(bool lost) { m_HasLostFocus = lost; }
    virtual void Recenter() {}

    void SetEnabled(bool enabled);
    void SetShowDeviceView(bool show);
    void SetRenderScale(float scale);
    void UpdateInputAndCameraTransforms(unsigned frameIndex);
    void UpdateVRSplashScreen();
    void DeleteSplashScreen();

    bool GetShowDeviceView() const { return m_ShowDeviceView; }
    float GetRenderScale() const { return m_RenderScale; }
    bool GetInPlayMode() const { return m_InPlayMode; }
    Camera* GetActiveCamera() const { return m_ActiveCamera; }
    VRInput* GetInput() const { return m_Input; }
    /// Hands the device a splash screen it owns (the device's creation of one).
    void SetSplashScreen(VRSplashScreen* splash) { m_SplashScreen = splash; }
    VRSplashScreen* GetSplashScreen() const { return m_SplashScreen; }

    static std::string GetDeviceName(VRDeviceType type);
    static VRDeviceType DetermineWhichVRDeviceIsRequested();
    // With force the callback runs even if type is already the current one, which is how a device
    // gets itself rebuilt.
    static void RequestVRDevice(VRDeviceType type, bool force);
    static void SetRecreateDeviceFunction(RecreateDeviceFunction function) { s_RecreateDevice = function; }
    static void SetRecreateEyeTexturesFunction(RecreateEyeTexturesFunction function) { s_RecreateEyeTextures = function; }

protected:
    /// Stores value in field and calls update when they differ by more than 0.000001.
    void TryUpdate(float& field, float value, void (VRDevice::*update)());

    // Owned, and deleted by the destructor.
    VRInput* m_Input;
    VRSplashScreen* m_SplashScreen;
    // Not owned: the last camera given to SetActiveCameraPreRender, null before the first one, so
    // users must check it.
    Camera* m_ActiveCamera;
    bool m_Enabled;
    bool m_HasLostFocus;
    bool m_ShowDeviceView;
    // Set when the device view is hidden and reset by BeginFrame, so the clear happens once.
    bool m_ClearRequested;
    // Storage for derived devices, which save the player's run-in-background value here before
    // changing it; the base only initialises it.
    bool m_SavedRunInBackground;
    // OnEnterPlayMode sets this last, so an override can test it first to tell a repeated call
    // from a new start.
    bool m_InPlayMode;
    // Starts at 1.0 and goes back to 1.0 whenever the base OnEnterPlayMode runs.
    float m_RenderScale;

    // Null until registered, and a request made before then has no effect.
    static RecreateDeviceFunction s_RecreateDevice;
    static RecreateEyeTexturesFunction s_RecreateEyeTextures;
};

/// Where device choice reads the command line, the stored preference and the
/// player settings; tests replace it.
struct VRStartupEnvironment
{
    // Fill in every pointer of a replacement table, as the callers do not test them for null.
    bool (*runningUnitTests)();
    bool (*hasOption)(const std::string& name);
    // Asked only after hasOption has returned true for the same name.
    std::string (*optionValue)(const std::string& name);
    int (*preferenceInt)(const std::string& name, int defaultValue);
    // Besides steering the choice of type, this gates SetEnabled(true) and RequestVRDevice.
    bool (*virtualRealitySupported)();
    bool (*stereoscopic3D)();
};
/// The environment in use; SetVRStartupEnvironment(nullptr) restores the engine's.
const VRStartupEnvironment& GetVRStartupEnvironment();
// Keeps the pointer and makes no copy, so the table must outlive its use.
void SetVRStartupEnvironment(const VRStartupEnvironment* environment);

/// The registered device as a VRDevice (null when none is registered).
VRDevice* GetVRDevice();
