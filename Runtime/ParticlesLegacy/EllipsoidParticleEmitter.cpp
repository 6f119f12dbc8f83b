/*
 * Fills in new ellipsoid-emitter particles and holds the LegacyEmission steps that the mesh
 * emitter calls as well. SetupParticles walks the new tail of the array, and SetupParticle runs
 * the steps on one slot. The steps draw from the Rand passed to them, so their order and number of
 * draws decide what later particles look like. StartPosition assigns the position, while
 * AddRandomVelocity adds to a velocity the caller must already have set.
 */
#include "Runtime/ParticlesLegacy/EllipsoidParticleEmitter.h"

#include <cmath>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"

// Shared by all ellipsoid emitters, so what one emits shifts the draws of the next.
// ResetEllipsoidEmitterRand repeats the seed and has to match it.
Rand gEllipsoidEmitterRand(3);

namespace
{
const float kEmitterTwoPi = 6.2831855f;

/// v / |v|, or (0, 0, 0) when |v| is not above 1e-5.
Vector3f TangentDirection(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}
}

namespace LegacyEmission
{
void StartPosition(ParticleEmitter& emitter, Rand& rand, Particle& p, const Vector3f& velocityOffset,
                   const Matrix3x3f& localRotation, const Vector3f& shapePoint, float deltaTime)
{
    const Vector3f& previous = emitter.GetPreviousEmitterPosition();
    p.position = previous;
    float r = rand.GetFloat();
    p.position += velocityOffset * ((1.0f - r) * deltaTime);
    // A second, independent draw picks the point on the path: 0.25 starts the particle a quarter
    // of the way from the previous to the current emitter position.
    r = rand.GetFloat();
    p.position += (emitter.GetEmitterPosition() - previous) * r;
    p.position += localRotation.MultiplyVector3(shapePoint);
}

void AddRandomVelocity(const ParticleEmitter& emitter, Rand& rand, Particle& p, const Matrix3x3f& localRotation)
{
    float r = rand.GetFloat();
    // A uniform z with a uniform angle spreads directions evenly over the sphere. A draw of 0.25
    // gives z = 0.5 and s = 0.866.
    const float z = (1.0f - r) - r;
    r = rand.GetFloat();
    const float angle = (1.0f - r) * kEmitterTwoPi;
    r = rand.GetFloat();
    // The cube root makes up for volume growing with the cube of the radius: a draw of 0.125 gives
    // 0.5.
    const float radius = powf(r, 0.33333334f);
    const float s = std::sqrt(1.0f - z * z);
    const Vector3f& extent = emitter.m_RndVelocity;
    const Vector3f ball(std::cos(angle) * s * radius * extent.x, std::sin(angle) * s * radius * extent.y,
                        z * radius * extent.z);
    p.velocity += localRotation.MultiplyVector3(ball);
}

void SetSpin(const ParticleEmitter& emitter, Rand& rand, Particle& p)
{
    if (emitter.m_RndRotation)
        p.rotation = (1.0f - rand.GetFloat()) * kEmitterTwoPi;
    else
        p.rotation = 0.0f;
    const float r = rand.GetFloat();
    // Runs from the fixed part plus m_RndAngularVelocity at r = 0 to the fixed part minus it at r
    // = 1, in degrees; the next line turns 90 into 1.5708 radians.
    const float a = (1.0f - r) * emitter.m_RndAngularVelocity - emitter.m_RndAngularVelocity * r + emitter.m_AngularVelocity;
    p.angularVelocity = (a / 360.0f + a / 360.0f) * 3.1415927f;
}

void SetColorAndSize(const ParticleEmitter& emitter, Rand& rand, Particle& p)
{
    p.color = ColorRGBA32(255, 255, 255, 255);
    p.size = RandomBetween(emitter.m_MinSize, emitter.m_MaxSize, rand.GetFloat());
}

float FrameDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}
}

void ResetEllipsoidEmitterRand()
{
    gEllipsoidEmitterRand.SetSeed(3);
}

