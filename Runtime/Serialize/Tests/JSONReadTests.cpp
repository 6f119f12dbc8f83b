/*
 * These GoogleTest cases feed literal and generated JSON text to the reader and check the parsed
 * document, the fields transferred out of it, the log and the temporary memory it holds. In most
 * of them the constructor parses the text, and Transfer calls then look up keys below the current
 * node. The reader carries state between those calls (open groups, an array cursor, a found flag),
 * so the order of reads in a test is part of what it checks. The later tests compare against
 * RapidJSON's own parse of the same text, and doubles against strtod, using random inputs from
 * fixed seeds so that a failure can be repeated.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Allocator/StackAllocator.h"
#include "Runtime/Core/Allocator/TLSAllocator.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Tests/SystemHeapTestSupport.h"
#include "Runtime/Serialize/AllowNameConversions.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/Json/JSONSerializeMath.h"
#include "Runtime/Serialize/Tests/JSONTestSupport.h"

using namespace JSONTest;

namespace
{
// A type with one field, saved as "m_Current". The name-conversion test reads it from objects that
// hold the field only under other keys.
struct Renamed
{
    int current = 0;

    // Conversions are looked up by this string, so it has to equal the type name passed to
    // RegisterAllowNameConversion below.
    static const char* GetTypeString() { return "JSONRenamedTestType"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(current, "m_Current");
    }
};

// Looks at the outcome of the parse alone; no field is transferred, so a well-formed text passes
// whatever it contains.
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
    // Each text breaks one rule: no root, two roots, a trailing comma, a comment, a non-finite
    // literal, single quotes, a missing brace, a leading zero. The last, 1e400, is well formed but
    // exceeds the largest double (about 1.8e308) and has to be an error, not infinity.
    const char* const errors[] = {"", "   ", "{} {}", "{\"a\":1,}", "[1,]", "{/*c*/}", "{\"a\":NaN}",
                                  "{\"a\":Infinity}", "{'a':1}", "{\"a\":1", "{\"a\":01}", "{\"a\":1e400}"};
    for (const char* text : errors)
        EXPECT_FALSE(ParsesWithoutError(text)) << text;

    // A null text is reported as a parse error, like an empty one, and still leaves a reader that
    // can be queried.
    JSONRead reader(nullptr, kNoTransferInstructionFlags, kMemDefault);
    EXPECT_TRUE(reader.GetDocument().HasParseError());
}

TEST(JSONRead, DeepNestingNeitherOverflowsTheParserNorTheTeardown)
{
    // With one native stack frame per level, 200000 levels would exhaust a usual thread stack, so
    // parsing and destroying the values both have to work without recursion.
    const size_t depth = 200000;
    const std::string open(depth, '[');
    const std::string close(depth, ']');
    std::string text = "{\"a\":" + open + close + "}";
    {
        // The scope destroys this reader before text is assigned again: it parsed in place, so its
        // document may still point into text's buffer. Leaving the scope is also the teardown
        // under test.
        JSONRead reader(text.c_str(), kNoTransferInstructionFlags, kMemDefault, true);
        EXPECT_FALSE(reader.GetDocument().HasParseError());
    }
    text = "{\"a\":" + open + "1"; // cut short
    // The text ends with all 200000 arrays still open, so the error path has to discard just as
    // deep a state as the success path builds.
    JSONRead broken(text.c_str(), kNoTransferInstructionFlags, kMemDefault);
    EXPECT_TRUE(broken.GetDocument().HasParseError());
}

