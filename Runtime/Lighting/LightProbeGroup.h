#pragma once

// The light probe group component (class 220): in the player it carries no
// probes of its own (they are baked into the light probes asset); every
// enabled group of an active game object sits in one global list, which the
// global-illumination runtime walks.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"

class LightProbeGroup;

/// A node of the intrusive list of groups; both links are null while unlinked.
/// The list's root links to itself when the list is empty.
struct LightProbeGroupNode
{
    LightProbeGroupNode* next = nullptr;
    LightProbeGroupNode* previous = nullptr;
    LightProbeGroup* owner = nullptr;

    bool IsLinked() const { return next != nullptr; }
    /// Takes the node out of its list and clears both links; an unlinked node is left alone.
    void Unlink();
    /// Links the node right after root.
    void InsertAfter(LightProbeGroupNode& root);
};

class LightProbeGroup : public Behaviour
{
    DECLARE_OBJECT_CLASS(LightProbeGroup, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    LightProbeGroup(MemLabelIdentifier label, ObjectCreationMode mode);
    ~LightProbeGroup() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    /// Moves the group to the front of the list.
    void AddToManager() override;
    /// Takes it out of the list.
    void RemoveFromManager() override;

    const LightProbeGroupNode& GetNode() const { return m_Node; }

private:
    LightProbeGroupNode m_Node;
};

/// The root of the list of groups (the most recently added first after it).
LightProbeGroupNode& GetLightProbeGroups();

namespace LightProbeUtils
{
/// The positions, in input order, that have no earlier input position (kept or
/// not) within 0.05 of them.
void RemoveDuplicateLightProbePositions(const Vector3f* positions, int count, dynamic_array<Vector3f, 4>& output);
}
