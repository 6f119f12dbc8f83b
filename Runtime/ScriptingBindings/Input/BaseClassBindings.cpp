// The first group of the registration table: what the machine and the graphics
// device are (SystemInfo); the group's other part, the coroutine's release,
// script-defined data objects and the profiler, is the core calls'
// (BaseClassRuntimeBindings.cpp).

#include "Platform/Linux/SystemInfo.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Input/DeviceSensors.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/Rendering/ShadowCulling.h"

namespace
{
// The capabilities are asked for again on each call, so no answer below rests on a reference kept
// from an earlier device state.
const GraphicsCaps& Caps()
{
    return GetGraphicsCaps();
}

// Common exit for the text properties: each read makes its managed string here from a
// null-terminated C string.
MonoString* SystemInfoText(const char* text)
{
    return scripting_string_new(text);
}

// Shadows need render textures as well as platform support. The capability is tested first, so the
// platform check is not run at all when render textures are missing.
bool SupportsShadowsNow()
{
    return Caps().hasRenderToTexture && CheckPlatformSupportsShadows();
}
} // namespace

// SystemInfo

MonoString* SystemInfo_Get_Custom_PropOperatingSystem()
{
    // A temporary std::string lives until the end of the full return expression, so the c_str()
    // pointer stays valid while the managed string is made.
    return SystemInfoText(systeminfo::GetOperatingSystem().c_str());
}

MonoString* SystemInfo_Get_Custom_PropProcessorType()
{
    return SystemInfoText(systeminfo::GetProcessorType().c_str());
}

int SystemInfo_Get_Custom_PropProcessorFrequency()
{
    return systeminfo::GetProcessorFrequencyMHz();
}

int SystemInfo_Get_Custom_PropProcessorCount()
{
    return systeminfo::GetProcessorCount();
}

int SystemInfo_Get_Custom_PropSystemMemorySize()
{
    return systeminfo::GetPhysicalMemoryMB();
}

int SystemInfo_Get_Custom_PropGraphicsMemorySize()
{
    // The managed property is an int, hence the cast; the unit stays megabytes, as for the system
    // memory.
    return static_cast<int>(Caps().videoMemoryMB);
}

MonoString* SystemInfo_Get_Custom_PropGraphicsDeviceName()
{
    return SystemInfoText(Caps().rendererString.c_str());
}

MonoString* SystemInfo_Get_Custom_PropGraphicsDeviceVendor()
{
    return SystemInfoText(Caps().vendorString.c_str());
}

int SystemInfo_Get_Custom_PropGraphicsDeviceID()
{
    return Caps().rendererID;
}

int SystemInfo_Get_Custom_PropGraphicsDeviceVendorID()
{
    return Caps().vendorID;
}

int SystemInfo_Get_Custom_PropGraphicsDeviceType()
{
    // Before the device exists (no graphics yet) there is no renderer to name.
    return IsGfxDevice() ? static_cast<int>(GetGfxDevice().GetRenderer()) : 0;
}

MonoString* SystemInfo_Get_Custom_PropGraphicsDeviceVersion()
{
    return SystemInfoText(Caps().versionString.c_str());
}

int SystemInfo_Get_Custom_PropGraphicsShaderLevel()
{
    return Caps().shaderCaps;
}

bool SystemInfo_Get_Custom_PropGraphicsMultiThreaded()
{
    // Only the kGfxThreadingModeThreaded mode counts; every other mode answers false.
    return GetGfxThreadingMode() == kGfxThreadingModeThreaded;
}

bool SystemInfo_Get_Custom_PropSupportsShadows()
{
    return SupportsShadowsNow();
}

bool SystemInfo_Get_Custom_PropSupportsRawShadowDepthSampling()
{
    // A native shadow map alone is not enough: the same two conditions as for ordinary shadows
    // must hold too.
    return Caps().hasNativeShadowMap && SupportsShadowsNow();
}

bool SystemInfo_Get_Custom_PropSupportsRenderTextures()
{
    return Caps().hasRenderToTexture;
}

bool SystemInfo_Get_Custom_PropSupportsRenderToCubemap()
{
    return Caps().hasRenderToTexture && Caps().hasRenderToCubemap;
}

bool SystemInfo_Get_Custom_PropSupportsImageEffects()
{
    // The support value is a level, not a flag: 0 or less means no image effects, and a positive
    // level still needs render textures.
    return Caps().hasRenderToTexture && Caps().imageEffectSupport > 0;
}

