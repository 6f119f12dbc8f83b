/*
 * Pushes and damps the bodies in the effector's contact list with one shared force per update. The
 * clamped setters and CheckConsistency keep the numbers in range, so the update reads the fields
 * without testing them again. ContactUpdateCallback turns the angle into world radians, draws one
 * random number for the strength, then walks the list held by the base class. Transfer stores the
 * settings and upgrades version 1 data.
 */
#include "Runtime/Physics2D/AreaEffector2D.h"

#include <cmath>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/EffectorForces2D.h"
#include "Runtime/Serialize/AllowNameConversions.h"

namespace
{
// Just short of a full turn either way: an angle of 360 is pulled back to this limit instead of
// wrapping to 0.
const float kAreaEffectorMaxAngle = 359.9999f;
const float kAreaEffectorMaxValue = 1000000.0f;
const float kAreaEffectorDegreesToRadians = 0.0174532924f;
}

AreaEffector2D::AreaEffector2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_ForceAngle(0.0f), m_ForceMagnitude(10.0f), m_ForceVariation(0.0f), m_Drag(0.0f),
      m_AngularDrag(0.0f), m_ForceTarget(kEffectorSelectionRigidbody2D), m_UseGlobalAngle(false)
{
}

AreaEffector2D::~AreaEffector2D() = default;

void AreaEffector2D::InitializeClass()
{
    RegisterAllowNameConversion("AreaEffector2D", "m_ForceDirection", "m_ForceAngle");
}

void AreaEffector2D::Reset()
{
    Super::Reset();
    m_ForceAngle = 0.0f;
    m_ForceMagnitude = 10.0f;
    m_ForceVariation = 0.0f;
    m_Drag = 0.0f;
    m_AngularDrag = 0.0f;
    m_ForceTarget = kEffectorSelectionRigidbody2D;
    m_UseGlobalAngle = false;
}

void AreaEffector2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_ForceAngle = ClampEffectorValue2D(m_ForceAngle, -kAreaEffectorMaxAngle, kAreaEffectorMaxAngle);
    m_ForceMagnitude = ClampEffectorValue2D(m_ForceMagnitude, -kAreaEffectorMaxValue, kAreaEffectorMaxValue);
    m_ForceVariation = ClampEffectorValue2D(m_ForceVariation, -kAreaEffectorMaxValue, kAreaEffectorMaxValue);
    m_Drag = ClampEffectorValue2D(m_Drag, 0.0f, kAreaEffectorMaxValue);
    m_AngularDrag = ClampEffectorValue2D(m_AngularDrag, 0.0f, kAreaEffectorMaxValue);
    // The target is a raw byte that loading can fill with values up to 255. Anything from 2 up
    // falls back to the rigidbody choice, so 7 becomes kEffectorSelectionRigidbody2D.
    if (m_ForceTarget >= 2)
        m_ForceTarget = kEffectorSelectionRigidbody2D;
}

void AreaEffector2D::SetForceAngle(float angle)
{
    m_ForceAngle = ClampEffectorValue2D(angle, -kAreaEffectorMaxAngle, kAreaEffectorMaxAngle);
}

void AreaEffector2D::SetForceMagnitude(float magnitude)
{
    m_ForceMagnitude = ClampEffectorValue2D(magnitude, -kAreaEffectorMaxValue, kAreaEffectorMaxValue);
}

void AreaEffector2D::SetForceVariation(float variation)
{
    m_ForceVariation = ClampEffectorValue2D(variation, -kAreaEffectorMaxValue, kAreaEffectorMaxValue);
}

void AreaEffector2D::SetDrag(float drag)
{
    m_Drag = ClampEffectorValue2D(drag, 0.0f, kAreaEffectorMaxValue);
}

void AreaEffector2D::SetAngularDrag(float drag)
{
    m_AngularDrag = ClampEffectorValue2D(drag, 0.0f, kAreaEffectorMaxValue);
}

void AreaEffector2D::ContactUpdateCallback(float timeStep)
{
    // Drawn before the empty check, so the generator advances once per update even without
    // contacts, and all bodies of one update share the same variation.
    const float r = m_Random.GetFloat();
    float angle = m_ForceAngle * kAreaEffectorDegreesToRadians;
    if (!m_UseGlobalAngle && GetGameObjectPtr() != nullptr)
    {
        Quaternionf q = GetGameObject().GetComponentTransform().GetRotation();
        // q and -q are the same rotation; a non-negative w keeps the angle below within -pi to pi.
        // For z = w = -0.7071 the flip gives 0.7071 twice, and 2 * atan2 is pi/2.
        if (q.w < 0.0f)
        {
            q.z = -q.z;
            q.w = -q.w;
        }
        angle += 2.0f * std::atan2(q.z, q.w);
    }
    if (m_EffectorContacts.empty())
        return;
    // Magnitude 10, variation 4 and r = 0.5 give 12. A negative result reverses the push.
    const float magnitude = m_ForceMagnitude + m_ForceVariation * r;
    const b2Vec2 force(std::cos(angle) * magnitude, std::sin(angle) * magnitude);
    for (size_t i = 0; i < m_EffectorContacts.size(); ++i)
    {
        // Force and drag are applied per record, so a body that stands in two records receives
        // both twice.
        const EffectorContact& record = m_EffectorContacts[i];
        b2Body* body = record.otherBody;
        if (body == nullptr)
            continue;
        if (m_ForceTarget == kEffectorSelectionCollider2D)
            ApplyEffectorForceAtPoint2D(body, force, EffectorColliderPoint2D(record.otherFixture, record.otherChildIndex, body));
        else
            ApplyEffectorForceAtCentre2D(body, force);
        ApplyEffectorDrag2D(body, m_Drag, m_AngularDrag, timeStep);
    }
}

template<class TransferFunction>
void AreaEffector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // A remap pass deals with object references only, and this class adds none to those of the
    // base.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_UseGlobalAngle, "m_UseGlobalAngle");
    transfer.Align();
    transfer.Transfer(m_ForceAngle, "m_ForceAngle");
    transfer.Transfer(m_ForceMagnitude, "m_ForceMagnitude");
    transfer.Transfer(m_ForceVariation, "m_ForceVariation");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_ForceTarget, "m_ForceTarget");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        // Version 1 data ends up with a global angle whatever the read above left in the flag, so
        // the object's rotation is not added to it.
        if (transfer.IsVersionSmallerOrEqual(1))
            m_UseGlobalAngle = true;
    }
}

IMPLEMENT_OBJECT_CLASS(AreaEffector2D, AreaEffector2D)
IMPLEMENT_OBJECT_SERIALIZE(AreaEffector2D)
