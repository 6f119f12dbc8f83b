/*
 * Drives a headset through function pointers loaded from a plugin library into s_OVRPlugin. Frame
 * numbers and lifecycle events both go out through BeginFrameVR, and BeginFrameGfxThread tells
 * them apart by sign and makes the plugin calls. Entering play mode initialises the runtime and
 * then creates a ring of textures per eye, sized by the runtime. BeginFrame advances the index
 * that selects the current buffer, cameras get their poses and targets before rendering, and
 * EndFrame leaves a fence for the next pre-render to wait on. A headset that was lost and comes
 * back leads to a request for a new device.
 */
#include "Runtime/VR/VRDeviceOculus.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Modules/DynamicLibrary.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Input/DeviceSensors.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/ImageFilters.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/VR/VRModule.h"

#include <algorithm>
#include <cmath>

// One table for the whole program. Its pointers are null until LoadOVRPlugin fills them, which is
// why methods that can run earlier test a pointer before calling it.
OVRPlugin s_OVRPlugin = {};

namespace
{
VRPluginLoader s_OculusPluginLoader = nullptr;
// EndFrame sets this and OnPreRenderCameraUpdated waits on it and resets it; 0 means there is
// nothing to wait for. Being file-wide, it is shared by all Oculus devices.
unsigned s_FrameFence = 0;

// The largest unsigned value, so the first increment in BeginFrame wraps round to frame 0.
const unsigned kOculusNoFrame = 0xFFFFFFFFu;
const unsigned kOlderStatusFocusOrQuit = 1;
// Keys for the plugin's SetFloat. The numbers belong to the plugin's interface and cannot be
// renumbered here.
const int kOculusFloatRenderScale = 12;
const int kOculusFloatScaleReset = 13;
const int kOculusStringModel = 1;
const unsigned kOculusCapsSRGB = 1;
const unsigned kOculusCapsD3D = 4;
const unsigned kOculusCapsCleared = 512;
// Our bound on the runtime's buffers per eye.
const int kOculusMaxBufferCount = 8;
const int kOculusEyeTextureHideFlags = 61;

void LogOculusWarning(const char* message)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeWarning);
}

void LogOculusLine(const char* message)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeLog);
}

template<class Function>
bool ResolveOculusSymbol(void* handle, const char* name, Function& field)
{
    // A missing symbol leaves null in the field, so later null tests on it are meaningful.
    field = reinterpret_cast<Function>(LookupSymbol(handle, name));
    return field != nullptr;
}

// Our bound on a tracked position, in metres from the runtime's origin.
const float kOculusLargestPosition = 100000.0f;

// Accepts a pose only if all seven numbers are finite and bounded and the quaternion is long
// enough to divide by. The bound of 1e6 per component keeps the sum of squares near 4e12 at most,
// well within a float. NodeRotation relies on this check.
bool FinitePose(const OVR::ovrpPosef& pose)
{
    for (float value : pose.orientation)
        if (!std::isfinite(value) || std::fabs(value) > 1e6f)
            return false;
    for (float value : pose.position)
        if (!std::isfinite(value) || std::fabs(value) > kOculusLargestPosition)
            return false;
    const float length = pose.orientation[0] * pose.orientation[0] + pose.orientation[1] * pose.orientation[1] +
                         pose.orientation[2] * pose.orientation[2] + pose.orientation[3] * pose.orientation[3];
    return length > 1e-12f && std::isfinite(length);
}

// Runs call between BeforePluginRender and AfterPluginRender, so that plugin calls which may touch
// graphics state are bracketed. The call is made before this returns, so context may point to a
// local. The callbacks are lambdas without captures, as only those convert to a plain function
// pointer.
void WithPluginRender(void (*call)(void*), void* context)
{
    GfxDevice* real = GetApiGfxDevicePtr();
    if (real != nullptr)
        real->BeforePluginRender();
    call(context);
    if (real != nullptr)
        real->AfterPluginRender();
}

void WaitForGfxDevice()
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // Blocks until the graphics device has passed a fence inserted just now, so the work queued
    // before it is done. Callers use this before reading results that an event produces.
    device.WaitOnCPUFence(device.InsertCPUFence());
}

Vector3f NodePosition(const OVR::ovrpPosef& pose)
{
    // Mirrors the z axis between the runtime's space and the engine's: (1, 2, 3) becomes (1, 2,
    // -3). NodeRotation has to mirror the same axis.
    return Vector3f(pose.position[0], pose.position[1], -pose.position[2]);
}

Quaternionf NodeRotation(const OVR::ovrpPosef& pose)
{
    // Unit length whatever the runtime gives (FinitePose refused a zero one).
    const float* q = pose.orientation;
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // Mirroring z reverses turns about x and y but not about z, hence the two negated components.
    // For example (0, 1, 0, 1) has length 1.414 and gives (0, -0.707, 0, 0.707).
    return Quaternionf(-q[0] / length, -q[1] / length, q[2] / length, q[3] / length);
}
} // namespace

void SetVRPluginLoader(VRPluginLoader loader)
{
    s_OculusPluginLoader = loader;
}

