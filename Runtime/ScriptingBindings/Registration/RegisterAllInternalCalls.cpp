#include "Runtime/ScriptingBindings/Registration/RegisterAllInternalCalls.h"

#include <cstddef>

#include "Runtime/Core/Modules/ModuleManager.h"
#include "Runtime/Mono/MonoRuntime.h"

// Every step of the registration, declared from its row.
#define ORVEL_CALLS_GROUP(Library, Group) void Export##Group##Bindings();
#define ORVEL_CALLS_OWN(Library, Group) void Export##Group##Bindings();
#define ORVEL_CALLS_HOOKS(Library, Function) void Function();
#include "Runtime/ScriptingBindings/Core/InternalCallOrder.inc"

namespace
{
// The groups of the engine core, in registration order. ExportCrashReporterBindings
// stands in it twice; binding its names again changes nothing.
const RegistrationFunction sMonoBindingsRegistration[] = {
#define ORVEL_CALLS_GROUP(Library, Group) &Export##Group##Bindings,
#include "Runtime/ScriptingBindings/Core/InternalCallOrder.inc"
};

static_assert(sizeof(sMonoBindingsRegistration) / sizeof(sMonoBindingsRegistration[0]) == 59,
              "the registration table has 59 entries");

// A test program registers the module rows itself, in the rows' order: they
// must be the module manager's order.
constexpr const char* kModuleOrder[] = {
#define ORVEL_MODULE(Name, Functions) #Name,
#include "Runtime/Core/Modules/ModuleList.inc"
#undef ORVEL_MODULE
};
constexpr const char* kModuleRowOrder[] = {
#define ORVEL_CALLS_MODULE(Library, Module) #Module,
#include "Runtime/ScriptingBindings/Core/InternalCallOrder.inc"
};

constexpr bool SameName(const char* a, const char* b)
{
    return *a == *b && (*a == '\0' || SameName(a + 1, b + 1));
}

constexpr bool ModuleRowsFollowTheModuleList()
{
    if (sizeof(kModuleOrder) != sizeof(kModuleRowOrder))
        return false;
    for (size_t i = 0; i < sizeof(kModuleOrder) / sizeof(kModuleOrder[0]); ++i)
        if (!SameName(kModuleOrder[i], kModuleRowOrder[i]))
            return false;
    return true;
}
static_assert(ModuleRowsFollowTheModuleList(),
              "InternalCallOrder.inc names every module of ModuleList.inc, in its order");
}

const RegistrationFunction* GetMonoBindingsRegistration(size_t& count)
{
    count = sizeof(sMonoBindingsRegistration) / sizeof(sMonoBindingsRegistration[0]);
    return sMonoBindingsRegistration;
}

void RegisterAllInternalCalls()
{
    for (RegistrationFunction function : sMonoBindingsRegistration)
        function();
    // The player's own calls after the engine's groups.
#define ORVEL_CALLS_OWN(Library, Group) Export##Group##Bindings();
#include "Runtime/ScriptingBindings/Core/InternalCallOrder.inc"
    ModuleManager& modules = ModuleManager::Get();
    modules.Load();
    const CallbackArray<ModuleManager::ModuleFunction>& list = modules.GetFunctions(ModuleManager::kRegisterICallsList);
    for (uint32_t i = 0; i < list.m_NumRegistered; ++i)
        list.m_Callbacks[i]();
}

void InitializeScriptingBindings()
{
    GetScriptingStartupHooks().registerInternalCalls = &RegisterAllInternalCalls;
#define ORVEL_CALLS_HOOKS(Library, Function) Function();
#include "Runtime/ScriptingBindings/Core/InternalCallOrder.inc"
}
