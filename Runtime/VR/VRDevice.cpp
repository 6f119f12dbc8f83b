/*
 * Holds the behaviour that VR devices share and decides which device type should run. Setters
 * store a setting and then call a virtual hook, so a derived device reacts by overriding the hook
 * rather than the setter. The choice of type reads its inputs through a replaceable table of
 * functions, and a change of device goes out through static callbacks, since nothing here builds a
 * device itself. UpdateInputAndCameraTransforms refreshes the tracked input first and then writes
 * the head pose to the cameras that use implicit stereo matrices.
 */
#include "Runtime/VR/VRDevice.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/PlayerPrefs.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/VR/VRInput.h"

#include <cmath>

// Indexed by VRDeviceType, so the order must follow that enum. The names must stay lower case,
// because DetermineWhichVRDeviceIsRequested lowers the requested text before comparing.
const char* const kVRDeviceStrings[kVRDeviceTypeCount] = {"none", "stereo", "split", "oculus", "morpheus", "hololens"};
const char* const kVRStartupMode = "vrmode";

VRDevice::RecreateDeviceFunction VRDevice::s_RecreateDevice = nullptr;
VRDevice::RecreateEyeTexturesFunction VRDevice::s_RecreateEyeTextures = nullptr;

namespace
{
const char* const kVRNotSupportedWarning =
    "Virtual Reality is not supported in this project. Enable Virtual Reality Supported in Player Settings.";

bool VREngineRunningUnitTests() { return IsRunningUnitTests(); }
bool VREngineHasOption(const std::string& name) { return HasARGV(name); }
std::string VREngineOptionValue(const std::string& name) { return GetFirstValueForARGV(name); }
int VREnginePreferenceInt(const std::string& name, int defaultValue) { return PlayerPrefs::GetInt(name, defaultValue); }
bool VREngineSupported()
{
    // Missing player settings count as VR not supported, which in turn blocks SetEnabled(true) and
    // RequestVRDevice.
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->virtualRealitySupported;
}
bool VREngineStereoscopic3D()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->m_Stereoscopic3D;
}

const VRStartupEnvironment kVREngineEnvironment = {
    &VREngineRunningUnitTests, &VREngineHasOption, &VREngineOptionValue,
    &VREnginePreferenceInt, &VREngineSupported, &VREngineStereoscopic3D};
// Not null at any time: SetVRStartupEnvironment swaps a null for the engine's table, so
// GetVRStartupEnvironment can dereference this unchecked.
const VRStartupEnvironment* s_VREnvironment = &kVREngineEnvironment;

void LogVRWarning(const char* message)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeWarning);
}
} // namespace

const VRStartupEnvironment& GetVRStartupEnvironment()
{
    return *s_VREnvironment;
}

void SetVRStartupEnvironment(const VRStartupEnvironment* environment)
{
    s_VREnvironment = environment != nullptr ? environment : &kVREngineEnvironment;
}

VRDevice* GetVRDevice()
{
    IVRDevice* registered = GetIVRDevice();
    return registered != nullptr ? registered->AsVRDevice() : nullptr;
}

VRDevice::VRDevice(VRInput* input)
    : m_Input(input)
    , m_SplashScreen(nullptr)
    , m_ActiveCamera(nullptr)
    , m_Enabled(true)
    , m_HasLostFocus(false)
    , m_ShowDeviceView(true)
    , m_ClearRequested(false)
    , m_SavedRunInBackground(false)
    , m_InPlayMode(false)
    , m_RenderScale(1.0f)
{
}

VRDevice::~VRDevice()
{
    // A splash still running goes with its device.
    DeleteSplashScreen();
    // The device owns its input, so a pointer taken from GetInput must not be used after this.
    if (m_Input != nullptr)
        ORVEL_DELETE(m_Input, kMemVR);
    m_Input = nullptr;
}

void VRDevice::BeginFrame()
{
    // One clear per request: hiding the device view sets the flag, and the next call to get here
    // wipes the target. The request is dropped too when there is no graphics device.
    if (!m_ClearRequested)
        return;
    if (IsGfxDevice())
        GetGfxDevice().Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    m_ClearRequested = false;
}

void VRDevice::RequestRecreate()
{
    // Asks for the current type with force set; without force RequestVRDevice would see no change
    // and do nothing.
    VRDevice* device = GetVRDevice();
    RequestVRDevice(device != nullptr ? device->GetDeviceType() : kVRDeviceNone, true);
}

void VRDevice::RequestRecreateEyeTextures()
{
    if (s_RecreateEyeTextures != nullptr)
        s_RecreateEyeTextures();
}

void VRDevice::SetActiveCameraPreRender(Camera* camera)
{
    // Stored before the hook runs, so that an override already sees the new camera.
    m_ActiveCamera = camera;
    OnPreRenderCameraUpdated();
}


void VRDevice::VRFocusLoop()
{
    Thread::Sleep(0.1);
}

void VRDevice::OnEnabledUpdated()
{
    if (!m_Enabled)
        OnInitializePoses();
}

void VRDevice::OnShowDeviceViewUpdated()
{
    if (!m_ShowDeviceView)
        m_ClearRequested = true;
}

void VRDevice::OnEnterPlayMode()
{
    m_ShowDeviceView = true;
    m_RenderScale = 1.0f;
    OnInitializePoses();
    m_InPlayMode = true;
}

