/*
 * Checks the string helpers on literal inputs: comparing, prefix and suffix tests, joining,
 * trimming, splitting and the escaping of newlines. The tests share no state. Split and the
 * newline functions write into a vector or string the caller passes, so their tests look at that
 * argument instead of a return value.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Strings/StringUtility.h"
#include "Tests/Support/TurkishCharacterType.h"

#include <cstring>
#include <strings.h>

TEST(StringCompare, ByteWiseAndAsciiCaseInsensitive)
{
    EXPECT_EQ(0, StrCmp("abc", "abc"));
    EXPECT_LT(StrCmp("abc", "abd"), 0);
    EXPECT_GT(StrCmp("ab\xE9", "abc"), 0); // bytes compare as unsigned
    // The result is the difference of the first unequal bytes, here -2, not just a sign.
    EXPECT_EQ('b' - 'd', StrCmp("ab", "ad"));

    EXPECT_EQ(0, StrICmp("BatchMode", "batchmode"));
    // The two bytes differ by 0x20, as ASCII letter pairs do, so a fold that merely flips that bit
    // would wrongly call them equal.
    EXPECT_NE(0, StrICmp("\xC9", "\xE9")); // only ASCII letters fold
    // 'B' is folded before the subtraction: 'b' - 'd' is -2, where 'B' - 'd' would be -34.
    EXPECT_EQ('b' - 'd', StrICmp("AB", "ad"));
    EXPECT_LT(StrICmp("ab", "abc"), 0);

    EXPECT_EQ(0, StrNICmp("ABC", "abd", 2));
    // A count of zero compares nothing, so different strings are equal.
    EXPECT_EQ(0, StrNICmp("x", "y", 0));
    EXPECT_NE(0, StrNICmp("ABC", "abd", 3));
}

// Engine names (URL schemes, namespaces, option values, units) fold ASCII
// letters only, whatever character type the user's locale brings.
TEST(StringCompare, AsciiFoldingDoesNotFollowATurkishCharacterType)
{
    ScopedTurkishCharacterType turkish;
    if (!turkish.IsActive())
        GTEST_SKIP() << "no Turkish locale can be compiled on this system";
    // The sanitizers' own strcasecmp folds ASCII only, whatever the
    // character type: there the engine's comparisons have nothing to differ from.
    if (strcasecmp("FILE", "file") == 0)
        GTEST_SKIP() << "strcasecmp does not follow the character type in this build";
    EXPECT_EQ(0, StrICmp("FILE", "file"));
    EXPECT_EQ(0, StrICmp("OrvelEngine", "ORVELENGINE"));
    EXPECT_EQ(0, StrNICmp("FILE://a", "file://b", 7));
    EXPECT_TRUE(BeginsWithCaseInsensitive("FILE:///x", "file://"));
}

TEST(StringCompare, PrefixesAndSuffixes)
{
    EXPECT_TRUE(BeginsWith("Assets/x", "Assets"));
    EXPECT_TRUE(BeginsWith("x", ""));
    EXPECT_FALSE(BeginsWith("As", "Assets"));
    EXPECT_FALSE(BeginsWith("assets/x", "Assets"));
    EXPECT_TRUE(BeginsWithCaseInsensitive("assets/x", "ASSETS"));

    const char* text = "file.TXT";
    EXPECT_TRUE(EndsWith(text, std::strlen(text), ".TXT", 4));
    EXPECT_FALSE(EndsWith(text, std::strlen(text), ".txt", 4));
    EXPECT_TRUE(EndsWithCaseInsensitive(text, std::strlen(text), ".txt", 4));
    // A suffix longer than the text must be refused first: 1 - 2 would put the comparison before
    // the start of the text.
    EXPECT_FALSE(EndsWith("t", 1, "xt", 2));
    EXPECT_TRUE(EndsWith("t", 1, "", 0));
}

TEST(StringCompose, AppendTrim)
{
    // The separator appears only between two non-empty parts.
    EXPECT_EQ("b", ConcatWithSeparator("", "/", "b"));
    EXPECT_EQ("a", ConcatWithSeparator("a", "/", ""));
    EXPECT_EQ("a/b", ConcatWithSeparator("a", "/", "b"));

    EXPECT_EQ("ab", Append("a", std::string("b")));
    EXPECT_EQ("ab", Append("a", "b"));
    EXPECT_EQ("ab", Append(std::string("a"), "b"));

    EXPECT_EQ("a b", Trim("  a b \t", " \t"));
    EXPECT_EQ("", Trim("   ", " "));
    EXPECT_EQ("", Trim("", " "));
    EXPECT_EQ("x", TrimChars("--x++", "+-"));
}

TEST(Split, SkipsEmptyPartsAndKeepsTheRestAsLastPart)
{
    struct Case
    {
        const char* text;
        // Zero or less sets no limit. A positive value caps the number of parts, and the last part
        // takes the rest unsplit.
        int maximum;
        std::vector<std::string> parts;
    };
    // With "a,,b,c" and 2, one comma ends "a" and the rest is kept as it stands, its leading comma
    // included.
    const Case cases[] = {
        { "a,b,c", 2, { "a", "b,c" } },
        { "a,,b,c", 2, { "a", ",b,c" } },
        { ",a,", 0, { "a" } },
        { "a,b,c", 0, { "a", "b", "c" } },
        { "a,b,c", -3, { "a", "b", "c" } },
        { ",a,b", 1, { ",a,b" } },
        { "", 0, {} },
        { ",,,", 0, {} },
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> single;
        Split(c.text, ',', single, c.maximum);
        EXPECT_EQ(c.parts, single) << c.text << " max " << c.maximum;
        std::vector<std::string> set;
        Split(c.text, ",", set, c.maximum);
        EXPECT_EQ(c.parts, set) << c.text << " max " << c.maximum;
    }

    std::vector<std::string> appended = { "keep" };
    // Both ';' and the space separate here, and Split adds to the vector without clearing it.
    Split("x;y z", "; ", appended);
    EXPECT_EQ((std::vector<std::string>{ "keep", "x", "y", "z" }), appended);
}

TEST(Newlines, EncodeAndDecodeAreInverse)
{
    // The six characters become nine. The backslash is doubled too, otherwise decoding could not
    // tell a written \n from a line break.
    std::string text = "a\\b\r\nc";
    EncodeStringWithNewlines(text);
    EXPECT_EQ("a\\\\b\\r\\nc", text);
    DecodeStringWithNewlines(text);
    EXPECT_EQ("a\\b\r\nc", text);

    std::string plain = "plain";
    EncodeStringWithNewlines(plain);
    EXPECT_EQ("plain", plain);

    std::string odd = "x\\q\\";
    DecodeStringWithNewlines(odd);
    EXPECT_EQ("x\\q\\", odd); // unknown escapes and a final backslash stay
}
