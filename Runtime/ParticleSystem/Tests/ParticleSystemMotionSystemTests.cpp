// The motion and render-time modules inside a particle system: their stored
// settings in every read, and emitted particles going through the pipeline.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/Modules/ColorBySpeedModule.h"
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
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/Tests/TypeTreeValueWriter.h"

namespace
{
// Adds no members to its base; it gives the tests below a suite name of their own, and they take
// their systems from NewSystem().
class MotionSystemTest : public ParticleSystemTest
{
};

/// Settings off their defaults in every motion and render-time module, some out of range.
void SetMotionSettings(ParticleSystem& system)
{
    // The values come in two kinds. In-range ones, such as 3.5 here, must come back unchanged;
    // out-of-range ones must come back corrected by the module's check.
    // ExpectMotionSettingsChecked holds the expected result for the values set here, so the two
    // functions have to be changed together.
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
    // NaN compares false with any number, so a plain "less than zero" test would let it through.
    // The expected result after the check is 0.
    limit.magnitude.scalar = std::nanf("");
    // A negative limit is raised to 0, and the curve built from it must follow; the expectations
    // look at both.
    limit.x.scalar = -1.0f;
    limit.separateAxis = true;
    // Above the upper end of the range: 3 comes back as 1.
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
    // Reversed ends: the check keeps x at 4 and lifts y just above it, to 4.001.
    rotationBySpeed.range = Vector2f(4.0f, 1.0f);
    SizeModule& size = system.GetSizeModule();
    size.enabled = true;
    size.curve.scalar = -2.0f;
    SizeBySpeedModule& sizeBySpeed = system.GetSizeBySpeedModule();
    sizeBySpeed.enabled = true;
    // Equal ends are corrected the other way round: y stays at 3 and x drops to 2.999, so the
    // range never has zero width.
    sizeBySpeed.range = Vector2f(3.0f, 3.0f);
    UVModule& uv = system.GetUVModule();
    uv.enabled = true;
    uv.tilesX = 2;
    uv.tilesY = 3;
    // Row 5 is past the end of a sheet with 3 rows, so it comes back as the last row, tilesY - 1 =
    // 2. The result depends on tilesY, which is therefore set to a known value as well.
    uv.rowIndex = 5;
    // Cycles are cut to a whole number: 3.9 becomes 3, not 4.
    uv.cycles = 3.9f;
    // Past the highest accepted type, so it comes back as 1.
    uv.animationType = 4;
    uv.randomRow = false;
    // The frame curve is limited to 1 at the top, so 1.5 becomes 1.
    uv.frameOverTime.scalar = 1.5f;
}

void ExpectMotionSettingsChecked(const ParticleSystem& system)
{
    // Values that no check alters are compared exactly: the stream carries the bits of a float, so
    // even a swapped read must give back the same number.
    EXPECT_TRUE(system.GetVelocityModule().enabled);
    EXPECT_EQ(3.5f, system.GetVelocityModule().y.scalar);
    EXPECT_TRUE(system.GetVelocityModule().inWorldSpace);
    EXPECT_EQ(-2.0f, system.GetForceModule().z.scalar);
    EXPECT_TRUE(system.GetForceModule().randomizePerFrame);
    const ClampVelocityModule& limit = system.GetClampVelocityModule();
    EXPECT_EQ(0.0f, limit.magnitude.scalar);
    EXPECT_EQ(0.0f, limit.x.scalar);
    // Reads the built curve rather than the scalar. Had the check corrected the scalar without the
    // curve being built again, this would still give -1 while the line above passed.
    EXPECT_FLOAT_EQ(0.0f, limit.x.optimizedCurves.max.Evaluate(0.5f));
    EXPECT_TRUE(limit.separateAxis);
    EXPECT_EQ(1.0f, limit.dampen);
    EXPECT_EQ(1, system.GetInheritVelocityModule().m_Mode);
    EXPECT_EQ(0.25f, system.GetInheritVelocityModule().m_Curve.scalar);
    EXPECT_EQ(4.0f, system.GetExternalForcesModule().multiplier);
    EXPECT_TRUE(system.GetRotationModule().separateAxes);
    EXPECT_EQ(6.0f, system.GetRotationModule().x.scalar);
    EXPECT_FLOAT_EQ(4.0f, system.GetRotationBySpeedModule().range.x);
    // The moved end is computed as 4 + 0.001, which has no exact float form, so the moved ends are
    // compared with a tolerance of a few units in the last place.
    EXPECT_FLOAT_EQ(4.001f, system.GetRotationBySpeedModule().range.y);
    EXPECT_EQ(-2.0f, system.GetSizeModule().curve.scalar); // no clamp of its own
    EXPECT_FLOAT_EQ(2.999f, system.GetSizeBySpeedModule().range.x);
    EXPECT_FLOAT_EQ(3.0f, system.GetSizeBySpeedModule().range.y);
    const UVModule& uv = system.GetUVModule();
    EXPECT_EQ(2, uv.tilesX);
    EXPECT_EQ(3, uv.tilesY);
    // The row is limited by tilesY (3), not by tilesX (2), which would have given 1.
    EXPECT_EQ(2, uv.rowIndex);
    EXPECT_EQ(3.0f, uv.cycles);
    EXPECT_EQ(1, uv.animationType);
    EXPECT_FALSE(uv.randomRow);
    EXPECT_EQ(1.0f, uv.frameOverTime.scalar);
}
}

