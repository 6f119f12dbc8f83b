// The navigation calls as scripts make them: registration in table order, the
// null test on destroyed agents, the agent's property rule and its exceptions
// (area names, the two masks, the update flags, the crowd handle); the static
// queries and their filters, the triangulation, and the managed path handle.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/AI/Tests/NavComponentTestSupport.h"
#include "Runtime/ScriptingBindings/AI/NavMeshPathObject.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Mono/Tests/Support/RegistrationTestSupport.h"
#include "Runtime/Objects/ObjectDestruction.h"

namespace
{
// Compares the whole recorded sequence, so a missing, repeated, misspelled or moved entry fails
// here. When a call is added to the table, its name has to go into the list at the same position.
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
    // Counts the list itself, so a name dropped from both the list and the table does not go
    // unnoticed.
    EXPECT_EQ(68u, expected.size());
    // One vector comparison covers names, order and number together.
    EXPECT_EQ(expected, registrationtests::RecordRegistration(&ExportNavMeshAgentBindings));
}

TEST(NavigationCallRegistration, TheMeshAndPathGroupsRegisterTheirNamesOnceInTableOrder)
{
    // Each row ties a managed type to its export function and its names in table order. The names
    // are stored without the type, which is put in front below.
    const struct { const char* type; void (*exporter)(); std::vector<const char*> names; } groups[] = {
        {"OrvelEngine.NavMesh", &ExportNavMeshBindings,
         {"INTERNAL_CALL_Raycast", "INTERNAL_CALL_CalculatePathInternal", "INTERNAL_CALL_FindClosestEdge",
          "INTERNAL_CALL_SamplePosition", "SetLayerCost", "SetAreaCost", "GetLayerCost", "GetAreaCost",
          "GetNavMeshLayerFromName", "GetAreaFromName", "TriangulateInternal", "Triangulate", "AddOffMeshLinks",
          "RestoreNavMesh", "SetAvoidancePredictionTime", "SetPathfindingIterationsPerFrame",
          "GetAvoidancePredictionTime", "GetPathfindingIterationsPerFrame"}},
        {"OrvelEngine.NavMeshPath", &ExportNavMeshPathBindings,
         {".ctor", "DestroyNavMeshPath", "GetCornersNonAlloc", "CalculateCornersInternal", "ClearCornersInternal",
          "get_status"}},
        {"OrvelEngine.NavMeshObstacle", &ExportNavMeshObstacleBindings,
         {"get_height", "set_height", "get_radius", "set_radius", "INTERNAL_get_velocity", "INTERNAL_set_velocity",
          "get_carving", "set_carving", "get_carveOnlyStationary", "set_carveOnlyStationary",
          "get_carvingMoveThreshold", "set_carvingMoveThreshold", "get_carvingTimeToStationary",
          "set_carvingTimeToStationary", "get_shape", "set_shape", "INTERNAL_get_center", "INTERNAL_set_center",
          "INTERNAL_get_size", "INTERNAL_set_size", "FitExtents"}}};
    for (const auto& group : groups)
    {
        std::vector<std::string> expected;
        for (const char* name : group.names)
            expected.push_back(std::string(group.type) + "::" + name);
        // The type is added to the message because the loop would otherwise not tell which group
        // differs.
        EXPECT_EQ(expected, registrationtests::RecordRegistration(group.exporter)) << group.type;
    }
    // The link's table serves two managed types. The one call of OffMeshLinkData comes first and
    // is written out in full, as the loop below puts the other type's name in front.
    std::vector<std::string> link = {"OrvelEngine.OffMeshLinkData::GetOffMeshLinkInternal"};
    for (const char* name : {"get_activated", "set_activated", "get_occupied", "get_costOverride", "set_costOverride",
                             "get_biDirectional", "set_biDirectional", "UpdatePositions", "get_navMeshLayer",
                             "set_navMeshLayer", "get_area", "set_area", "get_autoUpdatePositions",
                             "set_autoUpdatePositions", "get_startTransform", "set_startTransform",
                             "get_endTransform", "set_endTransform"})
        link.push_back(std::string("OrvelEngine.OffMeshLink::") + name);
    // One name of the link data plus 18 of the link.
    EXPECT_EQ(19u, link.size());
    EXPECT_EQ(link, registrationtests::RecordRegistration(&ExportOffMeshLinkBindings));
}

