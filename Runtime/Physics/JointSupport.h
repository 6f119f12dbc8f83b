#pragma once

// Helpers the joint components share: rotations between the engine's and the
// layer's types, the limits' contact-distance rule and the actors a new layer
// joint is made with.

#include <algorithm>

#include "Platform/PhysX/PxPhysicsAPI.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Physics/Joint.h"

namespace Orvel
{
inline Quaternionf FromPxQuat(const physx::PxQuat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

/// v turned by the rotation q.
inline Vector3f JointRotate(const Quaternionf& q, const Vector3f& v)
{
    const physx::PxVec3 r = physx::PxQuat(q.x, q.y, q.z, q.w).rotate(physx::PxVec3(v.x, v.y, v.z));
    return Vector3f(r.x, r.y, r.z);
}

/// The layer contact distance of a limit: c is the stored distance in radians
/// when it is above 0 (at most the span with clampToSpan), else
/// min(0.1, 0.49 * span); then 1e-5 for a bouncy limit, else at least 0.2.
inline float JointContactDistance(float contactDistanceDegrees, float bounciness, float spanRadians, bool clampToSpan)
{
    float c;
    if (contactDistanceDegrees > 0.0f)
    {
        c = JointDegreesToRadians(contactDistanceDegrees);
        if (clampToSpan)
            c = std::min(spanRadians, c);
    }
    else
        c = std::min(0.1f, 0.49f * spanRadians);
    return bounciness > 0.0f ? 1e-5f : std::max(0.2f, c);
}

/// The actors a new layer joint is made with: the own body's (made first when
/// missing) and the connected body's when it resolves (else the world).
/// False without an own body or physics.
bool GetJointCreationActors(Joint& joint, physx::PxRigidActor*& actor0, physx::PxRigidActor*& actor1);
} // namespace Orvel
