// Reading the heightmap as a surface (interpolated heights, Sobel normals,
// neighbouring terrains, patch vertices) and its physics height field.
#include "Runtime/Terrain/Heightmap.h"

#include <algorithm>
#include <cmath>

#include "Platform/PhysX/PxPhysicsAPI.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"

namespace
{
// Set through SetForcePhysicsAllocationFailure and read by BuildDesc. It is shared by all
// heightmaps and stays set until it is cleared again.
bool gForceHeightmapPhysicsAllocationFailure = false;

/// The heightmap of a neighbour renderer's asset, or null when there is no usable neighbour.
const Heightmap* NeighborHeightmap(const TerrainRenderer* neighbor)
{
    // The instance ID is tested before the reference is turned into a pointer. The pointer can
    // still come out null, so it is tested again below.
    if (neighbor == nullptr || neighbor->m_TerrainData.GetInstanceID() == 0)
        return nullptr;
    TerrainData* data = neighbor->m_TerrainData;
    return data != nullptr ? &data->GetHeightmap() : nullptr;
}

// The 1-2-1 weights add up to 4 and the difference spans two cells, so dX and dZ are eight times
// the slope; that is why the up component is 8 and its square 64. A rise of 1 per sample at scaleX
// 1 gives dX = 8 and the normal (-0.707, 0.707, 0). For finite slopes the length is at least 8, so
// the division is defined.
Vector3f NormalFromSobel(const float h[3][3], float scaleX, float scaleZ)
{
    // h[a][b] is the height at (x + a - 1, y + b - 1).
    const float dX = (h[2][0] + 2.0f * h[2][1] + h[2][2] - h[0][0] - 2.0f * h[0][1] - h[0][2]) / scaleX;
    const float dZ = (h[0][2] + 2.0f * h[1][2] + h[2][2] - h[0][0] - 2.0f * h[1][0] - h[2][0]) / scaleZ;
    const float length = std::sqrt(dX * dX + 64.0f + dZ * dZ);
    return Vector3f(-dX / length, 8.0f / length, -dZ / length);
}
/// A grid coordinate as the sampling converts it to an int: positions past
/// the int range (or not a number, from a stored position or a degenerate
/// size) are held to a range where the conversion is defined. Every such
/// position reads the edge, as any position past the grid does.
float SamplingCoordinate(float samples, float t)
{
    // 2^30 is exact as a float and leaves room for the ix + 1 of the callers without overflowing
    // an int.
    const float limit = 1073741824.0f;
    const float f = samples * t;
    // Only a value that is not a number differs from itself; it becomes 0.
    return f == f ? std::max(-limit, std::min(f, limit)) : 0.0f;
}
} // namespace

// x and y run from 0 to 1 over the whole terrain. With a width of 33, x = 0.51 gives fx = 16.32,
// so the cell starts at sample 16 and u is 0.32. At x = 1 the cell starts at the last sample with
// u = 0, and Bilerp then gives the ix + 1 corners no weight.
float Heightmap::GetInterpolatedHeight(float x, float y) const
{
    const float fx = SamplingCoordinate((float)(m_Width - 1), x);
    const float fy = SamplingCoordinate((float)(m_Height - 1), y);
    const int ix = (int)fx;
    const int iy = (int)fy;
    const float corners[4] = { GetHeight(ix, iy), GetHeight(ix + 1, iy), GetHeight(ix, iy + 1), GetHeight(ix + 1, iy + 1) };
    return Bilerp(corners, fx - (float)ix, fy - (float)iy);
}

// Not a true bilinear blend: the cell is split along the h00 to h11 diagonal into two flat
// triangles. Corners 0, 0, 0, 4 at u = v = 0.5 give 2, where a bilinear blend gives 1. The corner
// order is h00, h10, h01, h11, with u moving first. Both formulas agree where u equals v, so the
// surface has no step there.
float Heightmap::Bilerp(const float* corners, float u, float v)
{
    const float h00 = corners[0], h10 = corners[1], h01 = corners[2], h11 = corners[3];
    if (u > v)
        return h00 + u * (h10 - h00) + v * (h11 - h10);
    return h00 + u * (h11 - h01) + v * (h01 - h00);
}

