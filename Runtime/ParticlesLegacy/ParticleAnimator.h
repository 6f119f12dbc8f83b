#pragma once

// The legacy particle animator (class 12): ages, moves, damps, pushes, turns,
// grows, spins and colours the particles of the emitter on its game object,
// keeps their bounds, and destroys the game object when the particles have run
// out, if told to. The emitter calls it once a frame after emission.

#include "Runtime/Core/Jobs/Rand.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/ParticlesLegacy/ParticleStruct.h"

/// The animator's generator (seed 2).
extern Rand gParticleAnimRand;

class ParticleAnimator : public Orvel::Component
{
    DECLARE_OBJECT_CLASS(ParticleAnimator, Orvel::Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kColorKeys = 5
    };
    /// Autodestruct: off, on with no particle seen yet, on after particles existed.
    enum AutoDestructState
    {
        kAutoDestructOff = 0,
        kAutoDestructOn = 1,
        kAutoDestructHadParticles = 2
    };

    ParticleAnimator(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ParticleAnimator() override;

    /// Add and remove the animator generator's reset in the after-scene-load list.
    static void InitializeClass();
    static void CleanupClass();

    /// One frame: the step below, or the game object's destruction once its particles ran out.
    void UpdateAnimator(ParticleArray& particles, PrivateParticleInfo& info, float deltaTime);
    /// Whether an empty emitter would make this animator destroy its game object.
    bool WillAutoDestructIfNoParticles(const PrivateParticleInfo& info) const;
    /// The per-particle step: age and remove, colour, forces, turn, move, grow, bounds, spin.
    void UpdateParticles(ParticleArray& particles, PrivateParticleInfo& info, float deltaTime) const;

    /// The five keys as float colours (each byte / 255).
    void GetColorAnimation(ColorRGBAf* out) const;
    /// Five float colours into the keys: below 0 gives 0, above 1 gives 255.
    void SetColorAnimation(const ColorRGBAf* in);

    int GetAutoDestructState() const { return m_AutoDestruct; }
    /// The script setter's form: 1 for on, 0 for off, whatever the state was.
    void SetAutoDestruct(bool on) { m_AutoDestruct = on ? kAutoDestructOn : kAutoDestructOff; }

    bool m_DoesAnimateColor;
    ColorRGBA32 m_ColorAnimation[kColorKeys];
    Vector3f m_WorldRotationAxis;
    Vector3f m_LocalRotationAxis;
    float m_SizeGrow;
    Vector3f m_RndForce;
    Vector3f m_Force;
    /// Share of the velocity kept per second, 0..1.
    float m_Damping;
    bool m_StopSimulation;
    int m_AutoDestruct;

private:
    bool WouldDestroyWhenEmpty(const PrivateParticleInfo& info) const;
};

/// Puts gParticleAnimRand back to its seed (an after-scene-load callback).
void ResetRandSeed();
