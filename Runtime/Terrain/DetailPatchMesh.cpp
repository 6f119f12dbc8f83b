// The mesh of one detail patch and render mode: instances scattered in every
// cell by a generator seeded from the cell, placed on the heightmap, sized
// and coloured from a noise field.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/ScratchBuffer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
// The limit stays below 65536, so each vertex of a patch mesh can be addressed by a 16-bit index.
// Counting and filling both divide what is left of it by the prototype's vertex count.
const int kDetailPatchVertexBudget = 65000;
const int kDetailMeshHideFlags = 61;

/// The ordered-dither entries of local cell (x, y), at (x & 7) × 8 + (y & 7).
const uint8_t kDetailDitherTable[64] = {
    1,  49, 13, 61, 4,  52, 16, 64, //
    33, 17, 45, 29, 36, 20, 48, 32, //
    9,  57, 5,  53, 12, 60, 8,  56, //
    41, 25, 37, 21, 44, 28, 40, 24, //
    3,  51, 15, 63, 2,  50, 14, 62, //
    35, 19, 47, 31, 34, 18, 46, 30, //
    11, 59, 7,  55, 10, 58, 6,  54, //
    43, 27, 39, 23, 42, 26, 38, 22,
};

// Gives a threshold from 0.5/64 to 63.5/64, always below 1. Added before truncation, it rounds a
// fractional instance count up in a matching share of the cells: coverage 2 at density 0.3 is 0.6,
// which becomes 1 in the 38 of 64 cells whose entry is 27 or more and 0 in the others. At density
// 1 the coverage comes out unchanged.
float DetailDitherOffset(int x, int y)
{
    return ((float)kDetailDitherTable[((x & 7) * 8) + (y & 7)] - 0.5f) / 64.0f;
}

/// Whether a prototype gives instances in this mode: a built mesh of the mode
/// that the mode can draw (billboards have four corners; vertex-lit needs normals).
bool DetailPrototypeDrawsIn(const DetailPrototype& prototype, DetailRenderMode mode)
{
    // Refusing an empty mesh also keeps the later divisions by the prototype's vertex count away
    // from zero.
    if (prototype.renderMode != (int)mode || prototype.vertices.empty())
        return false;
    // GenerateMesh indexes a four-entry corner array by vertex, so a fifth vertex would read past
    // its end.
    if (mode == kDetailRenderBillboard && prototype.vertices.size() > 4)
        return false;
    // Only this mode reads the prototype's normals, one for each vertex; waving instances take the
    // terrain's normal instead.
    if (mode == kDetailRenderVertexLit && prototype.normals.size() < prototype.vertices.size())
        return false;
    return true;
}

// Maps 0..1 to 0..255, rounding to nearest: 0.5 gives 127.5 + 0.5, so 128. The clamping matters
// because the blend factor passed in through the colours is not limited to 0..1.
uint8_t DetailColorByte(float value)
{
    // Not-a-number (from stored sizes or spreads) counts as 0.
    if (!(value > 0.0f))
        return 0;
    value = std::min(value, 1.0f);
    return (uint8_t)(int)(value * 255.0f + 0.5f);
}

/// Typed views of one block of working memory holding every per-vertex array.
struct DetailMeshArrays
{
    // The pointers own nothing and are valid only while the block given to the constructor lives.
    Vector3f* positions;
    Vector3f* normals;
    ColorRGBA32* colors;
    Vector2f* uv0;
    Vector2f* uv1;
    // Null unless the views were made with tangents.
    Vector4f* tangents;
    uint16_t* indices;

