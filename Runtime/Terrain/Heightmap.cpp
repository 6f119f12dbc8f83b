#include "Runtime/Terrain/Heightmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Platform/PhysX/PxPhysicsAPI.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
const int kMaxHeightmapResolution = 34816;
const int kMaxHeightmapLevels = 11;
const int kPatchSamples = 17;
const float kInfiniteError = std::numeric_limits<float>::infinity();

/// The level count SetResolution and GetAdjustedSize read from a resolution:
/// the index of the highest bit of the smallest power of two at or above r / 17 (-1 for 0).
int HeightmapLevelsFor(int resolution)
{
    const int q = resolution / 17;
    if (q <= 0)
        return -1;
    int n = 0;
    while ((1LL << n) < (long long)q)
        ++n;
    return n;
}

/// The stored sample of a normalised height: rounded to nearest (halves up), clamped first.
int16_t HeightmapSampleFor(float normalised)
{
    float v = normalised * (float)kHeightmapMaxSample + 0.5f;
    if (!(v >= 0.0f))
        v = v - 0.99999994f;
    // Clamp before truncating: a conversion out of the int range is undefined.
    if (!(v >= 0.0f))
        return 0;
    if (v >= (float)kHeightmapMaxSample)
        return (int16_t)kHeightmapMaxSample;
    return (int16_t)(int)v;
}
} // namespace

Heightmap::Heightmap(TerrainData* owner)
    : m_Heights(kMemTerrain)
    , m_PrecomputedError(kMemTerrain)
    , m_MinMaxPatchHeights(kMemTerrain)
    , m_Owner(owner)
    , m_Width(0)
    , m_Height(0)
    , m_Levels(0)
    , m_Thickness(1.0f)
    , m_Scale(1.0f, 1.0f, 1.0f)
    , m_HeightField(nullptr)
{
}

Heightmap::~Heightmap()
{
    // The colliders were told at the asset's clean-up; only their links are cleared.
    while (m_Colliders.IsLinked())
        m_Colliders.next->Unlink();
    ReleaseHeightField();
}

int Heightmap::GetPatchCountForLevels(int levels)
{
    int count = 0;
    for (int l = 0; l <= levels; ++l)
        count += 1 << (2 * (levels - l));
    return count;
}

void Heightmap::NotifyOwner(int flags)
{
    if (m_Owner != nullptr)
        m_Owner->NotifyUsers(flags);
}

int Heightmap::SampleIndex(int64_t x, int64_t y) const
{
    // Positions come as 64-bit sums of a script's base and offset: no int overflows.
    const long long index = (long long)x * m_Height + y;
    const long long last = (long long)m_Heights.size() - 1;
    return (int)std::max(0LL, std::min(index, last));
}

bool Heightmap::MakeFlat(int levels)
{
    // The new arrays are made before the old ones go: a grid the memory
    // cannot hold leaves the heightmap as it was, its sizes and arrays agreeing.
    const int side = 16 * (1 << levels) + 1;
    const size_t patches = (size_t)GetPatchCountForLevels(levels);
    dynamic_array<int16_t> heights(kMemTerrain);
    dynamic_array<float> errors(kMemTerrain);
    dynamic_array<float> bounds(kMemTerrain);
    heights.resize_initialized((size_t)side * side, 0);
    errors.resize_initialized(patches, 0.0f);
    bounds.resize_initialized(2 * patches, 0.0f);
    if (heights.size() != (size_t)side * side || errors.size() != patches || bounds.size() != 2 * patches)
    {
        ErrorStringObject(Format("There is no memory for a heightmap of %d x %d samples: the heightmap of terrain "
                                 "asset '%s' is left as it was.",
                                 side, side, m_Owner != nullptr ? m_Owner->GetName() : ""),
                          m_Owner != nullptr ? m_Owner->GetInstanceID() : 0);
        return false;
    }
    m_Levels = levels;
    m_Width = m_Height = side;
    m_Heights = std::move(heights);
    m_PrecomputedError = std::move(errors);
    m_MinMaxPatchHeights = std::move(bounds);
    return true;
}

void Heightmap::SetResolution(int resolution)
{
    resolution = std::max(0, std::min(resolution, kMaxHeightmapResolution));
    const int n = HeightmapLevelsFor(resolution);
    if (!MakeFlat(n >= 2 ? n : 1))
        return;

    RebuildHeightFieldIfPresent();
    RecreateShapes();
    NotifyOwner(TerrainData::kChangedHeightmap);
}

