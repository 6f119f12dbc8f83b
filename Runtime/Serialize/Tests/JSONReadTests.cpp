#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/AllowNameConversions.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/Json/JSONSerializeMath.h"
#include "Runtime/Serialize/Tests/JSONTestSupport.h"

using namespace JSONTest;

namespace
{
struct Renamed
{
    int current = 0;

    static const char* GetTypeString() { return "JSONRenamedTestType"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(current, "m_Current");
    }
};

bool ParsesWithoutError(const std::string& text)
{
    JSONRead reader(text.c_str(), kNoTransferInstructionFlags, kMemDefault);
    return !reader.GetDocument().HasParseError();
}
}

TEST(JSONRead, StrictParsingRejectsWhatTheGrammarLacks)
{
    EXPECT_TRUE(ParsesWithoutError("{}"));
    EXPECT_TRUE(ParsesWithoutError(" {\"a\":[1,2.5e3,\"x\",null,true]} "));
    const char* const errors[] = {"", "   ", "{} {}", "{\"a\":1,}", "[1,]", "{/*c*/}", "{\"a\":NaN}",
                                  "{\"a\":Infinity}", "{'a':1}", "{\"a\":1", "{\"a\":01}", "{\"a\":1e400}"};
    for (const char* text : errors)
        EXPECT_FALSE(ParsesWithoutError(text)) << text;

    JSONRead reader(nullptr, kNoTransferInstructionFlags, kMemDefault);
    EXPECT_TRUE(reader.GetDocument().HasParseError());
}

TEST(JSONRead, DeepNestingNeitherOverflowsTheParserNorTheTeardown)
{
    const size_t depth = 200000;
    const std::string open(depth, '[');
    const std::string close(depth, ']');
    std::string text = "{\"a\":" + open + close + "}";
    {
        JSONRead reader(text.c_str(), kNoTransferInstructionFlags, kMemDefault, true);
        EXPECT_FALSE(reader.GetDocument().HasParseError());
    }
    text = "{\"a\":" + open + "1"; // cut short
    JSONRead broken(text.c_str(), kNoTransferInstructionFlags, kMemDefault);
    EXPECT_TRUE(broken.GetDocument().HasParseError());
}

TEST(JSONRead, MissingKeysKeepValuesAndTheFoundFlagFollowsEachRead)
{
    JSONRead reader("{\"a\":1,\"a\":2,\"extra\":{}}", kNoTransferInstructionFlags, kMemDefault);
    int a = 0, b = 7;
    reader.Transfer(a, "a");
    EXPECT_TRUE(reader.DidReadLastProperty());
    EXPECT_EQ(1, a); // the first occurrence
    reader.Transfer(b, "b");
    EXPECT_FALSE(reader.DidReadLastProperty());
    EXPECT_EQ(7, b);
    reader.Transfer(a, "a", kSkipInTextTransfersFlag);
    EXPECT_FALSE(reader.DidReadLastProperty());

    EXPECT_EQ(1u, reader.GetMetaStackDepth());
    EXPECT_EQ(&reader.GetDocument(), reader.GetCurrentNode());
    EXPECT_EQ(nullptr, reader.GetCurrentTypeName());
}

TEST(JSONRead, ArrayReadsNullEmptiesAndOtherKindsLog)
{
    LogRecorder log;
    std::vector<int> values = {1, 2, 3};
    ReadField("{\"v\":[4,5]}", values);
    EXPECT_EQ((std::vector<int>{4, 5}), values);
    ReadField("{\"v\":null}", values);
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(0u, values.capacity());

    values = {8, 9};
    ReadField("{\"v\":3}", values);
    ReadField("{\"v\":{}}", values);
    ReadField("{\"v\":\"s\"}", values);
    EXPECT_EQ((std::vector<int>{8, 9}), values);
    EXPECT_EQ(3, log.Count("Unexpected node type.", 1));

    // Elements are converted by their own rule; shrinking releases the spare room.
    std::vector<std::string> strings = {"x", "y", "z"};
    ReadField("{\"v\":[\"a\",1,true]}", strings);
    EXPECT_EQ((std::vector<std::string>{"a", "1", "true"}), strings);
    ReadField("{\"v\":[\"b\"]}", strings);
    EXPECT_EQ(1u, strings.capacity());
}

