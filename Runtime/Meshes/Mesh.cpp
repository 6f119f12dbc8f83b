/*
 * Manages a mesh's geometry payload, its serialised form, its bounds and the objects that depend
 * on it. The payload is reference counted and copied on write: code that changes it first makes
 * sure that the mesh is the sole holder, so other holders keep the data they acquired. Loading
 * passes through Transfer and then the two awake steps, which prepare collision meshes, upload the
 * geometry and assign an ID. Clean-up runs the other way: users are told while the data still
 * exists, and then the data is released.
 */
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Meshes/MeshTransfer.h"

#include <cstring>
#include <string>

#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Utilities/UniqueIDGenerator.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
/// Mesh IDs: small slot indices, their table under "DynamicArray".
class MeshIDGenerator : public UniqueIDGenerator
{
public:
    MeshIDGenerator() : UniqueIDGenerator(kMemDynamicArray) {}
};

RuntimeStatic<MeshIDGenerator> s_MeshIDGenerator(kMemResource, true, "s_MeshIDGenerator", 0);

// The pointer is taken by reference and nulled, so clean-up and destructor can both call this
// while the reference is given up just once.
void ReleaseSharedData(SharedMeshData*& data)
{
    if (data != nullptr)
        data->Release();
    data = nullptr;
}

/// Bounds of the positions named by indices (all vertices when indices is null).
AABB PositionBounds(const VertexData& vertices, const uint16_t* indices, size_t indexCount,
                    const BlendShapeData* shapes)
{
    const size_t count = indices != nullptr ? indexCount : vertices.GetVertexCount();
    // Without positions the result is a zero box at the origin instead of one built from an empty
    // minimum and maximum.
    if (count == 0)
        return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    MinMaxAABB box;
    const ChannelInfo& position = vertices.GetChannel(kShaderChannelVertex);
    const uint8_t* base = vertices.GetChannelPointer(kShaderChannelVertex);
    if (base != nullptr && position.format == kChannelFormatFloat && position.dimension >= 3)
    {
        const unsigned stride = vertices.GetChannelStride(kShaderChannelVertex);
        const uint32_t vertexCount = vertices.GetVertexCount();
        for (size_t i = 0; i < count; ++i)
        {
            const uint32_t v = indices != nullptr ? indices[i] : (uint32_t)i;
            // Index data is not trusted to stay within the vertices; an index beyond them would
            // read past the buffer.
            if (v >= vertexCount)
                continue;
            box.Encapsulate(*reinterpret_cast<const Vector3f*>(base + (size_t)stride * v));
        }
        if (shapes != nullptr)
        {
            for (const BlendShapeVertex& moved : shapes->vertices)
            {
                if (moved.index >= vertexCount)
                    continue;
                // The stored shape vertex is an offset from the base position. Each offset is
                // applied by itself, so the box covers the base mesh and each single displacement.
                box.Encapsulate(*reinterpret_cast<const Vector3f*>(base + (size_t)stride * moved.index) + moved.vertex);
            }
        }
    }
    const Vector3f min = box.GetMin(), max = box.GetMax();
    // AABB takes a centre and half sizes: corners (0, 0, 0) and (4, 2, 2) give centre (2, 1, 1)
    // and extents (2, 1, 1).
    return AABB((min + max) * 0.5f, (max - min) * 0.5f);
}
}

// ----------------------------------------------------------------------------
// The shared payload

SharedMeshData::SharedMeshData(MemLabelIdentifier label)
    : ThreadSharedObject(kMemVertexData), MeshSkinningData(label), m_IndexBuffer(kMemVertexData),
      m_SubMeshes(kMemGeometry)
{
}