int Heightmap::GetAdjustedSize(int resolution)
{
    const int n = HeightmapLevelsFor(resolution);
    if (n > 1)
        return 16 * (1 << std::min(n, 30 - 4)) + 1;
    return 33;
}

void Heightmap::SetSize(const Vector3f& size)
{
    // An empty heightmap has no sample spacing to divide into.
    if (m_Width < 2 || m_Height < 2)
        return;
    m_Scale = Vector3f(size.x / (m_Width - 1), size.y, size.z / (m_Height - 1));
    PrecomputeError(0, 0, m_Width, m_Height, false);
    RebuildHeightFieldIfPresent();
    RecreateShapes();
    NotifyOwner(TerrainData::kChangedHeightmap);
}

Vector3f Heightmap::GetSize() const
{
    // In 64 bits: a stored width not yet repaired may be any int.
    return Vector3f((float)((int64_t)m_Width - 1) * m_Scale.x, m_Scale.y, (float)((int64_t)m_Height - 1) * m_Scale.z);
}

float Heightmap::GetHeight(int x, int y) const
{
    if (m_Heights.empty())
        return 0.0f;
    x = std::max(0, std::min(x, m_Width - 1));
    y = std::max(0, std::min(y, m_Height - 1));
    return (float)m_Heights[SampleIndex(x, y)] * m_Scale.y / (float)kHeightmapMaxSample;
}

void Heightmap::GetHeights(int xBase, int yBase, int width, int height, float* heights) const
{
    if (width < 1 || height < 1 || m_Heights.empty())
        return;
    const bool inside = xBase >= 0 && yBase >= 0 && (long long)xBase + width <= m_Width &&
                        (long long)yBase + height <= m_Height &&
                        (long long)m_Heights.size() >= (long long)m_Width * m_Height;
    if (inside)
    {
        // The whole rectangle lies in the grid: no index needs limiting.
        for (int i = 0; i < width; ++i)
        {
            const int16_t* column = &m_Heights[(size_t)(xBase + i) * m_Height + yBase];
            for (int j = 0; j < height; ++j)
                heights[i + (size_t)j * width] = (float)column[j] / (float)kHeightmapMaxSample;
        }
        return;
    }
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            heights[i + (size_t)j * width] =
                (float)m_Heights[SampleIndex((int64_t)xBase + i, (int64_t)yBase + j)] / (float)kHeightmapMaxSample;
}

void Heightmap::SetHeights(int xBase, int yBase, int width, int height, const float* heights, bool delayLodComputation)
{
    if (width < 1 || height < 1 || m_Heights.empty())
        return;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            m_Heights[SampleIndex((int64_t)xBase + i, (int64_t)yBase + j)] = HeightmapSampleFor(heights[i + (size_t)j * width]);

    if (m_HeightField != nullptr)
    {
        // The rectangle as physics samples: width rows of height samples.
        const size_t bytes = (size_t)width * height * sizeof(physx::PxHeightFieldSample);
        physx::PxHeightFieldSample* samples =
            static_cast<physx::PxHeightFieldSample*>(ORVEL_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16));
        for (int i = 0; i < width; ++i)
            for (int j = 0; j < height; ++j)
            {
                physx::PxHeightFieldSample& sample = samples[i * height + j];
                sample.height = m_Heights[SampleIndex((int64_t)xBase + i, (int64_t)yBase + j)];
                sample.materialIndex0 = 0x80;
                sample.materialIndex1 = 0;
            }
        physx::PxHeightFieldDesc desc;
        InitPxHeightFieldDesc(desc, width, height, samples);
        m_HeightField->modifySamples(yBase, xBase, desc, false);
        ORVEL_FREE(kMemTempAlloc, samples);
        RecreateShapes();
    }

    PrecomputeError(xBase, yBase, width, height, delayLodComputation);
    NotifyOwner(delayLodComputation ? TerrainData::kChangedHeightmapDelayed : TerrainData::kChangedHeightmap);
}

