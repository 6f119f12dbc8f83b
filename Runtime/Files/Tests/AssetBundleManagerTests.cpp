/*
 * Exercises registration, lookup by name, scene paths and the collection of preload lists on a
 * manager that belongs to the fixture. Bundles are made in memory; where a scene path is wanted, a
 * small archive is attached, because the path starts with a prefix taken from its directory. The
 * preload tests write serialized files instead, since the order of a list depends on each object's
 * class, file and local ID.
 */
#include "Runtime/FileIO/Tests/ArchiveTestWriter.h"
#include "Runtime/Files/Tests/AssetBundleTestSupport.h"

#include "Runtime/FileIO/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/AssetBundles/AssetBundleManager.h"

using namespace archivetest;
using namespace bundletest;

namespace
{
const int kMonoScriptClass = 115;

std::vector<ConstantString> Names(const std::vector<const char*>& texts)
{
    std::vector<ConstantString> names(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        names[i].assign(texts[i], kMemString);
    return names;
}

class AssetBundleManagerTest : public AssetBundleTest
{
protected:
    void TearDown() override
    {
        // The fixture holds the reference each reader was created with and gives it up here. The
        // override must still call the base TearDown.
        for (ArchiveStorageReader* reader : m_Readers)
            reader->Release();
        AssetBundleTest::TearDown();
    }

    // Scenes are known by path alone, so their entries have no preload slice and an ID of 0. The
    // bundle is returned unregistered.
    AssetBundle& SceneBundle(const char* name, const std::vector<std::string>& scenePaths)
    {
        AssetBundle& bundle = NewBundle(name);
        bundle.m_IsStreamedSceneAssetBundle = true;
        for (const std::string& path : scenePaths)
            AddEntry(bundle, path, 0, 0, 0);
        return bundle;
    }

    /// Gives the bundle a reader whose directory lists the nodes in order.
    void AttachArchive(AssetBundle& bundle, const std::vector<std::string>& nodes)
    {
        ArchiveTestWriter writer;
        for (const std::string& node : nodes)
            writer.AddFile(node, "x");
        // Bytes and reader are both kept in members, so they outlive this call and last as long as
        // the bundle is used in the test.
        m_Archives.push_back(writer.WriteOrvelFS());
        ArchiveStorageReader* reader = ORVEL_NEW(ArchiveStorageReader, kMemFile)();
        EXPECT_EQ(0, reader->Initialize(MakeMemoryEntry(m_Archives.back())));
        m_Readers.push_back(reader);
        bundle.m_ArchiveStorage = reader;
    }

    /// A file of MonoScript objects (class 115) with the given local IDs.
    std::string WriteScripts(const std::string& name, const std::vector<int64_t>& localIDs)
    {
        // Four zero bytes and no type tree are enough, because these tests need the objects' class
        // and never read them.
        SerializedFileBuilder builder(15, false);
        builder.AddType(kMonoScriptClass, nullptr);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bytes.resize_initialized(4, 0);
        for (int64_t localID : localIDs)
            builder.AddObject(localID, kMonoScriptClass, bytes);
        return Write(builder, name);
    }

    std::vector<std::string> m_Archives;
    std::vector<ArchiveStorageReader*> m_Readers;
    // A new manager for each test, separate from the process-wide one, so registrations don't
    // carry over.
    AssetBundleManager bundles;
};

TEST_F(AssetBundleManagerTest, ASecondBundleOfOneNameReplacesTheFirstAndEitherUnloadRemovesIt)
{
    AssetBundle& first = NewBundle("textures");
    AssetBundle& second = NewBundle("textures");
    bundles.RegisterAssetBundle(&first);
    EXPECT_EQ(&first, bundles.FindAssetBundle("textures"));
    bundles.RegisterAssetBundle(&second);
    EXPECT_EQ(&second, bundles.FindAssetBundle("textures"));
    // Removal goes by name and not by pointer: unloading the first bundle also drops the entry
    // that the second one had taken over.
    bundles.UnloadAssetBundle(&first);
    EXPECT_EQ(nullptr, bundles.FindAssetBundle("textures"));

    bundles.RegisterAssetBundle(&first);
    bundles.UnloadAssetBundle(&first);
    EXPECT_EQ(nullptr, bundles.FindAssetBundle("textures"));
}

TEST_F(AssetBundleManagerTest, ABundleWithoutANameIsNotFoundButItsScenesAre)
{
    AssetBundle& bundle = SceneBundle("", { "assets/scenes/cave.unity" });
    AttachArchive(bundle, { "CAB-9f01" });
    bundles.RegisterAssetBundle(&bundle);
    EXPECT_EQ(nullptr, bundles.FindAssetBundle(""));
    // The path is made of "archive:/", the prefix of the archive's first node, "BuildPlayer-" and
    // the scene name.
    EXPECT_EQ("archive:/CAB-9f01/BuildPlayer-cave", bundles.GetAssetBundleScenePath("cave"));
    EXPECT_EQ("", bundles.GetAssetBundleScenePath("Cave")) << "scene names are compared byte-wise";
    EXPECT_EQ("", bundles.GetAssetBundleScenePath("town"));
    bundles.UnloadAssetBundle(&bundle);
    EXPECT_EQ("", bundles.GetAssetBundleScenePath("cave"));
}

TEST_F(AssetBundleManagerTest, ScenePathsUseThePrefixOfTheFirstNode)
{
    struct Case
    {
        std::vector<std::string> nodes;
        const char* expected;
    };
    // The first node alone counts. In the second case it gives "BuildPlayer-Town/" although the
    // scene's own node follows it, and "level0" has no prefix, so nothing stands between
    // "archive:/" and the scene.
    const Case cases[] = {
        { { "CAB-9f01", "CAB-9f01.resS" }, "archive:/CAB-9f01/BuildPlayer-Cave" },
        { { "BuildPlayer-Town.sharedAssets", "BuildPlayer-Cave" }, "archive:/BuildPlayer-Town/BuildPlayer-Cave" },
        { { "level0" }, "archive:/BuildPlayer-Cave" },
    };
    for (const Case& c : cases)
    {
        AssetBundle& bundle = SceneBundle("scenes", { "Cave" });
        AttachArchive(bundle, c.nodes);
        bundles.RegisterAssetBundle(&bundle);
        EXPECT_EQ(c.expected, bundles.GetAssetBundleScenePath("Cave")) << c.nodes[0];
        // Without this the bundle would keep its claim on "Cave" and answer for the next case as
        // well.
        bundles.UnloadAssetBundle(&bundle);
    }

    // No storage, or a storage without nodes: no path.
    AssetBundle& bare = SceneBundle("bare", { "Cave" });
    bundles.RegisterAssetBundle(&bare);
    EXPECT_EQ("", bundles.GetAssetBundleScenePath("Cave"));
    AttachArchive(bare, {});
    EXPECT_EQ("", bundles.GetAssetBundleScenePath("Cave"));
}

TEST_F(AssetBundleManagerTest, ASceneClaimedTwiceKeepsItsFirstBundle)
{
    // The two paths differ, but folder and extension don't count, so both bundles claim "cave".
    // For scenes the first claim holds, whereas for bundle names the last registration does.
    AssetBundle& first = SceneBundle("one", { "assets/cave.unity" });
    AssetBundle& second = SceneBundle("two", { "assets/other/cave.unity" });
    AttachArchive(first, { "CAB-1" });
    AttachArchive(second, { "CAB-2" });
    bundles.RegisterAssetBundle(&first);
    LogRecorder log;
    bundles.RegisterAssetBundle(&second);
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Level 'cave' is already registered with another AssetBundle", log.entries()[0].text);
    EXPECT_EQ(512, log.entries()[0].mode);
    EXPECT_EQ("archive:/CAB-1/BuildPlayer-cave", bundles.GetAssetBundleScenePath("cave"));

    // Unloading the second leaves the first's claim.
    bundles.UnloadAssetBundle(&second);
    EXPECT_EQ("archive:/CAB-1/BuildPlayer-cave", bundles.GetAssetBundleScenePath("cave"));
}

TEST_F(AssetBundleManagerTest, BundlesThatDependOnEachOtherListEachObjectOnceInLoadOrder)
{
    // Instance IDs are handed out out of file order on purpose.
    const std::string a = WriteChain("a.assets", 3, false);
    const std::string b = WriteChain("b.assets", 2, false);
    const std::string scripts = WriteScripts("scripts.assets", { 7 });
    // The IDs are requested in this mixed order so that sorting by instance ID would give a
    // different list from sorting by file and local ID.
    const int a3 = ID(a, 3), b2 = ID(b, 2), b1 = ID(b, 1), a2 = ID(a, 2), s7 = ID(scripts, 7);
    ASSERT_LT(a3, a2);
    Object* inMemory = NewObject(ClassTraits_AssetBundle::kClassID);

    AssetBundle& bundleA = NewBundle("a");
    bundleA.m_Dependencies = Names({ "b" });
    AddEntry(bundleA, "assets/a2", AddPreload(bundleA, { a2, a3, b1 }), 3, a2);
    AssetBundle& bundleB = NewBundle("b");
    bundleB.m_Dependencies = Names({ "a" });
    AddEntry(bundleB, "assets/b1", AddPreload(bundleB, { b1, b2, a2, s7, inMemory->GetInstanceID() }), 5, b1);
    bundles.RegisterAssetBundle(&bundleA);
    bundles.RegisterAssetBundle(&bundleB);

    dynamic_array<int> preload(kMemTempAlloc);
    preload.push_back(b1);
    // The unknown name is skipped. Bundle b holds b1 and adds its slice; a2 in that slice leads to
    // bundle a, which brings a3 and names b1 again, where the cycle ends. The result starts with
    // the script, then the object that belongs to no file, then a.assets and b.assets by local ID.
    bundles.CollectPreloadData(Names({ "missing", "b" }), preload, false);
    EXPECT_EQ((std::vector<int>{ s7, inMemory->GetInstanceID(), a2, a3, b1, b2 }), Ints(preload));

    // Only the scripts of the same set.
    dynamic_array<int> scriptsOnly(kMemTempAlloc);
    scriptsOnly.push_back(b1);
    bundles.CollectPreloadData(Names({ "b" }), scriptsOnly, true);
    EXPECT_EQ((std::vector<int>{ s7 }), Ints(scriptsOnly));

    // The second form: the first named bundle holding the asset.
    dynamic_array<int> slice(kMemTempAlloc);
    // Bundle a is named first but has b1 only in a slice, not as an asset, so b is returned with
    // its slice of five. No entry has a3 as its asset, hence null.
    EXPECT_EQ(&bundleB, bundles.CollectPreloadData(b1, Names({ "a", "b" }), slice));
    EXPECT_EQ(5u, slice.size());
    EXPECT_EQ(nullptr, bundles.CollectPreloadData(a3, Names({ "a", "b" }), slice));
}

TEST_F(AssetBundleManagerTest, WithoutDependenciesTheListIsOnlySorted)
{
    const std::string a = WriteChain("a.assets", 3, false);
    const std::string scripts = WriteScripts("scripts.assets", { 4 });
    const int a3 = ID(a, 3), a1 = ID(a, 1), s4 = ID(scripts, 4);

    dynamic_array<int> preload(kMemTempAlloc);
    // a3 is requested from the file before a1 and given twice, so the result shows both the
    // sorting by local ID and the kept duplicate.
    for (int id : { a3, s4, a1, a3 })
        preload.push_back(id);
    bundles.CollectPreloadData(std::vector<ConstantString>(), preload, false);
    EXPECT_EQ((std::vector<int>{ s4, a1, a3, a3 }), Ints(preload)) << "duplicates stay without dependencies";

    dynamic_array<int> scriptsOnly(kMemTempAlloc);
    for (int id : { a3, s4, a1 })
        scriptsOnly.push_back(id);
    bundles.CollectPreloadData(std::vector<ConstantString>(), scriptsOnly, true);
    EXPECT_EQ((std::vector<int>{ s4 }), Ints(scriptsOnly));

    // An empty list has nothing to expand, so it stays empty even with a dependency named.
    dynamic_array<int> empty(kMemTempAlloc);
    bundles.CollectPreloadData(Names({ "a" }), empty, false);
    EXPECT_TRUE(empty.empty());
}

TEST_F(AssetBundleManagerTest, TheProcessWideManagerExists)
{
    ASSERT_NE(nullptr, GetAssetBundleManager());
    EXPECT_EQ(GetAssetBundleManager(), GetAssetBundleManager());
}
}