// Blends four samples of a 17 x 17 patch bilinearly, with x selecting the row of 17 and y the
// place in it. x = 0.5 gives px = 8.5, halfway between rows 8 and 9.
float Heightmap::InterpolatePatchHeight(const float* patch, float x, float y)
{
    const float px = x * 17.0f;
    const float py = y * 17.0f;
    const int ix = std::max(0, std::min((int)px, 16));
    const int iy = std::max(0, std::min((int)py, 16));
    const float fx = px - (float)ix;
    const float fy = py - (float)iy;
    // At the last sample ix1 equals ix, so both sides of the blend read the same row and nothing
    // past the patch is touched.
    const int ix1 = std::min(ix + 1, 16);
    const int iy1 = std::min(iy + 1, 16);
    return (1.0f - fy) * (patch[ix * 17 + iy] * (1.0f - fx) + patch[ix1 * 17 + iy] * fx) +
           (patch[ix * 17 + iy1] * (1.0f - fx) + patch[ix1 * 17 + iy1] * fx) * fy;
}

// scale.y is the height of one raw sample step here, not the height of the whole terrain.
// Neighbours outside the grid are clamped to the edge: at x = 0 the row a = 0 repeats column 0, so
// the difference spans one cell instead of two.
Vector3f Heightmap::CalculateNormalSobel(int x, int y, int width, int height, const int16_t* samples,
                                         const Vector3f& scale)
{
    if (width < 1 || height < 1 || samples == nullptr)
        return Vector3f(0.0f, 1.0f, 0.0f);
    float h[3][3];
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
        {
            const int sx = std::max(0, std::min(x + a - 1, width - 1));
            const int sy = std::max(0, std::min(y + b - 1, height - 1));
            h[a][b] = (float)samples[(size_t)sx * height + sy] * scale.y;
        }
    return NormalFromSobel(h, scale.x, scale.z);
}

Vector3f Heightmap::CalculateNormalSobel(int x, int y) const
{
    // Samples that do not cover the grid give a straight-up normal instead of a read past the
    // array. A grid without samples passes this test and is caught by the width and height check
    // of the static overload.
    if (m_Heights.size() < (size_t)std::max(0, m_Width) * std::max(0, m_Height))
        return Vector3f(0.0f, 1.0f, 0.0f);
    // Dividing by kHeightmapMaxSample turns raw samples into local heights: with m_Scale.y = 600,
    // sample 16383 stands at 300.
    return CalculateNormalSobel(x, y, m_Width, m_Height, m_Heights.data(),
                                Vector3f(m_Scale.x, m_Scale.y / (float)kHeightmapMaxSample, m_Scale.z));
}

Vector3f Heightmap::GetInterpolatedNormal(float x, float y) const
{
    const float fx = SamplingCoordinate((float)(m_Width - 1), x);
    const float fy = SamplingCoordinate((float)(m_Height - 1), y);
    const int ix = (int)fx;
    const int iy = (int)fy;
    const float u = fx - (float)ix;
    const float v = fy - (float)iy;
    const Vector3f a = CalculateNormalSobel(ix, iy);
    const Vector3f b = CalculateNormalSobel(ix + 1, iy);
    const Vector3f c = CalculateNormalSobel(ix, iy + 1);
    const Vector3f d = CalculateNormalSobel(ix + 1, iy + 1);
    // Unlike the heights, the four corner normals are blended bilinearly. A mix of differing unit
    // vectors is shorter than 1, hence the rescaling below.
    const Vector3f n = (a * (1.0f - u) + b * u) * (1.0f - v) + (c * (1.0f - u) + d * u) * v;
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (length == 0.0f)
        return n;
    return n * (1.0f / length);
}

float Heightmap::GetSteepness(float x, float y) const
{
    const Vector3f normal = GetInterpolatedNormal(x, y);
    // Rounding can leave normal.y slightly above 1, where acos is not a number. The result is in
    // degrees: a normal.y of 0.7071 gives about 45.
    const float up = std::max(-1.0f, std::min(normal.y, 1.0f));
    return std::acos(up) * 0.5f / 3.1415927f * 360.0f;
}

