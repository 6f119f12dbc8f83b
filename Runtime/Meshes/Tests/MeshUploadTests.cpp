// The device side of a mesh's life: the upload that drops an unreadable
// mesh's CPU copy, the reload of the device copy (from memory or from the
// mesh's file), the conversion of channel formats the device cannot read,
// and the bone bounds walk.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Serialize/Tests/SerializedFileTestSupport.h"

namespace
{
// Tests run against a RecordingGfxDevice, whose lists of uploads and calls they compare. Graphics
// caps and the current device are global state, so SetUp saves or installs them and TearDown puts
// them back; a test may change the caps without affecting the next one.
class MeshUploadTest : public SerializedFileTest
{
protected:
    void SetUp() override
    {
        SerializedFileTest::SetUp();
        m_SavedCaps = GetGraphicsCaps();
        // Both vertex caps start out true, so half and byte channels keep their stored format
        // until a test refuses one of them.
        GetGraphicsCaps().gles.hasHalfVertex = true;
        GetGraphicsCaps().gles.hasByteVertex = true;
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        // The base teardown and the release of the vertex formats run while the recording device
        // is still installed; clearing the device first would leave them without one.
        SerializedFileTest::TearDown();
        GetMeshVertexFormatManager().ReleaseAll();
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }

    /// A quad of four vertices (positions, normals, one uv set) in two triangles.
    Mesh* NewQuad(const char* name = "Quad")
    {
        Mesh* mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
        mesh->SetName(name);
        FillQuad(*mesh);
        return mesh;
    }
    static void FillQuad(Mesh& mesh)
    {
        const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        // The slanted normals have unit length: 0.6 squared plus 0.8 squared is 0.36 + 0.64 = 1.
        const Vector3f normals[4] = {{0, 0, -1}, {0, 0.6f, -0.8f}, {0.6f, 0, -0.8f}, {0, 0, -1}};
        const Vector2f uvs[4] = {{0, 0}, {0.25f, 0}, {0.5f, 0.75f}, {0, 1}};
        mesh.SetVertices(positions, 4);
        mesh.SetNormals(normals, 4);
        mesh.SetUv(0, uvs, 4);
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh.SetIndices(indices, 6, 0, kPrimitiveTriangles));
    }
    // Binds all four vertices to bone 0 with full weight, which is enough to make the mesh count
    // as skinned. The ASSERT leaves just this helper when it fails, not the calling test.
    static void Skin(Mesh& mesh)
    {
        const Matrix4x4f poses[1] = {Matrix4x4f::identity};
        mesh.SetBindposes(poses, 1);
        std::vector<BoneInfluence> weights(4);
        for (BoneInfluence& w : weights)
        {
            w.weight[0] = 1.0f;
            w.boneIndex[0] = 0;
        }
        ASSERT_TRUE(mesh.SetBoneWeights(weights.data(), 4));
    }
    /// A file holding one mesh made by fill at local ID 1, readable or not.
    std::string WriteMeshFile(const std::string& name, bool readable)
    {
        Mesh* source = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
        source->SetName("Stored");
        FillQuad(*source);
        // The flag is stored with the mesh, so it decides at load time whether the CPU copy is
        // dropped after the upload. The source keeps its own data, which ObjectBytes below still
        // has to write.
        source->SetIsReadable(readable);
        SerializedFileBuilder builder(15, false);
        TypeTree tree;
        // Tree and bytes are both made from the same object, so the type stored in the file
        // describes the bytes stored beside it.
        GenerateTypeTree(*source, &tree, kSerializedFileSource);
        builder.AddType(ClassTraits_Mesh::kClassID, &tree);
        builder.AddObject(1, ClassTraits_Mesh::kClassID, SerializedFileBuilder::ObjectBytes(*source, false));
        return Write(builder, name);
    }
    Mesh* LoadMesh(const std::string& path)
    {
        const int instanceID = ID(path, 1);
        LoadedID(instanceID);
        // The cast gives null when nothing was read or the object is not a Mesh, so callers check
        // the result before using it.
        return dynamic_cast<Mesh*>(ReadObjectFromPersistentManager(instanceID));
    }
    /// The uploads of the mesh's buffers since the last clear, in order.
    std::vector<RecordingGfxDevice::Upload> UploadsOf(const Mesh& mesh) const
    {
        std::vector<RecordingGfxDevice::Upload> found;
        const SharedMeshRenderingData& data = *mesh.GetSharedRenderingData();
        for (const RecordingGfxDevice::Upload& upload : device.uploads)
        {
            bool ours = upload.buffer == data.m_GfxIndexBuffer;
            for (const VertexStreamSource& stream : data.m_GfxVertexStreams)
                ours |= stream.buffer != nullptr && upload.buffer == stream.buffer;
            if (ours)
                found.push_back(upload);
        }
        return found;
    }
    static void ExpectSameUploads(const std::vector<RecordingGfxDevice::Upload>& again,
                                  const std::vector<RecordingGfxDevice::Upload>& first)
    {
        // A fatal check, since the loop indexes both lists by the length of the first one. Buffer
        // identity is left out of the comparison because a reload may create new buffers; size and
        // content have to agree, in the same order.
        ASSERT_EQ(again.size(), first.size());
        for (size_t i = 0; i < first.size(); ++i)
        {
            EXPECT_EQ(again[i].size, first[i].size) << "upload " << i;
            EXPECT_EQ(again[i].words, first[i].words) << "upload " << i;
        }
    }
    static bool Drawable(Mesh& mesh)
    {
        MeshBuffers buffers;
        // Asks for exactly the channels the mesh has. The channel mask outlives the CPU copy, so
        // this also works for a dropped mesh and tells whether its device buffers exist.
        return mesh.GetMeshBuffers(buffers, mesh.GetVertexData().GetChannelMask());
    }