TEST(JSONRead, CompositesGivenAsArraysReadPositionallyWithOneCursorPerLevel)
{
    JSONRead reader("{\"a\":[1,2,3],\"b\":[4,5,6],\"c\":[7]}", kNoTransferInstructionFlags, kMemDefault);
    Vector3f a(0, 0, 0), b(9, 9, 9), c(8, 8, 8);
    reader.Transfer(a, "a");
    reader.Transfer(b, "b");
    EXPECT_EQ(Vector3f(1, 2, 3), a);
    EXPECT_EQ(Vector3f(9, 9, 9), b); // the cursor is at 3 already
    EXPECT_TRUE(reader.DidReadLastProperty());

    // A meta group has a cursor of its own, starting at 0.
    JSONRead grouped("{\"a\":[1,2,3],\"g\":{\"c\":[7,8]}}", kNoTransferInstructionFlags, kMemDefault);
    grouped.Transfer(a, "a");
    grouped.BeginMetaGroup("g");
    Vector2f inGroup(0, 0);
    grouped.Transfer(inGroup, "c");
    grouped.EndMetaGroup();
    EXPECT_EQ(Vector2f(7, 8), inGroup);
    grouped.Transfer(c, "a");
    EXPECT_EQ(Vector3f(8, 8, 8), c); // back to the outer cursor, at 3
}

TEST(JSONRead, OlderNamesAreTriedBelowTheRootOnly)
{
    AllowNameConversions* own = CreateAllowNameConversions();
    RegisterAllowNameConversion(own, "JSONRenamedTestType", "m_Old", "m_Current");
    RegisterAllowNameConversion(own, "JSONRenamedTestType", "m_Older", "m_Current");

    // Set order (by name): "m_Old" before "m_Older".
    JSONRead reader("{\"r\":{\"m_Older\":2,\"m_Old\":1},\"m_Old\":5,\"s\":{\"m_Older\":3}}",
                    kNoTransferInstructionFlags, kMemDefault);
    reader.SetNameConversions(own);
    Renamed r, s;
    reader.Transfer(r, "r");
    reader.Transfer(s, "s");
    EXPECT_EQ(1, r.current);
    EXPECT_EQ(3, s.current);
    int atRoot = 0;
    reader.Transfer(atRoot, "m_Current"); // no type name at the root
    EXPECT_FALSE(reader.DidReadLastProperty());
    EXPECT_EQ(0, atRoot);
    DestroyAllowNameConversions(own);

    // The global table is consulted after the reader's own.
    RegisterAllowNameConversion("JSONRenamedTestType", "m_GlobalOld", "m_Current");
    ASSERT_NE(nullptr, GetGlobalAllowNameConversions());
    JSONRead global("{\"r\":{\"m_GlobalOld\":4}}", kNoTransferInstructionFlags, kMemDefault);
    Renamed g;
    global.Transfer(g, "r");
    EXPECT_EQ(4, g.current);
}

TEST(JSONRead, DataVersionsFromTheValueOrItsSavedAncestors)
{
    struct Case
    {
        const char* text;
        int expected;
    };
    const Case cases[] = {
        {"{\"serializedVersion\":\"2\"}", 2},
        {"{\"serializedVersion\":2}", 2},
        {"{\"serializedVersion\":\"12abc\"}", 12},
        {"{\"serializedVersion\":3.7}", 3},
        {"{\"serializedVersion\":true}", 1},
        {"{}", 1},
    };
    for (const Case& c : cases)
    {
        JSONRead reader(c.text, kNoTransferInstructionFlags, kMemDefault);
        EXPECT_EQ(c.expected, reader.GetDataVersion()) << c.text;
    }

    JSONRead reader("{\"serializedVersion\":\"5\",\"g\":{\"h\":{}}}", kNoTransferInstructionFlags, kMemDefault);
    reader.BeginMetaGroup("g");
    reader.BeginMetaGroup("h");
    reader.PushMetaFlag(0);
    EXPECT_EQ(5, reader.GetDataVersion());
    reader.BeginMetaGroup("absent"); // a null saved node ends the search
    reader.BeginMetaGroup("deeper");
    reader.PushMetaFlag(0);
    EXPECT_EQ(1, reader.GetDataVersion());
}

