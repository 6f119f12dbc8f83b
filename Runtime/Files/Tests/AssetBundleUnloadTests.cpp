#include "Runtime/Files/Tests/AssetBundleFixtureWriter.h"
#include "Runtime/Files/Tests/AssetBundleTestSupport.h"

#include "Runtime/Files/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/Files/AssetBundles/AssetBundleManager.h"
#include "Runtime/Files/AssetBundles/AssetBundleManifest.h"
#include "Runtime/Files/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Objects/ObjectLookup.h"

using namespace bundlefixture;
using namespace bundletest;

namespace
{
BundleLayout TexturesBundle()
{
    BundleLayout layout;
    layout.cab = "CAB-77e0";
    layout.bundleName = "textures";
    layout.assets = { { "assets/stone.png", 2, { 2, 3 } }, { "assets/stone.png", 3, { 3 } }, { "assets/wood.png", 4, { 4 } } };
    layout.mainAsset = 2;
    layout.manifest.localID = 9;
    layout.manifest.bundles = { { 0, "textures", 5, { 1 } }, { 1, "shared", 7, {} } };
    return layout;
}

std::string NameOf(Object* object)
{
    return object != nullptr ? object->GetName() : "<null>";
}

class AssetBundleUnloadTest : public AssetBundleTest
{
};

TEST_F(AssetBundleUnloadTest, ALoadedBundleServesItsAssetsAndUnloadsWithThem)
{
    LoadedBundle loaded(WriteBundleArchive(TexturesBundle()));
    ASSERT_TRUE(loaded.IsMounted());
    AssetBundle* bundle = loaded.GetBundle();
    ASSERT_NE(nullptr, bundle);
    EXPECT_STREQ("textures", bundle->m_AssetBundleName.c_str());
    EXPECT_EQ(bundle, GetAssetBundleManager()->FindAssetBundle("textures"));
    EXPECT_TRUE(GetAssetBundleFileSystem()->IsMountedToGlobal());

    Object* stone = bundle->GetImpl(49, "Stone");
    EXPECT_EQ("asset2", NameOf(stone));
    Object* main = LoadMainObjectFromAssetBundle(*bundle);
    EXPECT_EQ("asset4", NameOf(main));
    std::vector<OrvelStr> names;
    GetAllAssetNamesFromAssetBundle(*bundle, names);
    EXPECT_EQ((std::vector<std::string>{ "assets/stone.png", "assets/wood.png" }), Strings(names));

    const std::vector<int> manifests = loaded.ObjectsOfClass(290);
    ASSERT_EQ(1u, manifests.size());
    AssetBundleManifest* manifest = static_cast<AssetBundleManifest*>(ReadObjectFromPersistentManager(manifests[0]));
    ASSERT_NE(nullptr, manifest);
    std::vector<OrvelStr> dependencies;
    manifest->CollectAllDependencies("Textures", dependencies);
    EXPECT_EQ((std::vector<std::string>{ "shared" }), Strings(dependencies));
    EXPECT_EQ(7, manifest->GetAssetBundleHash("shared").hashData.bytes[0]);

    const int stoneID = stone->GetInstanceID();
    const int manifestID = manifest->GetInstanceID();
    const int bundleID = bundle->GetInstanceID();
    loaded.Unload(true);
    EXPECT_EQ(nullptr, Object::IDToPointer(stoneID));
    EXPECT_EQ(nullptr, Object::IDToPointer(manifestID));
    EXPECT_EQ(nullptr, Object::IDToPointer(bundleID));
    EXPECT_EQ(nullptr, GetAssetBundleManager()->FindAssetBundle("textures"));
    EXPECT_FALSE(GetAssetBundleFileSystem()->IsMountedToGlobal());
}

TEST_F(AssetBundleUnloadTest, KeepingTheObjectsLeavesThemAliveWithoutAFile)
{
    LoadedBundle loaded(WriteBundleArchive(TexturesBundle()));
    AssetBundle* bundle = loaded.GetBundle();
    ASSERT_NE(nullptr, bundle);
    Object* wood = bundle->GetImpl(49, "assets/wood.png");
    ASSERT_NE(nullptr, wood);
    const int woodID = wood->GetInstanceID();
    const int bundleID = bundle->GetInstanceID();
    const std::vector<int> assets = loaded.ObjectsOfClass(49);
    loaded.Unload(false);
    // Every asset loaded with wood stays too: the test destroys them.
    for (int instanceID : assets)
    {
        if (Object* asset = Object::IDToPointer(instanceID))
            Track(asset);
    }
    EXPECT_EQ(nullptr, Object::IDToPointer(bundleID));
    ASSERT_EQ(wood, Object::IDToPointer(woodID));
    SerializedObjectIdentifier identifier;
    EXPECT_FALSE(GetPersistentManager().InstanceIDToSerializedObjectIdentifier(woodID, identifier));
}

TEST_F(AssetBundleUnloadTest, ABundleWithoutItsArchiveIsReportedOnce)
{
    AssetBundle& bundle = NewBundle("gone");
    GetAssetBundleManager()->RegisterAssetBundle(&bundle);
    LogRecorder log;
    UnloadAssetBundle(&bundle, true);
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Resource file has already been unloaded.", log.entries()[0].text);
    EXPECT_EQ(nullptr, GetAssetBundleManager()->FindAssetBundle("gone"));
    EXPECT_EQ(&bundle, Object::IDToPointer(bundle.GetInstanceID()));
}

TEST_F(AssetBundleUnloadTest, AnIncompatibleBundleIsRefusedByTheBundleTest)
{
    BundleLayout layout = TexturesBundle();
    layout.runtimeCompatibility = 0;
    LoadedBundle loaded(WriteBundleArchive(layout));
    AssetBundle* bundle = loaded.GetBundle();
    ASSERT_NE(nullptr, bundle);
    std::string error;
    EXPECT_FALSE(TestAssetBundleCompatibility(*bundle, "textures", error));
    EXPECT_NE(std::string::npos, error.find("is not compatible with this newer version"));
    // Its file carries type trees: the file form accepts it.
    EXPECT_TRUE(TestAssetBundleCompatibility(loaded.GetPaths().at(0), "textures", error));
}
}
