// Emission from a mesh, a mesh renderer or a skinned mesh renderer: the
// triangle table built on the main thread, the counted hold on the mesh's
// shared data around each update, and the per-particle point picking.

#include <algorithm>

#include "Runtime/Geometry/ProjectedArea.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/MeshTopology.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/ParticleSystem/Modules/ParticleGradientEvaluation.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/FastPropertyName.h"

namespace
{
// The channel iterators may point straight at these two constants, so they need static storage
// that outlives every emission loop.
const ColorRGBA32 kMeshEmitWhite(255, 255, 255, 255);
const Vector3f kMeshEmitZero(0.0f, 0.0f, 0.0f);

/// The mesh's positions as floats with at least three components, or null.
const uint8_t* MeshEmitPositions(const VertexDataInfo& data, unsigned& stride)
{
    if (!data.HasChannel(kShaderChannelVertex) || data.GetDataPtr() == nullptr)
        return nullptr;
    const ChannelInfo& channel = data.GetChannel(kShaderChannelVertex);
    if (channel.format != kChannelFormatFloat || channel.dimension < 3)
        return nullptr;
    // The stride is written only on success; a caller must test the returned pointer before using
    // it.
    stride = data.GetChannelStride(kShaderChannelVertex);
    return data.GetChannelPointer(kShaderChannelVertex);
}

/// A strided channel of float vectors or colours; a constant when absent or in another format.
template<class T>
StrideIterator<T> MeshEmitChannel(const VertexDataInfo& data, int channel, const T& constant, bool use)
{
    // A stride of zero makes every index read the same constant. The iterator keeps its address,
    // so a temporary must not be passed here.
    StrideIterator<T> it = { reinterpret_cast<const uint8_t*>(&constant), 0u };
    if (!use || !data.HasChannel((ShaderChannel)channel) || data.GetDataPtr() == nullptr)
        return it;
    const ChannelInfo& info = data.GetChannel(channel);
    // Tells the two uses apart by size: a ColorRGBA32 takes 4 bytes, a Vector3f takes 12.
    const bool colors = sizeof(T) == 4;
    if (colors ? !(info.format == kChannelFormatColor && GetChannelDataSize(info) == 4)
               : !(info.format == kChannelFormatFloat && info.dimension >= 3))
        return it;
    it.data = data.GetChannelPointer(channel);
    it.stride = data.GetChannelStride(channel);
    return it;
}

ColorRGBA32 MeshEmitMaterialColor(Renderer* renderer, int index)
{
    // A mesh may have more sub-meshes than its renderer has materials; the surplus ones emit in
    // white.
    if (renderer == nullptr || index >= renderer->GetMaterialCount())
        return kMeshEmitWhite;
    Orvel::Material* material = renderer->GetMaterial(index);
    if (material == nullptr)
        return kMeshEmitWhite;
    static const Lumora::FastPropertyName kColorName("_Color");
    const ColorRGBAf c = material->GetColor(kColorName.index);
    return ColorRGBA32(NormalizedFloatToByte(c.r), NormalizedFloatToByte(c.g), NormalizedFloatToByte(c.b),
                       NormalizedFloatToByte(c.a));
}

inline uint8_t MeshEmitBlendByte(uint8_t c0, uint8_t c1, uint8_t c2, float w0, float w1, float w2)
{
    // The weights are expected to sum to 1: bytes 255, 0 and 0 with weights 0.5, 0.25 and 0.25
    // blend to 0.5 before packing.
    const float x = (c0 / 255.0f) * w0 + (c1 / 255.0f) * w1 + (c2 / 255.0f) * w2;
    return NormalizedFloatToByte(x);
}
}

void ShapeModule::ClearTriangleTable()
{
    m_TriangleTable.resize_uninitialized(0);
    m_TotalArea = 0.0f;
}

// Finds the mesh for the current type, enters this module in its user list and rebuilds the table.
// Analytic types take the last branch too, so they cache m_Mesh although they do not emit from it.
void ShapeModule::UpdateCachedMesh()
{
    Mesh* mesh = nullptr;
    if (type == kMeshRenderer)
    {
        if (MeshRenderer* renderer = m_MeshRenderer)
            mesh = renderer->GetSharedMesh();
    }
    else if (type == kSkinnedMeshRenderer)
    {
        if (SkinnedMeshRenderer* renderer = m_SkinnedMeshRenderer)
            mesh = renderer->GetMesh();
    }
    else
    {
        mesh = m_Mesh;
    }
    m_CachedMesh = mesh;
    if (mesh != nullptr)
    {
        // The node can be in one list at a time, so it leaves the previous mesh before it joins
        // this one.
        m_MeshUserNode.RemoveFromList();
        m_MeshUserNode.SetData(reinterpret_cast<Object*>(m_ParticleSystem));
        if (m_ParticleSystem != nullptr)
            mesh->AddObjectUser(m_MeshUserNode);
        m_MeshMaterialIndex =
            m_MeshMaterialIndex < 0 ? 0 : std::min(m_MeshMaterialIndex, (int)mesh->GetSubMeshCount() - 1);
    }
    DidModifyMeshData();
}

