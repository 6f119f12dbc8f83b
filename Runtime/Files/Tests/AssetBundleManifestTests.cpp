/*
 * Checks the object that maps bundle names to hashes and dependencies. Its tables share one
 * integer bundle index as key: names, infos (a hash plus dependency indices) and the set of
 * indices with a variant. The tests fill these tables directly, then either call the query methods
 * or write the object out and read it back, comparing both sides as flat strings. The last test
 * stands apart from the manifest and sends a bare Hash128 through the same streamed helpers in
 * both byte orders.
 */
#include "Runtime/Files/Tests/AssetBundleTestSupport.h"

#include "Runtime/Files/AssetBundles/AssetBundleManifest.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/TransferFunctions/SerializeHash128.h"

using namespace bundletest;

namespace
{
class AssetBundleManifestTest : public AssetBundleTest
{
protected:
    AssetBundleManifest& NewManifest() { return *NewObject<AssetBundleManifest>(ClassTraits_AssetBundleManifest::kClassID); }

    // Fills the name row and the info row of one index. The name is stored exactly as given, so
    // lookups only find it if it is already lower case with forward slashes. Hash bytes count up
    // from hashSeed: seed 10 gives 10, 11 and so on to 25, so bytes[0] alone is enough to tell
    // bundles apart.
    static void AddBundle(AssetBundleManifest& manifest, int index, const char* name, const std::vector<int>& dependencies,
                          uint8_t hashSeed = 0)
    {
        manifest.AssetBundleNames.find_or_insert(index).assign(name, kMemString);
        AssetBundleManifest::AssetBundleInfo& info = manifest.AssetBundleInfos.find_or_insert(index);
        for (int i = 0; i < 16; ++i)
            info.AssetBundleHash.hashData.bytes[i] = (uint8_t)(hashSeed + i);
        for (int dependency : dependencies)
            info.AssetBundleDependencies.push_unsorted(dependency);
    }

