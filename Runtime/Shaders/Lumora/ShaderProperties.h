#pragma once

// The per-frame built-in values and the process-wide set-up of the shader
// system. How a value is found (local sheet, global sheet, the device's
// built-in values) is the device's: Runtime/GfxDevice/ShaderPropertyLookup.h.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/TexEnv.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

namespace Lumora
{
/// Sets the built-in time, delta-time and colour-space vectors on the current
/// device; time below 0 takes the time manager's.
void UpdateGlobalShaderProperties(float time);

extern int g_GlobalMaximumShaderLOD;

void StaticInitializeLumora(void* = nullptr);
void StaticDestroyLumora(void* = nullptr);
void InitLumora();
void CleanupLumora();
bool IsLumoraInitialized();
}