// The copy behind UnshareMeshData. The arrays are copied element by element, so a change to the
// new payload cannot reach holders of the old one.
SharedMeshData::SharedMeshData(MemLabelIdentifier, const SharedMeshData& source)
    : ThreadSharedObject(kMemVertexData), MeshSkinningData(source.m_BindPose.get_memory_label()),
      m_VertexData(source.m_VertexData, source.m_VertexData.GetChannelMask()), m_IndexBuffer(kMemVertexData),
      m_SubMeshes(kMemGeometry)
{
    m_IndexBuffer.assign(source.m_IndexBuffer.begin(), source.m_IndexBuffer.end());
    m_SubMeshes.assign(source.m_SubMeshes.begin(), source.m_SubMeshes.end());
    m_BindPose.assign(source.m_BindPose.begin(), source.m_BindPose.end());
    // The label is set before the assignment so that the copied elements are allocated under it.
    m_Skin.set_memory_label(source.m_Skin.get_memory_label());
    m_Skin.assign(source.m_Skin.begin(), source.m_Skin.end());
    m_Skin2.set_memory_label(source.m_Skin2.get_memory_label());
    m_Skin2.assign(source.m_Skin2.begin(), source.m_Skin2.end());
    m_Skin1.set_memory_label(source.m_Skin1.get_memory_label());
    m_Skin1.assign(source.m_Skin1.begin(), source.m_Skin1.end());
    // A payload whose vertex bytes were dropped stays without them: zeroed
    // bytes in their place would pass for the mesh's vertices.
    if (source.m_VertexData.GetDataPtr() == nullptr)
        m_VertexData.Deallocate();
}

void ClearBlendShapes(BlendShapeData& data)
{
    data.vertices.clear_dealloc();
    data.shapes.clear_dealloc();
    // Clearing a std::vector keeps its capacity; swapping it with an empty temporary gives the
    // memory back, as clear_dealloc does for the other arrays.
    std::vector<BlendShapeChannel>().swap(data.channels);
    data.fullWeights.clear_dealloc();
}

void IntermediateUsers::Notify(int event)
{
    ListNode<IntermediateRenderer>* root = &m_Users.root();
    for (ListNode<IntermediateRenderer>* node = root->GetNext(); node != root;)
    {
        // Read before the callback, because a renderer may unlink its node while it handles the
        // event.
        ListNode<IntermediateRenderer>* next = node->GetNext();
        if (event == kAssetDeleted)
            node->GetData()->OnAssetDeleted();
        else if (event == kAssetBoundsChanged)
            node->GetData()->OnAssetBoundsChanged();
        node = next;
    }
}

void IntermediateUsers::UnlinkAll()
{
    m_Users.UnlinkAll();
}

// ----------------------------------------------------------------------------
// Mesh

Mesh::Mesh(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_SharedData(nullptr), m_SharedRenderingData(nullptr), m_MeshCompression(0),
      m_IsReadable(true), m_KeepVertices(false), m_KeepIndices(false), m_StateFlags(kVerticesDirty | kIndicesDirty),
      m_LocalAABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), m_BoneNameHashes(MemLabel(label)), m_CachedBonesAABB(MemLabel(label)),
      m_RootBoneNameHash(0), m_CachedMaxBoneIndex(-1), m_MeshUsageFlags(0), m_MeshID(0), m_OwnerInstanceID(0)
{
    m_GpuSkinSourceBuffers[0] = m_GpuSkinSourceBuffers[1] = m_GpuSkinSourceBuffers[2] = nullptr;
    m_SharedData = new (kMemVertexData, 16, __FILE__, __LINE__) SharedMeshData(label);
    // A new mesh has one default sub-mesh, the same state that Clear restores.
    m_SharedData->m_SubMeshes.push_back(SubMesh());
    m_SharedRenderingData = new (kMemVertexData, 16, __FILE__, __LINE__) SharedMeshRenderingData();
}

Mesh::~Mesh()
{
    // These steps also run after MainThreadCleanup has done the same work; by then the lists are
    // empty and the pointers null, so they do nothing.
    m_CollisionMesh.Cleanup();
    m_ObjectUsers.UnlinkAll();
    m_IntermediateUsers.UnlinkAll();
    // A mesh destroyed without its main-thread clean-up still holds its payload.
    ReleaseSharedData(m_SharedData);
    if (m_SharedRenderingData != nullptr)
        m_SharedRenderingData->Release();
}

