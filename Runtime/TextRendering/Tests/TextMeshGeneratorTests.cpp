#include <gtest/gtest.h>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/TextRendering/Tests/FontTestSupport.h"
#include "Runtime/TextRendering/TextGenerator.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"

using namespace fonttests;

namespace
{
class TextMeshGeneratorTest : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        m_Time = static_cast<TimeManager*>(Produce(TimeManager::GetClassIDStatic()));
        m_Time->Reset();
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        ResetDefaultFont();
    }
    void TearDown() override
    {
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
            CharacterInfo info = Entry(c, 5.0f);
            info.vert = Rectf(0.0f, 8.0f, 4.0f, -10.0f);
            glyphs.push_back(info);
        }
        glyphs.push_back(Entry(' ', 3.0f));
        font->m_CharacterRects = glyphs;
        font->CacheRects();
        return font;
    }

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
    EXPECT_NE(first, Get(font, "hello", 0, 0, ColorRGBA32(255, 255, 254, 255)));
    EXPECT_NE(first, Get(font, "hellO"));
    EXPECT_EQ(3u, TextMeshGenerator::GetGenerators().size());

    // The mesh: five quads and the final one, one sub-mesh, bounds of the layout.
    Mesh* mesh = first->m_Mesh;
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(24u, mesh->GetVertexData().GetVertexCount());
    EXPECT_EQ(1u, mesh->GetSubMeshCount());
    EXPECT_EQ(30u, mesh->GetTotalIndexCount());
    EXPECT_NE(0, mesh->GetStateFlags() & Mesh::kInternalMesh);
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
}

TEST_F(TextMeshGeneratorTest, NoAnchorMatchesAnyAnchorAndAlignment)
{
    Font* font = FixtureFont();
    TextMeshGenerator* centred = Get(font, "abc", kLowerRight, kAuto);
    EXPECT_EQ(kRight, centred->m_Alignment);
    EXPECT_EQ(centred, Get(font, "abc", kDontCare, kAuto));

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
    EXPECT_EQ(0, generator->m_FontSize);
    EXPECT_EQ(10.0f, generator->m_Bounds.width); // laid out at the font's own size
    EXPECT_EQ(generator, Get(font, "ab", 0, 0, ColorRGBA32(255, 255, 255, 255), 20));
    EXPECT_EQ(1, log.Count("Font size and style overrides are only supported for dynamic fonts."));
}

TEST_F(TextMeshGeneratorTest, TextOffsetsInARectangle)
{
    TextMeshGenerator generator;
    generator.m_Bounds = Rectf(0, 0, 7, 5);
    generator.m_Anchor = kLowerCenter;
    generator.m_PixelCorrect = true;
    EXPECT_EQ(Vector2f(3.0f, 6.0f), generator.GetTextOffset(Rectf(1, 1, 3, 10)));
    generator.m_Anchor = kMiddleCenter;
    generator.m_PixelCorrect = false;
    EXPECT_EQ(Vector2f(2.5f, 3.5f), generator.GetTextOffset(Rectf(1, 1, 3, 10)));
    generator.m_Anchor = 12;
    EXPECT_EQ(Vector2f(0.0f, 0.0f), generator.GetTextOffset(Rectf(1, 1, 3, 10)));
}

TEST_F(TextMeshGeneratorTest, CursorPositionsAndIndices)
{
    Font* font = FixtureFont();
    TextMeshGenerator* generator = Get(font, "ab\ncd");
    const Rectf rect(100, 200, 50, 50);
    EXPECT_EQ(Vector2f(100, 200), generator->GetCursorPosition(rect, -5));
    EXPECT_EQ(Vector2f(110, 212), generator->GetCursorPosition(rect, 99)); // the end caret
    EXPECT_EQ(Vector2f(105, 200), generator->GetCursorPosition(rect, 1));

    // Carets: 0 (0,0), 1 (5,0), 2 (10,0), 3 (0,12), 4 (5,12), 5 (10,12).
    EXPECT_EQ(0, generator->GetCursorIndexAtPosition(rect, Vector2f(90, 205)));  // left of the first line
    EXPECT_EQ(2, generator->GetCursorIndexAtPosition(rect, Vector2f(140, 205))); // right of the first line
    EXPECT_EQ(1, generator->GetCursorIndexAtPosition(rect, Vector2f(104, 205)));
    EXPECT_EQ(3, generator->GetCursorIndexAtPosition(rect, Vector2f(90, 215)));
    EXPECT_EQ(5, generator->GetCursorIndexAtPosition(rect, Vector2f(105, 300))); // below the last line
}

TEST_F(TextMeshGeneratorTest, NullFontUsesTheBuiltinDefault)
{
    Font* font = FixtureFont();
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
    Font::LoadAllFonts();
    EXPECT_TRUE(TextMeshGenerator::GetGenerators().empty());
}
