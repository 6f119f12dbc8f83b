/*
 * Ages, colours, moves and removes the particles of one system each frame, and asks for the game
 * object's destruction once the system has run out. UpdateAnimator handles the empty and stopped
 * cases, clears the bounds and calls UpdateParticles, which refills them from the survivors.
 * Afterwards it derives the largest size a particle can reach. Colour keys run from birth at key 0
 * to death at key 4, and Transfer stores the three auto-destruct states as one bool.
 */
#include "Runtime/ParticlesLegacy/ParticleAnimator.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialize/TransferFunctions/ScriptValueTransfers.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"

// One sequence for all animators: each surviving particle takes three draws per update, even when
// the random force is zero.
Rand gParticleAnimRand(2);

namespace
{
const TransferMetaFlags kAnimatorSettingFlags = (TransferMetaFlags)2048;
const char* const kColorKeyNames[ParticleAnimator::kColorKeys] = {
    "colorAnimation[0]", "colorAnimation[1]", "colorAnimation[2]", "colorAnimation[3]", "colorAnimation[4]"};

/// The packed blend of two colours by f/256: two channels at a time in one word.
uint32_t BlendPackedColor(uint32_t c0, uint32_t c1, uint32_t f)
{
    // Both channels share one subtraction and multiplication. A falling channel wraps below zero,
    // but adding c0 brings it back into range before the mask. From 180 to 10 with f = 128 the
    // change is -85 and the result 95.
    const uint32_t lo = ((((c1 & 0x00FF00FFu) - (c0 & 0x00FF00FFu)) * f >> 8) + (c0 & 0x00FF00FFu)) & 0x00FF00FFu;
    // These channels are shifted down first, so multiplying by f already puts them back in place
    // and no shift by 8 follows; the mask drops the fractions.
    const uint32_t hi = ((((c1 >> 8) & 0x00FF00FFu) - ((c0 & 0xFF00FF00u) >> 8)) * f + (c0 & 0xFF00FF00u)) & 0xFF00FF00u;
    return lo | hi;
}

uint8_t AnimatorChannelToByte(float channel)
{
    // Written as a negated test so that a channel that is not a number also gives 0 and never
    // reaches the cast.
    if (!(channel > 0.0f))
        return 0;
    if (channel > 1.0f)
        return 255;
    return (uint8_t)(channel * 255.0f + 0.5f);
}
}

void ResetRandSeed()
{
    gParticleAnimRand.SetSeed(2);
}

