// Fuzz entry of the mesh readers. The first input byte picks the reader: the
// streamed reader in native or swapped byte order, or the type-tree reader
// over the mesh's current layout (native or swapped), or the type-tree reader
// over an older layout with separate vertex arrays. The rest is the stored
// mesh. After reading, the mesh is walked the way drawing and scripts walk it
// (every sub-mesh's indices, every channel) and written back.
// Properties: no crash or hang; every sub-mesh buffer the mesh hands out lies
// inside its index bytes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheWriter.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/Tests/TypeTreeValueWriter.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Reads a mesh from arbitrary bytes along one of five paths, then uses the result and serializes
// it again. GetFixture does the one-time set-up and owns the two type trees that later reads
// share; Read chooses the transfer, and Walk checks and exercises whatever mesh comes out. The
// seed writer puts a Reader value in front of each stored mesh, the same framing the fuzz entry
// strips off. The order of these enumerators is therefore part of the seed format: reordering them
// sends existing seeds to other readers.
enum Reader
{
    kStreamed,
    kStreamedSwapped,
    kTree,
    kTreeSwapped,
    kOldTree,
    kReaderCount
};

// Both trees live as long as the process, because tree reads start from their root nodes. One is
// generated from a live mesh, the other is built by hand.
struct Fixture
{
    TypeTree tree;
    TypeTree oldTree;
};

/// The layout of meshes stored at version 5: name, sub-meshes as now, then
/// separate position, uv and colour arrays.
void BuildOldTree(TypeTree& tree)
{
    // A type tree describes bytes in sequence, so nodes are added in stored order. Moving one
    // shifts where every later field is looked for.
    SetTypeTreeRoot(tree, "Mesh", "Base", 5);
    AddStringNode(tree, tree.Root(), "m_Name");
    TypeTreeIterator subMesh = AddArrayNode(tree, tree.Root(), "m_SubMeshes", "vector", "SubMesh", -1);
    AddTypeTreeNode(tree, subMesh, "unsigned int", "firstByte", 4);
    AddTypeTreeNode(tree, subMesh, "unsigned int", "indexCount", 4);
    AddTypeTreeNode(tree, subMesh, "unsigned int", "isTriStrip", 4);
    // Index bytes can have any length, such as 6 for three 16-bit indices, so the align flag pads
    // them before the next array begins.
    TypeTreeIterator indices = AddArrayNode(tree, tree.Root(), "m_IndexBuffer", "vector", "UInt8", 1, kAlignBytesFlag);
    (void)indices;
    // The element sizes match their children: 12 bytes for three floats here, 8 for two in m_UV,
    // and 4 for one packed colour.
    TypeTreeIterator position = AddArrayNode(tree, tree.Root(), "m_Vertices", "vector", "Vector3f", 12);
    for (const char* axis : {"x", "y", "z"})
        AddTypeTreeNode(tree, position, "float", axis, 4);
    TypeTreeIterator uv = AddArrayNode(tree, tree.Root(), "m_UV", "vector", "Vector2f", 8);
    for (const char* axis : {"x", "y"})
        AddTypeTreeNode(tree, uv, "float", axis, 4);
    TypeTreeIterator colour = AddArrayNode(tree, tree.Root(), "m_Colors", "vector", "ColorRGBA", 4);
    AddTypeTreeNode(tree, colour, "unsigned int", "rgba", 4);
    FinishTypeTree(tree);
}

Mesh* NewMesh()
{
    return static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

Fixture& GetFixture()
{
    static Fixture fixture;
    static bool initialized = false;
    if (initialized)
        return fixture;
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    new PersistentManagerDouble();
    // This mesh only serves to generate the current layout, so it can go once the tree is filled.
    // It is produced after the object model and the manager double exist.
    Mesh* mesh = NewMesh();
    GenerateTypeTree(*mesh, &fixture.tree);
    BuildOldTree(fixture.oldTree);
    DestroySingleObject(mesh);
    initialized = true;
    return fixture;
}

void Check(bool condition, const char* what)
{
    if (condition)
        return;
    fprintf(stderr, "Mesh read property broken: %s\n", what);
    abort();
}

void Read(Mesh& mesh, Reader reader, const TypeTree& tree, dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes);
    if (reader == kStreamed)
    {
        FuzzEntrySupport::ReadObject(mesh, true, tree, bytes);
    }
    else if (reader == kStreamedSwapped)
    {
        // The template argument makes this reader swap byte order, so the choice is fixed at
        // compile time, while the tree reader below takes it as a run-time flag.
        StreamedBinaryRead<true> transfer;
        transfer.SetMemoryLabel(kMemBaseObject);
        transfer.GetCachedReader().InitRead(source, 0, bytes.size());
        mesh.VirtualRedirectTransfer(transfer);
        transfer.GetCachedReader().End();
    }
    else
    {
        SafeBinaryRead transfer;
        // Only kTreeSwapped swaps; the older layout is always read in native order.
        const TransferInstructionFlags flags = reader == kTreeSwapped ? kSwapByteOrder : kNoTransferInstructionFlags;
        // The root tells the reader which layout the bytes have. With the old root, the mesh's
        // ordinary transfer code runs against fields stored in the older form, which exercises the
        // conversion.
        CachedReader& cache = transfer.Init(reader == kOldTree ? GetFixture().oldTree.Root() : tree.Root(), 0, (int)bytes.size(), flags, kMemBaseObject);
        cache.InitRead(source, 0, bytes.size());
        mesh.VirtualRedirectTransfer(transfer);
        cache.End();
    }
}

