/*
 * Runs the billboard batch manager against the recording device of the test fixture and checks
 * what reaches it. Instances added between BeginBatch and EndBatchAndSubmit are gathered by asset,
 * cut into groups that sixteen-bit indices can address, and divided among jobs that write the
 * vertices and indices. The device keeps job sizes in groups, draw calls with their chunks in
 * vbo->draws, and properties in sheets; these pile up until a test clears them. Other tests cover
 * the shader values that depend on the view and how they are restored.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/ShaderNames/ShaderKeywords.h"
#include "Runtime/Trees/Tests/BillboardTestSupport.h"

using namespace billboardtests;

namespace
{
class BillboardBatchTest : public BillboardTest
{
protected:
    // Draws one instance per entry. Each stands at x = its place in the list, so the first float
    // of a written vertex tells which instance it came from. The 0.25 is a fixed rotation that
    // turns up as the eighth float.
    void DrawBatch(const std::vector<const BillboardAsset*>& assets, float widthScale = 1.0f, float extra = 0.0f)
    {
        BillboardBatchManager& manager = BillboardBatchManager::Get();
        manager.BeginBatch(assets.size());
        for (size_t i = 0; i < assets.size(); ++i)
            manager.AddBatchInstance(*assets[i]->GetSharedData(), Vector3f((float)i, 2.0f, 3.0f), widthScale, 1.0f,
                                     0.25f, extra);
        manager.EndBatchAndSubmit(BillboardChannels());
    }
    // Repeats one pointer, so that all instances share the same data and can fall into the same
    // group.
    std::vector<const BillboardAsset*> Repeat(const BillboardAsset& asset, size_t count)
    {
        return std::vector<const BillboardAsset*>(count, &asset);
    }
    // Finds the slot under which the builtin parameter values keep a vector; the result is -1 if
    // the lookup sets none.
    static int Slot(const char* name)
    {
        int slot = -1;
        IsVectorBuiltinParam(name, &slot);
        return slot;
    }
};
}

TEST_F(BillboardBatchTest, GroupsSplitIntoOneJobPer512InstancesAndCutBelow65536Vertices)
{
    BillboardAsset& quad = NewQuadAsset();
    // One vertex used three times: the smallest drawable asset, which lets the instance count
    // equal the vertex count.
    BillboardAsset& point = NewAsset(1.0f, 1.0f, 0.0f, 1, {0, 0, 0});
    struct Case
    {
        const BillboardAsset* asset;
        size_t instances;
        std::vector<std::vector<uint32_t> > jobVertices; // per group, per job
    };
    // The job count is the instance count shifted right by 9, so it rounds down and a job may hold
    // more than 512 instances. 1000 quads give one job of 4000 vertices; 1500 give two jobs of 750
    // instances, 3000 vertices each.
    const Case cases[] = {
        {&quad, 1000, {{4000}}},
        {&quad, 1024, {{2048, 2048}}},
        {&quad, 1500, {{3000, 3000}}},
    };
    for (const Case& c : cases)
    {
        // Drops what the previous case recorded, since the checks below index groups and draws
        // from 0.
        device.groups.clear();
        device.vbo->draws.clear();
        DrawBatch(Repeat(*c.asset, c.instances));
        ASSERT_EQ(c.jobVertices.size(), device.groups.size()) << c.instances;
        ASSERT_EQ(c.jobVertices.size(), device.vbo->draws.size());
        size_t drawn = 0;
        for (size_t g = 0; g < device.groups.size(); ++g)
        {
            uint32_t groupVertices = 0;
            for (uint32_t v : device.groups[g])
                groupVertices += v;
            // The jobs together must fill exactly the vertices the draw call asks for; a gap would
            // draw unwritten memory.
            EXPECT_EQ(groupVertices, device.vbo->draws[g].params.vertexCount);
            EXPECT_LE(groupVertices, 65536u);
            drawn += groupVertices / c.asset->GetVertexCount();
            EXPECT_EQ(c.jobVertices[g], device.groups[g]) << c.instances;
        }
        // Adds up over the groups, so an instance lost or doubled at a cut would show.
        EXPECT_EQ(c.instances, drawn);
    }
    // 70000 one-vertex instances: 65535 and 4465.
    device.groups.clear();
    device.vbo->draws.clear();
    DrawBatch(Repeat(point, 70000));
    ASSERT_EQ(2u, device.vbo->draws.size());
    EXPECT_EQ(65535u, device.vbo->draws[0].params.vertexCount);
    EXPECT_EQ(4465u, device.vbo->draws[1].params.vertexCount);
    // The remainder group follows the same rule: 4465 >> 9 = 8.
    EXPECT_EQ(127u, device.groups[0].size()); // 65535 >> 9
    EXPECT_EQ(8u, device.groups[1].size());
    // Four vertices: groups of 16384.
    device.vbo->draws.clear();
    DrawBatch(Repeat(quad, 20000));
    ASSERT_EQ(2u, device.vbo->draws.size());
    // 16384 instances of four vertices fill 65536, whose highest index, 65535, still fits in
    // sixteen bits. The other 20000 - 16384 = 3616 go into the second draw.
    EXPECT_EQ(4u * 16384u, device.vbo->draws[0].params.vertexCount);
    EXPECT_EQ(4u * 3616u, device.vbo->draws[1].params.vertexCount);
    // Jobs after the first count their vertex base from the group's start.
    const BillboardChunkVBO::Chunk& full = device.vbo->draws[0].chunk;
    // A vertex is nine floats: position, two texture coordinates, width scale, height scale,
    // rotation and one extra value.
    ASSERT_EQ(4u * 16384u * 9u, full.vertices.size());
    // The last index belongs to instance 16383 and the quad's corner 3: 4 * 16383 + 3 = 65535. A
    // job that counted from its own start would give a far smaller number.
    EXPECT_EQ(4u * 16383u + 3u, full.indices.back());
    EXPECT_EQ(16383.0f, full.vertices[(4 * 16383) * 9]);
    // The second group goes on with instance 16384, but its indices start again at 0, so the sixth
    // index is the quad's plain 3.
    EXPECT_EQ(16384.0f, device.vbo->draws[1].chunk.vertices[0]);
    EXPECT_EQ(3u, device.vbo->draws[1].chunk.indices[5]);
}

TEST_F(BillboardBatchTest, AlternatingAssetsDrawAsOneGroupEachInTheirOrder)
{
    BillboardAsset& a = NewQuadAsset();
    BillboardAsset& b = NewAsset(3.0f, 5.0f, 1.0f, 3, {0, 1, 2}, 0);
    // The list mixes the assets, yet each must end up in one draw. Groups come in the order in
    // which their assets first appear, and instances keep their order inside a group.
    DrawBatch({&a, &b, &a, &b});
    ASSERT_EQ(2u, device.vbo->draws.size());
    ASSERT_EQ(2u, device.sheets.size());
    const int size = PropertyName("orvel_BillboardSize");
    // The size property holds width, height and bottom, in that order; the fourth component stays
    // 0.
    EXPECT_EQ(Vector4f(1, 2, 0, 0), device.sheets[0][size]);
    EXPECT_EQ(Vector4f(3, 5, 1, 0), device.sheets[1][size]);
    // A A: the instances placed 0 and 2, in that order.
    const BillboardChunkVBO::Chunk& first = device.vbo->draws[0].chunk;
    ASSERT_EQ(8u * 9u, first.vertices.size());
    EXPECT_EQ(0.0f, first.vertices[0]);
    // Four vertices of nine floats further on, the second quad of this group begins; its x of 2
    // shows that the instance at 1 was left to the other group.
    EXPECT_EQ(2.0f, first.vertices[4 * 9]);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}), first.indices);
    // B B: placed 1 and 3; an asset without images gives zero info and no image property.
    const BillboardChunkVBO::Chunk& second = device.vbo->draws[1].chunk;
    EXPECT_EQ(1.0f, second.vertices[0]);
    EXPECT_EQ(3.0f, second.vertices[3 * 9]);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 3, 4, 5}), second.indices);
    EXPECT_EQ(Vector4f(0, 0, 0, 0), device.sheets[1][PropertyName("orvel_BillboardInfo")]);
    // Asks with count, because operator[] on the map would insert the missing key.
    EXPECT_EQ(0u, device.sheets[1].count(PropertyName("orvel_BillboardImageTexCoords0")));
    EXPECT_EQ(1u, device.sheets[0].count(PropertyName("orvel_BillboardImageTexCoords0")));
}

TEST_F(BillboardBatchTest, WrittenVerticesMatchAHandComputation)
{
    BillboardAsset& odd = NewAsset(1.0f, 1.0f, 0.0f, 3, {2, 1, 0, 1, 2}); // an odd index count
    BillboardBatchManager& manager = BillboardBatchManager::Get();
    // A single billboard takes no position, so its first three floats are 0; the scales 2 and 3,
    // the rotation 0.5 and the extra 0.75 repeat on each vertex.
    manager.DrawSingleBillboard(BillboardChannels(), *odd.GetSharedData(), 2.0f, 3.0f, 0.5f, 0.75f);
    DrawBatch(Repeat(odd, 2), 1.5f, 0.5f);
    ASSERT_EQ(2u, device.vbo->draws.size());
    const BillboardChunkVBO::Chunk& single = device.vbo->draws[0].chunk;
    EXPECT_FALSE(device.vbo->draws[0].hasParams);
    const std::vector<float> expectedSingle = {0, 0, 0, 0, 0, 2, 3, 0.5f, 0.75f, 0, 0, 0, 1, 1, 2, 3, 0.5f, 0.75f,
                                               0, 0, 0, 2, 0, 2, 3, 0.5f, 0.75f};
    EXPECT_EQ(expectedSingle, single.vertices);
    EXPECT_EQ((std::vector<uint16_t>{2, 1, 0, 1, 2}), single.indices);

    const BillboardChunkVBO::Chunk& batch = device.vbo->draws[1].chunk;
    ASSERT_EQ(6u * 9u, batch.vertices.size());
    // Float 27 is the start of the second instance, as the first one fills three vertices of nine
    // floats.
    const std::vector<float> second(batch.vertices.begin() + 27, batch.vertices.begin() + 36);
    EXPECT_EQ((std::vector<float>{1, 2, 3, 0, 0, 1.5f, 1, 0.25f, 0.5f}), second);
    // The second instance repeats the five indices with 3 added to each: 2, 1, 0, 1, 2 becomes 5,
    // 4, 3, 4, 5. An odd count must not lose or add an index where two instances meet.
    EXPECT_EQ((std::vector<uint16_t>{2, 1, 0, 1, 2, 5, 4, 3, 4, 5}), batch.indices);
    EXPECT_EQ(10u, device.vbo->draws[1].params.indexCount);
}

TEST_F(BillboardBatchTest, NothingToDrawAsksForNoChunk)
{
    BillboardAsset& quad = NewQuadAsset();
    BillboardAsset& noIndices = NewAsset(1.0f, 1.0f, 0.0f, 4, {});
    BillboardAsset& pastTheEnd = NewAsset(1.0f, 1.0f, 0.0f, 3, {0, 1, 3});
    BillboardBatchManager& manager = BillboardBatchManager::Get();
    struct Case
    {
        const BillboardAsset* asset;
        float widthScale, heightScale;
    };
    // A scale must be greater than 0. NaN is listed because it fails every comparison, so a test
    // for "zero or less" would let it through. The last two assets are undrawable: one has no
    // indices, the other uses index 3 with three vertices.
    const Case cases[] = {
        {&quad, 0.0f, 1.0f}, {&quad, 1.0f, 0.0f}, {&quad, -1.0f, 1.0f}, {&quad, NAN, 1.0f},
        {&noIndices, 1.0f, 1.0f}, {&pastTheEnd, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        manager.DrawSingleBillboard(BillboardChannels(), *c.asset->GetSharedData(), c.widthScale, c.heightScale, 0, 0);
        manager.BeginBatch(1);
        manager.AddBatchInstance(*c.asset->GetSharedData(), Vector3f(0, 0, 0), c.widthScale, c.heightScale, 0, 0);
        manager.EndBatchAndSubmit(BillboardChannels());
    }
    manager.BeginBatch(0);
    manager.EndBatchAndSubmit(BillboardChannels());
    // The device is not cleared between the cases, so this covers the single draws, the batches
    // and the empty batch together. Asking for a chunk and then leaving it unused would already
    // fail.
    EXPECT_EQ(0, device.vbo->chunksAsked);
    EXPECT_TRUE(device.vbo->draws.empty());
    EXPECT_TRUE(device.groups.empty());
}

TEST_F(BillboardBatchTest, DataChangedAfterSubmissionKeepsTheHeldGeometry)
{
    BillboardAsset& quad = NewQuadAsset();
    const SharedBillboardData* before = quad.GetSharedData();
    BillboardBatchManager& manager = BillboardBatchManager::Get();
    manager.BeginBatch(1);
    manager.AddBatchInstance(*before, Vector3f(0, 0, 0), 1, 1, 0, 0);
    manager.EndBatchAndSubmit(BillboardChannels());
    // Comes after the submission, so the recorded sheet must still show the old width of 1.
    quad.SetWidth(4.0f);
    ASSERT_EQ(1u, device.sheets.size());
    EXPECT_EQ(Vector4f(1, 2, 0, 0), device.sheets[0][PropertyName("orvel_BillboardSize")]);
    EXPECT_EQ(1, quad.GetSharedData()->GetRefCount()) << "the jobs gave back their references";
}

TEST_F(BillboardBatchTest, OrientationFollowsTheViewAndFallsBackWhenLookingStraightDown)
{
    struct Case
    {
        Matrix4x4f view;
        Vector3f tangent;
        float angle;
    };
    Matrix4x4f identity = Matrix4x4f::identity;
    // Here the third row has no horizontal part, so it gives no direction for the billboard to
    // turn to and a fallback must step in.
    Matrix4x4f down = Matrix4x4f::identity; // third row (0, -1, 0): looking straight down
    down.Get(1, 1) = 0.0f;
    down.Get(1, 2) = 1.0f;
    down.Get(2, 1) = -1.0f;
    down.Get(2, 2) = 0.0f;
    Matrix4x4f side = Matrix4x4f::identity; // third row (1, 0, 0)
    side.Get(0, 0) = 0.0f;
    side.Get(0, 2) = -1.0f;
    side.Get(2, 0) = 1.0f;
    side.Get(2, 2) = 0.0f;
    // The flat views fit one rule: a third row (x, 0, z) gives the tangent (-z, 0, x) and the
    // angle atan2(z, x). Looking down gives the same result as a row (0, 0, -1), with the angle as
    // 3/2 pi because negative angles are wrapped up by a full turn.
    const Case cases[] = {
        {identity, Vector3f(-1, 0, 0), 3.14159265f / 2.0f},
        {down, Vector3f(1, 0, 0), 3.0f * 3.14159265f / 2.0f},
        {side, Vector3f(0, 0, 1), 0.0f},
    };
    for (const Case& c : cases)
    {
        Vector3f tangent, normal;
        float angle;
        BillboardBatchManager::CalculateBillboardProperties(c.view, tangent, normal, angle);
        EXPECT_NEAR(c.tangent.x, tangent.x, 1e-6f);
        EXPECT_NEAR(c.tangent.z, tangent.z, 1e-6f);
        EXPECT_NEAR(c.angle, angle, 1e-5f);
        EXPECT_GE(angle, 0.0f);
        // Whatever the view, the normal lies flat and at a right angle to the tangent, so
        // billboards stay upright.
        EXPECT_NEAR(0.0f, Dot(normal, tangent), 1e-6f);
        EXPECT_NEAR(0.0f, normal.y, 1e-6f);
    }
}

TEST_F(BillboardBatchTest, ShadowViewsRestoreTheCameraValues)
{
    ShaderKeywordSet keywords;
    BuiltinShaderParamValues values;
    const int keyword = BillboardBatchManager::GetFaceCameraPositionKeyword();
    EXPECT_STREQ("BILLBOARD_FACE_CAMERA_POS", keywords::GetKeywordName(keyword));
    BillboardBatchManager::SetBillboardShaderProps(keywords, values, true, Matrix4x4f::identity, Vector3f(1, 2, 3));
    EXPECT_TRUE(keywords.IsEnabled(keyword));
    const Vector4f camera = values.GetVectorParam(Slot("orvel_BillboardCameraParams"));
    EXPECT_EQ(Vector3f(1, 2, 3), Vector3f(camera.x, camera.y, camera.z));
    // The fourth component of the camera parameters carries the billboard angle, pi / 2 for the
    // identity view.
    EXPECT_NEAR(3.14159265f / 2.0f, camera.w, 1e-5f);
    EXPECT_EQ(Vector4f(-1, 0, 0, 0), values.GetVectorParam(Slot("orvel_BillboardTangent")));
    const Vector4f normal = values.GetVectorParam(Slot("orvel_BillboardNormal"));
    {
        // Apply overwrites the keyword and the values; leaving the block puts back what was there
        // before, so the checks after it see the camera's settings again.
        BillboardBatchManager::AutoBillboardShaderProps scope(keywords, values);
        scope.Apply(false, Matrix4x4f::identity, Vector3f(7, 8, 9));
        EXPECT_FALSE(keywords.IsEnabled(keyword));
        EXPECT_EQ(7.0f, values.GetVectorParam(Slot("orvel_BillboardCameraParams")).x);
    }
    EXPECT_TRUE(keywords.IsEnabled(keyword));
    EXPECT_EQ(camera, values.GetVectorParam(Slot("orvel_BillboardCameraParams")));
    EXPECT_EQ(normal, values.GetVectorParam(Slot("orvel_BillboardNormal")));
    {
        // Not applied: what changed meanwhile stays.
        BillboardBatchManager::AutoBillboardShaderProps scope(keywords, values);
        keywords.Disable(keyword);
    }
    EXPECT_FALSE(keywords.IsEnabled(keyword));
}

TEST_F(BillboardBatchTest, InfoCountsEveryImageButOnlySixteenGetAProperty)
{
    BillboardAsset& many = NewAsset(1.0f, 1.0f, 0.0f, 3, {0, 1, 2}, 20);
    BillboardBatchManager::Get().DrawSingleBillboard(BillboardChannels(), *many.GetSharedData(), 1, 1, 0, 0);
    ASSERT_EQ(1u, device.sheets.size());
    std::map<int, Vector4f>& sheet = device.sheets[0];
    const Vector4f info = sheet[PropertyName("orvel_BillboardInfo")];
    EXPECT_EQ(20.0f, info.x);
    // The second component is images per radian: 20 / 6.2831855, about 3.18. It turns an angle
    // into an image number and so has to use the full count of 20.
    EXPECT_FLOAT_EQ(1.0f / (6.2831855f / 20.0f), info.y);
    // Index 15 is the last image with a property of its own; images 16 to 19 get none.
    EXPECT_EQ(Vector4f(15, 0, 0.5f, 0.5f), sheet[PropertyName("orvel_BillboardImageTexCoords15")]);
    // Size and info plus sixteen images make 18 entries. Anything written for the remaining four
    // images would raise the number.
    EXPECT_EQ(2u + 16u, sheet.size());
}
