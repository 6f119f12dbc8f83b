/*
 * Checks how a particle system is written to and read from serialized data, how values are clamped
 * or converted on the way, and how setters, play-on-awake and reset change its state. Tests write
 * bytes with WriteStreamed or TypeTreeValueWriter and read them into a system with ReadStreamed or
 * ReadSafeInto. A streamed read has no description of the data, so writer and reader must agree on
 * flags and byte order; a safe read is guided by a type tree, either generated from a live system
 * or built by hand. The fixture supplies the systems and destroys those still alive at tear-down.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Renderers/Renderer.h"
#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/ParticleSystem/Modules/InheritVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/ParticleSystem/Modules/SubModule.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"

namespace
{
// The component's link to its game object stays out of these streams.
const TransferInstructionFlags kNoLinks = kSkipObjectLinks;

// The order counts: the type tree test appends these to the main settings and compares the whole
// list in sequence. Each string serves as both the field's name and its type.
const char* const kBlocks[] = { "InitialModule",         "ShapeModule",         "EmissionModule",
                                "SizeModule",            "RotationModule",      "ColorModule",
                                "UVModule",              "VelocityModule",      "InheritVelocityModule",
                                "ForceModule",           "ExternalForcesModule", "ClampVelocityModule",
                                "SizeBySpeedModule",     "RotationBySpeedModule", "ColorBySpeedModule",
                                "CollisionModule",       "SubModule" };

// Runs the system's own transfer with a proxy that fills the tree with field descriptions. No
// flags are passed, so the tree includes the m_GameObject link, and bytes to be read with it must
// be written with the link too.
TypeTree GenerateTree(ParticleSystem& system)
{
    TypeTree tree;
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &system, (int)sizeof(ParticleSystem));
    system.VirtualRedirectTransfer(proxy);
    return tree;
}

// The session skips object links, so a link held in the bytes is not applied and the system stays
// on its own game object.
void ReadSafeInto(ParticleSystem& system, const TypeTree& tree, dynamic_array<uint8_t>& bytes)
{
    SafeReadSession session(tree, bytes, kNoLinks);
    system.VirtualRedirectTransfer(session.transfer);
}

/// The root of a hand-built stored system of the given version.
TypeTree StoredSystemTree(int version)
{
    // Holds only the root. The caller adds the field nodes and then calls FinishTypeTree before it
    // writes values with the tree.
    TypeTree tree;
    SetTypeTreeRoot(tree, "ParticleSystem", "Base", version);
    return tree;
}

class ParticleSystemTransferTest : public ParticleSystemTest
{
};
}

TEST_F(ParticleSystemTransferTest, TypeTreePutsTheMainSettingsBesideTheModuleBlocks)
{
    // The children are compared as ordered pairs of name and type, so a field that is moved,
    // renamed, retyped, added or dropped makes the test fail.
    ParticleSystem& system = NewSystem();
    TypeTree tree = GenerateTree(system);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("Base", root.Name());
    EXPECT_STREQ("ParticleSystem", root.Type());
    EXPECT_EQ(2, root.GetNode().m_Version);

    std::vector<std::pair<std::string, std::string> > fields;
    for (TypeTreeIterator it = root.Children(); !it.IsNull(); it = it.Next())
        fields.push_back(std::make_pair(std::string(it.Name()), std::string(it.Type())));
    std::vector<std::pair<std::string, std::string> > expected = {
        { "m_GameObject", "PPtr<GameObject>" }, { "lengthInSec", "float" }, { "startDelay", "MinMaxCurve" },
        { "speed", "float" },                   { "randomSeed", "unsigned int" }, { "looping", "bool" },
        { "prewarm", "bool" },                  { "playOnAwake", "bool" },    { "moveWithTransform", "bool" },
        { "scalingMode", "int" }
    };
    for (const char* block : kBlocks)
        expected.push_back(std::make_pair(std::string(block), std::string(block)));
    EXPECT_EQ(expected, fields);

    // Each block begins with its aligned "enabled" byte.
    for (TypeTreeIterator it = root.Children(); !it.IsNull(); it = it.Next())
    {
        // None of the main settings has "Module" in its name, so this leaves just the blocks.
        if (std::string(it.Name()).find("Module") == std::string::npos)
            continue;
        // Children starts at the first child, which is why this also proves that "enabled" comes
        // first in the block.
        TypeTreeIterator enabled = it.Children();
        EXPECT_STREQ("enabled", enabled.Name()) << it.Name();
        EXPECT_STREQ("bool", enabled.Type());
        EXPECT_EQ(1, enabled.GetNode().m_ByteSize);
        // The flag makes the stream pad after the one-byte bool up to the next 4-byte boundary.
        // Those are the three zero bytes the streamed test finds after the main module's
        // "enabled".
        EXPECT_NE(0u, enabled.GetNode().m_MetaFlag & kAlignBytesFlag) << it.Name();
    }
}

TEST_F(ParticleSystemTransferTest, StreamedFormHasNoPaddingInTheMainSettingsAndRoundTrips)
{
    ParticleSystem& system = NewSystem();
    ParticleSystemReadOnlyState& settings = system.GetReadOnlyState();
    settings.lengthInSec = 7.5f;
    settings.speed = 2.0f;
    // The four bytes all differ, so a wrong byte order can't give the same seed. The collision
    // mask below likewise becomes 0xFF00FF00 when its bytes are reversed.
    settings.randomSeed = 0x01020304u;
    settings.looping = false;
    settings.prewarm = true;
    // A new system has scaling mode 1, so a zero in the copy must have come from the stream.
    settings.scalingMode = 0;
    system.GetInitialModule().maxNumParticles = 321;
    system.GetSizeModule().enabled = true;
    system.GetUVModule().tilesX = 4;
    system.GetCollisionModule().collidesWith = 0x00FF00FFu;

    dynamic_array<uint8_t> bytes = WriteStreamed(system, kNoLinks);
    dynamic_array<uint8_t> curveBytes = WriteStreamed(settings.startDelay);
    // In order: lengthInSec, the startDelay curve, speed, randomSeed, the four bools and
    // scalingMode. That is 20 bytes plus the curve. The four bools fill exactly one 4-byte slot,
    // so scalingMode follows without padding. The curve is written on its own above to get its
    // size.
    const size_t mainSize = 4 + curveBytes.size() + 4 + 4 + 1 + 1 + 1 + 1 + 4;
    ASSERT_GT(bytes.size(), mainSize + 4);
    float length;
    std::memcpy(&length, bytes.data(), 4);
    EXPECT_EQ(7.5f, length);
    uint32_t seed;
    // The offset passes over lengthInSec, the curve and speed. The value is copied out, as a byte
    // buffer can't simply be read through a pointer of another type.
    std::memcpy(&seed, bytes.data() + 4 + curveBytes.size() + 4, 4);
    EXPECT_EQ(0x01020304u, seed);
    int32_t scalingMode;
    std::memcpy(&scalingMode, bytes.data() + mainSize - 4, 4);
    EXPECT_EQ(0, scalingMode);
    // The main module's block: "enabled" (always written as true) and three padding bytes.
    EXPECT_EQ(1, bytes[mainSize]);
    EXPECT_EQ(0, bytes[mainSize + 1]);
    EXPECT_EQ(0, bytes[mainSize + 2]);
    EXPECT_EQ(0, bytes[mainSize + 3]);

    ParticleSystem& copy = NewSystem("Copy");
    // The read returns how many bytes it used. Equality with the buffer size means that nothing
    // was left over.
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, copy, kNoLinks));
    EXPECT_EQ(7.5f, copy.GetReadOnlyState().lengthInSec);
    EXPECT_FALSE(copy.GetReadOnlyState().looping);
    EXPECT_TRUE(copy.GetReadOnlyState().prewarm);
    EXPECT_EQ(321, copy.GetInitialModule().maxNumParticles);
    EXPECT_TRUE(copy.GetSizeModule().enabled);
    EXPECT_EQ(4, copy.GetUVModule().tilesX);
    EXPECT_EQ(0x00FF00FFu, copy.GetCollisionModule().collidesWith);
    // Writing the copy again and comparing all bytes also covers the stored fields that are not
    // checked by name above.
    dynamic_array<uint8_t> again = WriteStreamed(copy, kNoLinks);
    ASSERT_EQ(bytes.size(), again.size());
    EXPECT_EQ(0, std::memcmp(bytes.data(), again.data(), bytes.size()));

    // The byte-swapped form: each 4-byte value reversed; reading it gives the same values.
    dynamic_array<uint8_t> swapped = WriteStreamed<true>(system, kNoLinks);
    ASSERT_EQ(bytes.size(), swapped.size());
    // The first value is lengthInSec: 7.5f is 0x40F00000, stored low byte first as 00 00 F0 40 and
    // in the swapped form as 40 F0 00 00.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bytes[i], swapped[3 - i]);
    ParticleSystem& fromSwapped = NewSystem("Swapped");
    ReadStreamed<true>(swapped, fromSwapped, kNoLinks);
    EXPECT_EQ(7.5f, fromSwapped.GetReadOnlyState().lengthInSec);
    EXPECT_EQ(2.0f, fromSwapped.GetReadOnlyState().speed);
    EXPECT_EQ(0x01020304u, fromSwapped.GetReadOnlyState().randomSeed);
    EXPECT_EQ(0, fromSwapped.GetReadOnlyState().scalingMode);
    EXPECT_EQ(321, fromSwapped.GetInitialModule().maxNumParticles);
    EXPECT_EQ(0x00FF00FFu, fromSwapped.GetCollisionModule().collidesWith);
    // Written in the normal order again, the system read from swapped data must match the first
    // stream byte for byte.
    dynamic_array<uint8_t> fromSwappedBytes = WriteStreamed(fromSwapped, kNoLinks);
    EXPECT_EQ(0, std::memcmp(bytes.data(), fromSwappedBytes.data(), bytes.size()));

    // Through the object's entry, byte-swapped writing is the object default: nothing.
    dynamic_array<uint8_t> entryBytes;
    MemoryCacheWriter sink(entryBytes);
    StreamedBinaryWrite<true> writer;
    writer.Init(kNoLinks, BuildTargetSelection::NoTarget()).InitWrite(sink);
    // The call goes through the Object base, not through ParticleSystem's own overload as in the
    // helpers above.
    static_cast<Object&>(system).VirtualRedirectTransfer(writer);
    // Hands buffered bytes on to the sink. Without it, entryBytes could be empty merely because
    // nothing had been flushed yet.
    writer.GetCachedWriter().CompleteWriting();
    EXPECT_TRUE(entryBytes.empty());
    EXPECT_EQ(198, system.GetClassID());
}

TEST_F(ParticleSystemTransferTest, ReadsClampTheMainSettings)
{
    struct Case
    {
        float length, speed, delay;
        float expectedLength, expectedSpeed, expectedDelay;
    };
    // Length is held between 0.1 and 100000, while speed and delay have a lower bound of 0. In the
    // first row 0.05 rises to 0.1, and -0.5 and -2 become 0; in the second only the length
    // changes.
    const Case cases[] = { { 0.05f, -0.5f, -2.0f, 0.1f, 0.0f, 0.0f },
                           { 300000.0f, 3.0f, 1.5f, 100000.0f, 3.0f, 1.5f },
                           { 0.0f, 1.0f, 0.0f, 0.1f, 1.0f, 0.0f },
                           // Stored NaNs take the lower bounds.
                           { std::nanf(""), std::nanf(""), std::nanf(""), 0.1f, 0.0f, 0.0f } };
    for (const Case& c : cases)
    {
        ParticleSystem& source = NewSystem();
        source.GetReadOnlyState().lengthInSec = c.length;
        source.GetReadOnlyState().speed = c.speed;
        source.GetReadOnlyState().startDelay.scalar = c.delay;
        // The checks run once the values are written, so the bytes still hold the raw numbers and
        // the read below has to do its own clamping.
        dynamic_array<uint8_t> bytes = WriteStreamed(source, kNoLinks);
        // The checks run after a write as well.
        EXPECT_EQ(c.expectedLength, source.GetReadOnlyState().lengthInSec);

        ParticleSystem& target = NewSystem();
        ReadStreamed(bytes, target, kNoLinks);
        const ParticleSystemReadOnlyState& read = target.GetReadOnlyState();
        EXPECT_EQ(c.expectedLength, read.lengthInSec) << c.length;
        EXPECT_EQ(c.expectedSpeed, read.speed) << c.speed;
        EXPECT_EQ(c.expectedDelay, read.startDelay.scalar) << c.delay;
        // The test set only the scalar, so this shows that the curve used for evaluation is
        // rebuilt from the clamped value: a delay of -2 must evaluate to 0.
        EXPECT_FLOAT_EQ(c.expectedDelay, read.startDelay.optimizedCurves.max.Evaluate(0.5f)) << c.delay;
    }
}

TEST_F(ParticleSystemTransferTest, ReadsSetTheProceduralFlagsAndTheScalingNoticeWritesDoNot)
{
    // Two streams are made from one source. The first has the scaling mode a new system starts
    // with; the second has mode 0 and a force that is randomized per frame.
    ParticleSystem& source = NewSystem();
    source.GetReadOnlyState().scalingMode = 1;
    dynamic_array<uint8_t> sameMode = WriteStreamed(source, kNoLinks);
    source.GetReadOnlyState().scalingMode = 0;
    source.GetForceModule().enabled = true;
    source.GetForceModule().randomizePerFrame = true;
    dynamic_array<uint8_t> otherMode = WriteStreamed(source, kNoLinks);

    ParticleSystem& target = NewSystem();
    ParticleSystemState& state = target.GetState();
    state.scalingModeChanged = false;
    // Both procedural flags start as false, so the true values expected after the read can only
    // come from the read itself.
    state.invalidateProcedural = false;
    state.supportsProcedural = false;
    ReadStreamed(sameMode, target, kNoLinks);
    EXPECT_FALSE(state.scalingModeChanged);
    EXPECT_TRUE(state.invalidateProcedural);
    EXPECT_TRUE(state.supportsProcedural);

    // The target's mode goes from 1 to 0 here, and this difference is what raises the notice.
    ReadStreamed(otherMode, target, kNoLinks);
    EXPECT_TRUE(state.scalingModeChanged);
    EXPECT_FALSE(state.supportsProcedural); // randomized force blocks the procedural path

    // A set notice stays set; a write touches none of the three flags.
    ReadStreamed(otherMode, target, kNoLinks);
    // On this second read the stored and current modes are both 0. A read that simply assigned the
    // result of the comparison would clear the notice and lose a change not yet handled.
    EXPECT_TRUE(state.scalingModeChanged);
    state.scalingModeChanged = false;
    state.invalidateProcedural = false;
    // The target still has its randomized force, so working the flag out anew would give false.
    // Finding it true after the write shows that it was left alone.
    state.supportsProcedural = true;
    // Differs from the mode 0 read last, so a write that compared modes would have a change to
    // report.
    target.GetReadOnlyState().scalingMode = 2;
    WriteStreamed(target, kNoLinks);
    EXPECT_FALSE(state.scalingModeChanged);
    EXPECT_FALSE(state.invalidateProcedural);
    EXPECT_TRUE(state.supportsProcedural);
}

TEST_F(ParticleSystemTransferTest, SafeReadOfItsOwnTypeTreeRoundTrips)
{
    ParticleSystem& source = NewSystem();
    source.GetReadOnlyState().lengthInSec = 3.0f;
    source.GetReadOnlyState().startDelay.scalar = 0.25f;
    source.GetEmissionModule().m_EmissionData.m_BurstCount = 2;
    // The second entry is used, so the test fails if only the first element of the burst arrays is
    // carried over.
    source.GetEmissionModule().m_EmissionData.cnt[1] = 7;
    source.GetEmissionModule().m_EmissionData.cntmax[1] = 9;
    source.GetVelocityModule().enabled = true;
    TypeTree tree = GenerateTree(source);
    dynamic_array<uint8_t> bytes = WriteStreamed(source); // with the game-object link, as the tree has it

    ParticleSystem& target = NewSystem();
    Orvel::GameObject* ownGameObject = target.GetGameObjectPtr();
    ReadSafeInto(target, tree, bytes);
    // The bytes hold the source's link, yet the target keeps its own object because ReadSafeInto
    // skips links.
    EXPECT_EQ(ownGameObject, target.GetGameObjectPtr());
    EXPECT_EQ(3.0f, target.GetReadOnlyState().lengthInSec);
    EXPECT_EQ(0.25f, target.GetReadOnlyState().startDelay.scalar);
    // Data of the current version keeps its stored mode. Version 1 data, tested next, ends with
    // mode 2 instead.
    EXPECT_EQ(1, target.GetReadOnlyState().scalingMode);
    EXPECT_EQ(2, target.GetEmissionModule().m_EmissionData.m_BurstCount);
    EXPECT_EQ(7, target.GetEmissionModule().m_EmissionData.cnt[1]);
    EXPECT_EQ(9, target.GetEmissionModule().m_EmissionData.cntmax[1]);
    EXPECT_TRUE(target.GetVelocityModule().enabled);
    EXPECT_TRUE(target.GetState().invalidateProcedural);
}

TEST_F(ParticleSystemTransferTest, VersionOneDataIsConverted)
{
    struct Case
    {
        float inheritVelocity;
        bool enablesInherit;
    };
    // Only a value above zero turns the inherit-velocity module on, so zero and a negative value
    // are both tried.
    for (const Case& c : { Case{ 0.7f, true }, Case{ 0.0f, false }, Case{ -0.2f, false } })
    {
        TypeTree tree = StoredSystemTree(1);
        AddTypeTreeNode(tree, tree.Root(), "float", "lengthInSec", 4);
        // In version 1 the delay is a plain float, where the current layout has a MinMaxCurve. The
        // read has to put the number into the curve's scalar.
        AddTypeTreeNode(tree, tree.Root(), "float", "startDelay", 4);
        AddTypeTreeNode(tree, tree.Root(), "int", "scalingMode", 4);
        TypeTreeIterator initial = AddTypeTreeNode(tree, tree.Root(), "InitialModule", "InitialModule", -1, 0, false, 1);
        AddTypeTreeNode(tree, initial, "bool", "enabled", 1, kAlignBytesFlag);
        // Version 1 keeps this value inside InitialModule. The read moves it to
        // InheritVelocityModule, which has no block of its own in this tree.
        AddTypeTreeNode(tree, initial, "float", "inheritVelocity", 4);
        FinishTypeTree(tree);
        // Nested values are named by their dotted path from the root.
        dynamic_array<uint8_t> bytes = TypeTreeValueWriter(tree)
                                           .Set("lengthInSec", 4.0f)
                                           .Set("startDelay", 1.5f)
                                           .Set("scalingMode", 0)
                                           .Set("InitialModule.enabled", 1)
                                           .Set("InitialModule.inheritVelocity", c.inheritVelocity)
                                           .Write();

        ParticleSystem& system = NewSystem();
        system.GetReadOnlyState().startDelay.minMaxState = kMMCCurve; // the curve's mode is kept
        InheritVelocityModule& inherit = system.GetInheritVelocityModule();
        // Mode and curve state are preset to tell what the conversion touches: the mode stays 1 in
        // all three cases, while the curve state changes only when the module gets enabled.
        inherit.m_Mode = 1;
        inherit.m_Curve.minMaxState = kMMCTwoCurves;
        ReadSafeInto(system, tree, bytes);

        const ParticleSystemReadOnlyState& settings = system.GetReadOnlyState();
        EXPECT_EQ(4.0f, settings.lengthInSec);
        EXPECT_EQ(1.5f, settings.startDelay.scalar);
        EXPECT_EQ(kMMCCurve, settings.startDelay.minMaxState);
        EXPECT_FLOAT_EQ(1.5f, settings.startDelay.optimizedCurves.max.Evaluate(0.5f));
        // The stored mode was 0, so version 1 data gets mode 2 in place of the stored number.
        EXPECT_EQ(2, settings.scalingMode);
        EXPECT_EQ(c.enablesInherit, inherit.enabled) << c.inheritVelocity;
        EXPECT_EQ(1, inherit.m_Mode);
        if (c.enablesInherit)
        {
            // The conversion replaces the two-curve state with a constant of 0.7 and rebuilds the
            // evaluated curve to match.
            EXPECT_EQ(kMMCScalar, inherit.m_Curve.minMaxState);
            EXPECT_FLOAT_EQ(0.7f, inherit.m_Curve.scalar);
            EXPECT_FLOAT_EQ(0.7f, inherit.m_Curve.optimizedCurves.max.Evaluate(0.5f));
        }
        else
        {
            // With 0 or -0.2 the module's curve is not touched and the preset state survives.
            EXPECT_EQ(kMMCTwoCurves, inherit.m_Curve.minMaxState);
        }
    }
}

TEST_F(ParticleSystemTransferTest, VersionTwoDataWithoutABlockKeepsItsModuleAndStillChecksIt)
{
    // The tree has two main settings and one module block. Everything else is absent and must keep
    // the value the system had before the read.
    TypeTree tree = StoredSystemTree(2);
    AddTypeTreeNode(tree, tree.Root(), "float", "lengthInSec", 4);
    AddTypeTreeNode(tree, tree.Root(), "int", "scalingMode", 4);
    TypeTreeIterator initial = AddTypeTreeNode(tree, tree.Root(), "InitialModule", "InitialModule", -1, 0, false, 2);
    AddTypeTreeNode(tree, initial, "bool", "enabled", 1, kAlignBytesFlag);
    AddTypeTreeNode(tree, initial, "int", "maxNumParticles", 4);
    FinishTypeTree(tree);
    dynamic_array<uint8_t> bytes =
        TypeTreeValueWriter(tree).Set("lengthInSec", 2.0f).Set("scalingMode", 0).Set("InitialModule.maxNumParticles", 50).Write();

    ParticleSystem& system = NewSystem();
    EmissionModule& emission = system.GetEmissionModule();
    emission.m_EmissionData.rate.scalar = -4.0f; // not in the data: kept, then clamped by the check
    emission.m_EmissionData.m_Type = 1;
    ReadSafeInto(system, tree, bytes);
    EXPECT_EQ(2.0f, system.GetReadOnlyState().lengthInSec);
    // The same stored 0 that becomes 2 in version 1 data is kept here, so the conversion depends
    // on the root's version.
    EXPECT_EQ(0, system.GetReadOnlyState().scalingMode);
    EXPECT_EQ(50, system.GetInitialModule().maxNumParticles);
    EXPECT_EQ(1, emission.m_EmissionData.m_Type);
    // The rate of -4 was clamped to 0 although no emission block was read, so the check also runs
    // for modules absent from the data. The type of 1 passes the check and stays.
    EXPECT_EQ(0.0f, emission.m_EmissionData.rate.scalar);
    EXPECT_TRUE(emission.enabled);
    EXPECT_EQ(0.0f, system.GetReadOnlyState().startDelay.scalar);
}

TEST_F(ParticleSystemTransferTest, ProceduralSupportFollowsTheModules)
{
    // Each setting that blocks the procedural path is undone before the next is tried, so every
    // failure has a single cause. The function is called directly and needs no transfer first.
    ParticleSystem& system = NewSystem();
    EXPECT_TRUE(ParticleSystem::DetermineSupportsProcedural(system));
    system.GetReadOnlyState().moveWithTransform = false;
    EXPECT_FALSE(ParticleSystem::DetermineSupportsProcedural(system));
    system.GetReadOnlyState().moveWithTransform = true;
    system.GetEmissionModule().m_EmissionData.m_Type = 1;
    EXPECT_FALSE(ParticleSystem::DetermineSupportsProcedural(system));
    system.GetEmissionModule().m_EmissionData.m_Type = 0;
    system.GetSubModule().enabled = true;
    EXPECT_FALSE(ParticleSystem::DetermineSupportsProcedural(system));
    system.GetSubModule().enabled = false;
    system.GetClampVelocityModule().enabled = true;
    EXPECT_FALSE(ParticleSystem::DetermineSupportsProcedural(system));
    system.GetClampVelocityModule().enabled = false;
    // Constant curves keep velocity and rotation procedural.
    system.GetVelocityModule().enabled = true;
    system.GetRotationModule().enabled = true;
    system.GetRotationModule().separateAxes = true;
    EXPECT_TRUE(ParticleSystem::DetermineSupportsProcedural(system));
    // A force with constant curves is still accepted. That leaves randomizePerFrame, set next, as
    // the only cause of the final refusal.
    system.GetForceModule().enabled = true;
    EXPECT_TRUE(ParticleSystem::DetermineSupportsProcedural(system));
    system.GetForceModule().randomizePerFrame = true;
    EXPECT_FALSE(ParticleSystem::DetermineSupportsProcedural(system));
}

TEST_F(ParticleSystemTransferTest, AccessorsStoreUncheckedAndInvalidateAsMarked)
{
    ParticleSystem& system = NewSystem();
    ParticleSystemState& state = system.GetState();

    // The colour is stored in 8 bits per channel, which limits and rounds it: 0.2 * 255 = 51, 1.5
    // becomes 255, -0.1 becomes 0, and 0.5 * 255 = 127.5 rounds to 128.
    system.SetStartColor(ColorRGBAf(0.2f, 1.5f, -0.1f, 0.5f));
    EXPECT_EQ(ColorRGBA32(51, 255, 0, 128), system.GetInitialModule().startColor.maxColor);
    system.SetStartColor(ColorRGBAf(0.5f, -1.0f, 2.0f, 1.0f));
    EXPECT_EQ(ColorRGBA32(128, 0, 255, 255), system.GetInitialModule().startColor.maxColor);
    // The getter converts back from the stored bytes, so 0.5 returns as 128/255, slightly more
    // than was set.
    EXPECT_EQ(ColorRGBAf(128.0f / 255.0f, 0.0f, 1.0f, 1.0f), system.GetStartColor());

    for (int space : { 3, 1, 7 })
    {
        // Going back to local first means that each value has to clear the flag by itself. Only a
        // bool is stored, so 3, 1 and 7 all read back as kSimWorld.
        system.SetSimulationSpace(kSimLocal);
        system.SetSimulationSpace((ParticleSystemSimulationSpace)space);
        EXPECT_FALSE(system.GetReadOnlyState().moveWithTransform) << space;
        EXPECT_EQ(kSimWorld, system.GetSimulationSpace()) << space;
    }
    system.SetSimulationSpace(kSimLocal);
    EXPECT_EQ(kSimLocal, system.GetSimulationSpace());

    // Setters that do not invalidate, then the ones that do.
    state.invalidateProcedural = false;
    system.SetStartSize(2.0f);
    system.SetStartRotation(0.5f);
    system.SetStartRotation3D(Vector3f(0.1f, 0.2f, 0.3f));
    system.SetStartDelay(-1.0f);
    system.SetPlaybackSpeed(-2.0f);
    system.SetMaxNumParticles(-5);
    // The value 9 is stored as it is. The setter doesn't raise scalingModeChanged either, unlike a
    // read that brings in a different mode.
    system.SetScalingMode((ParticleSystemScalingMode)9);
    EXPECT_FALSE(state.invalidateProcedural);
    EXPECT_FALSE(state.scalingModeChanged);
    // The start size setter also rebuilds the evaluated curve, so the new size counts at once
    // without waiting for a transfer.
    EXPECT_FLOAT_EQ(2.0f, system.GetInitialModule().startSize.optimizedCurves.max.Evaluate(0.3f));
    EXPECT_EQ(Vector3f(0.1f, 0.2f, 0.3f), system.GetStartRotation3D());
    EXPECT_EQ(-1.0f, system.GetStartDelay());
    EXPECT_EQ(-2.0f, system.GetPlaybackSpeed());
    EXPECT_EQ(-5, system.GetMaxNumParticles());
    EXPECT_EQ(9, (int)system.GetScalingMode());

    struct Setter
    {
        const char* name;
        void (*set)(ParticleSystem&);
    };
    // The lambdas capture nothing, so they convert to the plain function pointers in Setter. The
    // name is there for the failure message.
    const Setter invalidating[] = {
        { "SetStartSpeed", [](ParticleSystem& s) { s.SetStartSpeed(3.0f); } },
        { "SetStartLifeTime", [](ParticleSystem& s) { s.SetStartLifeTime(4.0f); } },
        { "SetEmissionRate", [](ParticleSystem& s) { s.SetEmissionRate(20.0f); } },
        { "SetEnableEmission", [](ParticleSystem& s) { s.SetEnableEmission(false); } },
        { "SetGravityModifier", [](ParticleSystem& s) { s.SetGravityModifier(0.5f); } },
    };
    for (const Setter& setter : invalidating)
    {
        // Cleared before each call, as otherwise the first setter's mark would hide a later one
        // that sets none.
        state.invalidateProcedural = false;
        setter.set(system);
        EXPECT_TRUE(state.invalidateProcedural) << setter.name;
    }
    EXPECT_FLOAT_EQ(20.0f, system.GetEmissionModule().m_EmissionData.rate.optimizedCurves.max.Evaluate(0.5f));
    EXPECT_FLOAT_EQ(4.0f, system.GetStartLifeTime());
    EXPECT_FALSE(system.GetEnableEmission());

    // The clamps wait for the next transfer of any kind.
    WriteStreamed(system, kNoLinks);
    // The delay of -1 and the speed of -2 were readable unchanged until this write, whose checks
    // raise both to 0.
    EXPECT_EQ(0.0f, system.GetStartDelay());
    EXPECT_EQ(0.0f, system.GetPlaybackSpeed());

    int tilesX = 0, tilesY = 0;
    system.GetUVModule().tilesX = 3;
    system.GetUVModule().tilesY = 5;
    // While the UV module is disabled the result is 1 by 1, whatever tile counts are stored. Once
    // it is enabled, the stored 3 by 5 comes through.
    system.GetNumTiles(tilesX, tilesY);
    EXPECT_EQ(1, tilesX);
    EXPECT_EQ(1, tilesY);
    system.GetUVModule().enabled = true;
    system.GetNumTiles(tilesX, tilesY);
    EXPECT_EQ(3, tilesX);
    EXPECT_EQ(5, tilesY);
}

TEST_F(ParticleSystemTransferTest, PlayOnAwakeReachesTheConnectedTreeOfSystems)
{
    // P - Q - R, with S (no system) under P and T under S.
    ParticleSystem& p = NewSystem("P");
    ParticleSystem& q = NewSystem("Q");
    ParticleSystem& r = NewSystem("R");
    ParticleSystem& t = NewSystem("T");
    Orvel::GameObject& s = CreateGameObject("S", "Transform", nullptr);
    Transform& ts = s.GetComponentTransform();
    q.GetGameObject().GetComponentTransform().SetParent(&p.GetGameObject().GetComponentTransform(),
                                                        Transform::kKeepWorldPose);
    r.GetGameObject().GetComponentTransform().SetParent(&q.GetGameObject().GetComponentTransform(),
                                                        Transform::kKeepWorldPose);
    ts.SetParent(&p.GetGameObject().GetComponentTransform(), Transform::kKeepWorldPose);
    t.GetGameObject().GetComponentTransform().SetParent(&ts, Transform::kKeepWorldPose);
    // The fields are set directly because SetPlayOnAwake would spread the value to connected
    // systems.
    for (ParticleSystem* system : { &p, &q, &r, &t })
        system->GetReadOnlyState().playOnAwake = true;

    // Called on the lowest system of the chain, so the change has to climb to P through Q. T keeps
    // its value because S, which has no system, breaks the connection.
    r.SetPlayOnAwake(false);
    EXPECT_FALSE(p.GetPlayOnAwake());
    EXPECT_FALSE(q.GetPlayOnAwake());
    EXPECT_FALSE(r.GetPlayOnAwake());
    EXPECT_TRUE(t.GetPlayOnAwake());

    // Under a game object without a system, T is its own root.
    t.SetPlayOnAwake(false);
    // T is false by now, so this also shows that a change made at P and passed downwards stops at
    // S.
    p.SetPlayOnAwake(true);
    EXPECT_TRUE(r.GetPlayOnAwake());
    EXPECT_FALSE(t.GetPlayOnAwake());
    EXPECT_EQ(&t, t.GetRootSystem());
    // S was made without NewSystem, so the fixture has no ID for it and the test must destroy it.
    // Its child T goes with it, and tear-down then skips T's ID.
    DestroyObjectHighLevel(&s, true);
}

TEST_F(ParticleSystemTransferTest, SmartResetGivesDefaultsAndAddsARendererOnlyWhenMissing)
{
    ParticleSystem& system = NewSystem();
    Orvel::GameObject& go = system.GetGameObject();
    // Adding the system reset it, which added a renderer; start without one.
    Object* added = go.QueryComponentExactTypeImplementation(199);
    ASSERT_NE(nullptr, added);
    // With the renderer gone, the one found after SmartReset must have been added by that call.
    DestroyObjectHighLevel(added, true);
    ASSERT_EQ(nullptr, go.QueryComponentExactTypeImplementation(199));
    // From here on the settings are moved away from their defaults, so that each value checked
    // after the reset has to be restored by it.
    system.GetReadOnlyState().lengthInSec = 9.0f;
    system.GetReadOnlyState().scalingMode = 0;
    system.GetInitialModule().maxNumParticles = 3;
    // Drawing a number advances the generator, so the check of its state below shows that the
    // reset seeds it again.
    system.GetInitialModule().GetRandom().Get();
    system.GetShapeModule().enabled = false;
    system.GetEmissionModule().m_EmissionData.cnt[2] = 1;
    system.GetSizeModule().enabled = true;
    system.GetColorModule().gradient.minMaxState = kMMCTwoConstants;
    system.GetUVModule().randomRow = false;
    system.GetCollisionModule().collidesWith = 0;
    system.GetCollisionModule().m_Dampen.scalar = 0.5f;
    system.GetSubModule().enabled = true;
    // Particles and playback time are given values too, but to prove the opposite: the reset must
    // not change them.
    SetParticles(system, 2, 1.0f);
    system.GetState().time = 1.25f;

    system.SmartReset();
    Renderer* renderer = static_cast<Renderer*>(go.QueryComponentExactTypeImplementation(199));
    ASSERT_NE(nullptr, renderer);
    // Counted once the renderer is back. The second reset must leave the number as it is, since a
    // renderer is now present.
    const int components = go.GetComponentCount();

    EXPECT_EQ(5.0f, system.GetReadOnlyState().lengthInSec);
    EXPECT_EQ(1, system.GetReadOnlyState().scalingMode);
    EXPECT_EQ(1000, system.GetInitialModule().maxNumParticles);
    EXPECT_EQ(1812433254u, system.GetInitialModule().GetRandom().z);
    EXPECT_TRUE(system.GetShapeModule().enabled);
    EXPECT_EQ(4, system.GetShapeModule().type);
    EXPECT_EQ(30, system.GetEmissionModule().m_EmissionData.cnt[2]);
    EXPECT_FALSE(system.GetSizeModule().enabled);
    EXPECT_EQ(0, system.GetColorModule().gradient.minMaxState);
    EXPECT_TRUE(system.GetUVModule().randomRow);
    EXPECT_EQ(0xFFFFFFFFu, system.GetCollisionModule().collidesWith);
    EXPECT_EQ(0.0f, system.GetCollisionModule().m_Dampen.scalar);
    EXPECT_FALSE(system.GetSubModule().enabled);
    // Runtime state and particles are left alone.
    EXPECT_EQ(2u, system.GetParticleCount());
    EXPECT_EQ(1.25f, system.GetState().time);

    system.SmartReset();
    EXPECT_EQ(components, go.GetComponentCount());
}
