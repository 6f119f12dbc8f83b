/*
 * Exercises the light probe asset from storage to lighting: writing and reading it back, emptying
 * damaged index data on load, finding probe sets by hash, attaching baked and realtime
 * coefficients, and blending them at a point. Most tests start from the shared fixture of three
 * cells, five probes and two probe sets, and alter a copy of its data where they need to.
 * Interpolation takes a point and a starting cell, walks through neighbours to the cell that holds
 * the point, and uses that cell's weights to sum the coefficients of its corners. The outer cell
 * equation and the triangle weights are also tested directly, without an asset.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/Tests/LightProbeFixture.h"
#include "Runtime/Lighting/Tests/LightingTestSupport.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/Tests/SerializedFileBuilder.h"
#include "Tests/Support/TemporaryFolder.h"

using namespace lightingtests;

namespace
{
class LightProbesTest : public LightingTest
{
protected:
    /// The fixture asset; probe i's baked coefficients are all i + 1.
    LightProbes& NewFixture()
    {
        LightProbes& probes = *NewObject<LightProbes>(LightProbes::GetClassIDStatic());
        probes.SetName("Fixture");
        // This comes before the baked coefficients because setting new data replaces them with
        // zeros, one per position.
        probes.SetLightProbeData(FixtureData());
        SphericalHarmonicsL2 baked[5];
        for (int i = 0; i < 5; ++i)
        {
            for (float& f : baked[i].sh)
                f = (float)(i + 1);
        }
        probes.SetBakedCoefficients(baked, 5);
        return probes;
    }
    LightProbes& NewEmpty() { return *NewObject<LightProbes>(LightProbes::GetClassIDStatic()); }

    // An ASSERT here returns from this helper only, so the calling test carries on after a
    // mismatch.
    static void ExpectSameData(const LightProbes& a, const LightProbes& b)
    {
        const auto& ta = a.GetData().m_Tetrahedralization;
        const auto& tb = b.GetData().m_Tetrahedralization;
        // The sizes must agree before the memory is compared, or memcmp could read past the end of
        // the shorter array.
        ASSERT_EQ(ta.m_Tetrahedra.size(), tb.m_Tetrahedra.size());
        // A cell takes 80 bytes: four corner indices (16), four neighbours (16) and twelve matrix
        // floats (48). A field added to the cell changes this number.
        EXPECT_EQ(0, std::memcmp(ta.m_Tetrahedra.data(), tb.m_Tetrahedra.data(), ta.m_Tetrahedra.size() * 80));
        EXPECT_EQ(Hash128ToString(ta.GetHash()), Hash128ToString(tb.GetHash()));
        EXPECT_EQ(a.GetNumProbes(), b.GetNumProbes());
        EXPECT_EQ(a.GetData().m_ProbeSets.size(), b.GetData().m_ProbeSets.size());
        ASSERT_EQ(a.GetBakedCoefficients().size(), b.GetBakedCoefficients().size());
        EXPECT_EQ(0, std::memcmp(a.GetBakedCoefficients().data(), b.GetBakedCoefficients().data(),
                                 a.GetBakedCoefficients().size() * sizeof(SphericalHarmonicsL2)));
        // Offset and size come packed in one 64-bit value, so a single comparison covers both.
        EXPECT_EQ(a.GetNonTetrahedralizedProbeSetIndexOffsetAndSize(HashOf(3, 9)),
                  b.GetNonTetrahedralizedProbeSetIndexOffsetAndSize(HashOf(3, 9)));
    }

    // Returns the asset's bytes together with the type tree that describes them; ReadSafe needs
    // the two to match, so both are made from the same source.
    dynamic_array<uint8_t> WriteWithTree(LightProbes& source, TypeTree& tree)
    {
        Fields<LightProbes> fields{&source};
        GenerateTypeTree(source, &tree);
        return WriteStreamed(fields);
    }
};

TEST_F(LightProbesTest, TheFixtureRoundTripsThroughEveryReader)
{
    LightProbes& source = NewFixture();
    Fields<LightProbes> sourceFields{&source};
    for (bool swap : {false, true})
    {
        SCOPED_TRACE(swap);
        const dynamic_array<uint8_t> bytes = swap ? WriteStreamed<true>(sourceFields) : WriteStreamed<false>(sourceFields);
        LightProbes& copy = NewEmpty();
        Fields<LightProbes> copyFields{&copy};
        // The reader works on its own copy, which leaves bytes unchanged as the reference for the
        // rewrite below.
        dynamic_array<uint8_t> in = bytes;
        // The readers return how many bytes they used; equality with the size shows that nothing
        // was left over.
        EXPECT_EQ(bytes.size(), swap ? ReadStreamed<true>(in, copyFields) : ReadStreamed<false>(in, copyFields));
        ExpectSameData(source, copy);
        // Writing the copy again also catches fields that ExpectSameData skips, such as the
        // position values, of which it compares only the count.
        EXPECT_EQ(Bytes(bytes), Bytes(swap ? WriteStreamed<true>(copyFields) : WriteStreamed<false>(copyFields)));
    }

    TypeTree tree;
    dynamic_array<uint8_t> bytes = WriteWithTree(source, tree);
    LightProbes& safe = NewEmpty();
    Fields<LightProbes> safeFields{&safe};
    // The safe reader is guided by the type tree and must arrive at the same data as the streamed
    // one.
    EXPECT_EQ(bytes.size(), ReadSafe(tree, bytes, safeFields));
    ExpectSameData(source, safe);

    EXPECT_EQ(1, tree.Root().GetNode().m_Version);
    EXPECT_STREQ("LightProbeData", FindField(tree, "m_Data").Type());
    EXPECT_STREQ("vector", FindField(tree, "m_BakedCoefficients").Type());
}

// In memory the element at a row and column is m_Data[row + 3 * column], so e01 is index 3 and e10
// is index 1. The file order is the transpose of that, and both directions have to reorder.
TEST_F(LightProbesTest, AMatrixIsStoredRowByRowAndHeldColumnMajor)
{
    LightProbes& source = NewFixture();
    // Each element holds its own array index, so a misplaced one shows where it came from. The
    // corners and neighbours stay valid, so the load check keeps the cells.
    LightProbes::LightProbeData data = FixtureData();
    for (int i = 0; i < 12; ++i)
        data.m_Tetrahedralization.m_Tetrahedra[0].matrix.m_Data[i] = (float)i;
    source.SetLightProbeData(data);
    Fields<LightProbes> fields{&source};
    dynamic_array<uint8_t> bytes = WriteStreamed(fields);

    // Stored e00 e01 e02 e03 e10 …: array indices 0 3 6 9 1 4 7 10 2 5 8 11.
    const float stored[12] = {0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11};
    // The row order is looked for as raw bytes anywhere in the stream, so the test does not depend
    // on where the matrix starts.
    const uint8_t* found = std::search(bytes.begin(), bytes.end(), (const uint8_t*)stored,
                                       (const uint8_t*)stored + sizeof(stored));
    EXPECT_NE(bytes.end(), found) << "the matrix is written row by row";

    // Reading must undo the reordering. Without this half, a writer and a reader that disagree
    // would go unnoticed here.
    LightProbes& copy = NewEmpty();
    Fields<LightProbes> copyFields{&copy};
    ReadStreamed(bytes, copyFields);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ((float)i, copy.GetData().m_Tetrahedralization.m_Tetrahedra[0].matrix.m_Data[i]) << i;
}

TEST_F(LightProbesTest, AnEmptyAssetMissesEveryLookUp)
{
    LightProbes& source = NewEmpty();
    Fields<LightProbes> fields{&source};
    dynamic_array<uint8_t> bytes = WriteStreamed(fields);
    LightProbes& empty = NewEmpty();
    Fields<LightProbes> emptyFields{&empty};
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, emptyFields));

    EXPECT_EQ(0, empty.GetNumProbes());
    empty.ApplyFromSceneLoad();
    EXPECT_EQ(-1, LightProbes::GetPendingCoefficientsOffset(empty.GetPendingProbeSetMap(), HashOf(7, 1)));
    // The low 32 bits hold the offset and the high 32 bits the size. A miss gives offset -1 and
    // size 0, so the low half must be cast to a signed type before it is tested.
    const uint64_t packed = empty.GetNonTetrahedralizedProbeSetIndexOffsetAndSize(HashOf(3, 9));
    EXPECT_EQ(-1, (int32_t)(uint32_t)packed);
    EXPECT_EQ(0, (int32_t)(packed >> 32));
    SphericalHarmonicsL2 sh;
    // The 5 proves that the call writes its output: an asset without probes reports success and
    // fills in zeros, even for index 3.
    sh.sh[0] = 5.0f;
    EXPECT_TRUE(empty.GetCombinedProbe(3, 1.0f, sh));
    for (float f : sh.sh)
        EXPECT_EQ(0.0f, f);

    // All outputs start with values that the call could not produce by chance. Without cells the
    // index becomes -1 and the weights 0, but t keeps its 7, so a caller must not use t after
    // getting cell -1.
    int cell = 2;
    Vector4f weights(1, 1, 1, 1);
    float t = 7.0f;
    empty.GetInterpolatedLightProbe(Vector3f(0, 0, 0), 1.0f, cell, weights, t, sh);
    EXPECT_EQ(-1, cell);
    EXPECT_EQ(0.0f, weights.x + weights.y + weights.z + weights.w);
    EXPECT_EQ(7.0f, t) << "the ray parameter is not written";
}

TEST_F(LightProbesTest, HashLookUpsAndThePendingMap)
{
    LightProbes& probes = NewFixture();
    // The map leads from (3, 9) to set 1, which has offset 4 and size 1, so the packed value is (1
    // << 32) + 4 = 4294967300.
    const uint64_t packed = probes.GetNonTetrahedralizedProbeSetIndexOffsetAndSize(HashOf(3, 9));
    EXPECT_EQ(4, (int32_t)(uint32_t)packed);
    EXPECT_EQ(1, (int32_t)(packed >> 32));
    EXPECT_EQ(4u, probes.GetNonTetrahedralizedProbeSetIndexOffsetAndSize(HashOf(7, 1)) >> 32);

    // This fills the pending map from the asset's probe sets, so it has to run before the look-ups
    // below.
    probes.ApplyFromSceneLoad();
    EXPECT_EQ(0, LightProbes::GetPendingCoefficientsOffset(probes.GetPendingProbeSetMap(), HashOf(7, 1)));
    EXPECT_EQ(4, LightProbes::GetPendingCoefficientsOffset(probes.GetPendingProbeSetMap(), HashOf(3, 9)));
    // (7, 2) shares its low word with a stored hash, so this miss shows that the high word is
    // compared too.
    EXPECT_EQ(-1, LightProbes::GetPendingCoefficientsOffset(probes.GetPendingProbeSetMap(), HashOf(7, 2)));

    // The low word decides first: (3, 9) sorts before (7, 1).
    EXPECT_EQ(3u, probes.GetPendingProbeSetMap().begin()->first.hashData.u64[0]);

    // Two sets with the same hash both stay in the map. Which of them a look-up finds is left
    // open, so either offset passes.
    dynamic_array<ProbeSetIndex> twins;
    twins.resize_initialized(2, ProbeSetIndex());
    twins[0].m_Hash = twins[1].m_Hash = HashOf(5, 5);
    twins[0].m_Offset = 1;
    twins[1].m_Offset = 2;
    probes.SetPendingData(twins);
    EXPECT_EQ(2u, probes.GetPendingProbeSetMap().size());
    const int offset = LightProbes::GetPendingCoefficientsOffset(probes.GetPendingProbeSetMap(), HashOf(5, 5));
    EXPECT_TRUE(offset == 1 || offset == 2) << offset;
    // SetPendingData replaces the map rather than adding to it: the fixture's hash is gone.
    EXPECT_EQ(-1, LightProbes::GetPendingCoefficientsOffset(probes.GetPendingProbeSetMap(), HashOf(7, 1)));
}

TEST_F(LightProbesTest, RealtimeCoefficientsAttachOnlyAtTheProbeCount)
{
    LightProbes& probes = NewFixture();
    dynamic_array<SphericalHarmonicsL1> realtime;
    realtime.resize_initialized(5, SphericalHarmonicsL1());
    for (SphericalHarmonicsL1& sh : realtime)
    {
        for (float& f : sh.sh)
            f = 1.0f;
    }
    // The asset keeps the address of the array and not a copy, as the next check shows, so the
    // array must stay alive for as long as the asset reads from it.
    probes.SetRealtimeCoefficients(&realtime);
    EXPECT_EQ(&realtime, probes.GetRealtimeCoefficients());

    dynamic_array<SphericalHarmonicsL1> shortArray;
    shortArray.resize_initialized(4, SphericalHarmonicsL1());
    // The asset has five probes, so an array of four is refused; reading probe 4 from it would run
    // past its end.
    probes.SetRealtimeCoefficients(&shortArray);
    EXPECT_EQ(&realtime, probes.GetRealtimeCoefficients()) << "one short: the previous attachment stays";

    SphericalHarmonicsL2 sh;
    // Probe 1 has baked 2 everywhere and realtime 1 everywhere. With scale 0.5 the constant term
    // gives 2.5 and a linear term 3, while index 4 is second order, which realtime data lacks, and
    // stays at 2.
    probes.GetCombinedProbe(1, 0.5f, sh);
    EXPECT_FLOAT_EQ(2.0f + 0.5f, sh.sh[0]) << "baked 2 plus half the constant term";
    EXPECT_FLOAT_EQ(2.0f + 0.5f * 2.0f, sh.sh[3]) << "linear terms double in the expansion";
    EXPECT_FLOAT_EQ(2.0f, sh.sh[4]);

    // Null detaches the array and is exempt from the count check.
    probes.SetRealtimeCoefficients(nullptr);
    EXPECT_EQ(nullptr, probes.GetRealtimeCoefficients());
}

TEST_F(LightProbesTest, NewDataZeroesTheBakedCoefficientsAndL1Expands)
{
    LightProbes& probes = NewFixture();
    LightProbes::LightProbeData data = FixtureData();
    // Two more positions than the fixture has: the baked array must follow the new count and hold
    // no value from the old data.
    data.m_Positions.resize_initialized(7, Vector3f(0, 0, 0));
    probes.SetLightProbeData(data);
    ASSERT_EQ(7u, probes.GetBakedCoefficients().size());
    for (const SphericalHarmonicsL2& sh : probes.GetBakedCoefficients())
    {
        for (float f : sh.sh)
            EXPECT_EQ(0.0f, f);
    }

    dynamic_array<SphericalHarmonicsL1> l1;
    // One probe holds twelve floats, four for each colour. The red ones become 1, 2, 3, 4: the
    // constant, then x, y and z.
    l1.resize_initialized(2, SphericalHarmonicsL1());
    for (int i = 0; i < 12; ++i)
        l1[1].sh[i] = (float)(i + 1);
    l1[0] = l1[1];
    probes.SetBakedCoefficients(l1);
    // The baked array takes the length of the array passed in, here 2, although the asset has
    // seven positions.
    ASSERT_EQ(2u, probes.GetBakedCoefficients().size());
    // The linear terms change order as well as doubling: the source has x, y, z and the result y,
    // z, x. So 3 turns into 6 at index 1, 4 into 8 at index 2, and 2 into 4 at index 3.
    const SphericalHarmonicsL2& red = probes.GetBakedCoefficients()[1];
    EXPECT_EQ(1.0f, red.sh[0]);
    EXPECT_EQ(6.0f, red.sh[1]) << "y doubled";
    EXPECT_EQ(8.0f, red.sh[2]) << "z doubled";
    EXPECT_EQ(4.0f, red.sh[3]) << "x doubled";
    EXPECT_EQ(0.0f, red.sh[8]);
}

TEST_F(LightProbesTest, TheHashOfTheTetrahedralization)
{
    // Without cells and rays the hash is all zero; a single hull ray is enough to change it.
    ProbeSetTetrahedralization empty;
    EXPECT_EQ(0u, empty.GetHash().hashData.u64[0]);
    EXPECT_EQ(0u, empty.GetHash().hashData.u64[1]);
    const Vector3f ray(0, 0, 1);
    empty.SetHullRays(&ray, &ray + 1);
    EXPECT_NE(Hash128ToString(Hash128()), Hash128ToString(empty.GetHash()));

    LightProbes::LightProbeData a = FixtureData(), b = FixtureData();
    EXPECT_EQ(Hash128ToString(a.m_Tetrahedralization.GetHash()), Hash128ToString(b.m_Tetrahedralization.GetHash()));
    // One changed float in the second cell must show in the hash, so it covers the contents of the
    // cells and not just their number.
    b.m_Tetrahedralization.m_Tetrahedra[1].matrix.m_Data[5] += 1.0f;
    EXPECT_NE(Hash128ToString(a.m_Tetrahedralization.GetHash()), Hash128ToString(b.m_Tetrahedralization.GetHash()));
}

TEST_F(LightProbesTest, DataIndexingOutsideItsArraysIsEmptiedOnLoad)
{
    // The fixture sets the limits: three cells, five probes and two sets. Set 1 starts at probe 4,
    // so size 2 would end at 6, past the five probes. The outer cell uses corners 0, 1 and 2 and
    // so needs three hull rays. Damage to one part must leave the other part intact, which the two
    // flags record.
    const struct
    {
        const char* name;
        void (*damage)(LightProbes::LightProbeData&);
        bool tetrahedraKept;
        bool setsKept;
    } cases[] = {
        {"neighbour past the cells", [](LightProbes::LightProbeData& d) { d.m_Tetrahedralization.m_Tetrahedra[1].neighbors[2] = 3; }, false, true},
        {"corner past the probes", [](LightProbes::LightProbeData& d) { d.m_Tetrahedralization.m_Tetrahedra[0].indices[3] = 5; }, false, true},
        {"outer corner without a hull ray", [](LightProbes::LightProbeData& d) { d.m_Tetrahedralization.m_HullRays.resize_uninitialized(2); }, false, true},
        {"probe set past the probes", [](LightProbes::LightProbeData& d) { d.m_ProbeSets[1].m_Size = 2; }, true, false},
        {"negative probe set offset", [](LightProbes::LightProbeData& d) { d.m_ProbeSets[0].m_Offset = -1; }, true, false},
        {"map value past the sets", [](LightProbes::LightProbeData& d) { d.m_NonTetrahedralizedProbeSetIndexMap.begin()->second = 2; }, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LightProbes& source = NewFixture();
        LightProbes::LightProbeData data = FixtureData();
        c.damage(data);
        // Setting data takes the damaged indices as they are, so they reach the written bytes and
        // the check on load has something to find.
        source.SetLightProbeData(data);
        TypeTree tree;
        dynamic_array<uint8_t> bytes = WriteWithTree(source, tree);
        for (bool safe : {false, true})
        {
            LightProbes& loaded = NewEmpty();
            Fields<LightProbes> loadedFields{&loaded};
            // Capture starts only now, so the count covers the load alone.
            LogCapture log;
            if (safe)
                ReadSafe(tree, bytes, loadedFields);
            else
                ReadStreamed(bytes, loadedFields);
            // The name is read from the bytes with the rest, so the message can already use it.
            // Exactly one line is expected, because each case damages one part.
            EXPECT_EQ(1, log.Count("Light probes 'Fixture'"));
            EXPECT_EQ(c.tetrahedraKept, loaded.GetNumTetrahedra() == 3);
            EXPECT_EQ(c.setsKept, loaded.GetData().m_ProbeSets.size() == 2);
            // Nothing reads outside the arrays afterwards.
            SphericalHarmonicsL2 sh;
            // A valid starting cell for the intact data; where the cells were emptied, the same
            // index lies outside the array and the call has to cope.
            int cell = 0;
            Vector4f weights;
            float t;
            loaded.GetInterpolatedLightProbe(Vector3f(0.25f, 0.25f, -5.0f), 1.0f, cell, weights, t, sh);
            loaded.GetNonTetrahedralizedProbeSetIndexOffsetAndSize(HashOf(3, 9));
        }
    }
}

// Damaged data read from a file names that file, so that a user can find the
// broken one among the game's files; each damage is named once.
TEST_F(LightProbesTest, DamagedDataReadFromAFileNamesTheFile)
{
    // The expected line is kept without its ending, since the text after it depends on whether the
    // asset came from a file.
    const struct
    {
        const char* name;
        void (*damage)(LightProbes::LightProbeData&);
        const char* line;
    } cases[] = {
        {"neighbour past the cells",
         [](LightProbes::LightProbeData& d) { d.m_Tetrahedralization.m_Tetrahedra[1].neighbors[2] = 3; },
         "Light probes 'Fixture' have a damaged tetrahedralization that indexes outside its arrays; it is ignored."},
        {"probe set past the probes", [](LightProbes::LightProbeData& d) { d.m_ProbeSets[1].m_Size = 2; },
         "Light probes 'Fixture' have damaged probe sets that lie outside their arrays; they are ignored."},
    };
    PathNamePersistentManager manager(2);
    // Makes the local manager the current one and puts the previous one back on every way out of
    // the test, including a failed ASSERT. It is declared after manager and so destroyed first,
    // which means the global pointer never refers to a destroyed manager.
    struct Installed
    {
        PersistentManager* previous;
        explicit Installed(PersistentManager& m) : previous(GetPersistentManagerPtr()) { SetPersistentManager(&m); }
        ~Installed() { SetPersistentManager(previous); }
    } installed(manager);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        testsupport::TemporaryFolder folder("orvel-light-probes");
        const std::string path = folder / "sharedassets12.assets";
        LightProbes& source = NewFixture();
        LightProbes::LightProbeData data = FixtureData();
        c.damage(data);
        source.SetLightProbeData(data);
        TypeTree tree;
        GenerateTypeTree(source, &tree);
        SerializedFileBuilder builder(15, false);
        builder.AddType(LightProbes::GetClassIDStatic(), &tree);
        builder.AddObject(1, LightProbes::GetClassIDStatic(), SerializedFileBuilder::ObjectBytes(source, false));
        ASSERT_TRUE(builder.WriteToFile(path));

        LogCapture log;
        // The 1 is the file ID given to AddObject above; together with the path it leads to the
        // object.
        Object* loaded = manager.ReadObject(manager.GetInstanceIDFromPathAndFileID(path, 1), kDefaultAwakeFromLoad);
        ASSERT_NE(nullptr, loaded);
        // This must be an ASSERT, as the next line reads the first message.
        ASSERT_EQ(1u, log.Messages().size());
        EXPECT_EQ(std::string(c.line) + " (file \"" + path + "\")\n", log.Messages()[0].first);
        DestroySingleObject(loaded);
        // The object and the stream are released before folder goes out of scope at the end of
        // this pass.
        manager.UnloadStream(path);
    }

    // An asset made at run time lies in no file: its line names none.
    LightProbes& made = NewFixture();
    LightProbes::LightProbeData data = FixtureData();
    cases[0].damage(data);
    made.SetLightProbeData(data);
    LogCapture log;
    // No load takes place here, so the check is called by hand. The test's manager is still
    // installed, so the missing file name comes from the asset itself.
    made.ValidateLoadedData();
    ASSERT_EQ(1u, log.Messages().size());
    EXPECT_EQ(std::string(cases[0].line) + "\n", log.Messages()[0].first);
}

// ---------------------------------------------------------------------------
// Interpolation

TEST_F(LightProbesTest, TheWalkFindsTheCellOfEachPoint)
{
    LightProbes& probes = NewFixture();
    // A negative weight sends the walk to the neighbour across from that corner. From A, (0.6,
    // 0.6, 0.6) has weight 1 - 1.8 = -0.8 at corner 0, so it moves to cell 1. A weight of exactly
    // 0 is not negative, so a point on a shared face stays where the walk began. In the outer cell
    // a negative t, here -0.3, leads back inside.
    const struct
    {
        const char* name;
        Vector3f p;
        int hint;
        int cell;
        Vector4f weights;
        int steps;
    } cases[] = {
        {"inside A", Vector3f(0.1f, 0.2f, 0.3f), 0, 0, Vector4f(0.4f, 0.1f, 0.2f, 0.3f), 0},
        {"inside B from A", Vector3f(0.6f, 0.6f, 0.6f), 0, 1, Vector4f(0.2f, 0.2f, 0.2f, 0.4f), 1},
        {"shared face from A stays in A", Vector3f(0.5f, 0.25f, 0.25f), 0, 0, Vector4f(0.0f, 0.5f, 0.25f, 0.25f), 0},
        {"shared face from B stays in B", Vector3f(0.5f, 0.25f, 0.25f), 1, 1, Vector4f(0.5f, 0.25f, 0.25f, 0.0f), 0},
        {"hull side steps into A", Vector3f(0.1f, 0.2f, 0.3f), 2, 0, Vector4f(0.4f, 0.1f, 0.2f, 0.3f), 1},
        {"far below the hull", Vector3f(0.25f, 0.25f, -5.0f), 0, 2, Vector4f(0.5f, 0.25f, 0.25f, 0.0f), 1},
        {"hint -5 restarts at cell 0", Vector3f(0.1f, 0.2f, 0.3f), -5, 0, Vector4f(0.4f, 0.1f, 0.2f, 0.3f), 0},
        {"hint n restarts at cell 0", Vector3f(0.1f, 0.2f, 0.3f), 3, 0, Vector4f(0.4f, 0.1f, 0.2f, 0.3f), 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cell is both the hint and the result. Steps counts the moves between cells; a hint
        // outside 0..2 is replaced by 0 without counting as one.
        int cell = c.hint, steps = -1;
        Vector4f weights;
        float t = -1.0f;
        probes.GetData().GetLightProbeInterpolationWeights(c.p, cell, weights, t, steps);
        EXPECT_EQ(c.cell, cell);
        EXPECT_EQ(c.steps, steps);
        ExpectVectorNear(c.weights, weights);
        // Only an outer cell has a ray parameter, so t is checked for cell 2 alone.
        if (c.cell == 2)
        {
            EXPECT_FLOAT_EQ(5.0f, t) << "the depth below the hull face";
        }
    }
}

TEST_F(LightProbesTest, FarOutsideSumsTheThreeHullProbes)
{
    LightProbes& probes = NewFixture();
    SphericalHarmonicsL2 sh;
    int cell = 0;
    Vector4f weights;
    float t;
    probes.GetInterpolatedLightProbe(Vector3f(0.25f, 0.25f, -5.0f), 1.0f, cell, weights, t, sh);
    EXPECT_EQ(2, cell) << "the caller's index is updated";
    // The weights 0.5, 0.25 and 0.25 on baked values 1, 2 and 3 give 1.75. The fourth weight is 0,
    // as an outer cell has no fourth probe.
    EXPECT_FLOAT_EQ(0.5f * 1 + 0.25f * 2 + 0.25f * 3, sh.sh[0]);

    // The walk now starts in the outer cell left by the previous call and has to find its way back
    // into A. The sum is 0.4 + 0.2 + 0.6 + 1.2 = 2.4, read from the last of the 27 coefficients.
    probes.GetInterpolatedLightProbe(Vector3f(0.1f, 0.2f, 0.3f), 1.0f, cell, weights, t, sh);
    EXPECT_EQ(0, cell);
    EXPECT_FLOAT_EQ(0.4f * 1 + 0.1f * 2 + 0.2f * 3 + 0.3f * 4, sh.sh[26]);
}

TEST_F(LightProbesTest, ARealtimeScaleOfZeroGivesTheBakedResult)
{
    LightProbes& probes = NewFixture();
    SphericalHarmonicsL2 baked, mixed;
    int cell = 0;
    Vector4f weights;
    float t;
    const Vector3f p(0.6f, 0.55f, 0.7f);
    // No realtime array is attached yet, so a scale of 1 still gives the purely baked result.
    probes.GetInterpolatedLightProbe(p, 1.0f, cell, weights, t, baked);
    dynamic_array<SphericalHarmonicsL1> realtime;
    realtime.resize_initialized(5, SphericalHarmonicsL1());
    for (SphericalHarmonicsL1& sh : realtime)
    {
        for (float& f : sh.sh)
            f = 3.0f;
    }
    probes.SetRealtimeCoefficients(&realtime);
    // Resetting the hint gives each call the same walk, which matters because the comparison below
    // asks for identical bytes and not just close values.
    cell = 0;
    probes.GetInterpolatedLightProbe(p, 0.0f, cell, weights, t, mixed);
    EXPECT_EQ(0, std::memcmp(baked.sh, mixed.sh, sizeof(baked.sh)));
    cell = 0;
    probes.GetInterpolatedLightProbe(p, 1.0f, cell, weights, t, mixed);
    // Each probe has realtime 3, and the weights in B are 0.175, 0.125, 0.275 and 0.425, so the
    // blend adds exactly one times 3 to the constant term.
    EXPECT_NEAR(baked.sh[0] + 3.0f, mixed.sh[0], 1e-5f) << "weights sum to 1";
}

TEST_F(LightProbesTest, OuterCellEquations)
{
    const Vector3f down(0, 0, -1);
    const Vector3f rays[3] = {down, down, down};
    const Vector3f p(0.25f, 0.25f, -1.0f);
    // With corner -1 the equation is t^3 + a t^2 + b t + c = 0; with -2 or -3 it is a t^2 + b t +
    // c = 0, which turns linear when a is 0. The largest real root wins: 1, -3, 2 has roots 1 and
    // 2 and gives 2. Where no usable root exists, as with discriminant 0 - 4 = -4, t is 0.
    const struct
    {
        const char* name;
        int corner3;
        float a, b, c;
        float t;
    } cases[] = {
        {"quadratic, a and b tiny", -2, 1e-6f, 1e-5f, 4.0f, 0.0f},
        {"quadratic, negative discriminant", -3, 1.0f, 0.0f, 1.0f, 0.0f},
        {"quadratic, two roots take the larger", -2, 1.0f, -3.0f, 2.0f, 2.0f},
        {"linear", -2, 0.0f, 2.0f, -3.0f, 1.5f},
        {"cubic with D < 0: largest root of (t-1)(t-2)(t-3)", -1, -6.0f, 11.0f, -6.0f, 3.0f},
        {"cubic with D >= 0: t^3 - 8", -1, 0.0f, 0.0f, -8.0f, 2.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A negative fourth corner leaves the matrix zero, so with only the last column filled in
        // the point adds nothing and a, b and c reach the solver as listed.
        Tetrahedron cell = Cell(0, 1, 2, c.corner3, 0, 0, 0, 0);
        cell.matrix.Get(0, 3) = c.a;
        cell.matrix.Get(1, 3) = c.b;
        cell.matrix.Get(2, 3) = c.c;
        Vector4f weights;
        float t = -1.0f;
        GetBarycentricCoordinatesForOuterCell(kPositions, rays, cell, p, weights, t);
        EXPECT_NEAR(c.t, t, 1e-5f);
        // All rays point straight down, so the hull triangle moves along z only. Its weights at x
        // = y = 0.25 are the same for every t, and one expected vector fits all cases.
        ExpectVectorNear(Vector4f(0.5f, 0.25f, 0.25f, 0.0f), weights);
    }
}

TEST_F(LightProbesTest, BarycentricCoordinatesUseTheLargestProjection)
{
    // Each triangle lies flat in one coordinate plane, so two of its three projections have no
    // area. Dividing by one of those would fail, so the function must choose the axis by the
    // largest area.
    const Vector3f triangles[3][3] = {
        {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)},  // x = 0 plane
        {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1)},  // y = 0 plane
        {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)},  // z = 0 plane
    };
    // The 3 is the distance from the triangle's plane. It must not affect the weights: the first
    // point has y = 0.25 and z = 0.5, which leaves 1 - 0.75 = 0.25 for the first corner.
    const Vector3f points[3] = {Vector3f(3, 0.25f, 0.5f), Vector3f(0.25f, 3, 0.5f), Vector3f(0.25f, 0.5f, 3)};
    const Vector3f expected[3] = {Vector3f(0.25f, 0.25f, 0.5f), Vector3f(0.25f, 0.25f, 0.5f),
                                  Vector3f(0.25f, 0.25f, 0.5f)};
    for (int i = 0; i < 3; ++i)
    {
        const Vector3f uvw = LightProbeUtils::BarycentricCoordinates3DTriangle(triangles[i], points[i]);
        EXPECT_NEAR(expected[i].x, uvw.x, 1e-6f) << i;
        EXPECT_NEAR(expected[i].y, uvw.y, 1e-6f) << i;
        EXPECT_NEAR(expected[i].z, uvw.z, 1e-6f) << i;
    }
}
}
