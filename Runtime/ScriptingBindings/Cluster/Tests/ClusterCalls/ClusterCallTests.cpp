// The cluster renderer's and cluster input's script calls with the scripting
// runtime started: their registration, the answers without a cluster renderer
// and with a module that has no node, and the named entries of cluster input.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/object.h>

#include "Runtime/Cluster/ClusterRenderer.h"
#include "Runtime/Cluster/Tests/ClusterTestSupport.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Mono/Tests/Support/RegistrationTestSupport.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Settings/ModuleInterfaces.h"

namespace
{
class ClusterCallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ManagedRuntimeStarted());
        EnsureObjectModel();
    }
    void TearDown() override { SetIClusterRenderer(nullptr); }

    template<class T>
    static T Unbox(MonoObject* boxed)
    {
        EXPECT_NE(nullptr, boxed);
        return boxed != nullptr ? *static_cast<T*>(mono_object_unbox(boxed)) : T();
    }
    template<class T>
    static T Network(const char* method, std::vector<void*> arguments = {})
    {
        return Unbox<T>(InvokeStatic("OrvelEngine", "ClusterNetwork", method, std::move(arguments)));
    }
    template<class T>
    static T Input(const char* method, std::vector<void*> arguments = {})
    {
        return Unbox<T>(InvokeStatic("OrvelEngine", "ClusterInput", method, std::move(arguments)));
    }
    static void InputCall(const char* method, std::vector<void*> arguments)
    {
        InvokeStatic("OrvelEngine", "ClusterInput", method, std::move(arguments));
    }
    static MonoString* Text(const char* text) { return scripting_string_new(text); }
};
} // namespace

TEST(ClusterCallRegistration, FifteenCallsInOrderEachDeclared)
{
    ASSERT_TRUE(ManagedRuntimeStarted());
    std::vector<std::string> names = registrationtests::RecordRegistration(&ExportClusterRendererBindings);
    const std::vector<std::string> input = registrationtests::RecordRegistration(&ExportClusterInputBindings);
    names.insert(names.end(), input.begin(), input.end());
    std::vector<std::string> expected;
    for (const char* call : {"get_isMasterOfCluster", "get_isDisconnected", "get_nodeIndex", "set_nodeIndex"})
        expected.push_back(std::string("OrvelEngine.ClusterNetwork::") + call);
    for (const char* call :
         {"GetAxis", "GetButton", "INTERNAL_CALL_GetTrackerPosition", "INTERNAL_CALL_GetTrackerRotation", "SetAxis",
          "SetButton", "INTERNAL_CALL_SetTrackerPosition", "INTERNAL_CALL_SetTrackerRotation", "AddInput",
          "EditInput", "CheckConnectionToServer"})
        expected.push_back(std::string("OrvelEngine.ClusterInput::") + call);
    EXPECT_EQ(expected, names);
}

TEST_F(ClusterCallTest, TheNodePropertiesWithoutARendererAndWithAModuleWithoutANode)
{
    EXPECT_FALSE(Network<bool>("get_isMasterOfCluster"));
    EXPECT_TRUE(Network<bool>("get_isDisconnected"));
    EXPECT_EQ(-1, Network<int>("get_nodeIndex"));
    int index = 4;
    InvokeStatic("OrvelEngine", "ClusterNetwork", "set_nodeIndex", {&index});

    ClusterRendererModule module;
    SetIClusterRenderer(&module);
    EXPECT_TRUE(Network<bool>("get_isMasterOfCluster"));
    EXPECT_TRUE(Network<bool>("get_isDisconnected"));
    EXPECT_EQ(-1, Network<int>("get_nodeIndex"));
}

TEST_F(ClusterCallTest, EntriesAreReadByNameAndOnlyCustomOnesTakeScriptValues)
{
    ClusterTestManagers managers({ClusterInput("Wheel", "", "", 0, kClusterInputCustom),
                                  ClusterInput("Stick", "Joystick", "", 0, kClusterInputAxis)});
    float value = 0.5f;
    InputCall("SetAxis", {Text("Wheel"), &value});
    InputCall("SetAxis", {Text("Stick"), &value});
    InputCall("SetAxis", {Text("Nobody"), &value});
    EXPECT_FLOAT_EQ(0.5f, Input<float>("GetAxis", {Text("Wheel")}));
    EXPECT_FLOAT_EQ(0.0f, Input<float>("GetAxis", {Text("Stick")}));
    EXPECT_FLOAT_EQ(0.0f, Input<float>("GetAxis", {Text("Nobody")}));
    bool pressed = true;
    InputCall("SetButton", {Text("Wheel"), &pressed});
    EXPECT_TRUE(Input<bool>("GetButton", {Text("Wheel")}));

    Vector3f position(1.0f, 2.0f, 3.0f);
    InputCall("SetTrackerPosition", {Text("Wheel"), &position});
    const Vector3f read = Input<Vector3f>("GetTrackerPosition", {Text("Wheel")});
    EXPECT_FLOAT_EQ(2.0f, read.y);
    const Quaternionf absent = Input<Quaternionf>("GetTrackerRotation", {Text("Nobody")});
    EXPECT_FLOAT_EQ(0.0f, absent.x);
    EXPECT_FLOAT_EQ(1.0f, absent.w);
    const Vector3f absentPosition = Input<Vector3f>("GetTrackerPosition", {Text("Nobody")});
    EXPECT_FLOAT_EQ(0.0f, absentPosition.z);

    int index = 2;
    int axis = kClusterInputAxis;
    EXPECT_TRUE(Input<bool>("AddInput", {Text("Pad"), Text("Dev"), Text(""), &index, &axis}));
    EXPECT_FALSE(Input<bool>("AddInput", {Text("Wheel"), Text("Dev"), Text(""), &index, &axis}));
    EXPECT_TRUE(Input<bool>("EditInput", {Text("Pad"), Text("Other"), Text(""), &index, &axis}));
    EXPECT_FALSE(Input<bool>("EditInput", {Text("Ghost"), Text("Other"), Text(""), &index, &axis}));
    EXPECT_EQ("Other", managers.clusterInput->GetInput("Pad")->m_DeviceName);
    EXPECT_FALSE(Input<bool>("CheckConnectionToServer", {Text("Pad")}));
}
