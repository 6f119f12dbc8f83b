// The stored form of a particle system: the component's fields, the main
// settings as siblings of the 17 module blocks, and what follows a read (the
// procedural flags, the scaling-mode notice and the conversions of version-1
// data).

#include <algorithm>
#include <type_traits>

#include "Runtime/Serialize/TransferFunctions/BitFieldTransfer.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/ObjectImplement.h"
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

namespace
{
// Tested with if constexpr, so the conversions of version-1 data inside such a block are compiled
// for this one reader and for no other transfer kind.
template<class TransferFunction>
constexpr bool IsSafeRead()
{
    return std::is_same<TransferFunction, SafeBinaryRead>::value;
}

/// The kinds that build or follow a type tree declare versions.
template<class TransferFunction>
void DeclareVersion(TransferFunction& transfer, int version)
{
    // The branch is chosen at compile time, so SetVersion is not instantiated for a kind without a
    // type tree. The casts to void just keep the unused parameters from raising warnings.
    if constexpr (TransferFunction::NeedsTypeTree())
        transfer.SetVersion(version);
    else
    {
        (void)transfer;
        (void)version;
    }
}
}

// ---------------------------------------------------------------------------
// Main settings and the module base

template<class TransferFunction>
void ParticleSystemReadOnlyState::Transfer(TransferFunction& transfer)
{
    // No version is declared here: these fields are siblings of the module blocks, so the version
    // tests below answer for the one that ParticleSystem::Transfer declares before it calls this.
    // The order of the calls is the order of the stored fields.
    transfer.Transfer(lengthInSec, "lengthInSec");
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        // Old data stored the delay as a plain number.
        float delay = startDelay.scalar;
        // The local starts from the present constant and is copied back only if the field was
        // found, so data without a delay leaves startDelay untouched.
        transfer.Transfer(delay, "startDelay");
        if (DidReadLastField(transfer))
        {
            // The constant is set directly in the curve, so BuildCurves has to follow before the
            // curve is used.
            startDelay.scalar = delay;
            startDelay.BuildCurves();
        }
    }
    else
    {
        transfer.Transfer(startDelay, "startDelay");
    }
    transfer.Transfer(speed, "speed");
    transfer.Transfer(randomSeed, "randomSeed");
    transfer.Transfer(looping, "looping");
    transfer.Transfer(prewarm, "prewarm");
    transfer.Transfer(playOnAwake, "playOnAwake");
    transfer.Transfer(moveWithTransform, "moveWithTransform");
    // Version 1 stores no scaling mode. Shape mode is set outright, whatever the object held
    // before, and ParticleSystem::Transfer then counts that as a change if the earlier mode was
    // another one.
    if (transfer.IsVersionSmallerOrEqual(1))
        scalingMode = kScalingModeShape;
    else
        transfer.Transfer(scalingMode, "scalingMode");
}

// The module classes below call this before their own fields, so enabled opens each block. Align
// follows the single bool so that the next field starts at an aligned position.
template<class TransferFunction>
void ParticleSystemModule::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(enabled, "enabled");
    transfer.Align();
}

// ---------------------------------------------------------------------------
// The modules' fields

template<class TransferFunction>
void InitialModule::Transfer(TransferFunction& transfer)
{
    // A module that converts old data declares its own version, and does so before its first field
    // so that the later version tests have something to compare with.
    DeclareVersion(transfer, 2);
    // Set before the base transfer: a write therefore stores true, and a read that finds no such
    // field leaves the module on. A stored false still overwrites it.
    enabled = true;
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(startLifetime, "startLifetime");
    transfer.Transfer(startSpeed, "startSpeed");
    transfer.Transfer(startColor, "startColor");
    transfer.Transfer(startSize, "startSize");
    transfer.Transfer(startRotationX, "startRotationX");
    transfer.Transfer(startRotationY, "startRotationY");
    transfer.Transfer(startRotation, "startRotation");
    transfer.Transfer(randomizeRotationDirection, "randomizeRotationDirection");
    transfer.Transfer(gravityModifier, "gravityModifier");
    transfer.Transfer(maxNumParticles, "maxNumParticles");
    transfer.Transfer(rotation3D, "rotation3D");
    transfer.Align();
    if constexpr (IsSafeRead<TransferFunction>())
    {
        // Cleared first so that a value left from an earlier read cannot pass for old data.
        // ParticleSystem::Transfer moves a positive value found here into the
        // InheritVelocityModule; with version-2 data it stays 0 and nothing is moved.
        inheritVelocity = 0.0f;
        if (transfer.IsVersionSmallerOrEqual(1))
            transfer.Transfer(inheritVelocity, "inheritVelocity");
    }
}

