/*
 * Checks the cache of TextMeshGenerator and the TextMesh component built on the same layout. Get
 * returns the cached generator for an equal request or creates one with its mesh, carets and
 * bounds, and GarbageCollect and Flush remove entries again. The cache is shared by all tests and
 * measures age in frames, so the fixture installs its own TimeManager and empties the cache after
 * each test. The second fixture adds game objects, renderers and the class's message handler, to
 * see when the component rebuilds its mesh, where it places it and what it hands to the renderer.
 */
#include <gtest/gtest.h>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/TextRendering/Tests/FontTestSupport.h"
#include "Runtime/TextRendering/TextGenerator.h"
#include "Runtime/TextRendering/TextMesh.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"

using namespace fonttests;

namespace
{
class TextMeshGeneratorTest : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        // Frames advance only when a test asks for it, which makes the age of a cached generator
        // exact.
        m_Time = static_cast<TimeManager*>(Produce(TimeManager::GetClassIDStatic()));
        m_Time->Reset();
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        // The default font is remembered between calls, so it is forgotten here and in TearDown;
        // otherwise a test could meet the font of an earlier one.
        ResetDefaultFont();
    }
    void TearDown() override
    {
        // The cache goes first, while the fonts, the meshes and the time manager its entries work
        // with still exist.
        TextMeshGenerator::Flush();
        ResetDefaultFont();
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        FontTest::TearDown();
    }

    /// A static font of size 10: letters advance 5, space 3, lines 12 apart.
    Font* FixtureFont()
    {
        Font* font = NewFont();
        font->m_FontSize = 10;
        font->m_LineSpacing = 12.0f;
        std::vector<CharacterInfo> glyphs;
        for (unsigned int c = 33; c < 127; ++c)
        {
            // All letters are equally wide here, "W" included, so a line's width is 5 times its
            // letters.
            CharacterInfo info = Entry(c, 5.0f);
            info.vert = Rectf(0.0f, 8.0f, 4.0f, -10.0f);
            glyphs.push_back(info);
        }
        glyphs.push_back(Entry(' ', 3.0f));
        font->m_CharacterRects = glyphs;
        font->CacheRects();
        return font;
    }

    // The settings that no test varies are fixed in this call, so two requests differ only in the
    // arguments passed here.
    TextMeshGenerator* Get(Font* font, const char* text, int anchor = 0, int alignment = 0,
                           ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255), int size = 0)
    {
        return TextMeshGenerator::Get(UTF16String(text), font, anchor, alignment, 0.0f, 4.0f, 1.0f, false, true, color,
                                      1.0f, size, 0);
    }
    void AdvanceFrames(int frames)
    {
        for (int i = 0; i < frames; ++i)
            m_Time->Update();
    }

    TimeManager* m_Time = nullptr;
};
}

TEST_F(TextMeshGeneratorTest, IdenticalRequestsShareAGenerator)
{
    Font* font = FixtureFont();
    TextMeshGenerator* first = Get(font, "hello");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, Get(font, "hello"));
    // A difference of one in a single colour channel, or of case in one letter, is enough for a
    // separate generator. With the first one that makes three.
    EXPECT_NE(first, Get(font, "hello", 0, 0, ColorRGBA32(255, 255, 254, 255)));
    EXPECT_NE(first, Get(font, "hellO"));
    EXPECT_EQ(3u, TextMeshGenerator::GetGenerators().size());

    // The mesh: five quads and the final one, one sub-mesh, bounds of the layout.
    Mesh* mesh = first->m_Mesh;
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(24u, mesh->GetVertexData().GetVertexCount());
    EXPECT_EQ(1u, mesh->GetSubMeshCount());
    // Six indices for each of the five letters; the final quad has vertices but none of the
    // indices.
    EXPECT_EQ(30u, mesh->GetTotalIndexCount());
    EXPECT_NE(0, mesh->GetStateFlags() & Mesh::kInternalMesh);
    // Five letters of 5 and one line of 12, which puts the centre of the mesh bounds at (12.5, 6).
    EXPECT_EQ(Rectf(0, 0, 25, 12), first->m_Bounds);
    EXPECT_EQ(Vector3f(12.5f, 6.0f, 0.0f), mesh->GetLocalAABB().m_Center);
    EXPECT_EQ(6u, first->m_CursorPos.size());
}

