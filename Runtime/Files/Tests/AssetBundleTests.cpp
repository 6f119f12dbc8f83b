/*
 * Checks the asset bundle object on its own, without an archive: its defaults, serialized forms,
 * path queries and preload lists. The tests fill its fields directly. Each container entry pairs a
 * path key with an asset and a slice, given as start and size, of the shared preload table; keys
 * may repeat. Serialization tests produce bytes with the streamed writer or from a hand-built type
 * tree, then read them into a fresh bundle through the streamed or the type-tree reader. The
 * type-tree reader adapts to the version stored in the tree's root.
 */
#include "Runtime/Files/Tests/AssetBundleTestSupport.h"

#include "Runtime/Files/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/TypeTreeValueWriter.h"
#include "Tests/Support/CaptureStandardOutput.h"

using namespace bundletest;

namespace
{
class AssetBundleObjectTest : public AssetBundleTest
{
protected:
    /// A bundle with every field set, for the round trips.
    AssetBundle& FilledBundle()
    {
        AssetBundle& bundle = NewBundle("textures/stone");
        bundle.SetName("stone bundle");
        AddPreload(bundle, { 11, 12, 13 });
        // The two entries share a key and differ in slice: start 0, size 2 covers 11 and 12, while
        // start 2, size 1 covers 13. A reader that merged equal keys would lose one of them.
        AddEntry(bundle, "assets/a.png", 0, 2, 11);
        AddEntry(bundle, "assets/a.png", 2, 1, 13);
        AddEntry(bundle, "assets/b.mat", 1, 1, 12);
        bundle.m_MainAsset = Info(0, 3, 11);
        // Differs from the constructor's 1 and from the 0 that readers leave when the field is not
        // read, so a match proves that the value came from the data.
        bundle.m_RuntimeCompatibility = 7;
        bundle.m_Dependencies.resize(2);
        bundle.m_Dependencies[0].assign("shared", kMemString);
        bundle.m_Dependencies[1].assign("shaders", kMemString);
        bundle.m_IsStreamedSceneAssetBundle = true;
        return bundle;
    }