template<class TransferFunction>
void ShapeModule::Transfer(TransferFunction& transfer)
{
    DeclareVersion(transfer, 2);
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(type, "type");
    transfer.Transfer(radius, "radius");
    transfer.Transfer(angle, "angle");
    transfer.Transfer(length, "length");
    transfer.Transfer(boxX, "boxX");
    transfer.Transfer(boxY, "boxY");
    transfer.Transfer(boxZ, "boxZ");
    transfer.Transfer(arc, "arc");
    transfer.Transfer(placementMode, "placementMode");
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_MeshRenderer, "m_MeshRenderer");
    transfer.Transfer(m_SkinnedMeshRenderer, "m_SkinnedMeshRenderer");
    transfer.Transfer(m_MeshMaterialIndex, "m_MeshMaterialIndex");
    transfer.Transfer(m_MeshNormalOffset, "m_MeshNormalOffset");
    transfer.Transfer(m_UseMeshMaterialIndex, "m_UseMeshMaterialIndex");
    transfer.Transfer(m_UseMeshColors, "m_UseMeshColors");
    // For a cone read from version-1 data this value does not last: it is replaced after the Align
    // below.
    transfer.Transfer(randomDirection, "randomDirection");
    transfer.Align();
    // Cone bases of the first version always emitted in random directions.
    if (transfer.IsOldVersion(1) && type == kCone)
        randomDirection = true;
}

template<class TransferFunction>
void EmissionModule::Transfer(TransferFunction& transfer)
{
    // The loops below index these tables up to kMaxNumBursts, but the tables take their size from
    // their initialisers. Raising the constant without adding names would read past their ends.
    static const char* const kCount[] = { "cnt0", "cnt1", "cnt2", "cnt3" };
    static const char* const kCountMax[] = { "cntmax0", "cntmax1", "cntmax2", "cntmax3" };
    static const char* const kTime[] = { "time0", "time1", "time2", "time3" };

    DeclareVersion(transfer, 2);
    ParticleSystemModule::Transfer(transfer);
    ParticleSystemEmissionData& data = m_EmissionData;
    transfer.Transfer(data.m_Type, "m_Type");
    transfer.Transfer(data.rate, "rate");
    // Counts, maxima and times go through three separate loops, so the stored order is four runs
    // by kind at most of one array each, not burst by burst. Joining the loops would change the
    // layout.
    for (int i = 0; i < ParticleSystemEmissionData::kMaxNumBursts; ++i)
        transfer.Transfer(data.cnt[i], kCount[i]);
    // Version 1 has a single count per burst. Copying it to the maximum makes both ends equal: a
    // stored count of 30 gives cnt 30 and cntmax 30. This needs the counts to be read already,
    // hence the order of the loops.
    const bool oldData = transfer.IsVersionSmallerOrEqual(1);
    for (int i = 0; i < ParticleSystemEmissionData::kMaxNumBursts; ++i)
    {
        if (oldData)
            data.cntmax[i] = data.cnt[i];
        else
            transfer.Transfer(data.cntmax[i], kCountMax[i]);
    }
    for (int i = 0; i < ParticleSystemEmissionData::kMaxNumBursts; ++i)
        transfer.Transfer(data.time[i], kTime[i]);
    transfer.Transfer(data.m_BurstCount, "m_BurstCount");
    // A stored count above the array size is cut down, so that code running over m_BurstCount
    // entries stays inside cnt, cntmax and time. Writing leaves the count as it is.
    if (TransferFunction::IsReading() && data.m_BurstCount > ParticleSystemEmissionData::kMaxNumBursts)
        data.m_BurstCount = ParticleSystemEmissionData::kMaxNumBursts;
    transfer.Align();
}

template<class TransferFunction>
void SizeModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(curve, "curve");
}

template<class TransferFunction>
void RotationModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(curve, "curve");
    transfer.Transfer(separateAxes, "separateAxes");
    transfer.Align();
}

template<class TransferFunction>
void ColorModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(gradient, "gradient");
}

template<class TransferFunction>
void UVModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(frameOverTime, "frameOverTime");
    transfer.Transfer(tilesX, "tilesX");
    transfer.Transfer(tilesY, "tilesY");
    transfer.Transfer(animationType, "animationType");
    transfer.Transfer(rowIndex, "rowIndex");
    transfer.Transfer(cycles, "cycles");
    transfer.Transfer(randomRow, "randomRow");
    transfer.Align();
}

