#pragma once

// The MonoManager (class 116): the game's script assemblies, named by the
// build and loaded from the data folder's "Managed" folder in a fixed order,
// the lookup of managed classes by name and the tables from engine class IDs
// to managed classes and their runtime virtual tables.

#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Containers/dynamic_bitset.h"
#include "Runtime/Mono/ScriptingManager.h"

typedef struct MonoVTable MonoVTable;
typedef struct _MonoAssembly MonoAssembly;

class MonoManager : public ScriptingManager
{
    DECLARE_OBJECT_CLASS(MonoManager, ScriptingManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum AssemblyLoadFailure
    {
        kEverythingLoaded = 0,
        kFailedLoadingScriptAssemblies = 1,
        kFailedLoadingEngineOrEditorAssemblies = 2
    };

    /// What a reload carries from its begin to its end step.
    struct DomainReloadingData
    {
        dynamic_array<int> ids;
        double start = 0.0;
    };

    MonoManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~MonoManager() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Assemblies.
    AssemblyLoadFailure ReloadAssembly();
    AssemblyLoadFailure BeginReloadAssembly(DomainReloadingData& data);
    AssemblyLoadFailure EndReloadAssembly(const DomainReloadingData& data, const dynamic_bitset& mask);
    /// True when an assembly of the mask failed to load.
    bool LoadAssemblies(const dynamic_bitset& mask);
    dynamic_bitset GetSystemAssemblyMask(bool load) const;
    dynamic_bitset GetAvailableDllAssemblyMask() const;
    std::string GetAssemblyPath(int index) const;
    std::string GetAssemblyName(int index) const;
    MonoAssembly* GetAssembly(int index) const;
    int GetAssemblyIndexFromAssemblyName(const std::string& name) const;
    int GetAssemblyIndexFromImage(MonoImage* image) const;
    std::string GetAssemblyIdentifierFromImage(MonoImage* image) const;
    bool IsThisFileAnAssemblyThatCouldChange(const std::string& path) const;
    void RemoveBehavioursFromManager(const dynamic_array<int>& ids);
    /// Why the game cannot run for want of an assembly: the engine assembly or
    /// a script assembly of the list that is missing or failed to load, named
    /// with the reason; empty when every listed assembly is loaded.
    std::string GetRequiredAssemblyError() const;

    /// The loaded image of an assembly index; null when not loaded.
    MonoImage* GetImage(int index) const;
    int GetAssemblyCount() const { return (int)m_AssemblyNames.size(); }
    const std::vector<std::string>& GetAssemblyNames() const { return m_AssemblyNames; }
    void SetAssemblyNames(const std::vector<std::string>& names) { m_AssemblyNames = names; }

    // Classes.
    MonoClass* GetMonoClass(const char* className, const char* nameSpace = "") const;
    MonoClass* GetMonoClassCaseInsensitive(const char* className, const char* nameSpace = "") const;
    std::vector<MonoClass*> GetMonoClassesCaseInsensitive(const char* className) const;
    MonoClass* GetMonoClassWithAssemblyName(const std::string& className, const std::string& nameSpace,
                                            const std::string& assemblyName) const;
    MonoClass* GetBuiltinMonoClass(const char* className, bool optional = false) const;
    MonoClass* GetBuiltinMonoClass(const char* className, const char* nameSpace, bool optional) const;
    static MonoMethod* FindStaticMonoMethod(MonoImage* image, const char* className, const char* nameSpace,
                                            const char* methodName);
    MonoMethod* FindStaticMonoMethod(const char* nameSpace, const char* className, const char* methodName) const;
    MonoMethod* FindStaticMonoMethod(const char* className, const char* methodName) const;

    void RebuildClassIDToScriptingClass() override;
    virtual void RebuildCommonMonoClasses();
    void CleanupClassIDMaps();

    /// A new managed wrapper of the class registered for the engine class ID,
    /// no constructor run; null when there is none (also outside the table).
    MonoObject* MonoInstantiateScriptingWrapperForClassID(int classID) const;

private:
    /// Whether this manager registered the collection's root of the loaded script assets.
    bool m_KeepsScriptAssets = false;
    std::vector<MonoImage*> m_ScriptImages;
    std::vector<std::string> m_AssemblyNames;
    std::vector<MonoVTable*> m_ClassIDToVTable;
    /// Per assembly index, why its last load failed (empty: no failure seen).
    std::vector<std::string> m_AssemblyLoadErrors;
};

/// The manager in manager-context slot 5 (asserting); GetMonoManagerPtr gives null without one.
MonoManager& GetMonoManager();
MonoManager* GetMonoManagerPtr();

/// The data pointer of the class-ID-to-virtual-table table; null when not built.
extern MonoVTable** gClassIDToVTable;

MonoObject* InstantiateScriptingWrapperForClassID(int classID);
