/*
 * Traces each particle back over the distance it covered this frame and works out the hit in world
 * space, whichever space the emitter keeps its particles in. UpdateParticleCollider drives this:
 * ColliderSpace converts position and velocity, the ray is cast, and the response goes back
 * through the inverse conversion. Removal is decided last, after any script messages, so the
 * particle is looked up again first. The constructor and Reset share SetDefaults, which sets the
 * same five fields that Transfer stores.
 */
#include "Runtime/ParticlesLegacy/WorldParticleCollider.h"

#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/RaycastHit.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Serialize/TransferFunctions/BitFieldTransfer.h"

namespace
{
/// Where a particle is tested: world space as it is, or the emitter's local
/// space taken to world space and back through its unscaled matrix.
class ColliderSpace
{
public:
    ColliderSpace(bool worldSpace, const Transform* transform) : m_Local(!worldSpace && transform != nullptr)
    {
        // In world space the rotation and translation members are not filled; the four conversions
        // test m_Local before they touch them.
        if (!m_Local)
            return;
        const Matrix4x4f m = transform->GetLocalToWorldMatrixNoScale();
        m_Rotation = Matrix3x3f(m);
        // Without scale the 3x3 part is a pure rotation, so its transpose is its inverse.
        m_Inverse = m_Rotation;
        m_Inverse.Transpose();
        m_Translation = Vector3f(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3));
    }

    Vector3f PointToWorld(const Vector3f& p) const { return m_Local ? m_Rotation.MultiplyVector3(p) + m_Translation : p; }
    Vector3f DirectionToWorld(const Vector3f& d) const { return m_Local ? m_Rotation.MultiplyVector3(d) : d; }
    Vector3f PointFromWorld(const Vector3f& p) const
    {
        // The translation comes off before the rotation is undone, the reverse of the order in
        // PointToWorld.
        return m_Local ? m_Inverse.MultiplyVector3(p - m_Translation) : p;
    }
    Vector3f DirectionFromWorld(const Vector3f& d) const { return m_Local ? m_Inverse.MultiplyVector3(d) : d; }

private:
    bool m_Local;
    Matrix3x3f m_Rotation;
    Matrix3x3f m_Inverse;
    Vector3f m_Translation;
};
}

WorldParticleCollider::WorldParticleCollider(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    SetDefaults();
}

WorldParticleCollider::~WorldParticleCollider()
{
}

void WorldParticleCollider::SetDefaults()
{
    m_BounceFactor = 0.5f;
    m_CollisionEnergyLoss = 0.0f;
    m_CollidesWith = BitField(0xFFFFFFFFu);
    m_SendCollisionMessage = false;
    m_MinKillVelocity = 0.0f;
}

void WorldParticleCollider::Reset()
{
    Super::Reset();
    SetDefaults();
}

void WorldParticleCollider::UpdateParticleCollider(ParticleArray& particles, PrivateParticleInfo& info, float dt)
{
    // Squared once so the loop compares squared speeds without a root. At 0 no particle dies of
    // slowness, since no squared length is below 0.
    const float minKill2 = m_MinKillVelocity * m_MinKillVelocity;
    Orvel::GameObject* own = GetGameObjectPtr();
    const ColliderSpace space(info.useWorldSpace, own != nullptr ? own->QueryComponentTransform() : nullptr);
    // Read before the loop because own cannot be asked for its ID once a script may have destroyed
    // it.
    const int ownID = own != nullptr ? own->GetInstanceID() : 0;

    size_t i = 0;
    while (i < particles.size())
    {
        const Vector3f position = space.PointToWorld(particles[i].position);
        const Vector3f velocity = space.DirectionToWorld(particles[i].velocity);
        const Vector3f step = velocity * dt;
        const float len = Magnitude(step);
        // A step below the epsilon, or one of NaN length, gets no raycast, so step / len further
        // down never divides by zero.
        IRaycast* raycast = len >= Vector3f::epsilon ? GetRaycastInterface() : nullptr;
        if (raycast == nullptr)
        {
            ++i;
            continue;
        }
        const float size = particles[i].size;
        // The ray starts where the particle was before this step and ends half its size beyond its
        // present centre: a step of 0.3 with size 0.2 gives a ray of 0.4.
        const Ray ray(position - step, step / len);
        RaycastHit hit;
        if (!raycast->Raycast(ray, 0.5f * size + len, (int)m_CollidesWith.m_Bits, 0, hit))
        {
            ++i;
            continue;
        }

        // Damps first, then mirrors at the surface: velocity (2, -4, 0) with factor 0.5 becomes
        // (1, -2, 0), and normal (0, 1, 0) turns that into (1, 2, 0).
        Vector3f v = velocity * m_BounceFactor;
        v = v + hit.normal * (Dot(v, hit.normal) * -2.0f);
        // The particle rests in front of the surface with its reflected velocity
        // for the rest of the frame.
        particles[i].position = space.PointFromWorld(hit.point + hit.normal * (size * 0.51f));
        particles[i].velocity = space.DirectionFromWorld(v);

        if (m_SendCollisionMessage && own != nullptr && hit.collider != nullptr)
        {
            Orvel::GameObject* other = hit.collider->GetGameObjectPtr();
            if (other != nullptr)
            {
                // Fetched before the first message for the same reason as ownID; the pointer alone
                // cannot show whether the object still exists.
                const int otherID = other->GetInstanceID();
                MessageData toOwn;
                toOwn.SetData(other, other->GetClassID());
                own->SendMessageAny(kParticleCollisionEvent, toOwn);
                // The first receiver's scripts may have destroyed either object.
                if (Object::IDToPointer(otherID) == other && Object::IDToPointer(ownID) == own)
                {
                    MessageData toOther;
                    toOther.SetData(own, own->GetClassID());
                    other->SendMessageAny(kParticleCollisionEvent, toOther);
                }
            }
            // Scripts run by the messages may have changed the particles.
            if (i >= particles.size())
                break;
        }

        // The reference is taken only here because a script that resizes the array would leave an
        // earlier one dangling.
        Particle& p = particles[i];
        p.energy -= m_CollisionEnergyLoss;
        // Written as a negated comparison so that a NaN energy also removes the particle.
        if (!(p.energy > 0.0f) || SqrMagnitude(v) < minKill2)
        {
            // The index stays put, so whatever particle the removal leaves in this slot is tested
            // next.
            KillParticle(particles, i);
            continue;
        }
        info.aabb.Encapsulate(p.position);
        ++i;
    }
}

template<class TransferFunction>
void WorldParticleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_BounceFactor, "m_BounceFactor");
    transfer.Transfer(m_CollisionEnergyLoss, "m_CollisionEnergyLoss");
    transfer.Transfer(m_CollidesWith, "m_CollidesWith");
    transfer.Transfer(m_SendCollisionMessage, "m_SendCollisionMessage");
    // The bool is narrower than the float after it, so the stream is realigned between them.
    transfer.Align();
    transfer.Transfer(m_MinKillVelocity, "m_MinKillVelocity");
}

IMPLEMENT_OBJECT_CLASS(WorldParticleCollider, WorldParticleCollider)
IMPLEMENT_OBJECT_SERIALIZE(WorldParticleCollider)
