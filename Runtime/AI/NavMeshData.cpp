/*
 * Stores baked navigation data and moves it through the serializer, level by level: NavMeshData
 * transfers its lists and each element type transfers its own fields. Tile meshes are opaque byte
 * blobs to the serializer, so after a read in the other byte order they are converted here in a
 * separate step. When the object is cleaned up on the main thread, the navigation manager is told
 * to purge it.
 */
#include "Runtime/AI/NavMeshData.h"

#include <cmath>
#include <type_traits>

#include "Runtime/AI/NavMesh/NavMeshTypes.h"
#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/Serialize/TransferFunctions/AABBTransfer.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"

namespace
{
/// Whether this read converts from the other byte order.
template<class TransferFunction>
bool ReadsOtherByteOrder(TransferFunction& transfer)
{
    // For swapping readers the answer is fixed by the type at compile time. SafeBinaryRead learns
    // the byte order from the data, so it has to be asked at run time.
    if constexpr (!TransferFunction::IsReading())
        return false;
    else if constexpr (TransferFunction::IsSwapping())
        return true;
    else if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
        return transfer.ConvertEndianess();
    else
        return false;
}

/// Brings a tile blob read in the other byte order into this machine's: header first, then data.
void ConvertTileToNativeOrder(dynamic_array<uint8_t, 16>& data)
{
    if (data.empty())
        return;
    // The header swap reads 72 bytes; a shorter blob fails it without being touched.
    if (data.size() < sizeof(dtTileHeader) || !dtNavMeshHeaderSwapEndian(&data[0]))
    {
        ErrorString("!dtNavMeshHeaderSwapEndian (&data[0])");
        return;
    }
    if (!dtNavMeshDataSwapEndian(&data[0], (int)data.size()))
    {
        // Leave the blob as it was read.
        dtNavMeshHeaderSwapEndian(&data[0]);
        ErrorString("!dtNavMeshDataSwapEndian (&data[0], data.size ())");
    }
}
} // namespace

// Compares with an absolute tolerance: radii of 0.5 and 0.500005 match, 0.5 and 0.5001 do not. The
// cell size takes no part, so parameters differing only there count as equal. A NaN in a compared
// field makes the result false.
bool CompareNavMeshParams(const NavMeshParams& a, const NavMeshParams& b)
{
    const float kTolerance = 1e-5f;
    return std::fabs(a.tileSize - b.tileSize) <= kTolerance &&
           std::fabs(a.walkableHeight - b.walkableHeight) <= kTolerance &&
           std::fabs(a.walkableRadius - b.walkableRadius) <= kTolerance &&
           std::fabs(a.walkableClimb - b.walkableClimb) <= kTolerance;
}

// The strings name the fields in stored data and the calls set their order, so neither can change
// without affecting data already saved.
template<class TransferFunction>
void NavMeshParams::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(tileSize, "tileSize");
    transfer.Transfer(walkableHeight, "walkableHeight");
    transfer.Transfer(walkableRadius, "walkableRadius");
    transfer.Transfer(walkableClimb, "walkableClimb");
    transfer.Transfer(cellSize, "cellSize");
}

// A blob can end at any byte offset, so Align runs in every transfer to keep readers and writers
// in step. The conversion follows because the serializer moves plain bytes and cannot swap the
// numbers inside them.
template<class TransferFunction>
void NavMeshTileData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_MeshData, "m_MeshData");
    transfer.Align();
    if (ReadsOtherByteOrder(transfer))
        ConvertTileToNativeOrder(m_MeshData);
}

template<class TransferFunction>
void HeightmapData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(position, "position");
    transfer.Transfer(terrainData, "terrainData");
}

template<class TransferFunction>
void HeightMeshBVNode::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(min, "min");
    transfer.Transfer(max, "max");
    transfer.Transfer(i, "i");
    transfer.Transfer(n, "n");
}

template<class TransferFunction>
void HeightMeshData::Transfer(TransferFunction& transfer)
{
    // The stored order, not the member order.
    transfer.Transfer(m_Vertices, "m_Vertices");
    transfer.Transfer(m_Indices, "m_Indices");
    transfer.Transfer(m_Bounds, "m_Bounds");
    transfer.Transfer(m_Nodes, "m_Nodes");
}

template<class TransferFunction>
void AutoOffMeshLinkData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_End, "m_End");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_LinkType, "m_LinkType");
    transfer.Transfer(m_Area, "m_Area");
    transfer.Transfer(m_LinkDirection, "m_LinkDirection");
}

NavMeshData::NavMeshData(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode) {}

NavMeshData::~NavMeshData() {}

// The manager is looked up and tested each time, so cleanup also works when no manager exists.
void NavMeshData::MainThreadCleanup()
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->PurgeData(this);
}

void NavMeshData::AwakeFromLoad(AwakeFromLoadMode) {}

// A remapping pass leaves early and never walks the tile blobs. A new field that refers to another
// object therefore has to be added both to that branch and to the full list below it.
template<class TransferFunction>
void NavMeshData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // Only the heightmaps' terrain references name other objects.
        for (HeightmapData& heightmap : m_Heightmaps)
            transfer.Transfer(heightmap.terrainData, "terrainData");
        return;
    }
    transfer.Transfer(m_NavMeshTiles, "m_NavMeshTiles");
    transfer.Transfer(m_NavMeshParams, "m_NavMeshParams");
    transfer.Transfer(m_Heightmaps, "m_Heightmaps");
    transfer.Transfer(m_HeightMeshes, "m_HeightMeshes");
    transfer.Transfer(m_OffMeshLinks, "m_OffMeshLinks");
}

IMPLEMENT_OBJECT_CLASS(NavMeshData, NavMeshData)
IMPLEMENT_OBJECT_SERIALIZE(NavMeshData)
