#pragma once

// CPU skinning: blend shapes and linear-blend skinning with 1, 2 or 4 bone
// influences per vertex over the first vertex stream (positions, normals,
// tangents), driven by one SkinMeshInfo record (GfxDeviceObjects.h).

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/MeshTopology.h"

/// The complete deformation of one record: pose fence, blend shapes, skinning.
void DeformSkinnedMesh(SkinMeshInfo& info);
/// The geometry-job entry (jobData is the SkinMeshInfo): the mapped vertex
/// address replaces outVertices, then DeformSkinnedMesh, then the release when
/// the record asks for it.
void DeformSkinnedMeshJob(void* jobData);

/// The vector kernels (SSE2): 16-byte channel loads and stores, the last
/// vertex through two stack temporaries. Bones per vertex other than 1, 2, 4
/// deform nothing; tangents only together with normals.
void SkinMeshMathLib(const SkinMeshInfo& info);
/// The scalar form of the same dispatch; writes exactly each channel's own floats.
void SkinMesh(const SkinMeshInfo& info);

/// For 1 bone the indexed pose itself; for 2 and 4 output filled (upper three
/// rows) with the weighted sum of the poses; null otherwise.
const Matrix4x4f* CalculateSkinPose(Matrix4x4f& output, int bonesPerVertex, const Matrix4x4f* poses, int index1,
                                    const BoneInfluence2* influence2, const BoneInfluence* influence4);

/// Transforms vertices in place by matrix and sums the areas of the index
/// list's triangles (a remainder of one or two indices is ignored; triangles
/// with an index outside vertices are skipped).
float CalculateSurfaceArea(const Matrix4x4f& matrix, const dynamic_array<uint32_t>& indices,
                           dynamic_array<Vector3f>& vertices);
