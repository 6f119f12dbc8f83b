// VR settings, device and input tracking for scripts: each call forwards to
// the registered device. Before a device is registered (the engine's graphics
// not started yet) a call answers as the null device would and changes nothing.

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRDevices.h"

namespace
{
/// The registered device, or a null device that answers in its place.
VRDevice& ScriptVRDevice()
{
    static VRDeviceNull s_Absent;
    VRDevice* device = GetVRDevice();
    return device != nullptr ? *device : s_Absent;
}

bool HasScriptVRDevice()
{
    return GetVRDevice() != nullptr;
}

MonoString* NewVRString(const std::string& text)
{
    return mono_string_new_len(mono_domain_get(), text.data(), static_cast<unsigned>(text.size()));
}
} // namespace

unsigned char VRSettings_Get_Custom_PropEnabled()
{
    return ScriptVRDevice().GetEnabled() ? 1 : 0;
}

void VRSettings_Set_Custom_PropEnabled(unsigned char value)
{
    if (HasScriptVRDevice())
        ScriptVRDevice().SetEnabled(value != 0);
}

unsigned char VRSettings_Get_Custom_PropShowDeviceView()
{
    return ScriptVRDevice().GetShowDeviceView() ? 1 : 0;
}

void VRSettings_Set_Custom_PropShowDeviceView(unsigned char value)
{
    if (HasScriptVRDevice())
        ScriptVRDevice().SetShowDeviceView(value != 0);
}

float VRSettings_Get_Custom_PropRenderScale()
{
    return ScriptVRDevice().GetRenderScale();
}

void VRSettings_Set_Custom_PropRenderScale(float value)
{
    if (HasScriptVRDevice())
        ScriptVRDevice().SetRenderScale(value);
}

int VRSettings_Get_Custom_PropLoadedDevice()
{
    return ScriptVRDevice().GetDeviceType();
}

void VRSettings_Set_Custom_PropLoadedDevice(int type)
{
    if (HasScriptVRDevice())
        VRDevice::RequestVRDevice(static_cast<VRDeviceType>(type), false);
}

unsigned char VRDevice_Get_Custom_PropIsPresent()
{
    return ScriptVRDevice().GetDevicePresent() ? 1 : 0;
}

MonoString* VRDevice_Get_Custom_PropFamily()
{
    return NewVRString(ScriptVRDevice().GetDeviceName());
}

MonoString* VRDevice_Get_Custom_PropModel()
{
    return NewVRString(ScriptVRDevice().GetDeviceModel());
}

void* VRDevice_CUSTOM_GetNativePtr()
{
    return ScriptVRDevice().GetNativePtr();
}

void InputTracking_CUSTOM_INTERNAL_CALL_GetLocalPosition(int node, Vector3f& value)
{
    value = ScriptVRDevice().GetLocalPosition(static_cast<VRNode>(node));
}

void InputTracking_CUSTOM_INTERNAL_CALL_GetLocalRotation(int node, Quaternionf& value)
{
    value = ScriptVRDevice().GetLocalRotation(static_cast<VRNode>(node));
}

void InputTracking_CUSTOM_Recenter()
{
    if (HasScriptVRDevice())
        ScriptVRDevice().Recenter();
}

// Registered one call at a time.
void ExportVRBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/VR/VRBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
