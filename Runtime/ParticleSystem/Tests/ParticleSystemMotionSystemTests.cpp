// The motion and render-time modules inside a particle system: their stored
// settings in every read, and emitted particles going through the pipeline.

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Runtime/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/ParticleSystem/Modules/InheritVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/Modules/RotationBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/ParticleSystem/Modules/SizeBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/Tests/TypeTreeValueWriter.h"

namespace
{
class MotionSystemTest : public ParticleSystemTest
{
};

/// Settings off their defaults in every motion and render-time module, some out of range.
void SetMotionSettings(ParticleSystem& system)
{
    VelocityModule& velocity = system.GetVelocityModule();
    velocity.enabled = true;
    velocity.y.scalar = 3.5f;
    velocity.inWorldSpace = true;
    ForceModule& force = system.GetForceModule();
    force.enabled = true;
    force.z.scalar = -2.0f;
    force.randomizePerFrame = true;
    ClampVelocityModule& limit = system.GetClampVelocityModule();
    limit.enabled = true;
    limit.magnitude.scalar = std::nanf("");
    limit.x.scalar = -1.0f;
    limit.separateAxis = true;
    limit.dampen = 3.0f;
    InheritVelocityModule& inherit = system.GetInheritVelocityModule();
    inherit.enabled = true;
    inherit.m_Mode = 1;
    inherit.m_Curve.scalar = 0.25f;
    system.GetExternalForcesModule().enabled = true;
    system.GetExternalForcesModule().multiplier = 4.0f;
    RotationModule& rotation = system.GetRotationModule();
    rotation.enabled = true;
    rotation.separateAxes = true;
    rotation.x.scalar = 6.0f;
    RotationBySpeedModule& rotationBySpeed = system.GetRotationBySpeedModule();
    rotationBySpeed.enabled = true;
    rotationBySpeed.range = Vector2f(4.0f, 1.0f);
    SizeModule& size = system.GetSizeModule();
    size.enabled = true;
    size.curve.scalar = -2.0f;
    SizeBySpeedModule& sizeBySpeed = system.GetSizeBySpeedModule();
    sizeBySpeed.enabled = true;
    sizeBySpeed.range = Vector2f(3.0f, 3.0f);
    UVModule& uv = system.GetUVModule();
    uv.enabled = true;
    uv.tilesX = 2;
    uv.tilesY = 3;
    uv.rowIndex = 5;
    uv.cycles = 3.9f;
    uv.animationType = 4;
    uv.randomRow = false;
    uv.frameOverTime.scalar = 1.5f;
}

void ExpectMotionSettingsChecked(const ParticleSystem& system)
{
    EXPECT_TRUE(system.GetVelocityModule().enabled);
    EXPECT_EQ(3.5f, system.GetVelocityModule().y.scalar);
    EXPECT_TRUE(system.GetVelocityModule().inWorldSpace);
    EXPECT_EQ(-2.0f, system.GetForceModule().z.scalar);
    EXPECT_TRUE(system.GetForceModule().randomizePerFrame);
    const ClampVelocityModule& limit = system.GetClampVelocityModule();
    EXPECT_EQ(0.0f, limit.magnitude.scalar);
    EXPECT_EQ(0.0f, limit.x.scalar);
    EXPECT_FLOAT_EQ(0.0f, limit.x.optimizedCurves.max.Evaluate(0.5f));
    EXPECT_TRUE(limit.separateAxis);
    EXPECT_EQ(1.0f, limit.dampen);
    EXPECT_EQ(1, system.GetInheritVelocityModule().m_Mode);
    EXPECT_EQ(0.25f, system.GetInheritVelocityModule().m_Curve.scalar);
    EXPECT_EQ(4.0f, system.GetExternalForcesModule().multiplier);
    EXPECT_TRUE(system.GetRotationModule().separateAxes);
    EXPECT_EQ(6.0f, system.GetRotationModule().x.scalar);
    EXPECT_FLOAT_EQ(4.0f, system.GetRotationBySpeedModule().range.x);
    EXPECT_FLOAT_EQ(4.001f, system.GetRotationBySpeedModule().range.y);
    EXPECT_EQ(-2.0f, system.GetSizeModule().curve.scalar); // no clamp of its own
    EXPECT_FLOAT_EQ(2.999f, system.GetSizeBySpeedModule().range.x);
    EXPECT_FLOAT_EQ(3.0f, system.GetSizeBySpeedModule().range.y);
    const UVModule& uv = system.GetUVModule();
    EXPECT_EQ(2, uv.tilesX);
    EXPECT_EQ(3, uv.tilesY);
    EXPECT_EQ(2, uv.rowIndex);
    EXPECT_EQ(3.0f, uv.cycles);
    EXPECT_EQ(1, uv.animationType);
    EXPECT_FALSE(uv.randomRow);
    EXPECT_EQ(1.0f, uv.frameOverTime.scalar);
}
}

