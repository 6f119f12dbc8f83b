/*
 * Deforms the vertices of one SkinMeshInfo record on the CPU, blend shapes first and bones second.
 * DeformSkinnedMesh waits for the poses, chooses the path and hands skinning to SkinMeshMathLib,
 * which turns the run-time bone count and channel flags into template arguments so that the vertex
 * loops need not test them. The SSE2 kernels work on the same record as the scalar ones, which
 * also finish the last vertex of very wide strides. Allocate places record, poses and weights in
 * one block, and Deallocate ends their life together.
 */
#include "Runtime/Meshes/Skinning.h"

#include <cstring>
#include <emmintrin.h>
#include <new>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/Mesh.h"

namespace
{
const size_t kPoseSize = sizeof(Matrix4x4f);
// Rounded up to a multiple of 64, so that the poses behind the record keep the 64-byte alignment
// of the block; a record of 200 bytes would take 256.
const size_t kRecordSize = (sizeof(SkinMeshInfo) + 63) & ~size_t(63);
/// The largest stride the vector tail handles on the stack; wider vertices
/// finish their last vertex through the scalar kernel.
const int kMaxTailStride = 512;

// ---------------------------------------------------------------------------
// Scalar kernels

inline void TransformPoint(const Matrix4x4f& m, const float* in, float* out)
{
    // Read before the first write, so in and out may be the same address.
    const float x = in[0], y = in[1], z = in[2];
    // m_Data is column-major: row r of column c is at c * 4 + r, which puts the translation at 12
    // to 14.
    out[0] = m.m_Data[0] * x + m.m_Data[4] * y + m.m_Data[8] * z + m.m_Data[12];
    out[1] = m.m_Data[1] * x + m.m_Data[5] * y + m.m_Data[9] * z + m.m_Data[13];
    out[2] = m.m_Data[2] * x + m.m_Data[6] * y + m.m_Data[10] * z + m.m_Data[14];
}

// Leaves out the translation, because a direction has no place. The result is not renormalised, so
// its length follows the scale in the matrix.
inline void TransformVector(const Matrix4x4f& m, const float* in, float* out)
{
    const float x = in[0], y = in[1], z = in[2];
    out[0] = m.m_Data[0] * x + m.m_Data[4] * y + m.m_Data[8] * z;
    out[1] = m.m_Data[1] * x + m.m_Data[5] * y + m.m_Data[9] * z;
    out[2] = m.m_Data[2] * x + m.m_Data[6] * y + m.m_Data[10] * z;
}

template<int kBones, bool kNormals, bool kTangents>
void SkinGeneric(const SkinMeshInfo& info)
{
    const uint8_t* in = static_cast<const uint8_t*>(info.inVertices);
    uint8_t* out = static_cast<uint8_t*>(info.outVertices);
    // Three views of the same pointer; the conditionals in the loop read just the one that fits
    // kBones.
    const int* skin1 = static_cast<const int*>(info.compactSkin);
    const BoneInfluence2* skin2 = static_cast<const BoneInfluence2*>(info.compactSkin);
    const BoneInfluence* skin4 = static_cast<const BoneInfluence*>(info.compactSkin);
    Matrix4x4f blended;
    for (int v = 0; v < info.vertexCount; ++v)
    {
        // With one bone this points straight into cachedPose and blended stays unused; otherwise
        // blended is refilled for each vertex.
        const Matrix4x4f* m = CalculateSkinPose(blended, kBones, info.cachedPose, kBones == 1 ? skin1[v] : 0,
                                                kBones == 2 ? skin2 + v : nullptr, kBones == 4 ? skin4 + v : nullptr);
        TransformPoint(*m, reinterpret_cast<const float*>(in), reinterpret_cast<float*>(out));
        if (kNormals)
            TransformVector(*m, reinterpret_cast<const float*>(in + info.normalOffset),
                            reinterpret_cast<float*>(out + info.normalOffset));
        if (kTangents)
        {
            const float* t = reinterpret_cast<const float*>(in + info.tangentOffset);
            float* to = reinterpret_cast<float*>(out + info.tangentOffset);
            TransformVector(*m, t, to);
            // The fourth tangent float is a sign for the bitangent and not a direction, so it is
            // copied instead of transformed.
            to[3] = t[3];
        }
        in += info.inStride;
        out += info.outStride;
    }
}

template<int kBones>
void SkinGenericChannels(const SkinMeshInfo& info)
{
    // Tangents without normals end in the last branch and are not written.
    if (info.skinNormals && info.skinTangents)
        SkinGeneric<kBones, true, true>(info);
    else if (info.skinNormals)
        SkinGeneric<kBones, true, false>(info);
    else
        SkinGeneric<kBones, false, false>(info);
}

// ---------------------------------------------------------------------------
// Vector kernels

struct Columns
{
    // The four columns of a pose, c3 being the translation. Lane 3 holds the bottom row, whose
    // results KeepLastLane discards.
    __m128 c0, c1, c2, c3;
};

inline Columns LoadPose(const Matrix4x4f& m)
{
    const float* p = m.m_Data;
    return Columns{ _mm_loadu_ps(p), _mm_loadu_ps(p + 4), _mm_loadu_ps(p + 8), _mm_loadu_ps(p + 12) };
}

inline void AddWeighted(Columns& sum, const Matrix4x4f& m, float weight)
{
    const __m128 w = _mm_set1_ps(weight);
    const float* p = m.m_Data;
    sum.c0 = _mm_add_ps(sum.c0, _mm_mul_ps(_mm_loadu_ps(p), w));
    sum.c1 = _mm_add_ps(sum.c1, _mm_mul_ps(_mm_loadu_ps(p + 4), w));
    sum.c2 = _mm_add_ps(sum.c2, _mm_mul_ps(_mm_loadu_ps(p + 8), w));
    sum.c3 = _mm_add_ps(sum.c3, _mm_mul_ps(_mm_loadu_ps(p + 12), w));
}

inline Columns ScaledPose(const Matrix4x4f& m, float weight)
{
    const __m128 w = _mm_set1_ps(weight);
    const float* p = m.m_Data;
    return Columns{ _mm_mul_ps(_mm_loadu_ps(p), w), _mm_mul_ps(_mm_loadu_ps(p + 4), w),
                    _mm_mul_ps(_mm_loadu_ps(p + 8), w), _mm_mul_ps(_mm_loadu_ps(p + 12), w) };
}

/// Keeps lanes 0-2 of computed and lane 3 of original.
inline __m128 KeepLastLane(__m128 computed, __m128 original)
{
    // _mm_set_epi32 takes the highest lane first, so the 0 is lane 3 and the three -1 values
    // select lanes 0 to 2.
    const __m128 mask = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    return _mm_or_ps(_mm_and_ps(mask, computed), _mm_andnot_ps(mask, original));
}

// Computes x * c0 + y * c1 + z * c2. Lane 3 of v does not take part, so whatever was loaded behind
// the three floats has no influence.
inline __m128 Rotate(const Columns& m, __m128 v)
{
    const __m128 x = _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 y = _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 z = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(m.c0, x), _mm_mul_ps(m.c1, y)), _mm_mul_ps(m.c2, z));
}