namespace
{
/// Whether the reader's stream holds the other byte order.
template<class TransferFunction>
bool ReadsOtherByteOrder(TransferFunction& transfer)
{
    // A writer gets false in each case. For SafeBinaryRead the byte order is known just at run
    // time, and its query is compiled for that reader alone.
    if constexpr (TransferFunction::IsSwapping())
        return TransferFunction::IsReading();
    else if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
        return transfer.ConvertEndianess();
    else
        return false;
}

/// Gives a read array storage of exactly its element count.
template<class T, size_t Align>
void TrimToSize(dynamic_array<T, Align>& data)
{
    if (data.capacity() == data.size())
        return;
    // The replacement is reserved at the exact size under the same memory label, then moved into
    // place; assigning alone might round the capacity up.
    dynamic_array<T, Align> exact(MemLabel(data.get_memory_label()));
    exact.reserve(data.size());
    exact.assign(data.begin(), data.end());
    data = std::move(exact);
}

/// Exchanges bytes 0 and 2 of every colour when the colour channel holds colour bytes.
void SwapColorRedBlue(VertexData& data)
{
    const ChannelInfo& colour = data.GetChannel(kShaderChannelColor);
    uint8_t* base = data.GetChannelPointer(kShaderChannelColor);
    // Float colours are left alone, since swapping single bytes would break their values.
    if (base == nullptr || colour.format != kChannelFormatColor || colour.dimension < 4)
        return;
    const unsigned stride = data.GetChannelStride(kShaderChannelColor);
    for (uint32_t v = 0; v < data.GetVertexCount(); ++v, base += stride)
    {
        // The swap is its own inverse, so the same routine serves both directions: (10, 20, 30,
        // 40) becomes (30, 20, 10, 40) and a second pass restores it.
        const uint8_t t = base[0];
        base[0] = base[2];
        base[2] = t;
    }
}

/// An element of the colour array of older meshes: the four bytes r, g, b, a
/// in stream order, read as one 32-bit value ("ColorRGBA", version 2).
struct StoredColorElement
{
    uint32_t rgba = 0;

    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        // The value is read as a number, yet CopyIntoChannel later copies it as four raw bytes, so
        // its order in memory has to match the stream's.
        transfer.Transfer(rgba, "rgba");
        // The reader swapped the value; swapping it back keeps the stream's byte order.
        if (ReadsOtherByteOrder(transfer))
            rgba = (rgba >> 24) | ((rgba >> 8) & 0xFF00u) | ((rgba << 8) & 0xFF0000u) | (rgba << 24);
    }
};

/// Copies count elements of elementSize bytes into channel when it exists with
/// format and at least dimension components.
void CopyIntoChannel(VertexData& vertices, ShaderChannel channel, VertexChannelFormat format, int dimension,
                     const void* elements, size_t elementSize, size_t count)
{
    const ChannelInfo& info = vertices.GetChannel(channel);
    uint8_t* out = vertices.GetChannelPointer(channel);
    // A channel that is absent or laid out differently is skipped without an error, because raw
    // bytes cannot be copied into another format.
    if (out == nullptr || count == 0 || info.format != format || info.dimension < dimension)
        return;
    const unsigned stride = vertices.GetChannelStride(channel);
    // The shorter side sets the limit: surplus elements are dropped, and vertices beyond a short
    // array keep what they had.
    const size_t n = count < vertices.GetVertexCount() ? count : vertices.GetVertexCount();
    for (size_t i = 0; i < n; ++i, out += stride)
        memcpy(out, static_cast<const uint8_t*>(elements) + i * elementSize, elementSize);
}

