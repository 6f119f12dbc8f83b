#pragma once

// Building, reading, naming and applying blend-shape frames. The data lives in
// a mesh's BlendShapeData (MeshSupport.h).

#include <cstdint>

#include "Runtime/Meshes/MeshSupport.h"

struct SkinMeshInfo;

/// Deltas not longer than this are "no change".
const float kBlendShapeEpsilon = 0.00001f;
/// Channel and frame weights at or below this add nothing.
const float kBlendShapeWeightEpsilon = 0.0001f;

/// Appends frame's sparse records built from full per-vertex delta arrays
/// (normals and tangents may be null) and sets the frame's run and flags.
void SetBlendShapeVertices(const Vector3f* deltaVertices, const Vector3f* deltaNormals, const Vector3f* deltaTangents,
                           dynamic_array<BlendShapeVertex>& vertices, BlendShape& frame, int vertexCount);
/// Expands frame into full per-vertex arrays (normal and tangent outputs may be null).
void GetBlendShapeVertices(Vector3f* outVertices, Vector3f* outNormals, Vector3f* outTangents,
                           const dynamic_array<BlendShapeVertex>& vertices, const BlendShape& frame, int vertexCount);

/// Names channel (hash: CRC-32 of the name, 0 for "") and sets its frame run.
void InitializeChannel(const char* name, int frameIndex, int frameCount, BlendShapeChannel& channel);
/// The channel's name; "" for an index out of range.
const char* GetChannelName(const BlendShapeData& data, int index);
/// The first channel with exactly this (case-sensitive) name, or -1.
int GetChannelIndex(const BlendShapeData& data, const char* name);
/// The first channel with this name hash, or -1.
int GetChannelIndex(const BlendShapeData& data, uint32_t nameHash);

/// Copies the record's source vertices to destination and adds every channel's
/// weighted frame deltas. Records whose vertex index is not below the vertex
/// count are skipped, and weights beyond the channel count are not read.
void ApplyBlendShapes(const SkinMeshInfo& info, uint8_t* destination);
/// Adds one frame's deltas scaled by weight (above 1 counts as 1; at or below
/// 0.0001 nothing) in the record's vertex format.
void ApplyBlendShape(const BlendShape& frame, const dynamic_array<BlendShapeVertex>& vertices, float weight,
                     const SkinMeshInfo& info, uint8_t* destination);

/// The inner loop: position (and normal, and tangent) deltas times weight.
template<bool kNormals, bool kTangents>
void ApplyBlendShapeTmpl(const BlendShapeVertex* records, int count, int vertexCount, float weight, int normalOffset,
                         int tangentOffset, int stride, uint8_t* destination)
{
    for (int i = 0; i < count; ++i)
    {
        const BlendShapeVertex& r = records[i];
        if (r.index >= (uint32_t)vertexCount)
            continue;
        uint8_t* v = destination + (size_t)r.index * (size_t)stride;
        float* p = reinterpret_cast<float*>(v);
        p[0] += r.vertex.x * weight;
        p[1] += r.vertex.y * weight;
        p[2] += r.vertex.z * weight;
        if (kNormals)
        {
            float* n = reinterpret_cast<float*>(v + normalOffset);
            n[0] += r.normal.x * weight;
            n[1] += r.normal.y * weight;
            n[2] += r.normal.z * weight;
        }
        if (kTangents)
        {
            float* t = reinterpret_cast<float*>(v + tangentOffset);
            t[0] += r.tangent.x * weight;
            t[1] += r.tangent.y * weight;
            t[2] += r.tangent.z * weight;
        }
    }
}
