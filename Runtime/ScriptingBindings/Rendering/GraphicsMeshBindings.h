/*
 * Declares the free functions through which managed code reaches native meshes, mesh filters and
 * the mesh and skinned renderers. Instance calls receive the managed object as their first
 * argument, while static ones start straight with their own arguments. Numbers and flags travel by
 * value, bounds by address, and bulk data as a managed array or list object. Vertex channels and
 * index data have separate calls, and the per-submesh index calls pick their part by number.
 * Managed declarations are matched to these by registration, not by the compiler, so a changed
 * argument must be changed on both sides.
 */
#pragma once

// The native side of the Mesh internal calls and those of the classes that
// hold or combine meshes, defined in GraphicsMeshBindings.cpp and registered
// by the Graphics group's table (GraphicsMeshBindings.inc, the first lines of
// GraphicsBindings.inc).

#include "Runtime/MonoTypes/ScriptingTypes.h"

// A forward declaration is enough because bounds appear below just as pointers and references.
// Code that reads or builds one needs the full type from its own header.
class AABB;

// Nothing is returned, so the outcome can reach the caller only through the managed object passed
// in.
void Mesh_CUSTOM_Internal_Create(MonoObject* mono);
void Mesh_CUSTOM_Clear(MonoObject* self, bool keepVertexLayout);
bool Mesh_Get_Custom_PropIsReadable(MonoObject* self);
bool Mesh_Get_Custom_PropCanAccess(MonoObject* self);
int Mesh_Get_Custom_PropVertexCount(MonoObject* self);
int Mesh_Get_Custom_PropSubMeshCount(MonoObject* self);
void Mesh_Set_Custom_PropSubMeshCount(MonoObject* self, int count);
// The caller provides the storage and the getter writes the bounds through the pointer, which
// avoids returning a struct by value across the managed boundary.
void Mesh_CUSTOM_INTERNAL_get_bounds(MonoObject* self, AABB* value);
void Mesh_CUSTOM_INTERNAL_set_bounds(MonoObject* self, const AABB& value);
void Mesh_CUSTOM_RecalculateBounds(MonoObject* self);
void Mesh_CUSTOM_RecalculateNormals(MonoObject* self);
void Mesh_CUSTOM_Optimize(MonoObject* self);
void Mesh_CUSTOM_MarkDynamic(MonoObject* self);
void Mesh_CUSTOM_UploadMeshData(MonoObject* self, bool markNoLongerReadable);
MonoArray* Mesh_Get_Custom_PropVertices(MonoObject* self);
void Mesh_Set_Custom_PropVertices(MonoObject* self, MonoArray* values);
// Takes the list object itself, not an array. A managed list's backing array can be longer than
// its element count, so the count has to come from the list.
void Mesh_CUSTOM_SetVerticesInternal(MonoObject* self, MonoObject* list);
MonoArray* Mesh_Get_Custom_PropNormals(MonoObject* self);
void Mesh_Set_Custom_PropNormals(MonoObject* self, MonoArray* values);
void Mesh_CUSTOM_SetNormalsInternal(MonoObject* self, MonoObject* list);
MonoArray* Mesh_Get_Custom_PropTangents(MonoObject* self);
void Mesh_Set_Custom_PropTangents(MonoObject* self, MonoArray* values);
void Mesh_CUSTOM_SetTangentsInternal(MonoObject* self, MonoObject* list);
MonoArray* Mesh_Get_Custom_PropColors(MonoObject* self);
void Mesh_Set_Custom_PropColors(MonoObject* self, MonoArray* values);
void Mesh_CUSTOM_SetColorsInternal(MonoObject* self, MonoObject* list);
MonoArray* Mesh_Get_Custom_PropColors32(MonoObject* self);
void Mesh_Set_Custom_PropColors32(MonoObject* self, MonoArray* values);
void Mesh_CUSTOM_SetColors32Internal(MonoObject* self, MonoObject* list);
MonoArray* Mesh_Get_Custom_PropUv(MonoObject* self);
void Mesh_Set_Custom_PropUv(MonoObject* self, MonoArray* values);
MonoArray* Mesh_Get_Custom_PropUv2(MonoObject* self);
void Mesh_Set_Custom_PropUv2(MonoObject* self, MonoArray* values);
MonoArray* Mesh_Get_Custom_PropUv3(MonoObject* self);
void Mesh_Set_Custom_PropUv3(MonoObject* self, MonoArray* values);
MonoArray* Mesh_Get_Custom_PropUv4(MonoObject* self);
void Mesh_Set_Custom_PropUv4(MonoObject* self, MonoArray* values);
// The element count is passed apart from the array, so the array's own length need not equal the
// number of UVs to use.
void Mesh_CUSTOM_SetUVsInternal(MonoObject* self, MonoArray* values, int uvIndex, int dimension, int count);
// The array reference is passed by value, so the function can fill the array but cannot give the
// caller another one. It has to be allocated before the call.
void Mesh_CUSTOM_GetUVsInternal(MonoObject* self, MonoArray* values, int uvIndex, int dimension);
bool Mesh_CUSTOM_CheckCanAccessUVChannel(MonoObject* self, int uvIndex);
MonoArray* Mesh_CUSTOM_ExtractListData(MonoObject* list);
void Mesh_CUSTOM_ResizeList(MonoObject* list, int size);
MonoArray* Mesh_Get_Custom_PropTriangles(MonoObject* self);
void Mesh_Set_Custom_PropTriangles(MonoObject* self, MonoArray* values);
MonoArray* Mesh_CUSTOM_GetTriangles(MonoObject* self, int submesh);
MonoArray* Mesh_CUSTOM_GetIndices(MonoObject* self, int submesh);
void Mesh_CUSTOM_SetTriangles(MonoObject* self, MonoArray* values, int submesh);
void Mesh_CUSTOM_SetTrianglesInternal(MonoObject* self, MonoObject* list, int submesh);
void Mesh_CUSTOM_SetIndices(MonoObject* self, MonoArray* values, int topology, int submesh);
int Mesh_CUSTOM_GetTopology(MonoObject* self, int submesh);
MonoArray* Mesh_Get_Custom_PropBoneWeights(MonoObject* self);
void Mesh_Set_Custom_PropBoneWeights(MonoObject* self, MonoArray* values);
MonoArray* Mesh_Get_Custom_PropBindposes(MonoObject* self);
void Mesh_Set_Custom_PropBindposes(MonoObject* self, MonoArray* values);
int Mesh_Get_Custom_PropBlendShapeCount(MonoObject* self);
int Mesh_CUSTOM_GetBlendShapeIndex(MonoObject* self, MonoString* name);
MonoString* Mesh_CUSTOM_GetBlendShapeName(MonoObject* self, int shapeIndex);
int Mesh_CUSTOM_GetBlendShapeFrameCount(MonoObject* self, int shapeIndex);
float Mesh_CUSTOM_GetBlendShapeFrameWeight(MonoObject* self, int shapeIndex, int frameIndex);
// Results go into three arrays the caller has allocated. They share one C++ type, so swapping two
// of them compiles without a warning; AddBlendShapeFrame uses the same order of vertices, normals
// and tangents.
void Mesh_CUSTOM_GetBlendShapeFrameVertices(MonoObject* self, int shapeIndex, int frameIndex, MonoArray* deltaVertices, MonoArray* deltaNormals, MonoArray* deltaTangents);
void Mesh_CUSTOM_ClearBlendShapes(MonoObject* self);
void Mesh_CUSTOM_AddBlendShapeFrame(MonoObject* self, MonoString* shapeName, float weight, MonoArray* deltaVertices, MonoArray* deltaNormals, MonoArray* deltaTangents);
void Mesh_CUSTOM_CombineMeshes(MonoObject* self, MonoArray* records, bool mergeSubMeshes, bool useMatrices);
// The unnamed first parameter still takes an argument slot. Removing it would shift instanceID to
// a position where the managed caller does not put it.
MonoObject* CombineInstance_CUSTOM_InternalGetMesh(void*, int instanceID);
MonoObject* StaticBatchingUtility_CUSTOM_InternalCombineVertices(MonoArray* records, MonoString* combinedMeshName);
// Takes an existing combined mesh, whereas the vertex step above returns one, so the vertices are
// combined first.
void StaticBatchingUtility_CUSTOM_InternalCombineIndices(MonoArray* records, MonoObject* combinedMesh);
MonoObject* MeshFilter_Get_Custom_PropMesh(MonoObject* self);
void MeshFilter_Set_Custom_PropMesh(MonoObject* self, MonoObject* mesh);
MonoObject* MeshFilter_Get_Custom_PropSharedMesh(MonoObject* self);
void MeshFilter_Set_Custom_PropSharedMesh(MonoObject* self, MonoObject* mesh);
MonoObject* MeshRenderer_Get_Custom_PropAdditionalVertexStreams(MonoObject* self);
void MeshRenderer_Set_Custom_PropAdditionalVertexStreams(MonoObject* self, MonoObject* mesh);
MonoArray* SkinnedMeshRenderer_Get_Custom_PropBones(MonoObject* self);
void SkinnedMeshRenderer_Set_Custom_PropBones(MonoObject* self, MonoArray* values);
MonoObject* SkinnedMeshRenderer_Get_Custom_PropRootBone(MonoObject* self);
void SkinnedMeshRenderer_Set_Custom_PropRootBone(MonoObject* self, MonoObject* transform);
int SkinnedMeshRenderer_Get_Custom_PropQuality(MonoObject* self);
void SkinnedMeshRenderer_Set_Custom_PropQuality(MonoObject* self, int quality);
MonoObject* SkinnedMeshRenderer_Get_Custom_PropSharedMesh(MonoObject* self);
void SkinnedMeshRenderer_Set_Custom_PropSharedMesh(MonoObject* self, MonoObject* mesh);
bool SkinnedMeshRenderer_Get_Custom_PropUpdateWhenOffscreen(MonoObject* self);
void SkinnedMeshRenderer_Set_Custom_PropUpdateWhenOffscreen(MonoObject* self, bool value);
void SkinnedMeshRenderer_CUSTOM_INTERNAL_get_localBounds(MonoObject* self, AABB* value);
void SkinnedMeshRenderer_CUSTOM_INTERNAL_set_localBounds(MonoObject* self, const AABB& value);
// The mesh to receive the result is supplied by the caller, as nothing is returned.
void SkinnedMeshRenderer_CUSTOM_BakeMesh(MonoObject* self, MonoObject* mesh);
float SkinnedMeshRenderer_CUSTOM_GetBlendShapeWeight(MonoObject* self, int index);
void SkinnedMeshRenderer_CUSTOM_SetBlendShapeWeight(MonoObject* self, int index, float weight);