TEST_F(MotionSystemTest, StreamedReadsInBothByteOrdersKeepTheValuesAndCheckTheRanges)
{
    // Each round writes and reads with the same swap setting. The checks have to run after the
    // bytes are swapped back, since a range test on swapped bytes would judge a meaningless
    // number.
    for (bool swap : { false, true })
    {
        ParticleSystem& source = NewSystem();
        SetMotionSettings(source);
        dynamic_array<uint8_t> bytes =
            swap ? WriteStreamed<true>(source, kSkipObjectLinks) : WriteStreamed<false>(source, kSkipObjectLinks);
        // A fresh system holds none of the settings, so what is found in it afterwards came from
        // the bytes.
        ParticleSystem& target = NewSystem();
        const size_t end = swap ? ReadStreamed<true>(bytes, target, kSkipObjectLinks)
                                : ReadStreamed<false>(bytes, target, kSkipObjectLinks);
        // The reader must stop exactly at the end of what was written. A field read with the wrong
        // size or without its padding would shift the rest and show up here even if the values
        // happened to agree.
        EXPECT_EQ(bytes.size(), end);
        // Names the byte order in failures reported by the two calls below, which are otherwise
        // the same in both rounds.
        SCOPED_TRACE(swap);
        ExpectMotionSettingsChecked(target);
        // The write runs the checks on its source as well.
        ExpectMotionSettingsChecked(source);
    }
}