/// Meshes stored at version 5 and below keep their vertices in separate arrays.
void ReadOldVertexArrays(Mesh& mesh, SafeBinaryRead& transfer)
{
    dynamic_array<Vector3f> positions(kMemTempAlloc), normals(kMemTempAlloc);
    dynamic_array<Vector2f> uv0(kMemTempAlloc), uv1(kMemTempAlloc);
    dynamic_array<Vector4f> tangents(kMemTempAlloc);
    dynamic_array<StoredColorElement> colours(kMemTempAlloc);
    transfer.Transfer(positions, "m_Vertices");
    transfer.Transfer(uv0, "m_UV");
    transfer.Transfer(uv1, "m_UV1");
    transfer.Transfer(tangents, "m_Tangents");
    transfer.Transfer(normals, "m_Normals");
    transfer.Transfer(colours, "m_Colors");

    // The positions alone decide the vertex count; the other arrays merely decide which channels
    // exist.
    const size_t count = positions.size();
    uint32_t mask = 0;
    if (count != 0)
        mask |= 1u << kShaderChannelVertex;
    if (!uv0.empty())
        mask |= 1u << kShaderChannelTexCoord0;
    if (!uv1.empty())
        mask |= 1u << kShaderChannelTexCoord1;
    if (!tangents.empty())
        mask |= 1u << kShaderChannelTangent;
    if (!normals.empty())
        mask |= 1u << kShaderChannelNormal;
    if (!colours.empty())
        mask |= 1u << kShaderChannelColor;
    // Resizing is left out when the count and channels already match. The vertex data is fetched
    // after it, since a resize can change the storage.
    if (count != mesh.GetVertexData().GetVertexCount() || mask != mesh.GetVertexData().GetChannelMask())
        mesh.ResizeVertices(count, mask, 0, VertexLayouts::kVertexChannelsDefault, mesh.CalculateStreamsLayout());

    VertexData& vertices = mesh.GetWritableSharedData().m_VertexData;
    CopyIntoChannel(vertices, kShaderChannelVertex, kChannelFormatFloat, 3, positions.data(), 12, positions.size());
    CopyIntoChannel(vertices, kShaderChannelNormal, kChannelFormatFloat, 3, normals.data(), 12, normals.size());
    CopyIntoChannel(vertices, kShaderChannelTexCoord0, kChannelFormatFloat, 2, uv0.data(), 8, uv0.size());
    CopyIntoChannel(vertices, kShaderChannelTexCoord1, kChannelFormatFloat, 2, uv1.data(), 8, uv1.size());
    CopyIntoChannel(vertices, kShaderChannelTangent, kChannelFormatFloat, 4, tangents.data(), 16, tangents.size());
    CopyIntoChannel(vertices, kShaderChannelColor, kChannelFormatColor, 4, colours.data(), 4, colours.size());
}

}

