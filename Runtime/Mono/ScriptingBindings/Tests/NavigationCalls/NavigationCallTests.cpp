// The navigation calls as scripts make them: registration in table order, the
// null test on destroyed agents, the agent's property rule and its exceptions
// (area names, the two masks, the update flags, the crowd handle).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/AI/Tests/NavComponentTestSupport.h"
#include "Runtime/Mono/ScriptingBindings/ExportBindings.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Mono/Tests/Support/RegistrationTestSupport.h"
#include "Runtime/Objects/ObjectDestruction.h"

namespace
{
// Compares the recorded names with the list element by element, so a missing, doubled, renamed or
// moved call fails. A new agent call must be added here at the same place as in the table.
TEST(NavigationCallRegistration, TheAgentRegistersItsNamesOnceInTableOrder)
{
    const char* const agent[] = {
        "INTERNAL_CALL_SetDestination", "INTERNAL_get_destination", "INTERNAL_set_destination", "get_stoppingDistance",
        "set_stoppingDistance", "INTERNAL_get_velocity", "INTERNAL_set_velocity", "INTERNAL_get_nextPosition",
        "INTERNAL_set_nextPosition", "INTERNAL_get_steeringTarget", "INTERNAL_get_desiredVelocity",
        "get_remainingDistance", "get_baseOffset", "set_baseOffset", "get_isOnOffMeshLink",
        "ActivateCurrentOffMeshLink", "GetCurrentOffMeshLinkDataInternal", "GetNextOffMeshLinkDataInternal",
        "CompleteOffMeshLink", "get_autoTraverseOffMeshLink", "set_autoTraverseOffMeshLink", "get_autoBraking",
        "set_autoBraking", "get_autoRepath", "set_autoRepath", "get_hasPath", "get_pathPending", "get_isPathStale",
        "get_pathStatus", "INTERNAL_get_pathEndPosition", "INTERNAL_CALL_Warp", "INTERNAL_CALL_Move", "StopInternal",
        "Resume", "ResetPath", "SetPath", "CopyPathTo", "FindClosestEdge", "INTERNAL_CALL_Raycast",
        "INTERNAL_CALL_CalculatePathInternal", "SamplePathPosition", "SetLayerCost", "GetLayerCost", "SetAreaCost",
        "GetAreaCost", "get_walkableMask", "set_walkableMask", "get_areaMask", "set_areaMask", "get_speed",
        "set_speed", "get_angularSpeed", "set_angularSpeed", "get_acceleration", "set_acceleration",
        "get_updatePosition", "set_updatePosition", "get_updateRotation", "set_updateRotation", "get_radius",
        "set_radius", "get_height", "set_height", "get_obstacleAvoidanceType", "set_obstacleAvoidanceType",
        "get_avoidancePriority", "set_avoidancePriority", "get_isOnNavMesh"};
    std::vector<std::string> expected;
    for (const char* name : agent)
        expected.push_back(std::string("OrvelEngine.NavMeshAgent::") + name);
    // The count is checked apart from the names, so that an entry lost from this list shows up as
    // such.
    EXPECT_EQ(68u, expected.size());
    EXPECT_EQ(expected, registrationtests::RecordRegistration(&ExportNavMeshAgentBindings));
}

// Calls agent methods through the managed runtime. The helpers find a method by name, invoke it on
// the agent's wrapper and unbox what it returns. Tests hold both the native agent and its wrapper,
// so a value written on one side can be checked on the other.
class NavigationCallTest : public NavComponentTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first. If the runtime did not start, the fatal assertion in SetUp
        // keeps the test body from running.
        NavComponentTest::SetUp();
        ASSERT_TRUE(ManagedRuntimeStarted());
    }

    /// Calls an agent method (private externs included) on self; a raised exception goes to exception.
    static MonoObject* AgentCall(MonoObject* self, const char* method, std::vector<void*> arguments,
                                 MonoObject** exception)
    {
        MonoClass* klass = TestClass("OrvelEngine", "NavMeshAgent");
        // The lookup goes by name and parameter count without comparing types, so the vector must
        // hold exactly one entry for each parameter.
        MonoMethod* target = klass != nullptr ? mono_class_get_method_from_name(klass, method, (int)arguments.size()) : nullptr;
        EXPECT_NE(nullptr, target) << method;
        *exception = nullptr;
        // Mono expects a pointer to the value for a value type and the object itself for a
        // reference type. The result is null for a void method, after a raised exception and when
        // the method was not found.
        return target != nullptr ? mono_runtime_invoke(target, self, arguments.data(), exception) : nullptr;
    }
    // For getters that must not raise. The boxed memory is read as T without a check of its class,
    // so T must match the managed return type, such as int for a mask or bool for a flag. A null
    // result gives T().
    template<class T>
    static T AgentValue(MonoObject* self, const char* method, std::vector<void*> arguments = {})
    {
        MonoObject* exception = nullptr;
        MonoObject* boxed = AgentCall(self, method, arguments, &exception);
        EXPECT_EQ(nullptr, exception) << method;
        return boxed != nullptr ? *static_cast<T*>(mono_object_unbox(boxed)) : T();
    }
    // value is the address of the argument, not the argument itself, and has to stay valid during
    // the call.
    static void AgentSet(MonoObject* self, const char* method, void* value)
    {
        MonoObject* exception = nullptr;
        AgentCall(self, method, {value}, &exception);
        EXPECT_EQ(nullptr, exception) << method;
    }
    // Reads a string property by invoking its getter, such as get_Message. A missing getter and a
    // null string both give the empty text.
    static std::string ExceptionText(MonoObject* exception, const char* accessor)
    {
        MonoClass* klass = mono_object_get_class(exception);
        MonoMethod* get = mono_class_get_method_from_name(klass, accessor, 0);
        MonoObject* text = get != nullptr ? mono_runtime_invoke(get, exception, nullptr, nullptr) : nullptr;
        char* utf8 = text != nullptr ? mono_string_to_utf8((MonoString*)text) : nullptr;
        const std::string result = utf8 != nullptr ? utf8 : "";
        // mono_string_to_utf8 allocates its result, which is released here only after the copy has
        // been taken.
        mono_free(utf8);
        return result;
    }

    NavMeshAgent& NewAgent() { return Add<NavMeshAgent>(NewObject("Agent")); }
};

