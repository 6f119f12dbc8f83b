/*
 * Checks the byte layout and the reading rules of strings, interned names, references,
 * string-keyed multimaps and streamed resources. One hand-built stream and one set of expectations
 * are shared by the streamed reader and the type-tree reader, each in both byte orders, so the two
 * readers are held to the same result. Smaller tests wrap a single value in a one-field root and
 * feed it short, foreign or impossible data. Most destinations start with old contents, because
 * what a read clears, keeps or resizes is part of what is checked. The last test runs the
 * remapping transfer, which touches references and no bytes.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/Files/Tests/AssetBundleTestSupport.h"
#include "Runtime/Files/Tests/StringAndReferenceHolder.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialize/Tests/ByteStreamBuilder.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"

// Strings, interned names, object references, string-keyed multimaps and
// streamed resources in every transfer kind.

namespace
{
// Searched for in the captured log to tell that a reader refused a length or count.
const char* const kOutOfBounds = "[Position out of bounds!]";

// Short local names for the holder's own types, so the helpers below fit exactly what its fields
// hold.
typedef AssetInfoMultimap AssetMap;
typedef ReferenceMultimap ReferenceMap;
typedef StringAndReferenceHolder Holder;
using bundletest::Info;
using bundletest::Ref;

// A root object with a single field, so a test's bytes hold that field and nothing else. The
// field's name is a plain member, not a constant: a test can set it to match a stored node
// ("m_Container") or to miss it ("m_Other"). The type string equals the root type of the
// hand-built trees.
template<class T>
struct One
{
    T value;
    const char* name = "value";
    static const char* GetTypeString() { return "Holder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, name);
    }
};

// Copies the names into std::string so that a whole array is compared by content in one
// expectation, whichever way each name holds its text.
std::vector<std::string> Texts(const std::vector<ConstantString>& names)
{
    std::vector<std::string> texts;
    for (const ConstantString& name : names)
        texts.push_back(name.c_str());
    return texts;
}

// Renders each entry as "key:preloadIndex,preloadSize,instanceID", for example "same:0,2,7", in
// the map's iteration order. Comparing the list therefore checks the order of keys and of equal
// keys as well as the values.
std::vector<std::string> AssetEntries(const AssetMap& map)
{
    std::vector<std::string> entries;
    for (const auto& entry : map)
    {
        entries.push_back(std::string(entry.first.c_str()) + ":" + std::to_string(entry.second.preloadIndex) + "," +
                          std::to_string(entry.second.preloadSize) + "," +
                          std::to_string(entry.second.asset.GetInstanceID()));
    }
    return entries;
}

// The same for plain references, as "key:instanceID": key "a" with reference 8 gives "a:8".
std::vector<std::string> ReferenceEntries(const ReferenceMap& map)
{
    std::vector<std::string> entries;
    for (const auto& entry : map)
        entries.push_back(std::string(entry.first.c_str()) + ":" + std::to_string(entry.second.GetInstanceID()));
    return entries;
}

// Takes the value by non-const reference because Transfer is a non-const member that serves
// writing and reading alike.
template<class T>
TypeTree Generate(T& value)
{
    return GenerateRootTypeTree(value, "Holder");
}

/// The streamed bytes of a Holder with two entries under one key in each map.
void WriteHolderStream(ByteStreamBuilder& stream)
{
    // A string is a 4-byte length, its characters and padding to 4 bytes: 4 + 5 + 3 = 12 bytes
    // here. The fields must follow the order of Holder::Transfer, since a streamed read has no
    // names to find them by. The whole stream is 212 bytes.
    stream.String("hello").Align();
    // The empty second name is just a zero length, which needs no padding.
    stream.Int(2).String("alpha").Align().String("").Align();
    stream.Int(2);
    // One entry is the key (8 bytes), preloadIndex 0, preloadSize 2, then the reference as 4 + 8
    // bytes. Without the file-local flag, the instance ID stands in the first part and the second
    // is zero.
    stream.String("same").Align().Int(0).Int(2).Int(7).Int64(0);
    stream.String("same").Align().Int(2).Int(1).Int(-3).Int64(0);
    stream.Int(2);
    // The keys are already in ascending order, which lets the writer reproduce these bytes from
    // the map it read.
    stream.String("a").Align().Int(8).Int64(0);
    stream.String("b").Align().Int(9).Int64(0);
    // Three references of 12 bytes after the count; the middle one is null and must keep its place
    // in the array.
    stream.Int(3).Int(4).Int64(0).Int(0).Int64(0).Int(6).Int64(0);
    stream.Int(11).Int64(0);
    // The source takes 4 + 3 characters + 1 padding byte, so the two 8-byte numbers start on a
    // 4-byte boundary.
    stream.String("abc").Align().Int64(16).Int64(32);
}

// The counterpart of WriteHolderStream: a value changed in one must be changed in the other.
void ExpectHolderRead(const Holder& read)
{
    EXPECT_EQ("hello", std::string(read.text.c_str()));
    EXPECT_EQ((std::vector<std::string>{"alpha", ""}), Texts(read.names));
    EXPECT_EQ((std::vector<std::string>{"same:0,2,7", "same:2,1,-3"}), AssetEntries(read.container));
    EXPECT_EQ((std::vector<std::string>{"a:8", "b:9"}), ReferenceEntries(read.references));
    // An ASSERT, because the lines below index the array. It leaves only this helper; the calling
    // test goes on.
    ASSERT_EQ(3u, read.preload.size());
    EXPECT_EQ(4, read.preload[0].GetInstanceID());
    EXPECT_EQ(0, read.preload[1].GetInstanceID());
    EXPECT_EQ(6, read.preload[2].GetInstanceID());
    EXPECT_EQ(11, read.reference.GetInstanceID());
    EXPECT_EQ("abc", std::string(read.resource.m_Source.c_str()));
    EXPECT_EQ(16u, read.resource.m_Offset);
    EXPECT_EQ(32u, read.resource.m_Size);
}

// The fixture for tests that need the object model. Tests without it use the suite name
// StringAndReferenceTransfer, because googletest does not allow TEST and TEST_F in one suite.
class StringAndReferenceTransferTest : public ObjectModelTest
{
};
}

// Pins the exact bytes of one field at a time, so a layout change shows up here on its own and not
// as a difference somewhere in the holder's stream.
TEST(StringAndReferenceTransfer, StreamedSizesOfSingleFields)
{
    One<OrvelStr> empty;
    One<OrvelStr> five;
    five.value = "hello";
    One<PPtr<Object> > reference;
    reference.value.SetInstanceID(-1234);
    One<StreamedResource> resource;
    resource.value.m_Source = "abc";
    // Eight different bytes, so a swapped or half-written offset cannot pass by chance.
    resource.value.m_Offset = 0x0102030405060708ull;
    resource.value.m_Size = 9;

    // An empty string is its 4-byte length alone.
    EXPECT_EQ(ByteStreamBuilder().Int(0).GetBytes(), ToVector(WriteStreamed(empty)));
    EXPECT_EQ(ByteStreamBuilder().String("hello").Zeros(3).GetBytes(), ToVector(WriteStreamed(five)));
    // A negative instance ID keeps its sign in the 4-byte part; the 8-byte part is written as zero
    // and is not sign-extended from it.
    EXPECT_EQ(ByteStreamBuilder().Int(-1234).Int64(0).GetBytes(), ToVector(WriteStreamed(reference)));
    dynamic_array<uint8_t> resourceBytes = WriteStreamed(resource);
    EXPECT_EQ(ByteStreamBuilder().String("abc").Zeros(1).Int64(0x0102030405060708ll).Int64(9).GetBytes(),
              ToVector(resourceBytes));
    // 4 + 3 + 1 for the source, then 8 + 8 for offset and size.
    EXPECT_EQ(24u, resourceBytes.size());

    One<PPtr<Object> > referenceRead;
    // Starts from another ID, so the check below fails if the read leaves the reference alone.
    referenceRead.value.SetInstanceID(5);
    dynamic_array<uint8_t> referenceBytes = WriteStreamed(reference);
    EXPECT_EQ(12u, ReadStreamed(referenceBytes, referenceRead));
    EXPECT_EQ(-1234, referenceRead.value.GetInstanceID());

    One<StreamedResource> resourceRead;
    EXPECT_EQ(24u, ReadStreamed(resourceBytes, resourceRead));
    EXPECT_TRUE(resource.value == resourceRead.value);
}

// Changes one field at a time from an equal copy, so each inequality can come from that field
// only.
TEST(StringAndReferenceTransfer, StreamedResourcesAreEqualOnlyWithTheSameFields)
{
    StreamedResource a;
    a.m_Source = "sounds.resource";
    a.m_Offset = 64;
    a.m_Size = 100;
    StreamedResource b = a;
    EXPECT_TRUE(a == b);
    b.m_Offset = 128;
    EXPECT_FALSE(a == b);
    b = a;
    b.m_Size = 99;
    EXPECT_FALSE(a == b);
    b = a;
    // The literal's 15 visible characters are followed by a zero byte and "x", hence 17. A
    // comparison that stopped at the zero byte would call the two sources equal.
    b.m_Source.assign("sounds.resource\0x", 17);
    EXPECT_FALSE(a == b);
    // Same length, last letter in another case: the comparison is case-sensitive.
    b.m_Source.assign("sounds.resourcE");
    EXPECT_FALSE(a == b);
}

TEST_F(StringAndReferenceTransferTest, NativeAndSwappedStreamsGiveTheSameValues)
{
    for (bool swapped : {false, true})
    {
        // The builder writes its numbers in the chosen byte order, so both rounds describe the
        // same values with different bytes.
        ByteStreamBuilder stream(swapped);
        WriteHolderStream(stream);
        dynamic_array<uint8_t> bytes = stream.ToArray();
        Holder read;
        // An entry from before the read; ExpectHolderRead lists the container's entries exactly,
        // so it fails if "old" survives.
        read.container.insert(std::make_pair(OrvelStr("old"), Info(1, 1, 1)));
        // The byte order is a template argument of the streamed reader, so each order needs its
        // own call. The result is the position reached, which must be the end of the data: no byte
        // left over and none missing.
        const size_t end = swapped ? ReadStreamed<true>(bytes, read) : ReadStreamed<false>(bytes, read);
        EXPECT_EQ(bytes.size(), end) << swapped;
        ExpectHolderRead(read);

        if (!swapped)
        {
            // The writer gives the same bytes back, maps in key order.
            EXPECT_EQ(stream.GetBytes(), ToVector(WriteStreamed(read)));
        }
    }
}

// Builds the holder by hand, takes the type tree from it, and lets that tree guide the read of the
// hand-built stream. The comparison with the writer's output first proves that tree, value and
// stream describe the same data.
TEST_F(StringAndReferenceTransferTest, SafeReadFollowsTheGeneratedTreeInEitherByteOrder)
{
    Holder written;
    written.text = "hello";
    written.names.resize(2);
    written.names[0] = "alpha";
    written.names[1].create_empty();
    // Insertion order matters here: std::multimap puts an equal key after those already present,
    // which gives the order of the stream.
    written.container.insert(std::make_pair(OrvelStr("same"), Info(0, 2, 7)));
    written.container.insert(std::make_pair(OrvelStr("same"), Info(2, 1, -3)));
    // "b" goes in before "a" on purpose; the written bytes must still have "a" first, as the map
    // iterates by key.
    written.references.insert(std::make_pair(OrvelStr("b"), Ref(9)));
    written.references.insert(std::make_pair(OrvelStr("a"), Ref(8)));
    written.preload.push_back(Ref(4));
    written.preload.push_back(Ref(0));
    written.preload.push_back(Ref(6));
    written.reference.SetInstanceID(11);
    written.resource.m_Source = "abc";
    written.resource.m_Offset = 16;
    written.resource.m_Size = 32;
    // Generated once and used for both rounds: the tree describes the layout, while the byte order
    // is passed as a transfer flag.
    const TypeTree tree = Generate(written);

    for (bool swapped : {false, true})
    {
        ByteStreamBuilder stream(swapped);
        WriteHolderStream(stream);
        dynamic_array<uint8_t> bytes = stream.ToArray();
        if (!swapped)
        {
            EXPECT_EQ(stream.GetBytes(), ToVector(WriteStreamed(written)));
        }
        Holder read;
        // More elements than the two stored, so the read has to shrink the array.
        read.names.resize(5);
        EXPECT_EQ(bytes.size(), ReadSafe(tree, bytes, read, swapped ? kSwapByteOrder : kNoTransferInstructionFlags))
            << swapped;
        ExpectHolderRead(read);
    }
}

// Fixes the complete tree of the holder: names, type strings, sizes, flags and depth-first node
// order. Adding, renaming or reordering a field in Holder::Transfer changes this text, and every
// later node index with it.
TEST_F(StringAndReferenceTransferTest, TypeTreeShapes)
{
    Holder value;
    const TypeTree tree = Generate(value);
    std::string text;
    tree.Root().DebugPrint(text);
    // ByteSize is -1 for a node with an array anywhere below it, and otherwise the sum of its
    // children: a reference is 4 + 8 = 12 and an AssetInfo 4 + 4 + 12 = 20. An Array node has the
    // element count and one data node that stands for every element.
    EXPECT_EQ("Base Type:Holder ByteSize:-1 MetaFlag:32768 (node index: 0)\n"
              "\tm_Text Type:string ByteSize:-1 MetaFlag:32768 (node index: 1)\n"
              "\t\tArray Type:Array ByteSize:-1 MetaFlag:16385 IsArray (node index: 2)\n"
              "\t\t\tsize Type:int ByteSize:4 MetaFlag:1 (node index: 3)\n"
              "\t\t\tdata Type:char ByteSize:1 MetaFlag:1 (node index: 4)\n"
              "\tm_Names Type:vector ByteSize:-1 MetaFlag:32768 (node index: 5)\n"
              "\t\tArray Type:Array ByteSize:-1 MetaFlag:32768 IsArray (node index: 6)\n"
              "\t\t\tsize Type:int ByteSize:4 MetaFlag:0 (node index: 7)\n"
              "\t\t\tdata Type:string ByteSize:-1 MetaFlag:32768 (node index: 8)\n"
              "\t\t\t\tArray Type:Array ByteSize:-1 MetaFlag:16385 IsArray (node index: 9)\n"
              "\t\t\t\t\tsize Type:int ByteSize:4 MetaFlag:1 (node index: 10)\n"
              "\t\t\t\t\tdata Type:char ByteSize:1 MetaFlag:1 (node index: 11)\n"
              "\tm_Container Type:map ByteSize:-1 MetaFlag:32768 (node index: 12)\n"
              "\t\tArray Type:Array ByteSize:-1 MetaFlag:32768 IsArray (node index: 13)\n"
              "\t\t\tsize Type:int ByteSize:4 MetaFlag:0 (node index: 14)\n"
              "\t\t\tdata Type:pair ByteSize:-1 MetaFlag:32768 (node index: 15)\n"
              "\t\t\t\tfirst Type:string ByteSize:-1 MetaFlag:32768 (node index: 16)\n"
              "\t\t\t\t\tArray Type:Array ByteSize:-1 MetaFlag:16385 IsArray (node index: 17)\n"
              "\t\t\t\t\t\tsize Type:int ByteSize:4 MetaFlag:1 (node index: 18)\n"
              "\t\t\t\t\t\tdata Type:char ByteSize:1 MetaFlag:1 (node index: 19)\n"
              "\t\t\t\tsecond Type:AssetInfo ByteSize:20 MetaFlag:0 (node index: 20)\n"
              "\t\t\t\t\tpreloadIndex Type:int ByteSize:4 MetaFlag:0 (node index: 21)\n"
              "\t\t\t\t\tpreloadSize Type:int ByteSize:4 MetaFlag:0 (node index: 22)\n"
              "\t\t\t\t\tasset Type:PPtr<Object> ByteSize:12 MetaFlag:0 (node index: 23)\n"
              "\t\t\t\t\t\tm_FileID Type:int ByteSize:4 MetaFlag:1 (node index: 24)\n"
              "\t\t\t\t\t\tm_PathID Type:SInt64 ByteSize:8 MetaFlag:1 (node index: 25)\n"
              "\tm_References Type:map ByteSize:-1 MetaFlag:32768 (node index: 26)\n"
              "\t\tArray Type:Array ByteSize:-1 MetaFlag:32768 IsArray (node index: 27)\n"
              "\t\t\tsize Type:int ByteSize:4 MetaFlag:0 (node index: 28)\n"
              "\t\t\tdata Type:pair ByteSize:-1 MetaFlag:32768 (node index: 29)\n"
              "\t\t\t\tfirst Type:string ByteSize:-1 MetaFlag:32768 (node index: 30)\n"
              "\t\t\t\t\tArray Type:Array ByteSize:-1 MetaFlag:16385 IsArray (node index: 31)\n"
              "\t\t\t\t\t\tsize Type:int ByteSize:4 MetaFlag:1 (node index: 32)\n"
              "\t\t\t\t\t\tdata Type:char ByteSize:1 MetaFlag:1 (node index: 33)\n"
              "\t\t\t\tsecond Type:PPtr<Object> ByteSize:12 MetaFlag:0 (node index: 34)\n"
              "\t\t\t\t\tm_FileID Type:int ByteSize:4 MetaFlag:1 (node index: 35)\n"
              "\t\t\t\t\tm_PathID Type:SInt64 ByteSize:8 MetaFlag:1 (node index: 36)\n"
              "\tm_Preload Type:vector ByteSize:-1 MetaFlag:0 (node index: 37)\n"
              "\t\tArray Type:Array ByteSize:-1 MetaFlag:0 IsArray (node index: 38)\n"
              "\t\t\tsize Type:int ByteSize:4 MetaFlag:0 (node index: 39)\n"
              "\t\t\tdata Type:PPtr<Object> ByteSize:12 MetaFlag:0 (node index: 40)\n"
              "\t\t\t\tm_FileID Type:int ByteSize:4 MetaFlag:1 (node index: 41)\n"
              "\t\t\t\tm_PathID Type:SInt64 ByteSize:8 MetaFlag:1 (node index: 42)\n"
              "\tm_Reference Type:PPtr<Object> ByteSize:12 MetaFlag:0 (node index: 43)\n"
              "\t\tm_FileID Type:int ByteSize:4 MetaFlag:1 (node index: 44)\n"
              "\t\tm_PathID Type:SInt64 ByteSize:8 MetaFlag:1 (node index: 45)\n"
              "\tm_Resource Type:StreamedResource ByteSize:-1 MetaFlag:32768 (node index: 46)\n"
              "\t\tm_Source Type:string ByteSize:-1 MetaFlag:32769 (node index: 47)\n"
              "\t\t\tArray Type:Array ByteSize:-1 MetaFlag:16385 IsArray (node index: 48)\n"
              "\t\t\t\tsize Type:int ByteSize:4 MetaFlag:1 (node index: 49)\n"
              "\t\t\t\tdata Type:char ByteSize:1 MetaFlag:1 (node index: 50)\n"
              "\t\tm_Offset Type:UInt64 ByteSize:8 MetaFlag:1 (node index: 51)\n"
              "\t\tm_Size Type:UInt64 ByteSize:8 MetaFlag:1 (node index: 52)\n",
              text);
}

TEST_F(StringAndReferenceTransferTest, MultimapsKeepEqualKeysInStreamOrder)
{
    // Keys out of order and repeated: the map orders the keys, equal keys keep their order.
    ByteStreamBuilder stream;
    // Four entries whose reference IDs number them in stream order, so the expected list shows
    // where each one went.
    stream.Int(4);
    stream.String("z").Align().Int(1).Int64(0);
    stream.String("a").Align().Int(2).Int64(0);
    stream.String("z").Align().Int(3).Int64(0);
    stream.String("\xC3\xA9").Align().Int(4).Int64(0); // above every ASCII key when compared as unsigned bytes
    dynamic_array<uint8_t> bytes = stream.ToArray();
    One<ReferenceMap> read;
    ReadStreamed(bytes, read);
    std::vector<std::string> entries = ReferenceEntries(read.value);
    // "z:1" stays ahead of "z:3" although "a" came between them in the stream.
    EXPECT_EQ((std::vector<std::string>{"a:2", "z:1", "z:3", "\xC3\xA9:4"}), entries);
}

// Separates three cases that look alike: a stored count of zero empties the map, whereas a stored
// field without an array, or no stored field at all, leaves it as it was.
TEST_F(StringAndReferenceTransferTest, StreamedReadersEmptyMapsFirstSafeReadKeepsThemWithoutStoredArray)
{
    One<AssetMap> filled;
    filled.name = "m_Container";
    filled.value.insert(std::make_pair(OrvelStr("kept"), Info(1, 2, 3)));

    dynamic_array<uint8_t> zero = ByteStreamBuilder().Int(0).ToArray();
    for (bool swapped : {false, true})
    {
        // A fresh copy each round, since the read empties it.
        One<AssetMap> read = filled;
        if (swapped)
            ReadStreamed<true>(zero, read);
        else
            ReadStreamed<false>(zero, read);
        EXPECT_TRUE(read.value.empty()) << swapped;
    }

    // The stored field is a map without its "Array": nothing to read, the entries stay.
    TypeTree tree;
    // Built by hand because a generated tree would give the map its array node.
    SetTypeTreeRoot(tree, "Holder");
    AddTypeTreeNode(tree, tree.Root(), "map", "m_Container", -1);
    FinishTypeTree(tree);
    dynamic_array<uint8_t> none;
    One<AssetMap> read = filled;
    ReadSafe(tree, none, read);
    EXPECT_EQ((std::vector<std::string>{"kept:1,2,3"}), AssetEntries(read.value));

    // An absent field keeps them too; a stored empty map empties it.
    One<AssetMap> other = filled;
    // The tree has no node of this name, so the reader finds nothing to read for the field.
    other.name = "m_Other";
    ReadSafe(tree, none, other);
    EXPECT_EQ(1u, other.value.size());
    // Here the tree has the array node, and the four zero bytes are its count.
    const TypeTree generated = Generate(filled);
    read = filled;
    ReadSafe(generated, zero, read);
    EXPECT_TRUE(read.value.empty());
}

// A count is checked against the bytes that remain before it is believed; otherwise a damaged
// stream could ask for an enormous allocation or a read past the end. A refused read leaves the
// destination empty, not with its old contents.
TEST_F(StringAndReferenceTransferTest, ImpossibleLengthsAndCountsAreRefusedOnce)
{
    // (what, count, bytes that follow): each count is negative or needs more than follows.
    struct Case
    {
        const char* what;
        int32_t count;
        int following;
    };
    // 0x7FFFFFFF is the largest int32_t, so multiplying it by an entry size does not fit in 32
    // bits. The count 3 is the nearest miss: three reference entries need at least 3 * 16 = 48
    // bytes and 40 follow.
    const Case cases[] = {
        {"negative", -1, 40},
        {"huge", 0x7FFFFFFF, 40},
        {"one too many", 3, 40},
    };
    for (const Case& c : cases)
    {
        ByteStreamBuilder stream;
        stream.Int(c.count).Zeros((size_t)c.following);
        dynamic_array<uint8_t> bytes = stream.ToArray();
        {
            // 20 bytes per entry at the least: two fit, three do not.
            LogCapture log;
            One<AssetMap> read;
            // Put in beforehand to show that a refused count still clears the map.
            read.value.insert(std::make_pair(OrvelStr("x"), Info(0, 0, 0)));
            ReadStreamed(bytes, read);
            EXPECT_TRUE(read.value.empty()) << c.what;
            // The number of messages is exact, so a reader that carried on after the refusal and
            // ran into the end again would fail here.
            EXPECT_EQ(2, log.Count(kOutOfBounds)) << c.what;
        }
        {
            // 16 bytes per entry at the least, read swapped.
            LogCapture log;
            One<ReferenceMap> read;
            ReadStreamed<true>(bytes, read);
            EXPECT_TRUE(read.value.empty()) << c.what;
            EXPECT_EQ(2, log.Count(kOutOfBounds)) << c.what;
        }
        // Three is no impossible count for these two types: three empty names take 12 bytes and
        // three characters take 3, both within the 40 that follow.
        if (c.count != 3)
        {
            LogCapture log;
            One<std::vector<ConstantString> > read;
            read.value.resize(2);
            ReadStreamed(bytes, read);
            EXPECT_TRUE(read.value.empty()) << c.what;
            EXPECT_EQ(2, log.Count(kOutOfBounds)) << c.what;

            // A second capture, so that the messages of the name array are not counted for the
            // string.
            LogCapture stringLog;
            One<OrvelStr> text;
            text.value = "before";
            ReadStreamed(bytes, text);
            EXPECT_TRUE(text.value.empty()) << c.what;
            EXPECT_EQ(2, stringLog.Count(kOutOfBounds)) << c.what;
        }
    }

    // The type-tree reader refuses the same counts for multimaps and name arrays.
    Holder value;
    const TypeTree tree = Generate(value);
    for (int32_t count : {-5, 1000})
    {
        ByteStreamBuilder stream;
        // An empty m_Text, then the bad count once for m_Names and once for m_Container: the
        // second is only met if the reader goes on to the next field after refusing the first.
        stream.Int(0).Int(count).Int(count).Zeros(8);
        dynamic_array<uint8_t> bytes = stream.ToArray();
        LogCapture log;
        Holder read;
        read.names.resize(1);
        read.container.insert(std::make_pair(OrvelStr("x"), Info(0, 0, 0)));
        ReadSafe(tree, bytes, read);
        EXPECT_TRUE(read.names.empty()) << count;
        EXPECT_TRUE(read.container.empty()) << count;
        // A minimum, unlike above: the 8 bytes left cannot hold the holder's remaining fields
        // either, so further messages are allowed.
        EXPECT_LE(2, log.Count(kOutOfBounds)) << count;
    }
}

// Both readers must leave an array with exactly the stored number of elements and no spare
// capacity, even when it was longer before.
TEST_F(StringAndReferenceTransferTest, NameArraysAreTrimmedToTheStoredCount)
{
    ByteStreamBuilder stream;
    stream.Int(3).String("one").Align().String("two").Align().String("three").Align();
    dynamic_array<uint8_t> bytes = stream.ToArray();

    One<std::vector<ConstantString> > read;
    // Five old names against three stored ones, so two must go and the other three be overwritten.
    read.value.resize(5);
    for (ConstantString& name : read.value)
        name = "old";
    ReadStreamed(bytes, read);
    EXPECT_EQ((std::vector<std::string>{"one", "two", "three"}), Texts(read.value));
    // Shrinking a vector's size alone would leave the capacity at five or more; three means that
    // the storage was replaced.
    EXPECT_EQ(3u, read.value.capacity());

    One<std::vector<ConstantString> > safe;
    safe.value.resize(5);
    const TypeTree tree = Generate(safe);
    ReadSafe(tree, bytes, safe);
    EXPECT_EQ((std::vector<std::string>{"one", "two", "three"}), Texts(safe.value));
    EXPECT_EQ(3u, safe.value.capacity());

    // Names read are interned: a common string is shared, not copied.
    ByteStreamBuilder common;
    common.Int(1).String("Base").Align();
    bytes = common.ToArray();
    ReadStreamed(bytes, read);
    ASSERT_EQ(1u, read.value.size());
    EXPECT_FALSE(read.value[0].owns_string());
    EXPECT_STREQ("Base", read.value[0].c_str());
}

TEST_F(StringAndReferenceTransferTest, NameElementsOfAnotherStoredTypeKeepTheirText)
{
    // A vector whose stored elements are ints: the count is taken, no element read.
    TypeTree tree;
    SetTypeTreeRoot(tree, "Holder");
    // Describes the field as a vector of 4-byte ints, which does not match the string that a name
    // expects.
    AddArrayNode(tree, tree.Root(), "value", "vector", "int", 4);
    FinishTypeTree(tree);
    dynamic_array<uint8_t> bytes = ByteStreamBuilder().Int(2).Int(7).Int(8).ToArray();
    One<std::vector<ConstantString> > read;
    read.value.resize(1);
    read.value[0] = "kept";
    ReadSafe(tree, bytes, read);
    // The array grows from one element to the stored two. The old first name stays, the added one
    // is empty, and neither 7 nor 8 turns into text.
    EXPECT_EQ((std::vector<std::string>{"kept", ""}), Texts(read.value));
}

// The same stored node gives different results depending on the file-local flag, because the two
// modes treat a missing half of the reference differently.
TEST_F(StringAndReferenceTransferTest, ReferencesWithoutStoredFieldsInTheTypeTreeReader)
{
    PersistentManagerDouble manager;
    // A reference node with only m_PathID stored.
    TypeTree tree;
    SetTypeTreeRoot(tree, "Holder");
    TypeTreeIterator node = AddTypeTreeNode(tree, tree.Root(), "PPtr<Object>", "value", -1);
    // The 8-byte path is the only child, so each stream below is 8 bytes long and has no file ID.
    AddTypeTreeNode(tree, node, "SInt64", "m_PathID", 8, kHiddenFieldFlag);
    FinishTypeTree(tree);

    for (bool swapped : {false, true})
    {
        ByteStreamBuilder stream(swapped);
        stream.Int64(77);
        dynamic_array<uint8_t> bytes = stream.ToArray();
        const TransferInstructionFlags swapFlag = swapped ? kSwapByteOrder : kNoTransferInstructionFlags;

        // In memory: the missing m_FileID leaves the reference as it was.
        One<PPtr<Object> > inMemory;
        // A value that neither stream contains, which makes "left alone" visible.
        inMemory.value.SetInstanceID(42);
        ReadSafe(tree, bytes, inMemory, swapFlag);
        EXPECT_EQ(42, inMemory.value.GetInstanceID()) << swapped;

        // File-local: the identifier starts as {0, 0} and is always converted.
        One<PPtr<Object> > fileLocal;
        fileLocal.value.SetInstanceID(42);
        ReadSafe(tree, bytes, fileLocal, kFileLocalReferences | swapFlag);
        // The file ID keeps its starting 0 and the path ID is read as 77, and converting that pair
        // gives instance ID 77. The old 42 plays no part.
        EXPECT_EQ(77, fileLocal.value.GetInstanceID()) << swapped;
    }
}

// Covers where the elements are stored as well as their values: who owns the memory, its label and
// its exact capacity.
TEST_F(StringAndReferenceTransferTest, ReferenceArraysGrowToExactlyTheCount)
{
    ByteStreamBuilder stream;
    stream.Int(3).Int(1).Int64(0).Int(2).Int64(0).Int(3).Int64(0);
    dynamic_array<uint8_t> bytes = stream.ToArray();

    // Borrowed storage too small for the count: copied, then owned.
    PPtr<Object> borrowed[2] = {Ref(50), Ref(51)};
    One<dynamic_array<PPtr<Object> > > read;
    // The array now points at the local storage above without owning it, and two places cannot
    // hold the three stored references.
    read.value.assign_external(borrowed, 2);
    ReadStreamed(bytes, read, kNoTransferInstructionFlags, kMemFile);
    EXPECT_TRUE(read.value.owns_data());
    EXPECT_EQ(3u, read.value.capacity());
    EXPECT_EQ(3, read.value[2].GetInstanceID());
    // The caller's elements are untouched: the new values went into the array's own storage.
    EXPECT_EQ(50, borrowed[0].GetInstanceID());

    // An array without storage takes the reader's label.
    One<dynamic_array<PPtr<Object> > > fresh;
    // A label other than the reader's, so the check can tell that it was replaced.
    fresh.value.set_memory_label(kMemDefault);
    ReadStreamed(bytes, fresh, kNoTransferInstructionFlags, kMemFile);
    EXPECT_EQ(kMemFile, fresh.value.get_memory_label());
    EXPECT_EQ(3u, fresh.value.capacity());

    // Stored elements without m_FileID: an element kept from before keeps its
    // reference, a new one is null.
    TypeTree tree;
    SetTypeTreeRoot(tree, "Holder");
    TypeTreeIterator element = AddArrayNode(tree, tree.Root(), "value", "vector", "PPtr<Object>", -1);
    AddTypeTreeNode(tree, element, "SInt64", "m_PathID", 8, kHiddenFieldFlag);
    FinishTypeTree(tree);
    // Two elements of 8 bytes each, paths only.
    dynamic_array<uint8_t> pathsOnly = ByteStreamBuilder().Int(2).Int64(5).Int64(6).ToArray();
    One<dynamic_array<PPtr<Object> > > safe;
    safe.value.push_back(Ref(9));
    ReadSafe(tree, pathsOnly, safe);
    ASSERT_EQ(2u, safe.value.size());
    // The path 5 is not taken for element 0, as a reference lacking its file ID stays as it was;
    // element 1 was added by the resize and so is null.
    EXPECT_EQ(9, safe.value[0].GetInstanceID());
    EXPECT_EQ(0, safe.value[1].GetInstanceID());
}

// Runs the holder through the remapping transfer with a functor that counts its calls, once with
// and once without writing the new IDs back.
TEST(StringAndReferenceTransfer, RemappingVisitsReferencesOnly)
{
    struct AddHundred : GenerateIDFunctor
    {
        int calls = 0;
        // Adding 100 keeps each result traceable to its field: 5 becomes 105 and 8 becomes 108.
        int GenerateInstanceID(int oldInstanceID, TransferMetaFlags) override
        {
            ++calls;
            return oldInstanceID + 100;
        }
    };
    Holder value;
    value.text = "unchanged";
    value.container.insert(std::make_pair(OrvelStr("k"), Info(1, 1, 5)));
    value.references.insert(std::make_pair(OrvelStr("r"), Ref(6)));
    value.preload.push_back(Ref(7));
    value.reference.SetInstanceID(8);
    value.resource.m_Source = "res";

    for (bool readBack : {false, true})
    {
        // Each round works on its own copy, so IDs written back in one do not reach the other.
        Holder copy = value;
        AddHundred functor;
        RemapPPtrTransfer remap(kNoTransferInstructionFlags, readBack);
        remap.SetGenerateIDFunctor(&functor);
        copy.Transfer(remap);
        // One call each for the container's asset, the map value, the preload element and the
        // single reference. Strings, the two preload numbers and the resource cause none.
        EXPECT_EQ(4, functor.calls);
        // Without readBack the functor is still called, but its results are dropped and the IDs
        // stay as they were.
        const int delta = readBack ? 100 : 0;
        EXPECT_EQ(5 + delta, copy.container.begin()->second.asset.GetInstanceID());
        EXPECT_EQ(6 + delta, copy.references.begin()->second.GetInstanceID());
        EXPECT_EQ(7 + delta, copy.preload[0].GetInstanceID());
        EXPECT_EQ(8 + delta, copy.reference.GetInstanceID());
        EXPECT_TRUE(copy.resource == value.resource);
    }
}
