/*
 * Exercises one LightmapSettings object at a time: its stored form and conversions from older
 * versions, the texture tables built from its lightmaps, Reset, and the light probe queries that
 * renderers use. Serialization tests write a source object, read the bytes into a fresh one and
 * compare fields; older forms are made by editing a generated type tree. The probe tests rely on
 * fixture probes whose coefficients follow from their number, so expected values can be worked out
 * by hand. Settings are placed in the manager slot just where a test asks for it, and the slot is
 * emptied at teardown.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Runtime/Lighting/LightProbeQueries.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/Tests/LightProbeFixture.h"
#include "Runtime/Lighting/Tests/LightingTestSupport.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderRecords/CullingTypes.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/ImageConversion.h"

using namespace lightingtests;

namespace
{
class LightmapSettingsTest : public LightingTest
{
protected:
    void TearDown() override
    {
        // Emptied before the base teardown, so the slot does not outlast the settings object it
        // names.
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
        LightingTest::TearDown();
    }

    // Inactive unless asked, so a test can hold several settings objects, such as a source and its
    // copies, without touching the slot.
    LightmapSettings& NewSettings(bool active = false)
    {
        LightmapSettings* settings = NewObject<LightmapSettings>(LightmapSettings::GetClassIDStatic());
        if (active)
            SetManagerPtrInContext(ManagerContext::kLightmapSettings, settings);
        return *settings;
    }

    /// The fixture probes (two tetrahedra and an outer cell); probe i's baked coefficients are all i + 1.
    LightProbes& NewProbes(bool withTetrahedra = true)
    {
        LightProbes& probes = *NewObject<LightProbes>(LightProbes::GetClassIDStatic());
        FillFixtureProbes(probes, withTetrahedra);
        return probes;
    }

    /// Settings read from their stored form at version, the tree edited and fields set on top.
    LightmapSettings& ReadStored(int version, const std::function<void(TypeTree&)>& editTree,
                                 const std::function<void(TypeTreeValueWriter&)>& set)
    {
        // Supplies just the shape of the tree. The values that are read back come from the writer,
        // not from this object.
        LightmapSettings& source = NewSettings();
        TypeTree tree;
        GenerateTypeTree(source, &tree);
        // Changes the version of the root alone; nested records keep theirs unless editTree
        // changes them.
        tree.GetNode(0).m_Version = (uint16_t)version;
        if (editTree)
            editTree(tree);
        // Created after the edits, because the field paths used by set have to match the edited
        // names.
        TypeTreeValueWriter writer(tree);
        if (set)
            set(writer);
        dynamic_array<uint8_t> bytes = writer.Write();
        LightmapSettings& settings = NewSettings();
        Fields<LightmapSettings> fields{&settings};
        // The bytes read must equal the bytes written, so a conversion that skips or overruns a
        // field fails here even if the values look right.
        EXPECT_EQ(bytes.size(), ReadSafe(tree, bytes, fields));
        return settings;
    }

    /// The child of parent named name.
    static TypeTreeIterator Child(const TypeTreeIterator& parent, const char* name)
    {
        // Works from any parent, unlike FindField, which searches below the root. A missing name
        // gives a null iterator, so calls can be nested and the result checked once.
        for (TypeTreeIterator child = parent.Children(); !child.IsNull(); child = child.Next())
        {
            if (std::string(child.Name()) == name)
                return child;
        }
        return TypeTreeIterator();
    }
};

// The least a renderer needs to be asked about probes: it has no game object, materials or
// drawing, and the test sets the inherited lighting fields directly.
class LightmappedRenderer : public BaseRenderer
{
public:
    LightmappedRenderer() : BaseRenderer(kRendererMesh) {}
    void Render(int, const ChannelAssigns&) override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Orvel::Material> GetMaterial(int) const override { return PPtr<Orvel::Material>(); }
    void UpdateTransformInfo() override {}
};

// A small box, since the probe tests depend on its centre.
AABB BoundsAround(const Vector3f& centre)
{
    return AABB(centre, Vector3f(0.1f, 0.1f, 0.1f));
}
} // namespace

TEST_F(LightmapSettingsTest, TheStoredFormRoundTripsThroughEveryReader)
{
    LightmapSettings& source = NewSettings();
    Texture2D& lightmap = NewTexture(4, 4);
    LightProbes& probes = NewProbes();
    dynamic_array<LightmapData> lightmaps;
    LightmapData entry;
    entry.m_Lightmap = &lightmap;
    lightmaps.push_back(entry);
    // The second entry has no textures, so null references go through each reader along with real
    // ones.
    lightmaps.push_back(LightmapData());
    source.SetLightmaps(lightmaps);
    source.SetLightProbes(&probes);
    source.SetLightmapsMode(2);
    source.GetGISettings().m_IndirectOutputScale = 0.5f;
    source.GetGISettings().m_EnableRealtimeLightmaps = false;
    dynamic_array<EnlightenRendererInformation> renderers(1, EnlightenRendererInformation());
    // The record is keyed by the texture's instance ID, and the look-up after each read uses the
    // same number, so no renderer has to be created.
    renderers[0].renderer.SetInstanceID(lightmap.GetInstanceID());
    renderers[0].dynamicLightmapSTInSystem = Vector4f(1, 2, 3, 4);
    dynamic_array<EnlightenSystemInformation> systems(1, EnlightenSystemInformation());
    systems[0].rendererSize = 1;
    dynamic_array<EnlightenSystemAtlasInformation> atlases(1, EnlightenSystemAtlasInformation());
    dynamic_array<EnlightenTerrainChunksInformation> chunks(1, EnlightenTerrainChunksInformation());
    chunks[0].numChunksInX = 3;
    source.GetEnlightenSceneMapping().SetData(renderers, systems, atlases, chunks, dynamic_array<Hash128>());

    Fields<LightmapSettings> sourceFields{&source};
    for (bool swap : {false, true})
    {
        SCOPED_TRACE(swap);
        // A reference takes 12 bytes, so a lightmap entry with its two textures takes 24. The size
        // must be the same in both byte orders.
        dynamic_array<uint8_t> bytes = swap ? WriteStreamed<true>(sourceFields) : WriteStreamed<false>(sourceFields);
        // Mapping 156 (packed records), probes 12, lightmaps 4 + 2 x 24, mode 4, GI settings 24, share 4.
        EXPECT_EQ(252u, bytes.size());
        // A fresh object per pass, so values from the unswapped read cannot hide a failure of the
        // swapped one.
        LightmapSettings& copy = NewSettings();
        Fields<LightmapSettings> copyFields{&copy};
        EXPECT_EQ(bytes.size(), swap ? ReadStreamed<true>(bytes, copyFields) : ReadStreamed<false>(bytes, copyFields));
        EXPECT_EQ(2, copy.GetLightmapsMode());
        EXPECT_EQ(0.5f, copy.GetGISettings().m_IndirectOutputScale);
        EXPECT_FALSE(copy.GetGISettings().m_EnableRealtimeLightmaps);
        // The source never sets this share; 25 is the value that Reset gives as well.
        EXPECT_EQ(25, copy.GetRuntimeCPUUsage());
        EXPECT_EQ(&probes, copy.GetLightProbes());
        ASSERT_EQ(2u, copy.GetLightmaps().size());
        EXPECT_EQ(lightmap.GetInstanceID(), copy.GetLightmaps()[0].m_Lightmap.GetInstanceID());
        ASSERT_NE(nullptr, copy.GetEnlightenSceneMapping().GetRendererInformation(lightmap.GetInstanceID()))
            << "the renderer index is rebuilt after the read";
        EXPECT_EQ(3, copy.GetEnlightenSceneMapping().GetTerrainChunks()[0].numChunksInX);
    }

    TypeTree tree;
    GenerateTypeTree(source, &tree);
    // These are the current versions. The conversion test below stores lower numbers to reach the
    // older paths.
    EXPECT_EQ(6, tree.Root().GetNode().m_Version);
    EXPECT_EQ(2, FindField(tree, "m_GISettings").GetNode().m_Version);
    // Goes down through the array to "data", the node that describes one element, since the fields
    // of a record hang below that and not below m_Renderers.
    const TypeTreeIterator record = Child(Child(Child(FindField(tree, "m_EnlightenSceneMapping"), "m_Renderers"),
                                               "Array"), "data");
    ASSERT_FALSE(record.IsNull());
    EXPECT_NE(0u, Child(record, "dynamicLightmapSTInSystem").GetNode().m_MetaFlag & 0x200000u);
    // The tree describes the unswapped layout of the same object, so the safe reader has to match
    // each field by name and land on the same values.
    dynamic_array<uint8_t> bytes = WriteStreamed(sourceFields);
    LightmapSettings& safe = NewSettings();
    Fields<LightmapSettings> safeFields{&safe};
    EXPECT_EQ(bytes.size(), ReadSafe(tree, bytes, safeFields));
    EXPECT_EQ(2, safe.GetLightmapsMode());
    EXPECT_NE(nullptr, safe.GetEnlightenSceneMapping().GetRendererInformation(lightmap.GetInstanceID()));

    RecordingRemapFunctor remap;
    RemapObject(source, remap, false);
    // Six visits: the record's renderer, the probes, then two textures for each of two lightmaps.
    // The zeros are the first entry's indirect texture and both textures of the empty second
    // entry.
    const std::vector<int> visited = {lightmap.GetInstanceID(), probes.GetInstanceID(), lightmap.GetInstanceID(), 0, 0, 0};
    std::vector<int> seen;
    for (const auto& reference : remap.seen)
        seen.push_back(reference.first);
    EXPECT_EQ(visited, seen) << "the mapping's renderers, the probes, then both textures of every lightmap";
}

TEST_F(LightmapSettingsTest, OlderStoredFormsAreConverted)
{
    auto setGI = [](bool baked, bool realtime) {
        // Captures by value, because the returned function runs after setGI has ended and its
        // parameters are gone.
        return [=](TypeTreeValueWriter& w) {
            w.Set("m_LightmapsMode", 2)
                .Set("m_GISettings.m_EnableBakedLightmaps", baked ? 1 : 0)
                .Set("m_GISettings.m_EnableRealtimeLightmaps", realtime ? 1 : 0)
                .Set("m_GISettings.m_EnvironmentLightingMode", 1);
        };
    };
    // Version 4 is recent enough for the stored values to be taken as they are, which gives the
    // older versions below something to differ from.
    LightmapSettings& v4 = ReadStored(4, nullptr, setGI(false, true));
    EXPECT_EQ(2, v4.GetLightmapsMode());
    EXPECT_FALSE(v4.GetGISettings().m_EnableBakedLightmaps);
    EXPECT_EQ(1u, v4.GetGISettings().m_EnvironmentLightingMode);
    LightmapSettings& v3 = ReadStored(3, nullptr, setGI(false, true));
    EXPECT_EQ(1, v3.GetLightmapsMode()) << "version 3 and older: mode 1 whatever was stored";
    EXPECT_TRUE(v3.GetGISettings().m_EnableRealtimeLightmaps);
    // Baked is stored off and realtime on, and both come back the other way round, so the result
    // cannot be a plain copy of the input.
    LightmapSettings& v1 = ReadStored(1, nullptr, setGI(false, true));
    EXPECT_TRUE(v1.GetGISettings().m_EnableBakedLightmaps) << "version 1: baked on";
    EXPECT_FALSE(v1.GetGISettings().m_EnableRealtimeLightmaps) << "version 1: realtime off";
    EXPECT_EQ(LightmapSettings::kGIWorkflowIterative, v1.GetGIWorkflowMode());

    // An old GI settings record: its environment is the flag "m_DynamicEnv" (true or absent: mode 0).
    struct Case
    {
        const char* what;
        // False leaves the flag out of the stored tree altogether, which is a different case from
        // storing it as 0.
        bool hasFlag;
        int flag;
        uint32_t expected;
    } cases[] = {{"m_DynamicEnv false", true, 0, 1}, {"m_DynamicEnv true", true, 1, 0}, {"no m_DynamicEnv", false, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LightmapSettings& old = ReadStored(
            6,
            [&](TypeTree& tree) {
                const TypeTreeIterator gi = FindField(tree, "m_GISettings");
                // The root stays at version 6, so just the nested record counts as old. The
                // iterator hands out a const node, hence the cast.
                const_cast<TypeTreeNode&>(gi.GetNode()).m_Version = 1;
                // The current tree has no node for the flag, so the realtime flag's node is
                // renamed to it and provides a field of a fitting type and size.
                if (c.hasFlag)
                    tree.AssignNameString(Child(gi, "m_EnableRealtimeLightmaps"), "m_DynamicEnv");
            },
            [&](TypeTreeValueWriter& w) {
                // 7 is none of the expected results, so a 0 or 1 afterwards has to come from the
                // conversion and not from the stored mode.
                w.Set("m_GISettings.m_EnvironmentLightingMode", 7);
                if (c.hasFlag)
                    w.Set("m_GISettings.m_DynamicEnv", c.flag);
            });
        EXPECT_EQ(c.expected, old.GetGISettings().m_EnvironmentLightingMode);
    }
}

TEST_F(LightmapSettingsTest, TheLegacyWorkflowBecomesIterativeAfterEveryTransfer)
{
    // Each entry runs one kind of transfer on settings that start in the legacy workflow. Writing,
    // tree generation and remapping count too, so the change is not tied to reading.
    const std::vector<std::pair<const char*, std::function<void(LightmapSettings&)> > > transfers = {
        {"streamed write", [](LightmapSettings& s) { Fields<LightmapSettings> f{&s}; WriteStreamed(f); }},
        {"streamed read", [](LightmapSettings& s) {
             Fields<LightmapSettings> f{&s};
             dynamic_array<uint8_t> bytes = WriteStreamed(f);
             // The write has already turned the workflow iterative, so legacy is set again;
             // otherwise the read would have nothing to convert.
             s.SetGIWorkflowMode(LightmapSettings::kGIWorkflowLegacy);
             ReadStreamed(bytes, f);
         }},
        {"swapped read", [](LightmapSettings& s) {
             Fields<LightmapSettings> f{&s};
             dynamic_array<uint8_t> bytes = WriteStreamed<true>(f);
             // Set again after the write, as in the unswapped case.
             s.SetGIWorkflowMode(LightmapSettings::kGIWorkflowLegacy);
             ReadStreamed<true>(bytes, f);
         }},
        {"type tree", [](LightmapSettings& s) { TypeTree tree; GenerateTypeTree(s, &tree); }},
        {"remap", [](LightmapSettings& s) { RecordingRemapFunctor remap; RemapObject(s, remap, false); }},
        {"safe read", [](LightmapSettings& s) {
             TypeTree tree;
             GenerateTypeTree(s, &tree);
             Fields<LightmapSettings> f{&s};
             dynamic_array<uint8_t> bytes = WriteStreamed(f);
             // Both the tree generation and the write have converted the settings by now. Workflow
             // and baked flag are put back so that the state before the safe read is the legacy
             // one.
             s.SetGIWorkflowMode(LightmapSettings::kGIWorkflowLegacy);
             s.GetGISettings().m_EnableBakedLightmaps = false;
             ReadSafe(tree, bytes, f);
         }},
    };
    for (const auto& transfer : transfers)
    {
        SCOPED_TRACE(transfer.first);
        LightmapSettings& s = NewSettings();
        // Baked starts off and must end on, so the check below cannot pass on an untouched object.
        s.GetGISettings().m_EnableBakedLightmaps = false;
        s.SetGIWorkflowMode(LightmapSettings::kGIWorkflowLegacy);
        transfer.second(s);
        EXPECT_EQ(LightmapSettings::kGIWorkflowIterative, s.GetGIWorkflowMode());
        EXPECT_TRUE(s.GetGISettings().m_EnableBakedLightmaps);
        EXPECT_FALSE(s.GetGISettings().m_EnableRealtimeLightmaps);
    }
}

TEST_F(LightmapSettingsTest, TheTextureTablesAndDecodeValues)
{
    // Must come before the ID is taken, since the black texture is one of those generated here.
    builtintex::GenerateBuiltinTextures();
    const TextureID black = builtintex::GetBlackTextureID();
    // An ID of 0 would equal the default pair, and the checks for the black fallback below could
    // then pass without any fallback.
    ASSERT_NE(0u, black);
    LightmapSettings& s = NewSettings();
    // Builds the tables from an empty lightmap list, so the decode values have no texture to come
    // from.
    s.Rebuild();
    EXPECT_EQ(0u, s.GetLightmapTextureCount());
    const Vector4f none = GetTextureDecodeValues(0, 0);
    EXPECT_EQ(none, s.GetLightmapDecodeValues()) << "no lightmaps: usage 0 in colour space 0";

    Texture2D& first = NewTexture(4, 4);
    // Usage 2 and colour space 1 both differ from the 0 and 0 of the empty case, so the decode
    // values show whether they were taken from this texture.
    first.SetUsageModeNoDirtyNoApply((TextureUsageMode)2);
    first.SetStoredColorSpaceNoDirtyNoApply((TextureColorSpace)1);
    Texture2D& indirect = NewTexture(4, 4);
    // The two entries mirror each other: the first has just a direct lightmap, the second a usable
    // indirect one and a direct reference that leads nowhere.
    dynamic_array<LightmapData> lightmaps(2, LightmapData());
    lightmaps[0].m_Lightmap = &first;
    lightmaps[1].m_IndirectLightmap = &indirect;
    lightmaps[1].m_Lightmap.SetInstanceID(123456789); // names nothing that can be loaded
    s.SetLightmaps(lightmaps);
    ASSERT_EQ(2u, s.GetLightmapTextureCount());
    EXPECT_EQ(first.GetTextureID(), s.GetLightmapTextures(0).lightmap);
    EXPECT_EQ(black, s.GetLightmapTextures(0).indirectLightmap) << "a null reference binds the black texture";
    EXPECT_EQ(black, s.GetLightmapTextures(1).lightmap) << "so does one that cannot be loaded";
    EXPECT_EQ(indirect.GetTextureID(), s.GetLightmapTextures(1).indirectLightmap);
    EXPECT_EQ(0u, s.GetLightmapTextures(2).lightmap) << "past the table: the default pair";
    EXPECT_EQ(black, GetTextureIDOrBlackFallback(nullptr));

    {
        ScopedColorSpace gamma(kGammaColorSpace);
        // In gamma space the texture's stored colour space 1 is not used: the second argument is
        // 0.
        EXPECT_EQ(GetTextureDecodeValues(2, 0), s.GetLightmapDecodeValues());
        EXPECT_EQ(Vector4f(5.0f, 0.45454547f, 0.0f, 0.0f), s.GetRealtimeLightmapDecodeValues());
    }
    {
        ScopedColorSpace linear(kLinearColorSpace);
        // In linear space the stored colour space counts, so the second argument becomes 1 for the
        // same texture.
        EXPECT_EQ(GetTextureDecodeValues(2, 1), s.GetLightmapDecodeValues()) << "the first lightmap decides";
        EXPECT_EQ(Vector4f(5.0f, 1.0f, 0.0f, 0.0f), s.GetRealtimeLightmapDecodeValues());
    }

    // Each record holds three IDs. Record 1 is {4, 5, 6}, so its directionality ID is 5; index 2
    // lies past the two records and gives 0.
    const RealtimeLightmapIDData records[2] = {{1, 2, 3}, {4, 5, 6}};
    s.SetDynamicGILightmapTextures(records, 2);
    EXPECT_EQ(5u, s.GetDynamicGILightmapTextures(1).directionalityID);
    EXPECT_EQ(0u, s.GetDynamicGILightmapTextures(2).lightmapID);
    // Empties the resolved textures, the dynamic GI records and the lightmap list together, so
    // none of the three can point at something the others have dropped.
    s.ClearLightmaps();
    EXPECT_EQ(0u, s.GetLightmapTextureCount());
    EXPECT_EQ(0u, s.GetDynamicGILightmapTextureCount());
    EXPECT_EQ(0u, s.GetLightmaps().size());

    // A reference of the test's own keeps the texture through the lightmaps'
    // release; releasing the last reference destroys it.
    first.Retain();
    // The count is 1 with just the test's own reference, so the cleared settings hold none on this
    // texture.
    ASSERT_EQ(1, first.GetRefCount());
    // Takes one reference on the entry's texture, 1 to 2, and the release below gives back that
    // one, 2 to 1. The calls have to stay paired.
    RetainLightmaps(lightmaps[0]);
    EXPECT_EQ(2, first.GetRefCount());
    ReleaseLightmaps(lightmaps[0]);
    EXPECT_EQ(1, first.GetRefCount());
    // Read before the release, because the object may not be touched once its last reference is
    // gone.
    const int firstID = first.GetInstanceID();
    first.Release();
    EXPECT_EQ(nullptr, Object::IDToPointer(firstID)) << "the last reference released, the texture is gone";
}

TEST_F(LightmapSettingsTest, ResetKeepsEverythingButTheModeShareAndGISettings)
{
    LightmapSettings& s = NewSettings();
    LightProbes& probes = NewProbes();
    s.SetLightProbes(&probes);
    // Lightmaps and probes are the data that must survive; the mode and bounce scale set next
    // differ from the defaults, so their return to 1 and 1.0 is visible.
    s.SetLightmaps(dynamic_array<LightmapData>(3, LightmapData()));
    s.SetLightmapsMode(0);
    s.GetGISettings().m_BounceScale = 4.0f;
    s.Reset();
    EXPECT_EQ(1, s.GetLightmapsMode());
    EXPECT_EQ(25, s.GetRuntimeCPUUsage());
    EXPECT_EQ(1.0f, s.GetGISettings().m_BounceScale);
    EXPECT_TRUE(s.GetGISettings().m_EnableRealtimeLightmaps);
    EXPECT_EQ(3u, s.GetLightmaps().size());
    EXPECT_EQ(&probes, s.GetLightProbes());
}

TEST_F(LightmapSettingsTest, ProbeQueriesGoThroughTheProbeAsset)
{
    // Placed in the slot, so that code which looks up the active settings finds the same object
    // the test changes.
    LightmapSettings& s = NewSettings(true);
    EXPECT_FALSE(s.AreLightProbesBaked());
    EXPECT_FALSE(s.HasLightProbeTetrahedra());
    SphericalHarmonicsL2 sh;
    EXPECT_FALSE(s.GetNonInterpolatedLightProbe(0, sh)) << "no probe asset";

    // Without tetrahedra the probes still count as baked. The two questions are separate: fixed
    // probes need the first, interpolation the second.
    LightProbes& positionsOnly = NewProbes(false);
    s.SetLightProbes(&positionsOnly);
    EXPECT_TRUE(s.AreLightProbesBaked());
    EXPECT_FALSE(s.HasLightProbeTetrahedra());

    LightProbes& probes = NewProbes();
    s.SetLightProbes(&probes);
    EXPECT_TRUE(s.HasLightProbeTetrahedra());
    // Realtime lighting 1 on every probe, scaled by the GI settings' indirect output scale.
    dynamic_array<SphericalHarmonicsL1> realtime(5, SphericalHarmonicsL1());
    // One entry per probe, zero except for coefficient 0, so realtime lighting can change sh[0]
    // and nothing else.
    for (SphericalHarmonicsL1& r : realtime)
    {
        for (float& f : r.sh)
            f = 0.0f;
        r.sh[0] = 1.0f;
    }
    probes.SetRealtimeCoefficients(&realtime);
    s.GetGISettings().m_IndirectOutputScale = 0.0f;
    // Not a valid cell, so the search has to cope with a bad hint and still find cell 0 for this
    // point.
    int cell = -5;
    s.GetInterpolatedLightProbe(Vector3f(0.1f, 0.1f, 0.1f), cell, sh);
    EXPECT_EQ(0, cell) << "the caller's index holds the cell found";
    SphericalHarmonicsL2 baked;
    Vector4f weights;
    float t;
    int hint = 0;
    // Asks the asset directly with realtime scale 0. The settings' result must match it byte for
    // byte, though the two searches started from different hints.
    probes.GetInterpolatedLightProbe(Vector3f(0.1f, 0.1f, 0.1f), 0.0f, hint, weights, t, baked);
    EXPECT_EQ(0, std::memcmp(baked.sh, sh.sh, sizeof(sh.sh))) << "scale 0 is the baked result";

    s.GetGISettings().m_IndirectOutputScale = 2.0f;
    // Probe 3 has baked coefficients of 3 + 1 = 4. Coefficient 0 adds realtime 1 times scale 2 and
    // gives 6, while coefficient 1 has no realtime part and stays 4.
    ASSERT_TRUE(s.GetNonInterpolatedLightProbe(3, sh));
    EXPECT_EQ(4.0f + 2.0f, sh.sh[0]);
    EXPECT_EQ(4.0f, sh.sh[1]);

    // The asset's renderer overload reads the renderer's index as its hint and leaves it alone.
    Orvel::GameObject& go = NewGameObject("Lit");
    Renderer* renderer =
        static_cast<Renderer*>(AddComponentUnchecked(go, ClassTraits_MeshRenderer::kClassID, nullptr, nullptr));
    ASSERT_NE(nullptr, renderer);
    // The point lies in cell 0, so a hint of 1 would be overwritten if this overload stored the
    // cell it found.
    renderer->m_LightProbeIndex = 1;
    SphericalHarmonicsL2 viaRenderer;
    probes.GetInterpolatedLightProbe(Vector3f(0.1f, 0.1f, 0.1f), renderer, viaRenderer);
    EXPECT_EQ(1, renderer->m_LightProbeIndex);
    // The same hint as the renderer carries, so both queries start their search from the same
    // place.
    cell = 1;
    s.GetInterpolatedLightProbe(Vector3f(0.1f, 0.1f, 0.1f), cell, sh);
    EXPECT_EQ(0, std::memcmp(viaRenderer.sh, sh.sh, sizeof(sh.sh)));
    // A null renderer is accepted here and gives the same lighting; it just has no index to offer
    // as a hint.
    probes.GetInterpolatedLightProbe(Vector3f(0.1f, 0.1f, 0.1f), nullptr, viaRenderer);
    EXPECT_EQ(0, std::memcmp(viaRenderer.sh, sh.sh, sizeof(sh.sh)));
    // Takes the realtime lighting off the asset while the local array behind it still exists.
    probes.SetRealtimeCoefficients(nullptr);
}

TEST_F(LightmapSettingsTest, RenderersAreLitByTheirProbes)
{
    LightmapSettings& s = NewSettings(true);
    LightProbes& probes = NewProbes();
    s.SetLightProbes(&probes);
    SphericalHarmonicsL2 ambient;
    // Each coefficient gets its own value, so a partial or reordered copy cannot compare equal.
    for (int i = 0; i < 27; ++i)
        ambient.sh[i] = 0.25f * (float)i;
    LightmappedRenderer renderer;
    // 0xFFFF in both fields means no lightmap; a renderer with one would be refused probe
    // lighting, as checked further down.
    renderer.m_LightmapIndex = renderer.m_LightmapIndexDynamic = 0xFFFF;
    VisibleNode node;
    node.renderer = &renderer;
    node.transformInfo.worldAABB = BoundsAround(Vector3f(0.1f, 0.1f, 0.1f));

    // Usage 0, or use-probes false: the ambient SH unchanged.
    SphericalHarmonicsL2 out;
    for (int usage : {0, 1})
    {
        // Pairs usage 0 with probes allowed and usage 1 with probes not allowed, so each condition
        // is shown to switch probe lighting off by itself.
        renderer.m_UseLightProbes = usage;
        const bool useProbes = usage == 0;
        GetAmbientAndLightProbeSHConstants(node, ambient, useProbes, out);
        EXPECT_EQ(0, std::memcmp(ambient.sh, out.sh, sizeof(out.sh))) << usage;
    }

    // Usage 1: interpolated at the bounds centre, the renderer keeping its cell; the probe lighting alone.
    renderer.m_UseLightProbes = 1;
    // No cell known yet, so the 0 seen after the call must have been found and stored by it.
    renderer.m_LightProbeIndex = -1;
    // Asserted first, because the comparison below means something just when the renderer really
    // takes the probe path.
    ASSERT_TRUE(IsUsingLightProbesForRendering(&renderer, s.HasLightProbeTetrahedra(), s.AreLightProbesBaked()));
    GetAmbientAndLightProbeSHConstants(node, ambient, true, out);
    EXPECT_EQ(0, renderer.m_LightProbeIndex);
    SphericalHarmonicsL2 atCentre;
    int hint = -1;
    s.GetInterpolatedLightProbe(Vector3f(0.1f, 0.1f, 0.1f), hint, atCentre);
    EXPECT_EQ(0, std::memcmp(atCentre.sh, out.sh, sizeof(out.sh)));

    // Moving the anchor moves the interpolation point while the renderer stays put.
    Orvel::GameObject& anchorObject = NewGameObject("Anchor");
    Transform& anchor = *anchorObject.QueryComponentTransform();
    anchor.SetPosition(Vector3f(0.8f, 0.8f, 0.8f));
    // The node's bounds are left alone, so a change from cell 0 to cell 1 can come from nothing
    // but the anchor.
    renderer.m_ProbeAnchor = &anchor;
    GetAmbientAndLightProbeSHConstants(node, ambient, true, out);
    EXPECT_EQ(1, renderer.m_LightProbeIndex) << "the anchor lies in the second tetrahedron";
    // Reset so that this search starts without the cell found for the previous point.
    hint = -1;
    SphericalHarmonicsL2 atAnchor;
    s.GetInterpolatedLightProbe(Vector3f(0.8f, 0.8f, 0.8f), hint, atAnchor);
    EXPECT_EQ(0, std::memcmp(atAnchor.sh, out.sh, sizeof(out.sh)));
    renderer.m_ProbeAnchor.SetInstanceID(987654321); // an anchor that names nothing: the bounds centre
    GetAmbientAndLightProbeSHConstants(node, ambient, true, out);
    EXPECT_EQ(0, renderer.m_LightProbeIndex);

    // Usage 2: the fixed probe, even without tetrahedra.
    LightProbes& positionsOnly = NewProbes(false);
    s.SetLightProbes(&positionsOnly);
    renderer.m_UseLightProbes = 2;
    // With usage 2 this is the number of a probe, not a cell to start searching from. Probe 2
    // holds 2 + 1 = 3 in each coefficient, so the last one, sh[26], must be 3.
    renderer.m_LightProbeIndex = 2;
    EXPECT_TRUE(IsUsingLightProbesForRendering(&renderer, s.HasLightProbeTetrahedra(), s.AreLightProbesBaked()));
    ASSERT_TRUE(GetLightProbeCoefficients(&renderer, node.transformInfo.worldAABB, out));
    EXPECT_EQ(3.0f, out.sh[26]);
    // Probes are baked and the renderer is otherwise unchanged, so the missing tetrahedra are what
    // turns the answer to false.
    renderer.m_UseLightProbes = 1;
    EXPECT_FALSE(IsUsingLightProbesForRendering(&renderer, s.HasLightProbeTetrahedra(), s.AreLightProbesBaked()))
        << "blended probes need tetrahedra";
    renderer.m_LightmapIndex = 3;
    // The full probes come back first, which leaves the lightmap index as the reason for the
    // refusal.
    s.SetLightProbes(&probes);
    EXPECT_FALSE(IsUsingLightProbesForRendering(&renderer, s.HasLightProbeTetrahedra(), s.AreLightProbesBaked()))
        << "a lightmapped renderer is never probe-lit";

    // Usage 2 without a probe asset answers false and leaves the output alone.
    s.SetLightProbes(nullptr);
    renderer.m_UseLightProbes = 2;
    // A marker that differs from the 3 written earlier, so a write to the output in spite of the
    // false answer would show.
    out.sh[0] = 42.0f;
    EXPECT_FALSE(GetLightProbeCoefficients(&renderer, node.transformInfo.worldAABB, out));
    EXPECT_EQ(42.0f, out.sh[0]);
}