TEST_F(MotionSystemTest, SafeReadKeepsMissingFieldsAndChecksWhatItRead)
{
    // The blocks in their stored order; a block holding an aligned field is
    // marked so (0x8000), as stored trees mark it.
    TypeTree tree;
    // The tree describes a stored system with few fields: the UV block lacks tilesX and cycles,
    // the clamp block lacks its limits, and the velocity and size by speed blocks are absent. The
    // safe reader matches by name, so these gaps must leave the target's values alone.
    SetTypeTreeRoot(tree, "ParticleSystem", "Base", 2);
    AddTypeTreeNode(tree, tree.Root(), "float", "lengthInSec", 4);
    TypeTreeIterator uv = AddTypeTreeNode(tree, tree.Root(), "UVModule", "UVModule", -1, kChildAlignsFlag);
    // The align flag puts three bytes of padding after this one-byte field, so tilesY starts four
    // bytes into the block. Without the flag the reader would look for it three bytes too early.
    AddTypeTreeNode(tree, uv, "bool", "enabled", 1, kAlignBytesFlag);
    AddTypeTreeNode(tree, uv, "int", "tilesY", 4);
    AddTypeTreeNode(tree, uv, "int", "rowIndex", 4);
    TypeTreeIterator limit =
        AddTypeTreeNode(tree, tree.Root(), "ClampVelocityModule", "ClampVelocityModule", -1, kChildAlignsFlag);
    AddTypeTreeNode(tree, limit, "bool", "enabled", 1, kAlignBytesFlag);
    AddTypeTreeNode(tree, limit, "float", "dampen", 4);
    FinishTypeTree(tree);
    // The values are addressed by their path in the tree, and a path has to name a node added
    // above. Row -4 and dampen -0.5 lie below their ranges, so the read has something to correct.
    dynamic_array<uint8_t> bytes = TypeTreeValueWriter(tree)
                                       .Set("lengthInSec", 2.0f)
                                       .Set("UVModule.enabled", 1)
                                       .Set("UVModule.tilesY", 3)
                                       .Set("UVModule.rowIndex", -4)
                                       .Set("ClampVelocityModule.dampen", -0.5f)
                                       .Write();

    // The target gets values of its own before the read. Were it left at its defaults, a field
    // that was kept could not be told from one that was reset.
    ParticleSystem& system = NewSystem();
    UVModule& sheet = system.GetUVModule();
    sheet.tilesX = 5;      // not stored: kept
    sheet.cycles = 2.5f;   // not stored: kept, then checked
    ClampVelocityModule& clamp = system.GetClampVelocityModule();
    clamp.magnitude.scalar = 7.0f;
    clamp.separateAxis = true;
    // The whole velocity block is missing from the tree, so this covers a module that is skipped
    // altogether, not just a missing field.
    system.GetVelocityModule().z.scalar = 9.0f;
    system.GetSizeBySpeedModule().range = Vector2f(5.0f, 5.0f); // no block: kept, then checked
    // The session pairs the stored tree with the bytes laid out by it; the transfer then asks for
    // fields by name and finds them through that tree.
    SafeReadSession session(tree, bytes, kSkipObjectLinks);
    system.VirtualRedirectTransfer(session.transfer);

    EXPECT_TRUE(sheet.enabled);
    EXPECT_EQ(5, sheet.tilesX);
    EXPECT_EQ(3, sheet.tilesY);
    // Raised from -4 to the lowest row.
    EXPECT_EQ(0, sheet.rowIndex);
    // 2.5 was never in the stored data, yet it is cut to 2: the check covers the whole module
    // after the read, not just the fields that were found.
    EXPECT_EQ(2.0f, sheet.cycles);
    EXPECT_EQ(0.0f, clamp.dampen);
    EXPECT_EQ(7.0f, clamp.magnitude.scalar);
    EXPECT_TRUE(clamp.separateAxis);
    EXPECT_EQ(9.0f, system.GetVelocityModule().z.scalar);
    // The same holds for a module without any block: the equal ends (5, 5) set above are still
    // pulled apart, with x going to 5 - 0.001.
    EXPECT_FLOAT_EQ(4.999f, system.GetSizeBySpeedModule().range.x);
}

TEST_F(MotionSystemTest, ForceGeneratorStartsFromSeedZeroWhateverTheSystemSeed)
{
    // The source gets a system seed other than zero before it is written. If the force module's
    // generator were seeded from the system, the target's state would differ from that of a
    // default Rand.
    ParticleSystem& source = NewSystem();
    source.GetReadOnlyState().randomSeed = 987;
    source.GetForceModule().randomizePerFrame = true;
    dynamic_array<uint8_t> bytes = WriteStreamed(source, kSkipObjectLinks);
    ParticleSystem& target = NewSystem();
    ReadStreamed(bytes, target, kSkipObjectLinks);
    // A default-constructed Rand is the reference. All four words of state are compared, because
    // two generators that agree in one word can still give different sequences.
    const Rand expected;
    EXPECT_EQ(expected.x, target.GetForceModule().m_Random.x);
    EXPECT_EQ(expected.y, target.GetForceModule().m_Random.y);
    EXPECT_EQ(expected.z, target.GetForceModule().m_Random.z);
    EXPECT_EQ(expected.w, target.GetForceModule().m_Random.w);
}

