/*
 * Runs the templated Transfer method of small sample types against a ProxyTransfer and checks the
 * type tree that comes out: node order, levels, byte sizes, meta flags, indices and byte offsets.
 * Most tests go through one helper, which opens a root node, lets the value describe its fields
 * and closes the root again. Two tests drive the proxy by hand, because they need a second memory
 * range or a node whose size the caller sets. Expected trees are written out as DebugPrint text,
 * so a change in any printed size or flag shows up as a text difference.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TypeTreeQueries.h"

namespace
{
class ProxyTransferTest : public ::testing::Test
{
protected:
    // Runs once, before the first test of the suite, so the tests share one object model and must
    // not depend on having a fresh one.
    static void SetUpTestSuite() { EnsureObjectModel(); }
};

/// The type tree of value as a root "Base" node of typeName.
template<class T>
TypeTree Generate(T& value, const char* typeName, TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    TypeTree tree;
    // The address and size of value give the proxy the memory range against which field addresses
    // are turned into byte offsets. A field at value + 4 gets offset 4.
    ProxyTransfer proxy(tree, flags, &value, (int)sizeof(T));
    // The root has to be open before value.Transfer runs, since the fields become children of the
    // node that is open at that moment.
    proxy.BeginTransfer("Base", typeName, &value, kNoTransferFlags);
    value.Transfer(proxy);
    proxy.EndTransfer();
    return tree;
}

/// Fields nested depth levels deep, an int at the bottom.
struct Chain
{
    // Steers the recursion and is never transferred itself, so it adds no node to the tree.
    int depth = 0;
    int value = 0;
    static const char* GetTypeString() { return "Chain"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Ends the recursion with a single leaf. A Chain of depth d therefore describes d + 2
        // nodes: the root, d nodes named "inner" and one "value".
        if (depth == 0)
        {
            transfer.Transfer(value, "value");
            return;
        }
        // A temporary is enough here, because the tree records names and types and not the
        // contents of the object.
        Chain inner;
        inner.depth = depth - 1;
        transfer.Transfer(inner, "inner");
    }
};

TEST_F(ProxyTransferTest, FieldsBelowTheDeepestLevelAreLeftOutWithAnError)
{
    Chain deep;
    // Depth 300 asks for 302 nodes on levels 0 to 301, which is 46 more than the 256 that are
    // kept.
    deep.depth = 300;
    LogCapture log;
    TypeTree tree = Generate(deep, "Chain");
    // Levels 0 to 255, one node each; nothing wrapped back to level 0.
    ASSERT_EQ(256u, tree.GetNodeCount());
    // Each node has a single child, so in this tree the node number and the level are the same.
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
        EXPECT_EQ((int)i, tree.GetNode(i).m_Level);
    // One message for the whole tree, although 46 nodes were left out.
    EXPECT_EQ(1, log.Count("Type tree is too deep"));
    // With part of its content cut off, the root reports -1, the value used for a size that is not
    // fixed.
    EXPECT_EQ(-1, tree.GetNode(0).m_ByteSize);
}

struct IntFloat
{
    int a = 0;
    float b = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "m_A");
        transfer.Transfer(b, "m_B");
    }
};

TEST_F(ProxyTransferTest, FixedSizeFieldsAddUpAndAreNumberedInOrder)
{
    IntFloat value;
    const TypeTree tree = Generate(value, "IntFloat");
    ASSERT_EQ(3u, tree.GetNodeCount());
    // The root's size is the sum of its children: 4 for the int and 4 for the float.
    EXPECT_EQ(8, tree.GetNode(0).m_ByteSize);
    const TypeTreeIterator a = tree.Root().Children();
    EXPECT_STREQ("int", a.Type());
    EXPECT_STREQ("float", a.Next().Type());
    EXPECT_NE(0u, tree.GetNode(1).m_TypeStrOffset & kCommonStringOffsetBit); // "int" is a common string
    // Indices follow the order in which nodes are opened: Base 0, m_A 1, m_B 2.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(i, tree.GetNode(i).m_Index);
    EXPECT_EQ(0u, tree.Root().ByteOffset());
    EXPECT_EQ(0u, a.ByteOffset());
    EXPECT_EQ(4u, a.Next().ByteOffset());

    // The streamed layout of a fixed-size class has exactly its byte size.
    EXPECT_EQ(8u, WriteStreamed(value).size());
}

struct Named
{
    int before = 0;
    std::string name;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(before, "before");
        transfer.Transfer(name, "m_Name");
    }
};

// The array node carries 16385, which is 0x4001. Its low bit is passed on to size and data, while
// 0x4000 stays on the array. The string and the root above it show 32768 (0x8000) instead, so a
// reader can tell from an outer node that something below it aligns.
TEST_F(ProxyTransferTest, AStringAlignsAfterItsArray)
{
    Named value;
    const TypeTree tree = Generate(value, "Named");
    std::string text;
    tree.Root().DebugPrint(text);
    EXPECT_EQ("Base Type:Named ByteSize:-1 MetaFlag:32768 (node index: 0)\n"
              "\tbefore Type:int ByteSize:4 MetaFlag:0 (node index: 1)\n"
              "\tm_Name Type:string ByteSize:-1 MetaFlag:32768 (node index: 2)\n"
              "\t\tArray Type:Array ByteSize:-1 MetaFlag:16385 IsArray (node index: 3)\n"
              "\t\t\tsize Type:int ByteSize:4 MetaFlag:1 (node index: 4)\n"
              "\t\t\tdata Type:char ByteSize:1 MetaFlag:1 (node index: 5)\n",
              text);
    EXPECT_EQ(1, tree.GetNode(3).m_IsArray);
}

struct Point
{
    int x = 0;
    int y = 0;
    // Supplies the type name of the node when a Point is a field of another type. Types used only
    // as a root do without it, because their name is passed to Generate.
    static const char* GetTypeString() { return "Point"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

struct WithOptional
{
    int a = 0;
    Point optional;
    int c = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        // The flag is given once, on the field, and reaches the nodes for x and y through
        // inheritance.
        transfer.Transfer(optional, "optional", kIndexOptionalFlag);
        transfer.Transfer(c, "c");
    }
};

// With kOmitOptionalIndices the optional node and its two children get -1, and numbering carries
// on as if they were absent: c gets 2 instead of 5. The nodes themselves stay in the tree in both
// cases.
TEST_F(ProxyTransferTest, OptionalIndicesAreOmittedOnlyWhenAsked)
{
    WithOptional value;
    const struct
    {
        TransferInstructionFlags flags;
        std::vector<int> indices;
    } cases[] = {
        {kOmitOptionalIndices, {0, 1, -1, -1, -1, 2}},
        {kNoTransferInstructionFlags, {0, 1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases)
    {
        const TypeTree tree = Generate(value, "WithOptional", c.flags);
        ASSERT_EQ(6u, tree.GetNodeCount());
        std::vector<int> indices;
        for (size_t i = 0; i < tree.GetNodeCount(); ++i)
            indices.push_back(tree.GetNode(i).m_Index);
        EXPECT_EQ(c.indices, indices) << c.flags;
        // The children inherit the flag.
        EXPECT_EQ((uint32_t)kIndexOptionalFlag, tree.GetNode(3).m_MetaFlag);
        // The field after the optional one is back at 0, so the flag ends together with the field
        // it was given for.
        EXPECT_EQ(0u, tree.GetNode(5).m_MetaFlag);
        // Optional fields still count towards the size: 4 + 8 + 4, whatever the instruction flags
        // are.
        EXPECT_EQ(16, tree.GetNode(0).m_ByteSize);
    }
}

TEST_F(ProxyTransferTest, ByteOffsetsInTheNativeAndTheScriptObject)
{
    struct Fields
    {
        int native[4];
    } object;
    // Plays the part of the script object, a second memory range besides the native one.
    int managed[8];
    // Lies in neither range, so no offset can be worked out for it.
    int elsewhere = 0;

    TypeTree tree;
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &object, (int)sizeof(object));
    // From here on a field address is matched against two ranges, so both have to be known before
    // the fields are transferred.
    proxy.SetScriptingObject(managed, (int)sizeof(managed));
    proxy.BeginTransfer("Base", "Fields", &object, kNoTransferFlags);
    proxy.Transfer(object.native[2], "native");
    proxy.Transfer(managed[4], "managed");
    proxy.Transfer(elsewhere, "elsewhere");
    proxy.EndTransfer();

    const TypeTreeIterator native = tree.Root().Children();
    // native[2] starts 2 x 4 bytes into the object.
    EXPECT_EQ(8u, native.ByteOffset());
    // managed[4] starts 16 (0x10) bytes into the script object, and the top bit marks the offset
    // as belonging to that object.
    EXPECT_EQ(0x80000010u, native.Next().ByteOffset());
    EXPECT_EQ(kUnknownByteOffset, native.Next().Next().ByteOffset());
    // Sizes are added up wherever the fields live, so the unknown offset does not make the size
    // unknown: 3 x 4.
    EXPECT_EQ(12, tree.GetNode(0).m_ByteSize);
}

struct Typeless
{
    bool flag = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(flag, "flag");
        unsigned size = 0;
        // The extra flag 0x800 (2048) ends up on the data node alone, not on m_Data or its size.
        // The count has to be transferred before the bytes, since a reader learns from it how many
        // bytes follow.
        transfer.TransferTypeless(&size, "m_Data", (TransferMetaFlags)0x800);
        // A null pointer will do, as the tree needs the shape of the data and none of its bytes.
        transfer.TransferTypelessData(size, nullptr);
    }
};

TEST_F(ProxyTransferTest, TypelessDataShape)
{
    Typeless value;
    const TypeTree tree = Generate(value, "Typeless");
    std::string text;
    tree.Root().DebugPrint(text);
    EXPECT_EQ("Base Type:Typeless ByteSize:-1 MetaFlag:32768 (node index: 0)\n"
              "\tflag Type:bool ByteSize:1 MetaFlag:0 (node index: 1)\n"
              "\tm_Data Type:TypelessData ByteSize:-1 MetaFlag:16384 IsArray (node index: 2)\n"
              "\t\tsize Type:int ByteSize:4 MetaFlag:0 (node index: 3)\n"
              "\t\tdata Type:UInt8 ByteSize:1 MetaFlag:2048 (node index: 4)\n",
              text);
}

struct Containers
{
    std::vector<int> list;
    std::map<std::string, float> table;
    PPtr<Object> object;
    PPtr<Orvel::GameObject> gameObject;
    StreamingInfo stream;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(list, "m_List");
        transfer.Transfer(table, "m_Table");
        // kStrongReferenceFlag is 64. The two children inherit it and add 1, which gives 65, while
        // those of m_GameObject show 1 alone.
        transfer.Transfer(object, "m_Object", kStrongReferenceFlag);
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.TransferResourceImage(kResourceImage0, "m_Stream", stream, nullptr, 0);
        // By now each field node has been closed and the root is the open node again, so the
        // version lands on the root and not on m_Stream.
        transfer.SetVersion(2);
    }
};

TEST_F(ProxyTransferTest, ContainerReferenceAndStreamingInfoShapes)
{
    // The containers are left empty on purpose: element nodes are described from the element type,
    // without an element being present.
    Containers value;
    // m_Table carries 32768 up to the root because its string keys align, while m_List, which
    // holds plain ints, stays at 0. A reference has the fixed size 12, made of a 4-byte file ID
    // and an 8-byte path ID.
    const TypeTree tree = Generate(value, "Containers");
    std::string text;
    tree.Root().DebugPrint(text);
    EXPECT_EQ("Base Type:Containers ByteSize:-1 MetaFlag:32768 (node index: 0)\n"
              "\tm_List Type:vector ByteSize:-1 MetaFlag:0 (node index: 1)\n"
              "\t\tArray Type:Array ByteSize:-1 MetaFlag:0 IsArray (node index: 2)\n"
              "\t\t\tsize Type:int ByteSize:4 MetaFlag:0 (node index: 3)\n"
              "\t\t\tdata Type:int ByteSize:4 MetaFlag:0 (node index: 4)\n"
              "\tm_Table Type:map ByteSize:-1 MetaFlag:32768 (node index: 5)\n"
              "\t\tArray Type:Array ByteSize:-1 MetaFlag:32768 IsArray (node index: 6)\n"
              "\t\t\tsize Type:int ByteSize:4 MetaFlag:0 (node index: 7)\n"
              "\t\t\tdata Type:pair ByteSize:-1 MetaFlag:32768 (node index: 8)\n"
              "\t\t\t\tfirst Type:string ByteSize:-1 MetaFlag:32768 (node index: 9)\n"
              "\t\t\t\t\tArray Type:Array ByteSize:-1 MetaFlag:16385 IsArray (node index: 10)\n"
              "\t\t\t\t\t\tsize Type:int ByteSize:4 MetaFlag:1 (node index: 11)\n"
              "\t\t\t\t\t\tdata Type:char ByteSize:1 MetaFlag:1 (node index: 12)\n"
              "\t\t\t\tsecond Type:float ByteSize:4 MetaFlag:0 (node index: 13)\n"
              "\tm_Object Type:PPtr<Object> ByteSize:12 MetaFlag:64 (node index: 14)\n"
              "\t\tm_FileID Type:int ByteSize:4 MetaFlag:65 (node index: 15)\n"
              "\t\tm_PathID Type:SInt64 ByteSize:8 MetaFlag:65 (node index: 16)\n"
              "\tm_GameObject Type:PPtr<GameObject> ByteSize:12 MetaFlag:0 (node index: 17)\n"
              "\t\tm_FileID Type:int ByteSize:4 MetaFlag:1 (node index: 18)\n"
              "\t\tm_PathID Type:SInt64 ByteSize:8 MetaFlag:1 (node index: 19)\n"
              "\tm_Stream Type:StreamingInfo ByteSize:-1 MetaFlag:32768 (node index: 20)\n"
              "\t\toffset Type:unsigned int ByteSize:4 MetaFlag:0 (node index: 21)\n"
              "\t\tsize Type:unsigned int ByteSize:4 MetaFlag:0 (node index: 22)\n"
              "\t\tpath Type:string ByteSize:-1 MetaFlag:32768 (node index: 23)\n"
              "\t\t\tArray Type:Array ByteSize:-1 MetaFlag:16385 IsArray (node index: 24)\n"
              "\t\t\t\tsize Type:int ByteSize:4 MetaFlag:1 (node index: 25)\n"
              "\t\t\t\tdata Type:char ByteSize:1 MetaFlag:1 (node index: 26)\n",
              text);
    EXPECT_EQ(2, tree.GetNode(0).m_Version);
    EXPECT_EQ(1, tree.GetNode(1).m_Version);
    // "PPtr<GameObject>" is a common string.
    EXPECT_NE(0u, tree.GetNode(17).m_TypeStrOffset & kCommonStringOffsetBit);
    // The element type is found where readers look for it.
    EXPECT_STREQ("pair", GetContainerElementType(TypeTreeIterator(&tree, 5)).Type());
}

TEST_F(ProxyTransferTest, TheSameClassGivesTheSameTreeEveryTime)
{
    Containers first;
    Containers second;
    // Five elements against none: the contents of a container must not influence the tree.
    second.list.assign(5, 1);
    const TypeTree a = Generate(first, "Containers");
    const TypeTree b = Generate(second, "Containers");
    EXPECT_TRUE(IsStreamedBinaryCompatibleAndIndices(a.Root(), b.Root()));
}

TEST_F(ProxyTransferTest, CallersCanSetTheByteSizeOfTheNodeTheyOpened)
{
    TypeTree tree;
    int value = 0;
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &value, (int)sizeof(value));
    proxy.BeginTransfer("Base", "Custom", &value, kNoTransferFlags);
    // Opened without a data pointer and given no children, so there is nothing from which a size
    // could be derived.
    proxy.BeginTransfer("m_Packed", "Packed", nullptr, kNoTransferFlags);
    // The active node is the one opened last, here m_Packed. The size must be set before its
    // EndTransfer, while it is still the active node.
    proxy.GetActiveNode().m_ByteSize = 6;
    EXPECT_TRUE(proxy.AssertOptimizeTransfer(6));
    proxy.EndTransfer();
    proxy.EndTransfer();
    // The size set by hand is added to the parent like a derived one.
    EXPECT_EQ(6, tree.GetNode(0).m_ByteSize);
}
}
