/*
 * Stores baked light probes with a tetrahedral mesh over them and blends their spherical harmonics
 * at a point. A query walks from a starting cell through neighbouring cells until no weight is
 * negative, then sums the corner probes by those weights. A negative fourth index marks an outer
 * cell, which has three probes and is bounded by hull rays instead of a fourth corner. Positions,
 * hull rays, baked and realtime coefficients are all addressed by the same probe index. Indices
 * are validated after loading because the outer-cell code reads its arrays without bounds checks.
 */
#include "Runtime/Lighting/LightProbes.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Runtime/Core/Hash/SpookyV2.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Lighting/LightingTransfer.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Serialize/ObjectFileNote.h"
#include "Runtime/Serialize/TransferFunctions/SerializeHash128.h"
#include "Runtime/Serialize/TransferFunctions/SerializeVectorMap.h"

/// "Matrix3x4f": stored row by row ("e00", "e01", … "e23"), held column-major.
template<>
struct SerializeTraits<Matrix3x4f>
{
    typedef Matrix3x4f value_type;
    static const char* GetTypeString(const void* = nullptr) { return "Matrix3x4f"; }
    static constexpr bool MightContainPPtr() { return false; }
    // The stored order is by row and the memory order by column, so the matrix cannot be moved as
    // one raw block and goes element by element.
    static constexpr bool AllowTransferOptimization() { return false; }
    // Twelve floats of 4 bytes each.
    static constexpr size_t MinimumStreamedSize() { return 48; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        static const char* const kNames[3][4] = {{"e00", "e01", "e02", "e03"},
                                                 {"e10", "e11", "e12", "e13"},
                                                 {"e20", "e21", "e22", "e23"}};
        for (int row = 0; row < 3; ++row)
        {
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(data.Get(row, column), kNames[row][column]);
        }
    }
};

template<class TransferFunction>
void Tetrahedron::Transfer(TransferFunction& transfer)
{
    static const char* const kIndexNames[4] = {"indices[0]", "indices[1]", "indices[2]", "indices[3]"};
    static const char* const kNeighborNames[4] = {"neighbors[0]", "neighbors[1]", "neighbors[2]", "neighbors[3]"};
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(indices[i], kIndexNames[i]);
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(neighbors[i], kNeighborNames[i]);
    transfer.Transfer(matrix, "matrix");
}

template<class TransferFunction>
void ProbeSetIndex::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Hash, "m_Hash");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Size, "m_Size");
}

ProbeSetTetrahedralization::ProbeSetTetrahedralization() : m_Tetrahedra(kMemDynamicArray), m_HullRays(kMemDynamicArray)
{
}

void ProbeSetTetrahedralization::Clear()
{
    m_Tetrahedra.clear();
    m_HullRays.clear();
}

Hash128 ProbeSetTetrahedralization::GetHash() const
{
    // Each Hash128 call takes the previous result as its seed, so the hash depends on the order of
    // cells and rays as well as on their bytes. An empty mesh gives zero.
    uint64_t h1 = 0, h2 = 0;
    for (const Tetrahedron& cell : m_Tetrahedra)
        SpookyHash::Hash128(&cell, sizeof(Tetrahedron), &h1, &h2);
    for (const Vector3f& ray : m_HullRays)
        SpookyHash::Hash128(&ray, sizeof(Vector3f), &h1, &h2);
    Hash128 result;
    result.hashData.u64[0] = h1;
    result.hashData.u64[1] = h2;
    return result;
}

template<class TransferFunction>
void ProbeSetTetrahedralization::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Tetrahedra, "m_Tetrahedra");
    transfer.Transfer(m_HullRays, "m_HullRays");
}

LightProbes::LightProbeData::LightProbeData() : m_ProbeSets(kMemGI), m_Positions(kMemGI)
{
}

bool LightProbes::LightProbeData::GetPosition(unsigned int index, const Vector3f*& position) const
{
    if (index >= m_Positions.size())
        return false;
    // Points into the array, so it holds only until m_Positions changes. A failed lookup leaves
    // position as it was.
    position = &m_Positions[index];
    return true;
}

void LightProbes::LightProbeData::Clear()
{
    m_Tetrahedralization.Clear();
    m_ProbeSets.clear();
    m_Positions.clear();
    m_NonTetrahedralizedProbeSetIndexMap.clear();
}