template<class TransferFunction>
void VelocityModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(inWorldSpace, "inWorldSpace");
    transfer.Align();
}

template<class TransferFunction>
void InheritVelocityModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Curve, "m_Curve");
}

template<class TransferFunction>
void ForceModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(inWorldSpace, "inWorldSpace");
    transfer.Transfer(randomizePerFrame, "randomizePerFrame");
    transfer.Align();
}

template<class TransferFunction>
void ExternalForcesModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(multiplier, "multiplier");
}

template<class TransferFunction>
void ClampVelocityModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(magnitude, "magnitude");
    transfer.Transfer(separateAxis, "separateAxis");
    transfer.Transfer(inWorldSpace, "inWorldSpace");
    // A field follows the two bools here, so Align has to stand between them and dampen; at the
    // end of the function it would come too late. RotationBySpeedModule has the same arrangement
    // before range.
    transfer.Align();
    transfer.Transfer(dampen, "dampen");
}

template<class TransferFunction>
void SizeBySpeedModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(curve, "curve");
    transfer.Transfer(range, "range");
}

template<class TransferFunction>
void RotationBySpeedModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(curve, "curve");
    transfer.Transfer(separateAxes, "separateAxes");
    transfer.Align();
    transfer.Transfer(range, "range");
}

template<class TransferFunction>
void ColorBySpeedModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(gradient, "gradient");
    transfer.Transfer(range, "range");
}

namespace
{
// Reads a plain number into a curve's constant. The local starts from the constant the curve has,
// and the curve is rebuilt only when the field was really found, so a missing name costs nothing
// and changes nothing.
template<class TransferFunction>
void ReadOldCollisionScalar(TransferFunction& transfer, MinMaxCurve& curve, const char* name)
{
    float value = curve.scalar;
    transfer.Transfer(value, name);
    if (DidReadLastField(transfer))
    {
        curve.scalar = value;
        curve.BuildCurves();
    }
}
}

template<class TransferFunction>
void CollisionModule::Transfer(TransferFunction& transfer)
{
    // The array is sized by kMaxNumPrimitives: with a smaller constant the list no longer
    // compiles, while a larger one leaves null names at the end that the loop below would pass on.
    static const char* const kPlane[kMaxNumPrimitives] = { "plane0", "plane1", "plane2", "plane3", "plane4", "plane5" };

    DeclareVersion(transfer, 2);
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(type, "type");
    transfer.Transfer(collisionMode, "collisionMode");
    for (int i = 0; i < kMaxNumPrimitives; ++i)
        transfer.Transfer(m_Primitives[i], kPlane[i]);
    transfer.Transfer(m_Dampen, "m_Dampen");
    transfer.Transfer(m_Bounce, "m_Bounce");
    transfer.Transfer(m_EnergyLossOnCollision, "m_EnergyLossOnCollision");
    transfer.Transfer(minKillSpeed, "minKillSpeed");
    transfer.Transfer(radiusScale, "radiusScale");
    // The mask travels through a BitField so that it is stored as one and not as a plain number.
    // The copy back serves both directions: after a read it brings in the stored bits, after a
    // write it returns the same value.
    BitField mask(collidesWith);
    transfer.Transfer(mask, "collidesWith");
    collidesWith = mask.m_Bits;
    transfer.Transfer(maxCollisionShapes, "maxCollisionShapes");
    transfer.Transfer(quality, "quality");
    transfer.Transfer(voxelSize, "voxelSize");
    transfer.Transfer(collisionMessages, "collisionMessages");
    transfer.Transfer(collidesWithDynamic, "collidesWithDynamic");
    transfer.Transfer(interiorCollisions, "interiorCollisions");
    transfer.Align();

    // The old fields are asked for after the current ones, under their names without the m_
    // prefix. That is possible with a reader that looks fields up by name, which is why the block
    // is limited to it.
    if constexpr (IsSafeRead<TransferFunction>())
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // Old data kept the three as plain numbers; a missing one keeps
            // the constant it has.
            ReadOldCollisionScalar(transfer, m_Dampen, "dampen");
            ReadOldCollisionScalar(transfer, m_Bounce, "bounce");
            ReadOldCollisionScalar(transfer, m_EnergyLossOnCollision, "energyLossOnCollision");
        }
    }
}

