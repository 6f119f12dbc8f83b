// The serialization cases that need every class of the class list: the renames
// the classes register when they are initialised, the classes loaded in time
// slices, the queue of awakes sorted by class and the built-in resources of the
// engine's own classes. They run with
// the player, which registers every class; the serialization's own tests
// register the object model's classes only.

#include <gtest/gtest.h>

#include <utility>

#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Serialize/AllowNameConversions.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Serialize/Tests/BuiltinResourceManagerTestSupport.h"
#include "Runtime/Serialize/TimeSliceAwakeFromLoadQueue.h"

namespace
{
class AllowNameConversionsInDerivedTypes : public ObjectModelTest
{
};

// A registration gives the class, the old name and the new name. Lookup goes the other way: a type
// and a new name give the set of old names accepted for it.
TEST_F(AllowNameConversionsInDerivedTypes, ApplyToEveryClassDerivedFromTheNamedOne)
{
    // One call on the base class has to be visible under each of the four joint names below, none
    // of which is registered itself.
    RegisterAllowNameConversionInDerivedTypes("Joint2D", "m_CollideConnectedTest", "m_EnableCollisionTest");
    const AllowNameConversions* table = GetGlobalAllowNameConversions();
    for (const char* joint : {"HingeJoint2D", "DistanceJoint2D", "TargetJoint2D", "WheelJoint2D"})
    {
        const AllowNameConversions::OldNames* names = GetAllowNameConversions(table, joint, "m_EnableCollisionTest");
        // Asserted, because the next line dereferences the result.
        ASSERT_NE(nullptr, names) << joint;
        EXPECT_EQ(1u, names->count("m_CollideConnectedTest"));
    }
    // Only classes derived from the named one.
    EXPECT_EQ(nullptr, GetAllowNameConversions(table, "Rigidbody2D", "m_EnableCollisionTest"));

    // The plain form applies to the exact type name only.
    RegisterAllowNameConversion("Joint2D", "m_PlainOld", "m_PlainNew");
    // The same pair of lookups tells the two forms apart: the plain one answers for Joint2D but
    // not for HingeJoint2D, which the derived form did reach.
    EXPECT_NE(nullptr, GetAllowNameConversions(table, "Joint2D", "m_PlainNew"));
    EXPECT_EQ(nullptr, GetAllowNameConversions(table, "HingeJoint2D", "m_PlainNew"));

    // An unknown class registers nothing.
    RegisterAllowNameConversionInDerivedTypes("NoSuchClass", "m_A", "m_B");
    EXPECT_EQ(nullptr, GetAllowNameConversions(table, "NoSuchClass", "m_B"));
}

TEST(AllowNameConversions, ClassesRegisterTheirRenamesWhenTheyAreInitialised)
{
    // The class initialisers fill the global table, so the model must be up before the lookups;
    // this test registers no rename of its own.
    EnsureGameObjectModel();
    const AllowNameConversions* table = GetGlobalAllowNameConversions();
    const AllowNameConversions::OldNames* rect = GetAllowNameConversions(table, "RectTransform", "m_AnchoredPosition");
    ASSERT_NE(nullptr, rect);
    // Data saved with m_Position is thus read into m_AnchoredPosition.
    EXPECT_EQ(1u, rect->count("m_Position"));
    const AllowNameConversions::OldNames* script =
        GetAllowNameConversions(table, "DizoDadurized", "m_ScriptingClassIdentifier");
    ASSERT_NE(nullptr, script);
    EXPECT_EQ(1u, script->count("m_EditorClassIdentifier"));
}

TEST(TimeSliceQueueTests, TimeSlicedClasses)
{
    EnsureGameObjectModel();
    // Pairs of a class ID and whether its objects may be loaded in time slices. Classes 48, 1 and
    // 115 must be refused.
    const std::pair<int, bool> table[] = {{84, true}, {28, true}, {27, true}, {43, true}, {21, true},
                                          {213, true}, {74, true}, {48, false}, {1, false}, {115, false}};
    for (const auto& row : table)
        EXPECT_EQ(row.second, IsTimeslicableAsset(row.first)) << "class " << row.first;
}

TEST_F(BuiltinResourceManagerTest, ResourcesLoadOnFirstUseByExactClassAndName)
{
    WriteStandardFixture();
    resources.InitializeAllResources();

    LogRecorder log;
    // Class 28 derives from 27, yet asking for the base class does not find the class 28 row: the
    // class has to match exactly.
    EXPECT_EQ(nullptr, resources.GetResource(27, "Soft.psd")) << "no row has class 27";
    EXPECT_EQ(1, CountMissing(log, "Soft.psd"));

    Object* soft = Keep(resources.GetResource(28, "Soft.psd"));
    ASSERT_NE(nullptr, soft);
    EXPECT_EQ(28, soft->GetClassID());
    // ResourceID turns the object's number in the file into the instance ID it is loaded under.
    EXPECT_EQ(ResourceID(10001), soft->GetInstanceID());
    EXPECT_EQ(0x3F, soft->GetHideFlags()) << "built-in resources are read with every hide flag";
    EXPECT_EQ(soft, resources.GetResource(28, "Soft.psd")) << "the second lookup finds the live object";

    Object* font = Keep(resources.GetResource(128, "Arial.ttf"));
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(ResourceID(10102), font->GetInstanceID());
    // Arial.ttf names three rows, told apart by class alone: 128 gives 10102, 21 gives 10100 and
    // 28 gives 10103.
    Object* material = Keep(resources.GetResource(21, "Arial.ttf"));
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(ResourceID(10100), material->GetInstanceID());
    EXPECT_TRUE(material->IsDerivedFrom(21));
    Object* fontTexture = Keep(resources.GetResource(28, "Arial.ttf"));
    ASSERT_NE(nullptr, fontTexture);
    EXPECT_EQ(ResourceID(10103), fontTexture->GetInstanceID());

    // A row whose object the file lacks, and a name no row has.
    EXPECT_EQ(nullptr, resources.GetResource(43, "Cube.fbx"));
    EXPECT_EQ(nullptr, resources.GetResource(43, "NoSuchMesh.fbx"));
    // Both failures are reported the same way, whether the row exists without its object or there
    // is no row at all.
    EXPECT_EQ(1, CountMissing(log, "Cube.fbx"));
    EXPECT_EQ(1, CountMissing(log, "NoSuchMesh.fbx"));
    // The class 27 request for Soft.psd, Cube.fbx and NoSuchMesh.fbx make three; the successful
    // lookups log nothing.
    EXPECT_EQ(3u, log.texts().size());
}

// The fixture's file is written but InitializeAllResources is not called, so the table has no rows
// yet. Of the three names asked for, only Soft.psd gets as far as a lookup and a report.
TEST_F(BuiltinResourceManagerTest, BeforeTheTableIsFilledOnlyEarlyNamesAreLookedUp)
{
    WriteStandardFixture();
    LogRecorder log;
    EXPECT_EQ(nullptr, resources.GetResource(28, "Soft.psd"));
    EXPECT_EQ(1, CountMissing(log, "Soft.psd")) << "an early name is looked up in the empty table";
    EXPECT_EQ(nullptr, resources.GetResource(43, "Cube.fbx"));
    EXPECT_EQ(nullptr, resources.GetResource(128, "Arial.ttf"));
    EXPECT_EQ(1u, log.texts().size()) << "other names give null silently";
}

TEST_F(BuiltinResourceManagerTest, DestroyingDestroysLoadedRowsAndEmptiesTheTable)
{
    WriteStandardFixture();
    resources.InitializeAllResources();
    Object* soft = resources.GetResource(28, "Soft.psd");
    ASSERT_NE(nullptr, soft);
    // Copied out first, because the object is gone after DestroyAllResources and its pointer must
    // not be followed.
    const int softID = soft->GetInstanceID();

    resources.DestroyAllResources();
    EXPECT_EQ(nullptr, Object::IDToPointer(softID));
    EXPECT_TRUE(resources.GetResources().empty());
    // The row for 10102 was filled in but its object not requested; destroying must not load it
    // just to delete it.
    EXPECT_EQ(nullptr, Object::IDToPointer(ResourceID(10102))) << "rows never loaded stay unloaded";

    LogRecorder log;
    EXPECT_EQ(nullptr, resources.GetResource(28, "Soft.psd"));
    EXPECT_EQ(nullptr, resources.GetResource(128, "Arial.ttf"));
    EXPECT_EQ(nullptr, resources.GetResource(43, "Cube.fbx"));
    // All three names are reported here, whereas before the first fill Arial.ttf and Cube.fbx fail
    // silently. A destroyed table therefore does not behave like one not yet filled.
    EXPECT_EQ(3u, log.texts().size());
    EXPECT_EQ(1, CountMissing(log, "Arial.ttf"));
    // The ID lookup signals a missing row with 0.
    EXPECT_EQ(0, resources.GetResourceInstanceID(128, "Arial.ttf"));
}

TEST_F(BuiltinResourceManagerTest, FixturesRegisterRowsOverTheTable)
{
    Object* texture = NewObject(28);
    Object* mesh = NewObject(43);
    ASSERT_NE(nullptr, texture);
    // Registration works before InitializeAllResources: the row is found although the table has
    // not been filled from the file.
    resources.RegisterResource(28, "Soft.psd", texture->GetInstanceID());
    // The joined name is a temporary that dies with this statement, so the row cannot depend on
    // its characters staying in place; the lookups below pass a separate literal.
    resources.RegisterResource(43, std::string("Fixture") + ".fbx", mesh->GetInstanceID());
    EXPECT_EQ(texture, resources.GetResource(28, "Soft.psd"));
    EXPECT_EQ(mesh, resources.GetResource(43, "Fixture.fbx"));
    EXPECT_EQ(mesh->GetInstanceID(), resources.GetResourceInstanceID(43, "Fixture.fbx"));

    // A registered row replaces the file's row of that class and name.
    resources.InitializeAllResources();
    // Registered again after the fill, so that it meets the row the file supplied. The lookup must
    // give the test's texture and not load object 10001.
    resources.RegisterResource(28, "Soft.psd", texture->GetInstanceID());
    EXPECT_EQ(texture, resources.GetResource(28, "Soft.psd"));

    LogRecorder log;
    // An ID of 0 overwrites the mesh registered above and leaves the name without an object, so
    // the lookup gives null and is reported as missing.
    resources.RegisterResource(43, "Fixture.fbx", 0);
    EXPECT_EQ(nullptr, resources.GetResource(43, "Fixture.fbx"));
    EXPECT_EQ(1, CountMissing(log, "Fixture.fbx"));
}
}
