/*
 * Loads assets from a small bundle by name and managed type and checks which objects come back.
 * The fixture needs the managed runtime and a read manager before a bundle is opened, and starts
 * the latter if there is none. The test writes the archive from Layout, gets type objects through
 * TypeOf and compares the loaded objects by name.
 */
#include "Runtime/Files/Tests/AssetBundleFixtureWriter.h"
#include "Runtime/Files/Tests/AssetBundleTestSupport.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Files/AssetBundles/AssetBundleUtility.h"
#include "Runtime/FileIO/AsyncReadManager.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"

// Assets taken out of a bundle by the managed type a script asks for (the
// runtime is started). Text assets have no managed twin of their own in the
// test engine assembly: their wrappers are of its nearest class, Object.

using namespace bundlefixture;
using namespace bundletest;

namespace
{
// Gives the reflection object of a test engine class, or null if the class isn't found, which the
// test asserts against before loading.
MonoObject* TypeOf(const char* className)
{
    MonoClass* klass = TestClass("OrvelEngine", className);
    return klass != nullptr ? reinterpret_cast<MonoObject*>(mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)))
                            : nullptr;
}

// A null entry becomes "<null>", so it shows up as a mismatch in the comparison and not as a
// crash.
std::vector<std::string> Names(const std::vector<Object*>& objects)
{
    std::vector<std::string> names;
    for (Object* object : objects)
        names.push_back(object != nullptr ? object->GetName() : "<null>");
    return names;
}

class AssetBundleScriptLoadTest : public AssetBundleTest
{
protected:
    void SetUp() override
    {
        AssetBundleTest::SetUp();
        // A failure here leaves SetUp with m_StartedReads still false, so TearDown won't clean up
        // a manager this fixture never started.
        ASSERT_TRUE(ManagedRuntimeStarted());
        // Serialized files read through the read thread, which this test program does not start.
        m_StartedReads = GetAsyncReadManager() == nullptr;
        if (m_StartedReads)
            InitializeAsyncReadManager();
    }

    void TearDown() override
    {
        // The base goes first, so the read manager is still there while it tears down.
        AssetBundleTest::TearDown();
        if (m_StartedReads)
            CleanupAsyncReadManager();
    }

    bool m_StartedReads = false;

    static BundleLayout Layout()
    {
        BundleLayout layout;
        layout.cab = "CAB-3e3e";
        layout.bundleName = "scripted";
        // Two rows share the stone name. Object 5 has no row of its own and appears only in the
        // preload set of object 2.
        layout.assets = { { "assets/stone.png", 2, { 2, 5 } }, { "assets/stone.png", 3, { 3 } }, { "assets/wood.png", 4, { 4 } } };
        return layout;
    }
};

TEST_F(AssetBundleScriptLoadTest, NamedAssetsOfTheRequestedTypeLoadWithTheirPreloadSets)
{
    LoadedBundle loaded(WriteBundleArchive(Layout()));
    AssetBundle* bundle = loaded.GetBundle();
    ASSERT_NE(nullptr, bundle);
    MonoObject* objectType = TypeOf("Object");
    MonoObject* textureType = TypeOf("Texture");
    ASSERT_NE(nullptr, objectType);
    ASSERT_NE(nullptr, textureType);

    // The wrappers are plain Objects, so asking for the more derived Texture finds nothing
    // although the name matches.
    EXPECT_EQ(nullptr, LoadNamedObjectFromAssetBundle(*bundle, "Stone", textureType));
    Object* stone = LoadNamedObjectFromAssetBundle(*bundle, "Stone", objectType);
    ASSERT_NE(nullptr, stone);
    EXPECT_STREQ("asset2", stone->GetName());
    const int fifth = GetPersistentManager().GetInstanceIDFromPathAndFileID(loaded.GetPaths().at(0), 5);
    EXPECT_NE(nullptr, Object::IDToPointer(fifth)) << "the asset's preload set came with it";
    EXPECT_EQ(nullptr, LoadNamedObjectFromAssetBundle(*bundle, "assets/none.png", objectType));

    std::vector<Object*> found;
    LoadAssetWithSubAssetFromAssetBundle(*bundle, "assets/stone.png", objectType, found);
    // Both rows of the name come back in layout order; object 5 was loaded too, but only as a
    // preload, so it isn't listed.
    EXPECT_EQ((std::vector<std::string>{ "asset2", "asset3" }), Names(found));
    found.clear();
    LoadAssetWithSubAssetFromAssetBundle(*bundle, "", objectType, found);
    EXPECT_EQ((std::vector<std::string>{ "asset2", "asset3", "asset4" }), Names(found));
    found.clear();
    LoadAssetWithSubAssetFromAssetBundle(*bundle, "", textureType, found);
    EXPECT_TRUE(found.empty());
}
}