// Serves reading and writing alike, so the order of the transfer calls is the stream's layout and
// must stay the same for both. The compression level comes before the geometry because it decides
// which of the two forms is used; both forms pass the same fields, and the unused one is empty or
// ignored.
template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(8);

    // Copy on write: a render-side holder keeps the payload it has.
    UnshareMeshData();
    // Taken after the unsharing, which may replace the payload. Later calls in here that ask for
    // writable data find a single holder and so keep this reference valid.
    SharedMeshData& data = *m_SharedData;

    // Colours travel in R, G, B, A byte order.
    const bool wasSwizzled = (m_StateFlags & kColorsSwizzled) != 0;
    // This has to come before the geometry is transferred or compressed, as both take the colour
    // bytes as they lie.
    UnswizzleVertexColors(true);

    transfer.Transfer(data.m_SubMeshes, "m_SubMeshes", kHiddenFieldFlag);
    transfer.Transfer(m_Shapes, "m_Shapes", kHiddenFieldFlag);
    transfer.Transfer(data.m_BindPose, "m_BindPose", kHiddenFieldFlag);
    transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", kHiddenFieldFlag);
    transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", kHiddenFieldFlag);
    transfer.Transfer(m_MeshCompression, "m_MeshCompression", kHiddenFieldFlag);
    transfer.Transfer(m_IsReadable, "m_IsReadable", kHiddenFieldFlag);
    transfer.Transfer(m_KeepVertices, "m_KeepVertices", kHiddenFieldFlag);
    transfer.Transfer(m_KeepIndices, "m_KeepIndices", kHiddenFieldFlag);
    transfer.Align();

    // Raw geometry unless the mesh is stored compressed (never in an in-memory copy).
    const bool raw = m_MeshCompression == 0 || (transfer.GetFlags() & kSkipObjectLinks) != 0;
    const bool swapped = ReadsOtherByteOrder(transfer);
    if (raw)
    {
        // The indices pass as plain bytes, so the reader does not swap them; ByteSwapIndices does
        // it below for a stream of the other byte order.
        TransferAlignedBytes(transfer, data.m_IndexBuffer, "m_IndexBuffer", kHiddenFieldFlag);
        if constexpr (TransferFunction::IsReading())
        {
            if (swapped)
                ByteSwapIndices();
        }
        transfer.Transfer(data.m_Skin, "m_Skin", kHiddenFieldFlag);
        if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
        {
            if (transfer.IsVersionSmallerOrEqual(5))
                ReadOldVertexArrays(*this, transfer);
            else
            {
                transfer.Transfer(data.m_VertexData, "m_VertexData", kHiddenFieldFlag);
                // When the stream lacks the field, the vertex data is still what the mesh had
                // before, and swapping it would corrupt it.
                if (swapped && transfer.DidReadLastProperty())
                    data.m_VertexData.SwapEndianess();
            }
        }
        else
        {
            transfer.Transfer(data.m_VertexData, "m_VertexData", kHiddenFieldFlag);
            if constexpr (TransferFunction::IsReading())
            {
                if (swapped)
                    data.m_VertexData.SwapEndianess();
            }
        }
    }
    else
    {
        // Whatever raw data a compressed mesh's stream holds is ignored.
        dynamic_array<uint8_t> indices(kMemTempAlloc);
        dynamic_array<BoneInfluence> skin(kMemTempAlloc);
        VertexData vertices;
        // The fields go through throwaway arrays so that the stream position stays right; on
        // writing, they come out empty.
        TransferAlignedBytes(transfer, indices, "m_IndexBuffer", kHiddenFieldFlag);
        transfer.Transfer(skin, "m_Skin", kHiddenFieldFlag);
        transfer.Transfer(vertices, "m_VertexData", kHiddenFieldFlag);
    }
    transfer.Align();
    {
        // The raw form writes an empty compressed mesh and drops a stored one;
        // the compressed form carries the geometry here.
        CompressedMesh compressed;
        if constexpr (TransferFunction::IsWriting())
        {
            if (!raw)
                compressed.Compress(*this, CompressedMesh::GetQuality(m_MeshCompression));
        }
        transfer.Transfer(compressed, "m_CompressedMesh", kHiddenFieldFlag);
        if constexpr (TransferFunction::IsReading())
        {
            bool found = true;
            if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
                found = transfer.DidReadLastProperty();
            // An absent field would leave an empty record, and decompressing that would wipe the
            // mesh's geometry. A corrupt record leaves the mesh as it is.
            if (!raw && found)
                compressed.Decompress(*this);
        }
    }

    // Back to the device's order when the mesh had it (a read leaves the new
    // colours in that order as well).
    if (wasSwizzled && (m_StateFlags & kColorsSwizzled) == 0)
    {
        SwapColorRedBlue(data.m_VertexData);
        m_StateFlags |= kColorsSwizzled;
    }

    if constexpr (TransferFunction::IsReading())
    {
        // A freshly read mesh carries no spare capacity.
        TrimToSize(data.m_SubMeshes);
        TrimToSize(data.m_IndexBuffer);
    }

    transfer.Transfer(m_LocalAABB, "m_LocalAABB", kHiddenFieldFlag);
    // The stream holds the flags as a signed integer, so they go through a local copy; assigning
    // it back matters on reading and changes nothing on writing.
    int32_t usageFlags = (int32_t)m_MeshUsageFlags;
    transfer.Transfer(usageFlags, "m_MeshUsageFlags", kHiddenFieldFlag);
    m_MeshUsageFlags = (uint32_t)usageFlags;
    m_CollisionMesh.Transfer(transfer, *this);
}

