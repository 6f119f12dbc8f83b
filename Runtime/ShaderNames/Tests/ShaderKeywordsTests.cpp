/*
 * Tests keyword numbering, the bit set, and the conversions between texts and sets. The registry
 * is shared by the process and keeps names from earlier tests, so fixed indices are expected only
 * for the 31 built-in keywords or right after a cleanup. The test that fills the registry runs in
 * a child process, because a full one would give every later new name index 127.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/ShaderNames/ShaderKeywordSet.h"
#include "Runtime/ShaderNames/ShaderKeywords.h"

namespace
{
TEST(ShaderKeywords, BuiltinIndicesAndNewNames)
{
    keywords::Initialize();
    EXPECT_EQ(0, keywords::Create("SPOT"));
    EXPECT_EQ(6, keywords::Create("SHADOWS_DEPTH"));
    EXPECT_EQ(7, keywords::Create("SHADOWS_SCREEN"));
    EXPECT_EQ(8, keywords::Create("SHADOWS_CUBE"));
    EXPECT_EQ(11, keywords::Create("SHADOWS_NATIVE"));
    EXPECT_EQ(30, keywords::Create("LOD_FADE_CROSSFADE"));
    const int added = keywords::Create("_KeywordTestsNew");
    // The built-in keywords hold 0..30; how far above that a new name lands depends on the tests
    // that ran before.
    EXPECT_GE(added, 31);
    EXPECT_EQ(added, keywords::Create("_KeywordTestsNew"));
    EXPECT_NE(added, keywords::Create("_keywordtestsnew")); // case matters
}

TEST(ShaderKeywords, KeywordSetBits)
{
    ShaderKeywordSet set;
    EXPECT_TRUE(set.IsEmpty());
    // The indices sit at the word edges: 64 is bit 0 of word 1 and 127 its bit 63, while 63, left
    // unset, is the last bit of word 0.
    set.Enable(3);
    set.Enable(64);
    set.Enable(127);
    EXPECT_TRUE(set.IsEnabled(3));
    EXPECT_TRUE(set.IsEnabled(64));
    EXPECT_TRUE(set.IsEnabled(127));
    EXPECT_FALSE(set.IsEnabled(63));
    EXPECT_EQ(1ull << 3, set.GetWord(0));
    EXPECT_EQ((1ull << 0) | (1ull << 63), set.GetWord(1));
    set.Disable(64);
    EXPECT_FALSE(set.IsEnabled(64));
}

int s_FullMessages = 0;
// Counts a message only if it starts with the overflow text, carries the flag value Create passes,
// and lists DIRECTIONAL first; the list follows the order of the map, where that name comes before
// the others.
void CountFullMessages(const std::string& text, int, const char*, int, int mode, int, int, CppLogCallback)
{
    if (text.find("Maximum number (128) of shader keywords exceeded, keyword _Overflow will be ignored.") == 0 &&
        text.find("Keywords used in project now: DIRECTIONAL") != std::string::npos && mode == 256)
        ++s_FullMessages;
}

// The 97 fill names bring the 31 built-in ones to 128: _Fill0 gets 31 and _Fill96 gets 127.
// _Overflow is then requested twice and must give 127 both times but log once. Exit codes 1, 2 and
// 3 stand for a wrong fill index, a wrong overflow index and a wrong message count.
TEST(ShaderKeywordsDeathTest, FullTableGives127AndLogsOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RegisterRuntimeInitializeAndCleanup::ExecuteInitializations(); // the repeated-message filter
            SetStackTraceLogType(kStackTraceLogNone);
            RegisterLogToConsole(CountFullMessages);
            keywords::Cleanup();
            keywords::Initialize();
            for (int i = 0; i < 128 - 31; ++i) // after the 31 built-in keywords
                keywords::Create(("_Fill" + std::to_string(i)).c_str());
            if (keywords::Create("_Fill0") != 31)
                exit(1);
            if (keywords::Create("_Overflow") != 127 || keywords::Create("_Overflow") != 127)
                exit(2);
            exit(s_FullMessages == 1 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}
}


namespace
{
TEST(ShaderKeywordStrings, ConversionsSortAndSkipEmptyNames)
{
    keywords::Initialize();
    ShaderKeywordSet set;
    keywords::StringToKeywordSet(OrvelStr("_NORMALMAP SPOT _ALPHATEST_ON POINT_COOKIE POINT"), set);
    OrvelStr text;
    keywords::KeywordSetToString(set, text);
    // Sorting is by byte value: the underscore comes after the capital letters, so _ALPHATEST_ON
    // follows SPOT, and POINT comes before the longer POINT_COOKIE.
    EXPECT_EQ("POINT POINT_COOKIE SPOT _ALPHATEST_ON _NORMALMAP", std::string(text.c_str()));

    keywords::KeywordSetToString(ShaderKeywordSet(), text);
    EXPECT_EQ("", std::string(text.c_str()));

    // Leading, doubled and trailing spaces must not create an empty keyword; 21 and 14 are the
    // fixed indices of FOG_EXP and LIGHTMAP_ON.
    keywords::StringToKeywordSet(OrvelStr("  FOG_EXP  LIGHTMAP_ON "), set);
    ShaderKeywordSet expected;
    expected.Enable(21);
    expected.Enable(14);
    EXPECT_EQ(expected, set);
    // The set still holds two keywords here, so this shows that parsing clears it first.
    keywords::StringToKeywordSet(OrvelStr(""), set);
    EXPECT_TRUE(set.IsEmpty());

    std::vector<std::string> names = { "b", "_x", "A", "ab" };
    keywords::KeywordNamesToString(names, text);
    EXPECT_EQ("A _x ab b", std::string(text.c_str()));
    // Gives the original order, which also shows that the sorting call worked on a copy.
    keywords::KeywordSetToStringDontSort(names, text);
    EXPECT_EQ("b _x A ab", std::string(text.c_str()));
    // No name can have an index above 127.
    EXPECT_STREQ("", keywords::GetKeywordName(200));

    // A long text goes through a temporary buffer.
    std::string longText(2100, ' ');
    // The text is now 2112 bytes long, above the 1983 that still fit the stack buffer.
    longText += "SHADOWS_CUBE";
    keywords::StringToKeywordSet(OrvelStr(longText.c_str()), set);
    EXPECT_TRUE(set.IsEnabled(8));
}

TEST(ShaderKeywordStrings, ANameCutToNothingByAZeroByteIsNoKeyword)
{
    keywords::Initialize();
    // The length is given because the text starts with a zero byte: 2 bytes, 19 of names and a
    // space, and 2 zeros make 23. The literal is split so that the F is not read as part of the
    // hex escape. The first piece begins with the zero and is skipped; the second ends at its
    // first zero and gives LIGHTMAP_ON.
    const std::string raw("\0\x02" "FOG_EXP LIGHTMAP_ON\0\0", 23);
    OrvelStr stored;
    stored.assign(raw.data(), raw.size());
    ShaderKeywordSet set;
    keywords::StringToKeywordSet(stored, set);
    ShaderKeywordSet expected;
    keywords::StringToKeywordSet(OrvelStr("LIGHTMAP_ON"), expected);
    EXPECT_EQ(expected, set);
    OrvelStr text;
    keywords::KeywordSetToString(set, text);
    EXPECT_EQ("LIGHTMAP_ON", std::string(text.c_str()));
}

TEST(ShaderKeywordStrings, FreshRegistryAfterCleanup)
{
    keywords::Initialize();
    keywords::Create("_BeforeCleanup");
    keywords::Cleanup();
    // No Initialize is needed after the cleanup, since the look-up builds the registry itself.
    EXPECT_STREQ("SPOT", keywords::GetKeywordName(0));
    // Index 31 and not 32 shows that _BeforeCleanup is gone.
    EXPECT_EQ(31, keywords::Create("_FirstNewKeyword"));
    EXPECT_STREQ("_FirstNewKeyword", keywords::GetKeywordName(31));
}
}

TEST(ShaderKeywordStrings, ParsingRegisteredNamesAllocatesNothing)
{
    keywords::Initialize();
    const OrvelStr known("SPOT POINT _NORMALMAP  LIGHTMAP_ON");
    // A name no earlier run of the test registered (the registry outlives a
    // repetition unless a test cleans it up).
    static int s_Runs = 0;
    const std::string newName = "SPOT _KeywordAllocationTestNew" + std::to_string(++s_Runs);
    const OrvelStr withNew(newName.c_str());
    // Holds 420 copies of a known keyword, so a request counted while parsing it comes from the
    // buffer and not from a new name.
    std::string longText;
    while (longText.size() < 2100)
        longText += "SPOT ";
    const OrvelStr longKnown(longText.c_str());
    ShaderKeywordSet set;
    keywords::StringToKeywordSet(known, set); // any first-use set-up happens here

    uint64_t before = MemoryManager::GetThreadAllocationRequestCount();
    keywords::StringToKeywordSet(known, set);
    EXPECT_EQ(before, MemoryManager::GetThreadAllocationRequestCount());
    // Create is called after the count was compared, so it cannot disturb the result.
    EXPECT_TRUE(set.IsEnabled(keywords::Create("_NORMALMAP")));

    // The counter does see the key copy of a new name and the buffer of a long text.
    before = MemoryManager::GetThreadAllocationRequestCount();
    keywords::StringToKeywordSet(withNew, set);
    // The exact number is left open, because a new name needs a map entry besides its text copy.
    EXPECT_LT(before, MemoryManager::GetThreadAllocationRequestCount());
    before = MemoryManager::GetThreadAllocationRequestCount();
    keywords::StringToKeywordSet(longKnown, set);
    EXPECT_LT(before, MemoryManager::GetThreadAllocationRequestCount());
}
