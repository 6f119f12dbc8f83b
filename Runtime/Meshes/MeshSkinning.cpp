// The mesh's skinning look-ups: influence forms per bones-per-vertex count and
// their device buffers, the bone-index check and the per-bone bind-pose bounds.

#include <algorithm>
#include <limits>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Objects/ErrorReporting.h"

namespace
{
/// The highest bone index of skin, or -2 when one is negative (0 without skin).
int32_t ComputeMaxBoneIndex(const dynamic_array<BoneInfluence, 16>& skin)
{
    int32_t highest = 0;
    for (const BoneInfluence& influence : skin)
        for (int k = 0; k < 4; ++k)
        {
            // All four slots count, even one whose weight is 0, so an unused slot can fail the
            // skin.
            if (influence.boneIndex[k] < 0)
                return -2;
            highest = std::max(highest, influence.boneIndex[k]);
        }
    return highest;
}
}

// The four-bone form is the stored skin itself; the two- and one-bone forms are built on first
// request and kept. An empty array stands for not built yet, so a later change to m_Skin shows in
// them only after they have been emptied.
const void* MeshSkinningData::GetSkinInfluence(int bonesPerVertex)
{
    if (m_Skin.empty())
        return nullptr;
    switch (bonesPerVertex)
    {
    case 4: return m_Skin.data();
    case 2:
        if (m_Skin2.empty())
        {
            m_Skin2.resize_uninitialized(m_Skin.size());
            for (size_t i = 0; i < m_Skin.size(); ++i)
            {
                const BoneInfluence& s = m_Skin[i];
                const float sum = s.weight[0] + s.weight[1];
                // Rescales the two kept weights to a sum of 1: 0.5 and 0.3 add up to 0.8, the
                // scale is 1.25 and the results are 0.625 and 0.375. A sum of 0 gives zero weights
                // instead of a division by zero. Slots 0 and 1 are taken as they stand, without a
                // search for the largest weights.
                const float scale = sum > 0.0f ? 1.0f / sum : 0.0f;
                m_Skin2[i].weight[0] = s.weight[0] * scale;
                m_Skin2[i].weight[1] = s.weight[1] * scale;
                m_Skin2[i].boneIndex[0] = s.boneIndex[0];
                m_Skin2[i].boneIndex[1] = s.boneIndex[1];
            }
        }
        return m_Skin2.data();
    case 1:
        if (m_Skin1.empty())
        {
            m_Skin1.resize_uninitialized(m_Skin.size());
            for (size_t i = 0; i < m_Skin.size(); ++i)
                m_Skin1[i] = m_Skin[i].boneIndex[0];
        }
        return m_Skin1.data();
    default: return nullptr;
    }
}

const void* Mesh::GetSkinInfluence(int bonesPerVertex)
{
    return m_SharedData->GetSkinInfluence(bonesPerVertex);
}

// Makes the device copy of one influence form on demand and keeps it in its slot for later calls.
// A bone count other than 4, 2 or 1 ends with null, because GetSkinInfluence has no form for it.
GfxBuffer* Mesh::QueryGpuSkinSourceBuffer(int bonesPerVertex)
{
    const void* influences = GetSkinInfluence(bonesPerVertex);
    if (influences == nullptr)
        return nullptr;
    // Uploads a dirty mesh first; a mesh the device cannot draw gets no buffer.
    MeshBuffers buffers;
    GetMeshBuffers(buffers, GetVertexData().GetChannelMask());
    if (buffers.indexBuffer == nullptr || !IsGfxDevice())
        return nullptr;
    const int slot = bonesPerVertex == 4 ? 0 : (bonesPerVertex == 2 ? 1 : 2);
    if (m_GpuSkinSourceBuffers[slot] != nullptr)
        return m_GpuSkinSourceBuffers[slot];
    const size_t elementSize = bonesPerVertex == 4 ? sizeof(BoneInfluence)
                                                   : (bonesPerVertex == 2 ? sizeof(BoneInfluence2) : sizeof(int32_t));
    // Loaded data may hold fewer influences than vertices: only those exist.
    const size_t count = std::min<size_t>(GetVertexData().GetVertexCount(), m_SharedData->m_Skin.size());
    GfxDevice& device = GetUncheckedGfxDevice();
    GfxBuffer* buffer = device.CreateVertexBuffer();
    // Example: 100 vertices but 80 influences in the four-bone form upload 80 x 32 = 2560 bytes.
    device.UpdateBuffer(buffer, kGfxBufferModeImmutable, kGfxBufferLabelDefault, count * elementSize, influences, 0);
    m_GpuSkinSourceBuffers[slot] = buffer;
    return buffer;
}

