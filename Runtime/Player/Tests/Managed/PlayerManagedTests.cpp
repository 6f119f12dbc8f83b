/*
 * Runs two player services against compiled fixture scripts: the manager that calls static script
 * methods around scene load, and the handler that answers a script's ads ID request. The first
 * test fills index tables by hand, executes both load phases and compares the text the scripts
 * wrote to their journal. The second calls a script method that goes through the global
 * application services, then reads the boxed results back. Both need the managed runtime started
 * before they touch a fixture class.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/ScriptingBindings/Application/ApplicationServices.h"
#include "Runtime/Player/AdsIdHandler.h"
#include "Runtime/Player/PlayerScriptingHooks.h"
#include "Runtime/Player/RuntimeInitializeOnLoadManager.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>

#include <string>

// The player's services meeting real script classes (the runtime is started).

namespace
{
MonoClass* Fixture(const char* name)
{
    return FixtureAssemblyClass(ORVEL_PLAYER_TEST_SCRIPTS, "PlayerFixtures", name);
}

std::string TakePlayerJournal()
{
    MonoObject* text = CallStaticMonoMethod(Fixture("Journal"), "Take");
    return text != nullptr ? scripting_cpp_string_for(reinterpret_cast<MonoString*>(text)) : std::string("<none>");
}

// klass is a position in m_ClassInfos, so the class table's order must match these numbers.
RuntimeInitializeOnLoadManager::ClassMethodInfo Method(int klass, const char* name)
{
    RuntimeInitializeOnLoadManager::ClassMethodInfo info;
    info.m_ClassIndex = klass;
    info.m_MethodName = name;
    return info;
}

RuntimeInitializeOnLoadManager::ClassInfo Class(int assembly, const char* name)
{
    RuntimeInitializeOnLoadManager::ClassInfo info;
    info.m_AssemblyNameIndex = assembly;
    info.m_NamespaceIndex = 0;
    info.m_ClassName = name;
    return info;
}
}

TEST(RuntimeInitializeOnLoadManaged, RunsStaticMethodsSkipsWhatCannotBeCalledAndLogsAThrowOnce)
{
    ASSERT_TRUE(ManagedRuntimeStarted());
    ASSERT_NE(nullptr, Fixture("Boot"));
    // Drops whatever earlier tests left in the journal.
    TakePlayerJournal();

    RuntimeInitializeOnLoadManager manager(kMemBaseObject, kCreateObjectDefault);
    manager.m_AssemblyNames = {"PlayerTestScripts.dll", "NotLoaded.dll"};
    manager.m_NamespaceNames = {"PlayerFixtures"};
    manager.m_ClassInfos = {Class(0, "Boot"), Class(1, "Boot"), Class(0, "Derived"), Class(0, "Missing")};
    manager.m_ClassMethodInfos = {Method(0, "First"),    Method(0, "Throws"),       Method(0, "Second"),
                                  Method(1, "First"),    Method(2, "Second"),       Method(0, "Instance"),
                                  Method(0, "WithArgument"), Method(0, "NoSuchMethod"), Method(3, "First")};
    // Not loaded, throws, missing class and method, instance and parameter methods between the calls.
    manager.m_BeforeOrvelMethodExecutionOrders = {3, 0, 1, 2};
    // The numbers are positions in m_ClassMethodInfos: 5 to 8 are skipped and 4 runs Second
    // through Derived, which gives the last "Second;" after the three entries from the list above.
    manager.m_BeforeMethodExecutionOrders = {5, 6, 7, 8, 4};
    manager.m_AfterMethodExecutionOrders = {0};

    LogCapture log;
    manager.ExecuteInitializeOnLoad(kBeforeSceneLoad);
    EXPECT_EQ("First;Throws;Second;Second;", TakePlayerJournal());
    EXPECT_EQ(1, log.Count("initialize-on-load failure"));
    manager.ExecuteInitializeOnLoad(kAfterSceneLoad);
    EXPECT_EQ("First;", TakePlayerJournal());
}

TEST(AdsIdHandlerManaged, AScriptRequestIsAnsweredFalseWithoutCallingBack)
{
    ASSERT_TRUE(ManagedRuntimeStarted());
    // The script's request reaches the handler through the services the player installs at start-up.
    const auto previousServices = gApplicationServices;
    InstallPlayerApplicationServices();
    struct Restore
    {
        // A reference is enough because previousServices is declared earlier and so outlives this
        // guard, which also restores the global when an ASSERT returns early.
        const decltype(gApplicationServices)& saved;
        ~Restore() { gApplicationServices = saved; }
    } restore{previousServices};
    ASSERT_NE(nullptr, Fixture("AdsRequest"));
    MonoObject* answer = CallStaticMonoMethod(Fixture("AdsRequest"), "Ask");
    ASSERT_NE(nullptr, answer);
    EXPECT_FALSE(*static_cast<bool*>(mono_object_unbox(answer)));
    EXPECT_EQ(AdsIdHandler::kStateDone, GetAdsIdHandler().GetState());
    // Runs the queued main-thread jobs first, so a callback waiting there would show up in Called.
    GetBackgroundJobQueue().ExecuteMainThreadJobs();
    MonoObject* called = CallStaticMonoMethod(Fixture("AdsRequest"), "Called");
    ASSERT_NE(nullptr, called);
    EXPECT_FALSE(*static_cast<bool*>(mono_object_unbox(called)));
}
