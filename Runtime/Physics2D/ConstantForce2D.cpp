/*
 * Lists behaviours for fixed-step updates and, for the constant-force kind, pushes a 2D body on
 * every such update. The base class owns the list node that AddToManager hands to the fixed
 * behaviour manager and RemoveFromManager takes back. FixedUpdate then reads the three stored
 * values and passes them to the Rigidbody2D on the same game object.
 */
#include "Runtime/Physics2D/ConstantForce2D.h"

#include <cmath>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"

namespace
{
const float kConstantForce2DDegreesToRadians = 0.0174532924f;

bool ConstantForce2DFinite(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}
}

PhysicsUpdateBehaviour2D::PhysicsUpdateBehaviour2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_FixedUpdateNode(this)
{
}

PhysicsUpdateBehaviour2D::~PhysicsUpdateBehaviour2D()
{
    // The node is a member of this object, so it must leave the manager's list before its memory
    // goes, or the list would keep a dangling link.
    m_FixedUpdateNode.RemoveFromList();
}

void PhysicsUpdateBehaviour2D::AddToManager()
{
    GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, -1);
}

void PhysicsUpdateBehaviour2D::RemoveFromManager()
{
    GetFixedBehaviourManager().RemoveBehaviour(m_FixedUpdateNode);
}

ConstantForce2D::ConstantForce2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Force(0.0f, 0.0f), m_RelativeForce(0.0f, 0.0f), m_Torque(0.0f)
{
}

ConstantForce2D::~ConstantForce2D() = default;

void ConstantForce2D::Reset()
{
    Super::Reset();
    m_Force = Vector2f(0.0f, 0.0f);
    m_RelativeForce = Vector2f(0.0f, 0.0f);
    m_Torque = 0.0f;
}

void ConstantForce2D::CheckConsistency()
{
    Super::CheckConsistency();
    // One bad component clears the whole vector: (NaN, 5) becomes (0, 0), not (0, 5).
    if (!ConstantForce2DFinite(m_Force))
        m_Force = Vector2f(0.0f, 0.0f);
    if (!ConstantForce2DFinite(m_RelativeForce))
        m_RelativeForce = Vector2f(0.0f, 0.0f);
    if (!std::isfinite(m_Torque))
        m_Torque = 0.0f;
}

void ConstantForce2D::FixedUpdate()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    Rigidbody2D* body =
        static_cast<Rigidbody2D*>(GetGameObject().QueryComponentExactTypeImplementation(ClassTraits_Rigidbody2D::kClassID));
    // Without a body on the game object the step adds nothing.
    if (body == nullptr)
        return;
    body->AddForce(m_Force, kForceMode2DForce);
    body->AddRelativeForce(m_RelativeForce, kForceMode2DForce);
    // The stored torque is in degrees and is scaled before it reaches the body: 90 is passed as
    // about 1.571.
    body->AddTorque(m_Torque * kConstantForce2DDegreesToRadians, kForceMode2DForce);
}

template<class TransferFunction>
void ConstantForce2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Force, "m_Force");
    transfer.Transfer(m_RelativeForce, "m_RelativeForce");
    transfer.Transfer(m_Torque, "m_Torque");
}

IMPLEMENT_OBJECT_CLASS(PhysicsUpdateBehaviour2D, PhysicsUpdateBehaviour2D)
IMPLEMENT_OBJECT_CLASS(ConstantForce2D, ConstantForce2D)
IMPLEMENT_OBJECT_SERIALIZE(ConstantForce2D)