// The caller owes one Release. While it holds the reference, the next change to the mesh goes to a
// copy, so the caller's payload does not change under it.
SharedMeshData* Mesh::AcquireSharedMeshData() const
{
    m_SharedData->AddRef();
    return m_SharedData;
}

void Mesh::UnshareMeshData()
{
    // A count of 1 means that this mesh is the only holder, so it may write in place.
    if (m_SharedData->GetRefCount() == 1)
        return;
    SharedMeshData* copy = new (kMemVertexData, 16, __FILE__, __LINE__) SharedMeshData(GetMemoryLabel(), *m_SharedData);
    // Released after the copy is made, since the copy reads from it. References that were taken to
    // the old payload no longer lead to this mesh's data.
    m_SharedData->Release();
    m_SharedData = copy;
}

SharedMeshData& Mesh::GetWritableSharedData()
{
    UnshareMeshData();
    return *m_SharedData;
}

namespace
{
/// Sends the message to the users in list order. With sceneLeft (the scenes'
/// objects were left to the process's end), the scenes' components among them
/// are passed over, never to be read again, and each user told leaves the list
/// after its message.
void TellUsers(Mesh& mesh, List<ListNode<Object> >& users, const MessageIdentifier& message, bool sceneLeft)
{
    MessageData data;
    data.SetData(&mesh, ClassTraits_Mesh::kClassID);
    ListNode<Object>* root = &users.root();
    for (ListNode<Object>* node = root->GetNext(); node != root;)
    {
        // The next node is read first: a user may unlink itself in its handler.
        ListNode<Object>* next = node->GetNext();
        Object& user = *node->GetData();
        if (!sceneLeft || user.IsPersistent() || !user.IsDerivedFrom(ClassTraits_Component::kClassID))
        {
            // The message is sent directly to this user, with the mesh as its data, so the handler
            // has finished before the next user is reached.
            Orvel::SendMessageDirect(user, message, data);
            if (sceneLeft)
                node->RemoveFromList();
        }
        node = next;
    }
}
}

void Mesh::NotifyObjectUsers(const MessageIdentifier& message)
{
    TellUsers(*this, m_ObjectUsers, message, false);
}

void Mesh::NotifyBoundsChanged()
{
    // Two kinds of users hear of it: objects through a message, and intermediate renderers through
    // a direct call.
    NotifyObjectUsers(kDidModifyBounds);
    m_IntermediateUsers.Notify(IntermediateUsers::kAssetBoundsChanged);
}

void Mesh::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    // Runs before AwakeFromLoad, so the collision meshes that the usage flags ask for can be
    // cooked during the threaded part of loading.
    m_CollisionMesh.AwakeFromLoadThreaded(*this);
}

void Mesh::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_CollisionMesh.AwakeFromLoad(mode);
    UploadMeshData(!m_IsReadable);
    // 0 means no ID. A mesh that is awakened again keeps the one it has, and MainThreadCleanup
    // gives it back.
    if (m_MeshID == 0)
        m_MeshID = s_MeshIDGenerator->CreatePureIndex();
}

void Mesh::MainThreadCleanup()
{
    // A large scene's mesh has a user in every copy: those left to the
    // process's end with the scene are not told.
    const bool sceneLeft = AreSceneObjectsLeftToProcessExit();
    // Users are told first, while the payload is still there for their handlers to read. Each list
    // is then unlinked, so that no user stays tied to a mesh without data.
    TellUsers(*this, m_ObjectUsers, kDidDeleteMesh, sceneLeft);
    m_ObjectUsers.UnlinkAllAtTeardown(sceneLeft);
    m_IntermediateUsers.Notify(IntermediateUsers::kAssetDeleted);
    m_IntermediateUsers.UnlinkAll();
    m_CollisionMesh.Cleanup();
    UnloadFromGfxDevice();
    // After this the payload pointer is null, and the methods that read geometry must no longer be
    // called; ClearSkinCache is one that checks for it.
    ReleaseSharedData(m_SharedData);
    if (m_SharedRenderingData != nullptr)
        m_SharedRenderingData->Release();
    m_SharedRenderingData = nullptr;
    if (m_MeshID != 0)
    {
        s_MeshIDGenerator->DestroyPureIndex(m_MeshID);
        m_MeshID = 0;
    }
    Super::MainThreadCleanup();
}

