/*
 * Checks NativeTextGenerator against a static font with round metrics, so that pens, line tops and
 * bounds can be worked out by hand. A test fills a Layout, and Run builds the generator over a
 * vertex buffer, calls Setup and then ProcessString, and returns both results with the generator
 * and its vertices. Each text position owns one quad, including line feeds and tag characters, and
 * one more quad follows for the end. The tests rely on this to find a character's vertices from
 * its index.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Runtime/TextRendering/Tests/FontTestSupport.h"
#include "Runtime/TextRendering/TextGenerator.h"

using namespace fonttests;

namespace
{
/// Settings of one layout; the defaults lay out left-aligned, unwrapped, without a height limit.
struct Layout
{
    std::string text;
    // With 0 the font's own size is used, and a wrapWidth of 0 turns wrapping off.
    int fontSize = 0;
    float wrapWidth = 0.0f;
    float heightLimit = 10000.0f;
    bool richText = false;
    float lineSpacing = 1.0f;
    int alignment = 0;
    int tabSize = 4;
    bool pixelCorrect = true;
    bool convertColors = false;
    bool keepOverflowing = false;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
};

class TextGeneratorTest : public FontTest
{
protected:
    /// A static font of size 10: letters advance 5 (quads 4 × 10, top 8), "W" 20, space 3; lines 12 apart.
    Font* FixtureFont()
    {
        Font* font = NewFont();
        font->m_FontSize = 10;
        font->m_LineSpacing = 12.0f;
        font->m_Ascent = 8.0f;
        std::vector<CharacterInfo> glyphs;
        for (unsigned int c = 33; c < 127; ++c)
        {
            // "W" is wider than the 12 units used as wrap width below, so a single character can
            // overflow a line.
            CharacterInfo info = Entry(c, c == 'W' ? 20.0f : 5.0f);
            info.vert = Rectf(0.0f, 8.0f, c == 'W' ? 19.0f : 4.0f, -10.0f);
            info.uv = Rectf(0.1f, 0.9f, 0.2f, -0.3f);
            glyphs.push_back(info);
        }
        glyphs.push_back(Entry(' ', 3.0f));
        font->m_CharacterRects = glyphs;
        // Called last, once the character table is complete.
        font->CacheRects();
        return font;
    }

    struct Result
    {
        bool setup = false;
        bool fits = false;
        std::unique_ptr<NativeTextGenerator> generator;
        dynamic_array<UI::UIVertex> vertices;
    };

    Result Run(Font& font, const Layout& layout)
    {
        Result result;
        UTF16String text(layout.text.c_str());
        // Four vertices for each character and four for the end position, all set to defaults
        // before the layout writes to them.
        result.vertices.resize_initialized(4 * ((size_t)text.length + 1), UI::UIVertex());
        result.generator.reset(new NativeTextGenerator(
            text, font, layout.color, layout.fontSize, 1.0f, Vector2f(layout.wrapWidth, layout.heightLimit),
            layout.richText, 0, layout.lineSpacing, layout.alignment, layout.tabSize, layout.pixelCorrect, 1.0f, 1.0f,
            layout.convertColors, layout.keepOverflowing, false, &result.vertices));
        // Setup has to come before ProcessString. Its result is kept apart, so a test can tell a
        // refused layout from one that ran but did not fit.
        result.setup = result.generator->Setup();
        result.fits = result.generator->ProcessString();
        return result;
    }

    // The index of the first character of each line; two equal entries mean that an empty line was
    // closed before that character.
    static std::vector<int> LineStarts(const Result& result)
    {
        std::vector<int> starts;
        for (const TextLineRecord& line : result.generator->GetLines())
            starts.push_back(line.startCharIdx);
        return starts;
    }
    // Vertex 4 × position is the first of that character's quad, and its x is the left edge.
    static float QuadLeft(const Result& result, int position) { return result.vertices[4 * position].position.x; }
    static float QuadTop(const Result& result, int position) { return result.vertices[4 * position].position.y; }
};
}

TEST_F(TextGeneratorTest, EmptyTextGivesOneQuadOneCaretOneLine)
{
    Font* font = FixtureFont();
    Result result = Run(*font, Layout());
    EXPECT_TRUE(result.setup);
    EXPECT_TRUE(result.fits);
    // Even an empty text keeps the quad, the caret and the line of its end position, with the full
    // line height of 12 and no width.
    EXPECT_EQ(4, result.generator->GetVertexCount());
    ASSERT_EQ(1u, result.generator->GetCursorPositions().size());
    EXPECT_EQ(0.0f, result.generator->GetCursorPositions()[0].x);
    ASSERT_EQ(1u, result.generator->GetLines().size());
    EXPECT_EQ(0, result.generator->GetLines()[0].startCharIdx);
    EXPECT_EQ(12, result.generator->GetLines()[0].height);
    EXPECT_EQ(0.0f, result.generator->GetLines()[0].topY);
    EXPECT_EQ(Rectf(0, 0, 0, 12), result.generator->GetBounds());
}

TEST_F(TextGeneratorTest, LineFeedsAndLineSpacing)
{
    Font* font = FixtureFont();
    Layout layout;
    layout.text = "ab\ncd";
    Result result = Run(*font, layout);
    // The line feed at index 2 still belongs to the first line and has no advance, so the second
    // line starts at 3.
    EXPECT_EQ((std::vector<int>{0, 3}), LineStarts(result));
    EXPECT_EQ(0.0f, result.generator->GetAdvances()[2]);
    EXPECT_EQ(12.0f, result.generator->GetLines()[1].topY);
    EXPECT_EQ(Rectf(0, 0, 10, 24), result.generator->GetBounds());
    // The static font's quads sit at the line top: 'c' spans y 12 + (-8) shifted by A(h) = 0.
    EXPECT_EQ(12.0f - 8.0f, QuadTop(result, 3));
    EXPECT_EQ(24, result.generator->GetVertexCount()); // five positions and the final line break

    // The second line now starts at 12 × 2 = 24 and is itself 12 high, which makes the bounds 36.
    layout.lineSpacing = 2.0f;
    layout.pixelCorrect = false;
    Result spaced = Run(*font, layout);
    EXPECT_EQ(24.0f, spaced.generator->GetLines()[1].topY);
    EXPECT_EQ(3 * 12.0f, spaced.generator->GetBounds().height); // no extra spacing after the last line
}

TEST_F(TextGeneratorTest, WordWrapping)
{
    Font* font = FixtureFont();
    struct Case
    {
        const char* text;
        float width;
        std::vector<int> lines;
        bool fits;
        float boundsWidth;
    };
    // With a width of 12, "aa aa" reaches 10 after two letters and 13 after the space, which may
    // overhang; the next letter would end at 18, so its word moves down. In "aaaa" the third
    // letter would end at 15 with no earlier break, so the word is split there. The fits flag
    // turns false when a word is split or a character is too wide, but not for overhanging spaces.
    const Case cases[] = {
        {"aa aa", 12.0f, {0, 3}, true, 13.0f},     // the word moves whole; the first line keeps its space
        {"aaaa", 12.0f, {0, 2}, false, 10.0f},     // a word alone breaks before the crossing character
        {"a aaaa", 12.0f, {0, 2, 4}, false, 10.0f}, // moved whole, then broken
        {"W", 12.0f, {0, 0}, false, 20.0f},        // a lone wide character closes an empty line first
        {"a              ", 12.0f, {0}, true, 47.0f}, // spaces never wrap
    };
    for (const Case& c : cases)
    {
        Layout layout;
        layout.text = c.text;
        layout.wrapWidth = c.width;
        Result result = Run(*font, layout);
        EXPECT_EQ(c.lines, LineStarts(result)) << c.text;
        EXPECT_EQ(c.fits, result.fits) << c.text;
        EXPECT_EQ(c.boundsWidth, result.generator->GetBounds().width) << c.text;
    }
    // The moved word starts its line at x = 0, one line lower.
    Layout layout;
    layout.text = "aa aa";
    layout.wrapWidth = 12.0f;
    Result result = Run(*font, layout);
    EXPECT_EQ(0.0f, QuadLeft(result, 3));
    EXPECT_EQ(12.0f - 8.0f, QuadTop(result, 3));
    // The carets move along with the word, so the one at 3 is at the start of the new line and not
    // at 13.
    EXPECT_EQ(0.0f, result.generator->GetCursorPositions()[3].x);
    EXPECT_EQ(12.0f, result.generator->GetCursorPositions()[3].y);
}

TEST_F(TextGeneratorTest, TabStops)
{
    Font* font = FixtureFont(); // space 3 × tab size 4: stops every 12
    // The pen goes to the next stop strictly after it: from 5 to 12, from 12 on to 24, and from 30
    // to 36.
    const struct { const char* text; float pen; } cases[] = {{"a\t", 12.0f}, {"\t\t", 24.0f}, {"aaaaaa\t", 36.0f}};
    for (const auto& c : cases)
    {
        Layout layout;
        layout.text = c.text;
        Result result = Run(*font, layout);
        const int end = (int)std::string(c.text).size();
        EXPECT_EQ(c.pen, result.generator->GetCursorPositions()[end].x) << c.text;
    }
}

TEST_F(TextGeneratorTest, Kerning)
{
    Font* font = FixtureFont();
    font->m_KerningValues.push_unsorted(std::make_pair(Font::KerningPair('A', 'V'), -2.0f));
    LogCapture log; // sizes other than the static font's own are refused with a message
    // The pair's -2 is multiplied by the whole-number ratio of requested size to font size: 15 /
    // 10 gives 1 and x = 5 - 2 = 3, 9 / 10 gives 0 and no kerning, 30 / 10 gives 3 and x = 5 - 6 =
    // -1. The advances remain 5 throughout. A space between the letters does not break the pair,
    // so "A V" gives 5 + 3 - 2 = 6.
    const struct { const char* text; int size; float vX; } cases[] = {
        {"AV", 0, 3.0f}, {"A V", 0, 6.0f}, {"AV", 15, 3.0f}, {"AV", 9, 5.0f}, {"AV", 30, -1.0f}};
    for (const auto& c : cases)
    {
        Layout layout;
        layout.text = c.text;
        layout.fontSize = c.size;
        Result result = Run(*font, layout);
        const int v = (int)std::string(c.text).size() - 1;
        EXPECT_EQ(c.vX, QuadLeft(result, v)) << c.text << " at " << c.size;
    }
    Layout image;
    image.text = "A<quad size=10 width=1 height=1>V";
    image.richText = true;
    Result result = Run(*font, image);
    // The image tag fills positions 1 to 31, which puts "V" at 32. The image is as wide as its
    // size times its width, 10 × 1.
    EXPECT_EQ(5.0f + 10.0f, QuadLeft(result, 32)); // no kerning after an image
}

TEST_F(TextGeneratorTest, HeightLimit)
{
    Font* font = FixtureFont();
    Layout layout;
    layout.text = "ab\ncd\nef";
    // Less than one line of 12, so Setup itself reports failure.
    layout.heightLimit = 11.0f;
    Result tooLow = Run(*font, layout);
    EXPECT_FALSE(tooLow.setup);

    // The second line would end at 24, above the limit. Its record already exists when the text is
    // cut, so two lines are listed although only positions 0 to 2 have carets. The vertices are
    // those three quads and the end quad, 16.
    layout.heightLimit = 20.0f;
    Result cut = Run(*font, layout);
    EXPECT_FALSE(cut.fits);
    EXPECT_EQ((std::vector<int>{0, 3}), LineStarts(cut));
    EXPECT_EQ(3u, cut.generator->GetCursorPositions().size()); // cut at the second line's start
    EXPECT_EQ(16, cut.generator->GetVertexCount());

    // All eight characters are now laid out, 4 × (8 + 1) = 36 vertices, but the overflow is still
    // reported through fits.
    layout.keepOverflowing = true;
    Result kept = Run(*font, layout);
    EXPECT_FALSE(kept.fits);
    EXPECT_EQ((std::vector<int>{0, 3, 6}), LineStarts(kept));
    EXPECT_EQ(36, kept.generator->GetVertexCount());
}

TEST_F(TextGeneratorTest, Alignment)
{
    Font* font = FixtureFont();
    Layout layout;
    layout.text = "aaaa\naa";
    layout.alignment = 2;
    Result right = Run(*font, layout);
    // Lines are aligned about x = 0, not inside a box. To the right, the lines of width 20 and 10
    // start at -20 and -10; centred, they start at -10 and -5. The second line begins at index 5,
    // after the line feed.
    EXPECT_EQ(-20.0f, QuadLeft(right, 0));
    EXPECT_EQ(-10.0f, QuadLeft(right, 5));
    EXPECT_EQ(Rectf(-20, 0, 20, 24), right.generator->GetBounds());

    layout.alignment = 1;
    Result centre = Run(*font, layout);
    EXPECT_EQ(-10.0f, QuadLeft(centre, 0));
    EXPECT_EQ(-5.0f, QuadLeft(centre, 5));
    EXPECT_EQ(-10.0f, centre.generator->GetBounds().x);
}

TEST_F(TextGeneratorTest, MaterialsColoursAndTags)
{
    Font* font = FixtureFont();
    Layout layout;
    layout.text = "a<material=2>b</material>c";
    layout.richText = true;
    Result result = Run(*font, layout);
    // The count is the highest material used plus one, so unused material 1 is included with an
    // empty index list.
    EXPECT_EQ(3, result.generator->GetMaterialCount());
    // Six indices for each visible quad. The quads of tag characters and of the end exist in the
    // buffer but get no indices.
    EXPECT_EQ(12u, result.generator->GetIndices(0).size()); // a and c
    EXPECT_EQ(6u, result.generator->GetIndices(2).size());  // b
    EXPECT_TRUE(result.generator->GetIndices(1).empty());
    EXPECT_EQ(0.0f, result.generator->GetAdvances()[1]); // tag characters take no room
    // "b" is at 13, after the 12 characters of the opening tag, and follows "a" directly at x = 5.
    EXPECT_EQ(5.0f, QuadLeft(result, 13));

    LogCapture log;
    layout.text = "<material=9>b</material>";
    Result wrong = Run(*font, layout);
    EXPECT_EQ(1, log.Count("Only 8 materials are allowed per TextMesh."));
    // The refused index falls back to material 0, so the text is still drawn and no further index
    // lists appear.
    EXPECT_EQ(1, wrong.generator->GetMaterialCount());
    EXPECT_EQ(6u, wrong.generator->GetIndices(0).size());

    gGraphicsCaps.needsToSwizzleVertexColors = true;
    Layout colour;
    colour.text = "a";
    colour.color = ColorRGBA32(10, 20, 30, 40);
    colour.convertColors = true;
    Result swizzled = Run(*font, colour);
    const ColorRGBA32 stored = swizzled.vertices[0].color;
    // Red and blue are exchanged while green and alpha stay. This needs both the graphics flag and
    // convertColors, as the last check shows with the flag still set.
    EXPECT_EQ(30, stored.r);
    EXPECT_EQ(20, stored.g);
    EXPECT_EQ(10, stored.b);
    EXPECT_EQ(40, stored.a);
    colour.convertColors = false;
    EXPECT_EQ(10, Run(*font, colour).vertices[0].color.r);
}

TEST_F(TextGeneratorTest, LongTextsAndOpenTagsStayInsideTheBuffers)
{
    Font* font = FixtureFont();
    LogCapture log;
    Layout layout;
    layout.text = std::string(20000, 'a');
    Result result = Run(*font, layout);
    EXPECT_EQ(1, log.Count("String too long for TextMeshGenerator. Cutting off characters."));
    // The limit of 16382 characters leaves room for the end quad: 4 × 16383 = 65532 vertices.
    EXPECT_EQ(16382, result.generator->GetCharacterCount());
    EXPECT_LE(result.generator->GetVertexCount(), 65532);

    // An unclosed quad covers one past the text; nothing is written past the final position.
    Layout open;
    open.text = "ab<quad size=10 width=2";
    open.richText = true;
    Result quad = Run(*font, open);
    // The text has 23 characters, so there are 24 positions with the end. The open tag covers up
    // to 24, one too many, and the counts show that the layout stopped at the buffer's last quad.
    EXPECT_EQ(4 * 24, quad.generator->GetVertexCount());
    EXPECT_EQ(24u, quad.generator->GetCursorPositions().size());

    // A buffer of fewer than 4 vertices lays out nothing.
    dynamic_array<UI::UIVertex> tiny;
    tiny.resize_initialized(3, UI::UIVertex());
    NativeTextGenerator generator(UTF16String("abc"), *font, ColorRGBA32(255, 255, 255, 255), 0, 1.0f,
                                  Vector2f(0.0f, 100.0f), false, 0, 1.0f, 0, 4, true, 1.0f, 1.0f, false, false, false,
                                  &tiny);
    // True here does not mean that anything was drawn; the vertex count has to be read as well.
    EXPECT_TRUE(NativeTextGenerator::InternalStringGenerator(generator, true));
    EXPECT_EQ(0, generator.GetVertexCount());
}