    RecordingGfxDevice device;

private:
    GraphicsCaps m_SavedCaps;
};
} // namespace

TEST_F(MeshUploadTest, AnUnreadableUploadDropsTheCpuCopyUnlessKeptOrSkinned)
{
    struct Case
    {
        const char* name;
        bool keepVertices, keepIndices, skinned;
        bool verticesStay, indicesStay;
    };
    // After the name come keepVertices, keepIndices and skinned, then the expected verticesStay
    // and indicesStay. The two keep flags act separately: keeping the vertices still drops the
    // indices. Skinning keeps both with neither flag set.
    const Case cases[] = {
        {"plain", false, false, false, false, false},
        {"keep vertices", true, false, false, true, false},
        {"keep indices", false, true, false, false, true},
        {"skinned", false, false, true, true, true},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = NewQuad(c.name);
        mesh->SetKeepVertices(c.keepVertices);
        mesh->SetKeepIndices(c.keepIndices);
        if (c.skinned)
            Skin(*mesh);
        // Bounds and channel mask are taken while the vertices are still there, to show below that
        // dropping the bytes does not change them.
        const AABB bounds = mesh->GetLocalAABB();
        const uint32_t channels = mesh->GetVertexData().GetChannelMask();
        ASSERT_TRUE(mesh->CanAccessFromScript());

        mesh->UploadMeshData(true);
        // Script access ends in all four cases, even where the bytes stay: readability and the
        // presence of data are separate things.
        EXPECT_FALSE(mesh->CanAccessFromScript()) << c.name;
        EXPECT_EQ(mesh->GetVertexData().GetDataPtr() != nullptr, c.verticesStay) << c.name;
        EXPECT_EQ(mesh->HasIndexData(), c.indicesStay) << c.name;
        // What drawing and bounds need stays.
        EXPECT_EQ(mesh->GetVertexData().GetVertexCount(), 4u) << c.name;
        EXPECT_EQ(mesh->GetVertexData().GetChannelMask(), channels) << c.name;
        EXPECT_EQ(mesh->GetSubMeshCount(), 1u) << c.name;
        EXPECT_EQ(mesh->GetSubMeshFast(0).indexCount, 6u) << c.name;
        EXPECT_EQ(mesh->GetLocalAABB().GetCenter(), bounds.GetCenter()) << c.name;
        EXPECT_EQ(mesh->GetLocalAABB().GetExtent(), bounds.GetExtent()) << c.name;
        EXPECT_TRUE(Drawable(*mesh)) << c.name << ": the device copy survives";
        const SharedMeshRenderingData& data = *mesh->GetSharedRenderingData();
        EXPECT_NE(data.m_GfxIndexBuffer, nullptr) << c.name;
        // Six indices of 16 bits each: 6 x 2 = 12 bytes.
        EXPECT_EQ(data.m_GfxIndexBuffer->GetBufferSize(), 12u) << c.name;
    }
}

