/*
 * Checks the state the managed runtime is in once it has started: the paths it printed, the domain
 * it made and the arguments a managed process query sees. A native probe function is registered
 * through a pair of parallel tables and then reached from managed code, which covers the whole
 * route from the table to the call.
 */
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>

#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"

namespace
{
int TestProbe_CUSTOM_GetNativeValue()
{
    return 4711;
}

// A group registered in table form, as the engine's own groups are.
const char* const s_TestProbeValue_IcallNames[] = {"OrvelEngine.TestProbe::GetNativeValue", nullptr};
// Entry i here belongs to entry i of the name table. Both end in a null that the count of 1 passed
// at registration leaves out.
const void* const s_TestProbeValue_IcallFuncs[] = {ORVEL_ICALL(TestProbe_CUSTOM_GetNativeValue), nullptr};

void ExportTestProbeValueBindings()
{
    RegisterInternalCallTable(s_TestProbeValue_IcallNames, s_TestProbeValue_IcallFuncs, 1);
}

ManagedTestInternalCalls gRegistration(&ExportTestProbeValueBindings);
}

TEST(ScriptingRuntimeStart, PrintsThePathsAndCreatesTheDomain)
{
    EXPECT_TRUE(ManagedRuntimeStarted());
    const std::vector<std::string>& lines = ManagedRuntimeStartupLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ("Mono path[0] = '" + ManagedFixtureManagedFolder() + "'\n", lines[0]);
    EXPECT_EQ("Mono config path = '" + ManagedFixtureConfigFolder() + "'\n", lines[1]);
    EXPECT_NE(nullptr, mono_domain_get());
    // Root and current domain are the same, so managed test code runs in no separate child domain.
    EXPECT_EQ(mono_get_root_domain(), mono_domain_get());
    ASSERT_NE(nullptr, MonoPathContainer::GetMonoPaths());
    EXPECT_EQ(std::vector<std::string>{ManagedFixtureManagedFolder()}, *MonoPathContainer::GetMonoPaths());
}

TEST(ScriptingRuntimeStart, ManagedCodeReachesATableRegisteredInternalCall)
{
    MonoObject* result = InvokeStatic("OrvelEngine", "TestProbe", "CallGetNativeValue");
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(4711, *static_cast<int*>(mono_object_unbox(result)));
}

TEST(ScriptingRuntimeStart, ANullArgumentVectorGivesOneEmptyArgument)
{
    EXPECT_EQ("1:[]", InvokeStaticString("OrvelEngine", "ProcessProbe", "Arguments"));
}
