/*
 * Checks the rich text parser, which turns tags into a list of TextFormatChange records giving a
 * start, a number of characters to skip, flags and a format. Most tests go through Parse and
 * compare whole record lists; an empty list means that the string is treated as plain text. The
 * last test calls the scanners GetTag, GetImageTag and GetParameter directly and follows the
 * position they share.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/TextRendering/TextFormatting.h"

using namespace TextRenderingPrivate;

namespace
{
// The test strings are plain ASCII, so an index into the literal equals a position in the UTF-16
// string.
std::vector<TextFormatChange> Parse(const char* text)
{
    UTF16String string(text);
    std::vector<TextFormatChange> changes;
    GetFormatString(string, changes);
    return changes;
}
}

TEST(RichText, BoldAndItalicWordsGiveFourRecordsCoveringTheTags)
{
    const std::vector<TextFormatChange> changes = Parse("<b>x</b> <i>y</i>");
    ASSERT_EQ(4u, changes.size());
    // Bold has flag 1 and italic flag 2, and a closing record adds 32768 to the flag of its tag.
    // In the string, "</b>" starts at 4 and "<i>" at 9, after the space at 8.
    const int starts[] = {0, 4, 9, 13}, skips[] = {3, 4, 3, 4}, flags[] = {1, 1 | 32768, 2, 2 | 32768};
    int covered = 0;
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(starts[i], changes[i].startPosition) << i;
        EXPECT_EQ(skips[i], changes[i].skipCharacters) << i;
        EXPECT_EQ(flags[i], changes[i].flags) << i;
        covered += changes[i].skipCharacters;
    }
    // The string has 17 characters, and the three not covered are x, the space and y.
    EXPECT_EQ(14, covered);
}

TEST(RichText, NamesIgnoreCaseButMustBeWhole)
{
    EXPECT_EQ(2u, Parse("<B>x</B>").size());
    EXPECT_EQ(2u, Parse("<COLOR=red>x</Color>").size());
    // "bold" begins with a valid name, so matching a prefix only would wrongly accept it.
    EXPECT_TRUE(Parse("<bold>x</bold>").empty());
    // "<" as the last character starts no tag; a lone "<" is text.
    EXPECT_TRUE(Parse("a <").empty());
    EXPECT_TRUE(Parse("1 < 2").empty());
}

TEST(RichText, UnbalancedTaggingMakesPlainText)
{
    // One mistake discards the records of the whole string, including those of tags that were
    // correct up to that point.
    const char* const invalid[] = {
        "<i><color=red>a</i></color>", // crossed nesting
        "<b>never closed",
        "closed </b> alone",
        "<quad size=3></quad>",         // a quad closes itself
        "<height=3>a",                  // parameter names are no tags
        "<b><i>a</b></i>",
        "</x>",
    };
    for (const char* text : invalid)
        EXPECT_TRUE(Parse(text).empty()) << text;
    // Only the kind must match, not the value.
    EXPECT_EQ(2u, Parse("<color=#00ff00>a</color>").size());
    EXPECT_EQ(4u, Parse("<size=3><size=4>a</size></size>").size());
}

TEST(RichText, QuadParametersAndItsClosingRecord)
{
    const std::vector<TextFormatChange> changes = Parse("<quad size=12 x=0.25 y=0 width=0.5 height=1>");
    ASSERT_EQ(2u, changes.size());
    // Without a material the flags are 40; the tag with one below adds 16. The closing record adds
    // 32768 and skips nothing, since no characters in the text stand for it.
    EXPECT_EQ(40, changes[0].flags);
    EXPECT_EQ(12, changes[0].format.size);
    EXPECT_EQ(Rectf(0.25f, 0.0f, 0.5f, 1.0f), changes[0].format.imageRect);
    EXPECT_EQ(44, changes[0].skipCharacters);
    EXPECT_EQ(40 + 32768, changes[1].flags);
    EXPECT_EQ(0, changes[1].skipCharacters);
    EXPECT_EQ(12, changes[1].format.size);

    const std::vector<TextFormatChange> full =
        Parse("<quad material=1 size=20 x=0.1 y=0.1 width=0.5 height=0.5>");
    ASSERT_EQ(2u, full.size());
    EXPECT_EQ(32 + 8 + 16, full[0].flags);
    EXPECT_EQ(1, full[0].format.material);
    EXPECT_EQ(Rectf(0.1f, 0.1f, 0.5f, 0.5f), full[0].format.imageRect);

    // Unparsable numbers keep the defaults; a quad without ">" covers one past the end.
    const std::vector<TextFormatChange> open = Parse("<quad x=abc width=\"0.5\"");
    ASSERT_EQ(2u, open.size());
    EXPECT_EQ(Rectf(0.0f, 0.0f, 0.5f, 1.0f), open[0].format.imageRect);
    // The text has 23 characters but the record covers 24, so code that walks the skipped
    // characters must stop at the end of the text.
    EXPECT_EQ(24, open[0].skipCharacters);
}

TEST(RichText, ParameterValues)
{
    struct Case
    {
        const char* text;
        int size;
        ColorRGBA32 color;
    };
    // A size reads its leading digits, so "12px" gives 12 and "px" gives 0. In the colour, the
    // last pair 80 is hexadecimal for an alpha of 128. An unknown colour name keeps white, yet the
    // tag still counts and gives its two records.
    const Case cases[] = {
        {"<size=12px>a</size>", 12, ColorRGBA32(255, 255, 255, 255)},
        {"<size=px>a</size>", 0, ColorRGBA32(255, 255, 255, 255)},
        {"<size='30'>a</size>", 30, ColorRGBA32(255, 255, 255, 255)},
        {"<color=#ff000080>a</color>", 0, ColorRGBA32(255, 0, 0, 128)},
        {"<color=red>a</color>", 0, ColorRGBA32(255, 0, 0, 255)},
        {"<color='red'>a</color>", 0, ColorRGBA32(255, 0, 0, 255)},
        {"<color=notacolour>a</color>", 0, ColorRGBA32(255, 255, 255, 255)},
    };
    for (const Case& c : cases)
    {
        const std::vector<TextFormatChange> changes = Parse(c.text);
        // Fatal on a mismatch, because changes[0] is read next.
        ASSERT_EQ(2u, changes.size()) << c.text;
        EXPECT_EQ(c.size, changes[0].format.size) << c.text;
        EXPECT_TRUE(c.color == changes[0].format.color) << c.text;
    }
    // A "b" written with "=" covers "<b=" only; the rest stays text and stays unbalanced.
    EXPECT_TRUE(Parse("<b=1>a</b>").size() == 2u);
    EXPECT_EQ(3, Parse("<b=1>a</b>")[0].skipCharacters);
}

TEST(RichText, Scanners)
{
    UTF16String text("<quad width=\"ab\" x=''>");
    int position = 0;
    // Starts with the wrong value to show that GetTag writes it for an opening tag too.
    bool closing = true;
    EXPECT_EQ(5, GetTag(text, position, closing));
    EXPECT_FALSE(closing);
    // The position now stands on the space after the name; the parameter name starts at 6.
    EXPECT_EQ(5, position);
    position = 6;
    EXPECT_EQ(8, GetImageTag(text, position));
    // GetImageTag stops on the "=", which is where GetParameter expects to start. From there it
    // reads "ab" without its quotes and ends at 16, just past the closing quote.
    EXPECT_EQ(11, position);
    EXPECT_EQ("ab", GetParameter(text, position, true));
    EXPECT_EQ(16, position);
    position = 17;
    EXPECT_EQ(6, GetImageTag(text, position));
    EXPECT_EQ("''", GetParameter(text, position, true)); // two characters keep their quotes
    position = 1;
    EXPECT_EQ(-1, GetImageTag(text, position));
    // A failed match leaves the position where it was, so the caller can try something else there.
    EXPECT_EQ(1, position);
    EXPECT_EQ("", GetParameter(text, position, false)); // no "="

    UTF16String closingTag("</quad >");
    position = 0;
    // A space may stand before the ">" of a closing tag, but a value may not, as the next case
    // shows.
    EXPECT_EQ(5, GetTag(closingTag, position, closing));
    EXPECT_TRUE(closing);
    UTF16String closingWithValue("</b=1>");
    position = 0;
    EXPECT_EQ(-1, GetTag(closingWithValue, position, closing));
}
