#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/StrideIterator.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/MeshSupport.h"
#include "Runtime/Meshes/MeshTopology.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Objects/LinkedList.h"
#include "Runtime/Objects/NamedObject.h"

class GfxBuffer;
class Vector2f;
class Vector4f;
struct ColorRGBA32;
struct ColorRGBAf;
class MessageIdentifier;
class SharedMeshRenderingData;
struct MeshBuffers;

/// Bind poses and bone influences of a skinned mesh.
struct MeshSkinningData
{
    explicit MeshSkinningData(MemLabelIdentifier label)
        : m_BindPose(MemLabel(label)), m_Skin(MemLabel(label)), m_Skin2(MemLabel(label)), m_Skin1(MemLabel(label))
    {
    }
    dynamic_array<Matrix4x4f, 16> m_BindPose;
    /// Empty, or one per vertex.
    dynamic_array<BoneInfluence, 16> m_Skin;
    dynamic_array<BoneInfluence2, 16> m_Skin2;
    dynamic_array<int32_t, 4> m_Skin1;

    /// The influences for 4, 2 or 1 bones per vertex (the 2- and 1-bone forms
    /// built from m_Skin on first use); null without skin or for other counts.
    const void* GetSkinInfluence(int bonesPerVertex);
};

/// A mesh's payload that jobs and the device may hold while the mesh moves on
/// to a private copy: vertices, indices, sub-meshes and skin. Freed under
/// "VertexData" with its last reference.
class SharedMeshData : public ThreadSharedObject, public MeshSkinningData
{
public:
    explicit SharedMeshData(MemLabelIdentifier label);
    /// A deep copy with a reference count of 1.
    SharedMeshData(MemLabelIdentifier label, const SharedMeshData& source);

    VertexData m_VertexData;
    /// All sub-meshes' 16-bit indices, one after another.
    dynamic_array<uint8_t> m_IndexBuffer;
    dynamic_array<SubMesh> m_SubMeshes;

protected:
    ~SharedMeshData() override {}
};

/// The vertex count from which a mesh refuses its positions (what 16-bit
/// indices reach is one fewer).
const size_t kMeshMaxVertexCount = 65536;