TEST_F(MotionSystemTest, StreamedReadsInBothByteOrdersKeepTheValuesAndCheckTheRanges)
{
    for (bool swap : { false, true })
    {
        ParticleSystem& source = NewSystem();
        SetMotionSettings(source);
        dynamic_array<uint8_t> bytes =
            swap ? WriteStreamed<true>(source, kSkipObjectLinks) : WriteStreamed<false>(source, kSkipObjectLinks);
        ParticleSystem& target = NewSystem();
        const size_t end = swap ? ReadStreamed<true>(bytes, target, kSkipObjectLinks)
                                : ReadStreamed<false>(bytes, target, kSkipObjectLinks);
        EXPECT_EQ(bytes.size(), end);
        SCOPED_TRACE(swap);
        ExpectMotionSettingsChecked(target);
        // The write runs the checks on its source as well.
        ExpectMotionSettingsChecked(source);
    }
}

TEST_F(MotionSystemTest, SafeReadKeepsMissingFieldsAndChecksWhatItRead)
{
    // The blocks in their stored order.
    TypeTree tree;
    SetTypeTreeRoot(tree, "ParticleSystem", "Base", 2);
    AddTypeTreeNode(tree, tree.Root(), "float", "lengthInSec", 4);
    TypeTreeIterator uv = AddTypeTreeNode(tree, tree.Root(), "UVModule", "UVModule", -1);
    AddTypeTreeNode(tree, uv, "bool", "enabled", 1, kAlignBytesFlag);
    AddTypeTreeNode(tree, uv, "int", "tilesY", 4);
    AddTypeTreeNode(tree, uv, "int", "rowIndex", 4);
    TypeTreeIterator limit = AddTypeTreeNode(tree, tree.Root(), "ClampVelocityModule", "ClampVelocityModule", -1);
    AddTypeTreeNode(tree, limit, "bool", "enabled", 1, kAlignBytesFlag);
    AddTypeTreeNode(tree, limit, "float", "dampen", 4);
    FinishTypeTree(tree);
    dynamic_array<uint8_t> bytes = TypeTreeValueWriter(tree)
                                       .Set("lengthInSec", 2.0f)
                                       .Set("UVModule.enabled", 1)
                                       .Set("UVModule.tilesY", 3)
                                       .Set("UVModule.rowIndex", -4)
                                       .Set("ClampVelocityModule.dampen", -0.5f)
                                       .Write();

    ParticleSystem& system = NewSystem();
    UVModule& sheet = system.GetUVModule();
    sheet.tilesX = 5;      // not stored: kept
    sheet.cycles = 2.5f;   // not stored: kept, then checked
    ClampVelocityModule& clamp = system.GetClampVelocityModule();
    clamp.magnitude.scalar = 7.0f;
    clamp.separateAxis = true;
    system.GetVelocityModule().z.scalar = 9.0f;
    system.GetSizeBySpeedModule().range = Vector2f(5.0f, 5.0f); // no block: kept, then checked
    SafeReadSession session(tree, bytes, kSkipObjectLinks);
    system.VirtualRedirectTransfer(session.transfer);

    EXPECT_TRUE(sheet.enabled);
    EXPECT_EQ(5, sheet.tilesX);
    EXPECT_EQ(3, sheet.tilesY);
    EXPECT_EQ(0, sheet.rowIndex);
    EXPECT_EQ(2.0f, sheet.cycles);
    EXPECT_EQ(0.0f, clamp.dampen);
    EXPECT_EQ(7.0f, clamp.magnitude.scalar);
    EXPECT_TRUE(clamp.separateAxis);
    EXPECT_EQ(9.0f, system.GetVelocityModule().z.scalar);
    EXPECT_FLOAT_EQ(4.999f, system.GetSizeBySpeedModule().range.x);
}

