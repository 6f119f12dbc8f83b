#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Strings/ConstantString.h"

/// The list of objects that a scene or file preloads (class 150).
class PreloadData : public NamedObject
{
    DECLARE_OBJECT_CLASS(PreloadData, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    PreloadData(MemLabelIdentifier label, ObjectCreationMode mode);
    ~PreloadData() override;

    /// Its references do not keep objects alive in the unused-asset collection.
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }

    /// Replaces out's contents with the instance IDs of m_Assets, in order.
    void GetInstanceIDArray(dynamic_array<int>& out) const;

    /// The objects to load.
    dynamic_array<PPtr<Object> > m_Assets;
    /// Names of the asset bundles whose objects the load also needs.
    dynamic_array<ConstantString> m_Dependencies;
};
