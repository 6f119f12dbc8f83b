// The audio module's registration into the module manager's four lists, its
// refusal by a full list, and the interface it installs and removes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"

namespace
{
// Filler for the full-list test: its address differs from the audio functions, so LastOf can tell
// which of them came last.
void NotAnAudioModuleFunction() {}

std::vector<std::string> gModuleLog;
void RecordModuleLog(const std::string& text, int, const char*, int, int, int, int, CppLogCallback)
{
    // The console line ends with a new line; the message is what precedes it.
    gModuleLog.push_back(text.substr(0, text.find_last_not_of('\n') + 1));
}

/// The function last added to a list.
ModuleManager::ModuleFunction LastOf(ModuleManager::FunctionList list)
{
    const CallbackArray<ModuleManager::ModuleFunction>& functions = ModuleManager::Get().GetFunctions(list);
    // An empty list answers null, since the index count - 1 would otherwise fall outside the
    // array.
    return functions.GetNumRegistered() ? functions.m_Callbacks[functions.GetNumRegistered() - 1] : nullptr;
}
}

TEST(AudioModuleRegistration, AppendsItsFourFunctionsAndAFullListRefusesOne)
{
    // The block runs in a child process, so the stuffed lists vanish with it and other tests keep
    // the real ones. Checks are gathered in ok and reported through the exit code, because a
    // failed expectation in the child would not reach the parent. The second registration meets
    // one full list, so exactly one message is expected, and the filler must still be last there.
    EXPECT_EXIT(
        {
            RegisterModule_Audio();
            bool ok = LastOf(ModuleManager::kRegisterClassesList) == &RegisterModuleClasses_Audio &&
                      LastOf(ModuleManager::kRegisterICallsList) == &RegisterModuleICalls_Audio &&
                      LastOf(ModuleManager::kInitializeList) == &InitializeModule_Audio &&
                      LastOf(ModuleManager::kCleanupList) == &CleanupModule_Audio;
            ModuleManager& manager = ModuleManager::Get();
            while (manager.GetFunctions(ModuleManager::kRegisterICallsList).GetNumRegistered() < (uint32_t)kMaxCallback)
                manager.AddFunction(ModuleManager::kRegisterICallsList, &NotAnAudioModuleFunction);
            RegisterLogToConsole(&RecordModuleLog);
            RegisterModule_Audio();
            UnregisterLogToConsole(&RecordModuleLog);
            ok = ok && gModuleLog == std::vector<std::string>{"Callback registration failed. Increase kMaxCallback."} &&
                 LastOf(ModuleManager::kRegisterICallsList) == &NotAnAudioModuleFunction &&
                 LastOf(ModuleManager::kInitializeList) == &InitializeModule_Audio;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(AudioModuleRegistration, InitializationInstallsTheModuleAndCleanUpRemovesIt)
{
    IAudio* before = GetIAudio();
    // The slot is emptied first, so a non-null interface afterwards can come from the
    // initialization alone.
    SetIAudio(nullptr);
    InitializeModule_Audio();
    IAudio* installed = GetIAudio();
    ASSERT_NE(nullptr, installed);
    EXPECT_NE(nullptr, dynamic_cast<AudioModule*>(installed));
    // An address divisible by 16 leaves remainder 0; for example 0x1010 passes and 0x1018 leaves
    // 8.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(installed) % 16) << "aligned to 16";
    // Calls through the installed interface with a null filter, which must be harmless.
    installed->DeleteAudioCustomFilter(nullptr);
    CleanupModule_Audio();
    EXPECT_EQ(nullptr, GetIAudio());
    // The interface found at the start goes back, as the tests that follow share this global.
    SetIAudio(before);
}
