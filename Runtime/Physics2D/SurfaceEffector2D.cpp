#include "Runtime/Physics2D/SurfaceEffector2D.h"

#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Physics2D/EffectorForces2D.h"

namespace
{
const float kSurfaceMaxSpeed = 1000000.0f;
}

SurfaceEffector2D::SurfaceEffector2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Speed(1.0f), m_SpeedVariation(0.0f), m_ForceScale(0.1f), m_UseContactForce(false),
      m_UseFriction(true), m_UseBounce(true)
{
}

SurfaceEffector2D::~SurfaceEffector2D() = default;

void SurfaceEffector2D::Reset()
{
    Super::Reset();
    m_Speed = 1.0f;
    m_SpeedVariation = 0.0f;
    m_ForceScale = 0.1f;
    m_UseContactForce = false;
    m_UseFriction = true;
    m_UseBounce = true;
}

void SurfaceEffector2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Speed = ClampEffectorValue2D(m_Speed, -kSurfaceMaxSpeed, kSurfaceMaxSpeed);
    m_SpeedVariation = ClampEffectorValue2D(m_SpeedVariation, -kSurfaceMaxSpeed, kSurfaceMaxSpeed);
    m_ForceScale = ClampEffectorValue2D(m_ForceScale, 0.0f, 1.0f);
}

void SurfaceEffector2D::SetSpeed(float speed)
{
    m_Speed = ClampEffectorValue2D(speed, -kSurfaceMaxSpeed, kSurfaceMaxSpeed);
}

void SurfaceEffector2D::SetSpeedVariation(float variation)
{
    m_SpeedVariation = ClampEffectorValue2D(variation, -kSurfaceMaxSpeed, kSurfaceMaxSpeed);
}

void SurfaceEffector2D::SetForceScale(float scale)
{
    m_ForceScale = ClampEffectorValue2D(scale, 0.0f, 1.0f);
}

void SurfaceEffector2D::SetUseFriction(bool use)
{
    m_UseFriction = use;
    UpdateFrictionBounceContacts();
}

void SurfaceEffector2D::SetUseBounce(bool use)
{
    m_UseBounce = use;
    UpdateFrictionBounceContacts();
}

void SurfaceEffector2D::BeginContactCallback(EffectorContact& record)
{
    if (!m_UseFriction)
        record.contact->friction = 0.0f;
    if (!m_UseBounce)
        record.contact->restitution = 0.0f;
}

void SurfaceEffector2D::UpdateFrictionBounceContacts()
{
    for (const EffectorContact& record : m_EffectorContacts)
    {
        b2Contact* contact = record.contact;
        if (m_UseFriction)
            contact->ResetFriction();
        else
            contact->friction = 0.0f;
        if (m_UseBounce)
            contact->ResetRestitution();
        else
            contact->restitution = 0.0f;
    }
}

void SurfaceEffector2D::ContactUpdateCallback(float /*timeStep*/)
{
    for (size_t i = 0; i < m_EffectorContacts.size(); ++i)
    {
        const EffectorContact& record = m_EffectorContacts[i];
        b2WorldManifold worldManifold;
        b2Vec2 normal;
        const bool hasNormal = EffectorContactNormal2D(record, worldManifold, normal);
        const float r = m_Random.GetFloat();
        b2Body* body = record.otherBody;
        // A pair without manifold points (a trigger) has no tangent to drive along.
        if (!hasNormal || body == nullptr || body->GetType() != b2_dynamicBody)
            continue;
        const b2Vec2 velocity = body->linearVelocity;
        const float scale = m_ForceScale * body->GetMass();
        const b2Vec2 point = m_UseContactForce ? worldManifold.points[0] : body->GetWorldCenter();
        WakeEffectorBody2D(body);
        const float speed = m_Speed + m_SpeedVariation * r;
        const b2Vec2 impulse(scale * normal.y * (speed - velocity.x), scale * normal.x * (velocity.y - speed));
        body->linearVelocity += body->invMass * impulse;
        body->angularVelocity += body->invI * b2Cross(point - body->GetWorldCenter(), impulse);
    }
}

template<class TransferFunction>
void SurfaceEffector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_SpeedVariation, "m_SpeedVariation");
    transfer.Transfer(m_ForceScale, "m_ForceScale");
    transfer.Transfer(m_UseContactForce, "m_UseContactForce");
    transfer.Transfer(m_UseFriction, "m_UseFriction");
    transfer.Transfer(m_UseBounce, "m_UseBounce");
    transfer.Align();
}

IMPLEMENT_OBJECT_CLASS(SurfaceEffector2D, SurfaceEffector2D)
IMPLEMENT_OBJECT_SERIALIZE(SurfaceEffector2D)
