/*
 * Pushes or pulls every body in contact with the effector toward or away from a source point on
 * each contact update. ContactUpdateCallback picks the source and target points, scales the force
 * by their distance according to the force mode, and applies force and then drag. It reads the
 * settings afresh each time, so the setters only clamp and store, and a change acts from the next
 * update. CheckConsistency applies the same limits to values that didn't come through a setter.
 */
#include "Runtime/Physics2D/PointEffector2D.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/EffectorForces2D.h"

namespace
{
const float kPointEffectorMaxValue = 1000000.0f;
// The distance scale must stay above zero, so that distance keeps some influence in the inverse
// modes.
const float kPointEffectorMinScale = 0.0001f;
const float kPointEffectorEpsilon = 1.1920929e-07f;
}

// The negative default magnitude attracts, as the force direction runs from source to target.
PointEffector2D::PointEffector2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_ForceMagnitude(-10.0f), m_ForceVariation(0.0f), m_DistanceScale(1.0f), m_Drag(0.0f),
      m_AngularDrag(0.0f), m_ForceSource(kEffectorSelectionRigidbody2D), m_ForceTarget(kEffectorSelectionRigidbody2D),
      m_ForceMode(kEffectorForceModeConstant2D)
{
}

PointEffector2D::~PointEffector2D() = default;

void PointEffector2D::Reset()
{
    Super::Reset();
    m_ForceMagnitude = -10.0f;
    m_ForceVariation = 0.0f;
    m_DistanceScale = 1.0f;
    m_Drag = 0.0f;
    m_AngularDrag = 0.0f;
    m_ForceSource = kEffectorSelectionRigidbody2D;
    m_ForceTarget = kEffectorSelectionRigidbody2D;
    m_ForceMode = kEffectorForceModeConstant2D;
}

// Clamps the numbers and replaces unknown selections. Source and target fall back to the
// rigidbody, as in Reset, but an unknown force mode becomes inverse squared, whereas Reset picks
// the constant mode.
void PointEffector2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_ForceMagnitude = ClampEffectorValue2D(m_ForceMagnitude, -kPointEffectorMaxValue, kPointEffectorMaxValue);
    m_ForceVariation = ClampEffectorValue2D(m_ForceVariation, -kPointEffectorMaxValue, kPointEffectorMaxValue);
    m_DistanceScale = ClampEffectorValue2D(m_DistanceScale, kPointEffectorMinScale, kPointEffectorMaxValue);
    m_Drag = ClampEffectorValue2D(m_Drag, 0.0f, kPointEffectorMaxValue);
    m_AngularDrag = ClampEffectorValue2D(m_AngularDrag, 0.0f, kPointEffectorMaxValue);
    if (m_ForceSource >= 2)
        m_ForceSource = kEffectorSelectionRigidbody2D;
    if (m_ForceTarget >= 2)
        m_ForceTarget = kEffectorSelectionRigidbody2D;
    if (m_ForceMode >= 3)
        m_ForceMode = kEffectorForceModeInverseSquared2D;
}

void PointEffector2D::SetForceMagnitude(float magnitude)
{
    m_ForceMagnitude = ClampEffectorValue2D(magnitude, -kPointEffectorMaxValue, kPointEffectorMaxValue);
}

void PointEffector2D::SetForceVariation(float variation)
{
    m_ForceVariation = ClampEffectorValue2D(variation, -kPointEffectorMaxValue, kPointEffectorMaxValue);
}

void PointEffector2D::SetDistanceScale(float scale)
{
    m_DistanceScale = ClampEffectorValue2D(scale, kPointEffectorMinScale, kPointEffectorMaxValue);
}

void PointEffector2D::SetDrag(float drag)
{
    m_Drag = ClampEffectorValue2D(drag, 0.0f, kPointEffectorMaxValue);
}

void PointEffector2D::SetAngularDrag(float drag)
{
    m_AngularDrag = ClampEffectorValue2D(drag, 0.0f, kPointEffectorMaxValue);
}

void PointEffector2D::ContactUpdateCallback(float timeStep)
{
    // Drawn before the empty check, so the random sequence advances once per call whether or not
    // there are contacts.
    const float r = m_Random.GetFloat();
    if (m_EffectorContacts.empty())
        return;
    // One draw serves all contacts of this update, so they share the same magnitude. With a force
    // of -10, a variation of 4 and r = 0.5 it is -8.
    const float magnitude = m_ForceMagnitude + m_ForceVariation * r;
    for (size_t i = 0; i < m_EffectorContacts.size(); ++i)
    {
        const EffectorContact& record = m_EffectorContacts[i];
        b2Body* body = record.otherBody;
        if (body == nullptr || record.effectorBody == nullptr)
            continue;
        b2Vec2 source;
        // The source is a point of the effector's collider if so selected, else the position of a
        // moving body. For a static body it is the Transform position of the collider's own
        // GameObject.
        if (m_ForceSource == kEffectorSelectionCollider2D)
            source = EffectorColliderPoint2D(record.effectorFixture, record.effectorChildIndex, record.effectorBody);
        else if (record.effectorBody->GetType() != b2_staticBody)
            source = record.effectorBody->GetTransform().p;
        else
        {
            const Vector3f position = record.effectorCollider->GetGameObject().GetComponentTransform().GetPosition();
            source = b2Vec2(position.x, position.y);
        }
        // This point sets the direction and is also where the force is applied, so one off the
        // centre of mass can make the body spin as well.
        const b2Vec2 target = m_ForceTarget == kEffectorSelectionCollider2D
                                  ? EffectorColliderPoint2D(record.otherFixture, record.otherChildIndex, body)
                                  : body->GetWorldCenter();
        b2Vec2 direction = target - source;
        float distance = std::sqrt(direction.x * direction.x + direction.y * direction.y);
        // Avoids dividing by a near-zero length when the points coincide. The direction stays
        // unnormalized and tiny, so the resulting force is practically zero in every mode.
        if (distance < kPointEffectorEpsilon)
            distance = 0.0f;
        else
            direction = (1.0f / distance) * direction;
        // The floor of 1 keeps the inverse modes from exceeding the full magnitude close to the
        // source. With distance 4 and scale 0.5 this is 2, so a magnitude of -10 becomes -5 in
        // linear and -2.5 in squared mode.
        const float scaled = std::max(distance * m_DistanceScale, 1.0f);
        b2Vec2 force;
        if (m_ForceMode == kEffectorForceModeInverseLinear2D)
            force = (magnitude / scaled) * direction;
        else if (m_ForceMode == kEffectorForceModeInverseSquared2D)
            force = (magnitude / (scaled * scaled)) * direction;
        else
            force = magnitude * direction;
        ApplyEffectorForceAtPoint2D(body, force, target);
        // Drag is applied even when the force is zero, as it depends on contact and not on
        // distance.
        ApplyEffectorDrag2D(body, m_Drag, m_AngularDrag, timeStep);
    }
}

template<class TransferFunction>
void PointEffector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // None of these settings refers to another object, so a pass that remaps references has
    // nothing to do here.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_ForceMagnitude, "m_ForceMagnitude");
    transfer.Transfer(m_ForceVariation, "m_ForceVariation");
    transfer.Transfer(m_DistanceScale, "m_DistanceScale");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_ForceSource, "m_ForceSource");
    transfer.Transfer(m_ForceTarget, "m_ForceTarget");
    transfer.Transfer(m_ForceMode, "m_ForceMode");
    transfer.Align();
}

IMPLEMENT_OBJECT_CLASS(PointEffector2D, PointEffector2D)
IMPLEMENT_OBJECT_SERIALIZE(PointEffector2D)
