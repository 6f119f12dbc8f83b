/*
 * Checks RenderSettings from its reset defaults through loading, clamping, global side effects,
 * streaming and reference remapping. The loading tests generate a type tree from a live instance,
 * change its version or field names, have TypeTreeValueWriter produce bytes for that tree, and
 * read them back with ReadSafe. NewRenderSettings() supplies the active instance for tests that
 * look at the sun, the reflection probes or the shader globals; NewRenderSettings(false) supplies
 * one that is not active, enough where just the object's own fields matter. The last test uses a
 * recording functor to see which references a transfer visits, in what order, and whether new IDs
 * are written back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/Lighting/Tests/LightingTestSupport.h"
#include "Runtime/Shaders/GlobalFogMode.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Textures/BuiltinTextures.h"

using namespace lightingtests;

namespace
{
class RenderSettingsTest : public LightingTest
{
protected:
    /// Render settings read from their stored form at version, with fields set on top of a reset instance's.
    RenderSettings& ReadStored(int version, const std::function<void(TypeTree&)>& editTree,
                               const std::function<void(TypeTreeValueWriter&)>& set)
    {
        // This instance merely supplies the layout. The values come from the writer, and the
        // result is read into a second instance, so nothing set on one can show up in the other.
        RenderSettings& source = NewRenderSettings(false);
        TypeTree tree;
        GenerateTypeTree(source, &tree);
        // The stored version sits on the root node. Lowering it makes ReadSafe treat the bytes as
        // an older form and run the conversions for it.
        tree.GetNode(0).m_Version = (uint16_t)version;
        // Renames have to be done before the writer is used, because set addresses fields by the
        // names in the edited tree.
        if (editTree)
            editTree(tree);
        TypeTreeValueWriter writer(tree);
        set(writer);
        dynamic_array<uint8_t> bytes = writer.Write();
        RenderSettings& settings = NewRenderSettings(false);
        Fields<RenderSettings> fields{&settings};
        // ReadSafe returns where reading stopped. Matching it against the byte count shows that
        // the whole stored form was consumed.
        const size_t end = ReadSafe(tree, bytes, fields);
        if (version > 1) // version 1 reads "m_AmbientLight" again after the other fields
        {
            EXPECT_EQ(bytes.size(), end);
        }
        return settings;
    }

    /// Reads one stored int field into s (every other stored field reads as zero).
    void ReadStoredInto(RenderSettings& s, const char* field, int value)
    {
        // The tree comes from s itself, so the layout is the current one and no version conversion
        // is involved. Since the read covers the whole object, values set on s earlier are
        // replaced too, not just the named field.
        TypeTree tree;
        GenerateTypeTree(s, &tree);
        dynamic_array<uint8_t> bytes = TypeTreeValueWriter(tree).Set(field, value).Write();
        Fields<RenderSettings> fields{&s};
        ReadSafe(tree, bytes, fields);
    }

    static void SetColor(TypeTreeValueWriter& writer, const std::string& name, const ColorRGBAf& c)
    {
        // A colour is stored as four child floats, so it has to be set through the paths of its
        // components, such as "m_FogColor.r".
        writer.Set(name + ".r", c.r).Set(name + ".g", c.g).Set(name + ".b", c.b).Set(name + ".a", c.a);
    }

    bool IsKeywordOn(const char* name) { return g_SharedPassContext->keywords.IsEnabled(keywords::Create(name)); }
};

TEST_F(RenderSettingsTest, AResetInstanceHasTheDefaults)
{
    // Must run before the instance is created: a reset instance is expected to take the registered
    // soft cookie as its spot cookie, which is compared further down.
    const int soft = RegisterSoftCookie();
    RenderSettings& s = NewRenderSettings(false);
    EXPECT_FALSE(s.GetUseFog());
    EXPECT_EQ(3, s.GetFogMode());
    EXPECT_EQ(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), s.GetFogColor());
    EXPECT_EQ(0.01f, s.GetFogDensity());
    EXPECT_EQ(0.0f, s.GetLinearFogStart());
    EXPECT_EQ(300.0f, s.GetLinearFogEnd());
    EXPECT_EQ(ColorRGBAf(0.212f, 0.227f, 0.259f, 1.0f), s.GetAmbientSkyColor());
    EXPECT_EQ(ColorRGBAf(0.114f, 0.125f, 0.133f, 1.0f), s.GetAmbientEquatorColor());
    EXPECT_EQ(ColorRGBAf(0.047f, 0.043f, 0.035f, 1.0f), s.GetAmbientGroundColor());
    EXPECT_EQ(1.0f, s.GetAmbientIntensity());
    EXPECT_EQ(0, s.GetAmbientMode());
    EXPECT_EQ(0.5f, s.GetHaloStrength());
    EXPECT_EQ(1.0f, s.GetFlareStrength());
    EXPECT_EQ(3.0f, s.GetFlareFadeSpeed());
    EXPECT_EQ(1.0f, s.GetReflectionIntensity());
    EXPECT_EQ(0, s.GetDefaultReflectionMode());
    EXPECT_EQ(128, s.GetDefaultReflectionResolution());
    EXPECT_EQ(1, s.GetReflectionBounces());
    EXPECT_EQ(soft, s.GetSpotCookieInstanceID());
    EXPECT_EQ(0, s.GetHaloTextureInstanceID());
    EXPECT_EQ(0, s.GetSkyboxMaterialInstanceID());
    EXPECT_EQ(0, s.GetSunInstanceID());
}

TEST_F(RenderSettingsTest, OlderStoredFormsAreConverted)
{
    const ColorRGBAf stored(0.6f, 0.5f, 0.1f, 0.9f);
    // Version 1 had a single ambient colour. Renaming the sky node to "m_AmbientLight" imitates
    // that layout; the one colour must end up in sky, equator and ground, and the mode must become
    // 3.
    RenderSettings& v1 = ReadStored(
        1,
        [](TypeTree& tree) { tree.AssignNameString(FindField(tree, "m_AmbientSkyColor"), "m_AmbientLight"); },
        [&](TypeTreeValueWriter& w) { SetColor(w, "m_AmbientLight", stored); });
    EXPECT_EQ(stored, v1.GetAmbientSkyColor());
    EXPECT_EQ(stored, v1.GetAmbientEquatorColor());
    EXPECT_EQ(stored, v1.GetAmbientGroundColor());
    EXPECT_EQ(3, v1.GetAmbientMode());

    const ColorRGBAf sky(0.3f, 0.2f, 0.1f, 1.0f);
    // With no "m_AmbientLight" node in the tree, the sky colour that was read is the one spread
    // over equator and ground, and the mode still becomes 3.
    RenderSettings& v1WithoutAmbient =
        ReadStored(1, nullptr, [&](TypeTreeValueWriter& w) { SetColor(w, "m_AmbientSkyColor", sky); });
    EXPECT_EQ(sky, v1WithoutAmbient.GetAmbientEquatorColor());
    EXPECT_EQ(sky, v1WithoutAmbient.GetAmbientGroundColor());
    EXPECT_EQ(3, v1WithoutAmbient.GetAmbientMode());

    // In version 4, mode 3 took its flat colour from the equator field, so yellow (1, 1, 0) must
    // move into sky. Under mode 1 the sky colour is already the right one and blue stays.
    for (int mode : {3, 1})
    {
        SCOPED_TRACE(mode);
        RenderSettings& v4 = ReadStored(4, nullptr, [&](TypeTreeValueWriter& w) {
            w.Set("m_AmbientMode", mode);
            SetColor(w, "m_AmbientSkyColor", ColorRGBAf(0, 0, 1, 1));
            SetColor(w, "m_AmbientEquatorColor", ColorRGBAf(1, 1, 0, 1));
        });
        EXPECT_EQ(mode == 3 ? ColorRGBAf(1, 1, 0, 1) : ColorRGBAf(0, 0, 1, 1), v4.GetAmbientSkyColor());
    }

    // Version 5 intensities go through the sRGB curve on load: 1.055 * 0.25^(1/2.4) - 0.055 =
    // 0.5371. For ambient this takes both mode 3 and linear space, so the other two rows keep
    // 0.25. Reflection intensity is converted in all three rows.
    const struct
    {
        int mode;
        ColorSpace space;
        float ambient;
    } v5[] = {{3, kLinearColorSpace, 0.53710f}, {1, kLinearColorSpace, 0.25f}, {3, kGammaColorSpace, 0.25f}};
    for (const auto& c : v5)
    {
        // Packs mode and colour space into one number, so that a failure tells the rows apart.
        SCOPED_TRACE(c.mode * 10 + c.space);
        // Has to be in force before the read, because the conversion depends on the colour space
        // at load time.
        ScopedColorSpace space(c.space);
        RenderSettings& s = ReadStored(5, nullptr, [&](TypeTreeValueWriter& w) {
            w.Set("m_AmbientMode", c.mode).Set("m_AmbientIntensity", 0.25f).Set("m_ReflectionIntensity", 0.25f);
        });
        EXPECT_NEAR(c.ambient, s.GetAmbientIntensity(), 1e-4f);
        EXPECT_NEAR(0.53710f, s.GetReflectionIntensity(), 1e-4f);
    }

    // Even at the current version, 6, the older field name is accepted for the ambient intensity,
    // and 0.8 arrives without any conversion.
    RenderSettings& renamed = ReadStored(
        6,
        [](TypeTree& tree) { tree.AssignNameString(FindField(tree, "m_AmbientIntensity"), "m_AmbientSkyboxAmount"); },
        [](TypeTreeValueWriter& w) { w.Set("m_AmbientSkyboxAmount", 0.8f); });
    EXPECT_FLOAT_EQ(0.8f, renamed.GetAmbientIntensity());
}

TEST_F(RenderSettingsTest, ConsistencyAndClampingSetters)
{
    RenderSettings& s = NewRenderSettings(false);
    // The rows share s and run in order, so each starts from what the previous one left. In the
    // last row the start is set before the end, and an end equal to the start of 100 must come out
    // 0.01 above it.
    const struct
    {
        const char* what;
        std::function<void()> write;
        std::function<float()> read;
        float expected;
    } cases[] = {
        {"bounces -1", [&] { ReadStoredInto(s, "m_ReflectionBounces", -1); }, [&] { return (float)s.GetReflectionBounces(); }, 1.0f},
        {"bounces 6", [&] { ReadStoredInto(s, "m_ReflectionBounces", 6); }, [&] { return (float)s.GetReflectionBounces(); }, 5.0f},
        {"resolution 0", [&] { ReadStoredInto(s, "m_DefaultReflectionResolution", 0); }, [&] { return (float)s.GetDefaultReflectionResolution(); }, 2.0f},
        {"fog density 1.5", [&] { s.SetFogDensity(1.5f); }, [&] { return s.GetFogDensity(); }, 1.0f},
        {"halo strength -0.5", [&] { s.SetHaloStrength(-0.5f); }, [&] { return s.GetHaloStrength(); }, 0.0f},
        {"fog end at start", [&] { s.SetLinearFogStart(100.0f); s.SetLinearFogEnd(100.0f); }, [&] { return s.GetLinearFogEnd(); }, 100.01f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.write();
        s.CheckConsistency();
        EXPECT_FLOAT_EQ(c.expected, c.read());
    }
    // No CheckConsistency follows here, so the setters themselves must clamp: 12 bounces to 5,
    // resolution 1 to 2.
    s.SetReflectionBounces(12);
    EXPECT_EQ(5, s.GetReflectionBounces());
    s.SetDefaultReflectionResolution(1);
    EXPECT_EQ(2, s.GetDefaultReflectionResolution());
}

TEST_F(RenderSettingsTest, ProbeAndReflectionIntensityChangeOnlyOnARealChange)
{
    RenderSettings& s = NewRenderSettings();
    // In custom mode the final probe carries the coefficients of the ambient probe, which lets the
    // checks below compare the two directly.
    s.SetAmbientMode(RenderSettings::kAmbientModeCustom);
    SphericalHarmonicsL2 probe;
    probe.SetZero();
    // An L2 probe has 9 coefficients for each of 3 colour channels, 27 in all. Distinct values, up
    // to sh[26] = 0.26, reveal a dropped or misplaced one.
    for (int i = 0; i < 27; ++i)
        probe.sh[i] = 0.01f * (float)i;
    s.SetAmbientProbe(probe);
    EXPECT_EQ(probe.sh[26], s.GetFinalAmbientProbe().sh[26]);

    // A shift of 9e-6 in every coefficient counts as no change, so the old value must survive
    // exactly in both probes: sh[5] stays 0.05 and does not become 0.050009.
    SphericalHarmonicsL2 close = probe;
    for (float& c : close.sh)
        c += 9e-6f;
    s.SetAmbientProbe(close);
    EXPECT_EQ(probe.sh[5], s.GetAmbientProbe().sh[5]);
    EXPECT_EQ(probe.sh[5], s.GetFinalAmbientProbe().sh[5]);

    // Ordered comparisons with NaN are false, so a test of the form "difference above tolerance"
    // would miss it. A single NaN coefficient must still count as a change and reach both probes.
    SphericalHarmonicsL2 withNaN = probe;
    withNaN.sh[13] = std::numeric_limits<float>::quiet_NaN();
    s.SetAmbientProbe(withNaN);
    EXPECT_TRUE(std::isnan(s.GetAmbientProbe().sh[13]));
    EXPECT_TRUE(std::isnan(s.GetFinalAmbientProbe().sh[13]));

    ReflectionProbes& probes = *GetReflectionProbes();
    Texture* generated = NewObject<Texture>(89);
    Texture* custom = NewObject<Texture>(89);
    s.SetGeneratedSkyboxReflection(generated);
    s.SetCustomReflection(custom);
    // The baseline is taken after both textures are set, so that only the intensity calls below
    // are counted. Writing 1.0, the default, must push nothing; 0.5 must push exactly once.
    const int calls = probes.GetSetDefaultTextureCount();
    s.SetReflectionIntensity(1.0f);
    EXPECT_EQ(calls, probes.GetSetDefaultTextureCount());
    s.SetReflectionIntensity(0.5f);
    EXPECT_EQ(calls + 1, probes.GetSetDefaultTextureCount());
    EXPECT_EQ(generated->GetInstanceID(), probes.GetDefaultTexture());
    EXPECT_EQ(0.5f, probes.GetDefaultIntensity());
    // Switching the mode alone must hand the custom texture to the probes, with no further setter
    // call.
    s.SetDefaultReflectionMode(RenderSettings::kDefaultReflectionModeCustom);
    EXPECT_EQ(custom->GetInstanceID(), probes.GetDefaultTexture());

    s.SetDefaultReflectionMode(RenderSettings::kDefaultReflectionModeSkybox);
    // Clearing the material also drops the reflection generated from it. In skybox mode the probes
    // must then hold neither of the two textures, rather than fall back to the custom one.
    s.SetSkyboxMaterial(nullptr);
    EXPECT_EQ(0, s.GetGeneratedSkyboxReflectionInstanceID());
    EXPECT_NE(custom->GetInstanceID(), probes.GetDefaultTexture());
    EXPECT_NE(generated->GetInstanceID(), probes.GetDefaultTexture()) << "no default texture: the black cubemap";
}

TEST_F(RenderSettingsTest, TheSunFallsBackToTheBrightestDirectionalLight)
{
    RenderSettings& s = NewRenderSettings();
    EXPECT_EQ(nullptr, s.GetSun());
    Light& dim = NewLight(kLightDirectional, "Dim");
    dim.SetIntensity(0.5f);
    Light& bright = NewLight(kLightDirectional, "Bright");
    Light& gone = NewLight(kLightDirectional, "Gone");
    // An explicitly chosen sun wins over the search for the brightest light. Once its object is
    // destroyed the stored ID finds no light, and the search picks Bright over Dim at 0.5.
    s.SetSunInstanceID(gone.GetInstanceID());
    EXPECT_EQ(&gone, s.GetSun());
    DestroyObjectHighLevel(&gone.GetGameObject(), true);
    EXPECT_EQ(&bright, s.GetSun());

    // Light data can be shared between holders, so it is unshared before the direct write to the
    // culling mask.
    bright.UnshareLightData();
    bright.GetWritableLightData().m_CullingMask = 0;
    dim.SetIntensity(0.0009f);
    // With false the search ignores whether a light renders, so Bright wins despite its empty
    // mask. With true both candidates drop out and the result is null.
    EXPECT_EQ(&bright, FindBrightestDirectionalLight(false));
    EXPECT_EQ(nullptr, FindBrightestDirectionalLight(true)) << "mask 0 and intensity below 0.001 do not render";
}

TEST_F(RenderSettingsTest, AwakeWritesGlobalStateOnlyForTheActiveInstanceInMode0)
{
    RenderSettings& active = NewRenderSettings();
    RenderSettings& other = NewRenderSettings(false);
    other.SetFogColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f)); // writes once; checked below against later awakes
    const Vector4f written = BuiltinVector("orvel_FogColor");
    other.SetAmbientIntensity(3.0f);
    other.SetUseFog(true); // the instance that is not active still has fog on: an awake would write mode 3
    // 77 is a marker that any write of the fog mode would replace. It is set after the setters
    // above, and the keywords are copied after them too, so a difference can only come from the
    // two awakes that follow.
    Lumora::g_GlobalFogMode = 77;
    const ShaderKeywordSet keywordsBefore = g_SharedPassContext->keywords;
    // Each of these awakes fails one condition: the first instance is not active, the second is
    // active but awakes with a mode other than the default. Neither may touch the globals.
    other.AwakeFromLoad(kDefaultAwakeFromLoad);
    active.AwakeFromLoad(kDidLoadFromDisk);
    ExpectVectorNear(written, BuiltinVector("orvel_FogColor"));
    EXPECT_EQ(77, Lumora::g_GlobalFogMode);
    EXPECT_TRUE(keywordsBefore == g_SharedPassContext->keywords);
    // Now both conditions hold, so the default grey fog colour replaces the one the other instance
    // wrote.
    active.AwakeFromLoad(kDefaultAwakeFromLoad);
    ExpectVectorNear(Vector4f(0.5f, 0.5f, 0.5f, 1.0f), BuiltinVector("orvel_FogColor"));

    SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
    RenderSettings::DidChangeActiveScene(nullptr, nullptr); // an empty slot does nothing
}

TEST_F(RenderSettingsTest, StreamedFormRoundTripsAndTheTypeTreeMatches)
{
    RenderSettings& source = NewRenderSettings(false);
    source.SetFogColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    source.SetUseFog(true);
    source.SetAmbientMode(RenderSettings::kAmbientModeTrilight);
    SphericalHarmonicsL2 probe;
    for (int i = 0; i < 27; ++i)
        probe.sh[i] = (float)i;
    source.SetAmbientProbe(probe);
    source.SetSunInstanceID(1234);

    // Runs the round trip in native and in swapped byte order; writer and reader must use the same
    // setting.
    for (bool swap : {false, true})
    {
        SCOPED_TRACE(swap);
        const dynamic_array<uint8_t> bytes = swap ? WriteStreamed<true>(source) : WriteStreamed<false>(source);
        RenderSettings& copy = NewRenderSettings(false);
        dynamic_array<uint8_t> in = bytes;
        EXPECT_EQ(bytes.size(), swap ? ReadStreamed<true>(in, copy) : ReadStreamed<false>(in, copy));
        // Writing the copy again and comparing bytes covers every streamed field, including those
        // with no check of their own here.
        EXPECT_EQ(Bytes(bytes), Bytes(swap ? WriteStreamed<true>(copy) : WriteStreamed<false>(copy)));
        EXPECT_EQ(26.0f, copy.GetAmbientProbe().sh[26]);
        EXPECT_EQ(1234, copy.GetSunInstanceID());
    }

    TypeTree tree;
    GenerateTypeTree(source, &tree);
    EXPECT_EQ(6, tree.Root().GetNode().m_Version);
    const uint32_t kColor = 0x200000;
    // Rows stand in stored order, because the loop below walks the tree's children in step with
    // them. Sizes are in bytes: a colour is 4 floats, 16 in all, and the probe 27 floats, 108.
    // Adding, moving or retyping a serialized field means changing this table.
    const struct
    {
        const char* name;
        const char* type;
        int size;
        uint32_t flags;
    } fields[] = {
        {"m_Fog", "bool", 1, 0x800 | kAlignBytesFlag},
        {"m_FogColor", "ColorRGBA", 16, 0x800 | kColor},
        {"m_FogMode", "int", 4, 0x800},
        {"m_FogDensity", "float", 4, 0x800},
        {"m_LinearFogStart", "float", 4, 0x800},
        {"m_LinearFogEnd", "float", 4, 0x800},
        {"m_AmbientSkyColor", "ColorRGBA", 16, kColor},
        {"m_AmbientEquatorColor", "ColorRGBA", 16, kColor},
        {"m_AmbientGroundColor", "ColorRGBA", 16, kColor},
        {"m_AmbientIntensity", "float", 4, 0},
        {"m_AmbientMode", "int", 4, kAlignBytesFlag},
        {"m_SkyboxMaterial", "PPtr<Material>", 12, 0x800},
        {"m_HaloStrength", "float", 4, 0},
        {"m_FlareStrength", "float", 4, 0},
        {"m_FlareFadeSpeed", "float", 4, 0},
        {"m_HaloTexture", "PPtr<Texture2D>", 12, 0},
        {"m_SpotCookie", "PPtr<Texture2D>", 12, 0},
        {"m_DefaultReflectionMode", "int", 4, 0},
        {"m_DefaultReflectionResolution", "int", 4, 0},
        {"m_ReflectionBounces", "int", 4, 0},
        {"m_ReflectionIntensity", "float", 4, 0},
        {"m_CustomReflection", "PPtr<Cubemap>", 12, 0x800},
        {"m_AmbientProbe", "SphericalHarmonicsL2", 108, 0},
        {"m_GeneratedSkyboxReflection", "PPtr<Cubemap>", 12, 0x800},
        {"m_Sun", "PPtr<Light>", 12, 0},
    };
    TypeTreeIterator field = tree.Root().Children();
    for (const auto& f : fields)
    {
        SCOPED_TRACE(f.name);
        // Stops the test when the tree has fewer fields than the table, since the checks below
        // read through the iterator.
        ASSERT_FALSE(field.IsNull());
        EXPECT_STREQ(f.name, field.Name());
        EXPECT_STREQ(f.type, field.Type());
        EXPECT_EQ(f.size, field.GetNode().m_ByteSize);
        EXPECT_EQ(f.flags, field.GetNode().m_MetaFlag);
        field = field.Next();
    }
    // A node left over here would be a serialized field that the table does not list.
    EXPECT_TRUE(field.IsNull());
    // Coefficient names pad the index to two characters, and the space is part of the stored name.
    EXPECT_STREQ("sh[ 0]", FindField(tree, "m_AmbientProbe").Children().Name());
}
}

namespace
{
/// Records every visited reference with the meta flags in force; maps a positive (file) ID
/// to id + 1000 and keeps run-time (negative) ones.
class SettingsRecordingRemap : public GenerateIDFunctor
{
public:
    // IDs as they were before mapping, in the order of the visits.
    std::vector<std::pair<int, uint32_t> > visited;
    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags metaFlags) override
    {
        visited.emplace_back(oldInstanceID, (uint32_t)metaFlags);
        // Zero, the null reference, also passes through unchanged.
        return oldInstanceID > 0 ? oldInstanceID + 1000 : oldInstanceID;
    }
};

TEST_F(RenderSettingsTest, TheRemapVisitsTheReferencesInOrder)
{
    RenderSettings& s = NewRenderSettings(false);
    s.SetSpotCookieInstanceID(3);
    s.SetHaloTextureInstanceID(2);
    s.SetSunInstanceID(6);
    TypeTree tree;
    GenerateTypeTree(s, &tree);
    // File IDs 1 to 6 follow the stored order of the six references, so an ascending list of
    // visits proves the order.
    dynamic_array<uint8_t> bytes = TypeTreeValueWriter(tree)
                                       .Set("m_SkyboxMaterial.m_FileID", 1).Set("m_HaloTexture.m_FileID", 2)
                                       .Set("m_SpotCookie.m_FileID", 3).Set("m_CustomReflection.m_FileID", 4)
                                       .Set("m_GeneratedSkyboxReflection.m_FileID", 5).Set("m_Sun.m_FileID", 6)
                                       .Write();
    Fields<RenderSettings> fields{&s};
    ReadSafe(tree, bytes, fields);

    SettingsRecordingRemap remap;
    RemapPPtrTransfer transfer(kNoTransferInstructionFlags, true);
    transfer.SetGenerateIDFunctor(&remap);
    s.Transfer(transfer);
    // The flags repeat those in the type tree: 0x800 on the skybox material and the two reflection
    // cubemaps, 0 on the others.
    const std::vector<std::pair<int, uint32_t> > expected = {{1, 0x800}, {2, 0}, {3, 0}, {4, 0x800}, {5, 0x800}, {6, 0}};
    std::vector<std::pair<int, uint32_t> > references;
    for (const auto& v : remap.visited)
    {
        if (v.first != 0) // the base class's references
            references.push_back(v);
    }
    EXPECT_EQ(expected, references);
    // The functor's results must be stored in the object, not just requested: 6 becomes 1006 and 3
    // becomes 1003.
    EXPECT_EQ(1006, s.GetSunInstanceID());
    EXPECT_EQ(1003, s.GetSpotCookieInstanceID());

    Light& light = NewLight(kLightSpot);
    light.UnshareLightData();
    light.GetWritableLightData().m_Cookie.SetInstanceID(77);
    light.GetWritableLightData().m_Flare.SetInstanceID(88);
    // The extra reference makes the data block shared, which forces the remap to copy it, and
    // keeps the old block alive for the checks after the light has moved to its own. Release at
    // the end balances it.
    SharedLightData* snapshot = light.GetSharedLightData();
    snapshot->AddRef();
    SettingsRecordingRemap lightRemap;
    RemapPPtrTransfer lightTransfer(kNoTransferInstructionFlags, true);
    lightTransfer.SetGenerateIDFunctor(&lightRemap);
    light.Transfer(lightTransfer);
    // Guards the index size() - 2 below. The cookie and the flare must be the last two references
    // visited.
    ASSERT_GE(lightRemap.visited.size(), 2u);
    EXPECT_EQ(light.GetGameObject().GetInstanceID(), lightRemap.visited[0].first) << "the behaviour's fields first";
    EXPECT_EQ(77, lightRemap.visited[lightRemap.visited.size() - 2].first);
    EXPECT_EQ(88, lightRemap.visited.back().first);
    EXPECT_NE(snapshot, light.GetSharedLightData()) << "a remap that writes back unshares";
    // The shared block keeps 77 while the light's own copy holds 1077, so other holders of the
    // block do not see the remap.
    EXPECT_EQ(77, snapshot->m_Cookie.GetInstanceID());
    EXPECT_EQ(1077, light.GetLightData().m_Cookie.GetInstanceID());
    snapshot->Release();
}
}