// A reader gives back every byte of the temporary stack it took: after a
// quick parse, after a parse that fell back to the full one (nesting beyond the
// quick parse's depth), after an error, and after its document was changed
// through its own allocator (members added, values replaced).
TEST(JSONRead, ReadersGiveBackAllTheirTemporaryMemory)
{
    // There the temporaries are system heap blocks, not the thread's stack.
    SKIP_WHERE_BLOCKS_COME_FROM_THE_SYSTEM_HEAP();
    if (!GetMemoryManager().IsActive() || GetMemoryManager().GetTempAllocator() == nullptr)
        GTEST_SKIP() << "no temporary stacks in this build";
    // 300 nested arrays around a single number, enough levels to make the reader leave its quick
    // parse.
    std::string nested = "{\"a\":" + std::string(300, '[') + "1" + std::string(300, ']') + "}";
    // A wide, shallow text: 2000 objects such as {"x":7.25,"y":"s7"}, so the document needs many
    // allocations and not just one block.
    std::string points = "{\"points\":[";
    for (int i = 0; i < 2000; ++i)
        points += std::string(i ? "," : "") + "{\"x\":" + std::to_string(i) + ".25,\"y\":\"s" + std::to_string(i) + "\"}";
    points += "]}";
    // In order: large and flat, deeply nested, cut off inside an array, and a small object whose
    // first member is itself an object, which gives the replacement step below something to
    // discard.
    const std::string texts[] = {points, nested, "{\"a\":[1,2,{\"b\":[3,", "{\"a\":{\"b\":[1,2,3]},\"c\":\"d\"}"};
    // Carries the worker's finding out to the test body. GTEST_SKIP returns from the function it
    // stands in, so inside the lambda it would end only the lambda.
    bool onStack = false;
    // The measurements run on a thread of their own, with a 4 MiB temporary stack set up just for
    // it, so what the test's main thread holds cannot enter the numbers.
    std::thread worker([&] {
        GetMemoryManager().ThreadInitialize(4 * 1024 * 1024);
        StackAllocator* stack = GetMemoryManager().GetTempAllocator()->GetCurrentAllocator();
        onStack = stack != nullptr;
        if (onStack)
        {
            for (const std::string& text : texts)
            {
                // Pass 0 parses a copy and leaves the document alone; pass 1 parses in place and
                // then edits the document.
                for (int change = 0; change < 2; ++change)
                {
                    const size_t before = stack->GetAllocatedMemorySize();
                    {
                        // A fresh copy for each pass, since parsing in place writes into the text.
                        // It is declared before the reader and so destroyed after it, which keeps
                        // the bytes valid while the document refers to them.
                        std::string buffer = text;
                        JSONRead reader(&buffer[0], kNoTransferInstructionFlags, kMemDefault, change == 1);
                        JSONDocument& document = reader.GetDocument();
                        // A failed parse leaves no complete object to edit; for the cut-off text,
                        // pass 1 therefore checks only the in-place error path.
                        if (change == 1 && !document.HasParseError() && document.IsObject())
                        {
                            for (int i = 0; i < 100; ++i)
                            {
                                // AddMember moves the key and the value into the object and leaves
                                // both null, so they are built anew each time. It does not look
                                // for an equal name either: the object ends up with 100 members
                                // called "added".
                                JSONValue key("added", document.GetAllocator());
                                JSONValue list(rapidjson::kArrayType);
                                for (int k = 0; k < 20; ++k)
                                    list.PushBack(k, document.GetAllocator());
                                document.AddMember(key, list, document.GetAllocator());
                            }
                            // MemberBegin is asked for again after the additions because growing
                            // the object may move its members. The first value is replaced twice,
                            // by a copied string and then by an empty object, so replaced values
                            // are covered as well as added ones.
                            document.MemberBegin()->value.SetString("replaced", document.GetAllocator());
                            document.MemberBegin()->value = JSONValue(rapidjson::kObjectType);
                        }
                        // Shows that the reader does draw on this stack. Without it, the equality
                        // check below would also pass for a reader that allocated elsewhere.
                        EXPECT_GT(stack->GetAllocatedMemorySize(), before) << text.substr(0, 40);
                    }
                    // Checked after the scope has destroyed the reader and the buffer, so anything
                    // still counted here was left behind.
                    EXPECT_EQ(before, stack->GetAllocatedMemorySize()) << text.substr(0, 40) << " change " << change;
                }
            }
        }
        // Pairs with ThreadInitialize and runs whether or not a stack was found. It comes after
        // the last use of the stack pointer.
        GetMemoryManager().ThreadCleanup();
    });
    // The lambda captures locals by reference, so the thread has to end before they go out of
    // scope; joining also makes its write to onStack visible here.
    worker.join();
    if (!onStack)
        GTEST_SKIP() << "temporaries do not come from the thread's stack in this build";
}

