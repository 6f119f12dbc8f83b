/*
 * Converts a mesh to and from quantised bit vectors. Compress reads each channel the mesh has and
 * packs it, leaving the vectors of absent channels empty; Decompress takes an empty vector as an
 * absent channel. Unit vectors lose their z, and bone weights lose what their sum of 31 can
 * restore, so both directions must follow the same conventions. Decompress checks the whole record
 * before it touches the mesh, and its writing loops rely on those checks.
 */
#include "Runtime/Meshes/CompressedMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Objects/ErrorReporting.h"

namespace
{
// Indexed by level, with the columns in the struct's order: level 2 packs positions in 16 bits,
// normals and tangents in 8, texture coordinates in 10 and colours in 6.
const CompressedMeshQuality kCompressedMeshQualities[4] = {
    {-1, -1, -1, -1},
    {20, 8, 16, 8},
    {16, 8, 10, 6},
    {10, 6, 8, 4},
};

// The most vertices a mesh may have.
const uint32_t kCompressedMeshMaxVertices = 65535;

bool PackedBitsFit(uint32_t items, uint8_t bitSize, size_t bytes, bool zeroBitsCountAsOne)
{
    if (bitSize > 32)
        return false;
    // The product is taken in 64 bits because a large count times 32 would wrap. Ten items of 5
    // bits need 50 bits, so 7 bytes hold them and 6 do not. A zero bit size needs no bytes at all
    // unless the caller counts it as one bit.
    const uint64_t bits = (uint64_t)items * (bitSize == 0 && zeroBitsCountAsOne ? 1u : bitSize);
    return bits <= (uint64_t)bytes * 8;
}

bool PackedFits(const PackedFloatVector& v)
{
    return PackedBitsFit(v.m_NumItems, v.m_BitSize, v.m_Data.size(), false);
}

bool PackedFits(const PackedIntVector& v, bool zeroBitsCountAsOne = false)
{
    return PackedBitsFit(v.m_NumItems, v.m_BitSize, v.m_Data.size(), zeroBitsCountAsOne);
}

int UVDimension(uint32_t uvInfo, int channel)
{
    // Each channel has four bits: bit 2 says that it is present and the low two hold its dimension
    // less one. For 0x65, channel 0 reads 5 and has 2 components, and channel 1 reads 6 and has 3.
    const uint32_t bits = uvInfo >> (4 * channel);
    return (bits & 4u) != 0 ? (int)(bits & 3u) + 1 : 0;
}

// Decodes a unit vector stored as its x and y and the sign of its z.
void DecodeUnitXY(double x, double y, bool positiveZ, float out[3])
{
    // The vector has unit length, so z squared is what x and y leave of 1. Quantising can push x
    // and y past the unit circle; they are then scaled back onto it and z becomes 0. For (0.8,
    // 0.8), t is -0.28 and the result is about (0.707, 0.707, 0).
    const double t = 1.0 - x * x - y * y;
    double z;
    if (t >= 0.0)
        z = std::sqrt(t);
    else
    {
        const double length = std::sqrt(x * x + y * y);
        x /= length;
        y /= length;
        z = 0.0;
    }
    if (!positiveZ)
        z = -z;
    out[0] = (float)x;
    out[1] = (float)y;
    out[2] = (float)z;
}

// Writes n normals (x, y, z) or tangents (x, y, z, w) from their packed x and
// y and their sign items: one per normal (z), two per tangent (z, then w).
void DecodeUnitVectors(const PackedFloatVector& xy, const PackedIntVector& signItems, uint32_t n, bool withW,
                       uint8_t* out, unsigned stride)
{
    const size_t signsPerVertex = withW ? 2 : 1;
    dynamic_array<float> pairs(2 * (size_t)n, 0.0f, kMemTempAlloc);
    dynamic_array<uint32_t> signs(kMemTempAlloc);
    signs.resize_uninitialized(signsPerVertex * n);
    xy.UnpackFloats(pairs.data(), 2, 8, 0, (int)n);
    signItems.UnpackInts(signs.data());
    for (uint32_t i = 0; i < n; ++i, out += stride)
    {
        float v[4];
        DecodeUnitXY(pairs[2 * i], pairs[2 * i + 1], signs[signsPerVertex * i] != 0, v);
        // For tangents this picks the second sign of the pair. For normals it picks the z sign
        // again, which does no harm because just 12 bytes are copied out.
        v[3] = signs[signsPerVertex * i + signsPerVertex - 1] != 0 ? 1.0f : -1.0f;
        std::memcpy(out, v, withW ? 16 : 12);
    }
}

uint8_t ColorFloatToByte(float c)
{
    if (!(c >= 0.0f))
        return 0; // below 0 or NaN
    if (c > 1.0f)
        return 255;
    // Adding 0.5 before the cut rounds to the nearest byte: 0.5 becomes 128, and 1.0 gives 255.5,
    // which is cut to 255.
    return (uint8_t)(int)(c * 255.0f + 0.5f);
}

void CorruptCompressedMesh()
{
    ErrorString("Corrupt compressed mesh");
}
}

