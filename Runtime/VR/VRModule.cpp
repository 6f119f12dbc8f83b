/*
 * Owns the lifetime of the current VR device and ties it to the engine's events. Initialization
 * only registers callbacks; the device is created just before engine graphics start and gets its
 * graphics resources once they are up. Requests to swap the device or rebuild its eye textures
 * merely set flags, which the early-update hook acts on later, so code running inside the device
 * can ask for its own replacement. A scene load can also start play mode or swap the device at
 * once. A device pointer held across a recreation is stale and has to be fetched again.
 */
#include "Runtime/VR/VRModule.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/VR/VRDeviceOculus.h"
#include "Runtime/VR/VRDevices.h"

#include <string>

namespace
{
bool s_RecreateDeviceRequested = false;
// Meaningful only while s_RecreateDeviceRequested is set. A later request overwrites an earlier
// one, so the last type asked for wins.
VRDeviceType s_RequestedDevice = kVRDeviceNone;
bool s_RecreateTexturesRequested = false;
VRPlayerPauseFunctions s_VRPause = {nullptr, nullptr};

// In this state a pending device or eye-texture recreation is put off with its flag still set, so
// a later early update tries it again.
const int kVRPauseOnFocusLossOrQuit = 2;

int GetVRModulePause()
{
    return s_VRPause.getPause != nullptr ? s_VRPause.getPause() : 0;
}

void SetVRModulePause(int state)
{
    if (s_VRPause.setPause != nullptr)
        s_VRPause.setPause(state, true);
}

void DestroyVRDevice(VRDevice* device)
{
    if (device != nullptr)
        ORVEL_DELETE(device, kMemVR);
}

// These four hooks use the device without a null check: CreateVRModule installs them only after
// Initialize succeeds, and CleanupVRModule removes them before the device goes.
void VRFixedUpdateHook() { GetVRDevice()->FixedUpdate(); }
void VRBeginFrameHook() { GetVRDevice()->BeginFrame(); }
void VRUpdateHook() { GetVRDevice()->Update(); }
void VREndFrameHook() { GetVRDevice()->EndFrame(); }

void VRInitializeGfxResources()
{
    if (VRDevice* device = GetVRDevice())
        device->InitializeGfxResources();
}

void VRCleanupGfxResources()
{
    if (VRDevice* device = GetVRDevice())
        device->CleanupGfxResources();
}

void VRBeforeInitializeEngineGraphics()
{
    CreateVRModule(VRDevice::DetermineWhichVRDeviceIsRequested());
}
} // namespace

void SetVRPlayerPauseFunctions(const VRPlayerPauseFunctions& functions)
{
    s_VRPause = functions;
}

int GetVRPlayerPauseState()
{
    return GetVRModulePause();
}

bool IsVRDeviceRecreationRequested()
{
    return s_RecreateDeviceRequested;
}

bool IsVREyeTextureRecreationRequested()
{
    return s_RecreateTexturesRequested;
}

void InitializeVRModule()
{
    GfxDevice::CleanupGfxDeviceResourcesCallbacks.RegisterOnce(&VRCleanupGfxResources);
    GfxDevice::InitializeGfxDeviceResourcesCallbacks.RegisterOnce(&VRInitializeGfxResources);
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    // The device has to exist before initializedEngineGraphics asks it for graphics resources, so
    // it is created on the earlier of the two events.
    callbacks.beforeInitializeEngineGraphics.RegisterOnce(&VRBeforeInitializeEngineGraphics);
    callbacks.initializedEngineGraphics.RegisterOnce(&VRInitializeGfxResources);
    callbacks.playerQuit.RegisterOnce(&VRCleanupGfxResources);
    gPlayerLoopCallbacks.VREarlyUpdate = &VREarlyUpdate;
    callbacks.sceneLoadedBeforeAwake.RegisterOnce(&VRLoadScene);
    VRDevice::SetRecreateDeviceFunction(&RequestRecreateVRDevice);
    VRDevice::SetRecreateEyeTexturesFunction(&RequestRecreateVREyeTextures);
}

void CleanupVRModule()
{
    if (VRDevice* device = GetVRDevice())
    {
        // The hooks go first because they call the device unchecked, and the global pointer is
        // cleared before the delete so that it does not outlive the object. VREarlyUpdate stays
        // installed, as it copes with having no device.
        gPlayerLoopCallbacks.VRBeginFrame = nullptr;
        gPlayerLoopCallbacks.VRFixedUpdate = nullptr;
        gPlayerLoopCallbacks.VREndFrame = nullptr;
        gPlayerLoopCallbacks.VRUpdate = nullptr;
        // The render thread may still run commands that call the device.
        if (IsGfxDevice())
        {
            GfxDevice& gfx = GetGfxDevice();
            gfx.WaitOnCPUFence(gfx.InsertCPUFence());
        }
        SetIVRDevice(nullptr);
        DestroyVRDevice(device);
    }
    SetIVRDevice(nullptr);
}

