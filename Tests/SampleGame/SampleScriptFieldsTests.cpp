// The script fields the sample's scene writer stores (ScriptFields.h) against
// the scripting bridge, on the Services scene's ServicesFields with every kind
// of field the writer knows: the writer's type tree is the one the bridge
// describes the class with, and its bytes are those the bridge's streamed
// write gives for the values the streamed read takes from them. The list of
// every script class's fields that the generator checks the stored ones
// against (ScriptFields.cs) is the bridge's, class by class.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/Mono/Tests/Support/ScriptSerializationTestSupport.h"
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

TEST_F(SampleScriptFieldsTest, TheListOfEveryScriptClassesFieldsIsTheBridgesOwn)
{
    SampleData::ScriptClassFields listed;
    std::string error;
    ASSERT_TRUE(listed.Read(ORVEL_SAMPLE_SCRIPT_FIELDS_LIST, error)) << error;
    std::ifstream file(ORVEL_SAMPLE_SCRIPT_FIELDS_LIST);
    int classes = 0, withFields = 0;
    for (std::string line; std::getline(file, line);)
    {
        const std::string className = line.substr(0, line.find(' '));
        SCOPED_TRACE(className);
        MonoClass* klass = TestClass("", className.c_str());
        ASSERT_NE(nullptr, klass);
        // A bare instance: the tree needs the class's fields, not its values.
        const ScriptSerializationTest::ScriptTree bridge(scripting_object_new(klass));
        std::string fromBridge;
        for (TypeTreeIterator child = bridge.tree.Root().Children(); !child.IsNull(); child = child.Next())
            fromBridge += std::string(child.Name()) + (std::strncmp(child.Type(), "PPtr<", 5) == 0 ? ":object " : ":value ");
        std::string fromList;
        for (const SampleData::ClassField& field : *listed.Find(className))
            fromList += field.name + (field.isObject ? ":object " : ":value ");
        EXPECT_EQ(fromBridge, fromList);
        ++classes;
        withFields += fromList.empty() ? 0 : 1;
    }
    // Every class of the sample's scripts, ServicesFields among those with fields.
    EXPECT_GE(classes, 100);
    EXPECT_GE(withFields, 20);
    ASSERT_NE(nullptr, listed.Find("ServicesFields"));
    EXPECT_EQ(15u, listed.Find("ServicesFields")->size());
}

TEST_F(SampleScriptFieldsTest, TheOrderCheckRefusesWhatAReadInOrderWouldTakeFromOtherFieldsBytes)
{
    const std::vector<SampleData::ClassField> declared = {{"speed", false}, {"target", true}, {"count", false}};
    const SampleData::ScriptFields all =
        SampleData::ScriptFields().Float("speed", 1.0f).Reference("target", "Transform", nullptr).Int("count", 2);
    const SampleData::ScriptFields lastMissing =
        SampleData::ScriptFields().Float("speed", 1.0f).Reference("target", "Transform", nullptr);
    const SampleData::ScriptFields swapped =
        SampleData::ScriptFields().Reference("target", "Transform", nullptr).Float("speed", 1.0f).Int("count", 2);
    const SampleData::ScriptFields firstMissing =
        SampleData::ScriptFields().Reference("target", "Transform", nullptr).Int("count", 2);
    const SampleData::ScriptFields unknown = SampleData::ScriptFields().Int("other", 1);
    const struct
    {
        const char* what;
        const SampleData::ScriptFields& fields;
        bool inOrderAccepted;
        bool byNameAccepted;
    } cases[] = {
        {"all in order", all, true, true},
        {"the last missing", lastMissing, false, true},
        {"the first missing", firstMissing, false, true},
        {"two swapped", swapped, false, false},
        {"a field the class lacks", unknown, false, false},
        {"none", SampleData::ScriptFields(), false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.inOrderAccepted, c.fields.CheckAgainst(declared, false).empty()) << c.fields.CheckAgainst(declared, false);
        EXPECT_EQ(c.byNameAccepted, c.fields.CheckAgainst(declared, true).empty()) << c.fields.CheckAgainst(declared, true);
    }
    EXPECT_EQ("the fields stored (speed, target) are not the class's serialized fields (speed, target, count), all of "
              "them in its order",
              lastMissing.CheckAgainst(declared, false));
    // References given by place stand for the class's object fields.
    const std::vector<SampleData::ClassField> objects = {{"a", true}, {"b", true}};
    SampleData::ScriptFields byPlace;
    byPlace.Reference("", "Object", nullptr).Reference("", "Object", nullptr);
    EXPECT_EQ("", byPlace.CheckAgainst(objects, false));
    EXPECT_NE("", byPlace.CheckAgainst(declared, false));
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