template<class TransferFunction>
void SubModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    // Two references per event, for birth, collision and death. The unnumbered name is the first
    // of each pair.
    transfer.Transfer(subEmitterBirth, "subEmitterBirth");
    transfer.Transfer(subEmitterBirth1, "subEmitterBirth1");
    transfer.Transfer(subEmitterCollision, "subEmitterCollision");
    transfer.Transfer(subEmitterCollision1, "subEmitterCollision1");
    transfer.Transfer(subEmitterDeath, "subEmitterDeath");
    transfer.Transfer(subEmitterDeath1, "subEmitterDeath1");
}

// ---------------------------------------------------------------------------
// The component

namespace
{
/// One module block: a node named and typed by the module's class for the
/// type-tree kinds, the module's own fields directly for the others.
template<class Module, class TransferFunction>
void TransferModule(Module& module, TransferFunction& transfer)
{
    // Module::GetTypeString supplies the node's name, so renaming a module's type string renames
    // its block in the stored form. The direct call adds no level and passes the same fields in
    // the same order.
    if constexpr (TransferFunction::NeedsTypeTree())
        transfer.Transfer(module, Module::GetTypeString());
    else
        module.Transfer(transfer);
}
}

// One function serves reading and writing. The base class comes first, then the main settings, the
// state and the modules in a fixed order that is part of the stored form. The CheckConsistency
// calls are not tied to reading, so they run after a write as well. Work that looks at the loaded
// modules follows the last block.
template<class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    DeclareVersion(transfer, 2);

    // Has to be taken before the next line, which may overwrite the mode; the comparison further
    // down needs the old value.
    const int previousScalingMode = m_ReadOnlyState->scalingMode;
    m_ReadOnlyState->Transfer(transfer);
    // Runs before the comparison with previousScalingMode, so that the mode compared is the
    // checked one.
    m_ReadOnlyState->CheckConsistency();
    m_State->Transfer(transfer);

    TransferModule(*m_InitialModule, transfer);
    m_InitialModule->CheckConsistency();
    TransferModule(m_ShapeModule, transfer);
    m_ShapeModule.CheckConsistency();
    TransferModule(m_EmissionModule, transfer);
    m_EmissionModule.CheckConsistency();
    TransferModule(*m_SizeModule, transfer);
    TransferModule(*m_RotationModule, transfer);
    TransferModule(*m_ColorModule, transfer);
    TransferModule(*m_UVModule, transfer);
    m_UVModule->CheckConsistency();
    TransferModule(*m_VelocityModule, transfer);
    TransferModule(*m_InheritVelocityModule, transfer);
    TransferModule(*m_ForceModule, transfer);
    TransferModule(*m_ExternalForcesModule, transfer);
    TransferModule(*m_ClampVelocityModule, transfer);
    m_ClampVelocityModule->CheckConsistency();
    TransferModule(*m_SizeBySpeedModule, transfer);
    m_SizeBySpeedModule->CheckConsistency();
    TransferModule(*m_RotationBySpeedModule, transfer);
    m_RotationBySpeedModule->CheckConsistency();
    TransferModule(*m_ColorBySpeedModule, transfer);
    m_ColorBySpeedModule->CheckConsistency();
    TransferModule(*m_CollisionModule, transfer);
    m_CollisionModule->CheckConsistency();
    TransferModule(*m_SubModule, transfer);

    // A pass that remaps object references loads no settings, so it must not raise the flags below
    // even where it counts as reading.
    if constexpr (TransferFunction::IsReading() && !TransferFunction::IsRemapPPtrTransfer())
    {
        m_State->supportsProcedural = DetermineSupportsProcedural(*this);
        m_State->invalidateProcedural = true;
        // The flag is only raised here, never cleared, so a notice still pending from an earlier
        // read survives. ParticleSystem::Update2 clears it and tells the Transform that its scale
        // changed.
        if (m_ReadOnlyState->scalingMode != previousScalingMode)
            m_State->scalingModeChanged = true;
    }
    if constexpr (IsSafeRead<TransferFunction>())
    {
        // Old data kept the inherited velocity in the main module.
        if (transfer.IsVersionSmallerOrEqual(1) && m_InitialModule->inheritVelocity > 0.0f)
        {
            InheritVelocityModule& inherit = *m_InheritVelocityModule;
            inherit.enabled = true;
            // The curve is made a constant before the value goes in, since in another state it
            // would not be read as a plain number. BuildCurves comes after both changes.
            inherit.m_Curve.minMaxState = kMMCScalar;
            inherit.m_Curve.scalar = m_InitialModule->inheritVelocity;
            inherit.m_Curve.BuildCurves();
        }
    }
}

// The Transfer templates above are defined in a source file, so they have to be instantiated from
// here, after their definitions.
IMPLEMENT_OBJECT_SERIALIZE(ParticleSystem)