// Rebuilds the table in two passes: the first counts triangles so the table can be sized once, the
// second fills in colour, corners and area. The final sort serves the area pick.
void ShapeModule::DidModifyMeshData()
{
    if (m_CachedMesh == nullptr)
    {
        ClearTriangleTable();
        return;
    }
    const Mesh& mesh = *m_CachedMesh;
    const int n = (int)mesh.GetSubMeshCount();
    // Triangle counts per sub-mesh: on the stack for ordinary meshes.
    int stackCounts[496];
    dynamic_array<int> heapCounts(kMemTempAlloc);
    int* counts = stackCounts;
    // Switches to the heap from 497 sub-meshes on: 496 * 4 + 15 is exactly 1999 and still fits the
    // stack array.
    if ((size_t)n * 4 + 15 > 1999)
    {
        heapCounts.resize_uninitialized((size_t)n);
        counts = heapCounts.data();
    }
    size_t total = 0;
    for (int i = 0; i < n; ++i)
    {
        // Skipped sub-meshes leave their count unset. The second pass must skip by the same test,
        // or it would read those values.
        if (m_UseMeshMaterialIndex && i != m_MeshMaterialIndex)
            continue;
        const uint16_t* indices = mesh.GetSubMeshBuffer16(i);
        const SubMesh& sub = mesh.GetSubMeshFast((unsigned)i);
        const bool list = sub.topology == kPrimitiveTriangles;
        const bool strip = sub.topology == kPrimitiveTriangleStrip;
        if (indices == nullptr || !(list || strip))
        {
            // One selected sub-mesh that is neither list nor strip rules out the whole mesh. With
            // the pointer null, StartMesh places nothing, and the next AcquireMeshData looks the
            // mesh up again.
            m_CachedMesh = nullptr;
            ClearTriangleTable();
            return;
        }
        // A list of 36 indices gives 12 triangles; a strip has to be walked to be counted.
        counts[i] = list ? (int)(sub.indexCount / 3) : CountTrianglesInStrip(indices, (int)sub.indexCount);
        total += (size_t)counts[i];
    }

    unsigned positionStride = 0;
    const uint8_t* positions = MeshEmitPositions(mesh.GetVertexData(), positionStride);
    const uint32_t vertexCount = mesh.GetVertexData().GetVertexCount();
    if (positions == nullptr)
        total = 0; // Nothing to measure: no table.
    m_TriangleTable.resize_uninitialized(total);
    m_TotalArea = 0.0f;
    if (total == 0)
        return;

    // Stays null when mesh colours are off, which makes MeshEmitMaterialColor answer white.
    Renderer* renderer = nullptr;
    if (m_UseMeshColors && type == kMeshRenderer)
        renderer = (MeshRenderer*)m_MeshRenderer;
    else if (m_UseMeshColors && type == kSkinnedMeshRenderer)
        renderer = (SkinnedMeshRenderer*)m_SkinnedMeshRenderer;

    // Table position where the current sub-mesh starts; it ends equal to total, so every
    // uninitialized entry gets written.
    size_t k = 0;
    dynamic_array<uint16_t> expanded(kMemTempAlloc);
    for (int i = 0; i < n; ++i)
    {
        if (m_UseMeshMaterialIndex && i != m_MeshMaterialIndex)
            continue;
        const ColorRGBA32 color =
            (type == kMeshRenderer || type == kSkinnedMeshRenderer) ? MeshEmitMaterialColor(renderer, i) : kMeshEmitWhite;
        const SubMesh& sub = mesh.GetSubMeshFast((unsigned)i);
        const uint16_t* indices = mesh.GetSubMeshBuffer16(i);
        if (sub.topology == kPrimitiveTriangleStrip)
        {
            // Turns the strip into a plain list so the loop below can read three indices per
            // triangle in both cases. The buffer is reused between sub-meshes.
            expanded.resize_uninitialized((size_t)counts[i] * 3);
            Destripify(indices, (int)sub.indexCount, expanded.data(), counts[i] * 3);
            indices = expanded.data();
        }
        float sum = 0.0f;
        for (int t = 0; t < counts[i]; ++t)
        {
            MeshTriangleData& entry = m_TriangleTable[k + (size_t)t];
            entry.color = color;
            for (int c = 0; c < 3; ++c)
                entry.indices[c] = indices[3 * t + c];
            // Indices past the vertices (a damaged mesh) give a triangle of no area.
            const bool inside =
                entry.indices[0] < vertexCount && entry.indices[1] < vertexCount && entry.indices[2] < vertexCount;
            // Index 0 keeps the reads below within the vertex data, and keeps this one entry from
            // failing the index check in StartMesh, which would stop emission from the whole mesh.
            if (!inside)
                entry.indices[0] = entry.indices[1] = entry.indices[2] = 0;
            const Vector3f& p0 = *reinterpret_cast<const Vector3f*>(positions + entry.indices[0] * positionStride);
            const Vector3f& p1 = *reinterpret_cast<const Vector3f*>(positions + entry.indices[1] * positionStride);
            const Vector3f& p2 = *reinterpret_cast<const Vector3f*>(positions + entry.indices[2] * positionStride);
            entry.area = inside ? TriangleArea3D(p0, p1, p2) : 0.0f;
            sum += entry.area;
        }
        m_TotalArea = sum + m_TotalArea;
        k += (size_t)counts[i];
    }
    // Changes only the order of the entries, so m_TotalArea still holds; colours travel with their
    // triangles.
    std::sort(m_TriangleTable.begin(), m_TriangleTable.end(), CompareMeshTriangleData);
}

