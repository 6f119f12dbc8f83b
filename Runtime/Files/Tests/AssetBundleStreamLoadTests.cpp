/*
 * Drives the operation that turns bytes arriving in pieces into a loaded asset bundle. Archives
 * are built in memory, fed to the operation, finalised and integrated; the bundle ID and result
 * are then read before the operation is released. Loading changes shared state, namely the bundle
 * manager's registry and the mounts of the bundle file system. Tests that load a bundle therefore
 * unload it again, and the failure tests check that nothing was registered.
 */
#include "Runtime/FileIO/Tests/ArchiveTestWriter.h"
#include "Runtime/Files/Tests/AssetBundleFixtureWriter.h"
#include "Runtime/Files/Tests/AssetBundleTestSupport.h"

#include "Runtime/Files/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadFromStreamAsyncOperation.h"
#include "Runtime/Files/AssetBundles/AssetBundleManager.h"
#include "Runtime/Files/AssetBundles/AssetBundleUtility.h"

using namespace bundlefixture;
using namespace bundletest;

namespace
{
// Lays out a bundle with one asset, which is also the main asset. Tests should use a cab name of
// their own, because an archive whose files are already loaded is refused.
BundleLayout SimpleBundle(const std::string& cab, const std::string& name)
{
    BundleLayout layout;
    layout.cab = cab;
    layout.bundleName = name;
    layout.assets = { { "assets/rock.txt", 2, { 2 } } };
    layout.mainAsset = 0;
    return layout;
}

/// The stream operation fed the bytes at once and integrated: (bundle ID, result text).
std::pair<int, std::string> StreamLoad(const std::string& bytes)
{
    AssetBundleLoadFromStreamAsyncOperation* operation =
        ORVEL_NEW(AssetBundleLoadFromStreamAsyncOperation, kMemFile)("http://127.0.0.1/bundle");
    // The results of feeding and finalising are not checked here, since refused archives take the
    // same path. Callers judge the outcome by the ID and text: 0 with a message on failure, a
    // bundle's ID with an empty text on success.
    operation->FeedStream(bytes.data(), bytes.size());
    operation->FinalizeStream();
    operation->IntegrateImmediately();
    const char* text = operation->GetResultStr();
    // The text is copied into a string while the operation is still held, and a null text becomes
    // an empty one so that callers can compare it directly.
    const std::pair<int, std::string> result(operation->GetAssetBundleInstanceID(), text != nullptr ? text : "");
    operation->Release();
    return result;
}

AssetBundle* BundleOf(int instanceID)
{
    // Gives null for an ID without a live object and for an object of another class. The class
    // test has to come before the static_cast, which checks nothing itself.
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr && object->IsDerivedFrom(142) ? static_cast<AssetBundle*>(object) : nullptr;
}

class AssetBundleStreamLoadTest : public AssetBundleTest
{
};

TEST_F(AssetBundleStreamLoadTest, AStreamedArchiveBecomesARegisteredBundle)
{
    const std::pair<int, std::string> loaded = StreamLoad(WriteBundleArchive(SimpleBundle("CAB-5a", "rocks")));
    EXPECT_EQ("", loaded.second);
    AssetBundle* bundle = BundleOf(loaded.first);
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(bundle, GetAssetBundleManager()->FindAssetBundle("rocks"));
    EXPECT_NE(nullptr, bundle->m_ArchiveStorage);
    EXPECT_EQ("asset2", std::string(LoadMainObjectFromAssetBundle(*bundle)->GetName()));

    // The same files cannot be loaded twice while the first bundle is loaded.
    const std::pair<int, std::string> again = StreamLoad(WriteBundleArchive(SimpleBundle("CAB-5a", "rocks")));
    EXPECT_EQ(0, again.first);
    EXPECT_EQ("The AssetBundle 'http://127.0.0.1/bundle' can't be loaded because another AssetBundle with the same "
              "files is already loaded.",
              again.second);

    // Unloading has to undo both effects of the load, the registration under the bundle's name and
    // the mount.
    UnloadAssetBundle(bundle, true);
    EXPECT_EQ(nullptr, GetAssetBundleManager()->FindAssetBundle("rocks"));
    EXPECT_FALSE(GetAssetBundleFileSystem()->IsMountedToGlobal());
}

TEST_F(AssetBundleStreamLoadTest, RefusedArchivesLeaveNothingBehind)
{
    // The archive itself is complete; only the compatibility value of 0 makes the load refuse it.
    BundleLayout old = SimpleBundle("CAB-6b", "old");
    old.runtimeCompatibility = 0;
    // A well-formed archive that holds just a resource file, so it can be opened as an archive but
    // not used as a bundle.
    archivetest::ArchiveTestWriter noFiles;
    noFiles.AddFile("CAB-7c.resS", "resource only", 0);

    struct Case
    {
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        { WriteBundleArchive(old), "The AssetBundle 'http://127.0.0.1/bundle' could not be loaded because it is not "
                                   "compatible with this newer version of the Orvel runtime. Rebuild the AssetBundle "
                                   "to fix this error." },
        // Refused by the directory check while it is converted.
        { noFiles.WriteOrvelFS(), "The 'http://127.0.0.1/bundle' file is not a valid AssetBundle." },
        { "not an archive at all", "The AssetBundle 'http://127.0.0.1/bundle' can't be loaded because it is not a "
                                   "valid archive." },
    };
    for (const Case& c : cases)
    {
        // StreamLoad uses one fixed address, which is why the expected messages all contain it.
        // The state checks run after each case, so a leftover mount is reported with the message
        // of the case that caused it.
        const std::pair<int, std::string> loaded = StreamLoad(c.bytes);
        EXPECT_EQ(0, loaded.first) << c.message;
        EXPECT_EQ(c.message, loaded.second);
        EXPECT_EQ(nullptr, GetAssetBundleManager()->FindAssetBundle("old"));
        EXPECT_FALSE(GetAssetBundleFileSystem()->IsMountedToGlobal()) << c.message;
    }
}
}

