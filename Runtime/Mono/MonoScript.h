#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Mono/TextAsset.h"

/// What a script's class is, as its script cache records it.
enum MonoScriptType
{
    kScriptTypeBehaviour = 0,
    kScriptTypeScriptableObject = 1,
    kScriptTypeNotInitialized = -1,
    kScriptTypeClassNotDerived = -2,
    kScriptTypeClassNameMismatch = -3,
    kScriptTypeClassIsAbstract = -4,
    kScriptTypeClassIsInterface = -5,
    kScriptTypeClassIsGeneric = -6
};

/// A script asset (class 115): the managed class a script component runs,
/// with what its script cache knows of the class.
class MonoScript : public TextAsset
{
    DECLARE_OBJECT_CLASS(MonoScript, TextAsset)
public:
    MonoScript(MemLabelIdentifier label, ObjectCreationMode mode);
    ~MonoScript() override;

    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }

    /// The script's managed class; null without a cache.
    MonoClass* GetClass() const { return m_ScriptClass; }
    /// The cache's type; kScriptTypeNotInitialized without a cache.
    int GetScriptType() const { return m_ScriptType; }
    /// The class name without namespace; the stored name without a class.
    std::string GetScriptClassName() const;
    /// "Namespace.Class", or the class name without a namespace.
    std::string GetScriptFullClassName() const;

    /// Records the cache: the class (null: none) and its type.
    void SetScriptCache(MonoClass* klass, int scriptType);

    int32_t m_ExecutionOrder;
    /// Set for scripts of an "Editor" folder.
    bool m_IsEditorScript;
    std::string m_ClassName;
    std::string m_Namespace;

private:
    MonoClass* m_ScriptClass;
    int m_ScriptType;
};

/// A new script asset for a managed class, registered as a runtime script.
/// Script assets are made from their classes once the script cache exists;
/// until then there is none.
MonoScript* CreateMonoScriptFromScriptingType(MonoClass* klass);