bool LoadOVRPlugin(OVRPlugin* plugin, const char* name)
{
    void* handle = s_OculusPluginLoader != nullptr ? s_OculusPluginLoader(name) : nullptr;
    if (handle == nullptr)
        return false;
    bool loaded = true;
    // Carries on after a missing symbol, so one run logs each absent name instead of just the
    // first. Any missing one still makes the load fail.
    auto resolve = [&](const char* symbol, auto& field) {
        if (ResolveOculusSymbol(handle, symbol, field))
            return;
        const std::string message = std::string("VR: Oculus could not be loaded: Failed to load symbol ") + symbol + ".";
        LogOculusWarning(message.c_str());
        loaded = false;
    };
    resolve("ovrp_Initialize", plugin->Initialize);
    resolve("ovrp_Shutdown", plugin->Shutdown);
    resolve("ovrp_PreInitialize", plugin->PreInitialize);
    resolve("ovrp_SetupDistortionWindow", plugin->SetupDistortionWindow);
    resolve("ovrp_DestroyDistortionWindow", plugin->DestroyDistortionWindow);
    resolve("ovrp_RecreateEyeTexture", plugin->RecreateEyeTexture);
    resolve("ovrp_ReleaseEyeTexture", plugin->ReleaseEyeTexture);
    resolve("ovrp_GetEyePose", plugin->GetEyePose);
    resolve("ovrp_GetEyeFrustum", plugin->GetEyeFrustum);
    resolve("ovrp_GetEyeTextureSize", plugin->GetEyeTextureSize);
    resolve("ovrp_GetNativePointer", plugin->GetNativePointer);
    resolve("ovrp_GetBufferCount", plugin->GetBufferCount);
    resolve("ovrp_Update", plugin->Update);
    resolve("ovrp_BeginFrame", plugin->BeginFrame);
    resolve("ovrp_EndEye", plugin->EndEye);
    resolve("ovrp_EndFrame", plugin->EndFrame);
    resolve("ovrp_GetString", plugin->GetString);
    resolve("ovrp_GetFloat", plugin->GetFloat);
    resolve("ovrp_SetFloat", plugin->SetFloat);
    resolve("ovrp_SetCaps", plugin->SetCaps);
    resolve("ovrp_GetCaps", plugin->GetCaps);
    resolve("ovrp_RecenterPose", plugin->RecenterPose);
    resolve("ovrp_GetAdapterId", plugin->GetAdapterId);
    plugin->hasGetStatus2 = false;
    plugin->GetStatus = nullptr;
    // GetStatus2 is preferred and GetStatus is the fallback; the load fails only if both are
    // absent. Neither successful lookup logs anything, and OVRPluginStatus uses hasGetStatus2 to
    // choose between them.
    if (ResolveOculusSymbol(handle, "ovrp_GetStatus2", plugin->GetStatus2))
        plugin->hasGetStatus2 = true;
    else if (!ResolveOculusSymbol(handle, "ovrp_GetStatus", plugin->GetStatus))
    {
        DebugStringToFile("VR: Oculus could not be loaded: ovrp_GetStatus.", 0, __FILE__, __LINE__, kLogModeError);
        loaded = false;
    }
    return loaded;
}

bool OVRPluginStatus(const OVRPlugin& plugin, unsigned bit)
{
    // A table that was never loaded has null pointers and reports false for every bit, so status
    // can be asked before Initialize.
    if (plugin.hasGetStatus2)
        return plugin.GetStatus2 != nullptr && plugin.GetStatus2(bit) != 0;
    if (plugin.GetStatus == nullptr)
        return false;
    const unsigned word = plugin.GetStatus();
    if (bit == kOVRStatusFocus || bit == kOVRStatusQuit)
        return (word & kOlderStatusFocusOrQuit) != 0;
    return (word & bit) != 0;
}

// Maps the renderer to the plugin's API number, with 0 for one it has no number for. The
// Initialize event compares against 1, 3 and 5 when it picks the caps, so both places must change
// together.
int GetRenderAPIType(int renderer)
{
    switch (renderer)
    {
    case kGfxRendererOpenGL:
    case kGfxRendererOpenGLCore: return 1;
    case kGfxRendererD3D9: return 3;
    case kGfxRendererD3D11: return 5;
    case kGfxRendererOpenGLES20:
    case kGfxRendererOpenGLES3x: return 2;
    default: return 0;
    }
}

void OnLogMessage(OVR::ovrpLogLevel level, const char* message)
{
    // The plugin may pass a null message, which is logged as empty text.
    const char* text = message != nullptr ? message : "";
    if (level == 0 || level == 1)
        LogOculusLine(text);
    else
        LogOculusWarning(text);
}