TEST_F(MotionSystemTest, ForceGeneratorStartsFromSeedZeroWhateverTheSystemSeed)
{
    ParticleSystem& source = NewSystem();
    source.GetReadOnlyState().randomSeed = 987;
    source.GetForceModule().randomizePerFrame = true;
    dynamic_array<uint8_t> bytes = WriteStreamed(source, kSkipObjectLinks);
    ParticleSystem& target = NewSystem();
    ReadStreamed(bytes, target, kSkipObjectLinks);
    const Rand expected;
    EXPECT_EQ(expected.x, target.GetForceModule().m_Random.x);
    EXPECT_EQ(expected.y, target.GetForceModule().m_Random.y);
    EXPECT_EQ(expected.z, target.GetForceModule().m_Random.z);
    EXPECT_EQ(expected.w, target.GetForceModule().m_Random.w);
}

TEST_F(MotionSystemTest, EmittedParticlesKeepTheirInheritedStartAndSpinWithTheSignOfTheirStartRotation)
{
    ParticleSystem& system = NewSystem();
    system.GetReadOnlyState().moveWithTransform = false;
    system.GetShapeModule().enabled = false;
    InitialModule& initial = system.GetInitialModule();
    initial.startSpeed.minMaxState = kMMCScalar;
    initial.startSpeed.scalar = 0.0f;
    initial.startSpeed.BuildCurves();
    initial.startRotation.minMaxState = kMMCScalar;
    initial.startRotation.scalar = 1.0f;
    initial.startRotation.BuildCurves();
    initial.randomizeRotationDirection = 0.5f;
    InheritVelocityModule& inherit = system.GetInheritVelocityModule();
    inherit.enabled = true;
    inherit.m_Mode = 0;
    inherit.m_Curve.minMaxState = kMMCScalar;
    inherit.m_Curve.scalar = 1.0f;
    inherit.m_Curve.BuildCurves();
    RotationModule& rotation = system.GetRotationModule();
    rotation.enabled = true;
    rotation.curve.minMaxState = kMMCScalar;
    rotation.curve.scalar = 2.0f;
    rotation.curve.BuildCurves();

    ParticleSystemState& state = system.GetState();
    state.emitterVelocity = Vector3f(5.0f, 0.0f, 0.0f);
    system.Emit(32);
    ParticleSystemParticles& ps = system.GetParticles();
    ASSERT_EQ(32u, ps.array_size());
    ASSERT_TRUE(ps.usesRotationalSpeed);

    // Later emitter motion does not reach particles born in initial mode.
    state.emitterVelocity = Vector3f(0.0f, 9.0f, 0.0f);
    for (int step = 0; step < 3; ++step)
    {
        for (size_t i = 0; i < ps.array_size(); ++i)
        {
            ps.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
            ps.rotationalSpeed[2][i] = 0.0f;
        }
        ParticleSystem::UpdateModulesPreSimulationIncremental(system, system.GetReadOnlyState(), state, ps, 0,
                                                              ps.array_size(), 0.1f);
    }
    int negative = 0;
    for (size_t i = 0; i < ps.array_size(); ++i)
    {
        EXPECT_NEAR(5.0f, ps.velocity[i].x, 1e-5f);
        EXPECT_EQ(0.0f, ps.velocity[i].y);
        EXPECT_EQ(0.0f, ps.animatedVelocity[i].y);
        ASSERT_NE(0.0f, ps.rotation[2][i]);
        EXPECT_EQ(ps.rotation[2][i] > 0.0f ? 2.0f : -2.0f, ps.rotationalSpeed[2][i]) << i;
        negative += ps.rotationalSpeed[2][i] < 0.0f;
    }
    EXPECT_GT(negative, 4);
    EXPECT_LT(negative, 28);
}
