/*
 * Checks ScriptingTextGenerator by laying out short strings with a dynamic font and reading back
 * the public records the call leaves: vertices, characters, lines, extents, validity and the font
 * size used. Most tests fill a TextGenerationSettings through the fixture's helper, change a few
 * fields and call GetStringRenderInfo. Glyph shapes come from a real font, so the tests compare
 * two layouts or use tolerances where exact numbers would depend on it. InitVerts and the static
 * GetTextOffset need no font and are called directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/TextRendering/ScriptingTextGenerator.h"
#include "Runtime/TextRendering/Tests/FontTestSupport.h"

using namespace fonttests;

namespace
{
class ScriptingTextGeneratorTest : public FontTest
{
protected:
    // Appends the size of one layout attempt. userData must point to a std::vector<int> that is
    // still alive when the generator runs, because the cast cannot check it.
    static void RecordTrial(int size, void* userData) { static_cast<std::vector<int>*>(userData)->push_back(size); }

    /// Settings for one line of text in a box of width × height, laid out from the upper left.
    static TextGenerationSettings Settings(int fontSize, float width, float height)
    {
        // Fields not set here keep their defaults. Tests that want no limit set the wrap modes to
        // 1 themselves.
        TextGenerationSettings settings;
        settings.fontSize = fontSize;
        settings.layoutExtents = Vector2f(width, height);
        return settings;
    }

    /// The bounding box of the first count vertices.
    static Rectf VertexBox(const ScriptingTextGenerator& generator)
    {
        // The extremes start inverted so that the first vertex replaces all four. With no vertices
        // the result would have a negative size.
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        // The loop stops at vertexCount and not at vertices.size(), since the buffer belongs to
        // the generator and is not shrunk by every call.
        for (int i = 0; i < generator.vertexCount; ++i)
        {
            const Vector3f& p = generator.vertices[i].position;
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
        return Rectf(x0, y0, x1 - x0, y1 - y0);
    }

    /// The height of one line of text at size, measured by the generator with no height limit.
    float LineHeightAt(Font* font, int size)
    {
        ScriptingTextGenerator generator;
        // Only with both wrap modes at 1 and measureExtents on does rectExtents hold the size of
        // the text instead of the box, so y is the height of the single line.
        TextGenerationSettings settings = Settings(size, 1000.0f, 1000.0f);
        settings.horizontalWrapMode = 1;
        settings.verticalWrapMode = 1;
        settings.measureExtents = true;
        generator.GetStringRenderInfo(UTF16String("Hello"), font, settings);
        return generator.rectExtents.y;
    }
};
}

TEST_F(ScriptingTextGeneratorTest, BestFitSearchesTheSizesByHalving)
{
    Font* font = NewDynamicFont(16);
    // A box between the line heights of sizes 20 and 21: sizes up to 20 fit.
    const float up20 = 0.5f * (LineHeightAt(font, 20) + LineHeightAt(font, 21));
    // If both sizes gave the same height, the midpoint would not separate them and the third case
    // would prove nothing.
    ASSERT_LT(LineHeightAt(font, 20), LineHeightAt(font, 21));
    // The first trial is fontSize, 14. Each further one is the middle, rounded up, of the sizes
    // still possible between 10 and 40. With up20: 14 fits, leaving 15 to 40 and 28; that fails,
    // leaving 15 to 27 and 21; that fails, leaving 15 to 20 and 18; that fits, leaving 19 to 20
    // and 20. The last entry is the layout at the reported size, which is why 20 and 40 come
    // twice.
    const struct
    {
        const char* name;
        float height;
        std::vector<int> trials;
        int reported;
    } cases[] = {
        {"everything fits", 1000.0f, {14, 28, 35, 38, 40, 40}, 40},
        {"nothing fits", 1.0f, {14, 12, 11, 10}, 10},
        {"sizes up to 20 fit", up20, {14, 28, 21, 18, 20, 20}, 20},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptingTextGenerator generator;
        std::vector<int> trials;
        generator.SetAttemptObserver(&RecordTrial, &trials);
        TextGenerationSettings settings = Settings(14, 1000.0f, c.height);
        settings.bestFit = true;
        settings.bestFitMinSize = 10;
        settings.bestFitMaxSize = 40;
        // Width is unlimited, so height alone decides what fits. The vertical mode must keep its
        // limit, because best fit is switched off when both are unlimited.
        settings.horizontalWrapMode = 1;
        generator.GetStringRenderInfo(UTF16String("Hello"), font, settings);
        EXPECT_EQ(c.trials, trials);
        EXPECT_EQ(c.reported, generator.fontSizeUsedForBestFit);
        // The result is valid even when the smallest size is still too tall for the box.
        EXPECT_TRUE(generator.valid);
    }
}

TEST_F(ScriptingTextGeneratorTest, BothWrapModesUnlimitedTurnBestFitOffAndMeasureTheText)
{
    Font* font = NewDynamicFont(16);
    for (bool measure : {false, true})
    {
        SCOPED_TRACE(measure);
        ScriptingTextGenerator generator;
        std::vector<int> trials;
        generator.SetAttemptObserver(&RecordTrial, &trials);
        TextGenerationSettings settings = Settings(14, 300.0f, 200.0f);
        settings.bestFit = true;
        settings.bestFitMinSize = 10;
        settings.bestFitMaxSize = 40;
        settings.horizontalWrapMode = 1;
        settings.verticalWrapMode = 1;
        settings.measureExtents = measure;
        generator.GetStringRenderInfo(UTF16String("Hello"), font, settings);
        // One attempt at fontSize shows that no search ran, although bestFit is set and the range
        // 10 to 40 is open.
        EXPECT_EQ(std::vector<int>{14}, trials);
        EXPECT_EQ(14, generator.fontSizeUsedForBestFit);
        if (measure)
        {
            EXPECT_GT(generator.rectExtents.x, 10.0f);
            EXPECT_LT(generator.rectExtents.x, 300.0f);
            EXPECT_GT(generator.rectExtents.y, 10.0f);
            EXPECT_LT(generator.rectExtents.y, 200.0f);
        }
        else
        {
            // Without measuring, the extents are simply those of the box that was passed in.
            EXPECT_NEAR(300.0f, generator.rectExtents.x, 1e-3f);
            EXPECT_NEAR(200.0f, generator.rectExtents.y, 1e-3f);
        }
    }
}

TEST_F(ScriptingTextGeneratorTest, MiddleCentreAnchorWithAHalfPivotCentresTheBlock)
{
    Font* font = NewDynamicFont(16);
    ScriptingTextGenerator generator;
    TextGenerationSettings settings = Settings(24, 400.0f, 300.0f);
    settings.horizontalWrapMode = 1;
    // Anchors count row by row in threes, so 4 is column 1 (4 % 3) of row 1 (4 / 3). The half
    // pivot puts the origin in the middle of the box, and the text should therefore surround (0,
    // 0).
    settings.anchor = 4;
    settings.pivot = Vector2f(0.5f, 0.5f);
    generator.GetStringRenderInfo(UTF16String("Hello"), font, settings);
    ASSERT_TRUE(generator.valid);
    EXPECT_EQ(24, generator.vertexCount) << "five quads and that of the end";
    EXPECT_EQ(6u, generator.characters.size());
    EXPECT_EQ(1u, generator.lines.size());
    const Rectf box = VertexBox(generator);
    EXPECT_NEAR(0.0f, box.x + box.width * 0.5f, 1.5f);
    EXPECT_NEAR(0.0f, box.y + box.height * 0.5f, 8.0f) << "glyph boxes sit around the line's middle";
    EXPECT_GT(generator.lines[0].topY, 0.0f) << "y up: the line's top above the middle";
}

TEST_F(ScriptingTextGeneratorTest, ABoxLowerThanALineHangsLowerAnchorsFromTheTop)
{
    Font* font = NewDynamicFont(16);
    ScriptingTextGenerator lower, upper;
    // The box is 4 high, far less than a line at size 24. Anchors 7 and 1 share the middle column,
    // so the two layouts could differ only by their vertical rule.
    TextGenerationSettings settings = Settings(24, 400.0f, 4.0f);
    settings.horizontalWrapMode = 1;
    settings.anchor = 7;
    lower.GetStringRenderInfo(UTF16String("Hello"), font, settings);
    settings.anchor = 1;
    upper.GetStringRenderInfo(UTF16String("Hello"), font, settings);
    // Fatal on a mismatch, because the loop below indexes both buffers with one count.
    ASSERT_EQ(upper.vertexCount, lower.vertexCount);
    for (int i = 0; i < lower.vertexCount; ++i)
        EXPECT_EQ(upper.vertices[i].position, lower.vertices[i].position) << i;
}

TEST_F(ScriptingTextGeneratorTest, AddedVerticesStartFromTheirDefaults)
{
    ScriptingTextGenerator generator;
    generator.InitVerts(1);
    // InitVerts makes room for one quad more than asked: 4 × (1 + 1) = 8, and later 4 × (2 + 1) =
    // 12.
    ASSERT_EQ(8u, generator.vertices.size());
    generator.vertices[0].position = Vector3f(1.0f, 2.0f, 3.0f);
    generator.InitVerts(2);
    ASSERT_EQ(12u, generator.vertices.size());
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), generator.vertices[0].position) << "kept until overwritten";
    // Index 11 is the last vertex of the quad added by the second call, so it shows the defaults
    // and no earlier content.
    const UI::UIVertex& added = generator.vertices[11];
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), added.position);
    EXPECT_EQ(Vector3f(0.0f, 0.0f, -1.0f), added.normal);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), added.color);
    EXPECT_EQ(Vector2f(0.0f, 0.0f), added.uv0);
    EXPECT_EQ(Vector2f(0.0f, 0.0f), added.uv1);
    EXPECT_EQ(Vector4f(1.0f, 0.0f, 0.0f, -1.0f), added.tangent);
}

TEST_F(ScriptingTextGeneratorTest, ANullFontLeavesThePreviousRecords)
{
    Font* font = NewDynamicFont(16);
    ScriptingTextGenerator generator;
    TextGenerationSettings settings = Settings(24, 400.0f, 300.0f);
    generator.GetStringRenderInfo(UTF16String("Hello"), font, settings);
    ASSERT_TRUE(generator.valid);
    const size_t characters = generator.characters.size();
    generator.GetStringRenderInfo(UTF16String("Hello"), nullptr, settings);
    // Callers have to test valid, since the characters and the 4 × (5 + 1) vertices of the earlier
    // layout are still there after the failed call.
    EXPECT_FALSE(generator.valid);
    EXPECT_EQ(characters, generator.characters.size());
    EXPECT_EQ(24u, generator.vertices.size());
}

TEST_F(ScriptingTextGeneratorTest, AnchorsOutsideTheTableTakeTheUpperLeftRules)
{
    Font* font = NewDynamicFont(16);
    ScriptingTextGenerator reference;
    TextGenerationSettings settings = Settings(24, 400.0f, 300.0f);
    reference.GetStringRenderInfo(UTF16String("Hi"), font, settings);
    // The table covers 0 to 8, so these are one below it, the first above it and one far outside.
    // Each must match the reference laid out with the default anchor.
    for (int anchor : {-1, 9, 1000})
    {
        SCOPED_TRACE(anchor);
        ScriptingTextGenerator generator;
        settings.anchor = anchor;
        generator.GetStringRenderInfo(UTF16String("Hi"), font, settings);
        ASSERT_EQ(reference.vertexCount, generator.vertexCount);
        for (int i = 0; i < generator.vertexCount; ++i)
            EXPECT_EQ(reference.vertices[i].position, generator.vertices[i].position);
    }
}

TEST_F(ScriptingTextGeneratorTest, LongTextsAreCutOnceWithAMessage)
{
    Font* font = NewDynamicFont(16);
    ScriptingTextGenerator generator;
    // The box is so large that neither wrapping nor height can shorten the text, leaving the
    // character limit as the only cause.
    TextGenerationSettings settings = Settings(12, 1e6f, 1e6f);
    settings.horizontalWrapMode = 1;
    settings.verticalWrapMode = 1;
    const std::string text(20000, 'a');
    LogCapture log;
    generator.GetStringRenderInfo(UTF16String(text.c_str()), font, settings);
    EXPECT_EQ(1, log.Count("String too long for TextMeshGenerator. Cutting off characters."));
    EXPECT_TRUE(generator.valid);
    // At most 16382 characters and the end quad are kept: 4 × 16383 = 65532 vertices, which 16-bit
    // indices can still address.
    EXPECT_LE(generator.vertexCount, 4 * (16382 + 1));
    EXPECT_GE(generator.vertexCount, 4 * 16382);
}

TEST(ScriptingTextOffset, ColumnsRowsRoundingAndPivot)
{
    const Vector2f extents(101.0f, 50.0f);
    // The column adds 0, half or all of the width and the row adds 0, half or all of the second
    // argument, 20. Anchor 4 gives 50.5, rounded to 51, and 10. The pivot (0, 1) shifts nothing,
    // while (0.5, 0.5) takes off 50.5 and 25. That shift is not rounded, as anchor 8 expects 101 -
    // 50.5 with rounding on. Anchor 12 lies outside the table and gives no offset.
    const struct
    {
        int anchor;
        bool round;
        Vector2f pivot;
        Vector2f expected;
    } cases[] = {
        {0, true, Vector2f(0.0f, 1.0f), Vector2f(0.0f, 0.0f)},
        {4, true, Vector2f(0.0f, 1.0f), Vector2f(51.0f, 10.0f)},
        {4, false, Vector2f(0.0f, 1.0f), Vector2f(50.5f, 10.0f)},
        {8, true, Vector2f(0.5f, 0.5f), Vector2f(101.0f - 50.5f, 20.0f - 25.0f)},
        {12, true, Vector2f(0.0f, 1.0f), Vector2f(0.0f, 0.0f)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.anchor);
        const Vector2f offset = ScriptingTextGenerator::GetTextOffset(extents, 20.0f, c.anchor, c.pivot, c.round);
        EXPECT_FLOAT_EQ(c.expected.x, offset.x);
        EXPECT_FLOAT_EQ(c.expected.y, offset.y);
    }
}