bool SystemInfo_Get_Custom_PropSupports3DTextures()
{
    return Caps().has3DTexture;
}

bool SystemInfo_Get_Custom_PropSupportsComputeShaders()
{
    return Caps().hasComputeShaders;
}

bool SystemInfo_Get_Custom_PropSupportsInstancing()
{
    return Caps().hasInstancing;
}

bool SystemInfo_Get_Custom_PropSupportsSparseTextures()
{
    // Scripts get only yes or no here; the different non-zero levels of sparse texture support are
    // not told apart.
    return Caps().sparseTextureSupport != 0;
}

int SystemInfo_Get_Custom_PropSupportedRenderTargetCount()
{
    // Without render textures the count is 0, whatever maxMRTs holds. With them, a maxMRTs of 8 is
    // reported as 8.
    return Caps().hasRenderToTexture ? Caps().maxMRTs : 0;
}

int SystemInfo_Get_Custom_PropSupportsStencil()
{
    // Returned as a number, 1 or 0, because this entry's return type is int, unlike the bool
    // properties around it.
    return Caps().hasStencil ? 1 : 0;
}

int SystemInfo_Get_Custom_PropNpotSupport()
{
    return Caps().npotSupport;
}

int SystemInfo_Get_Custom_PropMaxTextureSize()
{
    return Caps().maxTextureSize;
}

MonoString* SystemInfo_Get_Custom_PropDeviceUniqueIdentifier()
{
    return SystemInfoText(systeminfo::GetDeviceUniqueIdentifier());
}

MonoString* SystemInfo_Get_Custom_PropDeviceName()
{
    return SystemInfoText(systeminfo::GetDeviceName());
}

MonoString* SystemInfo_Get_Custom_PropDeviceModel()
{
    return SystemInfoText(systeminfo::GetDeviceModel());
}

bool SystemInfo_Get_Custom_PropSupportsAccelerometer()
{
    return systeminfo::SupportsAccelerometer();
}

bool SystemInfo_Get_Custom_PropSupportsGyroscope()
{
    // The same function answers Input's gyroscope availability, so the two script properties
    // agree.
    return IsGyroAvailable();
}

bool SystemInfo_Get_Custom_PropSupportsLocationService()
{
    return systeminfo::SupportsLocationService();
}

bool SystemInfo_Get_Custom_PropSupportsVibration()
{
    return systeminfo::SupportsVibration();
}

int SystemInfo_Get_Custom_PropDeviceType()
{
    return 3; // a desktop
}

// Raises an argument exception for a value outside the slots, but answers false for a valid format
// when render textures are missing.
bool SystemInfo_CUSTOM_SupportsRenderTextureFormat(int format)
{
    // Compared unsigned, so that negative values are refused too.
    if (static_cast<unsigned>(format) >= GraphicsCaps::kRenderTextureFormatSlots)
        Scripting::RaiseArgumentException("Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat");
    // The format indexes the array directly, so this line relies on the raise above not returning.
    // Render texture support is tested first, and without it the array is not read.
    return Caps().hasRenderToTexture && Caps().supportsRenderTextureFormat[format];
}

bool SystemInfo_CUSTOM_SupportsTextureFormat(int format)
{
    // Formats start at 1 here, so 0 raises, whereas the render texture query above accepts 0. The
    // upper limit is exclusive: the last valid format is kTextureFormatSlots - 1.
    if (format < 1 || format >= GraphicsCaps::kTextureFormatSlots)
        Scripting::RaiseArgumentException("Failed SupportsTextureFormat; format is not a valid TextureFormat");
    return Caps().supportsTextureFormat[format];
}

// Both macros must be defined before the include below: the group name becomes part of the
// generated names, such as s_BaseClass_IcallNames, and the table names the entries to expand.
#define ORVEL_ICALL_GROUP BaseClass
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Input/BaseClassBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"
// Stops the build when the table's size changes, so an entry added or dropped by accident is
// noticed; a deliberate change must update the number too.
static_assert(kBaseClass_IcallCount == 37, "37 internal calls of SystemInfo");

// Registers the SystemInfo calls, then the rest of the group, so a caller needs only this one
// function for both parts.
void ExportBaseClassBindings()
{
    RegisterInternalCallTable(s_BaseClass_IcallNames, s_BaseClass_IcallFuncs, kBaseClass_IcallCount);
    ExportBaseClassRuntimeBindings();
}
