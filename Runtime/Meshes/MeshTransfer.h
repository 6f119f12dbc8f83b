#pragma once

// The serialized forms of the structures a mesh stream nests: sub-meshes,
// blend shapes with their vertices, frames and channels, and bone influences
// (the bind-pose matrices take the form script fields hold, from
// ScriptValueTransfers.h). Included by the code that transfers meshes, so that
// the mesh headers stay free of serialization.

#include <string>

#include "Runtime/Serialize/TransferFunctions/AABBTransfer.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Meshes/MeshSupport.h"
#include "Runtime/Meshes/MeshTopology.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Serialize/TransferFunctions/ScriptValueTransfers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"

/// "SubMesh", version 2: firstByte, indexCount, topology, firstVertex,
/// vertexCount, localAABB (44 bytes). Version 1 kept "isTriStrip" instead of
/// a topology.
template<>
struct SerializeTraits<SubMesh>
{
    typedef SubMesh value_type;
    static const char* GetTypeString(const void* = nullptr) { return "SubMesh"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 44; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.firstByte, "firstByte");
        transfer.Transfer(data.indexCount, "indexCount");
        int32_t topology = (int32_t)data.topology;
        transfer.Transfer(topology, "topology");
        data.topology = (GfxPrimitiveType)topology;
        transfer.Transfer(data.firstVertex, "firstVertex");
        transfer.Transfer(data.vertexCount, "vertexCount");
        transfer.Transfer(data.localAABB, "localAABB");
        if (transfer.IsOldVersion(1))
        {
            uint32_t isTriStrip = 0;
            transfer.Transfer(isTriStrip, "isTriStrip");
            data.topology = isTriStrip != 0 ? kPrimitiveTriangleStrip : kPrimitiveTriangles;
        }
    }
};

/// "BoneInfluence": four weights, then four bone indices (32 bytes, as in memory).
template<>
struct SerializeTraits<BoneInfluence>
{
    typedef BoneInfluence value_type;
    static const char* GetTypeString(const void* = nullptr) { return "BoneInfluence"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr size_t MinimumStreamedSize() { return 32; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.weight[0], "weight[0]");
        transfer.Transfer(data.weight[1], "weight[1]");
        transfer.Transfer(data.weight[2], "weight[2]");
        transfer.Transfer(data.weight[3], "weight[3]");
        transfer.Transfer(data.boneIndex[0], "boneIndex[0]");
        transfer.Transfer(data.boneIndex[1], "boneIndex[1]");
        transfer.Transfer(data.boneIndex[2], "boneIndex[2]");
        transfer.Transfer(data.boneIndex[3], "boneIndex[3]");
    }
};
static_assert(sizeof(BoneInfluence) == 32, "BoneInfluence is streamed as it lies in memory");

/// "BlendShapeVertex": vertex, normal and tangent deltas, then the vertex index (40 bytes).
template<>
struct SerializeTraits<BlendShapeVertex>
{
    typedef BlendShapeVertex value_type;
    static constexpr TransferMetaFlags kVectorMetaFlags = (TransferMetaFlags)0x200000;
    static const char* GetTypeString(const void* = nullptr) { return "BlendShapeVertex"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr size_t MinimumStreamedSize() { return 40; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.vertex, "vertex", kVectorMetaFlags);
        transfer.Transfer(data.normal, "normal", kVectorMetaFlags);
        transfer.Transfer(data.tangent, "tangent", kVectorMetaFlags);
        transfer.Transfer(data.index, "index");
    }
};
static_assert(sizeof(BlendShapeVertex) == 40, "BlendShapeVertex is streamed as it lies in memory");

/// "MeshBlendShape": one frame, 12 bytes with its padding.
template<>
struct SerializeTraits<BlendShape>
{
    typedef BlendShape value_type;
    static const char* GetTypeString(const void* = nullptr) { return "MeshBlendShape"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 12; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.firstVertex, "firstVertex");
        transfer.Transfer(data.vertexCount, "vertexCount");
        transfer.Transfer(data.hasNormals, "hasNormals");
        transfer.Transfer(data.hasTangents, "hasTangents");
        transfer.Align();
    }
};

/// "MeshBlendShapeChannel": name, its hash, and the channel's run of frames.
template<>
struct SerializeTraits<BlendShapeChannel>
{
    typedef BlendShapeChannel value_type;
    static const char* GetTypeString(const void* = nullptr) { return "MeshBlendShapeChannel"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 16; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        // The interned name goes through a plain string of its text.
        std::string name(data.name.c_str());
        transfer.Transfer(name, "name");
        if constexpr (TransferFunction::IsReading())
            data.name.assign(name.c_str(), kMemGeometry);
        transfer.Transfer(data.nameHash, "nameHash");
        transfer.Transfer(data.frameIndex, "frameIndex");
        transfer.Transfer(data.frameCount, "frameCount");
    }
};

/// "BlendShapeData": vertices, shapes (frames), channels, full weights.
template<>
struct SerializeTraits<BlendShapeData>
{
    typedef BlendShapeData value_type;
    static const char* GetTypeString(const void* = nullptr) { return "BlendShapeData"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 16; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.vertices, "vertices");
        transfer.Transfer(data.shapes, "shapes");
        transfer.Transfer(data.channels, "channels");
        transfer.Transfer(data.fullWeights, "fullWeights");
    }
};

/// Fields "m_BakedConvexCollisionMesh" and "m_BakedTriangleCollisionMesh":
/// always written empty; read into temporaries, from which the physics module
/// builds the shared meshes (bytes it refuses leave them to be cooked at run
/// time; without a physics module the bytes are dropped).
template<class TransferFunction>
void CollisionMeshData::Transfer(TransferFunction& transfer, Mesh&)
{
    dynamic_array<uint8_t> convex(kMemTempAlloc), triangles(kMemTempAlloc);
    TransferAlignedBytes(transfer, convex, "m_BakedConvexCollisionMesh", kHiddenFieldFlag);
    TransferAlignedBytes(transfer, triangles, "m_BakedTriangleCollisionMesh", kHiddenFieldFlag);
    if constexpr (TransferFunction::IsReading())
    {
        IPhysics* physics = GetIPhysics();
        if (physics == nullptr)
            return;
        PhysicsModuleMesh* convexMesh = nullptr;
        PhysicsModuleMesh* triangleMesh = nullptr;
        if (!convex.empty())
            convexMesh = physics->CreateNxMeshFromNxStream(true, convex.data(), convex.size());
        if (!triangles.empty())
            triangleMesh = physics->CreateNxMeshFromNxStream(false, triangles.data(), triangles.size());
        SetSharedMeshes(convexMesh, triangleMesh);
    }
}
