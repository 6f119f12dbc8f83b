/*
 * Keeps light probe groups in one global intrusive list and thins out probe positions that lie
 * close together. Each group embeds its own node, links it in AddToManager and unlinks it in
 * RemoveFromManager or at the latest in its destructor, so the list holds no node of a destroyed
 * group.
 */
#include "Runtime/Lighting/LightProbeGroup.h"

#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
/// The root, linked to itself from start-up; its links are cleared at exit.
struct LightProbeGroupRoot
{
    LightProbeGroupNode node;
    LightProbeGroupRoot() { node.next = node.previous = &node; }
    ~LightProbeGroupRoot() { node.next = node.previous = nullptr; }
};

LightProbeGroupRoot& LightProbeGroupListRoot()
{
    // Built on first use, so the root is already linked to itself when the first group asks for
    // it.
    static LightProbeGroupRoot s_Root;
    return s_Root;
}
} // namespace

void LightProbeGroupNode::Unlink()
{
    if (!IsLinked())
        return;
    next->previous = previous;
    previous->next = next;
    next = previous = nullptr;
}

void LightProbeGroupNode::InsertAfter(LightProbeGroupNode& root)
{
    // In an empty list root.next is the root itself, so the same four assignments leave both root
    // links on this node.
    next = root.next;
    previous = &root;
    root.next->previous = this;
    root.next = this;
}

LightProbeGroupNode& GetLightProbeGroups()
{
    return LightProbeGroupListRoot().node;
}

LightProbeGroup::LightProbeGroup(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    m_Node.owner = this;
}

LightProbeGroup::~LightProbeGroup()
{
    m_Node.Unlink();
}

void LightProbeGroup::AddToManager()
{
    // InsertAfter overwrites the links without looking at them, so a listed node must leave its
    // old place first.
    m_Node.Unlink();
    m_Node.InsertAfter(GetLightProbeGroups());
}

void LightProbeGroup::RemoveFromManager()
{
    m_Node.Unlink();
}

template<class TransferFunction>
void LightProbeGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_CLASS(LightProbeGroup, LightProbeGroup)
IMPLEMENT_OBJECT_SERIALIZE(LightProbeGroup)

void LightProbeUtils::RemoveDuplicateLightProbePositions(const Vector3f* positions, int count,
                                                         dynamic_array<Vector3f, 4>& output)
{
    // positions must not point into output, which is emptied before the first read.
    output.clear_dealloc();
    for (int i = 0; i < count; ++i)
    {
        bool duplicate = false;
        for (int j = 0; j < i && !duplicate; ++j)
        {
            const Vector3f d = positions[i] - positions[j];
            // Compares squared lengths, 0.05 squared. Dropped points still count: for x = 0, 0.04
            // and 0.08 the second falls to the first and the third to the second, so one point is
            // left.
            duplicate = d.x * d.x + d.y * d.y + d.z * d.z < 0.0025000002f;
        }
        if (!duplicate)
            output.push_back(positions[i]);
    }
}
