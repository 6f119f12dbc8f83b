/*
 * Runs stored static script methods around a scene load, one pass before the scene's objects awake
 * and one after. InitializeClass hooks two free functions into the global scene-loaded callbacks;
 * these filter on the loading mode, fetch the manager from the context and hand it a load type.
 * The manager walks the two index lists of that type and resolves each entry through the tables
 * that Transfer fills. The resulting names go to the current invoker, the scripting bridge unless
 * another was set.
 */
#include "Runtime/Player/RuntimeInitializeOnLoadManager.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/OrvelScene.h"

#include <utility>

namespace
{
/// The loading modes that run the stored methods: the player's first scene
/// (2) and the other first-load mode (4).
bool RunsInitializeOnLoad(int loadingMode)
{
    return loadingMode == RuntimeSceneManager::kLoadSceneFirstScene || loadingMode == 4;
}

/// Calls through the scripting bridge.
class ScriptingBridgeInvoker : public RuntimeInitializeOnLoadInvoker
{
public:
    // Resolves the class, then the method, by name. A name that is not found ends the call without
    // a message, so the caller's loop goes on with the next method.
    void InvokeStaticMethod(const char* assemblyName, const char* nameSpace, const char* className,
                            const char* methodName) override
    {
        MonoClass* klass = scripting_class_from_fullname(assemblyName, nameSpace, className);
        if (klass == nullptr)
            return;
        // The lookup goes by name; the checks below decide whether the method found can be called.
        const ScriptingMethodMono method = scripting_class_get_method_from_name(klass, methodName, -1);
        if (method.IsNull())
            return;
        // Only a static method without parameters can be called without an object and arguments.
        if (scripting_method_is_instance(method) || scripting_method_get_argument_count(method) != 0)
            return;
        ScriptingInvocation invocation(method);
        invocation.logException = true;
        invocation.Invoke();
    }
};

ScriptingBridgeInvoker s_BridgeInvoker;
// Never null: it starts at the bridge and the setter falls back to it, so the loop below calls
// through it unchecked.
RuntimeInitializeOnLoadInvoker* s_Invoker = &s_BridgeInvoker;

template<class Vector>
bool InRange(const Vector& vector, int32_t index)
{
    // With three elements, 0 to 2 pass while -1 and 3 fail; an empty vector refuses every index.
    return index >= 0 && static_cast<size_t>(index) < vector.size();
}
}

void SetRuntimeInitializeOnLoadInvoker(RuntimeInitializeOnLoadInvoker* invoker)
{
    // Null restores the bridge. The pointer is kept without ownership, so an invoker must outlive
    // its time as the current one.
    s_Invoker = invoker != nullptr ? invoker : &s_BridgeInvoker;
}

RuntimeInitializeOnLoadManager::RuntimeInitializeOnLoadManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
{
}

RuntimeInitializeOnLoadManager::~RuntimeInitializeOnLoadManager()
{
}

void RuntimeInitializeOnLoadManager::InitializeClass()
{
    // The callbacks carry no instance and look the manager up at each call. CleanupClass must
    // unregister these same two functions.
    GlobalCallbacks::Get().sceneLoadedBeforeAwake.Register(RuntimeInitializeOnSceneLoadedBeforeAwake);
    GlobalCallbacks::Get().sceneLoadedAfterAwake.Register(RuntimeInitializeOnSceneLoadedAfterAwake);
}

void RuntimeInitializeOnLoadManager::CleanupClass()
{
    GlobalCallbacks::Get().sceneLoadedBeforeAwake.Unregister(RuntimeInitializeOnSceneLoadedBeforeAwake);
    GlobalCallbacks::Get().sceneLoadedAfterAwake.Unregister(RuntimeInitializeOnSceneLoadedAfterAwake);
}

void RuntimeInitializeOnLoadManager::Update()
{
}

