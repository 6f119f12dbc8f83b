/*
 * Checks the free functions that draw a texture as a plain quad or as a nine-slice grid, by
 * reading back the vertices and indices they write. DrawOn makes a capturing device current, runs
 * one draw and puts the fixture's device back, so the assertions work on a copy of the chunk and
 * not on device memory. The last two tests look at property sheets instead: the texture that a
 * caller's material receives, and the scale that makes up for the padding of an upload.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/legacy-gui/DrawGUITexture.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/legacy-gui/Tests/GUIDrawTestSupport.h"
#include "Runtime/Textures/Tests/TextureObjectTestSupport.h"

namespace
{
using guitests::CapturingVBO;
using guitests::DrawDevice;

class DrawGUITextureTest : public texturetests::TextureObjectTest
{
protected:
    void SetUp() override
    {
        TextureObjectTest::SetUp();
        texture = NewFilledTexture(16, 8, kTexFormatRGBA32, 0);
    }
    /// Draws on the capturing device and returns its buffer.
    template<class Draw>
    CapturingVBO& DrawOn(Draw draw, bool refuse = false)
    {
        // The capturing device is current only while draw runs. The buffer belongs to drawDevice,
        // a member of the fixture, so the returned reference outlives the switch back.
        SetGfxDevice(&drawDevice);
        CapturingVBO& vbo = static_cast<CapturingVBO&>(drawDevice.GetDynamicVBO());
        vbo.refuse = refuse;
        draw();
        SetGfxDevice(&device);
        return vbo;
    }

    DrawDevice drawDevice;
    Texture2D* texture = nullptr;
};

TEST_F(DrawGUITextureTest, PlainQuadIsRoundedAndUpright)
{
    const ColorRGBA32 color(10, 20, 30, 40);
    // The edges 0.4 and 10.4 round to 0 and 10, and 0.6 and 10.6 to 1 and 11, so the quad keeps
    // its size of 10 pixels.
    CapturingVBO& vbo = DrawOn([&] { DrawGUITexture(RectT<float>(0.4f, 0.6f, 10, 10), texture, color, nullptr); });
    ASSERT_EQ(4u, vbo.vertices.size());
    // Two triangles that share the diagonal from vertex 1 to vertex 2.
    EXPECT_EQ((std::vector<uint16_t>{0, 2, 1, 1, 2, 3}), vbo.indices);
    const GUIVertex& first = vbo.vertices[0];
    EXPECT_EQ(0.0f, first.x);
    EXPECT_EQ(11.0f, first.y); // (xMin, yMax) carries (uMin, vMin)
    EXPECT_EQ(0.0f, first.u);
    EXPECT_EQ(0.0f, first.v);
    EXPECT_EQ(10.0f, vbo.vertices[3].x);
    EXPECT_EQ(1.0f, vbo.vertices[3].y);
    EXPECT_EQ(1.0f, vbo.vertices[3].u);
    EXPECT_EQ(1.0f, vbo.vertices[3].v);
    EXPECT_EQ(0.0f, first.z);
    EXPECT_EQ(color.GetUInt32(), first.color);
}

TEST_F(DrawGUITextureTest, NegativeCoordinatesRoundHalfUp)
{
    // A half goes towards positive infinity: -0.5 becomes 0, where rounding away from zero would
    // give -1. The edges -2.7 and 2.3 go to the nearest whole numbers, -3 and 2.
    CapturingVBO& vbo = DrawOn([&] { DrawGUITexture(RectT<float>(-2.7f, -0.5f, 5, 5), texture, ColorRGBA32(), nullptr); });
    ASSERT_EQ(4u, vbo.vertices.size());
    EXPECT_EQ(-3.0f, vbo.vertices[0].x);
    EXPECT_EQ(2.0f, vbo.vertices[1].x);
    EXPECT_EQ(0.0f, vbo.vertices[2].y);
}

TEST_F(DrawGUITextureTest, SwizzledColours)
{
    GetGraphicsCaps().needsToSwizzleVertexColors = true;
    CapturingVBO& vbo = DrawOn([&] { DrawGUITexture(RectT<float>(0, 0, 4, 4), texture, ColorRGBA32(1, 2, 3, 4), nullptr); });
    // The flag is global, so it is cleared before ASSERT_EQ can leave the test early.
    GetGraphicsCaps().needsToSwizzleVertexColors = false;
    ASSERT_EQ(4u, vbo.vertices.size());
    EXPECT_EQ(ColorRGBA32(3, 2, 1, 4).GetUInt32(), vbo.vertices[0].color);
}

TEST_F(DrawGUITextureTest, NineSliceGrid)
{
    CapturingVBO& vbo =
        DrawOn([&] { DrawGUITexture(RectT<float>(0, 0, 40, 20), texture, 4, 4, 2, 2, ColorRGBA32(), nullptr); });
    ASSERT_EQ(16u, vbo.vertices.size());
    // Nine cells of two triangles each: 9 * 6 = 54 indices over the 4 x 4 vertices.
    ASSERT_EQ(54u, vbo.indices.size());
    EXPECT_EQ((std::vector<uint16_t>{0, 4, 1, 1, 4, 5}), std::vector<uint16_t>(vbo.indices.begin(), vbo.indices.begin() + 6));
    EXPECT_EQ((std::vector<uint16_t>{10, 14, 11, 11, 14, 15}), std::vector<uint16_t>(vbo.indices.end() - 6, vbo.indices.end()));
    // The texture is 16 x 8, so a border of 4 texels is 4/16 = 0.25 in u and one of 2 texels is
    // 2/8 = 0.25 in v. The rows start at y 20 because the greatest y carries v 0.
    const float xs[4] = {0, 4, 36, 40}, us[4] = {0, 0.25f, 0.75f, 1};
    const float ys[4] = {20, 18, 2, 0}, vs[4] = {0, 0.25f, 0.75f, 1};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            const GUIVertex& vertex = vbo.vertices[4 * row + column];
            EXPECT_EQ(xs[column], vertex.x);
            EXPECT_EQ(ys[row], vertex.y);
            EXPECT_FLOAT_EQ(us[column], vertex.u);
            EXPECT_FLOAT_EQ(vs[row], vertex.v);
        }

    // A source rectangle of the right half: the inner columns meet.
    CapturingVBO& half = DrawOn([&] {
        // Borders are measured against the whole texture, not the source rectangle: 0.5 + 4/16 and
        // 1 - 4/16 both give 0.75.
        DrawGUITexture(RectT<float>(0, 0, 40, 20), texture, RectT<float>(0.5f, 0, 0.5f, 1), 4, 4, 0, 0, ColorRGBA32(),
                       nullptr);
    });
    EXPECT_FLOAT_EQ(0.75f, half.vertices[1].u);
    EXPECT_FLOAT_EQ(0.75f, half.vertices[2].u);
}

TEST_F(DrawGUITextureTest, NullTextureAndRefusedChunks)
{
    LogCapture log;
    CapturingVBO& vbo = DrawOn([&] { DrawGUITexture(RectT<float>(0, 0, 4, 4), nullptr, ColorRGBA32(), nullptr); });
    EXPECT_EQ(1, log.Count("DrawGUITexture: texture is null"));
    EXPECT_TRUE(log.AllModesAre(1));
    EXPECT_EQ(0, vbo.requests);

    CapturingVBO& refused =
        DrawOn([&] { DrawGUITexture(RectT<float>(0, 0, 4, 4), texture, ColorRGBA32(), nullptr); }, true);
    // The refusal comes after the request, so one request is counted, but without a chunk nothing
    // is written or released.
    EXPECT_EQ(1, refused.requests);
    EXPECT_TRUE(refused.vertices.empty());
}

TEST_F(DrawGUITextureTest, CallersMaterialGetsTheTexture)
{
    Orvel::Material* material = static_cast<Orvel::Material*>(Produce(21));
    ASSERT_NE(nullptr, material);
    DrawOn([&] { DrawGUITexture(RectT<float>(0, 0, 4, 4), texture, ColorRGBA32(), material); });
    static Lumora::FastPropertyName mainTex("_MainTex");
    ShaderPropertySheet& properties = material->GetWritableProperties();
    const int offset = properties.FindPropertyOffset(mainTex.index, ShaderPropertySheet::kTexture);
    // A negative offset means that the sheet has no such texture, so the test stops before it uses
    // the offset.
    ASSERT_GE(offset, 0);
    EXPECT_EQ(texture->GetTextureID(), properties.GetTextureAt(offset)->textureID);
}

TEST_F(DrawGUITextureTest, PaddedTexturesAreScaled)
{
    static Lumora::FastPropertyName mainTex("_MainTex");
    const struct
    {
        int npotSupport;
        int width, height;
        // With npotSupport 0 the upload is padded to the next power of two: 100/128 = 0.78125 and
        // 60/64 = 0.9375. Sizes that are already powers of two, or npotSupport 2, need no scaling.
        float scaleX, scaleY;
    } cases[] = {{0, 100, 60, 0.78125f, 0.9375f}, {0, 64, 32, 1, 1}, {2, 100, 60, 1, 1}};
    for (const auto& c : cases)
    {
        GetGraphicsCaps().npotSupport = c.npotSupport;
        Texture2D* padded = NewFilledTexture(c.width, c.height, kTexFormatRGBA32, 0);
        ShaderPropertySheet properties;
        HandleGUITextureProps(&properties, padded);
        const int offset = properties.FindPropertyOffset(mainTex.index, ShaderPropertySheet::kTexture);
        ASSERT_GE(offset, 0);
        // The texture entry does not hold the scale itself but the offset of a vector in the same
        // sheet: scale in x and y, offset in z and w.
        const Vector4f scaleOffset = *properties.GetVectorAt(properties.GetTextureAt(offset)->scaleOffsetOffset);
        EXPECT_FLOAT_EQ(c.scaleX, scaleOffset.x) << c.width << " npot " << c.npotSupport;
        EXPECT_FLOAT_EQ(c.scaleY, scaleOffset.y) << c.width << " npot " << c.npotSupport;
        EXPECT_EQ(0.0f, scaleOffset.z);
        EXPECT_EQ(0.0f, scaleOffset.w);
    }
}
}