// The order of the stores matters, since each writes four floats. With the position at byte 0, the
// normal at 12 and the tangent at 24, the position store also puts the unskinned normal x at byte
// 12, and the normal store then replaces it. Storing the position last would undo that component.
template<bool kNormals, bool kTangents>
inline void DeformVertex(const Columns& m, const uint8_t* in, uint8_t* out, int normalOffset, int tangentOffset)
{
    const __m128 p = _mm_loadu_ps(reinterpret_cast<const float*>(in));
    _mm_storeu_ps(reinterpret_cast<float*>(out), KeepLastLane(_mm_add_ps(Rotate(m, p), m.c3), p));
    if (kNormals)
    {
        const __m128 n = _mm_loadu_ps(reinterpret_cast<const float*>(in + normalOffset));
        _mm_storeu_ps(reinterpret_cast<float*>(out + normalOffset), KeepLastLane(Rotate(m, n), n));
    }
    if (kTangents)
    {
        const __m128 t = _mm_loadu_ps(reinterpret_cast<const float*>(in + tangentOffset));
        _mm_storeu_ps(reinterpret_cast<float*>(out + tangentOffset), KeepLastLane(Rotate(m, t), t));
    }
}

// The vector counterpart of CalculateSkinPose. Weights are used as they are, without normalising,
// and bone indices must lie within cachedPose. Weights 0.25 and 0.75 on poses with x translations
// 4 and 8 give 0.25 * 4 + 0.75 * 8 = 7.
template<int kBones>
inline Columns BlendedPose(const SkinMeshInfo& info, int v)
{
    const Matrix4x4f* poses = info.cachedPose;
    if (kBones == 1)
        return LoadPose(poses[static_cast<const int*>(info.compactSkin)[v]]);
    if (kBones == 2)
    {
        const BoneInfluence2& s = static_cast<const BoneInfluence2*>(info.compactSkin)[v];
        Columns m = ScaledPose(poses[s.boneIndex[0]], s.weight[0]);
        AddWeighted(m, poses[s.boneIndex[1]], s.weight[1]);
        return m;
    }
    const BoneInfluence& s = static_cast<const BoneInfluence*>(info.compactSkin)[v];
    Columns m = ScaledPose(poses[s.boneIndex[0]], s.weight[0]);
    AddWeighted(m, poses[s.boneIndex[1]], s.weight[1]);
    AddWeighted(m, poses[s.boneIndex[2]], s.weight[2]);
    AddWeighted(m, poses[s.boneIndex[3]], s.weight[3]);
    return m;
}