// Runs calls through the managed methods instead of the C++ functions, so lookup by name, argument
// passing and exceptions are part of what is tested.
class NavigationCallTest : public NavComponentTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, before the managed runtime is asked for.
        NavComponentTest::SetUp();
        // A fatal failure here keeps the test body from running, which would otherwise call into a
        // runtime that is not there.
        ASSERT_TRUE(ManagedRuntimeStarted());
    }

    /// Calls an agent method (private externs included) on self; a raised exception goes to exception.
    static MonoObject* AgentCall(MonoObject* self, const char* method, std::vector<void*> arguments,
                                 MonoObject** exception)
    {
        // The arguments are moved on, so a caller that needs its vector afterwards has to pass a
        // copy.
        return NavCall("NavMeshAgent", self, method, std::move(arguments), exception);
    }
    /// Calls a method of an engine-assembly navigation class on self (null: static).
    static MonoObject* NavCall(const char* className, MonoObject* self, const char* method,
                               std::vector<void*> arguments, MonoObject** exception)
    {
        // Methods are found by name and number of arguments, so two overloads with the same count
        // could not be told apart. Each argument follows Mono's invoke rule: the address of a
        // value for a value type, the object pointer itself for a reference type.
        MonoClass* klass = TestClass("OrvelEngine", className);
        MonoMethod* target = klass != nullptr ? mono_class_get_method_from_name(klass, method, (int)arguments.size()) : nullptr;
        EXPECT_NE(nullptr, target) << method;
        *exception = nullptr;
        // A method that was not found has already failed the expectation above; returning null
        // lets the test go on and report more instead of crashing. The exception is cleared before
        // each call, so it speaks of the latest one only.
        return target != nullptr ? mono_runtime_invoke(target, self, arguments.data(), exception) : nullptr;
    }
    // T must have the size of the boxed value, as the bytes are read without conversion: bool for
    // a managed bool, int for an enum. A null result gives T(), so the expectation on the
    // exception is what tells a failed call from a real zero.
    template<class T>
    static T AgentValue(MonoObject* self, const char* method, std::vector<void*> arguments = {})
    {
        MonoObject* exception = nullptr;
        MonoObject* boxed = AgentCall(self, method, arguments, &exception);
        EXPECT_EQ(nullptr, exception) << method;
        return boxed != nullptr ? *static_cast<T*>(mono_object_unbox(boxed)) : T();
    }
    // For setters with one argument. The pointer must lead to a variable of the managed
    // parameter's size, which is why the bool setters are given an unsigned char.
    static void AgentSet(MonoObject* self, const char* method, void* value)
    {
        MonoObject* exception = nullptr;
        AgentCall(self, method, {value}, &exception);
        EXPECT_EQ(nullptr, exception) << method;
    }
    // Reads a text property of an exception by calling its getter, for example get_Message. A null
    // text comes back as the empty string.
    static std::string ExceptionText(MonoObject* exception, const char* accessor)
    {
        MonoClass* klass = mono_object_get_class(exception);
        MonoMethod* get = mono_class_get_method_from_name(klass, accessor, 0);
        MonoObject* text = get != nullptr ? mono_runtime_invoke(get, exception, nullptr, nullptr) : nullptr;
        // Mono allocates this buffer and the caller has to release it, so the text is copied into
        // a std::string before mono_free.
        char* utf8 = text != nullptr ? mono_string_to_utf8((MonoString*)text) : nullptr;
        const std::string result = utf8 != nullptr ? utf8 : "";
        mono_free(utf8);
        return result;
    }

    // For tests that need only the component: the object is made without a chosen position, and no
    // map is loaded here.
    NavMeshAgent& NewAgent() { return Add<NavMeshAgent>(NewObject("Agent")); }
};