TEST_F(MeshUploadTest, WithoutADeviceNothingIsDroppedBeforeItIsUploaded)
{
    // The device goes before the quad is made, so no buffer can hold its data yet. The first call
    // still turns off script access but has to keep the bytes; the second, with a device present,
    // uploads and then drops them.
    SetGfxDevice(nullptr);
    Mesh* mesh = NewQuad();
    mesh->UploadMeshData(true);
    EXPECT_FALSE(mesh->CanAccessFromScript());
    EXPECT_NE(mesh->GetVertexData().GetDataPtr(), nullptr) << "the only copy";
    EXPECT_TRUE(mesh->HasIndexData());
    SetGfxDevice(&device);
    // Repeating the call on a mesh that is already unreadable must still finish the work left over
    // from the first one.
    mesh->UploadMeshData(true);
    EXPECT_EQ(mesh->GetVertexData().GetDataPtr(), nullptr) << "uploaded, then dropped";
    EXPECT_TRUE(Drawable(*mesh));
}

TEST_F(MeshUploadTest, AReadableUploadKeepsEverything)
{
    Mesh* mesh = NewQuad();
    mesh->UploadMeshData(false);
    EXPECT_TRUE(mesh->CanAccessFromScript());
    EXPECT_NE(mesh->GetVertexData().GetDataPtr(), nullptr);
    EXPECT_TRUE(mesh->HasIndexData());
    // Both dirty bits are clear after the upload, which marks the device copy as up to date with
    // the CPU copy that stays.
    EXPECT_EQ(mesh->GetStateFlags() & (Mesh::kVerticesDirty | Mesh::kIndicesDirty), 0);
}

TEST_F(MeshUploadTest, AReadableMeshReloadsFromMemory)
{
    Mesh* mesh = NewQuad();
    mesh->UploadMeshData(false);
    // Taken before the unload, while the mesh still holds the buffers these uploads are matched
    // by.
    const std::vector<RecordingGfxDevice::Upload> first = UploadsOf(*mesh);
    ASSERT_FALSE(first.empty());
    mesh->UnloadFromGfxDevice();
    device.uploads.clear();
    // The quad was made in memory and not stored in a file, so its CPU copy is the one source for
    // the reload. An attempt to find it on disk would show up in this log.
    LogRecorder log;
    mesh->ReloadToGfxDevice();
    EXPECT_TRUE(log.texts().empty()) << "no file is asked for";
    ExpectSameUploads(UploadsOf(*mesh), first);
    EXPECT_TRUE(Drawable(*mesh));
}

TEST_F(MeshUploadTest, ADroppedMeshReloadsItsDeviceCopyFromItsFile)
{
    const std::string path = WriteMeshFile("unreadable.assets", false);
    // Clears what building the file may have recorded, so that the list starts with the load.
    device.uploads.clear();
    Mesh* mesh = LoadMesh(path);
    ASSERT_NE(mesh, nullptr);
    EXPECT_FALSE(mesh->CanAccessFromScript());
    EXPECT_EQ(mesh->GetVertexData().GetDataPtr(), nullptr) << "dropped by the upload at load";
    EXPECT_FALSE(mesh->HasIndexData());
    // With the CPU copy gone, these recorded uploads are the reference for what the file must
    // supply again.
    const std::vector<RecordingGfxDevice::Upload> first = UploadsOf(*mesh);
    ASSERT_EQ(first.size(), 2u) << "one vertex stream and the indices";

    mesh->UnloadFromGfxDevice();
    EXPECT_FALSE(Drawable(*mesh));
    device.uploads.clear();
    mesh->ReloadToGfxDevice();
    ExpectSameUploads(UploadsOf(*mesh), first);
    EXPECT_TRUE(Drawable(*mesh));
    EXPECT_EQ(mesh->GetVertexData().GetDataPtr(), nullptr) << "dropped again";
    // A private copy of the payload, made while another holder shares it,
    // has no vertex bytes either: the mesh still counts as dropped.
    SharedMeshData* held = mesh->AcquireSharedMeshData();
    EXPECT_NE(&mesh->GetWritableSharedData(), held) << "made private";
    EXPECT_EQ(mesh->GetVertexData().GetDataPtr(), nullptr);
    EXPECT_EQ(mesh->GetVertexData().GetVertexCount(), 4u);
    held->Release();
    // An upload with nothing in memory must leave the dropped state alone; the reload that follows
    // then still goes to the file and gives the same content as the first load.
    mesh->UploadMeshData(true);
    EXPECT_EQ(mesh->GetVertexData().GetDataPtr(), nullptr);
    device.uploads.clear();
    mesh->UnloadFromGfxDevice();
    mesh->ReloadToGfxDevice();
    ExpectSameUploads(UploadsOf(*mesh), first);
    // Physics has no baked data of it and no CPU copy to cook: none, and no crash.
    EXPECT_EQ(mesh->GetSharedPxMesh(), nullptr);
}