template<class TransferFunction>
void LightProbes::LightProbeData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Tetrahedralization, "m_Tetrahedralization");
    transfer.Transfer(m_ProbeSets, "m_ProbeSets");
    transfer.Transfer(m_Positions, "m_Positions");
    transfer.Transfer(m_NonTetrahedralizedProbeSetIndexMap, "m_NonTetrahedralizedProbeSetIndexMap");
}

LightProbes::LightProbes(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_BakedCoefficients(kMemDynamicArray)
{
}

LightProbes::~LightProbes()
{
}

template<class TransferFunction>
void LightProbes::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The asset holds no references.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Data, "m_Data");
    transfer.Transfer(m_BakedCoefficients, "m_BakedCoefficients");
    // Runs after both transfers and only when reading, since it may clear parts of the data.
    if (transfer.IsReading())
        ValidateLoadedData();
}

void LightProbes::LogDamagedData(std::string message) const
{
    // Damaged stored data is named with the file it was read from, so that
    // the broken file can be found (an asset made at run time lies in none).
    message += FileNoteOfObject(GetInstanceID());
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 1, GetInstanceID());
}

// Checks the mesh and the probe sets separately: damage in one clears that part alone, and
// positions and baked coefficients are kept in either case. Returns false if anything was dropped.
bool LightProbes::ValidateLoadedData()
{
    bool valid = true;
    // Signed 64-bit counts let negative indices compare correctly and keep the offset plus size
    // sum below from overflowing 32 bits.
    const int64_t probeCount = (int64_t)m_Data.m_Positions.size();
    const int64_t cellCount = (int64_t)m_Data.m_Tetrahedralization.m_Tetrahedra.size();
    const int64_t rayCount = (int64_t)m_Data.m_Tetrahedralization.m_HullRays.size();
    for (const Tetrahedron& cell : m_Data.m_Tetrahedralization.m_Tetrahedra)
    {
        const bool outer = cell.indices[3] < 0;
        bool ok = true;
        for (int k = 0; k < 4 && ok; ++k)
        {
            // The fourth index of an outer cell is a marker, not a probe, so it is exempt from the
            // range check.
            if (k == 3 && outer)
                continue;
            ok = cell.indices[k] >= 0 && cell.indices[k] < probeCount;
            // Outer cells use the same index for positions and hull rays, so it must fit both
            // arrays.
            if (ok && outer)
                ok = cell.indices[k] < rayCount;
        }
        for (int k = 0; k < 4 && ok; ++k)
            ok = cell.neighbors[k] >= 0 && cell.neighbors[k] < cellCount;
        if (!ok)
        {
            LogDamagedData(Format("Light probes '%s' have a damaged tetrahedralization that indexes outside its "
                                  "arrays; it is ignored.",
                                  GetName()));
            // Clears the array being iterated, so the loop has to be left at once by the break
            // below. One damaged cell discards the whole mesh, because its neighbours refer to it
            // by index.
            m_Data.m_Tetrahedralization.Clear();
            valid = false;
            break;
        }
    }

    bool setsValid = true;
    for (const ProbeSetIndex& set : m_Data.m_ProbeSets)
    {
        // A set may end exactly at the last probe: with 10 probes, offset 8 and size 2 pass, while
        // offset 8 and size 3 do not.
        if (set.m_Offset < 0 || set.m_Size < 0 || (int64_t)set.m_Offset + set.m_Size > probeCount)
            setsValid = false;
    }
    for (const auto& entry : m_Data.m_NonTetrahedralizedProbeSetIndexMap)
    {
        if (entry.second < 0 || entry.second >= (int64_t)m_Data.m_ProbeSets.size())
            setsValid = false;
    }
    if (!setsValid)
    {
        LogDamagedData(Format("Light probes '%s' have damaged probe sets that lie outside their arrays; they are "
                              "ignored.",
                              GetName()));
        m_Data.m_ProbeSets.clear();
        m_Data.m_NonTetrahedralizedProbeSetIndexMap.clear();
        valid = false;
    }
    return valid;
}

// Copies the probe data and resets the baked coefficients to one zero entry per position, so baked
// values have to be set after this call, not before.
void LightProbes::SetLightProbeData(const LightProbeData& data)
{
    m_Data.m_Tetrahedralization.m_Tetrahedra = data.m_Tetrahedralization.m_Tetrahedra;
    m_Data.m_Tetrahedralization.m_HullRays = data.m_Tetrahedralization.m_HullRays;
    m_Data.m_ProbeSets = data.m_ProbeSets;
    m_Data.m_Positions = data.m_Positions;
    m_Data.m_NonTetrahedralizedProbeSetIndexMap = data.m_NonTetrahedralizedProbeSetIndexMap;
    // The new entries hold no defined values until the zeroing on the next line.
    m_BakedCoefficients.resize_uninitialized(m_Data.m_Positions.size());
    ZeroBakedCoefficients();
}

