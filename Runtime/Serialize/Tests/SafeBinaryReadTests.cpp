/*
 * Tests SafeBinaryRead, which reads a value from bytes laid out by a stored type tree that may
 * differ from the fields the value asks for now. Each test builds a tree by hand, lets
 * TypeTreeValueWriter produce matching bytes, and then either reads a whole value with ReadSafe or
 * steps through a SafeReadSession to look at positions and return codes. Covered are reordered,
 * renamed, retyped and absent fields, arrays of fixed and variable element size, swapped byte
 * order, versions and damaged data. In the stepwise tests a begin that finds its node needs a
 * matching end, innermost first.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Serialize/AllowNameConversions.h"
#include "Runtime/Serialize/StdConverters.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"

namespace
{
// Part of the message logged when a read leaves the data. The tests for damaged input count it.
const char* const kOutOfBounds = "[Position out of bounds!]";

/// A stored root of three ints a, b, c (1, 2, 3).
struct StoredABC
{
    TypeTree tree;
    dynamic_array<uint8_t> bytes;

    // The type name is a parameter because allowed name conversions are registered per type name.
    // A test with its own name is not affected by conversions that another test registered.
    explicit StoredABC(const char* typeName)
    {
        SetTypeTreeRoot(tree, typeName);
        AddTypeTreeNode(tree, tree.Root(), "int", "a", 4);
        AddTypeTreeNode(tree, tree.Root(), "int", "b", 4);
        AddTypeTreeNode(tree, tree.Root(), "int", "c", 4);
        FinishTypeTree(tree);
        // Gives 12 bytes with a at 0, b at 4 and c at 8.
        bytes = TypeTreeValueWriter(tree).Set("a", 1).Set("b", 2).Set("c", 3).Write();
    }
};

/// Transfers c, a, b: the stored order rotated.
struct RotatedABC
{
    int a = 0, b = 0, c = 0;
    const char* typeName;
    explicit RotatedABC(const char* type) : typeName(type) {}
    // Not static, since the name differs from object to object. This is why the type needs the
    // SerializeTraits specialization below.
    const char* GetTypeString() const { return typeName; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(c, "c");
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
    }
};
}

// A specialization of a global template cannot be declared inside the unnamed namespace, so that
// namespace is closed before this point and reopened after it.
template<>
struct SerializeTraits<RotatedABC>
{
    typedef RotatedABC value_type;
    // Takes the name from the object behind data, so data must point to a live RotatedABC and must
    // not be null.
    static const char* GetTypeString(const void* data) { return static_cast<const RotatedABC*>(data)->typeName; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

namespace
{
// The value asks for c first, then for a and b, which lie before c in the stored data. Reading in
// plain sequence would give c the value 1.
TEST(SafeBinaryRead, ReorderedFieldsAreFoundByName)
{
    StoredABC stored("ReorderedABC");
    RotatedABC value("ReorderedABC");
    ReadSafe(stored.tree, stored.bytes, value);
    EXPECT_EQ(1, value.a);
    EXPECT_EQ(2, value.b);
    EXPECT_EQ(3, value.c);
}

// Old names are honoured only by the second pass, which starts from the first
// child; the first pass resumes at the child found last and takes exact names.
// With "b" allowed as an old name of "c" and "a" as one of "b", a single pass
// over all children would take b for c and a for b.
TEST(SafeBinaryRead, FirstPassResumesAtTheChildFoundLastAndSecondPassRestarts)
{
    // The arguments are the type, the old stored name and the name asked for now.
    RegisterAllowNameConversion("PassOrderABC", "b", "c");
    RegisterAllowNameConversion("PassOrderABC", "a", "b");
    StoredABC stored("PassOrderABC");

    SafeReadSession session(stored.tree, stored.bytes);
    SafeBinaryRead& transfer = session.transfer;
    ASSERT_EQ(SafeBinaryRead::kMatchesType, transfer.BeginTransfer("Base", "PassOrderABC", nullptr, true));
    // Entry 0 of the stack belongs to the open root. It remembers the child found last and where
    // that child's bytes start.
    const SafeBinaryRead::StackedInfo& root = transfer.GetPositionStack()[0];

    int c = 0, a = 0, b = 0;
    transfer.Transfer(c, "c"); // first pass: a and b walked, c taken by its own name
    EXPECT_EQ(3, c);
    EXPECT_STREQ("c", root.lookupCandidate.Name());
    // Walking over a and b adds 4 + 4 bytes.
    EXPECT_EQ(8, root.cachedBytePosition);

    transfer.Transfer(a, "a"); // nothing after c: the second pass finds a
    EXPECT_EQ(1, a);
    EXPECT_STREQ("a", root.lookupCandidate.Name());
    EXPECT_EQ(0, root.cachedBytePosition);

    transfer.Transfer(b, "b"); // first pass from a: b by its own name, not a by its old one
    EXPECT_EQ(2, b);
    EXPECT_STREQ("b", root.lookupCandidate.Name());
    transfer.EndTransfer();
}

struct TypedFields
{
    // The defaults differ from what the stored data would give, so a field that was left alone can
    // be told from one that was read.
    int number = 5;
    float real = 0.5f;
    std::string text = "keep";
    int missing = 42;
    static const char* GetTypeString() { return "TypedFields"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(number, "number");
        transfer.Transfer(real, "real");
        transfer.Transfer(text, "text");
        transfer.Transfer(missing, "missing");
    }
};

// Converters are registered for each test of this fixture and removed afterwards, so the tests
// outside it run without relying on them.
class SafeBinaryReadConverters : public ::testing::Test
{
protected:
    void SetUp() override { InitializeStdConverters(); }
    void TearDown() override { CleanupStdConverters(); }
};

// Stored: "real" and "text" as ints; "number" as a string.
struct RetypedStore
{
    TypeTree tree;
    dynamic_array<uint8_t> bytes;
    // Sets up one case for each outcome: int to float has a converter, int to string and string to
    // int have none, and "missing" is not stored at all.
    RetypedStore()
    {
        SetTypeTreeRoot(tree, "TypedFields");
        AddStringNode(tree, tree.Root(), "number");
        AddTypeTreeNode(tree, tree.Root(), "int", "real", 4);
        AddTypeTreeNode(tree, tree.Root(), "int", "text", 4);
        FinishTypeTree(tree);
        bytes = TypeTreeValueWriter(tree).SetString("number", "12").Set("real", 7).Set("text", 9).Write();
    }
};

TEST_F(SafeBinaryReadConverters, ATypeChangeAsksForTheConverterOfThePair)
{
    RetypedStore stored;
    SafeReadSession session(stored.tree, stored.bytes);
    SafeBinaryRead& transfer = session.transfer;
    transfer.BeginTransfer("Base", "TypedFields", nullptr, true);

    SafeBinaryRead::ConversionFunction* converter = nullptr;
    // The last argument is false, so stored and requested types are compared. The node is opened
    // even though the types differ, hence the EndTransfer below.
    EXPECT_EQ(SafeBinaryRead::kNeedsConversion, transfer.BeginTransfer("real", "float", &converter, false));
    EXPECT_NE(nullptr, converter);
    EXPECT_EQ(SafeBinaryRead::FindConverter("int", "float"), converter);
    transfer.EndTransfer();

    // Starts with a valid pointer, so the null seen afterwards shows that the call resets it when
    // no converter exists for the pair.
    converter = &StdTemplateConversionFunction<int, int>;
    EXPECT_EQ(SafeBinaryRead::kNeedsConversion, transfer.BeginTransfer("text", "string", &converter, false));
    EXPECT_EQ(nullptr, converter);
    // Needed although no converter was found: the node was opened all the same.
    transfer.EndTransfer();

    // With the check waived the stored node is taken whatever its type.
    EXPECT_EQ(SafeBinaryRead::kFastPathMatchesType, transfer.BeginTransfer("text", "Anything", &converter, true));
    transfer.EndTransfer();
    transfer.EndTransfer();
}

// A field without a usable converter is skipped as a whole and keeps its default. The fields after
// it are still found, because each one is looked up by name in the stored tree.
TEST_F(SafeBinaryReadConverters, ConvertibleFieldsAreConvertedOthersKeepTheirValues)
{
    RetypedStore stored;
    TypedFields value;
    ReadSafe(stored.tree, stored.bytes, value);
    EXPECT_EQ(7.0f, value.real);      // int to float
    EXPECT_EQ("keep", value.text);    // int to string: no converter
    EXPECT_EQ(5, value.number);       // string to int: no converter
    EXPECT_EQ(42, value.missing);     // not stored
}

TEST(SafeBinaryRead, TheLastFieldReadFlagTellsWhetherAFieldWasStored)
{
    StoredABC stored("FlagABC");
    SafeReadSession session(stored.tree, stored.bytes);
    SafeBinaryRead& transfer = session.transfer;
    transfer.BeginTransfer("Base", "FlagABC", nullptr, true);
    int value = 0;
    transfer.Transfer(value, "b");
    EXPECT_TRUE(transfer.DidReadLastProperty());
    // A field that is not stored clears the flag and leaves the variable alone, so value still
    // holds the 2 from "b".
    transfer.Transfer(value, "absent");
    EXPECT_FALSE(transfer.DidReadLastProperty());
    EXPECT_EQ(2, value);
    transfer.EndTransfer();
}

TEST(SafeBinaryRead, ARootOfAnotherNameIsReportedAndStillRead)
{
    StoredABC stored("RootABC");
    RotatedABC value("RootABC");
    LogCapture log;
    // The stored root is called "Base" and "Other" is asked for. The mismatch is logged once, and
    // the fields below are read as usual.
    ReadSafe(stored.tree, stored.bytes, value, kNoTransferInstructionFlags, "Other");
    EXPECT_EQ(1, log.Count("name != m_OldBaseType.Name ()"));
    EXPECT_TRUE(log.AllModesAre(1));
    EXPECT_EQ(3, value.c);
}

// Two floats, so each stored element takes 8 bytes and can be located by its index.
struct Point2
{
    float x = 0, y = 0;
    static const char* GetTypeString() { return "Point2"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

struct Arrays
{
    std::vector<float> floats;
    dynamic_array<Point2> points;
    std::vector<std::string> names;
    std::map<std::string, int> table;
    // Stored behind the containers, so its value comes out right only if the sizes of all of them
    // were worked out correctly.
    int after = 0;
    static const char* GetTypeString() { return "Arrays"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(floats, "floats");
        transfer.Transfer(points, "points");
        transfer.Transfer(names, "names");
        transfer.Transfer(table, "table");
        transfer.Transfer(after, "after");
    }
};

// Without swapping, and counted from the start of the data, floats begins at 0 (4 + 12 bytes),
// points at 16 (4 + 16), names at 36 (4 + 3 x 8), table at 64 (4 + 2 x 12) and after at 92.
// Several tests below use these positions as plain numbers, so a change to the contents here has
// to be carried over to them.
struct StoredArrays
{
    TypeTree tree;
    dynamic_array<uint8_t> bytes;

    explicit StoredArrays(bool swap = false)
    {
        SetTypeTreeRoot(tree, "Arrays");
        AddArrayNode(tree, tree.Root(), "floats", "vector", "float", 4);
        const TypeTreeIterator point = AddArrayNode(tree, tree.Root(), "points", "vector", "Point2", -1);
        AddTypeTreeNode(tree, point, "float", "x", 4);
        AddTypeTreeNode(tree, point, "float", "y", 4);
        // Put together node by node so that AddStringNode can supply the element with its own
        // array, size and character nodes.
        const TypeTreeIterator names = AddTypeTreeNode(tree, tree.Root(), "vector", "names", -1);
        const TypeTreeIterator namesArray = AddTypeTreeNode(tree, names, "Array", "Array", -1, 0, true);
        AddTypeTreeNode(tree, namesArray, "int", "size", 4);
        AddStringNode(tree, namesArray, "data");
        const TypeTreeIterator pair = AddArrayNode(tree, tree.Root(), "table", "map", "pair", -1);
        AddStringNode(tree, pair, "first");
        AddTypeTreeNode(tree, pair, "int", "second", 4);
        AddTypeTreeNode(tree, tree.Root(), "int", "after", 4);
        FinishTypeTree(tree);

        TypeTreeValueWriter writer(tree, swap);
        // The values are given as doubles but stored as the floats the tree names. 1.5, 2.5 and
        // 3.5 are exact in both, so the tests can compare for equality.
        writer.SetArray("floats", std::vector<double>{1.5, 2.5, 3.5});
        writer.SetArraySize("points", 2)
            .Set("points.Array[0].x", 1.0)
            .Set("points.Array[0].y", 2.0)
            .Set("points.Array[1].x", 3.0)
            .Set("points.Array[1].y", 4.0);
        writer.SetArraySize("names", 3);
        const char* texts[] = {"a", "bcde", "fg"};
        for (int i = 0; i < 3; ++i)
            writer.SetString("names.Array[" + std::to_string(i) + "]", texts[i]);
        writer.SetArraySize("table", 2)
            .SetString("table.Array[0].first", "one")
            .Set("table.Array[0].second", 1)
            .SetString("table.Array[1].first", "two")
            .Set("table.Array[1].second", 2);
        writer.Set("after", 77);
        bytes = writer.Write();
    }
};

TEST(SafeBinaryRead, ContainersAreReadInEveryByteOrder)
{
    for (bool swap : {false, true})
    {
        SCOPED_TRACE(swap ? "swapped" : "native");
        StoredArrays stored(swap);
        Arrays value;
        // Must be gone after the read, which replaces the contents of the map and does not merge
        // into them.
        value.table["stale"] = 9;
        // The flag has to agree with the order the bytes were written in, as it alone tells the
        // reader to swap.
        ReadSafe(stored.tree, stored.bytes, value, swap ? kSwapByteOrder : kNoTransferInstructionFlags);
        EXPECT_EQ((std::vector<float>{1.5f, 2.5f, 3.5f}), value.floats);
        ASSERT_EQ(2u, value.points.size());
        EXPECT_EQ(1.0f, value.points[0].x);
        EXPECT_EQ(2.0f, value.points[0].y);
        EXPECT_EQ(3.0f, value.points[1].x);
        EXPECT_EQ(4.0f, value.points[1].y);
        EXPECT_EQ((std::vector<std::string>{"a", "bcde", "fg"}), value.names);
        EXPECT_EQ((std::map<std::string, int>{{"one", 1}, {"two", 2}}), value.table);
        EXPECT_EQ(77, value.after);
    }
}

TEST(SafeBinaryRead, ArraysOfFixedSizeElementsAreReadByPosition)
{
    StoredArrays stored;
    SafeReadSession session(stored.tree, stored.bytes);
    SafeBinaryRead& transfer = session.transfer;
    transfer.BeginTransfer("Base", "Arrays", nullptr, true);

    // Any result above 0 means that the node was found and opened.
    ASSERT_GT(transfer.BeginTransfer("points", "vector", nullptr, true), 0);
    int count = 0;
    ASSERT_TRUE(transfer.BeginArrayTransfer("Array", "Array", count));
    EXPECT_EQ(2, count);
    // "floats" takes 4 + 3 x 4 bytes; the points' count follows.
    const int first = 16 + 4;
    EXPECT_EQ(SafeBinaryRead::kFastPathMatchesType, transfer.BeginTransfer("data", "Point2", nullptr, true));
    // Byte 20: the 16 bytes of floats and the 4-byte count of points.
    EXPECT_EQ(first, transfer.GetCurrentBytePosition());
    transfer.EndTransfer();
    // Every further element is placed by its index alone.
    EXPECT_EQ(SafeBinaryRead::kFastPathMatchesType, transfer.BeginTransfer("data", "Point2", nullptr, true));
    // Element 1 starts at 20 + 1 x 8 = 28. Element 0 was opened and closed without reading any of
    // its fields, so the position does not come from bytes consumed.
    EXPECT_EQ(first + 8, transfer.GetCurrentBytePosition());
    float y = 0;
    // Inside the element, fields are looked up by name again. y lies 4 bytes in, at byte 32.
    transfer.Transfer(y, "y");
    EXPECT_EQ(4.0f, y);
    transfer.EndTransfer();
    // Ends run in reverse order of the begins: the element, the array, the field and finally the
    // root.
    transfer.EndArrayTransfer();
    transfer.EndTransfer();
    transfer.EndTransfer();
}

TEST(SafeBinaryRead, ThreeStoredFloatsAreProbedOnceAndReadAtTheirPositions)
{
    StoredArrays stored;
    SafeReadSession session(stored.tree, stored.bytes);
    SafeBinaryRead& transfer = session.transfer;
    transfer.BeginTransfer("Base", "Arrays", nullptr, true);
    transfer.BeginTransfer("floats", "vector", nullptr, true);
    int count = 0;
    ASSERT_TRUE(transfer.BeginArrayTransfer("Array", "Array", count));
    EXPECT_EQ(3, count);
    // The first element is compared by type, and because float has a fixed size the fast path is
    // reported straight away.
    EXPECT_EQ(SafeBinaryRead::kFastPathMatchesType, transfer.BeginTransfer("data", "float", nullptr, false));
    // The first element follows the 4-byte count.
    EXPECT_EQ(4, transfer.GetCurrentBytePosition());
    transfer.EndTransfer();
    // Starts at 1 because the begin and end above already used up element 0. Each Transfer moves
    // on to the next element by itself.
    for (int i = 1; i < 3; ++i)
    {
        float element = 0;
        transfer.Transfer(element, "data");
        EXPECT_EQ(1.5f + i, element);
    }
    transfer.EndArrayTransfer();
    transfer.EndTransfer();
    transfer.EndTransfer();
}

// "names" holds "a" (4 + 1 bytes, padded to 8), "bcde" (8) and "fg" (4 + 2, padded to 8).
TEST(SafeBinaryRead, ElementsOfVariableSizeAreWalkedFromTheElementReachedLast)
{
    StoredArrays stored;
    const int namesStart = 16 + 4 + 16; // floats, then points
    // These are 40, 48 and 56: the count at 36 comes first, and each padded string takes 8 bytes.
    const int elements[] = {namesStart + 4, namesStart + 12, namesStart + 20};

    SafeReadSession session(stored.tree, stored.bytes);
    SafeBinaryRead& transfer = session.transfer;
    transfer.BeginTransfer("Base", "Arrays", nullptr, true);
    transfer.BeginTransfer("names", "vector", nullptr, true);
    int count = 0;
    ASSERT_TRUE(transfer.BeginArrayTransfer("Array", "Array", count));
    ASSERT_EQ(3, count);

    // In order: each element is reached from the one before it.
    for (int k = 0; k < 3; ++k)
    {
        // Strings have no fixed size, so this is the ordinary match and not the fast path.
        EXPECT_EQ(SafeBinaryRead::kMatchesType, transfer.BeginTransfer("data", "string", nullptr, false));
        EXPECT_EQ(elements[k], transfer.GetCurrentBytePosition());
        const SafeBinaryRead::ArrayPositionInfo& array = transfer.GetCurrentArrayPosition();
        // The cached pair describes the element that is open now, by index and by start position.
        EXPECT_EQ(k, array.cachedArrayPosition);
        EXPECT_EQ(elements[k], array.cachedBytePosition);
        // Already points at the element the next begin will open, one ahead of the cached index.
        EXPECT_EQ(k + 1, array.arrayPosition);
        transfer.EndTransfer();
    }

    // Element 0, then element 2: walked from the data start over elements 0 and 1.
    transfer.GetCurrentArrayPosition().arrayPosition = 0;
    // Element 0 lies before the cached element 2, so the walk cannot continue forwards and begins
    // again at the start of the data.
    transfer.BeginTransfer("data", "string", nullptr, false);
    transfer.EndTransfer();
    // Writing arrayPosition by hand selects the element that the next begin opens.
    transfer.GetCurrentArrayPosition().arrayPosition = 2;
    std::string text;
    transfer.Transfer(text, "data");
    EXPECT_EQ("fg", text);
    EXPECT_EQ(2, transfer.GetCurrentArrayPosition().cachedArrayPosition);
    // The cache has moved along with the jump, so a later begin can go on from element 2 at byte
    // 56.
    EXPECT_EQ(elements[2], transfer.GetCurrentArrayPosition().cachedBytePosition);

    transfer.EndArrayTransfer();
    transfer.EndTransfer();
    transfer.EndTransfer();
}

TEST(SafeBinaryRead, ASwappedCountIsReadInTheFilesByteOrder)
{
    StoredArrays stored(true);
    // The floats' count comes first: big-endian 3.
    ASSERT_GE(stored.bytes.size(), 4u);
    // Swapped bytes are big-endian on a little-endian host, and the four checks are written for
    // such a host.
    EXPECT_EQ(0, stored.bytes[0]);
    EXPECT_EQ(0, stored.bytes[1]);
    EXPECT_EQ(0, stored.bytes[2]);
    EXPECT_EQ(3, stored.bytes[3]);

    SafeReadSession session(stored.tree, stored.bytes, kSwapByteOrder);
    SafeBinaryRead& transfer = session.transfer;
    transfer.BeginTransfer("Base", "Arrays", nullptr, true);
    transfer.BeginTransfer("floats", "vector", nullptr, true);
    int count = 0;
    ASSERT_TRUE(transfer.BeginArrayTransfer("Array", "Array", count));
    EXPECT_EQ(3, count);
    transfer.EndArrayTransfer();
    transfer.EndTransfer();
    transfer.EndTransfer();
}

struct SafeRenamed
{
    int value = 0;
    static const char* GetTypeString() { return "RenamedHolder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Asks for the new name while the stored tree has only "m_Old", so the field is found only
        // through a registered conversion.
        transfer.Transfer(value, "m_New");
    }
};

TEST(SafeBinaryRead, AFieldStoredUnderAnAllowedOldNameIsFound)
{
    RegisterAllowNameConversion("RenamedHolder", "m_Old", "m_New");
    TypeTree tree;
    SetTypeTreeRoot(tree, "RenamedHolder");
    AddTypeTreeNode(tree, tree.Root(), "int", "m_Old", 4);
    FinishTypeTree(tree);
    dynamic_array<uint8_t> bytes = TypeTreeValueWriter(tree).Set("m_Old", 31).Write();

    SafeRenamed value;
    ReadSafe(tree, bytes, value);
    EXPECT_EQ(31, value.value);

    // Conversions are looked up under the type the reader asks for, which a
    // script component overrides for its root.
    SafeReadSession session(tree, bytes);
    SafeBinaryRead& transfer = session.transfer;
    // The type check is waived, so the root opens under a wrong type name. That name is still the
    // one used to look up conversions.
    transfer.BeginTransfer("Base", "SomeOtherType", nullptr, true);
    int number = 0;
    // No conversion is registered for "SomeOtherType", so the field counts as not stored.
    transfer.Transfer(number, "m_New");
    EXPECT_FALSE(transfer.DidReadLastProperty());
    // Changes only the name used for the lookup. The same request then succeeds on the same open
    // root.
    transfer.OverrideRootTypeName("RenamedHolder");
    transfer.Transfer(number, "m_New");
    EXPECT_EQ(31, number);
    transfer.EndTransfer();
}

struct Versioned
{
    int storedVersion = 0;
    bool oldVersion1 = false, current = false, atMost1 = false, atMostMinus1 = false;
    static const char* GetTypeString() { return "Versioned"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Has to come first, as IsCurrentVersion compares the stored version with the one set
        // here.
        transfer.SetVersion(2);
        oldVersion1 = transfer.IsOldVersion(1);
        current = transfer.IsCurrentVersion();
        atMost1 = transfer.IsVersionSmallerOrEqual(1);
        atMostMinus1 = transfer.IsVersionSmallerOrEqual(-1);
    }
};

// With stored version 1, IsOldVersion(1) and "at most 1" hold, while with 2 only IsCurrentVersion
// does. The stored 0xFFFF becomes -1, so both "at most" checks hold although it equals neither 1
// nor 2.
TEST(SafeBinaryRead, StoredVersionsAreComparedWithTheOneTheClassSets)
{
    struct Case
    {
        int stored;
        bool oldVersion1, current, atMost1, atMostMinus1;
    } cases[] = {
        {1, true, false, true, false},
        {2, false, true, false, false},
        {0xFFFF, false, false, true, true}, // 16 bits read as a signed number: -1
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        TypeTree tree;
        // The fourth argument is the version stored with the root node.
        SetTypeTreeRoot(tree, "Versioned", "Base", c.stored);
        FinishTypeTree(tree);
        // Left empty, since Versioned transfers no field and the comparisons need only the stored
        // tree.
        dynamic_array<uint8_t> bytes;
        Versioned value;
        ReadSafe(tree, bytes, value);
        EXPECT_EQ(c.oldVersion1, value.oldVersion1);
        EXPECT_EQ(c.current, value.current);
        EXPECT_EQ(c.atMost1, value.atMost1);
        EXPECT_EQ(c.atMostMinus1, value.atMostMinus1);
    }
}

struct Blobs
{
    std::vector<uint8_t> blob;
    StreamingInfo stream;
    int after = 0;
    static const char* GetTypeString() { return "Blobs"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        unsigned size = 0;
        // Fills in the stored byte count, or leaves it at 0 when the field is absent. The buffer
        // can be sized only after this call and must be sized before the bytes are read.
        transfer.TransferTypeless(&size, "m_Blob");
        blob.resize(size);
        // Must receive the same size as reported above, with room for that many bytes behind the
        // pointer.
        transfer.TransferTypelessData(size, blob.data());
        transfer.TransferResourceImage(kResourceImage1, "m_Stream", stream, nullptr, 0);
        transfer.Transfer(after, "after");
    }
};

TEST(SafeBinaryRead, TypelessDataAndResourceImagesAreReadByName)
{
    TypeTree tree;
    SetTypeTreeRoot(tree, "Blobs");
    // kAlignBytesFlag matters here: the count and three bytes make 7, so one byte of padding
    // stands before the stream's offset. Dropping it would shift all the later fields.
    const TypeTreeIterator blob = AddTypeTreeNode(tree, tree.Root(), "TypelessData", "m_Blob", -1,
                                                  kAlignBytesFlag, true);
    AddTypeTreeNode(tree, blob, "int", "size", 4);
    AddTypeTreeNode(tree, blob, "UInt8", "data", 1);
    const TypeTreeIterator stream = AddTypeTreeNode(tree, tree.Root(), "StreamingInfo", "m_Stream", -1);
    AddTypeTreeNode(tree, stream, "unsigned int", "offset", 4);
    AddTypeTreeNode(tree, stream, "unsigned int", "size", 4);
    AddStringNode(tree, stream, "path");
    AddTypeTreeNode(tree, tree.Root(), "int", "after", 4);
    FinishTypeTree(tree);

    for (bool swap : {false, true})
    {
        SCOPED_TRACE(swap ? "swapped" : "native");
        // SetString also serves the blob, which is stored as a count followed by single bytes.
        // Swapping affects the count but not those bytes.
        dynamic_array<uint8_t> bytes = TypeTreeValueWriter(tree, swap)
                                           .SetString("m_Blob", std::string("\x01\x02\x03", 3))
                                           .Set("m_Stream.offset", 64)
                                           .Set("m_Stream.size", 1000)
                                           .SetString("m_Stream.path", "file.resS")
                                           .Set("after", -9)
                                           .Write();
        Blobs value;
        ReadSafe(tree, bytes, value, swap ? kSwapByteOrder : kNoTransferInstructionFlags);
        EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), value.blob);
        EXPECT_EQ(64u, value.stream.offset);
        EXPECT_EQ(1000u, value.stream.size);
        EXPECT_EQ("file.resS", value.stream.path);
        EXPECT_EQ(-9, value.after);
    }

    // Absent: a byte count of 0 and nothing read.
    StoredABC other("Blobs");
    Blobs value;
    // A marker that shows whether an absent resource image still writes to the target.
    value.stream.path = "untouched";
    ReadSafe(other.tree, other.bytes, value);
    EXPECT_TRUE(value.blob.empty());
    EXPECT_EQ("untouched", value.stream.path);
}

struct SafeInner
{
    int x = 0, y = 0;
    static const char* GetTypeString() { return "Inner"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Asks for y before x, the reverse of the stored order, so the second reader has to look
        // fields up by name as well.
        transfer.Transfer(y, "y");
        transfer.Transfer(x, "x");
    }
};

// The string in front takes 4 + 5 bytes padded to 12, so "inner" does not start at 0. The second
// reader has to take over both the node and its position from the first.
TEST(SafeBinaryRead, ASecondReaderReadsTheNodeTheFirstStandsOn)
{
    TypeTree tree;
    SetTypeTreeRoot(tree, "Outer");
    AddStringNode(tree, tree.Root(), "name");
    const TypeTreeIterator inner = AddTypeTreeNode(tree, tree.Root(), "Inner", "inner", -1);
    AddTypeTreeNode(tree, inner, "int", "x", 4);
    AddTypeTreeNode(tree, inner, "int", "y", 4);
    FinishTypeTree(tree);
    dynamic_array<uint8_t> bytes = TypeTreeValueWriter(tree).SetString("name", "abcde").Set("inner.x", 4).Set(
        "inner.y", 5).Write();

    SafeReadSession session(tree, bytes);
    SafeBinaryRead& first = session.transfer;
    first.BeginTransfer("Base", "Outer", nullptr, true);
    ASSERT_GT(first.BeginTransfer("inner", "Inner", nullptr, true), 0);

    LogCapture log;
    SafeBinaryRead second;
    // Initialised from the other reader and not from a tree, so the first must have the wanted
    // node open at this moment.
    CachedReader& reader = second.Init(first);
    SafeInner value;
    // The name given has to be that of the node the first reader stands on, since it acts as the
    // root of the second reader.
    second.Transfer(value, "inner");
    EXPECT_EQ(4, value.x);
    EXPECT_EQ(5, value.y);
    EXPECT_FALSE(reader.IsOutOfBounds());
    // The second reader is finished before the first closes the node that both stand on.
    reader.End();
    EXPECT_EQ(0, log.Count(""));

    first.EndTransfer();
    first.EndTransfer();
}

TEST(SafeBinaryRead, CorruptCountsAreReportedAndLeaveContainersEmpty)
{
    // One count is negative, and the other asks for 2^30 floats, about 4 GB, from less than 100
    // bytes of data. Both have to be refused before memory is reserved for the elements.
    for (int count : {-1, 1 << 30})
    {
        SCOPED_TRACE(count);
        StoredArrays stored;
        // The floats' count is the first word.
        memcpy(stored.bytes.data(), &count, 4);
        Arrays value;
        // Filled in advance, to show that a refused count empties the container and does not keep
        // the old contents.
        value.floats = {9.0f};
        LogCapture log;
        ReadSafe(stored.tree, stored.bytes, value);
        EXPECT_TRUE(value.floats.empty());
        EXPECT_GE(log.Count(kOutOfBounds), 1);
    }
}

TEST(SafeBinaryRead, AStoredArrayWithoutAnElementNodeHoldsNoElements)
{
    // A vector and a map whose stored "Array" nodes have a count but no element:
    // only a count of 0 is sound; any other is refused before the container grows.
    TypeTree tree;
    SetTypeTreeRoot(tree, "Arrays");
    const TypeTreeIterator floats = AddTypeTreeNode(tree, tree.Root(), "vector", "floats", -1);
    // The inner call returns the new "Array" node, which becomes the parent of "size". No "data"
    // node is added, and that is the point of this test.
    AddTypeTreeNode(tree, AddTypeTreeNode(tree, floats, "Array", "Array", -1, 0, true), "int", "size", 4);
    const TypeTreeIterator table = AddTypeTreeNode(tree, tree.Root(), "map", "table", -1);
    AddTypeTreeNode(tree, AddTypeTreeNode(tree, table, "Array", "Array", -1, 0, true), "int", "size", 4);
    AddTypeTreeNode(tree, tree.Root(), "int", "after", 4);
    FinishTypeTree(tree);

    // A count of 1 is refused like the huge ones: without an element node there is no size to
    // check even one element against.
    for (int32_t count : {0x7FFFFFFF, 1 << 30, 1, 0})
    {
        SCOPED_TRACE(count);
        dynamic_array<uint8_t> bytes(kMemDefault);
        // The whole data is 12 bytes: the count of floats, the count of table and the value of
        // after.
        const int32_t words[] = {count, count, 77};
        bytes.assign((const uint8_t*)words, (const uint8_t*)words + sizeof(words));
        Arrays value;
        value.floats = {9.0f};
        value.table["stale"] = 9;
        LogCapture log;
        ReadSafe(tree, bytes, value);
        EXPECT_TRUE(value.floats.empty());
        EXPECT_TRUE(value.table.empty());
        // After the refusal the reader reads nothing more.
        EXPECT_EQ(count == 0 ? 77 : 0, value.after);
        // A count of 0 must pass without a message, and any other count must log at least one.
        EXPECT_EQ(count != 0, log.Count(kOutOfBounds) >= 1);
    }
}

struct OnlyAfter
{
    int after = -1;
    // Uses the type name of the stored root, while the type itself asks for nothing but the last
    // field. The reader thus has to skip over all the containers.
    static const char* GetTypeString() { return "Arrays"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(after, "after");
    }
};

TEST(SafeBinaryRead, WalkingOverACorruptCountEndsAtOnce)
{
    // A huge count of strings before the field asked for (the names' count follows floats and points).
    StoredArrays stored;
    const int32_t huge = 0x7FFFFFFF;
    // The count of names is at byte 36, after 16 bytes of floats and 20 bytes of points.
    memcpy(stored.bytes.data() + 36, &huge, 4);
    OnlyAfter value;
    LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    ReadSafe(stored.tree, stored.bytes, value);
    // Stepping over 2^31 - 1 strings one at a time would go far beyond this limit, so the walk has
    // to stop once it leaves the data.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_GE(log.Count(kOutOfBounds), 1);
}

TEST(SafeBinaryRead, FieldsBeyondTheDataReadAsZero)
{
    StoredABC stored("ShortABC");
    // Six bytes hold all of a (0 to 3) but only half of b (4 to 7), and c would start at 8, past
    // the end.
    stored.bytes.resize_uninitialized(6); // a and half of b
    RotatedABC value("ShortABC");
    // Not 0, so the zeros checked below must have been written by the read.
    value.b = 5;
    value.c = 5;
    LogCapture log;
    ReadSafe(stored.tree, stored.bytes, value);
    // c is asked for first and lies outside the data, yet a is still read correctly afterwards. A
    // failed read of a plain field does not stop the reader, unlike a refused array count.
    EXPECT_EQ(1, value.a);
    EXPECT_EQ(0, value.b);
    EXPECT_EQ(0, value.c);
    EXPECT_GE(log.Count(kOutOfBounds), 1);
}

TEST(SafeBinaryRead, AnEmptyStoredTreeReadsNothing)
{
    TypeTree tree;
    // A stored blob without nodes.
    const uint8_t empty[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    const uint8_t* cursor = empty;
    ASSERT_TRUE(tree.BlobRead(cursor, empty + 8, 15, false));
    // The precondition of this test: the blob was accepted and gave a tree without a root.
    ASSERT_TRUE(tree.Root().IsNull());

    dynamic_array<uint8_t> bytes;
    RotatedABC value("Empty");
    value.a = 8;
    ReadSafe(tree, bytes, value);
    // With no stored root to match, the value keeps what it had. This differs from a stored field
    // whose bytes are missing, which is read as zero.
    EXPECT_EQ(8, value.a);
}

TEST(SafeBinaryRead, EndsWithoutTheirBeginsChangeNothing)
{
    StoredABC stored("UnbalancedABC");
    SafeReadSession session(stored.tree, stored.bytes);
    SafeBinaryRead& transfer = session.transfer;
    // Both ends meet empty stacks and must leave them empty, without removing an entry that does
    // not exist.
    transfer.EndTransfer();
    transfer.EndArrayTransfer();
    EXPECT_TRUE(transfer.GetPositionStack().empty());
    EXPECT_TRUE(transfer.GetArrayStack().empty());
    RotatedABC value("UnbalancedABC");
    // A complete read with the same reader shows that the surplus ends did no lasting damage to
    // its state.
    transfer.Transfer(value, "Base");
    EXPECT_EQ(2, value.b);
}
}