TEST_F(TextMeshGeneratorTest, UnusedGeneratorsAreCollectedAfterSixFrames)
{
    Font* font = FixtureFont();
    AdvanceFrames(10);
    TextMeshGenerator* generator = Get(font, "x");
    EXPECT_EQ(10, generator->m_LastUsedFrame);
    // Last used in frame 10. In frame 15 it has been idle for five frames and stays; in frame 16
    // it has been idle for six and is removed, after which the pointer must not be used.
    AdvanceFrames(5);
    TextMeshGenerator::GarbageCollect();
    EXPECT_EQ(1u, TextMeshGenerator::GetGenerators().size());
    AdvanceFrames(1);
    TextMeshGenerator::GarbageCollect();
    EXPECT_TRUE(TextMeshGenerator::GetGenerators().empty());

    Get(font, "a");
    Get(font, "b");
    TextMeshGenerator::Flush();
    EXPECT_TRUE(TextMeshGenerator::GetGenerators().empty());

    // A collection with none listed does nothing; one made later is still
    // kept while used and collected once unused for six frames.
    TextMeshGenerator::GarbageCollect();
    EXPECT_TRUE(TextMeshGenerator::GetGenerators().empty());
    Get(font, "c");
    AdvanceFrames(5);
    TextMeshGenerator::GarbageCollect();
    EXPECT_EQ(1u, TextMeshGenerator::GetGenerators().size());
    AdvanceFrames(1);
    TextMeshGenerator::GarbageCollect();
    EXPECT_TRUE(TextMeshGenerator::GetGenerators().empty());
}

TEST_F(TextMeshGeneratorTest, NoAnchorMatchesAnyAnchorAndAlignment)
{
    Font* font = FixtureFont();
    // Automatic alignment is replaced by the one that suits the anchor, so a lower right anchor is
    // stored with right alignment.
    TextMeshGenerator* centred = Get(font, "abc", kLowerRight, kAuto);
    EXPECT_EQ(kRight, centred->m_Alignment);
    // This finds the entry above only because that was made first; its anchor and alignment are
    // not compared.
    EXPECT_EQ(centred, Get(font, "abc", kDontCare, kAuto));

    // With no entry to match, a new one is made with anchor 0. Its alignment stays automatic and
    // its bounds have no width.
    TextMeshGenerator* fresh = Get(font, "new", kDontCare, kAuto);
    EXPECT_EQ(0, fresh->m_Anchor);
    EXPECT_EQ(kAuto, fresh->m_Alignment);
    EXPECT_EQ(0.0f, fresh->m_Bounds.width);
}

TEST_F(TextMeshGeneratorTest, BitmapFontsIgnoreOverridesWithOneWarningPerMiss)
{
    Font* font = FixtureFont();
    LogCapture log;
    TextMeshGenerator* generator = Get(font, "ab", 0, 0, ColorRGBA32(255, 255, 255, 255), 20);
    EXPECT_EQ(1, log.Count("Font size and style overrides are only supported for dynamic fonts."));
    // The refused size is stored as 0, the font's own, and not as the requested 20.
    EXPECT_EQ(0, generator->m_FontSize);
    EXPECT_EQ(10.0f, generator->m_Bounds.width); // laid out at the font's own size
    // Repeating the request with size 20 must find that entry. A miss would lay the text out again
    // and log a second warning.
    EXPECT_EQ(generator, Get(font, "ab", 0, 0, ColorRGBA32(255, 255, 255, 255), 20));
    EXPECT_EQ(1, log.Count("Font size and style overrides are only supported for dynamic fonts."));
}