// Goes through different kinds of call, since each one has to resolve the agent before it does
// anything else.
TEST_F(NavigationCallTest, EveryAgentCallOnADestroyedAgentRaisesAnEmptyNullReference)
{
    NavMeshAgent& agent = NewAgent();
    // Taken while the agent is alive. The managed wrapper is what remains after the native object
    // is gone, and the calls below are made on it.
    MonoObject* self = Scripting::ScriptingWrapperFor(&agent);
    ASSERT_NE(nullptr, self);
    // From here on the agent reference is dead and only the wrapper may be used.
    DestroyObjectHighLevel(&agent, true);
    // Real variables for the arguments, so that what raises is the destroyed agent and not a bad
    // argument.
    float f = 1.0f;
    int i = 1;
    unsigned char b = 1;
    Vector3f v(1, 2, 3);
    // A selection by kind: direct field reads, setters, the masks, the flags, the handle, vectors
    // by address, an older name that forwards, and a structure returned by value.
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
        // Fatal, because the next lines ask the exception for its class.
        ASSERT_NE(nullptr, exception) << call.method;
        EXPECT_STREQ("NullReferenceException", mono_class_get_name(mono_object_get_class(exception))) << call.method;
        // The message is expected to be empty, so a change that adds a text to this exception
        // shows up here.
        EXPECT_EQ("", ExceptionText(exception, "get_Message")) << call.method;
    }
}

TEST_F(NavigationCallTest, TheAgentsOldAndNewNamesReachOneFieldAndTheFlagsAndHandleReadAsStated)
{
    LoadMap(kNavOpenRoom);
    // Placed inside the open room, because the handle test at the end needs an agent that has
    // entered the crowd.
    Orvel::GameObject& go = NewObject("Agent", Vector3f(3.5f, 0, 3.5f));
    NavMeshAgent& agent = Add<NavMeshAgent>(go);
    // Without crowd membership the first reading of get_isOnNavMesh below would fail for a reason
    // that has nothing to do with the binding.
    ASSERT_TRUE(agent.InCrowdSystem());
    MonoObject* self = Scripting::ScriptingWrapperFor(&agent);
    MonoObject* exception = nullptr;

    // The area cost: written under one name, read under the other.
    const struct { const char* set; const char* get; int area; float cost; } costs[] = {
        {"SetAreaCost", "GetLayerCost", 3, 4.5f}, {"SetLayerCost", "GetAreaCost", 5, 2.0f}};
    // Writing under one name and reading under the other shows that both reach one value; a pair
    // tested on its own name could pass with two separate stores.
    for (const auto& c : costs)
    {
        // Copied to locals because the row is const and Mono takes arguments as plain void
        // pointers.
        int area = c.area;
        float cost = c.cost;
        AgentCall(self, c.set, {&area, &cost}, &exception);
        EXPECT_EQ(nullptr, exception) << c.set;
        // Exact comparison is fine here: 4.5 and 2 have exact float forms, and the values are only
        // stored and read.
        EXPECT_EQ(c.cost, AgentValue<float>(self, c.get, {&area})) << c.set << " then " << c.get;
        // The native reading confirms that the cost went to this agent and not to the project's
        // table.
        EXPECT_EQ(c.cost, agent.GetAreaCost((unsigned)c.area));
    }

    // Both masks are the walkable mask.
    int mask = 0x5;
    // 0x5 is areas 0 and 2, and 0x9 below is areas 0 and 3. The values differ so that the second
    // reading cannot pass on what the first write left.
    AgentSet(self, "set_walkableMask", &mask);
    EXPECT_EQ(0x5, AgentValue<int>(self, "get_areaMask"));
    mask = 0x9;
    AgentSet(self, "set_areaMask", &mask);
    EXPECT_EQ(0x9, AgentValue<int>(self, "get_walkableMask"));
    EXPECT_EQ(0x9u, agent.m_WalkableMask);

    // Update flags: bit 0 position, bit 1 rotation.
    unsigned char off = 0, on = 1;
    // The steps build on each other: the flags start with both bits set and go from 3 to 2 when
    // position is cleared, to 0 when rotation is cleared, and to 1 when position is set again.
    AgentSet(self, "set_updatePosition", &off);
    // Also shows that clearing one bit leaves the other alone.
    EXPECT_EQ(NavMeshAgent::kUpdateRotation, agent.m_UpdateFlags);
    EXPECT_FALSE(AgentValue<bool>(self, "get_updatePosition"));
    AgentSet(self, "set_updateRotation", &off);
    EXPECT_EQ(0, agent.m_UpdateFlags);
    AgentSet(self, "set_updatePosition", &on);
    EXPECT_TRUE(AgentValue<bool>(self, "get_updatePosition"));
    // Setting position must not bring rotation back.
    EXPECT_FALSE(AgentValue<bool>(self, "get_updateRotation"));

    // Serialized values are read directly; setters reach the agent.
    float speed = 7.25f;
    AgentSet(self, "set_speed", &speed);
    EXPECT_EQ(7.25f, agent.m_Speed);
    // Written past the setter on purpose: the getter can return 0.75 only if it reads the field
    // itself.
    agent.m_Radius = 0.75f;
    EXPECT_EQ(0.75f, AgentValue<float>(self, "get_radius"));
    int priority = 20;
    // Tested in both directions, through the setter into the field and back through the getter.
    AgentSet(self, "set_avoidancePriority", &priority);
    EXPECT_EQ(20, agent.avoidancePriority);
    EXPECT_EQ(20, AgentValue<int>(self, "get_avoidancePriority"));

    EXPECT_TRUE(AgentValue<bool>(self, "get_isOnNavMesh"));
    // Disabling takes the agent out of the crowd, so its handle is -1 and the same call now
    // answers false, although the component still exists.
    agent.SetEnabled(false);
    EXPECT_FALSE(AgentValue<bool>(self, "get_isOnNavMesh"));
}