const CompressedMeshQuality& CompressedMesh::GetQuality(uint8_t meshCompression)
{
    return kCompressedMeshQualities[std::min<int>(meshCompression, 3)];
}

// Absent channels are skipped without resetting their vectors, which is why the record has to
// start out empty. The Extract calls hand over plain floats, so the packing below does not depend
// on how the mesh stores a channel.
void CompressedMesh::Compress(const Mesh& mesh, const CompressedMeshQuality& quality)
{
    const VertexData& vertices = mesh.GetVertexData();
    const int n = (int)vertices.GetVertexCount();

    // Positions, read as floats whatever their stored format.
    if (n != 0 && vertices.GetChannel(kShaderChannelVertex).dimension != 0)
    {
        dynamic_array<Vector3f> positions(kMemTempAlloc);
        positions.resize_uninitialized(n);
        mesh.ExtractVertexArray(positions.data());
        m_Vertices.PackFloats(&positions[0].x, 3, sizeof(Vector3f), n, quality.positionBits, false);
    }

    // The whole 16-bit index buffer. A list of only index 0 is stored with one
    // bit per item so that its count is backed by bytes.
    const dynamic_array<uint8_t>& indexBytes = mesh.GetSharedData().m_IndexBuffer;
    const int indexCount = (int)(indexBytes.size() / 2);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    indices.resize_uninitialized(indexCount);
    if (indexCount != 0)
        std::memcpy(indices.data(), indexBytes.data(), (size_t)indexCount * 2);
    m_Triangles.PackInts(indices.data(), indexCount);
    if (m_Triangles.m_BitSize == 0 && m_Triangles.m_NumItems != 0)
    {
        m_Triangles.m_BitSize = 1;
        // Twelve zero indices take (12 + 7) / 8 = 2 bytes. Validate counts a zero bit size as one
        // bit per index, so it would refuse the list without these bytes.
        m_Triangles.m_Data.resize_initialized((m_Triangles.m_NumItems + 7) / 8, 0);
    }

    if (n == 0)
        return;

    // Texture coordinates, channel after channel.
    m_UVInfo = 0;
    int uvFloats = 0;
    for (int i = 0; i < 4; ++i)
    {
        const int d = vertices.GetChannel(kShaderChannelTexCoord0 + i).dimension;
        if (d == 0)
            continue;
        // The inverse of UVDimension: a two-component channel 1 adds (1 | 4) << 4 = 0x50.
        m_UVInfo |= (uint32_t)((d - 1) | 4) << (4 * i);
        uvFloats += d;
    }
    if (uvFloats != 0)
    {
        dynamic_array<float> uvs(kMemTempAlloc);
        uvs.resize_uninitialized((size_t)uvFloats * n);
        size_t at = 0;
        for (int i = 0; i < 4; ++i)
        {
            const int d = UVDimension(m_UVInfo, i);
            if (d == 0)
                continue;
            // The channels follow one another without interleaving. With 100 vertices and two
            // 2-component channels, the first fills floats 0 to 199 and the second starts at 200;
            // Decompress steps through them in the same way.
            mesh.ExtractUvArray(i, uvs.data() + at, d);
            at += (size_t)d * n;
        }
        m_UV.PackFloats(uvs.data(), (int)uvs.size(), 0, 1, quality.uvBits, true);
    }

    dynamic_array<float> pairs(kMemTempAlloc);
    dynamic_array<uint32_t> signs(kMemTempAlloc);
    if (vertices.GetChannel(kShaderChannelNormal).dimension != 0)
    {
        dynamic_array<Vector3f> normals(kMemTempAlloc);
        normals.resize_uninitialized(n);
        mesh.ExtractNormalArray(normals.data());
        pairs.resize_uninitialized(2 * (size_t)n);
        signs.resize_uninitialized(n);
        for (int i = 0; i < n; ++i)
        {
            // z is rebuilt from the unit length, so a normal of another length does not survive:
            // (0, 0, 2) comes back as (0, 0, 1).
            pairs[2 * i] = normals[i].x;
            pairs[2 * i + 1] = normals[i].y;
            signs[i] = normals[i].z > 0.0f ? 1u : 0u;
        }
        m_Normals.PackFloats(pairs.data(), 2, 8, n, quality.normalBits, false);
        m_NormalSigns.PackInts(signs.data(), n);
    }
    if (vertices.GetChannel(kShaderChannelTangent).dimension != 0)
    {
        dynamic_array<Vector4f> tangents(kMemTempAlloc);
        tangents.resize_uninitialized(n);
        mesh.ExtractTangentArray(tangents.data());
        pairs.resize_uninitialized(2 * (size_t)n);
        signs.resize_uninitialized(2 * (size_t)n);
        for (int i = 0; i < n; ++i)
        {
            pairs[2 * i] = tangents[i].x;
            pairs[2 * i + 1] = tangents[i].y;
            signs[2 * i] = tangents[i].z > 0.0f ? 1u : 0u;
            // The signs alternate z, w for each vertex, as DecodeUnitVectors expects. Of w just
            // the sign is kept, so it returns as 1 or -1, and 0 returns as -1.
            signs[2 * i + 1] = tangents[i].w > 0.0f ? 1u : 0u;
        }
        m_Tangents.PackFloats(pairs.data(), 2, 8, n, quality.normalBits, false);
        m_TangentSigns.PackInts(signs.data(), 2 * n);
    }
    if (vertices.GetChannel(kShaderChannelColor).dimension != 0)
    {
        dynamic_array<ColorRGBAf> colors(kMemTempAlloc);
        colors.resize_uninitialized(n);
        mesh.ExtractColorArray(colors.data());
        m_FloatColors.PackFloats(&colors[0].r, 4, sizeof(ColorRGBAf), n, quality.colorBits, false);
    }

    // Bone weights in 31sts: as many as the vertex needs, the last one
    // completing the sum to 31; a fourth weight is never stored.
    const dynamic_array<BoneInfluence, 16>& skin = mesh.GetSharedData().m_Skin;
    if (!skin.empty())
    {
        dynamic_array<uint32_t> weights(kMemTempAlloc), bones(kMemTempAlloc);
        for (size_t v = 0; v < skin.size(); ++v)
        {
            const BoneInfluence& b = skin[v];
            // The highest slot in use decides how many weights are written, so a zero weight in a
            // lower slot still takes its place: (0.5, 0, 0.5, 0) gives last = 2.
            const int last = b.weight[3] != 0.0f ? 3 : b.weight[2] != 0.0f ? 2 : b.weight[1] != 0.0f ? 1 : 0;
            // Weights outside [0, 1] (or NaN) are held to it.
            auto quantise = [](float w) { return !(w > 0.0f) ? 0u : w >= 1.0f ? 31u : (uint32_t)(w * 31.0f); };
            uint32_t sum = quantise(b.weight[0]);
            weights.push_back(sum);
            bones.push_back((uint32_t)b.boneIndex[0]);
            // A sum of 31 already ends the set for the reader, so nothing more may be written for
            // this vertex, whatever its later slots hold.
            if (last >= 1 && sum < 31)
            {
                const uint32_t q1 = quantise(b.weight[1]);
                weights.push_back(q1);
                bones.push_back((uint32_t)b.boneIndex[1]);
                sum += q1;
                if (last >= 2 && sum <= 30)
                {
                    const uint32_t q2 = quantise(b.weight[2]);
                    weights.push_back(q2);
                    bones.push_back((uint32_t)b.boneIndex[2]);
                    sum += q2;
                }
            }
            // The cut in quantise leaves a remainder, which goes to the last stored weight: (0.5,
            // 0.5) gives 15 and 15, then 15 and 16. With four influences the remainder is the
            // fourth weight itself and just its bone is stored: four times 0.25 gives 7, 7, 7 and
            // leaves 10 for the reader to work out.
            if (last <= 2 && sum < 31)
                weights.back() += 31 - sum;
            else if (last == 3 && sum < 31)
                bones.push_back((uint32_t)b.boneIndex[3]);
        }
        m_Weights.PackInts(weights.data(), (int)weights.size());
        m_BoneIndices.PackInts(bones.data(), (int)bones.size());
    }
}