TEST_F(TextMeshGeneratorTest, TextOffsetsInARectangle)
{
    TextMeshGenerator generator;
    // The rectangle starts at (1, 1) and is 3 × 10. Horizontally the offset is its middle, 1 + 1.5
    // = 2.5, rounded to 3 when pixel correct; the text's own width plays no part. Vertically the
    // text height counts: 1 + 10 - 5 = 6 at the bottom and 1 + (10 - 5) / 2 = 3.5 in the middle.
    generator.m_Bounds = Rectf(0, 0, 7, 5);
    generator.m_Anchor = kLowerCenter;
    generator.m_PixelCorrect = true;
    EXPECT_EQ(Vector2f(3.0f, 6.0f), generator.GetTextOffset(Rectf(1, 1, 3, 10)));
    generator.m_Anchor = kMiddleCenter;
    generator.m_PixelCorrect = false;
    EXPECT_EQ(Vector2f(2.5f, 3.5f), generator.GetTextOffset(Rectf(1, 1, 3, 10)));
    // Outside the table even the rectangle's origin is left out, and the offset is zero.
    generator.m_Anchor = 12;
    EXPECT_EQ(Vector2f(0.0f, 0.0f), generator.GetTextOffset(Rectf(1, 1, 3, 10)));
}

TEST_F(TextMeshGeneratorTest, CursorPositionsAndIndices)
{
    Font* font = FixtureFont();
    TextMeshGenerator* generator = Get(font, "ab\ncd");
    const Rectf rect(100, 200, 50, 50);
    // Indices are clamped to the existing carets, and the rectangle's origin is added to the
    // caret: -5 becomes caret 0 at (100, 200).
    EXPECT_EQ(Vector2f(100, 200), generator->GetCursorPosition(rect, -5));
    EXPECT_EQ(Vector2f(110, 212), generator->GetCursorPosition(rect, 99)); // the end caret
    EXPECT_EQ(Vector2f(105, 200), generator->GetCursorPosition(rect, 1));

    // Carets: 0 (0,0), 1 (5,0), 2 (10,0), 3 (0,12), 4 (5,12), 5 (10,12).
    EXPECT_EQ(0, generator->GetCursorIndexAtPosition(rect, Vector2f(90, 205)));  // left of the first line
    // A point to the right stays on its line and gives the caret before the line feed, not the
    // start of the next line.
    EXPECT_EQ(2, generator->GetCursorIndexAtPosition(rect, Vector2f(140, 205))); // right of the first line
    // Local x is 4, closer to caret 1 at 5 than to caret 0.
    EXPECT_EQ(1, generator->GetCursorIndexAtPosition(rect, Vector2f(104, 205)));
    EXPECT_EQ(3, generator->GetCursorIndexAtPosition(rect, Vector2f(90, 215)));
    // Local x is 5, which would be caret 4 on the last line; below the text the end caret is taken
    // whatever x is.
    EXPECT_EQ(5, generator->GetCursorIndexAtPosition(rect, Vector2f(105, 300))); // below the last line
}

TEST_F(TextMeshGeneratorTest, NullFontUsesTheBuiltinDefault)
{
    Font* font = FixtureFont();
    // The font is registered under the name of the built-in default before the request. SetUp has
    // dropped any remembered default, so the request has to look it up.
    GetBuiltinResourceManager().RegisterResource(128, "Arial.ttf", font->GetInstanceID());
    TextMeshGenerator* generator = Get(nullptr, "a");
    ASSERT_NE(nullptr, generator);
    EXPECT_EQ(font->GetInstanceID(), generator->m_Font);
}

TEST_F(TextMeshGeneratorTest, MeshesNeverExceedTheVertexLimit)
{
    Font* font = FixtureFont();
    LogCapture log;
    const std::string text(20000, 'a');
    TextMeshGenerator* generator = Get(font, text.c_str());
    // 4 × (16382 + 1) vertices remain below the 16-bit index limit, and the carets number 16383
    // for the same reason.
    EXPECT_EQ(65532u, generator->m_Mesh->GetVertexData().GetVertexCount());
    EXPECT_EQ(1, log.Count("String too long for TextMeshGenerator. Cutting off characters."));
    EXPECT_EQ(16383u, generator->m_CursorPos.size());
}