// Adjacent terrains share their border samples. With widths of 33, x = -1 becomes column 31 of the
// left neighbour, whose column 32 is this terrain's column 0, and x = 33 becomes column 1 of the
// right one. Without a usable neighbour the coordinate stays outside and goes to GetHeight as it
// is.
float Heightmap::GetHeightRespectingNeighbors(int x, int y, const TerrainRenderer* renderer) const
{
    const Heightmap* current = this;
    const TerrainRenderer* currentRenderer = renderer;
    if (x < 0 && currentRenderer != nullptr)
        if (const Heightmap* left = NeighborHeightmap(currentRenderer->m_Neighbors[3]))
        {
            currentRenderer = currentRenderer->m_Neighbors[3];
            current = left;
            x += left->m_Width - 1;
        }
    if (currentRenderer != nullptr && x >= current->m_Width)
        if (const Heightmap* right = NeighborHeightmap(currentRenderer->m_Neighbors[1]))
        {
            // The shift uses the width of the terrain being left, so it must come before current
            // changes.
            x += 1 - current->m_Width;
            currentRenderer = currentRenderer->m_Neighbors[1];
            current = right;
        }
    // y is resolved from the terrain that x led to, so (-1, -1) goes to the left neighbour and
    // then to that one's own bottom neighbour.
    if (y < 0 && currentRenderer != nullptr)
        if (const Heightmap* bottom = NeighborHeightmap(currentRenderer->m_Neighbors[2]))
        {
            currentRenderer = currentRenderer->m_Neighbors[2];
            current = bottom;
            y += bottom->m_Height - 1;
        }
    if (currentRenderer != nullptr && y >= current->m_Height)
        if (const Heightmap* top = NeighborHeightmap(currentRenderer->m_Neighbors[0]))
        {
            y += 1 - current->m_Height;
            currentRenderer = currentRenderer->m_Neighbors[0];
            current = top;
        }
    return current->GetHeight(x, y);
}

// GetHeightRespectingNeighbors returns scaled heights, so only the horizontal scales are applied
// here. A null renderer means no neighbours are looked up.
Vector3f Heightmap::CalculateNormalSobelRespectingNeighbors(int x, int y, const TerrainRenderer* renderer) const
{
    float h[3][3];
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            h[a][b] = GetHeightRespectingNeighbors(x + a - 1, y + b - 1, renderer);
    return NormalFromSobel(h, m_Scale.x, m_Scale.z);
}

// Writes 17 x 17 = 289 vertices, y running fastest, so each stream needs room for that many.
// Samples are 2^level apart: patch x = 1 at level 2 covers columns 64 to 128, and the next patch
// starts at 128, so both share that edge. The normals still use directly adjacent samples at every
// level.
void Heightmap::FillPatchVertices(HeightmapStrideIterator<Vector3f> positions, HeightmapStrideIterator<Vector3f> normals,
                                  HeightmapStrideIterator<Vector2f> uvs, int x, int y, int level,
                                  const TerrainRenderer* renderer) const
{
    const int s = 1 << level;
    const float uStep = (1.0f / (float)(m_Width - 1)) * (float)s;
    const float vStep = (1.0f / (float)(m_Height - 1)) * (float)s;
    const float uStart = (float)(x * 16 * s) / (float)(m_Width - 1);
    const float vStart = (float)(y * 16 * s) / (float)(m_Height - 1);
    for (int i = 0; i < 17; ++i)
        for (int j = 0; j < 17; ++j)
        {
            const int gx = (x * 16 + i) * s;
            const int gy = (y * 16 + j) * s;
            *positions = Vector3f((float)(x * 16 + i) * m_Scale.x * (float)s, GetHeight(gx, gy),
                                  (float)(y * 16 + j) * m_Scale.z * (float)s);
            *uvs = Vector2f((float)i * uStep + uStart, (float)j * vStep + vStart);
            *normals = CalculateNormalSobelRespectingNeighbors(gx, gy, renderer);
            ++positions;
            ++normals;
            ++uvs;
        }
}

void Heightmap::SetForcePhysicsAllocationFailure(bool fail)
{
    gForceHeightmapPhysicsAllocationFailure = fail;
}

void Heightmap::InitPxHeightFieldDesc(physx::PxHeightFieldDesc& desc, int rows, int columns, void* samples) const
{
    // Rows follow x and columns follow y, matching the x * m_Height + y order of the samples.
    desc.nbRows = (physx::PxU32)rows;
    desc.nbColumns = (physx::PxU32)columns;
    desc.format = physx::PxHeightFieldFormat::eS16_TM;
    desc.samples.data = samples;
    desc.samples.stride = sizeof(physx::PxHeightFieldSample);
    desc.thickness = -m_Thickness;
    desc.convexEdgeThreshold = 4.0f;
    desc.flags = 0;
}

