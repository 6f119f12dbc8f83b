#pragma once

// The stored form of a compressed mesh: its geometry (positions, texture
// coordinates, normals, tangents, colours, bone influences, indices) quantised
// into packed bit vectors. Sub-meshes, bind poses, blend shapes and bounds are
// stored beside it as they are.

#include <cstdint>

#include "Runtime/Meshes/PackedBitVector.h"

class Mesh;

/// Bit sizes of one compression level (-1: not packed).
struct CompressedMeshQuality
{
    int32_t positionBits;
    int32_t normalBits; ///< also tangents
    int32_t uvBits;
    int32_t colorBits;
};

struct CompressedMesh
{
    /// The row of a level (0 to 3; higher levels use level 3's row).
    static const CompressedMeshQuality& GetQuality(uint8_t meshCompression);

    /// Fills this freshly constructed record from the mesh, which is not changed.
    void Compress(const Mesh& mesh, const CompressedMeshQuality& quality);
    /// Rebuilds the mesh's vertex data, indices and bone influences. Data that
    /// does not describe one consistent mesh (Validate, influence sets other
    /// than one per vertex, too few texture coordinates, an index at or above
    /// the vertex count) logs "Corrupt compressed mesh" and changes nothing.
    /// Returns whether the mesh was rebuilt.
    bool Decompress(Mesh& mesh) const;
    /// The item counts agree with the vertex count (m_Vertices / 3, at most
    /// 65535), and no packed vector claims more items than its bytes hold.
    bool Validate() const;

    PackedFloatVector m_Vertices;
    PackedFloatVector m_UV;
    PackedFloatVector m_Normals;
    PackedFloatVector m_Tangents;
    PackedIntVector m_Weights;
    PackedIntVector m_NormalSigns;
    PackedIntVector m_TangentSigns;
    PackedFloatVector m_FloatColors;
    PackedIntVector m_BoneIndices;
    PackedIntVector m_Triangles;
    uint32_t m_UVInfo = 0;

    static const char* GetTypeString() { return "CompressedMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_NormalSigns, "m_NormalSigns");
        transfer.Transfer(m_TangentSigns, "m_TangentSigns");
        transfer.Transfer(m_FloatColors, "m_FloatColors");
        transfer.Transfer(m_BoneIndices, "m_BoneIndices");
        transfer.Transfer(m_Triangles, "m_Triangles");
        transfer.Transfer(m_UVInfo, "m_UVInfo");
    }
};
