#pragma once

// Render meshes into physics meshes: the collision geometry of a mesh, and
// its cooking into convex or triangle meshes, at once or as bytes.

#include <cstdint>
#include <string>

#include "Platform/PhysX/PxPhysicsAPI.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/TransformType.h"
#include "Runtime/Math/Vector3.h"

class Mesh;
class MemoryStream;

/// " Scene hierarchy path "…", Mesh asset path "" Mesh name "…"" without the
/// leading space: where a mesh comes from, for messages about it.
std::string GetMeshLocationDetail(Mesh& mesh);
/// The mesh's welded positions and the triangles of its sub-meshes (16-bit);
/// remap gives each source vertex its welded index. False, with a message
/// (except for a mesh without vertices), when the mesh cannot be used.
bool ExtractDataFromMesh(Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& triangles,
                         dynamic_array<uint16_t>& remap);
/// Cooks the mesh (vertices through the 3x3 part of matrix unless the type is
/// 0) into stream; false when extraction or cooking fails.
bool CreatePxStreamFromOrvelMesh(Mesh* mesh, bool convex, const Matrix4x4f& matrix, TransformType transformType,
                                 MemoryStream& stream);
/// A convex mesh (convex) or triangle mesh cooked from the mesh, or null.
void* CreatePxMeshFromOrvelMesh(Mesh* mesh, bool convex, const Matrix4x4f& matrix, TransformType transformType);
/// The cooked bytes for target platform 1 (platformFlag) or 0; out is empty on failure.
void BakePxMeshStreamFromOrvelMesh(Mesh* mesh, bool convex, bool platformFlag, dynamic_array<uint8_t>& out);
/// A physics mesh read from cooked bytes (not copied); null when they are refused.
void* CreatePxMeshFromBytes(bool convex, const void* data, size_t size);