void LightProbes::ZeroBakedCoefficients()
{
    for (SphericalHarmonicsL2& sh : m_BakedCoefficients)
        sh.SetZero();
}

void LightProbes::SetBakedCoefficients(const SphericalHarmonicsL2* coefficients, int count)
{
    // A negative count is taken as 0 and empties the array. The count need not match the
    // positions, as readers test each index against this array's size.
    m_BakedCoefficients.assign(coefficients, coefficients + std::max(count, 0));
}

void LightProbes::SetBakedCoefficients(const dynamic_array<SphericalHarmonicsL1>& coefficients)
{
    // Leaving the entries uninitialised is enough here, since the loop overwrites each one with
    // its expanded L1 value.
    m_BakedCoefficients.resize_uninitialized(coefficients.size());
    for (size_t i = 0; i < coefficients.size(); ++i)
        m_BakedCoefficients[i].Expand(coefficients[i]);
}

void LightProbes::RebuildPendingMap(const ProbeSetIndex* begin, const ProbeSetIndex* end)
{
    // Entries are appended unsorted and sorted once at the end. GetPendingCoefficientsOffset
    // searches by bisection, so the map must not be used between those two steps.
    m_PendingProbeSetMap.clear();
    for (const ProbeSetIndex* set = begin; set != end; ++set)
        m_PendingProbeSetMap.push_unsorted(std::make_pair(set->m_Hash, *set));
    // Equal hashes are all kept; which of them comes first is left open.
    m_PendingProbeSetMap.sort();
}

void LightProbes::ApplyFromSceneLoad()
{
    RebuildPendingMap(m_Data.m_ProbeSets.begin(), m_Data.m_ProbeSets.end());
}

void LightProbes::SetPendingData(const dynamic_array<ProbeSetIndex>& sets)
{
    RebuildPendingMap(sets.begin(), sets.end());
}

int LightProbes::GetPendingCoefficientsOffset(const ProbeSetIndexMap& map, const Hash128& hash)
{
    // Finds the first entry whose key is not less than hash. The second comparison then rules out
    // a greater key, so only an equal one gives an offset; otherwise the result is -1.
    auto it = std::lower_bound(map.begin(), map.end(), hash,
                               [](const ProbeSetIndexMap::value_type& entry, const Hash128& key) {
                                   return Hash128Less()(entry.first, key);
                               });
    if (it == map.end() || Hash128Less()(hash, it->first))
        return -1;
    return it->second.m_Offset;
}

uint64_t LightProbes::GetNonTetrahedralizedProbeSetIndexOffsetAndSize(const Hash128& hash) const
{
    const NonTetrahedralizedProbeSetIndexMap& map = m_Data.m_NonTetrahedralizedProbeSetIndexMap;
    auto it = std::lower_bound(map.begin(), map.end(), hash,
                               [](const NonTetrahedralizedProbeSetIndexMap::value_type& entry, const Hash128& key) {
                                   return Hash128Less()(entry.first, key);
                               });
    // These defaults are the answer for an unknown hash and for an entry that points outside the
    // probe sets.
    int32_t offset = -1, size = 0;
    if (it != map.end() && !Hash128Less()(hash, it->first) && it->second >= 0 &&
        it->second < (int)m_Data.m_ProbeSets.size())
    {
        offset = m_Data.m_ProbeSets[it->second].m_Offset;
        size = m_Data.m_ProbeSets[it->second].m_Size;
    }
    // Offset in the low 32 bits, size in the high 32: offset 5 and size 3 give 0x0000000300000005.
    // The cast through uint32_t stops an offset of -1 from sign-extending into the size, so a miss
    // gives 0x00000000FFFFFFFF.
    return (uint64_t)(uint32_t)offset | ((uint64_t)(uint32_t)size << 32);
}

