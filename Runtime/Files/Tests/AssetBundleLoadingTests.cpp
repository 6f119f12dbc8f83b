/*
 * Checks how a bundle's container entries and preload table turn into loaded objects, name lists
 * and compatibility verdicts. Bundles are built in memory with AddEntry and AddPreload, and their
 * slices hold instance IDs of objects in small serialized files written by the test, so no archive
 * is mounted. Whether an object is already in memory decides what gets loaded, so the loading
 * tests check that state before or after the call.
 */
#include "Runtime/Files/Tests/AssetBundleTestSupport.h"

#include "Runtime/Files/AssetBundles/AssetBundleManager.h"
#include "Runtime/Files/AssetBundles/AssetBundleUtility.h"

using namespace bundletest;

namespace
{
const int kMonoScriptClassID = 115;

class AssetBundleLoadingTest : public AssetBundleTest
{
protected:
    /// A file of default MonoScript objects with the given local IDs.
    std::string WriteScripts(const std::string& name, const std::vector<int64_t>& localIDs)
    {
        // One default script is produced just to obtain its type tree and serialized bytes, and is
        // destroyed before the file is built. The objects in the file share those bytes and differ
        // in local ID, and they can really be read back.
        Object* script = Object::Produce(kMonoScriptClassID, 0, kMemBaseObject, kCreateObjectDefault);
        TypeTree tree;
        GenerateTypeTree(*script, &tree, kSerializedFileSource);
        const dynamic_array<uint8_t> bytes = SerializedFileBuilder::ObjectBytes(*script, false);
        DestroySingleObject(script);
        SerializedFileBuilder builder(15, false);
        builder.AddType(kMonoScriptClassID, &tree);
        for (int64_t localID : localIDs)
            builder.AddObject(localID, kMonoScriptClassID, bytes);
        return Write(builder, name);
    }

    // Returns the ID it was given, so a test can wrap ID(...) where the variable is declared. The
    // tests that read objects from files use it.
    int Track(int instanceID)
    {
        LoadedID(instanceID);
        return instanceID;
    }