namespace
{
TEST_F(AssetBundleStreamLoadTest, ProgressFollowsTheBytesUntilTheStreamIsFinalised)
{
    const std::string bytes = WriteBundleArchive(SimpleBundle("CAB-8d", "progress"));
    AssetBundleLoadFromStreamAsyncOperation* operation =
        ORVEL_NEW(AssetBundleLoadFromStreamAsyncOperation, kMemFile)("http://127.0.0.1/progress");
    operation->SetPriority(3);
    EXPECT_EQ(3, operation->GetPriority());
    EXPECT_EQ(0.0f, operation->GetProgress()) << "nothing arrived";
    // Three bytes are too few to give the total size, so progress stays at 0 even though data has
    // arrived.
    ASSERT_TRUE(operation->FeedStream(bytes.data(), 3));
    EXPECT_EQ(0.0f, operation->GetProgress()) << "the header is not known yet";
    const size_t half = bytes.size() / 2;
    // Continues at offset 3 and brings the total to exactly half. The header is now readable, so
    // the expected size is known and progress becomes received bytes divided by that size.
    ASSERT_TRUE(operation->FeedStream(bytes.data() + 3, half - 3));
    EXPECT_EQ(bytes.size(), operation->GetExpectedStreamSize());
    EXPECT_NEAR((double)half / bytes.size(), operation->GetProgress(), 1e-6);
    ASSERT_TRUE(operation->FeedStream(bytes.data() + half, bytes.size() - half));
    EXPECT_EQ(1.0f, operation->GetProgress());
    ASSERT_TRUE(operation->FinalizeStream());
    EXPECT_EQ(0.0f, operation->GetProgress()) << "a finalised stream reports no progress of its own";
    EXPECT_FALSE(operation->FeedStream(bytes.data(), 1)) << "a finalised stream takes nothing more";
    EXPECT_FALSE(operation->FinalizeStream());
    // The refused feed and the refused second finalise leave the earlier successful result in
    // place.
    EXPECT_EQ(0, operation->GetResult()) << "and keeps what it has";
    operation->IntegrateImmediately();
    AssetBundle* bundle = BundleOf(operation->GetAssetBundleInstanceID());
    // A failed check does not end the test here, so the operation is still released. That is also
    // why the unload below tests for null. The bundle outlives the operation and has to be
    // unloaded separately.
    EXPECT_NE(nullptr, bundle);
    operation->Release();
    if (bundle != nullptr)
        UnloadAssetBundle(bundle, true);
}

TEST_F(AssetBundleStreamLoadTest, AStreamFinalisedWithoutDataOrCancelledFails)
{
    AssetBundleLoadFromStreamAsyncOperation* empty =
        ORVEL_NEW(AssetBundleLoadFromStreamAsyncOperation, kMemFile)("http://127.0.0.1/empty");
    // Finalising without any data fails with result 9. Integrating afterwards is still allowed and
    // simply leaves the bundle ID at 0.
    EXPECT_FALSE(empty->FinalizeStream());
    EXPECT_EQ(9, empty->GetResult());
    empty->IntegrateImmediately();
    EXPECT_EQ(0, empty->GetAssetBundleInstanceID());
    empty->Release();

    const std::string bytes = WriteBundleArchive(SimpleBundle("CAB-8e", "cancelled"));
    AssetBundleLoadFromStreamAsyncOperation* cancelled =
        ORVEL_NEW(AssetBundleLoadFromStreamAsyncOperation, kMemFile)("http://127.0.0.1/cancelled");
    // The whole archive is fed first, so the failure that follows comes from Cancel and not from
    // missing data.
    ASSERT_TRUE(cancelled->FeedStream(bytes.data(), bytes.size()));
    cancelled->Cancel();
    EXPECT_FALSE(cancelled->FinalizeStream());
    EXPECT_EQ(1, cancelled->GetResult());
    EXPECT_STREQ("Cancelled loading AssetBundle 'http://127.0.0.1/cancelled'.", cancelled->GetResultStr());
    cancelled->IntegrateImmediately();
    EXPECT_EQ(0, cancelled->GetAssetBundleInstanceID());
    EXPECT_EQ(nullptr, GetAssetBundleManager()->FindAssetBundle("cancelled"));
    cancelled->Release();
}
}