ParticleAnimator::ParticleAnimator(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_DoesAnimateColor(true), m_WorldRotationAxis(0.0f, 0.0f, 0.0f),
      m_LocalRotationAxis(0.0f, 0.0f, 0.0f), m_SizeGrow(0.0f), m_RndForce(0.0f, 0.0f, 0.0f), m_Force(0.0f, 0.0f, 0.0f),
      m_Damping(1.0f), m_StopSimulation(false), m_AutoDestruct(kAutoDestructOff)
{
    const uint8_t alphas[kColorKeys] = {10, 180, 255, 180, 10};
    for (int i = 0; i < kColorKeys; ++i)
        m_ColorAnimation[i] = ColorRGBA32(255, 255, 255, alphas[i]);
}

ParticleAnimator::~ParticleAnimator()
{
}

void ParticleAnimator::InitializeClass()
{
    GlobalCallbacks::Get().didLoadScene.Register(&ResetRandSeed);
}

void ParticleAnimator::CleanupClass()
{
    GlobalCallbacks::Get().didLoadScene.Unregister(&ResetRandSeed);
}

bool ParticleAnimator::WouldDestroyWhenEmpty(const PrivateParticleInfo& info) const
{
    // With no particle seen yet, the emitter must have been on and then switched off; otherwise a
    // system would be destroyed before its first emission.
    return m_AutoDestruct != kAutoDestructOff && IsWorldPlaying() &&
           (m_AutoDestruct == kAutoDestructHadParticles || (info.hadEverEmitOn && !info.isEmitOn));
}

bool ParticleAnimator::WillAutoDestructIfNoParticles(const PrivateParticleInfo& info) const
{
    return WouldDestroyWhenEmpty(info);
}

void ParticleAnimator::UpdateAnimator(ParticleArray& particles, PrivateParticleInfo& info, float deltaTime)
{
    if (particles.empty())
    {
        if (WouldDestroyWhenEmpty(info) && GetGameObjectPtr() != nullptr)
            DestroyObjectDelayed(GetGameObjectPtr(), -100.0f);
        return;
    }
    // Stands before the stop test, so a stopped animator still remembers that it had particles.
    if (m_AutoDestruct == kAutoDestructOn)
        m_AutoDestruct = kAutoDestructHadParticles;
    if (m_StopSimulation)
        return;
    // Has to come after the stop test: a stopped system keeps its old bounds, as nothing would
    // fill them again.
    info.aabb.Init();
    UpdateParticles(particles, info, deltaTime);
    info.maxParticleSize = info.maxEmitterParticleSize;
    // Bounds the growth over the longest life: size 2 with a growth of 0.5 and an energy of 2
    // gives 2 * 1.5 * 1.5 = 4.5. Shrinking particles are largest at the start, so they keep the
    // emitter's size.
    if (m_SizeGrow >= 0.0f)
        info.maxParticleSize *= powf(1.0f + m_SizeGrow, info.maxEnergy);
}

void ParticleAnimator::UpdateParticles(ParticleArray& particles, PrivateParticleInfo& info, float dt) const
{
    const Vector3f forceStep = m_Force * dt;
    const Vector3f randomStep = m_RndForce * dt;
    Vector3f axis;
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponentTransform() : nullptr;
    // Velocities are in the space the particles are simulated in, so the axis given in the other
    // space is converted before the two are added.
    if (info.useWorldSpace)
        axis = m_WorldRotationAxis + (transform != nullptr ? transform->TransformDirection(m_LocalRotationAxis) : m_LocalRotationAxis);
    else
        axis = m_LocalRotationAxis +
               (transform != nullptr ? transform->InverseTransformDirection(m_WorldRotationAxis) : m_WorldRotationAxis);
    const Vector3f axisStep = axis * dt;
    // A power of dt makes damping independent of the frame rate: 0.5 over two steps of half a
    // second keeps 0.707 * 0.707 = 0.5.
    const float keep = powf(m_Damping, dt);
    const float grow = powf(1.0f + m_SizeGrow, dt);
    uint32_t keys[kColorKeys];
    for (int k = 0; k < kColorKeys; ++k)
        keys[k] = m_ColorAnimation[k].GetUInt32();
    const bool animateColor = m_DoesAnimateColor;

    size_t i = 0;
    while (i < particles.size())
    {
        Particle& p = particles[i];
        p.energy -= dt;
        // Not "<= 0": an energy that is not a number dies too.
        if (!(p.energy > 0.0f))
        {
            // i does not advance here, so the loop looks at the same slot again against the new
            // array size.
            KillParticle(particles, i);
            continue;
        }
        if (animateColor)
        {
            float t = p.energy * 4.0f / p.startEnergy;
            // Staying below 4 keeps index at 3 or less, so keys[3 - index] stays inside the array.
            // With 2.5 of 4 seconds left t is 2.5, index is 2 and f is 128, about halfway from key
            // 2 to key 1.
            t = std::min(4.0f - 1e-5f, t);
            // A negative or undefined life share (a written start energy below 0) shows key 4.
            if (!(t > 0.0f))
                t = 0.0f;
            const int index = (int)t;
            const uint32_t f = (uint32_t)((t - (float)index) * 255.0f + 0.5f);
            p.color = ColorRGBA32(BlendPackedColor(keys[4 - index], keys[3 - index], f));
        }
        const float r1 = gParticleAnimRand.GetFloat();
        const float r2 = gParticleAnimRand.GetFloat();
        const float r3 = gParticleAnimRand.GetFloat();
        Vector3f v = p.velocity * keep + forceStep;
        // Equals randomStep.x * (1 - 2 * r1), a push to either side: a step of 2 with r1 = 0.25
        // adds 1.
        v.x = ((1.0f - r1) * randomStep.x - randomStep.x * r1) + v.x;
        v.y = ((1.0f - r2) * randomStep.y - randomStep.y * r2) + v.y;
        v.z = ((1.0f - r3) * randomStep.z - randomStep.z * r3) + v.z;
        // Adds axisStep × v, a small turn about the axis. All three lines read the copy v, because
        // a component already turned would spoil the next ones.
        p.velocity.x = axisStep.y * v.z - axisStep.z * v.y + v.x;
        p.velocity.y = axisStep.z * v.x - axisStep.x * v.z + v.y;
        p.velocity.z = axisStep.x * v.y - axisStep.y * v.x + v.z;
        p.position += p.velocity * dt;
        p.size *= grow;
        info.aabb.Encapsulate(p.position);
        p.rotation += p.angularVelocity * dt;
        ++i;
    }
}

void ParticleAnimator::GetColorAnimation(ColorRGBAf* out) const
{
    for (int i = 0; i < kColorKeys; ++i)
    {
        const ColorRGBA32& c = m_ColorAnimation[i];
        out[i] = ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    }
}

void ParticleAnimator::SetColorAnimation(const ColorRGBAf* in)
{
    // Reads five colours from in. Rounding to the nearest byte means that values from
    // GetColorAnimation come back unchanged.
    for (int i = 0; i < kColorKeys; ++i)
        m_ColorAnimation[i] = ColorRGBA32(AnimatorChannelToByte(in[i].r), AnimatorChannelToByte(in[i].g),
                                          AnimatorChannelToByte(in[i].b), AnimatorChannelToByte(in[i].a));
}

template<class TransferFunction>
void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DoesAnimateColor, "Does Animate Color?");
    transfer.Align();
    for (int i = 0; i < kColorKeys; ++i)
        transfer.Transfer(m_ColorAnimation[i], kColorKeyNames[i], kAnimatorSettingFlags);
    transfer.Transfer(m_WorldRotationAxis, "worldRotationAxis");
    transfer.Transfer(m_LocalRotationAxis, "localRotationAxis");
    transfer.Transfer(m_SizeGrow, "sizeGrow", kAnimatorSettingFlags);
    transfer.Transfer(m_RndForce, "rndForce", kAnimatorSettingFlags);
    transfer.Transfer(m_Force, "force", kAnimatorSettingFlags);
    transfer.Transfer(m_Damping, "damping", kAnimatorSettingFlags);
    // Every kind clamps, also after writing or remapping.
    if (!(m_Damping >= 0.0f))
        m_Damping = 0.0f;
    else if (m_Damping > 1.0f)
        m_Damping = 1.0f;
    transfer.Transfer(m_StopSimulation, "stopSimulation", (TransferMetaFlags)1);
    bool autodestruct = m_AutoDestruct != kAutoDestructOff;
    transfer.Transfer(autodestruct, "autodestruct");
    // A stored true does not say which of the two active states applied, so a system already
    // marked as having had particles keeps that mark.
    if (transfer.IsReading())
    {
        if (!autodestruct)
            m_AutoDestruct = kAutoDestructOff;
        else if (m_AutoDestruct == kAutoDestructOff)
            m_AutoDestruct = kAutoDestructOn;
    }
}

IMPLEMENT_OBJECT_CLASS(ParticleAnimator, ParticleAnimator)
IMPLEMENT_OBJECT_SERIALIZE(ParticleAnimator)