TEST_F(MotionSystemTest, EmittedParticlesKeepTheirInheritedStartAndSpinWithTheSignOfTheirStartRotation)
{
    // The set-up leaves one source for each result: velocity can come from the emitter alone, and
    // spin from the rotation curve alone, with its sign taken from the start rotation.
    ParticleSystem& system = NewSystem();
    system.GetReadOnlyState().moveWithTransform = false;
    system.GetShapeModule().enabled = false;
    InitialModule& initial = system.GetInitialModule();
    initial.startSpeed.minMaxState = kMMCScalar;
    // With no start speed, a particle's velocity is just the inherited part, 5 * 1 = 5 along x.
    initial.startSpeed.scalar = 0.0f;
    // BuildCurves follows each change of state or scalar in this test, because evaluation goes
    // through the built curves and would otherwise use those from before the change.
    initial.startSpeed.BuildCurves();
    initial.startRotation.minMaxState = kMMCScalar;
    // Must not be zero: a zero rotation has no sign for the spin to follow.
    initial.startRotation.scalar = 1.0f;
    initial.startRotation.BuildCurves();
    // Turns about half of the start rotations negative, so both signs occur among the 32
    // particles.
    initial.randomizeRotationDirection = 0.5f;
    InheritVelocityModule& inherit = system.GetInheritVelocityModule();
    inherit.enabled = true;
    // Mode 0 takes the emitter's velocity once, at birth.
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
    // Set before Emit, because in this mode the velocity is sampled while the particles are being
    // created.
    state.emitterVelocity = Vector3f(5.0f, 0.0f, 0.0f);
    system.Emit(32);
    ParticleSystemParticles& ps = system.GetParticles();
    // Fatal checks, since the loops below index the arrays: without usesRotationalSpeed,
    // rotationalSpeed[2] would have no elements to write to.
    ASSERT_EQ(32u, ps.array_size());
    ASSERT_TRUE(ps.usesRotationalSpeed);

    // Later emitter motion does not reach particles born in initial mode.
    state.emitterVelocity = Vector3f(0.0f, 9.0f, 0.0f);
    // Three updates rather than one, so that an inherited velocity added again on each step would
    // show: x would grow past 5.
    for (int step = 0; step < 3; ++step)
    {
        for (size_t i = 0; i < ps.array_size(); ++i)
        {
            // Both arrays are zeroed before each update, so at the end they hold what a single
            // update yields: a spin of 2, not 6 after three steps.
            ps.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
            ps.rotationalSpeed[2][i] = 0.0f;
        }
        ParticleSystem::UpdateModulesPreSimulationIncremental(system, system.GetReadOnlyState(), state, ps, 0,
                                                              ps.array_size(), 0.1f);
    }
    int negative = 0;
    for (size_t i = 0; i < ps.array_size(); ++i)
    {
        // Start speed 0 plus 5 * 1 from the emitter at birth. The small tolerance allows for
        // rounding on x; y has to be exactly 0, because the later 9 must reach neither the
        // velocity nor the animated velocity.
        EXPECT_NEAR(5.0f, ps.velocity[i].x, 1e-5f);
        EXPECT_EQ(0.0f, ps.velocity[i].y);
        EXPECT_EQ(0.0f, ps.animatedVelocity[i].y);
        // Fatal, because the next line reads the sign of this value.
        ASSERT_NE(0.0f, ps.rotation[2][i]);
        // The curve gives 2 for each particle, and the sign comes from its own rotation: a start
        // of 1 spins at 2, a start of -1 at -2.
        EXPECT_EQ(ps.rotation[2][i] > 0.0f ? 2.0f : -2.0f, ps.rotationalSpeed[2][i]) << i;
        // The comparison adds 1 or 0, counting the particles that spin backwards.
        negative += ps.rotationalSpeed[2][i] < 0.0f;
    }
    // Around 16 of 32 are expected. The wide limits, 5 to 27, leave room for chance yet still fail
    // if the direction were never, or always, turned round.
    EXPECT_GT(negative, 4);
    EXPECT_LT(negative, 28);
}

