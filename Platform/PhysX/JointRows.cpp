// Our joints' own constraint rows (see JointRows.h) and the swing-twist split
// of a relative rotation.
#include "Platform/PhysX/JointRows.h"

#include <algorithm>
#include <cmath>

namespace physx
{
namespace internal
{
namespace
{
const float kJointPiF = 3.1415927f;
// Bullet's solver does not add a row's constraint force mixing to the row's
// diagonal, so a soft row converges only while its mixing stays well below 1;
// a softer row gets its impulse in closed form instead.
const double kJointIterativeSoftness = 0.25;
// A hard limit acts at the least from this far inside (metres or radians): a
// coordinate held exactly at its limit keeps its row instead of losing it
// and overshooting by a step.
const float kJointLeastContact = 1e-4f;

bool RowFinite(float v) { return std::isfinite(v); }
} // namespace

// A body's velocities with what the step's forces add to them.
static void StepVelocities(const btRigidBody& body, float dt, btVector3& linear, btVector3& angular)
{
    linear = body.getLinearVelocity() + body.getTotalForce() * (body.getInvMass() * dt);
    angular = body.getAngularVelocity() + body.getInvInertiaTensorWorld() * body.getTotalTorque() * dt;
}

void JointRows::Begin(const btRigidBody& a, const btRigidBody& b, float dt)
{
    m_A = &a;
    m_B = &b;
    m_Dt = dt > 0 ? dt : 0.02f;
    m_Count = 0;
    m_Open = false;
    StepVelocities(a, m_Dt, m_VelocityA, m_SpinA);
    StepVelocities(b, m_Dt, m_VelocityB, m_SpinB);
}

JointRow& JointRows::Next()
{
    // A full list drops the row being built (never more than kMaxRows are asked for).
    m_Open = m_Count < kMaxRows;
    return m_Rows[std::min(m_Count, kMaxRows - 1)];
}

float JointRows::EffectiveInverseMass(const JointRow& r) const
{
    const btScalar linear = r.linear.length2();
    return m_A->getInvMass() * linear + r.angularA.dot(m_A->getInvInertiaTensorWorld() * r.angularA) + m_B->getInvMass() * linear +
           r.angularB.dot(m_B->getInvInertiaTensorWorld() * r.angularB);
}

float JointRows::RowSpeed(const JointRow& r) const
{
    return r.linear.dot(m_VelocityB - m_VelocityA) + r.angularB.dot(m_SpinB) - r.angularA.dot(m_SpinA);
}

void JointRows::Angular(const btVector3& axis)
{
    JointRow& r = Next();
    r.linear = btVector3(0, 0, 0);
    r.angularA = axis;
    r.angularB = axis;
    m_Speed = RowSpeed(r);
    m_InverseMass = EffectiveInverseMass(r);
}

void JointRows::Linear(const btVector3& direction, const btVector3& point)
{
    JointRow& r = Next();
    r.linear = direction;
    r.angularA = (point - m_A->getCenterOfMassPosition()).cross(direction);
    r.angularB = (point - m_B->getCenterOfMassPosition()).cross(direction);
    m_Speed = RowSpeed(r);
    m_InverseMass = EffectiveInverseMass(r);
}

void JointRows::Finish(JointRow& r)
{
    if (m_Open && m_Count < kMaxRows && &r == &m_Rows[m_Count] && RowFinite(r.rhs) && RowFinite(r.cfm) && !std::isnan(r.lower) &&
        !std::isnan(r.upper))
        ++m_Count;
    m_Open = false;
}

void JointRows::Lock(float error)
{
    JointRow& r = m_Rows[std::min(m_Count, kMaxRows - 1)];
    r.rhs = -kJointErp * error / m_Dt;
    r.cfm = 0;
    r.lower = -SIMD_INFINITY;
    r.upper = SIMD_INFINITY;
    Finish(r);
}

bool JointRows::Limit(float slack, const PxJointLimitParameters& limit)
{
    JointRow& r = m_Rows[std::min(m_Count, kMaxRows - 1)];
    const bool soft = RowFinite(limit.stiffness) && RowFinite(limit.damping) && limit.stiffness >= 0 && limit.damping >= 0 &&
                      (limit.stiffness > 0 || limit.damping > 0);
    if (soft)
    {
        // A spring that only pushes back, from where the step would carry the
        // coordinate beyond the limit (implicit in the position, as the drives).
        if (!(slack - m_Speed * m_Dt < 0))
        {
            m_Open = false;
            return false;
        }
        Drive(-slack, 0, limit.stiffness, limit.damping, PX_MAX_F32, false, -SIMD_INFINITY, 0);
        return true;
    }
    const float contact = RowFinite(limit.contactDistance) ? std::max(limit.contactDistance, kJointLeastContact) : kJointLeastContact;
    if (!(slack < contact))
    {
        m_Open = false;
        return false;
    }
    // Up to the limit this step, and back from beyond it.
    float target = slack >= 0 ? slack / m_Dt : kJointErp * slack / m_Dt;
    const float restitution = RowFinite(limit.restitution) ? std::min(std::max(limit.restitution, 0.0f), 1.0f) : 0.0f;
    const float threshold = RowFinite(limit.bounceThreshold) ? std::max(limit.bounceThreshold, 0.0f) : 0.0f;
    if (restitution > 0 && m_Speed > threshold && m_Speed * m_Dt >= slack)
        target = std::min(target, -restitution * m_Speed);
    r.rhs = target;
    r.cfm = 0;
    r.lower = -SIMD_INFINITY;
    r.upper = 0;
    Finish(r);
    return true;
}

void JointRows::Drive(float error, float targetVelocity, float stiffness, float damping, float forceLimit, bool acceleration,
                      float lower, float upper)
{
    JointRow& r = m_Rows[std::min(m_Count, kMaxRows - 1)];
    const double K = m_InverseMass;
    if (!(K > 1e-12) || !RowFinite(error) || !RowFinite(targetVelocity) || !RowFinite(stiffness) || !RowFinite(damping) ||
        stiffness < 0 || damping < 0 || std::isnan(forceLimit) || forceLimit < 0)
    {
        m_Open = false;
        return;
    }
    const double h = m_Dt;
    double k = stiffness, c = damping;
    if (acceleration)
    {
        k /= K;
        c /= K;
    }
    const double S = k * h + c;
    if (!(S > 0))
    {
        m_Open = false;
        return;
    }
    // Impulse bounds: the force limit and the caller's one-sided bounds.
    const double cap = std::min<double>(forceLimit, 1e30) * h;
    const double lo = std::max<double>(-cap, static_cast<double>(lower) * h);
    const double hi = std::min<double>(cap, static_cast<double>(upper) * h);
    // Implicit in the row's own velocity: F = -k (error + h v') + c (target - v').
    const double gamma = 1.0 / (h * S);  // velocity per impulse of the spring's give
    const double b = (c * targetVelocity - k * error) / S;
    if (gamma / K < kJointIterativeSoftness)
    {
        // Stiff enough for Bullet's iterations: a soft row solved with the others.
        r.rhs = static_cast<btScalar>(b);
        r.cfm = static_cast<btScalar>(gamma / K);
        r.lower = static_cast<btScalar>(lo);
        r.upper = static_cast<btScalar>(hi);
    }
    else
    {
        // The row's impulse in closed form, applied as it is.
        const double impulse = std::min(std::max((b - m_Speed) / (gamma + K), lo), hi);
        r.rhs = static_cast<btScalar>(m_Speed + K * impulse);
        r.cfm = 0;
        r.lower = r.upper = static_cast<btScalar>(impulse);
    }
    Finish(r);
}

void JointRows::Velocity(float target, float lower, float upper)
{
    JointRow& r = m_Rows[std::min(m_Count, kMaxRows - 1)];
    if (!RowFinite(target) || std::isnan(lower) || std::isnan(upper))
    {
        m_Open = false;
        return;
    }
    r.rhs = target;
    r.cfm = 0;
    r.lower = std::max(lower, -1e30f) * m_Dt;
    r.upper = std::min(upper, 1e30f) * m_Dt;
    Finish(r);
}

void JointRows::Write(btTypedConstraint::btConstraintInfo2* info, int first) const
{
    for (int i = 0; i < m_Count; ++i)
    {
        const JointRow& r = m_Rows[i];
        const int row = first + i;
        const int at = row * info->rowskip;
        for (int k = 0; k < 3; ++k)
        {
            info->m_J1linearAxis[at + k] = -r.linear[k];
            info->m_J1angularAxis[at + k] = -r.angularA[k];
            info->m_J2linearAxis[at + k] = r.linear[k];
            info->m_J2angularAxis[at + k] = r.angularB[k];
        }
        info->m_constraintError[at] = r.rhs;
        info->cfm[at] = r.cfm;
        info->m_lowerLimit[at] = r.lower;
        info->m_upperLimit[at] = r.upper;
    }
}

JointSwingTwist::JointSwingTwist(const btQuaternion& relative)
{
    btQuaternion q = relative;
    if (q.w() < 0)
        q = btQuaternion(-q.x(), -q.y(), -q.z(), -q.w());
    const btScalar tw = std::sqrt(q.x() * q.x() + q.w() * q.w());
    // Half a turn of swing leaves no twist to tell apart: none.
    const btQuaternion twistQ = tw > 1e-6f ? btQuaternion(q.x() / tw, 0, 0, q.w() / tw) : btQuaternion::getIdentity();
    twist = 2.0f * std::atan2(twistQ.x(), twistQ.w());
    const btQuaternion s = q * twistQ.inverse();
    const btScalar yz = std::sqrt(s.y() * s.y() + s.z() * s.z());
    swing = 2.0f * std::atan2(yz, std::fabs(s.w()));
    if (yz > 1e-9f)
    {
        const btScalar sign = s.w() < 0 ? -1.0f : 1.0f;
        swingAxis = btVector3(0, s.y() / yz, s.z() / yz) * sign;
        swingY = swing * swingAxis.y();
        swingZ = swing * swingAxis.z();
    }
    else
    {
        swingAxis = btVector3(0, 0, 0);
        swingY = swingZ = 0;
    }
}

float JointWrapAngle(float a)
{
    if (!RowFinite(a))
        return a;
    a = std::fmod(a + kJointPiF, 2.0f * kJointPiF);
    if (a < 0)
        a += 2.0f * kJointPiF;
    return a - kJointPiF;
}
} // namespace internal
} // namespace physx