TEST_F(MeshUploadTest, AReloadWhoseFileCannotBeReadLeavesTheMeshUndrawn)
{
    const std::string path = WriteMeshFile("vanishing.assets", false);
    Mesh* mesh = LoadMesh(path);
    ASSERT_NE(mesh, nullptr);
    // Shows that the load did create device buffers, so their absence at the end comes from the
    // failed reload.
    ASSERT_TRUE(Drawable(*mesh));
    // The file goes, and the persistent manager lets go of the copy it had open.
    ASSERT_EQ(0, std::remove(path.c_str()));
    manager->UnloadStream(path);
    LogRecorder log;
    // No unload comes first: the mesh still holds its old buffers here. The reload gives them up
    // even though it finds nothing to replace them with, which the null index buffer below
    // confirms.
    mesh->ReloadToGfxDevice();
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].text, "Trying to reload asset but can't find object on disk");
    EXPECT_EQ(log.entries()[0].instanceID, mesh->GetInstanceID());
    EXPECT_FALSE(Drawable(*mesh));
    EXPECT_EQ(mesh->GetSharedRenderingData()->m_GfxIndexBuffer, nullptr);
    EXPECT_EQ(mesh->GetVertexData().GetDataPtr(), nullptr);
    // Drawing again later touches nothing that was freed.
    EXPECT_FALSE(Drawable(*mesh));
}