namespace
{
/// Where needle starts in bytes, and how often it is there.
size_t FindBytes(const dynamic_array<uint8_t>& bytes, const dynamic_array<uint8_t>& needle, int& count)
{
    // SIZE_MAX stands for "not found", as 0 is a valid position. Callers should look at count
    // before they do sums with the result, since adding a size to SIZE_MAX wraps round.
    size_t found = SIZE_MAX;
    count = 0;
    // The sum stays on the left so that a needle longer than the bytes simply ends the loop;
    // bytes.size() - needle.size() would wrap to a huge number. Stepping by one byte also counts
    // overlapping matches.
    for (size_t at = 0; at + needle.size() <= bytes.size(); ++at)
    {
        if (std::memcmp(bytes.data() + at, needle.data(), needle.size()) == 0)
        {
            // Keeps the first match; later ones just raise the count.
            found = found == SIZE_MAX ? at : found;
            ++count;
        }
    }
    return found;
}

void Append(dynamic_array<uint8_t>& out, const dynamic_array<uint8_t>& part)
{
    out.insert(out.end(), part.begin(), part.end());
}

void AppendFloat(dynamic_array<uint8_t>& out, float value)
{
    // Copies the float in the machine's own byte order, which matches WriteStreamed without
    // swapping. These helpers therefore can't build blocks for a swapped stream.
    uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    out.insert(out.end(), bytes, bytes + 4);
}

/// A module's "enabled" as stored: the byte and three of padding.
void AppendEnabled(dynamic_array<uint8_t>& out, bool enabled)
{
    // The padding is written as zeros, and the search compares it too, so the stream must hold
    // zeros there. The helper also serves for other aligned bools, such as separateAxes.
    const uint8_t bytes[4] = {(uint8_t)(enabled ? 1 : 0), 0, 0, 0};
    out.insert(out.end(), bytes, bytes + 4);
}

/// The three modules holding a speed "range", enabled, with ranges that pass their checks and
/// curves and gradients off their defaults.
void SetSpeedRanges(ParticleSystem& system)
{
    // In each range x lies well below y, so the checks change nothing. The range numbers all have
    // an exact float form, which allows comparing them by bytes here and with plain equality in
    // the next test.
    SizeBySpeedModule& size = system.GetSizeBySpeedModule();
    size.enabled = true;
    size.curve.scalar = 0.75f;
    size.range = Vector2f(1.5f, 9.25f);
    RotationBySpeedModule& rotation = system.GetRotationBySpeedModule();
    rotation.enabled = true;
    rotation.x.scalar = 2.5f;
    rotation.y.scalar = -1.5f;
    rotation.curve.scalar = 0.5f;
    rotation.separateAxes = true;
    rotation.range = Vector2f(2.25f, 7.5f);
    ColorBySpeedModule& color = system.GetColorBySpeedModule();
    color.enabled = true;
    color.range = Vector2f(0.5f, 12.75f);
}
}

// The stored forms give each "range" as two floats right after the module's
// curve or gradient (rotation by speed: after the separate-axes byte and its
// padding); the streamed system holds each module's block so, once.
TEST_F(MotionSystemTest, EachSpeedRangeIsStoredAsTwoFloatsAfterItsModulesCurveOrGradient)
{
    ParticleSystem& system = NewSystem();
    SetSpeedRanges(system);
    // The system is written before the expected blocks are built. A write runs the checks on its
    // source, so the curves written one by one below are in the same state as those in these
    // bytes.
    const dynamic_array<uint8_t> bytes = WriteStreamed(system, kSkipObjectLinks);

    SizeBySpeedModule& size = system.GetSizeBySpeedModule();
    dynamic_array<uint8_t> sizeBlock;
    AppendEnabled(sizeBlock, true);
    // The curve's bytes come from writing it alone, so the test doesn't depend on how a curve is
    // laid out, just on where it sits in the block.
    Append(sizeBlock, WriteStreamed(size.curve));
    AppendFloat(sizeBlock, 1.5f);
    AppendFloat(sizeBlock, 9.25f);

    RotationBySpeedModule& rotation = system.GetRotationBySpeedModule();
    dynamic_array<uint8_t> rotationBlock;
    AppendEnabled(rotationBlock, true);
    // The order x, y, curve is part of the stored form. The three scalars differ (2.5, -1.5, 0.5),
    // so a changed order would make the search fail.
    Append(rotationBlock, WriteStreamed(rotation.x));
    Append(rotationBlock, WriteStreamed(rotation.y));
    Append(rotationBlock, WriteStreamed(rotation.curve));
    AppendEnabled(rotationBlock, true); // "separateAxes" and the padding after it
    AppendFloat(rotationBlock, 2.25f);
    AppendFloat(rotationBlock, 7.5f);

    ColorBySpeedModule& color = system.GetColorBySpeedModule();
    dynamic_array<uint8_t> colorBlock;
    AppendEnabled(colorBlock, true);
    Append(colorBlock, WriteStreamed(color.gradient));
    AppendFloat(colorBlock, 0.5f);
    AppendFloat(colorBlock, 12.75f);

    int sizeCount = 0, rotationCount = 0, colorCount = 0;
    const size_t sizeAt = FindBytes(bytes, sizeBlock, sizeCount);
    const size_t rotationAt = FindBytes(bytes, rotationBlock, rotationCount);
    const size_t colorAt = FindBytes(bytes, colorBlock, colorCount);
    // One match each shows that the block is there and that its position is unambiguous. With
    // none, the position would be SIZE_MAX and the sums below would mean nothing.
    EXPECT_EQ(1, sizeCount);
    EXPECT_EQ(1, rotationCount);
    EXPECT_EQ(1, colorCount);
    // In the system's module order, each block right after the one before.
    EXPECT_EQ(sizeAt + sizeBlock.size(), rotationAt);
    EXPECT_EQ(rotationAt + rotationBlock.size(), colorAt);
}