template<class TransferFunction>
void RuntimeInitializeOnLoadManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The manager holds no object references.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        // The order of these calls and the Align steps between them define the stored layout;
        // moving one changes how existing data is read.
        transfer.SetVersion(1);
        transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
        transfer.Transfer(m_NamespaceNames, "m_NamespaceNames");
        transfer.Transfer(m_ClassInfos, "m_ClassInfos");
        transfer.Align();
        transfer.Transfer(m_ClassMethodInfos, "m_ClassMethodInfos");
        transfer.Align();
        transfer.Transfer(m_BeforeOrvelMethodExecutionOrders, "m_BeforeOrvelMethodExecutionOrders");
        transfer.Transfer(m_AfterOrvelMethodExecutionOrders, "m_AfterOrvelMethodExecutionOrders");
        transfer.Transfer(m_BeforeMethodExecutionOrders, "m_BeforeMethodExecutionOrders");
        transfer.Transfer(m_AfterMethodExecutionOrders, "m_AfterMethodExecutionOrders");
        transfer.Align();
    }
}

void RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(RuntimeInitializeLoadType loadType)
{
    if (loadType == kBeforeSceneLoad)
    {
        // The first list finishes before the second starts: {3, 1} followed by {0} calls methods
        // 3, 1, 0.
        ExecuteInitializeOnLoad(m_BeforeOrvelMethodExecutionOrders);
        ExecuteInitializeOnLoad(m_BeforeMethodExecutionOrders);
    }
    else
    {
        // Every load type other than kBeforeSceneLoad ends up here.
        ExecuteInitializeOnLoad(m_AfterOrvelMethodExecutionOrders);
        ExecuteInitializeOnLoad(m_AfterMethodExecutionOrders);
    }
}

// List order is call order, and an index listed twice is invoked twice. For example, entry 4
// selects m_ClassMethodInfos[4]; if its class index is 1, m_ClassInfos[1] gives the class name and
// the indices of the assembly and namespace names.
void RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(IndexList methodIndices)
{
    for (const int32_t index : methodIndices)
    {
        // Stored indices are not trusted: an entry pointing outside its array is skipped.
        if (!InRange(m_ClassMethodInfos, index))
            continue;
        const ClassMethodInfo& method = m_ClassMethodInfos[index];
        if (!InRange(m_ClassInfos, method.m_ClassIndex))
            continue;
        const ClassInfo& klass = m_ClassInfos[method.m_ClassIndex];
        if (!InRange(m_AssemblyNames, klass.m_AssemblyNameIndex) || !InRange(m_NamespaceNames, klass.m_NamespaceIndex))
            continue;
        // Copies: a method may load objects and so reach this manager again.
        const std::string assemblyName = m_AssemblyNames[klass.m_AssemblyNameIndex];
        const std::string nameSpace = m_NamespaceNames[klass.m_NamespaceIndex];
        const std::string className = klass.m_ClassName;
        const std::string methodName = method.m_MethodName;
        // The local strings keep these character pointers valid until the call returns.
        s_Invoker->InvokeStaticMethod(assemblyName.c_str(), nameSpace.c_str(), className.c_str(), methodName.c_str());
    }
}

RuntimeInitializeOnLoadManager& GetRuntimeInitializeOnLoadManager()
{
    // Needs a loaded manager; where there may be none, use the pointer getter and test its result.
    return *GetRuntimeInitializeOnLoadManagerPtr();
}

RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManagerPtr()
{
    // The cast gives null when the context holds no manager or an object of another type.
    return dynamic_cast<RuntimeInitializeOnLoadManager*>(
        GetManagerPtrFromContext(ManagerContext::kRuntimeInitializeOnLoadManager));
}

void RuntimeInitializeOnSceneLoadedBeforeAwake(int, AwakeFromLoadQueue&, int loadingMode)
{
    if (!RunsInitializeOnLoad(loadingMode))
        return;
    // Without a manager the scene load simply continues and no method runs.
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManagerPtr())
        manager->ExecuteInitializeOnLoad(kBeforeSceneLoad);
}

void RuntimeInitializeOnSceneLoadedAfterAwake(int, AwakeFromLoadQueue&, int loadingMode)
{
    // The same filter as before awake, so a load that gets one pass also qualifies for the other.
    if (!RunsInitializeOnLoad(loadingMode))
        return;
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManagerPtr())
        manager->ExecuteInitializeOnLoad(kAfterSceneLoad);
}

IMPLEMENT_OBJECT_CLASS(RuntimeInitializeOnLoadManager, RuntimeInitializeOnLoadManager)
IMPLEMENT_OBJECT_SERIALIZE(RuntimeInitializeOnLoadManager)
