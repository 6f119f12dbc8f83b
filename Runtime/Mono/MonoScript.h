#pragma once

#include <cstdint>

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

    int32_t m_ExecutionOrder;
};