// In m_CachedMaxBoneIndex, -1 means not scanned yet, -2 means a negative index was found, and
// other values are the highest index. Later calls compare their boneCount with the kept number
// without a new scan.
bool Mesh::VerifyBoneIndices(unsigned boneCount)
{
    if (m_CachedMaxBoneIndex == -1)
        m_CachedMaxBoneIndex = ComputeMaxBoneIndex(m_SharedData->m_Skin);
    if (m_CachedMaxBoneIndex == -2)
        return false;
    // The value is 0 or more here, so the cast keeps it. A highest index of 3 passes with 4 bones
    // and fails with 3; a boneCount of 0 fails even without skin.
    return (unsigned)m_CachedMaxBoneIndex < boneCount;
}

const dynamic_array<MinMaxAABB>& Mesh::GetCachedBonesBounds()
{
    const dynamic_array<Matrix4x4f, 16>& bindPoses = m_SharedData->m_BindPose;
    const size_t boneCount = bindPoses.size();
    if (m_CachedBonesAABB.size() == boneCount && boneCount > 0)
        return m_CachedBonesAABB;
    if (!VerifyBoneIndices((unsigned)boneCount))
    {
        ErrorStringObject("Bone influences index is not within the number of bones.", GetInstanceID());
        m_CachedBonesAABB.clear_dealloc();
        return m_CachedBonesAABB;
    }
    const size_t held = m_CachedBonesAABB.size();
    m_CachedBonesAABB.resize_uninitialized(boneCount);
    // resize_uninitialized leaves new elements without values, and the boxes are later grown from
    // what is there, so the new ones need a starting box first.
    for (size_t i = held; i < boneCount; ++i)
        m_CachedBonesAABB[i] = MinMaxAABB();

    const VertexData& vertices = m_SharedData->m_VertexData;
    const ChannelInfo& position = vertices.GetChannel(kShaderChannelVertex);
    const dynamic_array<BoneInfluence, 16>& skin = m_SharedData->m_Skin;
    const size_t vertexCount = std::min<size_t>(vertices.GetVertexCount(), skin.size());
    const uint8_t* base = vertices.GetChannelPointer(kShaderChannelVertex);
    // Positions are read straight from memory as Vector3f, which needs at least three floats. The
    // array already has its full size here, so later calls return the boxes as they are now
    // without trying again.
    if (base == nullptr || position.format != kChannelFormatFloat || position.dimension < 3)
        return m_CachedBonesAABB;
    const StrideIterator<Vector3f> positions = {base, vertices.GetChannelStride(kShaderChannelVertex)};
    ComputeBoneBindPoseAABB(bindPoses.data(), boneCount, positions, skin.data(), vertexCount, m_Shapes.vertices,
                            m_CachedBonesAABB.data());
    return m_CachedBonesAABB;
}

// Grows the boxes in outBounds and never resets them, so the caller must set up boneCount entries
// beforehand. Points go through the bone's bind pose before they are added, which puts each box in
// its bone's space.
void ComputeBoneBindPoseAABB(const Matrix4x4f* bindPoses, size_t boneCount, const StrideIterator<Vector3f>& positions,
                             const BoneInfluence* influences, size_t vertexCount,
                             const dynamic_array<BlendShapeVertex>& shapeVertices, MinMaxAABB* outBounds)
{
    // With blend shapes each vertex covers the box of its base position and
    // every moved position; its two corners are what the bones see.
    dynamic_array<Vector3f> lows(kMemTempAlloc), highs(kMemTempAlloc);
    if (!shapeVertices.empty())
    {
        lows.resize_uninitialized(vertexCount);
        highs.resize_uninitialized(vertexCount);
        for (size_t i = 0; i < vertexCount; ++i)
            lows[i] = highs[i] = positions[i];
        for (const BlendShapeVertex& r : shapeVertices)
        {
            if (r.index >= vertexCount)
                continue;
            // Each record is applied alone to the base position; the moves of several shapes are
            // not added up. With base x 1 and records of +2 and -3 the range becomes -2 to 3.
            const Vector3f p = positions[r.index] + r.vertex;
            lows[r.index] = Vector3f(std::min(lows[r.index].x, p.x), std::min(lows[r.index].y, p.y),
                                     std::min(lows[r.index].z, p.z));
            highs[r.index] = Vector3f(std::max(highs[r.index].x, p.x), std::max(highs[r.index].y, p.y),
                                      std::max(highs[r.index].z, p.z));
        }
    }
    for (size_t i = 0; i < vertexCount; ++i)
        for (int k = 0; k < 4; ++k)
        {
            // Written as a negated test so that a NaN weight is skipped along with zero and
            // negative ones.
            if (!(influences[i].weight[k] > 0.0f))
                continue;
            const int bone = influences[i].boneIndex[k];
            if (bone < 0 || (size_t)bone >= boneCount)
                continue;
            const Matrix4x4f& pose = bindPoses[bone];
            if (shapeVertices.empty())
                outBounds[bone].Encapsulate(pose.MultiplyPoint3(positions[i]));
            else
            {
                outBounds[bone].Encapsulate(pose.MultiplyPoint3(lows[i]));
                outBounds[bone].Encapsulate(pose.MultiplyPoint3(highs[i]));
            }
        }
}