TEST(JSONRead, MissingKeysKeepValuesAndTheFoundFlagFollowsEachRead)
{
    JSONRead reader("{\"a\":1,\"a\":2,\"extra\":{}}", kNoTransferInstructionFlags, kMemDefault);
    int a = 0, b = 7;
    reader.Transfer(a, "a");
    EXPECT_TRUE(reader.DidReadLastProperty());
    EXPECT_EQ(1, a); // the first occurrence
    // An absent key leaves the variable as the caller set it, 7, and clears the flag that the
    // previous read had set.
    reader.Transfer(b, "b");
    EXPECT_FALSE(reader.DidReadLastProperty());
    EXPECT_EQ(7, b);
    // With this flag the key is not read although the text has it, and the read counts as not
    // found.
    reader.Transfer(a, "a", kSkipInTextTransfersFlag);
    EXPECT_FALSE(reader.DidReadLastProperty());

    // Transfers leave no trace in the reader's position: one entry on the stack, the document as
    // current node, and no type name, since no typed object is being read.
    EXPECT_EQ(1u, reader.GetMetaStackDepth());
    EXPECT_EQ(&reader.GetDocument(), reader.GetCurrentNode());
    EXPECT_EQ(nullptr, reader.GetCurrentTypeName());
}

TEST(JSONRead, ArrayReadsNullEmptiesAndOtherKindsLog)
{
    // Collects what is logged from here on, so that the reads of a wrong kind can be counted
    // below.
    LogRecorder log;
    std::vector<int> values = {1, 2, 3};
    ReadField("{\"v\":[4,5]}", values);
    EXPECT_EQ((std::vector<int>{4, 5}), values);
    // Null reads as an empty array and also frees the storage, hence the check of the capacity and
    // not just the size.
    ReadField("{\"v\":null}", values);
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(0u, values.capacity());

    values = {8, 9};
    // A number, an object and a string are no arrays: each logs one message, three in all, and
    // leaves 8 and 9 in place.
    ReadField("{\"v\":3}", values);
    ReadField("{\"v\":{}}", values);
    ReadField("{\"v\":\"s\"}", values);
    EXPECT_EQ((std::vector<int>{8, 9}), values);
    EXPECT_EQ(3, log.Count("Unexpected node type.", 1));

    // Elements are converted by their own rule; shrinking releases the spare room.
    std::vector<std::string> strings = {"x", "y", "z"};
    // The number 1 becomes "1" and true becomes "true"; an element of another kind neither fails
    // the array nor drops out of it.
    ReadField("{\"v\":[\"a\",1,true]}", strings);
    EXPECT_EQ((std::vector<std::string>{"a", "1", "true"}), strings);
    ReadField("{\"v\":[\"b\"]}", strings);
    EXPECT_EQ(1u, strings.capacity());
}

TEST(JSONRead, CompositesGivenAsArraysReadPositionallyWithOneCursorPerLevel)
{
    JSONRead reader("{\"a\":[1,2,3],\"b\":[4,5,6],\"c\":[7]}", kNoTransferInstructionFlags, kMemDefault);
    Vector3f a(0, 0, 0), b(9, 9, 9), c(8, 8, 8);
    // This read takes elements 0 to 2 and leaves the level's cursor at 3. The next one continues
    // from there in another array of three elements, finds nothing at 3 and beyond, and so keeps
    // its 9s; the found flag is still set because the key exists.
    reader.Transfer(a, "a");
    reader.Transfer(b, "b");
    EXPECT_EQ(Vector3f(1, 2, 3), a);
    EXPECT_EQ(Vector3f(9, 9, 9), b); // the cursor is at 3 already
    EXPECT_TRUE(reader.DidReadLastProperty());

    // A meta group has a cursor of its own, starting at 0.
    JSONRead grouped("{\"a\":[1,2,3],\"g\":{\"c\":[7,8]}}", kNoTransferInstructionFlags, kMemDefault);
    grouped.Transfer(a, "a");
    // Opening the group puts a new cursor at 0, so 7 and 8 are read although the outer cursor
    // stands at 3. Closing it brings the outer one back, and reading "a" again then yields
    // nothing.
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
    // The test owns this table. The reader is handed a pointer to it, so it is destroyed only
    // after the last read that uses it.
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
    // "r" holds both older names, and "m_Old" wins with 1 although "m_Older" comes first in the
    // text. "s" has only "m_Older", so the second candidate supplies 3.
    EXPECT_EQ(1, r.current);
    EXPECT_EQ(3, s.current);
    // The root does have "m_Old":5, which a conversion would pick up; staying at 0 shows that none
    // was tried.
    int atRoot = 0;
    reader.Transfer(atRoot, "m_Current"); // no type name at the root
    EXPECT_FALSE(reader.DidReadLastProperty());
    EXPECT_EQ(0, atRoot);
    DestroyAllowNameConversions(own);

    // The global table is consulted after the reader's own.
    RegisterAllowNameConversion("JSONRenamedTestType", "m_GlobalOld", "m_Current");
    ASSERT_NE(nullptr, GetGlobalAllowNameConversions());
    // This reader gets no table of its own, so "m_GlobalOld" can be found only through the global
    // one.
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
    // Text and numbers both work as versions: "12abc" gives its leading digits, 12, and 3.7 is cut
    // to 3. A boolean is no version and falls back to 1, the same as a missing key.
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
    // Neither "g" nor "h" has a version, so the search climbs past both to the 5 at the root.
    reader.BeginMetaGroup("g");
    reader.BeginMetaGroup("h");
    reader.PushMetaFlag(0);
    EXPECT_EQ(5, reader.GetDataVersion());
    // Opening a missing group still adds a level, with a null node. The search stops at it and
    // gives the default 1, although the root further out says 5.
    reader.BeginMetaGroup("absent"); // a null saved node ends the search
    reader.BeginMetaGroup("deeper");
    reader.PushMetaFlag(0);
    EXPECT_EQ(1, reader.GetDataVersion());
}