bool CompressedMesh::Validate() const
{
    // The index list is unpacked into an array sized by its item count alone, with no limit from
    // the vertex count, so zero-bit items must be backed by bytes there.
    if (!PackedFits(m_Vertices) || !PackedFits(m_UV) || !PackedFits(m_Normals) || !PackedFits(m_Tangents) ||
        !PackedFits(m_FloatColors) || !PackedFits(m_Weights) || !PackedFits(m_NormalSigns) ||
        !PackedFits(m_TangentSigns) || !PackedFits(m_BoneIndices) || !PackedFits(m_Triangles, true))
        return false;
    if (m_Vertices.m_NumItems % 3 != 0)
        return false;
    const uint64_t n = m_Vertices.m_NumItems / 3;
    if (n > kCompressedMeshMaxVertices)
        return false;
    // An empty vector is accepted, since it means that the channel is absent.
    if (m_Normals.m_NumItems != 0 && (m_Normals.m_NumItems != 2 * n || m_NormalSigns.m_NumItems != n))
        return false;
    if (m_Tangents.m_NumItems != 0 && (m_Tangents.m_NumItems != 2 * n || m_TangentSigns.m_NumItems != 2 * n))
        return false;
    if (m_FloatColors.m_NumItems != 0 && m_FloatColors.m_NumItems != 4 * n)
        return false;
    // At most three stored weights and four bone indices per vertex.
    if (m_Weights.m_NumItems > 3 * n || m_BoneIndices.m_NumItems > 4 * n)
        return false;
    return true;
}