void Heightmap::ExtractRawHeightData(dynamic_array<int16_t>& out, int xBase, int yBase, int width, int height) const
{
    out.resize_uninitialized((size_t)std::max(0, width) * std::max(0, height));
    for (int i = 0; i < width; ++i)
        for (int j = 0; j < height; ++j)
            out[(size_t)i * height + j] = m_Heights[SampleIndex((int64_t)xBase + i, (int64_t)yBase + j)];
}

void Heightmap::GetCoarseSamples(int x, int y, int level, float* out) const
{
    const int step = 1 << level;
    for (int i = 0; i < kPatchSamples; ++i)
        for (int j = 0; j < kPatchSamples; ++j)
            out[i * kPatchSamples + j] = GetHeight((x * 16 + i) * step, (y * 16 + j) * step);
}

void Heightmap::GetPatchData(int x, int y, int level, float* heights) const
{
    GetCoarseSamples(x, y, level, heights);
}

int Heightmap::GetPatchIndex(int x, int y, int level) const
{
    int index = 0;
    for (int k = 0; k < level; ++k)
        index += 1 << (2 * (m_Levels - k));
    return index + x + y * (1 << (m_Levels - level));
}

void Heightmap::GetPatchRegion(int patchIndex, int& x, int& y, int& patchesPerSide) const
{
    for (int l = 0; l <= m_Levels; ++l)
    {
        const int count = 1 << (2 * (m_Levels - l));
        if (patchIndex >= count)
        {
            patchIndex -= count;
            continue;
        }
        const int side = 1 << (m_Levels - l);
        x = patchIndex % side;
        y = patchIndex / side;
        patchesPerSide = side;
        return;
    }
}

float Heightmap::GetMaximumHeightError(int x, int y, int level) const
{
    const int index = GetPatchIndex(x, y, level);
    if (index < 0 || index >= (int)m_PrecomputedError.size())
        return 0.0f;
    return m_PrecomputedError[index];
}

float Heightmap::ComputeMaximumHeightError(int x, int y, int level) const
{
    if (level == 0)
        return 0.0f;
    float* coarse = static_cast<float*>(ORVEL_MALLOC(kMemTempAlloc, kPatchSamples * kPatchSamples * sizeof(float)));
    GetCoarseSamples(x, y, level, coarse);

    const int step = 1 << level;
    const int n = 16 * step + 1;
    const int x0 = x * 16 * step;
    const int y0 = y * 16 * step;
    const float inverse = 1.0f / (float)(17 * step);
    float maxError = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float tx = (float)i * inverse * 17.0f;
        for (int j = 0; j < n; ++j)
        {
            const float ty = (float)j * inverse * 17.0f;
            const int ix = (int)tx;
            const int iy = (int)ty;
            const float fx = tx - (float)ix;
            const float fy = ty - (float)iy;
            const int ix1 = std::min(ix + 1, 16);
            const int iy1 = std::min(iy + 1, 16);
            const float coarseHeight =
                (1.0f - fy) * (coarse[ix * 17 + iy] * (1.0f - fx) + coarse[ix1 * 17 + iy] * fx) +
                (coarse[ix * 17 + iy1] * (1.0f - fx) + coarse[ix1 * 17 + iy1] * fx) * fy;
            const float trueHeight = GetHeight(x0 + i, y0 + j);
            maxError = std::max(maxError, std::fabs(trueHeight - coarseHeight));
        }
    }
    ORVEL_FREE(kMemTempAlloc, coarse);
    return maxError;
}

void Heightmap::PrecomputeError(int minX, int minY, int width, int height, bool delayLodComputation)
{
    for (int l = 0; l <= m_Levels; ++l)
    {
        const int side = 1 << (m_Levels - l);
        const int patchSpan = 16 * (1 << l);
        const int span = 17 * (1 << l);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                const int xs = x * patchSpan;
                const int ys = y * patchSpan;
                if (!(ys <= (int64_t)minY + height && ys + span >= minY && xs <= (int64_t)minX + width &&
                      xs + span >= minX))
                    continue;
                const int index = GetPatchIndex(x, y, l);
                if (index >= (int)m_PrecomputedError.size())
                    continue;
                m_PrecomputedError[index] = delayLodComputation ? kInfiniteError : ComputeMaximumHeightError(x, y, l);
                RecalculateMinMaxHeight(x, y, l);
            }
    }
}