void VRInputOculus::Update(unsigned frameIndex)
{
    // No plugin is set until VRDeviceOculus::Initialize succeeds, and until then the nodes keep
    // their values.
    if (m_Plugin == nullptr)
        return;
    m_Plugin->Update(frameIndex);
    OVR::ovrpPosef poses[2];
    bool finite[2];
    for (int eye = 0; eye < 2; ++eye)
    {
        poses[eye] = m_Plugin->GetEyePose(eye);
        // A pose the runtime cannot give (not a number) leaves the node where it was.
        finite[eye] = FinitePose(poses[eye]);
        if (!finite[eye])
            continue;
        // Stored by eye number but read back below as kVRNodeLeftEye and kVRNodeRightEye, so those
        // two nodes must have the values 0 and 1.
        m_NodePositions[eye] = NodePosition(poses[eye]);
        m_NodeRotations[eye] = NodeRotation(poses[eye]);
    }
    // The head needs both eyes. If one pose is refused, the head and centre eye keep their last
    // values even though the other eye has moved.
    if (!finite[0] || !finite[1])
        return;
    // The head sits midway between the eyes: x of -0.032 and 0.032 gives 0.
    const Vector3f middle = (m_NodePositions[kVRNodeLeftEye] + m_NodePositions[kVRNodeRightEye]) * 0.5f;
    const Quaternionf left = m_NodeRotations[kVRNodeLeftEye];
    Quaternionf right = m_NodeRotations[kVRNodeRightEye];
    // A quaternion and its negative are the same rotation. Without this flip, two nearly equal eye
    // rotations of opposite sign would cancel out in the average.
    if (left.x * right.x + left.y * right.y + left.z * right.z + left.w * right.w < 0.0f)
        right = Quaternionf(-right.x, -right.y, -right.z, -right.w);
    Quaternionf average((left.x + right.x) * 0.5f, (left.y + right.y) * 0.5f, (left.z + right.z) * 0.5f,
                        (left.w + right.w) * 0.5f);
    const float length = std::sqrt(average.x * average.x + average.y * average.y + average.z * average.z +
                                   average.w * average.w);
    // Averaging shortens the quaternion, so it is brought back to unit length. A length too small
    // to divide by falls back to the left eye.
    average = length > 1e-6f ? Quaternionf(average.x / length, average.y / length, average.z / length,
                                           average.w / length)
                             : left;
    for (VRNode node : {kVRNodeHead, kVRNodeCenterEye})
    {
        m_NodePositions[node] = middle;
        m_NodeRotations[node] = average;
    }
}

VRDeviceOculus::VRDeviceOculus(VRInputOculus* input)
    : VRDevice(input)
    , m_EyeTextures(kMemVR)
    , m_EyeSurfaces(kMemVR)
    , m_FieldOfView(60.0f)
    , m_Aspect(16.0f / 9.0f)
    , m_FrameIndex(kOculusNoFrame)
    , m_BufferCount(0)
    , m_FrameBegun(false)
    , m_GfxFrameBegun(false)
    , m_DistortionWindow(false)
    , m_DeviceLost(false)
{
}

VRDeviceOculus::~VRDeviceOculus()
{
    // A virtual call in a destructor runs this class's version. It has to happen here, while the
    // eye textures and flags still exist; the base destructor deletes the input afterwards.
    CleanupGfxResources();
    m_EyeTextures.clear();
    m_EyeSurfaces.clear();
}

unsigned VRDeviceOculus::GetFrameFence()
{
    return s_FrameFence;
}

bool VRDeviceOculus::RuntimeInitialized() const
{
    return OVRPluginStatus(s_OVRPlugin, kOVRStatusInitialized);
}

void VRDeviceOculus::SendEvent(OculusEvent event)
{
    // The event travels as a frame number. Casting through int keeps its bit pattern, so
    // BeginFrameGfxThread gets the same negative value back; an event value of 0 or more would be
    // taken for a frame.
    if (IsGfxDevice())
        GetGfxDevice().BeginFrameVR(static_cast<unsigned>(static_cast<int>(event)));
}

bool VRDeviceOculus::Initialize()
{
    // A failed load or a zero from PreInitialize leaves the input without a plugin, so its Update
    // stays idle. The runtime itself is started later, by the Initialize event.
    if (!LoadOVRPlugin(&s_OVRPlugin, GetPluginName().c_str()))
        return false;
    if (s_OVRPlugin.PreInitialize() == 0)
        return false;
    // The cast is sound because the constructor accepts only a VRInputOculus, but the input must
    // not be null here.
    static_cast<VRInputOculus*>(m_Input)->SetOculusPlugin(&s_OVRPlugin);
    return true;
}

int VRDeviceOculus::GetAdapterId() const
{
    return s_OVRPlugin.GetAdapterId != nullptr ? s_OVRPlugin.GetAdapterId() : 0;
}