TEST_F(MeshUploadTest, ChannelsTheDeviceCannotReadBecomeFloatWithTheirValues)
{
    Mesh* mesh = NewQuad();
    const Vector4f tangents[4] = {{1, 0, 0, -1}, {0.5f, -0.5f, 0, 1}, {0, 1, 0, -1}, {-1, 0, 0, 1}};
    mesh->SetTangents(tangents, 4);
    VertexChannelsLayout layout = mesh->GetVertexData().GetChannelsLayout();
    layout.channels[kShaderChannelTexCoord0] = {kChannelFormatFloat16, 2};
    layout.channels[kShaderChannelNormal] = {kChannelFormatFloat16, 4};
    layout.channels[kShaderChannelTangent] = {kChannelFormatByte, 4};
    const uint32_t reformat =
        (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelNormal) | (1u << kShaderChannelTangent);
    // Vertex count and channel mask stay the same; just the three channels named in reformat take
    // their format from layout. Normals get four halves, so their fourth component is padding that
    // the conversion to float must drop.
    mesh->ResizeVertices(4, mesh->GetVertexData().GetChannelMask(), reformat, layout);
    ASSERT_EQ(mesh->GetVertexData().GetChannel(kShaderChannelNormal).format, kChannelFormatFloat16);
    // Values every format holds exactly, written in the stored formats.
    const uint16_t halfUVs[8] = {0x0000, 0x3400, 0x3800, 0x3A00, 0x3C00, 0xB800, 0xBC00, 0x3400}; // 0 .25 .5 .75 1 -.5 -1 .25
    const uint16_t halfNormals[4][4] = {
        {0x0000, 0x0000, 0xBC00, 0x3C00}, {0x3800, 0x0000, 0xBA00, 0x0000}, {0xB800, 0x3A00, 0x0000, 0x0000},
        {0x3C00, 0x0000, 0x0000, 0x0000}};
    const int8_t byteTangents[4][4] = {{127, 0, 0, -127}, {64, -64, 0, 127}, {0, 127, 0, -127}, {-127, 0, 0, 127}};
    VertexData& stored = mesh->GetWritableSharedData().m_VertexData;
    // Channels may share a stream, so each vertex is reached by the channel's stride and not by
    // the element size. The copied sizes are those of the stored formats: two halves are 4 bytes,
    // four halves 8, four bytes 4.
    for (unsigned i = 0; i < 4; ++i)
    {
        std::memcpy(stored.GetChannelPointer(kShaderChannelTexCoord0) + i * stored.GetChannelStride(kShaderChannelTexCoord0),
                    halfUVs + 2 * i, 4);
        std::memcpy(stored.GetChannelPointer(kShaderChannelNormal) + i * stored.GetChannelStride(kShaderChannelNormal),
                    halfNormals[i], 8);
        std::memcpy(stored.GetChannelPointer(kShaderChannelTangent) + i * stored.GetChannelStride(kShaderChannelTangent),
                    byteTangents[i], 4);
    }
    const float uvBefore[8] = {0, 0.25f, 0.5f, 0.75f, 1, -0.5f, -1, 0.25f};
    const Vector3f normalsBefore[4] = {{0, 0, -1}, {0.5f, 0, -0.75f}, {-0.5f, 0.75f, 0}, {1, 0, 0}};
    std::vector<Vector4f> tangentsBefore(4);
    // Bytes do not hold values such as 0.5 exactly, so the reference is read back from the mesh
    // instead of being written out by hand. The bound of 0.99 accepts 127 scaled by 127 (1.0) as
    // well as by 128 (about 0.992).
    mesh->ExtractTangentArray(tangentsBefore.data());
    EXPECT_GT(tangentsBefore[0].x, 0.99f) << "the byte values read as float";

    // The device reads both: nothing changes and nothing is allocated.
    const uint8_t* bytes = mesh->GetVertexData().GetDataPtr();
    mesh->UpdateVertexFormat();
    EXPECT_EQ(mesh->GetVertexData().GetDataPtr(), bytes);
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kShaderChannelTexCoord0).format, kChannelFormatFloat16);

    // Half floats refused: the half channels become float (a normal float x 3).
    GetGraphicsCaps().gles.hasHalfVertex = false;
    // The upload itself converts the refused channels in the CPU copy. Passing false keeps that
    // copy, so the values can be extracted afterwards; the tangent stays in bytes because that cap
    // is still true.
    mesh->UploadMeshData(false);
    const ChannelInfo& uv = mesh->GetVertexData().GetChannel(kShaderChannelTexCoord0);
    const ChannelInfo& normal = mesh->GetVertexData().GetChannel(kShaderChannelNormal);
    EXPECT_EQ(uv.format, kChannelFormatFloat);
    EXPECT_EQ(uv.dimension, 2);
    EXPECT_EQ(normal.format, kChannelFormatFloat);
    EXPECT_EQ(normal.dimension, 3);
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kShaderChannelTangent).format, kChannelFormatByte);
    std::vector<float> uvAfter(8);
    std::vector<Vector3f> normalsAfter(4);
    mesh->ExtractUvArray(0, uvAfter.data(), 2);
    mesh->ExtractNormalArray(normalsAfter.data());
    // Exact comparison is right here, since each half value has an exact float equivalent and
    // widening does not round.
    for (size_t i = 0; i < uvAfter.size(); ++i)
        EXPECT_EQ(uvAfter[i], uvBefore[i]);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(normalsAfter[i], normalsBefore[i]) << i;
    }

    // Byte components refused: the byte channel becomes float with the byte values.
    GetGraphicsCaps().gles.hasByteVertex = false;
    // Called directly this time, without an upload, to show that the conversion depends on the
    // caps and not on the upload path.
    mesh->UpdateVertexFormat();
    const ChannelInfo& tangent = mesh->GetVertexData().GetChannel(kShaderChannelTangent);
    EXPECT_EQ(tangent.format, kChannelFormatFloat);
    EXPECT_EQ(tangent.dimension, 4);
    std::vector<Vector4f> tangentsAfter(4);
    mesh->ExtractTangentArray(tangentsAfter.data());
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(tangentsAfter[i].x, tangentsBefore[i].x);
        EXPECT_EQ(tangentsAfter[i].y, tangentsBefore[i].y);
        EXPECT_EQ(tangentsAfter[i].w, tangentsBefore[i].w);
    }
    EXPECT_TRUE(Drawable(*mesh));
}