TEST(JSONRead, GroupsSequencesAndKeyLookups)
{
    JSONRead reader("{\"g\":{\"list\":[1,2,3],\"n\":5}}", kNoTransferInstructionFlags, kMemDefault);
    // The root is an object and not an array, so there are no elements to step through.
    EXPECT_EQ(0, reader.StartSequence());
    // Lookups see only the members of the current node: "n" lies inside "g" and is found once that
    // group is open.
    EXPECT_EQ(nullptr, reader.GetValueNodeForKey("n"));
    reader.BeginMetaGroup("g");
    ASSERT_NE(nullptr, reader.GetValueNodeForKey("n"));
    EXPECT_EQ(5, reader.GetValueNodeForKey("n")->GetInt());
    // A group may also be opened on an array; StartSequence then gives its element count.
    reader.BeginMetaGroup("list");
    EXPECT_EQ(3, reader.StartSequence());
    reader.EndMetaGroup();
    reader.EndMetaGroup();
    reader.EndMetaGroup(); // nothing open: ignored
    EXPECT_EQ(&reader.GetDocument(), reader.GetCurrentNode());
    // The static lookup accepts a null node and answers null, so a caller can pass on the result
    // of a failed lookup.
    EXPECT_EQ(nullptr, JSONRead::GetValueForKey(nullptr, "g"));

    std::string collected = "a";
    // Appends just the given number of bytes, here 2 of "bcd", to the string behind the pointer,
    // and returns 1.
    EXPECT_EQ(1, JSONRead::StringOutputHandler(&collected, "bcd", 2));
    EXPECT_EQ("abc", collected);
}

