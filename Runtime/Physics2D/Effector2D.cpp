#include "Runtime/Physics2D/Effector2D.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/Physics2DManager.h"

Effector2D::Effector2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_UseColliderMask(true), m_ColliderMask(-1), m_EffectorContacts(kMemPhysics), m_EffectorNode(this)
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

namespace
{
/// Whether collider (used by an effector) lets other touch it.
bool EffectorAccepts(Collider2D* collider, Collider2D* other)
{
    Effector2D* effector = collider->GetEffector();
    if (effector == nullptr || effector->IgnoreContacts())
        return false;
    const int layer = other->GetGameObjectPtr() != nullptr ? other->GetGameObject().GetLayer() : 0;
    if ((effector->m_ColliderMask & (1 << layer)) == 0)
        return false;
    b2Body* body = other->GetAttachedBody();
    return body == nullptr || body->GetType() != b2_staticBody;
}
}

bool Effector2D::CheckEffectorColliderMask(Collider2D* a, Collider2D* b)
{
    if (!a->GetEnabled() || !b->GetEnabled())
        return false;
    if (a->GetUsedByEffector() && !EffectorAccepts(a, b))
        return false;
    if (b->GetUsedByEffector() && !EffectorAccepts(b, a))
        return false;
    return true;
}

IMPLEMENT_OBJECT_CLASS(Effector2D, Effector2D)
