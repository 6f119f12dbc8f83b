/*
 * Checks build settings from their defaults through serialization to the lookups made on loaded
 * data. Fill and ExpectFilled are a pair: the first sets known values, the second demands them
 * back after a streamed, a byte-swapped or a tree-guided read. Other tests set small scene lists
 * and hash maps by hand; scenes assigned directly are followed by AwakeFromLoad, and hash keys are
 * added in ascending order unless the disorder is itself under test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Strings/StringConversions.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/Tests/TypeTreeValueWriter.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
class BuildSettingsTest : public ObjectModelTest
{
protected:
    BuildSettings* NewSettings() { return static_cast<BuildSettings*>(Produce(BuildSettings::GetClassIDStatic())); }
};

// Lends an existing settings object to ReadSafe; the fields read land behind the pointer, which
// isn't owned and must be set first.
struct BuildFields
{
    BuildSettings* settings;
    static const char* GetTypeString() { return "BuildSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        settings->Transfer(transfer);
    }
};

// Spreads each number from its lowest byte up, whatever the machine's byte order. HashOf(5, 9) has
// 5 in byte 0, 9 in byte 8 and 0 elsewhere.
Hash128 HashOf(uint64_t low, uint64_t high)
{
    Hash128 hash;
    for (int i = 0; i < 8; ++i)
    {
        hash.hashData.bytes[i] = (uint8_t)(low >> (8 * i));
        hash.hashData.bytes[8 + i] = (uint8_t)(high >> (8 * i));
    }
    return hash;
}

bool SameHash(const Hash128& a, const Hash128& b)
{
    return std::memcmp(a.hashData.bytes, b.hashData.bytes, 16) == 0;
}

// Six of the seven flags get the opposite of their default, so a skipped flag shows.
// hasSoftShadows stays true, which makes the first three 0, 1, 0 and exposes a value taken from a
// neighbour.
void Fill(BuildSettings& s)
{
    s.SetScenes({"Assets/Scenes/Main.orvel", "Assets/Town/Exit.orvel"});
    s.preloadedPlugins = {"abc", "plugin2"};
    s.hasShadows = false;
    s.hasSoftShadows = true;
    s.hasLocalLightShadows = false;
    s.enableDynamicBatching = false;
    s.isDebugBuild = false;
    s.usesOnMouseEvents = false;
    s.hasClusterRendering = true;
    s.m_Version = "2.6.1f3";
    // push_unsorted appends without sorting, so the calls must already follow key order: -4, 1,
    // 141. The negative key also relies on class ids comparing as signed numbers.
    s.runtimeClassHashes.push_unsorted({-4, HashOf(7, 0)});
    s.runtimeClassHashes.push_unsorted({1, HashOf(1, 2)});
    s.runtimeClassHashes.push_unsorted({141, HashOf(3, 4)});
    s.scriptHashes.push_unsorted({HashOf(5, 9), HashOf(11, 12)});
    // As unsigned numbers 5 sorts before 0x8000000000000000, so this key comes second; a signed
    // comparison would make it negative and put it first.
    s.scriptHashes.push_unsorted({HashOf(0x8000000000000000ull, 1), HashOf(13, 14)});
    s.m_GraphicsAPIs.push_back((GfxDeviceRenderer)17);
    s.m_GraphicsAPIs.push_back((GfxDeviceRenderer)2);
}

void ExpectFilled(BuildSettings& s)
{
    EXPECT_EQ((std::vector<std::string>{"Assets/Scenes/Main.orvel", "Assets/Town/Exit.orvel"}), s.scenes);
    EXPECT_EQ((std::vector<std::string>{"abc", "plugin2"}), s.preloadedPlugins);
    EXPECT_FALSE(s.hasShadows);
    EXPECT_TRUE(s.hasSoftShadows);
    EXPECT_FALSE(s.hasLocalLightShadows);
    EXPECT_FALSE(s.enableDynamicBatching);
    EXPECT_FALSE(s.isDebugBuild);
    EXPECT_FALSE(s.usesOnMouseEvents);
    EXPECT_TRUE(s.hasClusterRendering);
    EXPECT_EQ("2.6.1f3", s.m_Version);
    // A failed ASSERT_ leaves this helper only; the calling test goes on. Sizes are checked before
    // the lookups and indexing below.
    ASSERT_EQ(3u, s.runtimeClassHashes.size());
    EXPECT_TRUE(SameHash(HashOf(7, 0), s.GetHashOfClass(-4)));
    EXPECT_TRUE(SameHash(HashOf(3, 4), s.GetHashOfClass(141)));
    ASSERT_EQ(2u, s.scriptHashes.size());
    EXPECT_TRUE(SameHash(HashOf(13, 14), s.GetHashOfScript(HashOf(0x8000000000000000ull, 1))));
    ASSERT_EQ(2u, s.m_GraphicsAPIs.size());
    EXPECT_EQ(17, (int)s.m_GraphicsAPIs[0]);
    EXPECT_EQ(2, (int)s.m_GraphicsAPIs[1]);
}
}

TEST_F(BuildSettingsTest, DefaultsAndVersionNumber)
{
    BuildSettings* s = NewSettings();
    EXPECT_TRUE(s->hasShadows && s->hasSoftShadows && s->hasLocalLightShadows && s->enableDynamicBatching &&
                s->isDebugBuild && s->usesOnMouseEvents);
    EXPECT_FALSE(s->hasClusterRendering);
    EXPECT_EQ("1.6.0", s->m_Version);
    EXPECT_EQ(GetNumericVersion("1.6.0"), s->GetNumericVersion());
    s->m_Version = "2.6.1f3";
    s->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(GetNumericVersion("2.6.1f3"), s->GetNumericVersion());
    EXPECT_TRUE(GlobalCallbacks::Get().initializedPreloadedPlugins.m_NumRegistered >= 1u);
}

TEST_F(BuildSettingsTest, RoundTripsThroughStreamedSwappedAndSafeReads)
{
    BuildSettings* source = NewSettings();
    Fill(*source);
    dynamic_array<uint8_t> bytes = WriteStreamed(*source);

    BuildSettings* streamed = NewSettings();
    // The reader's return value equals the stream size only if no bytes are left over.
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, *streamed));
    ExpectFilled(*streamed);

    TypeTree tree;
    GenerateTypeTree(*source, &tree);
    BuildSettings* safe = NewSettings();
    BuildFields safeFields{safe};
    EXPECT_EQ(bytes.size(), ReadSafe(tree, bytes, safeFields));
    ExpectFilled(*safe);

    // The byte-swapped copy, written from the type tree of our own stream.
    TypeTreeValueWriter writer(tree, true);
    // Each array gets its size before its elements are addressed by path. The reserved fields
    // aren't set, yet must still take up their room for the size check below to hold.
    writer.SetArraySize("scenes", 2).SetString("scenes.Array[0]", "Assets/Scenes/Main.orvel")
        .SetString("scenes.Array[1]", "Assets/Town/Exit.orvel");
    writer.SetArraySize("preloadedPlugins", 2).SetString("preloadedPlugins.Array[0]", "abc")
        .SetString("preloadedPlugins.Array[1]", "plugin2");
    writer.Set("hasShadows", 0).Set("hasSoftShadows", 1).Set("hasLocalLightShadows", 0)
        .Set("enableDynamicBatching", 0).Set("isDebugBuild", 0).Set("usesOnMouseEvents", 0)
        .Set("hasClusterRendering", 1);
    writer.SetString("m_Version", "2.6.1f3");
    const int ids[3] = {-4, 1, 141};
    BuildSettings::ClassHashMap::const_iterator it = source->runtimeClassHashes.begin();
    writer.SetArraySize("runtimeClassHashes", 3);
    for (int i = 0; i < 3; ++i, ++it)
    {
        const std::string element = "runtimeClassHashes.Array[" + std::to_string(i) + "]";
        writer.Set(element + ".first", ids[i]);
        // Hash bytes are written one at a time, so byte swapping leaves them as they are; the
        // keys, array sizes and other wider numbers are what it reverses.
        for (int b = 0; b < 16; ++b)
            writer.Set(element + ".second.bytes[" + std::to_string(b) + "]", (int)it->second.hashData.bytes[b]);
    }
    writer.SetArraySize("scriptHashes", 2);
    int index = 0;
    for (auto pair = source->scriptHashes.begin(); pair != source->scriptHashes.end(); ++pair, ++index)
    {
        const std::string element = "scriptHashes.Array[" + std::to_string(index) + "]";
        for (int b = 0; b < 16; ++b)
        {
            writer.Set(element + ".first.bytes[" + std::to_string(b) + "]", (int)pair->first.hashData.bytes[b]);
            writer.Set(element + ".second.bytes[" + std::to_string(b) + "]", (int)pair->second.hashData.bytes[b]);
        }
    }
    writer.SetArray("m_GraphicsAPIs", std::vector<int64_t>{17, 2});
    dynamic_array<uint8_t> swapped = writer.Write();
    // Swapping reorders bytes inside a value without changing its width, so both streams must be
    // equally long before the read is tried.
    ASSERT_EQ(bytes.size(), swapped.size());
    BuildSettings* fromSwapped = NewSettings();
    EXPECT_EQ(swapped.size(), ReadStreamed<true>(swapped, *fromSwapped));
    ExpectFilled(*fromSwapped);
}

TEST_F(BuildSettingsTest, TypeTreeListsTheFieldsInStoredOrder)
{
    BuildSettings* s = NewSettings();
    TypeTree tree;
    GenerateTypeTree(*s, &tree);
    EXPECT_EQ(2, tree.Root().GetNode().m_Version);
    std::vector<std::string> names;
    // Next moves between siblings, so names gets the top-level fields only and not nested nodes
    // such as the elements of scenes.
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
    {
        names.push_back(field.Name());
        EXPECT_EQ(0u, field.GetNode().m_MetaFlag & ~(uint32_t)(kAlignBytesFlag | kChildAlignsFlag)) << field.Name();
    }
    const std::vector<std::string> expected = {
        "scenes", "preloadedPlugins", "m_Reserved0", "m_Reserved1", "m_Reserved2", "m_Reserved3", "m_Reserved4",
        "m_Reserved5", "hasShadows", "hasSoftShadows", "hasLocalLightShadows", "m_Reserved6",
        "enableDynamicBatching", "isDebugBuild", "usesOnMouseEvents", "hasClusterRendering", "m_Version",
        "m_ReservedString", "runtimeClassHashes", "scriptHashes", "m_GraphicsAPIs"};
    // Comparing whole lists also catches a changed order or a dropped reserved field, which would
    // shift what a streamed read finds, since that read gets no tree.
    EXPECT_EQ(expected, names);
    // The alignment after the last flag byte.
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
    {
        if (std::string(field.Name()) == "hasClusterRendering")
        {
            EXPECT_NE(0u, field.GetNode().m_MetaFlag & kAlignBytesFlag);
        }
        if (std::string(field.Name()) == "runtimeClassHashes")
        {
            EXPECT_STREQ("map", field.Type());
        }
    }
}

// Both stored flags are 0 against a default of true, so false proves they were read. Fields absent
// from the stored tree keep the values they had.
TEST_F(BuildSettingsTest, SafeReadWithoutReservedFieldsKeepsMissingDefaults)
{
    TypeTree stored;
    SetTypeTreeRoot(stored, "BuildSettings", "Base", 2);
    AddTypeTreeNode(stored, stored.Root(), "bool", "hasShadows", 1, 0);
    AddTypeTreeNode(stored, stored.Root(), "bool", "usesOnMouseEvents", 1, kAlignBytesFlag);
    FinishTypeTree(stored);
    dynamic_array<uint8_t> bytes = TypeTreeValueWriter(stored).Set("hasShadows", 0).Set("usesOnMouseEvents", 0).Write();
    BuildSettings* s = NewSettings();
    BuildFields fields{s};
    ReadSafe(stored, bytes, fields);
    EXPECT_FALSE(s->hasShadows);
    EXPECT_FALSE(s->usesOnMouseEvents);
    EXPECT_TRUE(s->enableDynamicBatching);
    EXPECT_EQ("1.6.0", s->m_Version);
}

TEST_F(BuildSettingsTest, SceneLookupByNameAndShortPath)
{
    struct Case
    {
        std::vector<std::string> scenes;
        const char* query;
        int expected;
    };
    // A scene answers to its bare name or to its path without the leading Assets/ and the
    // extension, whatever the letter case. When two scenes share a name the first wins, so Exit
    // gives 0 and Town/Exit gives 1. The dot in My.Levels belongs to a folder and doesn't start an
    // extension.
    const Case cases[] = {
        {{"Assets/Levels/Forest.orvel"}, "Forest", 0},
        {{"Assets/Levels/Forest.orvel"}, "FOREST", 0},
        {{"Assets/Levels/Forest.orvel"}, "Levels/Forest", 0},
        {{"Assets/Levels/Forest.orvel"}, "levels/FOREST", 0},
        {{"Assets/Levels/Forest.orvel"}, "Forest.orvel", -1},
        {{"Assets/Levels/Forest.orvel"}, "Assets/Levels/Forest", -1},
        {{"Assets/Levels/Forest.orvel"}, "Levels/Forest.orvel", -1},
        {{"Assets/Levels/Forest.orvel"}, "Levels\\Forest", -1},
        {{"Assets/Cave/Exit.orvel", "Assets/Town/Exit.orvel"}, "Exit", 0},
        {{"Assets/Cave/Exit.orvel", "Assets/Town/Exit.orvel"}, "Town/Exit", 1},
        {{"Assets/Cave/Exit.orvel", "Assets/Town/Exit.orvel"}, "cave/exit", 0},
        {{"Assets/My.Levels/Intro"}, "Intro", 0},
        {{"Assets/My.Levels/Intro"}, "My.Levels/Intro", 0},
        {{}, "Intro", -1},
    };
    BuildSettings* s = NewSettings();
    for (const Case& c : cases)
    {
        // The object is reused, so SetScenes must replace the previous list entirely. In the last
        // case Intro, found at 0 just before, must give -1.
        s->SetScenes(c.scenes);
        EXPECT_EQ(c.expected, s->GetSceneIndex(c.query)) << c.query;
    }
}

TEST_F(BuildSettingsTest, SceneNamesAndFileNames)
{
    BuildSettings* s = NewSettings();
    s->scenes = {"Assets/My.Levels/Intro", "Assets/a.b.orvel", "plain"};
    // Scenes were assigned without SetScenes, so AwakeFromLoad runs before names are asked for.
    // Only the last extension goes: a.b.orvel becomes a.b.
    s->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ("Intro", s->GetSceneName(0));
    EXPECT_EQ("a.b", s->GetSceneName(1));
    EXPECT_EQ("plain", s->GetSceneName(2));
    EXPECT_EQ("", s->GetSceneName(3));
    // File names come from the scene's index, not its name; -1 and 3, one past the end, give an
    // empty string.
    EXPECT_EQ("level0", s->GetScenePathName(0));
    EXPECT_EQ("level2", s->GetScenePathName(2));
    EXPECT_EQ("", s->GetScenePathName(-1));
    EXPECT_EQ("", s->GetScenePathName(3));
    EXPECT_EQ("level1", s->GetScenePathName(std::string("a.b")));
    EXPECT_EQ("", s->GetScenePathName(std::string("missing")));

    // After the list shrinks to one scene, index 1 must no longer give the old level1.
    s->scenes.resize(1);
    s->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ("level0", s->GetScenePathName(0));
    EXPECT_EQ("", s->GetScenePathName(1));
}

TEST_F(BuildSettingsTest, CheckedLookupLogsTheMissingLevel)
{
    BuildSettings* s = NewSettings();
    s->SetScenes({"Assets/Main.orvel"});
    LogCapture log;
    EXPECT_EQ(0, s->GetSceneIndexChecked("Main"));
    EXPECT_EQ(0, log.Count("couldn't be found"));
    EXPECT_EQ(-1, s->GetSceneIndexChecked("Nope"));
    EXPECT_EQ(1, log.Count("Level Nope couldn't be found because it has not been added to the build settings.\n"
                           "To add a level to the build settings use the menu File->Build Settings..."));
}

TEST_F(BuildSettingsTest, HashLookupsMissAbsentKeysAndOrderScriptKeysAsUnsigned)
{
    BuildSettings* s = NewSettings();
    EXPECT_TRUE(SameHash(Hash128(), s->GetHashOfClass(1)));
    Fill(*s);
    // These ids lie beside the stored -4, 1 and 141. A search for the first key not below 140
    // lands on 141, so the lookup must also check for equality; -5 and 142 lie beyond the two
    // ends.
    for (int id : {0, 2, 140, 142, -5})
        EXPECT_TRUE(SameHash(Hash128(), s->GetHashOfClass(id))) << id;
    EXPECT_TRUE(SameHash(HashOf(1, 2), s->GetHashOfClass(1)));
    EXPECT_TRUE(SameHash(HashOf(11, 12), s->GetHashOfScript(HashOf(5, 9))));
    EXPECT_TRUE(SameHash(Hash128(), s->GetHashOfScript(HashOf(5, 8))));

    ScriptHashKeyLess less;
    // The first half decides and is compared as unsigned; the second counts only on a tie. Equal
    // keys must give false, because a sorted search needs a strict order.
    EXPECT_TRUE(less(HashOf(5, 9), HashOf(0x8000000000000000ull, 0)));
    EXPECT_TRUE(less(HashOf(5, 1), HashOf(5, 2)));
    EXPECT_FALSE(less(HashOf(5, 2), HashOf(5, 2)));
}

TEST_F(BuildSettingsTest, ReadingKeepsStoredOrderAndReportsUnsortedMaps)
{
    BuildSettings* source = NewSettings();
    source->runtimeClassHashes.push_unsorted({141, HashOf(3, 4)});
    source->runtimeClassHashes.push_unsorted({1, HashOf(1, 2)});
    dynamic_array<uint8_t> bytes = WriteStreamed(*source);

    LogCapture log;
    BuildSettings* read = NewSettings();
    ReadStreamed(bytes, *read);
    ASSERT_EQ(2u, read->runtimeClassHashes.size());
    // The reader reports the disorder once but doesn't sort, so 141 is still first.
    EXPECT_EQ(141, read->runtimeClassHashes.begin()->first);
    EXPECT_EQ(1, log.Count("not stored in key order"));

    LogCapture sortedLog;
    BuildSettings* sorted = NewSettings();
    // Fill adds the keys of both maps in ascending order, so this read must log nothing about
    // order.
    Fill(*sorted);
    dynamic_array<uint8_t> good = WriteStreamed(*sorted);
    ReadStreamed(good, *NewSettings());
    EXPECT_EQ(0, sortedLog.Count("not stored in key order"));
}