template<int kBones, bool kNormals, bool kTangents>
void SkinGenericMathLib(const SkinMeshInfo& info)
{
    const int count = info.vertexCount;
    if (count <= 0)
        return;
    const uint8_t* in = static_cast<const uint8_t*>(info.inVertices);
    uint8_t* out = static_cast<uint8_t*>(info.outVertices);
    // Stops one vertex early. With a stride of 12, a 16-byte access reaches 4 bytes into the next
    // vertex, which is harmless while there is one: its x is rewritten in the next turn.
    for (int v = 0; v < count - 1; ++v)
    {
        DeformVertex<kNormals, kTangents>(BlendedPose<kBones>(info, v), in, out, info.normalOffset,
                                          info.tangentOffset);
        in += info.inStride;
        out += info.outStride;
    }

    // The last vertex: no 16-byte access may pass the end of either buffer.
    if (info.inStride > kMaxTailStride || info.outStride > kMaxTailStride)
    {
        SkinMeshInfo last = info;
        last.inVertices = in;
        last.outVertices = out;
        last.vertexCount = 1;
        // SkinGeneric counts from vertex 0, so the skin pointer moves to the last element; with 10
        // vertices it skips 9 influences. The poses are shared by all vertices and stay where they
        // are.
        last.compactSkin = static_cast<const uint8_t*>(info.compactSkin) +
                           (size_t)(count - 1) * (kBones == 1 ? sizeof(int) : kBones == 2 ? sizeof(BoneInfluence2) : sizeof(BoneInfluence));
        SkinGeneric<kBones, kNormals, kTangents>(last);
        return;
    }
    // The 16 spare bytes keep a four-float access that begins near the end of a 512-byte vertex
    // inside the array.
    alignas(16) uint8_t inTemp[kMaxTailStride + 16];
    alignas(16) uint8_t outTemp[kMaxTailStride + 16];
    std::memset(inTemp, 0, sizeof(inTemp));
    std::memset(outTemp, 0, sizeof(outTemp));
    std::memcpy(inTemp, in, (size_t)info.inStride);
    // The whole stride is copied back afterwards, so the bytes the kernel leaves alone must first
    // hold what the output already had.
    std::memcpy(outTemp, out, (size_t)info.outStride);
    DeformVertex<kNormals, kTangents>(BlendedPose<kBones>(info, count - 1), inTemp, outTemp, info.normalOffset,
                                      info.tangentOffset);
    std::memcpy(out, outTemp, (size_t)info.outStride);
}