// A stored system read back by every reader, the safe one through the type
// tree the system's own transfer describes: each range and the module read
// after it come back as written.
TEST_F(MotionSystemTest, AStoredSystemReadsItsSpeedRangesBackInEveryReader)
{
    ParticleSystem& source = NewSystem();
    SetSpeedRanges(source);
    source.GetCollisionModule().enabled = true; // stored after the colour by speed module
    // The value is not the same when its bytes are reversed (it would be 0x0FF0F000), so a missed
    // swap can't pass unnoticed.
    source.GetCollisionModule().collidesWith = 0x00F0F00Fu;
    TypeTree tree;
    // Made with the same flag as the bytes below. If they differed, the tree would describe fields
    // that the bytes don't hold, or the reverse.
    GenerateTypeTree(source, &tree, kSkipObjectLinks);
    // Reader 0 is the plain streamed read, 1 the byte-swapped one and 2 the safe one. Each fills a
    // new system, so nothing left by an earlier reader can make a later one pass.
    for (int reader = 0; reader < 3; ++reader)
    {
        SCOPED_TRACE(reader);
        ParticleSystem& target = NewSystem();
        if (reader == 0)
        {
            dynamic_array<uint8_t> bytes = WriteStreamed(source, kSkipObjectLinks);
            EXPECT_EQ(bytes.size(), ReadStreamed(bytes, target, kSkipObjectLinks));
        }
        else if (reader == 1)
        {
            dynamic_array<uint8_t> bytes = WriteStreamed<true>(source, kSkipObjectLinks);
            EXPECT_EQ(bytes.size(), ReadStreamed<true>(bytes, target, kSkipObjectLinks));
        }
        else
        {
            dynamic_array<uint8_t> bytes = WriteStreamed(source, kSkipObjectLinks);
            // The tree matches the bytes exactly here, unlike in the tests with a hand-made tree,
            // so the safe reader must give the same result as the streamed ones.
            SafeReadSession session(tree, bytes, kSkipObjectLinks);
            target.VirtualRedirectTransfer(session.transfer);
        }
        EXPECT_EQ(Vector2f(1.5f, 9.25f), target.GetSizeBySpeedModule().range);
        EXPECT_EQ(0.75f, target.GetSizeBySpeedModule().curve.scalar);
        EXPECT_EQ(Vector2f(2.25f, 7.5f), target.GetRotationBySpeedModule().range);
        EXPECT_TRUE(target.GetRotationBySpeedModule().separateAxes);
        EXPECT_EQ(-1.5f, target.GetRotationBySpeedModule().y.scalar);
        EXPECT_EQ(Vector2f(0.5f, 12.75f), target.GetColorBySpeedModule().range);
        EXPECT_TRUE(target.GetColorBySpeedModule().enabled);
        // The collision block comes after the three ranges, so it reads correctly only if each
        // range took up exactly its eight bytes.
        EXPECT_TRUE(target.GetCollisionModule().enabled);
        EXPECT_EQ(0x00F0F00Fu, target.GetCollisionModule().collidesWith);
    }
}

