/*
 * Fixes the exact text that JSONWrite produces and the state it keeps while it builds its
 * document. Small structs pass their fields to the writer through a templated Transfer method, and
 * helpers turn the finished document into text for comparison. Other tests open groups and append
 * nodes by hand, check that the writer's stacks return to their starting depth, and measure how
 * much temporary memory finished objects hold.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Allocator/StackAllocator.h"
#include "Runtime/Core/Allocator/TLSAllocator.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/CacheWrap/CachedWriter.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheWriter.h"
#include "Runtime/Serialize/Json/JSONSerializeMath.h"
#include "Runtime/Serialize/Tests/JSONTestSupport.h"

using namespace JSONTest;

namespace
{
// The order of the calls in Transfer is the order of the keys in the text, and the initial values
// are those the tests expect to see there.
struct Scalars
{
    int i = 5;
    float f = 0.5f;
    bool b = true;
    std::string s = "a";

    static const char* GetTypeString() { return "Scalars"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(i, "i");
        transfer.Transfer(f, "f");
        transfer.Transfer(b, "b");
        transfer.Transfer(s, "s");
    }
};

// Transfers nothing. Written as the root it gives {}, but as a field of Nesting it leaves no key
// at all.
struct NoFields
{
    static const char* GetTypeString() { return "NoFields"; }
    template<class TransferFunction>
    void Transfer(TransferFunction&) {}
};

// Puts the cases that decide whether a key appears side by side: a composite without fields
// vanishes, an empty array stays as [], and the two fields flagged kSkipInTextTransfersFlag are
// left out.
struct Nesting
{
    int a = 1;
    NoFields empty;
    std::vector<int> none;
    int skipped = 9;
    std::vector<int> skippedArray = {1, 2};

    static const char* GetTypeString() { return "Nesting"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(empty, "empty");
        transfer.Transfer(none, "none");
        transfer.Transfer(skipped, "skipped", kSkipInTextTransfersFlag);
        transfer.Transfer(skippedArray, "skippedArray", kSkipInTextTransfersFlag);
        // The same name a second time: the writer appends another member and does not replace the
        // first, so the text holds "a" twice.
        transfer.Transfer(a, "a");
    }
};

// Transfers the object's fields straight into the root, whereas WriteField puts a value under a
// key.
template<class T>
std::string WriteObject(T& object, bool pretty = false)
{
    JSONWrite writer(kNoTransferInstructionFlags);
    object.Transfer(writer);
    return Output(writer, pretty);
}
}

TEST(JSONWrite, FieldsAppearCompactInTransferOrder)
{
    Scalars scalars;
    EXPECT_EQ("{\"i\":5,\"f\":0.5,\"b\":true,\"s\":\"a\"}", WriteObject(scalars));
}

TEST(JSONWrite, EmptyObjectsAndPrettyOutput)
{
    NoFields none;
    EXPECT_EQ("{}", WriteObject(none));
    EXPECT_EQ("{}", WriteObject(none, true));

    JSONWrite writer(kNoTransferInstructionFlags);
    int a = 1;
    writer.Transfer(a, "a");
    EXPECT_EQ("{\n    \"a\": 1\n}", Output(writer, true));
    // Printing does not change the document.
    EXPECT_EQ("{\"a\":1}", Output(writer));
    EXPECT_EQ("{\"a\":1}", Output(writer));
}

TEST(JSONWrite, AbsentCompositesEmptyArraysSkippedAndRepeatedNames)
{
    Nesting nesting;
    EXPECT_EQ("{\"a\":1,\"none\":[],\"a\":1}", WriteObject(nesting));
    EXPECT_EQ("{\n    \"a\": 1,\n    \"none\": [],\n    \"a\": 1\n}", WriteObject(nesting, true));
}

TEST(JSONWrite, NumberForms)
{
    struct Case
    {
        std::string text;
        std::string expected;
    };
    // A float is widened to double before it is printed, so 0.1f shows the digits
    // 0.10000000149011612 while the double 0.1 stays short. Whole values keep a ".0", and the char
    // types appear as numbers, not as characters.
    const Case cases[] = {
        {WriteField(0.1f), "{\"v\":0.10000000149011612}"},
        {WriteField(1.0f), "{\"v\":1.0}"},
        {WriteField(0.0f), "{\"v\":0.0}"},
        {WriteField(-2.5f), "{\"v\":-2.5}"},
        {WriteField(0.1), "{\"v\":0.1}"},
        {WriteField(1e300), "{\"v\":1e300}"},
        {WriteField((signed char)-3), "{\"v\":-3}"},
        {WriteField((unsigned char)200), "{\"v\":200}"},
        {WriteField((short)-300), "{\"v\":-300}"},
        {WriteField((unsigned short)65535), "{\"v\":65535}"},
        {WriteField(4000000000u), "{\"v\":4000000000}"},
        {WriteField(std::numeric_limits<long long>::min()), "{\"v\":-9223372036854775808}"},
        {WriteField(std::numeric_limits<unsigned long long>::max()), "{\"v\":18446744073709551615}"},
        {WriteField(false), "{\"v\":false}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.text);
}

TEST(JSONWrite, NonFiniteNumbersAreWrittenAsZeroAndTheTextStaysComplete)
{
    // JSON has no notation for NaN or infinity, so a zero stands in and the text remains
    // parseable.
    EXPECT_EQ("{\"v\":0.0}", WriteField(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ("{\"v\":0.0}", WriteField(std::numeric_limits<float>::infinity()));
    EXPECT_EQ("{\"v\":0.0}", WriteField(-std::numeric_limits<double>::infinity()));
    // Inside an array the zero keeps the place of the NaN; dropping the element would shift the
    // 2.0 to another index.
    std::vector<double> values = {1.0, std::nan(""), 2.0};
    EXPECT_EQ("{\"v\":[1.0,0.0,2.0]}", WriteField(values));
}

TEST(JSONWrite, StringsAreCopiedEscapedAndCutAtTheirFirstZeroByte)
{
    // The explicit length of 5 puts the zero byte inside the string, and the written text ends
    // before it.
    EXPECT_EQ("{\"v\":\"ab\"}", WriteField(std::string("ab\0cd", 5)));
    EXPECT_EQ("{\"v\":\"q\\\"\\\\\\n\\u0001\xC3\xA9\"}", WriteField(std::string("q\"\\\n\x01\xC3\xA9")));
    OrvelStr engineString("x");
    EXPECT_EQ("{\"v\":\"x\"}", WriteField(engineString));

    JSONWrite writer(kNoTransferInstructionFlags);
    std::string name = "key";
    // One string serves as both value and key, so the change below would show up in either if the
    // document still pointed into it.
    writer.Transfer(name, name.c_str());
    name = "changed"; // keys are copies
    EXPECT_EQ("{\"key\":\"key\"}", Output(writer));
}

TEST(JSONWrite, SixtyFourBitIntegersAsHexadecimalTextUnderTheirFlag)
{
    // The bytes are written from the lowest to the highest, two lower-case digits each, so 1
    // becomes 01 followed by seven times 00.
    EXPECT_EQ("{\"v\":\"0100000000000000\"}", WriteField(1LL, "v", kTransferInt64AsHexFlag));
    EXPECT_EQ("{\"v\":\"efcdab8967452301\"}", WriteField(0x0123456789ABCDEFULL, "v", kTransferInt64AsHexFlag));
    EXPECT_EQ("{\"v\":\"ffffffffffffffff\"}", WriteField(-1L, "v", kTransferInt64AsHexFlag));
    // The flag is inherited by the elements of an array field, and only 64-bit values use it.
    std::vector<long long> values = {2, 3};
    EXPECT_EQ("{\"v\":[\"0200000000000000\",\"0300000000000000\"]}", WriteField(values, "v", kTransferInt64AsHexFlag));
    EXPECT_EQ("{\"v\":7}", WriteField(7, "v", kTransferInt64AsHexFlag));
}

TEST(JSONWrite, VersionsComeFirstAsDecimalStrings)
{
    Rectf rect(1, 2, 3, 4);
    EXPECT_EQ("{\"v\":{\"serializedVersion\":\"2\",\"x\":1.0,\"y\":2.0,\"width\":3.0,\"height\":4.0}}",
              WriteField(rect));

    JSONWrite writer(kNoTransferInstructionFlags);
    // No group is open, so the version lands in the root object; the sign is part of the string.
    writer.SetVersion(-12);
    EXPECT_EQ("{\"serializedVersion\":\"-12\"}", Output(writer));
}

TEST(JSONWrite, MetaGroupsNestObjectsAndKeepEmptyOnes)
{
    JSONWrite writer(kNoTransferInstructionFlags);
    int x = 1;
    writer.BeginMetaGroup("g");
    writer.Transfer(x, "x");
    // A group that is closed without any field remains as {}, unlike a composite field without
    // members, which disappears.
    writer.BeginMetaGroup("inner");
    writer.EndMetaGroup();
    writer.EndMetaGroup();
    writer.BeginMetaGroup("e");
    writer.EndMetaGroup();
    writer.EndMetaGroup(); // nothing open: ignored
    EXPECT_EQ("{\"g\":{\"x\":1,\"inner\":{}},\"e\":{}}", Output(writer));
    // The surplus EndMetaGroup has left the depth at zero and the root as the current node.
    EXPECT_EQ(0u, writer.GetMetaGroupDepth());
    EXPECT_EQ(&writer.GetDocument(), writer.GetCurrentNode());
}

TEST(JSONWrite, SequencesAndTextNodes)
{
    JSONWrite writer(kNoTransferInstructionFlags);
    writer.BeginMetaGroup("list");
    // Makes the node of the group an array. Values appended to it then line up in call order, and
    // the names passed along are not used.
    writer.StartSequence(2);
    writer.AppendToNode(writer.GetNode(), "ignored", writer.CreateNode("one"));
    writer.AppendToNode(writer.GetNode(), "ignored", writer.CreateNode("two"));
    writer.EndMetaGroup();
    writer.BeginMetaGroup("text");
    // The string becomes the value of the group's own node, so "text" holds "t" directly and not
    // an object.
    writer.TransferStringToCurrentNode("t");
    writer.EndMetaGroup();
    EXPECT_EQ("{\"list\":[\"one\",\"two\"],\"text\":\"t\"}", Output(writer));
}

TEST(JSONWrite, AppendingToAParentThatIsNoContainerLogsAndTheTransferGoesOn)
{
    // Has to exist before the first failing append, since it records messages only while it is
    // alive.
    LogRecorder log;
    JSONWrite writer(kNoTransferInstructionFlags);
    writer.AppendToNode(nullptr, "a", writer.CreateNode("lost"));
    JSONValue* number = writer.CreateNode();
    number->SetInt(3);
    writer.AppendToNode(number, "b", writer.CreateNode("lost too"));
    // A node created without a value is no container either, so this append must fail like those
    // to a null pointer and to a number.
    JSONValue* nullNode = writer.CreateNode();
    writer.AppendToNode(nullNode, "c", writer.CreateNode("lost as well"));
    // One message for each of the three bad parents; the text must match exactly up to its first
    // line break, and so must the mode.
    EXPECT_EQ(3, log.Count("Unexpected node type.", 1));
    EXPECT_TRUE(number->IsInt());
    writer.AppendToNode(writer.GetNode(), "nothing", nullptr); // no value: nothing to append

    int after = 4;
    writer.Transfer(after, "after");
    EXPECT_EQ("{\"after\":4}", Output(writer));
}

TEST(JSONWrite, StacksAreBalancedAfterATransfer)
{
    JSONWrite writer(kNoTransferInstructionFlags);
    std::vector<AABB> boxes(3);
    writer.Transfer(boxes, "boxes", kHiddenFieldFlag);
    // The flag stack keeps one base entry, so 1 is its balanced depth, while the group stack
    // returns to 0.
    EXPECT_EQ(1u, writer.GetMetaFlagDepth());
    EXPECT_EQ(0, (int)writer.GetMetaFlags());
    EXPECT_EQ(0u, writer.GetMetaGroupDepth());
    EXPECT_EQ(&writer.GetDocument(), writer.GetCurrentNode());
}

TEST(JSONWrite, ManyNestedAndSiblingValuesKeepTheirNodes)
{
    // 2,000 arrays of 50 vectors: 400,000 pool nodes in blocks; every node that
    // the transfer still holds must stay where it is while the pool grows.
    std::vector<std::vector<Vector3f> > rows(2000, std::vector<Vector3f>(50));
    // Each vector carries its own row and column, so a node that moved or was overwritten shows up
    // as a wrong number.
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            rows[r][c] = Vector3f((float)r, (float)c, 0.5f);
    JSONWrite writer(kNoTransferInstructionFlags);
    writer.Transfer(rows, "rows");
    const JSONValue& written = writer.GetDocument()["rows"];
    ASSERT_EQ(2000u, written.Size());
    // Looks at the last vector, written after the pool has grown many times; the first one is
    // checked below.
    EXPECT_EQ(1999.0, written[1999][49]["x"].GetDouble());
    EXPECT_EQ(49.0, written[1999][49]["y"].GetDouble());
    EXPECT_EQ(0.5, written[0][0]["z"].GetDouble());
}

// An object that is complete (appended to its parent) keeps a member array of
// its size on the temporary stack: a thousand vectors take little more than
// their members, and each still reads back whole.
TEST(JSONWrite, AppendedObjectsKeepOnlyTheMembersTheyHold)
{
    if (!GetMemoryManager().IsActive() || GetMemoryManager().GetTempAllocator() == nullptr)
        GTEST_SKIP() << "no temporary stacks in this build";
    size_t held = 0, before = 0;
    bool onStack = false;
    std::string text;
    // A thread of its own gives the measurement a temporary stack that nothing else uses
    // meanwhile.
    std::thread worker([&] {
        // Has to come before the stack is fetched, and ThreadCleanup has to wait until the writer
        // is gone.
        GetMemoryManager().ThreadInitialize(4 * 1024 * 1024);
        StackAllocator* stack = GetMemoryManager().GetTempAllocator()->GetCurrentAllocator();
        onStack = stack != nullptr;
        if (onStack)
        {
            // Filled before the first measurement, so the source data does not count as memory
            // held by the writer.
            std::vector<Vector3f> points(1000, Vector3f(1.0f, 2.0f, 3.0f));
            before = stack->GetAllocatedMemorySize();
            {
                // The inner scope destroys the writer before the check after it, which expects the
                // stack back at its earlier size.
                JSONWrite writer(kNoTransferInstructionFlags);
                writer.Transfer(points, "points");
                // Measured while the document is alive but before it is printed. By the sizes
                // given further down, a vector takes 3 * 32 + 4 * 16 = 160 bytes, against a limit
                // of 300.
                held = stack->GetAllocatedMemorySize() - before;
                text = Output(writer);
            }
            EXPECT_EQ(before, stack->GetAllocatedMemorySize());
        }
        GetMemoryManager().ThreadCleanup();
    });
    worker.join();
    // GTEST_SKIP returns only from the function it stands in, so the worker merely sets a flag and
    // the test skips here after the join.
    if (!onStack)
        GTEST_SKIP() << "temporaries do not come from the thread's stack in this build";
    // Per vector: three members of 32 bytes and four pool nodes of 16 (the
    // pool's blocks grow ahead of their use); an array made for 16 members
    // would take 512 bytes alone.
    EXPECT_LT(held, (size_t)1000 * 300);
    // Guards against saving memory at the cost of content: the text must still give back a
    // thousand vectors.
    std::vector<Vector3f> back;
    ASSERT_TRUE(ReadField(text, back, "points"));
    ASSERT_EQ(1000u, back.size());
    EXPECT_EQ(3.0f, back[999].z);
}

TEST(JSONWrite, CachedWriterReceivesTheCompactText)
{
    Scalars scalars;
    JSONWrite writer(kNoTransferInstructionFlags);
    scalars.Transfer(writer);

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    CachedWriter cached;
    cached.InitWrite(sink);
    writer.OutputToCachedWriter(&cached);
    // Finishes the buffered output; until then bytes need not hold the full text.
    cached.CompleteWriting();
    EXPECT_EQ(Output(writer), std::string(bytes.begin(), bytes.end()));
}
