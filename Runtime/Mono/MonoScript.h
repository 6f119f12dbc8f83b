#pragma once

#include <cstdint>

#include <string>

#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Mono/TextAsset.h"

/// A script asset (class 115). Only what other code relies on so far: the
/// execution order that orders script components when they are awoken.
class MonoScript : public TextAsset
{
    DECLARE_OBJECT_CLASS(MonoScript, TextAsset)
public:
    MonoScript(MemLabelIdentifier label, ObjectCreationMode mode);
    ~MonoScript() override;

    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }

    /// The managed class the script names; none until the scripting runtime exists.
    MonoClass* GetClass() const { return nullptr; }
    /// The class's name with its namespace; the script asset's name until the scripting runtime exists.
    std::string GetScriptFullClassName() const { return GetName(); }

    int32_t m_ExecutionOrder;
};