EllipsoidParticleEmitter::EllipsoidParticleEmitter(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Ellipsoid(1.0f, 1.0f, 1.0f), m_MinEmitterRange(0.0f)
{
}

EllipsoidParticleEmitter::~EllipsoidParticleEmitter()
{
}

void EllipsoidParticleEmitter::InitializeClass()
{
    GlobalCallbacks::Get().didLoadScene.Register(&ResetEllipsoidEmitterRand);
}

void EllipsoidParticleEmitter::CleanupClass()
{
    GlobalCallbacks::Get().didLoadScene.Unregister(&ResetEllipsoidEmitterRand);
}

void EllipsoidParticleEmitter::SetupParticles(ParticleArray& particles, const Vector3f& velocityOffset,
                                              const Matrix3x3f& localRotation, int firstIndex)
{
    const float dt = LegacyEmission::FrameDeltaTime();
    for (size_t i = (size_t)firstIndex; i < particles.size(); ++i)
    {
        SetupParticle(particles[i], velocityOffset, localRotation, dt);
        m_PrivateInfo.aabb.Encapsulate(particles[i].position);
    }
}

void EllipsoidParticleEmitter::SetupParticle(Particle& p, const Vector3f& velocityOffset,
                                             const Matrix3x3f& localRotation, float deltaTime)
{
    Rand& rand = gEllipsoidEmitterRand;
    InitParticleEnergy(rand, p, deltaTime);
    // The shape point is zero here because the ellipsoid point takes its draws after the two made
    // inside this call; it is added further down.
    LegacyEmission::StartPosition(*this, rand, p, velocityOffset, localRotation, Vector3f(0.0f, 0.0f, 0.0f), deltaTime);

    float r = rand.GetFloat();
    const float z = (1.0f - r) - r;
    r = rand.GetFloat();
    const float angle = (1.0f - r) * kEmitterTwoPi;
    const float s = std::sqrt(1.0f - z * z);
    r = rand.GetFloat();
    // Mixes 1 and m_MinEmitterRange as shares of the volume, then takes the cube root. A range of
    // 0.5 with r = 0.5 gives 0.75 and a radius of 0.909.
    const float radius = powf(r * m_MinEmitterRange + (1.0f - r), 0.33333334f);
    const Vector3f e(std::cos(angle) * s * m_Ellipsoid.x * radius, std::sin(angle) * s * m_Ellipsoid.y * radius,
                     z * m_Ellipsoid.z * radius);
    p.position += localRotation.MultiplyVector3(e);

    p.velocity = velocityOffset;
    LegacyEmission::AddRandomVelocity(*this, rand, p, localRotation);
    LegacyEmission::SetSpin(*this, rand, p);

    // The second direction is (e.x, 0, -e.y) as emitters have always used it,
    // not the tangent about the z axis.
    const Vector3f d1 = TangentDirection(Vector3f(e.z, 0.0f, -e.x));
    const Vector3f d2 = TangentDirection(Vector3f(e.x, 0.0f, -e.y));
    // Points straight out from the centre. For e = (3, 0, 4) it is (0.6, 0, 0.8), while d1 is
    // (0.8, 0, -0.6), at right angles to e. At the centre all three directions are zero.
    const Vector3f d3 = TangentDirection(e);
    p.velocity += localRotation.MultiplyVector3(d1 * m_TangentVelocity.x);
    p.velocity += localRotation.MultiplyVector3(d2 * m_TangentVelocity.y);
    p.velocity += localRotation.MultiplyVector3(d3 * m_TangentVelocity.z);

    LegacyEmission::SetColorAndSize(*this, rand, p);
}

template<class TransferFunction>
void EllipsoidParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Ellipsoid, "m_Ellipsoid", (TransferMetaFlags)2048);
    transfer.Transfer(m_MinEmitterRange, "m_MinEmitterRange");
}

IMPLEMENT_OBJECT_CLASS(EllipsoidParticleEmitter, EllipsoidParticleEmitter)
IMPLEMENT_OBJECT_SERIALIZE(EllipsoidParticleEmitter)