void Walk(Mesh& mesh)
{
    const size_t indexBytes = mesh.GetSharedData().m_IndexBuffer.size();
    const uint8_t* begin = mesh.GetSharedData().m_IndexBuffer.data();
    for (unsigned s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        // The cast selects the const overload of GetSubMeshBuffer16. A null result means that no
        // buffer was handed out, so there is no range to check.
        const uint16_t* indices = static_cast<const Mesh&>(mesh).GetSubMeshBuffer16((int)s);
        if (indices == nullptr)
            continue;
        const SubMesh& subMesh = mesh.GetSubMeshFast(s);
        const uint8_t* first = reinterpret_cast<const uint8_t*>(indices);
        // The count is widened before doubling. In 32 bits, an indexCount of 0x80000000 times 2
        // would wrap to 0 and pass the check.
        Check(first >= begin && first + (size_t)subMesh.indexCount * 2 <= begin + indexBytes,
              "sub-mesh indices inside the index bytes");
    }
    const uint32_t vertexCount = mesh.GetVertexData().GetVertexCount();
    // The cap bounds the memory one input can claim here: 65536 positions of three floats take
    // 786432 bytes. Meshes above it skip extraction but are still written back.
    if (vertexCount > 0 && vertexCount <= 65536)
    {
        if (mesh.GetVertexData().HasChannel(kShaderChannelVertex))
        {
            std::vector<Vector3f> positions(vertexCount);
            mesh.ExtractVertexArray(positions.data());
        }
        if (mesh.GetVertexData().HasChannel(kShaderChannelColor))
        {
            std::vector<ColorRGBA32> colours(vertexCount);
            mesh.ExtractColorArray(colours.data());
        }
        if (mesh.GetVertexData().HasChannel(kShaderChannelTexCoord0))
        {
            // Two floats per vertex, matching the component count of 2 passed to ExtractUvArray.
            std::vector<float> uvs((size_t)vertexCount * 2);
            mesh.ExtractUvArray(0, uvs.data(), 2);
        }
    }
    // The written bytes are dropped; the call is there to run the writer on whatever state the
    // read left behind.
    FuzzEntrySupport::WriteStreamed(mesh);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fixture& fixture = GetFixture();
    // The selector byte must exist before data[0] is read. An input of exactly one byte goes on
    // with an empty stored mesh.
    if (size < 1)
        return 0;
    // The remainder maps any byte to a real reader: 7 % 5 is 2, which is kTree. kReaderCount
    // itself can't come out.
    const Reader reader = (Reader)(data[0] % kReaderCount);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    Mesh* mesh = NewMesh();
    Read(*mesh, reader, fixture.tree, bytes);
    Walk(*mesh);
    DestroySingleObject(mesh);
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    GetFixture();
    auto write = [folder](const std::string& name, Reader reader, const dynamic_array<uint8_t>& stored) {
        dynamic_array<uint8_t> seed(kMemTempAlloc);
        seed.push_back((uint8_t)reader);
        seed.insert(seed.end(), stored.begin(), stored.end());
        FuzzEntrySupport::WriteSeed(folder, name, seed);
    };
    Mesh* mesh = NewMesh();
    mesh->SetName("quad");
    const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
    const Vector2f uvs[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
    const ColorRGBA32 colours[4] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255),
                                    ColorRGBA32(0, 0, 255, 255), ColorRGBA32(9, 9, 9, 9)};
    mesh->SetVertices(positions, 4);
    mesh->SetUv(0, uvs, 4);
    mesh->SetColors(colours, 4);
    const uint16_t first[3] = {0, 1, 2};
    const uint16_t second[4] = {0, 2, 3, 0};
    // The count is raised to two before sub-mesh 1 gets its indices. The sub-meshes differ in
    // topology and length, so the walk meets two different ranges.
    mesh->SetSubMeshCount(2);
    mesh->SetIndices(first, 3, 0, kPrimitiveTriangles);
    mesh->SetIndices(second, 4, 1, kPrimitiveLineStrip);
    Matrix4x4f pose;
    mesh->SetBindposes(&pose, 1);
    const dynamic_array<uint8_t> bytes = FuzzEntrySupport::WriteStreamed(*mesh);
    write("quad-streamed", kStreamed, bytes);
    // These are native bytes handed to a swapping reader, so numbers come out wrong: a count of 4
    // stored as 04 00 00 00 is read as 67108864. Readers must survive such counts.
    write("quad-swapped", kStreamedSwapped, bytes);
    write("quad-tree", kTree, bytes);
    write("quad-tree-swapped", kTreeSwapped, bytes);
    dynamic_array<uint8_t> cut(bytes);
    cut.resize_uninitialized(cut.size() / 2);
    write("quad-truncated", kStreamed, cut);
    write("quad-tree-truncated", kTree, cut);
    Mesh* empty = NewMesh();
    write("empty", kStreamed, FuzzEntrySupport::WriteStreamed(*empty));

    // An older mesh: one strip sub-mesh over three positions with uvs and colours.
    TypeTreeValueWriter old(GetFixture().oldTree);
    old.SetString("m_Name", "old").SetArraySize("m_SubMeshes", 1).Set("m_SubMeshes.Array[0].indexCount", 3);
    // The index buffer is a byte array, so each 16-bit index takes two entries, low byte first: 0,
    // 0, 1, 0, 2, 0 means indices 0, 1 and 2.
    old.Set("m_SubMeshes.Array[0].isTriStrip", 1).SetArray("m_IndexBuffer", std::vector<int64_t>{0, 0, 1, 0, 2, 0});
    // The array sizes differ: for three positions there are two uvs, one too few, and four
    // colours, one too many.
    old.SetArraySize("m_Vertices", 3).SetArraySize("m_UV", 2).SetArraySize("m_Colors", 4);
    old.Set("m_Vertices.Array[2].y", 1.0f).Set("m_Colors.Array[1].rgba", 0x40302010);
    write("old-arrays", kOldTree, old.Write());

    // Compressed meshes of each level with skin and two uv sets; float
    // colours outside [0, 1]; one in the other byte order; one whose m_UVInfo
    // is 0 as in data written before the field existed.
    const ColorRGBAf bright[4] = {ColorRGBAf(1.5f, 0, 0, 1), ColorRGBAf(0, -0.5f, 0, 1), ColorRGBAf(0, 0, 1, 1),
                                  ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f)};
    BoneInfluence skin[4];
    for (int i = 0; i < 4; ++i)
    {
        // The two weights sum to 1, from 0.25 and 0.75 at vertex 0 to 1 and 0 at vertex 3. Bones i
        // and 3 - i are never the same.
        skin[i].weight[0] = 0.25f * (float)(i + 1);
        skin[i].weight[1] = 1.0f - skin[i].weight[0];
        skin[i].boneIndex[0] = i;
        skin[i].boneIndex[1] = 3 - i;
    }
    mesh->SetUv(1, uvs, 4);
    mesh->SetBoneWeights(skin, 4);
    for (int level = 1; level <= 3; ++level)
    {
        mesh->SetMeshCompression((uint8_t)level);
        write("compressed-level" + std::to_string(level), kStreamed, FuzzEntrySupport::WriteStreamed(*mesh));
    }
    // The mesh keeps the last level set in the loop, so this and all later seeds from it are
    // written at level 3.
    dynamic_array<uint8_t> compressed = FuzzEntrySupport::WriteStreamed(*mesh);
    write("compressed-tree", kTree, compressed);
    // Here the writer swaps the bytes as well, so the swapping reader gets sensible values, unlike
    // in "quad-swapped".
    write("compressed-swapped", kStreamedSwapped, WriteStreamed<true>(*mesh));
    write("compressed-tree-swapped", kTreeSwapped, WriteStreamed<true>(*mesh));
    // The search runs from the end towards the start and changes only the match nearest the end.
    // The first position tried is size - 5, so at + 3 stays inside the array.
    for (size_t at = compressed.size() - 4; at-- > 0;)
    {
        if (compressed[at] == 0x55 && compressed[at + 1] == 0 && compressed[at + 2] == 0 && compressed[at + 3] == 0)
        {
            compressed[at] = 0;
            break;
        }
    }
    write("compressed-no-uvinfo", kStreamed, compressed);
    mesh->SetColors(bright, 4);
    write("compressed-float-colours", kStreamed, FuzzEntrySupport::WriteStreamed(*mesh));

    DestroySingleObject(mesh);
    DestroySingleObject(empty);
}
