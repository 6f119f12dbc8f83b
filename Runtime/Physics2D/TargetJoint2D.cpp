/*
 * Keeps the settings of a joint that pulls an anchor on the body towards a world target, and turns
 * them into a solver mouse joint. Create copies the stored members into a definition and passes it
 * to FinalizeCreateJoint. From then on the setters write the member first and, if m_Joint is set,
 * bring the solver joint into line. CheckConsistency puts the members themselves back into range,
 * whatever wrote them.
 */
#include "Runtime/Physics2D/TargetJoint2D.h"

#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/JointMotor2D.h"
#include "Runtime/Physics2D/solver/b2MouseJoint.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"

namespace
{
float ClampTargetLimit(float value)
{
    return ClampJoint2DValue(value, 0.0f, 1000000.0f);
}

// One bad component discards both: (NaN, 3) becomes (0, 0), not (0, 3).
void ZeroNonFiniteTargetVector(Vector2f& value)
{
    if (!IsFinite(value.x) || !IsFinite(value.y))
        value = Vector2f(0.0f, 0.0f);
}
}

TargetJoint2D::TargetJoint2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Anchor(0.0f, 0.0f)
    , m_Target(0.0f, 0.0f)
    , m_MaxForce(10000.0f)
    , m_DampingRatio(1.0f)
    , m_Frequency(5.0f)
    , m_AutoConfigureTarget(true)
{
}

TargetJoint2D::~TargetJoint2D()
{
}

void TargetJoint2D::Reset()
{
    Super::Reset();
    m_Anchor = Vector2f(0.0f, 0.0f);
    m_Target = Vector2f(0.0f, 0.0f);
    m_AutoConfigureTarget = true;
    m_MaxForce = 10000.0f;
    m_DampingRatio = 1.0f;
    m_Frequency = 5.0f;
}

void TargetJoint2D::SmartReset()
{
    Super::SmartReset();
    AutoConfigureTarget();
}

void TargetJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    ZeroNonFiniteTargetVector(m_Anchor);
    ZeroNonFiniteTargetVector(m_Target);
    m_MaxForce = ClampTargetLimit(m_MaxForce);
    m_DampingRatio = ClampJoint2DValue(m_DampingRatio, 0.0f, 1.0f);
    m_Frequency = ClampTargetLimit(m_Frequency);
    m_ConnectedRigidBody = PPtr<Rigidbody2D>();
    m_EnableCollision = true;
}

void TargetJoint2D::AutoConfigureTarget()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    const Vector3f position = GetGameObject().GetComponentTransform().GetPosition();
    m_Target = Vector2f(position.x, position.y);
}

b2MouseJoint* TargetJoint2D::GetMouseJoint() const
{
    // The joint is built from the b2MouseJointDef in Create, so the downcast holds. Null stays
    // null, which is what the setters test for.
    return static_cast<b2MouseJoint*>(m_Joint);
}

void TargetJoint2D::Create()
{
    if (!CanCreateJoint())
        return;
    // This must come before m_Target is read below. It overwrites a stored target unless
    // m_ConfiguredInPlay is set.
    if (m_AutoConfigureTarget && !m_ConfiguredInPlay)
        AutoConfigureTarget();
    const Vector3f scale = GetGameObject().GetComponentTransform().GetWorldScaleLossy();
    b2MouseJointDef definition;
    definition.target = b2Vec2(m_Target.x, m_Target.y);
    // The anchor is stored unscaled and the solver knows no scale, so it is applied here: anchor
    // (1, 2) under scale (2, 3) gives (2, 6).
    definition.localAnchorB = b2Vec2(m_Anchor.x * scale.x, m_Anchor.y * scale.y);
    definition.maxForce = m_MaxForce;
    definition.frequencyHz = m_Frequency;
    definition.dampingRatio = m_DampingRatio;
    FinalizeCreateJoint(&definition);
}

void TargetJoint2D::SetAnchor(const Vector2f& anchor)
{
    m_Anchor = anchor;
    // The scaled anchor reaches the solver through the definition in Create, so a live joint has
    // to be built again.
    if (m_Joint != nullptr)
        ReCreate(false);
}

void TargetJoint2D::SetTarget(const Vector2f& target)
{
    // m_AutoConfigureTarget is left as it is, so a later Create may replace this target with the
    // transform's position.
    m_Target = target;
    if (b2MouseJoint* joint = GetMouseJoint())
        joint->SetTarget(b2Vec2(target.x, target.y));
}

void TargetJoint2D::SetMaxForce(float force)
{
    m_MaxForce = ClampTargetLimit(force);
    if (b2MouseJoint* joint = GetMouseJoint())
        joint->SetMaxForce(m_MaxForce);
}

void TargetJoint2D::SetDampingRatio(float ratio)
{
    m_DampingRatio = ClampJoint2DValue(ratio, 0.0f, 1.0f);
    if (b2MouseJoint* joint = GetMouseJoint())
        joint->SetDampingRatio(m_DampingRatio);
}

void TargetJoint2D::SetFrequency(float frequency)
{
    m_Frequency = ClampTargetLimit(frequency);
    if (b2MouseJoint* joint = GetMouseJoint())
        joint->SetFrequency(m_Frequency);
}

void TargetJoint2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // With this bit set the members go through their own setters, which clamp the three floats and
    // update a joint that already exists.
    if ((mode & 0x10) == 0)
        return;
    SetTarget(m_Target);
    SetMaxForce(m_MaxForce);
    SetDampingRatio(m_DampingRatio);
    SetFrequency(m_Frequency);
}

template<class TransferFunction>
void TargetJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The fields below hold no object references, so a pass that remaps references is done after
    // the base class.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Target, "m_Target");
    transfer.Transfer(m_AutoConfigureTarget, "m_AutoConfigureTarget");
    // The bool before this takes one byte; the padding puts the floats that follow back on an
    // aligned offset. Reading and writing share this order.
    transfer.Align();
    transfer.Transfer(m_MaxForce, "m_MaxForce");
    transfer.Transfer(m_DampingRatio, "m_DampingRatio");
    transfer.Transfer(m_Frequency, "m_Frequency");
}

IMPLEMENT_OBJECT_CLASS(TargetJoint2D, TargetJoint2D)
IMPLEMENT_OBJECT_SERIALIZE(TargetJoint2D)
