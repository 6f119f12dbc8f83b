#pragma once

// The legacy particle emitter base (class 88, abstract): it owns the particles
// of its game object, emits them at a rate or in one-shot batches, and each
// frame hands them to the animator, the world collider and the renderer of the
// same game object, in that order. The subclasses shape new particles.

#include "Runtime/Core/Jobs/Rand.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/LinkedList.h"
#include "Runtime/ParticlesLegacy/ParticleStruct.h"

/// The generator of timed emission (seed 5).
extern Rand gEmitterRand;

class ParticleEmitter : public Orvel::Component
{
    DECLARE_OBJECT_CLASS(ParticleEmitter, Orvel::Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef ListNode<ParticleEmitter> EmitterListNode;
    typedef List<EmitterListNode> EmitterList;

    ParticleEmitter(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ParticleEmitter() override;

    /// Add and remove the timed-emission generator's reset in the after-scene-load list.
    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(Orvel::DeactivateOperation operation) override;

    /// One update of every active emitter with the frame's delta time (nothing below 0.0001 s).
    static void UpdateAllParticleSystems();
    /// One update: emit, then the animator, the world collider and the renderer.
    void UpdateParticleSystem(float deltaTime);
    /// Rate-driven (or one-shot) emission for one frame.
    void TimedEmit(float deltaTime);
    /// Adds up to count particles shaped by the subclass.
    void Emit(unsigned int count, float invDeltaTime);
    /// Adds one given particle; rotation in degrees, angular velocity in degrees per second.
    void Emit(const Vector3f& position, const Vector3f& velocity, float size, float energy, const ColorRGBA32& color,
              float rotation, float angularVelocity);
    /// The velocity and rotation new particles inherit from the emitter.
    void CalcOffsets(Vector3f* velocityOffset, Matrix3x3f* localRotation, float invDeltaTime);

    void ClearParticles();
    void ResetEmitterPos();
    void SetEmit(bool emit);
    bool IsEmitting() const { return m_Emit; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool GetEnabled() const { return m_Enabled; }

    /// Copies count particles from first into out; out of range logs an error and copies nothing.
    void ReadParticles(SimpleParticle* out, int first, int count) const;
    /// Replaces the particles by the living ones of in (at most 16250).
    void WriteParticles(const SimpleParticle* in, int count);

    /// Draws the life of a new particle: energy = (deltaTime + startEnergy) + 0.001.
    void InitParticleEnergy(Rand& rand, Particle& particle, float deltaTime);
    /// Joins (at the end) or leaves the active list.
    void UpdateManagerState(bool active);
    bool IsInActiveList() const { return m_EmittersListNode.IsInList(); }

    /// Fills the new records from firstIndex to the end and grows the info's bounds.
    virtual void SetupParticles(ParticleArray& particles, const Vector3f& velocityOffset,
                                const Matrix3x3f& localRotation, int firstIndex) = 0;

    ParticleArray& GetParticles() { return m_Particles; }
    const ParticleArray& GetParticles() const { return m_Particles; }
    PrivateParticleInfo& GetPrivateInfo() { return m_PrivateInfo; }
    const PrivateParticleInfo& GetPrivateInfo() const { return m_PrivateInfo; }
    const Vector3f& GetEmitterPosition() const { return m_EmitterPos; }
    const Vector3f& GetPreviousEmitterPosition() const { return m_PreviousEmitterPos; }
    float GetEmissionRemainder() const { return m_EmissionFrac; }

    /// The active emitters in order of (re)activation.
    static EmitterList& GetActiveEmitters();

    // Settings, read and changed directly by the other components and the bindings.
    bool m_Enabled;
    bool m_Emit;
    float m_MinSize;
    float m_MaxSize;
    float m_MinEnergy;
    float m_MaxEnergy;
    float m_MinEmission;
    float m_MaxEmission;
    Vector3f m_WorldVelocity;
    Vector3f m_LocalVelocity;
    Vector3f m_RndVelocity;
    float m_EmitterVelocityScale;
    Vector3f m_TangentVelocity;
    /// Degrees per second.
    float m_AngularVelocity;
    float m_RndAngularVelocity;
    bool m_RndRotation;
    bool m_UseWorldSpace;
    bool m_OneShot;

protected:
    /// The transform's position in world space, (0, 0, 0) otherwise.
    Vector3f EmitterPositionForSpace() const;

    ParticleArray m_Particles;
    PrivateParticleInfo m_PrivateInfo;
    Vector3f m_EmitterPos;
    Vector3f m_PreviousEmitterPos;
    float m_EmissionFrac;
    bool m_FirstFrame;

private:
    EmitterListNode m_EmittersListNode;
};

/// Puts gEmitterRand back to its seed (an after-scene-load callback).
void ResetRandSeedForEmitter();

/// The value between a and b with r: a · r + b · (1 − r), in that form.
inline float RandomBetween(float a, float b, float r)
{
    return a * r + b * (1.0f - r);
}
