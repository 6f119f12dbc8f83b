/*
 * Checks what the cluster input manager stores, by writing one manager to bytes and reading them
 * into a second, and by searching the printed type tree for its fields. Managers come from the
 * object model through NewManager, so each test starts from fresh objects.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Cluster/ClusterInput.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
class ClusterInputManagerFileTest : public ObjectModelTest
{
protected:
    // Produce is given the manager's own class id, which is what makes the downcast hold.
    ClusterInputManager& NewManager()
    {
        return *static_cast<ClusterInputManager*>(Produce(ClusterInputManager::GetClassIDStatic()));
    }
};

TEST_F(ClusterInputManagerFileTest, ProjectEntriesAreStoredAndRunTimeEntriesAreNot)
{
    ClusterInputManager& written = NewManager();
    written.GetProjectInputs().push_back(ClusterInput("Wheel", "", "", 0, kClusterInputCustom));
    written.GetProjectInputs().push_back(ClusterInput("Wand", "Tracker0", "10.0.0.2:3883", 3, kClusterInputTracker));
    // A value and a run-time entry are set only to show below that neither reaches the bytes.
    written.GetProjectInputs()[0].SetValue(4.0f);
    written.AddInput("Later", "Pad", "127.0.0.1", 1, kClusterInputButton);

    dynamic_array<uint8_t> bytes = WriteStreamed(written);
    // A count, then per entry three strings (length, bytes, padding to 4), index and type.
    const size_t wheel = (4 + 8) + 4 + 4 + 4 + 4;
    // "Wand" takes 4 bytes, "Tracker0" 8, and the 13 characters of the address are padded to 16.
    // That makes 48 for this entry and 28 for the wheel, 80 with the leading count. A stored
    // run-time entry or axis value would change the total.
    const size_t wand = (4 + 4) + (4 + 8) + (4 + 16) + 4 + 4;
    EXPECT_EQ(4 + wheel + wand, bytes.size());

    ClusterInputManager& read = NewManager();
    ReadStreamed(bytes, read);
    // An assertion rather than an expectation, because the next line indexes the second entry.
    ASSERT_EQ(2u, read.GetProjectInputs().size());
    const ClusterInput& wand2 = read.GetProjectInputs()[1];
    EXPECT_EQ("Wand", wand2.m_Name);
    EXPECT_EQ("Tracker0", wand2.m_DeviceName);
    EXPECT_EQ("10.0.0.2:3883", wand2.m_ServerUrl);
    EXPECT_EQ(3, wand2.m_Index);
    EXPECT_EQ(kClusterInputTracker, wand2.m_Type);
    // The device key is not among the stored fields, so a loaded entry is marked for having it
    // built again.
    EXPECT_TRUE(wand2.m_KeyStale);
    // The values are not part of the file.
    EXPECT_FLOAT_EQ(0.0f, read.GetProjectInputs()[0].m_AxisValue);
    EXPECT_TRUE(read.GetRuntimeInputs().empty());
}

TEST_F(ClusterInputManagerFileTest, TheTypeTreeNamesTheEntriesFields)
{
    ClusterInputManager& manager = NewManager();
    TypeTree tree;
    GenerateTypeTree(manager, &tree);
    EXPECT_STREQ("Base", tree.Root().Name());
    EXPECT_STREQ("ClusterInputManager", tree.Root().Type());
    std::string text;
    tree.Root().DebugPrint(text);
    // Each search begins where the last name was found, so the test fixes the order of the fields
    // and not just their presence.
    size_t at = 0;
    for (const char* expected : {"m_Inputs Type:vector", "Array Type:Array", "data Type:ClusterInput",
                                 "m_Name Type:string", "m_DeviceName Type:string", "m_ServerUrl Type:string",
                                 "m_Index Type:int", "m_Type Type:int"})
    {
        SCOPED_TRACE(expected);
        const size_t found = text.find(expected, at);
        ASSERT_NE(std::string::npos, found) << text;
        at = found;
    }
}
} // namespace
