// The defaults a particle system gets when it is added, and the accessors of
// its main settings and most used module values.

#include <algorithm>

#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Runtime/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/ParticleSystem/Modules/InheritVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/Modules/RotationBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/ParticleSystem/Modules/SizeBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/ParticleSystem/Modules/SubModule.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

// Restores the defaults by assigning fresh objects to the modules. Those held by pointer are
// overwritten in place, so the pointers themselves stay as they are. The runtime state in m_State
// is not assigned here.
void ParticleSystem::SmartReset()
{
    Super::SmartReset();
    AddParticleSystemRenderer();
    *m_ReadOnlyState = ParticleSystemReadOnlyState();
    *m_InitialModule = InitialModule();
    m_ShapeModule = ShapeModule();
    m_ShapeModule.enabled = true; // the shape's assignment keeps the switch; a reset turns it on
    m_EmissionModule = EmissionModule();
    *m_SizeModule = SizeModule();
    *m_RotationModule = RotationModule();
    *m_ColorModule = ColorModule();
    *m_UVModule = UVModule();
    *m_VelocityModule = VelocityModule();
    *m_InheritVelocityModule = InheritVelocityModule();
    *m_ForceModule = ForceModule();
    *m_ExternalForcesModule = ExternalForcesModule();
    *m_ClampVelocityModule = ClampVelocityModule();
    *m_SizeBySpeedModule = SizeBySpeedModule();
    *m_RotationBySpeedModule = RotationBySpeedModule();
    *m_ColorBySpeedModule = ColorBySpeedModule();
    *m_CollisionModule = CollisionModule();
    *m_SubModule = SubModule();
}

namespace
{
/// A curve scalar set from outside: the fits follow at once.
void SetScalar(MinMaxCurve& curve, float value)
{
    // Only the scalar changes; the mode and keys stay. On a two-constant curve of 2 and 5 (scalar
    // 5, keys 0.4 and 1), setting 10 therefore scales both, to 4 and 10. The fits are rebuilt
    // after the write, as they would otherwise still describe the old scalar.
    curve.scalar = value;
    curve.BuildCurves();
}

/// A colour channel as a byte: raised to 0, 255 above 1, else ×255 + 0.5 truncated.
uint8_t ChannelToByte(float value)
{
    value = std::max(value, 0.0f);
    if (value > 1.0f)
        return 255;
    // 0.2 gives 51 + 0.5, cut to 51. The checks above keep the result within a byte: exactly 1
    // gives 255.5, cut to 255.
    return (uint8_t)(int)(value * 255.0f + 0.5f);
}
}

float ParticleSystem::GetStartDelay() const
{
    // This is the curve's scale, not an evaluated delay. For two constants stored by
    // WriteMinMaxCurve it is the larger one, provided that is at least 0.001.
    return m_ReadOnlyState->startDelay.scalar;
}

void ParticleSystem::SetStartDelay(float value)
{
    SetScalar(m_ReadOnlyState->startDelay, value);
}

bool ParticleSystem::GetLoop() const
{
    return m_ReadOnlyState->looping;
}

void ParticleSystem::SetLoop(bool value)
{
    m_ReadOnlyState->looping = value;
}

bool ParticleSystem::GetPlayOnAwake() const
{
    return m_ReadOnlyState->playOnAwake;
}

void ParticleSystem::SetPlayOnAwake(bool value)
{
    // The switch is applied starting at the root system, not at this one, so a call on a child
    // reaches beyond that child. The getter reads this system's own setting.
    SetPlayOnAwakeDirectChildren(GetRootSystem(), value);
}

ParticleSystemSimulationSpace ParticleSystem::GetSimulationSpace() const
{
    return m_ReadOnlyState->moveWithTransform ? kSimLocal : kSimWorld;
}

void ParticleSystem::SetSimulationSpace(ParticleSystemSimulationSpace value)
{
    // The space is kept as a single flag, so any value other than kSimLocal selects world space.
    m_ReadOnlyState->moveWithTransform = value == kSimLocal;
}

ParticleSystemScalingMode ParticleSystem::GetScalingMode() const
{
    return (ParticleSystemScalingMode)m_ReadOnlyState->scalingMode;
}

void ParticleSystem::SetScalingMode(ParticleSystemScalingMode value)
{
    m_ReadOnlyState->scalingMode = (int)value;
}

float ParticleSystem::GetSecPosition() const
{
    return m_State->time;
}

void ParticleSystem::SetSecPosition(float value)
{
    // The time is stored as given, without a check against the length. The next Tick clamps it to
    // the length, or takes off one length if the system loops.
    m_State->time = value;
}

float ParticleSystem::GetPlaybackSpeed() const
{
    return m_ReadOnlyState->speed;
}