/// The engine's geometry asset (class 43).
class Mesh : public NamedObject
{
    DECLARE_OBJECT_CLASS(Mesh, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum StateFlags
    {
        kVerticesDirty = 1,
        kIndicesDirty = 2,
        kDynamic = 4,
        kInternalMesh = 8,
        kColorsSwizzled = 16
    };

    Mesh(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Mesh() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }
    /// Releases the collision data (the thread that deletes objects).
    void ThreadedCleanup();

    // Payload and users.
    /// A further reference to the payload; the caller releases it.
    SharedMeshData* AcquireSharedMeshData() const;
    /// Replaces a payload that others hold by a private copy.
    void UnshareMeshData();
    const SharedMeshData& GetSharedData() const { return *m_SharedData; }
    const VertexData& GetVertexData() const { return m_SharedData->m_VertexData; }
    /// The payload, made private first: for changes.
    SharedMeshData& GetWritableSharedData();
    void NotifyObjectUsers(const MessageIdentifier& message);
    /// Links a user's node: the user receives the mesh's messages until it unlinks the node.
    void AddObjectUser(ListNode<Object>& node) { m_ObjectUsers.push_back(node); }
    IntermediateUsers& GetIntermediateUsers() { return m_IntermediateUsers; }
    bool CanAccessFromScript() const { return m_IsReadable; }

    // Bounds and sub-meshes.
    void RecalculateBounds();
    void RecalculateSubmeshBounds(unsigned submesh);
    void RecalculateBoundsInternal();
    void RecalculateSubmeshBoundsInternal(unsigned submesh);
    const AABB& GetLocalAABB() const { return m_LocalAABB; }
    unsigned GetSubMeshCount() const { return (unsigned)m_SharedData->m_SubMeshes.size(); }
    const SubMesh& GetSubMeshFast(unsigned submesh) const { return m_SharedData->m_SubMeshes[submesh]; }
    size_t GetTotalIndexCount() const { return m_SharedData->m_IndexBuffer.size() / 2; }
    /// The sub-mesh's first index; null for an empty buffer or a range that does
    /// not lie wholly inside it.
    const uint16_t* GetSubMeshBuffer16(int submesh) const;
    uint16_t* GetSubMeshBuffer16(int submesh);
    void ByteSwapIndices();
    BlendShapeData& GetBlendShapeData() { return m_Shapes; }

    /// Empties the mesh; keepVertexLayout keeps the declared channels with 0 vertices.
    void Clear(bool keepVertexLayout);
    /// The owner's own copy of mesh (see the .cpp).
    static Mesh* GetInstantiatedMesh(Mesh* mesh, Object& owner);

    // Vertex layout.
    /// Skinned or blend-shaped meshes split hot and cold channels; others keep their streams.
    VertexStreamsLayout CalculateStreamsLayout() const;
    void ResizeVertices(size_t vertexCount, uint32_t channels);
    void ResizeVertices(size_t vertexCount, uint32_t channels, uint32_t reformatChannels,
                        const VertexChannelsLayout& layout);
    void ResizeVertices(size_t vertexCount, uint32_t channels, uint32_t reformatChannels,
                        const VertexChannelsLayout& layout, const VertexStreamsLayout& streams);
    void CreateDefaultFormatChannel(ShaderChannel channel);
    void CreateCustomFormatChannel(ShaderChannel channel, VertexChannelFormat format, int dimension);
    void RemoveChannel(ShaderChannel channel);
    void InitChannelsToDefaultValues(unsigned firstVertex, unsigned vertexCount, uint32_t channels);
    /// The bookkeeping for code that wrote vertex bytes or indices directly.
    void SetChannelsDirty(uint32_t channels, bool indices);
    void MarkDynamic() { m_StateFlags |= kDynamic; }
    /// Flags a mesh that the engine made for its own drawing (text meshes).
    void MarkInternal() { m_StateFlags |= kInternalMesh; }

    // Vertex channels.
    void SetVertices(const Vector3f* positions, size_t count);
    void SetNormals(const Vector3f* normals, size_t count);
    void SetTangents(const Vector4f* tangents, size_t count);
    void SetUv(int uvIndex, const Vector2f* uvs, size_t count);
    void SetUv(int uvIndex, const float* data, size_t dimension, size_t count);
    void SetColors(const ColorRGBA32* colors, size_t count);
    void SetColors(const ColorRGBAf* colors, size_t count);
    void ExtractVertexArray(Vector3f* out) const;
    void ExtractNormalArray(Vector3f* out) const;
    void ExtractTangentArray(Vector4f* out) const;
    void ExtractUvArray(int uvIndex, float* out, int dimension) const;
    void ExtractColorArray(ColorRGBA32* out) const;
    void ExtractColorArray(ColorRGBAf* out) const;
    void SwizzleVertexColorsIfNeeded(bool convert);
    void UnswizzleVertexColors(bool convert);
    /// The highest texture-coordinate channel present from texcoord0 up to requested, or -1.
    int GetPreferredTexCoordChannel(ShaderChannel requested) const;

    // Indices and sub-meshes.
    enum SetIndicesFlags
    {
        k16BitIndices = 1,
        kRebuildCollisionTriangles = 4,
        kDontAssignIndices = 8,
        kDontCalculateVertexRange = 16,
        kDontCalculateBounds = 32
    };
    bool SetIndicesComplex(const void* indices, unsigned count, unsigned submesh, GfxPrimitiveType topology, int flags);
    bool SetIndices(const uint32_t* indices, unsigned count, unsigned submesh, GfxPrimitiveType topology);
    bool SetIndices(const uint16_t* indices, unsigned count, unsigned submesh, GfxPrimitiveType topology);
    void SetIndexData(int submesh, int count, const void* indices, GfxPrimitiveType topology, int flags);
    void UpdateSubMeshVertexRange(int submesh);
    void GetTriangles(dynamic_array<uint32_t>& out) const;
    void GetTriangles(dynamic_array<uint32_t>& out, unsigned submesh) const;
    void AppendTriangles(dynamic_array<uint32_t>& out, unsigned submesh) const;
    void GetIndices(dynamic_array<uint32_t>& out, unsigned submesh) const;
    bool ExtractTriangle(unsigned triangle, uint32_t* out3) const;
    void SetSubMeshCount(unsigned count, bool recalculateBounds = true);
    unsigned GetPrimitiveCount() const;
    unsigned CalculateTriangleCount() const;
    unsigned GetTopologyMask() const;
    bool HasTopology(GfxPrimitiveType topology) const;
    bool ValidateVertexCount(unsigned vertexCount, const void* indices, unsigned indexCount) const;

    // Skinning and bounds.
    void SetBindposes(const Matrix4x4f* poses, int count);
    bool SetBoneWeights(const BoneInfluence* weights, int count);
    void SetBounds(const AABB& bounds);
    void SetBounds(unsigned submesh, const AABB& bounds);
    void SwapBlendShapeData(const BlendShapeData& shapes);
    /// Smooth normals from the triangles of every triangle, strip and quad sub-mesh.
    void RecalculateNormals();
    /// Makes this mesh a copy of source with positions, normals and tangents transformed by matrix.
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);
    /// Raw stream access: elementSize must be the stream's stride.
    void SetVertexData(const void* data, size_t elementSize, size_t count, size_t destOffset, int stream);
    void GetVertexData(void* out, size_t elementSize, size_t count, int stream);
    void RebuildCollisionTriangles() { m_CollisionMesh.VertexDataHasChanged(); }
    /// The shared physics meshes of the mesh's geometry (cooked on first use).
    PhysicsModuleMesh* GetSharedPxMesh() { return m_CollisionMesh.GetSharedNxMesh(*this); }
    PhysicsModuleMesh* GetSharedPxConvexMesh() { return m_CollisionMesh.GetSharedNxConvexMesh(*this); }
    CollisionMeshData& GetCollisionMeshData() { return m_CollisionMesh; }
    /// Bit 4 cooks the shared triangle mesh at load, bit 2 the convex mesh.
    uint32_t GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(uint32_t flags) { m_MeshUsageFlags = flags; }