// Keeps the pointer, not a copy, so the array must stay alive until it is replaced or null is
// passed. An array whose size differs from the number of positions is ignored and the previous
// pointer stays in place.
void LightProbes::SetRealtimeCoefficients(const dynamic_array<SphericalHarmonicsL1>* coefficients)
{
    if (coefficients == nullptr)
        m_RealtimeCoefficients = nullptr;
    else if (coefficients->size() == m_Data.m_Positions.size())
        m_RealtimeCoefficients = coefficients;
}

// An index beyond an array contributes nothing from it, so an unknown probe comes out as zero, and
// the return value is true in that case too.
bool LightProbes::GetCombinedProbe(unsigned int index, float realtimeScale, SphericalHarmonicsL2& out) const
{
    if (index < m_BakedCoefficients.size())
        out = m_BakedCoefficients[index];
    else
        out.SetZero();
    if (m_RealtimeCoefficients != nullptr && index < m_RealtimeCoefficients->size())
        out.AddWeighted((*m_RealtimeCoefficients)[index], realtimeScale);
    return true;
}

// ---------------------------------------------------------------------------
// Interpolation

Vector3f LightProbeUtils::BarycentricCoordinates3DTriangle(const Vector3f* triangle, const Vector3f& p)
{
    const Vector3f& a = triangle[0];
    const Vector3f& b = triangle[1];
    const Vector3f& c = triangle[2];
    // The normal's components are the doubled areas of the triangle projected along each axis.
    // Projecting along the axis with the largest one keeps the divisor as far from zero as
    // possible.
    const Vector3f n = Cross(b - a, c - a);
    float nu, nv, scale;
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax >= ay && ax >= az)
    {
        nu = (p.y - b.y) * (b.z - c.z) - (b.y - c.y) * (p.z - b.z);
        nv = (p.y - c.y) * (c.z - a.z) - (c.y - a.y) * (p.z - c.z);
        scale = 1.0f / n.x;
    }
    else if (ay >= ax && ay >= az)
    {
        nu = (p.x - b.x) * (b.z - c.z) - (b.x - c.x) * (p.z - b.z);
        nv = (p.x - c.x) * (c.z - a.z) - (c.x - a.x) * (p.z - c.z);
        // Dropping y reverses the winding of the projected triangle compared with the other two
        // cases, hence the minus sign.
        scale = 1.0f / -n.y;
    }
    else
    {
        nu = (p.x - b.x) * (b.y - c.y) - (b.x - c.x) * (p.y - b.y);
        nv = (p.x - c.x) * (c.y - a.y) - (c.x - a.x) * (p.y - c.y);
        scale = 1.0f / n.z;
    }
    const float u = nu * scale;
    const float v = nv * scale;
    // The weights belong to a, b and c in that order and sum to 1. For a = (0,0,0), b = (1,0,0), c
    // = (0,1,0) and p = (0.25,0.25,0) they are 0.5, 0.25 and 0.25.
    return Vector3f(u, v, 1.0f - u - v);
}

namespace
{
float RowTimesPoint(const Matrix3x4f& m, int row, const Vector3f& p)
{
    // Treats p as a point with a fourth coordinate of 1, so column 3 is added unscaled.
    return m.Get(row, 0) * p.x + m.Get(row, 1) * p.y + m.Get(row, 2) * p.z + m.Get(row, 3);
}

/// The largest real root of t^3 + a t^2 + b t + c = 0, in double precision.
float SolveCubic(float a, float b, float c)
{
    const double kThird = 1.0 / 3.0;
    const double A = a * kThird;
    // Substituting t = s - A removes the squared term and leaves s^3 + 3Ps + 2Q = 0; the sign of D
    // then tells how many real roots there are.
    const double Q = c * 0.5 + A * A * A - A * b * 0.5;
    const double P = b * kThird - A * A;
    const double D = Q * Q + P * P * P;
    double t;
    if (D >= 0.0)
    {
        const double S = std::sqrt(D) - Q;
        // std::pow gives NaN for a negative base with a fractional exponent, so the cube root is
        // taken of the magnitude and the sign put back.
        const double U = S > 0.0 ? std::pow(S, kThird) : -std::pow(-S, kThird);
        t = -A - P / U + U;
    }
    else
    {
        // Three distinct real roots: the cosine of a third of the angle picks the largest. For -6,
        // 11, -6 (roots 1, 2 and 3) A is -2, Q is 0 and P is -1/3, which gives 1 + 2 = 3.
        const double r = std::sqrt(-P * P * P);
        const double theta = std::acos(-Q / r);
        const double g = std::pow(r, kThird);
        t = std::cos(theta * kThird) * (g - P / g) - A;
    }
    return (float)t;
}

float SolveQuadratic(float a, float b, float c)
{
    // With almost no squared term the equation is linear and the division by a below would blow
    // up. If b is tiny as well, the result is 0.
    if (std::fabs(a) < 1e-5f)
        return std::fabs(b) > 1e-5f ? -c / b : 0.0f;
    const float discriminant = b * b - 4.0f * a * c;
    if (discriminant < 0.0f)
        return 0.0f;
    // Takes the root with the plus sign, the larger one for a positive a: 1, -3, 2 gives 2.
    return (std::sqrt(discriminant) - b) * (0.5f / a);
}

/// A weight that is not a number counts as negative.
bool IsNonNegative(float w)
{
    return w >= 0.0f;
}
}

