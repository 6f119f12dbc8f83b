#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/MonoTypes/ScriptingMethod.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"
#include "Runtime/Objects/TextAsset.h"

/// A script asset (class 115): names one managed class by assembly, namespace
/// and class name, and holds the shared script cache of that class once it
/// is resolved (in its awake).
class MonoScript : public TextAsset
{
    DECLARE_OBJECT_CLASS(MonoScript, TextAsset)
    DECLARE_OBJECT_SERIALIZE()
public:
    MonoScript(MemLabelIdentifier label, ObjectCreationMode mode);
    ~MonoScript() override;

    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }
    void MainThreadCleanup() override;
    /// Resolves the class, unless the loading thread did already (mode bit 2).
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;

    /// The class name without namespace.
    const std::string& GetScriptClassName() const override { return m_ClassName; }
    /// "Namespace.Class", or the class name without a namespace.
    std::string GetScriptFullClassName() const;
    const std::string& GetNameSpace() const { return m_Namespace; }
    const std::string& GetAssemblyName() const { return m_AssemblyName; }

    /// The cache's managed class; null without a cache.
    MonoClass* GetClass() const { return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr; }
    /// The cache's script type; kScriptTypeNotInitialized without a cache.
    int GetScriptType() const { return m_ScriptCache != nullptr ? m_ScriptCache->scriptType : kScriptTypeNotInitialized; }
    const MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    /// The first instance method of the name in the class or its bases.
    ScriptingMethodMono FindMethod(const char* name) const;

    const Hash128& GetPropertiesHash() const { return m_PropertiesHash; }
    int GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int order) { m_ExecutionOrder = order; }

    /// Gives back the cache held (if any) and takes the one of klass.
    void Rebuild(MonoClass* klass);
    /// Takes the cache of klass; for a script holding none.
    void Renew(MonoClass* klass);
    /// Gives back the cache; nothing without one.
    void Release();
    void CleanupScriptCache() { Release(); }
    /// Looks the class up by the three names (null when missing) and rebuilds.
    void RebuildFromAwake();

    void InitializeAndRegisterScript(const OrvelStr& scriptText, const std::string& className,
                                     const std::string& nameSpace, const std::string& assemblyName,
                                     bool isEditorScript);
    void InitializeAndRegisterScript(MonoClass* klass);

    int32_t m_ExecutionOrder;
    /// Set for scripts of an editor assembly.
    bool m_IsEditorScript;
    std::string m_ClassName;
    std::string m_Namespace;
    /// The assembly's file name, ".dll" included.
    std::string m_AssemblyName;

private:
    /// The byte given to the script caches made for this script.
    InitScriptingCacheType CacheInitType() const { return m_IsEditorScript ? 1 : 0; }

    Hash128 m_PropertiesHash;
    MonoScriptCache* m_ScriptCache;
};

/// A new script asset for a managed class, resolved and registered as a runtime script.
MonoScript* CreateMonoScriptFromScriptingType(MonoClass* klass);

// Script class IDs: "assembly:namespace:class", the assembly as the runtime
// names its image (no ".dll"), the namespace empty for the global one, and a
// nested class as its enclosing classes and itself joined by "+".

std::string BuildScriptClassId(MonoClass* klass);
std::string BuildScriptClassId(const std::string& assembly, const std::string& nameSpace, const std::string& className);
void GetScriptClassIdComponents(MonoClass* klass, std::string& assembly, std::string& nameSpace,
                                std::string& className);
/// Splits at ":" (empty parts dropped): three parts fill all three; two leave
/// the namespace empty; any other count leaves namespace and class as they were.
void GetScriptClassIdComponents(const std::string& key, std::string& assembly, std::string& nameSpace,
                                std::string& className);
/// The class the key names; null for an empty key or a missing class.
MonoClass* GetClassFromScriptClassId(const std::string& key);
/// Appends "Outer+...+" and the class's own name.
void AppendNestedClassName(MonoClass* klass, std::string& text);
