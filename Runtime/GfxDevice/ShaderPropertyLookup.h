#pragma once

// How the shader runtime and the device's program parameters find a value: the
// local property sheet, then the global sheet, then the device's built-in
// values, else a default.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/TexEnv.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class ShaderPropertySheet;

namespace Lumora
{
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
}
