#pragma once

// The baked light probes of the loaded lighting data (class 258): probe
// positions, the tetrahedralization that interpolation walks, one baked
// second-order SH per probe and the probe sets (hash-named probe ranges).
// The global-illumination runtime may attach its realtime first-order
// coefficients, which every look-up then adds to the baked ones.

#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Containers/vector_map.h"
#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Math/Matrix3x4.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Objects/NamedObject.h"

class Renderer;

/// The order of probe-set hashes: bytes 0..7 as a little-endian unsigned
/// 64-bit integer, then bytes 8..15.
struct Hash128Less
{
    bool operator()(const Hash128& a, const Hash128& b) const
    {
        if (a.hashData.u64[0] != b.hashData.u64[0])
            return a.hashData.u64[0] < b.hashData.u64[0];
        return a.hashData.u64[1] < b.hashData.u64[1];
    }
};

/// One interpolation cell. An outer cell (outside the probes' hull) has a
/// negative corner 3: -1 for a cubic ray equation, any other negative value
/// for a quadratic one; its neighbour 3 is the tetrahedron behind its hull triangle.
struct Tetrahedron
{
    int indices[4];
    int neighbors[4];
    Matrix3x4f matrix;

    static const char* GetTypeString() { return "Tetrahedron"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
static_assert(sizeof(Tetrahedron) == 80, "a cell is hashed as its 80 bytes");

/// A named range of probes in the per-probe arrays.
struct ProbeSetIndex
{
    Hash128 m_Hash;
    int m_Offset = 0;
    int m_Size = 0;

    static const char* GetTypeString() { return "ProbeSetIndex"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ProbeSetTetrahedralization
{
    ProbeSetTetrahedralization();

    dynamic_array<Tetrahedron> m_Tetrahedra;
    /// Per probe; an outer cell uses the rays of its corners 0 to 2.
    dynamic_array<Vector3f> m_HullRays;

    void SetTetrahedra(const Tetrahedron* begin, const Tetrahedron* end) { m_Tetrahedra.assign(begin, end); }
    void SetHullRays(const Vector3f* begin, const Vector3f* end) { m_HullRays.assign(begin, end); }
    void Clear();
    /// Chained 128-bit hash of the cells, then the hull rays; zero when both are empty.
    Hash128 GetHash() const;

    static const char* GetTypeString() { return "ProbeSetTetrahedralization"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

typedef vector_map<Hash128, int, Hash128Less, stl_allocator<std::pair<Hash128, int>, kMemGI, 16> >
    NonTetrahedralizedProbeSetIndexMap;
typedef vector_map<Hash128, ProbeSetIndex, Hash128Less, stl_allocator<std::pair<Hash128, ProbeSetIndex>, kMemGI, 16> >
    ProbeSetIndexMap;

namespace LightProbeUtils
{
/// Weights (u, v, w) of p with respect to corners a, b, c of triangle, u + v + w = 1,
/// computed in the coordinate plane where the triangle's area is largest.
Vector3f BarycentricCoordinates3DTriangle(const Vector3f* triangle, const Vector3f& p);
}

/// The weights (u, v, w, 0) of p in outer cell `cell` and the cell's ray parameter t;
/// (0, 0, 0, -1) when p is on the hull's side of the cell's triangle (t then is that distance).
void GetBarycentricCoordinatesForOuterCell(const Vector3f* positions, const Vector3f* hullRays,
                                           const Tetrahedron& cell, const Vector3f& p, Vector4f& weights, float& t);

class LightProbes : public NamedObject
{
    DECLARE_OBJECT_CLASS(LightProbes, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    struct LightProbeData
    {
        LightProbeData();

        ProbeSetTetrahedralization m_Tetrahedralization;
        dynamic_array<ProbeSetIndex> m_ProbeSets;
        dynamic_array<Vector3f> m_Positions;
        /// Hash of a probe set outside the tetrahedralization -> its index in m_ProbeSets.
        NonTetrahedralizedProbeSetIndexMap m_NonTetrahedralizedProbeSetIndexMap;

        int GetNumProbes() const { return (int)m_Positions.size(); }
        /// Points position at probe index's position and returns true, or returns false.
        bool GetPosition(unsigned int index, const Vector3f*& position) const;
        void Clear();

        /// Walks from the hint cell (in: hint, out: the cell found) to the cell holding p.
        /// Writes the weights, the ray parameter (outer cells only) and the steps taken.
        void GetLightProbeInterpolationWeights(const Vector3f& p, int& tetIndex, Vector4f& weights, float& t,
                                               int& steps) const;

        static const char* GetTypeString() { return "LightProbeData"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    LightProbes(MemLabelIdentifier label, ObjectCreationMode mode);
    ~LightProbes() override;
    static void InitializeClass() {}
    static void CleanupClass() {}

    const LightProbeData& GetData() const { return m_Data; }
    int GetNumProbes() const { return m_Data.GetNumProbes(); }
    int GetNumTetrahedra() const { return (int)m_Data.m_Tetrahedralization.m_Tetrahedra.size(); }
    const dynamic_array<SphericalHarmonicsL2>& GetBakedCoefficients() const { return m_BakedCoefficients; }
    const ProbeSetIndexMap& GetPendingProbeSetMap() const { return m_PendingProbeSetMap; }
    const dynamic_array<SphericalHarmonicsL1>* GetRealtimeCoefficients() const { return m_RealtimeCoefficients; }

    /// Copies the data; the baked coefficients become the new probe count long, all zero.
    void SetLightProbeData(const LightProbeData& data);
    void ZeroBakedCoefficients();
    void SetBakedCoefficients(const SphericalHarmonicsL2* coefficients, int count);
    void SetBakedCoefficients(const dynamic_array<SphericalHarmonicsL1>& coefficients);

    /// Rebuilds the pending probe-set map from the data's probe sets.
    void ApplyFromSceneLoad();
    /// Rebuilds the pending probe-set map from sets (sorted by hash; equal hashes all kept).
    void SetPendingData(const dynamic_array<ProbeSetIndex>& sets);
    /// The offset of map's entry with hash, or -1.
    static int GetPendingCoefficientsOffset(const ProbeSetIndexMap& map, const Hash128& hash);
    /// Offset (low half) and size (high half) of the non-tetrahedralized set with hash; -1 and 0 when absent.
    uint64_t GetNonTetrahedralizedProbeSetIndexOffsetAndSize(const Hash128& hash) const;

    /// Attaches coefficients when their size is the probe count (otherwise nothing changes);
    /// null detaches. The array stays its owner's.
    void SetRealtimeCoefficients(const dynamic_array<SphericalHarmonicsL1>* coefficients);
    /// The baked lighting of probe index plus realtimeScale times its realtime lighting. Returns true.
    bool GetCombinedProbe(unsigned int index, float realtimeScale, SphericalHarmonicsL2& out) const;

    /// The lighting at p: the walk from tetIndex (in: hint, out: cell or -1), its weights and
    /// ray parameter, and the weighted probes (set to zero first).
    void GetInterpolatedLightProbe(const Vector3f& p, float realtimeScale, int& tetIndex, Vector4f& weights,
                                   float& t, SphericalHarmonicsL2& out) const;
    /// The lighting at p with the renderer's light probe index as hint (-1 without a renderer) and
    /// the GI settings' indirect output scale; the renderer's index is not updated.
    void GetInterpolatedLightProbe(const Vector3f& p, Renderer* renderer, SphericalHarmonicsL2& out) const;
    /// Adds the probes of cell tetIndex with weights to out (not cleared; the cell is not checked).
    void InterpolateLightProbeCoefficients(int tetIndex, const Vector4f& weights, float realtimeScale,
                                           SphericalHarmonicsL2& out) const;

    /// Empties a tetrahedralization, probe sets or map that index outside their arrays, with
    /// an error naming the asset and its file. Returns whether everything was valid.
    bool ValidateLoadedData();

private:
    /// Logs an error about damaged stored data of this asset, with the file it was read from.
    void LogDamagedData(std::string message) const;
    void RebuildPendingMap(const ProbeSetIndex* begin, const ProbeSetIndex* end);

    LightProbeData m_Data;
    ProbeSetIndexMap m_PendingProbeSetMap;
    dynamic_array<SphericalHarmonicsL2> m_BakedCoefficients;
    const dynamic_array<SphericalHarmonicsL1>* m_RealtimeCoefficients = nullptr;
};
