#pragma once

#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Objects/GameManager.h"

#include <cstdint>
#include <string>
#include <vector>

class AwakeFromLoadQueue;

/// Which moment of the first scene load a list of methods belongs to.
enum RuntimeInitializeLoadType
{
    kAfterSceneLoad = 0,
    kBeforeSceneLoad = 1
};

/// The static script methods the game wants run once when it starts (class 300,
/// manager-context slot 19): stored already ordered, in engine lists and game
/// lists for the moments before and after the awake of the first scene. The
/// player only resolves and calls them.
class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(RuntimeInitializeOnLoadManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    template<class T>
    using ManagerVector = std::vector<T, stl_allocator<T, kMemManager, 16>>;
    typedef ManagerVector<int32_t> IndexList;

    struct ClassInfo
    {
        int32_t m_AssemblyNameIndex = 0;
        int32_t m_NamespaceIndex = 0;
        std::string m_ClassName;
        int32_t m_NumOfMethods = 0;
        int32_t m_MethodIndex = 0;
        bool m_IsOrvelClass = false;

        static const char* GetTypeString() { return "ClassInfo"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    struct ClassMethodInfo
    {
        int32_t m_ClassIndex = 0;
        std::string m_MethodName;
        int32_t m_OrderNumber = 0;

        static const char* GetTypeString() { return "ClassMethodInfo"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    RuntimeInitializeOnLoadManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~RuntimeInitializeOnLoadManager() override;

    static void InitializeClass();
    static void CleanupClass();

    /// Does nothing; the manager has no per-frame work.
    virtual void Update();

    /// Runs the engine's list of the moment, then the game's list.
    void ExecuteInitializeOnLoad(RuntimeInitializeLoadType loadType);
    /// Runs the methods one index list names, in list order; entries whose
    /// indices lie outside their arrays, and classes or methods that cannot be
    /// found, are skipped.
    void ExecuteInitializeOnLoad(IndexList methodIndices);

    ManagerVector<std::string> m_AssemblyNames;
    ManagerVector<std::string> m_NamespaceNames;
    ManagerVector<ClassInfo> m_ClassInfos;
    ManagerVector<ClassMethodInfo> m_ClassMethodInfos;
    IndexList m_BeforeOrvelMethodExecutionOrders;
    IndexList m_AfterOrvelMethodExecutionOrders;
    IndexList m_BeforeMethodExecutionOrders;
    IndexList m_AfterMethodExecutionOrders;
};

// Each string is padded to 4 bytes, and so is the bool of ClassInfo.
template<class TransferFunction>
void RuntimeInitializeOnLoadManager::ClassInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_AssemblyNameIndex, "m_AssemblyNameIndex");
    transfer.Transfer(m_NamespaceIndex, "m_NamespaceIndex");
    transfer.Transfer(m_ClassName, "m_ClassName");
    transfer.Align();
    transfer.Transfer(m_NumOfMethods, "m_NumOfMethods");
    transfer.Transfer(m_MethodIndex, "m_MethodIndex");
    transfer.Transfer(m_IsOrvelClass, "m_IsOrvelClass");
    transfer.Align();
}

template<class TransferFunction>
void RuntimeInitializeOnLoadManager::ClassMethodInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ClassIndex, "m_ClassIndex");
    transfer.Transfer(m_MethodName, "m_MethodName");
    transfer.Align();
    transfer.Transfer(m_OrderNumber, "m_OrderNumber");
}

/// The manager of slot 19; only valid when GetRuntimeInitializeOnLoadManagerPtr is not null.
RuntimeInitializeOnLoadManager& GetRuntimeInitializeOnLoadManager();
/// The manager of slot 19, or null when the global settings held none.
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManagerPtr();

/// The hooks of the scene-loaded callback lists: each runs its moment's methods
/// only for the loading modes of the first scene (2 and 4).
void RuntimeInitializeOnSceneLoadedBeforeAwake(int sceneHandle, AwakeFromLoadQueue& queue, int loadingMode);
void RuntimeInitializeOnSceneLoadedAfterAwake(int sceneHandle, AwakeFromLoadQueue& queue, int loadingMode);

/// How the manager reaches managed code: resolve the class by assembly,
/// namespace and name, find the method by name (any parameter count, base
/// classes too) and call it static without arguments, logging an exception.
/// A class or method not found, or a method that is not static or takes
/// parameters, is skipped silently.
class RuntimeInitializeOnLoadInvoker
{
public:
    virtual ~RuntimeInitializeOnLoadInvoker() {}
    virtual void InvokeStaticMethod(const char* assemblyName, const char* nameSpace, const char* className,
                                    const char* methodName) = 0;
};
/// Replaces the scripting bridge's invoker (null restores it); for tests.
void SetRuntimeInitializeOnLoadInvoker(RuntimeInitializeOnLoadInvoker* invoker);
