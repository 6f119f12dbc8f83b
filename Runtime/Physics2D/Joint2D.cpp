#include "Runtime/Physics2D/Joint2D.h"

#include <cmath>
#include <limits>

#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/solver/b2Joint.h"
#include "Runtime/Physics2D/solver/b2World.h"

Joint2D::Joint2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_JointBreakNode(this)
    , m_Joint(nullptr)
    , m_BreakForce(std::numeric_limits<float>::infinity())
    , m_BreakTorque(std::numeric_limits<float>::infinity())
{
}

Joint2D::~Joint2D()
{
    if (Physics2DManager* manager = GetPhysicsManager2D())
        manager->RemoveJointBreakLimitUpdates(this);
    m_JointBreakNode.RemoveFromList();
    if (m_Joint != nullptr)
    {
        // Destroying a body takes its joints with it: destroy the solver joint
        // only while the world still holds it.
        if (b2World* world = GetPhysicsWorld2D())
        {
            for (b2Joint* joint = world->GetJointList(); joint != nullptr; joint = joint->GetNext())
            {
                if (joint == m_Joint)
                {
                    world->DestroyJoint(m_Joint);
                    break;
                }
            }
        }
        m_Joint = nullptr;
    }
}

void Joint2D::AddToManager()
{
    UpdateJointBreakListing();
}

void Joint2D::RemoveFromManager()
{
    if (Physics2DManager* manager = GetPhysicsManager2D())
        manager->RemoveJointBreakLimitUpdates(this);
}

void Joint2D::SetBreakForce(float force)
{
    m_BreakForce = force;
    UpdateJointBreakListing();
}

void Joint2D::SetBreakTorque(float torque)
{
    m_BreakTorque = torque;
    UpdateJointBreakListing();
}

void Joint2D::UpdateJointBreakListing()
{
    Physics2DManager* manager = GetPhysicsManager2D();
    if (manager == nullptr)
        return;
    if (std::isfinite(m_BreakForce) || std::isfinite(m_BreakTorque))
        manager->AddJointBreakLimitUpdates(this);
    else
        manager->RemoveJointBreakLimitUpdates(this);
}

Vector2f Joint2D::GetReactionForce(float timeStep) const
{
    if (timeStep < 0.0001f || m_Joint == nullptr)
        return Vector2f(0.0f, 0.0f);
    const b2Vec2 force = m_Joint->GetReactionForce(1.0f / timeStep);
    return Vector2f(force.x, force.y);
}

float Joint2D::GetReactionTorque(float timeStep) const
{
    if (timeStep < 0.0001f || m_Joint == nullptr)
        return 0.0f;
    return m_Joint->GetReactionTorque(1.0f / timeStep);
}

bool ShouldBreakJoint2D(float breakForce, float breakTorque, const Vector2f& reactionForce, float reactionTorque)
{
    if (std::isfinite(breakForce) &&
        std::sqrt(reactionForce.x * reactionForce.x + reactionForce.y * reactionForce.y) > breakForce)
        return true;
    return std::isfinite(breakTorque) && std::fabs(reactionTorque) > breakTorque;
}

IMPLEMENT_OBJECT_CLASS(Joint2D, Joint2D)