// Moves the three hull corners along their rays by a common factor t until their plane contains p,
// then takes the barycentric weights of p in the moved triangle.
void GetBarycentricCoordinatesForOuterCell(const Vector3f* positions, const Vector3f* hullRays,
                                           const Tetrahedron& cell, const Vector3f& p, Vector4f& weights, float& t)
{
    const Vector3f& p0 = positions[cell.indices[0]];
    const Vector3f& p1 = positions[cell.indices[1]];
    const Vector3f& p2 = positions[cell.indices[2]];
    const Vector3f e1 = p1 - p0;
    const Vector3f e2 = p2 - p0;
    const Vector3f n(e1.z * e2.y - e1.y * e2.z, e1.x * e2.z - e1.z * e2.x, e1.y * e2.x - e1.x * e2.y);
    const Vector3f d = p - p0;
    // n is not normalised, so h is a distance scaled by twice the triangle's area and only its
    // sign decides the branch. A negative sign puts p on the inner side of the hull triangle.
    const float h = d.x * n.x + d.y * n.y + d.z * n.z;
    t = h;
    if (h < 0.0f)
    {
        // The single negative weight is the fourth, so the caller's walk leaves through face 3. t
        // keeps the value of h in this case.
        weights = Vector4f(0.0f, 0.0f, 0.0f, -1.0f);
        return;
    }
    const float a = RowTimesPoint(cell.matrix, 0, p);
    const float b = RowTimesPoint(cell.matrix, 1, p);
    const float c = RowTimesPoint(cell.matrix, 2, p);
    // The matrix rows turn p into the polynomial's coefficients. A marker of -1 selects the cubic;
    // any other negative marker, such as -2, the quadratic.
    t = cell.indices[3] == -1 ? SolveCubic(a, b, c) : SolveQuadratic(a, b, c);
    Vector3f moved[3];
    for (int k = 0; k < 3; ++k)
        moved[k] = positions[cell.indices[k]] + hullRays[cell.indices[k]] * t;
    const Vector3f uvw = LightProbeUtils::BarycentricCoordinates3DTriangle(moved, p);
    // There is no fourth corner, so its weight is 0, which passes the caller's test and leaves the
    // decision to the other three.
    weights = Vector4f(uvw.x, uvw.y, uvw.z, 0.0f);
}

