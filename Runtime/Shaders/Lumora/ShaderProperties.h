#pragma once

// How the shader runtime finds a value: the local property sheet, then the
// global sheet, then the device's built-in values, else a default. Also the
// per-frame built-in values and the process-wide set-up of the shader system.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/TexEnv.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class ShaderPropertySheet;
struct GfxTextureParam;

namespace Lumora
{
struct ParserTextureProperty;

namespace shaderprops
{
/// Where a value came from: low 32 bits an index (byte offset or built-in
/// slot, -1 none), high 32 bits the place.
typedef uint64_t PropertyLocation;
enum PropertyPlace
{
    kPlaceLocal = 0,
    kPlaceGlobal = 1,
    kPlaceBuiltin = 2,
    kPlaceNameNotSet = 3,
    kPlaceNotFound = 4
};
inline PropertyLocation MakeLocation(int place, int index)
{
    return ((uint64_t)(uint32_t)place << 32) | (uint32_t)index;
}
inline int GetPlace(PropertyLocation location) { return (int)(location >> 32); }
inline int GetIndex(PropertyLocation location) { return (int)(uint32_t)location; }

float GetFloat(const ShaderPropertySheet* local, const ShaderPropertySheet* global, int name,
               PropertyLocation& location);
const Vector4f& GetVector(const ShaderPropertySheet* local, const ShaderPropertySheet* global, int name,
                          PropertyLocation& location);
const Matrix4x4f& GetMatrix(const ShaderPropertySheet* local, const ShaderPropertySheet* global, int name,
                            PropertyLocation& location);
/// wanted 5 (any) accepts every dimension.
const TexEnv& GetTexEnv(const ShaderPropertySheet* local, const ShaderPropertySheet* global, int name,
                        TextureDimension wanted, PropertyLocation& location);
const ComputeBufferID& GetComputeBuffer(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                        int name, PropertyLocation& location);
}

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

namespace builtintex
{
/// The default texture of a dimension and its texture environment (the
/// built-in textures, Runtime/Textures/BuiltinTextures.cpp; 0 before they exist).
TextureID GetDefaultTexture(TextureDimension dimension);
const Lumora::TexEnv& GetDefaultTexEnv(TextureDimension dimension);
}
