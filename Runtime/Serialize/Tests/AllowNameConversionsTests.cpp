#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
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
    const AllowNameConversions::OldNames* names =
        GetAllowNameConversions(GetGlobalAllowNameConversions(), type.c_str(), field.c_str());
    ASSERT_NE(nullptr, names);
    EXPECT_EQ(2u, names->size());
    EXPECT_EQ(1u, names->count(std::string("is ortho graphic").c_str()));
    EXPECT_EQ(1u, names->count("m_Ortho"));
}

TEST(AllowNameConversions, LookupsOfUnknownPairsAndNullTablesGiveNull)
{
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
    std::strcpy(oldName, "m_Change");

    const AllowNameConversions::OldNames* names = GetAllowNameConversions(table, "Script", "m_After");
    ASSERT_NE(nullptr, names);
    ASSERT_EQ(1u, names->size());
    EXPECT_STREQ("m_Before", *names->begin());
    EXPECT_NE(oldName, *names->begin());
    // Tables are separate: the global one knows nothing of it.
    EXPECT_EQ(nullptr, GetAllowNameConversions(GetGlobalAllowNameConversions(), "Script", "m_After"));
    DestroyAllowNameConversions(table);
}

class AllowNameConversionsInDerivedTypes : public ObjectModelTest
{
};

TEST_F(AllowNameConversionsInDerivedTypes, ApplyToEveryClassDerivedFromTheNamedOne)
{
    RegisterAllowNameConversionInDerivedTypes("Joint2D", "m_CollideConnectedTest", "m_EnableCollisionTest");
    const AllowNameConversions* table = GetGlobalAllowNameConversions();
    for (const char* joint : {"HingeJoint2D", "DistanceJoint2D", "TargetJoint2D", "WheelJoint2D"})
    {
        const AllowNameConversions::OldNames* names = GetAllowNameConversions(table, joint, "m_EnableCollisionTest");
        ASSERT_NE(nullptr, names) << joint;
        EXPECT_EQ(1u, names->count("m_CollideConnectedTest"));
    }
    // Only classes derived from the named one.
    EXPECT_EQ(nullptr, GetAllowNameConversions(table, "Rigidbody2D", "m_EnableCollisionTest"));

    // The plain form applies to the exact type name only.
    RegisterAllowNameConversion("Joint2D", "m_PlainOld", "m_PlainNew");
    EXPECT_NE(nullptr, GetAllowNameConversions(table, "Joint2D", "m_PlainNew"));
    EXPECT_EQ(nullptr, GetAllowNameConversions(table, "HingeJoint2D", "m_PlainNew"));

    // An unknown class registers nothing.
    RegisterAllowNameConversionInDerivedTypes("NoSuchClass", "m_A", "m_B");
    EXPECT_EQ(nullptr, GetAllowNameConversions(table, "NoSuchClass", "m_B"));
}

TEST(AllowNameConversions, ClassesRegisterTheirRenamesWhenTheyAreInitialised)
{
    EnsureGameObjectModel();
    const AllowNameConversions* table = GetGlobalAllowNameConversions();
    const AllowNameConversions::OldNames* rect = GetAllowNameConversions(table, "RectTransform", "m_AnchoredPosition");
    ASSERT_NE(nullptr, rect);
    EXPECT_EQ(1u, rect->count("m_Position"));
    const AllowNameConversions::OldNames* script =
        GetAllowNameConversions(table, "DizoDadurized", "m_ScriptingClassIdentifier");
    ASSERT_NE(nullptr, script);
    EXPECT_EQ(1u, script->count("m_EditorClassIdentifier"));
}
}