// The agent is alive and on a mesh, so the exception can only come from the path argument.
TEST_F(NavigationCallTest, PathArgumentsMustNotBeNull)
{
    LoadMap(kNavOpenRoom);
    NavMeshAgent& agent = Add<NavMeshAgent>(NewObject("Agent", Vector3f(3.5f, 0, 3.5f)));
    MonoObject* self = Scripting::ScriptingWrapperFor(&agent);
    for (const char* method : {"SetPath", "CopyPathTo"})
    {
        MonoObject* exception = nullptr;
        // The braces make a list of one null argument, not an empty list, so the method with one
        // parameter is found and then given null.
        AgentCall(self, method, {nullptr}, &exception);
        ASSERT_NE(nullptr, exception) << method;
        EXPECT_STREQ("NullReferenceException", mono_class_get_name(mono_object_get_class(exception))) << method;
    }
}
// Area 3 fills the middle of the room; the way across it is straight.
const std::vector<std::string> kNavCostlyMiddle = {".........", "...333...", "...333...", "...333...", "........."};

// Adds helpers for the static NavMesh calls and for managed path objects, on top of the runtime
// and call helpers of its base.
class NavigationQueryCallTest : public NavigationCallTest
{
protected:
    static MonoObject* Static(const char* method, std::vector<void*> arguments)
    {
        MonoObject* exception = nullptr;
        // Static methods take no object, hence the null self.
        MonoObject* result = NavCall("NavMesh", nullptr, method, std::move(arguments), &exception);
        EXPECT_EQ(nullptr, exception) << method;
        return result;
    }
    static bool StaticBool(const char* method, std::vector<void*> arguments)
    {
        MonoObject* boxed = Static(method, std::move(arguments));
        // A call without a result reads as false; Static has by then reported any exception.
        return boxed != nullptr && *static_cast<bool*>(mono_object_unbox(boxed));
    }
    static MonoObject* NewPath()
    {
        // Only allocates. The managed constructor has to run as the next step, because it is what
        // creates the native path; a handle without it would hold none.
        MonoObject* path = mono_object_new(mono_domain_get(), TestClass("OrvelEngine", "NavMeshPath"));
        mono_runtime_object_init(path);
        return path;
    }
    // -1 stands for no array at all, so it cannot be mistaken for the 0 corners of an empty path.
    static int CornerCount(MonoObject* path)
    {
        MonoObject* exception = nullptr;
        MonoArray* corners = (MonoArray*)NavCall("NavMeshPath", path, "CalculateCornersInternal", {}, &exception);
        EXPECT_EQ(nullptr, exception);
        return corners != nullptr ? (int)mono_array_length(corners) : -1;
    }
};

TEST_F(NavigationQueryCallTest, SamplingFindsTheSurfaceOnlyInIncludedAreas)
{
    LoadMap(kNavOpenRoom);
    // One unit above the floor with a search distance of 2, so the surface lies within reach and
    // the mask alone decides the outcome.
    Vector3f at(4.5f, 1.0f, 4.5f);
    NavMeshHit hit;
    float distance = 2.0f;
    // The room is area 0. Masks -1 and 1 contain its bit; 0 contains none and 2 names area 1 only,
    // so both find nothing.
    const struct { int mask; bool found; } cases[] = {{-1, true}, {1, true}, {0, false}, {2, false}};
    for (const auto& c : cases)
    {
        int mask = c.mask;
        EXPECT_EQ(c.found, StaticBool("INTERNAL_CALL_SamplePosition", {&at, &hit, &distance, &mask})) << c.mask;
        // One hit serves the four cases and holds 1 after the first two. The later cases pass only
        // if a failed sample writes 0 into it.
        EXPECT_EQ(c.found ? 1 : 0, hit.hit) << c.mask;
        if (c.found)
        {
            // The result lies on the floor at height 0, not at the queried height of 1.
            EXPECT_NEAR(0.0f, hit.position.y, 1e-4f);
        }
    }
}