void VRDeviceOculus::BeginFrameGfxThread(unsigned frameIndex)
{
    const int value = static_cast<int>(frameIndex);
    // Frame numbers are zero or positive as an int and go straight to the plugin; negative values
    // are OculusEvent codes handled by the switch below.
    if (value >= 0)
    {
        m_GfxFrameBegun = true;
        struct Call { unsigned frame; } call = {frameIndex};
        WithPluginRender([](void* c) { s_OVRPlugin.BeginFrame(static_cast<Call*>(c)->frame); }, &call);
        return;
    }
    switch (value)
    {
    case kOculusEventDestroyDistortionWindow:
        // The flag keeps setup and destruction paired, so a repeated event does not reach the
        // plugin twice. It is cleared even when the runtime has already stopped.
        if (m_DistortionWindow && RuntimeInitialized())
            WithPluginRender([](void*) { s_OVRPlugin.DestroyDistortionWindow(); }, nullptr);
        m_DistortionWindow = false;
        break;
    case kOculusEventSetupDistortionWindow:
        if (!m_DistortionWindow && RuntimeInitialized())
        {
            WithPluginRender([](void* device) {
                static_cast<VRDeviceOculus*>(device)->m_DistortionWindow = s_OVRPlugin.SetupDistortionWindow() != 0;
            }, this);
        }
        break;
    case kOculusEventShutdown:
        if (RuntimeInitialized())
            WithPluginRender([](void*) { s_OVRPlugin.Shutdown(); }, nullptr);
        break;
    case kOculusEventInitialize:
    {
        // An initialised runtime is left alone, so sending this event again is harmless.
        if (RuntimeInitialized())
            break;
        GfxDevice* real = GetApiGfxDevicePtr();
        const int api = GetRenderAPIType(real != nullptr ? (int)real->GetRenderer() : (int)kGfxRendererNull);
        struct Start
        {
            VRDeviceOculus* device;
            int api;
            bool started;
            bool capsAccepted;
        } start = {this, api, false, false};
        WithPluginRender([](void* c) {
            Start& s = *static_cast<Start*>(c);
            s.started = s_OVRPlugin.Initialize(s.api, &OnLogMessage) != 0;
            if (!s.started)
                return;
            s_OVRPlugin.SetFloat(kOculusFloatRenderScale, s.device->m_RenderScale);
            unsigned caps = s_OVRPlugin.GetCaps();
            // OpenGL, number 1, drops the caps the runtime reported. The two Direct3D numbers, 3
            // and 5, keep them and add the D3D bit; other numbers pass them on unchanged.
            if (s.api == 1)
                caps = 0;
            else if (s.api == 3 || s.api == 5)
                caps |= kOculusCapsD3D;
            s.capsAccepted = s_OVRPlugin.SetCaps(caps) != 0;
            // A first update without a frame number, made only once the caps are accepted.
            if (s.capsAccepted)
                s_OVRPlugin.Update(kOculusNoFrame);
        }, &start);
        // Failures are dealt with after the plugin bracket has closed, since SetEnabled(false)
        // runs hooks that change the player settings and reset the poses.
        if (!start.started)
        {
            LogOculusWarning("Bad config or LibOVR not found. VR disabled.");
            SetEnabled(false);
        }
        else if (!start.capsAccepted)
        {
            LogOculusWarning("Could not set Oculus caps. VR disabled.");
            SetEnabled(false);
        }
        break;
    }
    default:
        break;
    }
}

void VRDeviceOculus::InitializeGfxResources()
{
    GetAdapterId();
    PlayerSettings* player = GetPlayerSettingsPtr();
    // Needs both settings objects. The changes below are made to the engine's live screen, sensor
    // and player settings.
    if (player == nullptr || GetQualitySettingsPtr() == nullptr)
        return;
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        screen->RequestOrientation(static_cast<ScreenOrientation>(3));
        screen->SetScreenTimeout(-1);
    }
    SetGyroEnabled(0, false);
    player->d3d11FullscreenMode = 1;
}

void VRDeviceOculus::CleanupGfxResources()
{
    // Textures go first, while the runtime is still up. The events are then queued in order,
    // window before shutdown, and the wait lets them finish before the caller goes on, which
    // matters when the caller is the destructor.
    DestroyEyeTextures();
    if (IsGfxDevice() && RuntimeInitialized())
    {
        SendEvent(kOculusEventDestroyDistortionWindow);
        SendEvent(kOculusEventShutdown);
        WaitForGfxDevice();
    }
}

void VRDeviceOculus::OnEnterPlayMode()
{
    // A repeated call while already playing does not set up again; it only asks for a new device
    // if this one is not active.
    if (m_InPlayMode)
    {
        if (!GetActive())
            RequestRecreate();
        return;
    }
    if (!IsWorldPlaying() || GetVRPlayerPauseState() != 0)
        VRDevice::RequestRecreate();
    // The index must be reset before any frame, so that counting starts at 0. The base call then
    // restores the render scale and poses before the Initialize event sends the scale to the
    // runtime.
    m_FrameIndex = kOculusNoFrame;
    VRDevice::OnEnterPlayMode();
    SendEvent(kOculusEventInitialize);
    SendEvent(kOculusEventSetupDistortionWindow);
    // GetDevicePresent below depends on what the Initialize event did, so the queue must drain
    // first.
    WaitForGfxDevice();
    PlayerSettings* player = GetPlayerSettingsPtr();
    // Saved before the value is forced to true below; OnExitPlayMode and OnEnabledUpdated put it
    // back.
    if (player != nullptr)
        m_SavedRunInBackground = player->runInBackground;
    if (GetDevicePresent())
    {
        // CreateEyeTextures calls plugin functions without testing the pointers, which a present
        // headset guarantees are loaded.
        CreateEyeTextures();
        CalculateFOVAndAspect();
        if (player != nullptr)
            player->runInBackground = true;
    }
    else
    {
        // Writes the field directly, so OnEnabledUpdated does not run in the middle of entering
        // play mode.
        m_Enabled = false;
        LogOculusWarning("Oculus HMD not present. VRSettings.enabled set to false.");
    }
}

void VRDeviceOculus::OnExitPlayMode()
{
    PlayerSettings* player = GetPlayerSettingsPtr();
    // Must come before the base call, which clears m_InPlayMode. The test keeps a value that was
    // not saved from being written back.
    if (m_InPlayMode && player != nullptr)
        player->runInBackground = m_SavedRunInBackground;
    VRDevice::OnExitPlayMode();
    DestroyEyeTextures();
    SendEvent(kOculusEventDestroyDistortionWindow);
    SendEvent(kOculusEventShutdown);
}

void VRDeviceOculus::OnPause(bool paused)
{
    if (!paused && IsGfxDevice() && !GetGfxDevice().HandleInvalidState())
        LogOculusLine("Could not recreate Oculus VR window because GfxDevice is in an invalid state (device lost)");
    // Pausing takes the distortion window down and resuming sets it up again; m_DistortionWindow
    // makes a repeated pause or resume do nothing.
    SendEvent(paused ? kOculusEventDestroyDistortionWindow : kOculusEventSetupDistortionWindow);
}

