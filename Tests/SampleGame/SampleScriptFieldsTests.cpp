// The script fields the sample's scene writer stores (ScriptFields.h) against
// the scripting bridge, on the Services scene's ServicesFields with every kind
// of field the writer knows: the writer's type tree is the one the bridge
// describes the class with, and its bytes are those the bridge's streamed
// write gives for the values the streamed read takes from them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tests/MonoSupport/ScriptComponentTestSupport.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Tests/MonoSupport/ScriptSerializationTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/SampleGame/ScriptFields.h"
#include "Tests/SampleGame/Scenes/ServicesFields.h"

namespace
{
/// Every field of the class: what the scene stores, and the field its data lacks.
SampleData::ScriptFields AllServicesFields(int added)
{
    return ServicesStoredFields(nullptr, nullptr, {nullptr, nullptr}).Int("added", added);
}

/// One line per node below the root, with its type, size, flags and place.
std::string Nodes(const TypeTree& tree)
{
    std::string text;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        child.DebugPrint(text);
    return text;
}

std::string Text(MonoObject* text)
{
    return text == nullptr ? "<null>" : scripting_cpp_string_for(reinterpret_cast<MonoString*>(text));
}

class SampleScriptFieldsTest : public ScriptComponentTest
{
protected:
    MonoObject* Fields()
    {
        GameObject& go = NewGameObject("Services Fields");
        return Loaded(go, "ServicesFields", true, "").GetInstance();
    }
};

TEST_F(SampleScriptFieldsTest, TheWritersTypeTreeIsTheOneTheBridgeDescribesTheClassWith)
{
    MonoObject* instance = Fields();
    ASSERT_NE(nullptr, instance);
    const ScriptSerializationTest::ScriptTree bridge(instance);

    TypeTree written;
    ProxyTransfer root(written, kNoTransferInstructionFlags, nullptr, 0);
    root.BeginTransfer("Base", "MonoBehaviour", nullptr, kNoTransferFlags);
    root.EndTransfer();
    AllServicesFields(7).AppendTypeTree(written);
    EXPECT_EQ(Nodes(bridge.tree), Nodes(written));
    EXPECT_NE(std::string::npos, Nodes(written).find("first Type:ServicesFieldStep"));
}

TEST_F(SampleScriptFieldsTest, TheWritersBytesReadBackAndWriteAgainAsTheBridgeWritesThem)
{
    MonoObject* instance = Fields();
    ASSERT_NE(nullptr, instance);
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    AllServicesFields(9).AppendBytes(stored, [](Object*) { return SampleData::StoredReference(); });
    const std::vector<uint8_t> bytes(stored.begin(), stored.end());

    EXPECT_EQ(bytes.size(), ScriptSerializationTest::Read(instance, bytes));
    EXPECT_EQ("ready True, count 3, scale 1.5, title \"tour\", mode Fast, offset (1 2.5 -3), tint (0.2 0.4 0.6 1), "
              "target none, paint none, marks [1 2 3], names left right, stops none none, first start 0.25 [1 2], "
              "steps 2 (step 0 0.5 [0]) (step 1 1.5 [10]), added 9",
              Text(InvokeInstance(instance, "Describe")));
    EXPECT_EQ(bytes, ScriptSerializationTest::Write(instance));
}
}