void LightProbes::LightProbeData::GetLightProbeInterpolationWeights(const Vector3f& p, int& tetIndex,
                                                                    Vector4f& weights, float& t, int& steps) const
{
    const dynamic_array<Tetrahedron>& cells = m_Tetrahedralization.m_Tetrahedra;
    const int n = (int)cells.size();
    // Any starting cell works, a good one only shortens the walk, so an index out of range simply
    // starts at cell 0.
    if (tetIndex < 0 || tetIndex >= n)
        tetIndex = 0;
    steps = 0;
    // Without cells, weights and t are not written, so callers test for an empty mesh first.
    if (n == 0)
        return;
    const unsigned int probeCount = (unsigned int)m_Positions.size();
    int previous = -1, beforePrevious = -1;
    while (true)
    {
        const Tetrahedron& cell = cells[tetIndex];
        if (cell.indices[3] < 0)
        {
            GetBarycentricCoordinatesForOuterCell(m_Positions.data(), m_Tetrahedralization.m_HullRays.data(), cell, p,
                                                  weights, t);
        }
        else
        {
            Vector3f p3 = Vector3f(0.0f, 0.0f, 0.0f);
            if ((unsigned int)cell.indices[3] < probeCount)
                p3 = m_Positions[cell.indices[3]];
            // The matrix maps the offset from the fourth corner to the first three weights. At
            // that corner the offset is zero and the weights are (0, 0, 0, 1).
            const Vector3f d = p - p3;
            const Matrix3x4f& m = cell.matrix;
            weights.x = m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
            weights.y = m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
            weights.z = m.Get(2, 0) * d.x + m.Get(2, 1) * d.y + m.Get(2, 2) * d.z;
            weights.w = ((1.0f - weights.x) - weights.y) - weights.z;
        }
        if (IsNonNegative(weights.x) && IsNonNegative(weights.y) && IsNonNegative(weights.z) &&
            IsNonNegative(weights.w))
            return;
        // Rounding near a shared face can make two cells each point to the other. Going from A to
        // B and back to A ends the walk at A, with weights that may be slightly negative.
        if (tetIndex == beforePrevious)
            return;
        int face;
        // Leaves through the face opposite the corner with the lowest weight: (-0.2, 0.5, -0.4,
        // 1.1) gives face 2. On a tie the later face wins.
        if (weights.y > weights.x && weights.z > weights.x && weights.w > weights.x)
            face = 0;
        else if (weights.z > weights.y && weights.w > weights.y)
            face = 1;
        else if (weights.w > weights.z)
            face = 2;
        else
            face = 3;
        const int next = cell.neighbors[face];
        // Loaded data is validated; a neighbour outside the cells still ends the walk here.
        if (next < 0 || next >= n)
            return;
        beforePrevious = previous;
        previous = tetIndex;
        tetIndex = next;
        ++steps;
        // Bounds the walk by the number of cells, so neighbours that form a longer cycle cannot
        // keep it going forever.
        if (steps >= n)
            return;
    }
}

// Adds to out without clearing it, so the caller zeroes it first. tetIndex must name an existing
// cell.
void LightProbes::InterpolateLightProbeCoefficients(int tetIndex, const Vector4f& weights, float realtimeScale,
                                                    SphericalHarmonicsL2& out) const
{
    const Tetrahedron& cell = m_Data.m_Tetrahedralization.m_Tetrahedra[tetIndex];
    const int corners = cell.indices[3] < 0 ? 3 : 4;
    const float w[4] = {weights.x, weights.y, weights.z, weights.w};
    for (int k = 0; k < corners; ++k)
    {
        // As an unsigned value a negative index becomes huge and fails both size tests below, so
        // that corner adds nothing.
        const unsigned int i = (unsigned int)cell.indices[k];
        if (i < m_BakedCoefficients.size())
            out.AddWeighted(m_BakedCoefficients[i], w[k]);
        if (m_RealtimeCoefficients != nullptr && i < m_RealtimeCoefficients->size())
            out.AddWeighted((*m_RealtimeCoefficients)[i], w[k] * realtimeScale);
    }
}

void LightProbes::GetInterpolatedLightProbe(const Vector3f& p, float realtimeScale, int& tetIndex,
                                            Vector4f& weights, float& t, SphericalHarmonicsL2& out) const
{
    out.SetZero();
    if (m_Data.m_Tetrahedralization.m_Tetrahedra.empty() || m_Data.m_Positions.empty())
    {
        // Without a mesh or positions the result is zero light, with -1 for the cell and zero
        // weights; t is not written.
        tetIndex = -1;
        weights = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    int steps = 0;
    m_Data.GetLightProbeInterpolationWeights(p, tetIndex, weights, t, steps);
    if (tetIndex < 0 || tetIndex >= GetNumTetrahedra())
        return;
    InterpolateLightProbeCoefficients(tetIndex, weights, realtimeScale, out);
}

void LightProbes::GetInterpolatedLightProbe(const Vector3f& p, Renderer* renderer, SphericalHarmonicsL2& out) const
{
    // A local copy, so the cell found here is not stored back in the renderer. Without a renderer,
    // -1 makes the walk start at cell 0.
    int hint = renderer != nullptr ? renderer->m_LightProbeIndex : -1;
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    const float realtimeScale = settings != nullptr ? settings->GetGISettings().m_IndirectOutputScale : 1.0f;
    Vector4f weights;
    float t = 0.0f;
    GetInterpolatedLightProbe(p, realtimeScale, hint, weights, t, out);
}

IMPLEMENT_OBJECT_CLASS(LightProbes, LightProbes)
IMPLEMENT_OBJECT_SERIALIZE(LightProbes)