void ShapeModule::AcquireMeshData()
{
    // The test for held data means that repeated calls take a single reference, to be matched by
    // one ReleaseMeshData.
    if (!(type == kMesh || type == kMeshRenderer || type == kSkinnedMeshRenderer) || m_MeshData != nullptr)
        return;
    // When the renderer is gone the cached mesh is dropped as well, so the lookup below runs
    // again, finds nothing and clears the table.
    if (type == kMeshRenderer && (MeshRenderer*)m_MeshRenderer == nullptr)
        m_CachedMesh = nullptr;
    SkinnedMeshRenderer* skinned = type == kSkinnedMeshRenderer ? (SkinnedMeshRenderer*)m_SkinnedMeshRenderer : nullptr;
    if (type == kSkinnedMeshRenderer && skinned == nullptr)
        m_CachedMesh = nullptr;
    if (m_CachedMesh == nullptr)
        UpdateCachedMesh();
    if (m_CachedMesh != nullptr)
        m_MeshData = m_CachedMesh->AcquireSharedMeshData();
    if (skinned != nullptr)
    {
        Matrix3x3f basis;
        // The basis is a quarter turn about the x axis, handed to the renderer along with the
        // request for skinning data.
        basis.SetBasis(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f), Vector3f(0.0f, 1.0f, 0.0f));
        m_SkinInfo = skinned->PrepareSkinCustom(Matrix4x4f(basis));
    }
}

// Both pointers are nulled after release, so a second call does nothing and the next
// AcquireMeshData takes a fresh hold.
void ShapeModule::ReleaseMeshData()
{
    if (m_MeshData != nullptr)
    {
        m_MeshData->Release();
        m_MeshData = nullptr;
    }
    if (m_SkinInfo != nullptr)
    {
        SkinMeshInfo::Deallocate(m_SkinInfo);
        m_SkinInfo = nullptr;
    }
}

void ShapeModule::DidDeleteMesh(ParticleSystem*)
{
    // The table and any held data stay in place; StartMesh tests this pointer first, so they are
    // not used until a mesh is found again.
    m_CachedMesh = nullptr;
}

void ShapeModule::MainThreadCleanup()
{
    m_MeshUserNode.RemoveFromList();
}