// On true the caller owns the block behind desc.samples.data and must free it with kMemTempAlloc;
// on false nothing is left to free.
bool Heightmap::BuildDesc(physx::PxHeightFieldDesc& desc)
{
    const long long count = (long long)std::max(0, m_Width) * std::max(0, m_Height);
    const long long bytes = count * 4;
    void* block = nullptr;
    // An empty grid, or one larger than the stored samples, takes the same failure path as
    // exhausted memory, so the copy loop never reads past m_Heights.
    if (!gForceHeightmapPhysicsAllocationFailure && count > 0 && count <= (long long)m_Heights.size())
        block = malloc_internal((size_t)bytes, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__,
                                __LINE__);
    if (block == nullptr)
    {
        DebugStringToFile(Format("Insufficient memory for allocating terrain physics data of %lld bytes", bytes).c_str(),
                          0, __FILE__, __LINE__, 1, m_Owner != nullptr ? m_Owner->GetInstanceID() : 0);
        return false;
    }
    uint32_t* samples = static_cast<uint32_t*>(block);
    // The uint16_t cast stops a negative sample from spreading its sign into the upper half: -1 is
    // stored as 0x80FFFF, not 0xFFFFFFFF.
    for (long long i = 0; i < count; ++i)
        samples[i] = (uint32_t)(uint16_t)m_Heights[(size_t)i] | 0x800000u;
    InitPxHeightFieldDesc(desc, m_Width, m_Height, block);
    return true;
}

void Heightmap::ReleaseHeightField()
{
    if (m_HeightField != nullptr)
    {
        m_HeightField->release();
        m_HeightField = nullptr;
    }
}

// Overwrites m_HeightField without releasing it, so callers release it first or have found it
// null. If the samples cannot be built, the pointer stays as it was.
void Heightmap::CreateHeightField()
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return;
    physx::PxHeightFieldDesc desc;
    if (!BuildDesc(desc))
        return;
    m_HeightField = static_cast<physx::PxHeightField*>(physics->CreateNxHeightField(&desc));
    ORVEL_FREE(kMemTempAlloc, const_cast<void*>(desc.samples.data));
}

// Terrains whose height field was never requested skip the work. If the rebuild fails the pointer
// is left null, and GetPxHeightField tries again on its next call.
void Heightmap::RebuildHeightFieldIfPresent()
{
    if (m_HeightField == nullptr)
        return;
    ReleaseHeightField();
    CreateHeightField();
}

// Creates the height field on first use; the result can be null without a physics module or when
// creation fails.
physx::PxHeightField* Heightmap::GetPxHeightField()
{
    if (m_HeightField == nullptr && GetIPhysics() != nullptr)
        CreateHeightField();
    return m_HeightField;
}

void Heightmap::AwakeFromLoad()
{
    // The height field is replaced first, so a shape that asks for it while being recreated gets
    // the new one.
    CreatePhysics();
    RecreateShapes();
}

// Builds a height field even when there was none, unlike UpdatePhysics.
void Heightmap::CreatePhysics()
{
    if (GetIPhysics() == nullptr)
        return;
    ReleaseHeightField();
    CreateHeightField();
}

void Heightmap::UpdatePhysics()
{
    RebuildHeightFieldIfPresent();
}

void Heightmap::CleanupPhysics()
{
    ReleaseHeightField();
}

void Heightmap::RecreateShapes()
{
    // A user relinks itself at the end of the list: take the next node first,
    // and visit only the nodes that were linked when the walk began.
    int count = 0;
    // m_Colliders itself is the head of a circular list. With users A, B and C, A moves behind C
    // once recreated, so without the count the walk would reach A again and never end.
    for (HeightmapShapeLink* node = m_Colliders.next; node != &m_Colliders; node = node->next)
        ++count;
    HeightmapShapeLink* node = m_Colliders.next;
    for (int i = 0; i < count && node != &m_Colliders; ++i)
    {
        HeightmapShapeLink* next = node->next;
        if (node->user != nullptr)
            node->user->RecreateShapeWithoutBody();
        node = next;
    }
}

void Heightmap::SetThickness(float thickness)
{
    if (thickness == m_Thickness)
        return;
    // Stored before the rebuild because InitPxHeightFieldDesc reads it; the shapes follow once the
    // height field is replaced.
    m_Thickness = thickness;
    RebuildHeightFieldIfPresent();
    RecreateShapes();
    NotifyOwner(TerrainData::kChangedHeightmap);
}
