/*
 * Checks the table that maps a type and a current field name to the old names the field may be
 * stored under. Registration takes the type, the old name and the new name; a lookup takes the
 * type and the new name and gives the set of old names or null. The tests cover the global table,
 * failed lookups, and a separately created table that owns its strings.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Serialize/AllowNameConversions.h"

namespace
{
TEST(AllowNameConversions, TheGlobalTableKeepsEachOldNameOnce)
{
    RegisterAllowNameConversion("NameTestCamera", "is ortho graphic", "orthographic");
    RegisterAllowNameConversion("NameTestCamera", "is ortho graphic", "orthographic");
    RegisterAllowNameConversion("NameTestCamera", "m_Ortho", "orthographic");
    ASSERT_NE(nullptr, GetGlobalAllowNameConversions());

    // Keys and old names are compared by text, not by address.
    const std::string type = "NameTestCamera", field = "orthographic";
    // The keys come from std::string buffers, whose addresses differ from the literals used to
    // register; comparing pointers would find nothing here.
    const AllowNameConversions::OldNames* names =
        GetAllowNameConversions(GetGlobalAllowNameConversions(), type.c_str(), field.c_str());
    ASSERT_NE(nullptr, names);
    // Three registrations leave two names, because the repeated one is already in the set.
    EXPECT_EQ(2u, names->size());
    EXPECT_EQ(1u, names->count(std::string("is ortho graphic").c_str()));
    EXPECT_EQ(1u, names->count("m_Ortho"));
}

TEST(AllowNameConversions, LookupsOfUnknownPairsAndNullTablesGiveNull)
{
    // One real entry goes in first, so the null results below come from a wrong field or a wrong
    // type and not from an empty table.
    RegisterAllowNameConversion("NameTestLight", "m_IndirectIntensity", "m_BounceIntensity");
    EXPECT_EQ(nullptr, GetAllowNameConversions(nullptr, "NameTestLight", "m_BounceIntensity"));
    EXPECT_EQ(nullptr, GetAllowNameConversions(GetGlobalAllowNameConversions(), "NameTestLight", "m_Other"));
    EXPECT_EQ(nullptr, GetAllowNameConversions(GetGlobalAllowNameConversions(), "NameTestNoSuchType", "m_BounceIntensity"));
}

TEST(AllowNameConversions, AnOwningTableKeepsCopiesOfOldNames)
{
    AllowNameConversions* table = CreateAllowNameConversions();
    ASSERT_NE(nullptr, table);
    EXPECT_TRUE(table->OwnsStrings());
    char oldName[] = "m_Before";
    RegisterAllowNameConversion(table, "Script", oldName, "m_After");
    RegisterAllowNameConversion(table, "Script", oldName, "m_After"); // the second copy is freed again
    // The new text is exactly as long as the old, 8 characters and the terminator, so it fits the
    // buffer. A table that had kept the pointer would now show m_Change.
    std::strcpy(oldName, "m_Change");

    const AllowNameConversions::OldNames* names = GetAllowNameConversions(table, "Script", "m_After");
    ASSERT_NE(nullptr, names);
    ASSERT_EQ(1u, names->size());
    EXPECT_STREQ("m_Before", *names->begin());
    EXPECT_NE(oldName, *names->begin());
    // Tables are separate: the global one knows nothing of it.
    EXPECT_EQ(nullptr, GetAllowNameConversions(GetGlobalAllowNameConversions(), "Script", "m_After"));
    // The table goes last, because the set and the strings checked above belong to it.
    DestroyAllowNameConversions(table);
}
}