    // Bytes for the whole block: 44 a vertex, or 60 with tangents, 2 an index and 64 spare. Four
    // vertices and six indices with tangents take 240 + 12 + 64 = 316. The literal sizes must
    // follow the element types the constructor lays out.
    static size_t Size(size_t vertices, size_t indices, bool tangents)
    {
        return vertices * (12 + 12 + 4 + 8 + 8 + (tangents ? 16 : 0)) + indices * 2 + 64;
    }
    // Lays the arrays end to end without clearing them. The vertex count and tangent choice must
    // be those given to Size, or the last arrays run past the block.
    DetailMeshArrays(char* block, size_t vertices, bool withTangents)
    {
        positions = reinterpret_cast<Vector3f*>(block);
        normals = positions + vertices;
        uv0 = reinterpret_cast<Vector2f*>(normals + vertices);
        uv1 = uv0 + vertices;
        tangents = withTangents ? reinterpret_cast<Vector4f*>(uv1 + vertices) : nullptr;
        colors = reinterpret_cast<ColorRGBA32*>(withTangents ? reinterpret_cast<char*>(tangents + vertices)
                                                             : reinterpret_cast<char*>(uv1 + vertices));
        // The 2-byte indices come last, so an odd number of them cannot misalign a wider array.
        indices = reinterpret_cast<uint16_t*>(colors + vertices);
    }
};

// Spreads a packed array over a channel of the mesh's vertex data, advancing by the channel's
// stride. It copies sizeof(T) bytes a vertex, so T has to match the channel's stored format.
template<class T>
void CopyDetailChannel(VertexData& vertexData, ShaderChannel channel, const T* source, size_t count)
{
    if (!vertexData.HasChannel(channel) || source == nullptr)
        return;
    uint8_t* destination = vertexData.GetChannelPointer(channel);
    const unsigned stride = vertexData.GetChannelStride(channel);
    for (size_t i = 0; destination != nullptr && i < count; ++i, destination += stride)
        std::memcpy(destination, &source[i], sizeof(T));
}
} // namespace

// Counts first, then fills a new mesh within those counts. The patch coordinates are not checked
// and must lie inside the grid. The database keeps no pointer to the result.
Mesh* DetailDatabase::BuildMesh(int px, int py, const Vector3f& size, DetailRenderMode mode, float density)
{
    int vertexCount = 0;
    int indexCount = 0;
    ComputeVertexAndTriangleCount(m_Patches[(size_t)py * m_PatchCount + px], mode, density, &vertexCount, &indexCount);
    if (vertexCount == 0 || indexCount == 0)
        return nullptr;
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    mesh->Reset();
    mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    mesh->SetHideFlags(kDetailMeshHideFlags);
    GenerateMesh(*mesh, px, py, size, mode, density, vertexCount, indexCount);
    return mesh;
}

// Gives GenerateMesh its capacities, so the layer tests, dither and density must stay the same in
// both. Despite the name, the second result counts indices, not triangles: two instances of a quad
// with six indices add 12.
void DetailDatabase::ComputeVertexAndTriangleCount(const DetailPatch& patch, DetailRenderMode mode, float density,
                                                   int* vertexCount, int* indexCount)
{
    *vertexCount = 0;
    *indexCount = 0;
    const int S = m_PatchSamples;
    const size_t cells = (size_t)S * S;
    for (size_t l = 0; l < patch.layerIndices.size(); ++l)
    {
        // Skips a layer whose prototype is gone or whose coverage block is incomplete; with 8
        // cells a side, local layer 1 needs 128 bytes.
        if (patch.layerIndices[l] >= m_DetailPrototypes.size() || patch.numberOfObjects.size() < (l + 1) * cells)
            continue;
        const DetailPrototype& prototype = m_DetailPrototypes[patch.layerIndices[l]];
        if (!DetailPrototypeDrawsIn(prototype, mode))
            continue;
        const uint8_t* coverage = patch.numberOfObjects.data() + l * cells;
        int n = 0;
        // Truncation happens cell by cell, not on the layer's sum, because the generator also
        // decides the number for each cell separately.
        for (int y = 0; y < S; ++y)
            for (int x = 0; x < S; ++x)
                if (const int c = coverage[y * S + x])
                    n += (int)(DetailDitherOffset(x, y) + (float)c * density);
        const int prototypeVertices = (int)prototype.vertices.size();
        // Only whole instances count: an unused budget holds 65000 / 4 = 16250 four-vertex
        // instances. Earlier layers take their share first, and later ones get what remains.
        const int fits = (kDetailPatchVertexBudget - *vertexCount) / prototypeVertices;
        if (n > fits)
        {
            DebugStringToFile("The combined number of detail object vertices in one single patch is exceeding the limit "
                              "(65k). Try decreasing detail density or detail resolution per patch.",
                              0, __FILE__, __LINE__, kLogModeWarning);
            n = fits;
        }
        *vertexCount += n * prototypeVertices;
        *indexCount += n * (int)prototype.triangles.size();
    }
}

