/*
 * Checks the registration table at chosen slots, then runs the whole registration a second time
 * with an observer installed and reads the names it reports. A global object hands a test group to
 * the start-up, so the module list has a call of its own to find. The observer callback appends to
 * one shared vector, which the test empties before its second recording. The observer must be set
 * before a registration function runs and removed afterwards, or later registrations would land in
 * the vector too.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <mono/metadata/class.h>

#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/ScriptingBindings/Registration/RegisterAllInternalCalls.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"

namespace
{
int TestProbe_CUSTOM_GetNativeValue()
{
    return 4711;
}

// A test group of this program, which the start-up puts on the module
// manager's list after the engine's groups.
void ExportTestProbeValueBindings()
{
    scripting_add_internal_call("OrvelEngine.TestProbe::GetNativeValue", ORVEL_ICALL(TestProbe_CUSTOM_GetNativeValue));
}

ManagedTestInternalCalls gRegistration(&ExportTestProbeValueBindings);

std::vector<std::pair<std::string, const void*> > gRecorded;
void Record(const char* name, const void* function)
{
    gRecorded.emplace_back(name, function);
}
}

TEST(InternalCallRegistration, TableThenModulesInOrder)
{
    size_t count = 0;
    const RegistrationFunction* table = GetMonoBindingsRegistration(count);
    ASSERT_EQ(59u, count);
    EXPECT_EQ(&ExportBaseClassBindings, table[0]);
    EXPECT_EQ(&ExportCrashReporterBindings, table[3]);
    EXPECT_EQ(&ExportCrashReporterBindings, table[7]);
    EXPECT_EQ(&ExportFlareLayerBindings, table[16]);
    EXPECT_EQ(&ExportSceneManagerBindings, table[58]);

    // Registering everything again binds the same names to the same functions:
    // the engine groups with calls first, then the test groups from the module list.
    SetInternalCallObserver(&Record);
    RegisterAllInternalCalls();
    SetInternalCallObserver(nullptr);
    std::vector<std::string> behaviourNames;
    bool probeSeen = false;
    for (const auto& entry : gRecorded)
    {
        // rfind from position 0 can match only at the start, so this is a prefix test.
        if (entry.first.rfind("OrvelEngine.Behaviour::", 0) == 0)
            behaviourNames.push_back(entry.first);
        probeSeen = probeSeen || entry.first == "OrvelEngine.TestProbe::GetNativeValue";
    }
    EXPECT_EQ((std::vector<std::string>{"OrvelEngine.Behaviour::get_enabled", "OrvelEngine.Behaviour::set_enabled",
                                        "OrvelEngine.Behaviour::get_isActiveAndEnabled"}),
              behaviourNames);
    EXPECT_TRUE(probeSeen);
    MonoClass* behaviourClass = TestClass("OrvelEngine", "Behaviour");
    for (const std::string& name : behaviourNames)
    {
        // "OrvelEngine.Behaviour::get_enabled" becomes "get_enabled"; the -1 below accepts any
        // parameter count, as getters and setters differ in it.
        const std::string method = name.substr(name.find("::") + 2);
        EXPECT_NE(nullptr, mono_class_get_method_from_name(behaviourClass, method.c_str(), -1)) << name;
    }

    gRecorded.clear();
    SetInternalCallObserver(&Record);
    // The vector was emptied first, so a single name from any of these four functions fails the
    // check.
    RegisterModuleICalls_NScreen();
    RegisterModuleICalls_Umbra();
    ExportFlareLayerBindings();
    ExportAnimatorControllerParameterBindings();
    SetInternalCallObserver(nullptr);
    EXPECT_TRUE(gRecorded.empty());
}