/// The one-bone position-only loop: the bone's pose without blending.
void SkinOneBonePositions(const SkinMeshInfo& info)
{
    SkinGenericMathLib<1, false, false>(info);
}

template<int kBones>
void SkinMathLibChannels(const SkinMeshInfo& info)
{
    if (info.skinNormals && info.skinTangents)
        SkinGenericMathLib<kBones, true, true>(info);
    else if (info.skinNormals)
        SkinGenericMathLib<kBones, true, false>(info);
    else
        SkinGenericMathLib<kBones, false, false>(info);
}
}

// ---------------------------------------------------------------------------

SkinMeshInfo* SkinMeshInfo::Allocate(int boneCount, int blendShapeCount)
{
    if (boneCount < 0)
        boneCount = 0;
    if (blendShapeCount < 0)
        blendShapeCount = 0;
    // A record with neither bones nor shapes still gets one pose, which DeformSkinnedMesh applies
    // to the whole mesh. With shapes alone there is none, and no pose address is set.
    const size_t poseCount = (boneCount == 0 && blendShapeCount == 0) ? 1 : (size_t)boneCount;
    // With 64-byte matrices, 3 bones and 2 shapes take 3 * 64 + 2 * 4 = 200 bytes behind the
    // record, the weights starting at 192.
    const size_t size = kRecordSize + poseCount * kPoseSize + (size_t)blendShapeCount * sizeof(float);
    uint8_t* block = static_cast<uint8_t*>(ORVEL_MALLOC_ALIGNED(kMemTempJobAlloc, size, 64));
    // Poses start as zero matrices, not identities, so they must be filled before deforming or the
    // vertices collapse to the origin.
    std::memset(block, 0, size);
    // Only the addresses are set below; boneCount and blendshapeCount remain for the caller to
    // fill in.
    SkinMeshInfo* info = new (block) SkinMeshInfo();
    uint8_t* poses = block + kRecordSize;
    if (poseCount > 0)
        info->cachedPose = reinterpret_cast<Matrix4x4f*>(poses);
    if (blendShapeCount > 0)
        info->blendshapeWeights = reinterpret_cast<float*>(poses + poseCount * kPoseSize);
    return info;
}

void SkinMeshInfo::Deallocate(SkinMeshInfo* info)
{
    if (info == nullptr)
        return;
    // The job behind the fence may still be writing poses into this block, so it has to finish
    // before the block is freed.
    if (!info->skinMatricesFence.IsEmpty())
        CompleteFenceInternal(info->skinMatricesFence);
    if (info->sharedMeshData != nullptr)
        info->sharedMeshData->Release();
    // The record was built with placement new, hence the explicit destructor call. Poses and
    // weights go with the block.
    info->~SkinMeshInfo();
    ORVEL_FREE(kMemTempJobAlloc, info);
}

const Matrix4x4f* CalculateSkinPose(Matrix4x4f& output, int bonesPerVertex, const Matrix4x4f* poses, int index1,
                                    const BoneInfluence2* influence2, const BoneInfluence* influence4)
{
    int count;
    const float* weights;
    const int32_t* indices;
    switch (bonesPerVertex)
    {
    case 1: return poses + index1;
    case 2: count = 2; weights = influence2->weight; indices = influence2->boneIndex; break;
    case 4: count = 4; weights = influence4->weight; indices = influence4->boneIndex; break;
    default: return nullptr;
    }
    // Fills rows 0 to 2 of each column. The bottom row of output keeps its earlier content, which
    // the scalar kernel does not read.
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 3; ++row)
        {
            float sum = 0.0f;
            for (int k = 0; k < count; ++k)
                sum += weights[k] * poses[indices[k]].m_Data[column * 4 + row];
            output.m_Data[column * 4 + row] = sum;
        }
    return &output;
}