    // Device side (MeshGfx.cpp).
    /// Uploads what is dirty: vertex streams, then indices (strips and quads
    /// with their triangle-list forms appended).
    void CreateMesh();
    /// The index buffer, vertex streams (the mesh's, then additional's, then
    /// default streams unless appendOnly) and declaration for channelMask;
    /// false when the mesh cannot be drawn.
    bool GetMeshBuffers(MeshBuffers& buffers, uint32_t channelMask, Mesh* additional = nullptr,
                        bool appendOnly = false);
    /// The draw range of a sub-mesh (the caller clamps the index); the
    /// triangle-list form for strips when stripsAsTriangles, for quads otherwise.
    DrawBuffersRange GetSubMeshDrawBuffersRange(int submesh, bool stripsAsTriangles) const;
    void GetVertexBufferData(VertexBufferData& out) const;
    /// No sub-mesh has more than 300 vertices.
    bool IsSuitableSizeForDynamicBatching() const;
    /// A further reference to the device copy; the caller releases it.
    SharedMeshRenderingData* AcquireSharedMeshRenderingData() const;
    void UnshareMeshRenderingData();
    /// Whether the payload still holds index bytes (dynamic batching copies them).
    bool HasIndexData() const { return !m_SharedData->m_IndexBuffer.empty(); }
    /// Uploads what is dirty; an unreadable mesh without skin then frees its
    /// vertex bytes and indices (unless kept by its keep flags).
    void UploadMeshData(bool markNoLongerReadable);
    void UnloadFromGfxDevice();
    /// Rebuilds the device copy: from the file when the CPU copy was dropped,
    /// else from memory.
    void ReloadToGfxDevice();
    void ClearSkinCache();
    /// Converts byte and half-float channels that the device cannot read to float.
    void UpdateVertexFormat();

