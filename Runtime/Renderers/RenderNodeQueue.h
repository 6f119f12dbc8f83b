#pragma once

// Render nodes: the self-contained records that the render loops and the
// device draw from, one per visible renderer, with a byte buffer for each
// node's material records, sub-set indices and renderer-specific data.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Allocator/MemoryLabels.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class BaseRenderer;
class ChannelAssigns;
class RenderNodeQueue;
class ShaderPropertySheet;
class SharedMaterialData;
struct RenderMultipleMeshData;

/// Draws one sub-set of a node.
typedef void RenderNodeDrawCallback(const RenderNodeQueue& queue, uint32_t nodeIndex, const ChannelAssigns& channels,
                                    int subsetIndex);
/// Draws a batch of nodes.
typedef void RenderNodeDrawSeveralCallback(const RenderNodeQueue& queue, const RenderMultipleMeshData& data,
                                           const ChannelAssigns& channels);
/// Releases what a renderer added to its node.
typedef void RenderNodeCleanupCallback(RenderNodeQueue& queue, uint32_t nodeIndex);

class RenderNodeQueue
{
public:
    /// One renderer's record (240 bytes).
    struct Node
    {
        int32_t callerValue1;
        int32_t callerValue2;
        alignas(16) Matrix4x4f worldMatrix;
        uint32_t transformType;
        int32_t materialCount;
        uint32_t customPropertiesHash;
        uint32_t meshSmallID;
        uint32_t staticBatchIndex;
        Vector4f lightmapST[2];
        uint16_t lightmapIndex[2];
        int32_t reflectionProbeUsage;
        uint64_t anchorProbeID;
        int32_t anchorProbeIndex;
        AABB worldAABB;
        uint32_t materialsOffset;
        uint32_t subsetIndicesOffset;
        int32_t customDataOffset;
        RenderNodeDrawCallback* drawCallback;
        RenderNodeDrawSeveralCallback* drawSeveralCallback;
        RenderNodeCleanupCallback* cleanupCallback;
        uint8_t flags;
        /// 0 for a renderer's node; 1 for a node a camera renderable appended.
        uint8_t nodeKind;
        uint32_t rendererType;
        BaseRenderer* renderer;
        ShaderPropertySheet* customProperties;
    };

    /// Bits of Node::flags.
    enum
    {
        kNodeAllowsBatching = 1 << 0,
        kNodeCastShadowsMode2 = 1 << 1,
        kNodeReceiveShadows = 1 << 2
    };

    /// One material of a node: its shared data (one reference held) and the
    /// override value of the tag the node was built for (-1 for the default material).
    struct MaterialRecord
    {
        SharedMaterialData* sharedData;
        int32_t overrideTag;
    };

    explicit RenderNodeQueue(MemLabelIdentifier label = kMemTempAlloc);
    /// Cleans up what is left, then frees both arrays.
    ~RenderNodeQueue();
    RenderNodeQueue(const RenderNodeQueue&) = delete;
    RenderNodeQueue& operator=(const RenderNodeQueue&) = delete;

    /// Appends an uninitialised node (the array doubles when full); returns its index.
    uint32_t AddNode();
    /// Reserves size bytes at the end of the byte buffer, starting at the next
    /// multiple of kByteAlignment; returns their offset.
    uint32_t ReserveBytes(size_t size);
    static constexpr size_t kByteAlignment = 16;
    /// Room for at least n nodes and 128 x n bytes of node data; contents are kept.
    void ReserveSpaceForNodes(unsigned long n);

    Node& GetNode(uint32_t index) { return m_Nodes[index]; }
    const Node& GetNode(uint32_t index) const { return m_Nodes[index]; }
    uint32_t GetNodeCount() const { return m_NodeCount; }
    uint32_t GetNodeCapacity() const { return m_NodeCapacity; }
    size_t GetByteSize() const { return m_ByteSize; }
    size_t GetByteCapacity() const { return m_ByteCapacity; }

    template<class T>
    T* GetData(uint32_t offset) { return reinterpret_cast<T*>(m_Bytes + offset); }
    template<class T>
    const T* GetData(uint32_t offset) const { return reinterpret_cast<const T*>(m_Bytes + offset); }
    MaterialRecord* GetMaterials(uint32_t nodeIndex) { return GetData<MaterialRecord>(m_Nodes[nodeIndex].materialsOffset); }
    uint32_t* GetSubsetIndices(uint32_t nodeIndex) { return GetData<uint32_t>(m_Nodes[nodeIndex].subsetIndicesOffset); }

    /// Runs each node's clean-up callback, drops the sheet and material
    /// references the nodes hold, and empties the queue (keeping its storage).
    void Cleanup();

    /// Exchanges the two queues' nodes, bytes and labels (a queue's storage
    /// handed from one render to the next).
    void Swap(RenderNodeQueue& other);

private:
    MemLabelIdentifier m_Label;
    Node* m_Nodes;
    uint32_t m_NodeCount;
    uint32_t m_NodeCapacity;
    uint8_t* m_Bytes;
    size_t m_ByteSize;
    size_t m_ByteCapacity;
};

static_assert(sizeof(RenderNodeQueue::Node) == 240, "a render node is 240 bytes");
static_assert(sizeof(RenderNodeQueue::MaterialRecord) == 16, "a material record is 16 bytes");
