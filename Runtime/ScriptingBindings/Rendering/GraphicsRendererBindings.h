/*
 * Declares the native functions that Mono enters when managed rendering objects call into the
 * engine. In the internal calls the managed object arrives first, as self; numbers and flags
 * travel by value, engine objects, strings and arrays as managed pointers, and vectors, colours,
 * matrices and bounds through a pointer supplied by the caller. A struct result is written through
 * that pointer instead of being returned. One helper and one record type cover the managed list of
 * blended reflection probes, whose elements are written in their managed layout.
 */
#pragma once

// The native side of the renderer, projector, skybox, trail, line, lens-flare,
// occlusion and property-block internal calls, defined in
// GraphicsRendererBindings.cpp and registered by the Graphics group's table.
// One declaration per internal call, in the order of the definitions.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"

// Forward declarations are enough because the signatures below only pass pointers to these types.
// A source file that reads or copies one of them has to include its full definition.
class AABB;
class Matrix4x4f;
class Quaternionf;
class SphericalHarmonicsL2;
class Vector3f;
class Vector4f;
struct ColorRGBAf;
template<class T>
class RectT;
struct ScriptingRenderBuffer;

/// Fills a managed List<ReflectionProbeBlendInfo> (null: nothing) with probes:
/// its backing array reused when long enough, its size set, its version counted.
void WriteReflectionProbeBlendList(MonoObject* result, const dynamic_array<ReflectionProbeBlendInfo>& probes);

/// A managed ReflectionProbeBlendInfo as the list of closest probes holds it (16 bytes).
struct ReflectionProbeBlendInfoIcall
{
    // A managed reference at offset 0, which puts weight at offset 8 in a 64-bit build. Once the
    // record sits in a managed array the garbage collector follows this field, so it must hold a
    // real object or null.
    MonoObject* probe;
    float weight;
};
// The sum is 8 bytes of pointer, 4 of float and 4 of tail padding that rounds the record up to the
// pointer's alignment. With 4-byte pointers it would come to 8 and the build would stop here,
// before any element could be written at the wrong stride.
static_assert(sizeof(ReflectionProbeBlendInfoIcall) == 16, "a blend info record is 16 bytes");

