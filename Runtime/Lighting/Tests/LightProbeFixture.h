#pragma once

// A small hand-built light probe tetrahedralization shared by the probe tests.

#include <cstring>

#include "Runtime/Lighting/LightProbes.h"

namespace lightingtests
{
/// Probes 0..3 span tetrahedron A (the unit corner), A and probe 4 = (1, 1, 1) span B
/// across A's slanted face, and an outer cell hangs below A's bottom face (z = 0) with
/// hull rays straight down, so its ray parameter is the depth below that face.
static const Vector3f kPositions[5] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1),
                                Vector3f(1, 1, 1)};

/// The matrix whose 3×3 part maps p - corner 3 to the weights of corners 0..2.
inline Matrix3x4f InnerMatrix(const Vector3f* p, const int* indices)
{
    const Vector3f c[3] = {p[indices[0]] - p[indices[3]], p[indices[1]] - p[indices[3]],
                           p[indices[2]] - p[indices[3]]};
    // Columns c0, c1, c2; the inverse's rows are the cross products over the determinant.
    const Vector3f r0 = Cross(c[1], c[2]), r1 = Cross(c[2], c[0]), r2 = Cross(c[0], c[1]);
    const float det = Dot(c[0], r0);
    const Vector3f rows[3] = {r0 / det, r1 / det, r2 / det};
    Matrix3x4f m;
    for (int row = 0; row < 3; ++row)
    {
        m.Get(row, 0) = rows[row].x;
        m.Get(row, 1) = rows[row].y;
        m.Get(row, 2) = rows[row].z;
        m.Get(row, 3) = 0.0f;
    }
    return m;
}

inline Tetrahedron Cell(int i0, int i1, int i2, int i3, int n0, int n1, int n2, int n3)
{
    Tetrahedron t;
    const int indices[4] = {i0, i1, i2, i3};
    const int neighbors[4] = {n0, n1, n2, n3};
    std::memcpy(t.indices, indices, sizeof(indices));
    std::memcpy(t.neighbors, neighbors, sizeof(neighbors));
    std::memset(&t.matrix, 0, sizeof(t.matrix));
    if (i3 >= 0)
        t.matrix = InnerMatrix(kPositions, t.indices);
    return t;
}

/// An outer cell below the bottom face whose equation is linear: a = 0, b = 1, c = p.z, so t = -p.z.
inline Tetrahedron OuterCell()
{
    Tetrahedron t = Cell(0, 1, 2, -2, 2, 2, 2, 0);
    t.matrix.Get(1, 3) = 1.0f;
    t.matrix.Get(2, 2) = 1.0f;
    return t;
}

inline Hash128 HashOf(uint64_t low, uint64_t high)
{
    Hash128 h;
    h.hashData.u64[0] = low;
    h.hashData.u64[1] = high;
    return h;
}

inline LightProbes::LightProbeData FixtureData()
{
    LightProbes::LightProbeData data;
    const Tetrahedron cells[3] = {Cell(0, 1, 2, 3, 1, 0, 0, 2), Cell(1, 2, 3, 4, 1, 1, 1, 0), OuterCell()};
    data.m_Tetrahedralization.SetTetrahedra(cells, cells + 3);
    const Vector3f down(0, 0, -1);
    const Vector3f rays[5] = {down, down, down, down, down};
    data.m_Tetrahedralization.SetHullRays(rays, rays + 5);
    data.m_Positions.assign(kPositions, kPositions + 5);
    ProbeSetIndex sets[2];
    sets[0].m_Hash = HashOf(7, 1);
    sets[0].m_Offset = 0;
    sets[0].m_Size = 4;
    sets[1].m_Hash = HashOf(3, 9);
    sets[1].m_Offset = 4;
    sets[1].m_Size = 1;
    data.m_ProbeSets.assign(sets, sets + 2);
    data.m_NonTetrahedralizedProbeSetIndexMap.push_unsorted(std::make_pair(HashOf(3, 9), 1));
    data.m_NonTetrahedralizedProbeSetIndexMap.push_unsorted(std::make_pair(HashOf(7, 1), 0));
    return data;
}
/// Gives probes the fixture data (without its tetrahedra when asked) and baked
/// coefficients all i + 1 for probe i.
inline void FillFixtureProbes(LightProbes& probes, bool withTetrahedra = true)
{
    LightProbes::LightProbeData data = FixtureData();
    if (!withTetrahedra)
        data.m_Tetrahedralization.Clear();
    probes.SetLightProbeData(data);
    SphericalHarmonicsL2 baked[5];
    for (int i = 0; i < 5; ++i)
    {
        for (float& f : baked[i].sh)
            f = (float)(i + 1);
    }
    probes.SetBakedCoefficients(baked, 5);
}
} // namespace lightingtests