// The calls are a sample of the different shapes: getters, setters, vectors by reference, area
// costs and plain actions. Each must stop at the missing native object and raise, with no message
// text.
TEST_F(NavigationCallTest, EveryAgentCallOnADestroyedAgentRaisesAnEmptyNullReference)
{
    NavMeshAgent& agent = NewAgent();
    // The wrapper is taken while the agent still exists. After the destruction below, only the
    // wrapper is used.
    MonoObject* self = Scripting::ScriptingWrapperFor(&agent);
    ASSERT_NE(nullptr, self);
    DestroyObjectHighLevel(&agent, true);
    float f = 1.0f;
    int i = 1;
    // A managed bool is one byte wide, so the flag is passed as an unsigned char.
    unsigned char b = 1;
    Vector3f v(1, 2, 3);
    const struct { const char* method; std::vector<void*> arguments; } calls[] = {
        {"get_speed", {}}, {"set_speed", {&f}}, {"get_areaMask", {}}, {"set_walkableMask", {&i}},
        {"get_updatePosition", {}}, {"set_updateRotation", {&b}}, {"get_isOnNavMesh", {}},
        {"INTERNAL_get_destination", {&v}}, {"INTERNAL_set_velocity", {&v}}, {"GetAreaCost", {&i}},
        {"SetLayerCost", {&i, &f}}, {"ResetPath", {}}, {"GetCurrentOffMeshLinkDataInternal", {}},
        {"get_pathStatus", {}}, {"get_avoidancePriority", {}}};
    for (const auto& call : calls)
    {
        std::vector<void*> arguments = call.arguments;
        MonoObject* exception = nullptr;
        AgentCall(self, call.method, arguments, &exception);
        // Fatal, because the next check reads the class of the exception object.
        ASSERT_NE(nullptr, exception) << call.method;
        EXPECT_STREQ("NullReferenceException", mono_class_get_name(mono_object_get_class(exception))) << call.method;
        EXPECT_EQ("", ExceptionText(exception, "get_Message")) << call.method;
    }
}

