/*
 * Tests the quality settings object: default levels, streamed, byte-swapped and safe reads,
 * conversion of older stored versions, range limits, and what applying a level does to the screen,
 * textures and LOD manager. The fixture supplies a screen manager and clears the stored
 * preference, because both live outside the object under test. Older data is built in memory: a
 * type tree describes the stored layout, a value writer fills it, and the safe read maps it onto a
 * live object. In the default list the indices 0 to 5 run from Fastest to Fantastic, so 3 is Good
 * and 4 is Beautiful.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Settings/PlayerPrefs.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/Tests/TypeTreeValueWriter.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Textures/Texture.h"

namespace
{
typedef QualitySettings::QualitySetting Level;

// Adapter passed to ReadSafe: it supplies the type string and forwards Transfer to the object it
// points at, so the read changes that object directly. It does not own the pointer, which must be
// set before a read.
struct QualityFields
{
    QualitySettings* settings;
    static const char* GetTypeString() { return "QualitySettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        settings->Transfer(transfer);
    }
};

/// A screen that counts how often it is set up again.
class QualityTestBase : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // A screen manager that already exists is reused. The flag makes TearDown release only a
        // manager created here, not one that belongs to other code.
        if (GetScreenManagerPtr() == nullptr)
        {
            InitScreenManager();
            m_OwnsScreen = true;
        }
        GetHeadlessScreenManagerPtr()->SetSize(800, 600);
        // Consumes any request still pending and ignores the result. Otherwise the first
        // TakeResolutionRequest of a test could report a request that the test did not cause.
        GetScreenManager().SetRequestedResolution();
        // AwakeFromLoad picks the current level from this key, so a value left by an earlier run
        // would change which level a test sees.
        PlayerPrefs::DeleteKey("OrvelGraphicsQuality");
        SetIsWorldPlaying(false);
    }
    void TearDown() override
    {
        PlayerPrefs::DeleteKey("OrvelGraphicsQuality");
        // The playing flag is global and changes the LOD level that gets applied. It is cleared
        // here too, in case a test ended before resetting it.
        SetIsWorldPlaying(false);
        GetScreenManager().SetRequestedResolution();
        if (m_OwnsScreen)
            ReleaseScreenManager();
        ObjectModelTest::TearDown();
    }

    // Every object starts from the six default levels, so after a read a test can tell a value
    // that was kept from one that was loaded.
    QualitySettings* NewSettings()
    {
        QualitySettings* s = static_cast<QualitySettings*>(Produce(QualitySettings::GetClassIDStatic()));
        s->Reset();
        return s;
    }
    /// Whether a resolution request is pending (and clears it).
    bool TakeResolutionRequest() { return GetScreenManager().SetRequestedResolution(); }

    bool m_OwnsScreen = false;
};

// TEST_F takes the suite name from this identifier, so the alias names the tests without needing
// another class.
typedef QualityTestBase QualitySettingsTest;

// Lists direct children only, in tree order, so an equality check covers the order of the fields
// too.
std::vector<std::string> QualityChildNames(const TypeTreeIterator& parent)
{
    std::vector<std::string> names;
    for (TypeTreeIterator field = parent.Children(); !field.IsNull(); field = field.Next())
        names.push_back(field.Name());
    return names;
}

// An unknown name gives a null iterator. The test that chains three look-ups asserts on the final
// iterator before it reads a node.
TypeTreeIterator QualityChild(const TypeTreeIterator& parent, const std::string& name)
{
    for (TypeTreeIterator field = parent.Children(); !field.IsNull(); field = field.Next())
        if (name == field.Name())
            return field;
    return TypeTreeIterator();
}

// Adds only a small part of a level's fields. The fields left out are absent from the stored data,
// which is what lets the conversion tests see defaults survive. Pass withName as false for layouts
// where the level's node itself carries the name.
void AddLevelFields(TypeTree& tree, const TypeTreeIterator& level, bool withName, bool syncToVBL)
{
    if (withName)
        AddStringNode(tree, level, "name");
    AddTypeTreeNode(tree, level, "int", "pixelLightCount", 4, 0x800);
    AddTypeTreeNode(tree, level, "int", "vSyncCount", 4, 0x800);
    if (syncToVBL)
        AddTypeTreeNode(tree, level, "bool", "syncToVBL", 1, kAlignBytesFlag);
}
}

TEST_F(QualitySettingsTest, DefaultLevelsAndReset)
{
    QualitySettings* s = NewSettings();
    // A value set before Reset, so that the check below can show that Reset passes over this field
    // while it rebuilds the levels.
    s->m_StrippedMaximumLODLevel = 3;
    s->Reset();
    ASSERT_EQ(6, s->GetQualitySettingsCount());
    EXPECT_EQ(5, s->GetCurrentIndex());
    EXPECT_EQ(3, s->m_StrippedMaximumLODLevel) << "Reset keeps the stripped level";
    EXPECT_EQ((std::vector<std::string>{"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"}),
              s->GetQualitySettingsNames());
    const Level& good = s->m_QualitySettings[3];
    EXPECT_EQ(2, good.pixelLightCount);
    EXPECT_EQ(2, good.shadowCascades);
    EXPECT_EQ(40.0f, good.shadowDistance);
    EXPECT_EQ(1, good.vSyncCount);
    EXPECT_TRUE(good.softVegetation && good.realtimeReflectionProbes && good.billboardsFaceCameraPosition);
    EXPECT_FALSE(good.softParticles);
    EXPECT_EQ(1.0f, good.lodBias);
    EXPECT_EQ(256, good.particleRaycastBudget);
    const Level& fastest = s->m_QualitySettings[0];
    EXPECT_EQ(1, fastest.textureQuality);
    // The floats are compared exactly, so these literals must round to the stored values. The
    // three numbers below are 1/15, 3/15 and 7/15: each part of the range is twice as long as the
    // one before, 1 + 2 + 4 + 8 = 15.
    EXPECT_EQ(0.33333334f, fastest.shadowCascade2Split);
    EXPECT_EQ(0.06666667f, fastest.shadowCascade4Split.x);
    EXPECT_EQ(0.2f, fastest.shadowCascade4Split.y);
    EXPECT_EQ(0.46666667f, fastest.shadowCascade4Split.z);
    EXPECT_EQ(4096, s->m_QualitySettings[5].particleRaycastBudget);
    EXPECT_EQ(2, s->m_QualitySettings[4].antiAliasing);
    // Index 5 is in force after Reset, so this is the distance of Fantastic and not the 40 that
    // Good holds.
    EXPECT_EQ(150.0f, s->GetShadowDistanceForRendering());
}

TEST_F(QualitySettingsTest, RoundTripsThroughStreamedSwappedAndSafeReads)
{
    QualitySettings* source = NewSettings();
    // Two levels instead of six, so each reader below has to shrink its own default list. Level 0
    // keeps its default values and level 1 gets the changed ones; both are checked after each
    // read.
    source->m_QualitySettings.resize(2);
    source->m_QualitySettings[1].name = "Custom";
    source->m_QualitySettings[1].vSyncCount = 2;
    source->m_QualitySettings[1].softVegetation = true;
    source->m_QualitySettings[1].shadowCascade4Split = Vector3f(0.1f, 0.2f, 0.3f);
    source->m_QualitySettings[1].asyncUploadBufferSize = 64;
    // Has to lie within the two remaining levels, or a range check could change it and hide
    // whether it was read.
    source->m_CurrentQuality = 1;
    source->m_StrippedMaximumLODLevel = 2;
    dynamic_array<uint8_t> bytes = WriteStreamed(*source);

    // A failed ASSERT returns from the lambda only, not from the test. It still protects the
    // access to level 1 further down.
    auto expectSame = [&](const QualitySettings& s) {
        ASSERT_EQ(2, s.GetQualitySettingsCount());
        EXPECT_EQ(1, s.m_CurrentQuality);
        EXPECT_EQ(2, s.m_StrippedMaximumLODLevel);
        const Level& level = s.m_QualitySettings[1];
        EXPECT_EQ("Custom", level.name);
        EXPECT_EQ(2, level.vSyncCount);
        EXPECT_TRUE(level.softVegetation);
        EXPECT_EQ(0.3f, level.shadowCascade4Split.z);
        EXPECT_EQ(64, level.asyncUploadBufferSize);
        EXPECT_EQ(1, s.m_QualitySettings[0].textureQuality);
    };
    QualitySettings* streamed = NewSettings();
    // The read returns how many bytes it consumed; equality with the full size shows that nothing
    // was left over.
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, *streamed));
    expectSame(*streamed);

    TypeTree tree;
    // The tree comes from the same object as the bytes, so it describes their layout exactly. The
    // safe read needs it to find the fields.
    GenerateTypeTree(*source, &tree);
    QualitySettings* safe = NewSettings();
    QualityFields fields{safe};
    EXPECT_EQ(bytes.size(), ReadSafe(tree, bytes, fields));
    expectSame(*safe);

    // Writes the same values again in the opposite byte order, addressing each field by its path
    // in the tree. Fields that are not set here, such as antiAliasing, are not compared by
    // expectSame either.
    TypeTreeValueWriter writer(tree, true);
    writer.Set("m_CurrentQuality", 1).Set("m_StrippedMaximumLODLevel", 2).SetArraySize("m_QualitySettings", 2);
    for (int i = 0; i < 2; ++i)
    {
        const Level& level = source->m_QualitySettings[i];
        const std::string p = "m_QualitySettings.Array[" + std::to_string(i) + "].";
        writer.SetString(p + "name", level.name)
            .Set(p + "pixelLightCount", level.pixelLightCount).Set(p + "shadowProjection", level.shadowProjection)
            .Set(p + "shadowCascades", level.shadowCascades).Set(p + "shadowDistance", level.shadowDistance)
            .Set(p + "shadowNearPlaneOffset", level.shadowNearPlaneOffset)
            .Set(p + "shadowCascade2Split", level.shadowCascade2Split)
            .Set(p + "shadowCascade4Split.x", level.shadowCascade4Split.x)
            .Set(p + "shadowCascade4Split.y", level.shadowCascade4Split.y)
            .Set(p + "shadowCascade4Split.z", level.shadowCascade4Split.z)
            .Set(p + "blendWeights", level.blendWeights).Set(p + "textureQuality", level.textureQuality)
            .Set(p + "softVegetation", (int)level.softVegetation).Set(p + "vSyncCount", level.vSyncCount)
            .Set(p + "lodBias", level.lodBias).Set(p + "particleRaycastBudget", level.particleRaycastBudget)
            .Set(p + "asyncUploadTimeSlice", level.asyncUploadTimeSlice)
            .Set(p + "asyncUploadBufferSize", level.asyncUploadBufferSize);
    }
    dynamic_array<uint8_t> swapped = writer.Write();
    // Swapping reverses the bytes inside a value but changes no length, so both forms must have
    // the same size.
    ASSERT_EQ(bytes.size(), swapped.size());
    QualitySettings* fromSwapped = NewSettings();
    // The template argument makes the streamed read swap each value back; the plain form used
    // above would misread this buffer.
    EXPECT_EQ(swapped.size(), ReadStreamed<true>(swapped, *fromSwapped));
    expectSame(*fromSwapped);
}

TEST_F(QualitySettingsTest, TypeTreeOrderVersionsAndFlags)
{
    QualitySettings* s = NewSettings();
    TypeTree tree;
    GenerateTypeTree(*s, &tree);
    // Stored data whose root carries a lower number goes through the conversions that
    // OldDataIsConverted exercises, so a change of layout has to keep this number and those
    // conversions in step.
    EXPECT_EQ(5, tree.Root().GetNode().m_Version);
    EXPECT_EQ((std::vector<std::string>{"m_CurrentQuality", "m_QualitySettings", "m_StrippedMaximumLODLevel"}),
              QualityChildNames(tree.Root()));
    EXPECT_EQ(0x800u, QualityChild(tree.Root(), "m_CurrentQuality").GetNode().m_MetaFlag);
    EXPECT_EQ(0u, QualityChild(tree.Root(), "m_StrippedMaximumLODLevel").GetNode().m_MetaFlag);

    // An array field nests twice: the field holds a node "Array", whose child "data" describes one
    // element.
    const TypeTreeIterator level = QualityChild(QualityChild(QualityChild(tree.Root(), "m_QualitySettings"), "Array"), "data");
    ASSERT_FALSE(level.IsNull());
    EXPECT_STREQ("QualitySetting", level.Type());
    EXPECT_EQ(2, level.GetNode().m_Version);
    // The order is part of the format. ReadStreamed receives bytes and an object but no tree, so
    // moving a field would assign existing bytes to the wrong members.
    const std::vector<std::string> expected = {"name", "pixelLightCount", "shadows", "shadowResolution",
        "shadowProjection", "shadowCascades", "shadowDistance", "shadowNearPlaneOffset", "shadowCascade2Split",
        "shadowCascade4Split", "blendWeights", "textureQuality", "anisotropicTextures", "antiAliasing",
        "softParticles", "softVegetation", "realtimeReflectionProbes", "billboardsFaceCameraPosition", "vSyncCount",
        "lodBias", "maximumLODLevel", "particleRaycastBudget", "asyncUploadTimeSlice", "asyncUploadBufferSize"};
    EXPECT_EQ(expected, QualityChildNames(level));
    for (const std::string& name : expected)
    {
        // The two alignment bits are masked out because they vary from field to field; those that
        // matter are checked separately after the loop.
        const uint32_t flags = QualityChild(level, name).GetNode().m_MetaFlag & ~(uint32_t)(kAlignBytesFlag | kChildAlignsFlag);
        const uint32_t want = name == "softVegetation" ? 0x801u : name == "shadowCascade4Split" ? 0x200800u : 0x800u;
        EXPECT_EQ(want, flags) << name;
    }
    EXPECT_NE(0u, QualityChild(level, "name").GetNode().m_MetaFlag & kAlignBytesFlag);
    // This is the last of four adjacent flags that start at softParticles, and the alignment is
    // expected here, after the whole run.
    EXPECT_NE(0u, QualityChild(level, "billboardsFaceCameraPosition").GetNode().m_MetaFlag & kAlignBytesFlag);
    EXPECT_NE(0u, QualityChild(level, "asyncUploadBufferSize").GetNode().m_MetaFlag & kAlignBytesFlag);
    const TypeTreeIterator split = QualityChild(level, "shadowCascade4Split");
    // The components add no flags of their own to what they inherit.
    for (const char* axis : {"x", "y", "z"})
        EXPECT_EQ(split.GetNode().m_MetaFlag & ~(uint32_t)kChildAlignsFlag, QualityChild(split, axis).GetNode().m_MetaFlag) << axis;
}

TEST_F(QualitySettingsTest, OldDataIsConverted)
{
    // Version 4 with six levels: the standalone index (3 when absent) and the standard names.
    for (bool withStandalone : {true, false})
    {
        TypeTree stored;
        SetTypeTreeRoot(stored, "QualitySettings", "Base", 4);
        TypeTreeIterator data = AddArrayNode(stored, stored.Root(), "m_QualitySettings", "vector", "QualitySetting", -1);
        AddLevelFields(stored, data, true, false);
        if (withStandalone)
            AddTypeTreeNode(stored, stored.Root(), "int", "m_DefaultStandaloneQuality", 4, 0);
        FinishTypeTree(stored);
        TypeTreeValueWriter writer(stored);
        writer.SetArraySize("m_QualitySettings", 6);
        // The stored names Level0 to Level5 differ from the standard ones on purpose: finding
        // "Fastest" and the others afterwards proves that the conversion replaced them.
        for (int i = 0; i < 6; ++i)
            writer.SetString("m_QualitySettings.Array[" + std::to_string(i) + "].name", "Level" + std::to_string(i));
        if (withStandalone)
            writer.Set("m_DefaultStandaloneQuality", 1);
        dynamic_array<uint8_t> bytes = writer.Write();
        QualitySettings* s = NewSettings();
        QualityFields fields{s};
        ReadSafe(stored, bytes, fields);
        // The stored index 1 is taken over when the field exists; without it the result is 3, the
        // level named Good, and not the 5 that Reset had set.
        EXPECT_EQ(withStandalone ? 1 : 3, s->m_CurrentQuality);
        EXPECT_EQ((std::vector<std::string>{"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"}),
                  s->GetQualitySettingsNames());
    }

    // Versions 3 and 2: named fields over the default levels; a missing one keeps its defaults.
    for (int version : {3, 2})
    {
        TypeTree stored;
        SetTypeTreeRoot(stored, "QualitySettings", "Base", version);
        // In these versions a level is a direct child of the root and its field name says which
        // level it is, so no "name" string is stored. The last argument gives the level node
        // version 2, which keeps the level's own conversion out of this case.
        TypeTreeIterator good = AddTypeTreeNode(stored, stored.Root(), "QualitySetting", "Good", -1, 0, false, 2);
        AddLevelFields(stored, good, false, false);
        FinishTypeTree(stored);
        dynamic_array<uint8_t> bytes = TypeTreeValueWriter(stored).Set("Good.pixelLightCount", 7).Write();
        QualitySettings* s = NewSettings();
        // Cut down to one level before the read, so the count of six below can only come from the
        // conversion restoring the default list.
        s->m_QualitySettings.resize(1);
        QualityFields fields{s};
        ReadSafe(stored, bytes, fields);
        ASSERT_EQ(6, s->GetQualitySettingsCount()) << version;
        // Good has 2 pixel lights by default, so 7 shows that the stored field was laid over the
        // restored level.
        EXPECT_EQ(7, s->m_QualitySettings[3].pixelLightCount);
        EXPECT_EQ("Good", s->m_QualitySettings[3].name);
        EXPECT_EQ(3, s->m_QualitySettings[4].pixelLightCount) << "missing level keeps its defaults";
        // Version 2 data turns the projection to 0 on all six levels, including those the data
        // does not mention, while version 3 leaves the default 1.
        for (const Level& level : s->m_QualitySettings)
            EXPECT_EQ(version == 2 ? 0 : 1, level.shadowProjection) << version;
    }
}

TEST_F(QualitySettingsTest, VersionOneLevelsTakeTheirSyncFlag)
{
    struct Case
    {
        bool hasFlag;
        int flag;
        int expected;
    };
    // A stored flag becomes the count, 1 or 0. Without the flag the count stays at the 2 that is
    // set before the read.
    const Case cases[] = {{true, 1, 1}, {true, 0, 0}, {false, 0, 2}};
    for (const Case& c : cases)
    {
        TypeTree stored;
        // The root already has the current version 5, so only the version 1 given to the element
        // node below can trigger this conversion.
        SetTypeTreeRoot(stored, "QualitySettings", "Base", 5);
        TypeTreeIterator list = AddTypeTreeNode(stored, stored.Root(), "vector", "m_QualitySettings", -1, 0x800);
        // The array is built node by node so that its "data" node can be given a version of its
        // own.
        TypeTreeIterator array = AddTypeTreeNode(stored, list, "Array", "Array", -1, 0, true);
        AddTypeTreeNode(stored, array, "int", "size", 4, 0);
        TypeTreeIterator data = AddTypeTreeNode(stored, array, "QualitySetting", "data", -1, 0, false, 1);
        AddStringNode(stored, data, "name");
        AddTypeTreeNode(stored, data, "int", "pixelLightCount", 4, 0x800);
        if (c.hasFlag)
            AddTypeTreeNode(stored, data, "bool", "syncToVBL", 1, kAlignBytesFlag);
        FinishTypeTree(stored);
        TypeTreeValueWriter writer(stored);
        writer.SetArraySize("m_QualitySettings", 1).SetString("m_QualitySettings.Array[0].name", "Old");
        if (c.hasFlag)
            writer.Set("m_QualitySettings.Array[0].syncToVBL", c.flag);
        dynamic_array<uint8_t> bytes = writer.Write();
        QualitySettings* s = NewSettings();
        // 2 is a count the flag cannot produce, so the case without a flag can tell "left alone"
        // from "converted to 0 or 1". It relies on the read reusing the existing element 0.
        for (Level& level : s->m_QualitySettings)
            level.vSyncCount = 2;
        QualityFields fields{s};
        ReadSafe(stored, bytes, fields);
        ASSERT_EQ(1, s->GetQualitySettingsCount());
        EXPECT_EQ(c.expected, s->m_QualitySettings[0].vSyncCount) << c.hasFlag << c.flag;
    }
}

TEST_F(QualitySettingsTest, SelectionPreferenceAndSetters)
{
    QualitySettings* s = NewSettings();
    struct PreferenceCase
    {
        int preference;
        int expected;
    };
    // The preference is limited to the valid indices 0 to 5: 9 becomes 5, -3 becomes 0, and 2
    // stays as it is.
    for (const PreferenceCase& c : {PreferenceCase{9, 5}, PreferenceCase{-3, 0}, PreferenceCase{2, 2}})
    {
        PlayerPrefs::SetInt("OrvelGraphicsQuality", c.preference);
        s->AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_EQ(c.expected, s->GetCurrentIndex()) << c.preference;
    }
    // An index below the range selects level 0, and the preference receives the limited index, not
    // -1.
    s->SetCurrentIndex(-1, false);
    EXPECT_EQ(0, s->GetCurrentIndex());
    // 99 is the fallback for a missing key. No level has that index, so a preference that was
    // never written would show up.
    EXPECT_EQ(0, PlayerPrefs::GetInt("OrvelGraphicsQuality", 99));
    s->SetCurrentIndex(5, false);
    // Selecting the level already in force must leave the preference as it was.
    s->SetCurrentIndex(5, false);
    EXPECT_EQ(5, PlayerPrefs::GetInt("OrvelGraphicsQuality", 99));

    // Names are compared with case, so "good" finds nothing. A failed look-up returns false and
    // leaves index 5 selected.
    EXPECT_FALSE(s->SetCurrent("good", false));
    EXPECT_FALSE(s->SetCurrent("Unknown", false));
    EXPECT_EQ(5, s->GetCurrentIndex());
    EXPECT_TRUE(s->SetCurrent("Good", false));
    EXPECT_EQ(3, s->GetCurrentIndex());

    struct IntCase
    {
        void (QualitySettings::*setter)(int);
        int Level::*field;
        int value;
        int stored;
    };
    // Cascades end up as 1, 2 or 4, with 3 rounded down to 2. Sampling is rounded down as well, 3
    // to 2 and 9 to 8. The other limits cut at the ends of a range, except that the pixel light
    // setter stores -4 unchanged.
    const IntCase cases[] = {
        {&QualitySettings::SetShadowCascades, &Level::shadowCascades, 3, 2},
        {&QualitySettings::SetShadowCascades, &Level::shadowCascades, 0, 1},
        {&QualitySettings::SetShadowCascades, &Level::shadowCascades, 9, 4},
        {&QualitySettings::SetAntiAliasing, &Level::antiAliasing, 9, 8},
        {&QualitySettings::SetAntiAliasing, &Level::antiAliasing, 3, 2},
        {&QualitySettings::SetVSyncCount, &Level::vSyncCount, 5, 2},
        {&QualitySettings::SetAsyncUploadTimeSlice, &Level::asyncUploadTimeSlice, 0, 1},
        {&QualitySettings::SetAsyncUploadTimeSlice, &Level::asyncUploadTimeSlice, 100, 33},
        {&QualitySettings::SetAsyncUploadBufferSize, &Level::asyncUploadBufferSize, 1, 2},
        {&QualitySettings::SetAsyncUploadBufferSize, &Level::asyncUploadBufferSize, 1000, 512},
        {&QualitySettings::SetPixelLightCount, &Level::pixelLightCount, -4, -4},
        {&QualitySettings::SetMasterTextureLimit, &Level::textureQuality, 12, 10},
    };
    // The cases all act on Good, selected above, because the setters change the current level. The
    // cases share that level, so each value is checked right after its own call.
    for (const IntCase& c : cases)
    {
        (s->*c.setter)(c.value);
        EXPECT_EQ(c.stored, s->GetCurrent().*c.field) << c.value;
    }
    s->SetShadowDistance(-1.0f);
    EXPECT_EQ(0.0f, s->GetCurrent().shadowDistance);
    // Each component is limited to 0..1 separately: -1 becomes 0, 0.5 stays, and 2 becomes 1.
    s->SetShadowCascade4Split(Vector3f(-1.0f, 0.5f, 2.0f));
    EXPECT_EQ(Vector3f(0.0f, 0.5f, 1.0f), s->GetCurrent().shadowCascade4Split);
    // The last case of the table left the limit at 10.
    s->SetMasterTextureLimit(0);
}

TEST_F(QualitySettingsTest, CheckConsistencyClamps)
{
    QualitySettings* s = NewSettings();
    // With no level at all, CheckConsistency has to add one, since an index needs something to
    // point at. The old index 4 then lies outside the list of one and falls back to 0.
    s->m_QualitySettings.clear();
    s->m_CurrentQuality = 4;
    s->CheckConsistency();
    ASSERT_EQ(1, s->GetQualitySettingsCount());
    EXPECT_EQ("Good", s->m_QualitySettings[0].name);
    EXPECT_EQ(2, s->m_QualitySettings[0].pixelLightCount);
    EXPECT_EQ(0, s->m_CurrentQuality);

    struct Case
    {
        int antiAliasing;
        float lodBias;
        float shadowDistance;
        int expectedAntiAliasing;
    };
    // Sampling is rounded down to a supported count: 6 gives 4, while -2 and 1 both give 0, so a
    // single sample counts as none.
    for (const Case& c : {Case{6, -0.5f, -2.0f, 4}, Case{-2, -0.5f, -2.0f, 0}, Case{1, -0.5f, -2.0f, 0}})
    {
        // The reference is read again after CheckConsistency, so this depends on that call leaving
        // a list that already has a level in place.
        Level& level = s->m_QualitySettings[0];
        level.antiAliasing = c.antiAliasing;
        level.lodBias = c.lodBias;
        level.shadowDistance = c.shadowDistance;
        s->CheckConsistency();
        EXPECT_EQ(c.expectedAntiAliasing, level.antiAliasing) << c.antiAliasing;
        EXPECT_EQ(0.0f, level.lodBias);
        EXPECT_EQ(0.0f, level.shadowDistance);
    }
}

TEST_F(QualitySettingsTest, LoadedLevelsAreKeptInTheirRangesBeforeTheyApply)
{
    // The values a damaged global managers file gave the level in force: the
    // vertical-sync count among them held the player at one frame per 2^30
    // screen refreshes. A file the engine writes keeps every level in range.
    QualitySettings* source = NewSettings();
    // The last level is damaged and is also the current one, so the values checked below are those
    // that would be applied.
    Level& wild = source->m_QualitySettings[5];
    wild.vSyncCount = 1073741824;
    wild.shadows = 1953718598;
    wild.shadowResolution = 4;
    wild.blendWeights = 1045220557;
    wild.antiAliasing = 3;
    wild.maximumLODLevel = 1032358025;
    wild.pixelLightCount = -1045220557;
    wild.lodBias = -2.0f;
    source->m_CurrentQuality = 5;
    dynamic_array<uint8_t> bytes = WriteStreamed(*source);

    QualitySettings* loaded = NewSettings();
    ASSERT_EQ(bytes.size(), ReadStreamed(bytes, *loaded));
    // The values are looked at only after both the read and this call. The test therefore fixes
    // the result, not which of the two steps limits the values.
    loaded->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_EQ(5, loaded->GetCurrentIndex());
    const Level& kept = loaded->GetCurrent();
    // Values above the range drop to its upper end, as 1073741824 does here to 2. Sampling is the
    // exception: 3 lies inside the range but is no valid count, so it is rounded down to 2.
    EXPECT_EQ(2, kept.vSyncCount);
    EXPECT_EQ(2, kept.shadows);
    EXPECT_EQ(3, kept.shadowResolution);
    EXPECT_EQ(4, kept.blendWeights);
    EXPECT_EQ(2, kept.antiAliasing);
    EXPECT_EQ(7, kept.maximumLODLevel);
    // Loading raises a negative count to 0, whereas SetPixelLightCount stores a negative value as
    // given.
    EXPECT_EQ(0, kept.pixelLightCount);
    EXPECT_EQ(0.0f, kept.lodBias);
    // The levels the file holds in range are read as they are.
    EXPECT_EQ(1, loaded->m_QualitySettings[3].vSyncCount);
    // The damaged level keeps the fields that were in range: it is corrected field by field, not
    // replaced by a default level.
    EXPECT_EQ(2.0f, loaded->m_QualitySettings[5].shadowNearPlaneOffset);
}

TEST_F(QualitySettingsTest, ApplyingPushesValuesAndReRequestsOnlyWhenExpensive)
{
    QualitySettings* s = NewSettings();
    s->SetCurrentIndex(3, false); // Good
    // Clears what the first selection may have requested, so the next check sees the effect of one
    // call only.
    TakeResolutionRequest();
    s->SetCurrentIndex(4, false); // Beautiful, without the expensive part
    // Sampling differs between the two levels, 0 against 2, yet no request is made, because false
    // leaves out the expensive part. The anisotropy limit and LOD bias are pushed all the same.
    EXPECT_FALSE(TakeResolutionRequest());
    EXPECT_EQ(Texture::kForceEnableAniso, Texture::GetAnisoLimit());
    EXPECT_EQ(1.5f, GetLODGroupManager().lodBias);
    s->SetCurrentIndex(3, true); // anti-aliasing 2 -> 0
    EXPECT_TRUE(TakeResolutionRequest());
    EXPECT_EQ(800, GetScreenManager().GetWidth()) << "the request keeps the present size";

    // Two levels that differ only in vertical sync.
    s->m_QualitySettings[2] = s->m_QualitySettings[3];
    // Level 2 is now a copy of Good except for this count, 2 against 1, so the request below can
    // only come from vertical sync.
    s->m_QualitySettings[2].vSyncCount = 2;
    s->SetCurrentIndex(2, true);
    EXPECT_TRUE(TakeResolutionRequest());
    // Edited in place while level 2 is current. The next switch compares the two levels as stored,
    // 1 against 1, and not the count 2 that was applied earlier, so it makes no request.
    s->m_QualitySettings[2].vSyncCount = 1;
    s->SetCurrentIndex(3, true);
    EXPECT_FALSE(TakeResolutionRequest()) << "only sampling and sync are expensive";

    s->SetAntiAliasing(5);
    // 5 is rounded down to 4. The setter applies the change itself, so the request below needs no
    // change of level.
    EXPECT_EQ(4, s->GetCurrent().antiAliasing);
    EXPECT_TRUE(TakeResolutionRequest());

    // While playing, the stripped level raises the maximum LOD level.
    s->m_StrippedMaximumLODLevel = 2;
    // Kept below the stripped level 2 so that the two modes differ: 0 is applied while not
    // playing, 2 while playing.
    s->m_QualitySettings[3].maximumLODLevel = 0;
    s->ApplySettings(-1, false);
    EXPECT_EQ(0u, GetLODGroupManager().maximumLODLevel);
    SetIsWorldPlaying(true);
    s->ApplySettings(-1, false);
    EXPECT_EQ(2u, GetLODGroupManager().maximumLODLevel);
    SetIsWorldPlaying(false);
    // These limits are static state of Texture that the fixture's TearDown does not restore, so
    // the test resets them itself.
    Texture::SetAnisoLimit(Texture::kEnableAniso);
    Texture::SetMasterTextureLimit(0, false);
}

TEST_F(QualitySettingsTest, SlotElevenHoldsTheSettings)
{
    QualitySettings* s = NewSettings();
    SetQualitySettingsPtr(s);
    EXPECT_EQ(s, GetQualitySettingsPtr());
    // The slot is global and would go on pointing at an object of this test, so it is emptied
    // before the test ends.
    SetQualitySettingsPtr(nullptr);
    EXPECT_EQ(nullptr, GetQualitySettingsPtr());
}
