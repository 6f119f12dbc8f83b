// The registrations of the animation, particle system and canvas UI modules:
// each adds its four functions to the module manager's lists (the internal
// calls' registration is the scripting bindings'), a full list refuses one and
// says so, and the particle system's four are in the lists of a program that
// links every module.

#include <gtest/gtest.h>

#include <cstdlib>

#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Core/Modules/ModuleManager.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestSupport.h"

TEST(AnimationModuleRegistrationTest, RegistrationAddsTheFourFunctionsInOrder)
{
    // The body runs in a child process, so the added functions do not stay in this process's lists
    // for later tests. Expectations failing in the child would not reach the parent, so the result
    // travels as the exit code, 0 for success. The count of the classes list serves as index into
    // all four lists, which relies on them being equally long beforehand: with 3 entries in each,
    // the module's functions must all land in slot 3.
    EXPECT_EXIT(
        {
            ModuleManager& manager = ModuleManager::Get();
            const uint32_t before = manager.GetFunctions(ModuleManager::kRegisterClassesList).GetNumRegistered();
            RegisterModule_Animation();
            const bool ok =
                manager.GetFunctions(ModuleManager::kRegisterClassesList).m_Callbacks[before] ==
                    &RegisterModuleClasses_Animation &&
                manager.GetFunctions(ModuleManager::kRegisterICallsList).m_Callbacks[before] ==
                    &RegisterModuleICalls_Animation &&
                manager.GetFunctions(ModuleManager::kInitializeList).m_Callbacks[before] ==
                    &InitializeModule_Animation &&
                manager.GetFunctions(ModuleManager::kCleanupList).m_Callbacks[before] == &CleanupModule_Animation;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace
{
// Filler for the initialize list. Its address differs from the module's own function, so the last
// slot shows whether a refused registration overwrote it.
void NotAModuleFunction() {}
}

TEST(AnimationModuleRegistrationTest, AFullListRefusesTheFunctionAndSaysSo)
{
    // Again in a child process, since a filled list would refuse later registrations too. The
    // recorder is created after the filling, so the single expected message comes from the
    // module's registration. The cleanup list is indexed by its own count, taken just before, and
    // its new entry shows that one refusal does not stop the registrations that follow.
    EXPECT_EXIT(
        {
            ModuleManager& manager = ModuleManager::Get();
            // Filled up behind what start-up registered; the other three lists still take theirs.
            while (manager.GetFunctions(ModuleManager::kInitializeList).GetNumRegistered() < (uint32_t)kMaxCallback)
                manager.AddFunction(ModuleManager::kInitializeList, &NotAModuleFunction);
            const uint32_t cleanups = manager.GetFunctions(ModuleManager::kCleanupList).GetNumRegistered();
            LogRecorder log;
            RegisterModule_Animation();
            const CallbackArray<ModuleManager::ModuleFunction>& initialize =
                manager.GetFunctions(ModuleManager::kInitializeList);
            const bool ok =
                log.texts() == std::vector<std::string>{"Callback registration failed. Increase kMaxCallback."} &&
                LogTypeFromMode(log.entries()[0].mode) == kLogTypeError &&
                initialize.GetNumRegistered() == (uint32_t)kMaxCallback &&
                initialize.m_Callbacks[kMaxCallback - 1] == &NotAModuleFunction &&
                manager.GetFunctions(ModuleManager::kCleanupList).m_Callbacks[cleanups] == &CleanupModule_Animation;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ParticleSystemTest, ModuleRegistersItsFourFunctionsAndItsInterface)
{
    const ModuleManager& manager = ModuleManager::Get();
    // Membership is checked, not position, because the place of these entries depends on what else
    // start-up registered before them.
    EXPECT_TRUE(manager.GetFunctions(ModuleManager::kRegisterClassesList).Contains(&RegisterModuleClasses_ParticleSystem));
    EXPECT_TRUE(manager.GetFunctions(ModuleManager::kRegisterICallsList).Contains(&RegisterModuleICalls_ParticleSystem));
    EXPECT_TRUE(manager.GetFunctions(ModuleManager::kInitializeList).Contains(&InitializeModule_ParticleSystem));
    EXPECT_TRUE(manager.GetFunctions(ModuleManager::kCleanupList).Contains(&CleanupModule_ParticleSystem));

    IParticleSystem* previous = GetIParticleSystem();
    // The interface is cleared first, so that a non-null one afterwards can only have come from
    // the initialize function.
    SetIParticleSystem(nullptr);
    InitializeModule_ParticleSystem();
    ASSERT_NE(nullptr, GetIParticleSystem());
    // The flag is raised by hand to show that a call through the interface reaches the particle
    // system manager: SyncJobs must lower it.
    gParticleSystemManager->needSync = true;
    GetIParticleSystem()->SyncJobs();
    EXPECT_FALSE(gParticleSystemManager->needSync);
    CleanupModule_ParticleSystem();
    EXPECT_EQ(nullptr, GetIParticleSystem());
    // Cleanup left the interface null, so the one found at the start is put back for the tests
    // that run after this one.
    SetIParticleSystem(previous);
}

TEST(UIModule, RegistrationAddsTheFourFunctionsInOrder)
{
    // The child process keeps the canvas UI functions out of this process's lists. One index, read
    // from the classes list, is used for all four lists, so they must start out equally long.
    // _Exit ends the child at once, without running exit handlers or static destructors.
    EXPECT_EXIT(
        {
            ModuleManager& manager = ModuleManager::Get();
            const uint32_t before = manager.GetFunctions(ModuleManager::kRegisterClassesList).GetNumRegistered();
            RegisterModule_UI();
            const bool ok =
                manager.GetFunctions(ModuleManager::kRegisterClassesList).m_Callbacks[before] ==
                    &RegisterModuleClasses_UI &&
                manager.GetFunctions(ModuleManager::kRegisterICallsList).m_Callbacks[before] == &RegisterModuleICalls_UI &&
                manager.GetFunctions(ModuleManager::kInitializeList).m_Callbacks[before] == &InitializeModule_UI &&
                manager.GetFunctions(ModuleManager::kCleanupList).m_Callbacks[before] == &CleanupModule_UI;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