// Each value is written on one side and read on the other: a script setter against the native
// field, a native field against the script getter, or one name against its alias.
TEST_F(NavigationCallTest, TheAgentsOldAndNewNamesReachOneFieldAndTheFlagsAndHandleReadAsStated)
{
    LoadMap(kNavOpenRoom);
    Orvel::GameObject& go = NewObject("Agent", Vector3f(3.5f, 0, 3.5f));
    NavMeshAgent& agent = Add<NavMeshAgent>(go);
    // The agent must have joined the crowd on the loaded map, or the last part would have no true
    // state of get_isOnNavMesh to start from.
    ASSERT_TRUE(agent.InCrowdSystem());
    MonoObject* self = Scripting::ScriptingWrapperFor(&agent);
    MonoObject* exception = nullptr;

    // The area cost: written under one name, read under the other.
    const struct { const char* set; const char* get; int area; float cost; } costs[] = {
        {"SetAreaCost", "GetLayerCost", 3, 4.5f}, {"SetLayerCost", "GetAreaCost", 5, 2.0f}};
    // The two pairs use different areas, 3 and 5, so the second cannot pass on the cost the first
    // one left behind.
    for (const auto& c : costs)
    {
        // Copied to locals because the row is const and the argument vector takes plain void
        // pointers.
        int area = c.area;
        float cost = c.cost;
        AgentCall(self, c.set, {&area, &cost}, &exception);
        EXPECT_EQ(nullptr, exception) << c.set;
        EXPECT_EQ(c.cost, AgentValue<float>(self, c.get, {&area})) << c.set << " then " << c.get;
        EXPECT_EQ(c.cost, agent.GetAreaCost((unsigned)c.area));
    }

    // Both masks are the walkable mask.
    int mask = 0x5;
    AgentSet(self, "set_walkableMask", &mask);
    EXPECT_EQ(0x5, AgentValue<int>(self, "get_areaMask"));
    mask = 0x9;
    AgentSet(self, "set_areaMask", &mask);
    // The value differs from the first one on purpose: if the two names had separate fields, this
    // would still read 0x5.
    EXPECT_EQ(0x9, AgentValue<int>(self, "get_walkableMask"));
    EXPECT_EQ(0x9u, agent.m_WalkableMask);

    // Update flags: bit 0 position, bit 1 rotation.
    unsigned char off = 0, on = 1;
    AgentSet(self, "set_updatePosition", &off);
    // Holds only if the rotation bit was set from the start. Clearing bit 0 leaves the value 2;
    // clearing bit 1 then gives 0, and setting position again gives 1, which reads as true for
    // position and false for rotation.
    EXPECT_EQ(NavMeshAgent::kUpdateRotation, agent.m_UpdateFlags);
    EXPECT_FALSE(AgentValue<bool>(self, "get_updatePosition"));
    AgentSet(self, "set_updateRotation", &off);
    EXPECT_EQ(0, agent.m_UpdateFlags);
    AgentSet(self, "set_updatePosition", &on);
    EXPECT_TRUE(AgentValue<bool>(self, "get_updatePosition"));
    EXPECT_FALSE(AgentValue<bool>(self, "get_updateRotation"));

    // Serialized values are read directly; setters reach the agent.
    float speed = 7.25f;
    AgentSet(self, "set_speed", &speed);
    EXPECT_EQ(7.25f, agent.m_Speed);
    // The opposite direction: the field is written natively with no setter involved, and the
    // script getter must see the new value.
    agent.m_Radius = 0.75f;
    EXPECT_EQ(0.75f, AgentValue<float>(self, "get_radius"));
    int priority = 20;
    AgentSet(self, "set_avoidancePriority", &priority);
    EXPECT_EQ(20, agent.avoidancePriority);
    EXPECT_EQ(20, AgentValue<int>(self, "get_avoidancePriority"));

    EXPECT_TRUE(AgentValue<bool>(self, "get_isOnNavMesh"));
    // The agent and its wrapper still exist here, so the getter has to answer false instead of
    // raising; AgentValue fails the test on an exception.
    agent.SetEnabled(false);
    EXPECT_FALSE(AgentValue<bool>(self, "get_isOnNavMesh"));
}

// The agent is alive and placed on the map, so the exception comes from the path argument and not
// from the object the method is called on.
TEST_F(NavigationCallTest, PathArgumentsMustNotBeNull)
{
    LoadMap(kNavOpenRoom);
    NavMeshAgent& agent = Add<NavMeshAgent>(NewObject("Agent", Vector3f(3.5f, 0, 3.5f)));
    MonoObject* self = Scripting::ScriptingWrapperFor(&agent);
    for (const char* method : {"SetPath", "CopyPathTo"})
    {
        MonoObject* exception = nullptr;
        // The braces make a vector with one null entry, not an empty one, so the lookup still asks
        // for a method with one parameter. For a reference type that entry is the managed null.
        AgentCall(self, method, {nullptr}, &exception);
        ASSERT_NE(nullptr, exception) << method;
        EXPECT_STREQ("NullReferenceException", mono_class_get_name(mono_object_get_class(exception))) << method;
    }
}
}