void Heightmap::RecalculateMinMaxHeight(int x, int y, int level)
{
    const int index = GetPatchIndex(x, y, level);
    if (2 * index + 1 >= (int)m_MinMaxPatchHeights.size())
        return;
    float coarse[kPatchSamples * kPatchSamples];
    GetCoarseSamples(x, y, level, coarse);
    float minHeight = kInfiniteError;
    float maxHeight = -kInfiniteError;
    for (float h : coarse)
    {
        minHeight = std::min(minHeight, h);
        maxHeight = std::max(maxHeight, h);
    }
    m_MinMaxPatchHeights[2 * index] = minHeight / m_Scale.y;
    m_MinMaxPatchHeights[2 * index + 1] = maxHeight / m_Scale.y;
}

void Heightmap::RecomputeInvalidPatches(dynamic_array<int>& recomputedPatches)
{
    recomputedPatches.clear_dealloc();
    for (int l = 0; l <= m_Levels; ++l)
    {
        const int side = 1 << (m_Levels - l);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                const int index = GetPatchIndex(x, y, l);
                if (index >= (int)m_PrecomputedError.size() || !(m_PrecomputedError[index] >= kInfiniteError))
                    continue;
                m_PrecomputedError[index] = ComputeMaximumHeightError(x, y, l);
                RecalculateMinMaxHeight(x, y, l);
                recomputedPatches.push_back(index);
            }
    }
}

AABB Heightmap::GetBounds(int x, int y, int level) const
{
    const int index = GetPatchIndex(x, y, level);
    float low = 0.0f, high = 0.0f;
    if (index >= 0 && 2 * index + 1 < (int)m_MinMaxPatchHeights.size())
    {
        low = m_MinMaxPatchHeights[2 * index];
        high = m_MinMaxPatchHeights[2 * index + 1];
    }
    const float span = (float)(16 * (1 << level));
    const Vector3f min(x * span * m_Scale.x, low * m_Scale.y, y * span * m_Scale.z);
    const Vector3f max((x + 1) * span * m_Scale.x, high * m_Scale.y, (y + 1) * span * m_Scale.z);
    Vector3f extent = (max - min) * 0.5f;
    if (extent.y < 0.0001f)
        extent.y = 0.0001f;
    return AABB((min + max) * 0.5f, extent);
}

bool Heightmap::RepairAfterLoad()
{
    const bool widthValid = m_Levels >= 0 && m_Levels <= kMaxHeightmapLevels && m_Width == 16 * (1 << m_Levels) + 1 &&
                            m_Height == m_Width;
    const bool arraysAgree = widthValid && (long long)m_Heights.size() == (long long)m_Width * m_Height &&
                             (int)m_PrecomputedError.size() == GetTotalPatchCount() &&
                             (int)m_MinMaxPatchHeights.size() == 2 * GetTotalPatchCount();
    if (arraysAgree || (m_Width == 0 && m_Height == 0 && m_Heights.empty() && m_Levels == 0 &&
                        m_PrecomputedError.empty() && m_MinMaxPatchHeights.empty()))
        return false;
    ErrorStringObject(Format("The heightmap of terrain asset '%s' does not match its resolution %d x %d: it is rebuilt "
                             "with all heights 0.",
                             m_Owner != nullptr ? m_Owner->GetName() : "", m_Width, m_Height),
                      m_Owner != nullptr ? m_Owner->GetInstanceID() : 0);
    // Rebuilt at the resolution the stored width asks for, without notifying
    // anyone yet; but never at more samples than the file stored (or the
    // smallest grid): a few stored bytes must not make a grid of gigabytes.
    const int resolution = std::max(0, std::min(m_Width, kMaxHeightmapResolution));
    const int n = HeightmapLevelsFor(resolution);
    int levels = n >= 2 ? n : 1;
    const uint64_t storedSamples = std::max<uint64_t>(m_Heights.size(), 33u * 33u);
    while (levels > 1 && (uint64_t)(16 * (1 << levels) + 1) * (uint64_t)(16 * (1 << levels) + 1) > storedSamples)
        --levels;
    m_Heights.clear_dealloc();
    m_PrecomputedError.clear_dealloc();
    m_MinMaxPatchHeights.clear_dealloc();
    if (!MakeFlat(levels))
    {
        // Not even the stored amount fits now: an empty heightmap is consistent too.
        m_Width = m_Height = 0;
        m_Levels = 0;
    }
    return true;
}