TEST_F(TextMeshGeneratorTest, FontTextureRebuildsFlushTheCache)
{
    Font* font = NewDynamicFont(16);
    TextMeshGenerator::Get(UTF16String("abc"), font, 0, 0, 0.0f, 4.0f, 1.0f, false, true,
                           ColorRGBA32(255, 255, 255, 255), 1.0f, 0, 0);
    EXPECT_EQ(1u, TextMeshGenerator::GetGenerators().size());
    // Reloading the fonts rebuilds their textures, which can move glyphs. Cached meshes hold the
    // old texture coordinates, so they have to go.
    Font::LoadAllFonts();
    EXPECT_TRUE(TextMeshGenerator::GetGenerators().empty());
}

namespace
{
/// Text meshes on game objects, laid out with the fixture font.
class TextMeshTest : public TextMeshGeneratorTest
{
protected:
    /// The text mesh's handler of components added after it, as the class start-up installs it.
    static void SetUpTestSuite()
    {
        // The message handlers are installed after the base set-up. Without them a renderer added
        // after the text mesh would never be connected to it.
        TextMeshGeneratorTest::SetUpTestSuite();
        RebuildMessageTables([]() { TextMesh::InitializeClass(); });
    }
    static void TearDownTestSuite() { RebuildMessageTables(nullptr); }

    void TearDown() override
    {
        // Objects are destroyed before the base tear-down removes what they use. They are kept by
        // instance ID and looked up again here.
        for (int id : m_GameObjects)
            DestroySingleObject(Object::IDToPointer(id));
        TextMeshGeneratorTest::TearDown();
    }

