#include "Runtime/Core/Modules/ModuleManager.h"

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"

namespace
{
// Created on first use; freed by the run-time clean-up.
RuntimeStatic<ModuleManager> gModuleManager(kMemManager);
}

ModuleManager::ModuleManager()
    : m_Loaded(false)
{
    for (CallbackArray<ModuleFunction>& list : m_Functions)
        list.Clear();
    m_InitCallbacks.Clear();
}

ModuleManager& ModuleManager::Get()
{
    return *gModuleManager;
}

void ModuleManager::Load()
{
    if (m_Loaded)
        return;
    RegisterStaticallyLinkedModules();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    m_InitCallbacks.Invoke(*this);
    m_Loaded = true;
}

void ModuleManager::AddInitCallback(InitCallback callback)
{
    m_InitCallbacks.Register(callback);
}

void ModuleManager::AddFunction(FunctionList list, ModuleFunction function)
{
    m_Functions[list].Register(function);
}

void ModuleManager::Run(FunctionList list)
{
    m_Functions[list].Invoke();
}

void ModuleManager::LoadAndRun(FunctionList list)
{
    Load();
    Run(list);
}
