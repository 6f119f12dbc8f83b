#include "Runtime/Physics2D/Effector2D.h"

#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Physics2D/Physics2DManager.h"

Effector2D::Effector2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_UseColliderMask(true), m_EffectorContacts(kMemPhysics), m_EffectorNode(this)
{
}

Effector2D::~Effector2D()
{
    m_EffectorNode.RemoveFromList();
}

void Effector2D::AddToManager()
{
    if (!UseContactUpdate())
        return;
    if (Physics2DManager* manager = GetPhysicsManager2D())
        manager->AddEffectorUpdates(this);
}

void Effector2D::RemoveFromManager()
{
    if (!UseContactUpdate())
        return;
    if (Physics2DManager* manager = GetPhysicsManager2D())
        manager->RemoveEffectorUpdates(this);
}

IMPLEMENT_OBJECT_CLASS(Effector2D, Effector2D)