// Writes all instances into scratch arrays, then copies them into the mesh's channels. The two
// counts are upper limits; the mesh is sized by what was actually written.
void DetailDatabase::GenerateMesh(Mesh& mesh, int px, int py, const Vector3f& size, DetailRenderMode mode,
                                  float density, int vertexCount, int indexCount)
{
    const DetailPatch& patch = m_Patches[(size_t)py * m_PatchCount + px];
    const bool billboard = mode == kDetailRenderBillboard;
    // The tangent choice must match the one given to the views below.
    ScratchBuffer scratch(DetailMeshArrays::Size((size_t)vertexCount, (size_t)indexCount, billboard));
    if (scratch.Get() == nullptr)
        return;
    DetailMeshArrays arrays(scratch.Get(), (size_t)vertexCount, billboard);
    const Heightmap& heightmap = m_TerrainData->GetHeightmap();
    const bool swapRedBlue = GetGraphicsCaps().needsToSwizzleVertexColors;

    const int S = m_PatchSamples;
    const int P = m_PatchCount;
    const size_t cells = (size_t)S * S;
    // Cell side as a fraction of the terrain: 8 samples and 32 patches give 1/256.
    const float cellSize = 1.0f / (float)(S * P);
    int vertices = 0;
    int indices = 0;
    float largestHalfWidth = 0.0f;
    float largestHeight = 0.0f;
    for (size_t l = 0; l < patch.layerIndices.size(); ++l)
    {
        if (patch.layerIndices[l] >= m_DetailPrototypes.size() || patch.numberOfObjects.size() < (l + 1) * cells)
            continue;
        const DetailPrototype& prototype = m_DetailPrototypes[patch.layerIndices[l]];
        if (!DetailPrototypeDrawsIn(prototype, mode))
            continue;
        const int prototypeVertices = (int)prototype.vertices.size();
        const int prototypeIndices = (int)prototype.triangles.size();
        const uint8_t* coverage = patch.numberOfObjects.data() + l * cells;
        for (int y = 0; y < S; ++y)
        {
            // The generator is reseeded for each covered cell from patch, local layer and cell, so
            // neighbouring cells do not affect each other and a rebuild repeats the layout.
            // Density is not part of the seed: raising it adds instances after the existing ones
            // instead of moving them.
            for (int x = 0; x < S; ++x)
            {
                const int c = coverage[y * S + x];
                if (c == 0)
                    continue;
                // Modulo 2^32, as the generator's words are.
                m_Random.SetSeed(((uint32_t)P * (uint32_t)px + (uint32_t)py) * 1013u +
                                 ((uint32_t)l * (uint32_t)(S * S) + (uint32_t)(y * S + x)));
                // Coverage is capped by the remaining budget before density is applied, so near
                // the limit a cell can give fewer instances than were counted.
                const int fits = (kDetailPatchVertexBudget - vertices) / prototypeVertices;
                const int k = (int)((float)std::min(c, fits) * density + DetailDitherOffset(x, y));
                // Cell corner in 0..1 terrain coordinates: patch 3 of 32, cell 4 of 8 gives
                // 0.09375 + 0.015625 = 0.109375.
                const float cornerX = (float)px / (float)P + (float)x / (float)(S * P);
                const float cornerZ = (float)py / (float)P + (float)y / (float)(S * P);
                for (int instance = 0; instance < k; ++instance)
                {
                    // Keeps the writes inside the scratch arrays, for instance when a density
                    // above 1 gives more instances than fit.
                    if (vertices + prototypeVertices > vertexCount || indices + prototypeIndices > indexCount)
                        break;
                    // The order of draws is part of the layout: x, z, then yaw for the modes that
                    // draw the prototype's mesh. An added or reordered draw would move the
                    // instances of the cell.
                    const float nx = m_Random.GetFloat() * cellSize + cornerX;
                    const float nz = m_Random.GetFloat() * cellSize + cornerZ;
                    const Vector3f root(size.x * nx, heightmap.GetInterpolatedHeight(nx, nz), size.z * nz);
                    // Noise is sampled at the root, so nearby instances get similar looks. Noise
                    // of -0.69 gives 0 (dry, smallest) and 0.793 gives 1 (healthy, largest).
                    // Nothing clamps t here, so sizes can go beyond their minimum and maximum.
                    const float t = (PerlinNoise::Noise(root.x * prototype.noiseSpread, root.z * prototype.noiseSpread) +
                                     0.69f) / 1.483f;
                    const ColorRGBAf& healthy = prototype.healthyColor;
                    const ColorRGBAf& dry = prototype.dryColor;
                    ColorRGBA32 tint(DetailColorByte(healthy.r * t + dry.r * (1.0f - t)),
                                     DetailColorByte(healthy.g * t + dry.g * (1.0f - t)),
                                     DetailColorByte(healthy.b * t + dry.b * (1.0f - t)),
                                     DetailColorByte(healthy.a * t + dry.a * (1.0f - t)));
                    if (swapRedBlue)
                        std::swap(tint.r, tint.b);
                    const float width = prototype.minWidth * (1.0f - t) + prototype.maxWidth * t;
                    const float height = prototype.minHeight * (1.0f - t) + prototype.maxHeight * t;

                    for (int j = 0; j < prototypeVertices; ++j)
                    {
                        const int v = vertices + j;
                        arrays.uv0[v] = j < (int)prototype.uvs.size() ? prototype.uvs[j] : Vector2f(0.0f, 0.0f);
                        // Every vertex of an instance carries the root's terrain coordinates, not
                        // its own.
                        arrays.uv1[v] = Vector2f(nx, nz);
                        const ColorRGBA32 own =
                            j < (int)prototype.colors.size() ? prototype.colors[j] : ColorRGBA32(255, 255, 255, 255);
                        // Adding 1 to the tint lets 255 keep the prototype's colour exactly: 255 ×
                        // 256 >> 8 is 255. A tint of 128 turns 255 into 128.
                        arrays.colors[v] = ColorRGBA32((uint8_t)((own.r * (tint.r + 1)) >> 8),
                                                       (uint8_t)((own.g * (tint.g + 1)) >> 8),
                                                       (uint8_t)((own.b * (tint.b + 1)) >> 8),
                                                       (uint8_t)((own.a * (tint.a + 1)) >> 8));
                    }
                    if (billboard)
                    {
                        const float halfWidth =
                            prototype.minWidth * 0.5f + (prototype.maxWidth - prototype.minWidth) * 0.5f * t;
                        // Bottom left, top left, top right, bottom right: the prototype's
                        // vertices, uvs and triangles have to follow this order.
                        const Vector2f corners[4] = { Vector2f(-halfWidth, 0.0f), Vector2f(-halfWidth, height),
                                                      Vector2f(halfWidth, height), Vector2f(halfWidth, 0.0f) };
                        const Vector3f normal = heightmap.GetInterpolatedNormal(nx, nz);
                        for (int j = 0; j < prototypeVertices; ++j)
                        {
                            // All corners sit at the root, so the quad has no area by its
                            // positions alone; the tangent's x and y carry the offset of each
                            // corner.
                            arrays.positions[vertices + j] = root;
                            arrays.normals[vertices + j] = normal;
                            arrays.tangents[vertices + j] = Vector4f(corners[j].x, corners[j].y, 0.0f, 0.0f);
                        }
                        largestHalfWidth = std::max(largestHalfWidth, halfWidth);
                        largestHeight = std::max(largestHeight, height);
                    }
                    else
                    {
                        const float yaw = m_Random.GetFloat() * 2.0f * (float)M_PI;
                        // A turn about the vertical axis, built from the half angle; a yaw of pi
                        // gives (0, 1, 0, 0).
                        const Quaternionf rotation(0.0f, std::sin(yaw * 0.5f), 0.0f, std::cos(yaw * 0.5f));
                        Matrix4x4f matrix;
                        matrix.SetTRS(root, rotation, Vector3f(width, height, width));
                        Matrix4x4f turn;
                        // Normals get the rotation alone, since the instance's unequal width and
                        // height would skew them. Waving never reads this matrix.
                        if (mode == kDetailRenderVertexLit)
                            turn.SetTRS(Vector3f(0.0f, 0.0f, 0.0f), rotation, Vector3f(1.0f, 1.0f, 1.0f));
                        const Vector3f terrainNormal = mode == kDetailRenderWaving
                                                           ? heightmap.GetInterpolatedNormal(nx, nz)
                                                           : Vector3f(0.0f, 1.0f, 0.0f);
                        for (int j = 0; j < prototypeVertices; ++j)
                        {
                            arrays.positions[vertices + j] = matrix.MultiplyPoint3(prototype.vertices[j]);
                            arrays.normals[vertices + j] = mode == kDetailRenderWaving
                                                               ? terrainNormal
                                                               : turn.MultiplyVector3(prototype.normals[j]);
                        }
                    }
                    // Prototype indices start at 0, so they are shifted by the vertices already
                    // written; the counters therefore advance only after this loop.
                    for (int i = 0; i < prototypeIndices; ++i)
                        arrays.indices[indices + i] = (uint16_t)(prototype.triangles[i] + vertices);
                    vertices += prototypeVertices;
                    indices += prototypeIndices;
                }
            }
        }
    }

    uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelColor) |
                        (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelTexCoord1);
    if (billboard)
        channels |= 1u << kShaderChannelTangent;
    mesh.Clear(true);
    // Uses the written count, which may be below vertexCount, so no uninitialised scratch vertices
    // reach the mesh. The channel pointers are taken only after this resize.
    mesh.ResizeVertices((size_t)vertices, channels);
    VertexData& vertexData = mesh.GetWritableSharedData().m_VertexData;
    CopyDetailChannel(vertexData, kShaderChannelVertex, arrays.positions, (size_t)vertices);
    CopyDetailChannel(vertexData, kShaderChannelColor, arrays.colors, (size_t)vertices);
    CopyDetailChannel(vertexData, kShaderChannelNormal, arrays.normals, (size_t)vertices);
    CopyDetailChannel(vertexData, kShaderChannelTexCoord0, arrays.uv0, (size_t)vertices);
    CopyDetailChannel(vertexData, kShaderChannelTexCoord1, arrays.uv1, (size_t)vertices);
    if (billboard)
        CopyDetailChannel(vertexData, kShaderChannelTangent, arrays.tangents, (size_t)vertices);
    mesh.SetIndicesComplex(arrays.indices, (unsigned)indices, 0, kPrimitiveTriangles, Mesh::k16BitIndices);
    mesh.SetChannelsDirty(channels, true);
    mesh.RecalculateBounds();
    if (billboard)
    {
        // The recalculated box encloses only the roots, as billboard corners live in the tangents.
        // With height 2 and half-width 0.5, the centre rises by 1 and the y extent grows by 1, so
        // the top gains 2 and the bottom stays; x and z grow by 2 on each side.
        AABB bounds = mesh.GetLocalAABB();
        const float grow = std::max(largestHeight, largestHalfWidth);
        bounds.m_Center.y += largestHeight * 0.5f;
        bounds.m_Extent.x += grow;
        bounds.m_Extent.y += largestHeight * 0.5f;
        bounds.m_Extent.z += grow;
        mesh.SetBounds(bounds);
    }
}