bool CompressedMesh::Decompress(Mesh& mesh) const
{
    if (!Validate())
    {
        CorruptCompressedMesh();
        return false;
    }
    const uint32_t n = m_Vertices.m_NumItems / 3;

    // Everything is checked before the mesh changes.
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    indices.resize_uninitialized(m_Triangles.m_NumItems);
    m_Triangles.UnpackInts(indices.data());
    for (size_t i = 0; i < indices.size(); ++i)
    {
        // Without vertices n is 0, so a single index is enough to refuse the record.
        if (indices[i] >= n)
        {
            CorruptCompressedMesh();
            return false;
        }
    }

    VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
    uint32_t mask = 0;
    if (m_Vertices.m_NumItems != 0)
        mask |= 1u << kShaderChannelVertex;
    if (m_Normals.m_NumItems != 0)
        mask |= 1u << kShaderChannelNormal;
    if (m_Tangents.m_NumItems != 0)
        mask |= 1u << kShaderChannelTangent;
    int uvDimensions[4] = {0, 0, 0, 0};
    // Without channel information the item count decides, with two components per channel: for 100
    // vertices, 200 items make one channel and 400 make two.
    if (m_UVInfo == 0)
    {
        if (m_UV.m_NumItems != 0)
            uvDimensions[0] = 2;
        if (m_UV.m_NumItems == 4 * n)
            uvDimensions[1] = 2;
    }
    else
    {
        for (int i = 0; i < 4; ++i)
            uvDimensions[i] = UVDimension(m_UVInfo, i);
    }
    uint64_t uvNeeded = 0;
    for (int i = 0; i < 4; ++i)
    {
        if (uvDimensions[i] == 0)
            continue;
        mask |= 1u << (kShaderChannelTexCoord0 + i);
        layout.channels[kShaderChannelTexCoord0 + i] = ChannelFormatDimension{kChannelFormatFloat, (uint8_t)uvDimensions[i]};
        uvNeeded += (uint64_t)uvDimensions[i] * n;
    }
    // The unpacking below starts each channel where the one before it ended, so too few items
    // would make it read past the packed data. Surplus items are ignored.
    if (uvNeeded > m_UV.m_NumItems)
    {
        CorruptCompressedMesh();
        return false;
    }
    // Colours within [0, 1] fit a byte per component; a range that leaves it needs a float channel
    // to keep its values.
    const bool floatColors = m_FloatColors.m_Start < 0.0f || m_FloatColors.m_Start + m_FloatColors.m_Range > 1.0f;
    if (m_FloatColors.m_NumItems != 0)
    {
        mask |= 1u << kShaderChannelColor;
        layout.channels[kShaderChannelColor] = floatColors ? ChannelFormatDimension{kChannelFormatFloat, 4}
                                                           : ChannelFormatDimension{kChannelFormatColor, 4};
    }

    // Influence sets: each ends when its weights reach 31 or at its fourth slot.
    dynamic_array<uint32_t> weights(kMemTempAlloc), bones(kMemTempAlloc);
    if (m_Weights.m_NumItems != 0)
    {
        weights.resize_uninitialized(m_Weights.m_NumItems);
        m_Weights.UnpackInts(weights.data());
        bones.resize_uninitialized(m_BoneIndices.m_NumItems);
        m_BoneIndices.UnpackInts(bones.data());
        uint64_t sets = 0, bonesTaken = 0, sum = 0;
        int slot = 0;
        for (size_t w = 0; w < weights.size(); ++w)
        {
            ++bonesTaken;
            ++slot;
            sum += weights[w];
            // For two vertices, weights 15, 16, 7, 7, 7 form two sets. The first ends at 31 with
            // two bones; the second ends at its third weight with a sum of 21 and takes one more
            // bone for the implied fourth weight, six bones in all.
            if (sum >= 31 || slot == 3)
            {
                bonesTaken += sum >= 31 ? 0 : 1;
                ++sets;
                slot = 0;
                sum = 0;
            }
        }
        // The loop that fills the skin indexes vertices and bones without further checks, so the
        // totals must match exactly and no set may be left open.
        if (slot != 0 || sets != n || bonesTaken != bones.size())
        {
            CorruptCompressedMesh();
            return false;
        }
    }

    // From here on nothing fails, so the mesh is either rebuilt in full or left as it was.
    SharedMeshData& data = mesh.GetWritableSharedData();
    data.m_IndexBuffer.resize_uninitialized(indices.size() * 2);
    for (size_t i = 0; i < indices.size(); ++i)
    {
        // The narrowing loses nothing: each index is below n, which Validate limits to 65535.
        const uint16_t index = (uint16_t)indices[i];
        std::memcpy(data.m_IndexBuffer.data() + 2 * i, &index, 2);
    }

    // The channel pointers below are fetched after this call, because resizing can move the vertex
    // storage.
    mesh.ResizeVertices(n, mask, mask, layout);
    mesh.UnswizzleVertexColors(false);
    const VertexData& vertices = data.m_VertexData;

    if (n != 0 && (mask & (1u << kShaderChannelVertex)) != 0)
        m_Vertices.UnpackFloats(reinterpret_cast<float*>(vertices.GetChannelPointer(kShaderChannelVertex)), 3,
                                (int)vertices.GetChannelStride(kShaderChannelVertex), 0, (int)n);

    int uvStart = 0;
    for (int i = 0; i < 4 && n != 0; ++i)
    {
        if (uvDimensions[i] == 0)
            continue;
        const int channel = kShaderChannelTexCoord0 + i;
        m_UV.UnpackFloats(reinterpret_cast<float*>(vertices.GetChannelPointer(channel)), uvDimensions[i],
                          (int)vertices.GetChannelStride(channel), uvStart, (int)n);
        uvStart += uvDimensions[i] * (int)n;
    }

    if (m_Normals.m_NumItems != 0)
        DecodeUnitVectors(m_Normals, m_NormalSigns, n, false, vertices.GetChannelPointer(kShaderChannelNormal),
                          vertices.GetChannelStride(kShaderChannelNormal));
    if (m_Tangents.m_NumItems != 0)
        DecodeUnitVectors(m_Tangents, m_TangentSigns, n, true, vertices.GetChannelPointer(kShaderChannelTangent),
                          vertices.GetChannelStride(kShaderChannelTangent));
    if (m_FloatColors.m_NumItems != 0)
    {
        dynamic_array<ColorRGBAf> colors(kMemTempAlloc);
        colors.resize_initialized(n, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f));
        m_FloatColors.UnpackFloats(&colors[0].r, 4, sizeof(ColorRGBAf), 0, (int)n);
        uint8_t* out = vertices.GetChannelPointer(kShaderChannelColor);
        const unsigned stride = vertices.GetChannelStride(kShaderChannelColor);
        for (uint32_t i = 0; i < n; ++i, out += stride)
        {
            if (floatColors)
            {
                const float c[4] = {colors[i].r, colors[i].g, colors[i].b, colors[i].a};
                std::memcpy(out, c, sizeof(c));
            }
            else
            {
                out[0] = ColorFloatToByte(colors[i].r);
                out[1] = ColorFloatToByte(colors[i].g);
                out[2] = ColorFloatToByte(colors[i].b);
                out[3] = ColorFloatToByte(colors[i].a);
            }
        }
    }

    if (!weights.empty())
    {
        // The cached skin data was derived from the old influences. The payload is already this
        // mesh's own, so the data reference stays valid through the call.
        mesh.ClearSkinCache();
        data.m_Skin.resize_initialized(n, BoneInfluence());
        size_t bone = 0;
        uint32_t v = 0;
        uint64_t sum = 0;
        int slot = 0;
        for (size_t w = 0; w < weights.size(); ++w)
        {
            BoneInfluence& influence = data.m_Skin[v];
            influence.weight[slot] = (float)((double)weights[w] / 31.0);
            influence.boneIndex[slot] = (int32_t)bones[bone++];
            ++slot;
            sum += weights[w];
            if (sum >= 31)
            {
                // The unused slots are written too, so that nothing from an earlier skin can
                // remain in them.
                for (; slot < 4; ++slot)
                {
                    influence.weight[slot] = 0.0f;
                    influence.boneIndex[slot] = 0;
                }
            }
            else if (slot == 3)
            {
                // The implied weight completes the sum to 31: after 7, 7, 7 it is 10 / 31. Its
                // bone index is the extra one counted in the check above.
                influence.weight[3] = (float)((double)(31 - (uint32_t)sum) / 31.0);
                influence.boneIndex[3] = (int32_t)bones[bone++];
                slot = 4;
            }
            if (slot == 4)
            {
                ++v;
                slot = 0;
                sum = 0;
            }
        }
    }

    // This may leave the colours in the device's order, which is why Mesh::Transfer looks at the
    // state flag before it swaps them itself.
    mesh.SwizzleVertexColorsIfNeeded(true);
    return true;
}