void ParticleSystem::SetPlaybackSpeed(float value)
{
    m_ReadOnlyState->speed = value;
}

float ParticleSystem::GetLengthInSec() const
{
    return m_ReadOnlyState->lengthInSec;
}

void ParticleSystem::GetNumTiles(int& tilesX, int& tilesY) const
{
    // With the UV module off, the whole texture counts as one tile, whatever tile counts the
    // module still holds.
    tilesX = 1;
    tilesY = 1;
    if (m_UVModule->enabled)
    {
        tilesX = m_UVModule->tilesX;
        tilesY = m_UVModule->tilesY;
    }
}

bool ParticleSystem::GetEnableEmission() const
{
    return m_EmissionModule.enabled;
}

void ParticleSystem::SetEnableEmission(bool value)
{
    // The setters for emission, start speed, lifetime and gravity raise this flag, while those for
    // size, colour and rotation do not. A new setter for a value that decides how many particles
    // exist or how they move should follow the first group.
    m_State->invalidateProcedural = true;
    m_EmissionModule.enabled = value;
}

float ParticleSystem::GetEmissionRate() const
{
    return m_EmissionModule.m_EmissionData.rate.scalar;
}

void ParticleSystem::SetEmissionRate(float value)
{
    m_State->invalidateProcedural = true;
    // Writes the scalar of the rate curve only; the bursts in the same emission data are
    // unaffected.
    SetScalar(m_EmissionModule.m_EmissionData.rate, value);
}

float ParticleSystem::GetStartSpeed() const
{
    return m_InitialModule->startSpeed.scalar;
}

void ParticleSystem::SetStartSpeed(float value)
{
    m_State->invalidateProcedural = true;
    SetScalar(m_InitialModule->startSpeed, value);
}

float ParticleSystem::GetStartSize() const
{
    return m_InitialModule->startSize.scalar;
}

void ParticleSystem::SetStartSize(float value)
{
    SetScalar(m_InitialModule->startSize, value);
}

ColorRGBAf ParticleSystem::GetStartColor() const
{
    // Reads the maximum colour alone, the one a single-colour gradient uses. Channels are stored
    // as bytes, so a colour set as 0.5 is held as 128 and comes back as about 0.502.
    const ColorRGBA32& c = m_InitialModule->startColor.maxColor;
    return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

void ParticleSystem::SetStartColor(const ColorRGBAf& value)
{
    // Changes neither the gradient's mode nor its minimum colour, so a two-colour gradient keeps
    // its other end.
    m_InitialModule->startColor.maxColor =
        ColorRGBA32(ChannelToByte(value.r), ChannelToByte(value.g), ChannelToByte(value.b), ChannelToByte(value.a));
}

float ParticleSystem::GetStartRotation() const
{
    return m_InitialModule->startRotation.scalar;
}

void ParticleSystem::SetStartRotation(float value)
{
    SetScalar(m_InitialModule->startRotation, value);
}

Vector3f ParticleSystem::GetStartRotation3D() const
{
    // The z angle is the same curve that GetStartRotation and SetStartRotation use; only x and y
    // have curves of their own. Setting the single rotation therefore also changes z here.
    return Vector3f(m_InitialModule->startRotationX.scalar, m_InitialModule->startRotationY.scalar,
                    m_InitialModule->startRotation.scalar);
}

void ParticleSystem::SetStartRotation3D(const Vector3f& value)
{
    // Three separate curves are written, and the fits of each are rebuilt on its own.
    SetScalar(m_InitialModule->startRotationX, value.x);
    SetScalar(m_InitialModule->startRotationY, value.y);
    SetScalar(m_InitialModule->startRotation, value.z);
}

void ParticleSystem::SetStartLifeTime(float value)
{
    m_State->invalidateProcedural = true;
    SetScalar(m_InitialModule->startLifetime, value);
}

float ParticleSystem::GetGravityModifier() const
{
    return m_InitialModule->gravityModifier;
}

void ParticleSystem::SetGravityModifier(float value)
{
    m_State->invalidateProcedural = true;
    // A plain number rather than a curve, so there are no fits to rebuild. GetGravity multiplies
    // it by -9.81 on the y axis: 2 gives -19.62, and 0 gives no gravity at all.
    m_InitialModule->gravityModifier = value;
}

void ParticleSystem::SetRandomSeed(uint32_t value)
{
    // SetupSubEmitters reads this seed when it draws the start delay of a birth target, so a new
    // seed can change that delay at the next setup.
    m_ReadOnlyState->randomSeed = value;
}

int ParticleSystem::GetMaxNumParticles() const
{
    return m_InitialModule->maxNumParticles;
}

void ParticleSystem::SetMaxNumParticles(int value)
{
    // Only the limit is stored; no particle is removed here when it drops below the current
    // number.
    m_InitialModule->maxNumParticles = value;
}