// Does not itself take the old device out of play mode or free its graphics resources;
// RecreateVRDevice does both before calling this.
void CreateVRModule(VRDeviceType type)
{
    CleanupVRModule();
    VRDevice* device = nullptr;
    switch (type)
    {
    case kVRDeviceStereo: device = CreateStereoVRDevice(); break;
    case kVRDeviceSplit: device = CreateSplitVRDevice(); break;
    case kVRDeviceOculus: device = CreateOculusVRDevice(); break;
    // Takes kVRDeviceNone, the types without a case above, such as kVRDeviceMorpheus (4), and
    // numbers outside the enumerators. The null device gets no player-loop hooks.
    default:
        SetIVRDevice(CreateNullVRDevice());
        return;
    }
    SetIVRDevice(device);
    const std::string name = VRDevice::GetDeviceName(type);
    if (device->Initialize())
    {
        SetIVRDevice(device);
        printf_console("[VRDevice] Successfully created device %s.\n", name.c_str());
        gPlayerLoopCallbacks.VRFixedUpdate = &VRFixedUpdateHook;
        gPlayerLoopCallbacks.VRBeginFrame = &VRBeginFrameHook;
        gPlayerLoopCallbacks.VRUpdate = &VRUpdateHook;
        gPlayerLoopCallbacks.VREndFrame = &VREndFrameHook;
        return;
    }
    const std::string message = "[VRDevice] Initialization of device " + name + " failed.\n";
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
    SetIVRDevice(nullptr);
    DestroyVRDevice(device);
    SetIVRDevice(CreateNullVRDevice());
}

void RequestRecreateVRDevice(VRDeviceType type)
{
    s_RecreateDeviceRequested = true;
    s_RequestedDevice = type;
}

void RequestRecreateVREyeTextures()
{
    s_RecreateTexturesRequested = true;
}

// An early return leaves the request pending. A swap moves the new device through graphics
// resources and then play mode, the reverse of how the old one was taken down.
void RecreateVRDevice()
{
    if (!s_RecreateDeviceRequested || GetVRModulePause() == kVRPauseOnFocusLossOrQuit)
        return;
    if (IsGfxDevice() && GetGfxDevice().GetRenderer() == kGfxRendererNull)
        return;
    if (VRDevice* device = GetVRDevice())
    {
        device->ExitPlayMode();
        device->CleanupGfxResources();
    }
    CreateVRModule(s_RequestedDevice);
    if (VRDevice* device = GetVRDevice())
    {
        device->InitializeGfxResources();
        device->EnterPlayMode();
    }
    // Cleared last, so a request made while the swap runs does not trigger another one on the next
    // frame.
    s_RecreateDeviceRequested = false;
    s_RecreateTexturesRequested = false;
}

void VREarlyUpdate()
{
    if (VRDevice* device = GetVRDevice())
    {
        // The pause state is touched only when the focus changes. With focus and lost both false
        // it is set to 1 and the loss remembered; on the next frame lost is true, neither branch
        // runs, and the state is left alone.
        const bool focus = device->GetApplicationHasVRFocus();
        const bool lost = device->GetHasLostFocus();
        if (focus && lost)
        {
            SetVRModulePause(0);
            device->SetHasLostFocus(false);
        }
        else if (!focus && !lost)
        {
            device->SetHasLostFocus(true);
            SetVRModulePause(1);
        }
    }
    // Runs before the eye-texture step because a completed swap also settles a pending texture
    // request. The device is looked up again afterwards since the old one may be gone.
    RecreateVRDevice();
    if (s_RecreateTexturesRequested && GetVRModulePause() != kVRPauseOnFocusLossOrQuit)
    {
        if (VRDevice* device = GetVRDevice())
        {
            if (device->RecreateEyeTextures())
                s_RecreateTexturesRequested = false;
        }
    }
    if (VRDevice* device = GetVRDevice())
        device->UpdateVRSplashScreen();
}

void VRLoadScene(int, AwakeFromLoadQueue&, int loadingMode)
{
    VRDevice* device = GetVRDevice();
    if (device == nullptr)
        return;
    switch (loadingMode)
    {
    case 0:
        device->InitializePoses();
        break;
    case 2:
    case 4:
    {
        // A device already running keeps going, and requests made earlier stay pending.
        if (device->GetInPlayMode() && device->GetActive())
            break;
        s_RecreateTexturesRequested = false;
        s_RecreateDeviceRequested = false;
        const VRDeviceType requested = VRDevice::DetermineWhichVRDeviceIsRequested();
        // Keeping the device takes a matching type and, when VR is supported, an enabled device. A
        // request for kVRDeviceOculus (3) while a stereo device (1) is current fails the first
        // test and leads to a swap.
        if (requested == device->GetDeviceType() &&
            (!GetVRStartupEnvironment().virtualRealitySupported() || device->GetEnabled()))
        {
            device->EnterPlayMode();
            break;
        }
        s_RecreateDeviceRequested = true;
        s_RequestedDevice = requested;
        // Tried at once; if the pause state or a null renderer holds it back, the flag just set
        // lets VREarlyUpdate finish the job.
        RecreateVRDevice();
        break;
    }
    case 3:
        device->ExitPlayMode();
        break;
    default:
        break;
    }
}

void InitializeModule_VR()
{
    InitializeVRModule();
}

void CleanupModule_VR()
{
    CleanupVRModule();
}