    // Skinning look-ups.
    const void* GetSkinInfluence(int bonesPerVertex);
    /// The device buffer of the influences for device skinning, made on first
    /// use; null without skin, for 3 bones or when the mesh has no index buffer.
    GfxBuffer* QueryGpuSkinSourceBuffer(int bonesPerVertex);
    /// Per bind pose, the bounds of the vertices it moves in its bind-pose
    /// space; empty when a bone index is out of range.
    const dynamic_array<MinMaxAABB>& GetCachedBonesBounds();
    /// Whether every bone index of the skin is at least 0 and below boneCount.
    bool VerifyBoneIndices(unsigned boneCount);
    bool HasSkinWeights() const { return !m_SharedData->m_Skin.empty(); }
    const BlendShapeData& GetBlendShapeData() const { return m_Shapes; }

    uint8_t GetStateFlags() const { return m_StateFlags; }
    /// The compression level the mesh is stored with (0: raw geometry).
    uint8_t GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(uint8_t level) { m_MeshCompression = level; }
    /// Marks whether the colour channel holds swizzled bytes (a copy of another mesh's state).
    void SetColorsSwizzled(bool swizzled)
    {
        m_StateFlags = (uint8_t)(swizzled ? (m_StateFlags | kColorsSwizzled) : (m_StateFlags & ~kColorsSwizzled));
    }
    bool GetIsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    /// Whether the index bytes stay in memory after the upload.
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    /// Whether the vertex bytes stay in memory after the upload.
    void SetKeepVertices(bool keep) { m_KeepVertices = keep; }
    uint32_t GetMeshID() const { return m_MeshID; }
    int GetOwnerInstanceID() const { return m_OwnerInstanceID; }
    SharedMeshRenderingData* GetSharedRenderingData() const { return m_SharedRenderingData; }
    /// One name hash per bind pose (or empty), and the skeleton's root bone.
    const dynamic_array<uint32_t>& GetBoneNameHashes() const { return m_BoneNameHashes; }
    dynamic_array<uint32_t>& GetBoneNameHashes() { return m_BoneNameHashes; }
    uint32_t GetRootBoneNameHash() const { return m_RootBoneNameHash; }
    void SetRootBoneNameHash(uint32_t hash) { m_RootBoneNameHash = hash; }

private:
    void DeleteGpuSkinSourceBuffers();
    void NotifyBoundsChanged();
    void PositionsChanged();
    template<class T>
    void SetChannel(ShaderChannel channel, ChannelFormatDimension format, const char* name, const T* data, size_t count);
    void StreamChanged(int stream);
    void ExtractChannel(ShaderChannel channel, ChannelFormatDimension format, void* out) const;
    /// 0 appended, 1 the sub-mesh index is out of bounds, 2 lines or points.
    int AppendTrianglesInternal(dynamic_array<uint32_t>& out, unsigned submesh) const;

    SharedMeshData* m_SharedData;
    SharedMeshRenderingData* m_SharedRenderingData;
    uint8_t m_MeshCompression;
    bool m_IsReadable;
    bool m_KeepVertices;
    bool m_KeepIndices;
    uint8_t m_StateFlags;
    AABB m_LocalAABB;
    BlendShapeData m_Shapes;
    dynamic_array<uint32_t> m_BoneNameHashes;
    dynamic_array<MinMaxAABB> m_CachedBonesAABB;
    uint32_t m_RootBoneNameHash;
    int32_t m_CachedMaxBoneIndex;
    GfxBuffer* m_GpuSkinSourceBuffers[3];
    CollisionMeshData m_CollisionMesh;
    uint32_t m_MeshUsageFlags;
    uint32_t m_MeshID;
    List<ListNode<Object> > m_ObjectUsers;
    IntermediateUsers m_IntermediateUsers;
    int m_OwnerInstanceID;
};

/// Grows outBounds[b] (one per bind pose) by every position that bone b moves
/// with a weight above 0, in that bone's bind-pose space; with blend-shape
/// vertices by the two corners of each vertex's box over all its shapes.
void ComputeBoneBindPoseAABB(const Matrix4x4f* bindPoses, size_t boneCount, const StrideIterator<Vector3f>& positions,
                             const BoneInfluence* influences, size_t vertexCount,
                             const dynamic_array<BlendShapeVertex>& shapeVertices, MinMaxAABB* outBounds);
