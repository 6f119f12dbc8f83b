// The registration of the object, component, game object, behaviour, script
// component, transform, time, random, preferences, debug, math and scene
// groups and of the input and application groups, which lie in binding
// libraries of their own: each registers as many calls as the table says, every one an
// internal call of the engine assembly. With the runtime started on every
// call (the object calls' own tests are the core calls', ObjectBindingTests).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Mono/Tests/Support/RegistrationTestSupport.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"

namespace
{
class ObjectBindingTest : public ::testing::Test
{
};
}

TEST_F(ObjectBindingTest, RegistrationOfTheGroups)
{
    struct Group
    {
        void (*registration)();
        const char* name;
        size_t count;
    };
    const Group groups[] = {
        {&ExportOrvelEngineObjectBindings, "Object", 15},
        {&ExportOrvelEngineComponentBindings, "Component", 9},
        {&ExportOrvelEngineGameObjectBindings, "GameObject", 32},
        {&ExportOrvelEngineBehaviourBindings, "Behaviour", 3},
        {&ExportOrvelEngineDizoDadurizedBindings, "DizoDadurized", 15},
        {&ExportOrvelEngineTransformBindings, "Transform", 43},
        {&ExportOrvelEngineTimeBindings, "Time", 18},
        {&ExportOrvelEngineRandomBindings, "Random", 10},
        {&ExportPlayerPrefsBindings, "PlayerPrefs", 10},
        {&ExportOrvelEngineDebugBindings, "Debug", 10},
        {&ExportMathBindings, "Math", 53},
        {&ExportSceneManagerBindings, "SceneManager", 12},
        {&ExportSceneBindings, "Scene", 8},
        {&ExportOrvelEngineInputBindings, "Input", 69},
        // 59 of the engine's table and the player's QuitWithExitCode.
        {&ExportOrvelEngineApplicationBindings, "Application", 60},
    };
    for (const Group& group : groups)
    {
        const std::vector<std::string> names = registrationtests::RecordRegistration(group.registration);
        EXPECT_EQ(group.count, names.size()) << group.name;
        for (const std::string& name : names)
            EXPECT_TRUE(registrationtests::IsDeclaredInternalCall(name)) << name << " is an internal call";
    }
}