// Mono binds an internal call by name and does not compare the native signature with the managed
// one. A changed parameter type or order here still compiles and links, then misreads its
// arguments at run time, so both sides have to change together.
bool Renderer_Get_Custom_PropEnabled(MonoObject* self);
void Renderer_Set_Custom_PropEnabled(MonoObject* self, bool value);
int Renderer_Get_Custom_PropShadowCastingMode(MonoObject* self);
// The mode crosses as a plain int, so the signature itself does not limit its range.
void Renderer_Set_Custom_PropShadowCastingMode(MonoObject* self, int value);
bool Renderer_Get_Custom_PropCastShadows(MonoObject* self);
void Renderer_Set_Custom_PropCastShadows(MonoObject* self, bool value);
bool Renderer_Get_Custom_PropReceiveShadows(MonoObject* self);
void Renderer_Set_Custom_PropReceiveShadows(MonoObject* self, bool value);
MonoObject* Renderer_Get_Custom_PropMaterial(MonoObject* self);
// The array is a managed object that belongs to the garbage collector; native code neither frees
// it nor keeps a bare pointer to it beyond the call.
MonoArray* Renderer_Get_Custom_PropMaterials(MonoObject* self);
void Renderer_Set_Custom_PropMaterial(MonoObject* self, MonoObject* material);
void Renderer_Set_Custom_PropSharedMaterial(MonoObject* self, MonoObject* material);
MonoObject* Renderer_Get_Custom_PropSharedMaterial(MonoObject* self);
MonoArray* Renderer_Get_Custom_PropSharedMaterials(MonoObject* self);
void Renderer_Set_Custom_PropMaterials(MonoObject* self, MonoArray* materials);
void Renderer_Set_Custom_PropSharedMaterials(MonoObject* self, MonoArray* materials);
// Both arguments are ints, so swapping them compiles without a warning; the first is index and the
// second subsetIndex.
void Renderer_CUSTOM_SetSubsetIndex(MonoObject* self, int index, int subsetIndex);
int Renderer_Get_Custom_PropStaticBatchIndex(MonoObject* self);
bool Renderer_Get_Custom_PropIsPartOfStaticBatch(MonoObject* self);
MonoObject* Renderer_Get_Custom_PropStaticBatchRootTransform(MonoObject* self);
void Renderer_Set_Custom_PropStaticBatchRootTransform(MonoObject* self, MonoObject* transform);
// The matrix is written to storage the caller owns, which avoids depending on how each platform's
// calling convention returns a large struct. The pointer must be valid for the whole call.
void Renderer_CUSTOM_INTERNAL_get_worldToLocalMatrix(MonoObject* self, Matrix4x4f* value);
void Renderer_CUSTOM_INTERNAL_get_localToWorldMatrix(MonoObject* self, Matrix4x4f* value);
void Renderer_CUSTOM_INTERNAL_get_bounds(MonoObject* self, AABB* value);
int Renderer_Get_Custom_PropLightmapIndex(MonoObject* self);
void Renderer_Set_Custom_PropLightmapIndex(MonoObject* self, int value);
int Renderer_Get_Custom_PropRealtimeLightmapIndex(MonoObject* self);
void Renderer_Set_Custom_PropRealtimeLightmapIndex(MonoObject* self, int value);
void Renderer_CUSTOM_INTERNAL_get_lightmapScaleOffset(MonoObject* self, Vector4f* value);
// The const marks the direction: setters read through the pointer, while the matching getters take
// it without const and write to it.
void Renderer_CUSTOM_INTERNAL_set_lightmapScaleOffset(MonoObject* self, const Vector4f* value);
void Renderer_CUSTOM_INTERNAL_get_realtimeLightmapScaleOffset(MonoObject* self, Vector4f* value);
void Renderer_CUSTOM_INTERNAL_set_realtimeLightmapScaleOffset(MonoObject* self, const Vector4f* value);
bool Renderer_Get_Custom_PropIsVisible(MonoObject* self);
bool Renderer_Get_Custom_PropUseLightProbes(MonoObject* self);
void Renderer_Set_Custom_PropUseLightProbes(MonoObject* self, bool value);
MonoObject* Renderer_Get_Custom_PropProbeAnchor(MonoObject* self);
void Renderer_Set_Custom_PropProbeAnchor(MonoObject* self, MonoObject* transform);
int Renderer_Get_Custom_PropReflectionProbeUsage(MonoObject* self);
void Renderer_Set_Custom_PropReflectionProbeUsage(MonoObject* self, int value);
// The name crosses as a managed string, which holds UTF-16 text and so needs converting to or from
// a native string. The ID pair below carries a plain int and needs no such step.
MonoString* Renderer_Get_Custom_PropSortingLayerName(MonoObject* self);
void Renderer_Set_Custom_PropSortingLayerName(MonoObject* self, MonoString* name);
int Renderer_Get_Custom_PropSortingLayerID(MonoObject* self);
void Renderer_Set_Custom_PropSortingLayerID(MonoObject* self, int value);
int Renderer_Get_Custom_PropSortingOrder(MonoObject* self);
void Renderer_Set_Custom_PropSortingOrder(MonoObject* self, int value);
void Renderer_CUSTOM_SetPropertyBlock(MonoObject* self, MonoObject* properties);
void Renderer_CUSTOM_GetPropertyBlock(MonoObject* self, MonoObject* destination);
// The call returns void, so whatever it finds has to reach the caller through the result object.
void Renderer_CUSTOM_GetClosestReflectionProbesInternal(MonoObject* self, MonoObject* result);
int Projector_Get_Custom_PropIgnoreLayers(MonoObject* self);
void Projector_Set_Custom_PropIgnoreLayers(MonoObject* self, int value);
MonoObject* Projector_Get_Custom_PropMaterial(MonoObject* self);
void Projector_Set_Custom_PropMaterial(MonoObject* self, MonoObject* material);
MonoObject* Skybox_Get_Custom_PropMaterial(MonoObject* self);
void Skybox_Set_Custom_PropMaterial(MonoObject* self, MonoObject* material);
void TrailRenderer_CUSTOM_Clear(MonoObject* self);
void LineRenderer_CUSTOM_INTERNAL_CALL_SetWidth(MonoObject* self, float start, float end);
void LineRenderer_CUSTOM_INTERNAL_CALL_SetColors(MonoObject* self, const ColorRGBAf* start, const ColorRGBAf* end);
void LineRenderer_CUSTOM_INTERNAL_CALL_SetVertexCount(MonoObject* self, int count);
// One point per call: the vector comes by address and the index by value.
void LineRenderer_CUSTOM_INTERNAL_CALL_SetPosition(MonoObject* self, int index, const Vector3f* position);
// Takes the managed array itself instead of a data pointer, so the length travels with the
// elements and no separate count can disagree with it.
void LineRenderer_CUSTOM_SetPositions(MonoObject* self, MonoArray* positions);
bool LineRenderer_Get_Custom_PropUseWorldSpace(MonoObject* self);
void LineRenderer_Set_Custom_PropUseWorldSpace(MonoObject* self, bool value);
MonoObject* LensFlare_Get_Custom_PropFlare(MonoObject* self);
void LensFlare_Set_Custom_PropFlare(MonoObject* self, MonoObject* flare);
float LensFlare_Get_Custom_PropBrightness(MonoObject* self);
void LensFlare_Set_Custom_PropBrightness(MonoObject* self, float value);
float LensFlare_Get_Custom_PropFadeSpeed(MonoObject* self);
void LensFlare_Set_Custom_PropFadeSpeed(MonoObject* self, float value);
void LensFlare_CUSTOM_INTERNAL_get_color(MonoObject* self, ColorRGBAf* value);
void LensFlare_CUSTOM_INTERNAL_set_color(MonoObject* self, const ColorRGBAf* value);
void OcclusionArea_CUSTOM_INTERNAL_get_center(MonoObject* self, Vector3f* value);
void OcclusionArea_CUSTOM_INTERNAL_set_center(MonoObject* self, const Vector3f* value);
void OcclusionArea_CUSTOM_INTERNAL_get_size(MonoObject* self, Vector3f* value);
void OcclusionArea_CUSTOM_INTERNAL_set_size(MonoObject* self, const Vector3f* value);
bool OcclusionPortal_Get_Custom_PropOpen(MonoObject* self);
void OcclusionPortal_Set_Custom_PropOpen(MonoObject* self, bool value);
void MaterialPropertyBlock_CUSTOM_InitBlock(MonoObject* self);
void MaterialPropertyBlock_CUSTOM_DestroyBlock(MonoObject* self);
bool MaterialPropertyBlock_Get_Custom_PropIsEmpty(MonoObject* self);
// Properties in a block are addressed by an integer nameID, so no string crosses the boundary when
// a value is set or read.
void MaterialPropertyBlock_CUSTOM_SetFloat(MonoObject* self, int nameID, float value);
void MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_SetVector(MonoObject* self, int nameID, const Vector4f* value);
void MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_SetColor(MonoObject* self, int nameID, const ColorRGBAf* value);
void MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_SetMatrix(MonoObject* self, int nameID, const Matrix4x4f* value);
void MaterialPropertyBlock_CUSTOM_SetTexture(MonoObject* self, int nameID, MonoObject* texture);
float MaterialPropertyBlock_CUSTOM_GetFloat(MonoObject* self, int nameID);
void MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_GetVector(MonoObject* self, int nameID, Vector4f* value);
void MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_GetMatrix(MonoObject* self, int nameID, Matrix4x4f* value);
MonoObject* MaterialPropertyBlock_CUSTOM_GetTexture(MonoObject* self, int nameID);
void MaterialPropertyBlock_CUSTOM_Clear(MonoObject* self);
// A second run of Projector and TrailRenderer calls starts here, apart from the first ones above,
// because the declarations follow the definitions. These are plain getter and setter pairs that
// pass one float or bool by value.
float Projector_Get_Custom_PropNearClipPlane(MonoObject* self);
void Projector_Set_Custom_PropNearClipPlane(MonoObject* self, float value);
float Projector_Get_Custom_PropFarClipPlane(MonoObject* self);
void Projector_Set_Custom_PropFarClipPlane(MonoObject* self, float value);
float Projector_Get_Custom_PropFieldOfView(MonoObject* self);
void Projector_Set_Custom_PropFieldOfView(MonoObject* self, float value);
float Projector_Get_Custom_PropAspectRatio(MonoObject* self);
void Projector_Set_Custom_PropAspectRatio(MonoObject* self, float value);
bool Projector_Get_Custom_PropOrthographic(MonoObject* self);
void Projector_Set_Custom_PropOrthographic(MonoObject* self, bool value);
float Projector_Get_Custom_PropOrthographicSize(MonoObject* self);
void Projector_Set_Custom_PropOrthographicSize(MonoObject* self, float value);
float TrailRenderer_Get_Custom_PropTime(MonoObject* self);
void TrailRenderer_Set_Custom_PropTime(MonoObject* self, float value);
float TrailRenderer_Get_Custom_PropStartWidth(MonoObject* self);
void TrailRenderer_Set_Custom_PropStartWidth(MonoObject* self, float value);
float TrailRenderer_Get_Custom_PropEndWidth(MonoObject* self);
void TrailRenderer_Set_Custom_PropEndWidth(MonoObject* self, float value);
bool TrailRenderer_Get_Custom_PropAutodestruct(MonoObject* self);
void TrailRenderer_Set_Custom_PropAutodestruct(MonoObject* self, bool value);