TEST(JSONRead, InPlaceCopyingAndCacheReaderSourcesReadAlike)
{
    // The two bytes at each end are not JSON, so a source that read outside its range would fail
    // to parse. The object between them is 18 of the 22 bytes.
    const std::string text = "xx{\"s\":\"text\",\"i\":3}yy";
    std::string s1, s2, s3;
    int i1 = 0, i2 = 0, i3 = 0;

    // Parsing in place needs writable, null-terminated text that outlives the reader, hence a
    // buffer outside the scope below.
    std::vector<char> buffer(text.begin() + 2, text.end() - 2);
    buffer.push_back('\0');
    {
        JSONRead reader(buffer.data(), kNoTransferInstructionFlags, kMemDefault, true);
        ASSERT_FALSE(reader.GetDocument().HasParseError());
        const char* inDocument = reader.GetDocument()["s"].GetString();
        // The string's address lies inside the buffer, which proves that the document refers to
        // the text and holds no copy.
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
        // The two numbers are a start and an end position, not a start and a length: 2 to 20 is
        // the object alone, while 20 bytes from position 2 would take in the "yy" and fail.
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
    // Two adjacent pages, the second made unreadable below. A read even one byte past the first
    // page faults at once, so an overrun cannot go unnoticed.
    char* pages = (char*)mmap(nullptr, 2 * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(MAP_FAILED, (void*)pages);
    ASSERT_EQ(0, mprotect(pages + pageSize, pageSize, PROT_NONE));

    struct Case
    {
        const char* text;
        unsigned long long expected;
    };
    // Digits are taken in pairs, lowest byte first: "ff00" is 0xFF + 0x00 * 256 = 0xFF. A pair
    // that is not hexadecimal counts as 0, so "zz01" is 0 + 0x01 * 256 = 0x100. Eight pairs fill
    // the value, so the ninth, "ff", is ignored, and missing pairs count as 0.
    const Case cases[] = {
        {"{\"v\":\"01\"}", 1},
        {"{\"v\":\"\"}", 0},
        {"{\"v\":\"ff00\"}", 0xFF},
        {"{\"v\":\"zz01\"}", 0x100},
        {"{\"v\":\"0100000000000000ff\"}", 1},
    };
    for (const Case& c : cases)
    {
        // The length includes the terminator, which therefore lands on the last readable byte:
        // {"v":"01"} takes 11 bytes and starts at pageSize - 11.
        const size_t length = strlen(c.text) + 1;
        char* text = pages + pageSize - length;
        memcpy(text, c.text, length);
        // None of the cases expects 99, so a read that left the value alone would show, the empty
        // string included.
        unsigned long long value = 99;
        JSONRead reader(text, kNoTransferInstructionFlags, kMemDefault, true);
        reader.Transfer(value, "v", kTransferInt64AsHexFlag);
        EXPECT_EQ(c.expected, value) << c.text;
    }
    munmap(pages, 2 * pageSize);
}

namespace
{
// The document and the errors of the reader's parse are those of RapidJSON's
// strict, iterative, full-precision parse of the same text.
const unsigned kReferenceFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag;

/// The first place where two documents differ ("" when they are the same): kind,
/// number form (32 or 64 bits, signed or not, double) and bits, strings, order.
std::string Difference(const JSONValue& a, const JSONValue& b, const std::string& at = "$")
{
    // Kinds are compared first because the getters below are valid only for a matching kind. True
    // and false are separate kinds in RapidJSON, so booleans and null need no further check.
    if (a.GetType() != b.GetType())
        return at + ": kind";
    if (a.IsNumber())
    {
        if (a.IsInt() != b.IsInt() || a.IsUint() != b.IsUint() || a.IsInt64() != b.IsInt64() ||
            a.IsUint64() != b.IsUint64() || a.IsDouble() != b.IsDouble())
            return at + ": number form";
        const double x = a.GetDouble(), y = b.GetDouble();
        // Comparing the bits tells -0.0 from 0.0, which == would not. The integers are compared as
        // well because two different 64-bit values can round to the same double.
        if (memcmp(&x, &y, sizeof(x)) != 0 || (a.IsUint64() && a.GetUint64() != b.GetUint64()) ||
            (a.IsInt64() && a.GetInt64() != b.GetInt64()))
            return at + ": value";
        return "";
    }
    if (a.IsString())
        return std::string(a.GetString(), a.GetStringLength()) == std::string(b.GetString(), b.GetStringLength())
                   ? ""
                   : at + ": text";
    if (a.IsArray())
    {
        if (a.Size() != b.Size())
            return at + ": size";
        for (rapidjson::SizeType i = 0; i < a.Size(); ++i)
        {
            // The path grows with each level, so a failure names its place, such as "$.a[1]:
            // value".
            const std::string difference = Difference(a[i], b[i], at + "[" + std::to_string(i) + "]");
            if (!difference.empty())
                return difference;
        }
    }
    if (a.IsObject())
    {
        if (a.MemberCount() != b.MemberCount())
            return at + ": members";
        // Members are compared pairwise by position and not looked up by name, so a changed order
        // is a difference and duplicate names are each compared.
        for (auto m = a.MemberBegin(), n = b.MemberBegin(); m != a.MemberEnd(); ++m, ++n)
        {
            const std::string name(m->name.GetString(), m->name.GetStringLength());
            if (name != std::string(n->name.GetString(), n->name.GetStringLength()))
                return at + ": member name";
            const std::string difference = Difference(m->value, n->value, at + "." + name);
            if (!difference.empty())
                return difference;
        }
    }
    return "";
}

/// Parses text both ways, copied and in place, and compares with the reference.
void ExpectParsedAsTheReference(const std::string& text)
{
    JSONDocument reference;
    reference.Parse<kReferenceFlags>(text.c_str());
    // The in-place reference parse is run for the bytes it leaves in this buffer; its document is
    // not compared.
    std::string referenceBuffer = text;
    JSONDocument referenceInPlace;
    referenceInPlace.ParseInsitu<kReferenceFlags>(&referenceBuffer[0]);
    for (bool inPlace : {false, true})
    {
        std::string buffer = text;
        JSONRead reader(&buffer[0], kNoTransferInstructionFlags, kMemDefault, inPlace);
        const JSONDocument& document = reader.GetDocument();
        ASSERT_EQ(reference.HasParseError(), document.HasParseError()) << text;
        if (reference.HasParseError())
        {
            // Both the error code and its offset have to agree, so stopping at another character
            // counts as a failure.
            EXPECT_EQ(reference.GetParseError(), document.GetParseError()) << text;
            EXPECT_EQ(reference.GetErrorOffset(), document.GetErrorOffset()) << text;
        }
        else
        {
            EXPECT_EQ("", Difference(reference, document)) << text;
        }
        // Parsing in place overwrites the text, for example where escapes are decoded, and the
        // whole buffer has to match the reference's. A copying parse must not touch it.
        if (inPlace)
            EXPECT_EQ(referenceBuffer, buffer) << "the text is written as the reference parse writes it: " << text;
        else
            EXPECT_EQ(text, buffer) << "the text is left as it was";
    }
}

// Builds a number the grammar allows: up to 25 integer digits without a leading zero, perhaps a
// fraction of 1 to 30 digits, and perhaps an exponent up to 359 either way. That range goes past
// both ends of what a double can hold.
std::string RandomNumber(std::mt19937_64& random)
{
    std::string number;
    if (random() % 2)
        number += '-';
    const int integerDigits = (int)(random() % 26);
    if (integerDigits == 0)
        number += '0';
    for (int i = 0; i < integerDigits; ++i)
        number += (char)((i == 0 ? '1' + random() % 9 : '0' + random() % 10));
    if (random() % 2)
    {
        number += '.';
        const int fractionDigits = 1 + (int)(random() % 30);
        for (int i = 0; i < fractionDigits; ++i)
            number += (char)('0' + random() % 10);
    }
    if (random() % 2)
    {
        number += random() % 2 ? 'e' : 'E';
        const char* signs[] = {"", "+", "-"};
        number += signs[random() % 3];
        number += std::to_string(random() % 360);
    }
    return number;
}
}

namespace
{
// Reads the numbers one by one and in one array, and checks them against the
// reference parse (forms and errors) and strtod (doubles).
void ExpectNumbersReadAsTheReference(const std::vector<std::string>& numbers)
{
    // Full precision is left out on purpose: this parse supplies number forms, integer values and
    // errors, while the doubles are checked against strtod.
    const unsigned kFormFlags = rapidjson::kParseIterativeFlag;

    std::string batch = "{\"v\":[";
    std::vector<std::string> batched;
    for (const std::string& number : numbers)
    {
        // Each number is first parsed alone, because a single refused number would fail the whole
        // batch. Refused ones are compared by error and left out of it.
        const std::string alone = "{\"v\":" + number + "}";
        JSONDocument reference;
        reference.Parse<kFormFlags>(alone.c_str());
        if (reference.HasParseError())
        {
            // The same error at the same place.
            JSONRead reader(alone.c_str(), kNoTransferInstructionFlags, kMemDefault);
            ASSERT_TRUE(reader.GetDocument().HasParseError()) << number;
            EXPECT_EQ(reference.GetParseError(), reader.GetDocument().GetParseError()) << number;
            EXPECT_EQ(reference.GetErrorOffset(), reader.GetDocument().GetErrorOffset()) << number;
            continue;
        }
        // The comma depends on the numbers accepted so far, not on the loop position, so a refused
        // first number leaves no stray comma.
        batch += (batched.empty() ? "" : ",") + number;
        batched.push_back(number);
    }
    batch += "]}";
    JSONDocument reference;
    reference.Parse<kFormFlags>(batch.c_str());
    ASSERT_FALSE(reference.HasParseError());
    for (bool inPlace : {false, true})
    {
        std::string buffer = batch;
        JSONRead reader(&buffer[0], kNoTransferInstructionFlags, kMemDefault, inPlace);
        ASSERT_FALSE(reader.GetDocument().HasParseError());
        const JSONValue& read = reader.GetDocument()["v"];
        ASSERT_EQ(batched.size(), read.Size());
        for (size_t i = 0; i < batched.size(); ++i)
        {
            const JSONValue& expected = reference["v"][(rapidjson::SizeType)i];
            const JSONValue& value = read[(rapidjson::SizeType)i];
            // The forms overlap: 5 is Int, Uint, Int64 and Uint64 at once, while 4294967296 is
            // only the last two. Comparing all the predicates pins down the exact form.
            ASSERT_EQ(expected.IsInt(), value.IsInt()) << batched[i];
            ASSERT_EQ(expected.IsUint(), value.IsUint()) << batched[i];
            ASSERT_EQ(expected.IsInt64(), value.IsInt64()) << batched[i];
            ASSERT_EQ(expected.IsUint64(), value.IsUint64()) << batched[i];
            ASSERT_EQ(expected.IsDouble(), value.IsDouble()) << batched[i];
            if (value.IsDouble())
            {
                // The text is converted again from the decimal digits, and the bits are compared,
                // so being one unit off in the last place or losing the sign of zero fails.
                const double nearest = strtod(batched[i].c_str(), nullptr);
                const double got = value.GetDouble();
                ASSERT_EQ(0, memcmp(&nearest, &got, sizeof(got))) << batched[i] << " read as " << got;
            }
            else if (value.IsUint64())
                ASSERT_EQ(expected.GetUint64(), value.GetUint64()) << batched[i];
            else
                ASSERT_EQ(expected.GetInt64(), value.GetInt64()) << batched[i];
        }
    }
}

// Numbers of at most 19 digits, the most common in saved data, with a fraction
// and a small exponent or without: the exact short forms and the boundaries of
// the integer forms and of the doubles' exact significands.
std::string RandomShortNumber(std::mt19937_64& random)
{
    std::string number;
    if (random() % 2)
        number += '-';
    const int digits = 1 + (int)(random() % 19);
    // May be 0, which writes a lone "0" before the point, or equal to digits, which leaves out the
    // fraction.
    const int integerDigits = (int)(random() % (digits + 1));
    if (integerDigits == 0)
        number += '0';
    for (int i = 0; i < integerDigits; ++i)
        number += (char)((i == 0 ? '1' + random() % 9 : '0' + random() % 10));
    if (integerDigits < digits)
    {
        number += '.';
        // Runs of zeros and nines now and then: carries and values near a power of ten.
        const char runs[] = {'0', '9'};
        // About a quarter of the numbers get a run, in which roughly two of three fraction digits
        // are the same 0 or 9.
        const bool run = random() % 4 == 0;
        const char fill = runs[random() % 2];
        for (int i = integerDigits; i < digits; ++i)
            number += run && random() % 3 != 0 ? fill : (char)('0' + random() % 10);
    }
    if (random() % 3 == 0)
    {
        number += random() % 2 ? 'e' : 'E';
        const char* signs[] = {"", "+", "-"};
        number += signs[random() % 3];
        number += std::to_string(random() % 40);
    }
    return number;
}
}

// A number is read in the form RapidJSON gives it (an integer of 32 or 64
// bits, signed when negative, while it fits; else a double), and a double is
// the one nearest to the decimal text: what the C library's strtod reads.
// RapidJSON's full-precision conversion misses that in a few corners (it reads
// "0.000000000000000000001e-310" as -2.1e301) and reads outside its tables on
// some long numbers with large negative exponents ("2316.741697814557776e-334"),
// so the reference here is its plain parse, whose number forms and errors are
// the same. Numbers the grammar refuses (too large) are errors as there.
TEST(JSONRead, NumbersReadAsTheirFormAndTheNearestDouble)
{
    // Neighbours on both sides of each limit: 2147483647 and 2147483648 for 32 bits,
    // 18446744073709551615 and ...616 for 64. 9007199254740993 fits an integer, but with ".0" it
    // is a double and rounds to ...992. 2.4703282292062327e-324 lies just under half the smallest
    // double and reads as 0; ending in 8, it reads as that smallest double.
    std::vector<std::string> numbers = {
        "0", "-0", "0.0", "-0.0", "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967295",
        "4294967296", "9223372036854775807", "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
        "18446744073709551615", "18446744073709551616", "-18446744073709551616", "123456789012345678901234567890",
        "1e308", "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308", "10e307",
        "2.2250738585072011e-308", "2.2250738585072014e-308", "4.9406564584124654e-324", "2.4703282292062327e-324",
        "2.4703282292062328e-324", "1e-400", "-1e-400", "0.000000000000000000001e-310", "1e-99999999999",
        "0.30000001192092896", "0.1", "9007199254740993", "9007199254740993.0", "1E+2", "1e-0", "1e309", "1e400",
        "2316.741697814557776e-334", "-0.00000000000000000000000000001234567890123456789e-300", "9007199254740992e22",
        "9007199254740993e-5", "1e22", "1e23", "123456789012345e-22", "0.000001", "1.50000000000000000000"};
    std::mt19937_64 random(77);
    while (numbers.size() < 20000)
        numbers.push_back(RandomNumber(random));
    ExpectNumbersReadAsTheReference(numbers);
}

TEST(JSONRead, ShortNumbersReadAsTheirFormAndTheNearestDouble)
{
    // Pairs around places where a short conversion can change its path: 8 and 9 digits,
    // significands on either side of 2^53 = 9007199254740992, and exponents 22 and 23, as 10^22 is
    // the largest power of ten a double holds exactly.
    std::vector<std::string> numbers = {
        "9007199254740992", "9007199254740993", "900719925474099.3", "900719925474099.2", "90071992547409.93e1",
        "0.9007199254740993", "1234567890123456789", "12345678901234567890", "99999999", "100000000", "0.12345678",
        "0.123456789", "12345678.9", "1234567.89e-22", "1234567.89e-23", "1.5e22", "1.5e23", "0.00000001e-15",
        "4294967295", "4294967296", "-2147483648", "-2147483649", "-9223372036854775808", "0.0833333358",
        "-4999.5", "2499.75", "1e-22", "1e22", "10000000000000000000", "18446744073709551615"};
    std::mt19937_64 random(78);
    while (numbers.size() < 20000)
        numbers.push_back(RandomShortNumber(random));
    ExpectNumbersReadAsTheReference(numbers);
}

// Texts with every kind of error, and nesting deeper than the reader's quick
// parse follows, give the reference parse's results and errors.
TEST(JSONRead, ErrorsAndDeepNestingAreThoseOfTheFullPrecisionParse)
{
    const std::string valid =
        "{\"a\":[1,-2.5e3,\"x\\u00e9\\n\",null,true,false,{\"b\":{}},[]],\"c\":\"\\\"q\\\"\",\"d\":{\"e\":[[0.1]]}}";
    ExpectParsedAsTheReference(valid);
    std::mt19937_64 random(5);
    // The characters JSON syntax is made of, so that edits often give nearly valid text. The
    // doubled backslash is a plain backslash followed by x01, not a control character, and the
    // size - 1 below keeps the terminator from being picked.
    const char pieces[] = "{}[],:\"\\x01e.-+ntf9";
    for (int i = 0; i < 3000; ++i)
    {
        std::string text = valid;
        // One to three edits, each able to remove one character at most, so the text cannot become
        // empty and the modulo below cannot be by zero. A text may still be valid afterwards; the
        // comparison covers both outcomes.
        const int edits = 1 + (int)(random() % 3);
        for (int e = 0; e < edits; ++e)
        {
            const size_t at = random() % text.size();
            switch (random() % 3)
            {
            case 0: text.erase(at, 1); break;
            case 1: text.insert(at, 1, pieces[random() % (sizeof(pieces) - 1)]); break;
            default: text[at] = pieces[random() % (sizeof(pieces) - 1)]; break;
            }
        }
        ExpectParsedAsTheReference(text);
    }
    // Depths close around 100 as well as far beyond it, to catch a reader that is off by one where
    // it changes from one parse to the other.
    for (int depth : {99, 100, 101, 150, 1000})
    {
        const std::string open(depth, '['), close(depth, ']');
        // The escape sits at the innermost level, so parsing in place has bytes to rewrite there,
        // and the buffer comparison covers text that was parsed at full depth.
        ExpectParsedAsTheReference("{\"a\":" + open + "\"s\\t\"" + close + "}");
        ExpectParsedAsTheReference("{\"a\":" + open + "\"s\\t\"" + close); // unfinished
        ExpectParsedAsTheReference("{\"a\":" + open + "1," + close + "}");  // an error at the bottom
    }
}