    // Joins the serialized fields into one string for comparison. FilledBundle gives "stone
    // bundle|textures/stone|11,12,13,|assets/a.png:0/2/11;assets/a.png:2/1/13;assets/b.mat:1/1/12;|0/3/11|7|shared,shaders,|scenes".
    // The archive storage is left out, so two bundles can match here and still differ in it.
    static std::string Describe(const AssetBundle& bundle)
    {
        std::string text = std::string(bundle.GetName()) + "|" + bundle.m_AssetBundleName.c_str() + "|";
        for (size_t i = 0; i < bundle.m_PreloadTable.size(); ++i)
            text += std::to_string(bundle.m_PreloadTable[i].GetInstanceID()) + ",";
        text += "|";
        for (const auto& entry : bundle.m_Container)
            text += std::string(entry.first.c_str()) + ":" + std::to_string(entry.second.preloadIndex) + "/" +
                    std::to_string(entry.second.preloadSize) + "/" + std::to_string(entry.second.asset.GetInstanceID()) + ";";
        text += "|" + std::to_string(bundle.m_MainAsset.preloadIndex) + "/" + std::to_string(bundle.m_MainAsset.preloadSize) +
                "/" + std::to_string(bundle.m_MainAsset.asset.GetInstanceID());
        text += "|" + std::to_string(bundle.m_RuntimeCompatibility) + "|";
        for (const ConstantString& name : bundle.m_Dependencies)
            text += std::string(name.c_str()) + ",";
        text += bundle.m_IsStreamedSceneAssetBundle ? "|scenes" : "|assets";
        return text;
    }
};

TEST_F(AssetBundleObjectTest, ANewBundleIsCompatibleHiddenAndEmpty)
{
    AssetBundle& bundle = NewBundle();
    EXPECT_EQ(1u, bundle.m_RuntimeCompatibility);
    EXPECT_EQ(61, bundle.GetHideFlags());
    EXPECT_EQ(0, bundle.m_MainAsset.preloadSize);
    EXPECT_TRUE(bundle.m_Container.empty());
    EXPECT_EQ(nullptr, bundle.m_ArchiveStorage);
    EXPECT_FALSE(bundle.m_IsStreamedSceneAssetBundle);
    EXPECT_TRUE(bundle.ShouldIgnoreInGarbageDependencyTracking());
    EXPECT_EQ(142, bundle.GetClassID());
    EXPECT_STREQ("archive:/", AssetBundle::kAssetBundleRootPath);
}

TEST_F(AssetBundleObjectTest, StreamedRoundTripsKeepEveryFieldInBothByteOrders)
{
    AssetBundle& written = FilledBundle();
    const std::string expected = Describe(written);

    dynamic_array<uint8_t> native = WriteStreamed<false>(written);
    AssetBundle& nativeCopy = NewBundle();
    EXPECT_EQ(native.size(), ReadStreamed<false>(native, nativeCopy));
    EXPECT_EQ(expected, Describe(nativeCopy));

    dynamic_array<uint8_t> swapped = WriteStreamed<true>(written);
    // Byte order may change the content of the stream but not its length.
    EXPECT_EQ(native.size(), swapped.size());
    AssetBundle& swappedCopy = NewBundle();
    EXPECT_EQ(swapped.size(), ReadStreamed<true>(swapped, swappedCopy));
    EXPECT_EQ(expected, Describe(swappedCopy));
}

TEST_F(AssetBundleObjectTest, StreamedReadersZeroACompatibilityTheDataDoesNotOverwrite)
{
    // A stream cut before the compatibility field leaves 0, not the constructor's 1.
    AssetBundle& written = NewBundle();
    // The bundle is left empty so that its name, table and container each take only a 4-byte
    // count. The main asset's 20 bytes are two 4-byte integers, a 4-byte file ID and an 8-byte
    // path ID, so the cut falls at 4 + 4 + 4 + 20 = 32.
    dynamic_array<uint8_t> bytes = WriteStreamed<false>(written);
    // name(4) table(4) container(4) main asset(20): the compatibility value follows.
    bytes.resize_uninitialized(32);
    AssetBundle& read = NewBundle();
    ReadStreamed<false>(bytes, read);
    EXPECT_EQ(0u, read.m_RuntimeCompatibility);
}

TEST_F(AssetBundleObjectTest, TheTypeTreeReaderReadsTheCurrentVersion)
{
    AssetBundle& written = FilledBundle();
    TypeTree tree;
    GenerateTypeTree(written, &tree);
    EXPECT_EQ(3, tree.GetNode(0).m_Version);
    dynamic_array<uint8_t> bytes = WriteStreamed<false>(written);
    AssetBundle& read = NewBundle();
    ReadSafeObject(tree, bytes, read);
    EXPECT_EQ(Describe(written), Describe(read));
}

TEST_F(AssetBundleObjectTest, VersionTwoLeavesTheCompatibilityZero)
{
    AssetBundle& written = FilledBundle();
    TypeTree tree;
    GenerateTypeTree(written, &tree);
    // Only the version number changes. The tree still describes the compatibility field and the
    // bytes still hold 7, so a result of 0 shows that the reader decides by version and not by
    // whether the field is present.
    tree.GetNode(0).m_Version = 2;
    dynamic_array<uint8_t> bytes = WriteStreamed<false>(written);
    AssetBundle& read = NewBundle();
    ReadSafeObject(tree, bytes, read);
    EXPECT_EQ(0u, read.m_RuntimeCompatibility);
    EXPECT_EQ(3u, read.m_Container.size());
    EXPECT_STREQ("textures/stone", read.m_AssetBundleName.c_str());
}

TEST_F(AssetBundleObjectTest, VersionOneGivesEntriesWithoutPreloadSlices)
{
    // Builds the version 1 layout by hand, because generating a tree from a bundle gives version
    // 3. Here a container value and the main asset are bare references, with no preload start or
    // size beside them.
    TypeTree tree;
    SetTypeTreeRoot(tree, "AssetBundle", "Base", 1);
    TypeTreeIterator root = tree.Root();
    AddStringNode(tree, root, "m_Name");
    TypeTreeIterator pair = AddArrayNode(tree, root, "m_Container", "map", "pair", -1);
    AddStringNode(tree, pair, "first");
    TypeTreeIterator second = AddTypeTreeNode(tree, pair, "PPtr<Object>", "second", -1);
    AddTypeTreeNode(tree, second, "int", "m_FileID", 4);
    AddTypeTreeNode(tree, second, "SInt64", "m_PathID", 8);
    TypeTreeIterator main = AddTypeTreeNode(tree, root, "PPtr<Object>", "m_MainAsset", -1);
    AddTypeTreeNode(tree, main, "int", "m_FileID", 4);
    AddTypeTreeNode(tree, main, "SInt64", "m_PathID", 8);
    FinishTypeTree(tree);

    TypeTreeValueWriter writer(tree);
    writer.SetString("m_Name", "old")
        .SetArraySize("m_Container", 2)
        .SetString("m_Container.Array[0].first", "assets/a.png")
        .Set("m_Container.Array[0].second.m_FileID", 21)
        .SetString("m_Container.Array[1].first", "assets/b.png")
        .Set("m_Container.Array[1].second.m_FileID", 22)
        .Set("m_MainAsset.m_FileID", 21);
    dynamic_array<uint8_t> bytes = writer.Write();

    AssetBundle& read = NewBundle();
    // The tree has no preload table, so this entry shows what the reader does with a field that
    // the data lacks: the 5 is still there afterwards.
    AddPreload(read, { 5 });
    ReadSafeObject(tree, bytes, read);
    EXPECT_STREQ("old", read.GetName());
    // Slices become 0/0 and the compatibility 0, while the bundle name and dependencies stay
    // empty. File IDs 21 and 22 come back as the instance IDs.
    EXPECT_EQ("old||5,|assets/a.png:0/0/21;assets/b.png:0/0/22;|0/0/21|0||assets", Describe(read));
}

TEST_F(AssetBundleObjectTest, PathQueriesIgnoreCaseSeparatorsAndMatchBareNames)
{
    AssetBundle& bundle = NewBundle();
    AddEntry(bundle, "assets/textures/stone.png", 0, 0, 1);
    AddEntry(bundle, "assets/a/stone.png", 0, 0, 2);
    AddEntry(bundle, "assets/b/stone.mat", 0, 0, 3);

    struct Case
    {
        const char* query;
        std::vector<std::string> found;
    };
    // A query with a directory must equal a whole key, so "assets/stone.png" finds nothing. A bare
    // name is compared with file names, and an extension counts if given: "stone.jpg" fails.
    // "stone" fits three keys, yet only "assets/a/stone.png", the first in key order, is returned.
    // An empty query matches nothing.
    const Case cases[] = {
        { "Assets/Textures/Stone.PNG", { "assets/textures/stone.png#1" } },
        { "Assets\\Textures\\Stone.png", { "assets/textures/stone.png#1" } },
        { "stone", { "assets/a/stone.png#2" } },
        { "Stone.MAT", { "assets/b/stone.mat#3" } },
        { "stone.jpg", {} },
        { "assets/stone.png", {} },
        { "", {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, Keys(bundle.GetPathRange(c.query))) << c.query;
}

TEST_F(AssetBundleObjectTest, GetImplReturnsTheFirstEntryOfADerivedClass)
{
    const std::string path = WriteChain("bundle.assets", 2, false);
    AssetBundle& bundle = NewBundle();
    // A sub-asset of another class first (the bundle itself, class 142), then two test objects.
    AddEntry(bundle, "assets/thing", 0, 0, bundle.GetInstanceID());
    // A null reference under the same key. The search must pass over it, and over the bundle
    // before it, to reach an object of the requested class.
    AddEntry(bundle, "assets/thing", 0, 0, 0);
    // Object 2 is added before object 1, so the expected result tells container order apart from
    // order by ID.
    AddEntry(bundle, "assets/thing", 0, 0, ID(path, 2));
    AddEntry(bundle, "assets/thing", 0, 0, ID(path, 1));
    LoadedID(ID(path, 1));
    LoadedID(ID(path, 2));

    Object* found = bundle.GetImpl(FileTestObject::kClassID, "Assets/Thing");
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(ID(path, 2), found->GetInstanceID()) << "loaded from its file, in container order";
    EXPECT_EQ(&bundle, bundle.GetImpl(142, "assets/thing"));
    EXPECT_EQ(nullptr, bundle.GetImpl(ClassTraits_Transform::kClassID, "assets/thing"));
    EXPECT_EQ(nullptr, bundle.GetImpl(FileTestObject::kClassID, "assets/other"));
}

TEST_F(AssetBundleObjectTest, PreloadDataOfAnAssetNamedTwiceAppendsEachSliceInKeyOrder)
{
    AssetBundle& bundle = NewBundle();
    AddPreload(bundle, { 100, 101, 102, 103, 104 });
    // The keys are inserted out of order on purpose. Read in key order, "a" gives 100 and 101, "b"
    // gives 103 and 104, and "c" has size 0 and gives nothing. "d" belongs to asset 8 and is
    // ignored.
    AddEntry(bundle, "b", 3, 2, 7);
    AddEntry(bundle, "a", 0, 2, 7);
    AddEntry(bundle, "c", 2, 0, 7);
    AddEntry(bundle, "d", 0, 5, 8);

    dynamic_array<int> out(kMemTempAlloc);
    // A value already in the output must survive, because the slices are appended to it.
    out.push_back(1);
    EXPECT_TRUE(bundle.GetPreloadData(7, out));
    EXPECT_EQ((std::vector<int>{ 1, 100, 101, 103, 104 }), Ints(out));

    dynamic_array<int> none(kMemTempAlloc);
    EXPECT_FALSE(bundle.GetPreloadData(9, none));
    EXPECT_TRUE(none.empty());
}

TEST_F(AssetBundleObjectTest, SlicesOutsideThePreloadTableAreCutWithOneError)
{
    AssetBundle& bundle = NewBundle("broken");
    AddPreload(bundle, { 100, 101, 102 });
    // With three table slots, start 2 and size 5 leaves only slot 2, which holds 102. The next
    // entry covers -4 to 0 and leaves only slot 0, which holds 100.
    AddEntry(bundle, "a", 2, 5, 7);
    AddEntry(bundle, "b", -4, 5, 7);
    // Start plus size is 4294967200, too large for a 32-bit int. The range must count as lying
    // past the table and add nothing, instead of wrapping round to an end that looks valid.
    AddEntry(bundle, "c", 2147483600, 2147483600, 7);

    LogRecorder log;
    dynamic_array<int> out(kMemTempAlloc);
    EXPECT_TRUE(bundle.GetPreloadData(7, out));
    EXPECT_EQ((std::vector<int>{ 102, 100 }), Ints(out));
    // Three bad slices in one call produce a single log entry, and the call still succeeds with
    // the slots that do exist.
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_NE(std::string::npos, log.entries()[0].text.find("The AssetBundle 'broken' names a preload range"));
}

TEST_F(AssetBundleObjectTest, DebugPrintContentsListsEveryKey)
{
    AssetBundle& bundle = NewBundle();
    AddEntry(bundle, "b", 0, 0, 1);
    AddEntry(bundle, "a", 0, 0, 2);
    AddEntry(bundle, "a", 0, 0, 3);
    // Printing goes to standard output, so it is captured and searched for the key lines. Other
    // text around them is accepted, but the three lines must be adjacent and sorted, with the
    // repeated key printed twice.
    const std::string printed = CaptureStandardOutput([&bundle] { bundle.DebugPrintContents(); });
    EXPECT_NE(std::string::npos, printed.find("- a\n- a\n- b\n")) << printed;
}
}
