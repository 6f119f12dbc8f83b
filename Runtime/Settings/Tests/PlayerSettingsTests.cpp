/*
 * Tests the player settings object: its defaults, its stored layout, the reading of older data and
 * the rules that work on its fields. One filled object is written to bytes and read back into new
 * objects by the streamed reader and by the reader driven by a type tree, while a byte-swapped
 * copy is built from the same tree. The tree itself is checked for field order and alignment,
 * since the streamed form depends on both. Further tests cover supported resolutions,
 * auto-rotation and the global slot of the settings.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/Tests/TypeTreeValueWriter.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
class PlayerSettingsTest : public ObjectModelTest
{
protected:
    PlayerSettings* NewSettings() { return static_cast<PlayerSettings*>(Produce(PlayerSettings::GetClassIDStatic())); }
};

// Lets ReadSafe fill an object that already exists, by forwarding Transfer to it under the type
// name that the root of the tree carries. It borrows the pointer and does not own it, so the
// settings must outlive the read.
struct Fields
{
    PlayerSettings* settings;
    static const char* GetTypeString() { return "PlayerSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        settings->Transfer(transfer);
    }
};

// Values away from the defaults on both sides of every alignment point.
void Fill(PlayerSettings& s)
{
    // A one-byte flag followed by a four-byte integer is where padding matters: a reader that
    // skipped a different amount would get this orientation, and what follows it, wrong.
    s.AndroidProfiler = true;
    s.defaultScreenOrientation = 3;
    s.companyName = "Acme";
    s.productName = "Rocket";
    s.cursorHotspot = Vector2f(2.5f, -1.0f);
    s.defaultScreenWidth = 1280;
    s.defaultScreenHeight = 720;
    s.defaultScreenWidthWeb = 800;
    s.m_RenderingPath = 2;
    s.m_ActiveColorSpace = kLinearColorSpace;
    s.m_MTRendering = false;
    s.displayResolutionDialog = 2;
    s.allowedAutorotateToLandscapeLeft = false;
    s.disableDepthAndStencilBuffers = true;
    s.runInBackground = true;
    s.submitAnalytics = false;
    s.usePlayerLog = false;
    s.resizableWindow = true;
    s.allowFullscreenSwitch = false;
    s.macFullscreenMode = 0;
    // The four bytes all differ and the top bit is set, so a wrong byte order or a sign extension
    // would change the value.
    s.xboxSpeechDB = 0xDEADBEEFu;
    s.xboxEnableGuest = true;
    s.ignoreAlphaClear = true;
    s.psp2AcquireBGM = false;
    s.wiiUControllerCount = 3;
    s.m_SupportedAspectRatios.ratio16x9 = false;
    s.m_SupportedAspectRatios.others = false;
    s.bundleIdentifier = "com.acme.rocket";
    s.bundleVersion = "2.1";
    s.virtualRealitySupported = true;
    s.cloudProjectId = "cloud-1";
    s.projectName = "Rocket project";
    s.organizationId = "acme-org";
    s.cloudEnabled = true;
}

// Mirrors Fill: a value added there is tested only once it is also checked here. It reads nothing
// but the object, so it serves both the streamed and the safe read.
void ExpectFilled(const PlayerSettings& s)
{
    EXPECT_TRUE(s.AndroidProfiler);
    EXPECT_EQ(3, s.defaultScreenOrientation);
    EXPECT_EQ("Acme", s.companyName);
    EXPECT_EQ("Rocket", s.productName);
    EXPECT_EQ(Vector2f(2.5f, -1.0f), s.cursorHotspot);
    EXPECT_EQ(1280, s.defaultScreenWidth);
    EXPECT_EQ(720, s.defaultScreenHeight);
    EXPECT_EQ(800, s.defaultScreenWidthWeb);
    EXPECT_EQ(2, s.m_RenderingPath);
    EXPECT_EQ(kLinearColorSpace, s.m_ActiveColorSpace);
    EXPECT_FALSE(s.m_MTRendering);
    EXPECT_EQ(2, s.displayResolutionDialog);
    EXPECT_FALSE(s.allowedAutorotateToLandscapeLeft);
    EXPECT_TRUE(s.disableDepthAndStencilBuffers);
    EXPECT_TRUE(s.runInBackground);
    EXPECT_FALSE(s.submitAnalytics);
    EXPECT_FALSE(s.usePlayerLog);
    EXPECT_TRUE(s.resizableWindow);
    EXPECT_FALSE(s.allowFullscreenSwitch);
    EXPECT_EQ(0, s.macFullscreenMode);
    EXPECT_EQ(0xDEADBEEFu, s.xboxSpeechDB);
    EXPECT_TRUE(s.xboxEnableGuest);
    EXPECT_TRUE(s.ignoreAlphaClear);
    EXPECT_FALSE(s.psp2AcquireBGM);
    EXPECT_EQ(3, s.wiiUControllerCount);
    EXPECT_FALSE(s.m_SupportedAspectRatios.ratio16x9);
    EXPECT_FALSE(s.m_SupportedAspectRatios.others);
    // Fill leaves this flag alone, so it should still hold its default between neighbours that
    // were switched off.
    EXPECT_TRUE(s.m_SupportedAspectRatios.ratio4x3);
    EXPECT_EQ("com.acme.rocket", s.bundleIdentifier);
    EXPECT_EQ("2.1", s.bundleVersion);
    EXPECT_TRUE(s.virtualRealitySupported);
    EXPECT_EQ("cloud-1", s.cloudProjectId);
    EXPECT_EQ("Rocket project", s.projectName);
    EXPECT_EQ("acme-org", s.organizationId);
    EXPECT_TRUE(s.cloudEnabled);
}

// Lists direct children only, in tree order, following Next until it yields a null iterator. A
// nested struct such as cursorHotspot counts as one name, and its x and y need a call of their
// own.
std::vector<std::string> ChildNames(const TypeTreeIterator& parent)
{
    std::vector<std::string> names;
    for (TypeTreeIterator field = parent.Children(); !field.IsNull(); field = field.Next())
        names.push_back(field.Name());
    return names;
}

// Returns the first match, or a null iterator if there is none. The tests read GetNode from the
// result straight away, so they must ask for names that exist.
TypeTreeIterator Child(const TypeTreeIterator& parent, const std::string& name)
{
    for (TypeTreeIterator field = parent.Children(); !field.IsNull(); field = field.Next())
        if (name == field.Name())
            return field;
    return TypeTreeIterator();
}
}

TEST_F(PlayerSettingsTest, ResetGivesTheDocumentedDefaults)
{
    PlayerSettings* s = NewSettings();
    s->defaultScreenWidth = 5;
    s->bundleIdentifier = "x";
    // Reset does not touch the company name, although it does replace the bundle identifier: "x"
    // becomes the default text while "kept" stays.
    s->companyName = "kept";
    s->Reset();
    EXPECT_EQ(1024, s->defaultScreenWidth);
    EXPECT_EQ(768, s->defaultScreenHeight);
    EXPECT_TRUE(s->defaultIsFullScreen);
    EXPECT_TRUE(s->defaultIsNativeResolution);
    EXPECT_EQ(1, s->displayResolutionDialog);
    EXPECT_EQ("com.Company.ProductName", s->bundleIdentifier);
    EXPECT_EQ("1.0", s->bundleVersion);
    EXPECT_EQ("kept", s->companyName);
    EXPECT_EQ(4, s->defaultScreenOrientation);
    EXPECT_EQ(2, s->macFullscreenMode);
    EXPECT_TRUE(s->m_SupportedAspectRatios.others && s->m_SupportedAspectRatios.ratio16x9);
    EXPECT_EQ(129, s->GetClassID());
}

TEST_F(PlayerSettingsTest, RoundTripsThroughStreamedSwappedAndSafeReads)
{
    PlayerSettings* source = NewSettings();
    Fill(*source);
    dynamic_array<uint8_t> bytes = WriteStreamed(*source);

    PlayerSettings* streamed = NewSettings();
    // The reader returns how many bytes it consumed. Comparing that with the size written catches
    // a field skipped or read twice at the end, which the value checks alone could miss.
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, *streamed));
    ExpectFilled(*streamed);

    // The safe reader looks fields up through a tree, so it needs the one that describes exactly
    // these bytes; here it comes from the same object that was written.
    TypeTree tree;
    GenerateTypeTree(*source, &tree);
    PlayerSettings* safe = NewSettings();
    Fields safeFields{safe};
    EXPECT_EQ(bytes.size(), ReadSafe(tree, bytes, safeFields));
    ExpectFilled(*safe);

    // The byte-swapped copy, written from the type tree of our own stream;
    // fields the writer is not given are stored as zero.
    TypeTreeValueWriter writer(tree, true);
    // Fields that Fill turns off, such as m_MTRendering, can be left out because an omitted field
    // is zero anyway. Dotted names reach into nested structs. The speech value is cast to int64_t
    // because 0xDEADBEEF, 3735928559, does not fit a signed 32-bit integer.
    writer.Set("AndroidProfiler", 1).Set("defaultScreenOrientation", 3).Set("defaultScreenWidth", 1280)
        .Set("defaultScreenHeight", 720).Set("defaultScreenWidthWeb", 800).Set("m_RenderingPath", 2)
        .Set("m_ActiveColorSpace", 1).Set("displayResolutionDialog", 2).Set("disableDepthAndStencilBuffers", 1)
        .Set("runInBackground", 1).Set("resizableWindow", 1).Set("xboxSpeechDB", (int64_t)0xDEADBEEFu)
        .Set("xboxEnableGuest", 1).Set("ignoreAlphaClear", 1).Set("wiiUControllerCount", 3)
        .Set("m_SupportedAspectRatios.4:3", 1).Set("virtualRealitySupported", 1).Set("cloudEnabled", 1)
        .Set("cursorHotspot.x", 2.5f).Set("cursorHotspot.y", -1.0f);
    // The length of a string is part of the stream, so all seven texts must equal those in Fill
    // for the two sizes to agree.
    writer.SetString("companyName", "Acme").SetString("productName", "Rocket")
        .SetString("bundleIdentifier", "com.acme.rocket").SetString("bundleVersion", "2.1")
        .SetString("cloudProjectId", "cloud-1").SetString("projectName", "Rocket project")
        .SetString("organizationId", "acme-org");
    writer.SetArraySize("preloadedAssets", 0);
    dynamic_array<uint8_t> swapped = writer.Write();
    // Equal sizes show that strings, array and padding take the same room in both copies. This is
    // asserted first, because values read from a stream of another length would tell nothing
    // useful.
    ASSERT_EQ(bytes.size(), swapped.size());
    PlayerSettings* fromSwapped = NewSettings();
    EXPECT_EQ(swapped.size(), ReadStreamed<true>(swapped, *fromSwapped));
    EXPECT_TRUE(fromSwapped->AndroidProfiler);
    EXPECT_EQ(3, fromSwapped->defaultScreenOrientation);
    EXPECT_EQ("Acme", fromSwapped->companyName);
    EXPECT_EQ(Vector2f(2.5f, -1.0f), fromSwapped->cursorHotspot);
    EXPECT_EQ(1280, fromSwapped->defaultScreenWidth);
    EXPECT_EQ(kLinearColorSpace, fromSwapped->m_ActiveColorSpace);
    EXPECT_EQ(0xDEADBEEFu, fromSwapped->xboxSpeechDB);
    EXPECT_TRUE(fromSwapped->xboxEnableGuest);
    EXPECT_EQ(3, fromSwapped->wiiUControllerCount);
    EXPECT_TRUE(fromSwapped->m_SupportedAspectRatios.ratio4x3);
    // The writer was not given 16:9, so the stored zero must replace the true that a reset object
    // has.
    EXPECT_FALSE(fromSwapped->m_SupportedAspectRatios.ratio16x9);
    EXPECT_EQ("com.acme.rocket", fromSwapped->bundleIdentifier);
    EXPECT_EQ("acme-org", fromSwapped->organizationId);
    EXPECT_TRUE(fromSwapped->cloudEnabled);
}

TEST_F(PlayerSettingsTest, TypeTreeListsTheFieldsInStoredOrderWithAlignments)
{
    PlayerSettings* s = NewSettings();
    TypeTree tree;
    GenerateTypeTree(*s, &tree);
    // 8 is the version of the present layout; the test for old field names builds its tree with 7.
    EXPECT_EQ(8, tree.Root().GetNode().m_Version);
    const std::vector<std::string> names = ChildNames(tree.Root());
    // A new field changes this count and moves the names after it. The fixed indexes below help to
    // locate the change: one inserted between 44 and 79 leaves the first two right and shifts the
    // last two.
    ASSERT_EQ(91u, names.size());
    const std::vector<std::string> head = {"AndroidProfiler", "defaultScreenOrientation", "targetDevice",
        "useOnDemandResources", "accelerometerFrequency", "companyName", "productName", "defaultCursor",
        "cursorHotspot", "m_ReservedFlag0", "m_VirtualRealitySplashScreen", "defaultScreenWidth"};
    EXPECT_EQ(head, std::vector<std::string>(names.begin(), names.begin() + head.size()));
    EXPECT_EQ("Override IPod Music", names[37]);
    EXPECT_EQ("m_ReservedFlag1", names[44]);
    EXPECT_EQ("m_SupportedAspectRatios", names[79]);
    EXPECT_EQ("cloudEnabled", names[90]);

    // Every row followed by an alignment point of the record.
    const char* const aligned[] = {"AndroidProfiler", "useOnDemandResources", "accelerometerFrequency",
        "m_ReservedFlag0", "m_Stereoscopic3D", "disableDepthAndStencilBuffers", "allowFullscreenSwitch",
        "d3d11FullscreenMode", "xboxEnableHeadOrientation", "xboxEnableGuest", "xboxEnablePIXSampling",
        "ignoreAlphaClear", "psp2AcquireBGM", "wiiUAllowScreenCapture", "xboxOneDisableKinectGpuReservation",
        "virtualRealitySupported"};
    for (const char* name : aligned)
        EXPECT_NE(0u, Child(tree.Root(), name).GetNode().m_MetaFlag & kAlignBytesFlag) << name;
    // The counterexample: without it, a tree that marked every field as aligned would pass the
    // loop above.
    EXPECT_EQ(0u, Child(tree.Root(), "runInBackground").GetNode().m_MetaFlag & kAlignBytesFlag);

    // The stored names of the ratios differ from the members, "4:3" against ratio4x3, which is why
    // the byte-swapped writer uses the path m_SupportedAspectRatios.4:3. The alignment mark is
    // expected on the last flag inside the struct.
    const TypeTreeIterator ratios = Child(tree.Root(), "m_SupportedAspectRatios");
    EXPECT_STREQ("AspectRatios", ratios.Type());
    EXPECT_EQ((std::vector<std::string>{"4:3", "5:4", "16:10", "16:9", "Others"}), ChildNames(ratios));
    EXPECT_NE(0u, Child(ratios, "Others").GetNode().m_MetaFlag & kAlignBytesFlag);
    EXPECT_EQ((std::vector<std::string>{"x", "y"}), ChildNames(Child(tree.Root(), "cursorHotspot")));
}

TEST_F(PlayerSettingsTest, OldFieldNamesAndClampsOnRead)
{
    PlayerSettings::InitializeClass(); // what start-up does for every class
    TypeTree stored;
    // A small tree built by hand stands for older data. Two of its four names are no longer those
    // of the members: defaultWebScreenWidth has to arrive in defaultScreenWidthWeb and
    // enableHWStatistics in submitAnalytics.
    SetTypeTreeRoot(stored, "PlayerSettings", "Base", 7);
    AddTypeTreeNode(stored, stored.Root(), "int", "defaultWebScreenWidth", 4, 0);
    AddTypeTreeNode(stored, stored.Root(), "int", "m_RenderingPath", 4, 0);
    AddTypeTreeNode(stored, stored.Root(), "int", "m_ActiveColorSpace", 4, 0);
    AddTypeTreeNode(stored, stored.Root(), "bool", "enableHWStatistics", 1, kAlignBytesFlag);
    FinishTypeTree(stored);
    dynamic_array<uint8_t> bytes = TypeTreeValueWriter(stored)
                                       .Set("defaultWebScreenWidth", 640)
                                       .Set("m_RenderingPath", 7)
                                       .Set("m_ActiveColorSpace", -3)
                                       .Set("enableHWStatistics", 0)
                                       .Write();
    PlayerSettings* s = NewSettings();
    Fields fields{s};
    ReadSafe(stored, bytes, fields);
    // The stored rendering path 7 and colour space -3 lie outside their ranges on purpose. After
    // the read and this call they must have moved to the nearest limit, 3 and kGammaColorSpace.
    s->CheckConsistency();
    EXPECT_EQ(640, s->defaultScreenWidthWeb);
    EXPECT_FALSE(s->submitAnalytics);
    EXPECT_EQ(3, s->m_RenderingPath);
    EXPECT_EQ(kGammaColorSpace, s->m_ActiveColorSpace);
    EXPECT_EQ(1024, s->defaultScreenWidth) << "a field the data lacks keeps its default";
}

TEST_F(PlayerSettingsTest, SupportedResolutionsFollowTheAspectRatioFlags)
{
    struct Case
    {
        int width, height;
        bool r4x3, r5x4, r16x10, r16x9, others;
        bool expected;
    };
    // 1295x1000 is 1.295, which is 0.038 from 4:3 and 0.045 from 5:4, so either flag is enough.
    // 1280x1000 is 1.28, already 0.053 from 4:3, so it counts only as 5:4. The others flag applies
    // when no named ratio is near, and never rescues a ratio that is near but switched off. A zero
    // width or height is near nothing.
    const Case cases[] = {
        {1024, 768, true, false, false, false, false, true},
        {1280, 720, true, true, true, false, true, false},    // near 16:9, which is off
        {2560, 1080, false, false, false, false, true, true},  // near nothing: Others
        {2560, 1080, true, true, true, true, false, false},
        {0, 768, false, false, false, false, true, true},
        {1024, 0, true, true, true, true, false, false},
        {1295, 1000, true, false, false, false, false, true}, // near 4:3 and 5:4
        {1295, 1000, false, true, false, false, false, true},
        {1270, 1000, true, false, true, true, true, false},   // near 5:4 only, which is off
        {1280, 1000, true, false, false, false, true, false},
    };
    PlayerSettings* s = NewSettings();
    for (const Case& c : cases)
    {
        // Every row sets all five flags, so one object can serve the whole table without a flag
        // carrying over from the row before.
        s->m_SupportedAspectRatios.ratio4x3 = c.r4x3;
        s->m_SupportedAspectRatios.ratio5x4 = c.r5x4;
        s->m_SupportedAspectRatios.ratio16x10 = c.r16x10;
        s->m_SupportedAspectRatios.ratio16x9 = c.r16x9;
        s->m_SupportedAspectRatios.others = c.others;
        EXPECT_EQ(c.expected, s->DoesSupportResolution(c.width, c.height)) << c.width << "x" << c.height;
    }
}

TEST_F(PlayerSettingsTest, OrientationRulesAndMessages)
{
    PlayerSettings* s = NewSettings();
    {
        LogCapture log;
        // Valid orientations run from 0 to 3, so 4 is the first one outside. The getter's message
        // is counted before the setter is called, because the setter's message contains the same
        // words.
        EXPECT_FALSE(s->GetAutoRotationAllowed(4));
        EXPECT_EQ(1, log.Count("orientation out of range"));
        s->SetAutoRotationAllowed(4, false);
        EXPECT_EQ(1, log.Count("orientation out of range, ignoring"));
    }
    {
        LogCapture log;
        // The object starts with orientation 4, under which at least one direction must remain
        // allowed. Portrait, index 0, is cleared first, so finding it on afterwards can only come
        // from the call that cleared the last direction.
        for (int i = 0; i < 4; ++i)
            s->SetAutoRotationAllowed(i, false);
        EXPECT_EQ(1, log.Count("all orientations are disabled for auto-rotation. Enabling Portrait"));
        EXPECT_TRUE(s->GetAutoRotationAllowed(0));
        EXPECT_FALSE(s->GetAutoRotationAllowed(3));
    }
    {
        LogCapture log;
        // A fixed orientation lifts that rule. Portrait was the one direction left on by the block
        // before, so clearing it leaves all four off with no message; this block depends on the
        // earlier one.
        s->defaultScreenOrientation = 1;
        s->SetAutoRotationAllowed(0, false);
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE(s->GetAutoRotationAllowed(i));
        EXPECT_EQ(0, log.Count("all orientations"));
    }
}

TEST_F(PlayerSettingsTest, SlotZeroHoldsTheSettings)
{
    // The slot is shared by the whole process, so the pointer found here is put back at the end
    // for the tests that follow.
    PlayerSettings* previous = GetPlayerSettingsPtr();
    PlayerSettings* s = NewSettings();
    SetPlayerSettingsPtr(s);
    EXPECT_EQ(s, GetPlayerSettingsPtr());
    // The reference form is used only while the slot is filled, as a null slot gives it nothing to
    // refer to.
    EXPECT_EQ(s, &GetPlayerSettings());
    SetPlayerSettingsPtr(nullptr);
    EXPECT_EQ(nullptr, GetPlayerSettingsPtr());
    SetPlayerSettingsPtr(previous);
}