void Mesh::ThreadedCleanup()
{
    // MainThreadCleanup has usually emptied this already, in which case the call returns at once.
    m_CollisionMesh.Cleanup();
}

void Mesh::ClearSkinCache()
{
    if (m_SharedData == nullptr)
        return;
    m_CachedBonesAABB.clear_dealloc();
    DeleteGpuSkinSourceBuffers();
    // Leaving early when nothing is cached avoids copying a shared payload just to clear empty
    // arrays.
    if (m_SharedData->m_Skin2.empty() && m_SharedData->m_Skin1.empty() && m_CachedMaxBoneIndex == -1)
        return;
    SharedMeshData& data = GetWritableSharedData();
    data.m_Skin2.clear_dealloc();
    data.m_Skin1.clear_dealloc();
    m_CachedMaxBoneIndex = -1;
}

void Mesh::RecalculateBoundsInternal()
{
    UnshareMeshData();
    // The mesh's own box includes the blend shapes, while the sub-mesh boxes below cover base
    // positions alone. Nobody is notified here; RecalculateBounds adds that.
    m_LocalAABB = PositionBounds(m_SharedData->m_VertexData, nullptr, 0, &m_Shapes);
    for (unsigned s = 0; s < GetSubMeshCount(); ++s)
        RecalculateSubmeshBoundsInternal(s);
}

void Mesh::RecalculateSubmeshBoundsInternal(unsigned submesh)
{
    if (submesh >= GetSubMeshCount())
        return;
    UnshareMeshData();
    SubMesh& s = m_SharedData->m_SubMeshes[submesh];
    // Null for a range that does not lie inside the index bytes; the sub-mesh then gets a zero
    // box.
    const uint16_t* indices = GetSubMeshBuffer16((int)submesh);
    const size_t available = indices != nullptr ? (m_SharedData->m_IndexBuffer.size() - s.firstByte) / 2 : 0;
    const size_t count = s.indexCount < available ? s.indexCount : available;
    if (count == 0)
        s.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    else
        s.localAABB = PositionBounds(m_SharedData->m_VertexData, indices, count, nullptr);
}

void Mesh::RecalculateBounds()
{
    RecalculateBoundsInternal();
    NotifyBoundsChanged();
}

void Mesh::RecalculateSubmeshBounds(unsigned submesh)
{
    // Checked here as well as in the internal method, so that a bad index does not send a bounds
    // message for nothing.
    if (submesh >= GetSubMeshCount())
        return;
    RecalculateSubmeshBoundsInternal(submesh);
    NotifyBoundsChanged();
}

const uint16_t* Mesh::GetSubMeshBuffer16(int submesh) const
{
    const dynamic_array<uint8_t>& buffer = m_SharedData->m_IndexBuffer;
    if (submesh < 0 || (unsigned)submesh >= GetSubMeshCount() || buffer.empty())
        return nullptr;
    // A stored sub-mesh may name any range: only one wholly inside the index
    // bytes is handed out.
    const SubMesh& subMesh = m_SharedData->m_SubMeshes[submesh];
    // The first test keeps the subtraction from wrapping, and the 64-bit product keeps a huge
    // count from wrapping to a small one. With 24 bytes and firstByte 12, six indices fit and
    // seven do not.
    if (subMesh.firstByte >= buffer.size() || (uint64_t)subMesh.indexCount * 2 > buffer.size() - subMesh.firstByte)
        return nullptr;
    const uint32_t firstByte = subMesh.firstByte;
    return reinterpret_cast<const uint16_t*>(buffer.data() + firstByte);
}

uint16_t* Mesh::GetSubMeshBuffer16(int submesh)
{
    // This does not unshare the payload, so a caller that means to write must do that first or it
    // changes the data of other holders.
    return const_cast<uint16_t*>(static_cast<const Mesh*>(this)->GetSubMeshBuffer16(submesh));
}

