// A stored type tree is checked as it is read, by the rules every tree the
// engine writes keeps: levels, name offsets and byte sizes. The trees here are
// generated from a registered class, as the sample game's files store them,
// then damaged the way a flipped byte damages them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/Objects/Strings/CommonString.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializedFileTestSupport.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeIO.h"

namespace
{
const char* const kInvalidHeader = "Fatal error while reading file. Header is invalid!";

class StoredTypeTreeRulesTest : public SerializedFileTest
{
protected:
    /// The index of the node whose field name is name (the first such).
    static size_t NodeNamed(const TypeTree& tree, const char* name)
    {
        for (size_t i = 0; i < tree.GetNodeCount(); ++i)
        {
            if (strcmp(TypeTreeIterator(&tree, i).Name(), name) == 0)
                return i;
        }
        ADD_FAILURE() << "no node " << name;
        return 0;
    }

    /// Reads the blob of tree in either byte order: whether it was taken, the
    /// number of invalid-header lines, and whether a refused blob left the
    /// cursor in place.
    struct ReadResult
    {
        bool read;
        int reported;
        bool cursorKept;
    };
    static ReadResult ReadBack(const TypeTree& tree, bool swap)
    {
        dynamic_array<uint8_t> blob;
        WriteTypeTree(tree, blob, swap);
        LogCapture log;
        TypeTree read;
        const uint8_t* cursor = blob.data();
        const bool ok = ReadTypeTree(read, cursor, blob.data() + blob.size(), 15, swap);
        const bool kept = ok ? cursor == blob.data() + blob.size() : cursor == blob.data() && read.GetNodeCount() == 1;
        return {ok, log.Count(kInvalidHeader), kept && log.Count("") == log.Count(kInvalidHeader)};
    }
};

TEST_F(StoredTypeTreeRulesTest, AGeneratedTreeBrokenInItsLevelsOffsetsOrSizesIsAnInvalidHeader)
{
    const TypeTree generated = TestObjectTree();
    // The generated layout: int number, float value, string text { Array {
    // int size, char data } }, PPtr<Object> link { int m_FileID, SInt64 m_PathID }.
    ASSERT_TRUE(KeepsWrittenTreeRules(generated));
    const size_t number = NodeNamed(generated, "number");
    const size_t text = NodeNamed(generated, "text");
    const size_t array = text + 1;
    const size_t link = NodeNamed(generated, "link");
    const size_t pathID = NodeNamed(generated, "m_PathID");
    ASSERT_EQ(1, generated.GetNode(array).m_IsArray);
    ASSERT_EQ(12, generated.GetNode(link).m_ByteSize);
    const uint32_t ownStrings = (uint32_t)generated.GetStringBuffer().size();
    const uint32_t commonSize = (uint32_t)sizeof(Orvel::CommonString::gStringBuffer);

    typedef std::function<void(TypeTree&)> Damage;
    const struct
    {
        const char* what;
        Damage damage;
    } broken[] = {
        {"the first node below level 0", [](TypeTree& t) { t.GetNode(0).m_Level = 1; }},
        {"a second root", [&](TypeTree& t) { t.GetNode(link).m_Level = 0; }},
        {"a node two levels below the one before", [&](TypeTree& t) { t.GetNode(number).m_Level = 2; }},
        {"a node 255 levels deep (its level byte flipped)", [&](TypeTree& t) { t.GetNode(pathID).m_Level ^= 0xFF; }},
        {"a type name past the tree's own strings", [&](TypeTree& t) { t.GetNode(number).m_TypeStrOffset = ownStrings; }},
        {"a field name past the tree's own strings", [&](TypeTree& t) { t.GetNode(number).m_NameStrOffset = 0x7FFFFFFF; }},
        {"a type name past the common buffer",
         [&](TypeTree& t) { t.GetNode(link).m_TypeStrOffset = kCommonStringOffsetBit | commonSize; }},
        {"a field name past the common buffer",
         [&](TypeTree& t) { t.GetNode(pathID).m_NameStrOffset = 0xFFFFFFFF; }},
        {"a parent not the sum of its children", [&](TypeTree& t) { t.GetNode(link).m_ByteSize = 16; }},
        {"a parent of a varying child with a size", [&](TypeTree& t) { t.GetNode(text).m_ByteSize = 4; }},
        {"a parent that varies stored as -1", [&](TypeTree& t) { t.GetNode(link).m_ByteSize = -1; }},
        {"a basic leaf of another width", [&](TypeTree& t) { t.GetNode(number).m_ByteSize = 8; }},
        {"a basic leaf that varies", [&](TypeTree& t) { t.GetNode(pathID).m_ByteSize = -1; }},
        // The array's children add up to 5: only being an array makes it -1.
        {"an array not -1", [&](TypeTree& t) { t.GetNode(array).m_ByteSize = 5; }},
        {"an array flag set on a parent with a size", [&](TypeTree& t) { t.GetNode(link).m_IsArray = 1; }},
        // Names of the tree's own strings that no identifier has, as flipped bytes leave them.
        {"a field name holding a control byte", [&](TypeTree& t) { t.GetNode(number).m_NameStrOffset = t.CreateString("num\x01" "ber"); }},
        {"a field name holding a line feed", [&](TypeTree& t) { t.GetNode(number).m_NameStrOffset = t.CreateString("m_\nSpeed"); }},
        {"a type name holding DEL", [&](TypeTree& t) { t.GetNode(link).m_TypeStrOffset = t.CreateString("PPtr<Object\x7F>"); }},
        {"a field name with a lone continuation byte", [&](TypeTree& t) { t.GetNode(number).m_NameStrOffset = t.CreateString("m_\x80Speed"); }},
        {"a field name of 0xFF bytes", [&](TypeTree& t) { t.GetNode(number).m_NameStrOffset = t.CreateString("\xFF\xFF\xFF"); }},
        {"a field name ending inside a sequence", [&](TypeTree& t) { t.GetNode(number).m_NameStrOffset = t.CreateString("m_Gr\xC3"); }},
        {"a field name with an overlong '/'", [&](TypeTree& t) { t.GetNode(number).m_NameStrOffset = t.CreateString("m_\xC0\xAF"); }},
        {"a field name with an encoded surrogate", [&](TypeTree& t) { t.GetNode(number).m_NameStrOffset = t.CreateString("m_\xED\xA0\x80"); }},
        {"a field name past U+10FFFF", [&](TypeTree& t) { t.GetNode(number).m_NameStrOffset = t.CreateString("m_\xF4\x90\x80\x80"); }},
        {"a field name offset into the middle of a string",
         [&](TypeTree& t) { t.GetNode(number).m_NameStrOffset = t.CreateString("m_Speed") + 2; }},
        {"a field name offset at the zero that ends a string",
         [&](TypeTree& t) { t.GetNode(number).m_NameStrOffset = t.CreateString("m_Speed") + 7; }},
        {"a type name offset into the middle of a string",
         [&](TypeTree& t) { t.GetNode(link).m_TypeStrOffset = t.CreateString("Transform2") + 1; }},
        // A flipped flags word sets the flag that a descendant aligns: readers
        // then follow it into children the node does not have.
        {"a leaf's meta flags flipped", [&](TypeTree& t) { t.GetNode(number).m_MetaFlag ^= 0xFFFFFFFFu; }},
        {"a parent marked as aligning within children that do not",
         [&](TypeTree& t) { t.GetNode(link).m_MetaFlag |= kChildAlignsFlag; }},
    };
    for (const auto& c : broken)
    {
        TypeTree tree = generated;
        c.damage(tree);
        EXPECT_FALSE(KeepsWrittenTreeRules(tree)) << c.what;
        for (bool swap : {false, true})
        {
            const ReadResult result = ReadBack(tree, swap);
            EXPECT_FALSE(result.read) << c.what << (swap ? ", swapped" : "");
            EXPECT_EQ(1, result.reported) << c.what << (swap ? ", swapped" : "");
            EXPECT_TRUE(result.cursorKept) << c.what << (swap ? ", swapped" : "");
        }
    }
}

TEST_F(StoredTypeTreeRulesTest, ANameOffsetPastATreeWithoutStringsOfItsOwnIsAnInvalidHeader)
{
    TypeTree tree;
    tree.GetNode(0).m_NameStrOffset = 1;
    for (bool swap : {false, true})
    {
        const ReadResult result = ReadBack(tree, swap);
        EXPECT_FALSE(result.read);
        EXPECT_EQ(1, result.reported);
        EXPECT_TRUE(result.cursorKept);
    }
}

TEST_F(StoredTypeTreeRulesTest, TheRulesLeaveEveryWrittenKindOfTreeReadable)
{
    const TypeTree generated = TestObjectTree();
    const uint32_t commonSize = (uint32_t)sizeof(Orvel::CommonString::gStringBuffer);

    TypeTree emptyClass;
    emptyClass.AssignTypeString(emptyClass.Root(), "GlobalGameManager");
    emptyClass.AssignNameString(emptyClass.Root(), "Base");
    emptyClass.GetNode(0).m_ByteSize = 0;

    TypeTree ownNames = generated;
    // The start of the buffer's last string.
    ownNames.GetNode(NodeNamed(ownNames, "value")).m_NameStrOffset = ownNames.CreateString("m_Speed");

    // Identifiers of any script are valid UTF-8 names, and the writers' own
    // names hold spaces, digits, brackets, dots and angle brackets.
    TypeTree legalNames = generated;
    const char* const names[] = {"m_Gr\xC3\xB6\xC3\x9F\x65", // m_Größe
                                 "\xE5\x90\x8D\xE5\x89\x8D", // 名前
                                 "m_\xF0\x9D\x90\x80",         // a letter beyond the basic plane
                                 "image data",
                                 "m_Data[0]",
                                 "Base.m_X_2",
                                 "<Speed>k__BackingField",
                                 "~!@#$%^&*()-+={}|;:',?/`\"\\"};
    legalNames.GetNode(NodeNamed(legalNames, "m_FileID")).m_TypeStrOffset = legalNames.CreateString("Vector3\xC3\xA9");
    const size_t firstNamed = NodeNamed(legalNames, "number");
    ASSERT_LE(firstNamed + sizeof(names) / sizeof(names[0]), legalNames.GetNodeCount());
    for (size_t i = 0; i < sizeof(names) / sizeof(names[0]); ++i)
        legalNames.GetNode(firstNamed + i).m_NameStrOffset = legalNames.CreateString(names[i]);

    TypeTree commonEdge = generated;
    // The last byte of the common buffer is its empty string.
    commonEdge.GetNode(0).m_NameStrOffset = kCommonStringOffsetBit | (commonSize - 1);

    TypeTree classLeafInside = generated;
    // A field whose class has no fields: a leaf of size 0 under the root.
    classLeafInside.AssignTypeString(classLeafInside.AddChild(classLeafInside.Root()), "Nothing");
    classLeafInside.GetNode(classLeafInside.GetNodeCount() - 1).m_ByteSize = 0;

    // A new tree as the writer stores it untouched: a root never named, of size -1, without strings.
    const TypeTree newTree;

    const struct
    {
        const char* what;
        const TypeTree* tree;
    } valid[] = {
        {"the generated tree", &generated},
        {"a new tree's root", &newTree},
        {"a class without fields", &emptyClass},
        {"a name at the last string of its own strings", &ownNames},
        {"names of non-ASCII letters, spaces, digits and punctuation", &legalNames},
        {"a name at the last byte of the common buffer", &commonEdge},
        {"a field of a class without fields", &classLeafInside},
    };
    for (const auto& c : valid)
    {
        EXPECT_TRUE(KeepsWrittenTreeRules(*c.tree)) << c.what;
        for (bool swap : {false, true})
        {
            const ReadResult result = ReadBack(*c.tree, swap);
            EXPECT_TRUE(result.read) << c.what;
            EXPECT_EQ(0, result.reported) << c.what;
            EXPECT_TRUE(result.cursorKept) << c.what;
        }
    }

    // A stored tree without nodes reads as no nodes at all.
    const uint8_t none[8] = {};
    TypeTree read;
    const uint8_t* cursor = none;
    LogCapture log;
    EXPECT_TRUE(ReadTypeTree(read, cursor, none + sizeof(none), 15, false));
    EXPECT_EQ(0u, read.GetNodeCount());
    EXPECT_EQ(0, log.Count(""));
}

TEST_F(StoredTypeTreeRulesTest, AFileWhoseStoredTreeHasAFlippedNodeDoesNotOpenAndItsLoadNamesIt)
{
    const SerializedFileBuilder builder = TestFile(15, false, {1, 2});
    std::vector<uint8_t> bytes = builder.Build();
    const TypeTree tree = TestObjectTree();
    dynamic_array<uint8_t> blob;
    WriteTypeTree(tree, blob, false);
    const std::vector<uint8_t>::iterator stored = std::search(bytes.begin(), bytes.end(), blob.begin(), blob.end());
    ASSERT_NE(bytes.end(), stored);
    // The node of "m_PathID", every byte flipped.
    const size_t node = (size_t)(stored - bytes.begin()) + 8 + 24 * NodeNamed(tree, "m_PathID");
    for (size_t i = 0; i < 24; ++i)
        bytes[node + i] ^= 0xFF;

    const std::string clean = Write(builder, "clean");
    const std::string flipped = folder.File("flipped");
    ASSERT_TRUE(SerializedFileBuilder::WriteBytesToFile(flipped, bytes));

    LogCapture log;
    {
        SerializedFile* file = ORVEL_NEW(SerializedFile, kMemSerialization)();
        ResourceImageGroup images;
        EXPECT_EQ(-1, file->InitializeRead(flipped, images, 7168, 2, kNoTransferInstructionFlags));
        file->Release();
    }
    EXPECT_EQ(1, log.Count(kInvalidHeader));

    // Through the persistent manager the file's load error names it.
    EXPECT_EQ("Unknown error occurred while loading '" + flipped + "'.", manager->GetLoadErrorMessageFromPath(flipped));
    EXPECT_EQ("", manager->GetLoadErrorMessageFromPath(clean));
}
}
