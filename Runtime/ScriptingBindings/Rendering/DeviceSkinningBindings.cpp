#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/ScriptingBindings/Rendering/DeviceSkinningBindings.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"

// The capability alone, and only on a device that can skin (one that gives
// the bones it takes, the GL core device with transform feedback): skinned
// renderers awoken after it is on get a bone buffer and skin on the device
// when the player settings allow it too.
bool DeviceSkinning_Get_Custom_PropCapability()
{
    return GetGraphicsCaps().hasGPUSkinning;
}

void DeviceSkinning_Set_Custom_PropCapability(bool value)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasGPUSkinning = value && caps.maxGPUSkinningBones > 0;
}

#define ORVEL_ICALL_GROUP DeviceSkinning
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Rendering/DeviceSkinningBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

void ExportDeviceSkinningBindings()
{
    RegisterInternalCallTable(s_DeviceSkinning_IcallNames, s_DeviceSkinning_IcallFuncs, kDeviceSkinning_IcallCount);
}
