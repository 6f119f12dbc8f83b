/*
 * Checks the converters a safe read uses to bring a stored basic type into a field of another:
 * which pairs have one, what values they give, and how long their table lives. The table is shared
 * through SafeBinaryRead's static functions, so the fixture registers the standard pairs before
 * each test and gives up its use afterwards. The value tests go through ReadConverted, which
 * builds a one-field type tree with matching bytes and reads them into a struct whose field type
 * the test picks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/StdConverters.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"

namespace
{
// Initialize and cleanup count users of one table, so a test that calls them itself must leave one
// use for TearDown to give back.
class StdConverters : public ::testing::Test
{
protected:
    void SetUp() override { InitializeStdConverters(); }
    void TearDown() override { CleanupStdConverters(); }
};

const char* const kTypes[] = {"UInt64", "SInt64", "int",   "unsigned int", "UInt16", "SInt16",
                              "UInt8",  "SInt8",  "bool", "float",        "double"};

TEST_F(StdConverters, TheTableHoldsExactlyTheStandardPairs)
{
    const std::set<std::string> integers = {"UInt64", "SInt64", "int",  "unsigned int", "UInt16",
                                            "SInt16", "UInt8",  "SInt8", "bool"};
    int count = 0;
    for (const char* stored : kTypes)
    {
        for (const char* current : kTypes)
        {
            const std::string s = stored, c = current;
            // Every integer or bool type but SInt64 converts to all nine, itself included: 8 * 9 =
            // 72. The three pairs with float or double bring the count to 75.
            const bool expected = (integers.count(s) != 0 && s != "SInt64" && integers.count(c) != 0) ||
                                  (s == "float" && c == "double") || (s == "double" && c == "float") ||
                                  (s == "int" && c == "float");
            // Pairs are compared by text, not by address.
            const bool found = SafeBinaryRead::FindConverter(std::string(stored).c_str(), current) != nullptr;
            EXPECT_EQ(expected, found) << stored << " -> " << current;
            count += found ? 1 : 0;
        }
    }
    EXPECT_EQ(75, count);
    EXPECT_EQ(nullptr, SafeBinaryRead::FindConverter("float", "int"));
    EXPECT_EQ(nullptr, SafeBinaryRead::FindConverter("SInt64", "SInt64"));
}

TEST_F(StdConverters, RegisteringAPairAgainReplacesItAndCleanupEmptiesTheTable)
{
    // int to float already has a standard converter; the int8_t instantiation is a different
    // function, so the pointer found tells which registration won.
    SafeBinaryRead::RegisterConverter("int", "float", &StdTemplateConversionFunction<int8_t, float>);
    SafeBinaryRead::ConversionFunction* replaced = &StdTemplateConversionFunction<int8_t, float>;
    EXPECT_EQ(replaced, SafeBinaryRead::FindConverter("int", "float"));
    // This empties the table at once although the fixture's use is still outstanding, where
    // CleanupStdConverters waits for the last user.
    SafeBinaryRead::CleanupConverterTable();
    EXPECT_EQ(nullptr, SafeBinaryRead::FindConverter("int", "float"));
    EXPECT_EQ(nullptr, SafeBinaryRead::FindConverter("UInt8", "UInt8"));
}

TEST_F(StdConverters, TheTableStaysUntilItsLastUserLetsGo)
{
    // A second persistent manager made and destroyed beside the first (a
    // test's over the player's) leaves the first its conversions.
    delete new PathNamePersistentManager(2);
    EXPECT_NE(nullptr, SafeBinaryRead::FindConverter("int", "float"));
    // With the fixture's use this makes two, so the clean-up after it leaves one and the table
    // stays. The next clean-up drops the last.
    InitializeStdConverters();
    CleanupStdConverters();
    EXPECT_NE(nullptr, SafeBinaryRead::FindConverter("int", "float"));
    CleanupStdConverters();
    EXPECT_EQ(nullptr, SafeBinaryRead::FindConverter("int", "float")) << "the last user empties it";
    InitializeStdConverters();  // for the fixture's own clean-up
}

// One stored field "value" of storedType holding storedBits (its low bytes),
// read into a field of type Current.
template<class Current>
Current ReadConverted(const char* storedType, uint64_t storedBits, bool swap = false, Current initial = Current())
{
    static const struct
    {
        const char* name;
        int width;
    } kWidths[] = {{"UInt64", 8}, {"SInt64", 8}, {"double", 8}, {"int", 4},   {"unsigned int", 4}, {"float", 4},
                   {"UInt16", 2}, {"SInt16", 2}, {"UInt8", 1},  {"SInt8", 1}, {"bool", 1}};
    // A type name not in kWidths leaves the width 0, and the field then gets no bytes.
    int width = 0;
    for (const auto& entry : kWidths)
        width = std::strcmp(entry.name, storedType) == 0 ? entry.width : width;

    TypeTree tree;
    SetTypeTreeRoot(tree, "Holder");
    AddTypeTreeNode(tree, tree.Root(), storedType, "value", width);
    FinishTypeTree(tree);
    dynamic_array<uint8_t> bytes;
    // Emits the low bytes first, or the high ones first when swapped: 0x0102 as UInt16 becomes 02
    // 01, or 01 02 with swap.
    for (int i = 0; i < width; ++i)
        bytes.push_back((uint8_t)(storedBits >> (8 * (swap ? width - 1 - i : i))));

    // Type string and field name match the tree, so only the value's type can differ. An initial
    // value that survives the read shows that nothing was written.
    struct Holder
    {
        Current value;
        static const char* GetTypeString() { return "Holder"; }
        void Transfer(SafeBinaryRead& transfer) { transfer.Transfer(value, "value"); }
    } holder{initial};
    ReadSafe(tree, bytes, holder, swap ? kSwapByteOrder : kNoTransferInstructionFlags);
    return holder.value;
}

TEST_F(StdConverters, IntegersAreTruncatedAndExtendedByTheStoredSign)
{
    const uint64_t minusOne = 0xFFFFFFFFu;
    EXPECT_EQ(4294967295u, ReadConverted<uint32_t>("int", minusOne));
    EXPECT_EQ(-1, ReadConverted<int64_t>("int", minusOne));
    EXPECT_EQ(0xFFFFFFFFFFFFFFFFull, ReadConverted<uint64_t>("int", minusOne));
    EXPECT_EQ(4294967295, ReadConverted<int64_t>("unsigned int", minusOne));
    EXPECT_EQ(1, ReadConverted<int32_t>("UInt64", 0x100000001ull));
    EXPECT_EQ(-56, ReadConverted<int8_t>("UInt8", 200));
    // The byte 200 is -56 as SInt8; extending its sign to 16 bits gives 0xFFC8, which is 65480
    // unsigned.
    EXPECT_EQ(65480, ReadConverted<uint16_t>("SInt8", (uint8_t)-56));
    EXPECT_EQ(-56, ReadConverted<int16_t>("SInt8", (uint8_t)-56));
    EXPECT_EQ(200, ReadConverted<int32_t>("UInt8", 200));
}

TEST_F(StdConverters, BooleansTakeAnyNonzeroValueAsTrueAndWidenUnchanged)
{
    EXPECT_TRUE(ReadConverted<bool>("int", 0xFFFFFFFFu));
    EXPECT_TRUE(ReadConverted<bool>("UInt64", 0x100000000ull)); // nonzero only above the low 32 bits
    // Starting from true proves that the converter wrote false, rather than the field merely
    // keeping its default.
    EXPECT_FALSE(ReadConverted<bool>("SInt16", 0, false, true));
    EXPECT_EQ(1, ReadConverted<int32_t>("bool", 1));
    EXPECT_EQ(2, ReadConverted<int32_t>("bool", 2)); // a stored bool byte is widened as it is
}

TEST_F(StdConverters, FloatingPointConversions)
{
    double tenth = 0.1;
    uint64_t bits;
    std::memcpy(&bits, &tenth, 8);
    EXPECT_EQ(0.1f, ReadConverted<float>("double", bits));

    float quarter = 0.25f;
    uint32_t floatBits;
    std::memcpy(&floatBits, &quarter, 4);
    EXPECT_EQ(0.25, ReadConverted<double>("float", floatBits));

    // 16777217 is 2^24 + 1, one more than a float's 24-bit significand can hold exactly, so it
    // rounds to 2^24.
    EXPECT_EQ(16777216.0f, ReadConverted<float>("int", 16777217)); // the nearest float
    EXPECT_EQ(-3.0f, ReadConverted<float>("int", 0xFFFFFFFDu));
}

TEST_F(StdConverters, StoredValuesAreSwappedInBigEndianFiles)
{
    // Swapping has to come before converting: the bytes 01 02 taken in the wrong order would give
    // 513, not 258.
    EXPECT_EQ(258, ReadConverted<int32_t>("UInt16", 0x0102, true));
    EXPECT_EQ(-2, ReadConverted<int64_t>("int", 0xFFFFFFFEu, true));
    EXPECT_EQ(-56, ReadConverted<int8_t>("UInt8", 200, true));
}

TEST_F(StdConverters, WithoutAConverterTheFieldKeepsItsValue)
{
    // The initial values differ from the stored 5, so a conversion that did happen would show.
    EXPECT_EQ(7, ReadConverted<int32_t>("SInt64", 5, false, 7));
    EXPECT_EQ(7, ReadConverted<int32_t>("float", 5, false, 7));
    EXPECT_EQ(2.5, ReadConverted<double>("int", 5, false, 2.5));
}
}