    // Looks the ID up without loading the object, so the check doesn't change what it measures.
    static bool InMemory(int instanceID) { return Object::IDToPointer(instanceID) != nullptr; }
};

TEST_F(AssetBundleLoadingTest, LoadingAnAssetAlreadyInMemoryIsDoneAtOnce)
{
    AssetBundle& bundle = NewBundle();
    Object* asset = NewObject(ClassTraits_AssetBundle::kClassID);
    AddEntry(bundle, "assets/ready.asset", AddPreload(bundle, { asset->GetInstanceID() }), 1, asset->GetInstanceID());

    AssetBundleLoadAssetOperation* operation = AssetBundleLoadAssetOperation::LoadAsset(bundle, "Assets/Ready.asset", false);
    ASSERT_NE(nullptr, operation);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(1.0f, operation->GetProgress());
    // With the asset in memory nothing is left to preload, so the operation holds no IDs and is
    // done without being integrated.
    EXPECT_TRUE(operation->GetInstanceIDs().empty());
    operation->Release();

    // A path that names nothing is done at once too.
    operation = AssetBundleLoadAssetOperation::LoadAsset(bundle, "assets/missing", true);
    EXPECT_TRUE(operation->IsDone());
    operation->Release();
}

TEST_F(AssetBundleLoadingTest, PreloadSetsListTheSlicesOfAssetsNotInMemory)
{
    const std::string a = WriteChain("a.assets", 4, false);
    const int a1 = ID(a, 1), a2 = ID(a, 2), a3 = ID(a, 3), a4 = ID(a, 4);
    Object* loaded = NewObject(ClassTraits_AssetBundle::kClassID);
    AssetBundle& bundle = NewBundle();
    // The slices follow each other in the preload table: a2 and a1 at 0 and 1, a3 at 2, the loaded
    // object at 3 and a4 at 4. Two entries share the path "assets/one" on purpose.
    AddEntry(bundle, "assets/one", AddPreload(bundle, { a2, a1 }), 2, a1);
    AddEntry(bundle, "assets/one", AddPreload(bundle, { a3 }), 1, a3);
    AddEntry(bundle, "assets/two", AddPreload(bundle, { loaded->GetInstanceID() }), 1, loaded->GetInstanceID());
    AddEntry(bundle, "assets/zed", AddPreload(bundle, { a4 }), 1, a4);

    dynamic_array<int> set(kMemTempAlloc);
    // An empty name with true asks for all assets. The set leaves out the object in memory and is
    // sorted, since the first slice lists a2 before a1. The return value is 0 because it is kept
    // for the main asset.
    EXPECT_EQ(0, CalculatePreloadAssetsAndObjectToLoad(bundle, "", true, set));
    EXPECT_EQ((std::vector<int>{ a1, a2, a3, a4 }), Ints(set)) << "every asset not in memory, in file order";

    EXPECT_EQ(0, CalculatePreloadAssetsAndObjectToLoad(bundle, "assets/one", false, set));
    EXPECT_EQ((std::vector<int>{ a1, a2 }), Ints(set)) << "only the first entry without sub-assets";
    // The file name alone finds the entries too, and true adds the second one, a3. The previous
    // content of the set is replaced, not extended.
    EXPECT_EQ(0, CalculatePreloadAssetsAndObjectToLoad(bundle, "one", true, set));
    EXPECT_EQ((std::vector<int>{ a1, a2, a3 }), Ints(set));
    EXPECT_EQ(0, CalculatePreloadAssetsAndObjectToLoad(bundle, "assets/two", true, set));
    EXPECT_TRUE(set.empty());

    // The main asset: none without a slice, else its ID with its set.
    EXPECT_EQ(0, CalculatePreloadAssetsAndObjectToLoad(bundle, "", false, set));
    EXPECT_TRUE(set.empty());
    // Index 2 with size 1 selects a3 in the preload table. An empty name with false asks for the
    // main asset, so its ID is now returned.
    bundle.m_MainAsset = Info(2, 1, a3);
    EXPECT_EQ(a3, CalculatePreloadAssetsAndObjectToLoad(bundle, "", false, set));
    EXPECT_EQ((std::vector<int>{ a3 }), Ints(set));
    EXPECT_FALSE(InMemory(a3)) << "calculating loads nothing";
}

TEST_F(AssetBundleLoadingTest, ALoadedMainAssetLoadsOnlyItsMissingScripts)
{
    const std::string a = WriteChain("a.assets", 2, false);
    const std::string scripts = WriteScripts("scripts.assets", { 3 });
    const int a1 = Track(ID(a, 1)), a2 = Track(ID(a, 2)), s3 = Track(ID(scripts, 3));
    ASSERT_NE(nullptr, ReadObjectFromPersistentManager(a1));
    // Makes sure that reading a1 didn't bring the script in, so its presence later is due to the
    // main asset's load.
    ASSERT_FALSE(InMemory(s3));

    AssetBundle& bundle = NewBundle();
    // The slice mixes a script with an ordinary object. Just the script s3 may be loaded from it,
    // because a1 is there already.
    bundle.m_MainAsset = Info(AddPreload(bundle, { a1, s3, a2 }), 3, a1);
    Object* main = LoadMainObjectFromAssetBundle(bundle);
    ASSERT_NE(nullptr, main);
    EXPECT_EQ(a1, main->GetInstanceID());
    EXPECT_TRUE(InMemory(s3));
    EXPECT_FALSE(InMemory(a2)) << "the main asset is in memory: its set is not loaded";
}

TEST_F(AssetBundleLoadingTest, AMainAssetNotInMemoryIsLoadedWithItsSet)
{
    const std::string a = WriteChain("a.assets", 2, false);
    const int a1 = Track(ID(a, 1)), a2 = Track(ID(a, 2));
    AssetBundle& bundle = NewBundle();
    bundle.m_MainAsset = Info(AddPreload(bundle, { a2, a1 }), 2, a1);
    // The call loads synchronously, so both objects of the slice can be checked right after it.
    EXPECT_EQ(a1, AssetBundleLoadAssetOperation::PreloadSyncAndGetMainObject(bundle));
    EXPECT_TRUE(InMemory(a1));
    EXPECT_TRUE(InMemory(a2));

    AssetBundle& empty = NewBundle();
    EXPECT_EQ(nullptr, LoadMainObjectFromAssetBundle(empty));
}

TEST_F(AssetBundleLoadingTest, NameListsOfAssetAndSceneBundles)
{
    AssetBundle& assets = NewBundle();
    // Listing needs just the container keys, so the preload ranges are empty and the IDs made up.
    // The path a.png is entered twice and after b.png, yet is listed once and first.
    AddEntry(assets, "assets/b.png", 0, 0, 1);
    AddEntry(assets, "assets/a.png", 0, 0, 2);
    AddEntry(assets, "assets/a.png", 0, 0, 3);
    std::vector<OrvelStr> names;
    GetAllAssetNamesFromAssetBundle(assets, names);
    EXPECT_EQ((std::vector<std::string>{ "assets/a.png", "assets/b.png" }), Strings(names));
    names.clear();
    GetAllSceneNamesFromAssetBundle(assets, names);
    GetAllScenePathsFromAssetBundle(assets, names);
    EXPECT_TRUE(names.empty());

    AssetBundle& scenes = NewBundle();
    scenes.m_IsStreamedSceneAssetBundle = true;
    // A scene's name is its path without folder and extension, whatever the extension:
    // "assets/scenes/level1.xyz" gives "level1". Unlike asset names, repeated scenes are kept, so
    // three entries give three names.
    AddEntry(scenes, "assets/scenes/level1.xyz", 0, 0, 0);
    AddEntry(scenes, "assets/scenes/level1.xyz", 0, 0, 0);
    AddEntry(scenes, "assets/other/cave", 0, 0, 0);
    GetAllAssetNamesFromAssetBundle(scenes, names);
    EXPECT_TRUE(names.empty());
    GetAllSceneNamesFromAssetBundle(scenes, names);
    EXPECT_EQ((std::vector<std::string>{ "cave", "level1", "level1" }), Strings(names));
    names.clear();
    GetAllScenePathsFromAssetBundle(scenes, names);
    EXPECT_EQ(3u, names.size());
}

TEST(AssetBundleNames, PrefixesAndFileNameTests)
{
    struct Case
    {
        const char* name;
        const char* prefix;
        bool bundleFile;
    };
    // The prefix is the name up to its extension, so "BuildPlayer-Level1.sharedAssets" and
    // "BuildPlayer-Level1" share one. "BuildPlayerLevel" gets a prefix but is no bundle file,
    // because that test also wants the hyphen. Other names have an empty prefix, and matching
    // depends on case, as "cab-1234" shows.
    const Case cases[] = {
        { "CAB-1234", "CAB-1234/", true },
        { "CustomAssetBundle-77", "CustomAssetBundle-77/", true },
        { "BuildPlayer-Level1.sharedAssets", "BuildPlayer-Level1/", true },
        { "BuildPlayer-Level1", "BuildPlayer-Level1/", true },
        { "BuildPlayerLevel", "BuildPlayerLevel/", false },
        { "level0", "", false },
        { "cab-1234", "", false },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.prefix, GetAssetBundlePrefix(c.name)) << c.name;
        EXPECT_EQ(std::string("archive:/") + c.prefix, GetAbsoluteAssetBundlePrefix(c.name)) << c.name;
        EXPECT_EQ(c.bundleFile, IsAssetBundleFilename(c.name)) << c.name;
    }
    EXPECT_TRUE(IsSerializedFileAssetFilePath("archive:/CAB-1/CAB-1"));
    EXPECT_TRUE(IsSerializedFileAssetFilePath("sharedassets0.assets"));
    EXPECT_TRUE(IsSerializedFileAssetFilePath("BuildPlayer-Town.sharedAssets"));
    EXPECT_FALSE(IsSerializedFileAssetFilePath("CAB-1.resS"));
    EXPECT_FALSE(IsSerializedFileAssetFilePath("data.ASSETS"));
}