    Orvel::GameObject& NewGameObject(bool active = true)
    {
        Orvel::GameObject* go = static_cast<Orvel::GameObject*>(
            Object::Produce(ClassTraits_GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        // The transform is added before activation, so the object is complete when it becomes
        // active. An inactive object skips only that last step.
        AddComponentUnchecked(*go, ClassTraits_Transform::kClassID, (MonoScript*)nullptr, nullptr);
        if (active)
            go->Activate();
        m_GameObjects.push_back(go->GetInstanceID());
        return *go;
    }
    /// A text mesh added to go; with a font, that font is set afterwards (a setter).
    TextMesh& AddTextMesh(Orvel::GameObject& go, Font* font)
    {
        TextMesh* text = static_cast<TextMesh*>(
            AddComponentUnchecked(go, ClassTraits_TextMesh::kClassID, (MonoScript*)nullptr, nullptr));
        if (font != nullptr)
            text->SetFont(PPtr<Font>(font));
        return *text;
    }
    // New slots are empty, and with 0 slots the renderer has nowhere to put a material. Both cases
    // matter for what the text mesh may fill in.
    MeshRenderer& AddRenderer(Orvel::GameObject& go, int slots)
    {
        MeshRenderer* renderer = static_cast<MeshRenderer*>(
            AddComponentUnchecked(go, ClassTraits_MeshRenderer::kClassID, (MonoScript*)nullptr, nullptr));
        renderer->SetMaterialCount(slots);
        return *renderer;
    }
    /// The font with a pixel scale and a default material of its own.
    Font* ScaledFont(float pixelScale)
    {
        Font* font = FixtureFont();
        font->m_PixelScale = pixelScale;
        // The separate material lets a test recognise that a renderer's material came from this
        // font.
        Orvel::Material* material = static_cast<Orvel::Material*>(Produce(ClassTraits_Material::kClassID));
        font->m_DefaultMaterial = PPtr<Object>(material);
        return font;
    }
    static AABB Bounds(TextMesh& text) { return text.GetMesh()->GetLocalAABB(); }

private:
    std::vector<int> m_GameObjects;
};
}

TEST_F(TextMeshTest, OnlyChangedValuesRebuildTheMesh)
{
    Font* font = ScaledFont(1.0f);
    TextMesh& text = AddTextMesh(NewGameObject(), font);
    text.SetText("abcd");
    Mesh* mesh = text.GetMesh();
    EXPECT_EQ(16u + 4u, mesh->GetVertexData().GetVertexCount());

    // Emptied by hand: a setter with an equal value leaves it so.
    mesh->Clear(false);
    // The emptied mesh serves as a probe: any rebuild would bring back its 20 vertices. The values
    // passed below must therefore equal the current ones, which are the defaults for everything
    // but text and font.
    text.SetText("abcd");
    text.SetFont(PPtr<Font>(font));
    text.SetFontSize(0);
    text.SetFontStyle(0);
    text.SetAlignment(0);
    text.SetAnchor(0);
    text.SetOffsetZ(0.0f);
    text.SetCharacterSize(1.0f);
    text.SetLineSpacing(1.0f);
    text.SetTabSize(4.0f);
    text.SetRichText(true);
    text.SetColor(ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(0u, mesh->GetVertexData().GetVertexCount());
    // The smallest possible change, one step of alpha, is enough to rebuild.
    text.SetColor(ColorRGBA32(255, 255, 255, 254));
    EXPECT_EQ(20u, mesh->GetVertexData().GetVertexCount());
}

TEST_F(TextMeshTest, PlacementFollowsScaleAnchorAlignmentAndOffset)
{
    Font* font = ScaledFont(0.1f);
    TextMesh& text = AddTextMesh(NewGameObject(), font);
    text.SetText(std::string(20, 'x')); // 100 pixels, one 12-pixel line
    struct Case
    {
        short anchor, alignment;
        float minX, maxX, minY, maxY;
    };
    // At a pixel scale of 0.1 the text is 10 wide and 1.2 high, with y pointing up. With anchor 4,
    // alignment 1 spans -5 to 5, whereas alignment 3 leaves the block half a width, 5, further
    // left.
    const Case cases[] = {
        {0, 0, 0.0f, 10.0f, -1.2f, 0.0f},  // upper left: extends to -y
        {8, 0, -10.0f, 0.0f, 0.0f, 1.2f},  // lower right: bottom right corner at the origin
        {4, 1, -5.0f, 5.0f, -0.6f, 0.6f},  // centred on the origin
        {4, 3, -10.0f, 0.0f, -0.6f, 0.6f}, // automatic alignment: no origin correction
    };
    for (const Case& c : cases)
    {
        text.SetAnchor(c.anchor);
        text.SetAlignment(c.alignment);
        const AABB bounds = Bounds(text);
        const Vector3f lo = bounds.m_Center - bounds.m_Extent, hi = bounds.m_Center + bounds.m_Extent;
        EXPECT_NEAR(c.minX, lo.x, 1e-4f) << c.anchor << "/" << c.alignment;
        EXPECT_NEAR(c.maxX, hi.x, 1e-4f) << c.anchor << "/" << c.alignment;
        EXPECT_NEAR(c.minY, lo.y, 1e-4f) << c.anchor << "/" << c.alignment;
        EXPECT_NEAR(c.maxY, hi.y, 1e-4f) << c.anchor << "/" << c.alignment;
    }
    text.SetOffsetZ(2.0f);
    const VertexData& vertices = text.GetMesh()->GetVertexData();
    // Positions share the buffer with other channels, so the pointer advances by the channel's
    // stride and not by the size of a Vector3f.
    const uint8_t* p = vertices.GetChannelPointer(kShaderChannelVertex);
    for (uint32_t i = 0; i < vertices.GetVertexCount(); ++i, p += vertices.GetChannelStride(kShaderChannelVertex))
        EXPECT_EQ(2.0f, reinterpret_cast<const Vector3f*>(p)->z);
    // The z offset is used as given, not multiplied by the pixel scale of 0.1.
    EXPECT_EQ(2.0f, Bounds(text).m_Center.z);
}

TEST_F(TextMeshTest, TheRendererGetsTheMeshAndAMaterialOnlyForAnEmptySlot)
{
    Font* font = ScaledFont(1.0f);
    Orvel::Material* own = static_cast<Orvel::Material*>(Produce(ClassTraits_Material::kClassID));
    struct Case
    {
        int slots;
        bool ownMaterial;
    };
    // An empty slot gets the font's default material, a filled slot keeps its own, and a renderer
    // without slots gets none added. The mesh is handed over in all three cases.
    for (const Case& c : {Case{1, false}, Case{1, true}, Case{0, false}})
    {
        Orvel::GameObject& go = NewGameObject();
        MeshRenderer& renderer = AddRenderer(go, c.slots);
        if (c.ownMaterial)
            renderer.SetMaterial(PPtr<Orvel::Material>(own), 0);
        TextMesh& text = AddTextMesh(go, font);
        text.AwakeFromLoad(kDefaultAwakeFromLoad); // as when loaded with its font
        text.SetText("hi");
        EXPECT_EQ(text.GetMesh()->GetInstanceID(), renderer.GetSharedMesh().GetInstanceID());
        // Checked before reading slot 0, and it also shows that the text mesh did not change the
        // number of slots.
        ASSERT_EQ(c.slots, renderer.GetMaterialCount());
        if (c.slots > 0)
        {
            EXPECT_EQ(c.ownMaterial ? own->GetInstanceID() : font->m_DefaultMaterial.GetInstanceID(),
                      renderer.GetMaterial(0).GetInstanceID());
        }
    }
}

TEST_F(TextMeshTest, AnInactiveObjectBuildsNothingUntilASetterAndALaterRendererIsConnected)
{
    Font* font = ScaledFont(1.0f);
    Orvel::GameObject& inactive = NewGameObject(false);
    MeshRenderer& renderer = AddRenderer(inactive, 1);
    TextMesh& text = AddTextMesh(inactive, nullptr);
    text.AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(0, renderer.GetSharedMesh().GetInstanceID()) << "no renderer set-up while inactive";
    text.SetFont(PPtr<Font>(font));
    text.SetText("late");
    // Four letters and the end quad give 20 vertices. The setters also connect the renderer, which
    // loading had left alone.
    EXPECT_EQ(20u, text.GetMesh()->GetVertexData().GetVertexCount()) << "setters do not test activity";
    EXPECT_EQ(text.GetMesh()->GetInstanceID(), renderer.GetSharedMesh().GetInstanceID());

    Orvel::GameObject& go = NewGameObject();
    TextMesh& first = AddTextMesh(go, font);
    first.SetText("abc");
    // Here the text mesh comes first, and adding the renderer alone must give it the existing
    // mesh, without any further setter.
    MeshRenderer& added = AddRenderer(go, 1);
    EXPECT_EQ(first.GetMesh()->GetInstanceID(), added.GetSharedMesh().GetInstanceID());
}

TEST_F(TextMeshTest, TheStoredFormRoundTripsWithItsThirteenEntries)
{
    Font* font = ScaledFont(1.0f);
    TextMesh& text = AddTextMesh(NewGameObject(), font);
    text.SetText("odd");
    // These values differ from the defaults, so a field lost on the way would show in the copy.
    text.SetOffsetZ(1.5f);
    text.SetAnchor(7);
    text.SetColor(ColorRGBA32(1, 2, 3, 4));
    text.SetRichText(false);

    TypeTree tree;
    GenerateTypeTree(text, &tree);
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    // Names and order make up the stored layout, so a renamed, moved or added entry has to show up
    // here.
    EXPECT_EQ((std::vector<std::string>{"m_GameObject", "m_Text", "m_OffsetZ", "m_CharacterSize", "m_LineSpacing",
                                        "m_Anchor", "m_Alignment", "m_TabSize", "m_FontSize", "m_FontStyle",
                                        "m_RichText", "m_Font", "m_Color"}),
              names);
    EXPECT_EQ(3, tree.Root().GetNode().m_Version);

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToVector(text, &bytes);
    TextMesh* copy = static_cast<TextMesh*>(Produce(ClassTraits_TextMesh::kClassID));
    ReadObjectFromVector(copy, bytes);
    EXPECT_EQ("odd", copy->GetText());
    EXPECT_EQ(1.5f, copy->GetOffsetZ());
    EXPECT_EQ(7, copy->GetAnchor());
    EXPECT_FALSE(copy->GetRichText());
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), copy->GetColor());
    EXPECT_EQ(font->GetInstanceID(), copy->GetFontReference().GetInstanceID());
    dynamic_array<uint8_t> again(kMemTempAlloc);
    WriteObjectToVector(*copy, &again);
    // Writing the copy again and comparing bytes also covers the entries that the getters above do
    // not read.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), std::vector<uint8_t>(again.begin(), again.end()));
}
