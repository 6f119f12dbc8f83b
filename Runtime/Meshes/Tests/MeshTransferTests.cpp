/*
 * Checks how a Mesh is written to and read from byte streams, both in the fixed streamed layout
 * and through a type tree that matches fields by name. Most tests start from NewCube, which fills
 * nearly all parts of a mesh, write it, read it into a fresh mesh and compare either the geometry
 * or a second write byte for byte. Others patch single bytes at computed offsets or build a stream
 * by hand, so they depend on the exact field order and padding. The last two tests build trees of
 * older layouts and check how their fields are converted.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshTransfer.h"
#include "Runtime/Meshes/Tests/MeshTreeRead.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/Tests/TypeTreeValueWriter.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{

class MeshTransferTest : public GameObjectTest
{
protected:
    Mesh* NewMesh() { return NewObject<Mesh>(ClassTraits_Mesh::kClassID); }

    /// A cube of 8 corners with normals, uvs and colours; two sub-meshes of
    /// six triangles each; skin, bind poses, bone hashes and one blend shape.
    Mesh* NewCube()
    {
        Mesh* mesh = NewMesh();
        mesh->SetName("cube");
        std::vector<Vector3f> positions, normals;
        std::vector<Vector2f> uvs;
        std::vector<ColorRGBA32> colours;
        for (int i = 0; i < 8; ++i)
        {
            // The bits of i pick the signs: bit 0 for x, bit 1 for y and bit 2 for z. Corner 5 is
            // (1, -1, 1).
            const Vector3f p((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
            positions.push_back(p);
            // The factor is about 1 / sqrt(3), which brings a corner of length sqrt(3) to a unit
            // normal.
            normals.push_back(p * 0.57735f);
            // Steps of 1/8 are exact in binary, so the values suffer no rounding. Corner 3 gets
            // (0.375, 0.625).
            uvs.push_back(Vector2f(i * 0.125f, 1.0f - i * 0.125f));
            // The factors keep the components within a byte for i up to 7: corner 7 is 210, 45,
            // 49, 200.
            colours.push_back(ColorRGBA32(i * 30, 255 - i * 30, 7 * i, 200));
        }
        mesh->SetVertices(positions.data(), positions.size());
        mesh->SetNormals(normals.data(), normals.size());
        mesh->SetUv(0, uvs.data(), uvs.size());
        mesh->SetColors(colours.data(), colours.size());
        // Two triangles per face: this list covers both z faces and the lower y face, the next one
        // the upper y face and both x faces. Together they make 36 indices, or 72 bytes, numbers
        // that later tests rely on.
        const uint16_t sides[18] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1};
        const uint16_t rest[18] = {2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
        // The count is raised first because the second SetIndices call addresses sub-mesh 1.
        mesh->SetSubMeshCount(2);
        mesh->SetIndices(sides, 18, 0, kPrimitiveTriangles);
        mesh->SetIndices(rest, 18, 1, kPrimitiveTriangles);
        Matrix4x4f poses[2];
        for (int i = 0; i < 16; ++i)
        {
            // All entries within a matrix differ, so an exchanged row, column or element would
            // show.
            poses[0].m_Data[i] = (float)i;
            poses[1].m_Data[i] = (float)(100 - i);
        }
        mesh->SetBindposes(poses, 2);
        std::vector<BoneInfluence> skin(8);
        for (int i = 0; i < 8; ++i)
        {
            // The weights add up to 1, and the bone indices 0 and 1 match the two bind poses. Even
            // corners lean on bone 0, odd ones on bone 1.
            skin[i].weight[0] = 0.75f;
            skin[i].weight[1] = 0.25f;
            skin[i].boneIndex[0] = i & 1;
            skin[i].boneIndex[1] = 1 - (i & 1);
        }
        mesh->SetBoneWeights(skin.data(), 8);
        mesh->GetBoneNameHashes().push_back(0x1234u);
        mesh->GetBoneNameHashes().push_back(0xCAFEu);
        mesh->SetRootBoneNameHash(0xBEEFu);
        // The counts must agree across the arrays: one channel with one frame, that frame with one
        // vertex, and one full weight for the frame. The moved vertex names mesh vertex 3, which
        // exists in the cube.
        BlendShapeData shapes;
        BlendShapeVertex moved;
        moved.vertex = Vector3f(0, 0.5f, 0);
        moved.index = 3;
        shapes.vertices.push_back(moved);
        BlendShape frame;
        frame.vertexCount = 1;
        frame.hasNormals = true;
        shapes.shapes.push_back(frame);
        BlendShapeChannel channel;
        channel.name.assign("smile", kMemDefault);
        channel.nameHash = 77;
        channel.frameCount = 1;
        shapes.channels.push_back(channel);
        shapes.fullWeights.push_back(100.0f);
        mesh->SwapBlendShapeData(shapes);
        return mesh;
    }

    void ReadWithTree(const TypeTree& tree, dynamic_array<uint8_t>& bytes, Mesh& mesh,
                      TransferInstructionFlags flags = kNoTransferInstructionFlags)
    {
        // The tree describes the layout but not the byte order; a swapped stream needs
        // kSwapByteOrder in the flags.
        ReadMeshWithTree(tree, bytes, mesh, flags);
    }
};

void ExpectSameGeometry(Mesh& a, Mesh& b)
{
    // A failed ASSERT leaves this helper but not the calling test. It is fatal here because the
    // loop below indexes both meshes with a's count.
    ASSERT_EQ(a.GetSubMeshCount(), b.GetSubMeshCount());
    for (unsigned s = 0; s < a.GetSubMeshCount(); ++s)
    {
        EXPECT_EQ(a.GetSubMeshFast(s).firstByte, b.GetSubMeshFast(s).firstByte);
        EXPECT_EQ(a.GetSubMeshFast(s).indexCount, b.GetSubMeshFast(s).indexCount);
        EXPECT_EQ(a.GetSubMeshFast(s).vertexCount, b.GetSubMeshFast(s).vertexCount);
    }
    const VertexData& va = a.GetVertexData();
    const VertexData& vb = b.GetVertexData();
    ASSERT_EQ(va.GetVertexCount(), vb.GetVertexCount());
    EXPECT_EQ(va.GetChannelMask(), vb.GetChannelMask());
    // Has to come before the memcmp, which reads a's size from both buffers.
    ASSERT_EQ(va.GetDataSize(), vb.GetDataSize());
    EXPECT_EQ(0, memcmp(va.GetDataPtr(), vb.GetDataPtr(), va.GetDataSize()));
    // Index and skin data are compared by size alone. Tests that need their contents compare whole
    // streams or the bytes themselves.
    EXPECT_EQ(a.GetSharedData().m_IndexBuffer.size(), b.GetSharedData().m_IndexBuffer.size());
    EXPECT_EQ(a.GetSharedData().m_Skin.size(), b.GetSharedData().m_Skin.size());
}

/// The big-endian 32-bit form of value, appended.
void PutBE(std::vector<uint8_t>& out, uint32_t value)
{
    // Shifts from the top byte down, so the result does not depend on the host: 0x01020304 goes
    // out as 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((uint8_t)(value >> shift));
}
void PutBEFloat(std::vector<uint8_t>& out, float value)
{
    uint32_t bits;
    // Copies the bit pattern rather than converting the value, so 1.0f goes out as 3F 80 00 00.
    memcpy(&bits, &value, 4);
    PutBE(out, bits);
}
}

TEST_F(MeshTransferTest, StreamedWriteReadWriteIsByteIdentical)
{
    Mesh* source = NewCube();
    dynamic_array<uint8_t> bytes = WriteStreamed(*source);
    Mesh* read = NewMesh();
    // ReadStreamed returns how far it read, so equality means that the reader used up exactly what
    // the writer produced.
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, *read));
    dynamic_array<uint8_t> again = WriteStreamed(*read);
    ASSERT_EQ(bytes.size(), again.size());
    EXPECT_EQ(0, memcmp(bytes.data(), again.data(), bytes.size()));

    ExpectSameGeometry(*source, *read);
    EXPECT_STREQ("cube", read->GetName());

    // A mesh that held more before the read keeps no spare capacity.
    Mesh* larger = NewMesh();
    // Five sub-meshes and 600 indices are well above the cube's two and 36, so storage kept from
    // before would show in the capacities. The expected 72 is 36 indices of two bytes.
    std::vector<uint16_t> many(600, 0);
    larger->SetSubMeshCount(5);
    larger->SetIndices(many.data(), 600, 4, kPrimitiveTriangles);
    ReadStreamed(bytes, *larger);
    EXPECT_EQ(2u, larger->GetSharedData().m_SubMeshes.capacity());
    EXPECT_EQ(72u, larger->GetSharedData().m_IndexBuffer.capacity());
    EXPECT_EQ(0xBEEFu, read->GetRootBoneNameHash());
    ASSERT_EQ(2u, read->GetBoneNameHashes().size());
    EXPECT_EQ(0xCAFEu, read->GetBoneNameHashes()[1]);
    ASSERT_EQ(2u, read->GetSharedData().m_BindPose.size());
    // Two matrices of 16 floats make 128 bytes.
    EXPECT_EQ(0, memcmp(source->GetSharedData().m_BindPose.data(), read->GetSharedData().m_BindPose.data(), 128));
    EXPECT_EQ(0.25f, read->GetSharedData().m_Skin[7].weight[1]);
    const BlendShapeData& shapes = read->GetBlendShapeData();
    ASSERT_EQ(1u, shapes.channels.size());
    EXPECT_STREQ("smile", shapes.channels[0].name.c_str());
    EXPECT_EQ(3u, shapes.vertices[0].index);
    EXPECT_TRUE(shapes.shapes[0].hasNormals);
    EXPECT_EQ(100.0f, shapes.fullWeights[0]);
    EXPECT_EQ(source->GetLocalAABB().GetExtent(), read->GetLocalAABB().GetExtent());

    // The tail: an empty compressed mesh of 164 bytes, bounds, usage flags
    // and two empty collision arrays.
    const uint8_t* tail = bytes.data() + bytes.size() - (164 + 24 + 4 + 8);
    for (int i = 0; i < 164; ++i)
        ASSERT_EQ(0, tail[i]) << i;
}

TEST_F(MeshTransferTest, SubStructuresHaveTheirStreamWidthsAndOrder)
{
    // Each call uses its own writer and buffer, so the sizes below belong to one value alone.
    // CompleteWriting has to run before the bytes are returned, because the writer works through a
    // cache.
    auto write = [](auto& value) {
        dynamic_array<uint8_t> bytes;
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> transfer;
        transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection::NoTarget()).InitWrite(sink);
        transfer.Transfer(value, "value");
        transfer.GetCachedWriter().CompleteWriting();
        return bytes;
    };
    SubMesh subMesh;
    subMesh.topology = kPrimitiveLineStrip;
    dynamic_array<uint8_t> subBytes = write(subMesh);
    ASSERT_EQ(44u, subBytes.size());
    // The topology is the third 32-bit field, after firstByte and indexCount, so its low byte is
    // at offset 8.
    EXPECT_EQ(4, subBytes[8]);

    Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix.m_Data[i] = (float)i;
    dynamic_array<uint8_t> matrixBytes = write(matrix);
    ASSERT_EQ(64u, matrixBytes.size());
    // The stream goes row by row while m_Data goes column by column: the second value written is
    // m_Data[4], not m_Data[1].
    const float rows[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    EXPECT_EQ(0, memcmp(rows, matrixBytes.data(), 64));

    BlendShapeChannel channel;
    channel.name.assign("smile", kMemDefault);
    // A length of 4 bytes, five characters, three bytes of padding up to a multiple of four, and
    // 12 bytes for the remaining fields.
    EXPECT_EQ(4u + 5 + 3 + 12, write(channel).size());
    BlendShape frame;
    EXPECT_EQ(12u, write(frame).size());

    PackedFloatVector packed;
    // Five data bytes are not a multiple of four, so the total of 28 includes padding.
    packed.m_Data.resize_initialized(5, 9);
    EXPECT_EQ(28u, write(packed).size());
    CompressedMesh empty;
    EXPECT_EQ(164u, write(empty).size());
}

TEST_F(MeshTransferTest, BigEndianStreamIsReadWithIndicesAndVerticesSwapped)
{
    // A hand-made big-endian mesh: three positions, one sub-mesh of 3 indices.
    std::vector<uint8_t> s;
    PutBE(s, 3);
    s.insert(s.end(), {'t', 'r', 'i', 0});
    PutBE(s, 1); // one sub-mesh
    // The sub-mesh starts with firstByte 0, indexCount 3 and topology 0. Its five words and six
    // floats make the 44 bytes per sub-mesh that other tests count on.
    PutBE(s, 0);
    PutBE(s, 3);
    PutBE(s, 0);
    PutBE(s, 0);
    PutBE(s, 3);
    for (int i = 0; i < 6; ++i)
        PutBEFloat(s, 0.5f * i);
    for (int i = 0; i < 4; ++i)
        PutBE(s, 0); // four empty blend-shape arrays
    PutBE(s, 0);     // bind poses
    PutBE(s, 1);     // one bone hash
    // The bytes of both hashes differ from one another, so a missing or partial swap cannot pass
    // unnoticed.
    PutBE(s, 0x01020304u);
    PutBE(s, 0xA0B0C0D0u);
    // Four one-byte fields fill a whole word, so the count that follows needs no padding.
    s.insert(s.end(), {0, 1, 0, 1}); // compression, readable, keep vertices, keep indices
    // The index buffer's length is in bytes: three indices of two bytes.
    PutBE(s, 6);
    s.insert(s.end(), {0, 0, 0, 1, 0, 2, 0, 0}); // indices 0 1 2 big-endian, pad
    PutBE(s, 0);                                // skin
    PutBE(s, 1);                                // channel mask: positions
    PutBE(s, 3);                                // vertex count
    // The channel table has four bytes per channel; here the first entry alone is non-zero,
    // matching the mask of positions.
    PutBE(s, kShaderChannelCount);
    s.insert(s.end(), {0, 0, 0, 3});
    for (int c = 1; c < kShaderChannelCount; ++c)
        s.insert(s.end(), {0, 0, 0, 0});
    // The vertex data length is again in bytes: three positions of 12.
    PutBE(s, 36);
    for (int i = 0; i < 9; ++i)
        PutBEFloat(s, (float)i);
    s.insert(s.end(), 164, 0); // empty compressed mesh
    // The six floats are 1 to 6, centre before extent, so the extent must come back as (4, 5, 6).
    for (int i = 0; i < 6; ++i)
        PutBEFloat(s, 1.0f + i);
    PutBE(s, 5); // usage flags
    PutBE(s, 0);
    PutBE(s, 0);

    dynamic_array<uint8_t> bytes;
    bytes.assign(s.data(), s.data() + s.size());
    Mesh* mesh = NewMesh();
    // The array is a byte-for-byte image of the stream, and the template argument asks for
    // swapping. Consuming all of it shows that the hand-made layout and the reader agree.
    EXPECT_EQ(bytes.size(), ReadStreamed<true>(bytes, *mesh));
    EXPECT_STREQ("tri", mesh->GetName());
    ASSERT_EQ(1u, mesh->GetSubMeshCount());
    EXPECT_EQ(3u, mesh->GetSubMeshFast(0).indexCount);
    EXPECT_EQ(0xA0B0C0D0u, mesh->GetRootBoneNameHash());
    ASSERT_EQ(1u, mesh->GetBoneNameHashes().size());
    EXPECT_EQ(0x01020304u, mesh->GetBoneNameHashes()[0]);
    const uint16_t* indices = mesh->GetSubMeshBuffer16(0);
    ASSERT_NE(nullptr, indices);
    EXPECT_EQ(0, indices[0]);
    // The index array is stored as bytes, so the reader must swap it in a separate 16-bit step.
    // Left alone, the bytes 00 01 would read as 256 on a little-endian host.
    EXPECT_EQ(1, indices[1]);
    EXPECT_EQ(2, indices[2]);
    ASSERT_EQ(3u, mesh->GetVertexData().GetVertexCount());
    std::vector<Vector3f> positions(3);
    mesh->ExtractVertexArray(positions.data());
    // The nine floats count up from 0, so the third position holds 6, 7 and 8.
    EXPECT_EQ(Vector3f(6, 7, 8), positions[2]);
    EXPECT_EQ(Vector3f(4, 5, 6), mesh->GetLocalAABB().GetExtent());
}

TEST_F(MeshTransferTest, TypeTreeListsTheFieldsWithTheirTypesAndFlags)
{
    Mesh* mesh = NewCube();
    TypeTree tree;
    GenerateTypeTree(*mesh, &tree);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("Mesh", root.Type());
    // The name's flags are the base class's business.
    const uint32_t kBaseFlags = 0xFFFFFFFFu;
    struct Field
    {
        const char* name;
        const char* type;
        uint32_t flags;
    } expected[] = {{"m_Name", "string", kBaseFlags},
                    {"m_SubMeshes", "vector", 1},
                    {"m_Shapes", "BlendShapeData", 1},
                    {"m_BindPose", "vector", 1},
                    {"m_BoneNameHashes", "vector", 1},
                    {"m_RootBoneNameHash", "unsigned int", 1},
                    {"m_MeshCompression", "UInt8", 1},
                    {"m_IsReadable", "bool", 1},
                    {"m_KeepVertices", "bool", 1},
                    {"m_KeepIndices", "bool", 0x4001},
                    {"m_IndexBuffer", "vector", 1},
                    {"m_Skin", "vector", 1},
                    {"m_VertexData", "VertexData", 0x4001},
                    {"m_CompressedMesh", "CompressedMesh", 1},
                    {"m_LocalAABB", "AABB", 1},
                    {"m_MeshUsageFlags", "int", 1},
                    {"m_BakedConvexCollisionMesh", "vector", 1},
                    {"m_BakedTriangleCollisionMesh", "vector", 1}};
    // Walks the children in step with the table, so the order of the fields is checked along with
    // names and types. The null check after the loop catches a surplus field at the end.
    TypeTreeIterator child = root.Children();
    for (const Field& field : expected)
    {
        // Fatal, because the lines below read from the node.
        ASSERT_FALSE(child.IsNull()) << field.name;
        EXPECT_STREQ(field.name, child.Name());
        EXPECT_STREQ(field.type, child.Type()) << field.name;
        if (field.flags != kBaseFlags)
        {
            // Just these two bits are compared; other flags on the node may vary. The alignment
            // bit 0x4000 is expected on m_KeepIndices, which closes the run of one-byte fields,
            // and on m_VertexData.
            EXPECT_EQ(field.flags, child.GetNode().m_MetaFlag & 0x4001u) << field.name;
        }
        if (strcmp(field.name, "m_IndexBuffer") == 0)
        {
            // The align flag sits on the byte array's "Array" node.
            EXPECT_STREQ("Array", child.Children().Name());
            EXPECT_EQ(0x4000u, child.Children().GetNode().m_MetaFlag & 0x4000u);
        }
        child = child.Next();
    }
    EXPECT_TRUE(child.IsNull());
}

TEST_F(MeshTransferTest, TypeTreeReadGivesTheWrittenMeshAndKeepsAbsentFields)
{
    Mesh* source = NewCube();
    dynamic_array<uint8_t> bytes = WriteStreamed(*source);
    TypeTree tree;
    GenerateTypeTree(*source, &tree);
    Mesh* read = NewMesh();
    ReadWithTree(tree, bytes, *read);
    ExpectSameGeometry(*source, *read);
    // ExpectSameGeometry leaves out names, hashes and shapes, so a second write covers the rest
    // byte for byte.
    dynamic_array<uint8_t> again = WriteStreamed(*read);
    ASSERT_EQ(bytes.size(), again.size());
    EXPECT_EQ(0, memcmp(bytes.data(), again.data(), bytes.size()));

    // A stored tree whose root-bone hash has another name: that field keeps its value.
    TypeTree renamed = tree;
    // Only the name in the tree changes; the bytes still hold the hash at the same place. The
    // reader finds no field of the wanted name and must still step over those four bytes, or the
    // fields after it would be misread.
    for (TypeTreeIterator child = renamed.Root().Children(); !child.IsNull(); child = child.Next())
        if (strcmp(child.Name(), "m_RootBoneNameHash") == 0)
            renamed.AssignNameString(child, "m_Other");
    Mesh* partial = NewMesh();
    // Set before the read so that a kept value can be told from the stored 0xBEEF and from a
    // default.
    partial->SetRootBoneNameHash(42);
    ReadWithTree(renamed, bytes, *partial);
    EXPECT_EQ(42u, partial->GetRootBoneNameHash());
    ExpectSameGeometry(*source, *partial);
}

TEST_F(MeshTransferTest, TruncatedOrCorruptStreamsAreRefusedWithoutACrash)
{
    Mesh* source = NewCube();
    dynamic_array<uint8_t> bytes = WriteStreamed(*source);
    TypeTree tree;
    GenerateTypeTree(*source, &tree);
    // Steps of 13 make the cuts fall at changing places within a four-byte word. Length 0 covers
    // the empty stream. Nothing is checked about the resulting meshes; the reads just have to
    // return.
    for (size_t length = 0; length < bytes.size(); length += 13)
    {
        dynamic_array<uint8_t> cut;
        cut.assign(bytes.begin(), bytes.begin() + length);
        Mesh* streamed = NewMesh();
        ReadStreamed(cut, *streamed);
        Mesh* safe = NewMesh();
        ReadWithTree(tree, cut, *safe);
    }
    // Counts turned huge one by one.
    for (size_t at = 0; at + 4 <= bytes.size(); at += 24)
    {
        // A new copy each round keeps the damage to a single word.
        dynamic_array<uint8_t> corrupt(bytes);
        corrupt[at] = corrupt[at + 1] = corrupt[at + 2] = 0xFF;
        // Read as little-endian, the word is 0x7FFFFFFF, the largest positive 32-bit integer. The
        // swapped read sees 0xFFFFFF7F there and finds the other numbers reversed as well; it also
        // runs on a mesh already filled by the first read.
        corrupt[at + 3] = 0x7F;
        Mesh* mesh = NewMesh();
        ReadStreamed(corrupt, *mesh);
        ReadStreamed<true>(corrupt, *mesh);
    }
}

TEST_F(MeshTransferTest, StoredSubMeshRangesPastTheIndexBytesGiveNoIndexBuffer)
{
    Mesh* source = NewCube();
    const dynamic_array<uint8_t> bytes = WriteStreamed(*source);
    // "cube" (8 bytes), the sub-mesh count, then 44-byte sub-meshes starting
    // with firstByte and indexCount; the index bytes hold 36 indices.
    const size_t second = 12 + 44;
    auto at = [&bytes](size_t offset) {
        uint32_t value;
        memcpy(&value, bytes.data() + offset, 4);
        return value;
    };
    // Confirms the offsets before anything is patched: 18 indices of two bytes put the second
    // range at byte 36, and it ends exactly at byte 72.
    ASSERT_EQ(36u, at(second));
    ASSERT_EQ(18u, at(second + 4));
    struct Case
    {
        size_t offset;
        uint32_t value;
    };
    // The limit is 72 bytes. The first case ends at 36 + 2 * 19 = 74, the second at 38 + 36 = 74.
    // In the third, 36 + 2 * 0x7FFFFFFF would wrap in 32 bits to 34 and seem in range; in the
    // fourth, 0xFFFFFFFE + 36 wraps to 34 in the same way.
    const Case cases[] = {
        {second + 4, 19},          // one index past the end
        {second, 38},              // the range shifted past the end
        {second + 4, 0x7FFFFFFFu}, // a count whose byte size overflows 32 bits
        {second, 0xFFFFFFFEu},     // a first byte past the end
    };
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> corrupt(bytes);
        memcpy(corrupt.data() + c.offset, &c.value, 4);
        Mesh* mesh = NewMesh();
        ReadStreamed(corrupt, *mesh);
        ASSERT_EQ(2u, mesh->GetSubMeshCount());
        // The damage stays with its sub-mesh: the first one keeps its buffer, while the second
        // gives a null pointer and an empty index list.
        EXPECT_NE(nullptr, mesh->GetSubMeshBuffer16(0)) << c.offset << " " << c.value;
        EXPECT_EQ(nullptr, mesh->GetSubMeshBuffer16(1)) << c.offset << " " << c.value;
        dynamic_array<uint32_t> indices;
        mesh->GetIndices(indices, 1);
        EXPECT_TRUE(indices.empty()) << c.offset << " " << c.value;
    }
}

TEST_F(MeshTransferTest, CompressedMeshStreamsIgnoreRawDataAndCopiesKeepIt)
{
    // A nameless mesh with one sub-mesh and no shapes: m_MeshCompression is byte 80.
    const size_t kCompressionAt = 4 + 4 + 44 + 16 + 4 + 4 + 4;
    Mesh* source = NewMesh();
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    const uint16_t indices[3] = {0, 1, 2};
    source->SetVertices(positions, 3);
    source->SetIndices(indices, 3, 0, kPrimitiveTriangles);
    dynamic_array<uint8_t> bytes = WriteStreamed(*source);
    ASSERT_EQ(0, bytes[kCompressionAt]);
    bytes[kCompressionAt] = 2;

    // Read as a compressed mesh: the raw geometry in the stream is ignored.
    Mesh* compressed = NewMesh();
    // The raw arrays must still be consumed to reach the fields after them, so the length matches
    // although the mesh stays empty.
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, *compressed));
    EXPECT_EQ(0u, compressed->GetVertexData().GetVertexCount());
    EXPECT_FALSE(compressed->HasIndexData());

    // Written outside a copy, a compressed mesh's raw fields are empty and
    // its geometry comes back from the compressed field within the
    // quantisation; an in-memory copy keeps the raw geometry exactly.
    compressed->SetVertices(positions, 3);
    compressed->SetIndices(indices, 3, 0, kPrimitiveTriangles);
    dynamic_array<uint8_t> stored = WriteStreamed(*compressed);
    Mesh* reread = NewMesh();
    ReadStreamed(stored, *reread);
    ASSERT_EQ(3u, reread->GetVertexData().GetVertexCount());
    Vector3f back[3];
    reread->ExtractVertexArray(back);
    for (int i = 0; i < 3; ++i)
    {
        // The positions span 0 to 1 on both axes, so the tolerance is one step of that span
        // divided into 65535.
        EXPECT_NEAR(positions[i].x, back[i].x, 1.0f / 65535);
        EXPECT_NEAR(positions[i].y, back[i].y, 1.0f / 65535);
    }
    EXPECT_EQ(compressed->GetSharedData().m_IndexBuffer.size(), reread->GetSharedData().m_IndexBuffer.size());
    EXPECT_EQ(0, memcmp(compressed->GetSharedData().m_IndexBuffer.data(), reread->GetSharedData().m_IndexBuffer.data(),
                        6));
    // The flag marks an in-memory copy and is passed to both the write and the read. The raw
    // geometry then travels along, which makes this stream longer than the stored one.
    dynamic_array<uint8_t> copied = WriteStreamed(*compressed, kSkipObjectLinks);
    EXPECT_GT(copied.size(), stored.size());
    Mesh* copy = NewMesh();
    ReadStreamed(copied, *copy, kSkipObjectLinks);
    ExpectSameGeometry(*compressed, *copy);
}

TEST_F(MeshTransferTest, SwizzledColoursAreStoredInRGBAOrderAndSwizzledAgain)
{
    // The caps are global, so they are saved here and put back at the end for the tests that
    // follow.
    const GraphicsCaps saved = GetGraphicsCaps();
    GetGraphicsCaps().needsToSwizzleVertexColors = true;
    Mesh* mesh = NewMesh();
    const Vector3f positions[2] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0)};
    const ColorRGBA32 colours[2] = {ColorRGBA32(0x11, 0x22, 0x33, 0x44), ColorRGBA32(0x55, 0x66, 0x77, 0x88)};
    mesh->SetVertices(positions, 2);
    mesh->SetColors(colours, 2);
    mesh->SwizzleVertexColorsIfNeeded(true);
    ASSERT_NE(0, mesh->GetStateFlags() & Mesh::kColorsSwizzled);
    // A copy of the swizzled bytes, used to show that writing leaves the mesh in memory as it was.
    std::vector<uint8_t> before(mesh->GetVertexData().GetDataPtr(),
                                mesh->GetVertexData().GetDataPtr() + mesh->GetVertexData().GetDataSize());

    dynamic_array<uint8_t> bytes = WriteStreamed(*mesh);
    const uint8_t rgba[4] = {0x11, 0x22, 0x33, 0x44};
    bool found = false;
    // Searches the whole stream for the first colour, so the test does not depend on where the
    // vertex data starts.
    for (size_t i = 0; i + 4 <= bytes.size() && !found; ++i)
        found = memcmp(bytes.data() + i, rgba, 4) == 0;
    EXPECT_TRUE(found);
    EXPECT_NE(0, mesh->GetStateFlags() & Mesh::kColorsSwizzled);
    EXPECT_EQ(0, memcmp(before.data(), mesh->GetVertexData().GetDataPtr(), before.size()));

    // A fresh mesh reads them in R, G, B, A order with the bit clear.
    Mesh* read = NewMesh();
    ReadStreamed(bytes, *read);
    // Reading does not swizzle by itself, even though the caps still ask for it.
    EXPECT_EQ(0, read->GetStateFlags() & Mesh::kColorsSwizzled);
    ColorRGBA32 back[2];
    read->ExtractColorArray(back);
    EXPECT_EQ(0x33, back[0].b);
    GetGraphicsCaps() = saved;
}

TEST_F(MeshTransferTest, SwappedTypeTreeReadMatchesTheSwappedStreamedRead)
{
    Mesh* source = NewCube();
    dynamic_array<uint8_t> swapped = WriteStreamed<true>(*source);
    TypeTree tree;
    // The tree is made from the unswapped source and serves the swapped stream too, since byte
    // order is not part of it.
    GenerateTypeTree(*source, &tree);
    Mesh* streamed = NewMesh();
    EXPECT_EQ(swapped.size(), ReadStreamed<true>(swapped, *streamed));
    Mesh* safe = NewMesh();
    ReadWithTree(tree, swapped, *safe, kSwapByteOrder);
    // Both meshes are written unswapped, so the comparison covers what the two readers stored and
    // not the order of the input.
    dynamic_array<uint8_t> a = WriteStreamed(*streamed);
    dynamic_array<uint8_t> b = WriteStreamed(*safe);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(0, memcmp(a.data(), b.data(), a.size()));
    EXPECT_EQ(0xBEEFu, safe->GetRootBoneNameHash());
    EXPECT_STREQ("smile", safe->GetBlendShapeData().channels[0].name.c_str());
}

TEST_F(MeshTransferTest, VersionOneSubMeshesTakeTheirTopologyFromTheStripFlag)
{
    // A stored mesh holding only its name and sub-meshes of the older form.
    TypeTree tree;
    SetTypeTreeRoot(tree, "Mesh", "Base", 8);
    AddStringNode(tree, tree.Root(), "m_Name");
    TypeTreeIterator element = AddArrayNode(tree, tree.Root(), "m_SubMeshes", "vector", "SubMesh", -1);
    AddTypeTreeNode(tree, element, "unsigned int", "firstByte", 4);
    AddTypeTreeNode(tree, element, "unsigned int", "indexCount", 4);
    // The older element has a strip flag and no topology field, so the reader must derive the
    // topology: 1 gives a strip, 0 a triangle list.
    AddTypeTreeNode(tree, element, "unsigned int", "isTriStrip", 4);
    FinishTypeTree(tree);
    TypeTreeValueWriter values(tree);
    values.SetString("m_Name", "old")
        .SetArraySize("m_SubMeshes", 2)
        .Set("m_SubMeshes.Array[0].indexCount", 5)
        .Set("m_SubMeshes.Array[0].isTriStrip", 1)
        .Set("m_SubMeshes.Array[1].firstByte", 10)
        .Set("m_SubMeshes.Array[1].indexCount", 3)
        .Set("m_SubMeshes.Array[1].isTriStrip", 0);
    dynamic_array<uint8_t> bytes = values.Write();
    Mesh* mesh = NewMesh();
    // The tree has no field for this hash, so the 9 must outlast the read.
    mesh->SetRootBoneNameHash(9);
    ReadWithTree(tree, bytes, *mesh);
    EXPECT_STREQ("old", mesh->GetName());
    ASSERT_EQ(2u, mesh->GetSubMeshCount());
    EXPECT_EQ(kPrimitiveTriangleStrip, mesh->GetSubMeshFast(0).topology);
    EXPECT_EQ(5u, mesh->GetSubMeshFast(0).indexCount);
    EXPECT_EQ(kPrimitiveTriangles, mesh->GetSubMeshFast(1).topology);
    // Five 16-bit strip indices come first, so the second range starts at byte 10. The tree holds
    // no index array; the ranges are checked as plain numbers.
    EXPECT_EQ(10u, mesh->GetSubMeshFast(1).firstByte);
    EXPECT_EQ(9u, mesh->GetRootBoneNameHash());
}

TEST_F(MeshTransferTest, VersionFiveMeshesFillTheirChannelsFromSeparateArrays)
{
    TypeTree tree;
    // In this layout each channel is an array of its own with its own length, which the reader has
    // to merge into one set of vertex data.
    SetTypeTreeRoot(tree, "Mesh", "Base", 5);
    AddStringNode(tree, tree.Root(), "m_Name");
    TypeTreeIterator position = AddArrayNode(tree, tree.Root(), "m_Vertices", "vector", "Vector3f", 12);
    for (const char* axis : {"x", "y", "z"})
        AddTypeTreeNode(tree, position, "float", axis, 4);
    TypeTreeIterator uv = AddArrayNode(tree, tree.Root(), "m_UV", "vector", "Vector2f", 8);
    for (const char* axis : {"x", "y"})
        AddTypeTreeNode(tree, uv, "float", axis, 4);
    TypeTreeIterator normal = AddArrayNode(tree, tree.Root(), "m_Normals", "vector", "Vector3f", 12);
    for (const char* axis : {"x", "y", "z"})
        AddTypeTreeNode(tree, normal, "float", axis, 4);
    TypeTreeIterator colour = AddArrayNode(tree, tree.Root(), "m_Colors", "vector", "ColorRGBA", 4);
    AddTypeTreeNode(tree, colour, "unsigned int", "rgba", 4);
    FinishTypeTree(tree);

    for (bool swap : {false, true})
    {
        TypeTreeValueWriter values(tree, swap);
        // The lengths differ on purpose: four positions and uvs, three normals and, further down,
        // one colour. The mesh must still come out with four vertices.
        values.SetArraySize("m_Vertices", 4).SetArraySize("m_UV", 4).SetArraySize("m_Normals", 3);
        for (int i = 0; i < 4; ++i)
        {
            const std::string at = "[" + std::to_string(i) + "]";
            values.Set("m_Vertices.Array" + at + ".x", (float)i).Set("m_UV.Array" + at + ".y", 0.5f * i);
            if (i < 3)
                values.Set("m_Normals.Array" + at + ".z", 1.0f);
        }
        // Stream bytes 10 20 30 40 in either byte order.
        values.SetArraySize("m_Colors", 1).Set("m_Colors.Array[0].rgba", swap ? 0x10203040 : 0x40302010);
        dynamic_array<uint8_t> bytes = values.Write();
        Mesh* mesh = NewMesh();
        ReadWithTree(tree, bytes, *mesh, swap ? kSwapByteOrder : kNoTransferInstructionFlags);
        const VertexData& vertices = mesh->GetVertexData();
        ASSERT_EQ(4u, vertices.GetVertexCount()) << swap;
        // Four bits for the four arrays: positions, normals, colours and the first uv set.
        EXPECT_EQ(0x0Fu, vertices.GetChannelMask()) << swap;
        std::vector<Vector3f> p(4), n(4);
        mesh->ExtractVertexArray(p.data());
        mesh->ExtractNormalArray(n.data());
        EXPECT_EQ(3.0f, p[3].x);
        EXPECT_EQ(1.0f, n[2].z);
        // The fourth normal was not stored, so it is filled with zero.
        EXPECT_EQ(0.0f, n[3].z);
        std::vector<float> uvs(8);
        // Two floats per vertex, so element 7 is the y of vertex 3: 0.5 * 3 = 1.5.
        mesh->ExtractUvArray(0, uvs.data(), 2);
        EXPECT_EQ(1.5f, uvs[7]);
        ColorRGBA32 first[4];
        mesh->ExtractColorArray(first);
        EXPECT_EQ(0x10, first[0].r) << swap;
        EXPECT_EQ(0x20, first[0].g);
        EXPECT_EQ(0x30, first[0].b);
        EXPECT_EQ(0x40, first[0].a);
    }
}
