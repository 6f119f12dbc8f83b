/*
 * Checks the type tree: a flat array of nodes in pre-order whose levels give the parent and child
 * links, with its string buffer, its stored forms and the queries that run over it. Many tests
 * start from MakeSampleTree, a seven-node tree built through Fill and Add, and then walk it, store
 * it, compare it or change one field. RecursiveNode writes the recursive stored form one node at a
 * time, so its callers must write nodes in pre-order with matching child counts. The version
 * passed to the reader picks the form: 15 for the blob, 2, 3 and 5 for the recursive one.
 * LogCapture separates failures that are logged from those that stay silent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/Strings/CommonString.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialize/Tests/ByteStreamBuilder.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeIO.h"
#include "Runtime/Serialize/TypeTreeQueries.h"

namespace
{
const char* const kHeaderInvalid = "Fatal error while reading file. Header is invalid!";

class TypeTreeTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureObjectModel(); }
};

/// Fills a node: type, name, byte size, meta flags.
TypeTreeIterator Fill(TypeTree& tree, const TypeTreeIterator& node, const char* type, const char* name, int byteSize,
                      uint32_t metaFlags = 0)
{
    tree.AssignTypeString(node, type);
    tree.AssignNameString(node, name);
    tree.GetNode(node.GetIndex()).m_ByteSize = byteSize;
    tree.GetNode(node.GetIndex()).m_MetaFlag = metaFlags;
    return node;
}

TypeTreeIterator Add(TypeTree& tree, const TypeTreeIterator& parent, const char* type, const char* name, int byteSize,
                     uint32_t metaFlags = 0)
{
    return Fill(tree, tree.AddChild(parent), type, name, byteSize, metaFlags);
}

/// Base(Sample) { m_A int; m_Name string { Array { size int; data char } }; m_B float }
TypeTree MakeSampleTree(uint32_t arrayFlags = kAlignBytesFlag, const char* intType = "int")
{
    TypeTree tree;
    // Nodes are added in pre-order, with everything below m_Name before m_B. That fixes the
    // indices the tests use as plain numbers: 0 Base, 1 m_A, 2 m_Name, 3 Array, 4 size, 5 data, 6
    // m_B. Inserting a field here would shift them.
    const TypeTreeIterator root = Fill(tree, tree.Root(), "Sample", "Base", -1);
    Add(tree, root, intType, "m_A", 4);
    const TypeTreeIterator name = Add(tree, root, "string", "m_Name", -1, kChildAlignsFlag);
    const TypeTreeIterator array = Add(tree, name, "Array", "Array", -1, arrayFlags);
    // Fill does not set the array mark, so it is set by hand; the type name "Array" alone does not
    // do it.
    tree.GetNode(array.GetIndex()).m_IsArray = 1;
    Add(tree, array, "int", "size", 4);
    Add(tree, array, "char", "data", 1);
    Add(tree, root, "float", "m_B", 4);
    // The pass also numbers the nodes through counter, so starting at 0 gives m_Index values 0 to
    // 6, equal to the array positions.
    int counter = 0;
    RecalculateTypeTreeByteSize(tree, tree.Root(), counter);
    return tree;
}

void ExpectSameNodes(const TypeTree& a, const TypeTree& b)
{
    // The assertion leaves this helper on a mismatch, so the loop cannot index past the shorter
    // tree. It does not end the calling test.
    ASSERT_EQ(a.GetNodeCount(), b.GetNodeCount());
    for (size_t i = 0; i < a.GetNodeCount(); ++i)
    {
        const TypeTreeNode& x = a.GetNode(i);
        const TypeTreeNode& y = b.GetNode(i);
        EXPECT_EQ(x.m_Version, y.m_Version) << i;
        EXPECT_EQ(x.m_Level, y.m_Level) << i;
        EXPECT_EQ(x.m_IsArray, y.m_IsArray) << i;
        // Equal offsets mean that both string buffers have the same layout. The string comparisons
        // below also show that those offsets resolve to the same text in each tree's own buffer.
        EXPECT_EQ(x.m_TypeStrOffset, y.m_TypeStrOffset) << i;
        EXPECT_EQ(x.m_NameStrOffset, y.m_NameStrOffset) << i;
        EXPECT_EQ(x.m_ByteSize, y.m_ByteSize) << i;
        EXPECT_EQ(x.m_Index, y.m_Index) << i;
        EXPECT_EQ(x.m_MetaFlag, y.m_MetaFlag) << i;
        EXPECT_STREQ(TypeTreeIterator(&a, i).Name(), TypeTreeIterator(&b, i).Name()) << i;
        EXPECT_STREQ(TypeTreeIterator(&a, i).Type(), TypeTreeIterator(&b, i).Type()) << i;
    }
}

TEST_F(TypeTreeTest, ANewTreeHoldsOneRoot)
{
    TypeTree tree;
    ASSERT_EQ(1u, tree.GetNodeCount());
    const TypeTreeNode& root = tree.GetNode(0);
    EXPECT_EQ(1, root.m_Version);
    EXPECT_EQ(0, root.m_Level);
    EXPECT_EQ(-1, root.m_ByteSize);
    // -1 marks a node that has not been numbered yet; RecalculateTypeTreeByteSize fills it in.
    EXPECT_EQ(-1, root.m_Index);
    EXPECT_EQ(0u, root.m_MetaFlag);
    EXPECT_EQ(kMemTypeTree, tree.GetMemoryLabel());
}

TEST_F(TypeTreeTest, NoChildBelowTheDeepestLevel)
{
    TypeTree tree;
    TypeTreeIterator node = tree.Root();
    // The root is level 0, so 255 steps reach level 255 and leave 256 nodes in the tree.
    for (int level = 1; level <= 255; ++level)
    {
        node = tree.AddChild(node);
        ASSERT_FALSE(node.IsNull());
        ASSERT_EQ(level, node.GetNode().m_Level);
    }
    // A child at level 256 would wrap to 0 and read as a second root.
    LogCapture log;
    // Both overloads are tried, the iterator one answering with a null iterator and the index one
    // with kNoNode. Each refusal logs once and adds no node, hence the two messages and the
    // unchanged count of 256.
    EXPECT_TRUE(tree.AddChild(node).IsNull());
    EXPECT_EQ(TypeTree::kNoNode, tree.AddChild(node.GetIndex()));
    EXPECT_EQ(256u, tree.GetNodeCount());
    EXPECT_EQ(2, log.Count("Type tree is too deep"));
}

TEST_F(TypeTreeTest, NoChildBelowANodeTheTreeDoesNotHave)
{
    TypeTree tree;
    const TypeTreeIterator child = tree.AddChild(tree.Root());
    TypeTree other;
    other.AddChild(other.AddChild(other.Root()));
    TypeTree empty;
    const uint8_t blob[8] = {};
    const uint8_t* cursor = blob;
    // A new tree already has a root, so a tree with no nodes has to be read from a blob whose node
    // count is zero.
    ASSERT_TRUE(empty.BlobRead(cursor, blob + sizeof(blob), 15, false));
    ASSERT_EQ(0u, empty.GetNodeCount());

    LogCapture log;
    // Its own "no node" answer fed back, an index past the end, and parents
    // that are not nodes of this tree (null, another tree's).
    EXPECT_EQ(TypeTree::kNoNode, tree.AddChild(tree.AddChild(child.GetIndex() + 5)));
    EXPECT_EQ(TypeTree::kNoNode, tree.AddChild(TypeTree::kNoNode));
    // The tree holds nodes 0 and 1, so 2 is the first index past its end.
    EXPECT_EQ(TypeTree::kNoNode, tree.AddChild((size_t)2));
    EXPECT_TRUE(tree.AddChild(TypeTreeIterator()).IsNull());
    // Index 2 is a real node in other, but the iterator belongs to that tree and must not be used
    // as a parent here.
    EXPECT_TRUE(tree.AddChild(TypeTreeIterator(&other, 2)).IsNull());
    EXPECT_EQ(TypeTree::kNoNode, empty.AddChild((size_t)0));
    EXPECT_EQ(2u, tree.GetNodeCount());
    EXPECT_EQ(3u, other.GetNodeCount());
    EXPECT_EQ(0u, empty.GetNodeCount());
    // The nested call above logs twice, once for the index past the end and once for the kNoNode
    // it returned; the other five calls log once each.
    EXPECT_EQ(7, log.Count("Type tree has no node"));

    // The parents it has still take children.
    EXPECT_EQ(2u, tree.AddChild(child.GetIndex()));
    EXPECT_EQ(2, tree.GetNode(2).m_Level);
}

TEST_F(TypeTreeTest, IteratorWalksThePreOrderArray)
{
    const TypeTree tree = MakeSampleTree();
    const TypeTreeIterator root = tree.Root();
    const TypeTreeIterator a = root.Children();
    EXPECT_STREQ("m_A", a.Name());
    const TypeTreeIterator name = a.Next();
    EXPECT_STREQ("m_Name", name.Name());
    // Next steps over a whole subtree: from m_Name at 2 it passes 3, 4 and 5, which lie deeper,
    // and stops at m_B at 6, the next node on the same level.
    const TypeTreeIterator b = name.Next();
    EXPECT_STREQ("m_B", b.Name());
    EXPECT_EQ(6u, b.GetIndex());
    EXPECT_TRUE(b.Next().IsNull());
    EXPECT_TRUE(b.Children().IsNull());
    EXPECT_EQ(b, a.Last());
    EXPECT_EQ(root, b.Father());
    EXPECT_TRUE(root.Father().IsNull());
    EXPECT_TRUE(root.Next().IsNull());

    const TypeTreeIterator data = name.Children().Children().Next();
    EXPECT_STREQ("data", data.Name());
    EXPECT_TRUE(data.Next().IsNull()); // the next node (m_B) lies higher
    EXPECT_EQ(name, data.Father().Father());
    // Three direct children are counted, not the six nodes below the root.
    EXPECT_EQ(3, GetTypeChildrenCount(root));
}

TEST_F(TypeTreeTest, CreateStringPrefersCommonStringsThenReusesItsOwn)
{
    TypeTree tree;
    const uint32_t common = tree.CreateString("m_Name");
    // A common string is stored as its distance from the start of the shared buffer with
    // kCommonStringOffsetBit set. The bit tells such an offset from one into the tree's own
    // buffer.
    EXPECT_EQ(kCommonStringOffsetBit | (uint32_t)(Orvel::CommonString::gLiteral_m_Name - Orvel::CommonString::BufferBegin),
              common);
    EXPECT_EQ(common, tree.CreateString(Orvel::CommonString::gLiteral_m_Name));

    // Offsets count the closing zero byte: "m_Speed" takes 7 + 1 = 8 bytes, so "m_Rock" starts at
    // 8 and takes 7 more, 15 in all. Asking for "m_Speed" again finds offset 0 and adds nothing.
    EXPECT_EQ(0u, tree.CreateString("m_Speed"));
    EXPECT_EQ(8u, tree.CreateString("m_Rock"));
    EXPECT_EQ(0u, tree.CreateString("m_Speed"));
    EXPECT_EQ(15u, tree.GetStringBuffer().size());
    EXPECT_STREQ("m_Rock", tree.GetString(8));
    // Offsets outside either buffer name the empty string.
    EXPECT_STREQ("", tree.GetString(15));
    EXPECT_STREQ("", tree.GetString(kCommonStringOffsetBit | 5000));
}

TEST_F(TypeTreeTest, ByteSizesAddUpWithoutPadding)
{
    TypeTree tree;
    const TypeTreeIterator root = Fill(tree, tree.Root(), "Three", "Base", 0);
    Add(tree, root, "int", "a", 4);
    Add(tree, root, "float", "b", 4);
    Add(tree, root, "bool", "c", 1, kAlignBytesFlag);
    int counter = 0;
    RecalculateTypeTreeByteSize(tree, root, counter);
    // 4 + 4 + 1 = 9: the align flag on c does not round the size up to 12.
    EXPECT_EQ(9, tree.GetNode(0).m_ByteSize);
    // The four nodes took the numbers 0 to 3, and counter is left at the next free one.
    EXPECT_EQ(4, counter);
    EXPECT_EQ(3, tree.GetNode(3).m_Index);

    // An array node, and anything containing it, varies.
    const TypeTree sample = MakeSampleTree();
    EXPECT_EQ(-1, sample.GetNode(0).m_ByteSize);
    EXPECT_EQ(-1, sample.GetNode(3).m_ByteSize);
    EXPECT_EQ(5, sample.GetNode(5).m_Index);
}

TEST_F(TypeTreeTest, BlobRoundTripsWithAndWithoutSwap)
{
    TypeTree tree = MakeSampleTree();
    // A version other than the default 1 shows that the field really travels through the blob.
    tree.GetNode(2).m_Version = 3;
    tree.GetNode(1).m_NameStrOffset = tree.CreateString("m_Speed"); // one string of its own
    for (bool swap : {false, true})
    {
        dynamic_array<uint8_t> blob;
        WriteTypeTree(tree, blob, swap);
        // The blob is an 8-byte header, then 24 bytes for each of the 7 nodes, then the strings,
        // which therefore start at byte 8 + 168 = 176.
        ASSERT_EQ(8 + 7 * 24 + tree.GetStringBuffer().size(), blob.size());
        // The header begins with the node count, 7, as four bytes. On a little-endian host its low
        // byte comes first unswapped and fourth when swapped.
        EXPECT_EQ(swap ? 0 : 7, blob[0]);
        EXPECT_EQ(swap ? 7 : 0, blob[3]);

        TypeTree read;
        const uint8_t* cursor = blob.data();
        ASSERT_TRUE(ReadTypeTree(read, cursor, blob.data() + blob.size(), 15, swap));
        EXPECT_EQ(blob.data() + blob.size(), cursor);
        ExpectSameNodes(tree, read);
        EXPECT_STREQ("m_Speed", read.Root().Children().Name());
    }
}

TEST_F(TypeTreeTest, BlobWithoutNodesTakesEightBytes)
{
    // The third integer is not part of the tree. The cursor must stop in front of it, at byte 8.
    dynamic_array<uint8_t> bytes = ByteStreamBuilder().UInt(0).UInt(0).UInt(0xABCDEF).ToArray();
    TypeTree tree;
    const uint8_t* cursor = bytes.data();
    ASSERT_TRUE(tree.BlobRead(cursor, bytes.data() + bytes.size(), 15, false));
    EXPECT_EQ(bytes.data() + 8, cursor);
    EXPECT_EQ(0u, tree.GetNodeCount());
    EXPECT_TRUE(tree.Root().IsNull());
}

TEST_F(TypeTreeTest, BadBlobsFailSilently)
{
    TypeTree source = MakeSampleTree();
    source.GetNode(1).m_NameStrOffset = source.CreateString("m_Speed");
    dynamic_array<uint8_t> blob;
    source.BlobWrite(blob, false);

    LogCapture log;
    // The cuts leave nothing, part of the header, the header without nodes, a piece of the fourth
    // node (bytes 80 to 103), and the whole blob less its last byte.
    for (size_t cut : {0u, 7u, 8u, 100u, (unsigned)blob.size() - 1})
    {
        TypeTree tree;
        const uint8_t* cursor = blob.data();
        EXPECT_FALSE(ReadTypeTree(tree, cursor, blob.data() + cut, 15, false)) << cut;
        // A failed read leaves the cursor where it was and the tree with its single root, so
        // neither holds a half-read state.
        EXPECT_EQ(blob.data(), cursor);
        EXPECT_EQ(1u, tree.GetNodeCount());
    }
    // A string buffer whose last string lacks its zero byte.
    blob[blob.size() - 1] = 'x';
    TypeTree tree;
    const uint8_t* cursor = blob.data();
    EXPECT_FALSE(ReadTypeTree(tree, cursor, blob.data() + blob.size(), 15, false));
    EXPECT_EQ(0, log.Count(""));
}

/// One node of the recursive form.
void RecursiveNode(ByteStreamBuilder& out, int version, const char* type, const char* name, int byteSize, int index,
                   int isArray, int nodeVersion, uint32_t metaFlags, int childCount)
{
    out.CString(type).CString(name).Int(byteSize);
    // Version 3 stores neither index nor meta flags. The other versions written here store both,
    // and version 2 puts one more integer in front of them.
    if (version == 3)
    {
        out.Int(isArray).Int(nodeVersion);
    }
    else
    {
        if (version == 2)
            out.Int(0x5EED);
        out.Int(index).Int(isArray).Int(nodeVersion).UInt(metaFlags);
    }
    // The count ends the node and its children follow directly, so the caller must write that many
    // child nodes next, each with its own subtree.
    out.Int(childCount);
}

TEST_F(TypeTreeTest, RecursiveFormsOfVersionsTwoAndThreeParse)
{
    for (int version : {2, 3, 5})
    {
        for (bool swap : {false, true})
        {
            ByteStreamBuilder out(swap);
            RecursiveNode(out, version, "Thing", "Base", -1, 0, 0, 2, 0, 2);
            // The stored names "SInt32" and "UInt32" come back below as "int" and "unsigned int",
            // so the reader replaces old type names as it parses.
            RecursiveNode(out, version, "SInt32", "m_Count", 4, 1, 0, 1, 0x4000, 0);
            RecursiveNode(out, version, "vector", "m_List", -1, 2, 0, 1, 0, 1);
            RecursiveNode(out, version, "Array", "Array", -1, 3, 1, 1, 0, 2);
            RecursiveNode(out, version, "int", "size", 4, 4, 0, 1, 0, 0);
            RecursiveNode(out, version, "UInt32", "data", 4, 5, 0, 1, 0, 0);
            out.Int(0x7777); // what follows the tree
            dynamic_array<uint8_t> bytes = out.ToArray();

            TypeTree tree;
            const uint8_t* cursor = bytes.data();
            ASSERT_TRUE(ReadTypeTree(tree, cursor, bytes.data() + bytes.size(), version, swap)) << version;
            // The cursor stops four bytes short of the end, in front of the integer that follows
            // the tree.
            EXPECT_EQ(bytes.data() + bytes.size() - 4, cursor);
            ASSERT_EQ(6u, tree.GetNodeCount());
            const TypeTreeIterator count = tree.Root().Children();
            EXPECT_STREQ("int", count.Type());
            EXPECT_STREQ("m_Count", count.Name());
            EXPECT_EQ(2, tree.GetNode(0).m_Version);
            EXPECT_EQ(1, tree.GetNode(3).m_IsArray);
            // From m_List the element type is found by going through the Array node to its second
            // child, data.
            EXPECT_STREQ("unsigned int", GetContainerElementType(count.Next()).Type());
            EXPECT_EQ(3, tree.GetNode(4).m_Level);
            // Version 3 has no stored index or flags, so the node keeps the defaults -1 and 0
            // although 1 and 0x4000 were passed to RecursiveNode.
            EXPECT_EQ(version == 3 ? -1 : 1, tree.GetNode(1).m_Index);
            EXPECT_EQ(version == 3 ? 0u : 0x4000u, tree.GetNode(1).m_MetaFlag);
        }
    }
}

TEST_F(TypeTreeTest, StoredSInt32MatchesACurrentInt)
{
    ByteStreamBuilder out;
    RecursiveNode(out, 5, "Sample", "Base", -1, 0, 0, 1, 0, 3);
    // This spelling is the one difference from MakeSampleTree; the indices 0 to 6, sizes and flags
    // are the same. The trees match because reading turns the name into "int".
    RecursiveNode(out, 5, "SInt32", "m_A", 4, 1, 0, 1, 0, 0);
    RecursiveNode(out, 5, "string", "m_Name", -1, 2, 0, 1, kChildAlignsFlag, 1);
    RecursiveNode(out, 5, "Array", "Array", -1, 3, 1, 1, kAlignBytesFlag, 2);
    RecursiveNode(out, 5, "int", "size", 4, 4, 0, 1, 0, 0);
    RecursiveNode(out, 5, "char", "data", 1, 5, 0, 1, 0, 0);
    RecursiveNode(out, 5, "float", "m_B", 4, 6, 0, 1, 0, 0);
    dynamic_array<uint8_t> bytes = out.ToArray();
    TypeTree stored;
    const uint8_t* cursor = bytes.data();
    ASSERT_TRUE(ReadTypeTree(stored, cursor, bytes.data() + bytes.size(), 5, false));

    const TypeTree current = MakeSampleTree();
    EXPECT_TRUE(IsStreamedBinaryCompatible(stored.Root(), current.Root()));
    EXPECT_TRUE(IsStreamedBinaryCompatibleAndIndices(stored.Root(), current.Root()));
}

TEST_F(TypeTreeTest, RecursiveLimitsAreReported)
{
    const struct
    {
        int childCount;
        int depth;
        // A depth of 50 is accepted and 51 refused; child counts of -1 and 5001 are refused as
        // well. For a depth of 50 the loop below writes 49 nodes with one child each, and the last
        // node is written after it.
        bool ok;
    } cases[] = {{-1, 1, false}, {5001, 1, false}, {0, 51, false}, {0, 50, true}, {3, 1, true}};
    for (const auto& c : cases)
    {
        ByteStreamBuilder out;
        // A chain of depth nodes, the last with childCount children (leaves).
        for (int level = 1; level < c.depth; ++level)
            RecursiveNode(out, 5, "Node", "n", -1, 0, 0, 1, 0, 1);
        RecursiveNode(out, 5, "Node", "last", -1, 0, 0, 1, 0, c.childCount);
        // No leaves are written for a refused count. Missing data alone would fail silently, so
        // the single log message checked below shows that the count itself was rejected.
        for (int i = 0; i < c.childCount && c.ok; ++i)
            RecursiveNode(out, 5, "int", "leaf", 4, 0, 0, 1, 0, 0);
        dynamic_array<uint8_t> bytes = out.ToArray();

        LogCapture log;
        TypeTree tree;
        const uint8_t* cursor = bytes.data();
        EXPECT_EQ(c.ok, ReadTypeTree(tree, cursor, bytes.data() + bytes.size(), 5, false)) << c.childCount << "/" << c.depth;
        EXPECT_EQ(c.ok ? 0 : 1, log.Count(kHeaderInvalid)) << c.childCount << "/" << c.depth;
        if (!c.ok)
        {
            EXPECT_TRUE(log.AllModesAre(1));
        }
    }
}

TEST_F(TypeTreeTest, TruncatedRecursiveFormsFailSilently)
{
    ByteStreamBuilder out;
    RecursiveNode(out, 5, "Thing", "Base", -1, 0, 0, 1, 0, 1);
    RecursiveNode(out, 5, "int", "m_A", 4, 1, 0, 1, 0, 0);
    const std::vector<uint8_t>& full = out.GetBytes();
    LogCapture log;
    // The cut at 2 falls inside the first type name, 12 inside the first byte size and 40 inside
    // the second node; the last one takes a byte off the final child count.
    for (size_t cut : {2u, 6u, 12u, 40u, (unsigned)full.size() - 1})
    {
        TypeTree tree;
        const uint8_t* cursor = full.data();
        EXPECT_FALSE(ReadTypeTree(tree, cursor, full.data() + cut, 5, false)) << cut;
        EXPECT_EQ(full.data(), cursor);
    }
    EXPECT_EQ(0, log.Count(""));
}

TEST_F(TypeTreeTest, ReadVersionedTypeTreeFromVector)
{
    TypeTree tree = MakeSampleTree();
    const uint8_t* none = nullptr;
    // An empty range gives false, and the tree is still reset: the seven sample nodes are replaced
    // by a single root.
    EXPECT_FALSE(ReadVersionedTypeTreeFromVector(tree, none, none, false));
    EXPECT_EQ(1u, tree.GetNodeCount());

    ByteStreamBuilder out(true);
    // The version comes first in the data and picks the layout of the nodes after it, so it must
    // be in the same byte order as they are.
    out.Int(3);
    RecursiveNode(out, 3, "Thing", "Base", 4, 0, 0, 1, 0, 1);
    RecursiveNode(out, 3, "int", "m_A", 4, 0, 0, 1, 0, 0);
    dynamic_array<uint8_t> bytes = out.ToArray();
    const uint8_t* cursor = bytes.data();
    EXPECT_TRUE(ReadVersionedTypeTreeFromVector(tree, cursor, bytes.data() + bytes.size(), true));
    EXPECT_EQ(2u, tree.GetNodeCount());

    // A failed read is not passed on.
    cursor = bytes.data();
    // Ten bytes hold the version and six bytes of the first node, too few for a tree. The result
    // is still true, so true does not prove that a whole tree was read.
    EXPECT_TRUE(ReadVersionedTypeTreeFromVector(tree, cursor, bytes.data() + 10, true));
}

TEST_F(TypeTreeTest, CompatibilityComparesOnlyTheAlignmentMetaBit)
{
    const TypeTree current = MakeSampleTree();
    // Each case changes one property of a fresh copy. The 0x4000 bit, kAlignBytesFlag, is cleared
    // on the Array node and breaks the match; clearing 0x8000, kChildAlignsFlag, on m_Name does
    // not, and neither does the array mark. A type name put in directly as "SInt32" differs from
    // "int", since only reading a stored tree replaces it.
    const struct
    {
        const char* what;
        void (*change)(TypeTree&);
        bool compatible;
    } cases[] = {
        {"same", [](TypeTree&) {}, true},
        {"meta bit 0x1", [](TypeTree& t) { t.GetNode(1).m_MetaFlag |= 0x1; }, true},
        {"meta bit 0x8000", [](TypeTree& t) { t.GetNode(2).m_MetaFlag &= ~0x8000u; }, true},
        {"array flag", [](TypeTree& t) { t.GetNode(3).m_IsArray = 0; }, true},
        {"meta bit 0x4000", [](TypeTree& t) { t.GetNode(3).m_MetaFlag &= ~0x4000u; }, false},
        {"byte size", [](TypeTree& t) { t.GetNode(5).m_ByteSize = 8; }, false},
        {"version", [](TypeTree& t) { t.GetNode(1).m_Version = 2; }, false},
        {"field name", [](TypeTree& t) { t.GetNode(5).m_NameStrOffset = t.CreateString("m_C"); }, false},
        {"type name", [](TypeTree& t) { t.GetNode(1).m_TypeStrOffset = t.CreateString("SInt32"); }, false},
        {"extra child", [](TypeTree& t) { Add(t, t.Root(), "int", "m_D", 4); }, false},
    };
    for (const auto& c : cases)
    {
        TypeTree changed = current;
        c.change(changed);
        EXPECT_EQ(c.compatible, IsStreamedBinaryCompatible(changed.Root(), current.Root())) << c.what;
        // The comparison is run both ways, so an extra child is caught whichever of the two trees
        // has it.
        EXPECT_EQ(c.compatible, IsStreamedBinaryCompatible(current.Root(), changed.Root())) << c.what;
    }

    TypeTree renumbered = current;
    // Only the stored number changes from 5 to 9, not the node's place in the array, so just the
    // variant that compares indices sees a difference.
    renumbered.GetNode(5).m_Index = 9;
    EXPECT_TRUE(IsStreamedBinaryCompatible(renumbered.Root(), current.Root()));
    EXPECT_FALSE(IsStreamedBinaryCompatibleAndIndices(renumbered.Root(), current.Root()));
    EXPECT_TRUE(IsStreamedBinaryCompatibleAndIndices(current.Root(), current.Root()));
}

TEST_F(TypeTreeTest, PPtrClassNames)
{
    // A "$" after the bracket sends the name to the mono query and leaves the other result empty,
    // so no type gives both. Text without a name between the brackets, or without the closing
    // bracket, gives neither.
    const struct
    {
        const char* type;
        const char* pptr;
        const char* mono;
    } cases[] = {
        {"PPtr<Material>", "Material", ""},
        {"PPtr<>", "", ""},
        {"PPtr<$Enemy>", "", "Enemy"},
        {"PPtr<$>", "", ""},
        {"PPtr<", "", ""},
        {"PPtr<X>", "X", ""},
        {"int", "", ""},
    };
    for (const auto& c : cases)
    {
        TypeTree tree;
        tree.AssignTypeString(tree.Root(), c.type);
        EXPECT_EQ(c.pptr, ExtractPPtrClassName(tree.Root())) << c.type;
        EXPECT_EQ(c.mono, ExtractMonoPPtrClassName(tree.Root())) << c.type;
    }
}

TEST_F(TypeTreeTest, TypePathNamesEveryAncestor)
{
    TypeTree tree;
    const TypeTreeIterator a = Fill(tree, tree.Root(), "A", "a", -1);
    const TypeTreeIterator b = Add(tree, a, "B", "b", -1);
    const TypeTreeIterator c = Add(tree, b, "C", "c", 4);
    std::string path;
    GetTypePath(c, path);
    // path starts out empty, so the leading arrows come from GetTypePath itself. Ancestors follow
    // from the root down, each as name(type) and a space.
    EXPECT_EQ(" ->  -> a(A) b(B) c(C) ", path);
}

TEST_F(TypeTreeTest, DebugPrintLines)
{
    TypeTree tree = MakeSampleTree();
    std::string text;
    tree.Root().DebugPrint(text);
    // Each level adds one tab, and IsArray is printed just for the marked node. Flags are in
    // decimal: 32768 is kChildAlignsFlag and 16384 is kAlignBytesFlag.
    EXPECT_EQ("Base Type:Sample ByteSize:-1 MetaFlag:0 (node index: 0)\n"
              "\tm_A Type:int ByteSize:4 MetaFlag:0 (node index: 1)\n"
              "\tm_Name Type:string ByteSize:-1 MetaFlag:32768 (node index: 2)\n"
              "\t\tArray Type:Array ByteSize:-1 MetaFlag:16384 IsArray (node index: 3)\n"
              "\t\t\tsize Type:int ByteSize:4 MetaFlag:0 (node index: 4)\n"
              "\t\t\tdata Type:char ByteSize:1 MetaFlag:0 (node index: 5)\n"
              "\tm_B Type:float ByteSize:4 MetaFlag:0 (node index: 6)\n",
              text);
}

TEST_F(TypeTreeTest, Lookups)
{
    const TypeTree tree = MakeSampleTree();
    // The result is the position of the first dot, or the length of the text when it has none;
    // here both are 3.
    EXPECT_EQ(3u, FindTypeTreeSeperator("m_A.x.y"));
    EXPECT_EQ(3u, FindTypeTreeSeperator("m_A"));
    EXPECT_STREQ("m_B", FindAttributeInTypeTreeNoArrays(tree.Root(), "m_B").Name());
    EXPECT_STREQ("Array", FindAttributeInTypeTreeNoArrays(tree.Root(), "m_Name.Array").Name());
    // A path may end at the Array node but not go below it, so size is not found. A partial name
    // such as "m_" does not match either.
    EXPECT_TRUE(FindAttributeInTypeTreeNoArrays(tree.Root(), "m_Name.Array.size").IsNull());
    EXPECT_TRUE(FindAttributeInTypeTreeNoArrays(tree.Root(), "m_").IsNull());
    EXPECT_TRUE(FindAttributeInTypeTreeNoArrays(tree.Root(), "m_X").IsNull());

    const TypeTreeIterator name = tree.Root().Children().Next();
    EXPECT_STREQ("char", GetContainerElementType(name).Type());
    EXPECT_TRUE(GetContainerElementType(tree.Root().Children()).IsNull());
    const uint32_t stored = 7;
    // The element count is read from the data at the given pointer, here the integer 7, and not
    // from the tree.
    EXPECT_EQ(7u, GetContainerArraySize(name, &stored));
}

TEST_F(TypeTreeTest, ByteOffsetsGrowWithUnknownEntries)
{
    TypeTree tree = MakeSampleTree();
    EXPECT_EQ(kUnknownByteOffset, tree.Root().ByteOffset());
    tree.AssignByteOffset(TypeTreeIterator(&tree, 5), 12);
    // Setting the offset of node 5 grows the list to 5 + 1 = 6 entries and fills the skipped ones
    // with kUnknownByteOffset. Node 6 lies past the end of the list and also reads as unknown.
    ASSERT_EQ(6u, tree.GetByteOffsets().size());
    EXPECT_EQ(kUnknownByteOffset, tree.GetByteOffsets()[2]);
    EXPECT_EQ(12u, TypeTreeIterator(&tree, 5).ByteOffset());
    EXPECT_EQ(kUnknownByteOffset, TypeTreeIterator(&tree, 6).ByteOffset());
}

TEST_F(TypeTreeTest, AppendChildrenRangeCopiesSubtreesAndRenumbers)
{
    TypeTree source = MakeSampleTree();
    source.GetNode(5).m_NameStrOffset = source.CreateString("m_Own");

    TypeTree copy;
    // Of the three children this range leaves out m_A and takes m_Name with its three descendants
    // and m_B: 1 + 4 + 1 = 6 nodes with the root.
    copy.AppendChildrenRange(source.Root(), 1, 3, true);
    EXPECT_STREQ("Sample", copy.Root().Type());
    ASSERT_EQ(6u, copy.GetNodeCount());
    EXPECT_STREQ("m_Name", copy.Root().Children().Name());
    EXPECT_STREQ("m_B", copy.Root().Children().Last().Name());
    // The data node moves from index 5 to 4 because m_A is gone. Its name lived in the source's
    // own buffer, so the copy must hold the text itself for the offset to resolve.
    EXPECT_STREQ("m_Own", TypeTreeIterator(&copy, 4).Name());
    EXPECT_EQ(3, copy.GetNode(4).m_Level);
    EXPECT_EQ(-1, copy.GetNode(0).m_ByteSize);
    // m_B was number 6 in the source and is numbered 5 here, matching its new position.
    EXPECT_EQ(5, copy.GetNode(5).m_Index);

    TypeTree all;
    all.AppendChildren(source.Root());
    // The new tree's own root stands in for the source's root, so six copied descendants bring the
    // count to seven again.
    EXPECT_EQ(source.GetNodeCount(), all.GetNodeCount());
    EXPECT_STREQ("m_A", all.Root().Children().Name());
    EXPECT_EQ(0u, all.GetNode(0).m_TypeStrOffset); // the root itself is not copied
}
}