void VRDeviceOculus::OnEnabledUpdated()
{
    // Switching on can be undone here: with the runtime up but no headset, the flag goes back to
    // false and the code below treats the device as disabled. With the runtime down, a new device
    // is requested instead.
    if (m_Enabled)
    {
        if (RuntimeInitialized())
        {
            if (!GetDevicePresent())
                m_Enabled = false;
        }
        else
            RequestRecreate();
    }
    PlayerSettings* player = GetPlayerSettingsPtr();
    if (player != nullptr)
    {
        if (m_Enabled)
        {
            if (!player->runInBackground)
                player->runInBackground = true;
        }
        else
            player->runInBackground = m_SavedRunInBackground;
    }
    VRDevice::OnEnabledUpdated();
}

int VRDeviceOculus::GetCurrentBuffer() const
{
    // Walks round the buffers by frame: with 3 buffers, frame 7 uses buffer 1. The count test
    // avoids a division by zero.
    return m_BufferCount > 0 ? static_cast<int>(m_FrameIndex % static_cast<unsigned>(m_BufferCount)) : 0;
}

RenderTexture* VRDeviceOculus::CurrentEyeTexture(int eye) const
{
    // Without buffers there is no per-buffer texture: the camera keeps its own target.
    if (m_BufferCount < 1 || m_EyeTextures.size() < static_cast<size_t>(2 * m_BufferCount))
        return nullptr;
    // The left eye's buffers come first, then the right eye's. With 3 buffers the left eye has 0
    // to 2 and the right eye 3 to 5, so the right eye in frame 7 uses index 4. CreateEyeTexture
    // and ReleaseEyeTexture undo this same layout.
    return m_EyeTextures[static_cast<size_t>((eye != 0 ? 1 : 0) * m_BufferCount + GetCurrentBuffer())];
}

void VRDeviceOculus::BeginFrame()
{
    if (!GetActive() || !IsWorldPlaying() || GetVRPlayerPauseState() != 0 || m_EyeTextures.empty())
        return;
    // The index moves on before it is sent, and it also switches GetCurrentBuffer, so textures
    // picked from here on belong to the new frame.
    ++m_FrameIndex;
    if (IsGfxDevice())
        GetGfxDevice().BeginFrameVR(m_FrameIndex);
    VRDevice::BeginFrame();
    // Tells Update which frame is open and lets EndFrame run; EndFrame resets it.
    m_FrameBegun = true;
}

void VRDeviceOculus::Update()
{
    if (GetVRPlayerPauseState() != 0)
    {
        m_Enabled = false;
        RequestRecreate();
        return;
    }
    if (!RuntimeInitialized())
        return;
    if (!GetActive())
    {
        // Remembers that the headset went away. When the device is active again, the branch below
        // requests a new device once instead of carrying on with the old session.
        if (!GetDevicePresent())
            m_DeviceLost = true;
        return;
    }
    if (m_DeviceLost)
    {
        // A member is written after this request, so the registered callback must not delete this
        // device before it returns.
        RequestRecreate();
        m_DeviceLost = false;
        return;
    }
    if (!IsWorldPlaying())
        return;
    // Poses are asked for the frame being rendered. Between frames that is the next one: before
    // the first BeginFrame the index is kOculusNoFrame, and adding 1 wraps to 0.
    const unsigned frame = m_FrameIndex + (m_FrameBegun ? 0u : 1u);
    CalculateFOVAndAspect();
    UpdateInputAndCameraTransforms(frame);
}

void VRDeviceOculus::OnPreRenderCameraUpdated()
{
    if (!GetActive())
        return;
    // Waits for the previous frame to finish before taking new poses. The fence is then reset, so
    // further cameras in the same frame do not wait again, though each one still refreshes the
    // poses.
    if (s_FrameFence != 0)
    {
        if (IsGfxDevice())
            GetGfxDevice().WaitOnCPUFence(s_FrameFence);
        s_FrameFence = 0;
    }
    Update();
}

void VRDeviceOculus::SetStereoRenderTarget(int eye)
{
    RenderTexture* texture = CurrentEyeTexture(eye);
    if (texture != nullptr && m_ActiveCamera != nullptr)
        m_ActiveCamera->SetTargetTexture(texture);
}

void VRDeviceOculus::EndEye(int eye)
{
    if ((GetActive() && IsWorldPlaying()) || GetVRPlayerPauseState() == 0)
    {
        if (IsGfxDevice())
            GetGfxDevice().EndEyeVR(static_cast<unsigned>(eye));
    }
}