TEST_F(NavigationQueryCallTest, PathsFollowTheProjectsAreaCostsWhileTheFilterOfRaysCostsOne)
{
    LoadMap(kNavCostlyMiddle);
    MonoObject* path = NewPath();
    // Start and end lie on opposite sides of the costly block, level with its middle row, so the
    // straight way leads right through it.
    Vector3f from(1.5f, 0, 2.5f), to(7.5f, 0, 2.5f);
    int all = -1;
    ASSERT_TRUE(StaticBool("INTERNAL_CALL_CalculatePathInternal", {&from, &to, &all, path}));
    // Two corners are just the start and the end.
    EXPECT_EQ(2, CornerCount(path)) << "every area at cost 1: straight across";

    // Straight across is 6 units long, 3 of them in area 3. At cost 20 that makes 3 + 60 = 63,
    // while the way around the block is a little over 7 units at cost 1.
    areas->SetAreaCost(3, 20.0f);
    // The same handle is filled again; a new cost has no effect on a path until it is calculated
    // anew.
    ASSERT_TRUE(StaticBool("INTERNAL_CALL_CalculatePathInternal", {&from, &to, &all, path}));
    // Only more than two corners are required, as the exact number depends on how the room is cut
    // into polygons.
    EXPECT_GT(CornerCount(path), 2) << "area 3 made expensive: around it";
    int area = 3;
    // The cost was set natively and is read through the older managed name, which shows that both
    // see the project's table.
    EXPECT_EQ(20.0f, *static_cast<float*>(mono_object_unbox(Static("GetLayerCost", {&area}))));

    // The ray's filter ignores the project's costs: it crosses the costly area unhindered.
    NavMeshHit hit;
    // False means that nothing stopped the ray.
    EXPECT_FALSE(StaticBool("INTERNAL_CALL_Raycast", {&from, &to, &hit, &all}));
    // Without area 3 in the mask the ray stops at its edge.
    int notThree = ~(1 << 3);
    // ~(1 << 3) keeps each bit except the one of area 3.
    EXPECT_TRUE(StaticBool("INTERNAL_CALL_Raycast", {&from, &to, &hit, &notThree}));
    // The block starts at the fourth column, so its near edge is at x = 3, and the ray starting at
    // 1.5 stops there.
    EXPECT_NEAR(3.0f, hit.position.x, 0.05f);
}

TEST_F(NavigationQueryCallTest, CornersNeedRoomForTwoAndTheDoNothingCallsChangeNothing)
{
    LoadMap(kNavOpenRoom);
    MonoObject* path = NewPath();
    // Nothing stands between the two points, so the path is straight and has exactly two corners.
    Vector3f from(1.5f, 0, 1.5f), to(6.5f, 0, 6.5f);
    int all = -1;
    ASSERT_TRUE(StaticBool("INTERNAL_CALL_CalculatePathInternal", {&from, &to, &all, path}));
    MonoObject* exception = nullptr;
    // One below the need, exactly the need, and more than it.
    for (uintptr_t length : {1u, 2u, 8u})
    {
        MonoArray* results = mono_array_new(mono_domain_get(), TestClass("OrvelEngine", "Vector3"), length);
        MonoObject* count = NavCall("NavMeshPath", path, "GetCornersNonAlloc", {results}, &exception);
        // With length 1 the answer is 0, not one corner. With 8 it is still 2, so a script has to
        // use the returned count and not the length of its array.
        EXPECT_EQ(length == 1 ? 0 : 2, *static_cast<int*>(mono_object_unbox(count))) << length;
    }
    Static("AddOffMeshLinks", {});
    Static("RestoreNavMesh", {});
    // Read after the two calls that do nothing: the path found earlier must still have status 0
    // and, below, its two corners.
    EXPECT_EQ(0, *static_cast<int*>(mono_object_unbox(NavCall("NavMeshPath", path, "get_status", {}, &exception))));
    EXPECT_EQ(2, CornerCount(path));
    NavCall("NavMeshPath", path, "ClearCornersInternal", {}, &exception);
    // Clearing leaves a usable handle that has an empty path.
    EXPECT_EQ(0, CornerCount(path));
}

