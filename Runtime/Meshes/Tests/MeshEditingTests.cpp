/*
 * Exercises Mesh editing through its public calls: geometry goes in by setters and is read back by
 * extractors, raw channel pointers or the shared data. Tests build their meshes through the
 * fixture's NewMesh, whose Grid positions are predictable, so expected centres and coordinates can
 * be worked out by hand. Refused edits are checked twice, by the message a LogRecorder captured
 * and by the mesh still holding its earlier data. Many tests are sequences in which a later
 * expectation depends on what earlier calls left behind, so their steps can't be reordered freely.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

namespace
{

// Lays vertices out in rows of 100 along x, so vertex i below 100 sits at (i, 0, 0) and vertex 250
// at (50, 2, 0). Expectations further down rely on this, such as vertex 1 having x equal to 1.
std::vector<Vector3f> Grid(size_t count)
{
    std::vector<Vector3f> positions(count);
    for (size_t i = 0; i < count; ++i)
        positions[i] = Vector3f((float)(i % 100), (float)(i / 100), 0);
    return positions;
}

// Copies into a std::vector so that results compare directly with brace-initialised expected
// lists.
std::vector<uint32_t> ToVector(const dynamic_array<uint32_t>& a)
{
    return std::vector<uint32_t>(a.begin(), a.end());
}

class MeshEditingTest : public GameObjectTest
{
protected:
    // A count of zero skips SetVertices altogether, which leaves a new mesh for tests that supply
    // their own positions.
    Mesh* NewMesh(size_t vertexCount = 0)
    {
        Mesh* mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
        if (vertexCount != 0)
        {
            const std::vector<Vector3f> positions = Grid(vertexCount);
            mesh->SetVertices(positions.data(), positions.size());
        }
        return mesh;
    }

    // GetIndices delivers 32-bit values; narrowing them to 16 bits loses nothing for the small
    // indices used here. The cast lets callers pass a const mesh.
    static std::vector<uint16_t> IndicesOf(const Mesh& mesh, unsigned submesh)
    {
        dynamic_array<uint32_t> out;
        const_cast<Mesh&>(mesh).GetIndices(out, submesh);
        return std::vector<uint16_t>(out.begin(), out.end());
    }
};
}

TEST_F(MeshEditingTest, VertexCountLimitsAndDefaultsOfGrownVertices)
{
    LogRecorder log;
    Mesh* mesh = NewMesh();
    const std::vector<Vector3f> many = Grid(70000);
    // 65100 exceeds the 65000 named in the message, yet it is stored without a log entry: the
    // limit applied is 65535.
    mesh->SetVertices(many.data(), 65100);
    EXPECT_EQ(65100u, mesh->GetVertexData().GetVertexCount());
    mesh->SetVertices(many.data(), 65535);
    EXPECT_EQ(65535u, mesh->GetVertexData().GetVertexCount()) << "the largest count 16-bit indices reach";
    // Both calls are refused with one entry each, and the previous 65535 vertices stay in place.
    mesh->SetVertices(many.data(), 65536);
    mesh->SetVertices(many.data(), 70000);
    EXPECT_EQ(65535u, mesh->GetVertexData().GetVertexCount());
    ASSERT_EQ(2u, log.entries().size());
    EXPECT_EQ("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.", log.entries()[0].text);
    EXPECT_EQ(mesh->GetInstanceID(), log.entries()[0].instanceID);

    // Shrinking below a used index is refused.
    Mesh* small = NewMesh(4);
    // The highest index is 3, so the mesh needs at least four vertices; the attempt to set three
    // below must leave all four.
    const uint16_t triangle[3] = {0, 1, 3};
    ASSERT_TRUE(small->SetIndices(triangle, 3, 0, kPrimitiveTriangles));
    small->SetVertices(many.data(), 3);
    EXPECT_EQ(4u, small->GetVertexData().GetVertexCount());
    EXPECT_EQ("Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the "
              "triangles array.",
              log.entries().back().text);

    // Growing: new vertices get zero normals and texture coordinates and white colours.
    std::vector<Vector3f> normals(4, Vector3f(0, 1, 0));
    std::vector<ColorRGBA32> colours(4, ColorRGBA32(1, 2, 3, 4));
    std::vector<Vector2f> uvs(4, Vector2f(0.5f, 0.5f));
    small->SetNormals(normals.data(), 4);
    small->SetColors(colours.data(), 4);
    small->SetUv(0, uvs.data(), 4);
    // Going from 4 to 6 vertices keeps the attributes of 0 to 3 and fills in 4 and 5. The checks
    // below read vertex 3 as the last kept one and vertex 5 as a new one.
    small->SetVertices(many.data(), 6);
    std::vector<Vector3f> outNormals(6);
    std::vector<ColorRGBA32> outColours(6);
    // Two floats for each of six vertices: element 7 is the second coordinate of vertex 3, element
    // 11 that of vertex 5.
    std::vector<float> outUvs(12);
    small->ExtractNormalArray(outNormals.data());
    small->ExtractColorArray(outColours.data());
    small->ExtractUvArray(0, outUvs.data(), 2);
    EXPECT_EQ(Vector3f(0, 1, 0), outNormals[3]);
    EXPECT_EQ(Vector3f(0, 0, 0), outNormals[5]);
    EXPECT_EQ(3, outColours[3].b);
    EXPECT_EQ(0xFFFFFFFFu, outColours[5].GetUInt32());
    EXPECT_EQ(0.5f, outUvs[7]);
    EXPECT_EQ(0.0f, outUvs[11]);
    EXPECT_EQ(Vector3f(2.5f, 0, 0), small->GetLocalAABB().GetCenter()); // grid x 0 to 5: bounds follow a count change
}

TEST_F(MeshEditingTest, ChannelSettersRemoveRefuseOrIgnore)
{
    LogRecorder log;
    Mesh* mesh = NewMesh(3);
    std::vector<Vector3f> normals(3, Vector3f(0, 0, 1));
    mesh->SetNormals(normals.data(), 3);
    EXPECT_TRUE(mesh->GetVertexData().HasChannel(kShaderChannelNormal));
    // A count that is neither zero nor the vertex count is refused with a log entry, whereas null
    // with zero removes the channel.
    mesh->SetNormals(normals.data(), 2);
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Mesh.normals is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
              log.entries()[0].text);
    // This entry carries no object id, unlike the vertex count error, which names the mesh.
    EXPECT_EQ(0, log.entries()[0].instanceID);
    mesh->SetNormals(nullptr, 0);
    EXPECT_FALSE(mesh->GetVertexData().HasChannel(kShaderChannelNormal));

    // The mask is taken after the normals are gone, so an unchanged value shows that neither SetUv
    // call below added a channel.
    const uint32_t before = mesh->GetVertexData().GetChannelMask();
    // Fifteen floats cover the largest request below, three vertices of five components.
    const float data[15] = {};
    // UV set 4 and a dimension of 5 are both ignored silently; the log still holds just the entry
    // from the normals.
    mesh->SetUv(4, data, 2, 3);
    mesh->SetUv(0, data, 5, 3);
    EXPECT_EQ(before, mesh->GetVertexData().GetChannelMask());
    EXPECT_EQ(1u, log.entries().size());

    mesh->SetUv(1, data, 3, 3);
    EXPECT_EQ(3, mesh->GetVertexData().GetChannel(kShaderChannelTexCoord1).dimension);
    // The lookup falls back to a lower UV set, never a higher one: asking for 3 finds 1, while
    // asking for 0 gives -1 although set 1 exists. A channel that is not a texture coordinate
    // gives -1 too.
    EXPECT_EQ(kShaderChannelTexCoord1, mesh->GetPreferredTexCoordChannel(kShaderChannelTexCoord3));
    EXPECT_EQ(-1, mesh->GetPreferredTexCoordChannel(kShaderChannelTexCoord0));
    EXPECT_EQ(-1, mesh->GetPreferredTexCoordChannel(kShaderChannelNormal));
}

TEST_F(MeshEditingTest, SwizzledColoursAreStoredBgraAndExtractedAsGiven)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // The caps object is shared beyond this test, so the flag is put back as soon as the colours
    // are stored. Extraction afterwards has to go by the state flag kept on the mesh, not by the
    // current caps value.
    const bool saved = caps.needsToSwizzleVertexColors;
    caps.needsToSwizzleVertexColors = true;
    Mesh* mesh = NewMesh(2);
    const ColorRGBA32 colours[2] = {ColorRGBA32(10, 20, 30, 40), ColorRGBA32(1, 2, 3, 4)};
    mesh->SetColors(colours, 2);
    caps.needsToSwizzleVertexColors = saved;

    EXPECT_NE(0, mesh->GetStateFlags() & Mesh::kColorsSwizzled);
    const uint8_t* stored = mesh->GetVertexData().GetChannelPointer(kShaderChannelColor);
    // Red and blue trade places while green and alpha stay: 10, 20, 30, 40 is stored as 30, 20,
    // 10, 40.
    EXPECT_EQ((std::vector<uint8_t>{30, 20, 10, 40}), std::vector<uint8_t>(stored, stored + 4));
    ColorRGBA32 out[2];
    mesh->ExtractColorArray(out);
    EXPECT_EQ(colours[0].GetUInt32(), out[0].GetUInt32());
    ColorRGBAf outFloat[2];
    mesh->ExtractColorArray(outFloat);
    EXPECT_FLOAT_EQ(10.0f / 255.0f, outFloat[0].r);

    // Conversion happens in place: the pointer fetched earlier now sees red, 10, in the first byte
    // again.
    mesh->UnswizzleVertexColors(true);
    EXPECT_EQ(10, stored[0]);
}

TEST_F(MeshEditingTest, TrianglesOfEachTopology)
{
    Mesh* mesh = NewMesh(8);
    mesh->SetSubMeshCount(3);
    // Seven strip indices give five windows of three. The repeated 3 makes windows 2, 3, 3 and 3,
    // 3, 4 degenerate, leaving three real triangles.
    const uint16_t strip[7] = {0, 1, 2, 3, 3, 4, 5};
    const uint16_t quad[4] = {0, 1, 2, 3};
    const uint16_t line[2] = {6, 7};
    ASSERT_TRUE(mesh->SetIndices(strip, 7, 0, kPrimitiveTriangleStrip));
    ASSERT_TRUE(mesh->SetIndices(quad, 4, 1, kPrimitiveQuads));
    ASSERT_TRUE(mesh->SetIndices(line, 2, 2, kPrimitiveLines));

    dynamic_array<uint32_t> out;
    mesh->GetTriangles(out, 0);
    // Odd windows have their first two indices swapped to keep the winding, so 1, 2, 3 comes out
    // as 2, 1, 3. Degenerate windows are dropped without upsetting that parity.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 2, 1, 3, 3, 4, 5}), ToVector(out));
    // Appending keeps what the array holds. The quad 0, 1, 2, 3 becomes 0, 1, 2 and 0, 2, 3.
    mesh->AppendTriangles(out, 1);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 2, 1, 3, 3, 4, 5, 0, 1, 2, 0, 2, 3}), ToVector(out));

    LogRecorder log;
    // Without a sub-mesh argument all sub-meshes are gathered and the old contents replaced: 9
    // strip indices plus 6 from the quad make 15.
    mesh->GetTriangles(out);
    EXPECT_EQ(15u, out.size()); // the line sub-mesh is logged and skipped
    mesh->GetTriangles(out, 3);
    ASSERT_EQ(2u, log.entries().size());
    EXPECT_EQ("Failed getting triangles. Submesh topology is lines or points.", log.entries()[0].text);
    EXPECT_EQ("Failed getting triangles. Submesh index is out of bounds.", log.entries()[1].text);
    EXPECT_EQ(mesh->GetInstanceID(), log.entries()[1].instanceID);

    uint32_t triangle[3];
    // Numbering runs on across sub-meshes and skips degenerate triangles: 0 to 2 are in the strip,
    // 3 and 4 in the quad. Triangle 4 is therefore 0, 2, 3, and 5 doesn't exist because lines
    // yield none.
    EXPECT_TRUE(mesh->ExtractTriangle(4, triangle));
    EXPECT_EQ(3u, triangle[2]);
    EXPECT_FALSE(mesh->ExtractTriangle(5, triangle));

    EXPECT_EQ(5u + 2u + 1u, mesh->GetPrimitiveCount()); // strip candidates count degenerate ones
    EXPECT_EQ(3u, mesh->CalculateTriangleCount()); // quads and lines count no triangles
    EXPECT_EQ((1u << 1) | (1u << 2) | (1u << 3), mesh->GetTopologyMask());
    EXPECT_TRUE(mesh->HasTopology(kPrimitiveLines));

    Mesh* five = NewMesh(5);
    // Windows are 0, 1, 2, then 1, 2, 2 and 2, 2, 3: three primitives, of which one is a real
    // triangle.
    const uint16_t fiveStrip[5] = {0, 1, 2, 2, 3};
    five->SetIndices(fiveStrip, 5, 0, kPrimitiveTriangleStrip);
    EXPECT_EQ(3u, five->GetPrimitiveCount());
    EXPECT_EQ(1u, five->CalculateTriangleCount());
}

TEST_F(MeshEditingTest, SettingIndicesKeepsSubMeshesContiguous)
{
    Mesh* mesh = NewMesh(30);
    mesh->SetSubMeshCount(3);
    const uint16_t a[3] = {0, 1, 2}, b[3] = {3, 4, 5}, c[3] = {6, 7, 8};
    mesh->SetIndices(a, 3, 0, kPrimitiveTriangles);
    mesh->SetIndices(b, 3, 1, kPrimitiveTriangles);
    mesh->SetIndices(c, 3, 2, kPrimitiveTriangles);
    // Offsets are in bytes of 16-bit indices: two sub-meshes of 3 indices come first, so 6 * 2 =
    // 12.
    EXPECT_EQ(12u, mesh->GetSubMeshFast(2).firstByte);

    // Nine indices replace three, so sub-mesh 2 must move up by 6 indices, or 12 bytes, with its
    // contents intact. The values are unsorted so that the vertex range can't be taken from the
    // first and last entries.
    const uint32_t more[9] = {10, 20, 15, 12, 11, 13, 14, 16, 17};
    ASSERT_TRUE(mesh->SetIndices(more, 9, 1, kPrimitiveTriangles));
    EXPECT_EQ(12u + 2 * 6, mesh->GetSubMeshFast(2).firstByte);
    EXPECT_EQ((std::vector<uint16_t>{6, 7, 8}), IndicesOf(*mesh, 2));
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2}), IndicesOf(*mesh, 0));
    EXPECT_EQ(10u, mesh->GetSubMeshFast(1).firstVertex);
    // The count spans lowest to highest index, 20 - 10 + 1 = 11, even though just nine different
    // vertices are used.
    EXPECT_EQ(11u, mesh->GetSubMeshFast(1).vertexCount);

    // Fewer indices again: later sub-meshes move back down.
    mesh->SetIndices(b, 3, 1, kPrimitiveTriangles);
    EXPECT_EQ(12u, mesh->GetSubMeshFast(2).firstByte);
    EXPECT_EQ((std::vector<uint16_t>{6, 7, 8}), IndicesOf(*mesh, 2));

    // Cutting the sub-mesh list cuts the index buffer at the first removed one.
    mesh->SetSubMeshCount(1);
    EXPECT_EQ(1u, mesh->GetSubMeshCount());
    EXPECT_EQ(3u, mesh->GetTotalIndexCount());
}

TEST_F(MeshEditingTest, BadIndicesAreRefusedWithTheirMessages)
{
    Mesh* mesh = NewMesh(5);
    const uint16_t seven[7] = {0, 1, 2, 3, 4, 0, 1};
    const uint16_t outside[3] = {0, 1, 5};
    struct Case
    {
        const uint16_t* indices;
        unsigned count;
        unsigned submesh;
        GfxPrimitiveType topology;
        bool accepted;
        const char* message;
    };
    // Each refused row breaks a single rule, so its message doesn't depend on the order of the
    // checks. Index 5 is the first one past a five-vertex mesh. The last row reuses the seven
    // indices refused as a triangle list, since a strip has no multiple-of-3 rule.
    const Case cases[] = {
        {nullptr, 3, 0, kPrimitiveTriangles, false, "failed setting triangles. triangles is NULL"},
        {seven, 3, 1, kPrimitiveTriangles, false, "Failed setting triangles. Submesh index is out of bounds."},
        {seven, 7, 0, kPrimitiveTriangles, false,
         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {outside, 3, 0, kPrimitiveTriangles, false,
         "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, VertexCount: 5"},
        {seven, 7, 0, kPrimitiveTriangleStrip, true, nullptr},
    };
    for (const Case& c : cases)
    {
        // A fresh recorder for each row keeps entry 0 tied to the call under test.
        LogRecorder log;
        EXPECT_EQ(c.accepted, mesh->SetIndices(c.indices, c.count, c.submesh, c.topology)) << c.count;
        if (c.message != nullptr)
        {
            ASSERT_EQ(1u, log.entries().size());
            EXPECT_EQ(c.message, log.entries()[0].text);
            EXPECT_EQ(mesh->GetInstanceID(), log.entries()[0].instanceID);
        }
        else
            EXPECT_TRUE(log.entries().empty());
    }
    // Only the strip was accepted, so its seven indices are what the buffer holds.
    EXPECT_EQ(7u, mesh->GetTotalIndexCount());

    LogRecorder log;
    dynamic_array<uint32_t> out;
    mesh->GetIndices(out, 2);
    EXPECT_EQ("Failed getting indices. Submesh index is out of bounds.", log.entries().at(0).text);
}

TEST_F(MeshEditingTest, BoneWeightsBindPosesAndBounds)
{
    Mesh* mesh = NewMesh(2);
    BoneInfluence weights[3];
    weights[0].weight[0] = 1.0f;
    weights[1].boneIndex[0] = 4;
    ASSERT_TRUE(mesh->SetBoneWeights(weights, 2));
    EXPECT_EQ(2u, mesh->GetSharedData().m_Skin.size());
    // A skinned mesh splits its streams.
    EXPECT_EQ(0x7Cu, mesh->CalculateStreamsLayout().channelMasks[1]);

    LogRecorder log;
    // Three weights for two vertices are refused, and the skin set before survives, as bone index
    // 4 shows.
    EXPECT_FALSE(mesh->SetBoneWeights(weights, 3));
    EXPECT_EQ("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the Mesh.vertices "
              "array.",
              log.entries().at(0).text);
    EXPECT_EQ(4, mesh->GetSharedData().m_Skin[1].boneIndex[0]);

    Matrix4x4f poses[2];
    mesh->SetBindposes(poses, 2);
    EXPECT_EQ(2u, mesh->GetSharedData().m_BindPose.size());

    // The arguments are centre and extent, not minimum and maximum, as the two checks below
    // confirm.
    const AABB box(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    mesh->SetBounds(box);
    EXPECT_EQ(Vector3f(4, 5, 6), mesh->GetLocalAABB().GetExtent());
    mesh->SetBounds(0, box);
    EXPECT_EQ(Vector3f(1, 2, 3), mesh->GetSubMeshFast(0).localAABB.GetCenter());
}

// An acquired payload is a snapshot: later edits to the mesh must go to separate data, so a holder
// keeps reading what it acquired.
TEST_F(MeshEditingTest, EditsLeaveAnAcquiredPayloadAlone)
{
    Mesh* mesh = NewMesh(3);
    const uint16_t triangle[3] = {0, 1, 2};
    mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles);
    SharedMeshData* job = mesh->AcquireSharedMeshData();

    // Four vertices make index 3 valid for the second triangle, and the value 9 can't be confused
    // with a grid coordinate.
    const std::vector<Vector3f> moved(4, Vector3f(9, 9, 9));
    mesh->SetVertices(moved.data(), 4);
    // Acquired between the two edits, so it pairs the new four vertices with the old indices.
    SharedMeshData* job2 = mesh->AcquireSharedMeshData();
    const uint16_t other[3] = {3, 2, 1};
    mesh->SetIndices(other, 3, 0, kPrimitiveTriangles);

    EXPECT_EQ(3u, job->m_VertexData.GetVertexCount());
    // Twelve bytes in is one Vector3f, hence the x of vertex 1: 1 from the grid, where the edited
    // mesh has 9.
    EXPECT_EQ(1.0f, *(const float*)(job->m_VertexData.GetChannelPointer(kShaderChannelVertex) + 12));
    EXPECT_EQ(0, *(const uint16_t*)job->m_IndexBuffer.data());
    EXPECT_EQ(4u, job2->m_VertexData.GetVertexCount());
    EXPECT_EQ(0, *(const uint16_t*)job2->m_IndexBuffer.data());
    EXPECT_EQ(3, *(const uint16_t*)mesh->GetSharedData().m_IndexBuffer.data());
    // Each acquire is matched by one Release, made after the last read through that pointer.
    job->Release();
    job2->Release();
}

TEST_F(MeshEditingTest, NormalsAndTransformedCopies)
{
    Mesh* mesh = NewMesh();
    const Vector3f quad[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
    mesh->SetVertices(quad, 4);
    // Both triangles run counter-clockwise seen from +z, and (1, 0, 0) x (1, 1, 0) gives (0, 0,
    // 1). Vertices 0 and 2 belong to both, so their result must still be unit length.
    const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles);
    mesh->RecalculateNormals();
    Vector3f normals[4];
    mesh->ExtractNormalArray(normals);
    for (const Vector3f& n : normals)
        EXPECT_EQ(Vector3f(0, 0, 1), n);

    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 2));
    Mesh* copy = NewMesh();
    // Positions double, from (1, 1, 0) to (2, 2, 0) for vertex 2, but normals have to come out
    // with length 1 in spite of the scale.
    copy->CopyTransformed(*mesh, scale);
    Vector3f positions[4];
    copy->ExtractVertexArray(positions);
    EXPECT_EQ(Vector3f(2, 2, 0), positions[2]);
    copy->ExtractNormalArray(normals);
    EXPECT_FLOAT_EQ(1.0f, Magnitude(normals[1]));
    EXPECT_EQ(6u, copy->GetTotalIndexCount());
    // The mask leaves other state flags out of the comparison.
    EXPECT_EQ(Mesh::kVerticesDirty | Mesh::kIndicesDirty, copy->GetStateFlags() & 3);
}

TEST_F(MeshEditingTest, RawStreamAccessChecksItsArguments)
{
    Mesh* mesh = NewMesh(3); // positions only: stream 0, stride 12
    std::vector<uint8_t> bytes(36, 7);
    struct Case
    {
        size_t elementSize, count, offset;
        int stream;
        const char* message;
    };
    // Offset and count are in vertices, not bytes. Offset 4 lies past the three vertices, and
    // offset 2 with count 2 would end at 4; offset 2 with count 1 ends exactly at 3 and is
    // accepted.
    const Case cases[] = {
        {12, 3, 0, 4, "Invalid stream index in SetVertexData"},
        {16, 3, 0, 0, "Array in SetVertexData() has wrong element size. Got 16 but expected 12."},
        {12, 1, 4, 0, "Invalid destOffset in SetVertexDataRange()"},
        {12, 2, 2, 0, "Invalid count in SetVertexDataRange()"},
        {12, 1, 2, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        LogRecorder log;
        mesh->SetVertexData(bytes.data(), c.elementSize, c.count, c.offset, c.stream);
        if (c.message != nullptr)
            EXPECT_EQ(c.message, log.entries().at(0).text);
        else
            EXPECT_TRUE(log.entries().empty());
    }
    Vector3f positions[3];
    mesh->ExtractVertexArray(positions);
    // Vertex 1 still has its grid position, so the refused calls didn't reach it; vertex 2 was
    // overwritten by the accepted row.
    EXPECT_EQ(Vector3f(1, 0, 0), positions[1]);
    EXPECT_NE(Vector3f(2, 0, 0), positions[2]);

    LogRecorder log;
    std::vector<uint8_t> out(36);
    // Reading takes the whole stream or nothing: a count of 2 is refused here, although writing
    // accepts a partial range.
    mesh->GetVertexData(out.data(), 12, 2, 0);
    mesh->GetVertexData(out.data(), 8, 3, 0);
    mesh->GetVertexData(out.data(), 12, 3, 0);
    ASSERT_EQ(2u, log.entries().size());
    EXPECT_EQ("Array in GetVertexData() has wrong size. Got 2 but expected 3.", log.entries()[0].text);
    EXPECT_EQ("Array in GetVertexData() has wrong element size. Got 8 but expected 12.", log.entries()[1].text);
    // Byte 24 is where vertex 2 starts, 2 * 12, and holds the filler written above.
    EXPECT_EQ(7, out[24]);
}