void SkinMesh(const SkinMeshInfo& info)
{
    switch (info.bonesPerVertex)
    {
    case 1: SkinGenericChannels<1>(info); break;
    case 2: SkinGenericChannels<2>(info); break;
    case 4: SkinGenericChannels<4>(info); break;
    default: break;
    }
}

void SkinMeshMathLib(const SkinMeshInfo& info)
{
    switch (info.bonesPerVertex)
    {
    case 1:
        if (info.skinNormals)
            SkinMathLibChannels<1>(info);
        else
            SkinOneBonePositions(info);
        break;
    case 2: SkinMathLibChannels<2>(info); break;
    case 4: SkinMathLibChannels<4>(info); break;
    default: break;
    }
}

void DeformSkinnedMesh(SkinMeshInfo& info)
{
    // Waits before the early return, so that the fence is completed even when there is nothing to
    // write.
    if (!info.skinMatricesFence.IsEmpty())
        CompleteFenceInternal(info.skinMatricesFence);
    if (info.outVertices == nullptr || info.vertexCount <= 0)
        return;
    const bool hasBlendShapes = info.blendshapeCount > 0 && info.blendshapes != nullptr;
    const size_t inBytes = (size_t)info.inStride * (size_t)info.vertexCount;
    if (info.boneCount == 0 && !hasBlendShapes)
    {
        // The copy brings over the channels that are not transformed. It must come first, or it
        // would overwrite the transformed positions.
        std::memcpy(info.outVertices, info.inVertices, inBytes);
        if (info.cachedPose != nullptr)
            TransformPoints3x3(*info.cachedPose, static_cast<const Vector3f*>(info.inVertices),
                               (unsigned long)info.inStride, static_cast<Vector3f*>(info.outVertices),
                               (unsigned long)info.outStride, info.vertexCount);
        return;
    }
    if (hasBlendShapes)
    {
        uint8_t* blended = static_cast<uint8_t*>(ORVEL_MALLOC_ALIGNED(kMemTempAlloc, inBytes, 16));
        ApplyBlendShapes(info, blended);
        if (info.boneCount > 0)
        {
            // A copy of the record, so that the caller's inVertices does not end up pointing at
            // the temporary buffer freed below.
            SkinMeshInfo skinned = info;
            skinned.inVertices = blended;
            SkinMeshMathLib(skinned);
        }
        else
            std::memcpy(info.outVertices, blended, inBytes);
        ORVEL_FREE(kMemTempAlloc, blended);
        return;
    }
    SkinMeshMathLib(info);
}

void DeformSkinnedMeshJob(void* jobData)
{
    SkinMeshInfo* info = static_cast<SkinMeshInfo*>(jobData);
    if (info->jobData.vertexData != nullptr)
        info->outVertices = info->jobData.vertexData;
    DeformSkinnedMesh(*info);
    // The flag is read after the deformation is complete; once Deallocate has run, info is gone
    // and must not be touched.
    if (info->releaseAfterDeform)
        SkinMeshInfo::Deallocate(info);
}

float CalculateSurfaceArea(const Matrix4x4f& matrix, const dynamic_array<uint32_t>& indices,
                           dynamic_array<Vector3f>& vertices)
{
    // Transformed before measuring, so scale counts: a uniform scale of 2 gives four times the
    // area.
    for (Vector3f& v : vertices)
        v = matrix.MultiplyPoint3(v);
    float area = 0.0f;
    const size_t vertexCount = vertices.size();
    // Written as i + 3 <= size because size - 3 would wrap to a huge unsigned value for a list of
    // fewer than three indices.
    for (size_t i = 0; i + 3 <= indices.size(); i += 3)
    {
        const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount)
            continue;
        // The cross product's length is the parallelogram's area. Corners (0,0,0), (2,0,0) and
        // (0,3,0) give 6, so the triangle adds 3; a degenerate one adds 0.
        area += 0.5f * Magnitude(Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]));
    }
    return area;
}