TEST_F(NavigationQueryCallTest, TheTriangulationHoldsItsThreeArraysInOrder)
{
    LoadMap(kNavOpenRoom);
    MonoObject* triangulation = Static("TriangulateInternal", {});
    ASSERT_NE(nullptr, triangulation);
    EXPECT_STREQ("NavMeshTriangulation", mono_class_get_name(mono_object_get_class(triangulation)));
    // The object header takes 16 bytes and the three references follow it, so they can be read as
    // an array of pointers. This checks the order in memory, which reading the fields by name
    // would not do.
    MonoArray* const* fields = reinterpret_cast<MonoArray* const*>(reinterpret_cast<char*>(triangulation) + 16);
    // Fatal checks, since the arrays are opened right after.
    ASSERT_NE(nullptr, fields[0]);
    ASSERT_NE(nullptr, fields[1]);
    ASSERT_NE(nullptr, fields[2]);
    // The element type tells the vertices from the two int arrays, so an exchange in the first
    // place is noticed.
    EXPECT_STREQ("Vector3", mono_class_get_name(mono_class_get_element_class(mono_object_get_class((MonoObject*)fields[0]))));
    EXPECT_GT(mono_array_length(fields[0]), 0u);
    // Three indices form one triangle.
    EXPECT_EQ(0u, mono_array_length(fields[1]) % 3);
    // One area per triangle: 6 indices, for instance, are 2 triangles and need 2 areas. Exchanging
    // the two int arrays would break this.
    EXPECT_EQ(mono_array_length(fields[1]) / 3, mono_array_length(fields[2]));
}

TEST_F(NavigationQueryCallTest, ThePathHandleOwnsItsNativePathAndADestroyedOneAnswersEmpty)
{
    LoadMap(kNavOpenRoom);
    MonoObject* path = NewPath();
    // Shows that the managed constructor reached the native one and stored its result in the
    // field.
    ASSERT_NE(nullptr, NativeNavMeshPathOf(path));
    // The second field, at 16 + 8 = 24, must start out null, as no corners have been cached yet.
    EXPECT_EQ(nullptr, *reinterpret_cast<MonoObject**>(reinterpret_cast<char*>(path) + 24));
    MonoObject* exception = nullptr;
    NavCall("NavMeshPath", path, "DestroyNavMeshPath", {}, &exception);
    EXPECT_EQ(nullptr, NativeNavMeshPathOf(path));
    // The second destruction finds a null slot. Had the first one left the old pointer there, this
    // would delete the same path twice.
    NavCall("NavMeshPath", path, "DestroyNavMeshPath", {}, &exception);
    EXPECT_EQ(nullptr, exception);
    EXPECT_EQ(0, CornerCount(path));
    // 2 is the number of kPathInvalid, the answer for a handle without a path.
    EXPECT_EQ(2, *static_cast<int*>(mono_object_unbox(NavCall("NavMeshPath", path, "get_status", {}, &exception))));
    Vector3f from(1.5f, 0, 1.5f), to(6.5f, 0, 6.5f);
    int all = -1;
    // The map is loaded and the same points give a path in the corner test, so false is due to the
    // missing native path.
    EXPECT_FALSE(StaticBool("INTERNAL_CALL_CalculatePathInternal", {&from, &to, &all, path}));
}
TEST_F(NavigationCallTest, TheObstacleSizeIsTwiceItsExtents)
{
    NavMeshObstacle& obstacle = Add<NavMeshObstacle>(NewObject("Obstacle"));
    // Set directly, so that the getter is tested without the help of the setter.
    obstacle.m_Extents = Vector3f(0.5f, 1.0f, 0.5f);
    MonoObject* self = Scripting::ScriptingWrapperFor(&obstacle);
    MonoObject* exception = nullptr;
    Vector3f size;
    NavCall("NavMeshObstacle", self, "INTERNAL_get_size", {&size}, &exception);
    // Each part is doubled: 0.5 becomes 1 and 1 becomes 2. The values have exact float forms, so
    // they can be compared for equality.
    EXPECT_EQ(Vector3f(1, 2, 1), size);
    Vector3f wanted(4, 2, 4);
    NavCall("NavMeshObstacle", self, "INTERNAL_set_size", {&wanted}, &exception);
    EXPECT_EQ(nullptr, exception);
    // The halves of (4, 2, 4).
    EXPECT_EQ(Vector3f(2, 1, 2), obstacle.m_Extents);
    // Radius and height give the stored extents x and y, so after a size of (4, 2, 4) they are 2
    // and 1, not 4 and 2.
    EXPECT_EQ(2.0f, *static_cast<float*>(mono_object_unbox(NavCall("NavMeshObstacle", self, "get_radius", {}, &exception))));
    EXPECT_EQ(1.0f, *static_cast<float*>(mono_object_unbox(NavCall("NavMeshObstacle", self, "get_height", {}, &exception))));
}