    // Flattens the three tables as names, variants and infos, separated by "|". Index 1 named
    // "bundles/b" with a variant and no dependencies gives "1=bundles/b;", "1," and "1:<hash>:;"
    // in the three sections. Rows are taken in iteration order, so a difference in order shows up
    // as a difference in text.
    static std::string Describe(const AssetBundleManifest& manifest)
    {
        std::string text;
        for (const auto& entry : manifest.AssetBundleNames)
            text += std::to_string(entry.first) + "=" + entry.second.c_str() + ";";
        text += "|";
        for (int index : manifest.AssetBundlesWithVariant)
            text += std::to_string(index) + ",";
        text += "|";
        for (const auto& entry : manifest.AssetBundleInfos)
        {
            text += std::to_string(entry.first) + ":" + Hash128ToString(entry.second.AssetBundleHash) + ":";
            for (int dependency : entry.second.AssetBundleDependencies)
                text += std::to_string(dependency) + ",";
            text += ";";
        }
        return text;
    }
};

TEST_F(AssetBundleManifestTest, ANewManifestIsHiddenAndEmpty)
{
    AssetBundleManifest& manifest = NewManifest();
    EXPECT_EQ(61, manifest.GetHideFlags());
    // The literal pins the ID separately from the kClassID constant that NewManifest passes in, so
    // changing that constant fails here.
    EXPECT_EQ(290, manifest.GetClassID());
    EXPECT_TRUE(manifest.AssetBundleNames.empty());
}

TEST_F(AssetBundleManifestTest, NamesAreFoundLowerCaseWithForwardSlashes)
{
    AssetBundleManifest& manifest = NewManifest();
    AddBundle(manifest, 4, "bundles/textures", {});
    AddBundle(manifest, 5, "Bundles/Upper", {});
    EXPECT_EQ(4, manifest.GetAssetBundleIndex("Bundles/Textures"));
    EXPECT_EQ(4, manifest.GetAssetBundleIndex("bundles\\textures"));
    // Only the query is normalised, not the stored name. "Bundles/Upper" is searched as
    // "bundles/upper", which differs from the stored spelling, so neither form finds index 5.
    EXPECT_EQ(-1, manifest.GetAssetBundleIndex("Bundles/Upper"));
    EXPECT_EQ(-1, manifest.GetAssetBundleIndex("bundles/upper"));
}

TEST_F(AssetBundleManifestTest, ListsComeBackSorted)
{
    AssetBundleManifest& manifest = NewManifest();
    AddBundle(manifest, 0, "c", {});
    AddBundle(manifest, 1, "a", {});
    AddBundle(manifest, 2, "b", {});
    // Indices 0 and 2 are named "c" and "b". The expected "b", "c" therefore shows sorting by
    // name, since index order would give "c" first.
    manifest.AssetBundlesWithVariant.insert(2);
    manifest.AssetBundlesWithVariant.insert(0);
    // The stale strings show that a query replaces the contents of the output instead of
    // appending. The second query reuses the same vector and must also shrink it from three names
    // to two.
    std::vector<OrvelStr> out(3, OrvelStr("stale"));
    manifest.GetAllAssetBundles(out);
    EXPECT_EQ((std::vector<std::string>{ "a", "b", "c" }), Strings(out));
    manifest.GetAllAssetBundlesWithVariant(out);
    EXPECT_EQ((std::vector<std::string>{ "b", "c" }), Strings(out));
}

TEST_F(AssetBundleManifestTest, HashesOfUnknownNamesWarnAndNamedBundlesGetAnEntry)
{
    AssetBundleManifest& manifest = NewManifest();
    AddBundle(manifest, 0, "known", {}, 1);
    // Index 3 gets a name but no info row, the state between a known bundle and an unknown one.
    manifest.AssetBundleNames.find_or_insert(3).assign("noinfo", kMemString);

    LogRecorder log;
    EXPECT_EQ(1, manifest.GetAssetBundleHash("Known").hashData.bytes[0]);
    // A named bundle without an info row yields a default hash and logs nothing. The lookup also
    // inserts the missing row, so asking for a hash can change the manifest.
    EXPECT_EQ(Hash128ToString(Hash128()), Hash128ToString(manifest.GetAssetBundleHash("NoInfo")));
    EXPECT_EQ(1u, manifest.AssetBundleInfos.count(3)) << "the missing entry is added";
    EXPECT_TRUE(log.entries().empty());

    // An unknown name also yields a default hash, but logs one message that quotes the name as the
    // caller typed it. The log was checked to be empty just before, so the entry belongs to this
    // call.
    EXPECT_EQ(Hash128ToString(Hash128()), Hash128ToString(manifest.GetAssetBundleHash("Missing")));
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("AssetBundle with name \"Missing\" doesn't exist in the AssetBundleManifest.", log.entries()[0].text);
    EXPECT_EQ(512, log.entries()[0].mode);
}

TEST_F(AssetBundleManifestTest, DependenciesFollowCyclesOnce)
{
    AssetBundleManifest& manifest = NewManifest();
    // The dependencies form a ring, a to b to c and back to a. The walk must stop on reaching a
    // bundle it has already visited, and "a" appears in its own result because c depends on it.
    AddBundle(manifest, 0, "a", { 1 });
    AddBundle(manifest, 1, "b", { 2 });
    AddBundle(manifest, 2, "c", { 0 });
    AddBundle(manifest, 3, "d", { 9, 1 });
    std::vector<OrvelStr> out;
    manifest.CollectAllDependencies("a", out);
    EXPECT_EQ((std::vector<std::string>{ "a", "b", "c" }), Strings(out));
    manifest.CollectDirectDependencies("a", out);
    EXPECT_EQ((std::vector<std::string>{ "b" }), Strings(out));

    // An index without a name adds an empty one.
    manifest.CollectDirectDependencies("d", out);
    EXPECT_EQ((std::vector<std::string>{ "", "b" }), Strings(out));
    EXPECT_EQ(1u, manifest.AssetBundleNames.count(9));

    // An unknown bundle must clear the output, which still holds the two names of the previous
    // call.
    manifest.CollectAllDependencies("missing", out);
    EXPECT_TRUE(out.empty());
}

TEST_F(AssetBundleManifestTest, StreamedRoundTripsKeepEveryTable)
{
    AssetBundleManifest& written = NewManifest();
    // The three bundles have two, zero and one dependencies, and seeds 10, 40 and 200 give hash
    // bytes that do not overlap, so rows mixed up by a reader would change the description.
    AddBundle(written, 0, "a", { 2, 1 }, 10);
    AddBundle(written, 1, "bundles/b", {}, 40);
    AddBundle(written, 2, "c", { 0 }, 200);
    written.AssetBundlesWithVariant.insert(1);
    const std::string expected = Describe(written);

    dynamic_array<uint8_t> native = WriteStreamed<false>(written);
    AssetBundleManifest& nativeCopy = NewManifest();
    // Comparing the returned count with the buffer size checks that the reader consumes exactly
    // what was written, which equal field values alone would not show.
    EXPECT_EQ(native.size(), ReadStreamed<false>(native, nativeCopy));
    EXPECT_EQ(expected, Describe(nativeCopy));

    dynamic_array<uint8_t> swapped = WriteStreamed<true>(written);
    AssetBundleManifest& swappedCopy = NewManifest();
    EXPECT_EQ(swapped.size(), ReadStreamed<true>(swapped, swappedCopy));
    EXPECT_EQ(expected, Describe(swappedCopy));

    TypeTree tree;
    GenerateTypeTree(written, &tree);
    AssetBundleManifest& safeCopy = NewManifest();
    // The tree is generated from the same object as the native bytes, so it describes their
    // layout.
    ReadSafeObject(tree, native, safeCopy);
    EXPECT_EQ(expected, Describe(safeCopy));
}

TEST_F(AssetBundleManifestTest, KeysStoredOutOfOrderAreSortedAfterReading)
{
    AssetBundleManifest& written = NewManifest();
    AddBundle(written, 0, "zero", {}, 1);
    AddBundle(written, 5, "five", {}, 2);
    // Stored in another order, with one key twice: the reader must still find each.
    written.AssetBundleNames.push_unsorted(std::make_pair(2, ConstantString()));
    written.AssetBundleNames.push_unsorted(std::make_pair(0, ConstantString()));
    // Puts the info row of index 5 before that of index 0. A search that relies on sorted keys
    // could miss rows if the reader kept this order.
    std::swap(*written.AssetBundleInfos.begin(), *(written.AssetBundleInfos.begin() + 1));
    dynamic_array<uint8_t> bytes = WriteStreamed<false>(written);

    AssetBundleManifest& read = NewManifest();
    ReadStreamed<false>(bytes, read);
    // The names were written with keys 0, 5, 2, 0. Three remain after reading, and "zero" is still
    // found at 0, so the earlier of the two rows with key 0 is kept.
    EXPECT_EQ(0, read.GetAssetBundleIndex("zero"));
    EXPECT_EQ(5, read.GetAssetBundleIndex("five"));
    EXPECT_EQ(2, read.GetAssetBundleHash("five").hashData.bytes[0]);
    EXPECT_EQ(1, read.GetAssetBundleHash("zero").hashData.bytes[0]);
    EXPECT_EQ(3u, read.AssetBundleNames.size());
    EXPECT_EQ(2u, read.AssetBundleInfos.size());
}

// Smallest type the transfer helpers accept. It has no other fields, so the written buffer holds
// nothing but the hash.
struct HashHolder
{
    Hash128 hash;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(hash, "hash");
    }
};

