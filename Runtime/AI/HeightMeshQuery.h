#pragma once

// Exact ground heights under positions on the navigation mesh, from the baked
// height meshes and the terrains of the loaded navigation data sets. The
// navigation manager registers each data set's arrays under its data set id;
// the asset owns them and outlives its entry.

#include <map>
#include <utility>

#include "Runtime/AI/NavMeshData.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector3.h"

class HeightMeshQuery
{
public:
    HeightMeshQuery();
    virtual ~HeightMeshQuery();

    /// verticalRange: how far above a position the ground may lie; the sampling square's half size is
    /// samplingSize, at least 0.001.
    void Init(float verticalRange, float samplingSize);
    /// Registers (or replaces) a data set's height meshes and heightmaps; nothing when both are empty.
    void AddHeightData(int dataSetId, const dynamic_array<HeightMeshData>* heightMeshes,
                       const dynamic_array<HeightmapData>* heightmaps);
    void RemoveHeightData(int dataSetId);

    /// Moves position to the ground below position + vertical range; false (position unchanged) when
    /// there is none.
    bool SetPositionHeight(Vector3f* position) const;
    /// The highest height-mesh point strictly below q.y inside the sampling square around q.
    bool GetGeometryHeight(const Vector3f& q, float* height) const;
    /// The highest terrain height strictly below q.y.
    bool GetTerrainHeight(const Vector3f& q, float* height) const;

    /// The highest point of triangle abc inside the square of half size s around q (in x/z).
    static bool ClosestHeightPointTriangle(const Vector3f& q, float s, const Vector3f& a, const Vector3f& b,
                                           const Vector3f& c, float* height);
    /// Clips the polygon in (n vertices) to the half-space normal·v + offset >= 0; the output count.
    static int ClipPoly(const Vector3f* in, int n, Vector3f* out, const Vector3f& normal, float offset);

    /// One triangle of a tree being built: its box and its number.
    struct BVItem
    {
        Vector3f min, max;
        int i;
    };
    /// Reorders indices into the leaves of a new BV tree written to nodes.
    static bool BuildBVTree(const dynamic_array<Vector3f>& vertices, dynamic_array<int32_t>& indices,
                            dynamic_array<HeightMeshBVNode>& nodes, int leafSize);
    static void Subdivide(BVItem* items, int first, int end, int leafSize, dynamic_array<HeightMeshBVNode>& nodes,
                          dynamic_array<int32_t>& outIndices, const int32_t* sourceIndices);

    float GetVerticalRange() const { return m_VerticalRange; }
    float GetSamplingHalfSize() const { return m_SamplingHalfSize; }
    size_t GetHeightDataCount() const { return m_HeightData.size(); }

private:
    typedef std::pair<const dynamic_array<HeightMeshData>*, const dynamic_array<HeightmapData>*> HeightData;
    std::map<int, HeightData> m_HeightData;
    float m_VerticalRange;
    float m_SamplingHalfSize;
};