void VRDevice::OnExitPlayMode()
{
    OnInitializePoses();
    m_InPlayMode = false;
}

void VRDevice::OnInitializePoses()
{
    if (m_Input != nullptr)
        m_Input->ResetAllReferenceTransforms();
}

void VRDevice::SetEnabled(bool enabled)
{
    // Only switching on needs project support. Switching off has to work regardless, because a
    // device uses it to turn VR off after a failure.
    if (enabled && !GetVRStartupEnvironment().virtualRealitySupported())
    {
        LogVRWarning(kVRNotSupportedWarning);
        return;
    }
    // An unchanged value stops here, so the hook, which may request a new device, does not run
    // again.
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    OnEnabledUpdated();
}

void VRDevice::SetShowDeviceView(bool show)
{
    if (show == m_ShowDeviceView)
        return;
    m_ShowDeviceView = show;
    OnShowDeviceViewUpdated();
}

// The call through the member pointer is still virtual, so &VRDevice::OnRenderScaleUpdated reaches
// a derived override. Going from 1.0 to 1.5 stores 1.5 and calls the hook; going from 1.0 to
// 1.0000005 does neither.
void VRDevice::TryUpdate(float& field, float value, void (VRDevice::*update)())
{
    // A value that is not a number fails the comparison and never reaches the device.
    if (std::fabs(field - value) > 0.000001f)
    {
        field = value;
        (this->*update)();
    }
}

void VRDevice::SetRenderScale(float scale)
{
    TryUpdate(m_RenderScale, scale, &VRDevice::OnRenderScaleUpdated);
}

void VRDevice::UpdateInputAndCameraTransforms(unsigned frameIndex)
{
    if (!GetActive() || m_Input == nullptr)
        return;
    // The input is refreshed even without a render manager; only the camera part below needs one.
    m_Input->Update(frameIndex);
    RenderManager* renderManager = GetRenderManagerPtr();
    if (renderManager == nullptr)
        return;
    // A copy of the list, so the loop does not depend on the manager's own container staying
    // unchanged while transforms are written.
    const std::vector<Camera*> cameras = renderManager->GetCameras();
    for (Camera* camera : cameras)
    {
        if (camera == nullptr || camera->GetTargetEye() == 0 || !camera->GetImplicitStereoViewMatrices())
            continue;
        Orvel::GameObject* gameObject = camera->GetGameObjectPtr();
        Transform* t = gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
        if (t == nullptr)
            continue;
        // The reference goes in before the pose is read, since both reads pass t and the writes
        // then replace its local pose.
        m_Input->InsertReferenceTransformIfNecessary(t);
        t->SetLocalPosition(m_Input->GetLocalPosition(kVRNodeHead, t));
        t->SetLocalRotation(m_Input->GetLocalRotation(kVRNodeHead, t));
    }
}


std::string VRDevice::GetDeviceName(VRDeviceType type)
{
    // The unsigned cast turns a negative value into a large one, so one comparison refuses both
    // ends of the range.
    const unsigned value = static_cast<unsigned>(type);
    return value < static_cast<unsigned>(kVRDeviceTypeCount) ? kVRDeviceStrings[value] : "unknown";
}

// Later sources replace earlier ones: the project default, then the vrmode option, then
// stereoscopic 3D. With VR supported and vrmode given as "Split", the text goes from "oculus" to
// "Split" to "split" and matches index 2 of kVRDeviceStrings, unless stereoscopic 3D then turns it
// into "stereo".
VRDeviceType VRDevice::DetermineWhichVRDeviceIsRequested()
{
    const VRStartupEnvironment& environment = GetVRStartupEnvironment();
    if (environment.runningUnitTests())
        return kVRDeviceNone;
    std::string text = environment.virtualRealitySupported() ? "oculus" : "none";
    if (environment.hasOption(kVRStartupMode))
        text = environment.optionValue(kVRStartupMode);
    for (char& c : text)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    // An unset preference reads as 1, so the player setting alone is enough; a stored 0 keeps the
    // earlier choice.
    if (environment.stereoscopic3D() && environment.preferenceInt("Screenmanager Stereo 3D", 1) != 0)
        text = "stereo";
    if (text.empty())
        return kVRDeviceNone;
    // Starts past "none", which needs no match because unknown names also end as kVRDeviceNone.
    for (int type = kVRDeviceStereo; type < kVRDeviceTypeCount; ++type)
    {
        if (text == kVRDeviceStrings[type])
            return static_cast<VRDeviceType>(type);
    }
    return kVRDeviceNone;
}

void VRDevice::RequestVRDevice(VRDeviceType type, bool force)
{
    if (!GetVRStartupEnvironment().virtualRealitySupported())
    {
        LogVRWarning(kVRNotSupportedWarning);
        return;
    }
    if (static_cast<unsigned>(type) >= static_cast<unsigned>(kVRDeviceTypeCount))
        return;
    VRDevice* device = GetVRDevice();
    // No device counts as kVRDeviceNone, so asking for none when there is none does nothing unless
    // forced.
    const VRDeviceType current = device != nullptr ? device->GetDeviceType() : kVRDeviceNone;
    if ((type != current || force) && s_RecreateDevice != nullptr)
        s_RecreateDevice(type);
}