void CalculateVertexData(const StrideIterator<Vector3f>& positions, const StrideIterator<Vector3f>& normals,
                         const StrideIterator<ColorRGBA32>& colors, int vertex, SkinMeshInfo* skin,
                         Vector3f& position, Vector3f& normal, ColorRGBA32& color)
{
    // The unskinned values are written first, so every early return below leaves a usable vertex.
    position = positions[(size_t)vertex];
    normal = normals[(size_t)vertex];
    color = colors[(size_t)vertex];
    if (skin == nullptr || skin->compactSkin == nullptr || skin->cachedPose == nullptr)
        return;
    Matrix4x4f m;
    const Matrix4x4f* bones = skin->cachedPose;
    const int boneCount = skin->boneCount;
    // Gives null for an index outside the pose, so a bad bone index is never turned into a read.
    auto bone = [bones, boneCount](int index) -> const Matrix4x4f* {
        return index >= 0 && index < boneCount ? &bones[index] : nullptr;
    };
    switch (skin->bonesPerVertex)
    {
    case 4:
    case 2:
    {
        const int count = skin->bonesPerVertex;
        const float* weights;
        const int32_t* indices;
        if (count == 4)
        {
            const BoneInfluence& in = static_cast<const BoneInfluence*>(skin->compactSkin)[vertex];
            weights = in.weight, indices = in.boneIndex;
        }
        else
        {
            const BoneInfluence2& in = static_cast<const BoneInfluence2*>(skin->compactSkin)[vertex];
            weights = in.weight, indices = in.boneIndex;
        }
        // The loop below adds into the matrix, so it has to start from zero.
        for (int e = 0; e < 16; ++e)
            m[e] = 0.0f;
        for (int b = 0; b < count; ++b)
        {
            const Matrix4x4f* matrix = bone(indices[b]);
            // One missing bone leaves the vertex entirely unskinned; the partly summed matrix is
            // dropped rather than applied.
            if (matrix == nullptr)
                return;
            for (int e = 0; e < 16; ++e)
                m[e] += weights[b] * (*matrix)[e];
        }
        break;
    }
    case 1:
    {
        // With one bone per vertex the skin data is a bare array of bone indices, and the weight
        // is taken as 1.
        const Matrix4x4f* matrix = bone(static_cast<const int32_t*>(skin->compactSkin)[vertex]);
        if (matrix == nullptr)
            return;
        m = *matrix;
        break;
    }
    default:
        return; // Other counts do not occur; the vertex stays unskinned.
    }
    position = m.MultiplyPoint3(position);
    // The normal is not brought back to unit length here; EmitterStoreData normalizes it when it
    // serves as the direction.
    normal = m.MultiplyVector3(normal);
}

template<>
void GetPositionMesh<kDistributionVertex>(Vector3f& position, Vector3f& normal, ColorRGBA32& color,
                                          const StrideIterator<Vector3f>& positions,
                                          const StrideIterator<Vector3f>& normals,
                                          const StrideIterator<ColorRGBA32>& colors, const MeshTriangleData* table,
                                          unsigned int triangleCount, float, float normalOffset, Rand& random, bool,
                                          SkinMeshInfo* skin)
{
    const uint32_t m = triangleCount * 3u;
    // Picks one corner out of all of them: 4 triangles give m = 12, and k = 7 means triangle 2,
    // corner 1. The test avoids a modulo by zero, but the table must still hold an entry, which
    // StartMesh checks beforehand.
    const uint32_t k = m > 0 ? random.Get() % m : 0u;
    const uint32_t t = k / 3u;
    const uint32_t corner = k - 3u * t;
    CalculateVertexData(positions, normals, colors, table[t].indices[corner], skin, position, normal, color);
    // A zero stride means no vertex colours are in use, so the triangle's own colour applies.
    if (colors.stride == 0)
        color = table[t].color;
    // Without a normal channel the normal is zero and the offset has no effect.
    position = position + normal * normalOffset;
}