TEST_F(MeshUploadTest, BoneBoundsGrowByTheBindPoseSpacePositionsOfWeightedVertices)
{
    const Vector3f positions[3] = {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}};
    // Zeroed influences have weight 0 in all slots, so slots not filled below move no bone
    // although their index reads 0.
    BoneInfluence influences[3] = {};
    influences[0].weight[0] = 1.0f; // bone 0
    influences[1].weight[0] = 0.5f; // bones 0 and 1
    influences[1].weight[1] = 0.5f;
    influences[1].boneIndex[1] = 1;
    influences[2].weight[0] = 0.0f; // weight 0: moves no bone
    influences[2].boneIndex[0] = 1;
    Matrix4x4f poses[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    // Bone 1's pose shifts by 10 along x, so its box shows that positions are taken through the
    // bind pose before they are added.
    poses[1].SetTranslate(Vector3f(10, 0, 0));
    MinMaxAABB bounds[2];
    const dynamic_array<BlendShapeVertex> noShapes(kMemTempAlloc);
    const StrideIterator<Vector3f> walk = {reinterpret_cast<const uint8_t*>(positions), sizeof(Vector3f)};
    ComputeBoneBindPoseAABB(poses, 2, walk, influences, 3, noShapes, bounds);
    // Bone 0 gets vertices 0 and 1, (1,0,0) and (0,2,0), hence (0,0,0) to (1,2,0). Vertex 1's
    // weight of 0.5 does not scale its position. Bone 1 gets vertex 1 alone, moved to (10,2,0), so
    // its box is a single point. Vertex 2's z of 3 shows up in neither box.
    EXPECT_EQ(bounds[0].GetMin(), Vector3f(0, 0, 0));
    EXPECT_EQ(bounds[0].GetMax(), Vector3f(1, 2, 0));
    EXPECT_EQ(bounds[1].GetMin(), Vector3f(10, 2, 0));
    EXPECT_EQ(bounds[1].GetMax(), Vector3f(10, 2, 0));

    // A blend shape moves vertex 0 by (0, 0, -4): both corners of its box count.
    dynamic_array<BlendShapeVertex> shapes(kMemTempAlloc);
    BlendShapeVertex moved = {};
    moved.vertex = Vector3f(0, 0, -4);
    moved.index = 0;
    shapes.push_back(moved);
    MinMaxAABB shaped[2];
    ComputeBoneBindPoseAABB(poses, 2, walk, influences, 3, shapes, shaped);
    // Vertex 0 can now reach (1,0,0) + (0,0,-4) = (1,0,-4). That lowers the minimum z to -4, while
    // the unmoved position keeps the maximum z at 0.
    EXPECT_EQ(shaped[0].GetMin(), Vector3f(0, 0, -4));
    EXPECT_EQ(shaped[0].GetMax(), Vector3f(1, 2, 0));
}

// A device reset unloads every mesh's device copy and reloads it, from its
// file when its CPU copy is gone.
TEST_F(MeshUploadTest, ADeviceResetReloadsEveryMesh)
{
    Mesh* readable = NewQuad("Readable");
    readable->UploadMeshData(false);
    Mesh* dropped = LoadMesh(WriteMeshFile("reset.assets", false));
    ASSERT_NE(dropped, nullptr);
    // Counted before the list is cleared, because UploadsOf searches device.uploads.
    const size_t readableUploads = UploadsOf(*readable).size(), droppedUploads = UploadsOf(*dropped).size();
    device.uploads.clear();
    // Clearing the uploads does not reset the call count, so the deletions are measured against
    // this starting value.
    const int deletes = device.CountCalls("DeleteBuffer");

    // Neither mesh is skinned, yet both are reached by this call.
    RecreateSkinnedMeshResources();
    // Two meshes with one vertex buffer and one index buffer each make 4. More deletions are
    // accepted, since other resources may be released too.
    EXPECT_GE(device.CountCalls("DeleteBuffer") - deletes, 4) << "both meshes let go of their buffers";
    EXPECT_EQ(UploadsOf(*readable).size(), readableUploads);
    EXPECT_EQ(UploadsOf(*dropped).size(), droppedUploads);
    EXPECT_TRUE(Drawable(*readable));
    EXPECT_TRUE(Drawable(*dropped));
    EXPECT_EQ(dropped->GetVertexData().GetDataPtr(), nullptr);
}