TEST(JSONRead, GroupsSequencesAndKeyLookups)
{
    JSONRead reader("{\"g\":{\"list\":[1,2,3],\"n\":5}}", kNoTransferInstructionFlags, kMemDefault);
    EXPECT_EQ(0, reader.StartSequence());
    EXPECT_EQ(nullptr, reader.GetValueNodeForKey("n"));
    reader.BeginMetaGroup("g");
    ASSERT_NE(nullptr, reader.GetValueNodeForKey("n"));
    EXPECT_EQ(5, reader.GetValueNodeForKey("n")->GetInt());
    reader.BeginMetaGroup("list");
    EXPECT_EQ(3, reader.StartSequence());
    reader.EndMetaGroup();
    reader.EndMetaGroup();
    reader.EndMetaGroup(); // nothing open: ignored
    EXPECT_EQ(&reader.GetDocument(), reader.GetCurrentNode());
    EXPECT_EQ(nullptr, JSONRead::GetValueForKey(nullptr, "g"));

    std::string collected = "a";
    EXPECT_EQ(1, JSONRead::StringOutputHandler(&collected, "bcd", 2));
    EXPECT_EQ("abc", collected);
}

TEST(JSONRead, InPlaceCopyingAndCacheReaderSourcesReadAlike)
{
    const std::string text = "xx{\"s\":\"text\",\"i\":3}yy";
    std::string s1, s2, s3;
    int i1 = 0, i2 = 0, i3 = 0;

    std::vector<char> buffer(text.begin() + 2, text.end() - 2);
    buffer.push_back('\0');
    {
        JSONRead reader(buffer.data(), kNoTransferInstructionFlags, kMemDefault, true);
        ASSERT_FALSE(reader.GetDocument().HasParseError());
        const char* inDocument = reader.GetDocument()["s"].GetString();
        EXPECT_TRUE(inDocument >= buffer.data() && inDocument < buffer.data() + buffer.size());
        reader.Transfer(s1, "s");
        reader.Transfer(i1, "i");
    }
    {
        const std::string copy = text.substr(2, text.size() - 4);
        JSONRead reader(copy.c_str(), kNoTransferInstructionFlags, kMemDefault);
        reader.Transfer(s2, "s");
        reader.Transfer(i2, "i");
    }
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bytes.assign((const uint8_t*)text.data(), (const uint8_t*)text.data() + text.size());
        MemoryCacheReader source(bytes);
        JSONRead reader(&source, 2, text.size() - 2, kNoTransferInstructionFlags, kMemDefault);
        ASSERT_FALSE(reader.GetDocument().HasParseError());
        reader.Transfer(s3, "s");
        reader.Transfer(i3, "i");

        // A range past the stream reads only what is there.
        JSONRead beyond(&source, 2, 1000000, kNoTransferInstructionFlags, kMemDefault);
        EXPECT_TRUE(beyond.GetDocument().HasParseError()); // "yy" follows the root
    }
    EXPECT_EQ("text", s1);
    EXPECT_EQ(s1, s2);
    EXPECT_EQ(s1, s3);
    EXPECT_EQ(3, i1);
    EXPECT_EQ(i1, i2);
    EXPECT_EQ(i1, i3);
}

TEST(JSONRead, ShortHexadecimalTextIsNeverReadPastItsEnd)
{
    // The text ends right before a page that cannot be read, and is parsed in
    // place, so the short string's terminator is the second-to-last byte.
    const size_t pageSize = (size_t)sysconf(_SC_PAGESIZE);
    char* pages = (char*)mmap(nullptr, 2 * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(MAP_FAILED, (void*)pages);
    ASSERT_EQ(0, mprotect(pages + pageSize, pageSize, PROT_NONE));

    struct Case
    {
        const char* text;
        unsigned long long expected;
    };
    const Case cases[] = {
        {"{\"v\":\"01\"}", 1},
        {"{\"v\":\"\"}", 0},
        {"{\"v\":\"ff00\"}", 0xFF},
        {"{\"v\":\"zz01\"}", 0x100},
        {"{\"v\":\"0100000000000000ff\"}", 1},
    };
    for (const Case& c : cases)
    {
        const size_t length = strlen(c.text) + 1;
        char* text = pages + pageSize - length;
        memcpy(text, c.text, length);
        unsigned long long value = 99;
        JSONRead reader(text, kNoTransferInstructionFlags, kMemDefault, true);
        reader.Transfer(value, "v", kTransferInt64AsHexFlag);
        EXPECT_EQ(c.expected, value) << c.text;
    }
    munmap(pages, 2 * pageSize);
}
