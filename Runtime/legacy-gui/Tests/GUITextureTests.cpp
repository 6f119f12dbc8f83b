/*
 * Follows a GUI texture element from its rectangle on screen through its property sheet and vertex
 * grid to its serialized form. The fixture installs a material and shader as the shared GUI
 * globals before a test makes an element, because setting a texture or colour builds the sheet
 * from them. Drawing goes to the capturing buffer, so tests compare vertices, indices, matrices
 * and pass counts without a real device. The last tests compare the streamed bytes and the type
 * tree with expectations written by hand. TearDown undoes the changes to global state in an order
 * that matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"
#include "Runtime/legacy-gui/DrawGUITexture.h"
#include "Runtime/legacy-gui/Tests/GUITextureShader.h"
#include "Runtime/legacy-gui/Tests/LegacyGUITestSupport.h"

namespace
{
using guitests::LegacyGUITest;

const Rectf kCamera640x480(0, 0, 640, 480);

/// With the fixture GUI texture shader as the shared GUI material, so that elements build their sheets.
class GUITextureTest : public LegacyGUITest
{
protected:
    void SetUp() override
    {
        LegacyGUITest::SetUp();
        ShaderTests::EnsureShaderSystem();
        m_Programs.Install();
        m_Shader.reset(new ShaderTests::ShaderObject());
        Shader* shader = m_Shader->get();
        const std::vector<uint8_t> blob = GUITextureTests::GUITextureShaderBlob();
        // The script refers to its programs only by index, so the blob that holds them is filled
        // before the script is set.
        shader->GetSubProgramBlob().assign(blob.data(), blob.data() + blob.size());
        shader->SetScript(OrvelStr(GUITextureTests::GUITextureShaderText().c_str()));
        ASSERT_NE(nullptr, shader->GetParsedShader());
        m_Material = Orvel::Material::CreateMaterial(shader, 0);
        gGUI2DMaterial = m_Material;
        gGUI2DShader = shader;
        // One test changes this limit, which is global to all textures, so the value found here is
        // put back in TearDown.
        m_SavedLimit = Texture::GetMasterTextureLimit();
    }
    void TearDown() override
    {
        Texture::SetMasterTextureLimit(m_SavedLimit, false);
        // The shared pointers are cleared before the material and shader they point to are
        // destroyed.
        ForgetGUI2DMaterial();
        // SetUp returns early when the shader does not parse, and the material is then still null.
        if (m_Material != nullptr)
            DestroySingleObject(m_Material);
        // While the device is there: its programs go back to it.
        m_Shader.reset();
        LegacyGUITest::TearDown();
    }

    /// The "_MainTex" scale of a sheet.
    static Vector2f MainTexScale(const ShaderPropertySheet& sheet)
    {
        static Lumora::FastPropertyName mainTex("_MainTex");
        const int offset = sheet.FindPropertyOffset(mainTex.index, ShaderPropertySheet::kTexture);
        EXPECT_GE(offset, 0);
        // EXPECT_GE does not stop the function, and the ASSERT forms cannot be used in one that
        // returns a value. The scale of -1 matches no expected one, so the caller's check fails
        // too.
        if (offset < 0)
            return Vector2f(-1, -1);
        const Vector4f scaleOffset = *sheet.GetVectorAt(sheet.GetTextureAt(offset)->scaleOffsetOffset);
        return Vector2f(scaleOffset.x, scaleOffset.y);
    }
    static TextureID MainTexID(const ShaderPropertySheet& sheet)
    {
        static Lumora::FastPropertyName mainTex("_MainTex");
        const int offset = sheet.FindPropertyOffset(mainTex.index, ShaderPropertySheet::kTexture);
        // Without the property the default ID comes back, so that GetTextureAt is not called with
        // a negative offset.
        return offset >= 0 ? sheet.GetTextureAt(offset)->textureID : TextureID();
    }
    /// Draws box with element on the capturing buffer; the vertices written (none when it drew nothing).
    std::vector<GUIVertex> DrawBox(GUITexture& element, const Rectf& box)
    {
        guitests::CapturingVBO& vbo = layerDevice.Chunks();
        // The buffer keeps its last chunk until another one is released. Without the clearing, a
        // draw that writes nothing would return the vertices of the draw before.
        vbo.vertices.clear();
        vbo.indices.clear();
        element.DrawGUITexture(box);
        return vbo.vertices;
    }

    ShaderTests::ProgramFactory m_Programs;
    std::unique_ptr<ShaderTests::ShaderObject> m_Shader;
    Orvel::Material* m_Material = nullptr;
    int m_SavedLimit = 0;
};

TEST_F(GUITextureTest, DrawBoxFromPositionScaleAndInset)
{
    GUITexture& element = NewElement(NewImage(4, 4), Vector3f(0.5f, 0.5f, 0), Rectf(-32, -32, 64, 64));
    // The position gives the centre (320, 240), and the inset moves it by -32 each way to (288,
    // 208). The size is that of the inset alone.
    EXPECT_EQ(Rectf(288, 208, 64, 64), element.CalculateDrawBox(kCamera640x480));
    EXPECT_EQ(Rectf(288, 208, 64, 64), element.CalculateDrawBox(Rectf(100, 50, 640, 480)))
        << "the camera rectangle's origin is not used";
    EXPECT_EQ(element.CalculateDrawBox(kCamera640x480), element.GetScreenRect(kCamera640x480));

    // Scaled to a quarter of the viewport around (0.25, 0.75), then moved and grown by the inset.
    element.GetGameObject().GetComponentTransform().SetPosition(Vector3f(0.25f, 0.75f, 0));
    element.GetGameObject().GetComponentTransform().SetLocalScale(Vector3f(0.5f, 0.5f, 1));
    element.SetPixelInset(Rectf(10, -20, 6, 8));
    // In x the scaled box starts at 0.25 * 640 - 320 / 2 = 0, and the inset moves it to 10. In y
    // it starts at 0.75 * 480 - 240 / 2 = 240, and the inset moves it to 220.
    const Rectf box = element.CalculateDrawBox(kCamera640x480);
    EXPECT_FLOAT_EQ(10.0f, box.x);
    EXPECT_FLOAT_EQ(220.0f, box.y);
    EXPECT_FLOAT_EQ(0.5f * 640 + 6, box.width);
    EXPECT_FLOAT_EQ(0.5f * 480 + 8, box.height);
}

TEST_F(GUITextureTest, ResetDefaults)
{
    GUITexture& element = NewElement(nullptr, Vector3f(0, 0, 0), Rectf(1, 2, 3, 4));
    // Every value is first moved away from its default, so that the defaults checked below must
    // come from Reset and not from the creation of the element.
    element.SetColor(ColorRGBAf(1, 0, 0, 1));
    element.SetBorders(1, 2, 3, 4);
    element.Reset();
    EXPECT_EQ(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), element.GetColor());
    EXPECT_EQ(Rectf(0, 0, 0, 0), element.GetPixelInset());
    // The OR of the four borders is 0 only when each of them is 0.
    EXPECT_EQ(0, element.GetLeftBorder() | element.GetRightBorder() | element.GetTopBorder() | element.GetBottomBorder());
}

TEST_F(GUITextureTest, TheBoxIsRoundedToWholePixels)
{
    GUITexture& element = NewElement(NewImage(4, 4), Vector3f(0, 0, 0), Rectf());
    // The edges round to whole pixels: 10.5 to 11, 110.7 to 111, 20.4 to 20 and 70.4 to 70. Vertex
    // 3 ends the first row and vertex 12 starts the last one.
    const std::vector<GUIVertex> vertices = DrawBox(element, Rectf(10.5f, 20.4f, 100.2f, 50));
    ASSERT_EQ(16u, vertices.size());
    EXPECT_EQ(11.0f, vertices[0].x);
    EXPECT_EQ(111.0f, vertices[3].x);
    EXPECT_EQ(20.0f, vertices[0].y);
    EXPECT_EQ(70.0f, vertices[12].y);
    // Without borders the inner rows and columns lie on the outer ones: one quad.
    EXPECT_EQ(vertices[0].x, vertices[1].x);
    EXPECT_EQ(vertices[3].x, vertices[2].x);
    EXPECT_EQ(vertices[0].y, vertices[4].y);
    EXPECT_EQ(vertices[12].y, vertices[8].y);
}

TEST_F(GUITextureTest, BorderedGridEqualsTheHandBuiltOne)
{
    GUITexture& element = NewElement(NewImage(32, 32), Vector3f(0, 0, 0), Rectf());
    element.SetBorders(8, 8, 8, 8);
    element.SetColor(ColorRGBAf(1.0f, 0.5f, 0.0f, 0.25f));
    const std::vector<GUIVertex> vertices = DrawBox(element, Rectf(100, 50, 128, 64));
    // The inner lines lie 8 pixels inside the box: 100 + 8 and 228 - 8, 50 + 8 and 114 - 8. In the
    // texture the same border is 8/32 = 0.25. Here y and v grow together, as the pixel space has y
    // up.
    const float xs[4] = {100, 108, 220, 228}, ys[4] = {50, 58, 106, 114};
    const float us[4] = {0, 0.25f, 0.75f, 1}, vs[4] = {0, 0.25f, 0.75f, 1};
    // Red is in the lowest byte and alpha in the highest. 0.5 * 255 = 127.5 rounds to 128, and
    // 0.25 * 255 = 63.75 rounds to 64.
    const uint32_t color = 255u | 128u << 8 | 0u << 16 | 64u << 24;
    std::vector<GUIVertex> expected;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            expected.push_back({xs[column], ys[row], 0.0f, color, us[column], vs[row]});
    ASSERT_EQ(expected.size(), vertices.size());
    // Compares the raw bytes, so position, depth, packed colour and UVs must match to the last bit
    // and in the same order.
    EXPECT_EQ(0, std::memcmp(expected.data(), vertices.data(), expected.size() * sizeof(GUIVertex)));

    std::vector<uint16_t> indices;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            const int i = 4 * row + column;
            // Each cell is split along the diagonal from i + 1 to i + 4. Cell 0 gives 0, 4, 1 and
            // 1, 4, 5.
            for (int index : {i, i + 4, i + 1, i + 1, i + 4, i + 5})
                indices.push_back((uint16_t)index);
        }
    EXPECT_EQ(indices, layerDevice.Chunks().indices);
}

TEST_F(GUITextureTest, ColoursAreClampedRoundedAndSwizzledByTheCaps)
{
    GUITexture& element = NewElement(NewImage(4, 4), Vector3f(0, 0, 0), Rectf());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    element.SetColor(ColorRGBAf(2.0f, -1.0f, nan, 0.5f));
    // 2 is clamped to 255, while -1 and NaN both become 0; 0.5 rounds to 128.
    EXPECT_EQ(255u | 0u << 8 | 0u << 16 | 128u << 24, DrawBox(element, Rectf(0, 0, 4, 4))[0].color);
    GetGraphicsCaps().needsToSwizzleVertexColors = true;
    element.SetColor(ColorRGBAf(1.0f, 0.0f, 0.2f, 1.0f));
    // Red and blue change places: blue, 0.2 * 255 = 51, is now in the lowest byte and red in the
    // third. Green and alpha stay where they were.
    EXPECT_EQ(51u | 0u << 8 | 255u << 16 | 255u << 24, DrawBox(element, Rectf(0, 0, 4, 4))[0].color);
}

TEST_F(GUITextureTest, BadBordersAndEmptyTexturesDrawTheGridAsComputed)
{
    GUITexture& element = NewElement(NewImage(32, 32), Vector3f(0, 0, 0), Rectf());
    // The order is left, right, top, bottom. SetBorders and the draw take negative and oversized
    // values as they are, so the inner lines can leave the box or cross each other.
    element.SetBorders(-8, 100, 3000, -2);
    LogCapture log;
    std::vector<GUIVertex> vertices = DrawBox(element, Rectf(0, 0, 20, 10));
    ASSERT_EQ(16u, vertices.size());
    // The left line is at 0 - 8 = -8 and the right one at 20 - 100 = -80, left of it. The UVs
    // follow the same sums: -8/32 = -0.25 and 1 - 100/32 = -2.125.
    EXPECT_EQ(-8.0f, vertices[1].x);
    EXPECT_EQ(-80.0f, vertices[2].x);
    EXPECT_FLOAT_EQ(-0.25f, vertices[1].u) << "UVs may leave [0, 1]";
    EXPECT_FLOAT_EQ(1.0f - 100.0f / 32, vertices[2].u);

    // A texture without pixels: the border UVs are those of the outer grid.
    Texture2D* empty = NewObject<Texture2D>(ClassTraits_Texture2D::kClassID);
    empty->Reset();
    // Makes sure that the texture has no width, for this is the case where dividing a border by
    // the texture size would give no finite UV.
    ASSERT_EQ(0, empty->GetDataWidth());
    element.SetTexture(empty);
    element.SetBorders(4, 4, 4, 4);
    vertices = DrawBox(element, Rectf(0, 0, 20, 10));
    ASSERT_EQ(16u, vertices.size());
    // Vertex 5 is row 1, column 1, vertex 6 is the next column and vertex 9 the next row. They
    // carry the UVs of the outer edges although the borders are 4 pixels wide.
    EXPECT_EQ(0.0f, vertices[5].u);
    EXPECT_EQ(1.0f, vertices[6].u);
    EXPECT_EQ(0.0f, vertices[5].v);
    EXPECT_EQ(1.0f, vertices[9].v);

    // NaN and infinite insets go through as they are.
    element.SetTexture(NewImage(4, 4));
    element.SetPixelInset(Rectf(std::numeric_limits<float>::quiet_NaN(), 0, std::numeric_limits<float>::infinity(), 4));
    // The draws above left their chunks in the list; after the clearing, the count of 1 belongs to
    // the render below.
    layerDevice.Chunks().chunks.clear();
    element.RenderGUIElement(kCamera640x480);
    EXPECT_EQ(1u, layerDevice.Chunks().chunks.size());
    EXPECT_EQ(0, log.Count("")) << "nothing is logged";
}

TEST_F(GUITextureTest, WithoutTextureOrChunkNothingIsDrawn)
{
    GUITexture& element = NewElement(nullptr, Vector3f(0.5f, 0.5f, 0), Rectf(0, 0, 8, 8));
    element.RenderGUIElement(kCamera640x480);
    // Without a texture the element gives up before it asks the buffer for a chunk.
    EXPECT_EQ(0, layerDevice.Chunks().requests);
    EXPECT_EQ(0, layerDevice.setPasses);

    element.SetTexture(NewImage(4, 4));
    layerDevice.Chunks().refuse = true;
    element.RenderGUIElement(kCamera640x480);
    layerDevice.Chunks().refuse = false;
    // The single request is the refused one, since the render without a texture made none. No pass
    // is set for it either, so a refused chunk leaves the pass count at 0.
    EXPECT_EQ(1, layerDevice.Chunks().requests);
    EXPECT_TRUE(layerDevice.Chunks().chunks.empty());
    EXPECT_EQ(0, layerDevice.setPasses);

    element.RenderGUIElement(kCamera640x480);
    EXPECT_EQ(1u, layerDevice.Chunks().chunks.size());
    EXPECT_EQ(1, layerDevice.setPasses) << "one set-pass statistic for the shader's one pass";
}

TEST_F(GUITextureTest, DrawingRestoresTheMatricesAroundThePixelMatrix)
{
    GUITexture& element = NewElement(NewImage(4, 4), Vector3f(0.5f, 0.5f, 0), Rectf(0, 0, 8, 8));
    Matrix4x4f projection, view;
    // A projection and a view that differ from the pixel matrix, so that a missing restore shows
    // up in the comparisons at the end.
    projection.SetOrtho(-3, 3, -2, 2, 0.5f, 10);
    view.SetTranslate(Vector3f(1, 2, 3));
    layerDevice.projection = projection;
    layerDevice.view = view;
    std::vector<Matrix4x4f> drawnWith;
    // Called from within the draw, after the pixel matrix is set and before the old matrices
    // return. This is the only moment at which the test can see the matrix that the element is
    // drawn with.
    layerDevice.Chunks().onChunk = [&] { drawnWith.push_back(layerDevice.projection); };
    element.RenderGUIElement(Rectf(0, 0, 320, 200));
    // The callback refers to drawnWith, a local variable, so it is removed before the test ends.
    layerDevice.Chunks().onChunk = nullptr;
    ASSERT_EQ(1u, drawnWith.size());
    // The far corner of the 320 x 200 rectangle has to land on (1, 1) in clip space, which shows
    // that one unit is one pixel and that y points up.
    const Vector3f corner = drawnWith[0].MultiplyPoint3(Vector3f(320, 200, 0));
    EXPECT_NEAR(1.0f, corner.x, 1e-3f);
    EXPECT_NEAR(1.0f, corner.y, 1e-3f);
    EXPECT_TRUE(CompareApproximately(projection, layerDevice.projection));
    EXPECT_TRUE(CompareApproximately(view, layerDevice.view));
}

TEST_F(GUITextureTest, TheSheetHoldsTheTextureAndHidesUploadPadding)
{
    const struct
    {
        int npotSupport;
        int width, height;
        float scale;
    } cases[] = {{0, 100, 100, 100.0f / 128}, {2, 100, 100, 1}, {0, 64, 32, 1}};
    for (const auto& c : cases)
    {
        // Set before the element is made: its sheet is built as the texture is assigned, and the
        // scale is worked out at that point.
        GetGraphicsCaps().npotSupport = c.npotSupport;
        Texture2D* texture = NewImage(c.width, c.height);
        GUITexture& element = NewElement(texture, Vector3f(0, 0, 0), Rectf());
        ASSERT_NE(nullptr, element.GetSheet());
        EXPECT_EQ(texture->GetTextureID(), MainTexID(*element.GetSheet()));
        EXPECT_FLOAT_EQ(c.scale, MainTexScale(*element.GetSheet()).x) << c.width << " npot " << c.npotSupport;
        EXPECT_FLOAT_EQ(c.scale, MainTexScale(*element.GetSheet()).y) << c.width << " npot " << c.npotSupport;
    }
}

TEST_F(GUITextureTest, AMasterTextureLimitChangeRebuildsTheSheetOfMipMappedTextures)
{
    // Starts from a known limit, so that the step to 1 below is a real change whatever limit was
    // set before.
    Texture::SetMasterTextureLimit(0, false);
    GUITexture& mipMapped = NewElement(NewImage(64, 64, Texture2D::kMipmapMask), Vector3f(0, 0, 0), Rectf());
    GUITexture& single = NewElement(NewImage(64, 64), Vector3f(0, 0, 0), Rectf());
    // Draws both elements at the old limit, so that the sheets held below are the ones in use
    // before the change.
    mipMapped.RenderGUIElement(kCamera640x480);
    single.RenderGUIElement(kCamera640x480);
    // Held so that a rebuilt sheet cannot take the old one's memory.
    const ShaderPropertySheet* mipMappedSheet = mipMapped.GetSheet();
    const ShaderPropertySheet* singleSheet = single.GetSheet();
    mipMappedSheet->AddRef();
    singleSheet->AddRef();
    Texture::SetMasterTextureLimit(1, false);
    mipMapped.RenderGUIElement(kCamera640x480);
    single.RenderGUIElement(kCamera640x480);
    // An element notes the mip shift its sheet was built for and compares it when it renders. The
    // limit shifts the texture with mip levels, so its sheet is replaced; the texture with a
    // single level has nothing to skip and keeps its sheet.
    EXPECT_NE(mipMappedSheet, mipMapped.GetSheet());
    EXPECT_EQ(singleSheet, single.GetSheet());
    mipMappedSheet->Release();
    singleSheet->Release();
}

TEST_F(GUITextureTest, AnUnresolvedTextureKeepsTheOldSheet)
{
    Texture2D* texture = NewImage(8, 8);
    GUITexture& element = NewElement(texture, Vector3f(0, 0, 0), Rectf());
    const ShaderPropertySheet* sheet = element.GetSheet();
    ASSERT_NE(nullptr, sheet);
    element.SetTexture(nullptr);
    // Without a texture there is nothing to build from, so the element keeps its last sheet while
    // GetTexture already returns null.
    EXPECT_EQ(sheet, element.GetSheet());
    EXPECT_EQ(nullptr, element.GetTexture());
}

void AppendBytes(std::vector<uint8_t>& bytes, const void* data, size_t size)
{
    // Copies the value as it lies in memory, so the expected stream is in the byte order of the
    // machine that runs the test.
    const uint8_t* from = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), from, from + size);
}

TEST_F(GUITextureTest, StreamedFormEqualsTheHandBuiltOne)
{
    // Made without a game object or a texture, so both references are written as null.
    GUITexture* element = NewObject<GUITexture>(ClassTraits_GUITexture::kClassID);
    element->Reset();
    element->SetColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    element->SetPixelInset(Rectf(-64, -32, 128, 64));
    element->SetBorders(1, 2, 3, 4);
    dynamic_array<uint8_t> written(kMemDefault);
    WriteObjectToVector(*element, &written);

    std::vector<uint8_t> expected;
    // A reference takes 12 bytes in the stream: a 4-byte file index and an 8-byte path, both 0 for
    // null.
    const int32_t noFile = 0;
    const int64_t noPath = 0;
    AppendBytes(expected, &noFile, 4); // m_GameObject
    AppendBytes(expected, &noPath, 8);
    // The flag itself is one byte; three zero bytes bring the next field to a multiple of 4.
    const uint8_t enabled[4] = {1, 0, 0, 0}; // m_Enabled, aligned
    AppendBytes(expected, enabled, 4);
    AppendBytes(expected, &noFile, 4); // m_Texture
    AppendBytes(expected, &noPath, 8);
    const float floats[8] = {0.1f, 0.2f, 0.3f, 0.4f, -64, -32, 128, 64};
    AppendBytes(expected, floats, sizeof(floats));
    const int32_t borders[4] = {1, 2, 3, 4};
    AppendBytes(expected, borders, sizeof(borders));
    // The vectors are compared whole, so an extra or missing field fails as well: 12 + 4 + 12 + 32
    // + 16 = 76 bytes.
    EXPECT_EQ(expected, std::vector<uint8_t>(written.begin(), written.end()));

    GUITexture* read = NewObject<GUITexture>(ClassTraits_GUITexture::kClassID);
    ReadObjectFromVector(read, written);
    EXPECT_EQ(element->GetColor(), read->GetColor());
    EXPECT_EQ(element->GetPixelInset(), read->GetPixelInset());
    // The top border is the third of the four, so a reader that took the borders in another order
    // would return 1, 2 or 4 here.
    EXPECT_EQ(3, read->GetTopBorder());
}
}

namespace
{
TEST_F(GUITextureTest, TypeTreesRemappingAndTheSafeRead)
{
    GUITexture* element = NewObject<GUITexture>(ClassTraits_GUITexture::kClassID);
    element->Reset();
    int version = 0;
    const std::string description = DescribeObject(*element, &version);
    EXPECT_EQ(1, version);
    const char* const fields[] = {"Base Type:GUITexture",       "m_GameObject Type:PPtr<GameObject>",
                                  "m_Enabled Type:UInt8",       "m_Texture Type:PPtr<Texture>",
                                  "m_Color Type:ColorRGBA",     "m_PixelInset Type:Rectf",
                                  "m_LeftBorder Type:int",      "m_RightBorder Type:int",
                                  "m_TopBorder Type:int",       "m_BottomBorder Type:int"};
    // Each search starts at the last match, so the fields must come in this order and not merely
    // be present. After a miss the position stays, and the remaining fields are still checked.
    size_t at = 0;
    for (const char* field : fields)
    {
        const size_t found = description.find(field, at);
        EXPECT_NE(std::string::npos, found) << field << " in order in\n" << description;
        if (found != std::string::npos)
            at = found;
    }
    const size_t texture = description.find("m_Texture Type:PPtr<Texture>");
    const size_t color = description.find("m_Color Type:ColorRGBA");
    EXPECT_NE(std::string::npos, description.find("MetaFlag:2048", texture));
    // The flag found after m_Texture must come before m_Color; otherwise it would belong to a
    // later field.
    EXPECT_LT(description.find("MetaFlag:2048", texture), color) << "on m_Texture";
    EXPECT_NE(std::string::npos, description.find("MetaFlag:2048", color)) << "on m_Color";

    GUILayer* layer = NewObject<GUILayer>(ClassTraits_GUILayer::kClassID);
    // A position of 0 means that the description begins with this type name.
    EXPECT_EQ(0u, DescribeObject(*layer).find("Base Type:GUILayer")) << DescribeObject(*layer);

    // The remapping transfer visits the texture with its meta flag.
    Texture2D* image = NewImage(4, 4);
    element->SetTexture(image);
    RecordingRemapFunctor functor;
    RemapObject(*element, functor, false);
    bool seenTexture = false;
    // The ID and the flag have to match in the same entry; seen in two different entries they
    // would prove nothing.
    for (const std::pair<int, uint32_t>& entry : functor.seen)
        seenTexture |= entry.first == image->GetInstanceID() && entry.second == 2048u;
    EXPECT_TRUE(seenTexture);

    // A safe read of the class's own layout gives the fields back.
    element->SetTexture(nullptr);
    element->SetColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    element->SetPixelInset(Rectf(1, 2, 3, 4));
    element->SetBorders(5, 6, 7, 8);
    const TypeTree tree = GenerateTypeTree(*element);
    const std::vector<uint8_t> bytes = WriteObject(*element);
    GUITexture* read = NewObject<GUITexture>(ClassTraits_GUITexture::kClassID);
    // The safe read matches fields through the type tree. The returned size shows that it went
    // through the whole stream and left no bytes over.
    EXPECT_EQ(bytes.size(), ReadObjectSafe(tree, bytes, *read));
    EXPECT_EQ(element->GetColor(), read->GetColor());
    EXPECT_EQ(Rectf(1, 2, 3, 4), read->GetPixelInset());
    // The bottom border is the last field, so this value also shows that the read got to the end
    // of the layout.
    EXPECT_EQ(8, read->GetBottomBorder());
}
}