template<>
void GetPositionMesh<kDistributionArea>(Vector3f& position, Vector3f& normal, ColorRGBA32& color,
                                        const StrideIterator<Vector3f>& positions,
                                        const StrideIterator<Vector3f>& normals,
                                        const StrideIterator<ColorRGBA32>& colors, const MeshTriangleData* table,
                                        unsigned int triangleCount, float totalArea, float normalOffset, Rand& random,
                                        bool edge, SkinMeshInfo* skin)
{
    const float u1 = random.GetFloat();
    // Remains the answer if rounding leaves the running sum just short of the threshold; after the
    // sort, entry 0 is the largest triangle.
    unsigned int chosen = 0;
    if (triangleCount > 0)
    {
        // With areas 5, 3 and 2 and u1 = 0.3 the threshold is 7; the running sums are 5, then 8,
        // so the second triangle is chosen.
        const float threshold = (1.0f - u1) * totalArea;
        float sum = 0.0f;
        for (unsigned int i = 0; i < triangleCount; ++i)
        {
            sum += table[i].area;
            if (sum >= threshold)
            {
                chosen = i;
                break;
            }
        }
    }
    const MeshTriangleData& triangle = table[chosen];
    Vector3f p[3], nrm[3];
    ColorRGBA32 c[3];
    for (int corner = 0; corner < 3; ++corner)
        CalculateVertexData(positions, normals, colors, triangle.indices[corner], skin, p[corner], nrm[corner],
                            c[corner]);
    float a = random.GetFloat();
    float b = random.GetFloat();
    // Two draws cover a square, and this folds its far half back onto the triangle, keeping the
    // spread even without drawing again: 0.8 and 0.5 become 0.2 and 0.5, leaving 0.3 for the third
    // corner.
    if (a + b > 1.0f)
    {
        a = 1.0f - a;
        b = 1.0f - b;
    }
    const float cw = 1.0f - a - b;
    float w0 = a, w1 = b, w2 = cw;
    if (edge)
    {
        // Drops one corner at random and gives half its weight to each of the others, so the sum
        // stays 1 and the point lands on the opposite edge. Weights 0.2, 0.5 and 0.3 in case 0
        // become 0, 0.6 and 0.4.
        switch (random.Get() % 3u)
        {
        case 0:
            w0 = 0.0f, w1 = b + a / 2.0f, w2 = cw + a / 2.0f;
            break;
        case 1:
            w0 = a + b / 2.0f, w1 = 0.0f, w2 = cw + b / 2.0f;
            break;
        default:
            w0 = a + cw / 2.0f, w1 = b + cw / 2.0f, w2 = 0.0f;
            break;
        }
    }
    position = p[0] * w0 + p[1] * w1 + p[2] * w2;
    normal = nrm[0] * w0 + nrm[1] * w1 + nrm[2] * w2;
    if (colors.stride == 0)
        color = triangle.color;
    else
        color = ColorRGBA32(MeshEmitBlendByte(c[0].r, c[1].r, c[2].r, w0, w1, w2),
                            MeshEmitBlendByte(c[0].g, c[1].g, c[2].g, w0, w1, w2),
                            MeshEmitBlendByte(c[0].b, c[1].b, c[2].b, w0, w1, w2),
                            MeshEmitBlendByte(c[0].a, c[1].a, c[2].a, w0, w1, w2));
    position = position + normal * normalOffset;
}

void ShapeModule::StartMesh(const ParticleSystemState& state, ParticleSystemParticles& ps,
                            const Matrix4x4f& emitMatrix, unsigned long fromIndex, bool setAxisOfRotation)
{
    // Needs a prior AcquireMeshData and a filled table; otherwise the new particles keep the
    // position and velocity they came with.
    if (m_CachedMesh == nullptr || m_MeshData == nullptr || m_TriangleTable.empty())
        return;
    if (placementMode < 0 || placementMode > 2)
        return;
    // Reads the held data rather than the mesh itself, so the vertices are those the hold was
    // taken on.
    const VertexDataInfo& data = m_MeshData->m_VertexData;
    unsigned positionStride = 0;
    const uint8_t* positionData = MeshEmitPositions(data, positionStride);
    if (positionData == nullptr)
        return;
    // The table was built from the mesh's data of its last change; a held copy
    // with fewer vertices (changed since) is not read past its end.
    const uint32_t vertexCount = data.GetVertexCount();
    for (const MeshTriangleData& entry : m_TriangleTable)
        if (entry.indices[0] >= vertexCount || entry.indices[1] >= vertexCount || entry.indices[2] >= vertexCount)
            return;
    const StrideIterator<Vector3f> positions = { positionData, positionStride };
    // With no normals the direction is zero, so the particles get zero velocity unless
    // randomDirection supplies a heading.
    const StrideIterator<Vector3f> normals = MeshEmitChannel(data, kShaderChannelNormal, kMeshEmitZero, true);
    const StrideIterator<ColorRGBA32> colors =
        MeshEmitChannel(data, kShaderChannelColor, kMeshEmitWhite, m_UseMeshColors);
    const unsigned int count = (unsigned int)m_TriangleTable.size();
    for (size_t q = fromIndex; q < ps.array_size(); ++q)
    {
        Vector3f P, N;
        ColorRGBA32 c;
        if (placementMode == 0)
            GetPositionMesh<kDistributionVertex>(P, N, c, positions, normals, colors, m_TriangleTable.data(), count,
                                                 m_TotalArea, m_MeshNormalOffset, m_Random, false, m_SkinInfo);
        else
            GetPositionMesh<kDistributionArea>(P, N, c, positions, normals, colors, m_TriangleTable.data(), count,
                                               m_TotalArea, m_MeshNormalOffset, m_Random, placementMode == 1,
                                               m_SkinInfo);
        // The normal serves as the heading. The store overwrites both P and N, so nothing after it
        // may treat them as mesh values.
        EmitterStoreData(emitMatrix, state.shapeScale, ps, q, P, N, m_Random, randomDirection, setAxisOfRotation);
        // Multiplies into the colour already there, so the start colour has to be set before this
        // runs.
        ps.color[q] = MultiplyParticleColor(ps.color[q], c);
    }
}