TEST_F(AssetBundleLoadingTest, ABundleBuiltForAnotherRuntimeFailsWithTheFirstMessage)
{
    AssetBundle& bundle = NewBundle();
    // Starting with old text shows that a success empties the error string. The message quotes the
    // name passed in, as the bundle here has none.
    std::string error = "old text";
    EXPECT_TRUE(TestAssetBundleCompatibility(bundle, "textures", error));
    EXPECT_EQ("", error);
    bundle.m_RuntimeCompatibility = 0;
    EXPECT_FALSE(TestAssetBundleCompatibility(bundle, "textures", error));
    EXPECT_EQ("The AssetBundle 'textures' could not be loaded because it is not compatible with this newer version "
              "of the Orvel runtime. Rebuild the AssetBundle to fix this error.",
              error);
}

TEST_F(AssetBundleLoadingTest, FilesWithoutTypeTreesMustMatchTheBuildsLayouts)
{
    SerializedHash128 changed;
    changed.words[2] = 0x1234;
    struct Case
    {
        const char* name;
        bool typeTrees;
        int typeID;
        SerializedHash128 hash;
        const char* error;
    };
    // A changed hash matters only in a file without type trees. The type ID then picks the
    // message: -1 reports scripts, a class ID reports run-time classes.
    const Case cases[] = {
        { "same.assets", false, FileTestObject::kClassID, SerializedHash128(), "" },
        { "trees.assets", true, FileTestObject::kClassID, changed, "" },
        { "class.assets", false, FileTestObject::kClassID, changed,
          "The AssetBundle 'b' could not be loaded because it contains run-time classes of incompatible version. "
          "Rebuild the AssetBundle to fix this error." },
        { "script.assets", false, -1, changed,
          "The AssetBundle 'b' could not be loaded because it references scripts that are not compatible with the "
          "currently loaded ones. Rebuild the AssetBundle to fix this error." },
    };
    for (const Case& c : cases)
    {
        SerializedFileBuilder builder(15, false);
        builder.SetTypeTreesPresent(c.typeTrees);
        const TypeTree tree = TestObjectTree();
        builder.AddType(c.typeID, &tree, SerializedHash128(), c.hash);
        const std::string path = Write(builder, c.name);
        std::string error;
        // An empty expected text doubles as the expected success, so the table needs no separate
        // flag.
        EXPECT_EQ(*c.error == '\0', TestAssetBundleCompatibility(path, "b", error)) << c.name;
        EXPECT_EQ(c.error, error) << c.name;
    }
}
}
