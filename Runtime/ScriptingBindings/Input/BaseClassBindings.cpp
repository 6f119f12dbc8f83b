// The first group of the registration table: what the machine and the graphics
// device are (SystemInfo), the coroutine's release, script-defined data
// objects (ZevorivoroRuravu) and the profiler, which this player does not
// have: its calls answer with empty values.

#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Input/DeviceSensors.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Rendering/ShadowCulling.h"

namespace
{
const GraphicsCaps& Caps()
{
    return GetGraphicsCaps();
}

MonoString* SystemInfoText(const char* text)
{
    return scripting_string_new(text);
}

bool SupportsShadowsNow()
{
    return Caps().hasRenderToTexture && CheckPlatformSupportsShadows();
}

void ReportProfilerUnsupported()
{
    ErrorString("Profiler is not supported in this build");
}
} // namespace

// SystemInfo

MonoString* SystemInfo_Get_Custom_PropOperatingSystem()
{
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
    return GetGfxThreadingMode() == kGfxThreadingModeThreaded;
}

bool SystemInfo_Get_Custom_PropSupportsShadows()
{
    return SupportsShadowsNow();
}

bool SystemInfo_Get_Custom_PropSupportsRawShadowDepthSampling()
{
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
    return Caps().sparseTextureSupport != 0;
}

int SystemInfo_Get_Custom_PropSupportedRenderTargetCount()
{
    return Caps().hasRenderToTexture ? Caps().maxMRTs : 0;
}

int SystemInfo_Get_Custom_PropSupportsStencil()
{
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

bool SystemInfo_CUSTOM_SupportsRenderTextureFormat(int format)
{
    // Compared unsigned, so that negative values are refused too.
    if (static_cast<unsigned>(format) >= GraphicsCaps::kRenderTextureFormatSlots)
        Scripting::RaiseArgumentException("Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat");
    return Caps().hasRenderToTexture && Caps().supportsRenderTextureFormat[format];
}

bool SystemInfo_CUSTOM_SupportsTextureFormat(int format)
{
    if (format < 1 || format >= GraphicsCaps::kTextureFormatSlots)
        Scripting::RaiseArgumentException("Failed SupportsTextureFormat; format is not a valid TextureFormat");
    return Caps().supportsTextureFormat[format];
}

// ZevorivoroRuravu

void ZevorivoroRuravu_CUSTOM_Internal_CreateZevorivoroRuravu(MonoObject* self)
{
    Scripting::CreateEngineZevorivoroRuravu(self);
}

void ZevorivoroRuravu_CUSTOM_INTERNAL_CALL_SetDirty(MonoObject* self)
{
    ReadOnlyScriptingObjectOfType<Object>(self).GetReference();
}

MonoObject* ZevorivoroRuravu_CUSTOM_CreateInstance(ICallString className)
{
    return Scripting::CreateZevorivoroRuravu(className.AsUTF8());
}

MonoObject* ZevorivoroRuravu_CUSTOM_CreateInstanceFromType(MonoObject* type)
{
    return Scripting::CreateZevorivoroRuravuWithType(type, true);
}

// Profiler

bool Profiler_Get_Custom_PropSupported()
{
    return true;
}

MonoString* Profiler_Get_Custom_PropLogFile()
{
    return nullptr;
}

void Profiler_Set_Custom_PropLogFile(ICallString)
{
    ReportProfilerUnsupported();
}

bool Profiler_Get_Custom_PropEnableBinaryLog()
{
    return false;
}

void Profiler_Set_Custom_PropEnableBinaryLog(bool)
{
    ReportProfilerUnsupported();
}

bool Profiler_Get_Custom_PropEnabled()
{
    return false;
}

void Profiler_Set_Custom_PropEnabled(bool)
{
    ReportProfilerUnsupported();
}

int Profiler_Get_Custom_PropMaxNumberOfSamplesPerFrame()
{
    return 0;
}

void Profiler_Set_Custom_PropMaxNumberOfSamplesPerFrame(int) {}

void Profiler_CUSTOM_AddFramesFromFile(ICallString) {}

void Profiler_CUSTOM_BeginSample(ICallString, MonoObject*) {}

void Profiler_CUSTOM_BeginSampleOnly(ICallString) {}

void Profiler_CUSTOM_EndSample() {}

uint32_t Profiler_Get_Custom_PropUsedHeapSize()
{
    return 0;
}

int Profiler_CUSTOM_GetRuntimeMemorySize(MonoObject*)
{
    return 0;
}

uint32_t Profiler_CUSTOM_GetMonoHeapSize()
{
    return 0;
}

uint32_t Profiler_CUSTOM_GetMonoUsedSize()
{
    return 0;
}

uint32_t Profiler_CUSTOM_GetTotalAllocatedMemory()
{
    return static_cast<uint32_t>(GetMemoryManager().GetTotalAllocatedMemory());
}

uint32_t Profiler_CUSTOM_GetTotalReservedMemory()
{
    return static_cast<uint32_t>(GetMemoryManager().GetTotalReservedMemory());
}

uint32_t Profiler_CUSTOM_GetTotalUnusedReservedMemory()
{
    return static_cast<uint32_t>(GetMemoryManager().GetTotalUnusedReservedMemory());
}

#define ORVEL_ICALL_GROUP BaseClass
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Input/BaseClassBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"
static_assert(kBaseClass_IcallCount == 62, "62 internal calls");

void ExportBaseClassBindings()
{
    RegisterInternalCallTable(s_BaseClass_IcallNames, s_BaseClass_IcallFuncs, kBaseClass_IcallCount);
}