void Mesh::ByteSwapIndices()
{
    dynamic_array<uint8_t>& buffer = GetWritableSharedData().m_IndexBuffer;
    // Testing i + 1 leaves an odd last byte alone and copes with an empty buffer, where size() - 1
    // would wrap.
    for (size_t i = 0; i + 1 < buffer.size(); i += 2)
    {
        const uint8_t t = buffer[i];
        buffer[i] = buffer[i + 1];
        buffer[i + 1] = t;
    }
}

void Mesh::Clear(bool keepVertexLayout)
{
    SharedMeshData& data = GetWritableSharedData();
    data.m_SubMeshes.clear();
    data.m_SubMeshes.push_back(SubMesh());
    ClearBlendShapes(m_Shapes);
    data.m_IndexBuffer.clear();
    // Noted before the vertex data is replaced, because afterwards its channels are gone.
    const bool hadChannels = data.m_VertexData.GetChannelMask() != 0;
    if (data.m_VertexData.GetVertexCount() != 0)
    {
        if (keepVertexLayout)
        {
            data.m_VertexData.Resize(0, 0, 0, data.m_VertexData.GetStreamsLayout(),
                                     VertexLayouts::kVertexChannelsDefault);
        }
        else
        {
            VertexData empty;
            // The old vertex data moves into the local and is freed at the end of the block. The
            // other branch resizes to zero vertices and passes the present stream layout on.
            data.m_VertexData.Swap(empty);
            m_StateFlags |= kVerticesDirty;
        }
    }
    if (!data.m_Skin.empty())
        data.m_Skin.clear_dealloc();
    // No colours remain, so the flag must not make later colours count as already swapped.
    m_StateFlags &= ~kColorsSwizzled;
    ClearSkinCache();
    m_StateFlags |= kIndicesDirty;
    if (hadChannels)
        m_StateFlags |= kVerticesDirty;
    // Cooked collision meshes are not released here, merely marked as out of date.
    m_CollisionMesh.VertexDataHasChanged();
    m_CachedBonesAABB.clear_dealloc();
    // Sent last, so that handlers see the mesh fully cleared.
    NotifyObjectUsers(kDidModifyMesh);
}

Mesh* Mesh::GetInstantiatedMesh(Mesh* mesh, Object& owner)
{
    // A mesh that already belongs to this owner is returned as it is, so repeated calls yield one
    // instance and not a new copy each time.
    if (mesh != nullptr && mesh->m_OwnerInstanceID == owner.GetInstanceID())
        return mesh;
    if (!IsWorldPlaying())
        ErrorStringObject("Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak meshes. "
                          "Please use MeshFilter.sharedMesh instead.",
                          owner.GetInstanceID());
    if (mesh != nullptr && mesh->GetVertexData().GetDataPtr() != nullptr)
    {
        Mesh* copy = static_cast<Mesh*>(
            Object::AllocateAndAssignInstanceID(ORVEL_NEW(Mesh, kMemBaseObject)(kMemBaseObject, kCreateObjectDefault)));
        CopySerialized(*mesh, *copy);
        const std::string name = std::string(mesh->GetName()) + " Instance";
        copy->SetName(name.c_str());
        // Transfer does not carry the owner, so it is set by hand; the test at the top recognises
        // the copy by it on the next call.
        copy->m_OwnerInstanceID = owner.GetInstanceID();
        return copy;
    }
    Mesh* target = mesh;
    if (target == nullptr)
        target = static_cast<Mesh*>(
            Object::AllocateAndAssignInstanceID(ORVEL_NEW(Mesh, kMemBaseObject)(kMemBaseObject, kCreateObjectDefault)));
    target->Reset();
    target->SetName(owner.GetName());
    target->m_OwnerInstanceID = owner.GetInstanceID();
    // A mesh made in code has not been through loading, so it is awakened here to be uploaded and
    // to receive its ID.
    target->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return target;
}

IMPLEMENT_OBJECT_CLASS(Mesh, Mesh)
IMPLEMENT_OBJECT_SERIALIZE(Mesh)
