// The mesh writer of the geometry jobs: every particle a copy of its mesh,
// moved, turned and scaled by the particle, in simulation space, with the
// mesh's triangles offset to the copy's vertices.

#include <cmath>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// Rebuilds the 32-bit pattern field by field. The exponent bias rises from 15 to 127, hence the
// 112, and the 10 mantissa bits move up 13 places. 0x3C00 has exponent 15 and mantissa 0, so it
// becomes exponent 127, which is 1.0. Exponent 31 stays infinity or NaN.
float HalfBitsToFloat(uint16_t h)
{
    const uint32_t sign = (uint32_t)(h & 0x8000u) << 16;
    const uint32_t exponent = (h >> 10) & 0x1Fu;
    const uint32_t mantissa = h & 0x3FFu;
    uint32_t bits;
    if (exponent == 0)
    {
        // Zero or subnormal: the value is mantissa × 2^-24.
        const float value = (float)mantissa * 5.9604645e-8f;
        // The sign is added as a bit rather than by negating, so 0x8000 comes out as negative
        // zero.
        std::memcpy(&bits, &value, sizeof(bits));
        bits |= sign;
    }
    else if (exponent == 31)
        bits = sign | 0x7F800000u | (mantissa << 13);
    else
        bits = sign | ((exponent + 112u) << 23) | (mantissa << 13);
    float out;
    std::memcpy(&out, &bits, sizeof(out));
    return out;
}

// Component c of a vertex channel as a float, whatever its stored format.
inline float ReadComponent(const uint8_t* p, uint8_t format, int c)
{
    // c counts components, not bytes, so each case scales it by its own component size. The memcpy
    // reads make no demand on the alignment of p.
    switch (format)
    {
    case kChannelFormatFloat:
    {
        float value;
        std::memcpy(&value, p + 4 * c, sizeof(value));
        return value;
    }
    case kChannelFormatFloat16:
    {
        uint16_t value;
        std::memcpy(&value, p + 2 * c, sizeof(value));
        return HalfBitsToFloat(value);
    }
    // Any other format is read as one unsigned byte per component, scaled so that 255 gives 1.0.
    default:
        return (float)p[c] * (1.0f / 255.0f);
    }
}

// One source channel of a mesh: first element, stride, format and dimension.
struct MeshChannelReader
{
    // Stays null, with the other fields zero, when the mesh lacks the channel. Present() must be
    // checked before any of the reading methods, since none of them tests the pointer.
    const uint8_t* data = nullptr;
    unsigned stride = 0;
    uint8_t format = 0;
    uint8_t dimension = 0;

    MeshChannelReader(const VertexData& vertices, int channel)
    {
        data = vertices.GetChannelPointer(channel);
        if (data != nullptr)
        {
            stride = vertices.GetChannelStride(channel);
            format = vertices.GetChannel(channel).format;
            dimension = vertices.GetChannel(channel).dimension;
        }
    }
    bool Present() const { return data != nullptr && dimension != 0; }
    const uint8_t* At(uint32_t v) const { return data + (size_t)v * stride; }
    // Components the channel doesn't store read as 0, so a two-component position lies at z = 0.
    Vector3f Vector3(uint32_t v) const
    {
        const uint8_t* p = At(v);
        return Vector3f(dimension > 0 ? ReadComponent(p, format, 0) : 0.0f,
                        dimension > 1 ? ReadComponent(p, format, 1) : 0.0f,
                        dimension > 2 ? ReadComponent(p, format, 2) : 0.0f);
    }
    float Component(uint32_t v, int c) const { return c < dimension ? ReadComponent(At(v), format, c) : 0.0f; }
    // Byte colours are copied as they are, with alpha 255 if none is stored. Other formats go
    // through floats, where a missing component counts as 1, so it leaves the particle's colour
    // unchanged.
    ColorRGBA32 Color(uint32_t v) const
    {
        const uint8_t* p = At(v);
        if (format == kChannelFormatColor || format == kChannelFormatByte)
            return ColorRGBA32(p[0], p[1], p[2], dimension > 3 ? p[3] : 255);
        uint8_t bytes[4];
        for (int c = 0; c < 4; ++c)
        {
            float value = c < dimension ? ReadComponent(p, format, c) : 1.0f;
            // Clamping comes before the cast, which would otherwise be out of range for a byte.
            // The added 0.5 rounds to nearest: 0.5 gives 128, and 3.0 saturates at 255.
            value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
            bytes[c] = (uint8_t)(value * 255.0f + 0.5f);
        }
        return ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
    }
};

