/*
 * Pins the layout of the common string buffer and the lookup of CommonStringTable. The buffer is a
 * run of zero-terminated strings addressed by byte offset, and the table maps a text to the
 * buffer's own copy.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Objects/Strings/CommonString.h"
#include "Runtime/Objects/Strings/CommonStringTable.h"

using namespace Orvel::CommonString;

namespace
{
TEST(CommonStringBuffer, OffsetsAreThoseOfTheFileFormat)
{
    // The size includes terminators: the empty string at offset 1042 takes one byte, which ends
    // the buffer at 1043.
    EXPECT_EQ(1043, BufferEnd - BufferBegin);
    const struct
    {
        const char* literal;
        const char* text;
        int offset;
    } cases[] = {
        {gLiteral_AABB, "AABB", 0},
        {gLiteral_Generic_Mono, "Generic Mono", 183},
        {gLiteral_int, "int", 222},
        {gLiteral_long_long, "long long", 231},
        {gLiteral_m_Name, "m_Name", 427},
        {gLiteral_PPtr_Component, "PPtr<Component>", 548},
        {gLiteral_string, "string", 840},
        {gLiteral_unsigned_int, "unsigned int", 934},
        {gLiteral_m_ScriptingClassIdentifier, "m_ScriptingClassIdentifier", 1015},
        {gLiteralEmpty, "", 1042},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.offset, c.literal - BufferBegin) << c.text;
        EXPECT_STREQ(c.text, c.literal);
    }
}

TEST(CommonStringTable, FindsTheBuffersCopyOfEveryString)
{
    CommonStringTable table;
    int count = 0;
    // Steps over each terminator to the next string; the empty string at the end still advances by
    // one, so the loop finishes.
    for (const char* text = BufferBegin; text < BufferEnd; text += std::strlen(text) + 1, ++count)
    {
        const std::string copy(text);
        // Compares addresses, not texts: the lookup gets a copy outside the buffer and must return
        // the original.
        EXPECT_EQ(text, table.FindCommonString(copy.c_str())) << copy;
    }
    EXPECT_EQ(100, count);

    size_t entries = 0;
    for (int bucket = 0; bucket < CommonStringTable::kBucketCount; ++bucket)
    {
        entries += table.GetBucketSize(bucket);
        EXPECT_EQ(table.GetBucketSize(bucket), table.GetBucketCapacity(bucket)) << bucket;
    }
    EXPECT_EQ(100u, entries);
}

// Case, a missing letter and an extra letter each prevent a match, and null gives null.
TEST(CommonStringTable, OtherTextsAreNotFound)
{
    CommonStringTable table;
    EXPECT_EQ(nullptr, table.FindCommonString(nullptr));
    EXPECT_EQ(nullptr, table.FindCommonString(std::string("M_Name").c_str()));
    EXPECT_EQ(nullptr, table.FindCommonString(std::string("m_name").c_str()));
    EXPECT_EQ(nullptr, table.FindCommonString(std::string("m_Nam").c_str()));
    EXPECT_EQ(nullptr, table.FindCommonString(std::string("m_Names").c_str()));
    // A pointer into the buffer is taken as it is, even inside a string.
    EXPECT_EQ(gLiteral_m_Name + 2, table.FindCommonString(gLiteral_m_Name + 2));
}

TEST(CommonStringTable, HashTakesBytesAsSignedChars)
{
    EXPECT_EQ(0u, CommonStringTable::Hash(""));
    EXPECT_EQ(0x61u, CommonStringTable::Hash("a"));
    EXPECT_EQ((0x61u << 4) + 0x62u, CommonStringTable::Hash("ab"));
    // 0xE9 as a signed char is -23: the high nibble folds back.
    EXPECT_EQ(0x0FFFFF19u, CommonStringTable::Hash("\xE9"));
}
}