void VRDeviceOculus::OnPostRender()
{
    RenderTexture* left = CurrentEyeTexture(0);
    RenderTexture* right = CurrentEyeTexture(1);
    if (left == nullptr || right == nullptr || m_ActiveCamera == nullptr)
        return;
    Orvel::Material* copy = ImageFilters::GetBlitCopyMaterial();
    // In mirror mode the right eye gets a copy of the left eye's image.
    if (m_ActiveCamera->GetStereoMirrorMode())
        ImageFilters::Blit(left, right, copy, -1, true, (CubemapFace)-1, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
    if (!m_ShowDeviceView)
        return;
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr || screen->GetHeight() <= 0 || left->GetWidth() <= 0 || left->GetHeight() <= 0)
        return;
    const float windowShape = static_cast<float>(screen->GetWidth()) / static_cast<float>(screen->GetHeight());
    const float eyeShape = static_cast<float>(left->GetWidth()) / static_cast<float>(left->GetHeight());
    // Compares window and eye shapes so the left eye fills the window without distortion, cropped
    // to its centre. A 16:9 window and a square eye give r = 1.778, scale (1, 0.5625) and offset
    // (0, 0.219): the middle 56 percent of the height is shown.
    const float r = windowShape / eyeShape;
    // A window of zero width gives r = 0, which would divide by zero below; written this way, the
    // test also refuses a value that is not a number.
    if (!(r > 0.0f) || !std::isfinite(r))
        return;
    Vector2f scale(1.0f, 1.0f / r);
    Vector2f offset(0.0f, (1.0f - 1.0f / r) * 0.5f);
    // The window is narrower than the eye, so the sides are cropped: r = 0.5 gives scale (0.5, 1)
    // and offset (0.25, 0).
    if (r < 1.0f)
    {
        scale = Vector2f(r, 1.0f);
        offset = Vector2f((1.0f - r) * 0.5f, 0.0f);
    }
    ImageFilters::Blit(left, nullptr, copy, -1, true, (CubemapFace)-1, scale, offset);
}

void VRDeviceOculus::EndFrame()
{
    if (!m_FrameBegun || !GetActive() || !IsWorldPlaying() || GetVRPlayerPauseState() != 0)
        return;
    if (IsGfxDevice())
        GetGfxDevice().EndFrameVR(m_FrameIndex);
    // From here Update asks for poses of the following frame. The fence comes after EndFrameVR so
    // that waiting on it covers the whole frame.
    m_FrameBegun = false;
    if (IsGfxDevice())
        s_FrameFence = GetGfxDevice().InsertCPUFence();
}

void VRDeviceOculus::EndEyeGfxThread(int eye)
{
    struct Call { int eye; } call = {eye};
    WithPluginRender([](void* c) { s_OVRPlugin.EndEye(static_cast<Call*>(c)->eye); }, &call);
}

void VRDeviceOculus::EndFrameGfxThread(unsigned frameIndex)
{
    // The first eye texture stands for the whole set, and no frame is ended until
    // BeginFrameGfxThread has begun one.
    if (m_EyeTextures.empty() || m_EyeTextures[0] == nullptr || !m_EyeTextures[0]->IsCreated() || !m_GfxFrameBegun)
        return;
    struct Call { unsigned frame; } call = {frameIndex};
    WithPluginRender([](void* c) { s_OVRPlugin.EndFrame(static_cast<Call*>(c)->frame); }, &call);
}

void VRDeviceOculus::DestroyEyeTextures()
{
    for (RenderTexture*& texture : m_EyeTextures)
    {
        if (texture != nullptr)
            DestroySingleObject(texture);
        texture = nullptr;
    }
    // Emptying the list makes CurrentEyeTexture return null and BeginFrame return early, so no
    // frame starts without textures. m_BufferCount is left as it is.
    m_EyeTextures.clear();
}

