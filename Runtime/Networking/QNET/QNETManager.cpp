/*
 * Owns the single library manager and connects it to the engine: InitializeClass creates it, fills
 * the player-loop slot and registers the network interface, and Cleanup undoes this. Once per
 * frame the slot calls QNetUpdate, which goes through the ScriptingUpdater singleton to a managed
 * static method. The updater outlives the manager, and its method pointer is cleared and looked up
 * again by the two callbacks it registers.
 */
#include "Runtime/Networking/QNET/QNETManager.h"

#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/MonoTypes/ScriptingModuleClasses.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Networking/QNET/NetLibraryManager.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"

namespace
{
// Null means not started; the functions of QNETManager decide by this pointer alone whether there
// is anything to do.
QNET::NetLibraryManager* s_QNETLibraryManager = nullptr;

void FillQNETScriptingUpdater()
{
    QNET::ScriptingUpdater::Get().SetUpdatePointer();
}

void ClearQNETScriptingUpdater()
{
    QNET::ScriptingUpdater::Get().ClearUpdatePointer();
}
} // namespace

void QNETManager::InitializeClass(const QNETGlobalProfile* profile)
{
    if (s_QNETLibraryManager != nullptr)
        return;
    s_QNETLibraryManager =
        profile != nullptr ? new QNET::NetLibraryManager(*profile) : new QNET::NetLibraryManager();
    QNET::ScriptingUpdater::Init();
    SetINetwork(s_QNETLibraryManager);
}

void QNETManager::Cleanup()
{
    if (s_QNETLibraryManager == nullptr)
        return;
    // The slot and the interface are emptied before the delete, so neither still leads to the
    // manager while it is being destroyed.
    QNET::ScriptingUpdater::Cleanup();
    SetINetwork(nullptr);
    delete s_QNETLibraryManager;
    s_QNETLibraryManager = nullptr;
}

QNET::NetLibraryManager& QNETManager::Get()
{
    // The return below dereferences the pointer, so it relies on the raise leaving this function.
    if (s_QNETLibraryManager == nullptr)
        Scripting::RaiseNullException(
            "Before using the library you should call Init() and do not forget to call Shutdown() afterwards");
    return *s_QNETLibraryManager;
}

bool QNETManager::IsStarted()
{
    return s_QNETLibraryManager != nullptr && s_QNETLibraryManager->IsInitialized();
}

namespace QNET
{
ScriptingUpdater& ScriptingUpdater::Get()
{
    // Created on first use and never deleted, so the registered callbacks can reach it for as long
    // as the process runs.
    static ScriptingUpdater* s_Updater = new ScriptingUpdater();
    return *s_Updater;
}

ScriptingUpdater::ScriptingUpdater()
    : m_Update(OptionalMethod(kQNetAssemblyName, kQNetNameSpace, "NetworkIdentity", "QNetStaticUpdate"))
{
    // Registered once, in the only constructor call. Get must have run before these callbacks can
    // take effect.
    SetupModuleScriptingClasses(&FillQNETScriptingUpdater, &ClearQNETScriptingUpdater);
}

void ScriptingUpdater::SetUpdatePointer()
{
    m_Update = OptionalMethod(kQNetAssemblyName, kQNetNameSpace, "NetworkIdentity", "QNetStaticUpdate");
}

void ScriptingUpdater::Init()
{
    // Only stores the hook; the updater and its method lookup come with the first Get.
    gPlayerLoopCallbacks.QNetUpdate = &QNetUpdate;
}

void ScriptingUpdater::Cleanup()
{
    gPlayerLoopCallbacks.QNetUpdate = nullptr;
}

void ScriptingUpdater::Update()
{
    // Null when the lookup found no method, or between a clear and the next set; the frame then
    // passes without a call.
    if (m_Update.IsNull())
        return;
    ScriptingInvocationNoArgs call(m_Update);
    call.Invoke();
}

std::string QNETAsset::GetAssetId(Orvel::GameObject&)
{
    return std::string();
}
} // namespace QNET

void QNetUpdate()
{
    QNET::ScriptingUpdater::Get().Update();
}

// The module's initialise and clean-up have nothing to do: scripts start and
// stop the manager through the bindings.
void InitializeModule_QNET()
{
}

void CleanupModule_QNET()
{
}
