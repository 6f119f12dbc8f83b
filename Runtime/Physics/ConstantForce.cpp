/*
 * Pushes the Rigidbody on the same game object with four stored vectors each time FixedUpdate
 * runs. AddToManager enters the component's list node with the fixed behaviour manager and
 * RemoveFromManager takes it out again. The vectors are read afresh in each step, so a changed
 * value counts from the next step on.
 */
#include "Runtime/Physics/ConstantForce.h"

#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"

namespace
{
const TransferMetaFlags kVectorFlags = (TransferMetaFlags)0x200000;
const int kForceMode = 0;
}

ConstantForce::ConstantForce(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Force(0.0f, 0.0f, 0.0f), m_RelativeForce(0.0f, 0.0f, 0.0f), m_Torque(0.0f, 0.0f, 0.0f),
      m_RelativeTorque(0.0f, 0.0f, 0.0f), m_FixedUpdateNode(this)
{
}

ConstantForce::~ConstantForce()
{
    // The node is a member, so a list that still held it would point into freed memory once the
    // component is gone.
    m_FixedUpdateNode.RemoveFromList();
}

void ConstantForce::Reset()
{
    Super::Reset();
    m_Force = m_RelativeForce = m_Torque = m_RelativeTorque = Vector3f(0.0f, 0.0f, 0.0f);
}

void ConstantForce::FixedUpdate()
{
    // Only the component's own game object counts: a body on a parent does not.
    Rigidbody* body = GetGameObjectPtr() != nullptr
                          ? static_cast<Rigidbody*>(GetGameObject().QueryComponentExactTypeImplementation(ClassTraits_Rigidbody::kClassID))
                          : nullptr;
    // The body is looked up in each step, so one added later is picked up without further work;
    // until then the error is reported step after step.
    if (body == nullptr)
    {
        ErrorStringObject("ConstantForce requires a Rigidbody component, but non is present.", GetInstanceID());
        return;
    }
    body->AddForce(m_Force, kForceMode);
    body->AddRelativeForce(m_RelativeForce, kForceMode);
    body->AddTorque(m_Torque, kForceMode);
    body->AddRelativeTorque(m_RelativeTorque, kForceMode);
}

void ConstantForce::AddToManager()
{
    GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, -1);
}

void ConstantForce::RemoveFromManager()
{
    GetFixedBehaviourManager().RemoveBehaviour(m_FixedUpdateNode);
}

template<class TransferFunction>
void ConstantForce::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    // A transfer that only remaps object references has nothing to do with four plain vectors, so
    // it ends after the base class.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Force, "m_Force", kVectorFlags);
    transfer.Transfer(m_RelativeForce, "m_RelativeForce", kVectorFlags);
    transfer.Transfer(m_Torque, "m_Torque", kVectorFlags);
    transfer.Transfer(m_RelativeTorque, "m_RelativeTorque", kVectorFlags);
}

IMPLEMENT_OBJECT_CLASS(ConstantForce, ConstantForce)
IMPLEMENT_OBJECT_SERIALIZE(ConstantForce)