void VRDeviceOculus::CreateEyeTextures()
{
    // Existing textures are kept, so a caller that wants new ones has to call DestroyEyeTextures
    // first.
    if (!m_EyeTextures.empty() && m_EyeTextures[0] != nullptr && m_EyeTextures[0]->IsCreated())
        return;
    RenderTexture* active = RenderTexture::GetActive();
    const int count = s_OVRPlugin.GetBufferCount();
    m_BufferCount = count;
    DestroyEyeTextures();
    if (count < 1)
        return;
    const int largest = GetGraphicsCaps().maxRenderTextureSize;
    // The sizes of both eyes are checked before anything is allocated, so a refusal leaves no
    // textures behind.
    bool usable = count <= kOculusMaxBufferCount;
    for (int eye = 0; eye < 2 && usable; ++eye)
    {
        const uint64_t size = s_OVRPlugin.GetEyeTextureSize(eye);
        // Width is in the low 32 bits and height in the high 32: 0x000005A000000500 means 1280 by
        // 1440. If the graphics caps report no positive limit, only zero sizes are refused.
        const uint32_t width = static_cast<uint32_t>(size & 0xFFFFFFFFu);
        const uint32_t height = static_cast<uint32_t>(size >> 32);
        usable = width > 0 && height > 0 && (largest <= 0 || (width <= (uint32_t)largest && height <= (uint32_t)largest));
    }
    if (!usable)
    {
        // A runtime asking for more buffers or larger textures than we can give.
        m_BufferCount = 0;
        LogOculusWarning("Could not create Oculus eye textures. VR disabled.");
        SetEnabled(false);
        return;
    }
    m_EyeTextures.resize_initialized(static_cast<size_t>(2 * count), nullptr);
    PlayerSettings* player = GetPlayerSettingsPtr();
    const bool linear = player != nullptr && player->m_ActiveColorSpace == kLinearColorSpace;
    unsigned caps = s_OVRPlugin.GetCaps();
    // The sRGB bit follows the project's colour space and the cleared bit is removed either way.
    // Caps of 517 (512 + 4 + 1) become 5 in linear space and 4 otherwise.
    caps = linear ? (caps | kOculusCapsSRGB) : (caps & ~kOculusCapsSRGB);
    caps &= ~kOculusCapsCleared;
    if (s_OVRPlugin.SetCaps(caps) == 0)
    {
        LogOculusWarning("Could not set Oculus caps. VR disabled.");
        SetEnabled(false);
        return;
    }
    QualitySettings* quality = GetQualitySettingsPtr();
    // A quality level without anti-aliasing may report 0, but the texture is given at least one
    // sample.
    const int antiAliasing = quality != nullptr ? std::max(1, (int)quality->GetCurrent().antiAliasing) : 1;
    for (size_t i = 0; i < m_EyeTextures.size(); ++i)
    {
        // Integer division recovers the eye: with 3 buffers, indices 0 to 2 give eye 0 and 3 to 5
        // give eye 1.
        const uint64_t size = s_OVRPlugin.GetEyeTextureSize(static_cast<int>(i) / count);
        RenderTexture* texture =
            new (kMemBaseObject, 16, __FILE__, __LINE__) RenderTexture(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(texture);
        texture->Reset();
        texture->SetWidth(static_cast<int>(size & 0xFFFFFFFFu));
        texture->SetHeight(static_cast<int>(size >> 32));
        texture->SetColorFormat(static_cast<RenderTextureFormat>(7));
        texture->SetDepthFormat(static_cast<DepthBufferFormat>(2));
        texture->SetSRGBReadWrite(linear);
        texture->SetAntiAliasing(antiAliasing);
        texture->SetHideFlags(kOculusEyeTextureHideFlags);
        texture->SetVR(true);
        texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        // Stored before Create, because CreateEyeTexture finds the texture for a surface by
        // searching this list.
        m_EyeTextures[i] = texture;
        texture->Create();
        // Lets the creation finish before the texture is made active and cleared, so a buffer does
        // not show leftover memory.
        WaitForGfxDevice();
        RenderTexture::SetActive(texture, 0, (CubemapFace)-1, 0);
        if (IsGfxDevice())
            GetGfxDevice().Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    }
    // The loop changed the active render texture, so the one found on entry is put back.
    RenderTexture::SetActive(active, 0, (CubemapFace)-1, 0);
}

bool VRDeviceOculus::CreateEyeTexture(uint32_t nativeTexture, void* surface, void*, void* extra)
{
    RenderSurfaceBase* s = static_cast<RenderSurfaceBase*>(surface);
    if (s == nullptr || m_BufferCount < 1)
        return false;
    // Kept parallel to m_EyeTextures: the same index in both lists means the same eye and buffer,
    // which ReleaseEyeTexture uses to work back from a surface.
    if (m_EyeSurfaces.size() < m_EyeTextures.size())
        m_EyeSurfaces.resize_initialized(m_EyeTextures.size(), nullptr);
    for (size_t i = 0; i < m_EyeTextures.size(); ++i)
    {
        RenderTexture* texture = m_EyeTextures[i];
        // Surfaces are matched by texture ID. One that belongs to no eye texture falls through to
        // false and is not given to the plugin.
        if (texture == nullptr || texture->GetTextureID() != s->textureID)
            continue;
        m_EyeSurfaces[i] = s;
        const int eye = static_cast<int>(i) / m_BufferCount;
        const int buffer = static_cast<int>(i) % m_BufferCount;
        const int sRGB = (s->flags & 4u) != 0 ? 1 : 0;
        void* native = reinterpret_cast<void*>(static_cast<uintptr_t>(nativeTexture));
        return s_OVRPlugin.RecreateEyeTexture(eye, buffer, native, s->width, s->height, s->samples, sRGB, extra) != 0;
    }
    return false;
}

void VRDeviceOculus::ReleaseEyeTexture(void*, void* surface)
{
    // Both divisions below need a positive buffer count.
    if (m_BufferCount < 1)
        return;
    for (size_t i = 0; i < m_EyeSurfaces.size(); ++i)
    {
        if (m_EyeSurfaces[i] == surface)
            s_OVRPlugin.ReleaseEyeTexture(static_cast<int>(i) / m_BufferCount, static_cast<int>(i) % m_BufferCount);
    }
}

bool VRDeviceOculus::RecreateEyeTextures()
{
    if (!GetActive())
        return false;
    // CreateEyeTextures returns early while textures exist, so they must be destroyed first.
    DestroyEyeTextures();
    CreateEyeTextures();
    return true;
}

void VRDeviceOculus::OnRenderScaleUpdated()
{
    if (!GetActive())
        return;
    s_OVRPlugin.SetFloat(kOculusFloatScaleReset, 1.0f);
    // Only the value sent to the runtime is held within 0.01 to 4: a scale of 10 is sent as 4
    // while m_RenderScale stays 10. The textures are rebuilt afterwards because their size comes
    // from the runtime.
    s_OVRPlugin.SetFloat(kOculusFloatRenderScale, std::min(4.0f, std::max(0.01f, m_RenderScale)));
    DestroyEyeTextures();
    CreateEyeTextures();
}

Matrix4x4f VRDeviceOculus::GetViewMatrix(int eye) const
{
    if (m_ActiveCamera == nullptr || m_Input == nullptr)
        return Matrix4x4f();
    Orvel::GameObject* go = m_ActiveCamera->GetGameObjectPtr();
    Transform* t = go != nullptr ? go->QueryComponentTransform() : nullptr;
    // A camera without a transform passes null, while a missing camera or input gives a default
    // matrix above.
    return m_Input->GetWorldToCameraMatrix(eye != 0 ? kVRNodeRightEye : kVRNodeLeftEye, t);
}

Matrix4x4f VRDeviceOculus::GetProjectionMatrix(int) const
{
    Matrix4x4f projection;
    // Both eyes get the same projection: the camera's own field of view with the aspect measured
    // from the headset.
    if (m_ActiveCamera != nullptr)
        projection.SetPerspective(m_ActiveCamera->GetFov(), m_Aspect, m_ActiveCamera->GetNear(), m_ActiveCamera->GetFar());
    return projection;
}

void VRDeviceOculus::GetCullingParameters(Matrix4x4f& view, Matrix4x4f& projection, float& separation) const
{
    // The three outputs are left untouched when there is no camera or input, so callers should
    // initialise them.
    if (m_ActiveCamera == nullptr || m_Input == nullptr)
        return;
    Orvel::GameObject* go = m_ActiveCamera->GetGameObjectPtr();
    Transform* t = go != nullptr ? go->QueryComponentTransform() : nullptr;
    view = m_Input->GetWorldToCameraMatrix(kVRNodeCenterEye, t);
    separation = GetStereoSeparation();
    const float fov = m_ActiveCamera->GetFov();
    // Distance to step back so that one frustum covers both eyes: half the separation over the
    // tangent of half the field of view. With 0.064 and 90 degrees the tangent is 1 and d is
    // 0.032.
    const float d = (separation * 0.5f) / std::tan(fov * 3.14159265358979f / 360.0f);
    view.Get(2, 3) -= d;
    // Near and far grow by the same d, which keeps both planes where they were although the
    // viewpoint has moved back.
    projection.SetPerspective(fov, m_Aspect, m_ActiveCamera->GetNear() + d, m_ActiveCamera->GetFar() + d);
}

void VRDeviceOculus::CalculateFOVAndAspect()
{
    if (s_OVRPlugin.GetEyeFrustum == nullptr)
        return;
    const OVR::ovrpFrustumf frustum = s_OVRPlugin.GetEyeFrustum(0);
    s_OVRPlugin.GetEyeTextureSize(0);
    // Both values are full angles in radians. With 1.5708 for each, the field of view is 90
    // degrees and the aspect tan(0.7854) / tan(0.7854) = 1.
    const float horizontal = frustum.values[2];
    const float vertical = frustum.values[3];
    const float tanVertical = std::tan(vertical * 0.5f);
    const float aspect = std::tan(horizontal * 0.5f) / tanVertical;
    const float degrees = vertical * 180.0f / 3.14159265358979f;
    // A frustum the runtime cannot give (not a number, or beyond our bounds of
    // 1 to 179 degrees and an aspect of 0.05 to 20) keeps the last field of
    // view and aspect.
    if (!(degrees >= 1.0f && degrees <= 179.0f) || !(aspect >= 0.05f && aspect <= 20.0f))
        return;
    m_FieldOfView = degrees;
    m_Aspect = aspect;
}

float VRDeviceOculus::GetStereoSeparation() const
{
    return m_Input != nullptr ? m_Input->GetEyeSeparation() : 0.0f;
}

bool VRDeviceOculus::GetDevicePresent() const
{
    // The runtime must be initialised before its presence bit counts, so a headset is not reported
    // before the Initialize event has succeeded.
    return RuntimeInitialized() && OVRPluginStatus(s_OVRPlugin, kOVRStatusPresent);
}

bool VRDeviceOculus::GetApplicationHasVRFocus() const
{
    // An inactive device reports focus, so code that waits for focus is not held up while VR is
    // off.
    return !GetActive() || OVRPluginStatus(s_OVRPlugin, kOVRStatusFocus);
}

bool VRDeviceOculus::ShouldQuit() const
{
    return OVRPluginStatus(s_OVRPlugin, kOVRStatusQuit);
}

void* VRDeviceOculus::GetNativePtr() const
{
    return GetActive() && s_OVRPlugin.GetNativePointer != nullptr ? s_OVRPlugin.GetNativePointer() : nullptr;
}

std::string VRDeviceOculus::GetDeviceModel() const
{
    if (!GetDevicePresent() || s_OVRPlugin.GetString == nullptr)
        return std::string();
    const char* model = s_OVRPlugin.GetString(kOculusStringModel);
    // A null name is turned into an empty string, since building a std::string from null is
    // undefined.
    return model != nullptr ? std::string(model) : std::string();
}

Vector3f VRDeviceOculus::GetLocalPosition(VRNode node) const
{
    // The empty PPtr asks for the pose without a reference transform, unlike the camera update,
    // which passes the camera's own.
    return m_Input != nullptr ? m_Input->GetLocalPosition(node, PPtr<Transform>()) : Vector3f(0.0f, 0.0f, 0.0f);
}

Quaternionf VRDeviceOculus::GetLocalRotation(VRNode node) const
{
    return m_Input != nullptr ? m_Input->GetLocalRotation(node, PPtr<Transform>()) : Quaternionf::identity();
}

void VRDeviceOculus::Recenter()
{
    if (RuntimeInitialized() && s_OVRPlugin.RecenterPose != nullptr)
        s_OVRPlugin.RecenterPose();
}

VRDevice* CreateOculusVRDevice()
{
    // The input is handed over to the device, whose base destructor frees it under the same kMemVR
    // label. The returned device has loaded nothing yet; Initialize has to succeed before it can
    // be used.
    VRInputOculus* input = ORVEL_NEW(VRInputOculus, kMemVR)();
    return ORVEL_NEW(VRDeviceOculus, kMemVR)(input);
}