TEST(Hash128Transfer, SixteenBytesInOrderThroughEveryStreamedKind)
{
    HashHolder written;
    // The bytes run from 0xA0 to 0xAF and are all different, so reordering within any group of
    // them would be noticed.
    for (int i = 0; i < 16; ++i)
        written.hash.hashData.bytes[i] = (uint8_t)(0xA0 + i);
    dynamic_array<uint8_t> native = WriteStreamed<false>(written);
    dynamic_array<uint8_t> swapped = WriteStreamed<true>(written);
    ASSERT_EQ(16u, native.size());
    // The byte-swapping writer must give the same output as the native one, because a hash is
    // transferred as single bytes and not as wider integers.
    EXPECT_EQ(std::vector<uint8_t>(native.begin(), native.end()), std::vector<uint8_t>(swapped.begin(), swapped.end()));
    EXPECT_EQ(0xA0, native[0]);
    EXPECT_EQ(0xAF, native[15]);

    HashHolder nativeRead, swappedRead;
    ReadStreamed<false>(native, nativeRead);
    ReadStreamed<true>(swapped, swappedRead);
    EXPECT_EQ(Hash128ToString(written.hash), Hash128ToString(nativeRead.hash));
    EXPECT_EQ(Hash128ToString(written.hash), Hash128ToString(swappedRead.hash));
}
}