TEST_F(NavigationCallTest, ALinkIsFlaggedOnlyWhenAnEndChangesAndBothAreaNamesReachOneField)
{
    Orvel::GameObject& start = NewObject("Start", Vector3f(1, 0, 1));
    Orvel::GameObject& other = NewObject("Other", Vector3f(2, 0, 1));
    OffMeshLink& link = Add<OffMeshLink>(NewObject("Link"));
    // Written to the field directly, so the starting state is set without passing through the
    // setter under test.
    link.m_Start = start.QueryComponentTransform();
    link.m_AutoUpdatePositions = true;
    // Cleared so that any later true must come from the setter.
    link.m_ShouldUpdate = false;
    MonoObject* self = Scripting::ScriptingWrapperFor(&link);
    MonoObject* exception = nullptr;
    MonoObject* same = Scripting::ScriptingWrapperFor(start.QueryComponentTransform());
    // Comparing pointers works because asking for the wrapper of one transform gives the same
    // managed object each time.
    EXPECT_EQ(same, NavCall("OffMeshLink", self, "get_startTransform", {}, &exception));
    NavCall("OffMeshLink", self, "set_startTransform", {same}, &exception);
    EXPECT_FALSE(link.m_ShouldUpdate) << "the same transform";
    // A different transform while the link updates itself: the end changes and the flag is raised.
    NavCall("OffMeshLink", self, "set_startTransform", {Scripting::ScriptingWrapperFor(other.QueryComponentTransform())},
            &exception);
    EXPECT_TRUE(link.m_ShouldUpdate);
    EXPECT_EQ(other.QueryComponentTransform()->GetInstanceID(), link.m_Start.GetInstanceID());
    // Cleared again, and the switch turned off, so the next step changes an end without being
    // allowed to flag the link.
    link.m_ShouldUpdate = false;
    link.m_AutoUpdatePositions = false;
    // One null argument, which clears the end.
    NavCall("OffMeshLink", self, "set_startTransform", {nullptr}, &exception);
    // The end did change, so the missing flag below is due to the switch and not to the early
    // return for an equal end.
    EXPECT_EQ(0, link.m_Start.GetInstanceID());
    EXPECT_FALSE(link.m_ShouldUpdate) << "the link does not update itself";
    EXPECT_EQ(nullptr, NavCall("OffMeshLink", self, "get_startTransform", {}, &exception));

    int area = 4;
    // Written under the older name and read under the newer one.
    NavCall("OffMeshLink", self, "set_navMeshLayer", {&area}, &exception);
    EXPECT_EQ(4, *static_cast<int*>(mono_object_unbox(NavCall("OffMeshLink", self, "get_area", {}, &exception))));

    int id = link.GetInstanceID();
    // The ID leads back to the very wrapper the test started with.
    EXPECT_EQ(self, NavCall("OffMeshLinkData", nullptr, "GetOffMeshLinkInternal", {&id}, &exception));
    // A valid ID of an existing object that is not a link has to give null, not a wrapper of the
    // wrong type.
    id = start.GetInstanceID();
    EXPECT_EQ(nullptr, NavCall("OffMeshLinkData", nullptr, "GetOffMeshLinkInternal", {&id}, &exception));
    // 0 is the ID of no object.
    id = 0;
    EXPECT_EQ(nullptr, NavCall("OffMeshLinkData", nullptr, "GetOffMeshLinkInternal", {&id}, &exception));
}
}