// A stored type tree marks every block holding an aligned field (0x8000), as
// the system's own transfer does: the safe reader then walks each block field
// by field, so the blocks after a range are found where they are.
TEST_F(MotionSystemTest, SafeReadOfStoredBlocksWithRangesFindsTheBlocksAfterThem)
{
    // The tree is made by hand and leaves out the curves and the gradient. By its sizes and
    // padding the data takes 4 bytes for the length, then 12, 16, 12 and 8 for the four blocks,
    // which puts the UV block at byte 44.
    TypeTree tree;
    SetTypeTreeRoot(tree, "ParticleSystem", "Base", 2);
    AddTypeTreeNode(tree, tree.Root(), "float", "lengthInSec", 4);
    const uint32_t aligns = (uint32_t)kChildAlignsFlag;
    TypeTreeIterator size = AddTypeTreeNode(tree, tree.Root(), "SizeBySpeedModule", "SizeBySpeedModule", -1, aligns);
    AddTypeTreeNode(tree, size, "bool", "enabled", 1, kAlignBytesFlag);
    // The range is a node with two float children and no flag of its own, as nothing inside it is
    // aligned; the flag belongs on the module's block, which holds the aligned bool.
    TypeTreeIterator sizeRange = AddTypeTreeNode(tree, size, "Vector2f", "range", -1);
    AddTypeTreeNode(tree, sizeRange, "float", "x", 4);
    AddTypeTreeNode(tree, sizeRange, "float", "y", 4);
    TypeTreeIterator rotation =
        AddTypeTreeNode(tree, tree.Root(), "RotationBySpeedModule", "RotationBySpeedModule", -1, aligns);
    AddTypeTreeNode(tree, rotation, "bool", "enabled", 1, kAlignBytesFlag);
    // A second aligned bool, so this block has two lots of padding ahead of its range, which
    // starts 8 bytes in rather than 4.
    AddTypeTreeNode(tree, rotation, "bool", "separateAxes", 1, kAlignBytesFlag);
    TypeTreeIterator rotationRange = AddTypeTreeNode(tree, rotation, "Vector2f", "range", -1);
    AddTypeTreeNode(tree, rotationRange, "float", "x", 4);
    AddTypeTreeNode(tree, rotationRange, "float", "y", 4);
    TypeTreeIterator color = AddTypeTreeNode(tree, tree.Root(), "ColorBySpeedModule", "ColorBySpeedModule", -1, aligns);
    AddTypeTreeNode(tree, color, "bool", "enabled", 1, kAlignBytesFlag);
    TypeTreeIterator colorRange = AddTypeTreeNode(tree, color, "Vector2f", "range", -1);
    AddTypeTreeNode(tree, colorRange, "float", "x", 4);
    AddTypeTreeNode(tree, colorRange, "float", "y", 4);
    TypeTreeIterator uv = AddTypeTreeNode(tree, tree.Root(), "UVModule", "UVModule", -1, aligns);
    AddTypeTreeNode(tree, uv, "bool", "enabled", 1, kAlignBytesFlag);
    AddTypeTreeNode(tree, uv, "int", "tilesY", 4);
    FinishTypeTree(tree);
    // Size and colour get equal ends and rotation gets reversed ones, so both ways of correcting a
    // range are covered.
    dynamic_array<uint8_t> bytes = TypeTreeValueWriter(tree)
                                       .Set("lengthInSec", 2.0f)
                                       .Set("SizeBySpeedModule.enabled", 1)
                                       .Set("SizeBySpeedModule.range.x", 3.0f)
                                       .Set("SizeBySpeedModule.range.y", 3.0f)
                                       .Set("RotationBySpeedModule.enabled", 1)
                                       .Set("RotationBySpeedModule.separateAxes", 1)
                                       .Set("RotationBySpeedModule.range.x", 4.0f)
                                       .Set("RotationBySpeedModule.range.y", 1.0f)
                                       .Set("ColorBySpeedModule.enabled", 1)
                                       .Set("ColorBySpeedModule.range.x", 2.0f)
                                       .Set("ColorBySpeedModule.range.y", 2.0f)
                                       .Set("UVModule.enabled", 1)
                                       .Set("UVModule.tilesY", 3)
                                       .Write();

    ParticleSystem& system = NewSystem();
    SafeReadSession session(tree, bytes, kSkipObjectLinks);
    system.VirtualRedirectTransfer(session.transfer);
    // Read, then widened by each module's check.
    EXPECT_FLOAT_EQ(2.999f, system.GetSizeBySpeedModule().range.x);
    // The end that the check leaves alone is compared exactly; just the moved end needs a
    // tolerance.
    EXPECT_EQ(3.0f, system.GetSizeBySpeedModule().range.y);
    EXPECT_TRUE(system.GetRotationBySpeedModule().separateAxes);
    EXPECT_EQ(4.0f, system.GetRotationBySpeedModule().range.x);
    EXPECT_FLOAT_EQ(4.001f, system.GetRotationBySpeedModule().range.y);
    EXPECT_TRUE(system.GetColorBySpeedModule().enabled);
    // Equal ends (2, 2): x gives way, as it does for size by speed.
    EXPECT_FLOAT_EQ(1.999f, system.GetColorBySpeedModule().range.x);
    EXPECT_EQ(2.0f, system.GetColorBySpeedModule().range.y);
    EXPECT_TRUE(system.GetUVModule().enabled);
    // This is the last field, behind all three ranges. Padding missed in an earlier block would
    // shift it and give a different number.
    EXPECT_EQ(3, system.GetUVModule().tilesY);
}
