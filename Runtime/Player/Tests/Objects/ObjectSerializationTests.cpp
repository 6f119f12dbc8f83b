// The object model's object serialization cases that create classes of higher areas
// (components of the meshes, rendering and other areas standing for plain ones,
// the managers of the settings), with every class registered.

#include "Runtime/Objects/Tests/ObjectSerializationTestSupport.h"

TEST_F(ObjectSerializationTest, TheManagerBasesPutBaseAroundNoFields)
{
    // Managers without fields of their own describe only their root and write nothing.
    const struct
    {
        int classID;
        const char* text;
    } cases[] = {
        {ClassTraits_MasterServerInterface::kClassID, "Base Type:MasterServerInterface ByteSize:0 MetaFlag:0 (node index: 0)\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.classID);
        Object* manager = NewObject(c.classID);
        ASSERT_NE(nullptr, manager);
        EXPECT_EQ(c.text, DescribeObject(*manager));
        EXPECT_TRUE(WriteObject(*manager).empty());
    }
    // The scene's navigation settings have their one reference.
    Object* settings = NewObject(ClassTraits_NavMeshSettings::kClassID);
    ASSERT_NE(nullptr, settings);
    EXPECT_EQ("Base Type:NavMeshSettings ByteSize:12 MetaFlag:0 (node index: 0)\n"
              "\tm_NavMeshData Type:PPtr<NavMeshData> ByteSize:12 MetaFlag:0 (node index: 1)\n"
              "\t\tm_FileID Type:int ByteSize:4 MetaFlag:1 (node index: 2)\n"
              "\t\tm_PathID Type:SInt64 ByteSize:8 MetaFlag:1 (node index: 3)\n",
              DescribeObject(*settings));
    EXPECT_EQ(12u, WriteObject(*settings).size());
}