// Advances the caller's cursor, so the order of the calls is the vertex layout, with no padding
// between channels.
inline void PutFloats(uint8_t*& cursor, const float* values, int count)
{
    std::memcpy(cursor, values, sizeof(float) * count);
    cursor += sizeof(float) * count;
}

// The sheet cell of one particle: its column and row, the width and height of a cell in UV units,
// and the fraction of the way to the next frame. Only the kSheet writers read it.
struct ParticleMeshFrame
{
    float col, row, ix, iy, blend;
};

// Writes every vertex of one mesh for one particle at cursor, in the channel
// order of the particle mesh format: position, normal, colour, UV sets, tangent.
template<bool kNormals, bool kTangents, bool kSheet>
void TransformParticleMesh(const ParticleMeshData& mesh, const ParticleMeshFrame& frame, ColorRGBA32 particleColor,
                           const uint8_t* formatUVDimensions, int uvSetCount, const Matrix4x4f& scaled,
                           const Matrix4x4f& unscaled, const Vector3f& pivotOffset, uint8_t*& cursor)
{
    // The template flags describe the shared buffer format, not this mesh. A channel that the
    // format has and the mesh lacks is still written, as zeros or white, because skipping it would
    // shift everything after it.
    const VertexData& vertices = mesh.meshData->m_VertexData;
    const MeshChannelReader positions(vertices, kShaderChannelVertex);
    const MeshChannelReader normals(vertices, kShaderChannelNormal);
    const MeshChannelReader colors(vertices, kShaderChannelColor);
    const MeshChannelReader tangents(vertices, kShaderChannelTangent);
    const MeshChannelReader uvs[4] = { MeshChannelReader(vertices, kShaderChannelTexCoord0),
                                       MeshChannelReader(vertices, kShaderChannelTexCoord1),
                                       MeshChannelReader(vertices, kShaderChannelTexCoord2),
                                       MeshChannelReader(vertices, kShaderChannelTexCoord3) };
    const uint32_t count = vertices.GetVertexCount();
    for (uint32_t v = 0; v < count; ++v)
    {
        const Vector3f position = positions.Present() ? positions.Vector3(v) : Vector3f(0.0f, 0.0f, 0.0f);
        // The pivot is added before the matrix is applied, so it turns with the mesh while the
        // rotation stays centred on the particle's position.
        const Vector3f world = scaled.MultiplyPoint3(position + pivotOffset);
        PutFloats(cursor, &world.x, 3);
        if (kNormals)
        {
            // Directions use the matrix without scale, so particle size and emitter scale don't
            // change their length.
            const Vector3f normal =
                normals.Present() ? unscaled.MultiplyVector3(normals.Vector3(v)) : Vector3f(0.0f, 0.0f, 0.0f);
            PutFloats(cursor, &normal.x, 3);
        }
        const ColorRGBA32 m = colors.Present() ? colors.Color(v) : ColorRGBA32(255, 255, 255, 255);
        // Multiplies two byte colours without a division. The + 1 makes 255 neutral: 256 * c >> 8
        // is exactly c. A mesh value of 127 with a particle value of 200 gives 128 * 200 >> 8 =
        // 100.
        const ColorRGBA32 out((uint8_t)(((m.r + 1) * particleColor.r) >> 8),
                              (uint8_t)(((m.g + 1) * particleColor.g) >> 8),
                              (uint8_t)(((m.b + 1) * particleColor.b) >> 8),
                              (uint8_t)(((m.a + 1) * particleColor.a) >> 8));
        std::memcpy(cursor, &out, sizeof(out));
        cursor += sizeof(out);
        for (int t = 0; t < uvSetCount; ++t)
        {
            const int formatDimension = formatUVDimensions[t];
            // The mesh may have fewer components than the format reserves. The remainder is
            // written as zeros from values, which has room for four.
            const int own = uvs[t].Present() ? mesh.uvDimensions[t] : 0;
            float values[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
            if (kSheet)
            {
                const float u = own > 0 ? uvs[t].Component(v, 0) : 0.0f;
                const float w = own > 1 ? uvs[t].Component(v, 1) : 0.0f;
                // Shrinks the UV into one cell and moves it there, with row 0 at the top of the V
                // range. With 4 by 4 tiles, column 1, row 0 and UV (0.5, 0.5), u is 0.125 + 0.25 =
                // 0.375 and v is 0.125 + 0.75 = 0.875.
                values[0] = u * frame.ix + frame.col * frame.ix;
                values[1] = w * frame.iy + ((1.0f - frame.iy) - frame.row * frame.iy);
                // The blend needs a third component in the mesh's own UV set; otherwise that slot
                // stays 0.
                if (own >= 3)
                    values[2] = frame.blend;
            }
            else
            {
                for (int c = 0; c < own && c < 4; ++c)
                    values[c] = uvs[t].Component(v, c);
            }
            PutFloats(cursor, values, formatDimension);
        }
        if (kTangents)
        {
            float tangent[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
            if (tangents.Present())
            {
                // Only xyz is a direction to rotate. The fourth component, the bitangent's sign,
                // is copied unchanged.
                const Vector3f xyz = unscaled.MultiplyVector3(tangents.Vector3(v));
                tangent[0] = xyz.x;
                tangent[1] = xyz.y;
                tangent[2] = xyz.z;
                tangent[3] = tangents.Component(v, 3);
            }
            PutFloats(cursor, tangent, 4);
        }
    }
}

typedef void ParticleMeshWriter(const ParticleMeshData&, const ParticleMeshFrame&, ColorRGBA32, const uint8_t*, int,
                                const Matrix4x4f&, const Matrix4x4f&, const Vector3f&, uint8_t*&);

// Bit 0x02 asks for normals and 0x80 for tangents. Tangents without normals have no writer, so
// that mask gives null and the caller has to handle it.
ParticleMeshWriter* ChooseMeshWriter(uint32_t mask, bool sheet)
{
    switch (mask)
    {
    case 0x82: return sheet ? &TransformParticleMesh<true, true, true> : &TransformParticleMesh<true, true, false>;
    case 0x02: return sheet ? &TransformParticleMesh<true, false, true> : &TransformParticleMesh<true, false, false>;
    case 0x00: return sheet ? &TransformParticleMesh<false, false, true> : &TransformParticleMesh<false, false, false>;
    default: return nullptr;
    }
}
}

// Walks the particles once with three running positions: the vertex cursor, the index cursor and
// base, the first vertex of the current copy within its batch. The cursors only move forward while
// base restarts with each batch. Neither buffer's size is checked here, so both must have been
// sized for the same particles and meshes.
void DrawParticleMeshes(const ParticleSystemTempData& renderData, const ParticleSystemTempMeshData& meshData,
                        const ParticleSystemRendererData& settings, const ParticleSystemParticles& ps,
                        const ParticleSystemParticlesTempData& renderValues, uint8_t* vertices, uint16_t* indices)
{
    const int meshCount = meshData.meshCount;
    if (meshCount == 0 || vertices == nullptr)
        return;
    // Both conditions are needed, because the frame calculation below reads sheetIndex for each
    // particle.
    const bool sheet = (renderData.tilesY & kParticleTilesYSheetFlag) != 0 && renderValues.sheetIndex != nullptr;
    ParticleMeshWriter* writer = ChooseMeshWriter(meshData.normalTangentMask, sheet);

    // The UV set dimensions of the particle mesh format: the largest any mesh
    // has, at least 2.
    uint8_t formatUVDimensions[4] = { 0, 0, 0, 0 };
    for (int t = 0; t < meshData.uvSetCount && t < 4; ++t)
    {
        // All meshes share one vertex layout, so meshes with 2 and 4 components in a set give 4,
        // and the writer pads the first.
        uint8_t dimension = 2;
        for (int k = 0; k < meshCount; ++k)
            if (meshData.meshes[k].uvDimensions[t] > dimension)
                dimension = meshData.meshes[k].uvDimensions[t];
        formatUVDimensions[t] = dimension;
    }

    const Vector3f scale = renderData.emitterScale;
    const Vector3f pivot = settings.pivot;
    uint8_t* cursor = vertices;
    uint16_t* indexCursor = indices;
    uint32_t base = 0;
    int breaks = 0;
    const size_t count = ps.array_size();
    for (size_t i = 0; i < count; ++i)
    {
        const float size = renderValues.size[i];
        // Swaps the pivot's axes: its y goes to the mesh's z, and its z to negative y. Pivot (0,
        // 1, 0) at size 2 gives (0, 0, 2).
        const Vector3f offset(pivot.x * size, -pivot.z * size, pivot.y * size);
        Quaternionf q;
        if (ps.uses3DRotation)
            q = EulerToQuaternion(Vector3f(ps.rotation[0][i], ps.rotation[1][i], ps.rotation[2][i]),
                                  (math::RotationOrder)4);
        else
        {
            Vector3f axis = ps.usesAxisOfRotation ? ps.axisOfRotation[i] : Vector3f(0.0f, 1.0f, 0.0f);
            // An axis too short to normalise falls back to y, which avoids dividing by almost
            // zero.
            const float length = Magnitude(axis);
            axis = length > 1e-5f ? axis / length : Vector3f(0.0f, 1.0f, 0.0f);
            const float half = ps.rotation[2][i] * 0.5f;
            const float s = std::sin(half);
            q = Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
        }
        Matrix4x4f unscaled;
        unscaled.SetTR(ps.position[i], q);
        Matrix4x4f scaled = unscaled;
        // Scaling the three columns applies the scale before the rotation, along the mesh's own
        // axes, and leaves the translation alone. Size 2 with emitter scale (1, 2, 1) gives
        // factors 2, 4 and 2.
        const float columns[3] = { scale.x * size, scale.y * size, scale.z * size };
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                scaled.Get(r, c) *= columns[c];

        const int k = meshCount == 1 ? 0 : ChooseParticleMesh(ps.randomSeed[i], meshCount);
        const ParticleMeshData& mesh = meshData.meshes[k];
        const uint32_t meshVertices = mesh.meshData->m_VertexData.GetVertexCount();
        // Tested before anything of the copy is written, so no mesh straddles two batches. Only
        // the index base restarts; the vertices stay contiguous. Output ends when the last
        // permitted batch is full.
        if (base + meshVertices >= kParticleMeshBatchVertexLimit)
        {
            base = 0;
            if (++breaks == kMaxParticleMeshBatches)
                break;
        }

        ParticleMeshFrame frame = { 0.0f, 0.0f, renderData.inverseTiles[0], renderData.inverseTiles[1], 0.0f };
        if (sheet)
        {
            // A sheetIndex of 0.4 with 16 frames gives 6.4: frame 6, which on 4 columns is row 1,
            // column 2, with blend 0.4.
            const float f = renderValues.sheetIndex[i] * renderData.frameCount;
            const int i0 = (int)f;
            const int tilesX = renderData.tilesX;
            const int row = i0 / tilesX;
            frame.row = (float)row;
            frame.col = (float)(i0 - row * tilesX);
            frame.blend = f - (float)i0;
        }
        if (writer != nullptr)
            writer(mesh, frame, renderValues.color[i], formatUVDimensions, meshData.uvSetCount, scaled, unscaled,
                   offset, cursor);
        else
        {
            // Nothing of this particle is written; the slice keeps its layout.
            DebugStringToFile("Invalid normalTangentMask", 0, __FILE__, __LINE__, kLogModeError);
            // The stride must equal what a writer emits per vertex: 12 bytes of position, 4 of
            // colour, 12 for normals, 16 for tangents and 4 per UV component.
            cursor += (size_t)meshVertices * meshData.vertexStride;
        }

        if (mesh.indexCount >= 3 && indexCursor != nullptr)
        {
            // Mesh indices start at 0, so each copy adds its base. After one mesh of 24 vertices,
            // index 5 of the next copy becomes 29.
            for (int32_t n = 0; n < mesh.indexCount; ++n)
                indexCursor[n] = (uint16_t)(mesh.indices[n] + base);
            indexCursor += mesh.indexCount;
        }
        // Advances even if no indices were written, since the copy's vertices still occupy the
        // buffer.
        base += meshVertices;
    }
}
